/*
 * Builds small workspaces of sheets, writes their desktop state as XML text, often edits that
 * text, and reads it back to compare what comes up. DesktopWorld owns the sheets manager and the
 * run files; its Write and ReadBack are the two halves of the round trip, and Describe turns the
 * resulting sheets into one comparable string. FakeWindow and FixedDesktop install themselves as
 * the process-wide window and desktop for their own scope, so the window tests can see what
 * reading did without a real screen. The last tests call the work-area functions directly, with no
 * workspace at all.
 */
#include "sheets/DesktopState.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "display/GelMoveZoomParam.h"
#include "display/GelPane.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "platform/NDesktop.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSImageReference.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "DesktopShapeScript.h"
#include "PoolFixtures.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The desktop state written from the sheets and read back into them: sheets, stacks, panes and
// their views, the current sheet and the main window's place, and damaged states from the file.
namespace
{
/// The main window, faked: its placement, and what the state did to it.
class FakeWindow : public DesktopWindow
{
public:
    // Installing returns the window that was there before, and the destructor puts it back. Nested
    // fakes must therefore end in the reverse order of their making, which local variables do by
    // themselves.
    FakeWindow() : m_previous(Install(this)) {}
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;
    ~FakeWindow() override { (void)Install(m_previous); }

    // Hands out whatever placement currently holds, so a test can set that field to choose what
    // gets written, and a later read sees the effect of earlier Place or Maximize calls.
    Placement GetPlacement() override { return placement; }
    void Maximize() override
    {
        // Only the flags change; position and size keep their last values.
        placement.maximized = true;
        placement.minimized = false;
        actions += "maximize;";
    }
    void Place(const QPoint& position, const QPoint& size) override
    {
        // Placing replaces the whole placement and so also ends a maximized or minimized state.
        // The two flags are in the order minimized, maximized.
        placement = Placement{position, size, false, false};
        actions += "place " + std::to_string(position.x) + "," + std::to_string(position.y) + " " +
                   std::to_string(size.x) + "x" + std::to_string(size.y) + ";";
    }

    // Tests rely on these defaults: the shape test looks for Left 10 and Width 640, and the case
    // "SamePlaceEndsOnePixelShorter" stores exactly this rectangle.
    Placement placement{QPoint(10, 20), QPoint(640, 480), false, false};
    // Log of the calls in order, each ended by a semicolon, so a test that compares the whole
    // string also notices an extra or repeated call. Empty means the window was left alone.
    std::string actions;

private:
    DesktopWindow* m_previous;
};

/// A desktop whose work area is 1024 x 768 at the origin.
class FixedDesktop : public NDesktop
{
public:
    // Same install and restore scheme as FakeWindow, for the desktop.
    FixedDesktop() : m_previous(Install(this)) {}
    FixedDesktop(const FixedDesktop&) = delete;
    FixedDesktop& operator=(const FixedDesktop&) = delete;
    ~FixedDesktop() override { (void)Install(m_previous); }
    void ShowCriticalAlert(const NBaseString&) override {}
    void Beep() override {}
    // The corners are inclusive: a right edge of 1023 gives a width of 1024, and a bottom edge of
    // 767 a height of 768.
    QRect GetWorkArea() override { return QRect(0, 0, 1023, 767); }
    bool GetThemeColorName(NString&) override { return false; }

private:
    NDesktop* m_previous;
};

constexpr int kPaneSide = 200;

/// A workspace of three saved MS-Runs ("single", "g1", "g2") and a sheets manager; sheets are
/// made by the tests.
class DesktopWorld
{
public:
    // Brings the manager to a sized, visible state before a test makes sheets, then runs the
    // callbacks this queued and drops the rest, so that each test starts with an empty queue.
    DesktopWorld()
    {
        GelPane::InstallFactory();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        // The folder has to exist before the runs are set up in it; File later builds its paths
        // from the same folder.
        std::filesystem::create_directories(Imported());
        runs = std::make_unique<pool_test::PoolRuns>(Imported());
    }
    // Takes the manager down while the other members still exist. Pending callbacks run before it
    // goes, those queued by its destruction run after it, and what is left is deleted so that
    // nothing carries over into the next test's world.
    ~DesktopWorld()
    {
        RunDelayedCallbacks();
        manager.reset();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }
    DesktopWorld(const DesktopWorld&) = delete;
    DesktopWorld& operator=(const DesktopWorld&) = delete;

