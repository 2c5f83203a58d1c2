/*
 * Implements a labelled radio button over a native button peer and its XRadioGroup. The button's
 * own check state is read from the peer, while questions about which member is checked go to the
 * group by identifier. Check updates the peer, then the group, and fires the action last.
 */
#include "ui/QRadioText.h"

#include "base/NString.h"
#include "ui/QControlsSupervisor.h"
#include "ui/XRadioGroup.h"

const NRuntimeInfo QRadioText::s_runtimeInfo("QRadioText");

int QRadioText::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QRadioText::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QRadioText::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QRadioText::QRadioText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QRadioControl(supervisor, kRadioText, identifier, peer)
{
}

QButtonPeer* QRadioText::GetButtonPeer() const
{
    return static_cast<QButtonPeer*>(GetPeer()); // the constructor took one
}

bool QRadioText::IsChecked()
{
    QButtonPeer* peer = GetButtonPeer();
    return peer != nullptr && peer->IsChecked();
}

void QRadioText::Check(bool notify)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetChecked(true);
    // A radio that has not joined a group can still be checked; there is then no other member to
    // clear.
    if (XRadioGroup* group = GetGroup())
    {
        if (notify)
            group->UserAction(this);
        else
            group->SetNotChecked(this);
    }
    // Fired after the button and the group have been told, because a handler may call GetValue,
    // which asks the group.
    if (notify)
        NotifyAction(false);
}

// Changes this button alone: the group is not told and no action fires.
void QRadioText::Uncheck()
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetChecked(false);
}

int QRadioText::GetCheckedIndex()
{
    XRadioGroup* group = GetGroup();
    if (group == nullptr)
        return -1;
    // The group answers an identifier, not a position, so the members are searched for it. With
    // identifiers 10, 20 and 30 and 20 current, the answer is 1; when no member carries the
    // identifier it is -1.
    const int identifier = group->GetCurrentRadioID();
    for (int position = 0; position < group->GetCount(); ++position)
    {
        if (group->GetAt(position)->GetIdentifier() == identifier)
            return position;
    }
    return -1;
}

QRadioControl* QRadioText::GetCheckedControl()
{
    XRadioGroup* group = GetGroup();
    if (group == nullptr)
        return nullptr;
    // Looked up through the supervisor by identifier, unlike GetCheckedIndex, which walks the
    // group's own list.
    return GetSupervisor()->GetRadioControl(group->GetCurrentRadioID());
}

void QRadioText::GetText(NString& out)
{
    // Without a peer the caller's string is emptied, so old content cannot pass for the label.
    if (QButtonPeer* peer = GetButtonPeer())
        peer->GetText(out);
    else
        out.Clear();
}

void QRadioText::SetText(const NBaseString& text)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetText(text);
}

void QRadioText::SetDrawCallback(ButtonDrawCallback callback)
{
    // Kept here as well as in the peer, so the member is set even without a peer.
    m_drawCallback = callback;
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetDrawCallback(callback);
}
