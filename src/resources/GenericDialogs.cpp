#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The generic dialogs: selectors, the one-field value dialog, the check list and the selection
// by value. Their controls follow one numbering: 1001 message line, 1100 table or list,
// 1200 + i captions, 1300 + i edit fields, 1350 combo box, 1400 + i sliders, 1600 + i check
// boxes, 1 OK (default), 2 Cancel, 4 "Browse...". Placeholders and message lines carry their
// anchor codes; the dialogs anchor the other controls themselves.
// clang-format off
const std::vector<DialogTemplate>& GenericDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        // Rows in a table.
        {5100, "Select", 8, "MS Sans Serif", 200, 170, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 186, 18},
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 28, 186, 112},
             {Button, 0, kTabStop, 4, "Browse...", 7, 149, 50, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 149, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 149, 50, 14},
         }},
        // A text chosen from a list or typed.
        {5200, "Select", 8, "MS Sans Serif", 200, 150, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 186, 18},
             {ComboBox, 0, kTabStop | kSimpleList, 1350, "", 7, 28, 186, 94},
             {Button, 1, kTabStop, 1, "OK", 89, 129, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 129, 50, 14},
         }},
        // A search text, plain or a regular expression.
        {5300, "Search", 8, "MS Sans Serif", 200, 164, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 186, 18},
             {ComboBox, 0, kTabStop | kSimpleList, 1350, "", 7, 28, 186, 94},
             {Button, 3, kTabStop, 1600, "Regular Expression", 7, 127, 120, 10},
             {Button, 1, kTabStop, 1, "OK", 89, 143, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 143, 50, 14},
         }},
        // A multi-line text under a message.
        {5400, "Description", 8, "MS Sans Serif", 220, 140, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 206, 18},
             {Edit, 4, kTabStop | kBorder, 1300, ":L:T:R:B", 7, 28, 206, 86},
             {Button, 1, kTabStop, 1, "OK:R:B", 109, 120, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel:R:B", 163, 120, 50, 14},
         }},
        // Two named values under a message line.
        {3900, "Parameters", 8, "MS Sans Serif", 200, 80, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 5, 186, 10},
             {Static, 0, 0, 1200, "", 7, 21, 80, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 90, 19, 103, 14},
             {Static, 0, 0, 1201, "", 7, 39, 80, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 90, 37, 103, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 59, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 59, 50, 14},
         }},
        // One named text value.
        {10049, "Value", 8, "MS Sans Serif", 200, 52, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Name:", 7, 9, 50, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 60, 7, 133, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 31, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 31, 50, 14},
         }},
        // Named entries with check boxes.
        {10180, "Select", 8, "MS Sans Serif", 180, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 7, 166, 166},
             {Button, 1, kTabStop, 1, "OK", 69, 179, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 123, 179, 50, 14},
         }},
        // A numeric column and its bounds.
        {10185, "Select By Value", 8, "MS Sans Serif", 200, 142, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, -1, "Column:", 7, 7, 100, 10},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 18, 186, 62},
             {Button, 3, kTabStop, 1600, ">=", 7, 88, 30, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 40, 86, 80, 14},
             {Button, 3, kTabStop, 1601, "<=", 7, 106, 30, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 40, 104, 80, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 123, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 123, 50, 14},
         }},
    };
    return dialogs;
}
// clang-format on
