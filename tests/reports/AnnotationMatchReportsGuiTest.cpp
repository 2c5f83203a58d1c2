/*
 * Creates every report that the maker list offers, without a sheet, and compares the buttons of
 * its tool bar with a fixed list. Each button is turned into a text of its number, and the
 * report's own buttons also get their caption and a mark where they begin a group.
 */
#include "reports/AnnotationMatchReports.h"

#include "GuiFixtures.h"
#include "reports/NTableReport.h"
#include "ui/QToolBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tool bars of the annotation and match statistics tables on real windows.
TEST(AnnotationMatchReportsGui, ToolBarsHoldTheirButtonsInOrder)
{
    ShownApplication shown;
    // One list per maker, in the makers' order. 39008 occurs in both with different captions, so
    // the number alone would not tell them apart.
    const std::vector<std::vector<std::string>> expected = {
        {"39119", "39120", "39002", "39010", "39011", "39137 Add Label... group",
         "39008 Settings... group"},
        {"39119", "39120", "39002", "39010", "39011", "39008 Choose MatchSet... group"},
    };
    const auto makers = GetAnnotationAndMatchReportMakers();
    // Stops on a mismatch, because expected is indexed with the makers' positions.
    ASSERT_EQ(makers.size(), expected.size());
    for (std::size_t k = 0; k < makers.size(); ++k)
    {
        SCOPED_TRACE(makers[k].className);
        NTableReport* report = makers[k].create(nullptr);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(std::string(report->GetRuntimeInfo().GetName().GetText()), makers[k].className);
        auto* bar = dynamic_cast<QToolBar*>(report->GetToolBar());
        ASSERT_NE(bar, nullptr);
        std::vector<std::string> entries;
        for (const auto& entry : bar->GetEntries())
        {
            std::string text = std::to_string(entry->number);
            // The own buttons, after the shared ones.
            if (entry->number == 39137 || entry->number == 39008)
                text += std::string(" ") + entry->caption.GetText() +
                        (entry->beginGroup ? " group" : "");
            entries.push_back(text);
        }
        EXPECT_EQ(entries, expected[k]);
        // "Print..." and "Copy to Clipboard" in the pop-up of "Save...".
        for (const int number : {NTableReport::kPrintCommand, NTableReport::kCopyCommand})
            EXPECT_NE(bar->Find(number), nullptr) << number;
        // The maker hands over a plain pointer, and the test owns it.
        delete report;
    }
}