    [[nodiscard]] std::string Imported() const { return w.temp / "Imported"; }
    [[nodiscard]] NFilePath File(const std::string& name) const
    {
        return PathOf(Imported() + "/" + name + ".ims");
    }

    /// A raw-data sheet "Raw" with stack "A" (single, g1) and "B" (g2), grid (2, 1).
    Sheet* MakeRawSheet()
    {
        // The kind appears as 0 in Describe's output and in the written "Type" element.
        Sheet* sheet = manager->CreateSheet(NStr("Raw"), Sheet::kRawDataSheet);
        // Stacks come from the second argument: two files under "A" share a stack, and "B" gets
        // its own. The order of the AddFile calls is the pane order that the expected strings
        // show.
        LoadPaneManager loader;
        loader.AddFile(File("single"), NStr("A"), NStr(""));
        loader.AddFile(File("g1"), NStr("A"), NStr(""));
        loader.AddFile(File("g2"), NStr("B"), NStr(""));
        EXPECT_TRUE(loader.LoadAll(*sheet, false, true)) << notices.Describe();
        // Set after loading, so the (2, 1) that the tests look for is the last grid given to the
        // sheet.
        sheet->SetGridSize(2, 1);
        return sheet;
    }
    /// The pool sheet with the three runs.
    void MakePool()
    {
        // The pool sorts the runs itself: the expected strings show "single" in a stack "Files",
        // and "g1" and "g2" together in a stack "Group".
        for (const char* name : {"single", "g1", "g2"})
            EXPECT_TRUE(OpenInImagePool(File(name))) << notices.Describe();
    }

    /// The state written now, as the workspace file's text.
    std::string Write()
    {
        // The root element is opened here, so WriteDesktopState only adds its elements below it.
        NOutputXML writer{NTagName(NStr("Workspace"))};
        WriteDesktopState(manager.get(), writer);
        NBigString text;
        EXPECT_TRUE(writer.WriteToString(text));
        return text.GetText();
    }
    /// Every sheet closed, then text read back; ReadDesktopState's answer.
    bool ReadBack(const std::string& text, bool closeFirst = true)
    {
        // Pass false when the test has closed the sheets itself, for instance to remove run files
        // before reading.
        if (closeFirst)
        {
            EXPECT_TRUE(manager->CloseAll());
        }
        // Work queued by closing the old sheets is finished before new ones are made.
        RunDelayedCallbacks();
        NInputXML reader;
        reader.IgnoreCase(true);
        EXPECT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Workspace")), NStr("test"),
                                    false));
        // The answer tells whether a state was found, not whether all of it could be used: a text
        // whose only sheet is skipped still gives true.
        return ReadDesktopState(reader, manager.get());
    }

    TestCommandHost commands;
    NoticeRecorder notices;
    IdlePump pump;
    WorkspaceFixture w;
    FakeRootPanePeerFactory peers;
    // Members are destroyed in reverse order, so the manager must stay declared after the fixtures
    // and fakes above it.
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::unique_ptr<pool_test::PoolRuns> runs;
};

// File name without its folder, which keeps the temporary path out of the expected strings.
std::string BaseName(const GelPane& pane)
{
    NString base;
    pane.GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
    return Str(base);
}

