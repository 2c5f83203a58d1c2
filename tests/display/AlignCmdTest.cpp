#include "display/BaseAlignCmd.h"

#include "display/CreateBoxCmd.h"
#include "display/GelPane.h"
#include "display/MapPointCmd.h"
#include "display/SelectionBox.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageAxes.h"
#include "ui/ProgressDisplayer.h"
#include "ui/QClock.h"
#include "ui/ShowProgress.h"

#include "ManualClock.h"
#include "GelPaneWorld.h"
#include "LinearWarp.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The alignment commands: a point shown at the same place in every pane, the same selection
// box in every pane, the progress that Esc stops.
namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

/// A regular axis of a given unit.
class StepAxis : public ImageAxes::Axis
{
public:
    // m_unit belongs to the base class, so it is set in the body and not in the initialiser list.
    StepAxis(int unit, double step, int size) : m_step(step), m_size(size) { m_unit = unit; }
    double GetValue(int index) const override { return 300.0 + m_step * index; }
    int GetIndex(double value) const override
    {
        // Rounds to the nearest index. With step 1, 302.6 gives floor(3.1) = 3, and 299.4 gives
        // floor(-0.1) = -1 and so kNoPixel; cutting off the fraction would wrongly give 0 there.
        const int i = int(std::floor((value - 300.0) / m_step + 0.5));
        return i >= 0 && i < m_size ? i : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<StepAxis>(m_unit, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_step;
    int m_size;
};

/// Esc at the given poll of the progress.
class EscAt : public ShowProgress::Input
{
public:
    // The former input is kept and put back on destruction, so the tests do not disturb each
    // other's input.
    explicit EscAt(int poll) : m_poll(poll), m_previous(ShowProgress::InstallInput(this)) {}
    ~EscAt() override { ShowProgress::InstallInput(m_previous); }
    // Matches one poll only; with -1 the object just counts, since the count starts at 1.
    bool TakeEscape() override { return ++polls == m_poll; }
    void DropMouseClicks() override {}

    int polls = 0;

private:
    int m_poll;
    ShowProgress::Input* m_previous;
};

/// Moves points by a fixed shift.
class ShiftWarp : public BaseAlignCmd::Warp
{
public:
    QPoint Map(const QPoint& point) const override { return QPoint(point.x + 5, point.y + 3); }
};

// Run makes an MS-Run with a chosen file kind and x axis, Show puts it into a pane. Panes must go
// before the fixture's clip view and host, which holds because the tests keep them as locals.
class AlignCmdTest : public ::testing::Test
{
protected:
    /// A run of file kind kind whose x axis has unit xUnit and m/z step per pixel xStep.
    Ptr<Gel> Run(const std::string& name, int kind, int xUnit, double xStep)
    {
        const std::string path = m_folder / (name + ".ims");
        WriteIms(path, kWidth, kHeight);
        NFilePath file;
        file.Set(NFilePath::Empty(), NStr(path.c_str()));
        GlobalID identifier;
        identifier.Generate();
        GelID id;
        GetFileIDManager().AddEntry(identifier, file, 1, id);
        Ptr<Gel> gel(new Gel(id));
        // The kind is stored with the file's entry, not with the image, and the commands leave
        // panes of another kind alone.
        GetFileIDManager().SetKind(gel->GetId().GetEntry(), kind);
        EXPECT_TRUE(gel->EnsureImage());
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<StepAxis>(xUnit, xStep, kWidth));
        // The time axis is the same for every run, so differences between panes come from the kind
        // and the x axis alone.
        axes->SetYAxis(std::make_unique<StepAxis>(kAxisSeconds, 1.0, kHeight));
        gel->SetAxes(std::move(axes));
        SetContrast(*gel, 0, 6000, 1.0f, 0);
        return gel;
    }

    std::unique_ptr<GelPane> Show(Gel& gel, const ZoomScale& zoom, const QPoint& offset)
    {
        return ShowPane(gel, m_clip, m_pump, zoom, offset);
    }

    ProgramPalettes m_palettes;
    TestSheetHost m_host;
    IdlePump m_pump;
    TempFolder m_folder;
    ClipView m_clip{QPoint(200, 150)};
};

// Where image point p stands in the parent of pane.
QPoint ViewPointOf(const GelPane& pane, const QPoint& p)
{
    // Uses the middle of the pixel, just short of one half: at zoom 1 the sum then rounds back to
    // the pixel itself, where a full half could tip over to the next. At zoom 2 point 10 gives
    // 20.99998, so 21.
    const ZoomScale& zoom = pane.GetPaneZoom();
    return QPoint(NearestInt(pane.GetOffset().x + (p.x + 0.49999L) * zoom.x),
                  NearestInt(pane.GetOffset().y + (p.y + 0.49999L) * zoom.y));
}

TEST_F(AlignCmdTest, MapPointScalesTheXZoomByTheMzStepsWhenUnitsAgree)
{
    Ptr<Gel> source = Run("source", 1, kAxisMz, 0.01);
    Ptr<Gel> twice = Run("twice", 1, kAxisMz, 0.02);
    Ptr<Gel> pixels = Run("pixels", 1, kAxisXPixels, 1.0);
    Ptr<Gel> other = Run("other", 0, kAxisMz, 0.02);
    auto sourcePane = Show(*source, ZoomScale{2, 3}, QPoint(-10, -20));
    auto twicePane = Show(*twice, ZoomScale{1, 1}, QPoint(0, 0));
    auto pixelsPane = Show(*pixels, ZoomScale{0.5f, 1}, QPoint(0, 0));
    auto otherPane = Show(*other, ZoomScale{1, 1}, QPoint(7, 8));

    const QPoint point(20, 30);
    // With zoom 2 and 3 this is -10 + 40.99998 = 31 across and -20 + 91.49997 = 71 down.
    const QPoint view = ViewPointOf(*sourcePane, point);
    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : {sourcePane.get(), twicePane.get(), pixelsPane.get(), otherPane.get()})
        (void)panes.Add(pane);
    // The check on the fourth pane means something only if the kind really differs.
    ASSERT_EQ(other->GetId().GetKind(), 0);
    sourcePane->SynchronizeOnPoint(panes, point);

