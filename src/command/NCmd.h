#pragma once

#include "base/NDynamicArray.h"
#include "base/NRuntimeInfo.h"
#include "base/NTagName.h"

class CommandContext;
class NParameter;

/// A user action of the program: a command with a number, a name, a kind, an enable mask
/// tested against the context flags and a menu mask tested against the application mode.
///
/// Every command is made with new, once, and registers itself with the command manager, which
/// deletes it (NCommandManager::DeleteAllCommands).
class NCmd
{
public:
    using RuntimeClass = TRuntimeClass<NCmd>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// Registers the icon for the number when both are 0 or more, the name with the names
    /// manager, and the command with the command manager. icon -1 means none.
    NCmd(const NBaseString& name, int kind, unsigned enableMask, int menuMask, int number, int icon,
         bool scriptable);
    NCmd(const NCmd&) = delete;
    NCmd& operator=(const NCmd&) = delete;
    /// Leaves the command manager and deletes the recorded parameters.
    virtual ~NCmd();

    /// The command number.
    [[nodiscard]] virtual int GetId() const = 0;
    /// True when the context's flags and the enable mask share a bit.
    [[nodiscard]] virtual bool IsEnabled(const CommandContext& context) const;
    /// Runs the command; false when it did not complete (a script stops there).
    virtual bool Execute(CommandContext& context) = 0;
    [[nodiscard]] virtual bool IsToggle() const;
    [[nodiscard]] virtual bool GetToggleState() const;
    virtual void SetToggleState(bool state);
    /// For toggles, the check state computed from the application state.
    [[nodiscard]] virtual bool IsChecked() const;

    /// IsEnabled with the command manager's context, and the menu mask holds the current
    /// application mode.
    [[nodiscard]] bool CanRun() const;

    [[nodiscard]] const NTagName& GetName() const { return m_name; }
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] unsigned GetEnableMask() const { return m_enableMask; }
    [[nodiscard]] bool IsScriptable() const { return m_scriptable; }
    [[nodiscard]] int GetMenuMask() const { return m_menuMask; }
    /// The values reported during the current or last run; owned by the command.
    [[nodiscard]] const NDynamicArray<NParameter*>& GetRecordedParameters() const
    {
        return m_recorded;
    }

private:
    friend class NCommandManager;

    NTagName m_name;
    int m_kind;
    unsigned m_enableMask;
    bool m_scriptable;
    int m_menuMask;
    NDynamicArray<NParameter*> m_recorded; // owned
};