std::string Number(double value)
{
    char text[32];
    // Three significant digits, so zooms that differ only by float rounding compare equal: 1.99999
    // and 2 both give "2".
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

/// "*Name(kind) grid c x r [stack c x r: file@zoom(origin) ...] ..." per sheet in tab order, the
/// current one starred.
std::string Describe(SheetsManager& manager, bool withViews)
{
    // Sheets, stacks and panes are printed in the order their containers return them, so a changed
    // order fails a comparison just as a lost element does.
    NDynamicArray<Sheet*> sheets;
    manager.GetSheets(sheets);
    std::string out;
    for (Sheet* sheet : sheets)
    {
        const QPoint grid = sheet->GetGridSize();
        out += std::string(sheet == manager.GetCurrentSheet() ? "*" : "") +
               Str(sheet->GetTitle()) + "(" + std::to_string(sheet->GetKind()) + ") " +
               std::to_string(grid.x) + "x" + std::to_string(grid.y);
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        for (GelStackPane* stack : stacks)
        {
            const QPoint layout = stack->GetLayout();
            out += " [" + Str(stack->GetTitle()) + " " + std::to_string(layout.x) + "x" +
                   std::to_string(layout.y) + ":";
            NDynamicArray<GelPane*> panes;
            stack->GetPanes(panes);
            for (GelPane* pane : panes)
            {
                out += " " + BaseName(*pane);
                // Views depend on the cell sizes, so tests with fixed expected strings leave them
                // out and only before-and-after comparisons include them.
                if (withViews)
                    out += "@" + Number(pane->GetPaneZoom().x) + "(" +
                           std::to_string(pane->GetOffset().x) + "," +
                           std::to_string(pane->GetOffset().y) + ")";
            }
            out += "]";
        }
        out += "\n";
    }
    return out;
}

/// The text with the first occurrence of from replaced by to (which must be there).
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // A missing text fails the test here; otherwise the unchanged state would be read back and a
    // damage case could pass without any damage.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/// The text with the content of every element name set to value.
std::string SetElements(std::string text, const std::string& name, const std::string& value)
{
    // Matches only a plain opening tag, so elements with attributes or in the short empty form are
    // not touched.
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    std::size_t at = 0;
    int count = 0;
    while ((at = text.find(open, at)) != std::string::npos)
    {
        const std::size_t start = at + open.size();
        const std::size_t end = text.find(close, start);
        text.replace(start, end - start, value);
        // The search goes on from the new content, not from behind it, so value must not contain
        // the opening tag itself or the loop would never end.
        at = start;
        ++count;
    }
    // At least one element must have been changed, or the test would be reading an undamaged
    // state.
    EXPECT_GT(count, 0) << name;
    return text;
}

/// Shows the pane at zoom with origin, as if it had been shown in a parent of its present size.
void ShowAt(GelPane& pane, float zoom, const QPoint& origin)
{
    const std::unique_ptr<NParameterList> display = GelMoveZoomParam().NewList();
    // Giving the parent's present size as the last shown size makes the ratio between the two 1,
    // so the zoom is taken as given instead of being scaled to the cell.
    const QPoint size = pane.GetParentView()->GetLocalBounds().GetSize();
    // The list is filled by position: origin x and y, zoom x and y, then last width and height,
    // the same order as the children of "Display" in the file.
    display->GetAt(0)->SetInt(origin.x);
    display->GetAt(1)->SetInt(origin.y);
    display->GetAt(2)->SetFloat(zoom);
    display->GetAt(3)->SetFloat(zoom);
    display->GetAt(4)->SetInt(size.x);
    display->GetAt(5)->SetInt(size.y);
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(ApplyGelMoveZoomParam(*display, pane));
}
} // namespace

TEST(DesktopState, RestoresSheetsStacksAndViews)
{
    DesktopWorld world;
    FakeWindow window;
    FixedDesktop desktop;
    Sheet* raw = world.MakeRawSheet();
    world.MakePool();
    // Searched on the raw sheet because the pool holds a pane for the same file too.
    GelPane* pane = raw->FindPaneOfFile(world.File("g1"));
    ASSERT_NE(pane, nullptr);
    // A zoom and an origin set by hand make sure the comparison covers a view that a freshly
    // opened pane would hardly have by chance.
    ShowAt(*pane, 2.0f, QPoint(3, 4));
    // Makes the raw sheet current whatever MakePool left selected, so that its star belongs to
    // both descriptions.
    ASSERT_TRUE(world.manager->SetCurrentSheet(raw));
    // The pool's panes have not been shown yet; the raw sheet's views are compared.
    const std::string before = Describe(*world.manager, true);
    const std::string text = world.Write();
    ASSERT_TRUE(world.ReadBack(text));
    const std::string after = Describe(*world.manager, true);
    // Only the text up to the first line break is compared, which is the raw sheet's line because
    // it was made first.
    EXPECT_EQ(after.substr(0, after.find('\n')), before.substr(0, before.find('\n')));

    // Without views the pool can be compared as well: both sheets, their kinds, grids, stacks and
    // pane order.
    EXPECT_EQ(Describe(*world.manager, false),
              "*Raw(0) 2x1 [A 1x0: single g1] [B 1x0: g2]\n"
              "Image Pool(3) 1x0 [Files 1x0: single] [Group 1x0: g1 g2]\n");
}

