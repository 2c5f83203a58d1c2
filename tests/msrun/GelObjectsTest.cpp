/*
 * Tests lists that group peaks and annotations by MS-Run. The first fixture works on the lists
 * alone: merging entries, finding common tags and outliving changes of the peaks. The second puts
 * a pretend sheet of four panes behind the host interfaces, so that selecting and showing objects
 * can run without a window. Its hosts write their calls into one log, and the tests compare that
 * log as a list of strings, which checks the order of the steps as well as their arguments.
 */
#include "msrun/GelObjects.h"

#include "command/ClickCmd.h"
#include "msrun/GelObjectsHost.h"
#include "msrun/SelectableAnnotation.h"
#include "ui/ShowProgress.h"

#include "GelWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// The two lists are not interchangeable: the tags and their order come from list, while other only
// decides which objects count as common.
std::vector<int> Collect(const GelObjects& list, const GelObjects& other)
{
    NDynamicArray<int> out;
    list.CollectCommonIndices(other, out);
    return std::vector<int>(out.begin(), out.end());
}

/// Peaks at (10 k, 10 k), k = 0 .. count - 1, added to gel.
std::vector<BaseSpot*> AddPeaks(Gel& gel, int count, int first = 0)
{
    NDynamicArray<BaseSpot*> spots;
    std::vector<BaseSpot*> peaks;
    // The parameter first shifts the whole series: a count of 1 with first = 30 gives a single
    // peak at (300, 300).
    for (int k = first; k < first + count; ++k)
    {
        BaseSpot* peak = MakeIsotope(10 * k, 10 * k);
        (void)spots.Add(peak);
        peaks.push_back(peak);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(gel.AddSpots(nullptr, spots, true, false));
    return peaks;
}

// The index is both identity and position: two objects with the same run and index count as the
// same annotation, and annotation 7 has its top-left corner at (7, 7). The run is held by
// reference and must outlive the annotation.
class TestAnnotation : public SelectableAnnotation
{
public:
    TestAnnotation(Gel& gel, int index) : m_gel(gel), m_index(index) {}
    int GetIndex() const override { return m_index; }
    Gel* GetGel() const override { return &m_gel; }
    QRect GetRect() const override { return QRect(m_index, m_index, m_index + 2, m_index + 2); }
    void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state) override
    {
        // Written straight to the log and not through SheetWorld::Log, so these lines never carry
        // a progress title, even when the call is made inside a progress scope.
        if (log != nullptr)
            log->push_back("note " + std::to_string(m_index) + " state " + std::to_string(state) +
                           " in " + std::to_string(panes.GetCount()));
    }

    std::vector<std::string>* log = nullptr;

private:
    Gel& m_gel;
    int m_index;
};

class GelObjectsTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so both hosts exist before the
    // first run is made and until the last one is released.
    TestCommandHost m_commands;
    TestGelHost m_host;
    Ptr<Gel> m_a = MakeGel("a");
    Ptr<Gel> m_b = MakeGel("b");
    Ptr<Gel> m_c = MakeGel("c");
};

TEST_F(GelObjectsTest, EntriesKeepTheirMSRunsAndObjectsOnce)
{
    const std::vector<BaseSpot*> peaks = AddPeaks(*m_a, 2);
    GelObjects list;
    GelObjects::GelObject& entry = list.FindOrAddGel(*m_a, 4);
    EXPECT_EQ(&list.FindOrAddGel(*m_a, 9), &entry) << "one entry per MS-Run, first tag kept";
    EXPECT_EQ(entry.GetTag(), 4);
    EXPECT_EQ(list.Find(*m_b), nullptr);
    EXPECT_TRUE(entry.AddObject(*peaks[0], 1));
    EXPECT_FALSE(entry.AddObject(*peaks[0], 2)) << "a peak is added once";
    EXPECT_TRUE(entry.AddObject(*peaks[1], 3));
    NDynamicArray<BaseSpot*> held;
    NDynamicArray<int> tags;
    entry.GetPeaks(held, &tags);
    EXPECT_EQ(std::vector<BaseSpot*>(held.begin(), held.end()), peaks);
    // The refused second add of the first peak leaves its tag at 1; the 2 passed with it is lost.
    EXPECT_EQ(std::vector<int>(tags.begin(), tags.end()), (std::vector<int>{1, 3}));

    TestAnnotation note(*m_a, 5);
    // A second object, but with the same run and index, so the entry has to refuse it although the
    // address differs.
    TestAnnotation same(*m_a, 5);
    EXPECT_TRUE(entry.AddAnnotation(note, 7));
    EXPECT_FALSE(entry.AddAnnotation(same, 8));
    EXPECT_EQ(entry.GetAnnotationTags(), std::vector<int>{7});
}

