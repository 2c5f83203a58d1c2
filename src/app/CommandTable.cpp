/*
 * Turns two constant tables into command objects, one for each row. The build functions expand a
 * table at compile time, and MakeRow chooses the class of each object from its row, with the row's
 * number as template argument. The template classes hand name, kind, masks and icon to their
 * command base and hold little themselves: work goes to CommandExecutes::Run, the checked state of
 * toggles to IsToggleChecked, and the enabled state of C2 and T2 rows to RunOwnEnableTest with the
 * row's letter.
 */
#include "app/CommandTable.h"

#include "app/CommandExecutes.h"
#include "app/CommandTests.h"
#include "base/NStr.h"
#include "command/Cmd.h"
#include "command/Cmd2.h"
#include "command/Cmd2Toggle.h"
#include "command/CmdToggle.h"
#include "ui/WindowCommand.h"

#include <array>
#include <cstddef>
#include <utility>

namespace
{
using enum CommandClass;

// Names are unique, so that a script replays the command that was recorded: the sheet layouts
// and the image creation from subfolders were named like another command.
constexpr std::array<CommandRow, 183> kPart1{{
    {20001, "Move", T, 2, 128, 15, 485, 0},
    {20005, "Zoom", T, 2, 128, 15, 486, 0},
    {20002, "Region", T, 2, 128, 15, 487, 0},
    {4202, "Print Images", C, 2, 1, 15, 335, 0},
    {7202, "User Manual", C, 2, 128, 15, 379, 0},
    {39901, "Zoom Image", C, 4, 1, 15, -1, 0},
    {39900, "Move Image", C, 4, 1, 15, -1, 0},
    {39014, "Window Command", C, 2, 128, 15, -1, 0},
    {40625, "Fit in Screen", C, 4, 1, 15, -1, 0},
    {7201, "About", C, 2, 128, 15, 321, 0},
    {6222, "Cursor Information Window", T, 2, 128, 15, 647, 0},
    {6262, "Contrast Mapping", T, 16, 32, 15, 361, 0},
    {20003, "Selection", T, 2, 128, 15, 488, 0},
    {20007, "Measure", T, 2, 128, 15, 489, 0},
    {20008, "Landmark", T, 2, 128, 15, 490, 0},
    {40622, "Show/Hide Overview", T, 2, 128, 15, 385, 0},
    {40623, "Show/Hide Scrollbars", T, 2, 128, 15, 695, 0},
    {40651, "Dual Color", T, 2, 32, 14, 698, 0},
    {40653, "Transparent Blink", T, 2, 32, 14, 725, 0},
    {6201, "Show/Hide Grid Lines", T, 2, 128, 15, 692, 0},
    {41024, "Show only Enabled Peaks", T, 8, 32, 14, -1, 0},
    {40690, "Show/Hide MS-Runs Labels", T, 0, 128, 15, 690, 0},
    {40624, "Show/Hide Profiles", T, 2, 128, 15, 384, 0},
    {6901, "Align Image", T, 2, 32, 14, 696, 0},
    {4401, "Open Files", C, 2, 128, 15, 331, 0},
    {40574, "Close Sheet", C, 2, 32, 15, 313, 0},
    {40572, "Close All", C, 2, 32, 15, 425, 0},
    {41058, "New Project", C, 2, 128, 15, 614, 0},
    {41059, "Open Project", C, 2, 128, 15, 307, 0},
    {41061, "Remove Project", C, 2, 128, 15, 311, 0},
    {41062, "Export Project", C, 2, 128, 15, -1, 0},
    {41063, "Import Project", C, 2, 128, 15, -1, 0},
    {41067, "Import MS-Data", C, 2, 128, 15, -1, 0},
    {41066, "Export MatchSet", C, 2, 128, 15, -1, 0},
    {41065, "Import MatchSet", C, 2, 128, 15, -1, 0},
    {4008, "Export Image As", C, 2, 1, 15, 649, 0},
    {40395, "Batch Convert", C, 2, 128, 15, 652, 0},
    {40200, "Export Sheet As", C, 2, 32, 15, 651, 0},
    {40204, "Export Image In Clipboard", C, 2, 1, 15, 648, 0},
    {40206, "Export Sheet In Clipboard", C, 2, 32, 15, 650, 0},
    {40566, "Import Selection Box", C, 2, 1, 15, 663, 0},
    {40565, "Export Selection Box", C, 2, 2, 15, 662, 0},
    {40256, "Options", C, 2, 128, 15, 347, 0},
    {41044, "Customize", C, 2, 128, 15, 689, 0},
    {4201, "Print Sheet", C, 2, 32, 15, 426, 0},
    {4203, "Printer Setup", C, 2, 128, 15, 424, 0},
    {2006, "Quit", C, 2, 128, 15, -1, 0},
    {39114, "Factor Analysis Table", C, 2, 128, 14, -1, 0},
    {39108, "Set Displayed value", C, 2, 128, 15, -1, 0},
    {40131, "Show All Annotations", C, 8, 1, 14, -1, 0},
    {40090, "Hide All Annotations", C, 8, 1, 14, -1, 0},
    {7111, "Show Linked Data", C, 8, 8, 14, -1, 0},
    {40376, "Set Category Visibility", C, 2, 1, 14, -1, 0},
    {40121, "Select Labels by Content", C, 1, 1, 14, -1, 0},
    {40122, "Select Labels by Category", C, 1, 1, 14, -1, 0},
    {40146, "Select Common Labels", C, 1, 1, 14, -1, 0},
    {40086, "Select All Annotations", C, 1, 1, 14, -1, 0},
    {5441, "Unselect All", C, 1, 128, 14, -1, 0},
    {40630, "Add MS-Run Description", C, 16, 1, 15, -1, 0},
    {40650, "Delete MS-Run Description", C, 16, 1, 15, -1, 0},
    {41068, "Import MS-Run Description", C, 16, 1, 15, -1, 0},
    {40083, "Edit Labels", C, 16, 8, 14, 672, 0},
    {40082, "Add Annotation", C, 16, 1, 14, 423, 0},
    {41048, "Add Labels", C, 16, 12, 14, 670, 0},
    {40992, "Add Annotation from Box", C, 16, 1, 14, -1, 0},
    {40993, "Region from Annotations", C, 2, 8, 14, -1, 0},
    {40994, "Region from Peaks", C, 2, 4, 14, -1, 0},
    {40120, "Copy Annotations and Labels", C, 16, 8, 14, -1, 0},
    {40187, "Duplicate Labels", C, 16, 8, 14, -1, 0},
    {41047, "Delete Annotations", C, 16, 8, 14, 422, 0},
    {41025, "Delete All Landmarks", C, 16, 32, 14, -1, 0},
    {40084, "Delete Labels", C, 16, 8, 14, 671, 0},
    {40166, "Link Annotations with Peaks", C, 16, 8, 14, -1, 0},
    {40167, "Unlink Annotations from Peaks", C, 16, 8, 14, -1, 0},
    {40149, "Rename Category", C, 16, 1, 14, -1, 0},
    {41052, "Delete Category", C, 16, 1, 14, -1, 0},
    {40860, "Edit Categories Attributes", C, 16, 1, 14, -1, 0},
    {40209, "Import Annotations", C, 16, 1, 14, 669, 0},
    {40133, "Annotation Table", C, 2, 32, 14, 686, 0},
    {40257, "Undo", C, 0, 128, 7, 349, 0},
    {40259, "Redo", C, 0, 128, 7, 337, 0},
    {40678, "Undo Move/Zoom", C, 0, 32, 15, 309, 0},
    {40679, "Redo Move/Zoom", C, 0, 32, 15, 414, 0},
    {40281, "History", C, 0, 32, 15, 323, 0},
    {40282, "Insert Mark in History", C, 16, 1, 15, -1, 0},
    {40283, "Clear History", C, 16, 32, 15, -1, 0},
    {6202, "Edit Grid Lines", C, 2, 128, 15, 691, 0},
    {41027, "Set Reference", C, 2, 32, 14, 697, 0},
    {6005, "Move Images Up", C, 4, 1, 15, -1, 0},
    {6006, "Move Images Down", C, 4, 1, 15, -1, 0},
    {6007, "Move Images Left", C, 4, 1, 15, -1, 0},
    {6008, "Move Images Right", C, 4, 1, 15, -1, 0},
    {40251, "Move Images Same Location", C, 4, 1, 15, -1, 0},
    {40232, "Zoom Images 1:32", C, 4, 1, 15, -1, 0},
    {40233, "Zoom Images 1:16", C, 4, 1, 15, -1, 0},
    {40230, "Zoom Images 1:8", C, 4, 1, 15, -1, 0},
    {6271, "Zoom Images 1:4", C, 4, 1, 15, -1, 0},
    {6272, "Zoom Images 1:2", C, 4, 1, 15, -1, 0},
    {6273, "Zoom Images 1", C, 4, 1, 15, -1, 0},
    {6274, "Zoom Images 2", C, 4, 1, 15, -1, 0},
    {6275, "Zoom Images 4", C, 4, 1, 15, -1, 0},
    {6276, "Zoom Images 8", C, 4, 1, 15, -1, 0},
    {6277, "Zoom Images 16", C, 4, 1, 15, -1, 0},
    {6278, "Zoom Images 32", C, 4, 1, 15, -1, 0},
    {40717, "Adjust Zoom", C, 4, 1, 15, -1, 0},
    {6279, "Zoom Images In", C, 4, 1, 15, -1, 0},
    {6280, "Zoom Images Out", C, 4, 1, 15, -1, 0},
    {40854, "MS-Run Table", C, 2, 32, 15, 687, 0},
    {5711, "Show All Peaks", C, 8, 1, 14, -1, 0},
    {5712, "Hide All Peaks", C, 8, 1, 14, -1, 0},
    {6101, "Show All", C, 8, 1, 14, -1, 0},
    {6102, "Hide All", C, 8, 1, 14, -1, 0},
    {5713, "Show Peak Id", C, 2, 4, 14, -1, 0},
    {5714, "Hide Peak Id", C, 2, 1, 14, -1, 0},
    {5201, "Select Peaks by Id", C, 1, 1, 14, -1, 0},
    {5208, "Inverse Peak Selection", C, 1, 4, 14, -1, 0},
    {5203, "Select All Peaks", C, 1, 1, 14, -1, 0},
    {41020, "Select Enabled Peaks", C, 1, 1, 14, -1, 0},
    {41042, "Combine Peak Sets", C, 16, 1, 14, 675, 0},
    {4603, "Delete Peaks", C, 16, 4, 6, 421, 0},
    {5715, "Peak Table", C, 2, 32, 14, 688, 0},
    {39110, "Set Report Columns", C, 2, 128, 15, -1, 0},
    {39128, "Set Report Statistics", C, 2, 128, 15, -1, 0},
    {40608, "Sheet Settings Stacked", C, 2, 32, 15, 458, 0},
    {40606, "Sheet Settings Tiled", C, 2, 32, 15, 459, 0},
    {40607, "Sheet Settings Free", C, 2, 32, 15, 460, 0},
    {40610, "Sheet Settings One Row", C, 2, 32, 15, 461, 0},
    {40611, "Sheet Settings", C, 2, 32, 15, 462, 0},
    {39902, "Zoom Window Factor", C, 2, 128, 15, -1, 0},
    {6221, "Zoom Window", C, 2, 128, 15, -1, 0},
    {39116, "Select MS-Run Objects from Report", C, 1, 128, 15, -1, 0},
    {39113, "Create Report from Report", C, 2, 128, 15, -1, 0},
    {40373, "3D View", C, 2, 32, 15, 383, 0},
    {39115, "Set Histogram Display mode", C, 2, 128, 15, -1, 0},
    {40542, "Adjust Scrollbars", C, 2, 1, 15, 694, 0},
    {40869, "Create Bookmark", C, 16, 32, 14, 387, 0},
    {40870, "Delete Bookmark", C, 16, 32, 14, 388, 0},
    {40871, "Load Bookmark", C, 4, 32, 14, 319, 0},
    {41021, "Load Enabled Peaks", C, 16, 32, 6, 665, 0},
    {41022, "Save Enabled Peaks", C, 16, 32, 6, 667, 0},
    {41023, "Set Enabled Peaks", C, 16, 4, 6, 668, 0},
    {41017, "Add Enabled Peaks", C, 16, 4, 6, 664, 0},
    {41018, "Remove Enabled Peaks", C, 16, 4, 6, 666, 0},
    {41019, "Enabled All Peaks", C, 16, 32, 6, -1, 0},
    {41035, "Select Peak Set", C, 1, 32, 6, -1, 0},
    {41036, "Create Peak Set", C, 16, 4, 6, 676, 0},
    {41037, "Delete Peak Set", C, 16, 32, 6, 677, 0},
    {40652, "Save All", C2, 2, 128, 7, 342, 'S'},
    {6709, "Crop", C2, 2, 1, 7, 484, 'R'},
    {6710, "Add Files to Project", C2, 0, 1, 1, -1, 'P'},
    {40094, "Show Match Id", C2, 2, 4, 14, -1, 'M'},
    {40095, "Hide Match Id", C2, 2, 4, 14, -1, 'M'},
    {5403, "Select Multiple Matches", C2, 1, 128, 6, -1, 'M'},
    {5716, "Match Statistics Table", C2, 2, 128, 14, 684, 'M'},
    {5956, "Scatter Plots", C2, 2, 128, 14, 659, 'M'},
    {5954, "MS-Run Analysis Table", C2, 2, 128, 14, 685, 'M'},
    {5955, "MS-Run Analysis Histograms", C2, 2, 128, 14, 683, 'M'},
    {40135, "Class Analysis Table", C2, 2, 128, 14, 681, 'A'},
    {40136, "Class Analysis Histograms", C2, 2, 128, 14, 680, 'A'},
    {7003, "Match MS-Runs", C2, 16, 1, 6, 673, 'D'},
    {7004, "Unmatch MS-Runs", C2, 16, 1, 6, 674, 'D'},
    {4851, "Add Matches", C2, 16, 4, 6, 420, 'M'},
    {4852, "Delete Matches", C2, 16, 4, 6, 419, 'M'},
    {40212, "Inverse Match Selection", C2, 1, 128, 6, -1, 'M'},
    {5434, "Select All Matches", C2, 1, 128, 6, -1, 'M'},
    {40148, "Paste Labels", C2, 16, 4, 14, -1, 'L'},
    {6243, "Switch", C2, 2, 1, 15, 397, 'W'},
    {6246, "Next MS-Run", C2, 2, 1, 15, 413, 'N'},
    {6247, "Previous MS-Run", C2, 2, 1, 15, 411, 'N'},
    {5431, "Select Matches by Id", C2, 1, 128, 14, -1, 'M'},
    {40141, "Copy Matched Annotations", C2, 16, 8, 14, -1, 'M'},
    {41053, "Normalize Peaks", C2, 16, 1, 14, -1, 'Z'},
    {41054, "Reset Normalization", C2, 16, 1, 14, -1, 'Z'},
    {41055, "Edit Normalization", C2, 16, 1, 14, -1, 'Z'},
    {5901, "Show/Hide Vectors", T2, 2, 32, 14, 693, 'M'},
    {40190, "Show Peak Shape Crossed", T2, 2, 1, 14, 655, 'E'},
    {40188, "Show Peak Shape Outlined", T2, 2, 1, 14, 657, 'E'},
    {40189, "Show Peak Shape Filled", T2, 2, 1, 14, 656, 'E'},
    {40410, "Show Peak Shape Outlined/Filled", T2, 2, 1, 14, -1, 'E'},
    {41026, "Show Peak Shape None", T2, 2, 1, 14, 658, 'E'},
    {40359, "Show Peak Overlapped Shape Crossed", T2, 2, 32, 14, 660, 'H'},
    {40360, "Show Peak Overlapped Shape Outlined", T2, 2, 32, 14, 661, 'H'},
    {40361, "Show Peak Overlapped Shape None", T2, 2, 32, 14, 658, 'H'},
}};

// The declared size must match the rows: one row too many does not compile, while a missing one
// leaves a zero-filled row, number 0 with a null name. Numbers must stay unique across both
// tables, because executes and checked states are found by number alone and the compiler accepts a
// duplicate. Example: the last row becomes a TableCmd2 with ID 40657, kind 16, enable mask 1, menu
// mask 14, icon 678 and test letter K.
constexpr std::array<CommandRow, 31> kPart2{{
    {40699, "Chromatogram From Selection", C, 2, 1, 15, -1, 0},
    {40700, "Chromatogram By Coordinate", C, 2, 1, 15, -1, 0},
    {40701, "Chromatogram From Mouse", C, 2, 1, 15, -1, 0},
    {40696, "Mass Spectrum From Selection", C, 2, 1, 15, -1, 0},
    {40697, "Mass Spectrum By Coordinate", C, 2, 1, 15, -1, 0},
    {40698, "Mass Spectrum From Mouse", C, 2, 1, 15, -1, 0},
    {40861, "Import Quorin MS/MS identifications", C, 16, 1, 14, -1, 0},
    {40777, "Export to tiff", C, 0, 1, 15, -1, 0},
    {40881, "Delete Peptides", C, 16, 1, 14, -1, 0},
    {40882, "Select All Peptides", C, 1, 1, 14, -1, 0},
    {40883, "Isotope Table", C, 2, 32, 14, 688, 0},
    {40887, "Select Peptides for Peak", C, 1, 1, 14, -1, 0},
    {40889, "Merge images", C, 16, 1, 15, -1, 0},
    {40890, "Concatenate images", C, 16, 1, 15, -1, 0},
    {40891, "Concatenate spectra", C, 16, 1, 15, -1, 0},
    {40892, "Compute TIC", C, 16, 1, 15, -1, 0},
    {40893, "Normalise image using TIC", C, 16, 1, 15, -1, 0},
    {40894, "Create Image from Subfolders", C, 16, 128, 15, -1, 0},
    {40895, "Remove Background from Image", C, 16, 1, 15, -1, 0},
    {41056, "Edit Display Mass Step", C, 16, 32, 15, -1, 0},
    {41069, "Import Annotation and create peak", C, 16, 1, 14, -1, 0},
    {41074, "Import MS-Data and SuperHirn Analysis Results", C, 16, 128, 15, -1, 0},
    {41075, "Import SuperHirn Analysis Results", C, 16, 32, 14, -1, 0},
    {20015, "Add Isotopes", T, 2, 128, 4, 570, 0},
    {20016, "Remove Isotopes", T, 2, 128, 4, 571, 0},
    {40559, "Histogram Ratio", C2, 2, 128, 14, 682, 'M'},
    {40658, "Deisotope", C2, 16, 1, 14, -1, 'M'},
    {40659, "Detect Peaks and Deisotope", C2, 16, 1, 14, -1, 'M'},
    {41051, "Show Peak Shape Adaptive", T2, 2, 1, 14, -1, 'E'},
    {41057, "Activate Display Mass Step", T2, 16, 32, 15, -1, 'G'},
    {40657, "Detect Peaks", C2, 16, 1, 14, 678, 'K'},
}};

/// What every command of the table answers beyond its base: its own test and its execute.
class TableEntry
{
public:
    explicit TableEntry(char ownTest) : m_ownTest(ownTest) {}
    virtual ~TableEntry() = default;

