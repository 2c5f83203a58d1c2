/*
 * Lets the user pick or type one text in a modal dialog. The constructor fills the combo box and
 * installs its action callback; SetText or SelectIndex can then preset the entry before
 * RunAndGetText runs the dialog, as often as it takes to get a usable text.
 */
#include "ui/NDialogComboSelector.h"

#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "ui/QApplication.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"

NDialogComboSelector::NDialogComboSelector(const NBaseString& title, const NBaseString& message,
                                           const NStringArray& items,
                                           const QWindowResource& resource)
    : QDialog(resource, nullptr, QApplication::Get(), false, nullptr),
      m_combo(GetPopUpList(kComboId))
{
    m_combo->SetAnchors({true, true, true, true});
    m_combo->AddItems(items);
    Center(true, true, nullptr);
    SetMessageText(message);
    SetTitle(title);
    m_combo->SetActionCallback(&NDialogComboSelector::OnComboAction);
}

NDialogComboSelector::~NDialogComboSelector() = default;

bool NDialogComboSelector::RunAndGetText(NString& out)
{
    for (;;)
    {
        if (!RunModal())
        {
            out.Clear();
            return false;
        }
        m_combo->GetText(out);
        // Trimming serves only this test: "  a " is returned with its blanks, while a text of
        // blanks alone leads to the message and another run.
        if (!out.GetTrimmedRange().IsEmpty())
            return true;
        NString title;
        GetTitle(title);
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Invalid entry"),
                    NStr("The field can not be empty."), -1);
    }
}

void NDialogComboSelector::SetText(const NBaseString& text)
{
    m_combo->SetText(text);
}

void NDialogComboSelector::SelectIndex(int index)
{
    if (index >= 0 && index < m_combo->GetCount())
        m_combo->SetSelection(index);
}

void NDialogComboSelector::OnComboAction(QControlsSupervisor* supervisor, QControl* control)
{
    auto* list = static_cast<QPopUpList*>(control);
    if (!list->WasDoubleClicked())
        return;
    // Reset before the dialog ends, because the same list serves the next run and a flag still set
    // would make its first action count as a double click.
    list->SetDoubleClicked(false);
    static_cast<NDialogComboSelector*>(supervisor)->EndDialog(kAccepted);
}
