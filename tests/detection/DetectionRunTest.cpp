/*
 * Runs detection and deisotoping over small synthetic MS-Runs and checks what is left behind:
 * peaks, parameter sets, undo records and notices. The fixture builds runs and their panes with
 * AddRun and hands the pane list to RunOnPanes, after opening an undo batch that groups the
 * records of that run. A probe host stands in for the real undo records and logs what is pushed
 * and what is applied, so a cancel can be followed step by step. An input object plays the Esc key
 * at a chosen progress message. One test puts the base host's records back in place, because the
 * probes restore no peaks.
 */
#include "detection/DetectionRun.h"

#include "DetectionRuns.h"
#include "ManualClock.h"
#include "NoticeRecorder.h"
#include "TempFolder.h"
#include "command/NCommandManager.h"
#include "command/NUndo.h"
#include "detection/SegmentationProgress.h"
#include "display/GelPane.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
/// A record that logs its applications as "gel:tag".
class ProbeUndo : public NUndo
{
public:
    // Keeps a reference to log, so the log must outlive every undo list that holds the record.
    ProbeUndo(NCmd* command, std::string label, std::vector<std::string>& log)
        : NUndo(command), m_label(std::move(label)), m_log(log)
    {
    }
    // There is no state to save: applying a probe changes no peaks. Tests on probes can therefore
    // compare peaks only for runs that were never changed.
    void SaveState() override {}
    void Apply() override { m_log.push_back(m_label); }

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

/// The run's commands, registered while the fixture lives.
class RunCmd : public NCmd
{
public:
    RunCmd(const char* name, int id) : NCmd(NStr(name), 16, 1, 14, -1, -1, false), m_id(id) {}
    int GetId() const override { return m_id; }
    bool Execute(CommandContext&) override { return true; }

private:
    int m_id;
};

/// Records pushed by the run as probes; names what it was asked.
class ProbeGelHost : public GelHost
{
public:
    // m_previous is declared last, so Install runs when pushed and applied are already built and
    // the host can take records at once.
    ProbeGelHost() : m_previous(Install(this)) {}
    // A copy would run the destructor a second time and install the former host too early.
    ProbeGelHost(const ProbeGelHost&) = delete;
    ProbeGelHost& operator=(const ProbeGelHost&) = delete;
    ~ProbeGelHost() override { Install(m_previous); }

    // The command is a pointer here and may be null, which Push logs as "none"; the other two
    // requests take a reference.
    void PushDetectionUndo(Gel& gel, NCmd* command) override
    {
        Push(gel, command, "detect");
    }
    void PushPeaksUndo(Gel& gel, NCmd& command, const NDynamicArray<BaseSpot*>&) override
    {
        Push(gel, &command, "groups");
    }
    void PushNewChargesUndo(Gel& gel, NCmd& command, const NDynamicArray<BaseSpot*>&) override
    {
        Push(gel, &command, "charges");
    }

    std::vector<std::string> pushed; // "gel:what:command"
    std::vector<std::string> applied;

private:
    // Logs the request and also puts a probe on the run's own undo list, so that a later cancel
    // finds something to apply. For run "a" and "detect" under the command "Detect Peaks", pushed
    // gets "a:detect:Detect Peaks", while the probe logs the shorter "a:detect" when applied.
    void Push(Gel& gel, NCmd* command, const char* what)
    {
        const std::string label = std::string(gel.GetName().GetText()) + ":" + what;
        pushed.push_back(label + ":" + (command ? command->GetName().GetName().GetText() : "none"));
        gel.GetUndoList().Push(std::make_unique<ProbeUndo>(command, label, applied));
    }

