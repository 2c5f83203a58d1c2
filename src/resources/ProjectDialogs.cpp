/*
 * Supplies the templates of the project, match set and MS-Run dialogs as one table, built on the
 * first call and returned by reference afterwards. Three of them share the caption "Properties",
 * so the number is what tells them apart. Fields shown but not meant for typing carry kReadOnly,
 * and which numbers those are differs between dialogs. The project chooser and the open-projects
 * dialog have the same controls in the same places and differ in number and caption.
 */
#include "resources/DialogTemplate.h"

using enum ControlClass;
using namespace ControlFlag;

// The dialogs that name and describe projects, match sets, classes and MS-Runs, and the two
// project lists. Numbering as in the generic dialogs: 1001 message line, 1100 table
// placeholder, 1200 + i captions, 1300 + i edits, 1600 + i check boxes, 4 the "..." button,
// 1 OK (default), 2 Cancel. The dialogs anchor their edits themselves.
// clang-format off
const std::vector<DialogTemplate>& ProjectDialogs()
{
    // Rows in the two larger property dialogs are 18 apart: row i, from 0, has its edit at y = 7 +
    // 18 * i and its caption 2 lower, so the modification date, row 3, is at 61 and 63. Dialog
    // 10191 repeats 10179 and adds two check boxes at y 127, so its buttons and height are 16
    // greater; a change to the shared rows belongs in both. Caption and edit numbers do not pair
    // up everywhere: in 10063 the name's caption is 1001, so caption 1200 goes with edit 1301. In
    // 10183 the editable field is 1302, not 1300.
    static const std::vector<DialogTemplate> dialogs = {
        // Properties of a project or a class.
        {10179, "Properties", 8, "MS Sans Serif", 240, 150, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Name:", 7, 9, 70, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 80, 7, 153, 14},
             {Static, 0, 0, 1201, "Creator:", 7, 27, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1301, "", 80, 25, 153, 14},
             {Static, 0, 0, 1202, "File Name:", 7, 45, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1302, "", 80, 43, 153, 14},
             {Static, 0, 0, 1203, "Modification Date:", 7, 63, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1303, "", 80, 61, 153, 14},
             {Static, 0, 0, 1204, "Comment:", 7, 81, 70, 8},
             {Edit, 4, kTabStop | kBorder, 1304, "", 80, 79, 153, 42},
             {Button, 1, kTabStop, 1, "OK", 129, 129, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 183, 129, 50, 14},
         }},
        // Properties of a match set.
        {10191, "Properties", 8, "MS Sans Serif", 240, 166, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Name:", 7, 9, 70, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 80, 7, 153, 14},
             {Static, 0, 0, 1201, "Creator:", 7, 27, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1301, "", 80, 25, 153, 14},
             {Static, 0, 0, 1202, "File Name:", 7, 45, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1302, "", 80, 43, 153, 14},
             {Static, 0, 0, 1203, "Modification Date:", 7, 63, 70, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1303, "", 80, 61, 153, 14},
             {Static, 0, 0, 1204, "Comment:", 7, 81, 70, 8},
             {Edit, 4, kTabStop | kBorder, 1304, "", 80, 79, 153, 42},
             {Button, 3, kTabStop, 1600, "Normalize", 80, 127, 70, 10},
             {Button, 3, kTabStop, 1601, "Series", 160, 127, 70, 10},
             {Button, 1, kTabStop, 1, "OK", 129, 145, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 183, 145, 50, 14},
         }},
        // Properties of an MS-Run file, with its renaming.
        {10183, "Properties", 8, "MS Sans Serif", 280, 84, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "MS-Run path:", 7, 9, 60, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1300, "", 70, 7, 203, 14},
             {Static, 0, 0, 1201, "Image path:", 7, 27, 60, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1301, "", 70, 25, 203, 14},
             {Static, 0, 0, 1202, "File name:", 7, 45, 60, 8},
             {Edit, 0, kTabStop | kBorder, 1302, "", 70, 43, 203, 14},
             {Button, 1, kTabStop, 1, "OK", 169, 63, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 223, 63, 50, 14},
         }},
        // A new project: name, location and comment.
        {10073, "New Project", 8, "MS Sans Serif", 260, 120, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Project Name:", 7, 9, 60, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 70, 7, 183, 14},
             {Static, 0, 0, 1201, "Location:", 7, 27, 60, 8},
             {Edit, 0, kTabStop | kBorder | kReadOnly, 1301, "", 70, 25, 161, 14},
             {Button, 0, kTabStop, 4, "...", 235, 25, 18, 14},
             {Static, 0, 0, 1202, "Comment:", 7, 45, 60, 8},
             {Edit, 4, kTabStop | kBorder, 1302, "", 70, 43, 183, 48},
             {Button, 1, kTabStop, 1, "OK", 149, 99, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 203, 99, 50, 14},
         }},
        // A name and a comment, with the match-set options.
        {10063, "Name", 8, "MS Sans Serif", 240, 120, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, ":L:T", 7, 9, 60, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 70, 7, 163, 14},
             {Static, 0, 0, 1200, "Comment:", 7, 27, 60, 8},
             {Edit, 4, kTabStop | kBorder, 1301, "", 70, 25, 163, 48},
             {Button, 3, kTabStop, 1600, "Normalize", 70, 79, 70, 10},
             {Button, 3, kTabStop, 1601, "Series", 150, 79, 70, 10},
             {Button, 1, kTabStop, 1, "OK", 129, 99, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 183, 99, 50, 14},
         }},
        // A superHirn run: its parameter file, the folder of its mzXML files and the project
        // that receives the match set.
        {10209, "Import MS-Runs and run superHirn", 8, "MS Sans Serif", 260, 110, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1200, "Parameters Files:", 7, 7, 120, 8},
             {Edit, 0, kTabStop | kBorder, 1300, "", 7, 17, 224, 14},
             {Button, 0, kTabStop, 4, "...", 235, 17, 18, 14},
             {Static, 0, 0, 1201, "Folder source:", 7, 37, 120, 8},
             {Edit, 0, kTabStop | kBorder, 1301, "", 7, 47, 224, 14},
             {Button, 0, kTabStop, 5, "...", 235, 47, 18, 14},
             {Static, 0, 0, 1203, "Spexia Project:", 7, 70, 60, 8},
             {ComboBox, 0, kTabStop | kDropDownList, 1350, "", 70, 68, 161, 80},
             {Button, 1, kTabStop, 1, "OK", 149, 89, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 203, 89, 50, 14},
         }},
        // The project chooser.
        {10174, "Projects", 8, "MS Sans Serif", 300, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 7, 286, 164},
             {Button, 1, kTabStop, 1, "OK", 189, 179, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 243, 179, 50, 14},
         }},
        // Where a project restored from an archive goes.
        {10121, "Restore Project", 8, "MS Sans Serif", 200, 75, DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1001, "Do you want to:", 5, 5, 190, 12},
             {Button, 9, kGroup | kTabStop, 1600, "Restore project in a new location?", 15, 22, 180, 12},
             {Button, 9, kTabStop, 1601, "Restore project using the original file paths?", 15, 39, 180, 12},
             {Button, 1, kGroup | kTabStop, 1, "Restore", 90, 56, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 145, 56, 50, 14},
         }},
        // The open-projects dialog; its toolbar goes above the table.
        {10199, "Open Projects", 8, "MS Sans Serif", 300, 200, DialogFlag::kSizable | DialogFlag::kSysMenu,
         {
             {Static, 0, 0, 1100, ":L:T:R:B", 7, 7, 286, 164},
             {Button, 1, kTabStop, 1, "OK", 189, 179, 50, 14},
             {Button, 0, kTabStop, 2, "Cancel", 243, 179, 50, 14},
         }},
    };
    // Pointers into the returned table hold until the program ends, as it is never rebuilt. In the
    // restore dialog, kGroup on 1600 opens the radio pair and kGroup on button 1 closes it;
    // without the second, the group would run on into the buttons. Button 1 is the accepting
    // button there too, although it reads "Restore" instead of "OK". In the superHirn dialog the
    // ComboBox reaches y 68 + 80 = 148 in a dialog 110 high, because a drop-down's height in a
    // Windows template includes its open list.
    return dialogs;
}
// clang-format on
