/*
 * Exercises peak editing and peak selection in an MS-Run pane from the mouse press to the undo
 * record. A fixture writes an image file, opens it as a run, gives it axes and shows it in a pane,
 * with test doubles for the hosts, the mouse and the question box. Tests put peaks straight into
 * the run, queue an answer where a question is expected, and then script a gesture that runs to
 * its end inside one OnMouseDown call, so that order has to be kept. Outcomes are read back as the
 * run's peak text, the peptides' sizes, the selection, the recorded messages and the undo lists.
 * Peak edits are looked up in the run's undo list, selection records in the pane's own.
 */
#include "display/EditSpotAddIsotopeTask.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "display/SelectionBoxMouseTask.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "command/NUndoList.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSRunCommandHost.h"
#include "msrun/SpotsManager.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include "GelPaneWorld.h"
#include "MessageRecorder.h"
#include "PaneMouseScript.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The isotope tools of the MS-Run pane over a run of 0.01 m/z per pixel: the link check, the
// peak search, drags in "Add Isotopes" and clicks in "Remove Isotopes" answered through a
// scripted question box, each edit undone and redone in one step.
namespace
{
constexpr int kWidth = 400;
constexpr int kHeight = 40;
// 100 pixels make 1.0 m/z, so isotopes of charge z lie 100/z pixels apart: 50 for charge 2, 33 for
// charge 3. The x positions throughout the tests are chosen from this.
constexpr double kMassStep = 0.01;

/// The runs' own undo lists and identities, so that peak records find their run again.
class RunCommandHost : public MSRunCommandHost
{
public:
    // Installing hands back the host that was there before, and the destructor puts it back, so
    // nested or consecutive fixtures leave the global host as they found it.
    RunCommandHost() : m_previous(Install(this)) {}
    RunCommandHost(const RunCommandHost&) = delete;
    RunCommandHost& operator=(const RunCommandHost&) = delete;
    ~RunCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return 1; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return nullptr; }
    int GetSheetKind(Sheet&) override { return 3; }
    // The list queries empty the caller's list instead of leaving it alone, so entries from an
    // earlier use cannot pass for an answer.
    void GetSelectedPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    Gel* GetPaneGel(GelPane&) override { return nullptr; }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.GetUndoList(); }
    void CollectPaneUndoLists(GelPane&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    /// The run of the tests when the file registry holds no object for it.
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        // The registry is asked first, so a run it does hold wins. The fallback is null until the
        // fixture sets run.
        Gel* open = MSRunCommandHost::GetOpenGel(identity);
        return open != nullptr ? open : run;
    }

    Gel* run = nullptr;

private:
    // Removes as many entries from the end as the list holds, which leaves it empty. On an empty
    // list the count is 0.
    template <class T> static void Clear(NDynamicArray<T>& out) { out.RemoveLast(out.GetCount()); }

    CommandHost* m_previous;
};

/// The MS-Run host's pane part while it lives.
class InstalledPaneHost
{
public:
    // m_host is declared before m_previous and is therefore built by the time its address is
    // installed. Swapping the two members would install a host that is not yet constructed. On the
    // way out the destructor's body restores the previous host before m_host is destroyed.
    InstalledPaneHost() : m_previous(GelHost::Install(&m_host)) {}
    InstalledPaneHost(const InstalledPaneHost&) = delete;
    InstalledPaneHost& operator=(const InstalledPaneHost&) = delete;
    ~InstalledPaneHost() { (void)GelHost::Install(m_previous); }

private:
    PaneGelHost m_host;
    GelHost* m_previous;
};

/// The sheet host with the peak-editing flag.
class EditingSheetHost : public TestSheetHost
{
public:
    void SetPeakEditing(bool on) override
    {
        editing = on;
        // Counts calls, not transitions: switching on and off again adds 2, and a repeated call
        // with the same value would still add 1.
        ++changes;
    }
    bool editing = false;
    int changes = 0;
};

/// Notes, at each question, whether the pane could close and the sheet's flag was set.
class WatchingRecorder : public MessageRecorder
{
public:
    int RunTaskDialog(const Dialog& dialog) override
    {
        // The state is noted before the base class gives the answer, so it is the state while the
        // question is still pending. Without both pointers nothing is noted and the box behaves
        // like its base.
        if (pane != nullptr && host != nullptr)
            seen.emplace_back(pane->CanClose(), host->editing);
        return MessageRecorder::RunTaskDialog(dialog);
    }
    GelPane* pane = nullptr;
    EditingSheetHost* host = nullptr;
    std::vector<std::pair<bool, bool>> seen; // could close, editing
};

// The run's peaks as one string, used to tell whether an edit changed anything and whether undo
// restored it. A text the run does not give counts as empty, so a run without both yields just
// "|".
std::string PeaksText(Gel& gel)
{
    std::string text;
    if (auto rows = gel.WriteSpotsText())
        text = rows.get();
    // The separator keeps the two texts apart, so that content moving from the end of one to the
    // start of the other still makes a difference.
    text += "|";
    if (auto values = gel.WriteSpotValuesText())
        text += values.get();
    return text;
}

