/*
 * Sends mouse events straight to a Gel3DPane and checks what the pane, its runs, the cursors and
 * the linked gel panes show afterwards. Drags are scripted first and then played inside one
 * OnMouseDown call, so the checks after it see the finished drag. Wheel and hover work is partly
 * put off to delayed callbacks, which the tests run by hand. Menu commands are read from the
 * report object, and a replaced menu factory picks the entry and writes down the menu. The peak
 * tests call the selection methods directly and compare selections, views and undo counts pane by
 * pane.
 */
#include "view3d/Gel3DPane.h"

#include "FakePopUpMenu.h"
#include "Pane3DWorld.h"
#include "PaneMouseScript.h"
#include "UiFakes.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "msrun/SpotsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
QPoint Screen(const QPoint& client)
{
    // The script holds screen points while NMouseEvent takes client points, so a point needs this
    // shift only on its way into the script.
    return client + FakePanePeer::kScreenOffset;
}
} // namespace

// One left-button drag and the state expected after it. The expected values are totals, not
// changes, so a case that leaves something alone repeats its starting value: zoom 1, contrast 1,
// azimuth 25, elevation 45.
struct DragCase
{
    // Becomes the last part of the gtest name, so it must be unique in the suite and hold only
    // letters, digits or underscores.
    const char* name;
    int tool;
    // The press and the points are client coordinates; the test body shifts them to the screen for
    // the script.
    QPoint press;
    std::vector<QPoint> points;
    double zoom;
    double contrast;
    int azimuth;
    int elevation;
};

class MouseTasks : public Pane3DWorld, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(MouseTasks, TurnZoomAndContrastByThePointersSteps)
{
    const DragCase& c = GetParam();
    // Two runs with different ramps, so that the contrast checks below show one drag changing both
    // runs alike.
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 8, 6, 100, 1100);
    AddRampRun("b", 8, 6, 100, 600);
    Pane().NormaliseHeights();
    Pane().ShowDefaultView();
    Pane().SetTool(c.tool);
    FakeTimeline timeline;
    ScriptedInput input(timeline);
    std::vector<QPoint> screen;
    for (const QPoint& p : c.points)
        screen.push_back(Screen(p));
    // The script must be filled before the press, because OnMouseDown plays the drag to its end
    // before it returns.
    input.Drag(Screen(c.press), screen);
    EXPECT_TRUE(Pane().OnMouseDown(NMouseEvent(c.press, 0, &Pane(), NMouseEvent::kLeft, false)));
    // The button went up within the script, so no task may be left over once the press returns.
    EXPECT_FALSE(Pane().IsMouseTaskActive());
    EXPECT_NEAR(Pane().GetZoom(), c.zoom, 1e-5);
    EXPECT_NEAR(Pane().GetRun(0)->GetContrast(), c.contrast, 1e-5);
    EXPECT_NEAR(Pane().GetRun(1)->GetContrast(), c.contrast, 1e-5);
    int azimuth = 0, elevation = 0;
    Pane().GetViewAngles(azimuth, elevation);
    EXPECT_EQ(azimuth, c.azimuth);
    EXPECT_EQ(elevation, c.elevation);
}

