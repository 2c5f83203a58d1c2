/*
 * Puts a real QToolBar on a peer that displays nothing, fills it through AddGel3DTools and
 * inspects the entry objects, so no window is needed. One test flattens the entry tree into
 * tab-separated rows, writes them to the output folder and checks a sample of them. The others
 * fill a Gel3DToolState, pass it to UpdateGel3DToolStates and read the enabled and checked flags
 * back by command number. Those tests keep one bar across all their updates, so a flag left over
 * from an earlier state can make a later check fail.
 */
#include "view3d/Gel3DToolBar.h"

#include "command/CommandIcons.h"
#include "ui/QToolBar.h"

#include "TestOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The 3D view's toolbar: its entries as built, and the enable and check states of its commands
// for every combination of runs, stacked display, transparency, animation and auto rotation.
namespace
{
using Entry = QToolBar::Entry;

/// A bar that shows nothing.
class QuietPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(Entry&) override {}
    void AddComboBox(Entry&, int) override {}
    void AddWindow(Entry&, QControl&) override {}
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(Entry&) override {}
    void RemoveTool(Entry&) override {}
    void RebuildTools(const std::vector<Entry*>&) override {}
    void SetComboItems(Entry&, const NStringArray&, int) override {}
    // No text is ever found, and GetComboSelection reports -1 as well, so the bar sees a combo box
    // without a match or a selection whatever was added to it.
    int FindComboItem(Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(Entry&, const NBaseString&) override { return 0; }
    void DeleteComboItem(Entry&, int) override {}
    int GetComboSelection(Entry&) override { return -1; }
    void SetComboSelection(Entry&, int) override {}
    NString GetComboItemText(Entry&, int) override { return NString(); }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}
};

// The bar takes ownership of its peer, so the returned pointer is all a test has to keep. The
// synchronisation combo box is added separately by the test that lists the rows.
std::unique_ptr<QToolBar> NewBar()
{
    auto bar = std::make_unique<QToolBar>(std::make_unique<QuietPeer>());
    AddGel3DTools(*bar);
    return bar;
}

// Replaces each tab in a caption by a backslash and the letter t. An unescaped tab would split the
// caption into two columns of the row: the caption made of Auto Rotate, a tab and 1 has to stay a
// single field.
std::string Escaped(const NString& text)
{
    std::string out;
    for (const char c : std::string(text.GetText()))
        out += c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

// Walks the tree in preorder: a parent's row comes directly before the rows of its children, which
// carry a depth one higher. The fixed row indexes in the test below depend on this order.
void Rows(const std::vector<std::unique_ptr<Entry>>& entries, int depth,
          std::vector<std::string>& out)
{
    for (const auto& entry : entries)
    {
        const bool window = entry->kind == Entry::Kind::Window;
        // A window entry gets a fixed word instead of its caption. An entry with a negative number
        // gets icon -1 without a lookup, the same value the rows show for a command without an
        // icon, such as 39235.
        out.push_back(std::to_string(depth) + "\t" + std::to_string(entry->number) + "\t" +
                      (window ? std::string("[window]") : Escaped(entry->caption)) + "\t" +
                      std::to_string(entry->number >= 0 ? CommandIcons::Find(entry->number) : -1) +
                      "\t" + (entry->beginGroup ? "group" : "") + "\t" +
                      (entry->checked ? "1" : "0") + "\t" + (entry->enabled ? "1" : "0"));
        Rows(entry->entries, depth + 1, out);
    }
}

/// Enabled states in the order Stack, Auto Rotate, Transparent Mode, Set Reference,
/// Transparency Settings, Next, Previous, Animate.
const int kWatched[] = {39202, 39239, 39249, 39256, 39272, 39204, 39205, 39206};

// Gives one digit per command, in the order of kWatched. For example 11100111 means that Set
// Reference and Transparency Settings are disabled and the other six are enabled.
std::string EnabledStates(const QToolBar& bar)
{
    std::string out;
    for (const int number : kWatched)
        out += bar.IsButtonEnabled(number) ? '1' : '0';
    return out;
}
} // namespace

/// The whole bar as written for comparison from outside: depth, command, text, icon, group,
/// checked and enabled at construction.
TEST(Gel3DToolBar, WritesItsEntriesForComparison)
{
    auto bar = NewBar();
    // Has to follow the tools, because the last row is expected to be this combo box.
    AddGel3DSynchronisationCombo(*bar, 0);
    std::vector<std::string> rows;
    Rows(bar->GetEntries(), 0, rows);
    std::ofstream file(OutputFolder() / "3d-view-toolbar.tsv");
    file << "depth\tcommand\ttext\ticon\tgroup\tchecked\tenabled\n";
    for (const std::string& row : rows)
        file << row << "\n";
    // An assertion that stops the test, since the fixed indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 75u);
    EXPECT_EQ(rows[0], "0\t39271\tTools\t643\t\t0\t1");
    EXPECT_EQ(rows[1], "1\t39216\tRotation                 F6\t606\t\t0\t1");
    EXPECT_EQ(rows[14], "2\t39235\tDefault\t-1\t\t0\t1");
    EXPECT_EQ(rows[15], "1\t39239\tAuto Rotate\\t1\t-1\t\t0\t1");
    EXPECT_EQ(rows[27], "1\t39204\tNext                           F9\t39204\tgroup\t0\t1");
    EXPECT_EQ(rows[39], "2\t39246\tMore opaque           NumPad 3\t-1\tgroup\t0\t1");
    EXPECT_EQ(rows[42], "0\t39273\tDisplay Options\t642\tgroup\t0\t1");
    EXPECT_EQ(rows[61], "2\t39270\tWhite\t-1\t\t0\t1");
    EXPECT_EQ(rows[62], "2\t39258\tGray\t-1\t\t0\t1");
    EXPECT_EQ(rows.back(), "0\t39108\tSynchronisation\t-1\tgroup\t0\t1");
}