    GelHost* m_previous;
};

/// Esc while the run progress of a title shows a message beginning with prefix.
class EscDuring : public ShowProgress::Input
{
public:
    // Takes the place of the current input until the destructor puts that one back, so the
    // object's scope bounds the time in which Esc can be seen.
    EscDuring(std::string title, std::string prefix)
        : m_title(std::move(title)), m_prefix(std::move(prefix)),
          m_previous(ShowProgress::InstallInput(this))
    {
    }
    ~EscDuring() override { ShowProgress::InstallInput(m_previous); }
    bool TakeEscape() override
    {
        SegmentationProgress* progress = SegmentationProgress::GetCurrent();
        // An empty prefix stands for no Esc at all, and without a current progress there is no
        // message to compare.
        if (m_prefix.empty() || progress == nullptr)
            return false;
        const std::string message = progress->GetScope().GetMessage().GetText();
        // rfind with position 0 can match only at the start of the message. The prefix "'b'" thus
        // fits each message that begins with that name, while "'b': Detecting" waits for the
        // detector's own message.
        return progress->GetScope().GetTitle().GetText() == m_title &&
               message.rfind(m_prefix, 0) == 0;
    }
    void DropMouseClicks() override {}

private:
    std::string m_title;
    std::string m_prefix;
    ShowProgress::Input* m_previous;
};

// The order is that of the store, not sorted, so comparing two results compares the order of the
// peaks too.
std::vector<int> Ids(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    return ids;
}

class DetectionRunTest : public ::testing::Test
{
protected:
    DetectionRunTest()
    {
        for (RunCmd* command : {&m_detect, &m_deisotope, &m_both})
            NCommandManager::Instance().AddCommand(command);
        // The tests run with no sheet; RunForAnotherSheetDoesNothing sets another pointer and is
        // refused.
        m_run.sheet = nullptr;
        m_run.title = NStr("Detect Peaks");
    }
    ~DetectionRunTest() override
    {
        // The destructor body runs before the members go, so the commands are taken out of the
        // manager while they still exist.
        for (RunCmd* command : {&m_detect, &m_deisotope, &m_both})
            NCommandManager::Instance().RemoveCommand(command);
    }

    /// An MS-Run of three traces (isotopes of a charge 1 feature) and its pane.
    GelPane& AddRun(const std::string& name, double step = 0.05)
    {
        // The traces lie 20 columns apart, which at the default step of 0.05 is 20 * 0.05 = 1.0 in
        // m/z, the spacing of isotopes at charge 1. A step of 0 gives a run without an m/z axis.
        Image image = Blank(60, 80);
        AddTrace(image, {10, 30, 8000});
        AddTrace(image, {30, 30, 6000});
        AddTrace(image, {50, 30, 3000});
        m_gels.push_back(OpenRun(m_temp / (name + ".ims"), image, step));
        m_panes.push_back(std::make_unique<GelPane>(*m_gels.back(), nullptr));
        // The list holds bare pointers into m_panes, so whoever clears the panes must empty the
        // list as well.
        m_list.Add(m_panes.back().get());
        return *m_panes.back();
    }

    TestCommandHost m_commands;
    // Declared before m_gels and so destroyed after it: the undo lists of the runs hold probes
    // that refer to this host's applied log. For the same reason of order m_temp outlives the runs
    // opened from its files.
    ProbeGelHost m_host;
    RunningClock m_clock;
    NoticeRecorder m_notices;
    TempFolder m_temp;
    RunCmd m_detect{"Detect Peaks", 40657};
    RunCmd m_deisotope{"Deisotope", 40658};
    RunCmd m_both{"Detect Peaks and Deisotope", 40659};
    DetectionRun m_run;
    std::vector<Ptr<Gel>> m_gels;
    std::vector<std::unique_ptr<GelPane>> m_panes;
    NDynamicArray<GelPane*> m_list;
};
} // namespace

// With deisotoping off, each run gets one record under the plain detection command and only the
// detection set is stored.
TEST_F(DetectionRunTest, OkRunStoresPeaksSetsAndRecordsOnEveryRun)
{
    AddRun("a");
    AddRun("b");
    m_run.deisotopeChecked = false;
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
    EXPECT_EQ(m_host.pushed, (std::vector<std::string>{"a:detect:Detect Peaks",
                                                       "b:detect:Detect Peaks"}));
    for (const Ptr<Gel>& gel : m_gels)
    {
        EXPECT_EQ(Ids(*gel).size(), 3u) << gel->GetName().GetText();
        // Without firstDetector the stored set is of the second detector's type; the cast gives
        // null for another type.
        const auto* set = dynamic_cast<const MSDetectionParameters2*>(gel->GetDetectionParameters());
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->IsSameAs(*MSDetectionParameters2::Create(m_run.detectionValues)));
        EXPECT_EQ(gel->GetDeisotopeParameters(), nullptr);
        EXPECT_TRUE(gel->ArePeaksModified());
    }
}

