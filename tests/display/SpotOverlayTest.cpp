/*
 * Draws, searches and edits the peaks a pane shows and compares the outcome with worked pixels or
 * with a plainer way of doing the same work. The fixture writes a flat run with axes and opens it;
 * tests hand peaks to the run, show it in panes and change states through the overlays of a pane's
 * layer. Quick shapes, bands on several threads, kept drawings, recordings and the grid are
 * switched on and off, and both results must agree. The colour table, hosts and visibility factor
 * are shared by the process, so they are put back after a test.
 */
#include "display/SpotOverlayManager.h"

#include "display/GelPane.h"
#include "display/GelPaneDrawMapping.h"
#include "display/PairsDisplay.h"
#include "display/PaneGelHost.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlay.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "ui/QFont.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/QViewServices.h"

#include "GelPaneWorld.h"
#include "LinearWarp.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "PeakDrawingRules.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The peak layer of an MS-Run pane over real peaks of a small run: adaptive mode, colours,
// state propagation in charge groups, the overlapped pass, overlays kept at their peaks'
// indices, the queries and collectors, and the invalidated areas.
namespace
{
/// 0x00RRGGBB of a colour-table entry, as our raster stores it.
std::uint32_t Rgb(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    // The channels are widened to 32 bits before the shift. The top byte stays zero, so pixels
    // read from a raster are masked with 0xFFFFFF before they are compared with this value.
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// The isotope comes from new and belongs to the caller until Add hands it to a run. A peak that is
// not added has to be deleted by the test.
Isotope* MakeIsotope(const QPoint& position, const std::vector<QRect>& rects)
{
    auto* isotope = new Isotope();
    isotope->SetPosition(position.x, position.y);
    isotope->SetRects(rects);
    return isotope;
}

/// The program's colour table while it lives; the entries before it are put back.
class ProgramColours
{
public:
    ProgramColours()
    {
        // The entries are saved before the program's table is built over them; the other way round
        // there would be nothing left to put back.
        for (int i = 0; i < kEntries; ++i)
            m_saved.push_back(GlobalColorTable::Get(i));
        BuildColourTable();
    }
    ProgramColours(const ProgramColours&) = delete;
    ProgramColours& operator=(const ProgramColours&) = delete;
    // Tests may overwrite entries freely, since this restores the saved ones after the test body
    // has ended, also when an assertion left it early.
    ~ProgramColours()
    {
        for (int i = 0; i < kEntries; ++i)
            GlobalColorTable::Set(i, m_saved[std::size_t(i)]);
    }

private:
    // Entries 0 to 79 are saved and restored. A test that changes an entry beyond them has to
    // restore it itself.
    static constexpr int kEntries = 80;
    std::vector<QColor> m_saved;
};

/// The MS-Run host's pane part while it lives.
class InstalledPaneHost
{
public:
    // Install returns the host that was there before, which is kept for the destructor. The own
    // host is declared before the saved pointer and so is already constructed when its address is
    // installed.
    InstalledPaneHost() : m_previous(GelHost::Install(&m_host)) {}
    // A copy would put the previous host back a second time, at a moment when another one may be
    // installed.
    InstalledPaneHost(const InstalledPaneHost&) = delete;
    InstalledPaneHost& operator=(const InstalledPaneHost&) = delete;
    ~InstalledPaneHost() { (void)GelHost::Install(m_previous); }

private:
    PaneGelHost m_host;
    GelHost* m_previous;
};

/// A match table of the tests: each match a list of peaks of any run.
class TestMatchTable : public PaneMatchTable
{
public:
    int GetMatchCount() const override { return int(matches.size()); }
    int GetOwnMatchCount() const override { return int(matches.size()); }
    // A layer can compare this number with the one it saw last to learn whether its vectors are
    // out of date, without reading the matches again.
    std::uint64_t GetModificationStamp() const override { return stamp; }
    NModificationNotifier::Object& GetNotifier() override { return notifier; }
    void GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out) override
    {
        (void)out.SetCount(0);
        // Peaks of other runs are skipped and the order of the match is kept. A match without a
        // peak in the run leaves the list empty.
        for (BaseSpot* spot : matches[std::size_t(match)])
            if (spot->GetGel() == &gel)
                (void)out.Add(spot);
    }
    // The peak is looked up by its address, and the first match that holds it wins. The index is
    // the number a match label shows; -1 means the peak has no match and gets no label.
    int GetMatchIndex(const BaseSpot& spot) override
    {
        for (std::size_t i = 0; i < matches.size(); ++i)
            for (const BaseSpot* s : matches[i])
                if (s == &spot)
                    return int(i);
        return -1;
    }
    void SelectPeakWithMatches(Sheet&, BaseSpot&, bool) override {}
    /// A change: a new stamp, the listeners told.
    void Change()
    {
        // The stamp moves before the listeners are told, so one that asks for it during the notice
        // already sees the new value.
        ++stamp;
        notifier.Notify();
    }

    // Open to the tests, which may replace the matches without calling Change. The table then
    // still reports its old stamp, and that is how the tests show what depends on the stamp.
    std::vector<std::vector<BaseSpot*>> matches;
    std::uint64_t stamp = 1;
    NModificationNotifier::Object notifier;
};

/// The sheet host with a match table.
class MatchingSheetHost : public TestSheetHost
{
public:
    PaneMatchTable* GetMatchTable(const GelPane&) override { return &table; }
    TestMatchTable table;
};

// Tests use the fixture in one order: peaks are made and added to the run, the run is shown in one
// or more panes, and the layer of a pane gives the overlay of a peak. States such as selected or
// visible live in the overlay and so belong to one pane, while position, enabled and the statuses
// live in the peak and are seen by all its panes.
class SpotOverlayTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 40;

    // The run is opened in the body because this needs the folder and the colour table, which are
    // members and ready by then.
    SpotOverlayTest() { m_gel = OpenWithStep(1.0); }
    // The factor is static and would otherwise carry over into the next test. 0.5 is the value the
    // tests take for granted when they set none.
    ~SpotOverlayTest() override { SpotOverlayManager::SetVisibilityFactor(0.5); }

    /// A run whose x axis advances by step per pixel from first (0, or 2000 going down).
    Ptr<Gel> OpenWithStep(double step, double first = -1.0, const char* name = nullptr)
    {
        // A negative first value stands for the default. A falling axis starts at 2000 so that
        // with a step of -1 its 1200 columns end at 2000 - 1199 = 801 and stay positive.
        if (first < 0.0)
            first = step > 0 ? 0.0 : 2000.0;
        // Without a name the file follows the direction of the step. A test that opens several
        // rising runs has to name them, or the later one would write over the file of the earlier
        // one.
        const std::string path = m_folder / (name != nullptr ? name
                                             : step > 0      ? "up.ims"
                                                             : "down.ims");
        NFilePath file;
        file.Set(NFilePath::Empty(), NStr(path.c_str()));
        MSImageFile::Writer writer;
        EXPECT_TRUE(writer.Open(file, QPoint(kWidth, kHeight), first, step, 0.0, 1.0));
        // All pixels have the value 100, so the image itself has no structure; what the tests look
        // at comes from the layer.
        std::vector<std::int32_t> row(kWidth, 100);
        for (int y = 0; y < kHeight; ++y)
            writer.AddRow(row);
        EXPECT_TRUE(writer.Close());
        Ptr<Gel> gel = OpenRun(path);
        SetContrast(*gel, 0, 6000, 1.0f, 0);
        auto axes = std::make_unique<MSImageAxes>();
        auto x = std::make_unique<MSAxis>();
        // The axis repeats the values the file was written with. With axes set, a pane maps
        // through a frame mapper, which knows just the part of the image its frame shows; a run
        // without axes has none.
        for (int i = 0; i < kWidth; ++i)
            (void)x->GetValues().Add(first + step * i);
        auto y = std::make_unique<MSAxis>();
        for (int i = 0; i < kHeight; ++i)
            (void)y->GetValues().Add(double(i));
        axes->SetXAxis(std::move(x));
        axes->SetYAxis(std::move(y));
        gel->SetAxes(std::move(axes));
        return gel;
    }

    /// Adds the peaks to the run (new identifiers).
    static void Add(Gel& gel, const std::vector<BaseSpot*>& peaks)
    {
        NDynamicArray<BaseSpot*> list;
        for (BaseSpot* peak : peaks)
            (void)list.Add(peak);
        // A failed assertion here returns from this function alone, and the test body goes on. The
        // members of a group have to be listed beside the group: adding the group does not stand
        // for them.
        ASSERT_TRUE(gel.AddSpots(nullptr, list, true, false));
    }

    std::unique_ptr<GelPane> Show(Gel& gel, ClipView& clip, float zoom)
    {
        return ShowPane(gel, clip, m_pump, ZoomScale{zoom, zoom}, QPoint(0, 0));
    }

    /// The layer alone, normal or overlapped pass, into a black raster of the clip's size.
    static XPixelBuffer DrawLayer(GelPane& pane, const QPoint& size, bool overlapped)
    {
        // The raster starts at zero and the layer is drawn without the image under it, so a pixel
        // that is not black was written by the layer. The last two arguments ask for the whole
        // pane and for the normal or the overlapped pass.
        XPixelBuffer buffer(size.x, size.y, 0);
        XBufferDrawContext context(buffer, &pane);
        pane.GetSpotOverlays().DrawPeaks(context, QRect(0, 0, size.x - 1, size.y - 1), pane,
                                         overlapped);
        return buffer;
    }

    static int CountPixels(const XPixelBuffer& buffer, std::uint32_t rgb)
    {
        int count = 0;
        for (const std::uint32_t pixel : buffer.GetPixels())
            count += (pixel & 0xFFFFFF) == rgb ? 1 : 0;
        return count;
    }

    // Host, colours and palettes come first, so they are in place before a run is opened and still
    // there when it goes. The run is the last member and the first to be destroyed. Panes are
    // locals of the tests and are gone before any member.
    InstalledPaneHost m_gelHost;
    ProgramColours m_colours;
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
};
} // namespace

TEST_F(SpotOverlayTest, TheAdaptiveModeFollowsThePixelsPerUnitAndTheFactor)
{
    // On this run the x values fall from one column to the next. The spacing must be taken without
    // its sign, or the pixels per unit would be negative and no threshold could be reached.
    Ptr<Gel> down = OpenWithStep(-1.0);
    Add(*m_gel, {MakeIsotope(QPoint(2, 1), {QRect(1, 0, 3, 2)})});
    Add(*down, {MakeIsotope(QPoint(2, 1), {QRect(1, 0, 3, 2)})});
    // One column is one unit, so the pixels per unit equal the zoom. At factor 0.25 the limits are
    // 90, 12 and 3: a zoom of 15 lies between 12 and 90 and gives crosses, and 6 lies between 3
    // and 12 and gives small crosses. The same 6 is enough for outlines at factor 1, where all
    // limits are 0, while factor 0 hides the peaks even at 60.
    const struct
    {
        float zoom;
        double factor;
        int mode;
    } cases[] = {
        {60.0f, 0.5, SpotOverlayManager::kModeOutlined},
        {6.0f, 0.5, SpotOverlayManager::kModeCrossed},
        {2.0f, 0.5, SpotOverlayManager::kModeSmallCross},
        {0.6f, 0.5, SpotOverlayManager::kModeNone},
        {60.0f, 0.0, SpotOverlayManager::kModeNone},
        {15.0f, 0.25, SpotOverlayManager::kModeCrossed}, // thresholds 90, 12 and 3
        {6.0f, 0.25, SpotOverlayManager::kModeSmallCross},
        {6.0f, 1.0, SpotOverlayManager::kModeOutlined}, // thresholds 0, 0 and 0
    };
    for (const auto& c : cases)
    {
        for (Gel* gel : {m_gel.Get(), down.Get()})
        {
            SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " f " << c.factor
                                            << (gel == down.Get() ? " decreasing" : ""));
            ClipView clip(QPoint(600, 200));
            std::unique_ptr<GelPane> pane = Show(*gel, clip, c.zoom);
            // The factor is set after the pane was shown, so the mode has to be worked out when it
            // is asked for and not once when the pane appears.
            SpotOverlayManager::SetVisibilityFactor(c.factor);
            SpotOverlayManager& layer = pane->GetSpotOverlays();
            layer.SetShapeMode(SpotOverlayManager::kModeAdaptive);
            EXPECT_TRUE(layer.IsShapeMode(SpotOverlayManager::kModeAdaptive));
            EXPECT_EQ(layer.GetEffectiveShapeMode(), c.mode);
            const XPixelBuffer drawn = DrawLayer(*pane, QPoint(600, 200), false);
            // Both directions are checked: no pixel may be coloured in mode none, and at least one
            // must be in the other modes.
            EXPECT_EQ(CountPixels(drawn, Rgb(BaseSpotOverlay::kEnabledColor)) == 0,
                      c.mode == SpotOverlayManager::kModeNone);
        }
    }
}

TEST_F(SpotOverlayTest, APeakHasTheColourOfItsStateAndIsFilledInModeZeroOnlyWhenSelected)
{
    auto* peak = MakeIsotope(QPoint(12, 5), {QRect(10, 2, 14, 8)});
    Add(*m_gel, {peak});
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 4.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    BaseSpotOverlay* overlay = layer.GetOverlayOf(*peak);
    ASSERT_NE(overlay, nullptr);
    // Pane pixels: the rectangle covers (40, 8) to (59, 35).
    const QPoint edge(40, 20);
    // The first point lies on the left edge of the rectangle, the second well within it. Reading
    // both tells an outline from a filled shape.
    const QPoint inside(50, 20);
    const struct
    {
        bool selected;
        bool enabled;
        bool flagged;
        int mode;
        // Selected (4) wins over disabled and flagged, as the fourth row shows. Without a
        // selection a disabled peak gets 3, a flagged one 63 and a plain one 2. The mode has no
        // influence on the colour, just on the filling: mode 3 leaves the inside empty, mode 1
        // fills it, and mode 0 fills it for a selected peak.
        int colour;
        bool filled;
    } cases[] = {
        {false, true, false, 3, 2, false},  {false, true, true, 3, 63, false},
        {false, false, false, 3, 3, false}, {true, false, true, 3, 4, false},
        {true, true, false, 0, 4, true},    {false, true, false, 0, 2, false},
        {false, true, false, 1, 2, true},   {true, true, false, 1, 4, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " enabled " << c.enabled
                                        << " flagged " << c.flagged << " mode " << c.mode);
        // Enabled and flagged are changed in the peak, the selection in the overlay of this pane.
        // The drawing has to pick up both kinds without being told about the first.
        peak->SetEnabled(c.enabled);
        peak->SetFirstStatus(c.flagged);
        overlay->ChangeState(c.selected ? NVisualObject::kSetSelected
                                        : NVisualObject::kClearSelected);
        layer.SetShapeMode(c.mode);
        EXPECT_EQ(overlay->GetColour(), c.colour);
        const XPixelBuffer drawn = DrawLayer(*pane, QPoint(200, 60), false);
        EXPECT_EQ(drawn.Get(edge.x, edge.y) & 0xFFFFFF, Rgb(c.colour));
        EXPECT_EQ(drawn.Get(inside.x, inside.y) & 0xFFFFFF, c.filled ? Rgb(c.colour) : 0u);
    }
    // Crossed: arms of 3 pixels at the position's pixel centre, nothing at the rectangle.
    overlay->ChangeState(NVisualObject::kClearSelected);
    layer.SetShapeMode(SpotOverlayManager::kModeCrossed);
    const QPoint centre = pane->ModelToViewPoint(peak->GetPosition());
    const XPixelBuffer crossed = DrawLayer(*pane, QPoint(200, 60), false);
    EXPECT_EQ(crossed.Get(centre.x + 3, centre.y) & 0xFFFFFF, Rgb(overlay->GetColour()));
    // The arm ends after 3 pixels, so the next one is still black. The left edge is black too,
    // which shows that the cross replaces the rectangle and is not drawn in addition to it.
    EXPECT_EQ(crossed.Get(centre.x + 4, centre.y) & 0xFFFFFF, 0u);
    EXPECT_EQ(crossed.Get(edge.x, edge.y) & 0xFFFFFF, 0u);
}

// Through the run's axes a pane maps only its frame's part of the image: a rectangle or a group
// member beyond it is not drawn, and draws no line across the pane.
TEST_F(SpotOverlayTest, PeaksReachingPastTheFrameDrawOnlyWhatItShows)
{
    // The frame shows columns 100 to 300; each peak has a part at 290..296 and one beyond.
    auto* straddling = MakeIsotope(QPoint(292, 8), {QRect(290, 5, 296, 11), QRect(302, 6, 308, 10)});
    auto* inside = MakeIsotope(QPoint(292, 25), {QRect(290, 22, 294, 28)});
    auto* beyond = MakeIsotope(QPoint(310, 25), {QRect(308, 22, 312, 28)});
    // The two members stand at columns 292 and 310, on either side of the frame's end. The link
    // between them is the dangerous part: an end that cannot be mapped must not send the line
    // across the pane.
    auto* group = new Charge();
    group->SetCharge(2);
    group->AddChild(inside);
    group->AddChild(beyond);
    Add(*m_gel, {straddling, inside, beyond, group});
    ClipView clip(QPoint(200, 40));
    // The offset of -100 puts column 100 at the left border of a 200 pixel wide pane, which is
    // what makes the frame start there.
    std::unique_ptr<GelPane> pane =
        ShowPane(*m_gel, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(-100, 0));
    // Without a frame mapper columns beyond the frame could be mapped as well, and the test would
    // prove nothing. The next check makes sure that the second rectangle and the second member
    // really lie past the frame.
    ASSERT_NE(pane->GetFrameMapper(), nullptr);
    ASSERT_LT(pane->GetExtractionRect().right, 302);
    const int firstShown = pane->ModelToViewPoint(QPoint(290, 0)).x;
    for (const int mode : {SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeCrossed})
    {
        SCOPED_TRACE(mode);
        pane->GetSpotOverlays().SetShapeMode(mode);
        const XPixelBuffer drawn = DrawLayer(*pane, QPoint(200, 40), false);
        int coloured = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if ((drawn.Get(x, y) & 0xFFFFFF) != 0)
                {
                    ++coloured;
                    // The cross arms reach 3 pixels to each side of a position, hence the margin.
                    // A stray line to the left border would show up at many smaller x values.
                    EXPECT_GE(x, firstShown - 3) << x << "," << y;
                }
        EXPECT_GT(coloured, 0);
    }
}

// One group with two members and a peak of its own, in two panes over the same run, so that both
// the spreading within a pane and the separation between panes can be seen.
TEST_F(SpotOverlayTest, AGroupPassesEveryEventButTheToggleToItsMembersInThePane)
{
    auto* a = MakeIsotope(QPoint(10, 10), {QRect(9, 9, 11, 11)});
    auto* b = MakeIsotope(QPoint(20, 10), {QRect(19, 9, 21, 11)});
    auto* lone = MakeIsotope(QPoint(40, 10), {QRect(39, 9, 41, 11)});
    auto* group = new Charge();
    group->SetCharge(2);
    group->AddChild(a);
    group->AddChild(b);
    Add(*m_gel, {a, b, lone, group});
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> first = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> second = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = first->GetSpotOverlays();
    ASSERT_NE(layer.GetOverlayOf(*group), nullptr);
    EXPECT_NE(layer.GetOverlayOf(*group)->RuntimeCast(ChargeOverlay::s_runtimeInfo), nullptr);
    // Three isotopes and the group: a group has an overlay of its own and counts as a peak.
    EXPECT_EQ(layer.GetVisibleCount(), 4);

    layer.GetOverlayOf(*group)->ChangeState(NVisualObject::kSetSelected);
    EXPECT_TRUE(layer.GetOverlayOf(*a)->IsSelected());
    EXPECT_TRUE(layer.GetOverlayOf(*b)->IsSelected());
    EXPECT_FALSE(layer.GetOverlayOf(*lone)->IsSelected());
    // The group and its two members. The lone isotope stays as it was.
    EXPECT_EQ(layer.GetSelectedCount(), 3);
    EXPECT_FALSE(second->GetSpotOverlays().HasSelectedOverlays()) << "selection is per pane";

    layer.GetOverlayOf(*group)->ChangeState(NVisualObject::kToggleSelected);
    EXPECT_FALSE(layer.GetOverlayOf(*group)->IsSelected());
    EXPECT_TRUE(layer.GetOverlayOf(*a)->IsSelected()) << "a toggle stays with the group";
    // Toggling cleared the group, while both members kept their selection, so two are left. Were
    // the toggle passed on as well, a member that also gets the event itself would flip twice.
    EXPECT_EQ(layer.GetSelectedCount(), 2);

    // The selected group stands for its member when looking for a selected peak.
    layer.GetOverlayOf(*group)->ChangeState(NVisualObject::kSetSelected);
    // The place asked for lies on member a, which is selected too, yet the answer is its group. A
    // caller that acts on the result thus acts on the whole group.
    EXPECT_EQ(layer.FindSelectedOverlayNear(QRect(9, 9, 9, 9)), layer.GetOverlayOf(*group));
    NDynamicArray<BaseSpotOverlay*> selected;
    layer.GetSelectedOverlays(selected);
    // The list holds the group, a and b. Members whose group is in the list are dropped, so what
    // follows would not handle them twice.
    DropIsotopesOfListedCharges(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected[0], layer.GetOverlayOf(*group));

    layer.SetPeaksVisibility(NVisualObject::kClearVisible);
    EXPECT_TRUE(layer.IsHiddenAsAWhole());
    EXPECT_EQ(layer.GetVisibleCount(), 0);
    // Hiding the layer clears the visible state of all four overlays, but the three selected ones
    // count as shown until they are unselected. The drawing is then empty: all 200 * 60 pixels are
    // still black.
    EXPECT_EQ(layer.GetShownCount(), 3) << "the selected ones still count as shown";
    layer.UnselectAll();
    EXPECT_EQ(layer.GetShownCount(), 0);
    const XPixelBuffer hidden = DrawLayer(*first, QPoint(200, 60), false);
    EXPECT_EQ(CountPixels(hidden, 0), 200 * 60);
}

