#include "GuiLoop.h"
#include "ImageTools.h"
#include "PointerSteps.h"
#include "PoolPanes.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "StoredAnnotations.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/FileIDManager.h"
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

/// An MS-Run file of kWidth x kHeight at path in a checkerboard of grey levels, with the
/// annotation text given.
void WriteRun(const std::string& path, const char* annotations = nullptr)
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
    if (annotations != nullptr)
        gel->SetKeptPart(Gel::kAnnotationsSlot, annotations);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
}

wxPoint ScreenOf(const GelPane& pane, const QPoint& view, const wxWindow& sheetsWindow)
{
    const QRect local = pane.GetLocalBounds();
    const QRect shown = pane.GetBounds();
    return sheetsWindow.ClientToScreen(
        wxPoint(view.x + shown.left - local.left, view.y + shown.top - local.top));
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
        60s));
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
    // The band's cross at the pointer: how many of its arm pixels changed on screen.
    const auto changed = [&]
    {
        int count = 0;
        for (int dx = -4; dx <= 4; ++dx)
        {
            const std::pair<int, int> arm(to.x + dx, to.y);
            count += before[arm] != during[arm] ? 1 : 0;
        }
        return count;
    };
    // The picture during the drag is taken until the band shows in it (the window paints in
    // its own time), then the button goes up.
    ASSERT_TRUE(RunPointerSteps({MoveTo(from),
                                 {[&] { before = Screen(shots, area); }},
                                 Press(),
                                 TrackedMoveTo(from + wxPoint(5, 0)),
                                 TrackedMoveTo(from + wxPoint(20, 0)),
                                 TrackedMoveTo(to),
                                 {[] {},
                                  [&]
                                  {
                                      during = Screen(shots, area);
                                      duringRect = annotation->GetRect();
                                      return changed() >= 6;
                                  }},
                                 Release()}));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(duringRect, QRect(60, 50, 60, 50)) << "nothing moves before the release";
    EXPECT_GE(changed(), 6) << "the rubber band shows in the window during the drag";
    const QRect moved = QRect::Translated(QRect(60, 50, 60, 50), imageStep);
    // The move applies once the task's loop has seen the button up.
    (void)RunLoopUntil([&] { return annotation->GetRect() == moved; });
    EXPECT_EQ(annotation->GetRect(), moved);
    // After the release the annotation's own cross is drawn there: no XOR pixel of the band.
    std::map<std::pair<int, int>, std::uint32_t> after;
    (void)RunLoopUntil(
        [&]
        {
            after = Screen(shots, area);
            return after[std::pair<int, int>(to.x - 3, to.y)] == Rgb(kAnnotationSelectionColor) &&
                   after[std::pair<int, int>(to.x + 3, to.y)] == Rgb(kAnnotationSelectionColor);
        });
    for (const int dx : {-3, 3})
    {
        const std::uint32_t arm = after[std::pair<int, int>(to.x + dx, to.y)];
        EXPECT_EQ(arm, Rgb(kAnnotationSelectionColor)) << dx << " " << std::hex << arm;
    }
    const std::filesystem::path shot = OutputFolder() / "annotation-move.png";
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
    ASSERT_TRUE(RunPointerSteps({MoveTo(grab), Press(), TrackedMoveTo(grab + wxPoint(15, 10)),
                                 TrackedMoveTo(grab + wxPoint(30, 20)), Release()}));
    (void)RunLoopUntil([&] { return overlay.GetTextOffset() != offset; });
    EXPECT_EQ(overlay.GetTextOffset(), offset + QPoint(30, 20));
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndoCommand));
    EXPECT_EQ(overlay.GetTextOffset(), offset);
    EXPECT_FALSE(pane.GetAnnotationOverlays().HasSelectedAnnotations());
    EXPECT_EQ(annotation->GetRect(), QRect(60, 50, 60, 50));
}

namespace
{
/// Two point annotations: one labelled in "Comment", one in "Quorin Identification", whose
/// annotations may not be moved (no attribute bit 7).
constexpr const char* kAnnotations =
    "<?xml version=\"1.0\"?><Annotation_Manager><Categories/><Annotations>"
    "<Annotation X=\"60\" Y=\"50\" Left=\"60\" Top=\"50\" Right=\"60\" Bottom=\"50\">"
    "<Label Category=\"Comment\" Value=\"moved\"/></Annotation>"
    "<Annotation X=\"200\" Y=\"120\" Left=\"200\" Top=\"120\" Right=\"200\" Bottom=\"120\">"
    "<Label Category=\"Quorin Identification\" Value=\"fixed\"/></Annotation>"
    "</Annotations></Annotation_Manager>";

/// The image pool's one pane once its frame is installed; null otherwise.
GelPane* WaitForPoolPane()
{
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> panes;
    if (!WaitForPoolPanes(pool, panes, 1))
        return nullptr;
    GelPane& pane = *panes[0];
    const bool shown = RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        60s);
    return shown ? &pane : nullptr;
}

/// The annotation of the run whose first label has that text; null when none.
Annotation* AnnotationLabelled(Gel& gel, const char* text)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return nullptr;
    AnnotationContainer& annotations = manager->GetContainer();
    for (int i = 0; i < annotations.GetCount(); ++i)
        if (annotations[i]->GetLabelCount() > 0 &&
            std::string(annotations[i]->GetLabel(0)->GetValueText().GetText()) == text)
            return annotations[i];
    return nullptr;
}