// Both phases carry the name of the combined command. No "groups" record is expected, as freshly
// detected peaks have no older groups to remove.
TEST_F(DetectionRunTest, CombinedRunNamesOneCommandAndDeisotopesTheNewPeaks)
{
    AddRun("a");
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_EQ(m_host.pushed,
              (std::vector<std::string>{"a:detect:Detect Peaks and Deisotope",
                                        "a:charges:Detect Peaks and Deisotope"}));
    Gel& gel = *m_gels[0];
    ASSERT_NE(gel.GetDeisotopeParameters(), nullptr);
    // Each comparison adds 0 or 1, so the result is the number of charge groups.
    auto groups = [&]
    {
        int count = 0;
        for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
            count += peak->GetKind() == BaseSpot::kCharge;
        return count;
    };
    EXPECT_EQ(groups(), 1);

    // Deisotoping again alone: the groups it removes are recorded before the new ones.
    m_host.pushed.clear();
    // Only the deisotope values change, so the detection is left out although both boxes are still
    // checked, and the records name "Deisotope" alone.
    m_run.deisotopeValues.nbIsotopeMin = 2;
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_EQ(m_host.pushed,
              (std::vector<std::string>{"a:groups:Deisotope", "a:charges:Deisotope"}));
    // Still one: the old group was replaced, not joined by a second.
    EXPECT_EQ(groups(), 1);
}

TEST_F(DetectionRunTest, CancelTakesBackTheRunsAlreadyChanged)
{
    // applied lists the labels in the order in which the records are taken back. keptPeaksOf can
    // name only runs that no phase had changed, since probes restore nothing.
    struct CancelCase
    {
        const char* name;
        bool deisotope;
        const char* escTitle;
        const char* escPrefix; // Esc while that progress's message begins so
        std::vector<std::string> applied;
        std::vector<std::string> keptPeaksOf; // MS-Runs left with their former peaks
    };
    // In the third case the pushes are a:detect, b:detect, a:charges, and then Esc comes at b. The
    // order taken back is b:detect, a:charges, a:detect: run by run from the last one, and newest
    // first within a run, not strictly by time.
    const CancelCase cases[] = {
        // The run's own test between MS-Runs sees Esc.
        {"BetweenRuns", false, "Peaks detection", "'b'", {"a:detect"}, {"b"}},
        // The detector sees Esc on the last MS-Run: a cancel too, not a success.
        {"InsideDetector", false, "Peaks detection", "'b': Detecting", {"a:detect"}, {"b"}},
        // During deisotoping of b: a's whole batch (both phases) and b's detection go back.
        {"DuringDeisotoping", true, "Peaks deisotoping", "'b'",
         {"b:detect", "a:charges", "a:detect"}, {}},
    };
    for (const CancelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One fixture serves all cases, so the logs, runs, panes and list of the case before must
        // go first.
        m_host.pushed.clear();
        m_host.applied.clear();
        m_gels.clear();
        m_panes.clear();
        m_list.RemoveLast(m_list.GetCount());
        AddRun(std::string("a"));
        AddRun(std::string("b"));
        m_run.deisotopeChecked = c.deisotope;
        // Taken before any detection, as the state that b must still have if it is reached but not
        // changed.
        const std::vector<int> before = Ids(*m_gels[1]);
        NUndoList::OpenBatch();
        // Built after the runs are set up and gone at the end of the round, so the next case
        // starts without Esc.
        EscDuring esc(c.escTitle, c.escPrefix);
        try
        {
            m_run.RunOnPanes(m_list, nullptr, false);
            ADD_FAILURE() << "no cancel";
        }
        catch (const SegmentationProgress::CancelException& e)
        {
            // Turns the cancel into the notice that is checked below. Exactly one is expected, so
            // the run itself must not have shown another.
            NException::Show(e);
        }
        EXPECT_EQ(m_host.applied, c.applied);
        for (const Ptr<Gel>& gel : m_gels)
        {
            const std::string name = gel->GetName().GetText();
            // A run counts as changed if one of the expected labels starts with its name and a
            // colon.
            bool changed = false;
            for (const std::string& label : c.applied)
                changed = changed || label.rfind(name + ":", 0) == 0;
            // Records taken back move to the redo stack, so it must be filled for changed runs and
            // empty for the others. In "BetweenRuns" that means filled for a and empty for b.
            EXPECT_EQ(gel->GetUndoList().GetRedoStack().GetCount() > 0, changed)
                << gel->GetName().GetText();
        }
        // before was read from b alone, so a case may name only "b" here.
        for (const std::string& kept : c.keptPeaksOf)
            EXPECT_EQ(Ids(*m_gels[kept == "a" ? 0 : 1]), before) << kept;
        ASSERT_EQ(m_notices.notices.size(), 1u);
        EXPECT_EQ(m_notices.notices[0].title, "User Interruption");
        EXPECT_EQ(m_notices.notices[0].text, "Peak detection was cancelled by the user.");
        m_notices.notices.clear();
    }
}

