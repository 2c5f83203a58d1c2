/*
 * Ties a control to its native peer and its window's supervisor, and turns user actions into
 * callbacks. Immediate actions enter through NotifyAction, which tells the supervisor before the
 * control's own callback. Text edits enter through NotifyEdit, which waits for a pause in the
 * typing and then takes the same path as a delayed action. One pending edit is shared by all
 * controls, so activity in another control delivers it early. Geometry and visibility are read
 * from the peer on demand, and most calls do nothing once it is gone.
 */
#include "ui/QControl.h"

#include "base/NString.h"
#include "command/NUndoList.h"
#include "ui/DisableControlCallback.h"
#include "ui/QColorPicker.h"
#include "ui/QControlPeer.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QProgressCtrl.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QScrollList.h"
#include "ui/QTreeCtrl.h"
#include "ui/QSlider.h"
#include "ui/QStaticText.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleText.h"
#include "ui/QTrackBar.h"
#include "ui/XCallbackTimer.h"

#include <cstring>
#include <utility>

namespace
{
/// The one control whose delayed action waits for its delay to pass.
struct PendingEdit
{
    QControl* control = nullptr; // not owned
    XCallbackTimer timer{-1.0, nullptr, nullptr};
};

PendingEdit& Pending()
{
    // A local static builds the timer on first use, not during static initialization.
    static PendingEdit pending;
    return pending;
}

int s_nextDynamicId = 55000;
} // namespace

const NRuntimeInfo QControl::s_runtimeInfo("QControl");
const NRuntimeInfo QPushControl::s_runtimeInfo("QPushControl");

int QControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QControl::QControl(QControlsSupervisor* supervisor, int kind, int identifier, QControlPeer* peer)
    : m_supervisor(supervisor), m_kind(kind), m_identifier(identifier)
{
    // The peer is linked first, so the supervisor is given a control that already has it. Derived
    // constructors have not run yet at this point, so virtual calls made during registration reach
    // only the versions in this class.
    m_peer.Link(this, peer);
    m_supervisor->AddControl(this);
}

QControl::~QControl()
{
    PendingEdit& pending = Pending();
    // Without this the timer would later deliver the edit to a destroyed control.
    if (pending.control == this)
    {
        pending.control = nullptr;
        pending.timer.Stop();
    }
    m_supervisor->RemoveControl(this);
    // m_peer deletes the peer unless the peer is the one being destroyed; the peer may be half
    // destroyed here, so it is not called.
}

void QControl::SetState(int state)
{
    QControlPeer* peer = GetPeer();
    if (peer == nullptr)
        return;
    switch (state)
    {
    case 0:
        peer->Show(true);
        break;
    case 1:
        peer->Show(false);
        break;
    case 2:
        peer->Enable(true);
        break;
    case 3:
        peer->Enable(false);
        break;
    case 4:
        // Enabling comes first, so the control does not appear in its disabled state.
        peer->Enable(true);
        peer->Show(true);
        break;
    default:
        break;
    }
}

void QControl::SetSize(const QPoint& size)
{
    QControlPeer* peer = GetPeer();
    if (peer != nullptr && peer->GetSize() != size)
        peer->Resize(size);
}

void QControl::OnControlsBound(QControlsSupervisor* /*supervisor*/) {}

QPushControl* QControl::AsPushControl()
{
    return CheckedRuntimeCast<QPushControl, QControl>(this);
}

QToggleControl* QControl::AsToggleControl()
{
    return CheckedRuntimeCast<QToggleControl, QControl>(this);
}

QRadioControl* QControl::AsRadioControl()
{
    return CheckedRuntimeCast<QRadioControl, QControl>(this);
}

QStaticText* QControl::AsStaticText()
{
    return CheckedRuntimeCast<QStaticText, QControl>(this);
}

QPushText* QControl::AsPushText()
{
    return CheckedRuntimeCast<QPushText, QControl>(this);
}

QToggleText* QControl::AsToggleText()
{
    return CheckedRuntimeCast<QToggleText, QControl>(this);
}

QRadioText* QControl::AsRadioText()
{
    return CheckedRuntimeCast<QRadioText, QControl>(this);
}

QColorPicker* QControl::AsColorPicker()
{
    return CheckedRuntimeCast<QColorPicker, QControl>(this);
}