TEST(DesktopState, WritesTheElementShape)
{
    DesktopWorld world;
    FakeWindow window;
    world.MakeRawSheet();
    // Checks single pieces of text only; the order and nesting of the elements are the outside
    // reader's test.
    const std::string text = world.Write();
    for (const char* element :
         {"<Sheets>", "<Sheet>", "<Name>Raw</Name>", "<Type>0</Type>",
          "<Display_Dual_Color>0</Display_Dual_Color>", "<Display_Overlapped>",
          "<Display_Pairs_Vectors>", "<NbGridX>2</NbGridX>", "<NbGrid>1</NbGrid>", "<Stacks>",
          "<Stack>", "<Gels>", "<GelProject>", "<Display>", "<Origin_X>", "<Zoom_Y>",
          "<DisplayMassStep>", "<UseDisplayMassStep>", "<Display_Only_Enabled>0",
          "<Display_Transparent_Blink>0", "<CurrentSheet>Raw</CurrentSheet>",
          "<ApplicationWindow>", "<Left>10</Left>", "<Width>640</Width>"})
        EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
    // "Project" at the root is never filled.
    EXPECT_EQ(text.find("</Sheets>\n  <Project>"), std::string::npos) << text;
}

// An outside XML reader finds the whole element shape in order under "Workspace", and every
// "Id" is a universal identifier that Python's uuid module accepts.
TEST(DesktopState, AnOutsideReaderFindsTheShapeAndUniversalIds)
{
    DesktopWorld world;
    FakeWindow window;
    world.MakeRawSheet();
    world.MakePool();
    const std::string file = world.w.temp / "state.mws";
    TempFolder::WriteBytes(file, world.Write());
    const std::string script = world.w.temp / "shape.py";
    TempFolder::WriteBytes(script, kDesktopShapeScript);
    std::string output;
    // The script prints the problems it finds and still ends normally, so the exit status only
    // catches a script that could not run or parse the file. The output comparison below is what
    // checks the shape.
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + file + "'", output), 0) << output;
    // Two sheets; stacks A and B and the pool's two; six panes, each with three identifiers.
    EXPECT_EQ(output, "ok 2 4 6 18\n") << TempFolder::ReadBytes(file);
}

TEST(DesktopState, WritesTheWindowPlace)
{
    struct Case
    {
        const char* name;
        DesktopWindow::Placement placement;
        const char* written;
    };
    // A negative coordinate is written as 0. Maximized is stored as -32000 for both width and
    // height and minimized as 0 for both, while Left and Top keep the window's position.
    const Case cases[] = {
        {"Normal", {QPoint(10, 20), QPoint(640, 480), false, false},
         "<Left>10</Left><Top>20</Top><Width>640</Width><Height>480</Height>"},
        {"NegativePosition", {QPoint(-8, -30), QPoint(640, 480), false, false},
         "<Left>0</Left><Top>0</Top><Width>640</Width><Height>480</Height>"},
        {"Maximized", {QPoint(0, 0), QPoint(1024, 768), false, true},
         "<Left>0</Left><Top>0</Top><Width>-32000</Width><Height>-32000</Height>"},
        {"Minimized", {QPoint(5, 5), QPoint(640, 480), true, false},
         "<Left>5</Left><Top>5</Top><Width>0</Width><Height>0</Height>"},
    };
    DesktopWorld world;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.placement = c.placement;
        std::string text = world.Write();
        // Dropping spaces and line breaks lets the four elements be matched as one string,
        // whatever the writer's indentation.
        std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        // No sheet: an empty "Sheets" and no current sheet.
        EXPECT_EQ(text.find("<Sheet>"), std::string::npos);
        EXPECT_EQ(text.find("CurrentSheet"), std::string::npos);
    }
}