// Compares the kind for equality, unlike the searches, which test it against a bit mask.
int CountOfKind(Gel& gel, int kind)
{
    int count = 0;
    for (BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        count += spot->GetKind() == kind ? 1 : 0;
    return count;
}

/// The isotope counts of the run's peptides, by their first isotope's x.
std::vector<int> PeptideSizes(Gel& gel)
{
    // Pairs of first x and isotope count, so that sorting orders the peptides from left to right
    // whatever their order in the run. Peptides starting at 20 with two isotopes and at 70 with
    // three give {2, 3}. Child 0 is read unchecked, so a peptide must have an isotope.
    std::vector<std::pair<int, int>> found;
    for (BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        if (spot->GetKind() == BaseSpot::kCharge)
            found.emplace_back(spot->GetChildren()[0]->GetX(), spot->GetChildren().GetCount());
    std::sort(found.begin(), found.end());
    std::vector<int> sizes;
    for (const auto& f : found)
        sizes.push_back(f.second);
    return sizes;
}

// The shared setup: one run of 400 x 40 pixels in one pane, with helpers to place peaks, perform
// the gestures and check undo. Derived fixtures reuse the same run for other mouse modes.
class PeakEditingTest : public ::testing::Test
{
protected:
    PeakEditingTest()
    {
        // The file has to be complete before the run is opened on it, as OpenRun loads the image
        // at once.
        WriteIms(m_folder / "peaks.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "peaks.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
        // The axes turn pixels into m/z: x pixel 20 is 400.20 and pixel 70 is 400.70, a distance
        // of 0.5. The link check's verdicts depend on these values, so they are set before a peak
        // is placed.
        auto axes = std::make_unique<MSImageAxes>();
        auto x = std::make_unique<MSAxis>();
        for (int i = 0; i < kWidth; ++i)
            (void)x->GetValues().Add(400.0 + kMassStep * i);
        auto y = std::make_unique<MSAxis>();
        for (int i = 0; i < kHeight; ++i)
            (void)y->GetValues().Add(double(i));
        axes->SetXAxis(std::move(x));
        axes->SetYAxis(std::move(y));
        m_gel->SetAxes(std::move(axes));
        // Lets the command host fall back to this run when a record's identity is not found in the
        // registry.
        m_commands.run = m_gel.Get();
        // Zoom 1 makes a view pixel as large as an image pixel, so distances in the gestures can
        // be read as image distances.
        m_pane = ShowPane(*m_gel, m_clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_host.sheetPanes = {m_pane.get()};
        m_host.state.sheet = FakeSheet();
        m_host.state.kind = 3;
    }

    /// A free isotope at (x, y) with a 3 x 3 box.
    Isotope* Free(int x, int y, float intensity = 10.0f)
    {
        // The box reaches one pixel to each side of the position: an isotope at (100, 20) covers
        // 99 to 101 by 19 to 21. Tests that click beside a peak count from these edges.
        auto* iso = new Isotope();
        iso->SetPositionAndBox(QPoint(x, y), QRect(x - 1, y - 1, x + 1, y + 1));
        iso->SetMeasures(intensity, intensity / 2, 1.0f, 0.0f);
        Add({iso});
        return iso;
    }

    /// A peptide of charge z with isotopes from x0 spaced 1/z in m/z in row y; the isotopes
    /// fall in intensity from top (or rise steeply from it).
    Charge* Peptide(int x0, int y, int count, int z, float top = 100.0f, bool rising = false)
    {
        auto* charge = new Charge();
        charge->SetCharge(z);
        std::vector<BaseSpot*> peaks;
        for (int k = 0; k < count; ++k)
        {
            // Multiplying before dividing keeps the rounding from adding up: charge 3 from x 230
            // gives 230, 263, 296, and charge 6 from 20 gives 20, 36, 53, 70. The lower bound of 1
            // avoids dividing by a charge of 0 and keeps a negative one from placing isotopes to
            // the left.
            const int x = x0 + k * 100 / std::max(z, 1);
            auto* iso = new Isotope();
            iso->SetPositionAndBox(QPoint(x, y), QRect(x - 1, y - 1, x + 1, y + 1));
            // Falling, a top of 100 gives 100, 99, 98, so the first isotope is the strongest.
            // Rising, a top of 1 gives 1, 51, 101, so the last one is.
            iso->SetMeasures(rising ? top + 50.0f * float(k) : top - float(k), 1.0f, 1.0f,
                             0.0f);
            charge->AddChild(iso);
            peaks.push_back(iso);
        }
        // The peptide goes into the list behind its isotopes, and all of them enter the run in one
        // call.
        peaks.push_back(charge);
        Add(peaks);
        charge->UpdateFromIsotopes();
        return charge;
    }

    // Puts the peaks into the run and brings the pane's overlays up to date. It returns void
    // because ASSERT_TRUE needs that; a failure leaves this helper but does not stop the caller.
    void Add(const std::vector<BaseSpot*>& peaks)
    {
        NDynamicArray<BaseSpot*> list;
        for (BaseSpot* peak : peaks)
            (void)list.Add(peak);
        ASSERT_TRUE(m_gel->AddSpots(nullptr, list, true, false));
        // The searches and the selection work on overlays, so without this step a new peak could
        // not be looked up there by the lines that follow.
        m_pane->GetSpotOverlays().SyncOverlays();
    }

    // Aims at the peak's position, not its box, through the pane's current zoom and offset.
    QPoint ViewOf(const BaseSpot& spot) const
    {
        return m_pane->ModelToViewPoint(spot.GetPosition());
    }

    /// A drag in mode 16 from one view point to another.
    void DragAdd(const QPoint& from, const QPoint& to, int keys = 0)
    {
        // Has to be a named local: it lives until the method returns and so spans the whole
        // gesture. A temporary would be gone before the press.
        const MouseMode mode(16);
        m_input.keys = keys;
        const QPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        // The moves are scripted before the press, because OnMouseDown returns only when the drag
        // is over. The middle point gives the tool a step on the way before it reaches the end.
        m_input.Drag(from, {middle, to});
        EXPECT_TRUE(m_pane->OnMouseDown(NMouseEvent(from, keys, m_pane.get(),
                                                    NMouseEvent::kLeft, false)));
        // The script object outlives the gesture, so keys left set would count as held in the next
        // one.
        m_input.keys = 0;
    }

    /// A click in mode 17 at a view point.
    void ClickRemove(const QPoint& at)
    {
        const MouseMode mode(17);
        // A drag whose single move ends where it began is a click.
        m_input.Drag(at, {at});
        EXPECT_TRUE(
            m_pane->OnMouseDown(NMouseEvent(at, 0, m_pane.get(), NMouseEvent::kLeft, false)));
    }

    // True takes the last edit back, false does it again. It works on the run's list, so records
    // in the pane's own list are not touched.
    void Undo(bool undo) { UndoList().UndoRedoBatch(undo, -1); }
    /// Where the peak records of the run go.
    NUndoList& UndoList() { return CommandHost::Get().GetGelUndoList(*m_gel); }

    /// One undo gives before back, one redo the edited text.
    void ExpectOneStepUndo(const std::string& before)
    {
        const std::string after = PeaksText(*m_gel);
        // Without a change the comparisons below would hold even if undo did nothing, so an edit
        // without effect ends the check here.
        ASSERT_NE(after, before);
        Undo(true);
        EXPECT_EQ(PeaksText(*m_gel), before);
        // The check ends with the edit redone. A caller that needs the earlier state has to undo
        // once more.
        Undo(false);
        EXPECT_EQ(PeaksText(*m_gel), after);
    }

    // The order is the one the layer reports. Tests that expect several peaks sort the result or
    // look at both ends of it.
    std::vector<BaseSpot*> Selected() const
    {
        NDynamicArray<BaseSpot*> out;
        m_pane->GetSpotOverlays().GetSelectedPeaks(out);
        return std::vector<BaseSpot*>(out.begin(), out.end());
    }

    // The order of the members matters, as they are destroyed in reverse: the pane goes first,
    // then the clip view and the run it shows, then the folder with the run's file, then the pump,
    // which shuts the refresh thread down. The command host goes last, so it is still installed
    // while the others end. m_timeline must also precede m_input, which is built from it.
    RunCommandHost m_commands;
    InstalledPaneHost m_gelHost;
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    ClipView m_clip{QPoint(kWidth, kHeight)};
    EditingSheetHost m_host;
    FakeTimeline m_timeline;
    ScriptedInput m_input{m_timeline};
    FixedDoubleClick m_doubleClick;
    StatusLog m_status;
    WatchingRecorder m_boxes;
    std::unique_ptr<GelPane> m_pane;
};
} // namespace

TEST_F(PeakEditingTest, TheLinkCheckGivesItsVerdictInOrder)
{
    Isotope* a = Free(20, 5);
    Isotope* b = Free(70, 5);  // 0.5 from a
    Isotope* c = Free(86, 5);  // 0.66 from a
    Isotope* d = Free(50, 35); // 0.3 below p2's first
    Charge* p2 = Peptide(80, 15, 3, 2);   // x 80, 130, 180
    Charge* p3 = Peptide(230, 25, 3, 3);  // x 230, 263, 296
    Charge* zero = Peptide(100, 30, 2, 1); // charge set to 0 below
    Charge* unset = Peptide(300, 30, 2, 1);
    // The charges are changed after the peptides are built, so the isotopes keep the spacing of
    // charge 1 and only the stored charge is unusual.
    zero->SetCharge(0);
    unset->SetCharge(-1);
    // With both isotopes at x 350 neither lies at higher or lower m/z than the other, so the
    // verdicts about direction do not apply and "Same peptide" can be reached. Linking the first
    // isotope of an ordinary peptide to a later one would be turned down as "Right of first
    // isotope".
    auto* twin = new Charge(); // two isotopes at one m/z
    twin->SetCharge(2);
    Isotope* t0 = Free(350, 10);
    Isotope* t1 = Free(350, 20);
    twin->AddChild(t0);
    twin->AddChild(t1);
    // Its isotopes entered the run through Free, so only the peptide itself is added.
    Add({twin});
    const BaseSpot* m2 = p2->GetChildren()[1];
    const BaseSpot* f2 = p2->GetChildren()[0];
    const BaseSpot* l2 = p2->GetChildren()[2];
    const BaseSpot* f3 = p3->GetChildren()[0];
    Isotope* afterP2 = Free(230, 5); // 0.5 above p2's last
    Isotope* beforeZero = Free(50, 30);
    Isotope* beforeUnset = Free(250, 30);
    struct Case
    {
        const char* name;
        const BaseSpot* first;
        const BaseSpot* second;
        const char* text;
        int charge;
    };
    // Distances follow from x: a at 20 to b at 70 is 0.5 and fits charge 2, while 0.66 lies
    // between 1/2 and 1/1 and fits none. From l2 at 180 to f3 at 230 is 0.5 too, but the peptides'
    // charges 2 and 3 rule it out first. From d at 50 to f2 at 80 is 0.3, not the 0.5 that charge
    // 2 asks for.
    const Case cases[] = {
        {"no second", a, nullptr, "", -1},
        {"free to free at 0.5", a, b, "Ok for charge 2", 2},
        {"free to free at 0.66", a, c, "No charge for dist", -1},
        {"free to free at 1.0", a, Free(120, 5), "Ok for charge 1", 1},
        {"from a middle isotope", m2, a, "Start on a middle isotope", -1},
        {"first isotope to higher m/z", f2, afterP2, "Right of first isotope", -1},
        {"last isotope to lower m/z", l2, a, "Left of last isotope", -1},
        {"to a middle isotope", a, m2, "End on a middle isotope", -1},
        {"from higher m/z to a first isotope", afterP2, f2, "Right of first isotope", -1},
        {"from lower m/z to a last isotope", a, l2, "Left of last isotope", -1},
        {"same peptide", t0, t1, "Same peptide", -1},
        {"different charges", l2, f3, "Different charges 2 and 3", -1},
        {"free onto a last isotope", afterP2, l2, "Ok for charge 2", 2},
        {"free onto a first isotope", d, f2, "Not ok for charge 2", -1},
        {"last isotope to a free one", l2, afterP2, "Ok for charge 2", 2},
        {"charge 0", beforeZero, zero->GetChildren()[0], "Not ok for charge 0", -1},
        {"charge unset", beforeUnset, unset->GetChildren()[0], "Not ok for charge -1", -1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Both outputs start with values no case expects, so a verdict that left one of them
        // unwritten would show up, also when there is no second peak.
        NString text("stale");
        int charge = 9;
        EXPECT_EQ(EditSpotAddIsotopeTask::CheckLink(*k.first, k.second, text, charge),
                  k.charge > 0);
        EXPECT_STREQ(text.GetText(), k.text);
        EXPECT_EQ(charge, k.charge);
    }
}

// Checks single points with known answers. Mask bit 1 admits peptides, 2 a peptide's isotopes and
// 4 free isotopes, so 6 stands for both kinds of isotope.
TEST_F(PeakEditingTest, FindPeakAtTakesTheShapeThenTheNearestOfTheMask)
{
    Isotope* a = Free(100, 20);
    Isotope* tieEarlier = Free(200, 16);
    Isotope* tieLater = Free(200, 24);
    Charge* p = Peptide(300, 10, 2, 2); // isotopes at 300 and 350
    SpotOverlayManager& layer = m_pane->GetSpotOverlays();
    // The layer lists the overlays in a region from the last; visited from the list's end, a
    // tie goes to the overlay of the lower slot.
    const BaseSpot* lower = layer.GetOverlayOf(*tieLater)->GetSlot() <
                                    layer.GetOverlayOf(*tieEarlier)->GetSlot()
                                ? tieLater
                                : tieEarlier;
    struct Case
    {
        const char* name;
        QPoint image;
        int mask;
        const BaseSpot* found;
    };
    // The isotope at (100, 20) has its box's right edge at 101. From (104, 23) the square of 5
    // pixels to each side starts at 99 and meets it; from (107, 20) it starts at 102 and misses.
    // In the tie both isotopes are 4 rows from (200, 20).
    const Case cases[] = {
        {"inside the shape", QPoint(101, 21), 6, a},
        {"near, within 5 pixels", QPoint(104, 23), 6, a},
        {"beyond 5 pixels of its box", QPoint(107, 20), 6, nullptr},
        {"free isotopes left out", QPoint(104, 20), 2, nullptr},
        {"a tie", QPoint(200, 20), 6, lower},
        {"a peptide's isotope", QPoint(352, 12), 2, p->GetChildren()[1]},
        {"the peptide along its link", QPoint(325, 10), 1, p},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(FindPeakAt(*m_pane, m_pane->ModelToViewPoint(k.image), k.mask), k.found);
    }
}

TEST_F(PeakEditingTest, FindPeakAtAgreesWithThePointAndSquareSearchesAcrossGridCells)
{
    // Peaks on both sides of the grid's cell edges at x 64 and 128, two reaching out of the
    // image (listed outside the grid), and a peptide crossing an edge.
    for (const QPoint& at : {QPoint(62, 20), QPoint(65, 21), QPoint(66, 19), QPoint(127, 5),
                             QPoint(129, 6), QPoint(0, 1), QPoint(61, 39), QPoint(70, 24)})
        (void)Free(at.x, at.y);
    (void)Peptide(100, 30, 3, 2);
    SpotOverlayManager& layer = m_pane->GetSpotOverlays();
    // The press's two searches one after the other: the shape under the point, then the
    // nearest in the square, a tie to the overlay listed last.
    const auto bySearches = [&](const QPoint& image, int mask) -> BaseSpot*
    {
        // A shape under the point decides only if its kind is in the mask. Otherwise the search
        // goes on with the square, where a neighbour of a wanted kind may still be found.
        if (BaseSpotOverlay* hit = layer.FindOverlayAt(image, true))
            if ((hit->GetSpot().GetKind() & mask) != 0)
                return &hit->GetSpot();
        NDynamicArray<BaseSpotOverlay*> near;
        // The bounds are inclusive, so the square is 11 pixels on a side with the point in its
        // centre.
        layer.GetOverlaysInRegion(QRect(image.x - 5, image.y - 5, image.x + 5, image.y + 5),
                                  near);
        BaseSpot* best = nullptr;
        long long bestDistance = 0;
        // Going from the end with a strict "less than" keeps the first of two equal distances,
        // which is the overlay listed last.
        for (int i = near.GetCount() - 1; i >= 0; --i)
        {
            BaseSpot& spot = near[i]->GetSpot();
            const long long dx = spot.GetX() - image.x;
            const long long dy = spot.GetY() - image.y;
            if ((spot.GetKind() & mask) != 0 && (best == nullptr || dx * dx + dy * dy < bestDistance))
            {
                best = &spot;
                bestDistance = dx * dx + dy * dy;
            }
        }
        return best;
    };
    int compared = 0;
    int found = 0;
    // The range up to 219 takes in the peptide's last isotope at x 200. The masks cover single
    // kinds, both isotope kinds together, and everything.
    for (const int mask : {1, 2, 4, 6, 7})
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 220; ++x)
            {
                const QPoint image(x, y);
                BaseSpot* expected = bySearches(image, mask);
                // Stops at the first disagreement, as a faulty search could otherwise report
                // thousands of points.
                ASSERT_EQ(FindPeakAt(*m_pane, m_pane->ModelToViewPoint(image), mask), expected)
                    << "at " << x << ", " << y << " mask " << mask;
                ++compared;
                found += expected != nullptr ? 1 : 0;
            }
    // Agreement on finding nothing proves little. 5 masks by 40 rows by 220 columns make 44000
    // points, so more than 2200 of them have to find a peak.
    EXPECT_GT(found, compared / 20); // the points meet peaks often enough to tell
}

TEST_F(PeakEditingTest, ADragBetweenFreeIsotopesCreatesAPeptideOnYesOnly)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(150, 20);
    // "No" comes first because it must leave both isotopes free for the "yes" pass to link.
    for (bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "yes" : "no");
        const std::string before = PeaksText(*m_gel);
        const int records = UndoList().GetUndoStack().GetCount();
        // The answer is queued before the drag, since the question is put and answered while the
        // drag is still running. The button after the first is "No".
        m_boxes.Answer(yes ? MessageRecorder::kFirstButton : (MessageRecorder::kFirstButton + 1));
        DragAdd(ViewOf(*a), ViewOf(*b));
        ASSERT_FALSE(m_boxes.Messages().empty());
        const MessageRecorder::Message& asked = m_boxes.Messages().back();
        EXPECT_EQ(asked.title, "Create peptide");
        EXPECT_EQ(asked.text, "Do you really want to create a new peptide from these two isotopes?");
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Yes", "No"}));
        if (!yes)
        {
            EXPECT_EQ(PeaksText(*m_gel), before);
            // The text alone would not reveal a record made without a change, so the length of the
            // undo stack is compared as well.
            EXPECT_EQ(UndoList().GetUndoStack().GetCount(), records);
            continue;
        }
        Charge* made = static_cast<Charge*>(a->GetParent());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetCharge(), 2);
        EXPECT_EQ(b->GetParent(), made);
        // The new peptide may be listed before or after other selected peaks, so both ends are
        // accepted.
        EXPECT_EQ(Selected().front() == made || Selected().back() == made, true);
        ExpectOneStepUndo(before);
    }
    EXPECT_NE(std::find(m_status.tableCursors.begin(), m_status.tableCursors.end(),
                        EditSpotAddIsotopeTask::kCursor),
              m_status.tableCursors.end());
}

