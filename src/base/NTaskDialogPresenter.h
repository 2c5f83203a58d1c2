#pragma once

#include "base/NString.h"
#include "base/NStringArray.h"

class QBaseWindow;

/// The task dialog behind every message and question box. The window layer installs the native
/// one, which runs the dialog inside the modal scope with the arrow cursor showing. Without one,
/// boxes are answered headless: their texts go to the standard error stream and the default button
/// is taken at once.
class NTaskDialogPresenter
{
public:
    /// Button i of the dialog's texts answers kFirstButton + i.
    static constexpr int kFirstButton = 23;
    /// Esc or the close box, possible only when cancelling is allowed.
    static constexpr int kClosed = 2;
    /// In the flags: asks for that check box; in the result: the box was ticked.
    static constexpr int kApplyToAll = 1 << 24;
    static constexpr int kDoNotNotify = 1 << 25;
    static constexpr int kCheckBoxFlags = kApplyToAll | kDoNotNotify;
    /// The icon values among the flags.
    static constexpr int kIconMask = 0xF0;
    static constexpr int kErrorIcon = 0x10;
    static constexpr int kQuestionIcon = 0x20;
    static constexpr int kWarningIcon = 0x30;
    static constexpr int kInformationIcon = 0x40;

    /// What a dialog is asked to show.
    struct Dialog
    {
        QBaseWindow* parent = nullptr; // null or without a native peer: the main frame; not owned
        NString title;
        NString mainText;
        NString content;
        NString footer;
        int flags = 0; // an icon value, and kApplyToAll or kDoNotNotify for a check box
        NStringArray buttons;
        bool commandLinks = false;
        bool allowCancel = false;
        bool defaultIsFirst = true;
    };

    /// Where a dialog puts what it was asked to show.
    struct Layout
    {
        NString mainInstruction; // empty: none
        NString content;
        NString checkBoxText; // empty: no check box
        NStringArray buttons; // identifiers from kFirstButton; an added "Cancel" comes last
        int defaultButton = kFirstButton;
        bool cancelByClose = false; // Esc and the close box answer kClosed
    };

    NTaskDialogPresenter() = default;
    NTaskDialogPresenter(const NTaskDialogPresenter&) = delete;
    NTaskDialogPresenter& operator=(const NTaskDialogPresenter&) = delete;
    virtual ~NTaskDialogPresenter() = default;

    /// Shows the dialog until the user closes it; answers the pressed button's identifier or
    /// kClosed, OR the flag of the ticked check box.
    virtual int RunTaskDialog(const Dialog& dialog) = 0;

    static void GetLayout(const Dialog& dialog, Layout& out);

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static NTaskDialogPresenter* Get();
    /// Installs presenter (null for none) and answers the one it replaces.
    static NTaskDialogPresenter* Install(NTaskDialogPresenter* presenter);
    /// Through the installed presenter, else headless.
    static int Run(const Dialog& dialog);
};
