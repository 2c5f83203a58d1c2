/*
 * Keeps a window's controls in one list, in registration order, and handles them as a group:
 * lookup by identifier, activation, layout after a client size change, and deletion. The typed
 * getters all build on FindControl. One pointer shared by all supervisors names the current one;
 * construction sets it, and EndControlBinding or the destructor clears it. ShiftControlsForToolBar
 * counts on ResizeAnchoredControls having run with the same change, because it works out that
 * layout again in order to reverse it.
 */
#include "ui/QControlsSupervisor.h"

#include "ui/QColorPicker.h"
#include "ui/QControl.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QProgressCtrl.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QScrollList.h"
#include "ui/QSlider.h"
#include "ui/QStaticText.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleText.h"
#include "ui/QTrackBar.h"

namespace
{
QControlsSupervisor* s_current = nullptr; // not owned

/// The move and size change of one axis of an anchored control for a change d of the client
/// area: the far side alone moves it; both sides stretch it.
void AxisChange(bool nearSide, bool farSide, int d, int& move, int& grow)
{
    move = 0;
    grow = 0;
    // The conditional picks which output receives d, so at most one of the two is nonzero. With d
    // = 10, far side only gives move 10, both sides give grow 10, and near side only or neither
    // leaves both at 0.
    if (farSide)
        (nearSide ? grow : move) = d;
}
} // namespace

const NRuntimeInfo QControlsSupervisor::s_runtimeInfo("QControlsSupervisor");

int QControlsSupervisor::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QControlsSupervisor::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QControlsSupervisor::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Takes over as current without remembering the previous supervisor. If A and then B are
// constructed and B is destroyed, the current one is null, not A.
QControlsSupervisor::QControlsSupervisor()
{
    s_current = this;
}

QControlsSupervisor::~QControlsSupervisor()
{
    // Must happen while m_controls still exists, since each control takes itself out of that list
    // as it is deleted.
    DeleteAllControls();
    // A supervisor made current later than this one stays current.
    if (s_current == this)
        s_current = nullptr;
}

void QControlsSupervisor::OnControlAction(QControl* /*control*/) {}

void QControlsSupervisor::OnControlNotify(QControl*, int) {}

QControlsSupervisor* QControlsSupervisor::GetCurrent()
{
    return s_current;
}

void QControlsSupervisor::SetCurrent(QControlsSupervisor* supervisor)
{
    s_current = supervisor;
}

void QControlsSupervisor::EndControlBinding()
{
    // The local copy keeps the loop and its argument on one supervisor even if a callback changes
    // the current one. The shared pointer is cleared only after the loop, so GetCurrent still
    // answers during OnControlsBound.
    QControlsSupervisor* supervisor = s_current;
    if (supervisor != nullptr)
    {
        QListIterator it;
        it.Attach(&supervisor->m_controls, 0);
        void* item;
        while (it.Get(item))
        {
            static_cast<QControl*>(item)->OnControlsBound(supervisor);
            it.Next();
        }
    }
    s_current = nullptr;
}

void QControlsSupervisor::AddControl(QControl* control)
{
    // Appending keeps the list in registration order, which decides the winner among duplicate
    // identifiers in FindControl and the indices of GetControlAt.
    m_controls.InsertAt(m_controls.GetCount(), control);
}

// Only unlinks the control, without deleting it. Later controls move down one index, so an index
// kept from before may name another control.
void QControlsSupervisor::RemoveControl(QControl* control)
{
    m_controls.Remove(control);
}

QControl* QControlsSupervisor::FindControl(int identifier) const
{
    // The list is circular and its head is a sentinel without a control: the walk starts after the
    // head and ends on returning to it.
    const QBaseList::Node* head = m_controls.GetHead();
    for (const QBaseList::Node* node = head->next; node != head; node = node->next)
    {
        auto* control = static_cast<QControl*>(node->item);
        if (control->GetIdentifier() == identifier)
            return control;
    }
    return nullptr;
}

// This and the other typed getters convert only the first control with the identifier. A later
// duplicate of the requested class is not considered.
QPushControl* QControlsSupervisor::GetPushControl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsPushControl() : nullptr;
}

QToggleControl* QControlsSupervisor::GetToggleControl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsToggleControl() : nullptr;
}

QRadioControl* QControlsSupervisor::GetRadioControl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsRadioControl() : nullptr;
}

QStaticText* QControlsSupervisor::GetStaticText(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsStaticText() : nullptr;
}

QPushText* QControlsSupervisor::GetPushText(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsPushText() : nullptr;
}

QToggleText* QControlsSupervisor::GetToggleText(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsToggleText() : nullptr;
}

QRadioText* QControlsSupervisor::GetRadioText(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsRadioText() : nullptr;
}