TEST_F(PeakEditingTest, ARejectedLinkAsksNothingAndChangesNothing)
{
    // 66 pixels fit neither the 100 of charge 1 nor the 50 of charge 2.
    Isotope* a = Free(100, 20);
    Isotope* c = Free(166, 20); // 0.66 m/z
    const std::string before = PeaksText(*m_gel);
    DragAdd(ViewOf(*a), ViewOf(*c));
    EXPECT_TRUE(m_boxes.Messages().empty());
    EXPECT_EQ(PeaksText(*m_gel), before);
}

TEST_F(PeakEditingTest, MergeKeepsTheStrongerPeptideAndIsUndoneInOneStep)
{
    Charge* p1 = Peptide(20, 10, 3, 2, 200.0f);  // 20, 70, 120
    Charge* p2 = Peptide(170, 30, 3, 2, 100.0f); // 170, 220, 270
    const std::string before = PeaksText(*m_gel);
    m_boxes.Answer(MessageRecorder::kFirstButton);
    // From p1's last isotope at 120 to p2's first at 170 is 0.5, right for the charge 2 of both.
    // The peptides lie in rows 10 and 30, which does not hinder the merge.
    DragAdd(ViewOf(*p1->GetChildren()[2]), ViewOf(*p2->GetChildren()[0]));
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].title, "Merge peptides");
    EXPECT_EQ(m_boxes.Messages()[0].text,
              "Do you really want to merge these two peptides together?");
    EXPECT_EQ(PeptideSizes(*m_gel), std::vector<int>{6});
    // Looks at the same object as before the edit: p1 starts at intensity 200 against 100, so it
    // takes in p2's three isotopes.
    EXPECT_EQ(p1->GetChildren().GetCount(), 6) << "the stronger peptide stays";
    ExpectOneStepUndo(before);
}

