#include "resources/DialogTemplate.h"

using enum ControlClass;

// The report windows. "Table": the message line 1001 over the placeholder 1082 of the table; the
// window anchors the table itself.
// clang-format off
const std::vector<DialogTemplate>& ReportDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {10036, "Table", 8, "MS Sans Serif", 291, 186,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 6, 7, 264, 16},
             {Static, 0, 0, 1082, "", 0, 29, 291, 156},
         }},
    };
    return dialogs;
}
// clang-format on
