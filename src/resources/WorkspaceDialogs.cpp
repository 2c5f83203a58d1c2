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
    };
    return dialogs;
}
// clang-format on
