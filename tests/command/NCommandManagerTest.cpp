/*
 * Tests how commands are found, enabled, run and recorded by the shared command manager. Probe
 * commands register themselves when made and leave when the fixture destroys them. A test sets up
 * the fake host and the panes, calls UpdateContext to turn them into flags and lists, and then
 * asks or runs a command. A run opens an undo batch and makes the command the recorder, so that
 * reported parameters reach both the command and the records it pushes; the recording closes even
 * when Execute throws.
 */
#include "command/NCommandManager.h"

#include "FakeCommandHost.h"
#include "base/NHashString.h"
#include "base/NTime.h"
#include "command/CmdToggle.h"
#include "command/NParameterList.h"
#include "command/NUndo.h"
#include "base/QBusyState.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
NCommandManager& Manager()
{
    return NCommandManager::Instance();
}

/// "Peak Filter" with one whole number "Min Intensity".
class FilterDef : public NParameterList::Def
{
public:
    FilterDef()
    {
        // Recorded values are found under the key "Peak_Filter", the name with its blank replaced
        // by an underscore.
        SetName(NStr("Peak Filter"));
        AddInt(NStr("Min Intensity"), 10, 0, 1000);
    }
};

/// "Region" with one whole number "Left".
class RegionDef : public NParameterList::Def
{
public:
    RegionDef()
    {
        SetName(NStr("Region"));
        AddInt(NStr("Left"), 0, 0, 1000);
    }
};

/// An unnamed list holding a "Peak Filter" and a "Region".
class BothDef : public NParameterList::Def
{
public:
    // Without a name the list has no key of its own, so recording it must store its two children
    // as separate entries.
    BothDef()
    {
        AddDef([] { return std::unique_ptr<NParameter::Def>(std::make_unique<FilterDef>()); });
        AddDef([] { return std::unique_ptr<NParameter::Def>(std::make_unique<RegionDef>()); });
    }
};

/// A list of def whose single whole number is value.
std::unique_ptr<NParameterList> ListWith(const NParameterList::Def& def, int value)
{
    std::unique_ptr<NParameterList> list = def.NewList();
    list->GetAt(0)->SetInt(value);
    return list;
}

/// Each recorded parameter as its key and its whole number (a list's first child's).
std::vector<std::pair<std::string, int>> Entries(const NDynamicArray<NParameter*>& parameters)
{
    // A single value such as Allow_Copy goes through GetAt(0) too and is expected to give itself.
    std::vector<std::pair<std::string, int>> out;
    for (NParameter* p : parameters)
        out.emplace_back(p->GetDefinition().GetKey().GetText(), p->GetAt(0)->GetInt());
    return out;
}

/// An undo record that only notes it was pushed.
class NoteUndo : public NUndo
{
public:
    using NUndo::NUndo;
    // Empty because these tests read only the batch, time and parameters of a record and never
    // undo it.
    void Apply() override {}
    void SaveState() override {}
};

/// Counts the wait-cursor changes.
class CountingDisplay : public QBusyState::Display
{
public:
    // Install hands back the display that was in place, and the destructor puts it back, so these
    // objects must be destroyed in the reverse order of their creation.
    CountingDisplay() : m_previous(QBusyState::Install(this)) {}
    ~CountingDisplay() override { QBusyState::Install(m_previous); }
    void ShowWaitCursor() override { ++shown; }
    void RestoreCursor() override { ++restored; }

    int shown = 0;
    int restored = 0;

private:
    QBusyState::Display* m_previous;
};

/// A sheet with two panes on two MS-Runs; nothing selected, no current sheet.
class NCommandManagerTest : public ::testing::Test
{
protected:
    NCommandManagerTest() { sheet.panes = {&paneA, &paneB}; }
    // Records refer to commands, and the members are destroyed after this body, so the shared list
    // lets go of its records while the commands still exist.
    ~NCommandManagerTest() override { NUndoList::GetGlobal().Clear(); }

