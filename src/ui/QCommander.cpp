/*
 * Routes commands up a chain of commanders, starting at one shared target. A message climbs from
 * link to link through the base methods until an override handles it or the root answers false.
 * The target is a plain pointer that this code does not own; a dying target hands the role to its
 * super-commander.
 */
#include "ui/QCommander.h"

#include "ui/QMessage.h"

namespace
{
QCommander* s_target = nullptr; // not owned
} // namespace

const NRuntimeInfo QCommander::s_runtimeInfo("QCommander");

int QCommander::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QCommander::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QCommander::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QCommander::QCommander(QCommander* superCommander) : m_super(superCommander) {}

QCommander::~QCommander()
{
    if (s_target == this)
        s_target = m_super;
    m_super = nullptr;
}

bool QCommander::DoCommand(QMessage& message)
{
    if (message.propagate && m_super != nullptr)
        return m_super->DoCommand(message);
    return false;
}

void QCommander::UpdateCommand(QMenuBar& menuBar)
{
    if (m_super != nullptr)
        m_super->UpdateCommand(menuBar);
}

void QCommander::SetTarget(QCommander* commander)
{
    // The request climbs by virtual calls, so a link on the way can override it; only the root
    // stores the target.
    if (m_super != nullptr)
        m_super->SetTarget(commander);
    else
        SetCommandTarget(commander);
}

void QCommander::MakeTarget()
{
    SetTarget(this);
}

bool QCommander::SendCommand(QMessage& message, bool propagate)
{
    // With false, the base DoCommand stops at this commander instead of asking the next one.
    message.propagate = propagate;
    return DoCommand(message);
}

void SetCommandTarget(QCommander* commander)
{
    s_target = commander;
}

QCommander* GetCommandTarget()
{
    return s_target;
}

bool SendCommandToTarget(QMessage& message)
{
    if (s_target == nullptr)
        return false;
    message.propagate = true;
    return s_target->DoCommand(message);
}
