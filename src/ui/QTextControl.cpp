/*
 * Lets code holding only the text interface reach the control behind it: QTextControl does not
 * derive from QControl, so AsControl goes through a checked runtime cast.
 */
#include "ui/QTextControl.h"

#include "ui/QControl.h"

const NRuntimeInfo QTextControl::s_runtimeInfo("QTextControl");

int QTextControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTextControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTextControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QControl* QTextControl::AsControl()
{
    return CheckedRuntimeCast<QControl, QTextControl>(this);
}
