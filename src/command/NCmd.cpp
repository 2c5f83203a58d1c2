/*
 * Supplies the shared part of a command, which announces itself to the managers when built and
 * leaves the command manager when destroyed. Whether it may run depends on two bit masks, one
 * tested against the context and one against the application mode. A command that is no toggle
 * inherits answers of false for the toggle queries.
 */
#include "command/NCmd.h"

#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NNamesManager.h"
#include "command/NParameter.h"

const NRuntimeInfo NCmd::s_runtimeInfo("NCmd");

int NCmd::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NCmd::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NCmd::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NCmd::NCmd(const NBaseString& name, int kind, unsigned enableMask, int menuMask, int number,
           int icon, bool scriptable)
    : m_name(NTagName::ForElement(name)), m_kind(kind), m_enableMask(enableMask),
      m_scriptable(scriptable), m_menuMask(menuMask)
{
    if (number >= 0 && icon >= 0)
        CommandHost::Get().SetCommandIcon(number, icon);
    NNamesManager::Instance().Register(name);
    // The derived part is not built yet, so AddCommand may store the pointer but must not call
    // virtual methods such as GetId.
    NCommandManager::Instance().AddCommand(this);
}

NCmd::~NCmd()
{
    NCommandManager::Instance().RemoveCommand(this);
    m_recorded.DeleteAll();
}

bool NCmd::IsEnabled(const CommandContext& context) const
{
    // One shared bit is enough: flags 6 and mask 2 have the bit 2 in common, while a mask of 0
    // never enables the command.
    return (context.GetFlags() & m_enableMask) != 0;
}

bool NCmd::IsToggle() const
{
    return false;
}

bool NCmd::GetToggleState() const
{
    return false;
}

void NCmd::SetToggleState(bool) {}

bool NCmd::IsChecked() const
{
    return false;
}

bool NCmd::CanRun() const
{
    return IsEnabled(NCommandManager::Instance().GetContext()) &&
           (m_menuMask & CommandHost::Get().GetApplicationMode()) != 0;
}