namespace
{
// The state a run is put into before the selection; the loop in the test below turns each value
// into peaks and parameter sets.
enum class Stored
{
    Nothing,        // never detected
    SameNoPeak,     // the window's sets, but no peak
    SameBoth,       // the window's detection and deisotope sets
    SameDetection,  // the window's detection set, another deisotope set
    OtherDetection, // another detection set
};
} // namespace

TEST_F(DetectionRunTest, SelectsRunsAndAsksAboutThoseLeftOut)
{
    // detection and deisotope are the two check boxes, and the lists hold expected indices into
    // runs, in order.
    struct SkipCase
    {
        const char* name;
        bool detection;
        bool deisotope;
        std::vector<Stored> runs; // MS-Runs "r0", "r1", ...
        std::vector<int> detectList;
        std::vector<int> deisotopeList;
        const char* question; // empty: no question
    };
    const std::string excludedHead = "The following MS-Runs will be excluded because their "
                                     "detection and deisotope parameters have not changed:\n";
    const std::string onlyHead = "The following MS-Runs will only be deisotope because their "
                                 "detection parameters have not changed:\n";
    // A run with an unchanged detection set can still need deisotoping: in "DeisotopeOnly" r0 is
    // missing from the detect list {1} but present in the deisotope list {0, 1}. A set without
    // peaks counts as not detected, so "NoPeak" goes through both phases and raises no question.
    const SkipCase cases[] = {
        {"UndefinedSet", true, true, {Stored::Nothing}, {0}, {0}, ""},
        {"NoPeak", true, true, {Stored::SameNoPeak}, {0}, {0}, ""},
        {"OtherSet", true, true, {Stored::OtherDetection}, {0}, {0}, ""},
        {"EqualSets", true, true, {Stored::SameBoth, Stored::Nothing}, {1}, {1},
         "The following MS-Runs will be excluded because their detection and deisotope "
         "parameters have not changed:\n- r0\n"},
        {"DeisotopeOnly", true, true, {Stored::SameDetection, Stored::Nothing}, {1}, {0, 1},
         "The following MS-Runs will only be deisotope because their detection parameters have "
         "not changed:\n- r0\n"},
        {"BothLists", true, true, {Stored::SameBoth, Stored::SameDetection}, {}, {1},
         "The following MS-Runs will be excluded because their detection and deisotope "
         "parameters have not changed:\n- r0\n\nThe following MS-Runs will only be deisotope "
         "because their detection parameters have not changed:\n- r1\n"},
        {"AllExcluded", true, true, {Stored::SameBoth, Stored::SameBoth}, {}, {},
         "The following MS-Runs will be excluded because their detection and deisotope "
         "parameters have not changed:\n- r0\n- r1\n\nDetection will not be runned because all "
         "MS-Runs were excluded.\n"},
        {"AllExcludedDeisotopeOnly", false, true, {Stored::SameBoth}, {}, {},
         "Deisotoping will not be runned because all MS-Runs were excluded.\n"},
        {"DeisotopeOnlyUnchecked", true, false, {Stored::SameDetection}, {}, {0},
         "Detection will not be runned because all MS-Runs were excluded.\n"},
    };
    // One changed field is enough for a set to count as different. The values chosen here must
    // differ from those of m_run, or the "other" cases would turn into "same" ones.
    MSDetectionValues2 other;
    other.dilateValue = 3;
    DeisotopeValues otherDeisotope;
    otherDeisotope.maxCharge = 4;
    for (const SkipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_gels.clear();
        m_panes.clear();
        m_list.RemoveLast(m_list.GetCount());
        m_notices.notices.clear();
        m_run.detectionChecked = c.detection;
        m_run.deisotopeChecked = c.deisotope;
        for (std::size_t i = 0; i < c.runs.size(); ++i)
        {
            GelPane& pane = AddRun("r" + std::to_string(i));
            Gel& gel = pane.GetGel();
            const Stored stored = c.runs[i];
            // Leaves the run with neither peaks nor sets.
            if (stored == Stored::Nothing)
                continue;
            // One peak is enough to count as detected. SameNoPeak skips this but still gets both
            // sets below, so only the missing peak sets it apart from SameBoth.
            if (stored != Stored::SameNoPeak)
            {
                NDynamicArray<BaseSpot*> peaks;
                peaks.Add(GelMS::CreateSpot(BaseSpot::kLoneIsotope));
                gel.ReplaceSpots(peaks, false);
            }
            gel.SetDetectionParameters(MSDetectionParameters2::Create(
                stored == Stored::OtherDetection ? other : m_run.detectionValues));
            // Only SameDetection gets the other deisotope set. OtherDetection keeps the window's
            // one, so it is the detection set alone that sends that run through both phases.
            gel.SetDeisotopeParameters(DeisotopeParameters::Create(
                stored == Stored::SameDetection ? otherDeisotope : m_run.deisotopeValues));
        }
        NDynamicArray<GelPane*> detectList;
        NDynamicArray<GelPane*> deisotopeList;
        // The result is true even when both lists come out empty, as in "AllExcluded".
        EXPECT_TRUE(m_run.SelectRunsToProcess(m_list, detectList, deisotopeList));
        // Maps panes back to their indices in the order of the list, so a wrong order fails as
        // well as a wrong choice.
        auto indices = [&](const NDynamicArray<GelPane*>& list)
        {
            std::vector<int> out;
            for (GelPane* pane : list)
                for (std::size_t i = 0; i < m_panes.size(); ++i)
                    if (m_panes[i].get() == pane)
                        out.push_back(int(i));
            return out;
        };
        EXPECT_EQ(indices(detectList), c.detectList);
        EXPECT_EQ(indices(deisotopeList), c.deisotopeList);
        if (*c.question == 0)
        {
            EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
            continue;
        }
        ASSERT_EQ(m_notices.notices.size(), 1u);
        EXPECT_EQ(m_notices.notices[0].title, "Detect Peaks");
        EXPECT_EQ(m_notices.notices[0].text, "MS-Runs are already detected");
        EXPECT_EQ(m_notices.notices[0].detail, c.question);
        // Two buttons, and no third "Cancel" for a close.
        EXPECT_EQ(m_notices.notices[0].buttons, (std::vector<std::string>{"Ok", "Cancel"}));
        EXPECT_FALSE(m_notices.notices[0].allowCancel);
    }
}