// Each pixel multiplies the zoom by 1.005 or the contrast by 1.01: ten pixels right give about
// 1.051, ten up about 1.105. A diagonal step of (1,1) is only about 1.41 long, below the distance
// of 2, and changes nothing. Rotation goes one degree a pixel and wraps: 30 pixels right take the
// azimuth from 25 to -5, which is 355. Moving 100 down from elevation 45 would pass 90 and stops
// there.
INSTANTIATE_TEST_SUITE_P(
    Drags, MouseTasks,
    ::testing::Values(
        // Sideways more than up: zoom by the horizontal steps.
        DragCase{"ZoomsRight", 1, {100, 100}, {{110, 97}}, std::pow(1.005, 10), 1.0, 25, 45},
        // Up more than sideways: the contrast by the vertical steps.
        DragCase{"ContrastUp", 1, {100, 100}, {{103, 90}}, 1.0, std::pow(1.01, 10), 25, 45},
        // One pixel at a time: nothing until the distance reaches 2.
        DragCase{"SmallStepsAddUp",
                 1,
                 {100, 100},
                 {{101, 100}, {102, 100}},
                 std::pow(1.005, 2),
                 1.0,
                 25,
                 45},
        DragCase{"OneStepOnly", 1, {100, 100}, {{101, 101}}, 1.0, 1.0, 25, 45},
        // Right turns the azimuth back; down raises the elevation up to 90.
        DragCase{"RotatesRight", 0, {100, 100}, {{115, 100}, {130, 100}}, 1.0, 1.0, 355, 45},
        DragCase{"ElevationStops", 0, {100, 100}, {{100, 150}, {100, 200}}, 1.0, 1.0, 25, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pane3DWorld, TheWheelZoomsTenStepsANotchAndRestoresTheCursorLater)
{
    MakeSheet({"A:a"});
    AddRampRun("a", 8, 6);
    FakeTimeline timeline;
    Pane().SetTool(Gel3DPane::kRotation);
    EXPECT_TRUE(Pane().OnMouseWheel(NMouseEvent::Wheel(QPoint(5, 5), 0, &Pane(), 2)));
    // Two notches make 20 steps, about 1.105. The later notch of -1 takes ten steps back, which
    // leaves 1.005 to the power of 10.
    EXPECT_NEAR(Pane().GetZoom(), std::pow(1.005, 20), 1e-5);
    EXPECT_EQ(m_cursors.Last(), 47);
    EXPECT_TRUE(Pane().OnMouseWheel(NMouseEvent::Wheel(QPoint(5, 5), 0, &Pane(), -1)));
    EXPECT_NEAR(Pane().GetZoom(), std::pow(1.005, 10), 1e-4);
    EXPECT_EQ(m_cursors.Last(), 48);
    // Time moves only by these advances. After 0.4 s the wheel's cursor must still show; after 0.6
    // s in all, the rotation tool's cursor must be back.
    timeline.Advance(0.4);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(m_cursors.Last(), 48);
    timeline.Advance(0.2);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(m_cursors.Last(), 29);
}

namespace
{
/// A native menu that describes its entries when it is shown and answers a set number.
class DescribedMenu : public FakeNativeMenu
{
public:
    // Keeps a reference to the caller's string, which therefore has to outlive the menu.
    DescribedMenu(int answer, std::string& description)
        : FakeNativeMenu(answer), m_description(description)
    {
    }
    int Track(const QPoint& point, bool bottomAligned) override
    {
        // The text is taken before the base class answers and is stored outside the menu, so a
        // test can read it after the click is over.
        m_description = Describe(*this);
        return FakeNativeMenu::Track(point, bottomAligned);
    }

private:
    // Writes a plain entry as "number text, " and a popup as "text [ entries ] ", calling itself
    // for the submenu. A checked entry gets a star after its text, as in "39222 Y*, ". A popup
    // entry must have a submenu, since it is dereferenced without a test.
    static std::string Describe(const FakeNativeMenu& menu)
    {
        std::string out;
        for (const Entry& entry : menu.entries)
        {
            out += entry.kind == "popup" ? entry.text + (entry.checked ? "*" : "") + " [ " +
                                               Describe(*entry.submenu) + "] "
                                         : std::to_string(entry.number) + " " + entry.text +
                                               (entry.checked ? "*" : "") + ", ";
        }
        return out;
    }

    std::string& m_description;
};

// Puts itself in place of the menu factory while it lives and restores the previous one at the
// end, so nested instances must go in reverse order. Its menus all write to the same description,
// which holds the menu shown last.
class DescribedMenus : public PopUpMenu::Factory
{
public:
    DescribedMenus() : m_previous(PopUpMenu::Install(this)) {}
    DescribedMenus(const DescribedMenus&) = delete;
    DescribedMenus& operator=(const DescribedMenus&) = delete;
    ~DescribedMenus() override { PopUpMenu::Install(m_previous); }
    std::unique_ptr<PopUpMenu::Native> Create() override
    {
        return std::make_unique<DescribedMenu>(answer, description);
    }
    bool LoadMenu(int, Menu&) override { return false; }

    // Copied into each menu when it is created, so it must be set before the click. 0 plays a menu
    // that was cancelled.
    int answer = 0;
    std::string description;

private:
    PopUpMenu::Factory* m_previous;
};
} // namespace

TEST_F(Pane3DWorld, ARightClickMakesTheRunUnderTheMouseCurrentAndOffersTheTools)
{
    Sheet* sheet = MakeSheet({"A:a", "B:b"});
    sheet->SetGridSize(0, 0);
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    // With neither run set, a current run found afterwards can only come from the click.
    Pane().SetReferenceRun(nullptr);
    Pane().SetCurrentRun(nullptr);
    Pane().SetTool(Gel3DPane::kTranslateY);
    DescribedMenus menus;
    // The number of the XY entry, chosen to differ from the Y tool in use: the pane must pass the
    // command on and leave its own tool as it is.
    menus.answer = 39220;
    EXPECT_TRUE(
        Pane().OnMouseDown(NMouseEvent(QPoint(450, 100), 0, &Pane(), NMouseEvent::kRight, false)));
    EXPECT_EQ(Pane().GetCurrentRun(), Pane().GetRun(1));
    EXPECT_EQ(m_report.commands, std::vector<int>{39220});
    EXPECT_EQ(m_report.propagated, std::vector<bool>{true});
    EXPECT_EQ(Pane().GetTool(), Gel3DPane::kTranslateY) << "only the command changes the tool";
    EXPECT_EQ(menus.description,
              "39216 Rotation, 39217 Zoom/Contrast, Translation* [ 39223 Z, 39222 Y*, 39221 X, "
              "39220 XY, ] 39275 Peak selection, ");

    // The middle button too; the left one with the rotation tool starts no menu.
    Pane().SetTool(Gel3DPane::kRotation);
    menus.answer = 0;
    // Emptied so that the text checked below can only come from the second menu.
    menus.description.clear();
    EXPECT_TRUE(
        Pane().OnMouseDown(NMouseEvent(QPoint(100, 100), 0, &Pane(), NMouseEvent::kMiddle, false)));
    EXPECT_EQ(Pane().GetCurrentRun(), Pane().GetRun(0));
    // The 16 characters reach just past the star, enough to show that the check mark now sits on
    // the rotation tool.
    EXPECT_EQ(menus.description.substr(0, 16), "39216 Rotation*,");
    EXPECT_EQ(m_report.commands.size(), 1u) << "a cancelled menu sends nothing";
}

namespace
{
/// A pane whose hover pick can be held: the first pick lets ten more moves arrive.
class HeldPickPane : public Gel3DPane
{
public:
    using Gel3DPane::Gel3DPane;

    std::vector<QPoint> picks;

protected:
    // Moves sent from inside the first pick stand for those that arrive while a slow pick is
    // running; they end at (19, 20). The point is recorded before the count is tested, so only the
    // first pick sends moves and a second one cannot start another round. Each pick reports a hit
    // on run 0 and hands the pane point back unchanged as the run point.
    bool PickForHover(const QPoint& point, RenderImage3D_Image*& image, QPoint& runPoint) override
    {
        picks.push_back(point);
        if (picks.size() == 1)
            for (int i = 0; i < 10; ++i)
            {
                bool handled = false;
                OnMouseMove(NMouseEvent(QPoint(10 + i, 20), 0, this), handled);
            }
        image = GetRun(0)->GetImage();
        runPoint = point;
        return true;
    }
};
} // namespace

TEST_F(Pane3DWorld, HoverPicksOnlyTheLastOfTheMovesThatCameDuringAPick)
{
    auto* pane = new HeldPickPane(m_report);
    SetPane(pane);
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    bool handled = false;
    pane->OnMouseMove(NMouseEvent(QPoint(5, 5), 0, pane), handled);
    EXPECT_TRUE(handled);
    RunDelayedCallbacks();
    EXPECT_TRUE(pane->picks.empty()) << "no read-out without coordinates";

    pane->SetShowCoordinates(true);
    // Neither move picks at once. Both come before the callbacks run, so they share one pick, at
    // the later point.
    pane->OnMouseMove(NMouseEvent(QPoint(5, 5), 0, pane), handled);
    pane->OnMouseMove(NMouseEvent(QPoint(6, 5), 0, pane), handled);
    RunDelayedCallbacks();
    // Twelve moves lead to two picks: one for the two moves before it and one for the ten that
    // came during it.
    ASSERT_EQ(pane->picks.size(), 2u);
    EXPECT_EQ(pane->picks[0], QPoint(6, 5)) << "moves before the pick leave their last point";
    EXPECT_EQ(pane->picks[1], QPoint(19, 20));
    EXPECT_EQ(pane->GetRun(0)->GetImage()->mousePosition, QPoint(19, 20));
    // The run that was not hit holds (-32000, -32000), the same value that run 0 goes back to when
    // the mouse leaves.
    EXPECT_EQ(pane->GetRun(1)->GetImage()->mousePosition, QPoint(-32000, -32000));
    // Another round of callbacks shows that the second pick left nothing waiting.
    RunDelayedCallbacks();
    EXPECT_EQ(pane->picks.size(), 2u);

    pane->OnMouseLeave();
    EXPECT_EQ(pane->GetRun(0)->GetImage()->mousePosition, QPoint(-32000, -32000));
}

namespace
{
/// Peaks at (2 + 4 k, 3), boxes of 3 x 3 pixels.
std::vector<BaseSpot*> AddPeaks(Gel& gel, int count)
{
    NDynamicArray<BaseSpot*> spots;
    for (int k = 0; k < count; ++k)
    {
        auto* peak = new Isotope();
        // For k = 1 the peak lies at (6, 3) in the box from (5, 2) to (7, 4). Boxes of neighbours
        // leave one free column between them, so they never overlap.
        peak->SetPositionAndBox(QPoint(2 + 4 * k, 3), QRect(1 + 4 * k, 2, 3 + 4 * k, 4));
        (void)spots.Add(peak);
    }
    EXPECT_TRUE(gel.AddSpots(nullptr, spots, true, false));
    return std::vector<BaseSpot*>(spots.begin(), spots.end());
}

/// Which panes select the peak, "a b c".
std::string SelectingPanes(const std::map<std::string, GelPane*>& panes, const BaseSpot& peak)
{
    // The map is walked in key order, so the names come out sorted and can be compared with a
    // fixed string. A pane without an overlay for the peak counts as not selecting it.
    std::string out;
    for (const auto& [name, pane] : panes)
    {
        const BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(peak);
        if (overlay != nullptr && overlay->IsSelected())
            out += (out.empty() ? "" : " ") + name;
    }
    return out;
}

int UndoCount(GelPane& pane)
{
    return pane.GetUndoList().GetUndoStack().GetCount();
}
} // namespace

// A sheet with the panes a, b and c and three peaks in the gel. Overlays are synchronised only
// after the peaks are added, because the tests reach a peak through each pane's overlay of it.
class PeakSelection : public Pane3DWorld
{
protected:
    PeakSelection()
    {
        m_sheet = MakeSheet({"A:a", "A:b", "B:c"});
        m_sheet->SetSize(QPoint(600, 400));
        Settle();
        m_peaks = AddPeaks(*m_gel, 3);
        for (const auto& [name, pane] : m_panes)
            pane->GetSpotOverlays().SyncOverlays();
    }

    // The peak index runs from 0 to 2, and an unknown pane name throws. The result may be null,
    // which SelectAndSynchronize would take as a click beside the peaks.
    const BaseSpotOverlay* OverlayIn(const std::string& pane, int peak)
    {
        return m_panes.at(pane)->GetSpotOverlays().GetOverlayOf(*m_peaks[std::size_t(peak)]);
    }

    // As a member it is constructed before the constructor body runs, so it exists when the sheet
    // is made and the peaks are added.
    PaneGelHost m_gelHost;
    Sheet* m_sheet = nullptr;
    std::vector<BaseSpot*> m_peaks;
};

TEST_F(PeakSelection, AClickWithAModifierTogglesThePeakInEveryPane)
{
    ASSERT_NE(OverlayIn("a", 0), nullptr);
    Pane().SelectAndSynchronize(OverlayIn("b", 0), true);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[0]), "a b c");
    EXPECT_EQ(UndoCount(*m_panes.at("b")), 1) << "the peak's pane records its selection";
    EXPECT_EQ(UndoCount(*m_panes.at("a")), 0);
    // The second click goes through another pane's overlay and still unselects the peak
    // everywhere: the toggle follows the peak, not the overlay that was clicked.
    Pane().SelectAndSynchronize(OverlayIn("c", 0), true);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[0]), "");

    // Nothing under the mouse with a modifier: nothing at all.
    Pane().SelectAndSynchronize(OverlayIn("c", 1), true);
    const int before = UndoCount(*m_panes.at("c"));
    Pane().SelectAndSynchronize(nullptr, true);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[1]), "a b c");
    EXPECT_EQ(UndoCount(*m_panes.at("c")), before);
}

