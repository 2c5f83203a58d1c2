// "Show only Enabled Peaks" on a match-set sheet of two MS-Runs.
#include "GelWorld.h"
#include "SheetPanesWorld.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Isotope.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/MatchSetStoredSheets.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class EnabledPeaksFilter : public SheetPanesWorld
{
protected:
    EnabledPeaksFilter() : m_previousHost(GelHost::Install(&m_peakHost))
    {
        WriteIms(m_folder / "second.ims", 16, 12);
        m_second = OpenRun(m_folder / "second.ims");
        m_p1 = MakeIsotope(3, 3);
        m_p2 = MakeIsotope(9, 6);
        m_q1 = MakeIsotope(5, 5);
        NDynamicArray<BaseSpot*> first;
        first.Add(m_p1);
        first.Add(m_p2);
        m_gel->AddSpots(nullptr, first, true, false);
        NDynamicArray<BaseSpot*> second;
        second.Add(m_q1);
        m_second->AddSpots(nullptr, second, true, false);

        Sheet* sheet = AddSheet(Sheet::kMatchSetSheet, {"a:first"});
        m_panes["second"] = sheet->AddPane(*m_second, NStr("b"), 0);
        m_sheet = static_cast<MatchSetSheet*>(sheet->RuntimeCast(MatchSetSheet::s_runtimeInfo));
        for (const char* name : {"first", "second"})
            m_panes[name]->GetSpotOverlays().SyncOverlays();
    }

    ~EnabledPeaksFilter() override { (void)GelHost::Install(m_previousHost); }

    /// "v" per shown peak, "." per hidden one: p1 p2 | q1, then "/hidden" when a pane's
    /// peak layer is hidden as a whole.
    std::string Shown()
    {
        std::string out;
        auto mark = [&](GelPane& pane, BaseSpot* peak) {
            const BaseSpotOverlay* overlay = pane.GetSpotOverlays().GetOverlayOf(*peak);
            out += overlay != nullptr && overlay->IsVisible() ? "v" : ".";
        };
        mark(*m_panes["first"], m_p1);
        mark(*m_panes["first"], m_p2);
        out += "|";
        mark(*m_panes["second"], m_q1);
        if (m_panes["first"]->GetSpotOverlays().IsHiddenAsAWhole() &&
            m_panes["second"]->GetSpotOverlays().IsHiddenAsAWhole())
            out += "/hidden";
        return out;
    }

    PaneGelHost m_peakHost; // finds a peak's overlay in a pane
    GelHost* m_previousHost;
    Ptr<Gel> m_second;
    Isotope* m_p1 = nullptr;
    Isotope* m_p2 = nullptr;
    Isotope* m_q1 = nullptr;
    MatchSetSheet* m_sheet = nullptr;
};

// An MS-Run without any enabled peak loses all of its peaks while another MS-Run of the sheet
// has enabled ones; with none enabled anywhere the peak layers are hidden.
TEST_F(EnabledPeaksFilter, HidesThePeaksThatAreNotEnabledInEveryPane)
{
    ASSERT_NE(m_sheet, nullptr);
    const struct
    {
        bool only;
        bool p1, p2, q1; // enabled
        const char* shown;
    } cases[] = {
        {false, false, false, false, "vv|v"},
        {true, true, true, true, "vv|v"},
        {true, true, false, false, "v.|."},
        {true, false, false, true, "..|v"},
        {true, false, false, false, "..|./hidden"},
        {false, false, true, false, "vv|v"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.only << c.p1 << c.p2 << c.q1);
        m_p1->SetEnabled(c.p1);
        m_p2->SetEnabled(c.p2);
        m_q1->SetEnabled(c.q1);
        m_sheet->SetShowOnlyEnabledPeaks(c.only);
        m_sheet->ApplyEnabledPeaksFilter();
        EXPECT_EQ(Shown(), c.shown);
    }
}

// The restored state runs the filter only when it differs from the sheet's: an unchanged state
// leaves a peak the user hid alone.
TEST_F(EnabledPeaksFilter, TheRestoredStateAppliesTheFilterWhenItChanges)
{
    ASSERT_NE(m_sheet, nullptr);
    m_p2->SetEnabled(false);
    m_q1->SetEnabled(false);
    MatchSetStoredSheets stored;
    stored.SetShowOnlyEnabledPeaks(*m_sheet, true);
    EXPECT_TRUE(m_sheet->ShowsOnlyEnabledPeaks());
    EXPECT_EQ(Shown(), "v.|.");

    m_q1->SetEnabled(true);
    stored.SetShowOnlyEnabledPeaks(*m_sheet, true);
    EXPECT_EQ(Shown(), "v.|.");
    stored.SetShowOnlyEnabledPeaks(*m_sheet, false);
    EXPECT_FALSE(m_sheet->ShowsOnlyEnabledPeaks());
    EXPECT_EQ(Shown(), "vv|v");
}
} // namespace
