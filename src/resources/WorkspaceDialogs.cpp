#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The workspace window, laid out as when it shows the properties table: the tree at the left,
// the table placeholder at the right in about the widths the window's splitter gives them. The
// window anchors the tree itself (trees read no anchor codes) and lets it fill the window while
// the table is hidden.
// clang-format off
const std::vector<DialogTemplate>& WorkspaceDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {10139, "Workspace", 8, "MS Sans Serif", 240, 280, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Tree, 0, kTabStop, 1072, "", 0, 0, 90, 280},
             {Static, 0, 0, 1082, ":L:T:R:B", 92, 0, 148, 280},
         }},
        // "Add Files to Project": both lists stretch with the dialog.
        {10178, "Add Files to Project", 8, "MS Sans Serif", 186, 170, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "Choose a destination project and matchSet.", 7, 7, 172, 10},
             {Static, 0, 0, -1, "Project", 7, 22, 172, 8},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 7, 32, 172, 60},
             {Static, 0, 0, -1, "MatchSet", 7, 50, 172, 8},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 60, 172, 84},
             {Button, 1, kTabStop, 1, "OK", 75, 150, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 129, 150, 50, 14},
         }},
    };
    return dialogs;
}
// clang-format on
