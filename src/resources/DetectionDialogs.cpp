#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The peak detection windows. 10210, the second detector's: the detection page under its check
// box 1601 (labels 1201-1207 and 1214 beside edits 1301-1307 and 1313), the deisotope page under
// 1602 (labels 1209, 1211-1213 beside edits 1309-1312), the "Auto Preview" box 1600 and the
// buttons OK, Cancel and Preview. The labels hold placeholders: the window sets their texts.
// 10173, the first detector's: under its check box 1601 the mass window 1300 (Da), the time
// half-width 1301 (scans) and the contrast slider 1400; under 1602 the spectrum tolerance 1304;
// "Auto Preview" 1600 and the three buttons.
// 10184, "Combine Peak Sets": under "Inputs" the first input 1350, the operator 1352 after its
// label 1200 and the second input 1351 beside the picture 1124 (bitmap 644, two sets); the
// picture 1125 (645, an arrow) leads to "Output" with the editable output 1353 beside 1126 (646,
// the result). A picture's text names its bitmap.
// 700, "Peaks Normalization": the value list 1350 after its label; under "Histogram
// Normalization" the "Filter" box (toggle 1600 with the percentage 1300 and "%", toggle 1601),
// then the labelled edits 1301 and 1302; OK and Cancel.
// clang-format off
const std::vector<DialogTemplate>& DetectionDialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {10210, "Param", 8, "MS Sans Serif", 205, 320, DialogFlag::kSysMenu,
         {
             {Button, 3, kTabStop | kGroup, 1601, "Detection", 7, 7, 120, 10},
             {Static, 0, 0, 1201, "Static", 17, 25, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 130, 22, 68, 14},
             {Static, 0, 0, 1202, "Static", 17, 43, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1302, "", 130, 40, 68, 14},
             {Static, 0, 0, 1203, "Static", 17, 61, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1303, "", 130, 58, 68, 14},
             {Static, 0, 0, 1204, "Static", 17, 79, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1304, "", 130, 76, 68, 14},
             {Static, 0, 0, 1205, "Static", 17, 97, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1305, "", 130, 94, 68, 14},
             {Static, 0, 0, 1206, "Static", 17, 115, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1306, "", 130, 112, 68, 14},
             {Static, 0, 0, 1207, "Static", 17, 133, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1307, "", 130, 130, 68, 14},
             {Static, 0, 0, 1214, "Static", 17, 151, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1313, "", 130, 148, 68, 14},
             {Button, 3, kTabStop | kGroup, 1602, "Deisotope", 7, 172, 120, 10},
             {Static, 0, 0, 1209, "Static", 17, 190, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1309, "", 130, 187, 68, 14},
             {Static, 0, 0, 1211, "Static", 17, 208, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1310, "", 130, 205, 68, 14},
             {Static, 0, 0, 1212, "Static", 17, 226, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1311, "", 130, 223, 68, 14},
             {Static, 0, 0, 1213, "Static", 17, 244, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1312, "", 130, 241, 68, 14},
             {Button, 3, kTabStop | kGroup, 1600, "Check", 7, 268, 120, 10},
             {Button, 1, kTabStop | kGroup, 1, "OK", 7, 299, 60, 14},
             {Button, 0, kTabStop, 2, "Cancel", 72, 299, 60, 14},
             {Button, 0, kTabStop, 3, "Preview", 138, 299, 60, 14},
         }},
        {10173, "Param", 8, "MS Sans Serif", 205, 160, DialogFlag::kSysMenu,
         {
             {Button, 3, kTabStop | kGroup, 1601, "Detection", 7, 7, 120, 10},
             {Static, 0, 0, 1200, "Mass (Da)", 17, 25, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 130, 22, 68, 14},
             {Static, 0, 0, 1201, "Time (scans)", 17, 43, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 130, 40, 68, 14},
             {Static, 0, 0, 1202, "Contrast", 17, 61, 110, 10},
             {TrackBar, 0, kTabStop, 1400, "", 17, 73, 181, 15},
             {Button, 3, kTabStop | kGroup, 1602, "Deisotope", 7, 96, 120, 10},
             {Static, 0, 0, 1204, "Spectrum tolerance", 17, 114, 110, 10},
             {Edit, 0, kTabStop | kBorder, 1304, "", 130, 111, 68, 14},
             {Button, 3, kTabStop | kGroup, 1600, "Check", 7, 131, 120, 10},
             {Button, 1, kTabStop | kGroup, 1, "OK", 7, 143, 60, 14},
             {Button, 0, kTabStop, 2, "Cancel", 72, 143, 60, 14},
             {Button, 0, kTabStop, 3, "Preview", 138, 143, 60, 14},
         }},
        {10184, "Combine Peak Sets", 8, "MS Sans Serif", 200, 150, DialogFlag::kSysMenu,
         {
             {Button, 7, 0, -1, "Inputs", 7, 4, 186, 78},
             {ComboBox, 0, kTabStop | kDropDownList | kGroup, 1350, "", 14, 17, 128, 80},
             {Static, 0, 0, 1200, "Operator", 14, 39, 40, 10},
             {ComboBox, 0, kTabStop | kDropDownList, 1352, "", 56, 37, 86, 60},
             {ComboBox, 0, kTabStop | kDropDownList, 1351, "", 14, 58, 128, 80},
             {Static, 14, 0, 1124, "644", 152, 30, 32, 32},
             {Static, 14, 0, 1125, "645", 92, 85, 16, 16},
             {Button, 7, 0, -1, "Output", 7, 102, 186, 28},
             {ComboBox, 0, kTabStop | kGroup, 1353, "", 14, 112, 128, 30},
             {Static, 14, 0, 1126, "646", 156, 108, 20, 20},
             {Button, 1, kTabStop | kGroup, 1, "OK", 89, 133, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 133, 50, 14},
         }},
        {700, "Peaks Normalization", 8, "MS Sans Serif", 200, 164, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Value", 7, 9, 50, 10},
             {ComboBox, 0, kTabStop | kDropDownList | kGroup, 1350, "", 60, 7, 133, 60},
             {Button, 7, 0, -1, "Histogram Normalization", 7, 26, 186, 112},
             {Button, 7, 0, -1, "Filter", 14, 38, 172, 50},
             {Button, 3, kTabStop | kGroup, 1600, "Exclude Smallest Value", 21, 51, 100, 10},
             {Edit, 0, kTabStop | kBorder, 1300, "", 124, 49, 40, 14},
             {Static, 0, 0, 1201, "%", 168, 51, 12, 10},
             {Button, 3, kTabStop | kGroup, 1601, "Exclude Saturated Values", 21, 70, 150, 10},
             {Static, 0, 0, 1202, "Standard deviation scale", 14, 98, 100, 10},
             {Edit, 0, kTabStop | kBorder, 1301, "", 124, 96, 62, 14},
             {Static, 0, 0, 1203, "Histogram Step", 14, 118, 100, 10},
             {Edit, 0, kTabStop | kBorder, 1302, "", 124, 116, 62, 14},
             {Button, 1, kTabStop | kGroup, 1, "OK", 89, 145, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 143, 145, 50, 14},
         }},
    };
    return dialogs;
}
// clang-format on
