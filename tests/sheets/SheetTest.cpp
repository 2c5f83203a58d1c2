/*
 * Checks sheets by their getters, by listeners that log what the sheet's notifiers tell, and by a
 * text layout such as "B0 C0 A0" built from the panes' names. The SheetWorld fixture opens three
 * runs and names each pane after its stack and its order of adding. Much of a sheet's work is put
 * off to delayed callbacks, so tests that depend on time install a DrivenClock before they make
 * the sheet, then advance it until the callbacks are due. Clocks, dialog answers, hosts and makers
 * are installed globally, and the replaced one is put back by a destructor or at the end of the
 * test.
 */
#include "sheets/Sheet.h"

#include "base/NModificationNotifier.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTaskDialogPresenter.h"
#include "command/NUndoList.h"
#include "display/SelectionsUndo.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlayManager.h"
#include "display/WarpingManager.h"
#include "msrun/GelObjects.h"
#include "msrun/Isotope.h"
#include "msrun/SelectableAnnotation.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "project/SelectionPresenter.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/SheetSelectionsUndo.h"
#include "sheets/SheetsCommandHost.h"
#include "ui/DragAndDrop.h"
#include "ui/QClock.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/NGridPane.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include "LinearWarp.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Sheets over panes of small MS image files: naming, stacks and panes, the display reference,
// closing (the last pane takes the sheet along, a refusal keeps everything, files changed on
// the disk are not written over), transparent blink on a driven clock, the synchronisation
// pass and bringing panes and stacks into view.
namespace
{
/// The clock of the delayed callbacks, moved by the test.
class DrivenClock : public QClock
{
public:
    // Install returns the clock it replaces, which the destructor puts back.
    DrivenClock() : m_previous(Install(this)) {}
    // A copy would put the previous clock back when destroyed, while the original is still in use.
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;
    ~DrivenClock() override { (void)Install(m_previous); }

    TimePoint Now() override { return m_now; }
    /// Moves on by seconds and runs the callbacks then due.
    void Advance(double seconds)
    {
        // The time moves before FireDue, so a callback that reads Now sees the new time.
        m_now += std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::duration<double>(seconds));
        QDelayedCallbackManager::Get().FireDue();
    }

private:
    // Changes only in Advance, so results do not depend on how fast the test runs.
    TimePoint m_now{std::chrono::hours(1000)};
    QClock* m_previous;
};

/// Answers every question with the button at a fixed place (-1: closes the box) and keeps
/// the main texts asked.
class ScriptedAnswers : public NTaskDialogPresenter
{
public:
    explicit ScriptedAnswers(int button) : m_button(button), m_previous(Install(this))
    {
        // Drops answers the dialog manager has kept, so the number of questions counted does not
        // depend on earlier boxes.
        NPopUpDialogManager::Get().ClearAnswers();
    }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;
    ~ScriptedAnswers() override { (void)Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        // Stored before the answer is worked out, so a box that is closed without an answer counts
        // as a question too.
        asked.emplace_back(dialog.mainText.GetText());
        // The button is counted from 0: 1 gives kFirstButton + 1, and -1 gives kClosed.
        return m_button < 0 ? kClosed : kFirstButton + m_button;
    }

    std::vector<std::string> asked;

private:
    int m_button;
    NTaskDialogPresenter* m_previous;
};

/// Records the kinds a notifier told, and whether its object went.
class KindLog : public NModificationNotifier::Listener
{
public:
    explicit KindLog(NModificationNotifier::Object& object) : Listener(&object) {}
    void OnNotifyKind(int kind) override { kinds.push_back(kind); }
    // The object is already detached when its end is told, so a null object is the sign that it
    // went.
    void OnNotify() override { gone = GetObject() == nullptr; }

    std::vector<int> kinds;
    bool gone = false;
};

/// A close check that refuses.
class Refusal : public NModificationNotifier::Listener
{
public:
    explicit Refusal(NModificationNotifier::Object& object) : Listener(&object) {}
    // One such listener on a pane's close notifier is enough to make CanClose and Close of the
    // whole sheet fail.
    bool Agrees() override { return false; }
};

class SheetWorld : public ::testing::Test
{
protected:
    SheetWorld()
    {
        GelPane::InstallFactory();
        // Runs what earlier tests left pending and then removes the rest, so the blink test can
        // expect a callback count of 0.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        for (const char* name : {"a", "b", "c"})
        {
            const std::string path = m_folder / (std::string(name) + ".ims");
            WriteIms(path, 16, 12);
            m_gels[name] = OpenRun(path);
        }
    }
    ~SheetWorld() override
    {
        // The dual color test leaves its local preferences set, so the pointer is dropped here
        // before another test makes a sheet.
        Sheet::SetUserPreferences(nullptr);
        QDelayedCallbackManager::Get().DeleteAll();
    }

    /// A sheet holding panes given as "stack:run" (runs a, b, c), the panes named in order.
    Sheet* MakeSheet(const std::vector<std::string>& panes, const char* name = "Runs")
    {
        // The caller owns the sheet until a successful close destroys it. Tests that expect a
        // close therefore keep a plain pointer, the others a unique_ptr.
        Sheet* sheet = NewSheetOfKind(nullptr, NStr(name), Sheet::kRawDataSheet);
        for (const std::string& entry : panes)
        {
            const std::string stack = entry.substr(0, entry.find(':'));
            GelPane* pane = sheet->AddPane(*m_gels[entry.substr(entry.find(':') + 1)],
                                           NStr(stack.c_str()), 0);
            // The count goes by the exact spelling of the stack name: "A:a", "a:c" give A0 and a0
            // although both panes share a stack. It runs on across sheets, so a test that wants a
            // second sheet to start at 0 clears m_count first.
            m_names[pane] = stack + std::to_string(m_count[stack]++);
        }
        return sheet;
    }

    /// The names of the panes of the sheet in grid order, stacks separated by blanks.
    std::string Layout(const Sheet& sheet)
    {
        std::string out;
        NDynamicArray<GelStackPane*> stacks;
        sheet.GetStacks(stacks);
        for (int s = 0; s < stacks.GetCount(); ++s)
        {
            // The blank is written once there is text before it, so an empty stack at the end
            // shows as a trailing blank, "A0 C0 ", while an empty first stack leaves no trace.
            if (!out.empty())
                out += ' ';
            // A pane that was not named reads as an empty string, because looking it up adds an
            // empty entry.
            for (int i = 0; i < stacks[s]->GetPaneCount(); ++i)
                out += m_names[stacks[s]->GetPaneAt(i)];
        }
        return out;
    }