TEST_F(SpotOverlayTest, TheOverlappedPassDrawsTheReferencePeaksInItsOwnShapeOrNotAtAll)
{
    TestSheetHost sheet;
    Add(*m_gel, {MakeIsotope(QPoint(12, 5), {QRect(10, 2, 14, 8)})});
    ClipView clip(QPoint(600, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 6.0f);
    // The pane is made its own reference, so its layer can be asked for the overlapped pass
    // without a second pane.
    sheet.state.reference = pane.get();
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.SetPeaksVisibility(NVisualObject::kClearVisible);
    const std::uint32_t blue = Rgb(BaseSpotOverlay::kOverlappedColor);

    // The normal pass leaves hidden peaks out, the overlapped pass does not. Both are drawn from
    // the same states, one after the other.
    EXPECT_GT(CountPixels(DrawLayer(*pane, QPoint(600, 40), true), blue), 0)
        << "hidden peaks are still laid over the other panes";
    EXPECT_EQ(CountPixels(DrawLayer(*pane, QPoint(600, 40), false), blue), 0);

    sheet.state.overlappedShape = SpotOverlayManager::kModeCrossed;
    const XPixelBuffer crossed = DrawLayer(*pane, QPoint(600, 40), true);
    const QPoint centre = pane->ModelToViewPoint(QPoint(12, 5));
    EXPECT_EQ(crossed.Get(centre.x + 3, centre.y) & 0xFFFFFF, blue);
    // A cross with arms of 3 pixels has a centre and four arms, 1 + 4 * 3 = 13 pixels. An exact
    // count also shows that no rectangle is drawn along with it.
    EXPECT_EQ(CountPixels(crossed, blue), 13);

    sheet.state.overlappedShape = SpotOverlayManager::kModeNone;
    layer.SetShapeMode(SpotOverlayManager::kModeAdaptive);
    // A factor of 0 resolves the adaptive mode to none at any zoom, so the overlapped pass has no
    // shape left to draw.
    SpotOverlayManager::SetVisibilityFactor(0.0);
    EXPECT_EQ(CountPixels(DrawLayer(*pane, QPoint(600, 40), true), blue), 0)
        << "mode 5 resolved to nothing suppresses the overlapped pass too";
}

// The selected peaks a layer lists follow every selection change and every change of the peak
// list, asked again after each.
TEST_F(SpotOverlayTest, TheSelectedPeaksFollowSelectionsAndThePeakList)
{
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 4; ++i)
        peaks.push_back(
            MakeIsotope(QPoint(10 + 10 * i, 10), {QRect(9 + 10 * i, 9, 11 + 10 * i, 11)}));
    Add(*m_gel, peaks);
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // States are changed through the overlay, as a click would do, so the layer is told of them
    // one at a time.
    const auto select = [&](BaseSpot* peak, int event)
    { layer.GetOverlayOf(*peak)->ChangeState(event); };
    // The list is fetched anew for each check. A layer that remembers its selected peaks must
    // therefore notice the change made just before.
    const auto selected = [&]
    {
        NDynamicArray<BaseSpot*> out;
        layer.GetSelectedPeaks(out);
        return std::vector<BaseSpot*>(out.begin(), out.end());
    };
    EXPECT_TRUE(selected().empty());
    select(peaks[2], NVisualObject::kSetSelected);
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[2]}));
    select(peaks[0], NVisualObject::kSetSelected);
    select(peaks[3], NVisualObject::kToggleSelected);
    // The peaks were selected in the order 2, 0, 3 but are listed as 0, 2, 3: the list follows the
    // peaks' indices, not the order of the clicks.
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[0], peaks[2], peaks[3]}));
    select(peaks[2], NVisualObject::kClearSelected);
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[0], peaks[3]}));
    // As many selected as before, other ones.
    select(peaks[1], NVisualObject::kSetSelected);
    // Between these two changes and after them the number of selected peaks says little: it goes
    // from two to three and back to two. A remembered list that was checked by its count alone
    // would still name peak 3 instead of peak 1.
    select(peaks[3], NVisualObject::kClearSelected);
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[0], peaks[1]}));
    select(peaks[3], NVisualObject::kSetSelected);
    select(peaks[1], NVisualObject::kClearSelected);
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[0], peaks[3]}));

    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(peaks[0]);
    // Deleting peak 0 takes a selected peak away and moves the ones behind it down by one index,
    // so peak 3 is now at index 2. The list has to lose the first and follow the second.
    m_gel->GetSpotsManager()->DeleteSpots(gone);
    EXPECT_EQ(selected(), (std::vector<BaseSpot*>{peaks[3]}));
    auto* added = MakeIsotope(QPoint(100, 20), {QRect(99, 19, 101, 21)});
    Add(*m_gel, {added});
    select(added, NVisualObject::kSetSelected);
    NDynamicArray<BaseSpotOverlay*> overlays;
    layer.GetSelectedOverlays(overlays);
    // The added peak gets the last index and is therefore listed behind peak 3.
    ASSERT_EQ(overlays.GetCount(), 2);
    EXPECT_EQ(&overlays[0]->GetSpot(), peaks[3]);
    EXPECT_EQ(&overlays[1]->GetSpot(), added);
    layer.UnselectAll();
    EXPECT_TRUE(selected().empty());
}

TEST_F(SpotOverlayTest, TheSelectedPeaksFollowRandomEditsOfSelectionAndPeaks)
{
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 60; ++i)
    {
        const QPoint at(5 + 3 * i, 10 + 4 * (i % 8));
        peaks.push_back(MakeIsotope(at, {QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1)}));
    }
    for (int g = 0; g < 5; ++g)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        // The first group takes peaks 0 to 2, the second 10 to 12 and so on up to 42, so most
        // isotopes stay free and can be deleted below.
        for (int k = 0; k < 3; ++k)
            group->AddChild(peaks[std::size_t(10 * g + k)]);
        peaks.push_back(group);
    }
    Add(*m_gel, peaks);
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Compares the layer's list with a scan of all overlays by index. The scan needs no memory of
    // earlier changes, so it is right whatever happened before, and its order is the one the list
    // must have.
    const auto expectListed = [&](int step)
    {
        std::vector<BaseSpot*> scanned;
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
            if (layer.GetOverlay(i) != nullptr && layer.GetOverlay(i)->IsSelected())
                scanned.push_back(&layer.GetOverlay(i)->GetSpot());
        NDynamicArray<BaseSpot*> out;
        layer.GetSelectedPeaks(out);
        ASSERT_EQ(std::vector<BaseSpot*>(out.begin(), out.end()), scanned) << "step " << step;
    };
    // A fixed seed makes the sequence of edits the same in each run, so a failing step can be
    // repeated.
    std::mt19937 random(5);
    const int events[] = {NVisualObject::kSetSelected, NVisualObject::kClearSelected,
                          NVisualObject::kToggleSelected, NVisualObject::kSetBoth};
    for (int step = 0; step < 400; ++step)
    {
        // Of 40 values, 0 to 3 stand for the rarer edits: unselect all, select a region, delete
        // and add. The rest send one event to one overlay, which may be a group that passes it on.
        const int what = int(random() % 40);
        const int count = layer.GetOverlayCount();
        if (what == 0)
        {
            layer.UnselectAll();
        }
        else if (what == 1)
        {
            (void)layer.ApplyEventInRegion(QRect(0, 0, 100, 60), false,
                                           NVisualObject::kSetSelected);
        }
        else if (what == 2 && count > 20)
        {
            // A free peak goes.
            BaseSpot& spot = layer.GetOverlay(int(random() % std::uint32_t(count)))->GetSpot();
            // A peak with a parent or with children is left alone, so a deletion here cannot take
            // a group apart. The step then changes nothing and the list must stay the same.
            if (spot.GetParent() == nullptr && spot.GetChildren().GetCount() == 0)
            {
                NDynamicArray<BaseSpot*> gone;
                (void)gone.Add(&spot);
                m_gel->GetSpotsManager()->DeleteSpots(gone);
            }
        }
        else if (what == 3)
        {
            const QPoint at(int(random() % 180) + 5, int(random() % 40) + 10);
            Add(*m_gel, {MakeIsotope(at, {QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1)})});
        }
        else
        {
            layer.GetOverlay(int(random() % std::uint32_t(count)))
                ->ChangeState(events[random() % 4]);
        }
        // Checked after each step rather than at the end, since a later edit could hide a list
        // that was wrong for a while.
        expectListed(step);
    }
}

TEST_F(SpotOverlayTest, OverlaysStayAtTheirPeaksIndicesAsPeaksComeAndGo)
{
    std::vector<BaseSpot*> first;
    for (int i = 0; i < 6; ++i)
        first.push_back(
            MakeIsotope(QPoint(10 + 10 * i, 10), {QRect(9 + 10 * i, 9, 11 + 10 * i, 11)}));
    Add(*m_gel, first);
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> other = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // One peak is selected before the layer is hidden. After the additions and deletions this
    // state has to be found at the same peak, even though its index has changed.
    layer.GetOverlayOf(*first[4])->ChangeState(NVisualObject::kSetSelected);
    layer.SetPeaksVisibility(NVisualObject::kClearVisible);

    // The overlay at index i must belong to the peak at index i of the run. Code that goes from
    // one list to the other by index depends on this after each addition and deletion.
    const auto expectInPlace = [&](GelPane& p)
    {
        const NDynamicArray<BaseSpot*>& spots = m_gel->GetSpotsManager()->GetSpots();
        SpotOverlayManager& l = p.GetSpotOverlays();
        ASSERT_EQ(l.GetOverlayCount(), spots.GetCount());
        for (int i = 0; i < spots.GetCount(); ++i)
        {
            ASSERT_NE(l.GetOverlay(i), nullptr) << i;
            EXPECT_EQ(&l.GetOverlay(i)->GetSpot(), spots[i]) << i;
        }
    };

    Add(*m_gel, {MakeIsotope(QPoint(100, 20), {QRect(99, 19, 101, 21)}),
                 MakeIsotope(QPoint(110, 20), {QRect(109, 19, 111, 21)})});
    expectInPlace(*pane);
    expectInPlace(*other);
    EXPECT_EQ(layer.GetOverlayCount(), 8);
    EXPECT_EQ(layer.GetVisibleCount(), 0) << "peaks added to a hidden layer start hidden";
    EXPECT_EQ(other->GetSpotOverlays().GetVisibleCount(), 8);

    // The identifier is noted before the deletion. Peaks 1 and 5 go, so the peak at index 4 moves
    // to 3, and neither its old index nor its place in the local list would find it any more.
    const std::int32_t kept = first[4]->GetId();
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(first[1]);
    (void)gone.Add(first[5]);
    m_gel->GetSpotsManager()->DeleteSpots(gone);
    expectInPlace(*pane);
    expectInPlace(*other);
    EXPECT_EQ(layer.GetOverlayCount(), 6);
    EXPECT_EQ(other->GetSpotOverlays().GetVisibleCount(), 6);
    ASSERT_NE(layer.GetOverlayOfPeakId(kept), nullptr);
    EXPECT_TRUE(layer.GetOverlayOfPeakId(kept)->IsSelected());
    // One selected overlay is left, the same one as before, so the selection moved along with its
    // peak and was not copied to the one that took its index.
    EXPECT_EQ(layer.GetSelectedCount(), 1);
}

TEST_F(SpotOverlayTest, QueriesFindTheNearestPeakAndCollectorsListEachPeakOnce)
{
    // The small rectangle lies within the big one, and both contain the point (25, 20). The third
    // peak stands far away from both.
    auto* big = MakeIsotope(QPoint(20, 20), {QRect(10, 10, 30, 30)});
    auto* small = MakeIsotope(QPoint(26, 20), {QRect(25, 19, 27, 21)});
    auto* far = MakeIsotope(QPoint(80, 20), {QRect(79, 19, 81, 21)});
    Add(*m_gel, {big, small, far});
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> other = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();

    // At (25, 20) the small peak's position is 1 pixel away and the big one's 5, so the small one
    // is found. At (22, 20) just the big rectangle contains the point, and at (50, 20) none does.
    const struct
    {
        QPoint at;
        BaseSpot* found;
    } hits[] = {{QPoint(25, 20), small},
                {QPoint(22, 20), big},
                {QPoint(50, 20), nullptr},
                {QPoint(80, 21), far}};
    for (const auto& h : hits)
    {
        BaseSpotOverlay* overlay = layer.FindOverlayAt(h.at, true);
        EXPECT_EQ(overlay != nullptr ? &overlay->GetSpot() : nullptr, h.found)
            << h.at.x << "," << h.at.y;
    }
    // With the small peak hidden the second argument decides: false still finds it, true passes it
    // over and finds the big one beneath.
    layer.GetOverlayOf(*small)->ChangeState(NVisualObject::kClearVisible);
    EXPECT_EQ(&layer.FindOverlayAt(QPoint(25, 20), false)->GetSpot(), small);
    EXPECT_EQ(&layer.FindOverlayAt(QPoint(25, 20), true)->GetSpot(), big);

    NDynamicArray<BaseSpotOverlay*> inRegion;
    EXPECT_TRUE(layer.GetOverlaysInRegion(QRect(24, 15, 90, 25), inRegion));
    // The region lists hidden overlays too: it touches the big rectangle up to column 30, the
    // small one and the far one. An event sent with the flag for visible ones reaches just two of
    // them.
    EXPECT_EQ(inRegion.GetCount(), 3);
    EXPECT_FALSE(layer.GetOverlaysInRegion(QRect(40, 40, 50, 50), inRegion));
    EXPECT_TRUE(layer.ApplyEventInRegion(QRect(24, 15, 90, 25), true, NVisualObject::kSetSelected));
    EXPECT_FALSE(layer.GetOverlayOf(*small)->IsSelected()) << "only visible overlays";
    EXPECT_EQ(layer.GetSelectedCount(), 2);
    // Neither selected peak touches this area. The far one at column 80 is closer to it than the
    // big one that ends at column 30.
    EXPECT_EQ(layer.FindSelectedOverlayNear(QRect(70, 0, 75, 5)), layer.GetOverlayOf(*far));

    other->GetSpotOverlays().GetOverlayOf(*far)->ChangeState(NVisualObject::kSetSelected);
    other->GetSpotOverlays().GetOverlayOf(*small)->ChangeState(NVisualObject::kSetSelected);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pane.get());
    (void)panes.Add(other.get());
    NDynamicArray<BaseSpot*> peaks;
    CollectSelectedPeaksOfPanes(panes, peaks);
    // The first pane has selected big and far, the second far and small. The far peak appears in
    // both but is listed once, so there are three peaks, while the count per pane adds up to 2 + 2
    // = 4.
    EXPECT_EQ(std::set<BaseSpot*>(peaks.begin(), peaks.end()),
              (std::set<BaseSpot*>{big, small, far}));
    EXPECT_EQ(peaks.GetCount(), 3);
    EXPECT_EQ(CountSelectedPeaksOfPanes(panes), 4);
    NDynamicArray<GelPane*> withSelection;
    PanesWithSelectedPeaks(panes, withSelection);
    EXPECT_EQ(withSelection.GetCount(), 2);
    UnselectAllPeaksOfPanes(panes);
    EXPECT_EQ(CountSelectedPeaksOfPanes(panes), 0);
    PanesWithSelectedPeaks(panes, withSelection);
    EXPECT_EQ(withSelection.GetCount(), 0);
}

TEST_F(SpotOverlayTest, AStateChangeInvalidatesAtLeastTenPixelsAroundThePeak)
{
    auto* dot = MakeIsotope(QPoint(50, 20), {QRect(50, 20, 50, 20)});
    auto* wide = MakeIsotope(QPoint(100, 20), {QRect(80, 18, 119, 22)});
    Add(*m_gel, {dot, wide});
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // The dot covers one pixel and gets an area of 10 by 10: from 50 - 5 = 45 to 50 + 4 = 54, and
    // 15 to 24 in y. The wide peak has 40 columns, which are enough, and 5 rows, which are raised
    // to 10.
    const struct
    {
        BaseSpot* peak;
        QRect area;
    } cases[] = {{dot, QRect(45, 15, 54, 24)}, {wide, QRect(80, 15, 119, 24)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.peak->GetX());
        {
            XPixelBuffer buffer(200, 60, 0);
            XBufferDrawContext context(buffer, pane.get());
            // Drawing the pane empties its pending area. Without this the area of the previous
            // case would still be in it and the union of both would be compared.
            pane->Draw(context, pane->GetLocalBounds());
        }
        ASSERT_TRUE(pane->GetPendingOverlayRect().IsEmpty());
        layer.GetOverlayOf(*c.peak)->ChangeState(NVisualObject::kClearVisible);
        EXPECT_EQ(pane->GetPendingOverlayRect(), c.area);
    }
}

namespace
{
/// The sheet host counting the panes' selection notices.
class CountingSheetHost : public TestSheetHost
{
public:
    // Counts the calls, so a test can tell one notice for many changes from one notice for each.
    void OnPaneSelectionChanged(GelPane&) override { ++notices; }
    int notices = 0;
};
} // namespace

