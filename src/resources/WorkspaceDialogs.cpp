#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The workspace window: the tree fills it; the table placeholder lies under it and shows only
// when the window splits into the tree and the properties table. The window anchors the tree
// itself (trees read no anchor codes).
// clang-format off
const std::vector<DialogTemplate>& WorkspaceDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {10139, "Workspace", 8, "MS Sans Serif", 160, 240, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Tree, 0, kTabStop, 1072, "", 0, 0, 160, 240},
             {Static, 0, 0, 1082, ":L:T:R:B", 0, 0, 160, 240},
         }},
    };
    return dialogs;
}
// clang-format on