QTextControl* QControl::AsTextControl()
{
    return CheckedRuntimeCast<QTextControl, QControl>(this);
}

QEditField* QControl::AsEditField()
{
    return CheckedRuntimeCast<QEditField, QControl>(this);
}

QPopUpList* QControl::AsPopUpList()
{
    return CheckedRuntimeCast<QPopUpList, QControl>(this);
}

QScrollList* QControl::AsScrollList()
{
    return CheckedRuntimeCast<QScrollList, QControl>(this);
}

QTreeCtrl* QControl::AsTreeCtrl()
{
    return CheckedRuntimeCast<QTreeCtrl, QControl>(this);
}

QTextEdit* QControl::AsTextEdit()
{
    return CheckedRuntimeCast<QTextEdit, QControl>(this);
}

QSlider* QControl::AsSlider()
{
    return CheckedRuntimeCast<QSlider, QControl>(this);
}

QTrackBar* QControl::AsTrackBar()
{
    return CheckedRuntimeCast<QTrackBar, QControl>(this);
}

QProgressCtrl* QControl::AsProgressCtrl()
{
    return CheckedRuntimeCast<QProgressCtrl, QControl>(this);
}

int QControl::GetValue()
{
    return 0;
}

QRect QControl::GetRect() const
{
    const QPoint position = GetPosition();
    const QPoint size = GetSize();
    // The -1 makes the far edges inclusive: position (10, 20) with size (100, 30) gives right 109
    // and bottom 49.
    return QRect(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
}

QPoint QControl::GetPosition() const
{
    QControlPeer* peer = GetPeer();
    return peer != nullptr ? peer->GetPosition() : QPoint();
}

QPoint QControl::GetSize() const
{
    QControlPeer* peer = GetPeer();
    return peer != nullptr ? peer->GetSize() : QPoint();
}

void QControl::MoveTo(const QPoint& position)
{
    if (QControlPeer* peer = GetPeer())
        peer->Move(position, true);
}

void QControl::SetRect(const QRect& rect)
{
    MoveTo(QPoint(rect.left, rect.top));
    SetSize(rect.GetSize());
}

bool QControl::IsVisible() const
{
    QControlPeer* peer = GetPeer();
    return peer != nullptr && peer->IsShown();
}

bool QControl::IsActive() const
{
    // IsVisible has to come first: it is true only with a peer, which makes the next call valid.
    return IsVisible() && GetPeer()->IsEnabled() && m_supervisor->IsActive();
}

void QControl::Invalidate()
{
    if (IsVisible())
        GetPeer()->Repaint();
}

void QControl::SetAnchors(const Anchors& anchors)
{
    // A newly followed far side stretches the control if the opposite side is followed too, and
    // otherwise shifts it. After the window widened by 40 unfollowed, left and right together add
    // 40 to the width, while right alone moves the control 40 to the right.
    QPoint grow;
    QPoint move;
    if (anchors.right && !m_anchors.right)
        (anchors.left ? grow.x : move.x) = m_missedChange.x;
    if (anchors.bottom && !m_anchors.bottom)
        (anchors.top ? grow.y : move.y) = m_missedChange.y;
    m_anchors = anchors;
    if (anchors.right)
        m_missedChange.x = 0;
    if (anchors.bottom)
        m_missedChange.y = 0;
    if (grow != QPoint())
        SetSize(GetSize() + grow);
    if (move != QPoint())
        MoveTo(GetPosition() + move);
}

void QControl::NoteClientChange(int dx, int dy)
{
    // Changes add up with their sign: widening by 40 and then narrowing by 15 leaves 25 to make
    // up.
    if (!m_anchors.right)
        m_missedChange.x += dx;
    if (!m_anchors.bottom)
        m_missedChange.y += dy;
}

void QControl::ReadAnchors()
{
    QControlPeer* peer = GetPeer();
    if (peer == nullptr)
        return;
    NString text;
    peer->GetText(text);
    const char* chars = text.GetText();
    // The anchors are written directly, without SetAnchors, so no missed change is made up here.
    m_anchors.left = std::strstr(chars, ":L") != nullptr;
    m_anchors.top = std::strstr(chars, ":T") != nullptr;
    m_anchors.right = std::strstr(chars, ":R") != nullptr;
    m_anchors.bottom = std::strstr(chars, ":B") != nullptr;
    if (std::strstr(chars, ":H") != nullptr)
        SetState(1);
}

std::string QControl::WithoutAnchorCodes(const char* text)
{
    std::string shown;
    bool removed = false;
    for (const char* c = text; *c != 0; ++c)
    {
        // The test for the end of the text is needed because strchr also finds the terminating
        // zero; without it a final colon would count as a code and the loop would run past the
        // end. A colon before another letter is kept.
        if (c[0] == ':' && c[1] != 0 && std::strchr("LTRBH", c[1]) != nullptr)
        {
            ++c;
            removed = true;
            continue;
        }
        shown += *c;
    }
    // ":L:R Name " first becomes " Name " and is then trimmed to "Name"; a text without codes
    // keeps its blanks.
    if (removed)
    {
        const std::size_t first = shown.find_first_not_of(' ');
        if (first == std::string::npos)
            return std::string();
        shown = shown.substr(first, shown.find_last_not_of(' ') + 1 - first);
    }
    return shown;
}

void QControl::SetActionCallback(ActionCallback callback)
{
    m_actionCallback = callback;
    m_dataCallback = nullptr;
    m_callbackData = nullptr;
}

void QControl::SetDataCallback(DataCallback callback, void* data)
{
    m_actionCallback = nullptr;
    m_dataCallback = callback;
    m_callbackData = data;
}

void QControl::SetDelayedCallback(ActionCallback callback, double seconds)
{
    m_delayedCallback = callback;
    m_delay = seconds;
}

void QControl::RunCallback(bool delayed)
{
    if (delayed)
    {
        // A delayed action without a delayed callback does not fall back to the other callbacks.
        if (m_delayedCallback != nullptr)
            m_delayedCallback(m_supervisor, this);
    }
    else if (m_actionCallback != nullptr)
        m_actionCallback(m_supervisor, this);
    else if (m_dataCallback != nullptr)
        m_dataCallback(m_callbackData, this);
}

void QControl::NotifyAction(bool delayed)
{
    if (!DisableControlCallback::AreNotificationsEnabled())
        return;
    // The other control's edit happened earlier, so it is delivered before this action opens its
    // batch. That delivery comes back here with delayed set and skips this branch, so it does not
    // recurse further.
    if (!delayed && Pending().control != nullptr && Pending().control != this)
        DeliverPendingEdit();
    // The undo records of one user action form one batch.
    NUndoList::OpenBatch();
    // With an inactive supervisor the new batch stays open, but neither the supervisor nor a
    // callback is told.
    if (!m_supervisor->IsActive())
        return;
    m_supervisor->OnControlAction(this);
    RunCallback(delayed);
}

void QControl::NotifyEdit()
{
    if (!DisableControlCallback::AreNotificationsEnabled())
        return;
    PendingEdit& pending = Pending();
    if (pending.control != nullptr && pending.control != this)
        DeliverPendingEdit();
    pending.control = this;
    // Each edit starts the wait anew: with the default delay of 1.0, edits at 0 and 0.6 seconds
    // lead to one action at about 1.6.
    pending.timer.Start(m_delay, &QControl::OnEditDelayPassed, nullptr);
}

void QControl::DeliverPendingEdit()
{
    PendingEdit& pending = Pending();
    // The slot is emptied and the timer stopped before the callback runs. A nested call then
    // cannot deliver the same edit twice, and an edit the callback itself causes keeps its own
    // fresh wait.
    QControl* control = std::exchange(pending.control, nullptr);
    pending.timer.Stop();
    if (control != nullptr)
        control->NotifyAction(true);
}

QControl* QControl::GetPendingEdit()
{
    return Pending().control;
}

void QControl::OnEditDelayPassed(void* /*data*/)
{
    DeliverPendingEdit();
}

int QPushControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QPushControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QPushControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

int NextDynamicControlId()
{
    const int id = s_nextDynamicId;
    // 55998 is followed by 55999 and then 55000, so numbers repeat after 1000 calls.
    s_nextDynamicId = id >= 55999 ? 55000 : id + 1;
    return id;
}