TEST(Gel3DToolBar, EnablesByRunsAndModes)
{
    // The rows differ in few flags so that each rule can be read off a pair. With two transparent
    // runs Next, Previous and Animate are off (11111000), while a third run turns them on
    // (11111111). Stack stays enabled for a single run if stacked is still set. While animating,
    // Animate itself stays enabled but Auto Rotate does not; while rotating it is the other way
    // round.
    const struct
    {
        const char* name;
        int runs;
        bool stacked, transparent, animating, rotating;
        const char* enabled;
    } cases[] = {
        {"NoRun", 0, false, false, false, false, "01000000"},
        {"OneRun", 1, false, false, false, false, "01000000"},
        {"OneRunLeftStacked", 1, true, false, false, false, "11000000"},
        {"OneRunLeftTransparent", 1, true, true, false, false, "11101000"},
        {"TwoSideBySide", 2, false, false, false, false, "11100000"},
        {"TwoStacked", 2, true, false, false, false, "11100111"},
        {"TwoTransparent", 2, true, true, false, false, "11111000"},
        {"TwoTransparentAnimating", 2, true, true, true, false, "10111001"},
        {"ThreeSideBySide", 3, false, false, false, false, "11100000"},
        {"ThreeTransparent", 3, true, true, false, false, "11111111"},
        {"ThreeAnimating", 3, true, false, true, false, "10100001"},
        {"ThreeRotating", 3, true, false, false, true, "11100110"},
        {"ThreeRotatingTransparent", 3, true, true, false, true, "11111110"},
    };
    // Shared by all cases on purpose of order: the update has to clear flags as well as set them,
    // as when ThreeTransparent with all eight enabled is followed by ThreeAnimating with three.
    auto bar = NewBar();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gel3DToolState state;
        state.runCount = c.runs;
        state.stacked = c.stacked;
        state.transparent = c.transparent;
        state.animating = c.animating;
        state.autoRotating = c.rotating;
        UpdateGel3DToolStates(*bar, state);
        EXPECT_EQ(EnabledStates(*bar), c.enabled);
    }
}

TEST(Gel3DToolBar, EveryCombinationChecksItsModesAndKeepsTheEdgeRules)
{
    auto bar = NewBar();
    // Covers 48 states: one to three runs, each with the 16 combinations of four mode bits. Bits
    // 5, for example, is stacked plus animating.
    for (int runs = 1; runs <= 3; ++runs)
        for (int bits = 0; bits < 16; ++bits)
        {
            Gel3DToolState state;
            state.runCount = runs;
            state.stacked = (bits & 1) != 0;
            state.transparent = (bits & 2) != 0;
            state.animating = (bits & 4) != 0;
            state.autoRotating = (bits & 8) != 0;
            SCOPED_TRACE(std::to_string(runs) + " runs, modes " + std::to_string(bits));
            UpdateGel3DToolStates(*bar, state);
            // The check marks follow the state flags alone. They hold for a single run too, and
            // also where the command is disabled.
            EXPECT_EQ(bar->Find(39202)->checked, state.stacked);
            EXPECT_EQ(bar->Find(39249)->checked, state.transparent);
            EXPECT_EQ(bar->Find(39206)->checked, state.animating);
            EXPECT_EQ(bar->Find(39239)->checked, state.autoRotating);
            if (runs == 2 && state.transparent)
            {
                EXPECT_FALSE(bar->IsButtonEnabled(39204));
                EXPECT_FALSE(bar->IsButtonEnabled(39205));
                // With two transparent runs Animate is enabled only while the animation is
                // running, so it can still be switched off but not started.
                EXPECT_EQ(bar->IsButtonEnabled(39206), state.animating);
            }
            // Animation and rotation exclude each other.
            if (state.animating)
            {
                // When both flags are set, only this branch is checked; the state of Animate is
                // then not tested here.
                EXPECT_FALSE(bar->IsButtonEnabled(39239));
            }
            else if (state.autoRotating)
            {
                EXPECT_FALSE(bar->IsButtonEnabled(39206));
            }
        }
}

TEST(Gel3DToolBar, ChecksTheDisplaySettings)
{
    auto bar = NewBar();
    Gel3DToolState state;
    state.wireframe = true;
    state.grid = true;
    // With -1 the entry 39214 is the checked one; the value 2 further down moves the check to
    // 39211.
    state.peakShape = -1;
    // The colour is given as the number of its own command, so the entry with that number is the
    // one checked.
    state.transparencyColourCommand = 39254;
    UpdateGel3DToolStates(*bar, state);
    // Disabling does not clear the check mark: the grid setting survives wireframe and is enabled
    // again once wireframe is off.
    EXPECT_FALSE(bar->IsButtonEnabled(39242)); // Grid under Wireframe
    EXPECT_TRUE(bar->Find(39242)->checked);
    EXPECT_TRUE(bar->Find(39214)->checked);
    EXPECT_FALSE(bar->Find(39212)->checked);
    EXPECT_TRUE(bar->Find(39254)->checked);
    EXPECT_FALSE(bar->Find(39251)->checked);
    state.wireframe = false;
    state.peakShape = 2;
    UpdateGel3DToolStates(*bar, state);
    EXPECT_TRUE(bar->IsButtonEnabled(39242));
    EXPECT_TRUE(bar->Find(39211)->checked);
    EXPECT_FALSE(bar->Find(39214)->checked);
}