/// The pointer pressed at from, moved by 5, 20 and 40 pixels to the right, and released.
bool DragBy40(const wxPoint& from)
{
    return RunPointerSteps({MoveTo(from), Press(), TrackedMoveTo(from + wxPoint(5, 0)),
                            TrackedMoveTo(from + wxPoint(20, 0)),
                            TrackedMoveTo(from + wxPoint(40, 0)), Release()});
}
} // namespace

// The annotations come from the run's file. The one with a label of a category that forbids
// moves stays where it is after a drag, with the program's message; the other one moves, the
// program's exit saves the run, and at the next start it is where it was moved.
TEST(AnnotationMoveProgramGuiTest, AFixedAnnotationStaysAndAMovedOneComesBackAtTheNextStart)
{
    if (!HaveTool("import"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder home;
    const std::string run = home / "annotated.ims";
    WriteRun(run, kAnnotations);
    ASSERT_FALSE(HasFatalFailure());
    FirstButton answers;
    QRect moved;
    std::string stored;
    {
        ShellWindow window(home.Path());
        Application& application = window.App();
        RunLoopFor(300ms);
        application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
        GelPane* shown = WaitForPoolPane();
        ASSERT_NE(shown, nullptr);
        GelPane& pane = *shown;
        Annotation* movable = AnnotationLabelled(pane.GetGel(), "moved");
        Annotation* fixed = AnnotationLabelled(pane.GetGel(), "fixed");
        ASSERT_NE(movable, nullptr);
        ASSERT_NE(fixed, nullptr);
        ASSERT_EQ(movable->GetRect(), QRect(60, 50, 60, 50));
        ASSERT_EQ(fixed->GetRect(), QRect(200, 120, 200, 120));
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kSelectionModeCommand));
        window.frame->Raise();
        RunLoopFor(300ms);
        const wxWindow& sheetsWindow =
            *static_cast<XRootPane*>(application.GetSheetsManager()->GetPeer())->GetWindow();
        const auto anchorOnScreen = [&](const QRect& image)
        {
            const QRect r = pane.ModelToViewRect(image);
            return ScreenOf(pane, QPoint(r.right, r.bottom), sheetsWindow);
        };

        // The fixed one: the message once the button is up, and it stays.
        answers.boxes.clear();
        ASSERT_TRUE(DragBy40(anchorOnScreen(fixed->GetRect())));
        (void)RunLoopUntil([&] { return !answers.boxes.empty(); });
        EXPECT_EQ(answers.boxes,
                  std::vector<std::string>{"An annotation with a label of category 'Quorin "
                                           "Identification' cannot be moved."});
        EXPECT_EQ(fixed->GetRect(), QRect(200, 120, 200, 120));

        // The other one moves by the image offset of 40 pixels.
        const QRect r = pane.ModelToViewRect(movable->GetRect());
        const QPoint anchor(r.right, r.bottom);
        moved =
            QRect::Translated(movable->GetRect(), pane.ViewToModelPoint(anchor + QPoint(40, 0)) -
                                                      pane.ViewToModelPoint(anchor));
        ASSERT_NE(moved, movable->GetRect());
        ASSERT_TRUE(DragBy40(anchorOnScreen(movable->GetRect())));
        (void)RunLoopUntil([&] { return movable->GetRect() == moved; });
        EXPECT_EQ(movable->GetRect(), moved);
        EXPECT_EQ(fixed->GetRect(), QRect(200, 120, 200, 120));

        // The pane with its annotations, as the screen shows it.
        RunLoopFor(500ms);
        const wxPoint corner = ScreenOf(
            pane, QPoint(pane.GetLocalBounds().left, pane.GetLocalBounds().top), sheetsWindow);
        const QPoint size = pane.GetLocalBounds().GetSize();
        const std::filesystem::path shot = OutputFolder() / "annotation-overlays.png";
        std::filesystem::remove(shot);
        EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(size.x) + "x" +
                               std::to_string(size.y) + "+" + std::to_string(corner.x) + "+" +
                               std::to_string(corner.y) + " +repage " + Quoted(shot.string()))
                                  .c_str()),
                  0);
        // The pool holds the run's copy among the imported files.
        stored = pane.GetGel().GetId().GetPath().GetText();
        const std::unique_ptr<FileID> identity = pane.GetGel().GetId().Clone();
        ASSERT_TRUE(window.shell->Close());
        ASSERT_EQ(GetFileIDManager().GetObject(*identity), nullptr) << "the MS-Run is closed";
    }
    // The exit wrote the moved point into the file.
    const std::string x = std::to_string(moved.left);
    EXPECT_EQ(
        StoredAnnotations(home, stored),
        "X=" + x + " Y=50 Left=" + x + " Top=50 Right=" + x +
            " Bottom=50 | Comment=moved\n"
            "X=200 Y=120 Left=200 Top=120 Right=200 Bottom=120 | Quorin Identification=fixed\n");

    // The next start brings the pool back with the run.
    ShellWindow again(home.Path());
    GelPane* pane = WaitForPoolPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(std::string(pane->GetGel().GetId().GetPath().GetText()), stored);
    Annotation* movable = AnnotationLabelled(pane->GetGel(), "moved");
    Annotation* fixed = AnnotationLabelled(pane->GetGel(), "fixed");
    ASSERT_NE(movable, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(movable->GetRect(), moved);
    EXPECT_EQ(fixed->GetRect(), QRect(200, 120, 200, 120));
    ASSERT_TRUE(again.shell->Close());
}