TEST_F(PeakSelection, AClickBesideThePeaksUnselectsEverything)
{
    Pane().SelectAndSynchronize(OverlayIn("a", 1), true);
    const int a = UndoCount(*m_panes.at("a"));
    const int b = UndoCount(*m_panes.at("b"));
    Pane().SelectAndSynchronize(nullptr, false);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[1]), "");
    // Unlike the toggle, which recorded only in the clicked peak's pane, unselecting adds one
    // record in pane a and one in pane b.
    EXPECT_EQ(UndoCount(*m_panes.at("a")), a + 1);
    EXPECT_EQ(UndoCount(*m_panes.at("b")), b + 1);
    // Nothing selected any more: no record.
    Pane().SelectAndSynchronize(nullptr, false);
    EXPECT_EQ(UndoCount(*m_panes.at("b")), b + 1);
}

TEST_F(PeakSelection, NothingWithoutPeakShapesOrWhileSynchronisationIsSuspended)
{
    AddRampRun("a", 8, 6);
    Pane().SelectAndSynchronize(OverlayIn("a", 2), true);
    const int before = UndoCount(*m_panes.at("a"));
    Pane().SetPeakShape(Gel3DPane::kNoShape);
    Pane().SelectPeakAt(QPoint(10, 10), false);
    m_report.suspended = true;
    // The shape is set back while synchronisation is still suspended, so the next call is stopped
    // by the suspension alone. The same click at the end, with neither obstacle, does unselect.
    Pane().SetPeakShape(Gel3DPane::kOutlined);
    Pane().SelectPeakAt(QPoint(10, 10), false);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[2]), "a b c");
    EXPECT_EQ(UndoCount(*m_panes.at("a")), before);

    // Otherwise a click that hits no peak (nothing can be picked here) unselects them all.
    m_report.suspended = false;
    Pane().SelectPeakAt(QPoint(10, 10), false);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[2]), "");
}

