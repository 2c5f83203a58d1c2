/*
 * Loads runs through LoadPaneManager into real sheets and compares where the panes end up, as
 * text. The fixture writes image files and a small project tree once per test, and the rows of
 * that test's table share them, while each row gets its own sheet and loader. Queue turns a row's
 * short strings into loader calls, LoadAll fills the sheet, and the Describe functions turn the
 * resulting panes back into strings in array order. Notices and progress are recorded on the side,
 * because part of the outcome shows up only there. A second table sets user preferences on Sheet
 * for one load at a time and reads the peak overlays of a reused and a new pane.
 */
#include "sheets/LoadPaneManager.h"

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "ui/ProgressDisplayer.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"

#include "MSRunFixtures.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Loading MS-Runs into a sheet of panes: files reused by path and stack name, identities always
// new, leaves in their match set's stack (fusions in the grandparent's), failing fusions told
// at the end, a failing leaf ending the load with the earlier panes kept.
namespace
{
/// Counts the progress scopes shown while it lives.
class ShownCounter : public ProgressDisplayer
{
public:
    // InstallDisplay hands back the display it replaces. Keeping that pointer lets the destructor
    // reinstall it, so counters have to be destroyed in the reverse order of their creation.
    ShownCounter() : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    // The address of this object is what is installed, and a copy would reinstall the previous
    // display a second time, so copying is ruled out.
    ShownCounter(const ShownCounter&) = delete;
    ShownCounter& operator=(const ShownCounter&) = delete;
    ~ShownCounter() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    void Show() override { ++shown; }
    void Hide() override {}
    // Titles are kept in the order they arrive, which lets the test check the first one on its
    // own.
    void SetTitle(const NBaseString& text, bool) override { titles.push_back(Str(text)); }
    void SetMessage(const NBaseString&, bool) override {}
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    int shown = 0;
    std::vector<std::string> titles;

private:
    // Not owned: it is reinstalled, never deleted here.
    ProgressDisplayer* m_previous;
};

/// "stack/run" of a pane: its stack's title and its MS-Run file's base name.
std::string Describe(GelPane* pane)
{
    // A pane without a cell, or a cell without a stack, gives "?" as the stack part, so a
    // misplaced pane shows as a text difference and not as a null access. A run x.ims in stack
    // Files gives "Files/x".
    GelGridCell* cell = pane->GetGridCell();
    GelStackPane* stack = cell != nullptr ? cell->GetStackPane() : nullptr;
    NString base;
    pane->GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
    return (stack != nullptr ? Str(stack->GetTitle()) : std::string("?")) + "/" + Str(base);
}

// Joins the panes with single spaces in array order, so comparing the text also checks the order
// and the number of panes. An empty array gives "".
std::string Describe(const NDynamicArray<GelPane*>& panes)
{
    std::string out;
    for (int i = 0; i < panes.GetCount(); ++i)
        out += (out.empty() ? "" : " ") + Describe(panes[i]);
    return out;
}

struct LoadCase
{
    const char* name;
    std::vector<std::string> shown; // "stack:run" panes of files x and y before the load
    std::vector<std::string> queue; // "file:run@stack", "id:run@stack", "leaf:name", "class:name"
    bool result;
    // In the loader's order, which can differ from the sheet's: with x shown in Files and then
    // Group, "file:x@" gives "Group/x Files/x" here but "Files/x Group/x" for the sheet.
    std::string paneList;     // after the load
    std::string sheet;        // every pane of the sheet after the load
    int uncompleted;          // "Open uncompleted" boxes
    // Failing fusions leave nothing queued, but a failing leaf leaves the whole queue: s1, s2 and
    // lost give 3 although the first two already have panes.
    int queuedAfter;
};

const std::vector<LoadCase> kCases{
    {"an empty queue", {"Files:x"}, {}, false, "", "Files/x", 0, 0},
    {"a file shown in any stack is reused", {"Files:x"}, {"file:x@"}, true, "Files/x", "Files/x", 0,
     0},
    {"every pane showing it counts, the last first", {"Files:x", "Group:x"}, {"file:x@"}, true,
     "Group/x Files/x", "Files/x Group/x", 0, 0},
    {"a file shown in the wanted stack, ignoring case", {"Files:x", "Group:x"}, {"file:x@FILES"},
     true, "Files/x", "Files/x Group/x", 0, 0},
    {"a file shown in another stack gets a pane", {"Files:x"}, {"file:x@Group"}, true, "Group/x",
     "Files/x Group/x", 0, 0},
    {"an identity always gets a pane", {"Files:x"}, {"id:x@Files"}, true, "Files/x",
     "Files/x Files/x", 0, 0},
    {"a stack name joins a stack ignoring case", {"CONTROL:y"}, {"file:x@Control"}, true,
     "CONTROL/x", "CONTROL/y CONTROL/x", 0, 0},
    {"a leaf goes into its match set's stack", {}, {"leaf:s1", "leaf:s2"}, true, "S/s1 S/s2",
     "S/s1 S/s2", 0, 0},
    {"a fusion of a sub match set goes into the grandparent's stack", {}, {"leaf:fusion"}, true,
     "A/fusion", "A/fusion", 0, 0},
    {"one of two fusions fails", {}, {"leaf:fusion", "leaf:lostFusion"}, true, "A/fusion",
     "A/fusion", 1, 0},
    {"only failing fusions", {}, {"leaf:lostFusion"}, false, "", "", 1, 0},
    {"a failing leaf after two ends the load", {}, {"leaf:s1", "leaf:s2", "leaf:lost"}, false,
     "S/s1 S/s2", "S/s1 S/s2", 0, 3},
    {"a class member no sheet shows is refused", {}, {"class:s1"}, false, "", "", 0, 1},
};

class LoadWorld : public ::testing::Test
{
protected:
    LoadWorld()
    {
        // The factory is installed before any test body creates a sheet or pane.
        GelPane::InstallFactory();
        // Callbacks still pending from before this fixture are run, and whatever is then left is
        // dropped, so they cannot fire in the middle of a load.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        std::filesystem::create_directories(m_files.Folder() + "/files");
        for (const char* run : {"x", "y"})
        {
            const std::string path = m_files.Folder() + "/files/" + run + ".ims";
            // A constructor cannot use the ASSERT macros, which return from the function, so a
            // failure here is recorded and the setup goes on.
            EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(24, 16, 5, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            EXPECT_TRUE(gel->EnsureImage());
            EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
            m_paths[run] = path;
            // The identity outlives the local gel, so the test bodies can open the run again
            // through OpenGel.
            m_ids[run] = gel->GetId();
        }
        m_root = m_files.AddRoot("A");
        // S lies directly below A. That makes A the grandparent of the leaves added to S, and the
        // two titles are the stack names the table expects.
        m_sub = m_root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                    Tree<NPopulation>::kLast);
        // A different seed for each leaf's image.
        std::uint32_t seed = 1;
        for (const char* name : {"s1", "s2", "fusion", "lostFusion", "lost"})
            m_leaves[name] = NPopulation::AddMSRun(m_sub, AddImage(m_files, name, seed++),
                                                   Tree<NPopulation>::kLast, false);
        for (const char* name : {"fusion", "lostFusion"})
            m_leaves[name]->MarkAsFusion();
        // The files go after the leaves have joined the tree, so the leaves are still there to be
        // queued but cannot be opened. The two differ in the fusion mark, which is what separates
        // a load that carries on from one that ends.
        for (const char* name : {"lostFusion", "lost"})
        {
            NFilePath data = m_leaves[name]->GetDataID().GetPath();
            std::filesystem::remove(data.GetText());
            // If this is the path just removed, remove simply returns false, so the order of the
            // two calls does not matter.
            std::filesystem::remove(m_leaves[name]->GetImageID().GetPath().GetText());
        }
        m_class = m_root->GetRootData()->GetClassRoot().CreateChild(NStr("C"), NStr(""),
                                                                    Tree<NClass>::kLast, false);
        m_member = m_class->AddGel(m_leaves["s1"], Tree<NClass>::kLast);
    }
    // The body runs before the members are destroyed, so pending callbacks are gone before the
    // project is taken down.
    ~LoadWorld() override { QDelayedCallbackManager::Get().DeleteAll(); }

