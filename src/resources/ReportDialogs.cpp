#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The report windows. "Table": the message line 1001 over the placeholder 1082 of the table; the
// window anchors the table itself. "Text Report": the message line 1001 over the multi-line edit
// 1201, which the window anchors.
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
        {10065, "Text Report", 8, "MS Sans Serif", 295, 176,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 7, 281, 16},
             {Edit, 4, kTabStop | kBorder, 1201, "", 7, 27, 281, 142},
         }},
    };
    return dialogs;
}
// clang-format on
