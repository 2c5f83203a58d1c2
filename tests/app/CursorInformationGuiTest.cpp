/*
 * Drives a whole application shell in-process and checks the tool window that lists values for the
 * pointer position, with a caption and a value in each row. Menu commands and dialog clicks go in
 * through the application's own handlers, and the results are read back from the window's table
 * model. Every test builds its own shell on a temporary folder, so stored settings start
 * separately for each one. Visibility may change only once the event loop runs, so the tests pump
 * the loop until the expected state appears and then assert it.
 */
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "app/Application.h"
#include "base/Vocabulary.h"
#include "command/CommandHost.h"
#include "display/InfoDialog.h"
#include "native/XTableControl.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceTemplates.h"
#include "reports/ColumnsSettingsDlg.h"
#include "ui/CtrlCheckSelector.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/grid.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// The table's texts of one column, in record order.
std::vector<std::string> Column(const InfoDialog& window, int item)
{
    std::vector<std::string> out;
    const QTableRowModel& rows = window.GetTable().GetRows();
    for (int i = 0; i < rows.GetRecordCount(); ++i)
    {
        // A missing cell becomes "?" instead of being skipped, so the result keeps one entry per
        // record and index i in column 0 (captions) matches index i in column 1 (values).
        const QTableCell* cell = rows.GetRecord(i)->GetCell(item);
        out.emplace_back(cell != nullptr ? cell->GetText().GetText() : "?");
    }
    return out;
}
} // namespace

// The window is made hidden at start-up with the built-in rows; "Cursor Information Window"
// shows it with the values of a pointer outside every MS-Run and hides it again.
TEST(CursorInformationGuiTest, TheToggleShowsTheWindowWithTheOutsideValuesAndHidesIt)
{
    // Declared before the shell so that it is destroyed after it; the folder outlives the window
    // that was given its path.
    TempFolder home;
    ShellWindow window(home.Path());
    RunLoopFor(100ms);
    InfoDialog* information = window.App().GetCursorInformationWindow();
    ASSERT_NE(information, nullptr);
    EXPECT_FALSE(window.App().IsCursorInformationShown());
    EXPECT_FALSE(CommandHost::Get().IsToolWindowShown(6222));
    EXPECT_EQ(Column(*information, 0),
              (std::vector<std::string>{"FileName", "Pixel Intensity", "Pixel X", "Pixel Y",
                                        "Real X", "Real Y", "PeakID", "Match ID", "Area",
                                        "Intensity", "Vol", "Spectrum ID"}));

    // The same command id shows and hides the window, so this call and the later one differ only
    // in the state they start from. The wait's result is dropped because the expectation after it
    // reports a timeout.
    EXPECT_TRUE(window.App().HandleMenuCommand(6222));
    (void)RunLoopUntil([&] { return window.App().IsCursorInformationShown(); });
    EXPECT_TRUE(window.App().IsCursorInformationShown());
    EXPECT_TRUE(CommandHost::Get().IsToolWindowShown(6222));
    EXPECT_EQ(Column(*information, 1),
              (std::vector<std::string>{"mouse outside MS-Run", "-", "-", "-", "-", "-",
                                        "no peak", "no peak", "-", "-", "-", "-"}));

    EXPECT_TRUE(window.App().HandleMenuCommand(6222));
    (void)RunLoopUntil([&] { return !window.App().IsCursorInformationShown(); });
    EXPECT_FALSE(window.App().IsCursorInformationShown());
}

