/*
 * Two image files are written and opened, given three peaks and one peak, and shown in two panes
 * of one sheet; the test then checks the strings the status bar code produces for them. Each case
 * sets afresh which peaks and which panes are selected, asks the bar to update, and reads the
 * result from a peer that only records. The counter adds up the selected panes alone, while the
 * tooltip lists both panes whatever their own selection.
 */
#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/StatusBarApplicationGalvora.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageFile.h"
#include "msrun/SpotsManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QStatusBarPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The status bar's peak counter and its tooltip over real panes of the program's shell: the
// selected peaks of the selected panes, and per pane "name : selected / all".
namespace
{
/// A status bar that keeps what it was given.
class RecordingStatusBar : public QStatusBarPeer
{
public:
    int GetPaneCount() const override { return StatusBarApplicationGalvora::kPaneCount; }
    void SetPane(int index, const NBaseString& text, bool /*visible*/) override
    {
        // The text is copied, so it can be compared after the call. The index is not checked here
        // and must lie below kPaneCount.
        texts[std::size_t(index)] = text.GetText();
    }
    void SetPaneTooltip(int index, const NBaseString& text) override
    {
        tips[std::size_t(index)] = text.GetText();
    }
    // The handler is dropped, so no hover can refresh the tooltips; the test has to call
    // UpdateTooltips itself.
    void SetHoverHandler(std::function<void()> /*handler*/) override {}

    std::string texts[StatusBarApplicationGalvora::kPaneCount];
    std::string tips[StatusBarApplicationGalvora::kPaneCount];
};

/// A flat run of 40 x 20 at path, opened with its image read.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(40, 20), 100.0, 0.5, 0.0, 1.0));
    // The row's 40 values and the 20 passes of the loop match the size given to Open.
    const std::vector<std::int32_t> row(40, 100);
    for (int y = 0; y < 20; ++y)
        (void)writer.AddRow(row);
    // Closed before the gel is made, so that the image is read from a finished file.
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// count isotopes in a row.
void AddPeaks(Gel& gel, int count)
{
    NDynamicArray<BaseSpot*> peaks;
    for (int i = 0; i < count; ++i)
    {
        auto* isotope = new Isotope();
        // Peak i sits at x = 2 + 4i inside a rectangle from 1 + 4i to 3 + 4i. Peak 0 spans 1 to 3
        // and peak 1 spans 5 to 7, so neighbours do not touch; with a width of 40 there is room
        // for ten.
        isotope->SetPosition(2 + 4 * i, 5);
        isotope->SetRects({QRect(1 + 4 * i, 4, 3 + 4 * i, 6)});
        (void)peaks.Add(isotope);
    }
    // A failing ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(gel.AddSpots(nullptr, peaks, true, false));
}
} // namespace

TEST(StatusBarPeaksGuiTest, CounterAndTooltipShowTheSelectedPeaksOfThePanes)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    Ptr<Gel> alpha = WriteRun(home / "alpha.ims");
    Ptr<Gel> beta = WriteRun(home / "beta.ims");
    AddPeaks(*alpha, 3);
    AddPeaks(*beta, 1);
    Sheet* sheet = sheets->CreateSheet(NStr("Peaks"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* first = sheet->AddPane(*alpha, NStr("S"), 0);
    GelPane* second = sheet->AddPane(*beta, NStr("S"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The names are read from the panes, not written out, because both panes are added with the
    // same "S". They must differ, or the two tooltip lines could be swapped unnoticed.
    const std::string firstName = first->GetName().GetText();
    const std::string secondName = second->GetName().GetText();
    ASSERT_NE(firstName, secondName);

    // Declared before the bar that is built on it, so it is destroyed after the bar.
    RecordingStatusBar peer;
    StatusBarApplicationGalvora bar(peer);
    struct Case
    {
        const char* name;
        std::vector<int> firstSelected; // indices of the run's peaks
        std::vector<int> secondSelected;
        // Selection of the pane itself, independent of the peaks selected in it.
        bool firstPane;
        bool secondPane;
        const char* counter;
        // Selected peaks expected in the tooltip, counted even when the pane is not selected.
        int firstCount;
        int secondCount;
    };
    // In "BothPanes" one peak from each pane gives "Peaks 2". In the last case the first pane's
    // three peaks are left out of the counter, which shows "Peaks 1", yet its tooltip line still
    // reads 3 / 3.
    const Case cases[] = {
        {"NothingSelected", {}, {}, true, true, "Peaks 0", 0, 0},
        {"TwoOfThreeInTheFirstPane", {0, 2}, {}, true, true, "Peaks 2", 2, 0},
        {"BothPanes", {1}, {0}, true, true, "Peaks 2", 1, 1},
        {"AnUnselectedPaneIsNotCounted", {0, 1, 2}, {0}, false, true, "Peaks 1", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (auto [pane, gel, selected] :
             {std::tuple{first, alpha.Get(), c.firstSelected},
              std::tuple{second, beta.Get(), c.secondSelected}})
        {
            // Selections add up and outlast a case. Without this, "BothPanes" would find peaks 0
            // and 2 still selected in the first pane and count three there instead of one.
            pane->GetSpotOverlays().UnselectAll();
            for (const int index : selected)
                ASSERT_TRUE(pane->GetSpotOverlays().SelectPeak(
                    gel->GetSpotsManager()->GetSpots()[index]->GetId()));
        }
        sheet->SelectAllPanes(false);
        first->ChangeState(c.firstPane ? NVisualObject::kSetSelected
                                       : NVisualObject::kClearSelected);
        second->ChangeState(c.secondPane ? NVisualObject::kSetSelected
                                         : NVisualObject::kClearSelected);
        // The peer holds only what these two calls push, so they come after the selection is
        // complete.
        bar.UpdateCounters();
        bar.UpdateTooltips();
        EXPECT_EQ(peer.texts[1], c.counter);
        EXPECT_EQ(peer.tips[0], firstName + "\n" + secondName);
        // The totals 3 and 1 are the numbers of peaks given to AddPeaks above.
        EXPECT_EQ(peer.tips[1], firstName + " : " + std::to_string(c.firstCount) + " / 3\n" +
                                    secondName + " : " + std::to_string(c.secondCount) + " / 1");
    }
}