TEST_F(GelObjectsTest, CommonIndices)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 4);
    const std::vector<BaseSpot*> b = AddPeaks(*m_b, 3);
    TestAnnotation noteA(*m_a, 0);
    TestAnnotation noteB(*m_a, 1);

    struct Case
    {
        const char* name;
        // Entries of each list: MS-Run (0 a, 1 b, 2 c), entry tag, peak indices with tags.
        struct Entry
        {
            int run;
            int tag;
            std::vector<std::pair<int, int>> peaks;
            std::vector<std::pair<int, int>> notes;
        };
        std::vector<Entry> first;
        std::vector<Entry> second;
        std::vector<int> expected;
    };
    // The first list is walked from its last entry. In LastToFirst, run b comes first: peaks 2 and
    // 0 are in both lists and give 42 and 40, while its tag -1 gives nothing. Run a then gives its
    // own tag 2, the tags 23 and 20 of peaks 3 and 0, and 31 for annotation 1. Peak 2 and
    // annotation 0 are missing from the second list. Tags of the second list never appear in the
    // result.
    const Case cases[] = {
        {"NoSharedMSRun", {{0, 5, {{0, 1}}, {}}}, {{1, -1, {{0, 1}}, {}}, {2, 3, {}, {}}}, {}},
        {"EntryTagOnlyWhenNotNegative",
         {{0, -1, {{0, 10}, {1, 11}}, {}}, {1, 6, {}, {}}},
         {{1, -1, {}, {}}, {0, -1, {{1, 0}}, {}}},
         {6, 11}},
        // From the last entry to the first, each from its last peak; then its annotations.
        {"LastToFirst",
         {{0, 2, {{0, 20}, {2, 22}, {3, 23}}, {{0, 30}, {1, 31}}}, {1, -1, {{0, 40}, {2, 42}}, {}}},
         {{1, 0, {{2, 0}, {0, 0}}, {}}, {0, 0, {{3, 0}, {0, 0}, {1, 0}}, {{1, 0}}}},
         {42, 40, 2, 23, 20, 31}},
    };
    Gel* runs[] = {m_a.Get(), m_b.Get(), m_c.Get()};
    // Run c has no peaks here, so a case may list it only with an empty set of peaks.
    const std::vector<BaseSpot*>* peaksOf[] = {&a, &b, nullptr};
    TestAnnotation* notes[] = {&noteA, &noteB};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GelObjects lists[2];
        for (int l = 0; l < 2; ++l)
            for (const Case::Entry& e : l == 0 ? c.first : c.second)
            {
                GelObjects::GelObject& entry = lists[l].FindOrAddGel(*runs[e.run], e.tag);
                for (const auto& [index, tag] : e.peaks)
                    entry.AddObject(*(*peaksOf[e.run])[index], tag);
                for (const auto& [index, tag] : e.notes)
                    entry.AddAnnotation(*notes[index], tag);
            }
        EXPECT_EQ(Collect(lists[0], lists[1]), c.expected);
    }
}

// A list kept while its MS-Run's peaks change: deleted peaks are no longer reached, new ones
// with any identifier do not disturb it.
TEST_F(GelObjectsTest, KeptListSurvivesPeakChanges)
{
    std::vector<BaseSpot*> peaks = AddPeaks(*m_a, 3);
    GelObjects list;
    GelObjects other;
    for (GelObjects* l : {&list, &other})
    {
        GelObjects::GelObject& entry = l->FindOrAddGel(*m_a, -1);
        for (int k = 0; k < 3; ++k)
            entry.AddObject(*peaks[k], k + 1);
    }
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(peaks[1]);
    // The vector still holds the old pointer to the deleted peak; peaks[1] must not be used from
    // here on.
    m_a->GetSpotsManager()->DeleteSpots(gone);
    (void)AddPeaks(*m_a, 50, 10);
    NDynamicArray<BaseSpot*> high;
    BaseSpot* provisional = MakeIsotope(5, 5);
    (void)high.Add(provisional);
    EXPECT_TRUE(m_a->AddSpots(nullptr, high, false, false));
    // One below the largest 32-bit integer. The list has to cope with such an identifier without
    // needing room in proportion to it.
    provisional->SetId(2147483646);
    list.Find(*m_a)->AddObject(*provisional, 99);

    // The peaks were tagged 1, 2 and 3. The deleted one drops out, the rest comes from last to
    // first, and 99 is left out because only the first list got that peak.
    EXPECT_EQ(Collect(list, other), (std::vector<int>{3, 1}));
    NDynamicArray<BaseSpot*> held;
    list.Find(*m_a)->GetPeaks(held, nullptr);
    EXPECT_EQ(std::vector<BaseSpot*>(held.begin(), held.end()),
              (std::vector<BaseSpot*>{peaks[0], peaks[2], provisional}));
}
} // namespace

