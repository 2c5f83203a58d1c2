/*
 * Checks how panes convert between image (model) and view coordinates, and how a pixmap pane sizes
 * and paints itself. Table-driven cases run the six mappings of a WarpZoomPane with and without a
 * mirroring warp, and WarpZoomMapping is then held to the same warp at a zoom, origin and offset
 * of its own. The drawing tests paint into an XPixelBuffer through an XBufferDrawContext and
 * compare it pixel by pixel with the pane's pixmap, taking UnzoomPoint as the rule for which
 * source pixel belongs where.
 */
#include "display/PixmapPane.h"
#include "display/WarpZoomPane.h"
#include "LinearWarp.h"
#include "TestPalette.h"

#include "native/QGrayPixmap.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// The six mappings of a view, each with its input.
struct MappingCase
{
    const char* name;
    ZoomScale zoom;
    bool warped;
    QRect modelRect;
    QPoint modelPoint;
    QRect viewRect;
    QPoint viewPoint;
    // Expected, in the order of the six mappings.
    QRect toViewRect;
    QPoint toViewPoint;
    // A rect maps its corners to the middle of their pixel blocks, while an area covers the blocks
    // whole. At zoom 2, pixels 0 to 1 give 1 to 3 as a rect but 0 to 3 as an area.
    QRect toViewArea;
    QRect toModelRect;
    // View -1 at zoom 2 is expected at model 0: the -0.5 is not floored to -1.
    QPoint toModelPoint;
    QRect toModelArea;
};

class PaneMapping : public ::testing::TestWithParam<MappingCase>
{
};

/// Reference x = 100 - image x (corners turn over), y = image y + 5.
std::unique_ptr<WarpingManager> MirrorWarp()
{
    // Factor and offset for x, then for y: image (10, 0) gives (90, 5).
    return std::make_unique<LinearWarp>(-1, 100, 1, 5, QRect(0, 0, 99, 99));
}
} // namespace

TEST_P(PaneMapping, MapsThroughWarpAndZoom)
{
    const MappingCase& c = GetParam();
    WarpZoomPane pane(nullptr);
    pane.SetZoom(c.zoom);
    if (c.warped)
        pane.SetWarp(MirrorWarp(), nullptr);
    // Called through the base class, so the cases cover what a caller holding only an NBaseView
    // gets.
    const NBaseView& view = pane;
    EXPECT_EQ(view.ModelToViewRect(c.modelRect), c.toViewRect);
    EXPECT_EQ(view.ModelToViewPoint(c.modelPoint), c.toViewPoint);
    EXPECT_EQ(view.ModelToViewArea(c.modelRect), c.toViewArea);
    EXPECT_EQ(view.ViewToModelRect(c.viewRect), c.toModelRect);
    EXPECT_EQ(view.ViewToModelPoint(c.viewPoint), c.toModelPoint);
    EXPECT_EQ(view.ViewToModelArea(c.viewRect), c.toModelArea);
}