QColorPicker* QControlsSupervisor::GetColorPicker(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsColorPicker() : nullptr;
}

QTextControl* QControlsSupervisor::GetTextControl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsTextControl() : nullptr;
}

QEditField* QControlsSupervisor::GetEditField(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsEditField() : nullptr;
}

QPopUpList* QControlsSupervisor::GetPopUpList(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsPopUpList() : nullptr;
}

QScrollList* QControlsSupervisor::GetScrollList(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsScrollList() : nullptr;
}

QTreeCtrl* QControlsSupervisor::GetTreeCtrl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsTreeCtrl() : nullptr;
}

QTextEdit* QControlsSupervisor::GetTextEdit(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsTextEdit() : nullptr;
}

QSlider* QControlsSupervisor::GetSlider(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsSlider() : nullptr;
}

QTrackBar* QControlsSupervisor::GetTrackBar(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsTrackBar() : nullptr;
}

QProgressCtrl* QControlsSupervisor::GetProgressCtrl(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->AsProgressCtrl() : nullptr;
}

QControl* QControlsSupervisor::GetControlAt(int index) const
{
    // Both bounds are checked here, so callers may probe with any index, including -1.
    if (index < 0 || index >= m_controls.GetCount())
        return nullptr;
    return static_cast<QControl*>(m_controls.GetAt(index));
}

// A result of 0 does not tell a missing control from one whose value is 0; use FindControl where
// that matters.
int QControlsSupervisor::GetControlValue(int identifier) const
{
    QControl* control = FindControl(identifier);
    return control != nullptr ? control->GetValue() : 0;
}

void QControlsSupervisor::SetActive(bool active)
{
    // Repeating the current state costs no repaint.
    if (active == m_active)
        return;
    // Stored before the loop so that code reached from Invalidate already sees the new state
    // through IsActive.
    m_active = active;
    QListIterator it;
    it.Attach(&m_controls, 0);
    void* item;
    while (it.Get(item))
    {
        static_cast<QControl*>(item)->Invalidate();
        it.Next();
    }
}

void QControlsSupervisor::ResizeAnchoredControls(int dx, int dy)
{
    QListIterator it;
    it.Attach(&m_controls, 0);
    void* item;
    while (it.Get(item))
    {
        auto* control = static_cast<QControl*>(item);
        const QControl::Anchors& anchors = control->GetAnchors();
        QPoint move;
        QPoint grow;
        // The axes are independent: a control anchored right, top and bottom moves by dx and
        // stretches by dy in the same pass.
        AxisChange(anchors.left, anchors.right, dx, move.x, grow.x);
        AxisChange(anchors.top, anchors.bottom, dy, move.y, grow.y);
        if (grow != QPoint())
            control->SetSize(control->GetSize() + grow);
        if (move != QPoint())
            control->MoveTo(control->GetPosition() + move);
        // Told to every control, including those that neither moved nor stretched.
        control->NoteClientChange(dx, dy);
        it.Next();
    }
}

void QControlsSupervisor::ShiftControlsForToolBar(int dx, int dy)
{
    QListIterator it;
    it.Attach(&m_controls, 0);
    void* item;
    while (it.Get(item))
    {
        auto* control = static_cast<QControl*>(item);
        const QControl::Anchors& anchors = control->GetAnchors();
        // Recomputes what ResizeAnchoredControls did to this control, so dx, dy and the anchors
        // must be the same as in that call.
        QPoint moved;
        QPoint grown;
        AxisChange(anchors.left, anchors.right, dx, moved.x, grown.x);
        AxisChange(anchors.top, anchors.bottom, dy, moved.y, grown.y);
        // Undo the stretch, then move what the resize did not move.
        if (grown != QPoint())
            control->SetSize(control->GetSize() - grown);
        // The part of the shift still missing. With dy = 20, a control anchored only at the bottom
        // has already moved 20 and stays; one anchored only at the top moves 20 now; one anchored
        // at both has its height reduced by 20 and then moves 20.
        const QPoint move = QPoint(dx, dy) - moved;
        if (move != QPoint())
            control->MoveTo(control->GetPosition() + move);
        // Moved with the tool bar, the control keeps its distance to the far sides too.
        control->NoteClientChange(-dx, -dy);
        it.Next();
    }
}

void QControlsSupervisor::DeleteAllControls()
{
    QListIterator it;
    // The current item leaves the list during the loop, so this relies on the attached iterator
    // remaining usable after that removal.
    it.Attach(&m_controls, 0);
    void* item;
    while (it.Get(item))
    {
        delete static_cast<QControl*>(item); // removes itself from the list
        it.Next();
    }
    m_controls.RemoveAll();
}