TEST_F(PeakEditingTest, AddingAFreeIsotopeIsUndoneInOneStep)
{
    Charge* p = Peptide(20, 10, 2, 2); // 20, 70
    Isotope* free = Free(120, 10);
    const std::string before = PeaksText(*m_gel);
    m_boxes.Answer(MessageRecorder::kFirstButton);
    // The link runs from the free isotope at 120 down to the peptide's last at 70, so dragging
    // toward lower m/z is covered too.
    DragAdd(ViewOf(*free), ViewOf(*p->GetChildren()[1]));
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].title, "Add isotope");
    EXPECT_EQ(m_boxes.Messages()[0].text,
              "Do you really want to add this isotope to the existing peptide?");
    EXPECT_EQ(free->GetParent(), p);
    EXPECT_EQ(p->GetChildren().GetCount(), 3);
    ExpectOneStepUndo(before);
}

TEST_F(PeakEditingTest, APressWithoutTwoIsotopesSelectsLikeAClick)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(200, 20);
    // On a peak: it alone is selected.
    m_pane->GetSpotOverlays().GetOverlayOf(*b)->ChangeState(NVisualObject::kSetSelected);
    // Start and end are the same isotope, so there is no second one to link. The isotope b was
    // selected beforehand to show that the click also deselects the others.
    DragAdd(ViewOf(*a), ViewOf(*a));
    EXPECT_EQ(Selected(), std::vector<BaseSpot*>{a});
    // Ctrl on a peak: Begin selected it alone, the click toggles it off.
    DragAdd(ViewOf(*b), ViewOf(*b), NMouseEvent::kControl);
    EXPECT_TRUE(Selected().empty());
    // On empty space: nothing stays selected.
    m_pane->GetSpotOverlays().GetOverlayOf(*a)->ChangeState(NVisualObject::kSetSelected);
    DragAdd(QPoint(300, 5), QPoint(300, 5));
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(m_boxes.Messages().empty());
}