    struct Expected
    {
        const GelPane* pane;
        float zoomX;
        float zoomY;
    };
    // The second run has twice the m/z step, so its x zoom is 2 * 0.02 / 0.01 = 4 to show a mass
    // range equally wide. Pixels cannot be compared with m/z, so the third pane keeps its own 0.5.
    // The y zoom comes from the source in both.
    for (const Expected& e :
         {Expected{twicePane.get(), 4.0f, 3.0f}, Expected{pixelsPane.get(), 0.5f, 3.0f}})
    {
        EXPECT_FLOAT_EQ(e.pane->GetPaneZoom().x, e.zoomX);
        EXPECT_FLOAT_EQ(e.pane->GetPaneZoom().y, e.zoomY);
        EXPECT_EQ(ViewPointOf(*e.pane, point), view) << "the point at the same place";
    }
    // Another file kind is left alone, and so is the source.
    EXPECT_FLOAT_EQ(otherPane->GetPaneZoom().x, 1.0f);
    EXPECT_EQ(otherPane->GetOffset(), QPoint(7, 8));
    EXPECT_EQ(sourcePane->GetOffset(), QPoint(-10, -20));
}

TEST_F(AlignCmdTest, EscStopsAfterThePaneItWasPressedOn)
{
    Ptr<Gel> gel = Run("run", 1, kAxisMz, 0.01);
    auto source = Show(*gel, ZoomScale{2, 2}, QPoint(-30, -30));
    std::vector<std::unique_ptr<GelPane>> targets;
    NDynamicArray<GelPane*> panes;
    for (int i = 0; i < 4; ++i)
    {
        targets.push_back(Show(*gel, ZoomScale{1, 1}, QPoint(0, 0)));
        (void)panes.Add(targets.back().get());
    }
    RunningClock clock;
    // The second poll answers Esc when the second pane is already done, so two panes change and
    // two stay as they were.
    EscAt esc(2);
    MapPointCmd command(*source, QPoint(10, 10), QPoint(50, 60));
    command.ApplyToPanes(panes, source.get());
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i]->GetPaneZoom().x, i < 2 ? 2.0f : 1.0f);
        // At zoom 2 point 10 stands 21 pixels into the image, so the offset has to be 50 - 21 and
        // 60 - 21.
        EXPECT_EQ(targets[i]->GetOffset(), i < 2 ? QPoint(50 - 21, 60 - 21) : QPoint(0, 0));
    }
}

TEST_F(AlignCmdTest, OnlyTheSourceShowsNoProgress)
{
    Ptr<Gel> gel = Run("run", 1, kAxisMz, 0.01);
    auto source = Show(*gel, ZoomScale{1, 1}, QPoint(0, 0));
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(source.get());
    // Serves as a counter here: no poll at all means that no progress was run for a list without
    // targets.
    EscAt esc(-1);
    MapPointCmd command(*source, QPoint(10, 10), QPoint(50, 60));
    command.ApplyToPanes(panes, source.get());
    EXPECT_EQ(esc.polls, 0);
    EXPECT_EQ(source->GetOffset(), QPoint(0, 0));
}

