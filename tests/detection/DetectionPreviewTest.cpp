#include "detection/DelegateDrawingManager.h"

#include "DetectionRuns.h"
#include "ManualClock.h"
#include "NoticeRecorder.h"
#include "TempFolder.h"
#include "command/NCommandManager.h"
#include "detection/DetectionRun.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/SpotsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
class RunCmd : public NCmd
{
public:
    RunCmd(const char* name, int id) : NCmd(NStr(name), 16, 1, 14, -1, -1, false), m_id(id) {}
    int GetId() const override { return m_id; }
    bool Execute(CommandContext&) override { return true; }

private:
    int m_id;
};

/// The identifiers of the MS-Run's peaks, in increasing order (the store keeps them by
/// identifier).
std::vector<int> Ids(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

/// One MS-Run of three detected traces in a pane of its own.
class DetectionPreviewTest : public ::testing::Test
{
protected:
    DetectionPreviewTest()
    {
        NCommandManager::Instance().AddCommand(&m_detect);
        Image image = Blank(60, 80);
        AddTrace(image, {10, 30, 8000});
        AddTrace(image, {30, 30, 6000});
        AddTrace(image, {50, 30, 3000});
        m_gel = OpenRun(m_temp / "a.ims", image);
        m_pane = std::make_unique<GelPane>(*m_gel, nullptr);
        m_run.title = NStr("Detect Peaks");
        m_run.deisotopeChecked = false;
        NDynamicArray<GelPane*> panes;
        panes.Add(m_pane.get());
        m_run.RunOnPanes(panes, nullptr, false);
    }
    ~DetectionPreviewTest() override { NCommandManager::Instance().RemoveCommand(&m_detect); }

    /// The preview run on the pane's selection box.
    void Preview()
    {
        NDynamicArray<GelPane*> panes;
        panes.Add(m_pane.get());
        m_run.RunOnPanes(panes, nullptr, true);
    }

    TestCommandHost m_commands;
    RunningClock m_clock;
    NoticeRecorder m_notices;
    TempFolder m_temp;
    RunCmd m_detect{"Detect Peaks", 40657};
    DetectionRun m_run;
    Ptr<Gel> m_gel;
    std::unique_ptr<GelPane> m_pane;
};
} // namespace

// A record sets the MS-Run's own peaks aside while the preview shows temporary ones, and gives
// them back when it goes: with its pane (with the peaks' visibility), and also when the pane
// went first while the MS-Run is still open, so that preview peaks never stay as its peaks.
TEST_F(DetectionPreviewTest, ARecordGivesTheOwnPeaksBackWithOrWithoutItsPane)
{
    struct Case
    {
        const char* name;
        bool detectionMode;
        bool paneGone;
    };
    const Case cases[] = {
        {"DetectionPaneKept", true, false},
        {"DeisotopingPaneKept", false, false},
        {"DetectionPaneGone", true, true},
        {"DeisotopingPaneGone", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!m_pane)
            m_pane = std::make_unique<GelPane>(*m_gel, nullptr);
        Gel& gel = *m_gel;
        const std::vector<int> own = Ids(gel);
        ASSERT_EQ(own.size(), 3u);
        const bool modified = gel.ArePeaksModified();
        SpotOverlayManager& layer = m_pane->GetSpotOverlays();
        layer.SyncOverlays();
        BaseSpotOverlay* hidden = layer.GetOverlayOfPeakId(own[1]);
        ASSERT_NE(hidden, nullptr);
        hidden->ChangeState(NVisualObject::kClearVisible);

        auto record = std::make_unique<DelegateDrawingManager::Data>(*m_pane, c.detectionMode);
        EXPECT_TRUE(gel.AreTemporarySpotsInstalled());
        const std::vector<int> shown = Ids(gel);
        if (c.detectionMode)
        {
            EXPECT_TRUE(shown.empty()) << "no peak until a preview installs some";
        }
        else
        {
            // Copies with distinct temporary identifiers.
            ASSERT_EQ(shown.size(), 3u);
            EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), 3u);
            for (const int id : shown)
                EXPECT_GT(id, INT_MAX - 100000);
        }
        m_pane->SetSelectionBox(QRect(0, 0, 59, 79), QPoint(-32000, -32000));
        m_run.detectionChecked = c.detectionMode;
        m_run.deisotopeChecked = !c.detectionMode;
        Preview();
        for (const int id : Ids(gel))
            EXPECT_GT(id, INT_MAX - 100000) << "only temporary peaks while previewing";
        EXPECT_EQ(gel.ArePeaksModified(), modified);

        if (c.paneGone)
            m_pane.reset();
        record.reset();
        EXPECT_FALSE(gel.AreTemporarySpotsInstalled());
        EXPECT_EQ(Ids(gel), own);
        EXPECT_EQ(gel.ArePeaksModified(), modified);
        for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
            EXPECT_EQ(peak->GetGel(), &gel);
        if (!c.paneGone)
        {
            layer.SyncOverlays();
            for (const int id : own)
            {
                BaseSpotOverlay* overlay = layer.GetOverlayOfPeakId(id);
                ASSERT_NE(overlay, nullptr) << id;
                EXPECT_EQ(overlay->IsVisible(), id != own[1]) << id;
            }
            layer.GetOverlayOfPeakId(own[1])->ChangeState(NVisualObject::kSetVisible);
        }
        m_run.detectionChecked = true;
        m_run.deisotopeChecked = false;
    }
}

// Each preview takes identifiers below those of the one before: all distinct, decreasing over
// the run of the program.
TEST_F(DetectionPreviewTest, TemporaryIdentifiersOnlyCountDown)
{
    auto record = std::make_unique<DelegateDrawingManager::Data>(*m_pane, true);
    m_pane->SetSelectionBox(QRect(0, 0, 59, 79), QPoint(-32000, -32000));
    int lowest = INT_MAX;
    for (int round = 0; round < 3; ++round)
    {
        Preview();
        const std::vector<int> ids = Ids(*m_gel);
        ASSERT_EQ(ids.size(), 3u) << round;
        for (const int id : ids)
        {
            EXPECT_LT(id, lowest) << round;
            EXPECT_GT(id, INT_MAX - 100000);
        }
        lowest = *std::min_element(ids.begin(), ids.end());
    }
}
