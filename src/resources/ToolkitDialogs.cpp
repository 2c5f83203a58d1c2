#include "resources/DialogTemplate.h"

using enum ControlClass;

// The windows of the toolkit itself.
const std::vector<DialogTemplate>& ToolkitDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        // The progress window.
        {10037, "Dialog", 8, "MS Sans Serif", 235, 50, 0,
         {
             {Static, 0, 0, 1001, "", 5, 5, 225, 11},
             {Progress, 0, 0, 1105, "", 5, 17, 225, 13},
             {Static, 0, 0, 1110, "Press <esc> key to cancel", 5, 34, 85, 11},
             {Static, 0, 0, 1003, ":H Static", 90, 34, 140, 11},
         }},
        // The split window: captioned, sizable and empty; its splitter fills it.
        {10187, "", 8, "MS Sans Serif", 200, 200, DialogFlag::kSizable | DialogFlag::kSysMenu, {}},
    };
    return dialogs;
}