TEST_F(AlignCmdTest, MapPointTellsWhetherOutsideTheTarget)
{
    Ptr<Gel> gel = Run("run", 1, kAxisMz, 0.01);
    auto source = Show(*gel, ZoomScale{1, 1}, QPoint(0, 0));
    BaseAlignCmd command(*source);
    command.Prepare(*gel);
    EXPECT_EQ(command.GetTargetRect(), QRect(0, 0, kWidth - 1, kHeight - 1));
    // Starts as true, so the check below passes only if MapPoint really writes false.
    bool outside = true;
    EXPECT_EQ(command.MapPoint(QPoint(3, 4), &outside), QPoint(3, 4));
    EXPECT_FALSE(outside);
    // Column 64 is one past the last, 63. The point is still mapped and not clipped; only the flag
    // tells that it is outside.
    EXPECT_EQ(command.MapPoint(QPoint(kWidth, 4), &outside), QPoint(kWidth, 4));
    EXPECT_TRUE(outside);
}

// In an aligned sheet the warp runs onto the display reference's MS-Run, and a box on an
// aligned pane is taken back through the pane's own warp onto its image.
TEST_F(AlignCmdTest, AlignedSheetMapsThroughTheWarps)
{
    Ptr<Gel> gel = Run("run", 1, kAxisMz, 0.01);
    auto source = Show(*gel, ZoomScale{1, 1}, QPoint(0, 0));
    auto reference = Show(*gel, ZoomScale{1, 1}, QPoint(0, 0));
    auto aligned = Show(*gel, ZoomScale{1, 1}, QPoint(0, 0));
    aligned->SetWarp(std::make_unique<LinearWarp>(1, 2, 1, 4, QRect(0, 0, kWidth - 1, kHeight - 1)),
                     reference.get());
    // The warp maker captures nothing, so it reports its arguments through these statics.
    static Gel* s_source = nullptr;
    static Gel* s_target = nullptr;
    const BaseAlignCmd::WarpMaker previous = BaseAlignCmd::InstallWarpMaker(
        [](Gel& from, Gel& to) -> std::unique_ptr<BaseAlignCmd::Warp>
        {
            s_source = &from;
            s_target = &to;
            return std::make_unique<ShiftWarp>();
        });

    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : {source.get(), reference.get(), aligned.get()})
        (void)panes.Add(pane);
    const QRect box(10, 12, 20, 22);
    {
        // Not aligned: every pane takes the box itself.
        CreateBoxCmd command(*source, box, QPoint(10, 12));
        command.ApplyToPanes(panes, nullptr);
        for (GelPane* pane : panes)
            EXPECT_EQ(pane->GetSelectionBox().GetRect(), box);
        // Without alignment no warp is asked for at all.
        EXPECT_EQ(s_source, nullptr);
    }
    // From here the host reports an aligned sheet with this reference, so the same box and panes
    // now give mapped boxes.
    m_host.state.aligned = true;
    m_host.state.reference = reference.get();
    CreateBoxCmd command(*source, box, QPoint(10, 12));
    command.ApplyToPanes(panes, nullptr);
    EXPECT_EQ(s_source, gel.Get());
    EXPECT_EQ(s_target, &reference->GetGel());
    EXPECT_EQ(source->GetSelectionBox().GetRect(), box) << "the source keeps its box";
    // The shift of 5 and 3 takes columns 10 to 20 to 15 to 25 and rows 12 to 22 to 15 to 25.
    EXPECT_EQ(reference->GetSelectionBox().GetRect(), QRect(15, 15, 25, 25));
    // The pane's own warp is undone on top of the shift: 15 - 2 = 13 and 25 - 2 = 23 across, 15 -
    // 4 = 11 and 25 - 4 = 21 down.
    EXPECT_EQ(aligned->GetSelectionBox().GetRect(), QRect(13, 11, 23, 21));
    (void)BaseAlignCmd::InstallWarpMaker(previous);
    // The state points to the reference pane, which ends with this test while the host lives on in
    // the fixture.
    m_host.state = {};
}
} // namespace

#if defined(SPX_IMPORT_TOOL) && defined(SPX_SAMPLES_DIR)
namespace
{
// The literals are joined at compile time, so SPX_SAMPLES_DIR has to be a string literal itself.
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

// Runs the import tool as a separate program and opens the file it wrote. A failure is recorded
// but does not stop the function, so the result can be null and the caller has to check it.
Ptr<Gel> Import(const std::string& ims, const char* massStep)
{
    const std::string command = std::string(SPX_IMPORT_TOOL) + " --mass-step " + massStep + " '" +
                                kSample + "' '" + ims + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    GelID id;
    Ptr<Gel> gel;
    EXPECT_TRUE(id.Register(NFilePath(NFilePath::Empty(), NStr(ims.c_str()))));
    EXPECT_TRUE(OpenGel(id, gel));
    // The null check comes first, so EnsureImage is not called on a run that failed to open.
    EXPECT_TRUE(gel.Get() != nullptr && gel->EnsureImage());
    return gel;
}
} // namespace

