/*
 * Builds the program's two menu trees and finds a menu by its number. Small helpers make the
 * entries, and larger ones build the pop-ups that both menus share, so that these keep the same
 * command numbers in each. A lookup goes through the menus registered at run time first, newest to
 * oldest, and then the compiled-in pair. The registered list is shared, unlocked state of borrowed
 * pointers, while the compiled-in menus are built once, on the first lookup that gets that far.
 */
#include "resources/MenuResources.h"

#include <algorithm>

namespace
{
// One-letter helpers keep the nested tables below readable. This one leaves the checked argument
// at its default of false, so a command made here starts unchecked. The text pointer is stored as
// it is, not copied, so it must outlive the menu; string literals do.
MenuEntry C(int number, const char* text)
{
    return MenuCommand(number, text);
}

// Takes the entries by value and moves them on, so the vector built from a braced list at the call
// is handed into the new entry without another deep copy of the subtree. The pop-up gets -1 as its
// number and so cannot be found by a command number.
MenuEntry P(const char* text, std::vector<MenuEntry> entries)
{
    return MenuPopup(text, std::move(entries));
}

// A separator carries an empty text and the number -1, the same number as a pop-up, so code that
// walks a tree has to tell the two apart by kind.
MenuEntry S()
{
    return MenuSeparator();
}

// The image export entries, the same in both menus but for their access letters.
MenuEntry ImageExport(const char* popup, const char* tiff, const char* imageClip,
                      const char* imageFile, const char* sheetClip, const char* sheetFile)
{
    // The five command numbers are fixed here and only the texts vary, so both menus issue the
    // same commands. For instance, 40204 reads "&Image to Clipboard" in the main menu and "Image
    // to &Clipboard" in the other. The parameters are all plain strings in display order, so two
    // swapped arguments still compile and put a label on the wrong command.
    return P(popup, {C(40777, tiff), S(), C(40204, imageClip), C(4008, imageFile), S(),
                     C(40206, sheetClip), C(40200, sheetFile)});
}

// Both menus place this pop-up under View, MS-Runs, so a change here shows in each of them.
MenuEntry Navigation()
{
    // The zoom numbers do not follow the order on screen throughout. From 6271 (1:4) to 6278
    // (32:1) each step doubles the scale, so 6275 is four steps on from 1:4, which is 4:1. The
    // three smallest ratios lie outside that run: 1:32 is 40232, 1:16 is 40233 and 1:8 is 40230. A
    // scale therefore cannot be worked out from the position or from one base number.
    return P("&Navigation",
             {P("&Move", {C(40251, "&Same Location"), S(), C(6005, "&Up"), C(6006, "&Down"),
                          C(6007, "&Left"), C(6008, "&Right")}),
              P("&Zoom", {C(6279, "&In"), C(6280, "&Out"), C(40625, "Fit In Screen"), S(),
                          C(40717, "&Adjust..."), S(), C(40232, "1:32"), C(40233, "1:16"),
                          C(40230, "1:8"), C(6271, "1:4"), C(6272, "1:2"), C(6273, "1:1"),
                          C(6274, "2:1"), C(6275, "4:1"), C(6276, "8:1"), C(6277, "16:1"),
                          C(6278, "32:1")})});
}

// The first pop-up under View in both menus.
MenuEntry GlobalView()
{
    // Access letters need to differ only within one pop-up. "&Show" and an "Adjust" or "Edit"
    // entry can thus stand under both Grid Lines and Scrollbars, and it is the number that
    // separates them: 6201 shows the grid lines, 40623 the scroll bars.
    return P("Global", {P("&Grid Lines", {C(6201, "&Show"), C(6202, "&Edit...")}),
                        C(40624, "Show &Profile"), C(40622, "Show &Overview"), S(),
                        P("Scroll&bars", {C(40623, "&Show"), C(40542, "&Adjust...")}),
                        C(40690, "Show MS-Run &Names"), S(),
                        C(6222, "Cursor &Information Window"), C(6221, "&Zoom Window")});
}

// Makes the three ways of choosing what to plot, for a mass spectrum or a chromatogram. The
// numbers are passed in display order, which is not numeric order: for the mass spectrum the click
// is 40698, the selection 40696 and the coordinate 40697. The chromatogram's numbers are each 3
// higher. As all three are plain integers, the compiler does not notice when two are swapped.
MenuEntry SpectrumAndChromatogram(const char* title, int click, int selected, int coordinate)
{
    return P(title, {C(click, "From next mouse click"), C(selected, "From selected objects"),
                     C(coordinate, "By coordinate...")});
}

// Used in the Edit pop-up of both menus, straight after Undo and Redo.
MenuEntry History()
{
    return P("&History", {C(40281, "&Show"), S(), C(40282, "&Insert Marker..."),
                          C(40283, "&Clear")});
}

// Nested in the Import pop-up of both menus, between the project import and the separator before
// the batch conversion.
MenuEntry SuperHirn()
{
    return P("SuperHirn", {C(41074, "Analysis Results and MS-Data..."),
                           C(41075, "Analysis Results...")});
}

// The main menu: a sheet of MS-Runs, and every other sheet but the image pool.
MenuTemplate MainMenu()
{
    // The outer list is the menu bar, in order: File, Edit, View, Select, Reports, Tools, Help.
    // The other menu has no Select, so positions shift between the two: counted from 0, Reports is
    // 4 here and 3 there. Code that reaches a pop-up by position has to know which menu it holds.
    // Entries common to both menus but written out twice, such as 4401 or 40652, must be changed
    // in both places.
    return {104,
            {P("&File",
               {C(41058, "New Project..."),
                P("Open", {C(4401, "&File..."), C(41059, "&Project...")}),
                C(41061, "Close Project..."), S(), C(40652, "&Save"), S(),
                P("&Import", {C(41067, "MS-&Data..."), C(41065, "&Matchset..."),
                              C(41063, "&Project..."), SuperHirn(), S(),
                              C(40395, "Batch &Convert...")}),
                P("&Export", {C(41066, "&Matchset..."), C(41062, "&Project..."),
                              ImageExport("&Image", "&MS-Run to Tiff 16 bits...",
                                          "&Image to Clipboard", "Image to &File...",
                                          "&Sheet to Clipboard", "S&heet to File...")}),
                S(), C(4203, "&Page Setup..."),
                P("&Print", {C(4202, "&Images..."), C(4201, "&Sheet...")}), S(),
                C(2006, "E&xit")}),
             P("&Edit",
               {C(40257, "&Undo..."), C(40259, "&Redo..."), History(), S(),
                P("&MS-Runs", {C(6709, "Crop"),
                               P("Crop &Area", {C(40566, "Import..."), C(40565, "Export...")}),
                               S(), C(40630, "&Edit Description..."),
                               C(40650, "&Delete Description..."), S(),
                               C(41068, "Import Description...")}),
                P("&Peaks", {C(40657, "Detect..."), S(), C(4601, "&Edit enabled"),
                             C(4603, "&Delete"), C(40881, "Delete &Peptides"),
                             C(4602, "Propagate"), S(),
                             C(41053, "Normalize"), C(41055, "Set Normalization..."),
                             C(41054, "Reset Normalization")}),
                P("Matches", {C(7003, "Match MS-Runs..."), C(7004, "Unmatch MS-Runs..."), S(),
                              C(4851, "&Add Match"), C(4852, "&Delete Match")}),
                P("&Annotations",
                  {C(40082, "Add..."), C(40992, "Add from &Box..."), C(41047, "Delete"), S(),
                   P("Labels", {C(41048, "&Add..."), C(40083, "&Edit..."), C(40084, "&Delete"),
                                S(), C(40187, "Duplica&te..."), C(40120, "&Copy"),
                                C(40148, "&Paste"), C(40141, "Propagate to Matched")}),
                   P("Categories", {C(40860, "Edit Attributes..."),
                                    C(40149, "&Rename Category..."),
                                    C(41052, "&Delete Category...")}),
                   S(), C(40166, "&Link with Peak"), C(40167, "&Unlink from Peak"), S(),
                   C(40209, "&Import...")}),
                S(),
                P("Peak Sets", {C(41036, "Create..."), C(41037, "Delete..."), S(),
                                C(41042, "Combine...")}),
                P("Enabled Peaks", {C(41021, "Load..."), C(41022, "Save..."), S(),
                                    C(41023, "Set"), C(41017, "Add"), C(41018, "Remove"),
                                    C(41019, "All")}),
                C(41025, "&Delete All Landmarks")}),
             P("&View",
               {GlobalView(),
                P("Sheet",
                  {P("Close", {C(40574, "&Current"), C(40572, "&All")}), S(),
                   C(41027, "Set Reference..."),
                   P("Display &Mass Step", {C(41057, "&Activate"), C(41056, "&Edit...")}), S(),
                   C(6901, "&Align Images"), C(40651, "Show &Dual Color"),
                   C(40653, "Show Transparent &Blink"),
                   P("&Peak Overlap", {C(40359, "&Crossed"), C(40360, "&Outlined"),
                                       C(40361, "&None")}),
                   S(),
                   P("&Bookmarks", {C(40871, "&Load..."), S(), C(40869, "&Create..."),
                                    C(40870, "&Delete...")}),
                   P("Navigation", {C(40678, "Undo Move/Zoom"), C(40679, "Redo Move/Zoom"), S(),
                                    C(6247, "&Previous Page"), C(6246, "&Next Page"), S(),
                                    C(6243, "&Switch")})}),
                S(),
                P("&MS-Runs", {C(6262, "Adjust &Contrast..."), S(), Navigation(),
                               P("&Fit to", {C(40994, "Selected &Peaks"),
                                             C(40993, "Selected &Annotations")})}),
                P("&Peaks", {C(41051, "&Adaptive"), C(40190, "&Crossed"), C(40188, "&Outlined"),
                             C(40189, "&Filled"), C(40410, "Outlined/Fi&lled"),
                             C(41026, "&None"), S(), C(5711, "&Show All"), C(5712, "&Hide All"),
                             S(), C(5713, "Show &ID"), C(5714, "Hide All I&D")}),
                P("&Matches", {C(40094, "Show &ID"), C(40095, "Hide All I&D"), S(),
                               C(5901, "Show &Vectors")}),
                P("&Annotations", {C(40131, "Show &All"), C(40090, "Hide A&ll"), S(),
                                   C(40376, "&Visible Categories..."), S(),
                                   C(7111, "&Linked Data")}),
                S(), C(6101, "Show &All"), C(41024, "Show Only Enabled"),
                C(6102, "&Hide All")}),
             P("&Select",
               {P("&Peaks", {C(5203, "&All"), C(5201, "By I&d..."), S(),
                             C(40882, "All Peptides"), C(40887, "Peptides for Peaks"), S(),
                             C(5208, "&Inverse Selection")}),
                P("&Matches", {C(5434, "&All"), C(5431, "By I&d..."),
                               C(5403, "&Multiple Matches"), S(),
                               C(40212, "I&nverse Selection")}),
                P("&Annotations", {C(40121, "By Conten&t..."), C(40122, "By Categor&y..."),
                                   C(40086, "&All"), S(), C(40146, "C&ommon Labels...")}),
                S(), C(41035, "Peak &Sets..."), C(41020, "All Enabled Peaks"), S(),
                C(5441, "&Unselect All")}),
             P("&Reports",
               {SpectrumAndChromatogram("Mass Spectrum", 40698, 40696, 40697),
                SpectrumAndChromatogram("Chromatogram", 40701, 40699, 40700),
                C(40373, "3D View"), S(),
                P("Analyse MS-Runs", {C(5954, "&Table..."), C(5955, "&Histograms..."),
                                      C(40559, "Ratio &Histogram Plots..."),
                                      C(5956, "&Scatter Plots..."), S(),
                                      C(5716, "Match S&tatistics Table")}),
                P("Analyse Classes", {C(40135, "&Table..."), C(40136, "&Histograms...")}), S(),
                C(40854, "&MS-Run Table"), C(5715, "Pea&k Table"), C(40883, "&Isotope Table"),
                C(40133, "A&nnotation Table"), S()}),
             P("&Tools",
               {P("&MS/MS", {C(40861, "Import Quorin MS/MS identifications...")}),
                P("&Combine Images",
                  {C(40894, "Create &Image (merge subfolders and concatenate)..."), S(),
                   C(40889, "&Merge Images..."), C(40890, "&Concatenate Images..."),
                   C(40891, "Concatenate one &Spectrum from each Image..."), S(),
                   C(40895, "&Remove Background from Image"),
                   C(40893, "&Normalise Images using TIC"), C(40892, "Show Images &TIC")}),
                P("Import", {C(41069, "Annotation...")}), S(), C(40256, "&Options..."),
                C(41044, "Customize...")}),
             P("&Help", {C(7202, "&User Manual"), S(), C(7201, "&About"),
                         // Test entries, removed at start-up.
                         P("Test", {})})}};
}

// The menu without a sheet, or with the image pool current.
MenuTemplate NoSheetMenu()
{
    // Besides leaving out entries, this menu differs from the main one in a few places. Under
    // Edit, MS-Runs it adds 6708 and 6710, which the main menu does not have. The bookmark
    // commands sit under View, MS-Runs instead of View, Sheet, and 40871 is labelled "&Set..."
    // here but "&Load..." there. The undo and redo of moves and the page commands stand directly
    // in the Sheet pop-up, not in a Navigation pop-up of their own.
    return {441,
            {P("&File",
               {C(41058, "New Project..."),
                P("Open", {C(4401, "&File..."), C(41059, "&Project...")}),
                C(41061, "Close Project..."), S(), C(40652, "&Save"), S(),
                P("Import", {C(41067, "MS-&Data..."), C(41065, "Matchset..."),
                             C(41063, "Project..."), SuperHirn(), S(),
                             C(40395, "Batch &Convert...")}),
                P("&Export", {C(41066, "Matchset..."), C(41062, "Project..."),
                              ImageExport("Image", "MS-Run to Tiff 16 bits...",
                                          "Image to &Clipboard", "Image to File...",
                                          "Sheet to Clipb&oard", "Sheet to &File...")}),
                S(), C(4203, "&Page Setup..."),
                P("&Print", {C(4202, "&Images..."), C(4201, "&Sheet..."), S()}), S(),
                C(2006, "E&xit")}),
             P("&Edit",
               {C(40257, "&Undo..."), C(40259, "&Redo..."), History(), S(),
                P("&MS-Runs", {C(6709, "Crop"),
                               P("Crop &Area", {C(40566, "Import..."), C(40565, "Export...")}),
                               S(), C(6708, "&Invert Gray Levels"), S(),
                               C(40630, "&Edit Description..."),
                               C(40650, "&Delete Description..."), S(),
                               C(6710, "Add Files to &Project...")})}),
             P("&View",
               {GlobalView(),
                P("Sheet",
                  {P("Close", {C(40574, "&Current"), C(40572, "&All")}), S(),
                   P("Display &Mass Step", {C(41057, "&Activate"), C(41056, "&Edit...")}), S(),
                   C(40678, "Undo Move/Zoom"), C(40679, "Redo Move/Zoom"), S(),
                   C(6247, "&Previous Page"), C(6246, "&Next Page"), S(), C(6243, "&Switch")}),
                S(),
                P("&MS-Runs", {C(6262, "Adjust &Contrast..."), S(), Navigation(),
                               P("&Bookmarks", {C(40869, "&Create..."), C(40870, "&Delete..."),
                                                C(40871, "&Set...")})}),
                P("&Annotations", {C(40131, "Show &All"), C(40090, "Hide A&ll")})}),
             P("&Reports",
               {SpectrumAndChromatogram("Mass Spectrum", 40698, 40696, 40697),
                SpectrumAndChromatogram("Chromatogram", 40701, 40699, 40700), S(),
                C(40373, "3D View"), C(40854, "&MS-Run Table")}),
             P("&Tools", {C(40256, "&Options..."), C(41044, "Customize...")}),
             P("&Help", {C(7202, "&User Manual"), S(), C(7201, "&About")})}};
}

// The compiled-in menus.
const std::vector<MenuTemplate>& ProgramMenus()
{
    // Both trees are built on the first call and kept for the rest of the run. The vector is const
    // and never grows, so its elements stay at their addresses; Find hands out pointers to them
    // and depends on this.
    static const std::vector<MenuTemplate> menus = {MainMenu(), NoSheetMenu()};
    return menus;
}

// The list that Add and Remove change and Find reads. It holds borrowed pointers, so dropping one
// from the list does not destroy the menu.
std::vector<const MenuTemplate*>& AddedMenus()
{
    // As a static inside the function, the list comes into being on first use. A static object
    // elsewhere can therefore call Add during start-up, whatever the order in which source files
    // are initialised.
    static std::vector<const MenuTemplate*> menus;
    return menus;
}

} // namespace