TEST(DesktopState, ReadsTheWindowPlace)
{
    struct Case
    {
        const char* name;
        const char* location;
        const char* actions;
    };
    // The work area is 1024 x 768, so a 500 x 400 window stored at (5000, 3000) ends at 1024 - 500
    // = 524 and 768 - 400 = 368. Both special sizes, -32000 and 0, lead to maximizing. A stored
    // rectangle equal to the window's present one is placed one pixel less high, 479 instead of
    // 480.
    const Case cases[] = {
        {"Stored", "<Left>30</Left><Top>40</Top><Width>500</Width><Height>400</Height>",
         "place 30,40 500x400;"},
        {"SamePlaceEndsOnePixelShorter",
         "<Left>10</Left><Top>20</Top><Width>640</Width><Height>480</Height>",
         "place 10,20 640x479;"},
        {"MaximizedComesBackMaximized",
         "<Left>0</Left><Top>0</Top><Width>-32000</Width><Height>-32000</Height>", "maximize;"},
        {"MinimizedComesBackMaximized",
         "<Left>5</Left><Top>5</Top><Width>0</Width><Height>0</Height>", "maximize;"},
        {"OffEveryScreenComesInside",
         "<Left>5000</Left><Top>3000</Top><Width>500</Width><Height>400</Height>",
         "place 524,368 500x400;"},
        {"LargerThanTheScreenShrinksToIt",
         "<Left>100</Left><Top>100</Top><Width>2000</Width><Height>1000</Height>",
         "place 0,0 1024x768;"},
        {"OnlyWiderShrinksOnlyItsWidth",
         "<Left>100</Left><Top>100</Top><Width>2000</Width><Height>500</Height>",
         "place 0,100 1024x500;"},
    };
    DesktopWorld world;
    FixedDesktop desktop;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that its placement and its log start from the defaults
        // again.
        FakeWindow window;
        const std::string text = std::string("<Workspace><Sheets/><ApplicationWindow>") +
                                 c.location + "</ApplicationWindow></Workspace>";
        EXPECT_TRUE(world.ReadBack(text));
        EXPECT_EQ(window.actions, c.actions);
    }
    // Without the element the window stays where it is.
    FakeWindow window;
    // A state without a window place still counts as read.
    EXPECT_TRUE(world.ReadBack("<Workspace><Sheets/></Workspace>"));
    EXPECT_EQ(window.actions, "");
    // Without "Sheets" under the root there is no desktop state, and reading says so.
    EXPECT_FALSE(world.ReadBack("<Workspace><Other/></Workspace>"));
}

// A window left on the second monitor comes back there, not on the first; one reaching past
// its monitor comes back wholly on it.
TEST(DesktopState, ReadsTheWindowPlaceOnEveryMonitor)
{
    class TwoMonitors : public FixedDesktop
    {
    public:
        std::vector<QRect> GetWorkAreas() override
        {
            // The second monitor starts at x 1024, directly beside the first, and is larger: 1280
            // x 1024.
            return {QRect(0, 0, 1023, 767), QRect(1024, 0, 2303, 1023)};
        }
    };
    DesktopWorld world;
    TwoMonitors desktop;
    FakeWindow window;
    EXPECT_TRUE(world.ReadBack("<Workspace><Sheets/><ApplicationWindow><Left>1200</Left><Top>300"
                               "</Top><Width>800</Width><Height>600</Height></ApplicationWindow>"
                               "</Workspace>"));
    // The window fits as stored: 1200 + 800 = 2000 is within 2304, and 300 + 600 = 900 within
    // 1024.
    EXPECT_EQ(window.actions, "place 1200,300 800x600;");
    // Left reaching below the first, shorter monitor, where no monitor is: back on the first.
    window.actions.clear();
    EXPECT_TRUE(world.ReadBack("<Workspace><Sheets/><ApplicationWindow><Left>100</Left><Top>500"
                               "</Top><Width>800</Width><Height>600</Height></ApplicationWindow>"
                               "</Workspace>"));
    // On the first monitor 500 + 600 = 1100 is past the height of 768, so the top moves up to 768
    // - 600 = 168; x can stay, as 100 + 800 fits into 1024.
    EXPECT_EQ(window.actions, "place 100,168 800x600;");
}