namespace
{
std::string Text(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// A sheet of four panes (0: a, 1: b, 2: a, 3: c) standing for the real ones, which these
/// tests never dereference; every call of the hosts goes into one log.
class SheetWorld
{
public:
    class Commands : public TestCommandHost
    {
    public:
        explicit Commands(SheetWorld& world) : m_world(world) {}
        Sheet* GetCurrentSheet() override { return m_world.current; }
        void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override
        {
            // Removing as many elements as there are empties the array, so the caller gets only
            // the result of this call. The other hosts' output arrays are treated in the same way.
            out.RemoveLast(out.GetCount());
            for (int i = 0; i < 4; ++i)
                (void)out.Add(m_world.Pane(i));
        }
        Gel* GetPaneGel(GelPane& pane) override { return m_world.gels[m_world.IndexOf(&pane)]; }

    private:
        SheetWorld& m_world;
    };

    class Peaks : public TestGelHost
    {
    public:
        explicit Peaks(SheetWorld& world) : m_world(world) {}
        void SetSpotOverlayState(GelPane& pane, BaseSpot& spot, int state) override
        {
            m_world.Log("peak " + std::to_string(spot.GetId()) + " state " +
                        std::to_string(state) + " in " + m_world.Name(&pane));
        }

    private:
        SheetWorld& m_world;
    };

    class Objects : public GelObjectsHost
    {
    public:
        // Installing hands back the host that was in place before. The destructor reinstates it,
        // so no pointer to this object stays behind once the fixture is gone.
        explicit Objects(SheetWorld& world) : m_world(world), m_previous(Install(this)) {}
        ~Objects() override { (void)Install(m_previous); }

        void FindPanesOfGel(Sheet&, const Gel& gel, NDynamicArray<GelPane*>& out) override
        {
            out.RemoveLast(out.GetCount());
            // One run may be shown in several panes: run a gives panes 0 and 2, in ascending
            // order.
            for (int i = 0; i < 4; ++i)
                if (m_world.gels[i] == &gel)
                    (void)out.Add(m_world.Pane(i));
        }
        GelPane* GetCurrentPane(Sheet&) override { return m_world.currentPane; }
        BaseSpot* GetCurrentPeak(Sheet&) override { return m_world.currentPeak; }
        SelectableAnnotation* GetCurrentAnnotation(Sheet&) override
        {
            return m_world.currentNote;
        }
        void ClearStackSelections(Sheet&) override { m_world.Log("clear stacks"); }
        void PushSelectionsUndo(Sheet&, NCmd& command) override
        {
            // The command is recognised by its address, so the undo step must be recorded under
            // the very object that GetClickCommand gives, not under an equal one.
            m_world.Log(std::string("selections undo") +
                        (&command == &GetClickCommand(ClickAction::SelectObjects)
                             ? " under Select objects"
                             : ""));
        }
        void RefreshPanes(Sheet&, const NDynamicArray<GelPane*>& panes) override
        {
            m_world.Log("refresh " + m_world.Names(panes));
        }
        void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes) override
        {
            m_world.Log("stacks show " + m_world.Names(panes));
        }
        bool IsDetectPeaksWindowOpen() override { return m_world.detectPeaksOpen; }
        void GetSelectionOfPane(GelPane& pane, NDynamicArray<BaseSpot*>& peaks,
                                NDynamicArray<SelectableAnnotation*>& annotations) override
        {
            peaks.RemoveLast(peaks.GetCount());
            // Annotations are always reported as unselected; a test that needs one uses
            // currentNote or adds it to the list itself.
            annotations.RemoveLast(annotations.GetCount());
            for (BaseSpot* peak : m_world.selected[m_world.IndexOf(&pane)])
                (void)peaks.Add(peak);
        }
        void RecordViewUndo(const NDynamicArray<GelPane*>& panes, NCmd& command) override
        {
            m_world.Log("view undo " + m_world.Names(panes) +
                        (&command == &GetClickCommand(ClickAction::ShowObjects)
                             ? " under Show objects"
                             : ""));
        }
        QRect GetVisibleImageRect(GelPane&) override { return m_world.visible; }
        void ShowPoint(GelPane& pane, const QPoint& point, int margin) override
        {
            m_world.Log("show " + m_world.Name(&pane) + " at " + std::to_string(point.x) + "," +
                        std::to_string(point.y) + " margin " + std::to_string(margin));
        }
        void SynchronizeOnCenter(GelPane& reference, const NDynamicArray<GelPane*>& panes) override
        {
            m_world.Log("synchronize " + m_world.Names(panes) + " on " + m_world.Name(&reference));
        }

    private:
        SheetWorld& m_world;
        GelObjectsHost* m_previous;
    };

    // Pane i is just the address of byte i in the storage, and IndexOf gets the number back by
    // subtracting the start. It works only for pointers that came from here.
    GelPane* Pane(int i) { return reinterpret_cast<GelPane*>(&m_paneStorage[i]); }
    int IndexOf(const GelPane* pane) const
    {
        return int(reinterpret_cast<const char*>(pane) - m_paneStorage);
    }
    std::string Name(const GelPane* pane) const { return "pane" + std::to_string(IndexOf(pane)); }
    std::string Names(const NDynamicArray<GelPane*>& panes) const
    {
        std::string out;
        for (const GelPane* pane : panes)
            out += (out.empty() ? "" : ",") + Name(pane);
        return out;
    }
    /// Each line of the log carries the progress scope it ran in.
    void Log(const std::string& line)
    {
        // The title in front of a line makes the extent of the progress scope testable: a step
        // that moves into or out of the scope changes its line.
        const ShowProgress* progress = ShowProgress::GetCurrent();
        log.push_back(progress != nullptr ? "[" + Text(progress->GetTitle()) + "] " + line : line);
    }
    Sheet* SheetOf() { return reinterpret_cast<Sheet*>(&m_sheetStorage); }

    Gel* gels[4] = {};
    std::vector<BaseSpot*> selected[4];
    Sheet* current = nullptr;
    GelPane* currentPane = nullptr;
    BaseSpot* currentPeak = nullptr;
    SelectableAnnotation* currentNote = nullptr;
    bool detectPeaksOpen = false;
    QRect visible{100, 100, 199, 199};
    std::vector<std::string> log;

private:
    char m_paneStorage[4] = {};
    char m_sheetStorage = 0;
};

class GelObjectsSheetTest : public ::testing::Test
{
protected:
    GelObjectsSheetTest()
    {
        // The runs are declared after m_world, so its table can be filled only here in the body,
        // when all members have been built.
        m_world.gels[0] = m_a.Get();
        m_world.gels[1] = m_b.Get();
        m_world.gels[2] = m_a.Get();
        m_world.gels[3] = m_c.Get();
    }