TEST_F(SpotOverlayTest, AnEventToManyOverlaysInvalidatesThePaneOnceAndTellsTheSelectionOnce)
{
    // Dots two pixels apart, and a group whose members also take the event from their slots.
    constexpr int kDots = SpotOverlayManager::kPreciseRedraws + 20;
    // The number of dots is 20 above the limit up to which a batch keeps separate areas, so an
    // event to all of them must fall back to the whole pane.
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < kDots; ++i)
        peaks.push_back(
            MakeIsotope(QPoint(10 + 2 * i, 20), {QRect(10 + 2 * i, 20, 10 + 2 * i, 20)}));
    auto* a = MakeIsotope(QPoint(500, 10), {QRect(499, 9, 501, 11)});
    auto* b = MakeIsotope(QPoint(510, 10), {QRect(509, 9, 511, 11)});
    auto* group = new Charge();
    group->SetCharge(2);
    group->AddChild(a);
    group->AddChild(b);
    peaks.insert(peaks.end(), {a, b, group});
    Add(*m_gel, peaks);
    CountingSheetHost host;
    ClipView clip(QPoint(600, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Besides giving the picture, a draw empties the pending area, so it also serves to start a
    // measurement afresh.
    const auto drawn = [&]
    {
        XPixelBuffer buffer(600, 60, 0);
        XBufferDrawContext context(buffer, pane.get());
        pane->Draw(context, pane->GetLocalBounds());
        return buffer;
    };

    // Few changes in a batch keep their own areas.
    (void)drawn();
    host.notices = 0;
    {
        // The batch ends with the inner block. Until then neither the notice nor the areas are
        // final, which is why the notice count is still zero inside and the area is checked after
        // the block.
        const SpotOverlayManager::RedrawBatch batch(layer);
        layer.GetOverlayOf(*peaks[0])->ChangeState(NVisualObject::kSetSelected);
        layer.GetOverlayOf(*peaks[3])->ChangeState(NVisualObject::kSetSelected);
        EXPECT_EQ(host.notices, 0) << "told when the batch ends";
    }
    // Dots 0 and 3 stand at columns 10 and 16. Their areas run from 5 to 14 and from 11 to 20, and
    // together from 5 to 20; the rows are those of a dot at 20, from 15 to 24.
    EXPECT_EQ(pane->GetPendingOverlayRect(), QRect(5, 15, 20, 24));
    EXPECT_EQ(host.notices, 1);

    // Every overlay: the whole pane once, one notice, the same state as one by one.
    const struct
    {
        int event;
        // All dots, both members and the group: kDots + 3 overlays. The toggle rows show that no
        // overlay flips twice: a member gets the event from its own index, and its group does not
        // pass a toggle on. Flipped twice, the members would keep their old state and the count
        // would be off by two.
        int selected;
    } cases[] = {{NVisualObject::kSetSelected, kDots + 3},
                 {NVisualObject::kToggleSelected, 0},
                 {NVisualObject::kToggleSelected, kDots + 3},
                 {NVisualObject::kClearSelected, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.event);
        (void)drawn();
        host.notices = 0;
        layer.ApplyEventToAll(c.event);
        EXPECT_EQ(layer.GetSelectedCount(), c.selected);
        EXPECT_EQ(layer.GetOverlayOf(*a)->IsSelected(), c.selected > 0);
        EXPECT_EQ(pane->GetPendingOverlayRect(), pane->GetLocalBounds());
        // One notice for more than a hundred possible changes, sent when the whole event has been
        // dealt with.
        EXPECT_EQ(host.notices, 1);
    }

    // The picture is the one of the same selection made peak by peak.
    layer.ApplyEventToAll(NVisualObject::kSetSelected);
    const XPixelBuffer batched = drawn();
    layer.UnselectAll();
    EXPECT_EQ(layer.GetSelectedCount(), 0);
    for (int i = 0; i < layer.GetOverlayCount(); ++i)
        layer.GetOverlay(i)->ChangeState(NVisualObject::kSetSelected);
    // Selecting the overlays one by one takes the path without a batch. Equal pixels show that a
    // batch saves work on areas and notices but changes no state differently.
    EXPECT_EQ(drawn().GetPixels(), batched.GetPixels());
}

TEST_F(SpotOverlayTest, ThePaneShowsAndFitsItsSelectedPeaks)
{
    auto* dot = MakeIsotope(QPoint(600, 20), {QRect(600, 20, 600, 20)});
    auto* blob = MakeIsotope(QPoint(900, 10), {QRect(880, 5, 919, 14)});
    Add(*m_gel, {dot, blob});
    ClipView clip(QPoint(100, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Asks whether the position of a peak lies in the part of the image the pane shows at the
    // moment, which the calls below change.
    const auto shown = [&](const BaseSpot& peak)
    { return layer.GetVisibleImageRect().Contains(peak.GetPosition()); };
    ASSERT_FALSE(shown(*dot));

    // Without a selected peak both calls report false, so a caller can tell that the view was not
    // moved.
    EXPECT_FALSE(pane->ShowPeakAtCenter(true)) << "nothing selected";
    EXPECT_FALSE(pane->FitSelectedPeaks(0));
    layer.GetOverlayOf(*dot)->ChangeState(NVisualObject::kSetSelected);
    EXPECT_TRUE(pane->ShowPeakAtCenter(true));
    EXPECT_TRUE(shown(*dot));

    // Scrolls back to the start, so that the fit has to bring the peak into view by itself.
    pane->ShowPoint(QPoint(0, 0), 0);
    ASSERT_FALSE(shown(*dot));
    EXPECT_TRUE(pane->FitSelectedPeaks(0));
    const QRect fitted = layer.GetVisibleImageRect();
    EXPECT_TRUE(fitted.Contains(QPoint(590, 20)) && fitted.Contains(QPoint(610, 20)))
        << "a single pixel is grown by 10";
    // The pane showed 100 columns at zoom 1. A fit around one pixel with 10 on each side needs
    // about 21, so fewer columns than before must be visible.
    EXPECT_LT(fitted.GetSize().x, 100) << "and zoomed in on";

    layer.GetOverlayOf(*blob)->ChangeState(NVisualObject::kSetSelected);
    EXPECT_TRUE(pane->FitSelectedPeaks(5));
    const QRect both = layer.GetVisibleImageRect();
    // The selection now runs from the dot, grown to column 590, to the blob, which ends at 919;
    // the margin of 5 takes that to 924.
    EXPECT_TRUE(both.Contains(QPoint(590, 20)) && both.Contains(QPoint(924, 10)));
}

TEST_F(SpotOverlayTest, VectorsShowTrianglesForMissingOrHiddenPartnersAndABoxForShownOnes)
{
    Ptr<Gel> reference = OpenWithStep(1.0, 0.0, "reference.ims");
    auto* alone = MakeIsotope(QPoint(20, 20), {QRect(19, 19, 21, 21)});
    auto* shown = MakeIsotope(QPoint(60, 20), {QRect(59, 19, 61, 21)});
    auto* hidden = MakeIsotope(QPoint(100, 30), {QRect(99, 29, 101, 31)});
    auto* shownPartner = MakeIsotope(QPoint(150, 10), {QRect(149, 9, 151, 11)});
    auto* hiddenPartner = MakeIsotope(QPoint(500, 20), {QRect(499, 19, 501, 21)});
    Add(*m_gel, {alone, shown, hidden});
    Add(*reference, {shownPartner, hiddenPartner});
    MatchingSheetHost sheet;
    // Three kinds of match: one without a partner, one whose partner at column 150 is in view, and
    // one whose partner at column 500 lies beyond the 200 pixel wide pane.
    sheet.table.matches = {{alone}, {shown, shownPartner}, {hidden, hiddenPartner}};
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> referencePane = Show(*reference, clip, 1.0f);
    sheet.state.reference = referencePane.get();
    sheet.state.showVectors = true;
    // Both layers draw no peaks, so a pixel in the vector colour belongs to a vector, a triangle
    // or a box.
    pane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeNone);
    referencePane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeNone);

    XPixelBuffer drawn(200, 40, 0);
    {
        XBufferDrawContext context(drawn, pane.get());
        pane->DrawOverlays(context, QRect(0, 0, 199, 39));
    }
    // The match without a partner has an entry as well; it is drawn as a triangle instead of a
    // line.
    EXPECT_EQ(pane->GetPairsDisplay().GetVectors().size(), 3u);
    const std::uint32_t blue = Rgb(PairsDisplay::kVectorColor);
    // A missing partner gives a triangle that points down from row 17 to row 25, a partner out of
    // view one that points up from row 33 to row 25. The partner in view gets a hollow box around
    // (150, 10). The line from (60, 20) to (150, 10) passes halfway through (105, 15).
    const struct
    {
        const char* what;
        QPoint at;
        bool coloured;
    } pixels[] = {
        {"downward triangle's top", QPoint(20, 17), true},
        {"downward triangle's tip", QPoint(20, 25), true},
        {"below its tip", QPoint(20, 27), false},
        {"upward triangle's base", QPoint(100, 33), true},
        {"upward triangle's tip", QPoint(100, 25), true},
        {"the partner's box", QPoint(151, 10), true},
        {"the box's centre", QPoint(150, 10), false},
        {"the vector", QPoint(105, 15), true},
        {"away from everything", QPoint(180, 35), false},
    };
    for (const auto& p : pixels)
        EXPECT_EQ((drawn.Get(p.at.x, p.at.y) & 0xFFFFFF) == blue, p.coloured) << p.what;
}

TEST_F(SpotOverlayTest, ChargeGroupsAreJoinedIsotopeByIsotopeWithinHalfAUnitOverTheCharge)
{
    const auto group = [](const std::vector<Isotope*>& isotopes, int z)
    {
        auto* charge = new Charge();
        charge->SetCharge(z);
        for (Isotope* isotope : isotopes)
            charge->AddChild(isotope);
        return charge;
    };
    // The limit is half a unit divided by the charge: 0.25 at charge 2, which lets 0.2 pass and
    // stops 0.26, and 0.5 at charge 1, which lets 0.26 pass. When the isotopes are joined there
    // are three vectors in one chain. Without a charge, or with a single peak as the partner, one
    // vector joins the two positions and there is no chain.
    const struct
    {
        const char* name;
        double shift; // x value of the reference's pixel 0
        int charge;
        bool singlePartner;
        std::size_t vectors;
        std::size_t chains;
    } cases[] = {
        {"0.2 apart at charge 2", 0.2, 2, false, 3, 1},
        {"0.26 apart at charge 2", 0.26, 2, false, 0, 0},
        {"0.26 apart at charge 1", 0.26, 1, false, 3, 1},
        {"a group without charge", 0.2, 0, false, 1, 0},
        {"a single partner", 0.2, 2, true, 1, 0},
    };
    // The runs of all cases share one folder, so each reference gets a file name of its own.
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "ref" + std::to_string(run++) + ".ims";
        Ptr<Gel> reference = OpenWithStep(1.0, c.shift, name.c_str());
        std::vector<Isotope*> mine;
        std::vector<Isotope*> theirs;
        // Both runs get isotopes at the same columns. Their distance in x comes from the first
        // axis value of the reference alone, which is the shift of the case.
        for (const int x : {300, 302, 304})
        {
            mine.push_back(MakeIsotope(QPoint(x, 20), {QRect(x, 19, x, 21)}));
            theirs.push_back(MakeIsotope(QPoint(x, 20), {QRect(x, 19, x, 21)}));
        }
        Charge* a = group(mine, c.charge);
        Add(*m_gel, {mine[0], mine[1], mine[2], a});
        a->UpdateFromIsotopes();
        BaseSpot* b = nullptr;
        // Two of the three isotopes are not handed to the reference here and so have no owner; the
        // test deletes them.
        if (c.singlePartner)
        {
            b = theirs[0];
            Add(*reference, {theirs[0]});
            delete theirs[1];
            delete theirs[2];
        }
        else
        {
            // The partner has charge 2 in all cases, also where the own group has charge 1 and
            // 0.26 still passes. So it is the own group's charge that sets the limit.
            b = group(theirs, 2);
            Add(*reference, {theirs[0], theirs[1], theirs[2], b});
        }
        MatchingSheetHost sheet;
        sheet.table.matches = {{a, b}};
        ClipView clip(QPoint(200, 40));
        std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
        std::unique_ptr<GelPane> referencePane = Show(*reference, clip, 1.0f);
        sheet.state.reference = referencePane.get();
        PairsDisplay& pairs = pane->GetPairsDisplay();
        // Called directly, so the vectors are ready without a draw.
        pairs.Rebuild();
        EXPECT_EQ(pairs.GetVectors().size(), c.vectors);
        EXPECT_EQ(pairs.GetChains().size(), c.chains);
        if (c.chains == 1)
        {
            EXPECT_EQ(pairs.GetChains()[0].size(), 3u);
        }
        if (c.vectors == 1)
        {
            // The single vector runs between the positions of the group and its partner, not
            // between isotopes.
            const PairsDisplay::PairVector& v = pairs.GetVectors()[0];
            EXPECT_EQ(QPoint(v.x, v.y), a->GetPosition());
            EXPECT_EQ(QPoint(v.partnerX, v.partnerY), b->GetPosition());
        }
        // The run of the fixture is used by all cases. The group goes together with its isotopes,
        // so the next case starts with an empty peak list.
        NDynamicArray<BaseSpot*> gone;
        (void)gone.Add(a);
        for (Isotope* isotope : mine)
            (void)gone.Add(isotope);
        m_gel->GetSpotsManager()->DeleteSpots(gone);
    }
}

TEST_F(SpotOverlayTest, VectorsAreRebuiltForANewReferenceOrAChangedTableOnly)
{
    Ptr<Gel> first = OpenWithStep(1.0, 0.0, "first.ims");
    Ptr<Gel> second = OpenWithStep(1.0, 0.0, "second.ims");
    auto* peak = MakeIsotope(QPoint(20, 20), {QRect(19, 19, 21, 21)});
    auto* inFirst = MakeIsotope(QPoint(30, 10), {QRect(29, 9, 31, 11)});
    auto* inSecond = MakeIsotope(QPoint(40, 15), {QRect(39, 14, 41, 16)});
    Add(*m_gel, {peak});
    Add(*first, {inFirst});
    Add(*second, {inSecond});
    MatchingSheetHost sheet;
    // One match holds a peak in three runs. Which of the two partners is shown depends on the pane
    // that is the reference.
    sheet.table.matches = {{peak, inFirst, inSecond}};
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> firstPane = Show(*first, clip, 1.0f);
    std::unique_ptr<GelPane> secondPane = Show(*second, clip, 1.0f);
    PairsDisplay& pairs = pane->GetPairsDisplay();
    // Rebuilds and gives the partner of the one vector expected. Any other number of vectors gives
    // (-1, -1), which is no partner's position and fails the comparison.
    const auto partner = [&]
    {
        pairs.Rebuild();
        return pairs.GetVectors().size() == 1
                   ? QPoint(pairs.GetVectors()[0].partnerX, pairs.GetVectors()[0].partnerY)
                   : QPoint(-1, -1);
    };

    pairs.Rebuild();
    EXPECT_TRUE(pairs.GetVectors().empty()) << "no reference pane, nothing built";
    sheet.state.reference = firstPane.get();
    EXPECT_EQ(partner(), inFirst->GetPosition());
    // The matches change but the stamp does not. Rebuild then keeps the old vectors, so code that
    // edits a real table has to raise the stamp.
    sheet.table.matches = {{peak, inSecond}};
    EXPECT_EQ(partner(), inFirst->GetPosition()) << "the table says it did not change";
    sheet.state.reference = secondPane.get();
    EXPECT_EQ(partner(), inSecond->GetPosition()) << "a new reference pane rebuilds";
    sheet.table.matches = {{peak}};
    sheet.table.Change();
    // A match with no partner left still gives one vector; its partner coordinates carry the
    // marker for a missing one.
    EXPECT_EQ(partner(), QPoint(PairsDisplay::kNoPartner, PairsDisplay::kNoPartner));
}

namespace
{
/// Text of 6 pixels a character and lines of 10 while it lives.
class FixedMetrics : public QTextMetrics
{
public:
    // The previous metrics are fetched by the initialiser, before the body puts this object in
    // their place.
    FixedMetrics() : m_previous(QFont::GetTextMetrics()) { QFont::SetTextMetrics(this); }
    FixedMetrics(const FixedMetrics&) = delete;
    FixedMetrics& operator=(const FixedMetrics&) = delete;
    ~FixedMetrics() override { QFont::SetTextMetrics(m_previous); }
    // Fixed sizes make label rectangles computable by hand, whatever fonts the machine has.
    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 6 * length; }
    int GetLineHeight(const QFontRecord&) override { return 10; }

private:
    QTextMetrics* m_previous;
};
} // namespace

TEST_F(SpotOverlayTest, ARefreshedMatchLabelFollowsItsNumberAndGoesWithItsMatch)
{
    FixedMetrics metrics;
    auto* a = MakeIsotope(QPoint(50, 20), {QRect(49, 19, 51, 21)});
    auto* b = MakeIsotope(QPoint(120, 20), {QRect(119, 19, 121, 21)});
    auto* filler = MakeIsotope(QPoint(150, 20), {QRect(149, 19, 151, 21)});
    Add(*m_gel, {a, b, filler});
    MatchingSheetHost sheet;
    // Peak a is match 0 and peak b is match 1. The label shows this index, so moving a match in
    // the list changes its text.
    sheet.table.matches = {{a}, {b}};
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    BaseSpotOverlay& overA = *layer.GetOverlayOf(*a);
    BaseSpotOverlay& overB = *layer.GetOverlayOf(*b);
    overA.SetLabel(BaseSpotOverlay::kMatchLabel, true);
    overB.SetLabel(BaseSpotOverlay::kMatchLabel, true);
    // One digit is 6 pixels wide and the box adds 2, so it covers 8 columns, from 52 to 59. It
    // starts right behind the peak's last column, 51, and is one line of 10 rows high, from 20 to
    // 29.
    ASSERT_EQ(overA.GetLabelRect(BaseSpotOverlay::kMatchLabel), QRect(52, 20, 59, 29)) << "\"0\"";

    // a becomes match 10 (two digits, a wider box); b loses its match.
    sheet.table.matches.assign(10, {filler});
    // Ten matches of the filler come first, so a is now at index 10. The table is not announced as
    // changed; the two refresh calls have to read it themselves.
    sheet.table.matches.push_back({a});
    overA.RefreshLabel(BaseSpotOverlay::kMatchLabel);
    overB.RefreshLabel(BaseSpotOverlay::kMatchLabel);
    // Two digits take 12 pixels plus 2, which gives 14 columns up to 65. The left edge does not
    // move.
    EXPECT_EQ(overA.GetLabelRect(BaseSpotOverlay::kMatchLabel), QRect(52, 20, 65, 29));
    EXPECT_FALSE(overB.IsLabelShown(BaseSpotOverlay::kMatchLabel));
    EXPECT_EQ(layer.GetMatchLabelCount(), 1);
}

TEST_F(SpotOverlayTest, LabelsSitRightOfThePeakAndTheMatchLabelsListenWhileShown)
{
    FixedMetrics metrics;
    auto* a = MakeIsotope(QPoint(50, 20), {QRect(49, 19, 51, 21)});
    auto* b = MakeIsotope(QPoint(120, 20), {QRect(119, 19, 121, 21)});
    auto* unmatched = MakeIsotope(QPoint(150, 20), {QRect(149, 19, 151, 21)});
    // This peak has no rectangle and a position outside the image, so no view can show it. It
    // serves the last part of the test.
    auto* nowhere = MakeIsotope(QPoint(-32000, -32000), {});
    Add(*m_gel, {a, b, unmatched, nowhere});
    MatchingSheetHost sheet;
    sheet.table.matches = {{b}, {a}};
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Empties the pending area, so the next check sees what one change adds.
    const auto redraw = [&]
    {
        XPixelBuffer buffer(200, 40, 0);
        XBufferDrawContext context(buffer, pane.get());
        pane->Draw(context, pane->GetLocalBounds());
        return buffer;
    };

    // Match labels: "1" for a, "0" for b, none for a peak without a match.
    BaseSpotOverlay& overA = *layer.GetOverlayOf(*a);
    overA.SetLabel(BaseSpotOverlay::kMatchLabel, true);
    EXPECT_TRUE(layer.HasMatchListener());
    layer.GetOverlayOf(*b)->SetLabel(BaseSpotOverlay::kMatchLabel, true);
    layer.GetOverlayOf(*unmatched)->SetLabel(BaseSpotOverlay::kMatchLabel, true);
    // Asking for a match label does not help a peak that has no match: it is not shown and not
    // counted, which is why the count stays at two.
    EXPECT_FALSE(layer.GetOverlayOf(*unmatched)->IsLabelShown(BaseSpotOverlay::kMatchLabel));
    EXPECT_EQ(layer.GetMatchLabelCount(), 2);
    EXPECT_EQ(overA.GetLabelRect(BaseSpotOverlay::kMatchLabel), QRect(52, 20, 59, 29));

    (void)redraw();
    sheet.table.Change();
    EXPECT_EQ(pane->GetPendingOverlayRect(), pane->GetLocalBounds())
        << "a changed table repaints the shown match labels";
    overA.SetLabel(BaseSpotOverlay::kMatchLabel, false);
    // Label b still needs the table, so the listener has to stay. It goes when the count reaches
    // zero, and the layer is then no longer told of table changes.
    EXPECT_TRUE(layer.HasMatchListener());
    layer.GetOverlayOf(*b)->SetLabel(BaseSpotOverlay::kMatchLabel, false);
    EXPECT_FALSE(layer.HasMatchListener()) << "gone with the last match label";
    EXPECT_EQ(layer.GetMatchLabelCount(), 0);

    // The peak label one line above, in the area a state change repaints, on a grey box.
    overA.SetLabel(BaseSpotOverlay::kPeakLabel, true);
    // The peak label ends at row 20, where the match label begins, and with 10 rows starts at row
    // 11. The two can be shown side by side at one peak, one above the other.
    const QRect label = overA.GetLabelRect(BaseSpotOverlay::kPeakLabel);
    EXPECT_EQ(label.left, 52);
    EXPECT_EQ(label.top, 11);
    EXPECT_EQ(label.bottom, 20);
    const XPixelBuffer drawn = redraw();
    EXPECT_EQ(drawn.Get(label.right, label.bottom) & 0xFFFFFF,
              Rgb(BaseSpotOverlay::kLabelBoxColor));
    overA.ChangeState(NVisualObject::kClearVisible);
    // The peak alone would repaint (45, 15) to (54, 24). The label reaches further right and up,
    // so it has to be joined in, or its text would stay on the screen after the peak is hidden.
    EXPECT_EQ(pane->GetPendingOverlayRect(), QRect::United(QRect(45, 15, 54, 24), label));

    // A peak the pane does not show keeps its label out of the repainted area.
    BaseSpotOverlay& overNowhere = *layer.GetOverlayOf(*nowhere);
    (void)redraw();
    overNowhere.ChangeState(NVisualObject::kClearVisible);
    // The area this peak gives without a label is noted first. With the label shown the same
    // change must give the same area, as an empty label rectangle adds nothing.
    const QRect withoutLabel = pane->GetPendingOverlayRect();
    (void)redraw();
    overNowhere.SetLabel(BaseSpotOverlay::kPeakLabel, true);
    EXPECT_TRUE(overNowhere.IsLabelShown(BaseSpotOverlay::kPeakLabel));
    EXPECT_TRUE(overNowhere.GetLabelRect(BaseSpotOverlay::kPeakLabel).IsEmpty());
    overNowhere.ChangeState(NVisualObject::kSetVisible);
    EXPECT_EQ(pane->GetPendingOverlayRect(), withoutLabel);
    // The label of a is still on although its peak is hidden, and the unseen peak has one too: the
    // count is about what is switched on, not about what can be seen.
    EXPECT_EQ(layer.GetPeakLabelCount(), 2);
}