// "Settings..." of the window: the column dialog, titled as the window, starts from the shown
// rows; the accepted order becomes the window's rows, with the outside values.
TEST(CursorInformationGuiTest, TheSettingsButtonReordersTheRows)
{
    TempFolder home;
    ShellWindow window(home.Path());
    RunLoopFor(100ms);
    InfoDialog* information = window.App().GetCursorInformationWindow();
    ASSERT_NE(information, nullptr);
    std::string title;
    std::vector<std::string> listed;
    // The steps must be in place before the command is sent, since the locals they fill are read
    // as soon as it returns. The first step reads and reorders the list, the second clicks the
    // button that accepts it.
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           NString text;
                           dialog.GetTitle(text);
                           title = text.GetText();
                           // The reference cast throws if another kind of dialog opens, so the
                           // step can't go on with the wrong one.
                           auto& columns = dynamic_cast<ColumnsSettingsDlg&>(dialog);
                           NColumnArray shown;
                           columns.GetColumns(shown);
                           for (const NColumn& column : shown)
                               listed.emplace_back(column.caption.GetText());
                           // Leaves the order alone when there is nothing to swap; the size
                           // assertion after the command then reports the short list.
                           if (listed.size() < 2)
                               return;
                           auto* table = static_cast<XTableControl*>(
                               columns.GetSelector().GetTable()->GetTablePeer());
                           wxGrid* grid = table->GetGrid();
                           // Imitates a user's row drag, where wxGrid sends the move event first
                           // and changes the position afterwards. Sending only the event would
                           // leave the grid's order as it was, and calling only SetRowPos would
                           // bypass the event's handlers.
                           wxGridEvent moved(grid->GetId(), wxEVT_GRID_ROW_MOVE, grid, 1, -1);
                           (void)grid->ProcessWindowEvent(moved);
                           // Row 1 goes to position 0: FileName, Pixel Intensity becomes Pixel
                           // Intensity, FileName.
                           grid->SetRowPos(1, 0);
                           // Runs anything the move handlers queued for later before the next step
                           // accepts the dialog.
                           wxTheApp->ProcessPendingEvents();
                       },
                       [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); }});
    QMessage settings(InfoDialog::kSettingsCommand);
    EXPECT_TRUE(information->DoCommand(settings));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Cursor Information");
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], "FileName");
    const std::vector<std::string> rows = Column(*information, 0);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Pixel Intensity");
    EXPECT_EQ(rows[1], "FileName");
    // The new rows show the values for a pointer outside every pane, in the window shown.
    (void)RunLoopUntil([&] { return window.App().IsCursorInformationShown(); });
    EXPECT_TRUE(window.App().IsCursorInformationShown());
    // Values must follow their captions: "-" belongs to Pixel Intensity, now first, and the
    // outside text to FileName, now second.
    const std::vector<std::string> values = Column(*information, 1);
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], "-");
    EXPECT_EQ(values[1], "mouse outside MS-Run");
}

// Accepting "Options" reloads the window's rows from the template: a shown window starts again
// from the outside values, a hidden one stays hidden with its new rows.
TEST(CursorInformationGuiTest, AcceptedOptionsReloadTheRows)
{
    TempFolder home;
    ShellWindow window(home.Path());
    Application& application = window.App();
    // Fetched once and read after both reloads, so the test relies on a reload refilling this
    // window object, not replacing it.
    InfoDialog* information = application.GetCursorInformationWindow();
    ASSERT_NE(information, nullptr);
    constexpr int kOptionsCommand = 40256;
    const auto storeRows = [&](const std::vector<std::string>& captions)
    {
        NColumnArray defaults;
        PreferenceTemplates::GetDefaultReportColumns(2, NStr("Default"), defaults);
        NColumnArray chosen;
        // The outer loop runs over the requested captions, so the stored order is the caller's and
        // not that of the defaults.
        for (const std::string& caption : captions)
            for (const NColumn& column : defaults)
                if (caption == column.caption.GetText())
                    chosen.push_back(column);
        // Catches a caption that the defaults lack. A fatal assertion leaves only this lambda,
        // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_EQ(chosen.size(), captions.size());
        application.GetUserPreferences().templates.StoreReportColumnsTemplate(
            2, NStr("Current"), chosen);
    };
    const auto acceptOptions = [&]
    {
        // Scoped to one call, so each opening of the options dialog gets a fresh step that clicks
        // the accepting button.
        DialogSteps steps({[](QDialog& dialog) { dialog.GetPushText(1)->Click(); }});
        EXPECT_TRUE(application.HandleMenuCommand(kOptionsCommand));
        EXPECT_FALSE(steps.HadToCancel());
    };

    EXPECT_TRUE(application.HandleMenuCommand(6222));
    (void)RunLoopUntil([&] { return application.IsCursorInformationShown(); });
    ASSERT_TRUE(application.IsCursorInformationShown());
    ASSERT_NO_FATAL_FAILURE(storeRows({"PeakID", "Pixel X", "FileName"}));
    acceptOptions();
    EXPECT_EQ(Column(*information, 0),
              (std::vector<std::string>{"PeakID", "Pixel X", "FileName"}));
    EXPECT_EQ(Column(*information, 1),
              (std::vector<std::string>{"no peak", "-", "mouse outside MS-Run"}));
    EXPECT_TRUE(application.IsCursorInformationShown());

    EXPECT_TRUE(application.HandleMenuCommand(6222));
    (void)RunLoopUntil([&] { return !application.IsCursorInformationShown(); });
    ASSERT_FALSE(application.IsCursorInformationShown());
    ASSERT_NO_FATAL_FAILURE(storeRows({"Real Y", "Match ID"}));
    acceptOptions();
    // Comparing whole vectors also proves that the three earlier rows are gone, not just that two
    // new ones were added.
    EXPECT_EQ(Column(*information, 0), (std::vector<std::string>{"Real Y", "Match ID"}));
    EXPECT_FALSE(application.IsCursorInformationShown()) << "a hidden window stays hidden";
}
