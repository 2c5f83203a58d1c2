/*
 * Runs a modal dialog around one multi-line edit field and copies the typed text back only after
 * OK. An installed presenter takes over the whole question before any dialog is built, the check
 * included.
 */
#include "ui/AskDescriptionText.h"

#include "base/NString.h"
#include "base/QPoint.h"
#include "ui/QApplication.h"
#include "ui/QDialog.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTextEdit.h"

namespace
{
constexpr int kDescriptionDialogId = 5400;
// User-interface thread only.
DescriptionTextPresenter* s_presenter = nullptr;
} // namespace

DescriptionTextPresenter* DescriptionTextPresenter::Install(DescriptionTextPresenter* presenter)
{
    // Only the pointer is kept, so a presenter must stay alive while installed; the caller can put
    // the returned one back afterwards.
    DescriptionTextPresenter* previous = s_presenter;
    s_presenter = presenter;
    return previous;
}

bool AskDescriptionText(const NBaseString& title, const NBaseString& message, NString& text,
                        const DescriptionCheck& accept)
{
    if (s_presenter != nullptr)
        return s_presenter->AskDescriptionText(title, message, text, accept);
    QDialog dialog(QWindowResource(kDescriptionDialogId), nullptr, QApplication::Get(), false,
                   nullptr);
    dialog.SetMinSize(QPoint(300, 200));
    // The new minimum is applied to the size the dialog already has, which comes from its
    // resource.
    dialog.SetSize(dialog.ClampSize(dialog.GetSize()));
    dialog.SetMessageText(message);
    QTextEdit* edit = dialog.GetTextEdit(kDescriptionTextId);
    if (edit != nullptr)
    {
        edit->SetAnchors({true, true, true, true});
        edit->SetText(text);
    }
    if (QPushText* cancel = dialog.GetPushText(QDialog::CancelId()))
        cancel->SetText(NStr("Cancel"));
    if (QPushText* ok = dialog.GetPushText(QDialog::OkId()))
        ok->SetText(NStr("OK"));
    dialog.SetTitle(title);
    // Calling an empty std::function would throw, so the callback is set only when there is a
    // check. It reads the field afresh at each OK.
    if (accept)
        dialog.SetOkCallback([accept, edit](QDialog&) {
            NString typed;
            if (edit != nullptr)
                edit->GetText(typed);
            return accept(typed);
        });
    if (!dialog.RunModal())
        return false;
    // If the resource has no such edit field, the answer is still true and text stays as passed
    // in.
    if (edit != nullptr)
        edit->GetText(text);
    return true;
}