TEST_F(SpotOverlayTest, OverlappingLabelsAreDrawnTheLastPeakFirstAsPeaksComeAndGo)
{
    FixedMetrics metrics;
    // Forty peaks, a few of them labelled, the labels overlapping one another.
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 40; ++i)
    {
        // Peaks 3, 13, 23 and 33 stand in row 30 at columns 21, 26, 31 and 36, just 5 apart, so
        // their label boxes cover one another. The rest stand in row 50, out of the way.
        const QPoint at = i % 10 == 3 ? QPoint(20 + i / 2, 30) : QPoint(5 + 4 * i, 50);
        peaks.push_back(MakeIsotope(at, {QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1)}));
    }
    Add(*m_gel, peaks);
    ClipView clip(QPoint(200, 60));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    for (int i = 3; i < 40; i += 10)
        layer.GetOverlayOf(*peaks[std::size_t(i)])->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    layer.GetOverlayOf(*peaks[13])->SetLabel(BaseSpotOverlay::kMatchLabel, true);
    // Every overlay's labels, from the last index to the first, or the other way round.
    const auto byHand = [&](bool lastFirst)
    {
        XPixelBuffer buffer(200, 60, 0);
        XBufferDrawContext context(buffer, pane.get());
        // Drawing the labels of a single overlay relies on a font that is already set. The layer
        // does this itself when it draws them all, so the version by hand has to do it here.
        context.SetFont(SpotOverlayManager::GetLabelFont());
        const int count = layer.GetOverlayCount();
        for (int k = 0; k < count; ++k)
            layer.GetOverlay(lastFirst ? count - 1 - k : k)->DrawLabels(context,
                                                                        pane->GetLocalBounds());
        context.ReleaseFont();
        return buffer.GetPixels();
    };
    const auto byLayer = [&]
    {
        XPixelBuffer buffer(200, 60, 0);
        XBufferDrawContext context(buffer, pane.get());
        layer.DrawLabels(context, pane->GetLocalBounds());
        return buffer.GetPixels();
    };
    // If both orders gave the same picture, the comparison that follows could not tell a wrong
    // order from a right one.
    ASSERT_NE(byHand(true), byHand(false)) << "the labels overlap";
    // The layer may visit just the labelled overlays, but what it draws has to match a walk over
    // all of them from the last index down. The label of the lower index thus ends on top.
    EXPECT_EQ(byLayer(), byHand(true));

    // Peaks added before and deleted among the labelled ones move the indices.
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(peaks[0]);
    (void)gone.Add(peaks[23]); // labelled
    (void)gone.Add(peaks[30]);
    m_gel->GetSpotsManager()->DeleteSpots(gone);
    Add(*m_gel, {MakeIsotope(QPoint(24, 30), {QRect(23, 29, 25, 31)})});
    layer.GetOverlay(layer.GetOverlayCount() - 1)->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    layer.GetOverlayOf(*peaks[3])->SetLabel(BaseSpotOverlay::kPeakLabel, false);
    // Four peaks were labelled. Number 23 is deleted, number 3 is switched off and the new peak is
    // added, which leaves 13, 33 and the new one.
    EXPECT_EQ(layer.GetPeakLabelCount(), 3);
    EXPECT_EQ(byLayer(), byHand(true));
}

TEST_F(SpotOverlayTest, RelatedPeaksAreTheGroupsOfTheSelectedGroupedIsotopes)
{
    auto* a = MakeIsotope(QPoint(10, 10), {QRect(9, 9, 11, 11)});
    auto* b = MakeIsotope(QPoint(20, 10), {QRect(19, 9, 21, 11)});
    auto* c = MakeIsotope(QPoint(30, 10), {QRect(29, 9, 31, 11)});
    auto* lone = MakeIsotope(QPoint(60, 10), {QRect(59, 9, 61, 11)});
    auto* group = new Charge();
    group->SetCharge(1);
    for (Isotope* isotope : {a, b, c})
        group->AddChild(isotope);
    Add(*m_gel, {a, b, c, lone, group});
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> first = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> second = Show(*m_gel, clip, 1.0f);
    // The panes have different selections: one a member of the group, the other a peak without a
    // group.
    first->GetSpotOverlays().GetOverlayOf(*b)->ChangeState(NVisualObject::kSetSelected);
    second->GetSpotOverlays().GetOverlayOf(*lone)->ChangeState(NVisualObject::kSetSelected);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(first.get());
    (void)panes.Add(second.get());

    SelectRelatedPeaksOfPanes(panes);
    for (GelPane* pane : panes)
    {
        NDynamicArray<BaseSpot*> peaks;
        pane->GetSpotOverlays().GetSelectedPeaks(peaks);
        // Both panes end with the same set. The selection of all panes is gathered first and the
        // groups found from it are then selected in each of them. The lone peak has no group and
        // loses its selection.
        EXPECT_EQ(std::set<BaseSpot*>(peaks.begin(), peaks.end()),
                  (std::set<BaseSpot*>{a, b, c, group}));
    }
}

TEST_F(SpotOverlayTest, SeveralRectanglesAreOutlinedAsTheirUnionAndOtherMembersDotted)
{
    // The second rectangle starts within the first and reaches further down, so together they form
    // an L. The lines that run inside the union must not be drawn.
    auto* union2 = MakeIsotope(QPoint(12, 12), {QRect(10, 10, 19, 14), QRect(10, 12, 14, 24)});
    auto* main = MakeIsotope(QPoint(52, 12), {QRect(50, 10, 54, 14)});
    auto* other = MakeIsotope(QPoint(82, 12), {QRect(70, 10, 94, 14)});
    auto* group = new Charge();
    group->SetCharge(1);
    group->AddChild(main);
    group->AddChild(other);
    // The measures decide which member is the main isotope. They are set before the group is
    // updated, as the update makes the choice that is checked right after it.
    main->SetMeasures(1000.0f, 1000.0f, 0.0f, 0.0f);
    other->SetMeasures(10.0f, 10.0f, 0.0f, 0.0f);
    Add(*m_gel, {union2, main, other, group});
    group->UpdateFromIsotopes();
    ASSERT_EQ(group->GetMainIsotope(), main);
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    const XPixelBuffer drawn = DrawLayer(*pane, QPoint(200, 40), false);
    const std::uint32_t red = Rgb(BaseSpotOverlay::kEnabledColor);
    // The lower edge of the first rectangle, row 14, shows at column 17 but not at 12, where the
    // second rectangle goes on below it. In the same way the right edge of the second, column 14,
    // shows at row 20 and not at row 13, which lies within the first.
    const struct
    {
        const char* what;
        QPoint at;
        bool coloured;
    } pixels[] = {
        {"outer top", QPoint(15, 10), true},
        {"first's bottom past the second", QPoint(17, 14), true},
        {"first's bottom over the second", QPoint(12, 14), false},
        {"second's top inside the first", QPoint(12, 12), false},
        {"shared left side", QPoint(10, 20), true},
        {"second's right below the first", QPoint(14, 20), true},
        {"second's right inside the first", QPoint(14, 13), false},
        {"bottom", QPoint(12, 24), true},
        {"the main isotope's solid top", QPoint(51, 10), true},
    };
    for (const auto& p : pixels)
        EXPECT_EQ((drawn.Get(p.at.x, p.at.y) & 0xFFFFFF) == red, p.coloured) << p.what;
    int dots = 0;
    // The upper edge is scanned without its corners: 23 pixels from 71 to 93. A solid line would
    // colour them all and a missing one none, so a count between the two limits means dots.
    for (int x = 71; x < 94; ++x)
        dots += (drawn.Get(x, 10) & 0xFFFFFF) == red ? 1 : 0;
    EXPECT_GT(dots, 5) << "the other member is dotted";
    EXPECT_LT(dots, 18);
}

TEST_F(SpotOverlayTest, QuickShapesDrawThePixelsOfTheirPiecesDrawnOneByOne)
{
    // Unions of two to five rectangles, some with bars or reaching out of the image, alone or
    // in groups (the members but the main one dotted), some selected; drawn at zooms where
    // they cover a few pixels or many, under a part of the pane too.
    std::mt19937 random(23);
    std::uniform_int_distribution<int> xs(0, 190);
    std::uniform_int_distribution<int> ys(-2, kHeight + 1);
    std::uniform_int_distribution<int> count(2, 5);
    std::uniform_int_distribution<int> shift(-6, 6);
    std::uniform_int_distribution<int> extent(0, 14);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<BaseSpot*> peaks;
    std::vector<Isotope*> isotopes;
    for (int g = 0; g < 60; ++g)
    {
        const int members = percent(random) < 50 ? 1 : 3;
        auto* group = members > 1 ? new Charge() : nullptr;
        const int x = xs(random);
        const int y = ys(random);
        for (int k = 0; k < members; ++k)
        {
            // At least two rectangles, so that each peak needs the outline of a union.
            std::vector<QRect> rects;
            const int n = count(random);
            for (int i = 0; i < n; ++i)
            {
                const int left = x + 8 * k + shift(random);
                const int top = y + shift(random);
                // One in ten a bar of one column or row.
                const bool bar = percent(random) < 10;
                // A bar has equal left and right edges and covers one column. The height is at
                // least two rows in either case.
                rects.emplace_back(left, top, left + (bar ? 0 : 1 + extent(random)),
                                   top + 1 + extent(random) / 2);
            }
            Isotope* isotope = MakeIsotope(QPoint(x + 8 * k, y), rects);
            // The first member gets the highest measures and so becomes the main isotope, which is
            // drawn solid while the others are dotted.
            isotope->SetMeasures(float(100 - k), float(100 - k), 0.0f, 0.0f);
            isotopes.push_back(isotope);
            peaks.push_back(isotope);
            if (group != nullptr)
                group->AddChild(isotope);
        }
        if (group != nullptr)
        {
            group->SetCharge(2);
            peaks.push_back(group);
        }
    }
    // Peaks are added before the groups are updated. The cast gives null for an isotope, so the
    // loop below updates just the groups.
    Add(*m_gel, peaks);
    for (BaseSpot* peak : peaks)
        if (auto* group = static_cast<Charge*>(peak->RuntimeCast(Charge::s_runtimeInfo)))
            group->UpdateFromIsotopes();
    const QPoint size(200, 40);
    ClipView clip(size);
    int drawn = 0;
    for (const bool opaqueGaps : {false, true})
        for (const float zoom : {1.0f, 2.0f, 0.5f, 0.3f, 0.2f, 5.0f})
            for (const int mode :
                 {SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeOutlinedOrFilled})
                for (const bool part : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", mode " << mode
                                                    << (part ? ", part" : "")
                                                    << (opaqueGaps ? ", opaque gaps" : ""));
                    // The gap colour is changed for the second half of the cases and not set back
                    // here, so the transparent half has to come first in the loop. The fixture
                    // restores the table after the test.
                    if (opaqueGaps)
                        GlobalColorTable::Set(BaseSpotOverlay::kTransparentColor,
                                              QColor(10, 200, 30));
                    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, zoom);
                    SpotOverlayManager& layer = pane->GetSpotOverlays();
                    layer.SetShapeMode(mode);
                    for (std::size_t i = 0; i < isotopes.size(); i += 3)
                        layer.GetOverlayOf(*isotopes[i])->ChangeState(NVisualObject::kSetSelected);
                    // The smaller area cuts through shapes. Quick drawing must not write outside
                    // it, nor leave out the part within.
                    const QRect area = part ? QRect(13, 2, 150, 31) : QRect(0, 0, 199, 39);
                    XPixelBuffer buffers[2] = {XPixelBuffer(size.x, size.y, 0),
                                               XPixelBuffer(size.x, size.y, 0)};
                    for (const bool quick : {true, false})
                    {
                        // The same states are drawn twice into two black rasters, with quick
                        // shapes and without. The slow way is the measure for the quick one.
                        layer.SetQuickShapesEnabled(quick);
                        XBufferDrawContext context(buffers[quick ? 0 : 1], pane.get());
                        context.SetClip(area);
                        layer.DrawPeaks(context, area, *pane, false, false);
                    }
                    const int coloured =
                        int(buffers[0].GetPixels().size()) - CountPixels(buffers[0], 0);
                    // Two empty rasters would be equal as well, so a minimum of coloured pixels is
                    // asked for in each case.
                    EXPECT_GT(coloured, 40);
                    drawn += coloured;
                    EXPECT_EQ(buffers[0].GetPixels(), buffers[1].GetPixels());
                }
    EXPECT_GT(drawn, 0);
}

TEST_F(SpotOverlayTest, APassDrawnOnBandsEqualsItsDrawOnOneThread)
{
    // Peaks of one to five rectangles, tall enough to cross the edges of bands a few rows
    // high, some with their position away from them or with bars, alone or in groups (the
    // members but the main one dotted), some selected; at zooms, through a frame, in every
    // mode, under the whole pane and a part, with transparent and painted dot gaps.
    std::mt19937 random(41);
    std::uniform_int_distribution<int> xs(-4, 290);
    std::uniform_int_distribution<int> ys(-4, kHeight + 3);
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<int> shift(-6, 6);
    std::uniform_int_distribution<int> extent(0, 14);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<BaseSpot*> peaks;
    std::vector<Isotope*> isotopes;
    for (int g = 0; g < 120; ++g)
    {
        const int members = percent(random) < 40 ? 1 : 3;
        auto* group = members > 1 ? new Charge() : nullptr;
        const int x = xs(random);
        const int y = ys(random);
        for (int k = 0; k < members; ++k)
        {
            std::vector<QRect> rects;
            const int n = count(random);
            for (int i = 0; i < n; ++i)
            {
                const int left = x + 8 * k + shift(random);
                const int top = y + shift(random);
                // One in ten a bar of one column, one in twenty a single pixel.
                const int kind = percent(random);
                // Kinds 0 to 4 give a single pixel, 5 to 14 a bar one column wide, and the rest a
                // full rectangle of at least two columns and two rows.
                rects.emplace_back(left, top, left + (kind < 15 ? 0 : 1 + extent(random)),
                                   top + (kind < 5 ? 0 : 1 + extent(random)));
            }
            // One in five stands away from its rectangles, above or below them.
            const int away = percent(random);
            // A position 25 rows away from its rectangles means that links and crosses lie in
            // other bands than the shapes. A band must therefore not choose its peaks by their
            // rectangles alone.
            const QPoint at(x + 8 * k, y + (away < 10 ? -25 : away < 20 ? 25 : 0));
            Isotope* isotope = MakeIsotope(at, rects);
            isotope->SetMeasures(float(100 - k), float(100 - k), 0.0f, 0.0f);
            isotopes.push_back(isotope);
            peaks.push_back(isotope);
            if (group != nullptr)
                group->AddChild(isotope);
        }
        if (group != nullptr)
        {
            group->SetCharge(2);
            peaks.push_back(group);
        }
    }
    Add(*m_gel, peaks);
    for (BaseSpot* peak : peaks)
        if (auto* group = static_cast<Charge*>(peak->RuntimeCast(Charge::s_runtimeInfo)))
            group->UpdateFromIsotopes();
    const QPoint size(200, 40);
    ClipView clip(size);
    // The views reach from shrunken to five times enlarged and include two scrolled ones, so
    // shapes are cut at each side of the pane.
    const struct
    {
        float zoom;
        QPoint offset;
    } views[] = {{1.0f, QPoint(0, 0)},   {2.0f, QPoint(0, 0)}, {0.3f, QPoint(0, 0)},
                 {5.0f, QPoint(-40, -20)}, {1.0f, QPoint(-100, 0)}};
    const int modes[] = {SpotOverlayManager::kModeOutlinedOrFilled,
                         SpotOverlayManager::kModeFilled, SpotOverlayManager::kModeCrossed,
                         SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeSmallCross};
    int drawn = 0;
    for (const bool opaqueGaps : {false, true})
    {
        if (opaqueGaps)
            GlobalColorTable::Set(BaseSpotOverlay::kTransparentColor, QColor(10, 200, 30));
        for (const auto& view : views)
        {
            std::unique_ptr<GelPane> pane =
                ShowPane(*m_gel, clip, m_pump, ZoomScale{view.zoom, view.zoom}, view.offset);
            SpotOverlayManager& layer = pane->GetSpotOverlays();
            // Without this a repaint could be answered from a kept drawing, and neither the bands
            // nor the single thread would be tested.
            layer.SetKeepDrawings(false);
            for (std::size_t i = 0; i < isotopes.size(); i += 4)
                layer.GetOverlayOf(*isotopes[i])->ChangeState(NVisualObject::kSetSelected);
            for (const int mode : modes)
                for (const bool part : {false, true})
                    for (const bool overlapped : {false, true})
                        for (const int bands : {3, 8, 12})
                        {
                            SCOPED_TRACE(testing::Message()
                                         << "zoom " << view.zoom << ", offset " << view.offset.x
                                         << ", mode " << mode << (part ? ", part" : "")
                                         << (overlapped ? ", overlapped" : "") << ", " << bands
                                         << " bands" << (opaqueGaps ? ", opaque gaps" : ""));
                            layer.SetShapeMode(mode);
                            const QRect area =
                                part ? QRect(13, 3, 150, 31) : QRect(0, 0, 199, 39);
                            // Grey instead of black as the ground: a black pixel written by
                            // mistake would not be noticed on a black raster.
                            XPixelBuffer buffers[2] = {XPixelBuffer(size.x, size.y, 0x404040),
                                                       XPixelBuffer(size.x, size.y, 0x404040)};
                            const int banded = layer.GetBandedPasses();
                            for (const bool parallel : {true, false})
                            {
                                layer.SetParallelDrawEnabled(parallel);
                                // One overlay is enough to draw on bands, and the number of bands
                                // is that of the case. With 12 bands over 40 rows a band is three
                                // or four rows high, less than many of the peaks.
                                layer.SetParallelDrawLimits(1, bands);
                                XBufferDrawContext context(buffers[parallel ? 0 : 1], pane.get());
                                context.SetClip(area);
                                layer.DrawPeaks(context, area, *pane, overlapped, true);
                            }
                            // The parallel draw counts as one banded pass and the other as none.
                            // This also catches a layer that quietly falls back to one thread, in
                            // which case the pixels would be equal for no good reason.
                            EXPECT_EQ(layer.GetBandedPasses(), banded + 1);
                            const int coloured = int(buffers[1].GetPixels().size()) -
                                                 CountPixels(buffers[1], 0x404040);
                            // The overlapped pass is not required to draw anything, so the check
                            // that something was coloured is made for the normal pass alone.
                            EXPECT_TRUE(overlapped || coloured > 0);
                            drawn += coloured;
                            EXPECT_EQ(buffers[0].GetPixels(), buffers[1].GetPixels());
                        }
        }
    }
    EXPECT_GT(drawn, 100000);
}