    // Looks through the live panes of the given sheet, so two sheets may both have an A0 and names
    // left by deleted panes are not found. Returns null when no pane has the name.
    GelPane* Pane(const Sheet& sheet, const std::string& name)
    {
        NDynamicArray<GelPane*> panes;
        sheet.GetAllPanes(panes);
        for (int i = 0; i < panes.GetCount(); ++i)
            if (m_names[panes[i]] == name)
                return panes[i];
        return nullptr;
    }

    std::string PathOf(const char* run) { return m_folder / (std::string(run) + ".ims"); }

    IdlePump m_pump;
    TempFolder m_folder;
    // Keeps the runs alive after their panes have closed, so tests can still ask a run for its
    // panes and its modified state.
    std::map<std::string, Ptr<Gel>> m_gels;
    // Keyed by address and not cleaned up when a pane is deleted; a new pane at the same address
    // overwrites the entry.
    std::map<const GelPane*, std::string> m_names;
    std::map<std::string, int> m_count;
};

/// The open sheets' base names and numbers, for the naming table.
using OpenSheets = std::vector<std::pair<std::string, int>>;

// Gives one more than the highest number in use for exactly this base, or 0 when no open sheet has
// it. With "Runs" open as 0 and 1 the result is 2, and "runs" does not count as "Runs".
int NextNumber(const NBaseString& base, void* data)
{
    int next = 0;
    for (const auto& [name, number] : *static_cast<OpenSheets*>(data))
        if (name == base.GetText())
            next = std::max(next, number + 1);
    return next;
}

NFilePath FilePath(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    return file;
}

// A file that cannot be opened gives an empty string, so a deleted file can be compared before and
// after without a special case.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(SheetNames, NumbersFollowTheOpenSheets)
{
    // A trailing "(n)" is split off as the wished number, which stands unless the next free number
    // is higher: "Runs (7)" stays 7 beside "Runs " 6 but becomes 8 beside "Runs " 7. The base
    // keeps the blank before the parenthesis, so "Runs " and "Runs" are counted apart. Number 0 is
    // not written, so "Runs(0)" becomes "Runs", and parentheses without a number or not at the end
    // belong to the base.
    const struct
    {
        const char* name;
        OpenSheets open;
        const char* title;
        const char* base;
        int number;
    } cases[] = {
        {"Runs", {}, "Runs", "Runs", 0},
        {"Runs", {{"Runs", 0}}, "Runs(1)", "Runs", 1},
        {"Runs", {{"Runs", 0}, {"Runs", 1}}, "Runs(2)", "Runs", 2},
        {"Runs", {{"runs", 0}}, "Runs", "Runs", 0},
        {"Runs (7)", {}, "Runs (7)", "Runs ", 7},
        {"Runs (7)", {{"Runs ", 6}}, "Runs (7)", "Runs ", 7},
        {"Runs (7)", {{"Runs ", 7}}, "Runs (8)", "Runs ", 8},
        {"Runs (7)", {{"Runs", 9}}, "Runs (7)", "Runs ", 7},
        {"Runs (1)", {{"Runs ", 1}}, "Runs (2)", "Runs ", 2},
        {"Runs(0)", {}, "Runs", "Runs", 0},
        {"Runs(x)", {{"Runs", 0}}, "Runs(x)", "Runs(x)", 0},
        {"Runs (3) old", {}, "Runs (3) old", "Runs (3) old", 0},
        {"(4)", {{"", 4}}, "(5)", "", 5},
        {"", {}, "", "", 0},
    };
    // Taken by value because the callback's data is a plain void pointer, which the const table
    // entry could not be passed as.
    for (auto c : cases)
    {
        const SheetTitle title = MakeUniqueSheetTitle(NStr(c.name), &NextNumber, &c.open);
        EXPECT_STREQ(title.title.GetText(), c.title) << c.name;
        EXPECT_STREQ(title.base.GetText(), c.base) << c.name;
        EXPECT_EQ(title.number, c.number) << c.name;
    }
}

TEST(SheetDualColor, PairsGiveTheReferenceAndTheOthersTheirCodes)
{
    // The first column is the reference, the second the other panes. Pairs come in mirrored twos:
    // 1 gives 2 and 5, and 2 gives 5 and 2. Pair 0 and pair 7, which is past the last one, both
    // give 0.
    const int codes[][2] = {{0, 0}, {2, 5}, {5, 2}, {3, 4}, {4, 3}, {1, 6}, {6, 1}, {0, 0}};
    for (int pair = 0; pair <= 7; ++pair)
    {
        EXPECT_EQ(Sheet::DualColorCode(pair, true), codes[pair][0]) << pair;
        EXPECT_EQ(Sheet::DualColorCode(pair, false), codes[pair][1]) << pair;
    }
}

TEST_F(SheetWorld, KindsMakeTheirSheets)
{
    // Kind 3 ignores the given name and takes its own title. Numbers outside 0 to 3 give a null
    // sheet instead of falling back to another kind.
    const struct
    {
        int kind;
        bool made;
        const char* title;
        bool matchSet;
        bool classes;
    } cases[] = {{0, true, "Runs", false, false},      {1, true, "Runs", true, false},
                 {2, true, "Runs", true, true},        {3, true, "Image Pool", false, false},
                 {4, false, "", false, false},         {-1, false, "", false, false}};
    for (const auto& c : cases)
    {
        std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), c.kind));
        EXPECT_EQ(sheet != nullptr, c.made) << c.kind;
        if (sheet == nullptr)
            continue;
        EXPECT_EQ(sheet->GetKind(), c.kind);
        EXPECT_STREQ(sheet->GetTitle().GetText(), c.title);
        EXPECT_EQ(sheet->ShowsMatchSet(), c.matchSet) << c.kind;
        EXPECT_EQ(sheet->ShowsClasses(), c.classes) << c.kind;
        // Unbound, no sheet has a match table or a node.
        EXPECT_EQ(sheet->GetMatchSet(), nullptr);
        EXPECT_EQ(sheet->GetPopulation(), nullptr);
    }
}