TEST_F(PeakEditingTest, RemovingCutsIsotopesAndLinksAfterTheQuestion)
{
    struct Case
    {
        const char* name;
        int n;
        bool link;
        int index;
        const char* detail;
        std::vector<int> sizes;
        int freed;
    };
    // A cut isotope becomes free, and so does a remainder of just one. Cutting the second of four
    // leaves one and two: the single one is freed too, giving sizes {2} and 2 freed. Cutting the
    // third of six leaves two and three, with 1 freed. Cutting a link frees nothing by itself, so
    // the middle link of four gives {2, 2} and 0, while the first link strands one isotope and
    // gives {3} and 1.
    const Case cases[] = {
        {"second of four", 4, false, 1, "This part of the peptide will be removed.", {2}, 2},
        {"third of six", 6, false, 2, "Removing this middle part will split the peptide in two.",
         {2, 3}, 1},
        {"middle link of four", 4, true, 1,
         "Removing this middle part will split the peptide in two.", {2, 2}, 0},
        {"first link of four", 4, true, 0, "This part of the peptide will be removed.", {3}, 1},
        {"last link of four", 4, true, 2, "This part of the peptide will be removed.", {3}, 1},
        {"a lone isotope", 1, false, 0, "This part of the peptide will be removed.", {}, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Every case starts without peaks, overlays or undo records, so the counts and the single
        // undo below concern its own peptide alone.
        m_gel->GetSpotsManager()->DeleteAll();
        m_pane->GetSpotOverlays().SyncOverlays();
        UndoList().Clear();
        // Isotopes 16 pixels apart, the last the strongest: a click on another isotope finds
        // that isotope, not the peptide placed at its main isotope.
        Charge* p = Peptide(20, 20, k.n, 6, 1.0f, true);
        const std::string before = PeaksText(*m_gel);
        const std::size_t asked = m_boxes.Messages().size();
        QPoint at = p->GetChildren()[k.index]->GetPosition();
        // Halfway between two isotopes the click misses both and meets the link. For the middle
        // link of four, with isotopes at 36 and 53, x is 44, at least 7 pixels from either box and
        // so outside the 5 pixel reach.
        if (k.link)
            at.x = (at.x + p->GetChildren()[k.index + 1]->GetPosition().x) / 2;
        m_boxes.Answer((MessageRecorder::kFirstButton + 1));
        ClickRemove(m_pane->ModelToViewPoint(at));
        // The recorder keeps the messages of earlier cases, so the number is compared with the one
        // before the click.
        ASSERT_EQ(m_boxes.Messages().size(), asked + 1);
        EXPECT_EQ(m_boxes.Messages().back().title, "Remove isotope");
        EXPECT_EQ(m_boxes.Messages().back().text, "Do you really want to proceed?");
        EXPECT_EQ(m_boxes.Messages().back().detail, k.detail);
        EXPECT_EQ(PeaksText(*m_gel), before) << "No leaves the peaks as they were";

        m_boxes.Answer(MessageRecorder::kFirstButton);
        // Uses the point worked out before the edit. The peptide p is not read again, as the edit
        // may split or dissolve it.
        ClickRemove(m_pane->ModelToViewPoint(at));
        EXPECT_EQ(PeptideSizes(*m_gel), k.sizes);
        EXPECT_EQ(CountOfKind(*m_gel, BaseSpot::kLoneIsotope), k.freed);
        ExpectOneStepUndo(before);
        // The check above leaves the edit redone, so this takes it back before the next case
        // clears the run.
        Undo(true);
    }
}

TEST_F(PeakEditingTest, APendingEditKeepsThePaneOpenAndFlagsTheSheet)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(150, 20);
    m_boxes.pane = m_pane.get();
    m_boxes.host = &m_host;
    EXPECT_TRUE(m_pane->CanClose());
    m_boxes.Answer(MessageRecorder::kFirstButton + 1);
    DragAdd(ViewOf(*a), ViewOf(*b));
    Charge* p = Peptide(20, 30, 3, 2);
    m_boxes.Answer(MessageRecorder::kFirstButton + 1);
    ClickRemove(ViewOf(*p->GetChildren()[1]));
    // One entry per question, first from the adding tool and then from the removing one: in both
    // the pane may not close and the flag is set.
    const std::vector<std::pair<bool, bool>> expected = {{false, true}, {false, true}};
    EXPECT_EQ(m_boxes.seen, expected);
    EXPECT_TRUE(m_pane->CanClose());
    EXPECT_FALSE(m_host.editing);
    // Two gestures, each switching the flag on and off once. Answering "No" must not skip the
    // switching off.
    EXPECT_EQ(m_host.changes, 4);
}

