/*
 * Renders small view trees into pixel buffers and image files and checks pixels, sizes and limits.
 * The fixture builds a root with one child; tests render it whole or in part, or export it and
 * read the file back. Rectangles include their right and bottom edges, so QRect(0, 0, 39, 29) is
 * 40 x 30 pixels. Rendering must leave the views' own rectangles as they were.
 */
#include "native/XOffscreenRender.h"

#include "TestViews.h"
#include "base/NDynamicArray.h"
#include "native/OffScreenContext.h"
#include "native/XImageWriters.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Pixels are packed as red, green, blue from the high byte down, the layout the PNG test rebuilds
// from its bytes.
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kBlack = 0x000000;

/// A tile at the root of its tree: shown as a root pane is, with a list of children (front-most
/// first, not owned).
class RootTile : public Tile
{
public:
    using Tile::Tile;
    // A root has no parent to take its state from, so it computes it as if under a visible and
    // selected one.
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    // Adding a child that is already listed keeps a single entry.
    void AddChild(NVisualObject* child) override { (void)m_children.AddUnique(child); }
    void RemoveChild(NVisualObject* child) override { (void)m_children.Remove(child); }

private:
    NDynamicArray<NVisualObject*> m_children{4};
};

/// A 40 x 30 blue root with a 12 x 10 yellow child whose top-left pixel is at (10, 8).
class OffscreenRender : public ::testing::Test
{
protected:
    OffscreenRender() : root(nullptr, QPoint(40, 30), QColor(0, 0, 255))
    {
        root.SetRootPane(nullptr, QRect(0, 0, 39, 29));
        child = std::make_unique<Tile>(nullptr, QPoint(12, 10), QColor(255, 255, 0));
        child->SetParent(&root);
        child->MoveTo(QPoint(10, 8));
        // The root's state is set first, because the child then derives its own from it.
        root.ChangeState(NVisualObject::kVisibleNotSelected);
        child->UpdateFromParent();
    }
    // The child goes while the root, whose list holds a plain pointer to it, still exists.
    ~OffscreenRender() override { child.reset(); }

    RootTile root;
    std::unique_ptr<Tile> child;
};

TEST_F(OffscreenRender, WholeViewRendersTheSamePixelsEveryTimeAndViewsGoBack)
{
    const QRect rootRect = root.GetRect();
    const QRect childRect = child->GetRect();
    const QRect childBounds = child->GetBounds();

    XPixelBuffer first;
    RenderViewInto(first, root, QRect(0, 0, 39, 29));
    ASSERT_EQ(first.GetWidth(), 40);
    ASSERT_EQ(first.GetHeight(), 30);
    struct Probe
    {
        int x, y;
        std::uint32_t pixel;
    };
    // Tiles have a black border one pixel wide. The child covers x 10 to 21 and y 8 to 17 (10 + 12
    // - 1 and 8 + 10 - 1), so (21, 17) is its border and (22, 17) is root again.
    for (const Probe& p :
         {Probe{0, 0, kBlack}, Probe{39, 29, kBlack}, Probe{1, 1, kBlue}, Probe{38, 28, kBlue},
          Probe{10, 8, kBlack}, Probe{21, 17, kBlack}, Probe{11, 9, kYellow},
          Probe{20, 16, kYellow}, Probe{22, 17, kBlue}, Probe{21, 18, kBlue}, Probe{9, 8, kBlue}})
        EXPECT_EQ(first.Get(p.x, p.y), p.pixel) << p.x << "," << p.y;

    XPixelBuffer second;
    RenderViewInto(second, root, QRect(0, 0, 39, 29));
    EXPECT_EQ(first.GetPixels(), second.GetPixels());

    EXPECT_EQ(root.GetRect(), rootRect);
    EXPECT_EQ(child->GetRect(), childRect);
    EXPECT_EQ(child->GetBounds(), childBounds);
    // No render target may stay current once rendering is over.
    EXPECT_EQ(XOffscreenTarget::GetCurrent(), nullptr);
}