TEST_F(SheetWorld, PanesGoIntoStacksByNameAndTheFirstStackSetsTheLayout)
{
    for (bool inverted : {false, true})
    {
        ApplicationPreferences application;
        NUserPreferences preferences(application);
        preferences.lcms.axisInverted = inverted;
        // Set before the sheet is made, because the stacks take their direction from the axis
        // preference when they are added.
        Sheet::SetUserPreferences(&preferences);
        std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b", "a:c", "C:a"}));
        EXPECT_EQ(Layout(*sheet), "A0a0 B0 C0") << "stack names are compared ignoring case";
        EXPECT_EQ(sheet->GetGridSize(), inverted ? QPoint(0, 1) : QPoint(1, 0));
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        for (int i = 0; i < stacks.GetCount(); ++i)
            EXPECT_EQ(stacks[i]->GetLayout(), inverted ? QPoint(0, 1) : QPoint(1, 0));
        EXPECT_EQ(sheet->FindStackByName(NStr("c")), stacks[2]);

        NDynamicArray<Gel*> gels;
        sheet->GetAllGels(gels);
        // Four panes but three runs: run a is shown in stacks A and C and is listed once, at its
        // first pane. The order a, c, b follows the layout "A0a0 B0 C0".
        ASSERT_EQ(gels.GetCount(), 3);
        EXPECT_EQ(gels[0], m_gels["a"].Get());
        EXPECT_EQ(gels[1], m_gels["c"].Get());
        EXPECT_EQ(gels[2], m_gels["b"].Get());
        NDynamicArray<GelPane*> panes;
        sheet->FindPanesOfFile(FilePath(PathOf("a")), panes);
        EXPECT_EQ(panes.GetCount(), 2);
        EXPECT_EQ(sheet->FindPaneOfGel(*m_gels["b"]), Pane(*sheet, "B0"));
        // The preferences end with this turn of the loop, so Sheet must not keep pointing to them.
        Sheet::SetUserPreferences(nullptr);
        m_count.clear();
    }
}

TEST_F(SheetWorld, AStackThatGoesLeavesTheSheetsList)
{
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b", "C:c"}));
    sheet->SetGridSize(1, 1);
    // The move below goes through the grid and puts the first stack behind the other two, while
    // the sheet still remembers the order of adding and can restore it.
    NGridPane& grid = sheet->GetStackGrid();
    (void)grid.MoveCell(0, 2, true);
    EXPECT_EQ(Layout(*sheet), "B0 C0 A0");
    sheet->RestoreStackOrder();
    EXPECT_EQ(Layout(*sheet), "A0 B0 C0");

    (void)grid.DeleteCell(1);
    // The cell was deleted through the grid, not the sheet. The sheet has to drop the stack from
    // its own list too, or a search by name or a restored order would reach a destroyed stack.
    EXPECT_EQ(sheet->FindStackByName(NStr("B")), nullptr);
    EXPECT_EQ(Layout(*sheet), "A0 C0");
    sheet->RestoreStackOrder();
    EXPECT_EQ(Layout(*sheet), "A0 C0");
    GelStackPane& b = sheet->AddStack(NStr("B"), 0);
    EXPECT_EQ(sheet->FindStackByName(NStr("b")), &b);
    // The new stack B does not get its old place back but goes to the end, and being empty it
    // shows as the trailing blank.
    EXPECT_EQ(Layout(*sheet), "A0 C0 ");

    // Grid counts from dialogs, scripts or files are clamped before they multiply.
    sheet->SetGridSize(2147483647, -2147483647);
    // Both counts are held within 0 to 100, so the largest int becomes 100 and a negative number
    // 0.
    EXPECT_EQ(sheet->GetGridSize(), QPoint(100, 0));
    sheet->SetGridSize(-1, 101);
    sheet->ReapplyGridSize();
    EXPECT_EQ(sheet->GetGridSize(), QPoint(0, 100));
}

TEST_F(SheetWorld, TheReferenceChangesOnceAndIsChosenAgainWhenItLeaves)
{
    DrivenClock clock;
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "A:b", "B:c"}));
    KindLog reference(sheet->GetNotifier(Sheet::kReferenceChannel));
    GelPane* b = Pane(*sheet, "A1");
    sheet->SetReference(b);
    sheet->SetReference(b);
    // Both calls fall within one sync delay, and the listener is told a single time.
    clock.Advance(Sheet::kSyncDelay);
    EXPECT_EQ(reference.kinds, std::vector<int>{Sheet::kReferenceChannel});
    EXPECT_EQ(b->GetDisplayReference(), b);
    EXPECT_EQ(b->GetStateColor(false), GelPane::kReferenceColor);

    // The reference leaving its stack makes the sheet take its first pane.
    delete b;
    EXPECT_EQ(sheet->GetReference(), Pane(*sheet, "A0"));
    // Also when it was the last pane of its stack.
    sheet->SetReference(Pane(*sheet, "B0"));
    delete Pane(*sheet, "B0");
    // Stack B is empty by now, so the new reference has to come from another stack.
    EXPECT_EQ(sheet->GetReference(), Pane(*sheet, "A0"));
    delete Pane(*sheet, "A0");
    // With no pane left the reference is null. Deleting panes directly leaves the empty sheet
    // alive, unlike closing them.
    EXPECT_EQ(sheet->GetReference(), nullptr);
}

TEST_F(SheetWorld, DualColorCodesFollowThePreferenceAndTheReference)
{
    ApplicationPreferences application;
    NUserPreferences preferences(application);
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "A:b", "B:c"}));
    // Pair 7 lies past the last pair and clears the codes that pair 6 has set, so the order of the
    // rows matters.
    const struct
    {
        int pair;
        int reference;
        int other;
    } cases[] = {{3, 3, 4}, {6, 6, 1}, {7, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        preferences.dualColor = c.pair;
        Sheet::SetUserPreferences(&preferences);
        sheet->SetReference(Pane(*sheet, "B0"));
        // Changing the preference does not reach the panes by itself, so the codes are updated by
        // hand here. A new reference, set below, brings them up to date without this call.
        sheet->UpdateDualColorCodes(false);
        EXPECT_EQ(Pane(*sheet, "B0")->GetDualColorKind(), c.reference) << c.pair;
        EXPECT_EQ(Pane(*sheet, "A0")->GetDualColorKind(), c.other) << c.pair;
        EXPECT_EQ(Pane(*sheet, "A1")->GetDualColorKind(), c.other) << c.pair;
        sheet->SetReference(Pane(*sheet, "A0"));
        EXPECT_EQ(Pane(*sheet, "A0")->GetDualColorKind(), c.reference) << "a new reference";
    }
}

