#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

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
        // The customisation of the main frame: its tabs, the keyboard page (commands by
        // category, their keys, the key field and what holds its key) and the options page.
        {10640, "Customize", 8, "MS Sans Serif", 262, 246, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1090, ":L:T:R:B", 4, 4, 254, 218},
             {Button, 1, kTabStop, 1, "OK:R:B", 150, 228, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel:R:B", 204, 228, 50, 14},
         }},
        {10641, "", 8, "MS Sans Serif", 249, 200, 0,
         {
             {Static, 0, 0, 1201, "Category:", 7, 4, 110, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 7, 15, 112, 120},
             {Static, 0, 0, 1202, "Commands:", 7, 33, 110, 10},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 44, 112, 150},
             {Static, 0, 0, 1203, "Current Keys:", 127, 4, 115, 10},
             {ListBox, 0, kTabStop | kBorder, 1101, "", 127, 15, 115, 48},
             {Button, 0, kTabStop, 5, "Remove", 127, 66, 55, 14},
             {Button, 0, kTabStop, 6, "Reset All", 187, 66, 55, 14},
             {Static, 0, 0, 1204, "Press New Shortcut Key:", 127, 90, 115, 10},
             {Edit, 0, kTabStop | kBorder | kKeyField, 1300, "", 127, 101, 115, 14},
             {Static, 0, 0, 1001, "", 127, 119, 115, 28},
             {Button, 0, kTabStop, 4, "Assign", 127, 150, 55, 14},
         }},
        {10642, "", 8, "MS Sans Serif", 249, 200, 0,
         {
             {Button, 7, 0, 1200, "Toolbars", 7, 4, 235, 62},
             {Button, 3, kTabStop, 1600, "Show ScreenTips on toolbars", 14, 18, 220, 10},
             {Button, 3, kTabStop, 1601, "Show shortcut keys in ScreenTips", 26, 32, 208, 10},
             {Button, 3, kTabStop, 1602, "Large Icons", 14, 46, 220, 10},
         }},
    };
    return dialogs;
}
