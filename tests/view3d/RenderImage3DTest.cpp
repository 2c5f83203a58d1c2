/*
 * Draws small height fields through real OpenGL on EGL surfaces and checks the results: pixels
 * read back, points picked, matrices, display list counts and the handling of OpenGL errors. The
 * fixture builds one 400 x 300 scene that owns one peak image. Its tests make the scene current or
 * draw a frame, then read the current context, so the last scene drawn decides which surface is
 * read. OpenGL counts rows from the bottom and the pane from the top, hence the flips by 299.
 * Tables, colours and text height are shared by the process, so tests put them back.
 */
#include "view3d/RenderImage3D.h"

#include "EglSurface.h"
#include "SceneFixture.h"
#include "ShellRun.h"
#include "TestOutput.h"
#include "MessageRecorder.h"
#include "base/NException.h"
#include "native/TextRaster.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "numeric/DisplayColorTables.h"
#include "ui/DesktopText.h"
#include "view/GlobalColorTable.h"
#include "view3d/Image3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace
{
/// Palette 0 with entry m = (m, 255 - m, 40); the old tables are put back.
class SceneTest : public ::testing::Test
{
protected:
    SceneTest() : surface(400, 300), scene(&surface)
    {
        DisplayColorTables& tables = DisplayColorTables::Get();
        // Copies the tables by value, because SetTables below replaces them and the destructor has
        // to hand the old ones back.
        for (int i = 0; i < tables.GetCount(); ++i)
            m_saved.push_back(*tables.GetTable(i));
        DisplayColorTables::Table table{};
        // Red rises while green falls, from (0, 255, 40) to (255, 0, 40), so no two levels share a
        // colour and a wrong level shows up in a pixel.
        for (int m = 0; m < 256; ++m)
            table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m), 40, 0};
        tables.SetTables({table});
        m_savedGlyphs = QGlyphRaster::Install(&glyphs);
        m_savedColour = GlobalColorTable::Get(4);
        // Magenta has blue 255 while every palette entry has blue 40, so an outline pixel cannot
        // be mistaken for a palette colour of the surface.
        GlobalColorTable::Set(4, QColor(255, 0, 255));

        run.gel = GelWithCharge();
        scene.viewport = QRect(0, 0, 399, 299);
        // Lighting would shade the surface; without it a pixel can be compared directly with the
        // colour the mapping gives.
        scene.SetLights(false);
        auto image = std::make_unique<RenderImage3D_Image>(run, QRect(0, 0, 63, 63), PeakImage(),
                                                           0);
        image->view.width = 400;
        image->view.height = 300;
        // The raw pointer is taken before the move: afterwards the scene owns the image and the
        // local pointer is empty.
        peak = image.get();
        scene.AddImage(std::move(image));
        scene.currentImage = peak;
    }
    ~SceneTest() override
    {
        // This body runs before the members are destroyed, so the old raster is installed again
        // while glyphs still exists.
        DisplayColorTables::Get().SetTables(std::move(m_saved));
        GlobalColorTable::Set(4, m_savedColour);
        (void)QGlyphRaster::Install(m_savedGlyphs);
    }

    /// The colour at a pane pixel (y down).
    std::array<int, 3> PixelAt(int x, int y)
    {
        unsigned char rgb[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Pane row 0 is OpenGL row 299 and pane row 299 is OpenGL row 0. The read comes from
        // whichever surface is current.
        glReadPixels(x, 299 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    /// Where a model point of the height field (row 0 at z = 0) lies in the pane (y down).
    QPoint Project(const Point3D& p)
    {
        // Apply loads the view's matrices and viewport, which are then read back, so the
        // projection is the one used for drawing. It changes the current OpenGL state.
        peak->view.Apply(scene);
        double model[16], projection[16];
        int viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        double wx = 0, wy = 0, wz = 0;
        // The depth goes in as 1 - z, so a point of image row 0 lies at 1 in OpenGL's coordinates
        // and the last row at 0.
        EXPECT_TRUE(gluProject(p.x, p.y, 1.0 - p.z, model, projection, viewport, &wx, &wy, &wz));
        return QPoint(int(std::lround(wx)), 299 - int(std::lround(wy)));
    }

    // The order of these members matters, since they are destroyed in reverse: the scene holds a
    // pointer to the surface and its image reads the run, so both must be declared before the
    // scene.
    TextRaster glyphs;
    TestCommandHost commands;
    FakeRun run;
    EglSurface surface;
    RenderImage3D scene;
    // Owned by the scene, and valid as long as the scene keeps the image.
    RenderImage3D_Image* peak = nullptr;

private:
    std::vector<DisplayColorTables::Table> m_saved;
    QColor m_savedColour;
    QGlyphRaster* m_savedGlyphs = nullptr;
};

TEST_F(SceneTest, DrawsTheSurfaceOverTheThemeBackgroundAndPicksItsPoints)
{
    ASSERT_TRUE(scene.MakeCurrent());
    EXPECT_TRUE(RenderImage3D::HasAlpha());
    scene.SetShowAxes(false); // the vertical axis runs through the apex
    scene.Frame();
    EXPECT_EQ(surface.swaps, 1);
    // The corner lies outside the surface, so it shows the background alone.
    EXPECT_EQ(PixelAt(2, 2), (std::array<int, 3>{146, 178, 226}));

    // With SPX_DUMP_3D set to a file path, the frame is also written there as a binary PPM, for
    // looking at by eye.
    if (const char* dump = std::getenv("SPX_DUMP_3D"))
    {
        std::vector<unsigned char> rgb(400 * 300 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 400, 300, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        FILE* f = std::fopen(dump, "wb");
        std::fprintf(f, "P6 400 300 255\n");
        // PPM stores the top row first, so the rows go out from OpenGL row 299 down to 0, each 400
        // x 3 = 1200 bytes.
        for (int y = 299; y >= 0; --y)
            std::fwrite(&rgb[std::size_t(y) * 1200], 1, 1200, f);
        std::fclose(f);
    }
    const Point3D apex = peak->RunToPoint3D(QPoint(32, 32));
    EXPECT_FLOAT_EQ(apex.y, 1.0f);
    const QPoint pixel = Project(apex);
    // The mapping packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Each channel
    // may differ by 2 from the drawn pixel.
    const std::uint32_t expected = peak->mapping.GetDisplayRGB(10000);
    const std::array<int, 3> seen = PixelAt(pixel.x, pixel.y);
    EXPECT_NEAR(seen[0], int(expected >> 16 & 0xFF), 2);
    EXPECT_NEAR(seen[1], int(expected >> 8 & 0xFF), 2);
    EXPECT_NEAR(seen[2], int(expected & 0xFF), 2);

    // The top edge of the middle isotope's box is outlined in the peak's colour.
    const QPoint edge = Project(peak->RunToPoint3D(QPoint(22, 48)));
    // Rounding the projected point can miss a thin line, so the 5 x 5 pixels around it are
    // searched and one hit is enough.
    bool outlined = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            outlined |= PixelAt(edge.x + dx, edge.y + dy) == std::array<int, 3>{255, 0, 255};
    EXPECT_TRUE(outlined) << edge.x << "," << edge.y;

    Point3D picked;
    RenderImage3D_Image* image = nullptr;
    ASSERT_TRUE(scene.PickPoint(pixel, true, image, picked)) << pixel.x << "," << pixel.y;
    EXPECT_EQ(image, peak);
    // Two steps of an 8-bit value, about 0.008 of the model's width. Over 64 run points that is
    // half a point, so the run point below may be off by 1.
    EXPECT_NEAR(picked.x, apex.x, 2.0 / 255);
    EXPECT_NEAR(picked.y, apex.y, 2.0 / 255);
    EXPECT_NEAR(picked.z, apex.z, 2.0 / 255);
    QPoint runPoint;
    ASSERT_TRUE(scene.PickRunPoint(pixel, true, image, runPoint));
    EXPECT_NEAR(runPoint.x, 32, 1);
    EXPECT_NEAR(runPoint.y, 32, 1);
    // A pick on the background reports failure instead of some nearest point.
    EXPECT_FALSE(scene.PickPoint(QPoint(2, 2), true, image, picked));

    // Zoomed to fill the viewport, the top row is surface too (read inside the window).
    scene.SetZoom(Point3D(8.0f, 8.0f, 8.0f));
    EXPECT_TRUE(scene.PickPoint(QPoint(200, 0), true, image, picked));
}

TEST_F(SceneTest, TheLegendWritesTheRunsNameInTheTopLeftCorner)
{
    ASSERT_TRUE(scene.MakeCurrent());
    ASSERT_NE(scene.fontBase, 0u);
    EXPECT_GT(RenderImage3D::GetGlyphWidth("mouse"), RenderImage3D::GetGlyphWidth("m"));
    scene.Frame();
    // "peak" at (5, 15) pixels, in grey 0.4 (the surface has no focus).
    int grey = 0;
    for (int y = 2; y < 20; ++y)
        for (int x = 3; x < 40; ++x)
            grey += PixelAt(x, y) == std::array<int, 3>{102, 102, 102};
    // Grey 0.4 is 0.4 x 255 = 102 in each channel. Only a minimum number of exact matches is
    // asked, so the shapes of the glyphs may vary.
    EXPECT_GT(grey, 10);

    // Without coordinates the legend's two columns are empty, while the name stays. With the focus
    // the text turns from grey 0.4 to 0.2, that is from 102 to 51, so no pixel of 102 may remain
    // anywhere.
    run.coordinates = false;
    surface.focus = true;
    scene.Frame();
    grey = 0;
    int dark = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
        {
            grey += PixelAt(x, y) == std::array<int, 3>{102, 102, 102};
            dark += PixelAt(x, y) == std::array<int, 3>{51, 51, 51};
        }
    EXPECT_EQ(grey, 0);
    EXPECT_GT(dark, 10);
}

// The legend's text is as tall as the desktop's table text, and its lines move apart for it.
TEST_F(SceneTest, LegendTextFollowsTheDesktopTextHeight)
{
    // The height is a setting of the whole process, so it is kept here and set again at the end.
    const int saved = GetDesktopTextHeight();
    SetDesktopTextHeight(18);
    ASSERT_TRUE(scene.MakeCurrent());
    EXPECT_EQ(RenderImage3D::GetTextHeight(), 18);
    // The axes are left out so that the grey rows found below belong to the legend.
    scene.SetShowAxes(false);
    scene.Frame();
    const std::array<int, 3> grey{102, 102, 102};
    // Rows of the name (top left) and of the left column (bottom left) that hold text.
    std::vector<int> nameRows;
    std::vector<int> columnRows;
    for (int y = 0; y < 300; ++y)
    {
        bool text = false;
        // One grey pixel is enough to mark the row, so the scan stops at the first. Columns from
        // 150 on are left out, which keeps to the left side of the pane.
        for (int x = 0; x < 150 && !text; ++x)
            text = PixelAt(x, y) == grey;
        if (text)
            (y < 60 ? nameRows : columnRows).push_back(y);
    }
    ASSERT_FALSE(nameRows.empty());
    // "peak" from the top of its k to the foot of its p.
    EXPECT_GE(nameRows.back() - nameRows.front() + 1, 12);
    int bands = 0;
    // A band starts at the first row and wherever a row does not follow the one before. Rows 230,
    // 231, 232, 240, 241 would give two bands, so lines that touch would count as one and fail the
    // test.
    for (std::size_t i = 0; i < columnRows.size(); ++i)
        bands += i == 0 || columnRows[i] != columnRows[i - 1] + 1;
    EXPECT_EQ(bands, 4) << "contrast, zoom, rot and up on lines of their own";

    SetDesktopTextHeight(0);
    // Made current again before the height is read, as after the first change.
    ASSERT_TRUE(scene.MakeCurrent());
    EXPECT_EQ(RenderImage3D::GetTextHeight(), 13) << "never below the default";
    SetDesktopTextHeight(saved);
}

TEST_F(SceneTest, FocusesOnTheSelectedPeakNearestToThePickedCentre)
{
    ASSERT_TRUE(scene.MakeCurrent());
    scene.Frame();
    RenderImage3D_Image* hit = nullptr;
    QPoint centre(0, 0);
    // The middle of the 400 x 300 pane, picked as a run point. The frame was drawn first, and the
    // distances below are measured from this point.
    ASSERT_TRUE(scene.PickRunPoint(QPoint(200, 150), true, hit, centre));
    // Two selected isotopes of the charge; the one nearer the surface point at the centre wins.
    std::vector<BaseSpot*> isotopes;
    // The spots also hold the charge itself, which is skipped so that its three isotopes remain.
    for (BaseSpot* spot : run.gel->GetSpotsManager()->GetSpots())
        if (spot->GetKind() != BaseSpot::kCharge)
            isotopes.push_back(spot);
    ASSERT_EQ(isotopes.size(), 3u);
    // The squared distance is enough for comparing: an offset of (3, 4) gives 25, and no root is
    // needed.
    const auto distance = [&](const BaseSpot* s)
    {
        const QPoint p = s->GetPosition() - centre;
        return p.x * p.x + p.y * p.y;
    };
    BaseSpot* nearer = isotopes[0];
    BaseSpot* farther = isotopes[2];
    if (distance(farther) < distance(nearer))
        std::swap(nearer, farther);
    // The address of a spot serves as the identity of its overlay, so these pointers must not be
    // used as real overlays.
    run.selected = {reinterpret_cast<const BaseSpotOverlay*>(nearer),
                    reinterpret_cast<const BaseSpotOverlay*>(farther)};
    peak->FocusOnSelectedPeaks(scene);
    const Point3D at = peak->RunToPoint3D(nearer->GetPosition());
    // The focus takes x and z from the peak but stays at height 0, not at the top of the peak.
    EXPECT_EQ(peak->view.focus, Point3D(at.x, 0.0f, at.z));
}

TEST_F(SceneTest, ProjectionIsOrthographicWithNearAtPlusDepth)
{
    ASSERT_TRUE(scene.MakeCurrent());
    scene.UpdateDepthRange();
    // The depth is 10 times the largest zoom factor and at least 1: zoom 1 gives 10, (2, 0.05, 3)
    // gives 30, and 0.001 would give 0.01 and is raised to 1. SetZoom brings it up to date by
    // itself.
    EXPECT_FLOAT_EQ(scene.GetDepth(), 10.0f);
    scene.SetZoom(Point3D(2.0f, 0.05f, 3.0f));
    EXPECT_FLOAT_EQ(scene.GetDepth(), 30.0f);
    scene.SetZoom(Point3D(0.001f, 0.001f, 0.001f));
    EXPECT_FLOAT_EQ(scene.GetDepth(), 1.0f);
    // Back to zoom 1, so that the depth is the 10 used in the expected glOrtho below.
    scene.SetZoom(Point3D(1.0f, 1.0f, 1.0f));

    peak->view.Apply(scene);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // glOrtho(-1, 1, -b, b, 10, -10), then the shift by cos(45)^4 0.75 b and the two turns.
    const double b = 300.0 / 400.0;
    // The shift comes to cos(45)^4 x 0.75 x b = 0.25 x 0.75 x 0.75, about 0.14 downwards.
    const double ce = std::cos(45.0 * M_PI / 180.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near 10 and far -10 the z scale is -2 / (-10 - 10) = +0.1, so depth grows with eye z,
    // against the usual sign.
    glOrtho(-1.0, 1.0, -b, b, 10.0, -10.0);
    glTranslated(0.0, -std::pow(ce, 4) * 0.75 * b, 0.0);
    glRotated(-45.0, 1.0, 0.0, 0.0);
    // The call made last acts first on a point: the turn by 25 about y, then the tilt by -45 about
    // x, then the shift. Swapping the calls gives another matrix.
    glRotated(25.0, 0.0, 1.0, 0.0);
    double expected[16];
    glGetDoublev(GL_PROJECTION_MATRIX, expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6) << i;
}

TEST(SceneCopy, CopiesAFrameTopDownCutToAMultipleOfFour)
{
    TestCommandHost commands;
    FakeRun run;
    // 1001 is not a multiple of 4, so the copy must stop at 1000 columns and leave column 1000
    // alone.
    EglSurface surface(1001, 300);
    RenderImage3D scene(&surface);
    scene.viewport = QRect(0, 0, 1000, 299);
    scene.SetLights(false);
    auto image = std::make_unique<RenderImage3D_Image>(run, QRect(0, 0, 63, 63), PeakImage(), 0);
    image->view.width = 1001;
    image->view.height = 300;
    // Set before the move, after which image.get() would be null.
    scene.currentImage = image.get();
    scene.AddImage(std::move(image));

    // The fill colour marks pixels that the copy did not write; column 1000 must still hold it.
    XPixelBuffer target(1001, 300, 0x123456);
    XBufferDrawContext context(target, nullptr);
    scene.CopyImage(context);
    std::vector<unsigned char> rgb(1001 * 300 * 3);
    // A row has 1001 x 3 = 3003 bytes. With the default alignment of 4 it would be padded to 3004,
    // which would shift the rows and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1001, 300, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            // Target row 0 is the last row read: pixel (2, 0) starts at byte (299 x 1001 + 2) x 3
            // = 897903.
            const unsigned char* p = &rgb[(std::size_t(299 - y) * 1001 + std::size_t(x)) * 3];
            differing += target.Get(x, y) != (std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
        }
    EXPECT_EQ(differing, 0);
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(target.Get(1000, y), 0x123456u) << y;
    EXPECT_NE(target.Get(500, 100), target.Get(2, 2)); // the surface is there

    // Exported, the copy reads back (ImageMagick) as OpenGL drew it.
    XPixelBuffer copy(1000, 300, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1000; ++x)
            copy.GetRow(y)[x] = target.Get(x, y);
    const std::string png = (OutputFolder() / "3d-scene-copy.png").string();
    ASSERT_TRUE(WritePNG(ViewOf(copy), png.c_str()));
    std::string raw;
    ASSERT_EQ(RunShell("/usr/bin/convert '" + png + "' -depth 8 rgb:-", raw), 0);
    // Checked before the comparison, which reads 3000 bytes from each of the 300 rows.
    ASSERT_EQ(raw.size(), std::size_t(1000 * 300 * 3));
    differing = 0;
    // Rows of the file are 3000 bytes apart, those read from OpenGL 3003. Comparing 3000 bytes
    // leaves out the uncopied last pixel.
    for (int y = 0; y < 300; ++y)
        differing += std::memcmp(&raw[std::size_t(y) * 3000],
                                 &rgb[std::size_t(299 - y) * 1001 * 3], 3000) != 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(SceneTest, TwoScenesRenderingInTurnKeepTheirLists)
{
    EglSurface otherSurface(400, 100);
    RenderImage3D other(&otherSurface);
    other.viewport = QRect(0, 0, 399, 99);
    other.SetLights(false);
    auto image = std::make_unique<RenderImage3D_Image>(run, QRect(0, 0, 63, 63), PeakImage(), 0);
    image->view.width = 400;
    image->view.height = 100;
    other.currentImage = image.get();
    other.AddImage(std::move(image));

    // Each scene builds its display lists on its first turn and must find them again on its
    // second, so both counts stay at 1.
    scene.Render();
    other.Render();
    scene.Render();
    other.Render();
    EXPECT_EQ(scene.GetBuildCount(), 1);
    EXPECT_EQ(other.GetBuildCount(), 1);
    EXPECT_EQ(RenderImage3D::GetCurrentScene(), &other);
    // Drawn again because PixelAt and Project work on the current context, which was the other
    // scene's.
    scene.Render();
    EXPECT_EQ(PixelAt(2, 2), (std::array<int, 3>{146, 178, 226}));
    const QPoint pixel = Project(peak->RunToPoint3D(QPoint(32, 32)));
    EXPECT_NE(PixelAt(pixel.x, pixel.y), (std::array<int, 3>{146, 178, 226}));

    // A pick after the other view drew reads this view's own surface.
    other.Render();
    Point3D picked;
    RenderImage3D_Image* hit = nullptr;
    ASSERT_TRUE(scene.PickPoint(pixel, true, hit, picked));
    EXPECT_EQ(hit, peak);
    EXPECT_NEAR(picked.y, 1.0f, 2.0 / 255);
    EXPECT_EQ(scene.GetBuildCount(), 1);
}

TEST_F(SceneTest, AnOpenGLErrorInAFrameIsShownAndAbandonsTheFrame)
{
    MessageRecorder messages;
    ASSERT_TRUE(scene.MakeCurrent());
    scene.Frame();
    // The first frame passes, so this count is the mark for showing that the failed frame is not
    // swapped.
    const int swaps = surface.swaps;
    // OpenGL keeps the error flag until it is asked for, so the next frame meets it although this
    // call came earlier.
    glEnable(GLenum(0xFFFF)); // an invalid enumerant, left for the frame to find
    EXPECT_THROW(scene.Frame(), QAssertException);
    EXPECT_EQ(surface.swaps, swaps);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Drawing 3D");
    EXPECT_EQ(messages.Messages()[0].text, "OpenGL: invalid enumerant");
}
} // namespace

// The translucent surface of transparent mode: every vertex the surface sends, the first row's
// too, carries the scene's transparency as its alpha, and with a tint a colour no brighter than
// the tint's.
TEST(TransparentSurface, EveryVertexTakesTheTransparency)
{
    TestCommandHost commands;
    EglSurface surface(64, 64);
    RenderImage3D scene(&surface);
    ASSERT_TRUE(scene.MakeCurrent());
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(4, 3), 0, false));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.At(x, y) = std::uint16_t(1000 * (x + y));
    // The values run from 0 to 1000 x (3 + 2) = 5000, so the mapping covers them exactly.
    const MappingImageToPixmap mapping(0, 5000);
    Image3D field;
    // The range has to be computed first, because the scale is taken from its maximum and minimum.
    field.ComputeRange(image);
    field.SetScale(4, 3, int(field.GetMaximum() - field.GetMinimum()));
    field.Build(image);
    // Unlit, so that the colours fed back are the colours given; both faces kept.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The volume is wider than the unit-sized model on each side, so that no triangle is clipped;
    // clipping would change the number of vertices.
    glOrtho(-1.0, 2.0, -1.0, 2.0, -3.0, 3.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const struct
    {
        const char* name;
        int colour; // 5: no tint
        bool pixels;
    } cases[] = {{"Tinted", 1, false}, {"Untinted", 5, false}, {"TintedPixels", 2, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.transparencyColour = c.colour;
        scene.transparency = 0.4f;
        scene.pixels = c.pixels;
        float tint[4];
        scene.GetTint(tint);
        std::vector<GLfloat> fed(65536);
        // The buffer has to be given before feedback mode is entered. 48 triangles of 2 + 3 x 7
        // values need 1104 of the 65536.
        glFeedbackBuffer(GLsizei(fed.size()), GL_3D_COLOR, fed.data());
        (void)glRenderMode(GL_FEEDBACK);
        field.DrawSurface(scene, image, mapping, true, false);
        // Leaving feedback mode returns the number of values written, or a negative number when
        // the buffer was too small, which the next check catches too.
        const GLint count = glRenderMode(GL_RENDER);
        ASSERT_GT(count, 0);
        // Feedback reports each triangle by itself, so a corner shared by several triangles is
        // counted once for each.
        int vertices = 0;
        int opaque = 0;
        int brighter = 0;
        for (GLint at = 0; at < count;)
        {
            ASSERT_EQ(GLint(fed[std::size_t(at)]), GL_POLYGON_TOKEN);
            // A polygon is its token, its number of corners, then seven values per corner: x, y,
            // z, red, green, blue, alpha. So colours start at p[3] and alpha is p[6].
            const int corners = int(fed[std::size_t(at) + 1]);
            at += 2;
            for (int v = 0; v < corners; ++v, at += 7)
            {
                const GLfloat* p = &fed[std::size_t(at)];
                ++vertices;
                opaque += std::fabs(p[6] - 0.4f) > 1e-3f ? 1 : 0;
                // Without a tint there is no upper limit for the colour, so only the alpha is
                // checked.
                if (c.colour != 5)
                    for (int k = 0; k < 3; ++k)
                        brighter += p[3 + k] > tint[k] + 1e-3f ? 1 : 0;
            }
        }
        // Three rows of four pixels: 6 x 4 cells of two triangles.
        EXPECT_EQ(vertices, 6 * 4 * 2 * 3);
        EXPECT_EQ(opaque, 0);
        EXPECT_EQ(brighter, 0);
    }
}