TEST_F(SheetWorld, BlinkAdvancesByElapsedTimeAndEndsOpaque)
{
    DrivenClock clock;
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b"}));
    sheet->SetTransparentBlink(true);
    // Period 1 s: ticks every 0.04 s, 10 phase units a tick, 250 a second.
    const struct
    {
        double seconds;
        int phase;
        // A value of -1 means the alpha is not checked after this step.
        int alpha;
    } steps[] = {{0.039, 0, -1}, {0.001, 10, 10}, {0.04, 20, 20},   {0.2, 70, 70},
                 {0.92, 300, 210}, {0.84, 0, 0},   {2.04, 0, 0},     {0.5, 125, 125}};
    // The phase grows with elapsed time and starts again at 510. From 70, 0.92 s adds 230 and
    // gives 300; alpha rises to 255 and falls again, so it is 510 - 300 = 210. Another 0.84 s adds
    // 210 and reaches 510, which is 0. A late callback of 0.5 s adds 125, more than twelve whole
    // ticks would give.
    for (const auto& step : steps)
    {
        clock.Advance(step.seconds);
        EXPECT_EQ(sheet->GetBlinkPhase(), step.phase) << "after " << step.seconds;
        if (step.alpha >= 0)
        {
            EXPECT_EQ(Pane(*sheet, "B0")->GetBlinkAlpha(), step.alpha);
        }
    }
    sheet->SetTransparentBlink(false);
    EXPECT_EQ(Pane(*sheet, "A0")->GetBlinkAlpha(), 255);
    EXPECT_EQ(Pane(*sheet, "B0")->GetBlinkAlpha(), 255);
    // A tick may still have been waiting when blinking ended. Once its time has passed it must not
    // have scheduled another.
    clock.Advance(0.04);
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
}

TEST_F(SheetWorld, RaisedChannelsNotifyOnceInOrderAfterATenthOfASecond)
{
    DrivenClock clock;
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a"}));
    // Making the sheet raises channels as well. They are let through before the logs are attached,
    // so the logs start empty.
    clock.Advance(Sheet::kSyncDelay);
    std::vector<std::unique_ptr<KindLog>> logs;
    for (int channel = 0; channel < Sheet::kChannelCount; ++channel)
        logs.push_back(std::make_unique<KindLog>(sheet->GetNotifier(channel)));
    sheet->RaiseChannel(Sheet::kPanesChannel);
    sheet->NotifySelectionChanged();
    clock.Advance(0.05);
    // Raising the channel again does not restart the delay. It still ends 0.1 s after the first
    // raise: 0.05 + 0.049 is too early, and 0.001 more is enough.
    sheet->RaiseChannel(Sheet::kPanesChannel);
    clock.Advance(0.049);
    for (const auto& log : logs)
        EXPECT_TRUE(log->kinds.empty());
    clock.Advance(0.001);
    // The panes channel was raised twice but is told once; the log at 3 holds the selection
    // change, and channel 1, which was not raised, stays silent.
    EXPECT_EQ(logs[0]->kinds, std::vector<int>{0});
    EXPECT_TRUE(logs[1]->kinds.empty());
    EXPECT_EQ(logs[3]->kinds, std::vector<int>{3});
    clock.Advance(1);
    EXPECT_EQ(logs[3]->kinds.size(), 1u);
}

TEST_F(SheetWorld, ClosingPanesTakesTheReferenceLastAndTheLastPaneTakesTheSheet)
{
    DrivenClock clock;
    Sheet* sheet = MakeSheet({"A:a", "A:b", "B:c"});
    KindLog panes(sheet->GetNotifier(Sheet::kPanesChannel));
    clock.Advance(Sheet::kSyncDelay);
    // Removes the notification that came from adding the panes, so that what follows belongs to
    // the closing.
    panes.kinds.clear();
    sheet->SetReference(Pane(*sheet, "A1"));
    NDynamicArray<GelPane*> closing;
    (void)closing.Add(Pane(*sheet, "A0"));
    (void)closing.Add(Pane(*sheet, "A1"));
    EXPECT_TRUE(sheet->ClosePanes(closing));
    EXPECT_EQ(closing.GetCount(), 0) << "closed panes leave the given list";
    EXPECT_EQ(Layout(*sheet), "B0") << "the emptied stack went with its last pane";
    // B0 is still open but is not taken as the new reference, unlike when the reference pane is
    // simply deleted.
    EXPECT_EQ(sheet->GetReference(), nullptr);
    EXPECT_EQ(m_gels["a"]->GetPanes().GetCount(), 0);
    clock.Advance(Sheet::kSyncDelay);
    // Two closed panes and a vanished stack make one notification.
    EXPECT_EQ(panes.kinds, std::vector<int>{Sheet::kPanesChannel});

    // The last pane takes the sheet along.
    EXPECT_TRUE(sheet->ClosePanesOfFile(FilePath(PathOf("c"))));
    // The sheet has destroyed itself, so from here on its pointer must not be used; the log and
    // the runs tell the outcome.
    EXPECT_TRUE(panes.gone);
    EXPECT_EQ(m_gels["c"]->GetPanes().GetCount(), 0);

    // So does closing an empty sheet.
    Sheet* empty = MakeSheet({});
    KindLog emptyLog(empty->GetNotifier(0));
    EXPECT_TRUE(empty->Close());
    EXPECT_TRUE(emptyLog.gone);
}

TEST_F(SheetWorld, ARefusingPaneKeepsTheWholeSheetOpen)
{
    Sheet* first = MakeSheet({"A:a", "A:b"});
    m_count.clear();
    std::unique_ptr<Sheet> second(MakeSheet({"A:c", "B:a"}));
    // Declared after the sheet, so it is destroyed first, while the pane it listens to still
    // exists.
    Refusal refusal(Pane(*second, "B0")->GetCloseNotifier());

    // The check pass of closing every sheet: the second refuses, so none is closed.
    NDynamicArray<GelPane*> all;
    NDynamicArray<GelPane*> agreed;
    first->GetAllPanes(all);
    EXPECT_TRUE(first->CanClose(all, agreed));
    second->GetAllPanes(all);
    EXPECT_FALSE(second->CanClose(all, agreed));
    // Both panes of the first sheet agreed as well, so a count of 1 shows that CanClose fills the
    // list afresh. The one pane is A0 of the second sheet.
    EXPECT_EQ(agreed.GetCount(), 1) << "the panes that agree are told";
    EXPECT_FALSE(second->Close());
    EXPECT_EQ(Layout(*second), "A0 B0");

    // The panes that agreed close, the sheet stays; a pane of another sheet is left alone.
    m_gels["c"]->SetAnnotationsModified();
    GelPane* foreign = Pane(*first, "A0");
    (void)agreed.Add(foreign);
    // The list now mixes A0 of this sheet with a pane of the first. The sheet closes and removes
    // its own and leaves the other in the list, which is why one entry remains.
    EXPECT_TRUE(second->ClosePanes(agreed));
    EXPECT_EQ(Layout(*second), "B0");
    EXPECT_EQ(agreed.GetCount(), 1);
    EXPECT_EQ(Pane(*first, "A0"), foreign);
    // The file on the disk had not changed, so the run could be written without a question.
    EXPECT_FALSE(m_gels["c"]->IsModified()) << "saved before its pane closed";
    EXPECT_TRUE(first->Close());
}