// Searches in two stages, so an added menu can stand in for a compiled-in one without changing it.
// Say A and then B are added, both with number 104: Find(104) gives B, after Remove(B) it gives A,
// and after Remove(A) it gives the main menu again. The pointer returned is borrowed, and for an
// added menu it lasts only as long as the caller's own object.
const MenuTemplate* MenuResources::Find(int identifier)
{
    const auto& added = AddedMenus();
    // Going backwards meets the latest addition first. A forward loop would let the oldest menu
    // with a number win.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        // Added pointers are dereferenced here even while another number is being sought, until a
        // match is found. A menu must therefore be non-null when added and has to be removed
        // before it is destroyed.
        if ((*it)->id == identifier)
            return *it;
    }
    // The loop variable has to be a reference. With a copy, the address returned below would be
    // that of a local which is gone once the function returns.
    for (const MenuTemplate& menu : ProgramMenus())
    {
        if (menu.id == identifier)
            return &menu;
    }
    // Reached when neither stage has the number. With nothing added, Find(105) ends here, since
    // the compiled-in menus are 104 and 441; callers have to check for null.
    return nullptr;
}

// Appends without looking for duplicates. A second menu with the same number hides the first until
// it is removed, and the first then shows through again.
void MenuResources::Add(const MenuTemplate* menu)
{
    AddedMenus().push_back(menu);
}

// Matches by address, not by number, so a different menu with the same number stays registered.
// Passing a pointer that was never added changes nothing, and the compiled-in menus cannot be
// removed this way.
void MenuResources::Remove(const MenuTemplate* menu)
{
    auto& added = AddedMenus();
    // std::remove moves the kept pointers forward in their old order, which Find needs to tell
    // newer from older, and erase then cuts off the tail. A pointer that was added twice loses
    // both entries in one call. When there is no match the range to erase is empty.
    added.erase(std::remove(added.begin(), added.end(), menu), added.end());
}
