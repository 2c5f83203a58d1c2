/*
 * Holds what radio buttons share through their group: leaving it on destruction, reading its
 * checked identifier and checking a member by position.
 */
#include "ui/QRadioControl.h"

#include "ui/XRadioGroup.h"

const NRuntimeInfo QRadioControl::s_runtimeInfo("QRadioControl");

int QRadioControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QRadioControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QRadioControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QRadioControl::~QRadioControl()
{
    // The group may delete itself in this call when its last member leaves, so m_group must not be
    // used afterwards.
    if (m_group != nullptr)
        m_group->Remove(this);
}

int QRadioControl::GetValue()
{
    return m_group != nullptr ? m_group->GetCurrentRadioID() : 0;
}

void QRadioControl::SetCheckedIndex(int index, bool notify)
{
    if (m_group == nullptr || index < 0 || index >= m_group->GetCount())
        return;
    // The virtual Check runs on the member at index, which may be a different radio from this one.
    m_group->GetAt(index)->Check(notify);
}