TEST_F(SheetWorld, AModifiedRunIsNotWrittenOverAFileChangedOnTheDisk)
{
    namespace fs = std::filesystem;
    // The answer given, whether the sheet closes, whether the MS-Run was written.
    const struct
    {
        const char* change; // "", "touch" or "delete"
        int button;         // -1 closes the box
        bool closed;
        bool written;
        std::size_t questions;
    } cases[] = {{"", 0, true, true, 0},         {"touch", 0, true, true, 1},
                 {"touch", 1, true, false, 1},   {"touch", -1, false, false, 1},
                 {"delete", 0, true, false, 1},  {"delete", 1, false, false, 1},
                 {"delete", -1, false, false, 1}};
    // The same button means different things in the two questions. For a changed file, button 0
    // writes over it and button 1 closes without writing. For a deleted file, button 0 closes
    // without writing and button 1 keeps the sheet open. Closing the box keeps the sheet open in
    // both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.change) + " answered " + std::to_string(c.button));
        const std::string path = PathOf("a");
        // Written and opened anew each time, because the case before may have changed or deleted
        // the file.
        WriteIms(path, 16, 12);
        Ptr<Gel> gel = OpenRun(path);
        // MakeSheet looks runs up in m_gels, so the newly opened run has to replace the old one
        // there.
        m_gels["a"] = gel;
        Sheet* sheet = MakeSheet({"A:a"});
        KindLog log(sheet->GetNotifier(0));
        gel->SetAnnotationsModified();
        if (std::string(c.change) == "touch")
            fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
        else if (std::string(c.change) == "delete")
            fs::remove(path);
        // Read after the outside change, so a later difference can only come from closing the
        // sheet.
        const std::string before = FileBytes(path);

        ScriptedAnswers answers(c.button);
        EXPECT_EQ(sheet->Close(), c.closed);
        EXPECT_EQ(answers.asked.size(), c.questions);
        EXPECT_EQ(log.gone, c.closed);
        EXPECT_EQ(fs::exists(path), std::string(c.change) != "delete")
            << "nothing is written at a deleted file's path";
        EXPECT_EQ(FileBytes(path) != before, c.written);
        // Closing without writing does not clear the modified mark, so the run still knows its
        // changes are not on the disk.
        EXPECT_EQ(gel->IsModified(), !c.written);
        if (!c.closed)
        {
            EXPECT_EQ(Layout(*sheet), "A0");
            // A sheet that refused to close still belongs to the test; one that closed has already
            // destroyed itself.
            delete sheet;
        }
        m_count.clear();
    }
}

TEST_F(SheetWorld, PanesDroppedOnTheirStackAreShownFirstInTheSheet)
{
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "A:b", "A:c", "A:a", "A:b"}));
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    GelStackPane& stack = *stacks[0];
    stack.SetLayout(1, 1);
    stack.RestoreOrder();
    EXPECT_EQ(Layout(*sheet), "A0A1A2A3A4");
    auto drag = std::make_unique<DragAndDrop::Objects>(nullptr, 0);
    drag->Add(static_cast<NVisualObject*>(Pane(*sheet, "A3")), GelGridCell::kDragSelectedPanes);
    ASSERT_EQ(stack.GetDropTarget(*drag, QPoint(5, 5)), &stack);
    stack.Drop(*drag, QPoint(5, 5));
    // The stack is turned, not reordered: A3 comes to the front, A4 follows it and the others wrap
    // round. Moving the one pane would have given A3A0A1A2A4.
    EXPECT_EQ(Layout(*sheet), "A3A4A0A1A2");
}

TEST_F(SheetWorld, ShowingPanesRotatesTheirStacksAndTheSheetGrid)
{
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b", "C:c", "D:a", "D:b", "D:c"}));
    sheet->SetGridSize(1, 1);
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    stacks[3]->SetLayout(1, 1);
    stacks[3]->RestoreOrder();
    // The sheet needs a size and its pending layout done before panes can be brought into view.
    sheet->SetSize(QPoint(300, 200));
    RunDelayedCallbacks();
    EXPECT_EQ(Layout(*sheet), "A0 B0 C0 D0D1D2");
    ShowPaneInStack(*Pane(*sheet, "D2"));
    // Two turns happen: stack D turns until D2 is in front, then the sheet's grid turns until D is
    // the first stack.
    EXPECT_EQ(Layout(*sheet), "D2D0D1 A0 B0 C0");

    // Between stacks as far in each direction, the one given last.
    sheet->RestoreStackOrder();
    stacks[3]->RestoreOrder();
    NDynamicArray<GelStackPane*> shown;
    (void)shown.Add(stacks[3]);
    (void)shown.Add(stacks[1]);
    (void)shown.Add(stacks[2]);
    // With A in front, B is one step forward, D one step back and C two steps away. B stands after
    // D in the list, so the grid turns forward to B.
    ShowStacksInSheets(shown);
    EXPECT_EQ(Layout(*sheet), "B0 C0 D0D1D2 A0");
}

TEST_F(SheetWorld, SelectionRecordsCoverEveryPaneOfTheSheetInOneBatch)
{
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "A:b", "B:c"}));
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    // Without a sheet both functions return quietly and leave the panes' histories alone.
    PushSelectionsUndosOfSheet(nullptr, nullptr, false);
    PushSelectionsUndoOfSheet(nullptr, nullptr, true, false);
    for (int i = 0; i < panes.GetCount(); ++i)
        EXPECT_EQ(panes[i]->GetUndoList().GetUndoStack().GetCount(), 0) << "no sheet, no record";

    // Here every pane gets a record although nothing is selected.
    PushSelectionsUndosOfSheet(sheet.get(), nullptr, true);
    for (int i = 0; i < panes.GetCount(); ++i)
        EXPECT_EQ(panes[i]->GetUndoList().GetUndoStack().GetCount(), 1) << i;

    // Nothing is selected: only a forced push records, all in one new batch.
    PushSelectionsUndoOfSheet(sheet.get(), nullptr, false, false);
    for (int i = 0; i < panes.GetCount(); ++i)
        EXPECT_EQ(panes[i]->GetUndoList().GetUndoStack().GetCount(), 1) << i;
    // Read just before the forced push. A single step up for three records shows that they share
    // one batch and so are undone together.
    const int batch = NUndoList::GetBatchNumber();
    PushSelectionsUndoOfSheet(sheet.get(), nullptr, true, false);
    EXPECT_EQ(NUndoList::GetBatchNumber(), batch + 1);
    for (int i = 0; i < panes.GetCount(); ++i)
        EXPECT_EQ(panes[i]->GetUndoList().GetLast()->GetBatch(), batch + 1) << i;
}

namespace
{
/// Picks a row (-1: cancels) and keeps what it was offered.
class RowPicker : public SelectionPresenter
{
public:
    explicit RowPicker(int row) : m_row(row), m_previous(Install(this)) {}
    RowPicker(const RowPicker&) = delete;
    RowPicker& operator=(const RowPicker&) = delete;
    ~RowPicker() override { (void)Install(m_previous); }