TEST_F(SpotOverlayTest, ABandedPassDrawnWithRowsMeasuredBeforeEqualsAFreshDrawAfterEachChange)
{
    // Peaks tall enough to cross bands a few rows high, some with their position away from
    // their rectangles, alone or in groups; a pane that shows a part of the run (the grid's
    // candidates listed) or all of it (the whole list).
    std::mt19937 random(23);
    const auto isotopeAt = [&](const QPoint& at)
    {
        std::vector<QRect> rects;
        const int n = 1 + int(random() % 3);
        for (int i = 0; i < n; ++i)
        {
            const int left = at.x + int(random() % 9) - 4;
            const int top = at.y + int(random() % 9) - 4;
            rects.emplace_back(left, top, left + int(random() % 10), top + int(random() % 12));
        }
        const int away = int(random() % 10);
        return MakeIsotope(QPoint(at.x, at.y + (away == 0 ? -20 : away == 1 ? 20 : 0)), rects);
    };
    const auto somewhere = [&]
    {
        // One in three places is spread over the whole run and the others fall within the first
        // 240 columns. The pane at zoom 1 thus shows a crowded part, while peaks elsewhere still
        // have to be left out.
        const int width = random() % 3 == 0 ? kWidth - 10 : 240;
        return QPoint(5 + int(random() % std::uint32_t(width)), int(random() % kHeight));
    };
    std::vector<BaseSpot*> peaks;
    for (int g = 0; g < 40; ++g)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        const QPoint at = somewhere();
        for (int k = 0; k < 3; ++k)
        {
            Isotope* isotope = isotopeAt(QPoint(at.x + 6 * k, at.y));
            group->AddChild(isotope);
            peaks.push_back(isotope);
        }
        peaks.push_back(group);
    }
    for (int i = 0; i < 300; ++i)
        peaks.push_back(isotopeAt(somewhere()));
    Add(*m_gel, peaks);
    for (BaseSpot* peak : peaks)
        if (auto* group = static_cast<Charge*>(peak->RuntimeCast(Charge::s_runtimeInfo)))
            group->UpdateFromIsotopes();
    TestSheetHost sheet;
    const QPoint size(200, 40);
    ClipView clip(size);
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    // The pane is the reference itself, so both passes are drawn from its own layer.
    sheet.state.reference = pane.get();
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.SetKeepDrawings(false);
    layer.SetParallelDrawLimits(1, 8);
    const auto pick = [&]
    { return layer.GetOverlay(int(random() % std::uint32_t(layer.GetOverlayCount()))); };
    // First 60 random picks are selected, then 40 are both hidden and unselected. The second step
    // makes sure that there are overlays with state zero, which one of the changes below needs.
    for (int i = 0; i < 60; ++i)
        pick()->ChangeState(NVisualObject::kSetSelected);
    for (int i = 0; i < 40; ++i)
        pick()->ChangeState(NVisualObject::kClearBoth);

    // Where a repaint draws: the pane's area, the target's clip and its origin.
    struct Target
    {
        QRect area;
        QRect device;
        int originY;
    };
    Target target{QRect(0, 0, 199, 39), QRect(0, 0, 199, 49), 0};
    // Both passes, each into its own raster, on bands or on one thread.
    const auto repaint = [&](bool banded, bool keep = false)
    {
        layer.SetParallelDrawEnabled(banded);
        layer.SetKeepDrawings(keep);
        // The rasters are 10 rows higher than the pane, which leaves room for an origin moved down
        // by 7.
        std::array<XPixelBuffer, 2> rasters = {XPixelBuffer(size.x, size.y + 10, 0x404040),
                                               XPixelBuffer(size.x, size.y + 10, 0x404040)};
        // One scope spans both passes, so what is measured for the first can serve the second. The
        // counts below allow one measuring for the pair.
        const SpotOverlayManager::DrawScope scope(layer);
        for (const bool overlapped : {true, false})
        {
            XBufferDrawContext context(rasters[overlapped ? 0 : 1], pane.get());
            context.SetOrigin(QPoint(0, target.originY));
            context.SetClip(target.device);
            layer.DrawPeaks(context, target.area, *pane, overlapped, true);
        }
        return rasters;
    };
    // Frames are made by a worker. The pump runs once before the wait, so that the request goes
    // out, and once after it, so that the finished frame reaches the pane.
    const auto view = [&](float zoom, const QPoint& offset)
    {
        pane->SetZoomAndOffset(ZoomScale{zoom, zoom}, offset);
        pane->RequestFrame();
        m_pump.Pump();
        m_pump.WaitForWorker({pane.get()});
        m_pump.Pump();
    };
    // A hidden, unselected overlay (not drawn while any is shown).
    const auto hidden = [&]() -> BaseSpotOverlay*
    {
        // Gives null when there is no such overlay, and the change that uses it does not ask. In
        // the second round all peaks have just been shown, so the change that hides one has to
        // stand before it in the list.
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
            if (layer.GetOverlay(i)->GetState() == 0)
                return layer.GetOverlay(i);
        return nullptr;
    };
    struct Change
    {
        const char* name;
        std::function<void()> make;
        // Says whether the measured rows of the bands go stale. Changes of peaks, of the view, of
        // the area and of the normal mode do so. The target's clip and origin do not, and neither
        // does the shape of the overlapped pass.
        bool measures; // the next repaint measures again
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a peak hidden", [&] { pick()->ChangeState(NVisualObject::kClearBoth); }, true},
        {"a hidden peak selected", [&] { hidden()->ChangeState(NVisualObject::kSetSelected); },
         true},
        {"a peak moved",
         [&]
         {
             BaseSpot& peak = pick()->GetSpot();
             // A shift of 21 rows within 48, wrapped at the bottom, so the new row is never the
             // old one and lies in another band.
             peak.SetPosition(peak.GetPosition().x, (peak.GetPosition().y + 21) % kHeight);
         },
         true},
        {"a peak deleted",
         [&]
         {
             BaseSpotOverlay* overlay = pick();
             // Members and groups are passed over until a free peak comes up, so that a deletion
             // leaves the groups whole.
             while (overlay->GetSpot().GetParent() != nullptr ||
                    overlay->GetSpot().GetChildren().GetCount() > 0)
                 overlay = pick();
             NDynamicArray<BaseSpot*> gone;
             (void)gone.Add(&overlay->GetSpot());
             m_gel->GetSpotsManager()->DeleteSpots(gone);
         },
         true},
        {"zoom in", [&] { view(2.0f, QPoint(0, 0)); }, true},
        {"scroll", [&] { view(2.0f, QPoint(-60, -10)); }, true},
        {"zoom out to the whole run", [&] { view(0.25f, QPoint(0, 0)); }, true},
        {"back to a part", [&] { view(1.0f, QPoint(-30, 0)); }, true},
        // Each of these toggles between two values.
        {"the overlapped pass in its own mode",
         [&]
         {
             sheet.state.overlappedShape =
                 sheet.state.overlappedShape == SpotOverlayManager::kModeCrossed
                     ? SpotOverlayManager::kModeSmallCross
                     : SpotOverlayManager::kModeCrossed;
         },
         false},
        {"the normal pass in another mode",
         [&]
         {
             layer.SetShapeMode(layer.IsShapeMode(SpotOverlayManager::kModeFilled)
                                    ? SpotOverlayManager::kModeOutlinedOrFilled
                                    : SpotOverlayManager::kModeFilled);
         },
         true},
        {"a part of the pane",
         [&]
         {
             target.area = target.area.left == 0 ? QRect(23, 5, 150, 31) : QRect(0, 0, 199, 39);
         },
         true},
        {"the target's clip",
         [&]
         {
             target.device =
                 target.device.left == 0 ? QRect(10, 3, 180, 33) : QRect(0, 0, 199, 49);
         },
         false},
        {"the target's origin", [&] { target.originY = 7 - target.originY; }, false},
        {"every peak hidden", [&] { layer.ApplyEventToAll(NVisualObject::kClearBoth); }, true},
        {"one peak shown", [&] { pick()->ChangeState(NVisualObject::kSetVisible); }, true},
        {"every peak shown", [&] { layer.ApplyEventToAll(NVisualObject::kSetVisible); }, true},
    };
    (void)repaint(true);
    int coloured = 0;
    for (int round = 0; round < 2; ++round)
        for (const Change& change : changes)
        {
            SCOPED_TRACE(testing::Message() << change.name << ", round " << round);
            change.make();
            // The first repaint after the change, then one with nothing changed.
            for (int again = 0; again < 2; ++again)
            {
                // Both counters are read just before the banded repaint, so the differences belong
                // to it and not to the repaint on one thread.
                const int measured = layer.GetBandMeasurings();
                const int banded = layer.GetBandedPasses();
                const auto drawn = repaint(true);
                // The overlapped pass always draws; the normal one while any peak is shown.
                EXPECT_GE(layer.GetBandedPasses(), banded + 1);
                // The first repaint after a change measures once if the change asks for it. The
                // second has nothing new and must get by with the rows already measured.
                EXPECT_EQ(layer.GetBandMeasurings(),
                          measured + (again == 0 && change.measures ? 1 : 0));
                // Drawn on one thread and not from kept rows, so it shows the state as it is now.
                // Rows left over from before the change would show up as a difference.
                const auto fresh = repaint(false);
                for (std::size_t pass = 0; pass < 2; ++pass)
                    ASSERT_EQ(drawn[pass].GetPixels(), fresh[pass].GetPixels())
                        << (pass == 0 ? "overlapped" : "normal") << " pass, repaint " << again;
                for (const XPixelBuffer& raster : fresh)
                    coloured += int(raster.GetPixels().size()) - CountPixels(raster, 0x404040);
            }
        }
    EXPECT_GT(coloured, 50000);

    // The first repaints of a view with kept drawings: the first records both passes on
    // bands, measuring once, the second keeps that recording, the third writes what it kept.
    view(0.5f, QPoint(0, 0));
    const QRect bounds = pane->GetLocalBounds();
    // The clip is cut to the whole pane, as a recording needs most of the pane in view.
    target = Target{bounds, bounds.Intersected(QRect(0, 0, size.x - 1, size.y - 1)), 0};
    const int measured = layer.GetBandMeasurings();
    const int banded = layer.GetBandedPasses();
    // Repaint 0 draws both passes on bands, which are the two passes counted below. Repaints 1 and
    // 2 add none: one takes over the recording, the other writes what was kept.
    for (int again = 0; again < 3; ++again)
    {
        const auto drawn = repaint(true, true);
        const auto fresh = repaint(false);
        for (std::size_t pass = 0; pass < 2; ++pass)
            EXPECT_EQ(drawn[pass].GetPixels(), fresh[pass].GetPixels()) << "repaint " << again;
    }
    // Index 0 stands for the overlapped pass and 1 for the normal one.
    EXPECT_TRUE(layer.IsDrawingKept(0) && layer.IsDrawingKept(1));
    EXPECT_EQ(layer.GetBandedPasses(), banded + 2);
    EXPECT_EQ(layer.GetBandMeasurings(), measured + 1);
}

TEST_F(SpotOverlayTest, AGroupDrawsEachLinkAsTheLinkAloneDrawsIt)
{
    // A short group with a matched middle member (links of two colours in turn) and a long one
    // of overlapping members, whose links run backwards and overlap.
    auto* shortGroup = new Charge();
    shortGroup->SetCharge(2);
    std::vector<BaseSpot*> peaks;
    for (int k = 0; k < 4; ++k)
    {
        Isotope* isotope =
            MakeIsotope(QPoint(12 + 9 * k, 8), {QRect(10 + 9 * k, 5, 15 + 9 * k, 11)});
        // The third of four members is matched, so the two links that touch it get the colour of
        // matched links and the first link keeps the normal one.
        isotope->SetSecondStatus(k == 2);
        shortGroup->AddChild(isotope);
        peaks.push_back(isotope);
    }
    auto* longGroup = new Charge();
    longGroup->SetCharge(2);
    // Rectangles are 7 columns wide but stand 3 apart, so neighbours overlap and the link from one
    // edge to the next runs backwards.
    for (int k = 0; k < 20; ++k)
    {
        Isotope* isotope = MakeIsotope(QPoint(62 + 3 * k, 20 + k % 3),
                                       {QRect(60 + 3 * k, 17 + k % 3, 66 + 3 * k, 25)});
        longGroup->AddChild(isotope);
        peaks.push_back(isotope);
    }
    peaks.push_back(shortGroup);
    peaks.push_back(longGroup);
    Add(*m_gel, peaks);
    ClipView clip(QPoint(200, 40));
    for (const float zoom : {1.0f, 0.5f})
        for (const int mode : {SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeCrossed})
            for (Charge* group : {shortGroup, longGroup})
            {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", mode " << mode);
                std::unique_ptr<GelPane> pane = Show(*m_gel, clip, zoom);
                auto* overlay =
                    static_cast<ChargeOverlay*>(pane->GetSpotOverlays().GetOverlayOf(*group));
                ASSERT_NE(overlay, nullptr);
                const int colour = BaseSpotOverlay::kEnabledColor;
                XPixelBuffer together(200, 40, 0);
                {
                    XBufferDrawContext context(together, pane.get());
                    // The overlay is drawn by itself, outside a pass of the layer, so mode and
                    // colour are given here.
                    overlay->DrawShape(context, mode, colour);
                }
                XPixelBuffer alone(200, 40, 0);
                {
                    XBufferDrawContext context(alone, pane.get());
                    // The single links are cut to the image as shown in the pane; the drawing of
                    // the group has to keep within the same area.
                    context.SetClip(context.GetClip().Intersected(
                        pane->ModelToViewArea(m_gel->GetImageRect())));
                    const NDynamicArray<BaseSpot*>& members = group->GetChildren();
                    // From the last link to the first. Links of two colours cross the same pixels,
                    // so the order decides which colour stays, and the group has to follow this
                    // one.
                    for (int k = members.GetCount() - 2; k >= 0; --k)
                    {
                        // A link has the matched colour as soon as one of its two ends is matched.
                        const bool matched = members[k]->GetSecondStatus() != 0 ||
                                             members[k + 1]->GetSecondStatus() != 0;
                        overlay->DrawLink(context, k, mode,
                                          matched ? BaseSpotOverlay::kMatchedLinkColor : colour);
                    }
                }
                EXPECT_GT(CountPixels(together, Rgb(colour)), 0);
                // The long group has no matched member, so the second colour is asked of the short
                // one alone.
                if (group == shortGroup)
                {
                    EXPECT_GT(CountPixels(together, Rgb(BaseSpotOverlay::kMatchedLinkColor)), 0);
                }
                EXPECT_EQ(together.GetPixels(), alone.GetPixels());
            }
}

TEST_F(SpotOverlayTest, TheOutlinerBoxesOnlySelectedPeaksInView)
{
    auto* shown = MakeIsotope(QPoint(50, 20), {QRect(48, 18, 52, 22)});
    auto* away = MakeIsotope(QPoint(900, 20), {QRect(898, 18, 902, 22)});
    Add(*m_gel, {shown, away});
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    const std::uint32_t grey = SelectedSpotsOutliner::kUnselectedPaneRGB;

    // The selected peak stands at column 900 and the pane shows 200 columns, so neither a grey
    // pixel nor a box may appear.
    layer.GetOverlayOf(*away)->ChangeState(NVisualObject::kSetSelected);
    EXPECT_EQ(CountPixels(DrawLayer(*pane, QPoint(200, 40), false), grey), 0);
    std::vector<QRect> boxes;
    layer.GetOutliner().GetBoxes(boxes);
    EXPECT_TRUE(boxes.empty());

    layer.GetOverlayOf(*shown)->ChangeState(NVisualObject::kSetSelected);
    const XPixelBuffer drawn = DrawLayer(*pane, QPoint(200, 40), false);
    // The boxes are read after the draw, which brings them up to date with the selection.
    layer.GetOutliner().GetBoxes(boxes);
    ASSERT_EQ(boxes.size(), 1u);
    // The box is the peak's rectangle widened by 10 on each side: 48 - 10 = 38 to 52 + 10 = 62,
    // and 18 - 10 = 8 to 22 + 10 = 32. The peak's own outline remains within it in the selection
    // colour.
    EXPECT_EQ(boxes[0], QRect(38, 8, 62, 32));
    EXPECT_EQ(drawn.Get(38, 20) & 0xFFFFFF, grey) << "grey while the pane is not selected";
    EXPECT_EQ(drawn.Get(48, 20) & 0xFFFFFF, Rgb(BaseSpotOverlay::kSelectedColor));
}

TEST_F(SpotOverlayTest, TheGridAnswersTheQueriesAsAScanOfAllOverlaysDoes)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> xs(-5, kWidth + 5);
    std::uniform_int_distribution<int> ys(-5, kHeight + 5);
    // Widths go up to about 120 columns, so a rectangle can lie in many cells of the grid at once.
    // It must still be listed once and found from any of them.
    std::uniform_int_distribution<int> half(0, 80);
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 150; ++i)
    {
        const int x = xs(random);
        const int y = ys(random);
        const int w = half(random);
        peaks.push_back(MakeIsotope(QPoint(x, y), {QRect(x - w, y - 1, x + w / 2, y + 2),
                                                   QRect(x - 1, y - 3, x + 1, y + 3)}));
    }
    for (int g = 0; g < 20; ++g)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        for (int k = 0; k < 3; ++k)
        {
            Isotope* isotope =
                MakeIsotope(QPoint(100 + 50 * g + 8 * k, 5 + g),
                            {QRect(99 + 50 * g + 8 * k, 4 + g, 101 + 50 * g + 8 * k, 6 + g)});
            group->AddChild(isotope);
            peaks.push_back(isotope);
        }
        peaks.push_back(group);
    }
    Add(*m_gel, peaks);
    ClipView clip(QPoint(600, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // One overlay in seven is hidden, so the choice between all overlays and the visible ones
    // makes a difference.
    for (int i = 0; i < layer.GetOverlayCount(); i += 7)
        layer.GetOverlay(i)->ChangeState(NVisualObject::kClearVisible);

    std::uniform_int_distribution<int> side(0, 30);
    for (const int mode : {SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeCrossed})
    {
        layer.SetShapeMode(mode);
        for (int q = 0; q < 300; ++q)
        {
            const QPoint p(xs(random), ys(random));
            const QRect area(p.x, p.y, p.x + side(random), p.y + side(random));
            SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << p.x << "," << p.y);
            // With the grid off the layer looks at all overlays, which gives the answer to compare
            // with. Even queries ask for visible overlays alone, odd ones for all.
            layer.SetGridEnabled(false);
            BaseSpotOverlay* scanned = layer.FindOverlayAt(p, q % 2 == 0);
            NDynamicArray<BaseSpotOverlay*> scannedIn;
            (void)layer.GetOverlaysInRegion(area, scannedIn);
            layer.SetGridEnabled(true);
            EXPECT_EQ(layer.FindOverlayAt(p, q % 2 == 0), scanned);
            NDynamicArray<BaseSpotOverlay*> found;
            (void)layer.GetOverlaysInRegion(area, found);
            // The counts have to agree before the lists are compared, since the loop indexes both
            // with the same number.
            ASSERT_EQ(found.GetCount(), scannedIn.GetCount());
            for (int i = 0; i < found.GetCount(); ++i)
                EXPECT_EQ(found[i], scannedIn[i]) << "in the scan's order";
        }
    }
    // After a peak moved, the grid follows.
    layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
    auto* moved = static_cast<Isotope*>(peaks[0]);
    // The move is made on the peak and nothing is said to the layer. A grid built before it has to
    // be noticed as stale, or the peak would not be found at its new place.
    moved->MoveBy(QPoint(700 - moved->GetX(), 30 - moved->GetY()));
    EXPECT_EQ(layer.FindOverlayAt(QPoint(700, 30), false), layer.GetOverlayOf(*moved));
}

TEST_F(SpotOverlayTest, ModesAndEventsReachEveryPaneAndAModeShowsAHiddenLayerAgain)
{
    Add(*m_gel, {MakeIsotope(QPoint(10, 10), {QRect(9, 9, 11, 11)})});
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> first = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> second = Show(*m_gel, clip, 1.0f);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(first.get());
    (void)panes.Add(second.get());

    SendEventToPeakLayers(panes, NVisualObject::kClearVisible);
    // Setting the mode for none leaves the layers hidden; it is the later change to another mode
    // that shows them again.
    SetShapeModeOfPanes(panes, SpotOverlayManager::kModeNone);
    for (GelPane* pane : panes)
    {
        EXPECT_TRUE(pane->GetSpotOverlays().IsHiddenAsAWhole());
        EXPECT_TRUE(pane->GetSpotOverlays().IsShapeMode(SpotOverlayManager::kModeNone));
    }
    SetShapeModeOfPanes(panes, SpotOverlayManager::kModeFilled);
    for (GelPane* pane : panes)
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        EXPECT_FALSE(layer.IsHiddenAsAWhole()) << "a mode other than -1 shows the layer";
        EXPECT_EQ(layer.GetVisibleCount(), 0) << "the peaks keep their states";
        EXPECT_EQ(layer.GetEffectiveShapeMode(), SpotOverlayManager::kModeFilled);
    }
    // The states of the single peaks had to be set back separately, since the mode had shown the
    // layer but not its peaks.
    SendEventToPeakLayers(panes, NVisualObject::kSetVisible);
    // The peak covers 3 by 3 pixels at zoom 1 and is filled, which makes 9.
    EXPECT_EQ(
        CountPixels(DrawLayer(*first, QPoint(200, 40), false), Rgb(BaseSpotOverlay::kEnabledColor)),
        9);
}

