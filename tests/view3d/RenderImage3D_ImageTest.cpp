/*
 * Checks the parts of the 3D image that need no drawing: which overlay outlines it records on the
 * height field, where its view focuses, and which legend texts it gives. A small run class
 * supplies the gel, the selection and the numbers, and the tests change its fields between calls.
 * Images are built over plain sloping data, and their records and focus are read directly. Where a
 * scene is needed it has no surface and only supplies angles and zoom or is passed along.
 */
#include "view3d/RenderImage3D_Image.h"

#include "view3d/RenderImage3D.h"

#include "GelWorld.h"
#include "base/NNumberStr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
/// A run of a real MS-Run whose peaks each have a (fake) overlay, unless listed as hidden.
class PeakRun : public RenderImage3D_Image::Owner
{
public:
    NString GetName() const override { return NString("run"); }
    Gel* GetGel() const override { return gel.Get(); }
    const MappingImageToPixmap& GetContrastMapping() const override { return mapping; }
    const BaseSpotOverlay* GetSpotOverlay(const BaseSpot& spot) const override
    {
        // Null tells the image that the pane shows no overlay for this spot, so it must draw no
        // outline for it.
        if (&spot == hidden)
            return nullptr;
        // The spot's own address serves as the overlay. It is good for comparing and for casting
        // back, as GetPeakPosition does; calling members of the overlay through it would not work.
        return reinterpret_cast<const BaseSpotOverlay*>(&spot);
    }
    int GetOverlayColor(const BaseSpotOverlay&) const override { return 4; }
    bool IsSelected(const BaseSpotOverlay& overlay) const override
    {
        return selected.count(&overlay) != 0;
    }
    QPoint GetPeakPosition(const BaseSpotOverlay& overlay) const override
    {
        return reinterpret_cast<const BaseSpot&>(overlay).GetPosition();
    }
    double GetIntensityRange() const override { return range; }
    bool ShowsCoordinates() const override { return coordinates; }
    double GetMaxRange() const override { return maxRange; }
    void GetCursorInfo(const QPoint& point, NString lines[3]) const override
    {
        lines[0] = NString("x ");
        lines[0].Append(NNumberStr(point.x, 0));
        lines[1] = NString("y ");
        lines[1].Append(NNumberStr(point.y, 0));
        // An accented letter of two UTF-8 bytes, so that the legend test can see the conversion to
        // Latin-1.
        lines[2] = NString("I\xC3\xA9");
    }

    Ptr<Gel> gel;
    std::set<const BaseSpotOverlay*> selected;
    // Together with maxRange this gives the legend's contrast: 5000 / 10000 at a y scale of 1 is
    // 50%.
    double range = 10000.0;
    double maxRange = 5000.0;
    bool coordinates = true;
    MappingImageToPixmap mapping{0, 1000};
    const BaseSpot* hidden = nullptr;
};

