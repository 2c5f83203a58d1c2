/*
 * Runs RemapMSRuns on two small runs with panes, both by a direct call and through a script that
 * the command manager replays. The fixture installs test hosts in place of the program's own,
 * opens the runs with different contrasts and hands them to the command. Each test then compares
 * the runs' mappings, and where needed the drawn pixels, undo lists and recorded parameters, with
 * the state before. Hosts, command manager and global undo list outlive a test, so whatever is
 * installed or registered here is taken back on destruction.
 */
#include "display/RemapMSRuns.h"

#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "display/ConstrastMappingParam.h"
#include "display/ContrastWindowHost.h"
#include "display/GelPane.h"
#include "display/GrayMappingUndo.h"
#include "display/PaneGelHost.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/MSRunCommandHost.h"
#include "native/XPixelBuffer.h"
#include "numeric/MappingImageToPixmap.h"

#include "GelPaneWorld.h"
#include "MessageRecorder.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A contrast mapping given to MS-Runs as one recorded run: the parameter list, one undo record
// per MS-Run that exchanges the mappings, the panes redrawn, and a script's values checked.
namespace
{
/// The runs' own undo lists; the context's selected MS-Runs are the test's.
class RunCommandHost : public MSRunCommandHost
{
public:
    // Install returns the host that was active before, and the destructor puts it back. Such hosts
    // must therefore be destroyed in the reverse order of their creation.
    RunCommandHost() : m_previous(Install(this)) {}
    RunCommandHost(const RunCommandHost&) = delete;
    RunCommandHost& operator=(const RunCommandHost&) = delete;
    ~RunCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return 1; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return nullptr; }
    int GetSheetKind(Sheet&) override { return 3; }
    void GetSelectedPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    Gel* GetPaneGel(GelPane&) override { return nullptr; }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    // Undo lists of a pane are the real ones; the sheet and pane queries around it answer with
    // nothing or a constant.
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.GetUndoList(); }
    void CollectPaneUndoLists(GelPane&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    /// The test's runs by their registry entries.
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        // Runs match by the index of their identity, not by pointer. An index that none of the
        // test's runs has goes on to the base class.
        for (Gel* gel : runs)
            if (GetGelIdentity(*gel).index == identity.index)
                return gel;
        return MSRunCommandHost::GetOpenGel(identity);
    }

    std::vector<Gel*> runs;

private:
    // Removing as many entries as the array holds empties it, so a caller's earlier contents do
    // not pass for an answer.
    template <class T> static void Clear(NDynamicArray<T>& out) { out.RemoveLast(out.GetCount()); }

    CommandHost* m_previous;
};

/// The contrast command as a script replays it: the script's mapping given to the test's runs.
class ContrastCmd : public Cmd<6262>
{
public:
    ContrastCmd() : Cmd<6262>(NStr("Contrast Mapping"), 16, CommandContext::kAlways, 15, -1, true)
    {
        // RunScript can only reach the command while it is registered. The script names it
        // Contrast_Mapping, with an underscore for the space in the name given above.
        NCommandManager::Instance().AddCommand(this);
    }
    // The manager is a singleton that outlives the test, so the command has to leave it before it
    // is destroyed.
    ~ContrastCmd() override { NCommandManager::Instance().RemoveCommand(this); }
    bool Execute(CommandContext&) override
    {
        MappingImageToPixmap mapping;
        // When the parameters cannot be read, the command fails before any run has been touched.
        if (!ConstrastMappingParam::ReadScriptParameters(mapping))
            return false;
        // Passing the command itself lets the values be recorded in it, where the first test reads
        // them with GetRecordedParameters.
        RemapMSRuns(gels, mapping, this);
        return true;
    }

    // Filled by the fixture, whose Ptr members keep the runs alive.
    NDynamicArray<Gel*> gels;
};

/// The panes follow their runs' contrast while it lives.
class InstalledPaneHost
{
public:
    InstalledPaneHost() : m_previous(GelHost::Install(&m_host)) {}
    InstalledPaneHost(const InstalledPaneHost&) = delete;
    InstalledPaneHost& operator=(const InstalledPaneHost&) = delete;
    ~InstalledPaneHost() { (void)GelHost::Install(m_previous); }

private:
    // Must stay declared before m_previous: members are initialised in this order, and the
    // initialiser of m_previous already installs the address of m_host.
    PaneGelHost m_host;
    GelHost* m_previous;
};

