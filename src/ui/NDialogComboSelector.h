#pragma once

#include "ui/QDialog.h"

class NBaseString;
class NString;
class NStringArray;
class QPopUpList;

/// A modal dialog that answers a text chosen from a list or typed in its edit line (combo box
/// 1350 of its resource, 5200 for most callers). A blank text is refused with a message and the
/// dialog runs again; a double click on an entry accepts. User-interface thread only.
class NDialogComboSelector : public QDialog
{
public:
    static constexpr int kResourceId = 5200;
    static constexpr int kComboId = 1350;

    /// The items fill the list; the dialog is centred on the main frame.
    NDialogComboSelector(const NBaseString& title, const NBaseString& message,
                         const NStringArray& items, const QWindowResource& resource);
    ~NDialogComboSelector() override;

    /// Runs the dialog until it is cancelled (false, out emptied) or accepted with a text that
    /// is not blank (true, out the text as typed, at most 255 characters).
    virtual bool RunAndGetText(NString& out);
    void SetText(const NBaseString& text);
    /// Nothing for an index outside the list.
    void SelectIndex(int index);

    [[nodiscard]] QPopUpList* GetCombo() const { return m_combo; }

private:
    static void OnComboAction(QControlsSupervisor* supervisor, QControl* control);

    QPopUpList* m_combo; // owned by the dialog's controls
};
