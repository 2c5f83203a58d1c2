#include "GuiLoop.h"
#include "PoolPanes.h"
#include "ImageTools.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "native/XRootPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A new user picks the selection tool and drags an annotation of an MS-Run in the image pool of
// the real shell: a move of 5 pixels changes nothing, one of 40 pixels shows the rubber band in
// the window while the button is down and moves the annotation by the image offset, and one
// Undo from the menu puts it back; a drag of its label block moves the block, and Undo too.
namespace
{
using namespace std::chrono_literals;

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kUndoCommand = 40257;
constexpr int kSelectionModeCommand = 20003;

/// An MS-Run file of kWidth x kHeight at path in a checkerboard of grey levels.
void WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        MSImageFile::Writer writer;
        ASSERT_TRUE(writer.Open(file, QPoint(kWidth, kHeight), 400.0, 0.01, 0.0, 1.0));
        std::vector<std::int32_t> row(kWidth);
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
                row[std::size_t(x)] = 200 + 40 * ((x / 20 + y / 20) % 5);
            (void)writer.AddRow(row);
        }
        ASSERT_TRUE(writer.Close());
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    ASSERT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < kWidth; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < kHeight; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
}

wxPoint ScreenOf(const GelPane& pane, const QPoint& view, const wxWindow& sheetsWindow)
{
    const QRect local = pane.GetLocalBounds();
    const QRect shown = pane.GetBounds();
    return sheetsWindow.ClientToScreen(
        wxPoint(view.x + shown.left - local.left, view.y + shown.top - local.top));
}

bool RunSteps(std::vector<std::function<void()>> steps, std::chrono::milliseconds limit = 10s)
{
    bool done = false;
    steps.emplace_back([&done] { done = true; });
    const TimedSteps timed(std::move(steps));
    return RunLoopUntil([&done] { return done; }, limit) && (RunLoopFor(300ms), true);
}

/// The screen's area of 120 x 60 pixels at origin as ImageMagick lists it, by screen point.
std::map<std::pair<int, int>, std::uint32_t> Screen(const std::string& path, const wxPoint& origin)
{
    std::filesystem::remove(path);
    const std::string crop = "120x60+" + std::to_string(origin.x) + "+" + std::to_string(origin.y);
    if (std::system(("import -window root -crop " + crop + " +repage " + Quoted(path)).c_str()) !=
        0)
        return {};
    std::map<std::pair<int, int>, std::uint32_t> out;
    for (const auto& [at, rgb] : PixelsByConvert(path))
        out[{at.first + origin.x, at.second + origin.y}] = rgb;
    return out;
}

std::uint32_t Rgb(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    return (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | std::uint32_t(c.blue);
}
} // namespace