// The mapping a draw fixes must give the pane's own pixels for every rectangle and point: with
// and without a frame mapper, transposed, warped, at zooms that round differently, the first
// time a column or row is met and once it is known, and mapped from several threads at once.
TEST_F(SpotOverlayTest, TheDrawMappingGivesThePanesPixels)
{
    Ptr<Gel> plain = OpenWithStep(1.0, 0.0, "plain.ims");
    // Without axes the pane needs no frame mapper, so this run covers the simpler way of mapping.
    plain->SetAxes(nullptr);
    Ptr<Gel> coarse = OpenWithStep(0.37, 3.0, "coarse.ims");
    Ptr<Gel> down = OpenWithStep(-1.0);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> xs(-20, kWidth + 20);
    std::uniform_int_distribution<int> ys(-8, kHeight + 8);
    // An extent of -1 puts the right edge before the left one, which makes an empty rectangle. The
    // mapping has to give what the pane gives for it too.
    std::uniform_int_distribution<int> extent(-1, 30);
    std::vector<QRect> rects;
    for (int i = 0; i < 3000; ++i)
    {
        const int x = xs(random);
        const int y = ys(random);
        rects.emplace_back(x, y, x + extent(random), y + extent(random) / 3);
    }
    // Inverted ones, far and wide ones about the limits of the quick zoom.
    rects.emplace_back(30, 12, 26, 8);
    // The largest value gives a rectangle from -(2^30 - 1) to 2^30 - 1, which is 2147483647
    // columns wide, just what a 32-bit integer can hold. The values about 32767 lie on both sides
    // of a limit of the quick zoom.
    for (const int far : {32767, 32768, 40000, 1 << 24, (1 << 30) - 1})
    {
        rects.emplace_back(-far, -far, far, far);
        rects.emplace_back(far - 3, 2, far, 5);
        rects.emplace_back(-far, -far / 2, -far + 7, 9);
    }
    // One pixel and one pixel wide at the image's edges and just outside them, and widths
    // about the quick path's table of widths.
    for (const int x : {-1, 0, 1, kWidth - 2, kWidth - 1, kWidth})
        for (const int y : {-1, 0, 1, kHeight - 2, kHeight - 1, kHeight})
        {
            rects.emplace_back(x, y, x, y);
            rects.emplace_back(x, 0, x, kHeight - 1);
            rects.emplace_back(0, y, kWidth - 1, y);
        }
    // The right edge is fixed at the last column but one. With inclusive edges each rectangle is
    // exactly as wide as the number in the list, so the sizes fall on both sides of 1024.
    for (const int width : {1000, 1023, 1024, 1025, 1026})
        rects.emplace_back(kWidth - 1 - width, 3, kWidth - 2, 5);
    const struct
    {
        const char* what;
        Gel* gel;
        ZoomScale zoom;
        QPoint offset;
        bool transposed;
        bool warped;
        // Tells whether the pane has a frame mapper in this case. It is checked before the
        // comparison, so a case cannot slip into the other way of mapping unnoticed.
        bool framed;
        QPoint view = QPoint(400, 300);
    } cases[] = {
        {"no axes 1:1", plain.Get(), {1.0f, 1.0f}, QPoint(0, 0), false, false, false},
        {"no axes 2.5 scrolled", plain.Get(), {2.5f, 2.5f}, QPoint(-37, -3), false, false, false},
        {"axes 1:1", m_gel.Get(), {1.0f, 1.0f}, QPoint(0, 0), false, false, true},
        {"axes 1:1 scrolled", m_gel.Get(), {1.0f, 1.0f}, QPoint(-611, -5), false, false, true},
        {"axes 1:1 wide", m_gel.Get(), {1.0f, 1.0f}, QPoint(0, 0), false, false, true,
         QPoint(1300, 60)},
        {"axes 3.3 scrolled", m_gel.Get(), {3.3f, 3.3f}, QPoint(-101, -7), false, false, true},
        {"axes 3.7 scrolled", m_gel.Get(), {3.7f, 3.7f}, QPoint(-523, -11), false, false, true},
        {"axes 1.5", m_gel.Get(), {1.5f, 1.5f}, QPoint(0, 0), false, false, true},
        {"axes 2:1", m_gel.Get(), {2.0f, 2.0f}, QPoint(-250, 0), false, false, true},
        {"axes 0.37", m_gel.Get(), {0.37f, 0.37f}, QPoint(0, 0), false, false, true},
        {"axes fitted", m_gel.Get(), {0.096f, 0.27f}, QPoint(0, 0), false, false, true},
        {"axes going down 0.27", down.Get(), {0.27f, 1.3f}, QPoint(0, 0), false, false, true},
        {"coarse axes 1.7", coarse.Get(), {1.7f, 1.7f}, QPoint(-5, 0), false, false, true},
        {"axes transposed", m_gel.Get(), {2.0f, 2.0f}, QPoint(0, 0), true, false, true},
        {"axes transposed fitted", m_gel.Get(), {0.27f, 0.096f}, QPoint(0, 0), true, false, true},
        {"axes transposed 1:1", m_gel.Get(), {1.0f, 1.0f}, QPoint(0, -300), true, false, true},
        {"axes warped", m_gel.Get(), {1.5f, 1.5f}, QPoint(0, 0), false, true, true},
        {"no axes warped", plain.Get(), {0.8f, 0.8f}, QPoint(0, 0), false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipView clip(c.view);
        std::unique_ptr<GelPane> pane = ShowPane(*c.gel, clip, m_pump, c.zoom, c.offset);
        if (c.transposed)
        {
            pane->SetTransposed(true, true);
            // Transposing asks for another frame. It has to be requested and waited for before the
            // pane's answers can serve as expected values.
            pane->RequestFrame();
            m_pump.Pump();
            m_pump.WaitForWorker({pane.get()});
            m_pump.Pump();
            ASSERT_TRUE(pane->IsTransposed());
        }
        if (c.warped)
            pane->SetWarp(std::make_unique<LinearWarp>(1, 9, 1, -2, c.gel->GetImageRect()),
                          nullptr);
        ASSERT_EQ(pane->GetFrameMapper() != nullptr, c.framed);
        // The expected values come from the pane itself, before a mapping is made. The mapping is
        // free in how it finds its results but not in the results.
        std::vector<QRect> areas;
        std::vector<QRect> pixels;
        std::vector<QPoint> points;
        std::vector<bool> framed; // the frame shows part of the rectangle
        for (const QRect& rect : rects)
        {
            // A pane without a frame mapper frames any rectangle; with one, a rectangle has to
            // share at least one pixel with the part of the image taken into the frame.
            framed.push_back(pane->GetFrameMapper() == nullptr ||
                             !rect.Intersected(pane->GetExtractionRect()).IsEmpty());
            areas.push_back(pane->ModelToViewArea(rect));
            pixels.push_back(pane->ModelToViewArea(QRect(rect.left, rect.top, rect.left, rect.top)));
            points.push_back(pane->ModelToViewPoint(QPoint(rect.left, rect.top)));
        }
        // Returns a result instead of raising a failure, so the same check can run in other
        // threads and name the first rectangle that differs.
        const auto check = [&](const GelPaneDrawMapping& mapping)
        {
            for (std::size_t i = 0; i < rects.size(); ++i)
            {
                const QRect& rect = rects[i];
                const QPoint corner(rect.left, rect.top);
                QRect framedArea = kEmptyRect;
                const bool framedHere = mapping.FramedArea(rect, framedArea);
                // The area given by FramedArea is compared where it reports true. Where it reports
                // false, the value left in the variable has no meaning here.
                if (mapping.PixelArea(corner) != pixels[i] || mapping.Area(rect) != areas[i] ||
                    mapping.Point(corner) != points[i] || mapping.Frames(rect) != framed[i] ||
                    framedHere != framed[i] || (framedHere && framedArea != areas[i]))
                    return testing::AssertionFailure()
                           << rect.left << "," << rect.top << " " << rect.right << ","
                           << rect.bottom;
            }
            return testing::AssertionSuccess();
        };
        {
            // What one rectangle looks up serves the next ones.
            const GelPaneDrawMapping mapping(*pane);
            // The first check meets its columns and rows for the first time, the second finds them
            // already looked up. Both have to give the same pixels.
            ASSERT_TRUE(check(mapping));
            ASSERT_TRUE(check(mapping));
        }
        // Threads looking the same columns and rows up together.
        const GelPaneDrawMapping mapping(*pane);
        // This mapping is a new one, so nothing has been looked up yet and the four threads meet
        // the same columns and rows together.
        std::vector<std::thread> threads;
        // The results are made in full before the threads start, and a thread writes to its own
        // element, so the vector is not resized while it is in use.
        std::vector<testing::AssertionResult> results(4, testing::AssertionSuccess());
        for (std::size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([&, t] { results[t] = check(mapping); });
        // All threads are joined before the results are read and before the mapping goes out of
        // scope.
        for (std::thread& thread : threads)
            thread.join();
        for (const testing::AssertionResult& result : results)
            EXPECT_TRUE(result);
    }
}

namespace
{
/// View services with the selection outliner off while they live.
class OutlinerOff : public QViewServices
{
public:
    // Installing returns the services that were active, and the destructor puts them back. Tests
    // that make the object optional can thus switch the outline boxes off and on again.
    OutlinerOff() : m_previous(Install(this)) {}
    OutlinerOff(const OutlinerOff&) = delete;
    OutlinerOff& operator=(const OutlinerOff&) = delete;
    ~OutlinerOff() override { (void)Install(m_previous); }

    QCursor::State SetTableCursor(int) override { return {}; }
    bool IsSelectionOutlinerOn() override { return false; }
    bool AreMassSpectraVertical() override { return false; }
    void OnGridRelaidOut(NGridPane&) override {}
    bool MaySwitchLastMove(NGridPane&) override { return true; }

private:
    QViewServices* m_previous;
};
} // namespace

TEST_F(SpotOverlayTest, APaneExportedAsPngShowsExactlyThePixelsTheDrawingRulesList)
{
    // The outliner's boxes are a layer of their own.
    OutlinerOff services;
    Ptr<Gel> gel = OpenRampRun(m_folder);
    {
        // The ramp run comes without axes. They get one unit per column and row, so axis values
        // and pixel numbers are the same and the pane maps through its frame.
        auto axes = std::make_unique<MSImageAxes>();
        auto x = std::make_unique<MSAxis>();
        for (int i = 0; i < kRampWidth; ++i)
            (void)x->GetValues().Add(double(i));
        auto y = std::make_unique<MSAxis>();
        for (int i = 0; i < kRampHeight; ++i)
            (void)y->GetValues().Add(double(i));
        axes->SetXAxis(std::move(x));
        axes->SetYAxis(std::move(y));
        gel->SetAxes(std::move(axes));
    }
    // A notched union, a group of three (the first its main isotope, the others dotted), a bar
    // before a rectangle, a peak to select, and matched peaks: a partner in the pane, one
    // scrolled out of it, none.
    const CraftedPeaks crafted = CraftedPeaks::Make();
    Isotope* const notched = crafted.notched;
    Isotope* const main = crafted.main;
    Isotope* const second = crafted.second;
    Isotope* const third = crafted.third;
    Charge* const group = crafted.group;
    Isotope* const barred = crafted.barred;
    Isotope* const chosen = crafted.chosen;
    Isotope* const near = crafted.near;
    Isotope* const far = crafted.far;
    Isotope* const alone = crafted.alone;
    Add(*gel, crafted.All());
    // The reference is four times as wide as the run, which leaves room for a partner at column
    // 150 that the pane does not show.
    WriteIms(m_folder / "reference.ims", 4 * kRampWidth, kRampHeight, Ramp);
    Ptr<Gel> reference = OpenRun(m_folder / "reference.ims");
    SetContrast(*reference, 0, 4096, 2.0f, 0);
    auto* nearPartner = MakeIsotope(QPoint(58, 42), {QRect(57, 41, 59, 43)});
    auto* farPartner = MakeIsotope(QPoint(150, 5), {QRect(149, 4, 151, 6)});
    Add(*reference, {nearPartner, farPartner});
    MatchingSheetHost sheet;
    sheet.table.matches = {{near, nearPartner}, {far, farPartner}, {alone}};
    // The group is updated after the peaks were added. The check that follows matters for the
    // script, which is told which member to draw solid.
    group->UpdateFromIsotopes();
    ASSERT_EQ(group->GetMainIsotope(), main);

    ClipView clip(QPoint(2 * kRampWidth, 2 * kRampHeight));
    std::unique_ptr<GelPane> pane = Show(*gel, clip, 2.0f);
    std::unique_ptr<GelPane> referencePane = Show(*reference, clip, 2.0f);
    // The peaks of the reference would otherwise be laid over the pane, and the script does not
    // list them.
    referencePane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeNone);
    sheet.state.reference = referencePane.get();
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.GetOverlayOf(*chosen)->ChangeState(NVisualObject::kSetSelected);

    // The peaks in pane pixels for the script.
    const auto hex = [](std::uint32_t rgb)
    {
        char text[8];
        // Six digits with leading zeros and the closing zero need 7 characters of the 8.
        std::snprintf(text, sizeof text, "%06x", unsigned(rgb));
        return std::string(text);
    };
    // The first line names the four colours and then the pane's size in pixels, twice that of the
    // run because of the zoom.
    std::string peaks = "colours " + hex(Rgb(BaseSpotOverlay::kEnabledColor)) + " " +
                        hex(Rgb(BaseSpotOverlay::kSelectedColor)) + " " +
                        hex(Rgb(BaseSpotOverlay::kBarColor)) + " " +
                        hex(Rgb(PairsDisplay::kVectorColor)) + " " +
                        std::to_string(2 * kRampWidth) + " " + std::to_string(2 * kRampHeight) +
                        "\n";
    for (const auto& [peak, partner] : {std::pair<Isotope*, Isotope*>{near, nearPartner},
                                        {far, farPartner},
                                        {alone, nullptr}})
    {
        const QPoint at = pane->ModelToViewPoint(peak->GetPosition());
        peaks += "vector " + std::to_string(at.x) + " " + std::to_string(at.y);
        if (partner != nullptr)
        {
            // The partner is mapped by the pane of the reference, as its position belongs to that
            // run. A match without a partner gets two dashes instead of coordinates.
            const QPoint q = referencePane->ModelToViewPoint(partner->GetPosition());
            peaks += " " + std::to_string(q.x) + " " + std::to_string(q.y) + "\n";
        }
        else
        {
            peaks += " - -\n";
        }
    }
    const struct
    {
        const char* name;
        Isotope* peak;
        const char* group;
    } listed[] = {{"notched", notched, "-"}, {"main", main, "g"},     {"second", second, "g"},
                  {"third", third, "g"},     {"barred", barred, "-"}, {"chosen", chosen, "-"},
                  {"near", near, "-"},       {"far", far, "-"},       {"alone", alone, "-"}};
    for (const auto& p : listed)
    {
        const QPoint at = pane->ModelToViewPoint(p.peak->GetPosition());
        // A peak's line holds the name, 1 if selected, the group or a dash, 1 for the main
        // isotope, and the position. Six numbers follow for each rectangle: its four edges in pane
        // pixels, then its width and height in the image.
        peaks += std::string("peak ") + p.name + (p.peak == chosen ? " 1 " : " 0 ") + p.group +
                 (p.peak == main ? " 1 " : " 0 ") + std::to_string(at.x) + " " +
                 std::to_string(at.y);
        for (const QRect& rect : p.peak->GetRects())
        {
            const QRect r = pane->ModelToViewArea(rect);
            const QPoint size = rect.GetSize();
            for (const int v : {r.left, r.top, r.right, r.bottom, size.x, size.y})
                peaks += " " + std::to_string(v);
        }
        peaks += "\n";
    }
    const std::string input = m_folder / "peaks.txt";
    const std::string script = m_folder / "rules.py";
    {
        // Both streams are temporaries, so they are closed at the end of their statements and the
        // files are complete before the script is started.
        std::ofstream(input) << peaks;
        std::ofstream(script) << kPeakRulesScript;
    }

    // The picture without peaks and vectors is the ground: a pixel the rules do not list has to
    // look as it does here.
    layer.SetShapeMode(SpotOverlayManager::kModeNone);
    sheet.state.showVectors = false;
    const Pixels bare = DrawAndReadBack(*pane, m_folder / "bare.png");
    // The pane is twice as wide and twice as high as the run, so the number of pixels is four
    // times that of the run.
    ASSERT_EQ(bare.size(), std::size_t(4 * kRampWidth * kRampHeight));
    for (const int mode : {SpotOverlayManager::kModeOutlined, SpotOverlayManager::kModeCrossed})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        std::string listing;
        // The script gets the peaks and the mode and prints one line for each pixel it expects. If
        // it fails, its output is shown with the failure.
        ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + input + "' " +
                               std::to_string(mode),
                           listing),
                  0)
            << listing;
        std::map<std::pair<int, int>, std::uint32_t> expected;
        std::istringstream lines(listing);
        int x = 0;
        int y = 0;
        std::string colour;
        // The colour is read as a hexadecimal number. When a pixel is listed more than once, the
        // last line wins.
        while (lines >> x >> y >> colour)
            expected[{x, y}] = std::uint32_t(std::stoul(colour, nullptr, 16));
        EXPECT_GT(expected.size(), 60u);

        layer.SetShapeMode(mode);
        sheet.state.showVectors = true;
        const Pixels drawn =
            DrawAndReadBack(*pane, m_folder / ("peaks" + std::to_string(mode) + ".png"));
        ASSERT_EQ(drawn.size(), bare.size());
        int wrong = 0;
        for (const auto& [at, rgb] : drawn)
        {
            const auto listedPixel = expected.find(at);
            // A listed pixel must have its colour from the rules, any other that of the bare
            // picture. This finds missing pixels and pixels too many alike.
            const std::uint32_t want =
                listedPixel != expected.end() ? listedPixel->second : bare.at(at);
            // The counter goes up for each wrong pixel, but just the first 20 are written out. The
            // order in the condition matters: a pixel that is right must not raise the counter.
            if (rgb != want && ++wrong <= 20)
                ADD_FAILURE() << "pixel (" << at.first << ", " << at.second << ") is " << hex(rgb)
                              << ", the rules give " << hex(want)
                              << (listedPixel != expected.end() ? " (listed)" : " (bare)");
        }
        EXPECT_EQ(wrong, 0);
        // The vectors are there to be compared.
        const std::uint32_t blue = Rgb(PairsDisplay::kVectorColor);
        // The comparison would also pass if both sides had left the vectors out, so at least 30
        // pixels in their colour are asked for.
        EXPECT_GT(std::count_if(drawn.begin(), drawn.end(),
                                [&](const auto& pixel) { return pixel.second == blue; }),
                  30);
    }
}

namespace
{
/// The overlay part of a repaint over a noisy background: the overlapped pass, the peaks with
/// their outlines, the labels; kept drawings written one by one or together.
XPixelBuffer RepaintLayer(GelPane& pane, bool keep, bool together = false)
{
    const QPoint size = pane.GetSize();
    XPixelBuffer buffer(size.x, size.y, 0);
    // The seed is the same in each call, so two repaints start from the same noise. A kept drawing
    // that wrote the ground of an earlier repaint back, or missed a pixel, would differ from the
    // full one.
    std::mt19937 noise(3);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            buffer.GetRow(y)[x] = noise() & 0xFFFFFF;
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    layer.SetKeepDrawings(keep);
    {
        XBufferDrawContext context(buffer, &pane);
        const QRect bounds = pane.GetLocalBounds();
        const SpotOverlayManager::DrawScope scope(layer);
        // The batch is declared after the context and the scope and so is destroyed before them,
        // while both can still be used.
        KeptReplayBatch replays;
        KeptReplayBatch* batch = together ? &replays : nullptr;
        // The order is that of a pane: the overlapped pass at the bottom, then the peaks with
        // their outlines, then the labels. All three share one batch when they are to be written
        // together.
        layer.DrawPeaks(context, bounds, pane, true, true, batch);
        layer.DrawPeaks(context, bounds, pane, false, true, batch);
        layer.DrawLabels(context, bounds, batch);
    }
    // A repaint without keeping switches it back on when it is done. What had been kept before
    // stays usable, so tests can put a full repaint between two kept ones.
    layer.SetKeepDrawings(true);
    return buffer;
}
} // namespace