    // The hosts keep references to m_world, so it has to be declared before them and is destroyed
    // after them. The runs come last and are released while the hosts are still there.
    SheetWorld m_world;
    SheetWorld::Commands m_commands{m_world};
    SheetWorld::Peaks m_peaks{m_world};
    SheetWorld::Objects m_objects{m_world};
    Ptr<Gel> m_a = MakeGel("a");
    Ptr<Gel> m_b = MakeGel("b");
    Ptr<Gel> m_c = MakeGel("c");
};

using Log = std::vector<std::string>;

TEST_F(GelObjectsSheetTest, AddsSelectionsAndCurrentObjectsOfTheSheet)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 3);
    const std::vector<BaseSpot*> c = AddPeaks(*m_c, 1);
    // Panes 0 and 2 both show run a, and a[1] is selected in both. Their selections have to end up
    // in one entry that holds each of the three peaks once.
    m_world.selected[0] = {a[0], a[1]};
    m_world.selected[2] = {a[2], a[1]};
    TestAnnotation note(*m_b, 3);
    m_world.currentPeak = c[0];
    m_world.currentNote = &note;

    GelObjects list;
    list.AddSelectionOfCurrentSheet();
    list.AddCurrentObjectsOfCurrentSheet();
    EXPECT_EQ(list.GetCount(), 0) << "no current sheet";

    m_world.current = m_world.SheetOf();
    list.AddSelectionOfCurrentSheet();
    list.AddCurrentObjectsOfCurrentSheet();
    // The entries follow the order of the panes, with the second pane of run a adding none. The
    // current peak and the current annotation join the entries already made for c and b.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(&list.GetEntry(0).GetGel(), m_a.Get());
    EXPECT_EQ(&list.GetEntry(1).GetGel(), m_b.Get()) << "a pane without selection has its entry";
    EXPECT_EQ(&list.GetEntry(2).GetGel(), m_c.Get());
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<int> tags;
    list.GetEntry(0).GetPeaks(peaks, &tags);
    EXPECT_EQ(std::vector<BaseSpot*>(peaks.begin(), peaks.end()), a);
    EXPECT_EQ(std::vector<int>(tags.begin(), tags.end()), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(list.GetEntry(1).GetAnnotations(), std::vector<SelectableAnnotation*>{&note});
    list.GetEntry(2).GetPeaks(peaks, nullptr);
    EXPECT_EQ(std::vector<BaseSpot*>(peaks.begin(), peaks.end()), c);
}

