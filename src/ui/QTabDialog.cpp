/*
 * Wraps a tab control in a modal dialog: the constructor fills the push buttons and replaces the
 * placeholder, and Run adds the pages and blocks until the dialog ends. Accept and Cancel end that
 * run with the result that Run returns.
 */
#include "ui/QTabDialog.h"

#include "ui/QApplication.h"
#include "ui/QTabCtrl.h"
#include "ui/QTextControl.h"

QTabDialog::QTabDialog(const QWindowResource& resource, QBaseWindow* parent,
                       const NBaseString& title, const NBaseString& message,
                       const Button* buttons, int buttonCount)
    : QDialog(resource, parent,
              parent != nullptr ? static_cast<QCommander*>(parent) : QApplication::Get(), false,
              nullptr)
{
    for (int i = 0; i < buttonCount; ++i)
    {
        // Control identifiers start at 1, so buttons[0] goes to control 1; an entry whose control
        // is absent or no push button is skipped.
        QControl* control = FindControl(i + 1);
        if (control == nullptr || control->GetKind() != QControl::kPushText)
            continue;
        control->AsTextControl()->SetText(NBaseString(buttons[i].title));
        control->SetState(0);
        control->SetActionCallback(buttons[i].action);
    }
    SetTitle(title);
    SetMessageText(message);
    m_tabs = new QTabCtrl(this, kTabPlaceholderId);
    m_tabs->SetAnchors({true, true, true, true});
    SetSize(QPoint(kWidth, kHeight));
    Center(true, true, nullptr);
}

QTabDialog::~QTabDialog() = default;

int QTabDialog::Run(const NDynamicArray<QBaseWindow*>& pages)
{
    (void)m_tabs->AddPages(pages);
    // AddPages selects a tab only when it succeeds, so this covers an early stop that left some
    // tabs.
    m_tabs->SelectPage(0);
    (void)RunModal();
    return GetResult();
}

void QTabDialog::Accept()
{
    EndDialog(kAccepted);
}

void QTabDialog::Cancel()
{
    EndDialog(kCancelled);
}
