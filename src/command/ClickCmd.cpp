/*
 * Keeps one command for each mouse action, made from a fixed table of names and kinds that is
 * indexed by ClickAction. RegisterGlobalClickCommands makes the actions before AddIsotopes in
 * advance, and GetClickCommand makes whatever is absent when it is asked for. Both first look the
 * stored command up in the command manager's list, because the manager may have deleted it while
 * its slot here still points to it.
 */
#include "command/ClickCmd.h"

#include "base/NStr.h"
#include "command/NCommandManager.h"

#include <array>
#include <memory>

namespace
{
struct ClickInfo
{
    const char* name;
    int kind;
};

// In the order of ClickAction.
constexpr std::array<ClickInfo, 26> kClicks{{
    {"Select objects", 1},
    {"Show objects", 4},
    {"Select and Show objects", 4},
    {"Move Landmark", 16},
    {"Create Landmark", 16},
    {"Delete Peak", 16},
    {"Add Peak", 16},
    {"Create Annotation by Click", 16},
    {"Edit Label by Click", 16},
    {"Edit Label", 16},
    {"Move Annotation", 16},
    {"Move Labels", 2},
    {"Move - Zoom MS-Run", 4},
    {"New User Selection", 1},
    {"Modify User Selection", 1},
    {"Move Selection Box", 2},
    {"New Selection Box", 2},
    {"New Selection Box Anchor", 2},
    {"Delete Selection Box Anchor", 2},
    {"Delete Selection Box", 2},
    {"Resize Selection Box", 2},
    {"Edit SpotsSet", 16},
    {"Add Isotopes", 16},
    {"Remove Isotopes", 16},
    {"Add Label by Click", 16},
    {"Create Annotation", 16},
}};
// The enum value doubles as a count: AddIsotopes is 22, so indexes 0 to 21 are made at start and
// 22 to 25 on demand.
constexpr int kGlobalCount = int(ClickAction::AddIsotopes);

// User-interface thread only.
std::array<std::unique_ptr<ClickCmd>, kClicks.size()>& Clicks()
{
    static std::array<std::unique_ptr<ClickCmd>, kClicks.size()> clicks;
    return clicks;
}

/// Whether the action's command is made and still registered.
bool IsRegistered(int index)
{
    const ClickCmd* click = Clicks()[std::size_t(index)].get();
    if (click == nullptr)
        return false;
    // The pointer may be stale: only a registered command is looked at, and its address may
    // have been given to another since.
    const NCmd* command = click->GetCommand();
    // IndexOf must come first: it needs only the pointer's value, and && then stops before GetId
    // or GetName would read a deleted command.
    return NCommandManager::Instance().GetCommands().IndexOf(const_cast<NCmd*>(command)) >= 0 &&
           command->GetId() == -1 &&
           command->GetName().GetName().IsEqual(NStr(kClicks[std::size_t(index)].name));
}

void Make(int index)
{
    const ClickInfo& info = kClicks[std::size_t(index)];
    // Replacing the slot destroys the old ClickCmd but not its command, which the command manager
    // owns.
    Clicks()[std::size_t(index)] = std::make_unique<ClickCmd>(NStr(info.name), info.kind, false);
}
} // namespace

// The mask 128 is CommandContext::kAlways, a flag that every context carries, so the mask matches
// with or without a sheet.
ClickCmd::StaticClickCmd::StaticClickCmd(const NBaseString& name, int kind, bool scriptable)
    : NCmd(name, kind, 128, 15, -1, -1, scriptable)
{
}

bool ClickCmd::StaticClickCmd::Execute(CommandContext&)
{
    return true;
}

ClickCmd::ClickCmd(const NBaseString& name, int kind, bool scriptable)
    : m_command(new StaticClickCmd(name, kind, scriptable))
{
}

ClickCmd::~ClickCmd() = default;

void RegisterGlobalClickCommands()
{
    for (int i = 0; i < kGlobalCount; ++i)
        if (!IsRegistered(i))
            Make(i);
}

NCmd& GetClickCommand(ClickAction action)
{
    const int index = int(action);
    // The first request for RemoveIsotopes finds slot 23 null and makes "Remove Isotopes" with
    // kind 16; later requests return the same command while it stays registered.
    if (!IsRegistered(index))
        Make(index);
    return *Clicks()[std::size_t(index)]->GetCommand();
}