TEST_F(GelObjectsSheetTest, SynchronizeWithoutCurrentSheetDoesNothing)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 1);
    GelObjects list;
    (void)list.FindOrAddGel(*m_a, -1).AddObject(*a[0], -1);
    list.Synchronize(true);
    EXPECT_EQ(m_world.log, Log{});
}

// Entries select from the last; the pane made current leads the show, the first MS-Run with
// objects centres its panes and becomes the reference, the next ones show theirs nearest the
// visible area.
TEST_F(GelObjectsSheetTest, SynchronizeSelectsThenShows)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 3);
    const std::vector<BaseSpot*> c = AddPeaks(*m_c, 1);
    TestAnnotation note(*m_b, 2);
    // Shares the log with the hosts, so the annotation's call shows up in its proper place between
    // theirs.
    note.log = &m_world.log;
    m_world.current = m_world.SheetOf();
    // Pane 3 shows run c, which the list does not contain. It still has to lead the synchronized
    // panes, although the reference is a pane of run a.
    m_world.currentPane = m_world.Pane(3);
    GelObjects list;
    GelObjects::GelObject& entryA = list.FindOrAddGel(*m_a, -1);
    (void)entryA.AddObject(*a[0], -1); // (0, 0)
    (void)entryA.AddObject(*a[2], -1); // (20, 20)
    (void)list.FindOrAddGel(*m_b, -1).AddAnnotation(note, -1); // top-left (2, 2)
    // For each run the panes are refreshed first and the overlays set afterwards. Run b was added
    // last and so comes first; within run a the peaks go from last to first, each one into both
    // panes before the next.
    const Log selection = {
        "[Synchronize images] selections undo under Select objects",
        "[Synchronize images] refresh pane1",
        "note 2 state 4 in 1",
        "[Synchronize images] refresh pane0,pane2",
        "[Synchronize images] peak " + std::to_string(a[2]->GetId()) + " state 4 in pane0",
        "[Synchronize images] peak " + std::to_string(a[2]->GetId()) + " state 4 in pane2",
        "[Synchronize images] peak " + std::to_string(a[0]->GetId()) + " state 4 in pane0",
        "[Synchronize images] peak " + std::to_string(a[0]->GetId()) + " state 4 in pane2",
    };
    // Seen from the visible area's centre at (150, 150), the peak at (20, 20) is nearer than the
    // one at (0, 0), so run a is centred on it. Run b follows only after the panes were
    // synchronized, with the small margin used without centring. The first and last lines have no
    // title: the undo is recorded before the progress scope opens, and the stacks are updated
    // after it has closed.
    const Log show = {
        "view undo pane0,pane1,pane2,pane3 under Show objects",
        "[Synchronize images] show pane2 at 20,20 margin 10000",
        "[Synchronize images] show pane0 at 20,20 margin 10000",
        "[Synchronize images] synchronize pane3,pane0,pane1,pane2 on pane0",
        "[Synchronize images] show pane1 at 2,2 margin 10",
        "stacks show pane0,pane2,pane1",
    };
    for (const bool detectPeaksOpen : {false, true})
    {
        SCOPED_TRACE(detectPeaksOpen ? "DetectPeaksOpen" : "NoDetectPeaks");
        m_world.log.clear();
        m_world.detectPeaksOpen = detectPeaksOpen;
        list.Synchronize(true);
        Log expected;
        // An open peak detection window changes only this one step: the selections in the stacks
        // are then left as they are.
        if (!detectPeaksOpen)
            expected.push_back("[Synchronize images] clear stacks");
        expected.insert(expected.end(), selection.begin(), selection.end());
        expected.insert(expected.end(), show.begin(), show.end());
        EXPECT_EQ(m_world.log, expected);
    }
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);

    m_world.log.clear();
    m_world.detectPeaksOpen = false;
    list.Synchronize(false);
    // The eight selection lines plus the clearing of the stacks: no view undo is recorded and no
    // pane is moved.
    EXPECT_EQ(m_world.log.size(), selection.size() + 1) << "selection only";
}

