/*
 * Gives the abstract check box its runtime type: distance and cast queries go to RuntimeClass,
 * which lists QControl as base.
 */
#include "ui/QToggleControl.h"

const NRuntimeInfo QToggleControl::s_runtimeInfo("QToggleControl");

int QToggleControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QToggleControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QToggleControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}