TEST_F(SpotOverlayTest, AKeptRepaintEqualsAFullDrawAfterEveryChange)
{
    std::mt19937 random(11);
    const auto isotopeAt = [&](const QPoint& at)
    {
        std::vector<QRect> rects;
        const int n = 1 + int(random() % 3);
        for (int i = 0; i < n; ++i)
        {
            const int cx = at.x + int(random() % 7) - 3;
            const int cy = at.y + int(random() % 5) - 2;
            const int hx = 1 + int(random() % 4);
            const int hy = int(random() % 3);
            // The rectangles are cut to the image, so their edges can lie right at its border but
            // not beyond.
            rects.push_back(QRect(std::max(cx - hx, 0), std::max(cy - hy, 0),
                                  std::min(cx + hx, kWidth - 1), std::min(cy + hy, kHeight - 1)));
        }
        // Some positions stand well away from their rectangles.
        const QPoint position = random() % 6 == 0
                                    ? QPoint(at.x + int(random() % 25) - 12, at.y)
                                    : at;
        return MakeIsotope(position, rects);
    };
    // Crowded where the pane looks first, so that drawings overlap.
    const auto somewhere = [&]
    {
        // Two thirds of the places fall in the first 200 columns, the rest anywhere in the run.
        const int width = random() % 3 == 0 ? kWidth - 10 : 200;
        return QPoint(5 + int(random() % std::uint32_t(width)),
                      3 + int(random() % (kHeight - 6)));
    };
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 12; ++i)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        const QPoint at = somewhere();
        for (int k = 0; k < 3; ++k)
        {
            Isotope* isotope = isotopeAt(QPoint(std::min(at.x + 5 * k, kWidth - 4), at.y));
            group->AddChild(isotope);
            peaks.push_back(isotope);
        }
        peaks.push_back(group);
    }
    for (int i = 0; i < 200; ++i)
        peaks.push_back(isotopeAt(somewhere()));
    Add(*m_gel, peaks);
    ClipView clip(QPoint(320, 48));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // The list could become empty through deletions, so the result may be null and the callers
    // check it.
    const auto pick = [&]() -> BaseSpotOverlay*
    {
        const int count = layer.GetOverlayCount();
        return count > 0 ? layer.GetOverlay(int(random() % std::uint32_t(count))) : nullptr;
    };
    // Enough selected peaks that outline boxes meet and unite.
    for (int i = 0; i < 80; ++i)
        if (BaseSpotOverlay* overlay = pick())
            overlay->ChangeState(NVisualObject::kSetSelected);
    for (int i = 0; i < 15; ++i)
        if (BaseSpotOverlay* overlay = pick())
            overlay->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    const int events[] = {NVisualObject::kSetSelected,   NVisualObject::kClearSelected,
                          NVisualObject::kToggleSelected, NVisualObject::kSetVisible,
                          NVisualObject::kClearVisible,  NVisualObject::kSetBoth};
    const ZoomScale zooms[] = {{1.0f, 1.0f}, {4.0f, 4.0f}, {0.25f, 1.0f}, {2.0f, 0.5f}};
    int kept = 0;
    int composed = 0;
    int partial = 0;
    for (int step = 0; step < 240; ++step)
    {
        // Of 24 values, 0 to 9 change states, 22 and 23 change nothing, and the rest stand for one
        // kind of change each, with zooming given two. A step without a change matters too: the
        // kept drawing then has to serve on.
        const int what = int(random() % 24);
        std::string change;
        if (what < 10)
        {
            // Most changes are a few peaks' states, as clicks make them.
            const int n = what < 8 ? 1 : 5;
            // The overlay is picked anew for each of the events, so one may be hit twice and end
            // as it was.
            for (int i = 0; i < n; ++i)
                if (BaseSpotOverlay* overlay = pick())
                    overlay->ChangeState(events[random() % std::size(events)]);
            change = "states";
            ++partial;
        }
        else if (what == 10)
        {
            Add(*m_gel, {isotopeAt(somewhere())});
            change = "a peak added";
        }
        else if (what == 11)
        {
            BaseSpotOverlay* overlay = pick();
            if (overlay != nullptr && overlay->GetSpot().GetParent() == nullptr &&
                overlay->GetSpot().GetChildren().GetCount() == 0)
            {
                NDynamicArray<BaseSpot*> gone;
                (void)gone.Add(&overlay->GetSpot());
                m_gel->GetSpotsManager()->DeleteSpots(gone);
            }
            change = "a peak deleted";
        }
        else if (what == 12)
        {
            // Gives a mode from -1 to 5, from no shape at all to the adaptive one. The adaptive
            // mode also reacts to the zoom and to the factor changed in other steps.
            layer.SetShapeMode(int(random() % 7) - 1);
            change = "shape mode";
        }
        else if (what == 13)
        {
            // One of 0, 0.25, 0.5, 0.75 and 1. The factor is seen through the adaptive mode, and
            // it belongs to all layers, not just to this one.
            SpotOverlayManager::SetVisibilityFactor(double(random() % 5) / 4.0);
            change = "visibility factor";
        }
        else if (what == 14 || what == 15)
        {
            const ZoomScale zoom = zooms[random() % std::size(zooms)];
            pane->SetZoomAndOffset(zoom, QPoint(-int(random() % 200), -int(random() % 8)));
            pane->RequestFrame();
            m_pump.Pump();
            m_pump.WaitForWorker({pane.get()});
            m_pump.Pump();
            change = "zoom and scroll";
        }
        else if (what == 16)
        {
            if (BaseSpotOverlay* overlay = pick())
                overlay->SetLabel(BaseSpotOverlay::kPeakLabel,
                                  !overlay->IsLabelShown(BaseSpotOverlay::kPeakLabel));
            change = "a label";
        }
        else if (what == 17)
        {
            const int entries[] = {BaseSpotOverlay::kSelectedColor, BaseSpotOverlay::kEnabledColor,
                                   BaseSpotOverlay::kOverlappedColor,
                                   BaseSpotOverlay::kPeakLabelColor,
                                   BaseSpotOverlay::kLabelBoxColor};
            // The colours are read when a shape is drawn, so a kept drawing holds the old one. It
            // has to be given up although no peak has changed.
            GlobalColorTable::Set(entries[random() % std::size(entries)],
                                  QColor(std::uint8_t(random()), std::uint8_t(random()),
                                         std::uint8_t(random())));
            change = "colour table";
        }
        else if (what == 18)
        {
            if (BaseSpotOverlay* overlay = pick())
                overlay->GetSpot().SetEnabled(!overlay->GetSpot().IsEnabled());
            // This changes the peak and not an overlay, so the layer has to learn of it by another
            // way than a state change. The same goes for the status and the position below.
            change = "enabled";
        }
        else if (what == 19)
        {
            if (BaseSpotOverlay* overlay = pick())
                overlay->GetSpot().SetFirstStatus(overlay->GetSpot().GetFirstStatus() == 0);
            change = "status";
        }
        else if (what == 20)
        {
            if (BaseSpotOverlay* overlay = pick())
            {
                const QPoint at = somewhere();
                overlay->GetSpot().SetPosition(at.x, at.y);
            }
            change = "a peak moved";
        }
        else if (what == 21)
        {
            layer.ChangeState(random() % 2 == 0 ? NVisualObject::kClearSelected
                                                : NVisualObject::kSetVisible);
            change = "every peak";
        }
        else
        {
            change = "nothing";
        }
        // The first repaint after a change draws, the second keeps, the third writes again; the
        // last two write together, the second of them composed, and the first repaint of the
        // next step (together after an odd step) composes again around the change.
        for (int repaint = 0; repaint < 5; ++repaint)
        {
            // In even steps all five repaints are written together, in odd ones just the last two.
            // Both ways of writing thus meet a change as the first thing they have to deal with.
            const XPixelBuffer drawn = RepaintLayer(*pane, true, step % 2 == 0 || repaint >= 3);
            const XPixelBuffer full = RepaintLayer(*pane, false);
            const auto [at, _] = std::mismatch(drawn.GetPixels().begin(), drawn.GetPixels().end(),
                                               full.GetPixels().begin());
            // The place of the first difference in the row of all pixels. Divided by the width it
            // gives the row, and the remainder gives the column.
            const std::ptrdiff_t differs = at - drawn.GetPixels().begin();
            ASSERT_EQ(at, drawn.GetPixels().end())
                << "pixel (" << differs % drawn.GetWidth() << ", " << differs / drawn.GetWidth()
                << ") at step " << step << " after " << change << ", repaint " << repaint;
        }
        // Counted after the full repaint, at the end of a step. The two sums make sure that most
        // comparisons were made with kept drawings and not with drawings made afresh each time.
        kept += layer.IsDrawingKept(1) ? 1 : 0;
        composed += layer.GetComposedBytes() > 0 ? 1 : 0;
    }
    // The kept drawings and their composition served most of the time, within the cap.
    EXPECT_GT(kept, 150);
    EXPECT_GT(composed, 150);
    EXPECT_GT(partial, 60);
    // Kept drawings and the composed picture share one cap, so it is their sum that must stay
    // below it.
    EXPECT_LE(layer.GetKeptBytes() + layer.GetComposedBytes(), SpotOverlayManager::kKeptBytesCap);
}

// Records of different content, one after the other on one thread, each of the whole pane
// and of the area around a change: each kept repaint holds its own pixels and none of the
// record before it.
TEST_F(SpotOverlayTest, KeptRecordsInTurnHoldOnlyTheirOwnPixels)
{
    std::mt19937 random(5);
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 60; ++i)
    {
        // Positions stay 4 pixels away from the border and half sizes go up to 4 and 3, so no
        // rectangle leaves the image.
        const QPoint at(4 + int(random() % (kWidth - 8)), 4 + int(random() % (kHeight - 8)));
        const int hx = 1 + int(random() % 4);
        const int hy = 1 + int(random() % 3);
        peaks.push_back(MakeIsotope(at, {QRect(at.x - hx, at.y - hy, at.x + hx, at.y + hy)}));
    }
    Add(*m_gel, peaks);
    ClipView clip(QPoint(320, 48));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Indices 0, 3, 6 and so on are selected. Index 1 is not, which the second part of the test
    // relies on.
    for (int i = 0; i < layer.GetOverlayCount(); i += 3)
        layer.GetOverlay(i)->ChangeState(NVisualObject::kSetSelected);
    const auto same = [&](const char* what, int step)
    {
        // The kept repaint comes first. The full one after it is drawn from the current states and
        // shows what the first should have been.
        const XPixelBuffer drawn = RepaintLayer(*pane, true);
        const XPixelBuffer full = RepaintLayer(*pane, false);
        EXPECT_TRUE(drawn.GetPixels() == full.GetPixels()) << what << ", " << step;
    };
    // Filled shapes write pixels that the outlines and crosses after them leave unwritten.
    const int modes[] = {SpotOverlayManager::kModeFilled, SpotOverlayManager::kModeOutlined,
                         SpotOverlayManager::kModeFilled, SpotOverlayManager::kModeCrossed,
                         SpotOverlayManager::kModeFilled, SpotOverlayManager::kModeSmallCross};
    for (const int mode : modes)
    {
        layer.SetShapeMode(mode);
        (void)RepaintLayer(*pane, true); // drawn directly after the change
        same("the record of the pane in mode", mode);
        // By now the mode has been repainted twice with keeping on: the first time drawn, the
        // second time taken into a record. Without this check the comparison could have passed on
        // direct drawings alone.
        ASSERT_TRUE(layer.IsDrawingKept(1)) << mode;
    }
    // A peak selected, then not: the same area taken with its outline, then without.
    BaseSpotOverlay* toggled = layer.GetOverlay(1);
    ASSERT_FALSE(toggled->IsSelected());
    for (int i = 0; i < 4; ++i)
    {
        // Four toggles end where they began. Selecting adds an outline box around the peak, and
        // unselecting has to take those pixels out of the record again.
        toggled->ChangeState(NVisualObject::kToggleSelected);
        same("the record around change", i);
    }
}

namespace
{
/// The overlay part of a repaint into a noisy buffer larger than the pane by margin, the pane's
/// pixel (0, 0) at origin, under clip (buffer pixels), the kept drawings written together.
XPixelBuffer RepaintLayerAt(GelPane& pane, bool keep, const QPoint& margin, const QPoint& origin,
                            const QRect& clip)
{
    // The raster is larger than the pane by the margin. The whole of it is filled with the same
    // noise in each call, so a pixel written beside the pane by one of two repaints is noticed.
    const QPoint size = pane.GetSize() + margin;
    XPixelBuffer buffer(size.x, size.y, 0);
    std::mt19937 noise(7);
    for (std::uint32_t& pixel : const_cast<std::vector<std::uint32_t>&>(buffer.GetPixels()))
        pixel = noise() & 0xFFFFFF;
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    layer.SetKeepDrawings(keep);
    {
        XBufferDrawContext context(buffer, &pane);
        // The origin moves the pane within the raster. The clip is given in raster pixels and does
        // not move along, so a caller has to shift it himself.
        context.SetOrigin(origin);
        context.SetClip(clip);
        const QRect bounds = pane.GetLocalBounds();
        const SpotOverlayManager::DrawScope scope(layer);
        KeptReplayBatch replays;
        layer.DrawPeaks(context, bounds, pane, true, true, &replays);
        layer.DrawPeaks(context, bounds, pane, false, true, &replays);
        layer.DrawLabels(context, bounds, &replays);
    }
    layer.SetKeepDrawings(true);
    return buffer;
}

/// Isotopes over the run, some in charge groups, some selected and some labelled.
std::vector<BaseSpot*> CrowdedPeaks(std::mt19937& random, int width, int height)
{
    std::vector<BaseSpot*> peaks;
    const auto isotopeAt = [&](const QPoint& at)
    {
        const int hx = int(random() % 5);
        const int hy = int(random() % 3);
        // One isotope in eight has its position 6 rows below its rectangle, which can put the two
        // in different bands.
        Isotope* isotope = MakeIsotope(
            QPoint(at.x, at.y + (random() % 8 == 0 ? 6 : 0)),
            {QRect(std::max(at.x - hx, 0), std::max(at.y - hy, 0), std::min(at.x + hx, width - 1),
                   std::min(at.y + hy, height - 1))});
        // The isotope enters the list here, also when it is made for a group, so the loop over the
        // groups adds just the group itself.
        peaks.push_back(isotope);
        return isotope;
    };
    const auto somewhere = [&]
    {
        // The last 17 columns are left free. The third member of a group stands 10 columns right
        // of the place and still lies within the width.
        return QPoint(3 + int(random() % std::uint32_t(width - 20)),
                      2 + int(random() % std::uint32_t(height - 4)));
    };
    for (int i = 0; i < 10; ++i)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        const QPoint at = somewhere();
        for (int k = 0; k < 3; ++k)
            group->AddChild(isotopeAt(QPoint(at.x + 5 * k, at.y)));
        peaks.push_back(group);
    }
    // Together with 10 groups of three this makes 440 peaks, enough for a pass to be worth drawing
    // on bands.
    for (int i = 0; i < 400; ++i)
        (void)isotopeAt(somewhere());
    return peaks;
}
} // namespace