// The step of 0.0 leaves "pixels" without an m/z axis. The other run is processed as usual, and
// the one left out gets no record and no parameter set.
TEST_F(DetectionRunTest, RunWithoutMzAxisIsSkippedAndNamed)
{
    AddRun("plain");
    AddRun("pixels", 0.0);
    m_run.deisotopeChecked = false;
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_EQ(m_host.pushed, (std::vector<std::string>{"plain:detect:Detect Peaks"}));
    ASSERT_EQ(m_notices.notices.size(), 1u);
    EXPECT_EQ(m_notices.notices[0].detail,
              "The following MS-Runs will be excluded because they have no m/z axis:\n- pixels\n");
    EXPECT_EQ(m_gels[1]->GetDetectionParameters(), nullptr);
}

TEST_F(DetectionRunTest, RunForAnotherSheetDoesNothing)
{
    // This run would otherwise be detected, so the empty log below shows that the sheet alone
    // stopped both phases.
    AddRun("a");
    m_run.sheet = reinterpret_cast<Sheet*>(&m_run); // any sheet but the current one
    EXPECT_FALSE(m_run.Detect(nullptr, nullptr, m_list, false));
    EXPECT_FALSE(m_run.Deisotope(nullptr, nullptr, m_list, false));
    EXPECT_TRUE(m_host.pushed.empty());
}

namespace
{
/// The base host's records while it lives (over the fixture's probes).
class RealRecords : public GelHost
{
public:
    // Lives inside the test body and so goes before the fixture, which puts the hosts back in
    // reverse order: first the probe host, then the one before it.
    RealRecords() : m_previous(Install(this)) {}
    RealRecords(const RealRecords&) = delete;
    RealRecords& operator=(const RealRecords&) = delete;
    ~RealRecords() override { Install(m_previous); }

private:
    GelHost* m_previous;
};

// Puts the text of the peaks and that of their values into one string. A null result adds nothing,
// and the bar keeps the two parts from running together.
std::string PeaksText(Gel& gel)
{
    std::string text;
    if (auto rows = gel.WriteSpotsText())
        text = rows.get();
    text += "|";
    if (auto values = gel.WriteSpotValuesText())
        text += values.get();
    return text;
}
} // namespace