    bool SelectOne(const NBaseString& title, const NBaseString& message,
                   const NStringArray& texts, int selected, int& chosen) override
    {
        // Joins title, message and rows into one text, so one comparison covers wording and order.
        offered = std::string(title.GetText()) + " / " + message.GetText() + ":";
        for (int i = 0; i < texts.GetCount(); ++i)
            offered += std::string(" ") + texts[i]->GetText();
        preselected = selected;
        // Also set to -1 when cancelling, so the caller has to go by the return value and not by
        // the row.
        chosen = m_row;
        return m_row >= 0;
    }

    std::string offered;
    // Neither a row nor the -1 used for cancelling, so a picker that was not asked can be
    // recognised.
    int preselected = -2;

private:
    int m_row;
    SelectionPresenter* m_previous;
};
} // namespace

TEST_F(SheetWorld, TheUserChoosesTheReferenceAmongTheRunsOfThePanes)
{
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:c", "B:b"}));
    // Pane B0 shows run c, the second in the offered order a, c, b, and is therefore preselected
    // as row 1.
    sheet->SetReference(Pane(*sheet, "B0"));
    {
        // The inner scope puts the earlier presenter back before the next picker installs itself.
        RowPicker cancel(-1);
        EXPECT_FALSE(sheet->ChooseReference());
        EXPECT_EQ(cancel.offered, "Set Reference / Select a display reference: a c b");
        EXPECT_EQ(cancel.preselected, 1);
        EXPECT_EQ(sheet->GetReference(), Pane(*sheet, "B0"));
    }
    RowPicker third(2);
    EXPECT_TRUE(sheet->ChooseReference());
    // Row 2 is run b, and the reference becomes the pane showing that run.
    EXPECT_EQ(sheet->GetReference(), Pane(*sheet, "B1"));
}

/// An annotation of a run known by its index, as object lists see annotations.
class NoteOfRun : public SelectableAnnotation
{
public:
    NoteOfRun(Gel& gel, int index) : m_gel(gel), m_index(index) {}
    int GetIndex() const override { return m_index; }
    Gel* GetGel() const override { return &m_gel; }
    // The index alone gives the place: index 7 covers 7 to 8 both ways.
    QRect GetRect() const override { return QRect(m_index, m_index, m_index + 1, m_index + 1); }
    void SetOverlaysState(const NDynamicArray<GelPane*>&, int) override {}

private:
    Gel& m_gel;
    int m_index;
};

/// Peaks at (2 + 4 k, 3) added to gel.
std::vector<BaseSpot*> AddPeaksTo(Gel& gel, int count)
{
    NDynamicArray<BaseSpot*> spots;
    for (int k = 0; k < count; ++k)
    {
        auto* peak = new Isotope();
        // For k = 1 the peak sits at (6, 3) in a box from 5 to 7. The box before it ends at 3, so
        // neighbouring peaks do not overlap.
        peak->SetPositionAndBox(QPoint(2 + 4 * k, 3), QRect(1 + 4 * k, 2, 3 + 4 * k, 4));
        (void)spots.Add(peak);
    }
    // The run takes the peaks over, so the tests do not delete them; the pointers returned serve
    // to pick them out.
    EXPECT_TRUE(gel.AddSpots(nullptr, spots, true, false));
    return std::vector<BaseSpot*>(spots.begin(), spots.end());
}

TEST_F(SheetWorld, CurrentObjectsAreTheFirstSelectedAndLeaveWithTheirRuns)
{
    DrivenClock clock;
    PaneGelHost peakHost;
    GelHost* previous = GelHost::Install(&peakHost);
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b"}));
    clock.Advance(Sheet::kSyncDelay);
    KindLog current(sheet->GetNotifier(Sheet::kCurrentObjectChannel));
    Gel& a = *m_gels["a"];
    Gel& b = *m_gels["b"];
    const std::vector<BaseSpot*> onA = AddPeaksTo(a, 1);
    const std::vector<BaseSpot*> onB = AddPeaksTo(b, 2);
    NoteOfRun note7(a, 7);
    NoteOfRun note9(b, 9);
    GelObjects selection;
    // The first entry's only peak is deleted while the list is kept: the next entry's first
    // peak becomes current.
    GelObjects::GelObject& first = selection.FindOrAddGel(a, -1);
    (void)first.AddAnnotation(note7, 1);
    (void)first.AddObject(*onA[0], 2);
    GelObjects::GelObject& second = selection.FindOrAddGel(b, -1);
    (void)second.AddObject(*onB[1], 3);
    (void)second.AddObject(*onB[0], 4);
    (void)second.AddAnnotation(note9, 5);
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(onA[0]);
    a.GetSpotsManager()->DeleteSpots(gone);

    sheet->UpdateCurrentObjects(selection);
    // The order of adding decides: onB[1] was added to its entry before onB[0]. The annotation is
    // found separately and comes from the first entry, whose peak is gone but whose note 7
    // remains.
    EXPECT_EQ(sheet->GetCurrentPeak(), (Sheet::CurrentObject{&b, onB[1]->GetId()}));
    EXPECT_EQ(sheet->GetCurrentAnnotation(), (Sheet::CurrentObject{&a, 7}));
    // The same selection again changes nothing and must not cause a second notification.
    sheet->UpdateCurrentObjects(selection);

    // Closing the panes of the peak's MS-Run drops it at once.
    NDynamicArray<GelPane*> closing;
    (void)closing.Add(Pane(*sheet, "B0"));
    EXPECT_TRUE(sheet->ClosePanes(closing));
    // Checked before the clock moves: the peak of the closed run must not stay current until the
    // next pass. The annotation belongs to run a, which is still shown, and is kept.
    EXPECT_EQ(sheet->GetCurrentPeak(), Sheet::CurrentObject());
    EXPECT_EQ(sheet->GetCurrentAnnotation(), (Sheet::CurrentObject{&a, 7}));

    // The pass takes the current objects from the panes, where nothing is selected; the
    // changes are told once.
    clock.Advance(Sheet::kSyncDelay);
    EXPECT_EQ(sheet->GetCurrentAnnotation(), Sheet::CurrentObject());
    EXPECT_EQ(current.kinds, std::vector<int>{Sheet::kCurrentObjectChannel});
    // The sheet goes first, while the host it worked with is still installed; peakHost is a local
    // and must not stay installed after the test.
    sheet.reset();
    (void)GelHost::Install(previous);
}

