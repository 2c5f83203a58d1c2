#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The small dialogs of the image area. "Spots Visibility": its message line 1001, the track bar
// 1108 between the captions of its ends (1200, 1201), a note under it (1500) and the button that
// ends it. "Cursor Information": the placeholder 1100 of its table, filling the window.
// clang-format off
const std::vector<DialogTemplate>& DisplayDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {10194, "Spots Visibility", 8, "MS Sans Serif", 200, 72, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 186, 10},
             {Static, 0, 0, 1200, "Less", 7, 24, 24, 10},
             {TrackBar, 0, kTabStop, 1108, "", 33, 21, 134, 15},
             {Static, 0, 0, 1201, "More", 169, 24, 24, 10},
             {Static, 0, 0, 1500, "", 7, 39, 186, 10},
             {Button, 1, kTabStop, 1, "Close", 143, 51, 50, 14},
         }},
        {10138, "Cursor Information", 8, "MS Sans Serif", 147, 156,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1100, ":L:T:R:B", 0, 0, 147, 156},
         }},
    };
    return dialogs;
}
// clang-format on
