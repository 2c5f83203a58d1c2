/*
 * Connects command messages to the run-time class system: distance and cast queries go to
 * RuntimeClass with this object and the class record asked for.
 */
#include "ui/QMessage.h"

const NRuntimeInfo QMessage::s_runtimeInfo("QMessage");

int QMessage::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QMessage::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QMessage::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}