// The last argument turns each case name into a test name, so names must be unique and hold only
// letters, digits and underscores, hence At1_5.
INSTANTIATE_TEST_SUITE_P(
    Panes, PaneMapping,
    ::testing::Values(
        MappingCase{"NoWarpAt1_5", {1.5f, 1.5f}, false, {0, 0, 1, 1}, {1, 0}, {0, 0, 3, 3},
                    {2, 5}, {1, 1, 2, 2}, {2, 1}, {0, 0, 2, 2}, {0, 0, 2, 2}, {1, 3},
                    {0, 0, 2, 2}},
        MappingCase{"NoWarpAt2", {2.0f, 2.0f}, false, {0, 0, 1, 1}, {3, 3}, {0, 0, 3, 3},
                    {-1, -1}, {1, 1, 3, 3}, {7, 7}, {0, 0, 3, 3}, {0, 0, 1, 1}, {0, 0},
                    {0, 0, 1, 1}},
        // Warped corners: x 10 -> 90, 20 -> 80; the box is taken whatever the order.
        MappingCase{"MirrorWarpAt1", {1.0f, 1.0f}, true, {10, 0, 20, 4}, {10, 0}, {80, 5, 90, 9},
                    {80, 5}, {80, 5, 90, 9}, {90, 5}, {80, 5, 90, 9}, {10, 0, 20, 4}, {20, 0},
                    {10, 0, 20, 4}},
        MappingCase{"MirrorWarpAt2", {2.0f, 2.0f}, true, {10, 0, 20, 4}, {10, 0},
                    {160, 10, 181, 19}, {161, 11}, {161, 11, 181, 19}, {181, 11}, {160, 10, 181, 19},
                    {10, 0, 20, 4}, {20, 0}, {10, 0, 20, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WarpZoomPane, WithoutWarpRectanglesPassUnchanged)
{
    WarpZoomPane pane(nullptr);
    // Right and bottom lie before left and top. Putting the corners in order would turn this into
    // the box 2 to 5, so equality proves that nothing was reordered.
    const QRect empty(5, 5, 2, 2);
    EXPECT_EQ(pane.WarpRect(empty), empty);
    EXPECT_EQ(pane.UnwarpRect(empty), empty);
    pane.SetWarp(MirrorWarp(), nullptr);
    pane.ClearWarp();
    EXPECT_EQ(pane.WarpRect(QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
}

TEST(WarpZoomMapping, ReproducesThePaneAtAnotherZoomWithOriginAndOffset)
{
    WarpZoomPane pane(nullptr);
    pane.SetWarp(MirrorWarp(), nullptr);
    // The origin is subtracted before the zoom and the offset added after it; the zoom is the
    // mapping's own, as the pane's is never set here.
    const WarpZoomMapping mapping(pane, ZoomScale{2.0f, 2.0f}, QPoint(70, 5), QPoint(100, 50));
    // Image (10, 0) is warped (90, 5), less the origin (20, 0), centre at zoom 2 (41, 1).
    EXPECT_EQ(mapping.ModelToViewPoint(QPoint(10, 0)), QPoint(141, 51));
    EXPECT_EQ(mapping.ViewToModelPoint(QPoint(141, 51)), QPoint(10, 0));
    // Image x 10 to 20 is warped to 80 to 90, less 70 is 10 to 20, covers 20 to 41 at zoom 2 and
    // ends at 120 to 141.
    EXPECT_EQ(mapping.ModelToViewArea(QRect(10, 0, 20, 4)), QRect(120, 50, 141, 59));
    EXPECT_EQ(mapping.ViewToModelArea(QRect(120, 50, 141, 59)), QRect(10, 0, 20, 4));
    EXPECT_EQ(mapping.ModelToViewRect(QRect(10, 0, 20, 4)), QRect(121, 51, 141, 59));
    EXPECT_EQ(mapping.GetSize(), QPoint(0, 0));
}

TEST(PixmapPane, SizeFollowsZoomOnlyWhenItChanges)
{
    PixmapPane pane(nullptr);
    pane.SetBlankImage(QPoint(5, 3));
    pane.SetZoom(ZoomScale{1.5f, 0.5f});
    EXPECT_EQ(pane.GetSize(), QPoint(8, 2)); // 7.5 and 1.5 round away from zero
    // A size set by hand has to survive a SetZoom that repeats the current factors; recomputing it
    // would bring back 8 x 2.
    pane.SetSize(QPoint(40, 40));
    pane.SetZoom(ZoomScale{1.5f, 0.5f});
    EXPECT_EQ(pane.GetSize(), QPoint(40, 40));
}

TEST(PixmapPane, KeepsItsPixmapWhenAnImageCannotBeRendered)
{
    PixmapPane pane(nullptr);
    pane.SetBlankImage(QPoint(4, 2));
    // Never allocated, so there is nothing to render: SetImage must report failure and leave the
    // blank 4 x 2 pixmap in place.
    const NImage<std::uint16_t> empty;
    EXPECT_FALSE(pane.SetImage(empty, MappingImageToPixmap(0, 100)));
    EXPECT_EQ(pane.GetPixmapSize(), QPoint(4, 2));
}

TEST(PixmapPane, DrawsBackgroundWithoutPixmap)
{
    PixmapPane pane(nullptr);
    pane.SetSize(QPoint(6, 4));
    pane.SetBounds(QRect(0, 0, 5, 3));
    // Filled beforehand so that a pixel the pane leaves out keeps this value and fails the
    // comparison.
    XPixelBuffer buffer(6, 4, 0x123456);
    XBufferDrawContext context(buffer, &pane);
    pane.DrawAll(context, nullptr);
    const std::uint32_t background = QDrawContext::ColourOf(1);
    // Only the low 24 bits count; the top byte may differ.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(buffer.GetRow(y)[x] & 0xFFFFFF, background) << x << "," << y;
}

namespace
{
/// A 5 x 3 image whose pixels all have different levels, shown by a pane at zoom.
void ShowLevels(PixmapPane& pane, const ZoomScale& zoom)
{
    const TestPalette palette;
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(5, 3), 0, false));
    // Levels run from 4000 to 15 * 4000 = 60000, which fits 16 bits and stays inside the 0 to
    // 65535 range mapped below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image[y][x] = std::uint16_t((y * 5 + x + 1) * 4000);
    ASSERT_TRUE(pane.SetImage(image, MappingImageToPixmap(0, 65535)));
    // The zoom follows the image because the size is computed from both; the bounds then take that
    // size, less one as their edges are inclusive.
    pane.SetZoom(zoom);
    const QPoint size = pane.GetSize();
    pane.SetBounds(QRect(0, 0, size.x - 1, size.y - 1));
}

/// Every pixel of area shows the pixmap pixel that UnzoomPoint assigns to it.
void ExpectBlocks(const PixmapPane& pane, const XPixelBuffer& buffer, const QRect& area)
{
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
        {
            const QPoint source = UnzoomPoint(QPoint(x, y), pane.GetZoom());
            ASSERT_EQ(buffer.GetRow(y)[x] & 0xFFFFFF,
                      pane.GetPixmap()->GetRow(source.y)[source.x] & 0xFFFFFF)
                << x << "," << y;
        }
}
} // namespace

TEST(PixmapPane, DrawsEachViewPixelFromThePixelItUnzoomsTo)
{
    // At 1.5 five columns fill eight view columns, so the blocks cannot all be equally wide. The
    // last pair has unequal factors, which would reveal swapped axes.
    for (const ZoomScale zoom : {ZoomScale{1.5f, 1.5f}, ZoomScale{2.0f, 2.0f},
                                 ZoomScale{1.5f, 2.0f}})
    {
        SCOPED_TRACE(std::to_string(zoom.x) + " x " + std::to_string(zoom.y));
        PixmapPane pane(nullptr);
        ShowLevels(pane, zoom);
        const QPoint size = pane.GetSize();
        XPixelBuffer buffer(size.x, size.y, 0);
        XBufferDrawContext context(buffer, &pane);
        QRect drawn;
        pane.DrawAll(context, &drawn);
        // The reported rectangle is the whole 5 x 3 pixmap, zoomed outwards to full blocks.
        EXPECT_EQ(drawn, ZoomRectOuter(QRect(0, 0, 4, 2), zoom));
        ExpectBlocks(pane, buffer, QRect(0, 0, size.x - 1, size.y - 1));
    }
}

TEST(PixmapPane, RepaintsAPartAtAFractionalZoomUnderAClipThatItRestores)
{
    PixmapPane pane(nullptr);
    ShowLevels(pane, ZoomScale{1.5f, 1.5f});
    const QPoint size = pane.GetSize(); // 8 x 5
    XPixelBuffer buffer(size.x, size.y, 0xABCDEF);
    XBufferDrawContext context(buffer, &pane);
    // Inclusive edges: columns 3 to 5 and rows 1 to 2. Blocks at 1.5 need not end at these edges,
    // so the clip has to cut them.
    const QRect part(3, 1, 5, 2);
    pane.DrawPixmapIn(context, part, false, nullptr);
    EXPECT_EQ(context.GetClip(), QRect(0, 0, size.x - 1, size.y - 1));
    ExpectBlocks(pane, buffer, part);
    // Outside the part the fill colour must survive, which shows that no block spilled over.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            if (!part.Contains(QPoint(x, y)))
            {
                ASSERT_EQ(buffer.GetRow(y)[x] & 0xFFFFFF, 0xABCDEFu) << x << "," << y;
            }
        }
}
