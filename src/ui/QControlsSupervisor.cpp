#include "ui/QControlsSupervisor.h"

namespace
{
QControlsSupervisor* s_current = nullptr; // not owned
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

QControlsSupervisor::QControlsSupervisor()
{
    s_current = this;
}

QControlsSupervisor::~QControlsSupervisor()
{
    DeleteAllControls();
    if (s_current == this)
        s_current = nullptr;
}

QControlsSupervisor* QControlsSupervisor::GetCurrent()
{
    return s_current;
}

void QControlsSupervisor::SetCurrent(QControlsSupervisor* supervisor)
{
    s_current = supervisor;
}

void QControlsSupervisor::EnableControls(bool enable)
{
    m_enabled = enable;
}

void QControlsSupervisor::ResizeAnchoredControls(int /*dx*/, int /*dy*/) {}

void QControlsSupervisor::ShiftControlsForToolBar(int /*dx*/, int /*dy*/) {}

void QControlsSupervisor::DeleteAllControls() {}