    [[nodiscard]] char GetOwnTest() const { return m_ownTest; }

private:
    // Fixed at construction, and kept here because the constructors of the command bases are given
    // no letter.
    char m_ownTest;
};

// Class of the C rows. It leaves IsEnabled as its base has it and redirects only Execute. ID is a
// template argument, so rows with different numbers have different classes although the code is
// the same.
template <int ID> class TableCmd final : public Cmd<ID>, public TableEntry
{
public:
    // The row is a local of MakeRow and gone after construction, while its name is a string
    // literal that lives as long as the program. The letter is passed as 0, so one written in a C
    // row has no effect.
    explicit TableCmd(const CommandRow& row)
        : Cmd<ID>(NStr(row.name), row.kind, row.enableMask, row.menuMask, row.icon, true),
          TableEntry(0)
    {
    }

    // The function is found by the command's number when the command runs, not stored in the
    // object.
    bool Execute(CommandContext& context) override { return CommandExecutes::Run(*this, context); }
};

// Class of the C2 rows, whose enabled state hangs on the letter in the row. The masks still
// matter, because tests such as M, A and K also require the mask test to pass.
template <int ID> class TableCmd2 final : public Cmd2<ID>, public TableEntry
{
public:
    // Here the letter is kept; a C2 row with 0 would get the plain mask test, the default case of
    // RunOwnEnableTest.
    explicit TableCmd2(const CommandRow& row)
        : Cmd2<ID>(NStr(row.name), row.kind, row.enableMask, row.menuMask, row.icon, true),
          TableEntry(row.ownTest)
    {
    }

    // Replaces the test of the base entirely and leaves it to RunOwnEnableTest whether the masks
    // count. Save All has letter S, so it is enabled whenever the host has unsaved changes,
    // whatever its mask of 128 would answer.
    [[nodiscard]] bool IsEnabled(const CommandContext& context) const override
    {
        // The command passes itself so that the test can call NCmd::IsEnabled on it by qualified
        // name, without coming back here.
        return RunOwnEnableTest(GetOwnTest(), *this, context);
    }
    bool Execute(CommandContext& context) override { return CommandExecutes::Run(*this, context); }
};

// Class of the T rows: enabled by its base like a C row, but with a checked state of its own.
template <int ID> class TableToggle final : public CmdToggle<ID>, public TableEntry
{
public:
    explicit TableToggle(const CommandRow& row)
        : CmdToggle<ID>(NStr(row.name), row.kind, row.enableMask, row.menuMask, row.icon, true),
          TableEntry(0)
    {
    }

    // Nothing is stored in the command: the state is asked for on each call, so a change made
    // elsewhere shows at the next question. For ID 20005 the answer is whether the host's mouse
    // mode is 20005.
    [[nodiscard]] bool IsChecked() const override { return IsToggleChecked(ID); }
    bool Execute(CommandContext& context) override { return CommandExecutes::Run(*this, context); }
};

// Class of the T2 rows, which joins the letter test of TableCmd2 and the checked state of
// TableToggle. It shares no code with those two, so a change to either rule has to be repeated
// here.
template <int ID> class TableToggle2 final : public Cmd2Toggle<ID>, public TableEntry
{
public:
    explicit TableToggle2(const CommandRow& row)
        : Cmd2Toggle<ID>(NStr(row.name), row.kind, row.enableMask, row.menuMask, row.icon, true),
          TableEntry(row.ownTest)
    {
    }

    // Row 40188 has letter E, so it is enabled as soon as the context has one pane, while row
    // 41057 with G needs both a sheet and a passed mask test.
    [[nodiscard]] bool IsEnabled(const CommandContext& context) const override
    {
        return RunOwnEnableTest(GetOwnTest(), *this, context);
    }
    [[nodiscard]] bool IsChecked() const override { return IsToggleChecked(ID); }
    bool Execute(CommandContext& context) override { return CommandExecutes::Run(*this, context); }
};

// Makes the command of row I. Table and index are template arguments, which requires a table with
// static storage and lets the compiler know the whole row, so that its number can select a class.
// The discarded branches are not instantiated, so a row brings in just one command class. The last
// branch takes whatever is left: a new CommandClass value needs its own branch before it. The
// pointer from new is dropped, because the object registers itself and the command manager deletes
// it.
template <const auto& kRows, std::size_t I> void MakeRow()
{
    // Must be constexpr, as its number serves as template argument below. The WindowCommand test
    // comes first, so the class and letter of that row are not looked at.
    constexpr CommandRow row = kRows[I];
    if constexpr (row.number == WindowCommand::kNumber)
        new WindowCommand(NStr(row.name), row.kind, row.enableMask, row.menuMask, row.icon, true);
    else if constexpr (row.commandClass == C)
        new TableCmd<row.number>(row);
    else if constexpr (row.commandClass == C2)
        new TableCmd2<row.number>(row);
    else if constexpr (row.commandClass == T)
        new TableToggle<row.number>(row);
    else
        new TableToggle2<row.number>(row);
}

// The fold over the comma operator calls MakeRow for I = 0, 1, 2 and so on, strictly from left to
// right, which keeps the order of registration equal to the order of the rows.
template <const auto& kRows, std::size_t... I> void MakeRows(std::index_sequence<I...>)
{
    (MakeRow<kRows, I>(), ...);
}
} // namespace

// Nothing here remembers an earlier call, and a second one would make another object for each of
// the 214 rows. A caller uses either this function or the two part functions, not both.
void BuildCommandTable()
{
    BuildCommandTablePart1();
    BuildCommandTablePart2();
}

void BuildCommandTablePart1()
{
    MakeRows<kPart1>(std::make_index_sequence<kPart1.size()>());
}

void BuildCommandTablePart2()
{
    // Indices start at 0 again: Chromatogram From Selection is row 0 here but the 184th command of
    // the whole table.
    MakeRows<kPart2>(std::make_index_sequence<kPart2.size()>());
}

char GetOwnEnableTest(const NCmd& command)
{
    // The command is known by its NCmd base while the letter sits in the sibling base TableEntry,
    // so the cast goes across the object at run time. It gives null for commands made outside this
    // file and for WindowCommand, which cannot derive from a class local to this file.
    const auto* entry = dynamic_cast<const TableEntry*>(&command);
    // C and T rows also answer 0, so 0 does not tell a command of the table from a foreign one.
    return entry != nullptr ? entry->GetOwnTest() : 0;
}