TEST_F(PeakSelection, SynchronizingSelectsCentresAndUndoesInOneStep)
{
    GelPane* c = m_panes.at("c");
    // Zoomed in, away from the peaks; the first peak selected.
    Pane().SelectAndSynchronize(OverlayIn("a", 0), true);
    // Offsets, zooms and undo counts are noted after the first selection and the zooming, so the
    // later comparisons cover only what the synchronising click did.
    std::map<std::string, QPoint> offsets;
    std::map<std::string, float> zooms;
    for (const auto& [name, pane] : m_panes)
    {
        pane->ZoomBy(QPoint(14, 10), QPoint(10, 10), 4.0f, true);
        offsets[name] = pane->GetOffset();
        zooms[name] = pane->GetPaneZoom().x;
    }
    std::map<std::string, int> undos;
    for (const auto& [name, pane] : m_panes)
        undos[name] = UndoCount(*pane);

    NUndoList::OpenBatch(); // the press's batch
    Pane().SelectAndSynchronize(OverlayIn("c", 2), false);
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[2]), "a b c");
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[0]), "");
    // Each pane recorded its selection and its view; the peak's pane first its own forced
    // selection.
    EXPECT_EQ(UndoCount(*c), undos["c"] + 2);
    EXPECT_EQ(UndoCount(*m_panes.at("a")), undos["a"] + 2);
    bool moved = false;
    for (const auto& [name, pane] : m_panes)
        moved = moved || pane->GetOffset() != offsets[name];
    EXPECT_TRUE(moved) << "the panes came to the peak";

    (void)UndoRedo(m_sheet, true, 31);
    // One undo must take back both records of each pane: the first peak is selected again, the
    // views return and the undo counts are as noted.
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[0]), "a b c");
    EXPECT_EQ(SelectingPanes(m_panes, *m_peaks[2]), "");
    for (const auto& [name, pane] : m_panes)
    {
        EXPECT_EQ(pane->GetOffset(), offsets[name]) << name;
        EXPECT_FLOAT_EQ(pane->GetPaneZoom().x, zooms[name]) << name;
        EXPECT_EQ(UndoCount(*pane), undos[name]) << name;
    }
}