// A first draw of a view on bands records what it writes while writing it, and the next draw
// takes the recording instead of drawing again, only while nothing changed in between.
TEST_F(SpotOverlayTest, AFirstDrawRecordedOnBandsWritesAsADirectDrawAndServesTheNextUnchanged)
{
    std::mt19937 random(23);
    // The peaks go up to column 330 and the pane ends at 320, so a few are cut off or out of view
    // at zoom 1.
    Add(*m_gel, CrowdedPeaks(random, 330, kHeight));
    ClipView clip(QPoint(320, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.SetParallelDrawLimits(1, 3);
    for (int i = 0; i < layer.GetOverlayCount(); i += 7)
        layer.GetOverlay(i)->ChangeState(NVisualObject::kSetSelected);
    for (int i = 0; i < layer.GetOverlayCount(); i += 40)
        layer.GetOverlay(i)->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    const auto frame = [&](const ZoomScale& zoom, const QPoint& offset)
    {
        pane->SetZoomAndOffset(zoom, offset);
        pane->RequestFrame();
        m_pump.Pump();
        m_pump.WaitForWorker({pane.get()});
        m_pump.Pump();
    };
    // The overlay in the middle of the list takes all the single changes. No peak is deleted in
    // this test, so the pointer stays good throughout.
    BaseSpotOverlay* some = layer.GetOverlay(layer.GetOverlayCount() / 2);
    std::optional<OutlinerOff> outlinerOff;
    const struct
    {
        const char* name;
        std::function<void()> change;
        // There are two passes, so 2 means that no recording could be used. A label is drawn after
        // the passes and leaves both recordings good. The outline boxes belong to the normal pass
        // alone, so switching them off costs one of the two.
        int drawn; // passes the next draw draws again; the others take their recordings
    } changes[] = {
        {"nothing", [] {}, 0},
        {"a peak selected", [&] { some->ChangeState(NVisualObject::kToggleSelected); }, 2},
        {"a peak hidden", [&] { some->ChangeState(NVisualObject::kClearVisible); }, 2},
        {"a peak moved",
         [&]
         {
             const QPoint at = some->GetSpot().GetPosition();
             some->GetSpot().SetPosition(at.x + 9, at.y);
         },
         2},
        {"zoom", [&] { frame(ZoomScale{2.0f, 2.0f}, QPoint(-20, 0)); }, 2},
        {"scroll", [&] { frame(ZoomScale{1.0f, 1.0f}, QPoint(-7, 0)); }, 2},
        {"colour table",
         [&] { GlobalColorTable::Set(BaseSpotOverlay::kEnabledColor, QColor(0x31, 0x72, 0xC4)); },
         2},
        {"a label shown", [&] { some->SetLabel(BaseSpotOverlay::kPeakLabel, true); }, 0},
        {"outline boxes off", [&] { outlinerOff.emplace(); }, 1},
        {"visibility factor", [&] { SpotOverlayManager::SetVisibilityFactor(0.75); }, 2},
    };
    // Saved before the loop, as one of the changes replaces this colour and the next case has to
    // start from the old one.
    const QColor enabled = GlobalColorTable::Get(BaseSpotOverlay::kEnabledColor);
    const int modes[] = {SpotOverlayManager::kModeOutlinedOrFilled, SpotOverlayManager::kModeFilled,
                         SpotOverlayManager::kModeCrossed, SpotOverlayManager::kModeOutlined,
                         SpotOverlayManager::kModeSmallCross, SpotOverlayManager::kModeAdaptive};
    const QPoint none(0, 0);
    const QRect whole = pane->GetLocalBounds();
    const auto same = [&](const std::string& what)
    {
        // The counter is read before and after the kept draw, so the full draw that follows has no
        // part in the result.
        const int banded = layer.GetBandedPasses();
        const XPixelBuffer drawn = RepaintLayerAt(*pane, true, none, none, whole);
        const int bandedKept = layer.GetBandedPasses() - banded;
        const XPixelBuffer full = RepaintLayerAt(*pane, false, none, none, whole);
        const auto [at, _] = std::mismatch(drawn.GetPixels().begin(), drawn.GetPixels().end(),
                                           full.GetPixels().begin());
        const std::ptrdiff_t differs = at - drawn.GetPixels().begin();
        EXPECT_EQ(at, drawn.GetPixels().end())
            << "pixel (" << differs % drawn.GetWidth() << ", " << differs / drawn.GetWidth()
            << ") " << what;
        return bandedKept;
    };
    int retained = 0;
    for (const int mode : modes)
        for (const auto& c : changes)
        {
            const std::string what = std::string(c.name) + ", mode " + std::to_string(mode);
            // From here to the call of TouchKept all that a previous case may have changed is set
            // back: view, outline boxes, colour, factor, label and the state of the chosen peak.
            layer.SetShapeMode(mode);
            frame(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
            outlinerOff.reset();
            GlobalColorTable::Set(BaseSpotOverlay::kEnabledColor, enabled);
            SpotOverlayManager::SetVisibilityFactor(0.5);
            some->SetLabel(BaseSpotOverlay::kPeakLabel, false);
            some->ChangeState(NVisualObject::kSetBoth);
            // Makes the next draw the first of its view again, also where the settings above
            // happened to change nothing. The check after it shows this: both passes are drawn.
            layer.TouchKept();
            EXPECT_EQ(same("first draw, before " + what), 2) << what;
            ASSERT_TRUE(layer.IsRecordingRetained(0) && layer.IsRecordingRetained(1)) << what;
            c.change();
            // The number of passes drawn again has to fit exactly. Too few would mean a recording
            // used after it went stale, too many that a good one was thrown away.
            EXPECT_EQ(same("second draw after " + what), c.drawn) << what;
            retained += layer.IsRecordingRetained(1) ? 1 : 0;
            if (c.drawn == 0)
            {
                // With nothing drawn again, both recordings have turned into kept drawings, from
                // which the third draw is served.
                EXPECT_TRUE(layer.IsDrawingKept(0) && layer.IsDrawingKept(1)) << what;
            }
            (void)same("third draw after " + what);
        }
    EXPECT_GT(retained, 10);
}

// Under a part of the pane, through an origin, the first draw writes what a direct one writes;
// a recording is made only where the clip shows most of the pane.
TEST_F(SpotOverlayTest, AFirstDrawUnderAClipOrOriginWritesAsADirectDraw)
{
    std::mt19937 random(29);
    Add(*m_gel, CrowdedPeaks(random, 330, kHeight));
    ClipView clip(QPoint(320, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.SetParallelDrawLimits(1, 3);
    for (int i = 0; i < layer.GetOverlayCount(); i += 5)
        layer.GetOverlay(i)->ChangeState(NVisualObject::kSetSelected);
    // The pane has 320 * 40 = 12800 pixels. The clip from (11, 2) to (307, 36) shows 297 * 35 =
    // 10395 of them, about four fifths, and is recorded. The one of 320 * 20 = 6400 shows exactly
    // half and is not.
    const struct
    {
        QPoint margin;
        QPoint origin;
        QRect clip;
        bool recorded;
    } cases[] = {
        {QPoint(0, 0), QPoint(0, 0), QRect(0, 0, 319, 39), true},
        {QPoint(9, 5), QPoint(6, 3), QRect(6, 3, 325, 42), true},
        {QPoint(0, 0), QPoint(0, 0), QRect(11, 2, 307, 36), true},
        {QPoint(9, 5), QPoint(6, 3), QRect(20, 4, 300, 40), true},
        {QPoint(0, 0), QPoint(0, 0), QRect(40, 5, 200, 30), false},
        {QPoint(0, 0), QPoint(0, 0), QRect(0, 0, 319, 19), false},
    };
    const int modes[] = {SpotOverlayManager::kModeOutlinedOrFilled, SpotOverlayManager::kModeFilled,
                         SpotOverlayManager::kModeCrossed, SpotOverlayManager::kModeOutlined,
                         SpotOverlayManager::kModeSmallCross};
    for (const int mode : modes)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", clip " << c.clip.left << ","
                                            << c.clip.top << " to " << c.clip.right << ","
                                            << c.clip.bottom);
            layer.SetShapeMode(mode);
            layer.TouchKept();
            for (int repaint = 0; repaint < 3; ++repaint)
            {
                const XPixelBuffer drawn = RepaintLayerAt(*pane, true, c.margin, c.origin, c.clip);
                // Asked once, right after the first kept repaint, because a later repaint may
                // already have taken the recording over.
                if (repaint == 0)
                {
                    EXPECT_EQ(layer.IsRecordingRetained(1), c.recorded);
                }
                const XPixelBuffer full = RepaintLayerAt(*pane, false, c.margin, c.origin, c.clip);
                // Holds with a recording and without: the clip decides how the layer gets its
                // pixels, not which ones it writes.
                EXPECT_TRUE(drawn.GetPixels() == full.GetPixels()) << "repaint " << repaint;
            }
        }
}

// The recordings of several panes stay within their bytes, those used least recently given up
// first, and go with their layer.
TEST_F(SpotOverlayTest, RecordingsOfFirstDrawsStayWithinTheirBytesAndGoWithTheirLayer)
{
    std::mt19937 random(31);
    Add(*m_gel, CrowdedPeaks(random, 330, kHeight));
    ClipView clips[3] = {ClipView(QPoint(320, 40)), ClipView(QPoint(320, 40)),
                         ClipView(QPoint(320, 40))};
    std::unique_ptr<GelPane> panes[3];
    for (int i = 0; i < 3; ++i)
    {
        panes[i] = Show(*m_gel, clips[i], 1.0f);
        panes[i]->GetSpotOverlays().SetParallelDrawLimits(1, 3);
    }
    // The bytes are counted for all layers of the process, so the test works with differences from
    // what was there at the start.
    const std::size_t before = SpotOverlayManager::GetRetainedScratchBytes();
    const QRect bounds = panes[0]->GetLocalBounds();
    // One recording holds 4 bytes for each pixel of the pane: 320 * 40 * 4 = 51200. The limit
    // below leaves room for three of them.
    const std::size_t one = std::size_t(bounds.right + 1) * std::size_t(bounds.bottom + 1) * 4;
    SpotOverlayManager::SetRetainedScratchLimit(before + 3 * one);
    const QPoint none(0, 0);
    const QRect whole = panes[0]->GetLocalBounds();
    const auto repaint = [&](int i)
    {
        const XPixelBuffer drawn = RepaintLayerAt(*panes[i], true, none, none, whole);
        const XPixelBuffer full = RepaintLayerAt(*panes[i], false, none, none, whole);
        EXPECT_TRUE(drawn.GetPixels() == full.GetPixels()) << "pane " << i;
    };
    // Two panes in turn: four recordings wanted, three held; the first pane's first given up.
    repaint(0);
    repaint(1);
    SpotOverlayManager& first = panes[0]->GetSpotOverlays();
    SpotOverlayManager& second = panes[1]->GetSpotOverlays();
    // The first pane made recordings 0 and 1, the second needed two more. The fourth did not fit,
    // so the oldest, recording 0 of the first pane, was given up.
    EXPECT_FALSE(first.IsRecordingRetained(0));
    EXPECT_TRUE(first.IsRecordingRetained(1));
    EXPECT_TRUE(second.IsRecordingRetained(0) && second.IsRecordingRetained(1));
    EXPECT_EQ(SpotOverlayManager::GetRetainedScratchBytes(), before + 3 * one);
    repaint(0);
    repaint(1);
    // The recording that was given up costs another draw, not a wrong picture: after two rounds
    // both panes have kept drawings for both passes.
    EXPECT_TRUE(first.IsDrawingKept(0) && first.IsDrawingKept(1));
    EXPECT_TRUE(second.IsDrawingKept(0) && second.IsDrawingKept(1));
    // A third pane takes the buffers used least recently; a pane gone frees its own.
    repaint(2);
    EXPECT_TRUE(panes[2]->GetSpotOverlays().IsRecordingRetained(1));
    EXPECT_LE(SpotOverlayManager::GetRetainedScratchBytes(), before + 3 * one);
    // The panes are destroyed one after the other to see that a layer takes its recordings with
    // it. After the last one the count is back where it began.
    panes[2].reset();
    panes[1].reset();
    EXPECT_LE(SpotOverlayManager::GetRetainedScratchBytes(), before + one);
    panes[0].reset();
    EXPECT_EQ(SpotOverlayManager::GetRetainedScratchBytes(), before);
    // Zoomed in, the pass lists too few overlays for bands: it draws directly and holds nothing.
    ClipView closeClip(QPoint(320, 40));
    std::unique_ptr<GelPane> close =
        ShowPane(*m_gel, closeClip, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(-400, -40));
    SpotOverlayManager& layer = close->GetSpotOverlays();
    // The least number of overlays for bands is set to that of the whole run. At zoom 4 the pane
    // shows a part of them, so the pass stays below the limit.
    layer.SetParallelDrawLimits(layer.GetOverlayCount(), 3);
    for (int i = 0; i < 2; ++i)
    {
        const XPixelBuffer drawn = RepaintLayerAt(*close, true, none, none, whole);
        const XPixelBuffer full = RepaintLayerAt(*close, false, none, none, whole);
        EXPECT_TRUE(drawn.GetPixels() == full.GetPixels());
        EXPECT_FALSE(layer.IsRecordingRetained(1));
        EXPECT_EQ(SpotOverlayManager::GetRetainedScratchBytes(), before);
    }
    // Keeping does not depend on recordings: a pass drawn directly is kept after its second
    // repaint as well.
    EXPECT_TRUE(layer.IsDrawingKept(1));
    // The limit is static and would otherwise stay at the small value for the tests that follow.
    // The checks above do not end the test early, so this line is reached when one of them fails.
    SpotOverlayManager::SetRetainedScratchLimit(std::size_t(32) << 20);
}

// Through the pane: the reference's peaks, the vectors between them and the pane's peaks and
// labels; kept drawings written together must still give way to what is drawn between them.
TEST_F(SpotOverlayTest, APaneRepaintWithKeptPeaksEqualsAFullOneWithVectorsBetweenThem)
{
    Ptr<Gel> reference = OpenWithStep(1.0, 0.0, "reference.ims");
    std::vector<BaseSpot*> own;
    std::vector<BaseSpot*> partners;
    std::vector<std::vector<BaseSpot*>> matches;
    for (int k = 0; k < 12; ++k)
    {
        // The rows run up and down over the pane, so the vectors cross one another as well as
        // peaks of both runs.
        const QPoint at(10 + 15 * k, 8 + (k * 7) % 24);
        const QPoint there(at.x + 6 + k % 4, 30 - (k * 5) % 24);
        auto* peak = MakeIsotope(at, {QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1)});
        auto* partner =
            MakeIsotope(there, {QRect(there.x - 3, there.y - 2, there.x + 3, there.y + 2)});
        own.push_back(peak);
        partners.push_back(partner);
        matches.push_back({peak, partner});
    }
    // A band of the reference across the pane, which the vectors cross.
    partners.push_back(MakeIsotope(QPoint(100, 19), {QRect(0, 18, 199, 20)}));
    // The broad peak has no match and gives no vector. It lies in rows 18 to 20 across the whole
    // pane, below the vectors, which are drawn after the overlapped pass.
    Add(*m_gel, own);
    Add(*reference, partners);
    MatchingSheetHost sheet;
    sheet.table.matches = matches;
    ClipView clip(QPoint(200, 40));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    std::unique_ptr<GelPane> referencePane = Show(*reference, clip, 1.0f);
    sheet.state.reference = referencePane.get();
    // Filled shapes cover whole areas, so a vector that was wrongly written before them would be
    // hidden and noticed.
    sheet.state.overlappedShape = SpotOverlayManager::kModeFilled;
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    for (int k = 0; k < 12; k += 3)
    {
        // Peaks 0, 3, 6 and 9 are selected and their right neighbours labelled, so outline boxes
        // and labels lie over the vectors.
        layer.GetOverlay(k)->ChangeState(NVisualObject::kSetSelected);
        layer.GetOverlay(k + 1)->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    }
    const auto repaint = [&](bool keep)
    {
        XPixelBuffer buffer(200, 40, 0x102030);
        layer.SetKeepDrawings(keep);
        // Both layers take part in the repaint, the reference with its overlapped pass and the
        // pane with its own peaks, so keeping is switched for both.
        referencePane->GetSpotOverlays().SetKeepDrawings(keep);
        {
            XBufferDrawContext context(buffer, pane.get());
            pane->DrawOverlays(context, QRect(0, 0, 199, 39));
        }
        layer.SetKeepDrawings(true);
        referencePane->GetSpotOverlays().SetKeepDrawings(true);
        return buffer;
    };
    // Vectors in a colour of their own (the overlapped pass's is the same blue).
    const QColor savedVectorColour = GlobalColorTable::Get(PairsDisplay::kVectorColor);
    GlobalColorTable::Set(PairsDisplay::kVectorColor, QColor(0xF0, 0x80, 0x10));
    const std::uint32_t blue = Rgb(PairsDisplay::kVectorColor);
    int blues[2] = {0, 0}; // without and with vectors
    // The vectors go off and come back. A kept drawing must hold neither the vectors of the first
    // round nor the gap of the second, as they are drawn anew between the passes.
    for (const bool vectors : {true, false, true})
    {
        sheet.state.showVectors = vectors;
        // Drawn, kept, written again; then again after a selection changed.
        for (int step = 0; step < 6; ++step)
        {
            // After three repaints the drawings are kept. The change then makes the layer deal
            // with a part of them while the vectors run through it.
            if (step == 3)
                layer.GetOverlay(4)->ChangeState(NVisualObject::kToggleSelected);
            const XPixelBuffer drawn = repaint(true);
            const XPixelBuffer full = repaint(false);
            const auto [at, _] = std::mismatch(drawn.GetPixels().begin(), drawn.GetPixels().end(),
                                               full.GetPixels().begin());
            const std::ptrdiff_t differs = at - drawn.GetPixels().begin();
            ASSERT_EQ(at, drawn.GetPixels().end())
                << "pixel (" << differs % 200 << ", " << differs / 200 << "), vectors " << vectors
                << ", repaint " << step;
            blues[vectors ? 1 : 0] = CountPixels(drawn, blue);
        }
        EXPECT_TRUE(layer.IsDrawingKept(1));
        EXPECT_TRUE(referencePane->GetSpotOverlays().IsDrawingKept(0));
    }
    GlobalColorTable::Set(PairsDisplay::kVectorColor, savedVectorColour);
    // Counting with and without vectors guards against a table or reference that gives none, in
    // which case the three rounds would all be the same.
    EXPECT_GT(blues[1], blues[0] + 20) << "the vectors are drawn";
}

TEST_F(SpotOverlayTest, AKeptRepaintRedrawsTheFarEdgesOfOutlineBoxesThatSplit)
{
    // Selected peaks on a diagonal: their outline boxes unite into one; unselecting the middle
    // one splits it, and the halves' edges run far from that peak.
    std::vector<BaseSpot*> peaks;
    for (int k = 0; k < 12; ++k)
    {
        // An outline box reaches 10 pixels beyond the peak's rectangle, so it is 12 columns to
        // each side of the position. Neighbours 14 columns apart overlap and unite. Without one of
        // them the next two are 28 apart, more than 12 + 12, and the box falls into two.
        const QPoint at(20 + 14 * k, 3 + 3 * k);
        peaks.push_back(MakeIsotope(at, {QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1)}));
    }
    Add(*m_gel, peaks);
    ClipView clip(QPoint(240, 48));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.ApplyEventToAll(NVisualObject::kSetSelected);
    std::vector<QRect> boxes;
    layer.GetOutliner().GetCurrentBoxes(boxes);
    ASSERT_EQ(boxes.size(), 1U);
    // The repaints draw, keep and write again, so the change below meets a drawing that is already
    // kept.
    for (int repaint = 0; repaint < 3; ++repaint)
        (void)RepaintLayer(*pane, true);
    ASSERT_TRUE(layer.IsDrawingKept(1));
    layer.GetOverlay(6)->ChangeState(NVisualObject::kClearSelected);
    layer.GetOutliner().GetCurrentBoxes(boxes);
    ASSERT_EQ(boxes.size(), 2U);
    // The new edges of the two halves run along peaks that did not change themselves. Repainting
    // just the surroundings of the unselected peak would leave the old edges standing.
    EXPECT_EQ(RepaintLayer(*pane, true).GetPixels(), RepaintLayer(*pane, false).GetPixels());
}

TEST_F(SpotOverlayTest, TheOutlineBoxesFollowEachChangeAsAFullPassGivesThem)
{
    // Crowded peaks whose boxes chain and unite, some out of view; the boxes after each change
    // against those a new outliner of the layer computes.
    std::mt19937 random(41);
    const auto somewhere = [&]
    {
        // Three in four places fall in the first 300 columns, where the boxes meet, and the rest
        // in the whole run, mostly out of view.
        return QPoint(3 + int(random() % (random() % 4 == 0 ? kWidth - 6 : 300)),
                      3 + int(random() % (kHeight - 6)));
    };
    const auto isotopeAt = [&](const QPoint& at)
    {
        const int hx = 1 + int(random() % 3);
        return MakeIsotope(at, {QRect(at.x - hx, at.y - 1, at.x + hx, at.y + 1)});
    };
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 160; ++i)
        peaks.push_back(isotopeAt(somewhere()));
    Add(*m_gel, peaks);
    ClipView clip(QPoint(400, 48));
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // This outliner lives as long as the layer and follows the changes; the one it is compared
    // with is made new in each step.
    SelectedSpotsOutliner& outliner = layer.GetOutliner();
    const auto pick = [&] { return layer.GetOverlay(int(random() % unsigned(layer.GetOverlayCount()))); };
    for (int i = 0; i < 60; ++i)
        pick()->ChangeState(NVisualObject::kSetSelected);
    std::vector<QRect> boxes;
    outliner.GetCurrentBoxes(boxes);
    // The counter at the start, as the first pass over all peaks is not what is to be measured.
    const std::uint64_t before = outliner.GetUpdatedObjects();
    int flips = 0;
    for (int step = 0; step < 300; ++step)
    {
        const int what = int(random() % 40);
        std::string change = "selection";
        // Mostly a selected peak, for the other changes.
        const auto pickSelected = [&]
        {
            BaseSpotOverlay* overlay = pick();
            // At most 20 more tries, so the loop ends also when nothing is selected. The result
            // may then be a peak that is not selected.
            for (int i = 0; i < 20 && !overlay->IsSelected(); ++i)
                overlay = pick();
            return overlay;
        };
        if (what < 26)
        {
            // Clicks: one peak, or a few in one batch.
            const int n = what < 20 ? 1 : 3;
            // The batch ends with this branch, so a few clicks reach the outliner as one change.
            const SpotOverlayManager::RedrawBatch batch(layer);
            for (int i = 0; i < n; ++i)
                pick()->ChangeState(NVisualObject::kToggleSelected);
            flips += n;
        }
        else if (what < 28)
        {
            Add(*m_gel, {isotopeAt(somewhere())});
            change = "a peak added";
        }
        else if (what < 30)
        {
            NDynamicArray<BaseSpot*> gone;
            (void)gone.Add(&pickSelected()->GetSpot());
            m_gel->GetSpotsManager()->DeleteSpots(gone);
            // The deletion is followed by a click on another peak, so the boxes have to take in a
            // lost peak and a changed one at once, with the indices moved.
            pick()->ChangeState(NVisualObject::kToggleSelected);
            change = "a peak deleted";
        }
        else if (what < 33)
        {
            // Boxes follow moves with the next selection change.
            pickSelected()->GetSpot().MoveBy(QPoint(int(random() % 31) - 15, 0));
            // The move by itself is not followed at once. The toggle is the selection change that
            // makes the outliner look at the moved peak again.
            pick()->ChangeState(NVisualObject::kToggleSelected);
            change = "a peak moved";
        }
        else if (what == 33)
        {
            layer.SetShapeMode(random() % 2 == 0 ? SpotOverlayManager::kModeCrossed
                                                 : SpotOverlayManager::kModeOutlined);
            change = "shape mode";
        }
        else if (what == 34)
        {
            pane->SetZoomAndOffset(ZoomScale{random() % 2 == 0 ? 1.0f : 2.0f, 1.0f},
                                   QPoint(-int(random() % 100), 0));
            pane->RequestFrame();
            m_pump.Pump();
            m_pump.WaitForWorker({pane.get()});
            m_pump.Pump();
            change = "zoom and scroll";
        }
        else if (what == 35)
        {
            layer.UnselectAll();
            for (int i = 0; i < 60; ++i)
                pick()->ChangeState(NVisualObject::kSetSelected);
            change = "a new selection";
        }
        // Through the refresh request now and then, as the program repaints.
        if (step % 3 == 0)
            m_pump.Pump();
        outliner.GetCurrentBoxes(boxes);
        // A new outliner knows nothing of earlier changes and has to work out all boxes from the
        // selection. Order and number of the boxes have to agree as well, since the lists are
        // compared as a whole.
        SelectedSpotsOutliner full(layer);
        std::vector<QRect> expected;
        full.GetCurrentBoxes(expected);
        ASSERT_EQ(boxes, expected) << "step " << step << " after " << change;
    }
    // Equal boxes could also come from starting over each time. The counter shows that at least
    // half of the clicks were dealt with by updating single peaks.
    EXPECT_GT(outliner.GetUpdatedObjects() - before, std::uint64_t(flips / 2))
        << "most selection changes are followed";
}

TEST_F(SpotOverlayTest, AKeptOverlappedPassEqualsItsFullDrawAfterSelectionChangesInEachMode)
{
    // Groups with matched members (their links change colour with the group's selection) and
    // lone peaks; the overlapped pass alone, where nothing covers it.
    std::vector<BaseSpot*> peaks;
    for (int i = 0; i < 6; ++i)
    {
        auto* group = new Charge();
        group->SetCharge(2);
        for (int k = 0; k < 3; ++k)
        {
            const QPoint at(20 + 60 * i + 8 * k, 10 + 4 * k);
            Isotope* isotope = MakeIsotope(at, {QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1)});
            // The middle member of each group is matched, so both links of a group have the
            // matched colour to change.
            isotope->SetSecondStatus(k == 1);
            group->AddChild(isotope);
            peaks.push_back(isotope);
        }
        peaks.push_back(group);
        // A lone peak stands between two groups, with its box in rows 26 to 30 and clear of them,
        // so what differs can be traced to one of the two kinds.
        const QPoint at(50 + 60 * i, 28);
        peaks.push_back(MakeIsotope(at, {QRect(at.x - 3, at.y - 2, at.x + 3, at.y + 2)}));
    }
    Add(*m_gel, peaks);
    const QPoint size(400, 40);
    ClipView clip(size);
    std::unique_ptr<GelPane> pane = Show(*m_gel, clip, 1.0f);
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    const auto draw = [&](bool keep)
    {
        layer.SetKeepDrawings(keep);
        // The pass is drawn alone on black. In a full repaint the normal pass would lie over it
        // and could hide a wrong link.
        XPixelBuffer drawn = DrawLayer(*pane, size, true);
        layer.SetKeepDrawings(true);
        return drawn;
    };
    std::mt19937 random(5);
    // The toggle is listed twice, so about half of the changes are changes of the selection and
    // the others hide or show a peak.
    const int events[] = {NVisualObject::kToggleSelected, NVisualObject::kToggleSelected,
                          NVisualObject::kClearVisible, NVisualObject::kSetVisible};
    for (int mode = SpotOverlayManager::kModeOutlinedOrFilled;
         mode <= SpotOverlayManager::kModeSmallCross; ++mode)
    {
        SCOPED_TRACE(mode);
        layer.SetShapeMode(mode);
        // Three repaints bring the new mode to a kept drawing, which the check below confirms
        // before the changes begin.
        for (int repaint = 0; repaint < 3; ++repaint)
            (void)draw(true);
        ASSERT_TRUE(layer.IsDrawingKept(0));
        for (int step = 0; step < 40; ++step)
        {
            BaseSpotOverlay* overlay =
                layer.GetOverlay(int(random() % unsigned(layer.GetOverlayCount())));
            overlay->ChangeState(events[random() % std::size(events)]);
            ASSERT_EQ(draw(true).GetPixels(), draw(false).GetPixels())
                << "step " << step << ", peak " << overlay->GetSpot().GetIndex();
        }
        // After 40 changes the drawing is still kept, so it was brought up to date around them and
        // not simply dropped.
        EXPECT_TRUE(layer.IsDrawingKept(0));
    }
}