    // Splits an entry at ':' and then at '@': "file:x@FILES" gives kind file, run x and stack
    // FILES. Without '@', as in "leaf:s1", the run is the whole rest and the stack is empty, the
    // same as for "file:x@". The run must be a name the constructor filled in, because operator[]
    // would quietly add an empty path, identity or null leaf for another one.
    void Queue(LoadPaneManager& loader, const std::string& entry)
    {
        const std::string kind = entry.substr(0, entry.find(':'));
        std::string rest = entry.substr(entry.find(':') + 1);
        const std::string run = rest.substr(0, rest.find('@'));
        const std::string stack = rest.find('@') == std::string::npos ? "" : rest.substr(rest.find('@') + 1);
        // Any kind other than file, id and leaf ends in the last branch, which queues the one
        // class member whatever name the entry gives.
        if (kind == "file")
            loader.AddFile(PathOf(m_paths[run]), NStr(stack.c_str()), NStr(""));
        else if (kind == "id")
            loader.AddGelID(m_ids[run], NStr(stack.c_str()), NStr(""));
        else if (kind == "leaf")
            loader.AddLeaf(m_leaves[run]);
        else
            loader.AddClassGel(m_member);
    }

    // Members are built in this order and destroyed in reverse, so the command host and the idle
    // pump exist before the project and outlast it.
    TestCommandHost m_commands;
    IdlePump m_pump;
    ProjectInFolder m_files;
    // The raw pointers here and in m_leaves are filled by the constructor and never deleted by the
    // fixture.
    NPopulation* m_root = nullptr;
    NPopulation* m_sub = nullptr;
    NClass* m_class = nullptr;
    NClass::ClassGel* m_member = nullptr;
    std::map<std::string, std::string> m_paths;
    std::map<std::string, GelID> m_ids;
    std::map<std::string, NPopulationLeaf*> m_leaves;
};
} // namespace

