#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The report windows. "Table": the message line 1001 over the placeholder 1082 of the table; the
// window anchors the table itself. "Text Report": the message line 1001 over the multi-line edit
// 1201, which the window anchors.
// The plot reports (10040): the plot pane 1200 fills the window, which anchors it. The 3D view
// (10147): its OpenGL pane 1200 fills the window and is anchored on every side.
// The 1D plot windows: the wide one (10165) with its plot pane 1200 over the range bar's
// placeholder 1207, the tall one (10171) with the range bar's placeholder 1208 left of the pane
// (it reaches one unit under the pane). The range bar's placeholders stay hidden until the bar
// takes their place. The window sets their anchors.
// The histogram windows (10188): the plots' placeholder 1200 fills the window; the label table 1082
// below it stays hidden until the window shares its height between the two.
// "Matches Displayed" (10047): the message line 1001 over the number of matches kept visible
// (1300).
// "Statistics" of the MS-Run analysis (10211) and of the class analysis (10212): each radio's
// slider 17xx (0 to 100) with its value 18xx and "%" 19xx; 10211 adds "Reference..." and the
// "Range ratio" slider, 10212 the two class lists of the tests.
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
        {10040, "", 8, "MS Sans Serif", 171, 138,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "", 0, 0, 171, 138},
         }},
        {10147, "", 8, "MS Sans Serif", 171, 138,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, ":L:T:R:B", 0, 0, 171, 138},
         }},
        {10165, "", 8, "MS Sans Serif", 324, 172,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "", 0, 0, 324, 164},
             {Static, 0, kHidden, 1207, "", 10, 164, 304, 8},
         }},
        {10171, "", 8, "MS Sans Serif", 323, 173,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "", 10, 0, 313, 173},
             {Static, 0, kHidden, 1208, "", 3, 10, 8, 154},
         }},
        {10188, "", 8, "MS Sans Serif", 200, 370,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "", 0, 0, 200, 370},
             {Static, 0, kHidden, 1082, "", 0, 296, 200, 74},
         }},
        // The coordinate of a mass spectrum or a chromatogram: a value or an interval, its
        // unit, the bounds and the merge function.
        {10155, "Coordinate", 8, "MS Sans Serif", 166, 208, DialogFlag::kSysMenu,
         {
             {Button, 7, 0, 1204, "", 7, 7, 152, 40},
             {Button, 9, kGroup | kTabStop, 1600, "Value", 16, 18, 80, 10},
             {Button, 9, 0, 1601, "Interval", 16, 31, 80, 10},
             {Static, 0, 0, 1200, "Coordinate Unit", 7, 56, 70, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 80, 54, 79, 60},
             {Button, 7, 0, 1205, "", 7, 72, 152, 108},
             {Static, 0, 0, 1201, "Min Value", 16, 88, 60, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 80, 86, 72, 14},
             {Static, 0, 0, 1202, "Max Value", 16, 112, 60, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 80, 110, 72, 14},
             {Static, 0, 0, 1203, "Function", 16, 136, 60, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 80, 134, 72, 60},
             {Button, 1, kTabStop, 1, "OK", 55, 187, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 109, 187, 50, 14},
         }},
        // The intensity scale of a 1D plot: dynamic (the same for all curves or not) or fixed
        // between two bounds.
        {10156, "Intensity Scale", 8, "MS Sans Serif", 172, 148, DialogFlag::kSysMenu,
         {
             {Button, 9, kGroup | kTabStop, 1600, "Dynamic", 7, 7, 80, 10},
             {Button, 7, 0, 1202, "", 7, 20, 158, 30},
             {Button, 3, kTabStop, 1602, "Same scale for all", 16, 32, 140, 10},
             {Button, 9, 0, 1601, "Fixed", 7, 57, 80, 10},
             {Button, 7, 0, 1203, "", 7, 70, 158, 50},
             {Static, 0, 0, 1200, "Min", 16, 84, 40, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 60, 82, 96, 14},
             {Static, 0, 0, 1201, "Max", 16, 102, 40, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 60, 100, 96, 14},
             {Button, 1, kTabStop, 1, "OK", 61, 127, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 115, 127, 50, 14},
         }},
        {10047, "Matches Displayed", 8, "MS Sans Serif", 200, 62, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 7, 186, 10},
             {Static, 0, 0, 1200, "Matches:", 7, 23, 50, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 60, 21, 133, 14},
             {Button, 1, kTabStop, 1, "OK", 89, 41, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 41, 50, 14},
         }},
        {10065, "Text Report", 8, "MS Sans Serif", 295, 176,
         DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "", 7, 7, 281, 16},
             {Edit, 4, kTabStop | kBorder, 1201, "", 7, 27, 281, 142},
         }},
        {10211, "Statistics", 8, "MS Sans Serif", 230, 212, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1000, "Choose the statistics.\nThe sliders restrict the statistics to the central values.", 7, 7, 216, 18},
             {Button, 7, 0, -1, "Central tendency", 7, 30, 216, 60},
             {Button, 9, kGroup | kTabStop, 1600, "Mean", 14, 42, 96, 10},
             {TrackBar, 0, kTabStop, 1700, "", 112, 40, 74, 15},
             {Static, 0, 0, 1800, "100", 188, 42, 16, 10},
             {Static, 0, 0, 1900, "%", 205, 42, 12, 10},
             {Button, 9, 0, 1601, "Midrange", 14, 58, 96, 10},
             {TrackBar, 0, kTabStop, 1701, "", 112, 56, 74, 15},
             {Static, 0, 0, 1801, "100", 188, 58, 16, 10},
             {Static, 0, 0, 1901, "%", 205, 58, 12, 10},
             {Button, 9, 0, 1602, "Reference...", 14, 74, 200, 10},
             {Button, 7, 0, -1, "Dispersion", 7, 94, 216, 60},
             {Button, 9, kGroup | kTabStop, 1603, "Mean squared deviation", 14, 106, 96, 10},
             {TrackBar, 0, kTabStop, 1703, "", 112, 104, 74, 15},
             {Static, 0, 0, 1803, "100", 188, 106, 16, 10},
             {Static, 0, 0, 1903, "%", 205, 106, 12, 10},
             {Button, 9, 0, 1604, "Mean absolute deviation", 14, 122, 96, 10},
             {TrackBar, 0, kTabStop, 1704, "", 112, 120, 74, 15},
             {Static, 0, 0, 1804, "100", 188, 122, 16, 10},
             {Static, 0, 0, 1904, "%", 205, 122, 12, 10},
             {Button, 9, 0, 1605, "Half-range size", 14, 138, 96, 10},
             {TrackBar, 0, kTabStop, 1705, "", 112, 136, 74, 15},
             {Static, 0, 0, 1805, "100", 188, 138, 16, 10},
             {Static, 0, 0, 1905, "%", 205, 138, 12, 10},
             {Button, 7, 0, -1, "Range ratio", 7, 158, 216, 28},
             {TrackBar, 0, kTabStop | kGroup, 1707, "", 112, 168, 74, 15},
             {Static, 0, 0, 1807, "100", 188, 170, 16, 10},
             {Static, 0, 0, 1907, "%", 205, 170, 12, 10},
             {Button, 1, kTabStop | kGroup, 1, "OK", 119, 192, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 173, 192, 50, 14},
         }},
        {10212, "Statistics", 8, "MS Sans Serif", 230, 212, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1000, "Choose the statistics.\nThe sliders restrict the statistics to the central values.", 7, 7, 216, 18},
             {Button, 7, 0, -1, "Central tendency", 7, 30, 216, 44},
             {Button, 9, kGroup | kTabStop, 1600, "Mean", 14, 42, 96, 10},
             {TrackBar, 0, kTabStop, 1700, "", 112, 40, 74, 15},
             {Static, 0, 0, 1800, "100", 188, 42, 16, 10},
             {Static, 0, 0, 1900, "%", 205, 42, 12, 10},
             {Button, 9, 0, 1601, "Midrange", 14, 58, 96, 10},
             {TrackBar, 0, kTabStop, 1701, "", 112, 56, 74, 15},
             {Static, 0, 0, 1801, "100", 188, 58, 16, 10},
             {Static, 0, 0, 1901, "%", 205, 58, 12, 10},
             {Button, 7, 0, -1, "Dispersion", 7, 78, 216, 60},
             {Button, 9, kGroup | kTabStop, 1603, "Mean squared deviation", 14, 90, 96, 10},
             {TrackBar, 0, kTabStop, 1703, "", 112, 88, 74, 15},
             {Static, 0, 0, 1803, "100", 188, 90, 16, 10},
             {Static, 0, 0, 1903, "%", 205, 90, 12, 10},
             {Button, 9, 0, 1604, "Mean absolute deviation", 14, 106, 96, 10},
             {TrackBar, 0, kTabStop, 1704, "", 112, 104, 74, 15},
             {Static, 0, 0, 1804, "100", 188, 106, 16, 10},
             {Static, 0, 0, 1904, "%", 205, 106, 12, 10},
             {Button, 9, 0, 1605, "Half-range size", 14, 122, 96, 10},
             {TrackBar, 0, kTabStop, 1705, "", 112, 120, 74, 15},
             {Static, 0, 0, 1805, "100", 188, 122, 16, 10},
             {Static, 0, 0, 1905, "%", 205, 122, 12, 10},
             {Button, 7, 0, -1, "Classes for Statistical Tests", 7, 142, 216, 44},
             {ComboBox, 0, kTabStop | kDropDownList | kGroup, 1350, "", 14, 154, 200, 80},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 14, 170, 200, 80},
             {Button, 1, kTabStop | kGroup, 1, "OK", 119, 192, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 173, 192, 50, 14},
         }},
    };
    return dialogs;
}
// clang-format on