TEST_F(DetectionRunTest, UndoOfACombinedRunGivesBackEachRunsFormerPeaks)
{
    RealRecords records;
    std::vector<std::string> former;
    for (const char* name : {"a", "b"})
    {
        Gel& gel = AddRun(name).GetGel();
        NDynamicArray<BaseSpot*> peaks;
        // Gives each run a former peak unlike the detected traces, so that undo has something of
        // its own to bring back. No parameter set is stored with it, so the runs are not left out
        // as already detected.
        BaseSpot* lone = MakeIsotope(20, 10, 1, 50.0f);
        lone->SetFirstStatus(true);
        peaks.Add(lone);
        gel.ReplaceSpots(peaks, false);
        former.push_back(PeaksText(gel));
    }
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    std::vector<std::string> detected;
    std::vector<std::vector<int>> detectedIds;
    for (const Ptr<Gel>& gel : m_gels)
    {
        detected.push_back(PeaksText(*gel));
        detectedIds.push_back(Ids(*gel));
        // 3 isotopes and 1 group make 4, and the former peak is no longer among them.
        ASSERT_EQ(detectedIds.back().size(), 4u); // three isotopes and their group
    }
    for (std::size_t i = 0; i < m_gels.size(); ++i)
    {
        SCOPED_TRACE(i);
        NUndoList& undo = m_gels[i]->GetUndoList();
        // One call takes back detection and deisotoping together, since both belong to the batch
        // opened before the run. Each run has its own undo list, hence the loop.
        undo.UndoRedoBatch(true, 16);
        EXPECT_EQ(PeaksText(*m_gels[i]), former[i]);
        // The parameter set goes back with the peaks; if it stayed, the run would look detected
        // with these values.
        EXPECT_EQ(m_gels[i]->GetDetectionParameters(), nullptr);
        undo.UndoRedoBatch(false, 16);
        EXPECT_EQ(PeaksText(*m_gels[i]), detected[i]);
        // Redo must bring back the same identifiers in the same order, not merely equal peaks.
        EXPECT_EQ(Ids(*m_gels[i]), detectedIds[i]);
    }
}

TEST_F(DetectionRunTest, CancelledDeisotopingTakesBackTheNewGroupsOfEarlierRuns)
{
    AddRun("a");
    AddRun("b");
    m_run.deisotopeChecked = false;
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    // Empties only the log; the detection records stay on the undo lists of the runs.
    m_host.pushed.clear();
    m_run.detectionChecked = false;
    m_run.deisotopeChecked = true;
    // A new batch separates the deisotoping from the detection before it. The cancel must stop at
    // this border, so "a:charges" is applied and "a:detect" is not.
    NUndoList::OpenBatch();
    EscDuring esc("Peaks deisotoping", "'b'");
    EXPECT_THROW(m_run.RunOnPanes(m_list, nullptr, false), SegmentationProgress::CancelException);
    EXPECT_EQ(m_host.pushed, (std::vector<std::string>{"a:charges:Deisotope"}));
    EXPECT_EQ(m_host.applied, (std::vector<std::string>{"a:charges"}));
}

TEST_F(DetectionRunTest, FirstDetectorRunStoresItsSetAndIsNotRunTwice)
{
    AddRun("a");
    m_run.firstDetector = true;
    // Matches the default step of AddRun, so the first detector's values fit the run's m/z axis.
    m_run.firstDetectorValues.SetDefaultsForMassStep(0.05);
    m_run.deisotopeChecked = false;
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
    EXPECT_EQ(m_host.pushed, (std::vector<std::string>{"a:detect:Detect Peaks"}));
    Gel& gel = *m_gels[0];
    EXPECT_EQ(Ids(gel).size(), 3u);
    const auto* set = dynamic_cast<const MSDetectionParameters*>(gel.GetDetectionParameters());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->values, m_run.firstDetectorValues);

    // The same values again leave the MS-Run out, with the question.
    m_host.pushed.clear();
    // The peaks and the set of the first round are still there, so the only run is excluded and
    // nothing is left to detect.
    NUndoList::OpenBatch();
    m_run.RunOnPanes(m_list, nullptr, false);
    EXPECT_TRUE(m_host.pushed.empty());
    EXPECT_NE(m_notices.Describe().find("Detection will not be runned"), std::string::npos)
        << m_notices.Describe();
}