std::unique_ptr<NImage<std::uint16_t>> FlatImage(int width, int height)
{
    // The values are a slope, not a constant: in an 11 x 21 image they run from 0 to 30, with 15
    // in the centre.
    auto image = std::make_unique<NImage<std::uint16_t>>();
    EXPECT_TRUE(image->Allocate(QPoint(width, height), 0, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->At(x, y) = std::uint16_t(x + y);
    return image;
}

const BaseSpotOverlay* OverlayOf(const BaseSpot* spot)
{
    // The same cast as in PeakRun::GetSpotOverlay, so the result compares equal to the pointers
    // the image got from the run.
    return reinterpret_cast<const BaseSpotOverlay*>(spot);
}

/// The outline bits of overlay on a pixel, 0 without a record.
int OutlineAt(const Image3D& field, const BaseSpotOverlay* overlay, int x, int y)
{
    // A pixel without records has no list at all, so null is a normal answer here.
    if (const Image3D::OverlayList* list = field.GetOverlayList(x, y))
        for (const auto& record : *list)
            if (record->overlay == overlay)
                return record->outline;
    return 0;
}
} // namespace

TEST(RenderImage3D_Image, OutlinesIsotopeBoxesAndLinksChargeMembers)
{
    TestCommandHost commands;
    PeakRun run;
    run.gel = MakeGel("outlines");
    // Three isotopes of one charge on rows 8 to 12, a lone isotope partly outside the region,
    // one isotope without an overlay in the pane, and a charge of one isotope.
    auto* a = MakeIsotope(14, 10, 2);
    auto* b = MakeIsotope(24, 10, 2);
    auto* c = MakeIsotope(34, 10, 2);
    auto* charge = new Charge();
    charge->SetCharge(1);
    for (BaseSpot* member : {static_cast<BaseSpot*>(a), static_cast<BaseSpot*>(b),
                             static_cast<BaseSpot*>(c)})
        charge->AddChild(member);
    // This box spans columns 9 to 13 while the region starts at 10, so its left side falls on
    // pixel column -1.
    auto* edge = MakeIsotope(11, 30, 2);
    auto* hidden = MakeIsotope(30, 30, 1);
    auto* single = MakeIsotope(45, 30, 1);
    // A charge of one isotope has nothing to link, so it must be absent from the shapes counted
    // below.
    auto* lonely = new Charge();
    lonely->AddChild(single);
    NDynamicArray<BaseSpot*> spots;
    for (BaseSpot* spot : {static_cast<BaseSpot*>(a), static_cast<BaseSpot*>(b),
                           static_cast<BaseSpot*>(c), static_cast<BaseSpot*>(charge),
                           static_cast<BaseSpot*>(edge), static_cast<BaseSpot*>(hidden),
                           static_cast<BaseSpot*>(single), static_cast<BaseSpot*>(lonely)})
        spots.Add(spot);
    run.gel->AddSpots(nullptr, spots, false, false);
    // Set before the image is built, because the overlays are asked for then.
    run.hidden = hidden;

    // The region (10, 0)-(49, 39) at full resolution: pixel = run point - (10, 0).
    RenderImage3D_Image image(run, QRect(10, 0, 49, 39), FlatImage(40, 40), 3);
    const Image3D& field = image.GetHeightField();
    EXPECT_EQ(image.mapping.colorTable, 3);
    EXPECT_FALSE(image.mapping.invert);

    // Counts shapes for each overlay. The charge of three isotopes has two, one per gap between
    // neighbours; the hidden isotope and the lonely charge have none.
    std::map<const BaseSpotOverlay*, int> shapes;
    for (const BaseSpotOverlay* overlay : image.GetOverlays())
        ++shapes[overlay];
    EXPECT_EQ(shapes, (std::map<const BaseSpotOverlay*, int>{
                          {OverlayOf(a), 1}, {OverlayOf(b), 1}, {OverlayOf(c), 1},
                          {OverlayOf(charge), 2}, {OverlayOf(edge), 1}, {OverlayOf(single), 1}}));

    // The charge's links run on its centre row 10 from a box's right edge to the next's left.
    for (int x = 16 - 10; x <= 22 - 10; ++x)
        EXPECT_NE(OutlineAt(field, OverlayOf(charge), x, 10), 0) << x;
    // Run column 28 lies between 26 and 32, so this is the second link.
    EXPECT_NE(OutlineAt(field, OverlayOf(charge), 28 - 10, 10), 0);
    EXPECT_EQ(OutlineAt(field, OverlayOf(charge), 24 - 10, 10), 0); // inside a box
    // A box whose left side lies outside the region is outlined only inside.
    EXPECT_EQ(OutlineAt(field, OverlayOf(edge), 0, 28), 0x11); // top edge, clamped column -1
    // Pixel 3 is run column 13, the right side of the box, which lies inside the region.
    EXPECT_EQ(OutlineAt(field, OverlayOf(edge), 3 - 0, 30), 0x44);
    // The centre flag sits on the isotope's position.
    const Image3D::OverlayList* centre = field.GetOverlayList(24 - 10, 10);
    ASSERT_NE(centre, nullptr);
    bool flagged = false;
    // Several overlays may have records on one pixel, so the whole list is searched for the one of
    // b.
    for (const auto& record : *centre)
        flagged |= record->overlay == OverlayOf(b) && record->centre == 1;
    EXPECT_TRUE(flagged);
}

TEST(RenderImage3D_Image, FocusesOnTheRegionCentreAtHeightZero)
{
    TestCommandHost commands;
    PeakRun run;
    RenderImage3D_Image image(run, QRect(0, 0, 10, 20), FlatImage(11, 21), 0);
    EXPECT_FLOAT_EQ(image.view.focus.x, 0.5f);
    // The slope is at half its height in the centre, so taking the surface height would give a
    // value other than 0.
    EXPECT_FLOAT_EQ(image.view.focus.y, 0.0f); // not the surface height there
    EXPECT_FLOAT_EQ(image.view.focus.z, 0.5f);
    // The result tells whether the position changed: setting the same point again returns false.
    EXPECT_TRUE(image.SetMousePosition(QPoint(3, 4)));
    EXPECT_FALSE(image.SetMousePosition(QPoint(3, 4)));

    // The rectangle includes both edges, so 0 to 0 is a single column. A region or an image one
    // point wide has no cell to draw, while 2 x 2 is enough.
    EXPECT_FALSE(RenderImage3D_Image::IsUsable(QRect(0, 0, 0, 20), image.GetImage()));
    EXPECT_FALSE(RenderImage3D_Image::IsUsable(QRect(0, 0, 10, 20), *FlatImage(1, 5)));
    EXPECT_TRUE(RenderImage3D_Image::IsUsable(QRect(0, 0, 1, 1), *FlatImage(2, 2)));
}

TEST(RenderImage3D_Image, LegendLinesShowContrastZoomAnglesAndTheCursor)
{
    TestCommandHost commands;
    PeakRun run;
    RenderImage3D_Image image(run, QRect(0, 0, 10, 20), FlatImage(11, 21), 0);
    RenderImage3D scene(nullptr);
    // The legend shows the turn within half a circle: 200 - 360 = -160. The zoom of 1.5 below is
    // shown as 150%.
    scene.SetViewAngles(200.0f, 30.0f);
    scene.SetZoom(Point3D(1.5f, 1.5f, 1.5f));
    std::vector<std::string> left, right;
    image.GetLegendLines(scene, left, right);
    // contrast = the pane's common range x the run's y scale / the run's range.
    EXPECT_EQ(left, (std::vector<std::string>{
                        "contrast " + std::string(NNumberStr(50.0, 2, 3).GetText()) + "%",
                        "zoom " + std::string(NNumberStr(150.0, 2, 3).GetText()) + "%",
                        "rot -160\xB0", "up 30\xB0"}));
    // No mouse position has been set yet. The lines are listed from the bottom up, so the heading
    // comes last.
    EXPECT_EQ(right, (std::vector<std::string>{"outside", "mouse"}));

    // The cursor lines, the third at the bottom; UTF-8 becomes Latin-1.
    (void)image.SetMousePosition(QPoint(4, 7));
    // The same vectors are passed again, and exact equality shows that old lines are replaced, not
    // added to.
    image.GetLegendLines(scene, left, right);
    EXPECT_EQ(right, (std::vector<std::string>{"I\xE9", "y 7", "x 4", "mouse"}));

    run.coordinates = false;
    image.GetLegendLines(scene, left, right);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(right.empty());
}

TEST(RenderImage3D, GlyphCodesAreLatin1WithQuestionMarksBeyond)
{
    // One question mark stands for a whole character, not for a byte: the three bytes of the euro
    // sign and the four of the emoji give one each, while the two-byte characters become B0 and
    // E9.
    EXPECT_EQ(RenderImage3D::ToGlyphCodes(NString("a\xC2\xB0 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z")),
              "a\xB0 \xE9??z");
    EXPECT_EQ(RenderImage3D::ToGlyphCodes(NString("\xC3")), "?"); // cut sequence
}

TEST(RenderImage3D_Image, FocusesOnTheOneSelectedPeak)
{
    TestCommandHost commands;
    PeakRun run;
    run.gel = MakeGel("focus");
    auto* a = MakeIsotope(14, 10, 2);
    auto* b = MakeIsotope(30, 30, 2);
    NDynamicArray<BaseSpot*> spots;
    spots.Add(a);
    spots.Add(b);
    run.gel->AddSpots(nullptr, spots, false, false);
    RenderImage3D_Image image(run, QRect(10, 0, 49, 39), FlatImage(40, 40), 0);
    RenderImage3D scene(nullptr);
    const Point3D centre = image.view.focus;
    // Without a selection the focus has to stay where it was.
    image.FocusOnSelectedPeaks(scene); // none selected
    EXPECT_EQ(image.view.focus, centre);

    run.selected.insert(OverlayOf(b));
    // With a single selected peak there is nothing to choose between, so a scene without a surface
    // to pick from is enough.
    image.FocusOnSelectedPeaks(scene);
    const Point3D at = image.RunToPoint3D(QPoint(30, 30));
    EXPECT_EQ(image.view.focus, Point3D(at.x, 0.0f, at.z));
}
