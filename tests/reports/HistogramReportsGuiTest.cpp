/*
 * Puts an MS-Run histogram report and a class histogram report side by side and runs commands on
 * the first, checking both the window concerned and the one that must stay unchanged. The fixture
 * redirects HOME, builds the preferences and hands them to the sheets before a report exists. Each
 * step that changes a window is followed by a turn of the event loop, because titles and layout
 * catch up only there.
 */
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/ReportSettings.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "base/NStr.h"
#include "command/NUndoList.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QRadioControl.h"
#include "ui/QTableControl.h"
#include "ui/QTrackBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

// The histogram windows with their native peers: "Statistics..." of the MS-Run histograms
// stores the choice for its kind and leaves the class histograms theirs, and the label table
// shares the window's height with the plots.
namespace
{
std::string TitleOf(const QWindow& window)
{
    NString title;
    window.GetTitle(title);
    return title.GetText();
}

// The members' order matters: the preferences are built from the application preferences and so
// are declared after them, which destroys them first.
class HistogramReportsGui : public ::testing::Test
{
protected:
    HistogramReportsGui()
    {
        const char* home = std::getenv("HOME");
        // Copied into a string, since the setenv below may invalidate the pointer that getenv
        // returned.
        m_savedHome = home != nullptr ? home : "";
        (void)setenv("HOME", m_home.Path().c_str(), 1);
        application = std::make_unique<ApplicationPreferences>();
        preferences = std::make_unique<NUserPreferences>(*application);
        Sheet::SetUserPreferences(preferences.get());
        NUndoList::GetGlobal().Clear();
    }
    ~HistogramReportsGui() override
    {
        NUndoList::GetGlobal().Clear();
        // Sheet holds a bare pointer, so it is cleared here, before the unique_ptr members free
        // the preferences.
        Sheet::SetUserPreferences(nullptr);
        (void)setenv("HOME", m_savedHome.c_str(), 1);
    }

    ShownApplication shown;
    MessageRecorder boxes;
    std::unique_ptr<ApplicationPreferences> application;
    std::unique_ptr<NUserPreferences> preferences;

private:
    TempFolder m_home;
    std::string m_savedHome;
};
} // namespace

TEST_F(HistogramReportsGui, AcceptedStatisticsStayWithTheMSRunHistogramsKind)
{
    auto* msRuns = HistogramsReport::Create(nullptr, true);
    auto* classes = HistogramsReport::Create(nullptr, false);
    for (HistogramsReport* report : {msRuns, classes})
    {
        report->Show();
        report->SetSynchronizationSuspended(false);
    }
    RunLoopFor(std::chrono::milliseconds(50));
    // Set up before the command runs, because these steps fill in and accept the dialog that the
    // command opens.
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           dialog.GetRadioControl(1601)->Check(true);
                           dialog.GetTrackBar(1701)->SetPosition(25);
                           dialog.GetPushText(1)->Click();
                       }});
    QMessage statistics(HistogramsReport::kStatisticsCommand);
    ASSERT_TRUE(msRuns->DoCommand(statistics));
    // The title follows once the report has refreshed.
    (void)RunLoopUntil(
        [&]
        { return TitleOf(*msRuns).rfind("MS-Run Analysis Histograms [Midrange(25%)", 0) == 0; });
    StatisticSettings settings;
    msRuns->GetStatisticSettings(settings);
    EXPECT_EQ(settings.location, StatisticSettings::kMidrange);
    EXPECT_EQ(settings.locationPercentage, 25);
    // Type 0 holds the choice of the MS-Run histograms and type 1, read further down, that of the
    // class histograms.
    const StatisticSettings* current =
        preferences->templates.GetStatisticsForType(0)->Get(NStr("Current"));
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(*current == settings);
    // The wait above drops its result, so a title that never changed fails here and is printed. A
    // search with rfind from position 0 can match only at the start.
    EXPECT_EQ(TitleOf(*msRuns).rfind("MS-Run Analysis Histograms [Midrange(25%)", 0), 0u)
        << TitleOf(*msRuns);
    StatisticSettings other;
    classes->GetStatisticSettings(other);
    EXPECT_TRUE(other == StatisticSettings()) << "the class histograms keep theirs";
    EXPECT_TRUE(*preferences->templates.GetStatisticsForType(1)->Get(NStr("Current")) ==
                StatisticSettings());

    // The label table under the plots, then gone again.
    QMessage labels(HistogramsReport::kShowLabelsCommand);
    ASSERT_TRUE(msRuns->DoCommand(labels));
    (void)RunLoopUntil([&] { return msRuns->GetLabelTable()->IsVisible(); });
    const QRect plots = msRuns->GetHistogramsPane().GetPaneRect();
    const QRect table = msRuns->GetLabelTable()->GetRect();
    EXPECT_TRUE(msRuns->GetLabelTable()->IsVisible());
    // Rectangles include their last pixel row, so plots ending at row 399 put the table's top at
    // 400.
    EXPECT_EQ(table.top, plots.bottom + 1);
    // The plots get 80 percent of the joint height, give or take a pixel: 400 rows out of 500.
    EXPECT_NEAR(plots.bottom - plots.top + 1, (table.bottom - plots.top + 1) * 80 / 100, 1);
    ASSERT_TRUE(msRuns->DoCommand(labels));
    (void)RunLoopUntil([&] { return !msRuns->GetLabelTable()->IsVisible(); });
    EXPECT_FALSE(msRuns->GetLabelTable()->IsVisible());
    // The table's rectangle was copied while it was visible; once it is hidden the plots reach
    // down to that same bottom.
    EXPECT_EQ(msRuns->GetHistogramsPane().GetPaneRect().bottom, table.bottom);

    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    msRuns->CloseWindow();
    classes->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}