TEST_F(GelObjectsSheetTest, ShowInPanesTakesPeaksBeforeAnnotations)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 1, 30); // (300, 300)
    TestAnnotation noteA(*m_a, 150); // top-left inside the visible area
    TestAnnotation noteB(*m_b, 7);
    GelObjects list;
    GelObjects::GelObject& entryA = list.FindOrAddGel(*m_a, -1);
    (void)entryA.AddAnnotation(noteA, -1);
    (void)entryA.AddObject(*a[0], -1);
    (void)list.FindOrAddGel(*m_b, -1).AddAnnotation(noteB, -1);
    GelObjects::GelObject& empty = list.FindOrAddGel(*m_c, 5);

    Sheet& sheet = *m_world.SheetOf();
    // The annotation at (150, 150) lies inside the visible area and would win over the peak at
    // (300, 300) if both were compared. Once an entry has peaks, its annotations are not
    // considered; run b, which has none, falls back to its annotation.
    EXPECT_TRUE(entryA.ShowInPanes(sheet, false));
    EXPECT_TRUE(list.Find(*m_b)->ShowInPanes(sheet, false));
    EXPECT_FALSE(empty.ShowInPanes(sheet, false)) << "no point";
    // With no pane showing run c any more, the peak added next gives the entry a point but nowhere
    // to show it, which is the second way to get false.
    m_world.gels[3] = nullptr;
    (void)empty.AddObject(*AddPeaks(*m_c, 1)[0], -1);
    EXPECT_FALSE(empty.ShowInPanes(sheet, false)) << "no pane";
    EXPECT_EQ(m_world.log, (Log{"show pane2 at 300,300 margin 10", "show pane0 at 300,300 margin 10",
                                "show pane1 at 7,7 margin 10"}));
}

TEST_F(GelObjectsSheetTest, ShowPointsInPaneTakesTheNearestPoint)
{
    // Without centring, the distance is taken to the edge of the visible area. In NearestToArea,
    // (0, 150) is 100 away, (250, 150) is 51 beyond 199 and (150, 300) is 101 below it, so the
    // second point wins. A point inside has distance 0, and nothing can beat it. With centring,
    // (210, 150) is 60 from the centre in one direction and beats (101, 101), which is 49 off in
    // both.
    struct Case
    {
        const char* name;
        std::vector<QPoint> points;
        bool centre;
        std::string expected; // empty: nothing shown
    };
    // The visible area is (100, 100) to (199, 199); its centre pixel (150, 150).
    const Case cases[] = {
        {"NearestToArea", {{0, 150}, {250, 150}, {150, 300}}, false, "250,150 margin 10"},
        {"InsideStopsTheSearch", {{101, 101}, {210, 150}}, false, "101,101 margin 10"},
        {"NearestToCentre", {{101, 101}, {210, 150}}, true, "210,150 margin 10000"},
        {"TieGoesToTheLaterPoint", {{90, 150}, {209, 150}, {150, 50}}, false, "209,150 margin 10"},
        {"CentreTie", {{140, 150}, {150, 160}}, true, "150,160 margin 10000"},
        {"BeyondTheBound", {{-2000000000, -2000000000}, {100, 1000000199}}, false, ""},
        {"WithinTheBound", {{100, 1000000198}}, false, "100,1000000198 margin 10"},
        {"NoPoint", {}, false, ""},
    };
    // In the tie, (90, 150) and (209, 150) are both 10 outside the area, and the later one is
    // taken. The bound is a distance of 1000000000: y = 1000000199 lies exactly that far below 199
    // and is not shown, while y = 1000000198 is one less and is. When no point is left, the pane
    // stays where it is.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_world.log.clear();
        NDynamicArray<QPoint> points;
        for (const QPoint& p : c.points)
            (void)points.Add(p);
        GelObjects::GelObject::ShowPointsInPane(*m_world.Pane(1), points, c.centre);
        EXPECT_EQ(m_world.log, c.expected.empty() ? Log{} : Log{"show pane1 at " + c.expected});
    }
}
} // namespace
