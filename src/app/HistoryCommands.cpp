/*
 * Registers the executes for two menu commands: one opens a History window over the panes selected
 * at that moment, the other shows the about box.
 */
#include "app/HistoryCommands.h"

#include "app/AboutBox.h"
#include "app/CommandExecutes.h"
#include "app/HistoryWindow.h"
#include "command/CommandContext.h"

#include <vector>

namespace
{
bool ShowHistory(NCmd&, CommandContext& context)
{
    const NDynamicArray<GelPane*>& selected = context.GetSelectedPanes();
    (void)OpenHistoryWindow(std::vector<GelPane*>(selected.begin(), selected.end()));
    return true;
}
} // namespace

void InstallHistoryCommandExecutes()
{
    CommandExecutes::Set(40281, ShowHistory);
    CommandExecutes::Set(7201, ShowAboutBox);
}