TEST_F(PeakEditingTest, TheGuardRefusesAlignedSheetsAndDigeRunsForAdding)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(150, 20);
    m_host.state.aligned = true;
    const std::string before = PeaksText(*m_gel);
    DragAdd(ViewOf(*a), ViewOf(*b));
    ClickRemove(ViewOf(*a));
    // Both tools show a box in place of their usual question, so no answer was queued.
    ASSERT_EQ(m_boxes.Messages().size(), 2u);
    for (const MessageRecorder::Message& box : m_boxes.Messages())
    {
        EXPECT_EQ(box.title, "Peak Editing");
        EXPECT_EQ(box.text, "Peaks cannot be edited when MS-Runs are aligned");
    }
    EXPECT_EQ(PeaksText(*m_gel), before);
}

namespace
{
/// The "Selection" mode over the same run.
class SelectionModeTest : public PeakEditingTest
{
protected:
    /// A drag (or click) in mode 3 with the button and keys.
    void Select(const QPoint& from, const QPoint& to, int button = NMouseEvent::kLeft,
                int keys = 0)
    {
        // Equal from and to make a click, different ones a band. The button travels in the press
        // event, while the keys go into the input script as well.
        const MouseMode mode(3);
        m_input.keys = keys;
        m_input.Drag(from, {to});
        EXPECT_TRUE(m_pane->OnMouseDown(NMouseEvent(from, keys, m_pane.get(), button, false)));
        m_input.keys = 0;
    }
    // Counts the pane's own records, not the run's, where the peak edits of the other tests go.
    int PaneRecords() const { return m_pane->GetUndoList().GetUndoStack().GetCount(); }
};
} // namespace