TEST(AnnotationMoveProgramGuiTest, DragsMoveTheAnnotationAndUndoPutsItBack)
{
    if (!HaveTool("import") || !HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder home;
    const std::string run = home / "annotated.ims";
    WriteRun(run);
    ASSERT_FALSE(HasFatalFailure());
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> panes;
    ASSERT_TRUE(WaitForPoolPanes(pool, panes, 1));
    GelPane& pane = *panes[0];
    Gel& gel = pane.GetGel();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        10s));
    AnnotationManager* manager = gel.GetAnnotationManager();
    ASSERT_NE(manager, nullptr);
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(60, 50, 60, 50), nullptr);
    ASSERT_NE(annotation->SetLabel(NStr("Comment"), NStr("moved")), nullptr);
    RunLoopFor(300ms);

    SheetsManager* sheets = application.GetSheetsManager();
    const wxWindow& sheetsWindow = *static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    const auto anchorInView = [&](const QPoint& image)
    {
        const QRect r = pane.ModelToViewRect(QRect(image.x, image.y, image.x, image.y));
        return QPoint(r.right, r.bottom);
    };
    // Annotations take presses in the selection mode; the program starts in the move mode.
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kSelectionModeCommand));
    ASSERT_EQ(application.GetMouseModeKind(), 3);
    window.frame->Raise();
    RunLoopFor(300ms);

    // 5 pixels: nothing changes; 40 pixels: the band shows while the button is down.
    const QPoint anchor = anchorInView({60, 50});
    const wxPoint from = ScreenOf(pane, anchor, sheetsWindow);
    const wxPoint to = from + wxPoint(40, 0);
    const QPoint imageStep =
        pane.ViewToModelPoint(anchor + QPoint(40, 0)) - pane.ViewToModelPoint(anchor);
    const std::string shots = (home / "shot.png");
    const wxPoint area = from - wxPoint(20, 30);
    std::map<std::pair<int, int>, std::uint32_t> before;
    std::map<std::pair<int, int>, std::uint32_t> during;
    QRect duringRect;
    ASSERT_TRUE(RunSteps(
        {[from] { (void)wxUIActionSimulator().MouseMove(from); },
         [&] { before = Screen(shots, area); }, [] { (void)wxUIActionSimulator().MouseDown(); },
         [from] { (void)wxUIActionSimulator().MouseMove(from + wxPoint(5, 0)); }, [] {}, [] {},
         [from] { (void)wxUIActionSimulator().MouseMove(from + wxPoint(20, 0)); }, [] {},
         [to] { (void)wxUIActionSimulator().MouseMove(to); }, [] {}, [] {},
         [&]
         {
             during = Screen(shots, area);
             duringRect = annotation->GetRect();
         },
         [] {}, [] { (void)wxUIActionSimulator().MouseUp(); }},
        20s));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(duringRect, QRect(60, 50, 60, 50)) << "nothing moves before the release";
    // The band's cross at the pointer: its arm pixels changed on screen while dragging.
    int changed = 0;
    for (int dx = -4; dx <= 4; ++dx)
    {
        const std::pair<int, int> arm(to.x + dx, to.y);
        changed += before[arm] != during[arm] ? 1 : 0;
    }
    EXPECT_GE(changed, 6) << "the rubber band shows in the window during the drag";
    const QRect moved = QRect::Translated(QRect(60, 50, 60, 50), imageStep);
    // The move applies once the task's loop has seen the button up.
    (void)RunLoopUntil([&] { return annotation->GetRect() == moved; }, 3s);
    EXPECT_EQ(annotation->GetRect(), moved);
    // After the release the annotation's own cross is drawn there: no XOR pixel of the band.
    RunLoopFor(500ms);
    std::map<std::pair<int, int>, std::uint32_t> after = Screen(shots, area);
    for (const int dx : {-3, 3})
    {
        const std::uint32_t arm = after[std::pair<int, int>(to.x + dx, to.y)];
        EXPECT_EQ(arm, Rgb(kAnnotationSelectionColor)) << dx << " " << std::hex << arm;
    }
    const std::filesystem::path shot = OutputFolder() / "annotation-overlays.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + Quoted(shot.string())).c_str()), 0);

    // One Undo of the command batch puts it back.
    OneStepChooser oneStep;
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndoCommand));
    EXPECT_EQ(annotation->GetRect(), QRect(60, 50, 60, 50));

    // Its label block dragged by (30, 20) moves in the pane; Undo puts it back, nothing selected.
    RunLoopFor(300ms);
    OverlayAnnotation& overlay =
        *OverlayAnnotationManager::Of(pane)->GetContainer()->GetOverlay(annotation->GetIndex());
    const QPoint offset = overlay.GetTextOffset();
    const QPoint block = overlay.GetLabelBlockOrigin() + QPoint(2, 2);
    const wxPoint grab = ScreenOf(pane, block, sheetsWindow);
    ASSERT_TRUE(RunSteps({[grab] { (void)wxUIActionSimulator().MouseMove(grab); }, [] {},
                          [] { (void)wxUIActionSimulator().MouseDown(); },
                          [grab] { (void)wxUIActionSimulator().MouseMove(grab + wxPoint(15, 10)); },
                          [] {},
                          [grab] { (void)wxUIActionSimulator().MouseMove(grab + wxPoint(30, 20)); },
                          [] {}, [] {}, [] { (void)wxUIActionSimulator().MouseUp(); }},
                         20s));
    (void)RunLoopUntil([&] { return overlay.GetTextOffset() != offset; }, 3s);
    EXPECT_EQ(overlay.GetTextOffset(), offset + QPoint(30, 20));
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndoCommand));
    EXPECT_EQ(overlay.GetTextOffset(), offset);
    EXPECT_FALSE(pane.GetAnnotationOverlays().HasSelectedAnnotations());
    EXPECT_EQ(annotation->GetRect(), QRect(60, 50, 60, 50));
}