// The pass keeps the current peak while a pane still selects it, whatever else is selected;
// once it is no longer selected, the first selected peak of the panes takes its place.
TEST_F(SheetWorld, ThePassKeepsTheCurrentPeakWhileItIsSelected)
{
    struct Commands : SheetsCommandHost
    {
        int GetApplicationMode() override { return 1; }
    } commands;
    CommandHost* previousCommands = CommandHost::Install(&commands);
    DrivenClock clock;
    PaneGelHost peakHost;
    GelHost* previous = GelHost::Install(&peakHost);
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b"}));
    Gel& a = *m_gels["a"];
    Gel& b = *m_gels["b"];
    const std::vector<BaseSpot*> onA = AddPeaksTo(a, 2);
    const std::vector<BaseSpot*> onB = AddPeaksTo(b, 1);
    GelObjects shown;
    (void)shown.FindOrAddGel(a, -1).AddObject(*onA[0], -1);
    (void)shown.FindOrAddGel(a, -1).AddObject(*onA[1], -1);
    (void)shown.FindOrAddGel(b, -1).AddObject(*onB[0], -1);
    // Selects all three peaks in the panes, so there is more than one candidate for the current
    // peak.
    for (int i = 0; i < shown.GetCount(); ++i)
        (void)shown.GetEntry(i).SelectInSheet(*sheet);
    GelObjects chosen;
    (void)chosen.FindOrAddGel(b, -1).AddObject(*onB[0], -1);
    sheet->UpdateCurrentObjects(chosen);
    clock.Advance(Sheet::kSyncDelay);
    // Run a comes first among the panes, so a pass that simply took the first selected peak would
    // have moved away from run b.
    EXPECT_EQ(sheet->GetCurrentPeak(), (Sheet::CurrentObject{&b, onB[0]->GetId()}));

    GelObjects images;
    sheet->GetImageSelection(images);
    ASSERT_EQ(images.GetCount(), 2);
    EXPECT_EQ(&images.GetEntry(0).GetGel(), &a);

    Pane(*sheet, "B0")->GetSpotOverlays().UnselectAll();
    // Called directly instead of waiting for the delayed pass. Run b no longer has a selected
    // peak, so the choice falls to run a.
    sheet->SyncCurrentObjectsFromImages();
    EXPECT_EQ(sheet->GetCurrentPeak().gel, &a);
    NDynamicArray<BaseSpot*> selectedInA;
    Pane(*sheet, "A0")->GetSpotOverlays().GetSelectedPeaks(selectedInA);
    ASSERT_GT(selectedInA.GetCount(), 0);
    // Compared with the first peak the pane itself reports, since the test does not rely on the
    // order in which peaks were selected.
    EXPECT_EQ(sheet->GetCurrentPeak().id, selectedInA[0]->GetId());
    sheet.reset();
    (void)GelHost::Install(previous);
    (void)CommandHost::Install(previousCommands);
}

// A plot keeps its rows as an object list tagged with the row numbers: a selection across
// MS-Runs selects the rows it shares with that list, never a peak deleted meanwhile.
TEST_F(SheetWorld, APlotSelectsTheRowsItSharesWithASelection)
{
    PaneGelHost peakHost;
    GelHost* previous = GelHost::Install(&peakHost);
    Gel& a = *m_gels["a"];
    Gel& b = *m_gels["b"];
    const std::vector<BaseSpot*> onA = AddPeaksTo(a, 3);
    const std::vector<BaseSpot*> onB = AddPeaksTo(b, 2);
    GelObjects rows; // rows 0 .. 4: a0 a1 a2 b0 b1
    NSelectableObjectsContainer plot(nullptr, NSelectableObjectsContainer::kSquare, 9, 3, nullptr,
                                     nullptr);
    // The row serves both as the tag in the list and as the position in the plot, so positions can
    // be compared with rows directly.
    int row = 0;
    for (const auto& [gel, peaks] : {std::pair{&a, onA}, std::pair{&b, onB}})
        for (BaseSpot* peak : peaks)
        {
            (void)rows.FindOrAddGel(*gel, -1).AddObject(*peak, row);
            plot.AddObject(new NSelectableObject(row, QPoint(10 * row, 10)));
            ++row;
        }
    // Run b is entered before run a, the reverse of the plot's list, which shows which of the two
    // lists sets the order.
    GelObjects selection;
    (void)selection.FindOrAddGel(b, -1).AddObject(*onB[1], -1);
    (void)selection.FindOrAddGel(a, -1).AddObject(*onA[0], -1);
    (void)selection.FindOrAddGel(a, -1).AddObject(*onA[2], -1);
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(onA[2]);
    a.GetSpotsManager()->DeleteSpots(gone);

    // Holds the plot by reference, so each call reads the selection as it is at that moment.
    auto selected = [&plot]
    {
        std::vector<int> out;
        for (int i = 0; i < plot.GetCount(); ++i)
            if (plot.GetObject(i)->IsSelected())
                out.push_back(i);
        return out;
    };
    EXPECT_TRUE(plot.SelectObjectsOf(selection, rows));
    // a0 is row 0 and b1 is row 4. Row 2 is left out because its peak a2 was deleted after being
    // put into both lists.
    EXPECT_EQ(selected(), (std::vector<int>{0, 4}));
    EXPECT_EQ(plot.GetCurrent(), 0);
    // The rows come from the last MS-Run of the plot's list first.
    EXPECT_TRUE(plot.SetCurrentFrom(selection, rows));
    EXPECT_EQ(plot.GetCurrent(), 4);

    GelObjects elsewhere;
    (void)elsewhere.FindOrAddGel(*m_gels["c"], -1);
    EXPECT_FALSE(plot.SelectObjectsOf(elsewhere, rows));
    // With nothing in common the old selection is cleared, yet the current row stays where it was,
    // as checked below.
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(plot.SetCurrentFrom(elsewhere, rows));
    EXPECT_EQ(plot.GetCurrent(), 4);
    (void)GelHost::Install(previous);
}