TEST_F(Pane3DWorld, AZoomDragRestoresTheToolCursorWhenThePointerRests)
{
    MakeSheet({"A:a"});
    AddRampRun("a", 8, 6);
    Pane().SetTool(Gel3DPane::kZoomContrast);
    FakeTimeline timeline;
    ScriptedInput input(timeline);
    // A zoom step, then the pointer rests there through two holds (0.25 s each).
    input.Drag(Screen(QPoint(50, 50)), {Screen(QPoint(60, 50))});
    // The last step made by Drag would let the button go, so it is held down again to keep the
    // drag running through the rests.
    input.steps.back().buttonDown = true;
    // Each rest of 0.3 s is longer than one hold of 0.25 s. The release comes only 0.02 s after
    // the second.
    input.steps.push_back({0.3, Screen(QPoint(60, 50)), true, {}});
    input.steps.push_back({0.3, Screen(QPoint(60, 50)), true, {}});
    input.steps.push_back({0.02, Screen(QPoint(60, 50)), false, {}});
    EXPECT_TRUE(
        Pane().OnMouseDown(NMouseEvent(QPoint(50, 50), 0, &Pane(), NMouseEvent::kLeft, false)));
    ASSERT_GE(m_cursors.entries.size(), 2u);
    // Cursor 47 must have been shown during the zoom step; otherwise the tool's cursor at the end
    // would not prove that it was restored.
    EXPECT_NE(std::find(m_cursors.entries.begin(), m_cursors.entries.end(), 47),
              m_cursors.entries.end());
    EXPECT_EQ(m_cursors.Last(), 46);
}