// A public sample imported at mass steps 0.5 and 1: the second pane comes to twice the first
// pane's x zoom with the point at the same place.
TEST_F(AlignCmdTest, ImportsAtTwoMassStepsShowThePointAlike)
{
    if (!std::filesystem::exists(kSample))
        GTEST_SKIP() << "no public samples: run scripts/setup.sh";
    Ptr<Gel> fine = Import(m_folder / "fine.ims", "0.5");
    Ptr<Gel> coarse = Import(m_folder / "coarse.ims", "1");
    ASSERT_TRUE(fine.Get() != nullptr && coarse.Get() != nullptr);
    // The zoom expected below rests on this ratio: 1 * 2 = 2 across, while 2 down is taken over
    // from the first pane.
    EXPECT_DOUBLE_EQ(coarse->GetMzStepPerPixel(), 2 * fine->GetMzStepPerPixel());
    auto finePane = Show(*fine, ZoomScale{1, 2}, QPoint(-100, -40));
    auto coarsePane = Show(*coarse, ZoomScale{1, 1}, QPoint(0, 0));

    const QPoint point(140, 60);
    const QPoint view = ViewPointOf(*finePane, point);
    MapPointCmd command(*finePane, point, view);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(finePane.get());
    (void)panes.Add(coarsePane.get());
    command.ApplyToPanes(panes, finePane.get());
    EXPECT_FLOAT_EQ(coarsePane->GetPaneZoom().x, 2.0f);
    EXPECT_FLOAT_EQ(coarsePane->GetPaneZoom().y, 2.0f);
    EXPECT_EQ(ViewPointOf(*coarsePane, point), view);
}
#endif

namespace
{
/// The progress display as the scopes drive it: whether it was shown, with which texts.
class ProgressLog : public ProgressDisplayer
{
public:
    // Takes the place of the status bar display and gives it back in the destructor. The recorded
    // fields are declared before m_previous, so they exist by the time the display is installed.
    ProgressLog()
        : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    ~ProgressLog() override
    {
        ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    // Counts calls and does not keep a visible state, so a display that was shown and hidden again
    // still leaves its trace.
    void Show() override { ++shown; }
    void Hide() override {}
    void SetTitle(const NBaseString& text, bool) override { title = text.GetText(); }
    void SetMessage(const NBaseString& text, bool) override { message = text.GetText(); }
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    int shown = 0;
    std::string title;
    std::string message;

private:
    ProgressDisplayer* m_previous;
};
} // namespace

// Synchronising panes shows its progress only once the work has lasted 0.1 s, then with
// its title and message; quicker work shows none.
TEST_F(AlignCmdTest, TheSynchronizeProgressShowsOnlyForWorkPastATenthOfASecond)
{
    Ptr<Gel> gel = Run("run", 1, kAxisMz, 0.01);
    auto source = Show(*gel, ZoomScale{2, 2}, QPoint(-30, -30));
    std::vector<std::unique_ptr<GelPane>> targets;
    NDynamicArray<GelPane*> panes;
    for (int i = 0; i < 3; ++i)
    {
        targets.push_back(Show(*gel, ZoomScale{1, 1}, QPoint(0, 0)));
        (void)panes.Add(targets.back().get());
    }
    // Replaces the real input for both halves, so no key press can cut the work short.
    EscAt noEsc(-1);
    {
        // This clock stands still unless it is moved, so the 0.1 s are not reached however long
        // the test really takes.
        ManualClock still;
        ProgressLog window;
        MapPointCmd(*source, QPoint(10, 10), QPoint(50, 60)).ApplyToPanes(panes, source.get());
        EXPECT_EQ(window.shown, 0);
        // The last pane has changed too, so the missing display is not due to work that was left
        // out.
        EXPECT_EQ(targets[2]->GetPaneZoom().x, 2.0f) << "the work was done";
    }
    {
        RunningClock slow; // a second passes at every look
        ProgressLog window;
        // A different point from the first pass: it asks for an offset of 50 - 25 = 25 across
        // where the panes now stand at 29, so they have to move again.
        MapPointCmd(*source, QPoint(12, 12), QPoint(50, 60)).ApplyToPanes(panes, source.get());
        // How often the display is shown is left open; only that it appears matters.
        EXPECT_GE(window.shown, 1);
        EXPECT_EQ(window.title, "Synchronize images");
        EXPECT_EQ(window.message, "Synchronizing images. Please wait...");
    }
}
