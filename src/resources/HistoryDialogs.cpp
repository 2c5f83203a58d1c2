/*
 * Supplies the dialog templates for four windows as one table, built on the first call and shared
 * by later ones. Each template gives its number, caption, font, size and flags, then its controls
 * with their own numbers, texts and rectangles. Control numbers count only within their dialog:
 * 1001 is a Static in the first three and a Button in the About box.
 */
#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The History and Script windows, the undo list and the about box. The windows anchor their
// trees themselves; the filter label and list sit at the lower left.
// clang-format off
const std::vector<DialogTemplate>& HistoryDialogs()
{
    // The order and geometry are worked out by hand, so a moved control means redoing its
    // neighbours. In the Undo dialog OK ends at 129 + 50 = 179, Cancel starts 4 further on at 183
    // and ends at 233, which leaves the margin of 7 in a width of 240.
    static const std::vector<DialogTemplate> dialogs = {
        {10076, "History", 8, "MS Sans Serif", 240, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 4, 226, 10},
             {Tree, 0, kTabStop | kBorder, 1072, "", 0, 16, 240, 164},
             {Static, 0, 0, 1002, ":L:B Filter:", 7, 185, 26, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 36, 183, 80, 50},
         }},
        {10075, "Script", 8, "MS Sans Serif", 240, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 4, 226, 10},
             {Tree, 0, kTabStop | kBorder, 1072, "", 0, 16, 240, 184},
         }},
        {10069, "Undo", 8, "MS Sans Serif", 240, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 7, 226, 10},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 20, 226, 154},
             {Static, 0, 0, 1002, ":L:B Filter:", 7, 182, 26, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 36, 180, 80, 50},
             {Button, 1, kTabStop, 1, "OK", 129, 180, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 183, 180, 50, 14},
         }},
        {434, "About", 8, "MS Shell Dlg", 372, 294, DialogFlag::kSysMenu,
         {
             {Static, 14, 0, 1124, "", 7, 7, 358, 128},
             {Button, 7, 0, -1, "", 7, 140, 358, 52},
             {Static, 1, 0, 1003, "", 14, 152, 344, 12},
             {Static, 1, 0, 1002, "", 14, 170, 344, 12},
             {Button, 7, 0, -1, "", 7, 198, 358, 52},
             {Static, 0, 0, -1, "Website:", 14, 212, 50, 10},
             {Button, 0, kTabStop, 1000, "", 66, 210, 292, 14},
             {Static, 0, 0, -1, "Support:", 14, 230, 50, 10},
             {Button, 0, kTabStop, 1001, "", 66, 228, 292, 14},
             {Button, 0, kTabStop, 4, "System Info", 7, 273, 70, 14},
             {Button, 0, kTabStop, 1121, "Check for update", 81, 273, 80, 14},
             {Button, 1, kTabStop, 1, "OK", 315, 273, 50, 14},
         }},
    };
    // The caller gets a reference to the one static table, so pointers into it hold until the
    // program ends.
    return dialogs;
}
// clang-format on