TEST(DesktopState, ReadsDamagedStatesSafely)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        const char* expected; // Describe without views
    };
    const char* good = "*Raw(0) 2x1 [A 1x0: single g1] [B 1x0: g2]\n";
    // A grid of 2147483647 columns comes back as 100. An unknown current sheet name leaves the
    // only sheet current. A sheet of kind 4 is left out, yet reading still succeeds; the first
    // "Type" in the text is the sheet's own, since it is written ahead of the stacks.
    const Case cases[] = {
        {"HugeGrid", "<NbGridX>2</NbGridX>", "<NbGridX>2147483647</NbGridX>",
         "*Raw(0) 100x1 [A 1x0: single g1] [B 1x0: g2]\n"},
        {"CurrentSheetNamingNoSheet", "<CurrentSheet>Raw</CurrentSheet>",
         "<CurrentSheet>Nowhere</CurrentSheet>", good},
        {"SheetOfKind4IsSkipped", "<Type>0</Type>", "<Type>4</Type>", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DesktopWorld world;
        world.MakeRawSheet();
        const std::string text = Replace(world.Write(), c.from, c.to);
        EXPECT_TRUE(world.ReadBack(text));
        EXPECT_EQ(Describe(*world.manager, false), c.expected);
    }
}

TEST(DesktopState, SkipsAStoredKind4BetweenGoodSheets)
{
    DesktopWorld world;
    Sheet* first = world.MakeRawSheet();
    // MakeRawSheet names both sheets "Raw"; distinct names are needed because the file names the
    // current sheet by its title.
    first->SetName(NStr("First"));
    world.MakePool();
    Sheet* last = world.MakeRawSheet();
    last->SetName(NStr("Last"));
    std::string text = world.Write();
    // The pool sheet in the middle becomes an unknown kind.
    text = Replace(text, "<Type>3</Type>", "<Type>4</Type>");
    ASSERT_TRUE(world.ReadBack(text));
    const std::string shown = Describe(*world.manager, false);
    // The skipped sheet must not end the loop over the sheets: the one behind it is restored in
    // full and is still current.
    EXPECT_EQ(shown, "First(0) 2x1 [A 1x0: single g1] [B 1x0: g2]\n"
                     "*Last(0) 2x1 [A 1x0: single g1] [B 1x0: g2]\n");
}

TEST(DesktopState, BadViewsAndStepsFromTheFileAreRefused)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"ZoomZero", "Zoom_X", "0"},
        {"LastWidthZero", "Last_Width", "0"},
        {"LastHeightNegative", "Last_Height", "-5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DesktopWorld world;
        Sheet* raw = world.MakeRawSheet();
        GelPane* pane = raw->FindPaneOfFile(world.File("g2"));
        ASSERT_NE(pane, nullptr);
        ShowAt(*pane, 2.0f, QPoint(3, 4));
        // Damages this element in every pane of the file, not only in the pane for "g2".
        const std::string text = SetElements(world.Write(), c.from, c.to);
        (void)world.ReadBack(text);
        Sheet* back = world.manager->GetCurrentSheet();
        ASSERT_NE(back, nullptr);
        GelPane* restored = back->FindPaneOfFile(world.File("g2"));
        ASSERT_NE(restored, nullptr);
        const ZoomScale zoom = restored->GetPaneZoom();
        // A stored zoom or size of 0 could turn into an infinite or undefined zoom when it is
        // scaled, so the result must be finite and above zero.
        EXPECT_TRUE(std::isfinite(zoom.x) && zoom.x > 0.0f && std::isfinite(zoom.y) && zoom.y > 0.0f)
            << zoom.x << " " << zoom.y;
        // The stored zoom was 2, so any other value shows that a bad last size makes the whole
        // stored view be ignored, not just the size.
        EXPECT_NE(zoom.x, 2.0f);
    }
}