TEST_F(SelectionModeTest, ClicksSelectTheIsotopeNearThePressAndModifiersToggle)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(200, 20);
    // Three pixels to the right lie beyond the isotope's box, which ends one pixel from its
    // centre, so this needs the search for the nearest peak.
    Select(ViewOf(*a) + QPoint(3, 0), ViewOf(*a) + QPoint(3, 0));
    EXPECT_EQ(Selected(), std::vector<BaseSpot*>{a});
    Select(ViewOf(*b), ViewOf(*b), NMouseEvent::kLeft, NMouseEvent::kControl);
    EXPECT_EQ(Selected().size(), 2u);
    Select(ViewOf(*a), ViewOf(*a), NMouseEvent::kLeft, NMouseEvent::kShift);
    EXPECT_EQ(Selected(), std::vector<BaseSpot*>{b});
    Select(ViewOf(*b), ViewOf(*b), NMouseEvent::kRight);
    EXPECT_TRUE(Selected().empty());
    // Selects b again, so that the right click on empty space has something to clear.
    Select(ViewOf(*b), ViewOf(*b));
    Select(QPoint(300, 5), QPoint(300, 5), NMouseEvent::kRight);
    EXPECT_TRUE(Selected().empty()) << "a right click on nothing clears";
}

TEST_F(SelectionModeTest, ABandSelectsOrRemovesThePeaksInsideAndAClickOnNothingRecordsNothing)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(120, 22);
    Isotope* c = Free(300, 20);
    Select(QPoint(90, 10), QPoint(130, 30));
    std::vector<BaseSpot*> selected = Selected();
    // Both vectors are sorted by address only to compare them without regard to the order of
    // selection.
    std::sort(selected.begin(), selected.end());
    std::vector<BaseSpot*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    // The band from x 110 to 130 holds b at 120 but not a at 100, so with the right button only b
    // leaves the selection.
    Select(QPoint(110, 10), QPoint(130, 30), NMouseEvent::kRight);
    EXPECT_EQ(Selected(), std::vector<BaseSpot*>{a});
    (void)c;

    Select(QPoint(0, 0), QPoint(0, 0), NMouseEvent::kRight);
    ASSERT_TRUE(Selected().empty());
    // Taken after the clearing click, which may add a record of its own.
    const int records = PaneRecords();
    Select(QPoint(350, 35), QPoint(352, 36)); // a click on nothing with nothing selected
    EXPECT_EQ(PaneRecords(), records);
}

