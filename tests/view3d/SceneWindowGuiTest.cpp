/*
 * Draws the peak scene in a real window, takes a screenshot of the root window with ImageMagick
 * and compares two of its pixels with the colours expected there. The pane renders from the event
 * loop, so the test waits on its frame counter before it captures the screen. It then asks OpenGL
 * where the apex falls and reads that pixel of the screenshot. The colour tables reached through
 * DisplayColorTables::Get() are shared state: they are copied first and put back at the end.
 */
#include "view3d/RenderImage3D.h"

#include "ConvertListing.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "SceneFixture.h"
#include "ShellRun.h"
#include "TestOutput.h"
#include "numeric/DisplayColorTables.h"
#include "view/GlobalColorTable.h"
#include "view/QGLSurface.h"
#include "view/QRootPane.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// An OpenGL pane over the main frame's client area drawing one scene of the peak run.
class ScenePane : public QRootPane
{
public:
    explicit ScenePane(FakeRun& run) : QRootPane(false, false, OpenGL{}), scene(GetGLSurface())
    {
        // With lighting off, the surface keeps the plain table colour, which the test compares
        // with the mapping's own result.
        scene.SetLights(false);
        scene.SetShowAxes(false);
        auto image =
            std::make_unique<RenderImage3D_Image>(run, QRect(0, 0, 63, 63), PeakImage(), 0);
        // Kept before the move below gives up the local pointer; the scene owns the image from
        // then on.
        peak = image.get();
        scene.AddImage(std::move(image));
        scene.currentImage = peak;
    }
    // The images go while the scene and the base pane's GL surface still exist, since members and
    // base are destroyed after this body.
    ~ScenePane() override { scene.RemoveAllImages(); }

    void DrawOpenGL() override
    {
        const QPoint size = GetSize();
        // QRect takes inclusive corners, so a pane 640 wide ends at 639, while the view takes the
        // full width and height.
        scene.viewport = QRect(0, 0, size.x - 1, size.y - 1);
        peak->view.width = size.x;
        peak->view.height = size.y;
        scene.Render();
        // Counted after Render, so a waiter that sees the number grow knows a whole frame was
        // drawn.
        ++frames;
    }

    RenderImage3D scene;
    RenderImage3D_Image* peak = nullptr;
    int frames = 0;
};

/// The colour (0xRRGGBB) of a screen pixel of a screenshot, as convert lists it.
std::uint32_t ScreenPixel(const std::string& shot, const wxPoint& at)
{
    std::string listing;
    EXPECT_EQ(RunShell("/usr/bin/convert '" + shot + "' -crop 1x1+" + std::to_string(at.x) + "+" +
                           std::to_string(at.y) + " +repage -depth 8 txt:-",
                       listing),
              0)
        << listing;
    const ConvertPixels pixels = ParseConvertListing(listing);
    // An empty listing gives a value with its top byte set, which no 0xRRGGBB colour has.
    return pixels.empty() ? 0xFFFFFFFFu : pixels.begin()->second;
}
} // namespace

TEST(SceneWindow, ShowsThePeakOnTheCanvasAsOffScreen)
{
    // Mesa reads this when a context is created, so it has to be set before the application and
    // its pane exist. Software rendering keeps the pixels independent of the graphics card.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ShownApplication app;
    std::vector<DisplayColorTables::Table> saved;
    DisplayColorTables& tables = DisplayColorTables::Get();
    for (int i = 0; i < tables.GetCount(); ++i)
        saved.push_back(*tables.GetTable(i));
    DisplayColorTables::Table table{};
    // A ramp that gives each index its own colour: entry 0 is (0, 255, 40) and entry 255 is (255,
    // 0, 40).
    for (int m = 0; m < 256; ++m)
        table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m), 40, 0};
    tables.SetTables({table});
    GlobalColorTable::Set(4, QColor(255, 0, 255));

    TestCommandHost commands;
    FakeRun run;
    run.gel = GelWithCharge();
    auto* pane = new ScenePane(run);
    ASSERT_NE(pane->GetGLSurface(), nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return pane->frames > 0 && pane->GetSize().x > 100; }, 5s));
    // A frame at the final size, then the screen.
    const int frames = pane->frames;
    // Asks for one more frame; the count was read before, so the wait below can only end on a
    // newer one.
    pane->PropagateInvalidate(QRect(0, 0, 10, 10));
    ASSERT_TRUE(RunLoopUntil([&] { return pane->frames > frames; }, 3s));
    RunLoopFor(300ms);

    const std::filesystem::path shot = OutputFolder() / "3d-scene-peak.png";
    std::filesystem::remove(shot);
    ASSERT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    const QPoint origin = pane->ClientToScreen(QPoint(0, 0));
    // A corner pixel shows the background, not the peak: its blue is 0xE2 (226), while the table's
    // entries have 40.
    EXPECT_EQ(ScreenPixel(shot.string(), wxPoint(origin.x + 2, origin.y + 2)), 0x92B2E2u);

    // The apex where OpenGL projects it, in the apex's display colour.
    ASSERT_TRUE(pane->scene.MakeCurrent());
    // Sets the view's matrices again in the context just made current, so that the glGet calls
    // below read them.
    pane->peak->view.Apply(pane->scene);
    double model[16], projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Point3D apex = pane->peak->RunToPoint3D(QPoint(32, 32));
    double wx = 0, wy = 0, wz = 0;
    ASSERT_TRUE(gluProject(apex.x, apex.y, 1.0 - apex.z, model, projection, viewport, &wx, &wy,
                           &wz));
    const int height = pane->GetSize().y;
    // OpenGL counts rows from the bottom and the screen from the top: in a pane 400 high, wy = 100
    // is row 299.
    const std::uint32_t seen =
        ScreenPixel(shot.string(), wxPoint(origin.x + int(std::lround(wx)),
                                           origin.y + height - 1 - int(std::lround(wy))));
    // 10000 is the level at which PeakImage cuts the peak. The flat top reaches about 7 image
    // pixels from (32, 32), so rounding to a screen pixel still lands on it.
    const std::uint32_t expected = pane->peak->mapping.GetDisplayRGB(10000);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(seen >> shift & 0xFF), int(expected >> shift & 0xFF), 2) << std::hex << seen;

    delete pane;
    tables.SetTables(std::move(saved));
}
