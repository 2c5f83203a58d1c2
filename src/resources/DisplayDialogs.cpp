#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The small dialogs of the image area. "Spots Visibility": its message line 1001, the track bar
// 1108 between the captions of its ends (1200, 1201), a note under it (1500) and the button that
// ends it. "Cursor Information": the placeholder 1100 of its table, filling the window. "Grid
// Settings": the radios 1600 and 1601 of "Attached to", the subdivision edits 1300 and 1301 with
// their labels 1200 and 1201. "Adjust Visible Area": for each image axis its limits (1202 and
// 1203, 1204 and 1205), title (1206, 1207), from and to fields (1300 and 1301, 1302 and 1303)
// and the placeholder of its range bar (1200, 1201); the unit list 1350, Apply 4, Close 5.
// "Adjust Zoom": the track bar 1108 between 1200 and 1201, and 1500. "Adjust Contrast": the
// MS-Run list 1353, the placeholders of the histogram (1201) and the colour strip (1200), the
// bending track bar 1108 with its label 1205, the minimum and maximum fields 1301 and 1300, the
// colours list 1351 with its label 1209 and the invert box 1603, the unit list 1352 with its
// label 1207, and the button 1 that applies to the selection. The zoom window: the placeholders
// of the zoomed area (1200) and the control strip (1201), a hidden text 1202 and a hidden push
// button 6. "Mass Step": the caption 1200 and the step field 1300, Preview 4, OK 1 and Cancel 2.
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
        {10029, "Grid Settings", 8, "MS Sans Serif", 186, 118, DialogFlag::kSysMenu,
         {
             {Button, 7, 0, -1, "Attached to", 7, 4, 172, 28},
             {Button, 9, kGroup | kTabStop, 1600, "MS-Run", 14, 16, 70, 10},
             {Button, 9, 0, 1601, "Screen", 96, 16, 70, 10},
             {Button, 7, 0, -1, "Number of subdivisions", 7, 38, 172, 50},
             {Static, 0, 0, 1200, "Mass Spectrum", 14, 52, 80, 10},
             {Edit, 0, kGroup | kTabStop | kBorder, 1300, "", 100, 50, 70, 14},
             {Static, 0, 0, 1201, "Chromatogram", 14, 70, 80, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 100, 68, 70, 14},
             {Button, 1, kTabStop, 1, "OK", 75, 97, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 129, 97, 50, 14},
         }},
        {10145, "Adjust Zoom", 8, "MS Sans Serif", 200, 72, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, -1, "Set Zoom factor:", 7, 7, 186, 10},
             {Static, 0, 0, 1200, "1/32", 7, 24, 24, 10},
             {TrackBar, 0, kTabStop, 1108, "", 33, 21, 134, 15},
             {Static, 0, 0, 1201, "32", 169, 24, 24, 10},
             {Static, 0, 0, 1500, "", 7, 39, 80, 10},
             {Button, 1, kTabStop, 1, "OK", 89, 51, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 51, 50, 14},
         }},
        {10122, "Adjust Visible Area", 8, "MS Sans Serif", 304, 97, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1202, "12345", 5, 5, 30, 8},
             {Static, 1, 0, 1206, "Horizontal", 45, 5, 215, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 5, 15, 30, 12},
             {Static, 0, 0, 1200, ":L:T:R", 39, 15, 226, 12},
             {Static, 0, 0, 1203, "12345", 269, 5, 30, 8},
             {Edit, 0, kTabStop | kBorder, 1301, "", 269, 15, 30, 12},
             {Static, 0, 0, 1204, "12345", 5, 32, 30, 8},
             {Static, 1, 0, 1207, "Vertical", 45, 32, 215, 8},
             {Edit, 0, kTabStop | kBorder, 1302, "", 5, 42, 30, 12},
             {Static, 0, 0, 1201, ":L:T:R", 39, 42, 226, 12},
             {Static, 0, 0, 1205, "12345", 269, 32, 30, 8},
             {Edit, 0, kTabStop | kBorder, 1303, "", 269, 42, 30, 12},
             {Static, 0, 0, 1209, "Unit", 39, 62, 16, 12},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 60, 62, 113, 56},
             {Button, 0, kTabStop, 4, "Apply", 192, 78, 50, 14},
             {Button, 1, kTabStop, 5, "Close", 249, 78, 50, 14},
         }},
        {10082, "Adjust Contrast", 8, "MS Sans Serif", 140, 190,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {ComboBox, 0, kTabStop | kDropDownList, 1353, "", 4, 4, 132, 80},
             {Static, 0, 0, 1201, "", 4, 20, 132, 80},
             {Static, 0, 0, 1205, "Contrast", 4, 105, 30, 8},
             {TrackBar, 0, kTabStop, 1108, "", 36, 102, 100, 14},
             {Edit, 0, kTabStop | kBorder, 1301, "", 4, 120, 40, 12},
             {Edit, 0, kTabStop | kBorder, 1300, "", 96, 120, 40, 12},
             {Static, 0, 0, 1209, "Colors", 4, 138, 24, 8},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 30, 136, 70, 80},
             {Button, 3, kTabStop, 1603, "Invert", 104, 137, 32, 10},
             {Static, 0, 0, 1207, "Unit", 4, 154, 24, 8},
             {ComboBox, 0, kTabStop | kDropDownList, 1352, "", 30, 152, 50, 40},
             {Static, 0, 0, 1200, "", 4, 167, 132, 8},
             {Button, 0, kTabStop, 1, "Apply to Selection", 66, 176, 70, 14},
         }},
        {2501, "Zoom window", 8, "MS Sans Serif", 196, 156,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 7, 0, 1200, "", 7, 14, 182, 134},
             {Static, 7, 0, 1201, "", 7, 3, 39, 4},
             {Static, 0, 0, 1202, "Static", 8, 3, 181, 9},
             {Button, 0, kHidden | kTabStop, 6, "Options", 140, 132, 50, 14},
         }},
        {10193, "Mass Step", 8, "MS Sans Serif", 238, 46, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Mass Step", 7, 9, 50, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 60, 7, 70, 14},
             {Button, 0, kTabStop, 4, "Preview", 136, 7, 50, 14},
             {Button, 1, kTabStop, 1, "OK", 127, 26, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 181, 26, 50, 14},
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