TEST(DesktopState, ARunWhoseFileIsGoneGetsNoPane)
{
    DesktopWorld world;
    world.MakeRawSheet();
    const std::string text = world.Write();
    ASSERT_TRUE(world.manager->CloseAll());
    std::filesystem::remove(std::string(world.File("g2").GetText()));
    // The sheets are already closed, so ReadBack must not close them again; the text still names
    // the removed file.
    ASSERT_TRUE(world.ReadBack(text, false));
    // "g2" was alone in stack "B", so the stack goes with it, while the sheet keeps its stored 2 x
    // 1 grid.
    EXPECT_EQ(Describe(*world.manager, false), "*Raw(0) 2x1 [A 1x0: single g1]\n");
    // With every file gone no sheet is restored.
    ASSERT_TRUE(world.manager->CloseAll());
    std::filesystem::remove(std::string(world.File("single").GetText()));
    std::filesystem::remove(std::string(world.File("g1").GetText()));
    // A sheet left without a single pane is dropped, and reading still reports success.
    ASSERT_TRUE(world.ReadBack(text, false));
    EXPECT_EQ(Describe(*world.manager, false), "");
}

TEST(DesktopState, AWiderCellShowsTheSameAreaAtALargerZoom)
{
    DesktopWorld world;
    Sheet* raw = world.MakeRawSheet();
    GelPane* pane = raw->FindPaneOfFile(world.File("g2"));
    ASSERT_NE(pane, nullptr);
    ShowAt(*pane, 2.0f, QPoint(0, 0));
    const QPoint size = pane->GetParentView()->GetLocalBounds().GetSize();
    // Half of a width of 1 would be stored as 0, which is refused as a last width.
    ASSERT_GT(size.x, 1);
    // Stored from a cell half as wide and high as the one it comes back into.
    std::string text = world.Write();
    text = SetElements(text, "Last_Width", std::to_string(size.x / 2));
    text = SetElements(text, "Last_Height", std::to_string(size.y / 2));
    ASSERT_TRUE(world.ReadBack(text));
    GelPane* restored = world.manager->GetCurrentSheet()->FindPaneOfFile(world.File("g2"));
    ASSERT_NE(restored, nullptr);
    // The cell is twice the stored width, so the zoom goes from 2 to 4. Integer halving of an odd
    // width makes the ratio slightly larger, for example 401 / 200 = 2.005 and a zoom of 4.01,
    // hence the tolerance.
    EXPECT_NEAR(restored->GetPaneZoom().x, 4.0f, 0.1f);
}

TEST(DesktopState, AMassStepOfZeroKeepsTheSheetsStep)
{
    DesktopWorld world;
    Sheet* raw = world.MakeRawSheet();
    const double step = raw->GetDisplayMassStep();
    ASSERT_GT(step, 0.0);
    const std::string text = world.Write();
    const std::size_t at = text.find("<DisplayMassStep>");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find("</DisplayMassStep>", at);
    std::string damaged = text;
    // Replaces the opening tag and the number but leaves the closing tag, so the text stays well
    // formed.
    damaged.replace(at, end - at, "<DisplayMassStep>0");
    ASSERT_TRUE(world.ReadBack(damaged));
    ASSERT_NE(world.manager->GetCurrentSheet(), nullptr);
    // Compared as float, so digits lost beyond float precision do not fail the test.
    EXPECT_FLOAT_EQ(float(world.manager->GetCurrentSheet()->GetDisplayMassStep()), float(step));
}

TEST(DesktopState, ReadingLeavesOtherRegistryEntriesAlone)
{
    DesktopWorld world;
    world.MakeRawSheet();
    const std::string text = world.Write();
    FileIDManager& registry = GetFileIDManager();
    std::vector<std::int32_t> kinds;
    // The kinds are noted before reading and compared by index afterwards, only up to the old
    // count, so entries added by the reading do not matter.
    for (int i = 0; i < registry.GetCount(); ++i)
        kinds.push_back(registry.GetElem(i).kind);
    ASSERT_TRUE(world.ReadBack(text));
    for (int i = 0; i < int(kinds.size()); ++i)
        EXPECT_EQ(registry.GetElem(i).kind, kinds[std::size_t(i)]) << "entry " << i;
}