/// Counts the refreshes of the contrast window.
class CountingWindow : public ContrastWindowHost
{
public:
    CountingWindow() : m_previous(Install(this)) {}
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;
    ~CountingWindow() override { Install(m_previous); }
    void Refresh() override { ++refreshed; }
    int refreshed = 0;

private:
    ContrastWindowHost* m_previous;
};

std::string Script(const std::string& values)
{
    return "<?xml version=\"1.0\"?><Script><Contrast_Mapping>" + values +
           "</Contrast_Mapping></Script>";
}

// Two runs of the same size with unlike starting contrasts, each shown in its own pane, and a
// registered command that targets both.
class ContrastRemapTest : public ::testing::Test
{
protected:
    ContrastRemapTest()
    {
        // The global undo list is shared by the whole process, so records of an earlier test are
        // dropped before the runs are opened.
        NUndoList::GetGlobal().Clear();
        WriteIms(m_folder / "one.ims", 40, 30);
        WriteIms(m_folder / "two.ims", 40, 30);
        one = OpenRun(m_folder / "one.ims");
        two = OpenRun(m_folder / "two.ims");
        SetContrast(*one, 0, 60000, 1.0f, 0);
        // Every value differs from those of the first run, so a mapping restored to the wrong run
        // would show.
        SetContrast(*two, 100, 50000, 2.0f, 3, true);
        paneOne = ShowPane(*one, m_clipOne, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        paneTwo = ShowPane(*two, m_clipTwo, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_commands.runs = {one.Get(), two.Get()};
        (void)command.gels.Add(one.Get());
        (void)command.gels.Add(two.Get());
    }
    // This body runs before the members are destroyed, so the global list is emptied while the
    // runs still exist.
    ~ContrastRemapTest() override { NUndoList::GetGlobal().Clear(); }

    // Returns a copy of the ColorMapping part, so a value taken before a remap keeps the old
    // contrast afterwards.
    static ColorMapping MappingOf(Gel& gel) { return *gel.GetContrastMapping(); }

    // Members go in reverse order of declaration: the command leaves the manager first, then the
    // panes go before their clip views and runs, and the installed hosts and palettes go last.
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    RunCommandHost m_commands;
    InstalledPaneHost m_panes;
    TestSheetHost m_sheet;
    MessageRecorder m_boxes;
    Ptr<Gel> one;
    Ptr<Gel> two;
    ClipView m_clipOne{QPoint(40, 30)};
    ClipView m_clipTwo{QPoint(40, 30)};
    std::unique_ptr<GelPane> paneOne;
    std::unique_ptr<GelPane> paneTwo;
    ContrastCmd command;
};
} // namespace

TEST_F(ContrastRemapTest, OneRecordedRunGivesEveryRunTheMappingAndAnUndoRecord)
{
    const XPixelBuffer before = DrawPane(*paneOne);
    // Counted beforehand, so the test needs only the difference and not an empty stack after the
    // fixture's setup.
    const int undosOne = one->GetUndoList().GetUndoStack().GetCount();
    const int undosTwo = two->GetUndoList().GetUndoStack().GetCount();
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(2000, 9000, 0.5f, 4, true));
    RemapMSRuns(command.gels, mapping, &command);

    for (Gel* gel : {one.Get(), two.Get()})
        EXPECT_TRUE(gel->GetContrastMapping()->ColorMapping::IsEqual(mapping));
    EXPECT_EQ(one->GetUndoList().GetUndoStack().GetCount(), undosOne + 1);
    EXPECT_EQ(two->GetUndoList().GetUndoStack().GetCount(), undosTwo + 1);
    // The five values in key order.
    const NDynamicArray<NParameter*>& values = command.GetRecordedParameters();
    // An assertion that stops the test, because the lines below index the array up to 4.
    ASSERT_EQ(values.GetCount(), 5);
    EXPECT_EQ(values[0]->GetInt(), 2000);
    EXPECT_EQ(values[1]->GetInt(), 9000);
    EXPECT_FLOAT_EQ(values[2]->GetFloat(), 0.5f);
    EXPECT_EQ(values[3]->GetInt(), 4);
    // The invert flag is recorded as an integer, 1 for true.
    EXPECT_EQ(values[4]->GetInt(), 1);
    // The panes show the new mapping.
    EXPECT_NE(DrawPane(*paneOne).GetPixels(), before.GetPixels());
}

