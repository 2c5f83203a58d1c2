#include "match/Warping1DManager.h"

#include "../display/GelPaneWorld.h"
#include "LandmarkWorld.h"
#include "MessageRecorder.h"
#include "native/QGrayPixmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using landmark_test::LandmarkWorld;

namespace
{
constexpr int kWidth = 16;
constexpr int kHeight = 100;

/// Rows of the MS-Runs differ from each other: value 100 x row + column + 1.
std::int32_t RowValue(int x, int y)
{
    return y * 100 + x + 1;
}

std::vector<std::uint32_t> PixmapRow(const GelPane& pane, int row)
{
    const QGrayPixmap* pixmap = pane.GetPixmap();
    const std::uint32_t* pixels = pixmap->GetRow(row);
    return std::vector<std::uint32_t>(pixels, pixels + pixmap->GetSize().x);
}

/// Two MS-Runs of a match set, the second's rows 10 later than the reference's at the two
/// landmarks, each shown whole at zoom 1 in a pane of its own.
class WarpingManagerTest : public ::testing::Test
{
protected:
    WarpingManagerTest()
    {
        m_previous = WarpingManager::InstallMaker(nullptr);
        Warping1DManager::Install();
        for (const char* name : {"a", "b"})
        {
            const std::string path = m_folder / (std::string(name) + ".ims");
            WriteIms(path, kWidth, kHeight, RowValue);
            Ptr<Gel> gel = OpenRun(path);
            // Axes in the same units: the frames have their own axes and the warp reads them.
            auto axes = std::make_unique<MSImageAxes>();
            axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.01, kWidth));
            axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, kHeight));
            gel->SetAxes(std::move(axes));
            SetContrast(*gel, 0, 12000, 1.0f, 0);
            GetFileIDManager().SetObject(gel->GetId(), gel.Get());
            m_world.gels[name] = gel;
            m_world.AddLeaf(m_world.root, name);
        }
        m_world.Open();
        m_world.AddRow({{"a", {3, 10}}, {"b", {3, 20}}});
        m_world.AddRow({{"a", {3, 80}}, {"b", {3, 90}}});
        m_world.Update();
        reference =
            ShowPane(*m_world.gels["a"], m_clipA, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        pane = ShowPane(*m_world.gels["b"], m_clipB, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_host.sheetPanes = {reference.get(), pane.get()};
        m_host.state.reference = reference.get();
    }
    ~WarpingManagerTest() override
    {
        pane.reset();
        reference.reset();
        for (auto& [name, gel] : m_world.gels)
            GetFileIDManager().ClearObject(gel->GetId());
        WarpingManager::InstallMaker(m_previous);
    }

    void Settle()
    {
        m_pump.Pump();
        m_pump.WaitForWorker({reference.get(), pane.get()});
        m_pump.Pump();
    }

    /// Aligns the pane and brings it to the reference's centre, as the sheet's alignment ends.
    Warping1DManager& Align()
    {
        EXPECT_TRUE(pane->AlignImages(reference.get(), true));
        Settle();
        auto* warp = dynamic_cast<Warping1DManager*>(pane->GetWarp());
        EXPECT_NE(warp, nullptr);
        return *warp;
    }

    /// Where image point p of a pane stands in its clipping view.
    static QPoint InClip(const GelPane& gelPane, const QPoint& p)
    {
        return gelPane.MapPointTo(gelPane.ModelToViewPoint(p), gelPane.GetParentView());
    }

    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    LandmarkWorld m_world;
    ClipView m_clipA{QPoint(kWidth, kHeight)};
    ClipView m_clipB{QPoint(kWidth, kHeight)};
    TestSheetHost m_host;
    MessageRecorder m_messages;
    WarpingManager::Maker m_previous = nullptr;
    std::unique_ptr<GelPane> reference;
    std::unique_ptr<GelPane> pane;
};
} // namespace

