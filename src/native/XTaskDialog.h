#pragma once

#include "base/NTaskDialogPresenter.h"

#include <wx/dialog.h>

#include <utility>
#include <vector>

class wxCheckBox;
class wxEventLoopBase;
class wxSizer;

/// The task dialog of message and question boxes: an icon, a bold main instruction, the content,
/// the buttons (or command links), an optional check box and a footer. Texts may hold links
/// written <a href="target">text</a>; a click opens the target. It runs modeless in a nested
/// event loop of its own (Run): the caller's modal scope disables the other windows.
class XTaskDialog : public wxDialog
{
public:
    XTaskDialog(wxWindow* parent, const NTaskDialogPresenter::Dialog& dialog);

    /// Shows the dialog, placed inside the work area, until a button, Esc or the close box
    /// answers; the answer as NTaskDialogPresenter::RunTaskDialog gives it. The dialog stays
    /// (hidden); its owner destroys it.
    int Run();
    /// Ends Run with result, a button's identifier or NTaskDialogPresenter::kClosed.
    void End(int result);
    /// Ends Run as a close that cannot be refused does: kClosed where Esc and the close box
    /// cancel, else the default button's answer.
    void Cancel();
    /// Whether a task dialog's Run is in progress.
    [[nodiscard]] static bool IsRunning();
    /// Cancels every task dialog in Run.
    static void CancelRunning();

    /// The check box; null when the dialog has none.
    [[nodiscard]] wxCheckBox* GetCheckBox() const { return m_checkBox; }
    /// The button (or command link) that answers result; null when none does.
    [[nodiscard]] wxWindow* FindButton(int result) const;

private:
    void AddText(wxSizer& sizer, const NBaseString& text, bool mainInstruction);
    void AddButtons(const NTaskDialogPresenter::Dialog& dialog,
                    const NTaskDialogPresenter::Layout& layout, wxSizer& links, wxSizer& row);
    void FitOnScreen();

    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    int m_result = 0;
    int m_defaultResult = NTaskDialogPresenter::kFirstButton;
    int m_checkFlag = 0; // the flag the ticked check box adds to the answer
    bool m_cancelByClose;
    wxCheckBox* m_checkBox = nullptr;                 // a child; null when none
    wxWindow* m_defaultButton = nullptr;              // a child
    wxEventLoopBase* m_loop = nullptr;                // the loop of Run while it runs
    std::vector<std::pair<wxWindow*, int>> m_buttons; // children and the result each answers
};