TEST_F(ContrastRemapTest, TheUndoRecordSwapsTheMappingsBothWays)
{
    // Taken by value: 100 to 50000, bending 2, table 3, inverted. A reference would follow the
    // remap and make the comparisons below meaningless.
    const ColorMapping oldTwo = MappingOf(*two);
    const XPixelBuffer before = DrawPane(*paneTwo);
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(0, 1000, 1.0f, 0, false));
    RemapMSRuns(command.gels, mapping, &command);
    const XPixelBuffer remapped = DrawPane(*paneTwo);

    auto* record = dynamic_cast<GrayMappingUndo*>(two->GetUndoList().GetLast());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->GetSavedMapping().ColorMapping::IsEqual(oldTwo));
    // Created only after the remap, so its count covers just the two Apply calls.
    CountingWindow window;
    // Apply exchanges the saved mapping with the run's. The first call brings back 100 to 50000
    // and leaves 0 to 1000 in the record; the second swaps them again, so one record serves undo
    // and redo.
    record->Apply();
    EXPECT_TRUE(MappingOf(*two).IsEqual(oldTwo));
    EXPECT_EQ(DrawPane(*paneTwo).GetPixels(), before.GetPixels());
    record->Apply();
    EXPECT_TRUE(MappingOf(*two).IsEqual(mapping));
    EXPECT_EQ(DrawPane(*paneTwo).GetPixels(), remapped.GetPixels());
    EXPECT_EQ(window.refreshed, 2);
}

TEST_F(ContrastRemapTest, AScriptSetsTheMappingWithItsValuesChecked)
{
    struct Case
    {
        const char* name;
        std::string values;
        ColorMapping expected;
    };
    // Neighbouring cases expect different mappings, and the first differs from both starting
    // contrasts. A script that changed nothing would therefore fail in each case instead of
    // passing on the result of the one before.
    const Case cases[] = {
        {"plain",
         "<Min_Gray>10</Min_Gray><Max_Gray>500</Max_Gray><Bending>2</Bending>"
         "<Colors>5</Colors><Invert>1</Invert>",
         ColorMapping(10, 500, 2.0f, 5, true)},
        {"bending 0 is raised to the least bending",
         "<Min_Gray>10</Min_Gray><Max_Gray>500</Max_Gray><Bending>0</Bending>"
         "<Colors>0</Colors><Invert>0</Invert>",
         ColorMapping(10, 500, ConstrastMappingParam::kMinBending, 0, false)},
        {"a colour table past the last falls back to grey",
         "<Min_Gray>10</Min_Gray><Max_Gray>500</Max_Gray><Bending>1</Bending>"
         "<Colors>99</Colors><Invert>0</Invert>",
         ColorMapping(10, 500, 1.0f, 0, false)},
        {"table 26 is the last one",
         "<Min_Gray>10</Min_Gray><Max_Gray>500</Max_Gray><Bending>1</Bending>"
         "<Colors>26</Colors><Invert>0</Invert>",
         ColorMapping(10, 500, 1.0f, 26, false)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Goes the whole way a script takes: the manager finds the command by its element, and
        // Execute reads the values and remaps both runs.
        NCommandManager::Instance().RunScript(NStr("Test"), NStr(Script(k.values).c_str()));
        for (Gel* gel : {one.Get(), two.Get()})
        {
            const MappingImageToPixmap& mapping = *gel->GetContrastMapping();
            EXPECT_TRUE(mapping.ColorMapping::IsEqual(k.expected))
                << mapping.minGray << " " << mapping.maxGray << " " << mapping.bending << " "
                << mapping.colorTable << " " << mapping.invert;
            // Every level within the 256 entries of a palette.
            for (const int value : {0, 10, 11, 499, 500, 501, 65535})
                EXPECT_LE(mapping.FindLevel(value), 255);
        }
    }
    // Only the script's question was asked: no command stopped it.
    for (const auto& message : m_boxes.Messages())
        EXPECT_EQ(message.text.rfind("Do you want to execute", 0), 0u) << message.text;
}
