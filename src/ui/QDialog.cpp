#include "ui/QDialog.h"

#include "base/QBusyState.h"
#include "ui/DelayedCallback.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QCursor.h"
#include "ui/QDialogPeer.h"
#include "ui/QEditField.h"
#include "ui/QModalLoop.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QWindowPeer.h"

#include <new>

namespace
{
DelayedCallback* s_pointerUpdate = nullptr; // not owned

bool IsInnermostRun(const QDialog& dialog)
{
    const NDynamicArray<QDialog*>& dialogs = ModalPopUpContext::GetModalDialogs();
    return dialogs.GetCount() > 0 && dialogs.GetLast() == &dialog;
}
} // namespace

/// Serves the loop of one run: it goes on while the dialog has no result and is shown.
class QDialog::LoopClient : public QModalLoop::Client
{
public:
    explicit LoopClient(QDialog& dialog) : m_dialog(dialog) {}

    bool KeepRunning() override
    {
        return m_dialog.m_result == kRunning && m_dialog.IsVisible() && !m_dialog.IsMinimized();
    }
    void OnIdle() override
    {
        if (QApplication* application = QApplication::Get())
            application->ProcessIdleWork(true);
    }

private:
    QDialog& m_dialog;
};

/// Lists the dialog as running and holds the application in the modal state; at the end, also
/// when an exception leaves the run, unlists and hides the dialog and gives back the state.
class QDialog::RunScope
{
public:
    explicit RunScope(QDialog& dialog) : m_dialog(dialog)
    {
        if (!ModalPopUpContext::GetModalDialogs().Add(&m_dialog))
            throw std::bad_alloc();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    ~RunScope()
    {
        NDynamicArray<QDialog*>& dialogs = ModalPopUpContext::GetModalDialogs();
        dialogs.Remove(&m_dialog);
        m_dialog.Hide();
        // A dialog run from another one gives the modal state back to the outer run.
        if (QApplication* application = QApplication::Get())
            application->SetState(dialogs.GetCount() > 0 ? QApplication::State::ModalDialog
                                                         : QApplication::State::Normal);
        if (s_pointerUpdate != nullptr)
            DelayedCallback::Post(s_pointerUpdate, true);
    }

private:
    QDialog& m_dialog;
};

const NRuntimeInfo QDialog::s_runtimeInfo("QDialog");

int QDialog::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QDialog::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QDialog::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QDialog::QDialog(const QWindowResource& resource, QBaseWindow* parent, QCommander* superCommander,
                 bool withToolBar, const InitCallback& init)
    : QBaseWindow(superCommander)
{
    CreateDialogPeer(resource, parent, withToolBar, init);
}

QDialog::~QDialog() = default;

void QDialog::CreateDialogPeer(const QWindowResource& resource, QBaseWindow* parent,
                               bool withToolBar, const InitCallback& init)
{
    if (QWindowPeer::Factory* factory = QWindowPeer::GetFactory())
        AttachPeer(factory->Create(*this, resource, parent).release(), true);
    const QControl::Anchors lowerRight{false, false, true, true};
    for (const int identifier : {GetDefaultButtonId(), CancelId()})
    {
        // -1 is no default button, and also the identifier of controls made without one.
        if (identifier == -1)
            continue;
        if (QControl* button = FindControl(identifier))
            button->SetAnchors(lowerRight);
    }
    m_okCallback = nullptr;
    if (withToolBar)
        InstallToolBar();
    if (init)
        init(*this);
    Center(true, true, parent);
}

std::unique_ptr<QBaseWindow::ToolBar> QDialog::CreateToolBar()
{
    return GetPeer() != nullptr ? GetPeer()->CreateToolBar() : nullptr;
}

void QDialog::CloseWindow()
{
    // The last edit must not be lost with the dialog.
    QControl::DeliverPendingEdit();
    EndRun(kCancelled);
}

bool QDialog::RunModal()
{
    struct CursorScope
    {
        // A run inside a busy section leaves the wait cursor showing, as it found it.
        bool busy = QBusyState::IsBusy();
        ~CursorScope()
        {
            if (busy)
                ShowWaitCursor();
        }
    } cursor;
    ShowArrowCursorUnlessBusy();
    m_result = kPreparing;
    EnsureOnScreen();
    {
        // The scope ends last: after the hide, which may activate another window, the windows
        // are enabled and the focus goes back where it was.
        const ModalPopUpContext context;
        const RunScope run(*this);
        Show();
        if (QApplication* application = QApplication::Get())
            application->SetState(QApplication::State::ModalDialog);
        m_result = kRunning;
        Refresh();
        SetInitialFocus();
        // Without a loop no event could end the run: it ends at once, not accepted.
        if (QModalLoop* loop = QModalLoop::Get())
        {
            LoopClient client(*this);
            if (client.KeepRunning())
                loop->Run(client);
        }
    }
    return m_result == kAccepted;
}

void QDialog::OnControlAction(QControl* control)
{
    OnControlAction(control->GetIdentifier());
}

void QDialog::OnControlAction(int identifier)
{
    if (!IsVisible() || IsMinimized())
        return;
    if (identifier == GetDefaultButtonId())
    {
        // Enter presses the default button without leaving the field: its last edit counts.
        QControl::DeliverPendingEdit();
        if (!ValidateEditFields())
            return;
        if (m_okCallback && !m_okCallback(*this))
            return;
        EndRun(kAccepted);
    }
    else if (identifier == CancelId())
    {
        EndRun(kCancelled);
    }
}

bool QDialog::ValidateEditFields()
{
    for (int i = 0; i < GetControlCount(); ++i)
    {
        QControl* control = GetControlAt(i);
        if (control->GetKind() == QControl::kEditField && control->IsActive() &&
            !control->AsEditField()->Validate())
            return false;
    }
    return true;
}

void QDialog::SetInitialFocus()
{
    for (int i = 0; i < GetControlCount(); ++i)
    {
        QControl* control = GetControlAt(i);
        if (!control->IsActive())
            continue;
        switch (control->GetKind())
        {
        case QControl::kPopUpList:
        {
            QPopUpList* list = control->AsPopUpList();
            list->SetSelection(list->GetSelection());
            return;
        }
        case QControl::kScrollList:
        {
            QScrollList* list = control->AsScrollList();
            list->SetSelected(list->GetValue(), true);
            return;
        }
        case QControl::kEditField:
        case QControl::kTextEdit:
            control->GetPeer()->SetFocus();
            return;
        default:
            break;
        }
    }
}

int QDialog::GetDefaultButtonId() const
{
    auto* peer = dynamic_cast<QDialogPeer*>(GetPeer());
    return peer != nullptr ? peer->GetDefaultButtonId() : -1;
}

void QDialog::SetDefaultButton(const QControl& control)
{
    if (auto* peer = dynamic_cast<QDialogPeer*>(GetPeer()))
        peer->SetDefaultButtonId(control.GetIdentifier());
}

void QDialog::ClickDefaultButton()
{
    const int identifier = GetDefaultButtonId();
    if (identifier == -1)
        return;
    if (QPushControl* button = GetPushControl(identifier))
        button->Click();
}

DelayedCallback* QDialog::InstallPointerUpdate(DelayedCallback* callback)
{
    DelayedCallback* previous = s_pointerUpdate;
    s_pointerUpdate = callback;
    return previous;
}

void QDialog::EndRun(int result)
{
    m_result = result;
    // Only the innermost run's loop is this dialog's own.
    if (QModalLoop* loop = QModalLoop::Get(); loop != nullptr && IsInnermostRun(*this))
        loop->Exit();
}