TEST_F(LoadWorld, LoadsEachEntryKindIntoTheSheet)
{
    // The rows run one after another in a single fixture, so the project is not rebuilt between
    // them; the sheet, loader and recorders are new for each row.
    for (const LoadCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        NoticeRecorder notices;
        std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), Sheet::kRawDataSheet));
        for (const std::string& entry : c.shown)
        {
            const std::string stack = entry.substr(0, entry.find(':'));
            Ptr<Gel> gel;
            // Opened by identity, and asserted because the next line dereferences the gel.
            ASSERT_TRUE(OpenGel(m_ids[entry.substr(entry.find(':') + 1)], gel));
            ASSERT_NE(sheet->AddPane(*gel, NStr(stack.c_str()), 0), nullptr);
        }
        // Created after the initial panes, so progress shown while opening those is not counted,
        // and before the loader, so it is still installed when the loader is destroyed.
        ShownCounter progress;
        LoadPaneManager loader;
        for (const std::string& entry : c.queue)
            Queue(loader, entry);
        EXPECT_EQ(loader.LoadAll(*sheet, false, true), c.result) << notices.Describe();
        EXPECT_EQ(Describe(loader.GetPanes()), c.paneList);
        NDynamicArray<GelPane*> all;
        sheet->GetAllPanes(all);
        EXPECT_EQ(Describe(all), c.sheet);
        int uncompleted = 0;
        // Title, text and detail must all match for a notice to count. Others are ignored here but
        // appear in the failure message.
        for (const NoticeRecorder::Notice& notice : notices.notices)
            if (notice.title == "Open" && notice.text == "Open uncompleted" &&
                notice.detail == "Some or all images have not been opened successfully.")
                ++uncompleted;
        EXPECT_EQ(uncompleted, c.uncompleted) << notices.Describe();
        EXPECT_EQ(loader.GetQueuedCount(), c.queuedAfter);
        // No progress for an empty queue; "Load MS-Runs" otherwise.
        EXPECT_EQ(progress.shown > 0, !c.queue.empty());
        if (!c.queue.empty())
        {
            // Asserted because front() on an empty vector is undefined.
            ASSERT_FALSE(progress.titles.empty());
            EXPECT_EQ(progress.titles.front(), "Load MS-Runs");
        }
        if (Describe(all).find("A/fusion") != std::string::npos)
        {
            // The text found above proves that the stack exists, so the result can be
            // dereferenced. Asking for "a" also shows that the lookup ignores case, and the stack
            // carries the display colour of the match set it is named after.
            EXPECT_EQ(sheet->FindStackByName(NStr("a"))->GetColour(),
                      m_root->GetDisplayColour().ToRGB());
        }
    }
}

