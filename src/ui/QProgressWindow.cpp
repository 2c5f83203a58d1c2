#include "ui/QProgressWindow.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "ui/QApplication.h"
#include "ui/QProgressCtrl.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QTextControl.h"
#include "ui/QWindowPeer.h"
#include "ui/ShowProgress.h"

namespace
{
/// The control of identifier as a T; null when there is none or it is of another class.
template <class T> T* FindControlAs(const QControlsSupervisor& supervisor, int identifier)
{
    QControl* control = supervisor.FindControl(identifier);
    return control != nullptr ? static_cast<T*>(control->RuntimeCast(T::s_runtimeInfo)) : nullptr;
}

/// Shows (state 0) or hides (state 1) control when there is one.
void ShowControl(QControl* control, bool show)
{
    if (control != nullptr)
        control->SetState(show ? 0 : 1);
}

constexpr int kMarqueeIntervalMs = 50;
} // namespace

const NRuntimeInfo QProgressWindow::s_runtimeInfo("QProgressWindow");

int QProgressWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QProgressWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QProgressWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QProgressWindow::QProgressWindow()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_bar(FindControlAs<QProgressCtrl>(*this, kBarId)),
      m_counter(FindControlAs<QStaticText>(*this, kCounterId)),
      m_escapeHint(FindControlAs<QStaticText>(*this, kEscapeHintId))
{
    if (m_escapeHint != nullptr)
        m_escapeHint->SetText(NStr("Press <esc> key to cancel"));
}

QProgressWindow* QProgressWindow::GetInstance()
{
    // Kept for the life of the process, hidden between scopes.
    static QProgressWindow* const s_instance = new QProgressWindow();
    return s_instance;
}

void QProgressWindow::Show()
{
    if (!IsVisible() || IsMinimized())
    {
        Center(true, true, nullptr);
        // Progress must not take the focus from the window the user works in.
        if (QWindowPeer* peer = GetPeer(); peer != nullptr && !IsDocked())
        {
            peer->ShowWithoutActivating();
            SetVisibleFlag(true);
            EnableControls(true);
        }
        else
        {
            QBaseWindow::Show();
        }
    }
    if (ShowProgress* scope = GetScope())
        (void)scope->UpdateDisplay(false);
}

void QProgressWindow::Hide()
{
    QBaseWindow::Hide();
}

void QProgressWindow::SetTitle(const NBaseString& text, bool /*updateNow*/)
{
    QBaseWindow::SetTitle(text);
}

void QProgressWindow::SetMessage(const NBaseString& text, bool /*updateNow*/)
{
    if (QTextControl* message = FindControlAs<QTextControl>(*this, kMessageId))
        message->SetText(text);
    RedrawNow();
}

void QProgressWindow::ShowEscapeHint(bool show, bool /*updateNow*/)
{
    ShowControl(m_escapeHint, show);
}

void QProgressWindow::ShowCounter(bool show, bool /*updateNow*/)
{
    ShowControl(m_counter, show);
}

void QProgressWindow::SetRange(int low, int high, bool /*updateNow*/)
{
    if (m_bar != nullptr)
        m_bar->SetRange(low, high);
}

void QProgressWindow::SetCyclic(bool cyclic)
{
    if (m_bar != nullptr)
        m_bar->SetMarquee(cyclic, kMarqueeIntervalMs);
}

void QProgressWindow::Refresh(bool timersOnly)
{
    if (timersOnly)
    {
        if (m_bar != nullptr)
            m_bar->PumpTimers();
        return;
    }
    ShowProgress* scope = GetScope();
    if (scope == nullptr)
        return;
    if (scope->ShowsCounter() && m_counter != nullptr)
    {
        NString counter;
        scope->FormatCounter(counter);
        m_counter->SetText(counter);
    }
    if (m_bar != nullptr)
        m_bar->SetPosition(scope->GetCurrentStep());
    RedrawNow();
}

void QProgressWindow::RedrawNow()
{
    // Scopes run on the busy user-interface thread: without the pending layout and paint the
    // window would show empty.
    if (QWindowPeer* peer = GetPeer())
        peer->RedrawPending();
}