TEST_F(OffscreenRender, AreaTopLeftLandsOnTheTargetOrigin)
{
    XPixelBuffer whole;
    RenderViewInto(whole, root, QRect(0, 0, 39, 29));
    XPixelBuffer part;
    // The area is 24 - 5 + 1 = 20 wide and 19 - 4 + 1 = 16 high, and its pixel (5, 4) becomes (0,
    // 0) of the target.
    RenderViewInto(part, root, QRect(5, 4, 24, 19));
    ASSERT_EQ(part.GetWidth(), 20);
    ASSERT_EQ(part.GetHeight(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(part.Get(x, y), whole.Get(x + 5, y + 4)) << x << "," << y;

    // A child rendered on its own starts at its own top-left pixel.
    XPixelBuffer alone;
    // The area is in the child's own coordinates, although the child sits at (10, 8) in its
    // parent.
    RenderViewInto(alone, *child, QRect(0, 0, 11, 9));
    EXPECT_EQ(alone.Get(0, 0), kBlack);
    EXPECT_EQ(alone.Get(1, 1), kYellow);
    EXPECT_EQ(alone.Get(11, 9), kBlack);
    EXPECT_EQ(child->GetRect(), QRect(10, 8, 21, 17));
}

TEST_F(OffscreenRender, ExportedPngReadsBackWithTheRenderedPixels)
{
    TempFolder folder;
    const std::string path = folder / "view.png";
    // An empty rectangle asks for the whole view.
    ASSERT_TRUE(ExportViewAsPNG(path.c_str(), root, kEmptyRect));
    XPixelBuffer rendered;
    RenderViewInto(rendered, root, QRect(0, 0, 39, 29));

    png_image image{};
    // libpng's simplified API needs the structure zeroed and the version set before reading
    // begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set before PNG_IMAGE_SIZE is used, since the buffer size depends on the format: three bytes
    // a pixel here.
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 30u);
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back((std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) |
                         rgb[i + 2]);
    EXPECT_EQ(pixels, rendered.GetPixels());
}

TEST_F(OffscreenRender, EachFormatWritesAFileOfTheViewSize)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        bool (*exporter)(const char*, NBaseView&, const QRect&);
        // A std::string, because the TIFF signature contains a null byte and needs its length of 4
        // given explicitly.
        std::string magic;
    };
    for (const Case& c :
         {Case{"view.bmp", &ExportViewAsBMP, "BM"}, Case{"view.png", &ExportViewAsPNG, "\x89PNG"},
          Case{"view.tif", &ExportViewAsTIFF, std::string("MM\0*", 4)}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        // Clipping to the view turns the request into (0, 0) to (19, 14), which is 20 x 15 pixels.
        ASSERT_TRUE(c.exporter(path.c_str(), root, QRect(-5, -5, 19, 14)));
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
    }
    // 20 x 15 pixels of 3 bytes, rows padded to 4 bytes, after 54 header bytes.
    EXPECT_EQ(std::filesystem::file_size(folder / "view.bmp"), 54u + 60u * 15u);
}

TEST_F(OffscreenRender, ExportOverTheRenderLimitWritesNothing)
{
    TempFolder folder;
    const std::string path = folder / "big.bmp";
    // 4000 x 4000 is exactly 16,000,000 pixels, the first count that is refused.
    Tile big(nullptr, QPoint(4000, 4000), QColor(0, 0, 0));
    EXPECT_FALSE(ExportViewAsBMP(path.c_str(), big, kEmptyRect));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ExportArea, LimitsCountPixelsOfInclusiveRectanglesIn64Bits)
{
    struct Case
    {
        const char* name;
        QRect area;
        bool renderable;
        bool small;
    };
    // Both limits are exclusive: 999 x 1001 = 999,999 is small and 1000 x 1000 is not. The last
    // case has 64,001 x 64,001 = 4,096,128,001 pixels, which would turn negative in a signed
    // 32-bit count and pass as small.
    for (const Case& c : {
             Case{"empty", kEmptyRect, true, true},
             Case{"999,999 pixels", QRect(0, 0, 998, 1000), true, true},
             Case{"1,000,000 pixels", QRect(0, 0, 999, 999), true, false},
             Case{"15,999,999 pixels", QRect(10, 0, 10, 15999998), true, false},
             Case{"16,000,000 pixels", QRect(-2000, -2000, 1999, 1999), false, false},
             Case{"beyond 32 bits", QRect(-32000, -32000, 32000, 32000), false, false},
         })
    {
        SCOPED_TRACE(c.name);
        QRect area;
        // Without a view there is nothing to clip to, so the area comes back as requested, even
        // when it is refused.
        EXPECT_EQ(GetExportArea(nullptr, c.area, area), c.renderable);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(IsSmallImage(c.area), c.small);
    }
}

TEST_F(OffscreenRender, ExportAreaIsTheViewClippedByTheRequest)
{
    QRect area;
    EXPECT_TRUE(GetExportArea(&root, kEmptyRect, area));
    EXPECT_EQ(area, QRect(0, 0, 39, 29));
    // The request reaches beyond the view at the top and right, so y = -5 becomes 0 and x = 60
    // becomes 39.
    EXPECT_TRUE(GetExportArea(&root, QRect(30, -5, 60, 10), area));
    EXPECT_EQ(area, QRect(30, 0, 39, 10));
}
} // namespace
