/*
 * Supplies the templates of the Options dialog, its pages and some smaller category and value
 * dialogs, as one table built on the first call. The frame holds the OK and Cancel buttons and a
 * large Static, while the pages have an empty caption, no dialog flags and no such buttons of
 * their own. The three templates that edit a category's attributes use the same control numbers
 * for the same fields. Control numbers repeat from page to page, so one means something only
 * together with its dialog: 4 is "Reset All" on the display page, "Url..." on the annotations page
 * and "Delete" on the descriptions page.
 */
#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The Options dialog (10050) with its five pages (10051 to 10055, child pages without caption
// or buttons), the annotation category editors (10161, 10083), the category choice dialogs
// (10164, 10162) and the one-field parameter dialog (4000).
// clang-format off
const std::vector<DialogTemplate>& OptionsDialogs()
{
    // The order of entries matters as well as their positions: in Windows dialogs it sets the tab
    // order and the extent of radio groups. On page 10051 kGroup on 1600 and on 1606 opens two
    // groups, and 1607 belongs to the second although an Edit stands between them. In the colour
    // rows of 10052 row i, from 0, has its button at y = 16 + 16 * i with number 5 + i, so
    // "Selected", row 2, is number 7 at y 48. Category fields must keep their numbers across
    // 10053, 10161 and 10083: 1350 data type, 1600 unique, 1301 engine, 10 colour, 1601 hidden
    // labels.
    static const std::vector<DialogTemplate> dialogs = {
        {10050, "Options", 8, "MS Sans Serif", 250, 276, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1090, ":L:T:R:B", 4, 4, 242, 246},
             {Button, 1, kTabStop, 1, "OK:R:B", 142, 256, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel:R:B", 196, 256, 50, 14},
         }},
        // General.
        {10051, "", 8, "MS Sans Serif", 249, 234, 0,
         {
             {Button, 7, 0, 1200, "Image display", 7, 4, 205, 44},
             {Static, 0, 0, 1201, "Mass Spectra orientation", 14, 16, 100, 10},
             {Button, 9, kGroup | kTabStop, 1600, "Horizontal", 120, 15, 60, 10},
             {Button, 9, 0, 1601, "Vertical", 120, 30, 60, 10},
             {Button, 7, 0, 1202, "Import Data - Precision", 7, 52, 205, 48},
             {Button, 9, kGroup | kTabStop, 1606, "Mass Step", 14, 66, 70, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 90, 64, 70, 14},
             {Button, 9, 0, 1607, "Relative", 14, 84, 70, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 90, 82, 70, 14},
             {Button, 3, kTabStop, 1602, "Popup message when import is finished", 7, 106, 205, 10},
             {Button, 7, 0, 1203, "Web Update", 7, 122, 205, 28},
             {Button, 3, kTabStop, 1603, "Check at startup", 14, 135, 150, 10},
             {Button, 7, 0, 1204, "MS Properties", 7, 156, 205, 32},
             {Static, 0, 0, 1205, "Detection", 14, 170, 60, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 80, 168, 100, 60},
         }},
        // Display.
        {10052, "", 8, "MS Sans Serif", 249, 234, 0,
         {
             {Button, 7, 0, 1200, "Colors", 7, 4, 205, 120},
             {Static, 0, 0, 1201, "Enabled", 14, 19, 90, 10},
             {Button, 0, kTabStop, 5, "ColorPicker", 110, 16, 50, 14},
             {Static, 0, 0, 1202, "Disabled", 14, 35, 90, 10},
             {Button, 0, kTabStop, 6, "ColorPicker", 110, 32, 50, 14},
             {Static, 0, 0, 1203, "Selected", 14, 51, 90, 10},
             {Button, 0, kTabStop, 7, "ColorPicker", 110, 48, 50, 14},
             {Static, 0, 0, 1204, "Overlapped", 14, 67, 90, 10},
             {Button, 0, kTabStop, 8, "ColorPicker", 110, 64, 50, 14},
             {Static, 0, 0, 1205, "Match Vector", 14, 83, 90, 10},
             {Button, 0, kTabStop, 9, "ColorPicker", 110, 80, 50, 14},
             {Static, 0, 0, 1206, "Plot Background", 14, 99, 90, 10},
             {Button, 0, kTabStop, 10, "ColorPicker", 110, 96, 50, 14},
             {Button, 0, kTabStop, 4, "Reset All", 165, 16, 42, 14},
             {Button, 7, 0, 1207, "Display", 7, 128, 205, 70},
             {Static, 0, 0, 1208, "Coordinate Unit", 14, 143, 90, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 110, 141, 96, 60},
             {Button, 3, kTabStop, 1600, "Surrounding box for selection", 14, 160, 198, 10},
             {Static, 0, 0, 1209, "Dual Color", 14, 178, 90, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 110, 176, 96, 50},
         }},
        // Annotations.
        {10053, "", 8, "MS Sans Serif", 249, 234, 0,
         {
             {Static, 0, 0, 1201, "Permanent annotation categories", 7, 4, 150, 10},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 16, 120, 150},
             {Button, 0, kTabStop, 6, "Add...", 7, 170, 38, 14},
             {Button, 0, kTabStop, 7, "Delete", 48, 170, 38, 14},
             {Button, 0, kTabStop, 9, "Rename", 89, 170, 38, 14},
             {Static, 0, 0, 1202, "Data Type", 134, 16, 78, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 134, 27, 78, 60},
             {Button, 3, kTabStop, 1600, "Is Unique", 134, 46, 78, 10},
             {Static, 0, 0, 1203, "External Engine", 134, 62, 78, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 134, 73, 78, 14},
             {Button, 0, kTabStop, 4, "Url...", 134, 90, 30, 14},
             {Button, 0, kTabStop, 5, "Exe...", 168, 90, 30, 14},
             {Static, 0, 0, 1204, "Color", 134, 111, 26, 10},
             {Button, 0, kTabStop, 10, "ColorPicker", 162, 108, 50, 14},
             {Button, 3, kTabStop, 1601, "Hide labels", 134, 128, 78, 10},
             {Button, 7, 0, 1206, "Annotations file link folder", 7, 190, 205, 36},
             {Edit, 0, kTabStop | kBorder, 1300, "", 14, 204, 166, 14},
             {Button, 0, kTabStop, 8, "...", 184, 204, 22, 14},
         }},
        // MS-Run Descriptions.
        {10054, "", 8, "MS Sans Serif", 249, 234, 0,
         {
             {Button, 7, 0, 1206, "Permanent image description categories ", 7, 4, 205, 200},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 14, 18, 136, 180},
             {Button, 0, kTabStop, 4, "Delete", 154, 18, 52, 14},
             {Button, 0, kTabStop, 5, "Add...", 154, 36, 52, 14},
         }},
        // Quantification.
        {10055, "", 8, "MS Sans Serif", 249, 234, 0,
         {
             {Button, 7, 0, 1200, "Quantification", 7, 4, 205, 52},
             {Static, 0, 0, 1201, "Value", 14, 19, 60, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 80, 17, 120, 80},
             {Static, 0, 0, 1202, "DIGE Value", 14, 37, 60, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 80, 35, 120, 80},
             {Button, 7, 0, 1203, "Volume Quantification", 7, 60, 205, 28},
             {Button, 3, kTabStop, 1600, "Compute area and volume in mm2 (based on image resolution)", 14, 72, 198, 10},
         }},
        // "Edit Categories Attributes".
        {10161, "Edit Categories Attributes", 8, "MS Sans Serif", 260, 200, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 5, 246, 10},
             {ListBox, 0, kTabStop | kBorder, 1100, "", 7, 18, 120, 156},
             {Static, 0, 0, 1202, "Data Type", 134, 18, 100, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 134, 29, 119, 60},
             {Button, 3, kTabStop, 1600, "Is Unique", 134, 48, 100, 10},
             {Static, 0, 0, 1203, "External Engine", 134, 64, 100, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 134, 75, 119, 14},
             {Button, 0, kTabStop, 4, "Url...", 134, 92, 30, 14},
             {Button, 0, kTabStop, 5, "Exe...", 168, 92, 30, 14},
             {Static, 0, 0, 1204, "Color", 134, 113, 40, 10},
             {Button, 0, kTabStop, 10, "ColorPicker", 180, 110, 50, 14},
             {Button, 3, kTabStop, 1601, "Hide labels", 134, 130, 100, 10},
             {Button, 1, kTabStop, 1, "OK", 149, 180, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 203, 180, 50, 14},
         }},
        // "Create Category".
        {10083, "Create Category", 8, "MS Sans Serif", 200, 150, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 5, 186, 10},
             {Static, 0, 0, 1202, "Data Type", 7, 22, 80, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 90, 20, 103, 60},
             {Button, 3, kTabStop, 1600, "Is Unique", 7, 40, 100, 10},
             {Static, 0, 0, 1203, "External Engine", 7, 56, 80, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 90, 54, 103, 14},
             {Button, 0, kTabStop, 4, "Url...", 90, 72, 30, 14},
             {Button, 0, kTabStop, 5, "Exe...", 124, 72, 30, 14},
             {Static, 0, 0, 1204, "Color", 7, 94, 40, 10},
             {Button, 0, kTabStop, 10, "ColorPicker", 90, 91, 50, 14},
             {Button, 3, kTabStop, 1601, "Hide labels", 7, 112, 100, 10},
             {Button, 1, kTabStop, 1, "OK", 89, 130, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 130, 50, 14},
         }},
        // A category among several.
        {10164, "Select Category", 8, "MS Sans Serif", 220, 180, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 5, 206, 10},
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 18, 206, 136},
             {Button, 1, kTabStop, 1, "OK:R:B", 109, 160, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel:R:B", 163, 160, 50, 14},
         }},
        // A category among several, or a new name.
        {10162, "Select Category", 8, "MS Sans Serif", 220, 196, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T:R", 7, 5, 206, 10},
             {Edit, 0, kTabStop | kBorder, 1300, ":L:T:R", 7, 18, 206, 14},
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 36, 206, 134},
             {Button, 1, kTabStop, 1, "OK:R:B", 109, 176, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel:R:B", 163, 176, 50, 14},
         }},
        // One named value.
        {4000, "Parameter", 8, "MS Sans Serif", 200, 62, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 5, 186, 10},
             {Static, 0, 0, 1200, "Name", 7, 21, 50, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 60, 19, 133, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 41, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 41, 50, 14},
         }},
    };
    // The same table is returned each time, so pointers into it hold until the program ends. The
    // templates are not sorted by number (10161 comes before 10083, and 4000 is last), so a search
    // must not assume an order. The two "Select Category" dialogs are kept in step by hand: 10162
    // adds an Edit, which moves its table area from y 18 to 36, and is 16 taller. The gap above
    // the buttons stays 6 in both, as 18 + 136 = 154 against 160 and 36 + 134 = 170 against 176.
    return dialogs;
}
// clang-format on
