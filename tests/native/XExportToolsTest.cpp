#include "native/XOffscreenRender.h"

#include "base/NDynamicArray.h"
#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"
#include "view/ImagePaneExport.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include "ImageTools.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Exports a fixed scene through the image writers and reads the files back with outside tools:
// file(1), ImageMagick's identify and convert, and libtiff's tiffinfo.
namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

/// 64 x 48 on white: a red square top left and a green one bottom right (any flip or channel
/// swap shows), a one-pixel rectangle, an even-odd pentagram, a figure XOR-drawn twice and a
/// half-transparent red pixmap.
class Scene : public NView
{
public:
    Scene() : NView(nullptr, QPoint(kWidth, kHeight)) {}

    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }

    void Draw(QDrawContext& context, const QRect& rect) override
    {
        context.FillRectRGB(rect, QColor(255, 255, 255));
        context.FillRectRGB(QRect(0, 0, 3, 3), QColor(255, 0, 0));
        context.FillRectRGB(QRect(60, 44, 63, 47), QColor(0, 255, 0));
        context.SetPenRGB(QColor(0, 0, 0), 1);
        context.DrawRectangle(QRect(5, 7, 5, 7));
        const QPoint star[] = {QPoint(20, 2), QPoint(31, 35), QPoint(3, 14), QPoint(37, 14),
                               QPoint(9, 35)};
        context.FillPolygonRGB(star, 5, QColor(0, 0, 200), QColor(0, 0, 0), 1);
        for (int i = 0; i < 2; ++i)
            context.FillRectRop(QPoint(40, 5), QPoint(55, 15), QColor(0, 255, 255),
                                QDrawContext::kModeXor);
        QPixmap pixmap;
        if (pixmap.Create(2, 2, 2))
        {
            for (int y = 0; y < 2; ++y)
                pixmap.GetRow(y)[0] = pixmap.GetRow(y)[1] = 0xFF0000;
            pixmap.rasterOperation = QPixmap::kAlphaBlend;
            pixmap.alpha = 128;
            context.DrawPixmap(pixmap, QRect(0, 0, 1, 1), 2.0, 2.0, QPoint(50, 30));
        }
    }
};

/// The scene shown as an image pane whose model pixels are scale times its screen pixels.
class ScenePane : public Scene, public ImagePaneExport
{
public:
    ScenePane(double scale, bool hasImage) : m_scale(scale), m_hasImage(hasImage) {}

    QRect ViewToModelRect(const QRect& rect) const override
    {
        const QPoint size = rect.GetSize();
        const int left = int(rect.left * m_scale);
        const int top = int(rect.top * m_scale);
        return QRect(left, top, left + int(size.x * m_scale) - 1, top + int(size.y * m_scale) - 1);
    }
    bool GetImagePixelSize(float& width, float& height) const override
    {
        width = 50;
        height = 25;
        return m_hasImage;
    }

private:
    double m_scale;
    bool m_hasImage;
};

struct Probe
{
    int x;
    int y;
    std::uint32_t rgb;
};

// Worked out by hand from the scene: inclusive edges of the squares, the single pixel, the
// pentagram's arm, outline and unfilled centre, the area XORed twice, and red at alpha 128 over
// white, (255 x 128 + 255 x 127 + 127) / 255 = 255 and (255 x 127 + 127) / 255 = 127.
const Probe kProbes[] = {
    {0, 0, 0xFF0000},   {3, 3, 0xFF0000},   {4, 3, 0xFFFFFF},   {63, 47, 0x00FF00},
    {60, 44, 0x00FF00}, {59, 44, 0xFFFFFF}, {5, 7, 0x000000},   {6, 7, 0xFFFFFF},
    {5, 6, 0xFFFFFF},   {20, 6, 0x0000C8},  {8, 15, 0x0000C8},  {20, 20, 0xFFFFFF},
    {20, 2, 0x000000},  {40, 5, 0xFFFFFF},  {55, 15, 0xFFFFFF}, {50, 30, 0xFF7F7F},
    {53, 33, 0xFF7F7F}, {54, 33, 0xFFFFFF},
};

class XExportTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"file", "identify", "convert", "tiffinfo"})
        {
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
    }

    /// Puts view at the root of a tree, as a root pane holds it.
    static void Show(Scene& view)
    {
        view.SetRootPane(nullptr, QRect(0, 0, kWidth - 1, kHeight - 1));
        view.ChangeState(NVisualObject::kVisibleNotSelected);
    }

    /// The file's pixels as convert reads them, checked against the rendered view and the
    /// hand-worked probes.
    static void ExpectPixels(const std::string& path, NBaseView& view)
    {
        const std::map<std::pair<int, int>, std::uint32_t> pixels = PixelsByConvert(path);
        ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
        for (const Probe& p : kProbes)
            EXPECT_EQ(pixels.at({p.x, p.y}), p.rgb) << "probe " << p.x << "," << p.y;
        XPixelBuffer rendered;
        RenderViewInto(rendered, view, QRect(0, 0, kWidth - 1, kHeight - 1));
        int differing = 0;
        for (const auto& [at, rgb] : pixels)
            differing += rgb != rendered.Get(at.first, at.second) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }

    TempFolder folder;
};

struct FormatCase
{
    const char* name;
    bool (*exporter)(const char*, NBaseView&, const QRect&);
    std::vector<std::string> fileSays;
};

TEST_F(XExportTools, EachFormatReadsBackWithTheSceneSizeAndPixels)
{
    Scene scene;
    Show(scene);
    const FormatCase cases[] = {
        {"scene.bmp", &ExportViewAsBMP, {"PC bitmap", "64 x 48 x 24"}},
        {"scene.png", &ExportViewAsPNG, {"PNG image data, 64 x 48, 8-bit/color RGB"}},
        {"scene.tif", &ExportViewAsTIFF, {"TIFF image data, big-endian"}},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        ASSERT_TRUE(c.exporter(path.c_str(), scene, kEmptyRect));
        const std::string type = RunTool("file -b " + Quoted(path));
        for (const std::string& text : c.fileSays)
            EXPECT_NE(type.find(text), std::string::npos) << type;
        EXPECT_EQ(RunTool("identify -format '%w %h' " + Quoted(path) + " 2>&1"), "64 48");
        ExpectPixels(path, scene);
    }
    const std::string info = RunTool("tiffinfo " + Quoted(folder / "scene.tif") + " 2>&1");
    EXPECT_NE(info.find("Image Width: 64 Image Length: 48"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 2, 2 pixels/cm"), std::string::npos) << info;
}

TEST_F(XExportTools, AreaOfTheSceneExportsFromItsTopLeftCorner)
{
    Scene scene;
    Show(scene);
    const std::string path = folder / "part.png";
    ASSERT_TRUE(ExportViewAsPNG(path.c_str(), scene, QRect(50, 30, 63, 47)));
    EXPECT_EQ(RunTool("identify -format '%w %h' " + Quoted(path) + " 2>&1"), "14 18");
    const std::map<std::pair<int, int>, std::uint32_t> pixels = PixelsByConvert(path);
    EXPECT_EQ(pixels.at({0, 0}), 0xFF7F7Fu);
    EXPECT_EQ(pixels.at({4, 3}), 0xFFFFFFu);
    EXPECT_EQ(pixels.at({13, 17}), 0x00FF00u);
}

struct PaneCase
{
    const char* name;
    double modelPerScreen;
    bool hasImage;
    const char* resolution;
};

// 50 x 25 micrometre image pixels, two of them per screen pixel: 100 x 50 micrometres, so
// 10000 / 100 = 100 and 10000 / 50 = 200 pixels per centimetre. A magnified pane (half an
// image pixel per screen pixel) has factor 0 and takes the writer's default, as does a pane
// without an image.
class XExportToolsPane : public XExportTools, public ::testing::WithParamInterface<PaneCase>
{
};

TEST_P(XExportToolsPane, ImagePaneGoesToAPaletteTiffWithItsPixelSize)
{
    ScenePane pane(GetParam().modelPerScreen, GetParam().hasImage);
    Show(pane);
    const std::string path = folder / "pane.tif";
    ASSERT_TRUE(ExportViewAsTIFF(path.c_str(), pane, kEmptyRect));
    const std::string info = RunTool("tiffinfo " + Quoted(path) + " 2>&1");
    EXPECT_NE(info.find("Image Width: 64 Image Length: 48"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: palette color"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
    EXPECT_NE(info.find(GetParam().resolution), std::string::npos) << info;
    EXPECT_EQ(RunTool("identify -format '%w %h' " + Quoted(path) + " 2>&1"), "64 48");
    ExpectPixels(path, pane);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, XExportToolsPane,
    ::testing::Values(PaneCase{"ZoomedOut", 2.0, true, "Resolution: 100, 200 pixels/cm"},
                      PaneCase{"Magnified", 0.5, true, "Resolution: 2, 2 pixels/cm"},
                      PaneCase{"NoImage", 2.0, false, "Resolution: 2, 2 pixels/cm"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
