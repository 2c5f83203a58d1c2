#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "app/Application.h"
#include "command/CommandHost.h"
#include "display/InfoDialog.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>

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

    EXPECT_TRUE(window.App().HandleMenuCommand(6222));
    RunLoopFor(100ms);
    EXPECT_TRUE(window.App().IsCursorInformationShown());
    EXPECT_TRUE(CommandHost::Get().IsToolWindowShown(6222));
    EXPECT_EQ(Column(*information, 1),
              (std::vector<std::string>{"mouse outside MS-Run", "-", "-", "-", "-", "-",
                                        "no peak", "no peak", "-", "-", "-", "-"}));

    EXPECT_TRUE(window.App().HandleMenuCommand(6222));
    RunLoopFor(100ms);
    EXPECT_FALSE(window.App().IsCursorInformationShown());
}