// An object list selects its peaks in every pane of their MS-Run, the panes give them back as
// their selection, and the sheet's current peak is found among the MS-Run's peaks.
TEST_F(SheetWorld, ObjectListsSelectInThePanesOfTheirRuns)
{
    struct Commands : SheetsCommandHost
    {
        int GetApplicationMode() override { return 1; }
    } commands;
    CommandHost* previousCommands = CommandHost::Install(&commands);
    PaneGelHost peakHost;
    GelHost* previous = GelHost::Install(&peakHost);
    std::unique_ptr<Sheet> sheet(MakeSheet({"A:a", "B:b", "B:a"}));
    Gel& a = *m_gels["a"];
    NDynamicArray<BaseSpot*> peaks;
    for (int k = 0; k < 3; ++k)
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(QPoint(2 + 4 * k, 3), QRect(1 + 4 * k, 2, 3 + 4 * k, 4));
        (void)peaks.Add(peak);
    }
    ASSERT_TRUE(a.AddSpots(nullptr, peaks, true, false));

    GelObjects list;
    GelObjects::GelObject& entry = list.FindOrAddGel(a, -1);
    (void)entry.AddObject(*peaks[2], 1);
    (void)entry.AddObject(*peaks[0], 2);
    EXPECT_TRUE(entry.SelectInSheet(*sheet));
    // An entry without objects selects nothing and says so, even though the sheet has a pane of
    // that run.
    EXPECT_FALSE(list.FindOrAddGel(*m_gels["b"], -1).SelectInSheet(*sheet));

    GelObjects back;
    for (const char* name : {"A0", "B0", "B1"})
        back.AddSelectionOfPane(*Pane(*sheet, name));
    // Three panes but two runs: A0 and B1 both show run a and share one entry, in which the two
    // peaks are not counted twice. Run b gets an entry although nothing is selected in it.
    ASSERT_EQ(back.GetCount(), 2);
    NDynamicArray<BaseSpot*> held;
    back.Find(a)->GetPeaks(held, nullptr);
    EXPECT_EQ(held.GetCount(), 2);
    EXPECT_GE(held.IndexOf(peaks[0]), 0);
    EXPECT_GE(held.IndexOf(peaks[2]), 0);
    back.Find(*m_gels["b"])->GetPeaks(held, nullptr);
    EXPECT_EQ(held.GetCount(), 0);

    // Peak 1 is not selected in a pane, so finding it below shows that the current peak comes from
    // the sheet and not from the panes' selection.
    GelObjects selection;
    (void)selection.FindOrAddGel(a, -1).AddObject(*peaks[1], -1);
    sheet->UpdateCurrentObjects(selection);
    GelObjects current;
    current.AddCurrentObjectsOfSheet(*sheet);
    ASSERT_EQ(current.GetCount(), 1);
    current.GetEntry(0).GetPeaks(held, nullptr);
    EXPECT_EQ(std::vector<BaseSpot*>(held.begin(), held.end()), std::vector<BaseSpot*>{peaks[1]});
    sheet.reset();
    (void)GelHost::Install(previous);
    (void)CommandHost::Install(previousCommands);
}

TEST_F(SheetWorld, AMassStepChangeSchedulesOnePlotRefreshForTheNextIdlePass)
{
    // Static because the installed function is a plain pointer and its lambda cannot capture a
    // local. It is set back to 0 below in case the test runs again in the same process.
    static int refreshes = 0;
    refreshes = 0;
    const Sheet::MassStepRefresh previous =
        Sheet::InstallMassStepRefresh([](void*) { ++refreshes; });
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), 0));
    ASSERT_NE(sheet, nullptr);
    const double step = sheet->GetDisplayMassStep();
    const bool used = sheet->UsesDisplayMassStep();

    EXPECT_FALSE(sheet->SetDisplayMassStep(step, used));
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(refreshes, 0) << "nothing changed";

    EXPECT_TRUE(sheet->SetDisplayMassStep(step + 0.5, used));
    // Only the flag changes this time, which counts as a change as well.
    EXPECT_TRUE(sheet->SetDisplayMassStep(step + 0.5, !used));
    EXPECT_EQ(refreshes, 0) << "not inside the change";
    // No clock has to be advanced: the refresh is due at once but waits until the callbacks are
    // run.
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(refreshes, 1) << "one refresh for a burst of changes";

    (void)Sheet::InstallMassStepRefresh(previous);
    // The change itself is still reported when the test's refresh is no longer installed.
    EXPECT_TRUE(sheet->SetDisplayMassStep(step, used));
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(refreshes, 1) << "none without an installed refresh";
}

namespace
{
/// Every warp a shift by 2 rows onto its reference.
std::unique_ptr<WarpingManager> MakeShiftWarp(WarpZoomPane&, WarpZoomPane& pane)
{
    // The cast relies on the panes handed to the maker being GelPanes, as those of a sheet are.
    const QRect image = static_cast<GelPane&>(pane).GetGel().GetImageRect();
    return std::make_unique<LinearWarp>(1, 0, 1, 2, image);
}

/// The reference each pane is warped onto (empty: not warped), in pane order.
std::vector<std::string> WarpsOf(const Sheet& sheet, std::map<const GelPane*, std::string>& names)
{
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    std::vector<std::string> out;
    for (GelPane* pane : panes)
    {
        const auto* reference = static_cast<const GelPane*>(pane->GetWarpReference());
        // Both a warp and a reference are needed; a pane with just one of them counts as not
        // warped.
        out.push_back(pane->GetWarp() != nullptr && reference != nullptr ? names[reference] : "");
    }
    return out;
}
} // namespace

// A run opened into an aligned sheet is warped onto the reference at once, as the panes that
// were there when the sheet was aligned; into an unaligned sheet it comes unwarped.
TEST_F(SheetWorld, APaneAddedToAnAlignedSheetIsAlignedOnTheReference)
{
    const WarpingManager::Maker previous = WarpingManager::InstallMaker(&MakeShiftWarp);
    std::unique_ptr<Sheet> all(MakeSheet({"A:a", "A:b", "B:c"}, "All"));
    all->SetReference(Pane(*all, "A0"));
    all->SetAligned(true);
    // The first entry is empty because the reference is not warped onto itself.
    const std::vector<std::string> expected = {"", "A0", "A0"};
    ASSERT_EQ(WarpsOf(*all, m_names), expected);

    // Starting the count again gives the panes of the next sheet the same names, so one expected
    // list serves both sheets.
    m_count.clear();
    std::unique_ptr<Sheet> later(MakeSheet({"A:a", "A:b"}, "Later"));
    later->SetReference(Pane(*later, "A0"));
    later->SetAligned(true);
    GelPane* added = later->AddPane(*m_gels["c"], NStr("B"), 0);
    ASSERT_NE(added, nullptr);
    // AddPane is called directly, so the name MakeSheet would have given is entered by hand.
    m_names[added] = "B0";
    EXPECT_EQ(WarpsOf(*later, m_names), expected);
    EXPECT_TRUE(added->IsAlignedToReference());

    m_count.clear();
    std::unique_ptr<Sheet> plain(MakeSheet({"A:a", "A:b"}, "Plain"));
    plain->SetReference(Pane(*plain, "A0"));
    added = plain->AddPane(*m_gels["c"], NStr("B"), 0);
    ASSERT_NE(added, nullptr);
    // Having a reference is not enough: without SetAligned the added pane gets no warp, although
    // the maker is still installed.
    EXPECT_EQ(added->GetWarp(), nullptr);
    (void)WarpingManager::InstallMaker(previous);
}