// New panes take the peak display of the user's preferences; a pane the load reuses keeps its
// own.
TEST_F(LoadWorld, NewPanesTakeTheDefaultPeakShapeAndVisibility)
{
    struct Case
    {
        const char* name;
        bool withPreferences;
        int shape;
        bool visible;
        int expectedShape;
        bool expectedHidden;
    };
    // The first row passes visible = false without installing the preferences and still expects
    // shown peaks, which proves that the fallback does not come from the row's values. In the
    // other rows the expected hidden flag is the inverse of visible.
    const Case cases[] = {
        {"NoPreferencesOutlinedAndShown", false, 0, false, SpotOverlayManager::kModeOutlined,
         false},
        {"AdaptiveShown", true, SpotOverlayManager::kModeAdaptive, true,
         SpotOverlayManager::kModeAdaptive, false},
        {"FilledHidden", true, SpotOverlayManager::kModeFilled, false,
         SpotOverlayManager::kModeFilled, true},
        {"NoneShown", true, SpotOverlayManager::kModeNone, true, SpotOverlayManager::kModeNone,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the preferences built on it, so it is destroyed after them.
        ApplicationPreferences application;
        NUserPreferences preferences(application);
        preferences.defaultPeakShape = c.shape;
        preferences.defaultPeakVisible = c.visible;
        // Sheet is given a pointer to a local of this round, so it must be reset before the round
        // ends.
        Sheet::SetUserPreferences(c.withPreferences ? &preferences : nullptr);
        std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), Sheet::kRawDataSheet));
        Ptr<Gel> shown;
        ASSERT_TRUE(OpenGel(m_ids["x"], shown));
        GelPane* kept = sheet->AddPane(*shown, NStr("S"), 0);
        ASSERT_NE(kept, nullptr);
        // No row expects this shape, so a load that overwrote the reused pane's setting would be
        // noticed.
        kept->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeCrossed);
        LoadPaneManager loader;
        // x is already shown in S and is reused, while y is not and gets a new pane. The panes
        // therefore come back as the kept one at index 0 and the new one at index 1.
        Queue(loader, "file:x@S");
        Queue(loader, "file:y@S");
        EXPECT_TRUE(loader.LoadAll(*sheet, false, false));
        Sheet::SetUserPreferences(nullptr);
        // Asserted because both indexes are read below.
        ASSERT_EQ(loader.GetPanes().GetCount(), 2);
        EXPECT_EQ(loader.GetPanes()[0], kept);
        EXPECT_EQ(kept->GetSpotOverlays().GetShapeMode(), SpotOverlayManager::kModeCrossed);
        // This holds even in the row whose preferences hide peaks: neither AddPane nor the reuse
        // applied that setting to this pane.
        EXPECT_FALSE(kept->GetSpotOverlays().IsHiddenAsAWhole());
        const SpotOverlayManager& made = loader.GetPanes()[1]->GetSpotOverlays();
        EXPECT_EQ(made.GetShapeMode(), c.expectedShape);
        EXPECT_EQ(made.IsHiddenAsAWhole(), c.expectedHidden);
    }
}