// Monitors of different heights: a restored window lies wholly inside the work area it overlaps
// most, else the nearest one, shrunk only in a direction where it is larger than that area.
TEST(DesktopState, FitsWhollyIntoOneMonitorsWorkArea)
{
    struct Case
    {
        const char* name;
        QPoint position;
        QPoint size;
        QPoint expectedPosition;
        QPoint expectedSize;
    };
    // A 1920 x 1040 area, a shorter one beside it, a third lower at the right, and an empty one.
    const std::vector<QRect> areas = {QRect(0, 0, 1919, 1039), QRect(1920, 0, 3199, 719),
                                      QRect(3200, 300, 4223, 1067), QRect(0, 0, -1, -1)};
    // "MostlyOnTheFirst" spans x 1500 to 2299: 420 columns lie on the first area and 380 on the
    // second, so it moves left to 1920 - 800 = 1120. "MostlyOnTheSecond" has 120 against 680 and
    // moves right to 1920. "BelowTheShorterOne" overlaps nothing; the second area is nearest,
    // giving 720 - 300 = 420. "FarBeyond" starts at the largest 32-bit int, where adding the size
    // would overflow, and must still land at 4224 - 300 and 1068 - 200.
    const Case cases[] = {
        {"Inside", QPoint(100, 100), QPoint(800, 600), QPoint(100, 100), QPoint(800, 600)},
        {"ReachingBelowTheShorterOne", QPoint(2100, 300), QPoint(900, 600), QPoint(2100, 120),
         QPoint(900, 600)},
        {"MostlyOnTheFirst", QPoint(1500, 100), QPoint(800, 600), QPoint(1120, 100),
         QPoint(800, 600)},
        {"MostlyOnTheSecond", QPoint(1800, 100), QPoint(800, 600), QPoint(1920, 100),
         QPoint(800, 600)},
        {"TallerThanItsMonitor", QPoint(2000, 100), QPoint(800, 1000), QPoint(2000, 0),
         QPoint(800, 720)},
        {"WiderThanEveryMonitor", QPoint(-100, 200), QPoint(3000, 500), QPoint(0, 200),
         QPoint(1920, 500)},
        {"BelowTheShorterOne", QPoint(2500, 800), QPoint(400, 300), QPoint(2500, 420),
         QPoint(400, 300)},
        {"RightOfEverything", QPoint(5000, 400), QPoint(800, 600), QPoint(3424, 400),
         QPoint(800, 600)},
        {"FarBeyond", QPoint(2147483647, 2147483647), QPoint(300, 200), QPoint(3924, 868),
         QPoint(300, 200)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // FitIntoWorkAreas changes both arguments in place, so each case works on copies.
        QPoint position = c.position;
        QPoint size = c.size;
        FitIntoWorkAreas(position, size, areas);
        EXPECT_EQ(position, c.expectedPosition);
        EXPECT_EQ(size, c.expectedSize);
    }
    // Without a monitor that counts the window stays as it is.
    for (const std::vector<QRect>& none : {std::vector<QRect>{}, {QRect(0, 0, -1, -1)}})
    {
        QPoint position(-5000, 7000);
        QPoint size(300, 200);
        FitIntoWorkAreas(position, size, none);
        EXPECT_EQ(position, QPoint(-5000, 7000));
        EXPECT_EQ(size, QPoint(300, 200));
    }
}

TEST(DesktopState, ClampsIntoTheWorkArea)
{
    struct Case
    {
        const char* name;
        QPoint position;
        QPoint size;
        QPoint expected;
    };
    // The area does not start at the origin, so a clamp that forgot its left or top edge would
    // show.
    const QRect area(100, 50, 1123, 817); // 1024 x 768 from (100, 50)
    // The far limits are 1124 - 300 = 824 and 818 - 200 = 618. A window larger than the area
    // cannot satisfy both edges; the left and top ones win, so its corner goes to (100, 50). Only
    // the position is returned, the size is not shrunk here.
    const Case cases[] = {
        {"Inside", QPoint(200, 100), QPoint(300, 200), QPoint(200, 100)},
        {"LeftOfTheArea", QPoint(-5000, 100), QPoint(300, 200), QPoint(100, 100)},
        {"BelowTheArea", QPoint(200, 5000), QPoint(300, 200), QPoint(200, 618)},
        {"FarBeyond", QPoint(2147483647, 2147483647), QPoint(300, 200), QPoint(824, 618)},
        {"TooLarge", QPoint(500, 500), QPoint(5000, 5000), QPoint(100, 50)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QPoint got = ClampIntoWorkArea(c.position, c.size, area);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}