TEST_F(WarpingManagerTest, TheAlignedPaneShowsItsRowsWhereTheReferenceShowsTheirLandmarks)
{
    std::vector<std::vector<std::uint32_t>> unaligned;
    for (int row = 0; row < kHeight; ++row)
        unaligned.push_back(PixmapRow(*pane, row));

    Warping1DManager& warp = Align();
    EXPECT_EQ(warp.GetFoldoverCount(), 0);
    EXPECT_TRUE(m_messages.Messages().empty());
    ASSERT_TRUE(warp.HasDisplayTables());
    EXPECT_EQ(warp.ReferenceToImage(QPoint(3, 10)), QPoint(3, 20));
    EXPECT_EQ(warp.ImageToReference(QPoint(3, 90)), QPoint(3, 80));

    // The landmarks stand on the same place of both panes.
    for (const auto& [image, onReference] : {std::pair{20, 10}, {90, 80}, {55, 45}})
        EXPECT_EQ(InClip(*pane, QPoint(5, image)), InClip(*reference, QPoint(5, onReference)))
            << image;

    // Every shown row is the unaligned picture's row the display table names, and the rows of
    // the landmarks show their partners.
    const NVector<float>& rows = warp.GetDisplayTable().GetYTable();
    ASSERT_EQ(rows.GetCount(), pane->GetPixmap()->GetSize().y);
    const auto imageRow = [&](int d) { return pane->PaneToGelPixel(QPoint(0, int(rows[d]))).y; };
    for (int d = 0; d < rows.GetCount(); ++d)
    {
        ASSERT_GE(imageRow(d), 0);
        ASSERT_LT(imageRow(d), kHeight);
        EXPECT_EQ(PixmapRow(*pane, d), unaligned[std::size_t(imageRow(d))]) << d;
    }
    // Display row 0 shows the first reference row of the frame.
    const int top = pane->GetVisibleRect().top - pane->GetMargins().top;
    EXPECT_EQ(imageRow(10 - top), 20);
    EXPECT_EQ(imageRow(80 - top), 90);
}

TEST_F(WarpingManagerTest, LandmarkChangesReachThePaneInOneDelayedUpdate)
{
    Warping1DManager& warp = Align();
    const NTime aligned = pane->GetWarpTime();
    QDelayedCallbackManager& callbacks = QDelayedCallbackManager::Get();
    const WarpingListener* listener = &warp.GetListener();

    // The second landmark moves on the aligned MS-Run; five modifications, one update.
    m_world.manager->GetRow(1)->anchors[std::size_t(m_world.Column("b"))].y = 95;
    for (int i = 0; i < 5; ++i)
        m_world.manager->GetNotifier().Notify();
    EXPECT_TRUE(callbacks.IsScheduled(&WarpingListener::UpdateWarping, listener));
    EXPECT_EQ(callbacks.GetCount(), 1);
    EXPECT_EQ(warp.ImageToReference(QPoint(3, 95)).y, 85) << "not before the update";

    callbacks.FireDue();
    Settle();
    EXPECT_EQ(pane->GetWarp(), &warp) << "the same reference keeps the manager";
    EXPECT_FALSE(pane->GetWarpTime() < aligned);
    EXPECT_EQ(warp.ImageToReference(QPoint(3, 95)).y, 80);
    EXPECT_EQ(InClip(*pane, QPoint(5, 95)), InClip(*reference, QPoint(5, 80)));
    EXPECT_EQ(callbacks.GetCount(), 0);

    // Without a display reference the update unaligns the pane.
    m_world.manager->GetNotifier().Notify();
    m_host.state.reference = nullptr;
    callbacks.FireDue();
    EXPECT_EQ(pane->GetWarp(), nullptr);
}

TEST_F(WarpingManagerTest, AScheduledUpdateGoesWithThePaneAndAClosedReferenceKeepsTheWarp)
{
    Warping1DManager& warp = Align();
    GetFileIDManager().ClearObject(m_world.gels["a"]->GetId());
    m_world.manager->GetRow(1)->anchors[std::size_t(m_world.Column("b"))].y = 95;
    warp.Recompute();
    EXPECT_EQ(warp.ReferenceToImage(QPoint(3, 80)).y, 90) << "the last warp stays";

    m_world.manager->GetNotifier().Notify();
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 1);
    pane.reset();
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
}