    /// A command owned by the test (it leaves the manager when the test ends).
    ProbeCmd& Make(const char* name, int number, int kind = 16, unsigned enableMask = 128,
                   int menuMask = 15, int icon = -1)
    {
        m_commands.push_back(
            std::make_unique<ProbeCmd>(name, number, kind, enableMask, menuMask, icon));
        // The reference stays good when more commands are made: the vector may move its pointers,
        // but not the commands they own.
        return *m_commands.back();
    }

    FakeCommandHost host;
    // Definitions outlive the values recorded from them.
    const FilterDef filter;
    const RegionDef region;
    const BothDef both;
    Gel gelA{1};
    Gel gelB{2};
    GelPane paneA{gelA};
    GelPane paneB{gelB};
    Sheet sheet;

private:
    // Declared last and so destroyed first: the commands, with the parameters recorded in them, go
    // before the definitions above.
    std::vector<std::unique_ptr<ProbeCmd>> m_commands;
};

TEST_F(NCommandManagerTest, FindsTheLastRegisteredCommandByNumberOrNameKey)
{
    Make("Show All Peaks", 30100);
    ProbeCmd& zoom = Make("Zoom Images In", 30101);
    ProbeCmd& second = Make("Show All Peaks", 30100);
    ProbeCmd& view = Make("3D View", 30102);
    struct Case
    {
        const char* name;
        int number;
        const char* key;
        NCmd* expected;
    };
    // A row with a key searches by name, the others by number. Both kinds give the command
    // registered last when two match. The key is the XML form of the name, with underscores for
    // blanks and one in front of a leading digit, and upper and lower case do not matter.
    const Case cases[] = {
        {"SameNumberGivesTheLast", 30100, nullptr, &second},
        {"OtherNumber", 30101, nullptr, &zoom},
        {"UnknownNumber", 30999, nullptr, nullptr},
        {"KeyGivesTheLast", 0, "Show_All_Peaks", &second},
        {"KeyIgnoresCase", 0, "zoom_images_in", &zoom},
        {"DisplayNameIsNoKey", 0, "Zoom Images In", nullptr},
        {"KeyStartingWithADigitIsPrefixed", 0, "_3D_View", &view},
        {"UnprefixedKeyIsNoXmlName", 0, "3D_View", nullptr},
        {"UnknownKey", 0, "Hide_All_Peaks", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NCmd* found = c.key == nullptr ? Manager().FindCommand(c.number)
                                       : Manager().FindCommandByName(NHashString(NStr(c.key)));
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(NCommandManagerTest, ContextFlagsFollowTheSheetAndTheSelectedPanes)
{
    struct PaneState
    {
        bool selected;
        bool selectionBox;
        int peakOverlays;
        bool annotations;
    };
    struct Case
    {
        const char* name;
        bool sheetOpen;
        PaneState a;
        PaneState b;
        unsigned flags;
    };
    // The flags add up: 128 is there even without a sheet, an open sheet adds 32, a selected pane
    // 1, and on selected panes a selection box adds 2, peaks 4 and annotations 8. So "Everything"
    // is 128 + 32 + 1 + 2 + 4 + 8 = 175, while peaks on an unselected pane leave 161.
    const Case cases[] = {
        {"NoSheet", false, {}, {}, 128},
        {"SheetWithoutSelection", true, {}, {}, 160},
        {"PaneSelected", true, {}, {true, false, 0, false}, 161},
        {"SelectionBoxOnASelectedPane", true, {true, true, 0, false}, {true, false, 0, false}, 163},
        {"SelectionBoxOnAnUnselectedPane",
         true,
         {false, true, 0, false},
         {true, false, 0, false},
         161},
        {"PeaksOnTheSelection", true, {true, false, 1, false}, {}, 165},
        {"PeaksOnlyOutsideTheSelection",
         true,
         {true, false, 0, false},
         {false, false, 2, false},
         161},
        {"AnnotationsOnTheSelection", true, {}, {true, false, 0, true}, 169},
        {"AnnotationsOnlyOutsideTheSelection",
         true,
         {true, false, 0, false},
         {false, false, 0, true},
         161},
        {"Everything", true, {true, true, 3, true}, {}, 175},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.current = c.sheetOpen ? &sheet : nullptr;
        // All four fields of both panes are written for each case, so nothing carries over from
        // the case before.
        for (const auto& [pane, state] : {std::pair{&paneA, c.a}, std::pair{&paneB, c.b}})
        {
            pane->selected = state.selected;
            pane->selectionBox = state.selectionBox;
            pane->peakOverlays = state.peakOverlays;
            pane->annotations = state.annotations;
        }
        // The flags are worked out here, so changes to the host or the panes show only after this
        // call.
        Manager().UpdateContext();
        EXPECT_EQ(Manager().GetContext().GetFlags(), c.flags);
    }
}

TEST_F(NCommandManagerTest, EnableMaskMeetsContextFlagsAndMenuMaskMeetsApplicationMode)
{
    struct Case
    {
        const char* name;
        unsigned enableMask;
        int menuMask;
        bool sheetOpen;
        bool paneSelected;
        int mode;
        bool canRun;
    };
    // A command can run when its enable mask shares a bit with the flags and its menu mask shares
    // one with the mode. Mask 32 | 8 meets flags 160 in bit 32 and passes; mask 1 does not meet
    // 160. Menu mask 7 does not meet mode 8, so that command is refused although its enable mask
    // fits.
    const Case cases[] = {
        {"AlwaysWithNothing", 128, 15, false, false, 1, true},
        {"PaneMaskWithSheetButNoSelection", 1, 15, true, false, 2, false},
        {"PaneMaskWithSelection", 1, 15, true, true, 2, true},
        {"SheetMaskWithoutSheet", 32, 15, false, false, 1, false},
        {"EitherBitSuffices", 32 | 8, 15, true, false, 2, true},
        {"NoSheetOnlyWithSheetOpen", 128, 1, true, false, 2, false},
        {"NoSheetOnlyWithoutSheet", 128, 1, false, false, 1, true},
        {"SheetModesInPeakEditing", 128, 6, true, false, 4, true},
        {"AllButDetectionInDetection", 128, 7, true, false, 8, false},
        {"EveryModeWithSheetWithoutSheet", 128, 14, false, false, 1, false},
        {"EveryModeInDetection", 128, 15, true, false, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The commands of earlier cases stay registered under the same number; RunCommand reaches
        // the new one because the last registered wins.
        ProbeCmd& command = Make(c.name, 30200, 16, c.enableMask, c.menuMask);
        host.current = c.sheetOpen ? &sheet : nullptr;
        paneA.selected = c.paneSelected;
        host.mode = c.mode;
        Manager().UpdateContext();
        EXPECT_EQ(command.CanRun(), c.canRun);
        EXPECT_EQ(Manager().RunCommand(30200), c.canRun);
        // A refused command must not be executed at all, not merely report false.
        EXPECT_EQ(command.runs, c.canRun ? 1 : 0);
    }
}

TEST_F(NCommandManagerTest, ContextHoldsTheDistinctMsRunsOfTheCurrentSheetOnly)
{
    // A second pane on the same MS-Run, so the lists must leave out the duplicate.
    GelPane paneA2(gelA);
    sheet.panes = {&paneB, &paneA, &paneA2};
    paneA.selected = paneA2.selected = true;
    sheet.kind = 2;
    host.current = &sheet;
    // The reference is kept over the following updates, which refill this same object.
    CommandContext& context = Manager().GetContext();
    Manager().UpdateContext();
    // The order is that of the sheet's panes, B before A, with A listed once although two panes
    // show it.
    EXPECT_EQ(std::vector<Gel*>(context.GetAllGels().begin(), context.GetAllGels().end()),
              (std::vector<Gel*>{&gelB, &gelA}));
    EXPECT_EQ(std::vector<Gel*>(context.GetSelectedGels().begin(), context.GetSelectedGels().end()),
              (std::vector<Gel*>{&gelA}));
    EXPECT_TRUE(context.IsSheetOfKind(2));
    EXPECT_FALSE(context.IsSheetOfKind(1));

    Gel gelC(3);
    GelPane paneC(gelC);
    Sheet other;
    other.panes = {&paneC};
    // Panes A and A2 are still selected, but they are not on this sheet, so they must not count
    // towards its selection.
    host.current = &other;
    Manager().UpdateContext();
    EXPECT_EQ(std::vector<Gel*>(context.GetAllGels().begin(), context.GetAllGels().end()),
              (std::vector<Gel*>{&gelC}));
    EXPECT_EQ(context.GetSelectedGels().GetCount(), 0);

    // Without a sheet the lists must become empty, which also clears the pointers to this test's
    // local panes from the shared context.
    host.current = nullptr;
    Manager().UpdateContext();
    EXPECT_EQ(context.GetAllGels().GetCount(), 0);
    EXPECT_EQ(context.GetAllPanes().GetCount(), 0);
    EXPECT_FALSE(context.IsSheetOfKind(1));
}

TEST_F(NCommandManagerTest, RegistersAnIconOnlyForANumberAndAnIcon)
{
    struct Case
    {
        const char* name;
        int number;
        int icon;
        bool registered;
    };
    // For both numbers -1 means none, while 0 is a usable value, so a check for non-zero would
    // lose the second case.
    const Case cases[] = {
        {"Both", 30300, 7, true},
        {"Zeros", 0, 0, true},
        {"NoIcon", 30301, -1, false},
        {"NoNumber", -1, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The icon is registered while the command is constructed, so the list is emptied just
        // before.
        host.icons.clear();
        Make(c.name, c.number, 16, 128, 15, c.icon);
        const std::vector<std::pair<int, int>> expected =
            c.registered ? std::vector<std::pair<int, int>>{{c.number, c.icon}}
                         : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(host.icons, expected);
    }
}

/// A command that counts its deletions.
class DyingCmd : public ProbeCmd
{
public:
    DyingCmd(const char* name, int number, std::vector<std::string>& deaths)
        : ProbeCmd(name, number), m_deaths(deaths)
    {
    }
    // The name can still be read here, because the base part is destroyed only after this body.
    ~DyingCmd() override { m_deaths.emplace_back(GetName().GetName().GetText()); }

private:
    std::vector<std::string>& m_deaths;
};

TEST(NCommandManager, DeletingAllCommandsDeletesEachOnceLastFirst)
{
    // Commands registered elsewhere stay out of the way, and come back afterwards.
    std::vector<NCmd*> others(Manager().GetCommands().begin(), Manager().GetCommands().end());
    // Works on a copy, since removing a command changes the manager's own list. Commands left in
    // would be deleted by DeleteAllCommands although others own them.
    for (NCmd* other : others)
        Manager().RemoveCommand(other);
    std::vector<std::string> deaths;
    // The constructor registers the command, and the manager deletes it later, so no pointer is
    // kept here.
    new DyingCmd("One", 30400, deaths);
    new DyingCmd("Two", 30401, deaths);
    // Shares its number with "One"; deletion must go by object, so that both die exactly once.
    new DyingCmd("Three", 30400, deaths);
    Manager().DeleteAllCommands();
    EXPECT_EQ(deaths, (std::vector<std::string>{"Three", "Two", "One"}));
    EXPECT_EQ(Manager().GetCommands().GetCount(), 0);
    EXPECT_EQ(Manager().FindCommand(30400), nullptr);
    // Put back in the old order, because among equal numbers or names the last registered is the
    // one found.
    for (NCmd* other : others)
        Manager().AddCommand(other);
}

/// A toggle whose check state is set from outside; Execute notes the state it sees.
class ShowPeaksToggle : public CmdToggle<30500>
{
public:
    ShowPeaksToggle() : CmdToggle<30500>(NStr("Show Peaks"), 8, 128, 15, -1, true) {}
    bool IsChecked() const override { return checked; }
    bool Execute(CommandContext&) override
    {
        // The manager must have set the new state before it calls Execute, and this entry proves
        // it.
        seen.push_back(GetToggleState());
        return true;
    }

    bool checked = false;
    std::vector<bool> seen;
};

TEST_F(NCommandManagerTest, RunningAToggleSetsTheOppositeOfItsCheckState)
{
    struct Case
    {
        const char* name;
        bool flagBefore;
        bool checked;
        bool seen;
    };
    const Case cases[] = {
        {"CheckedGivesOff", false, true, false},
        {"CheckedGivesOffWhateverTheFlag", true, true, false},
        {"UncheckedGivesOn", false, false, true},
        {"UncheckedGivesOnWhateverTheFlag", true, false, true},
    };
    ShowPeaksToggle toggle;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        toggle.seen.clear();
        // An old flag is put in first to show that the run ignores it and goes by IsChecked alone:
        // checked gives off, whichever value the flag had.
        toggle.SetToggleState(c.flagBefore);
        toggle.checked = c.checked;
        EXPECT_TRUE(Manager().RunCommand(30500));
        EXPECT_EQ(toggle.seen, std::vector<bool>{c.seen});
        EXPECT_EQ(toggle.GetToggleState(), c.seen);
    }
}

TEST_F(NCommandManagerTest, UnknownNumberRunsNothing)
{
    EXPECT_FALSE(Manager().RunCommand(30999));
    // A number that finds no command must not leave a recording open.
    EXPECT_EQ(Manager().GetRecorder(), nullptr);
}

TEST_F(NCommandManagerTest, EachRunOpensABatchThatItsRecordsCarryWithItsParameters)
{
    ProbeCmd& first = Make("Detect Peaks", 30600);
    ProbeCmd& second = Make("Delete Peaks", 30601);
    // The pointer stays usable after the push because the global list owns the record until the
    // fixture clears it.
    NUndo* pushed = nullptr;
    int batchSeen = 0;
    NTime timeSeen;
    second.action = [&](CommandContext&)
    {
        batchSeen = NUndoList::GetBatchNumber();
        timeSeen = NUndoList::GetBatchTime();
        // Reported from inside Execute, while this command is the recorder; outside a recording
        // the same call stores nothing.
        Manager().RecordParameters(*ListWith(filter, 40));
        auto record = std::make_unique<NoteUndo>(&second);
        pushed = record.get();
        NUndoList::GetGlobal().Push(std::move(record));
        return true;
    };
    const int before = NUndoList::GetBatchNumber();
    ASSERT_TRUE(Manager().RunCommand(30600));
    ASSERT_TRUE(Manager().RunCommand(30601));
    EXPECT_EQ(first.runs, 1);
    // Two runs open two batches: the first gets before + 1, the second before + 2, and the record
    // must carry the second number.
    EXPECT_EQ(NUndoList::GetBatchNumber(), before + 2);
    EXPECT_EQ(batchSeen, before + 2);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->GetBatch(), before + 2);
    EXPECT_EQ(pushed->GetTime(), timeSeen);
    EXPECT_EQ(Manager().GetRecorder(), nullptr);
    const std::vector<std::pair<std::string, int>> recorded{{"Peak_Filter", 40}};
    EXPECT_EQ(Entries(second.GetRecordedParameters()), recorded);
    EXPECT_EQ(Entries(pushed->GetParameters()), recorded);

    // The next run records anew; the record keeps what it took.
    second.action = [&](CommandContext&)
    {
        Manager().RecordParameters(*ListWith(filter, 70));
        return true;
    };
    ASSERT_TRUE(Manager().RunCommand(30601));
    EXPECT_EQ(Entries(second.GetRecordedParameters()),
              (std::vector<std::pair<std::string, int>>{{"Peak_Filter", 70}}));
    // The second run replaced the command's own value by 70; the record still has 40, so it must
    // hold copies and not share the command's parameters.
    EXPECT_EQ(Entries(pushed->GetParameters()), recorded);
}

TEST_F(NCommandManagerTest, RecordedParametersMergeByName)
{
    // A question's answer: an unnamed list of one whole number.
    NParameterList::Def answer;
    answer.AddInt(NStr("Allow Copy"), 0, 0, 1);
    ProbeCmd& command = Make("Detect Peaks", 30700);
    struct Step
    {
        const char* name;
        std::function<void()> report;
        std::vector<std::pair<std::string, int>> recorded;
    };
    // The steps build on each other. The unnamed list gives 11 and 22 as two entries, the second
    // report changes 11 to 33 without moving the entry, and the last one adds Allow_Copy at the
    // end.
    const Step steps[] = {
        {"UnnamedListGivesItsTwoChildren",
         [&]
         {
             std::unique_ptr<NParameterList> list = both.NewList();
             list->GetAt(0)->GetAt(0)->SetInt(11);
             list->GetAt(1)->GetAt(0)->SetInt(22);
             Manager().RecordParameters(*list);
         },
         {{"Peak_Filter", 11}, {"Region", 22}}},
        {"SameNameReplacesInPlace",
         [&] { Manager().RecordParameters(*ListWith(filter, 33)); },
         {{"Peak_Filter", 33}, {"Region", 22}}},
        {"ScalarChildOfAnUnnamedListIsKeptUnderItsName",
         [&]
         {
             std::unique_ptr<NParameterList> list = answer.NewList();
             list->GetAt(0)->SetInt(1);
             Manager().RecordParameters(*list);
         },
         {{"Peak_Filter", 33}, {"Region", 22}, {"Allow_Copy", 1}}},
    };
    Manager().BeginRecord(&command);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.report();
        EXPECT_EQ(Entries(command.GetRecordedParameters()), step.recorded);
    }

    Manager().EndRecord();
    // Reported after the recording has ended, so it is dropped: the count stays 3 and Region is
    // not changed to 99.
    Manager().RecordParameters(*ListWith(region, 99));
    EXPECT_EQ(command.GetRecordedParameters().GetCount(), 3);
    // Starting again empties the command's parameters. This also removes the value made from the
    // local definition before that definition goes out of scope.
    Manager().BeginRecord(&command);
    EXPECT_EQ(command.GetRecordedParameters().GetCount(), 0);
    Manager().EndRecord();
}

TEST_F(NCommandManagerTest, ARecordingWithoutCommandOpensNoBatch)
{
    const int before = NUndoList::GetBatchNumber();
    {
        // The object opens the recording and its destructor closes it, so the inner block ends it
        // before the batch number is compared. The number is unknown, so the command passed is
        // null.
        const NCommandManager::Record record(Manager().FindCommand(30999));
        EXPECT_EQ(Manager().GetRecorder(), nullptr);
    }
    EXPECT_EQ(NUndoList::GetBatchNumber(), before);
}

TEST_F(NCommandManagerTest, AnExceptionOfExecuteClosesTheRecordingAndTheBusySection)
{
    CountingDisplay display;
    ProbeCmd& command = Make("Import", 30800);
    NCmd* recorderSeen = nullptr;
    bool busySeen = false;
    // The return type is written out because the body only throws; without it the lambda would
    // return void and would not fit the action.
    command.action = [&](CommandContext&) -> bool
    {
        // Noted during Execute, because both are expected to be reset by the time the exception
        // reaches the test.
        recorderSeen = Manager().GetRecorder();
        busySeen = QBusyState::IsBusy();
        NUndoList::GetGlobal().Push(std::make_unique<NoteUndo>(&command));
        throw std::runtime_error("disk full");
    };
    EXPECT_THROW(Manager().RunCommand(30800), std::runtime_error);
    EXPECT_EQ(recorderSeen, &command);
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(Manager().GetRecorder(), nullptr);
    EXPECT_FALSE(QBusyState::IsBusy());
    // One wait cursor shown and one restored: the busy section must be balanced on the way out
    // through the exception too.
    EXPECT_EQ(display.shown, 1);
    EXPECT_EQ(display.restored, 1);
    // A record pushed before the exception stays on the list; the failed run does not take it
    // back.
    EXPECT_EQ(NUndoList::GetGlobal().GetUndoStack().GetCount(), 1);
}
} // namespace