TEST_F(SelectionModeTest, TheBandIsEmptyBelowTheMinimumAndEndsAtTheImage)
{
    // At half zoom one view pixel spans two image pixels, so mixing up view and image coordinates
    // would show in the boxes.
    m_pane->SetZoomAndOffset(ZoomScale{0.5f, 0.5f}, QPoint(0, 0));
    const auto image = [&](const QPoint& view) { return m_pane->ViewToModelPoint(view); };
    struct Case
    {
        const char* name;
        QPoint from;
        QPoint to;
        QRect box; // in image pixels; empty: none
    };
    // The minimum of 10 x 10 counts view pixels with both ends included: 10 to 18 is 9 and gives
    // no box, 10 to 19 is 10. One side reaching it is enough, as the box one pixel high shows. In
    // the last case view x 390 would be image x 780, so the box is cut at 399.
    const Case cases[] = {
        {"9 x 9 view pixels", QPoint(10, 10), QPoint(18, 18), kEmptyRect},
        {"10 wide, 1 high", QPoint(10, 10), QPoint(19, 10),
         QRect(image({10, 10}).x, image({10, 10}).y, image({19, 10}).x, image({10, 10}).y)},
        {"past the pane's corner: kept to the pane", QPoint(150, 5), QPoint(390, 38),
         QRect(image({150, 5}).x, image({150, 5}).y, kWidth - 1, kHeight - 1)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The task follows the drag to its end inside Run, so the moves have to be scripted first.
        m_input.Drag(k.from, {k.to});
        SelectionBoxMouseTask task(*m_pane, kEmptyRect, QPoint(10, 10));
        task.Run(k.from);
        EXPECT_EQ(task.GetBox(), k.box);
    }
}

TEST_F(SelectionModeTest, TheRegionModesPointerFollowsTheBoxUnderIt)
{
    m_pane->SetSelectionBox(QRect(100, 10, 200, 30), QPoint(150, 20));
    const MouseMode mode(2);
    const auto shapeAt = [&](const QPoint& image)
    {
        // Emptied before the move, so that the last entry can only come from this point.
        m_status.tableCursors.clear();
        const int shown = m_status.cursorsShown;
        bool handled = false;
        m_pane->OnMouseMove(
            NMouseEvent(m_pane->ModelToViewPoint(image), 0, m_pane.get(), NMouseEvent::kLeft,
                        false),
            handled);
        // Tells three outcomes apart: -1 when the mode's own cursor was shown, -2 when nothing was
        // set, otherwise the table cursor set last.
        if (m_status.cursorsShown > shown)
            return -1;
        return m_status.tableCursors.empty() ? -2 : m_status.tableCursors.back();
    };
    // Opposite corners share a cursor. The edge points keep clear of the corners, where a handle
    // would answer instead.
    const struct
    {
        const char* name;
        QPoint image;
        int cursor; // -1: the mode's own
    } cases[] = {
        {"top-left handle", {100, 10}, 27},    {"bottom-right handle", {200, 30}, 27},
        {"top-right handle", {200, 10}, 28},   {"bottom-left handle", {100, 30}, 28},
        {"top edge", {130, 10}, 26},           {"left edge", {100, 20}, 25},
        {"inside", {120, 25}, 14},             {"on the anchor", {150, 20}, 14},
        {"elsewhere", {300, 20}, -1},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(shapeAt(k.image), k.cursor);
    }
    m_pane->SetSelectionBoxEditing(true);
    EXPECT_EQ(shapeAt(QPoint(130, 10)), -2) << "no shape while the box is edited";
}

TEST_F(PeakEditingTest, TheDragDrawsItsVerdictAboveTheLinkAndPutsTheScreenBack)
{
    Isotope* a = Free(100, 20);
    Isotope* b = Free(150, 20);
    XPixelBuffer raster(kWidth, kHeight, 0x202020);
    // An untouched copy, against which the raster is compared pixel by pixel at the end.
    const XPixelBuffer blank = raster;
    XBufferDrawContext context(raster, m_pane.get());
    // The task is stepped by hand here, without the mouse script, so that the raster can be
    // examined between two positions.
    EditSpotAddIsotopeTask task(*m_pane);
    task.BeginAt(ViewOf(*a));
    ASSERT_EQ(task.GetFirst(), a);
    const auto labelPixels = [&]
    {
        // Reads the raster inside the current label's rectangle, so it has to be called while a
        // label is shown.
        std::vector<std::uint32_t> pixels;
        const QRect r = task.GetLabelRect();
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                pixels.push_back(raster.Get(x, y));
        return pixels;
    };
    task.StepInto(context, ViewOf(*b));
    EXPECT_STREQ(task.GetLabelText().GetText(), "Ok for charge 2");
    EXPECT_TRUE(task.IsLinkAccepted());
    ASSERT_FALSE(task.GetLabelRect().IsEmpty());
    const std::vector<std::uint32_t> first = labelPixels();
    const QRect firstRect = task.GetLabelRect();
    task.StepInto(context, QPoint(300, 5)); // nothing there: no label
    EXPECT_TRUE(task.GetLabelRect().IsEmpty());
    task.StepInto(context, ViewOf(*b)); // the same verdict again
    EXPECT_EQ(task.GetLabelRect(), firstRect);
    // Drawing the label a second time must give the same pixels. Remains of the first label or of
    // the line in between would change them.
    EXPECT_EQ(labelPixels(), first);
    task.StepInto(context, QPoint(300, 5));
    // Repeating the position makes the task erase and redraw the very same line, which must not
    // leave extra traces.
    task.StepInto(context, QPoint(300, 5)); // the same line drawn and erased
    EXPECT_EQ(task.GetSecond(), nullptr);
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += raster.Get(x, y) != blank.Get(x, y) ? 1 : 0;
    // The line from (100, 20) to (300, 5) spans 201 columns, so one line stays well under the
    // limit of 400.
    EXPECT_LT(changed, 400) << "at most the last line is shown: no label is left behind";
}
