#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "project/DetectPeaksWindow.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// A "Detect Peaks" window open on every sheet while it lives: sheets refuse to close.
class OpenDetectionWindow : public DetectPeaksWindowFinder
{
public:
    OpenDetectionWindow() : m_previous(Install(this)) {}
    OpenDetectionWindow(const OpenDetectionWindow&) = delete;
    OpenDetectionWindow& operator=(const OpenDetectionWindow&) = delete;
    ~OpenDetectionWindow() override { (void)Install(m_previous); }
    bool IsOpen() override { return true; }

private:
    DetectPeaksWindowFinder* m_previous;
};

int SheetCount(SheetsManager& sheets)
{
    NDynamicArray<Sheet*> all;
    sheets.GetSheets(all);
    return all.GetCount();
}
} // namespace

// "Close Sheet" and "Close All" answer whether they closed: a refusing sheet makes them answer
// false, so that a script stops there instead of going on as if the sheet were gone.
TEST(ImageAreaCommandsGuiTest, RefusedClosesAnswerFalse)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    const struct
    {
        const char* name;
        int number;
        bool refused;
    } cases[] = {
        {"Close Sheet refused", 40574, true},
        {"Close All refused", 40572, true},
        {"Close Sheet", 40574, false},
        {"Close All", 40572, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        answers.boxes.clear();
        ASSERT_NE(sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet), nullptr);
        ASSERT_EQ(SheetCount(*sheets), 1);
        NCommandManager& commands = NCommandManager::Instance();
        NCmd* command = commands.FindCommand(c.number);
        ASSERT_NE(command, nullptr);
        commands.UpdateContext();
        ASSERT_TRUE(command->CanRun());
        bool answer = false;
        if (c.refused)
        {
            const OpenDetectionWindow detection;
            answer = command->Execute(commands.GetContext());
        }
        else
        {
            answer = command->Execute(commands.GetContext());
        }
        // No idle pass here: the sheets' grid sweeps a sheet without panes at idle.
        EXPECT_EQ(answer, !c.refused);
        EXPECT_EQ(SheetCount(*sheets), c.refused ? 1 : 0);
        EXPECT_EQ(answers.boxes.size(), c.refused ? 1u : 0u) << "the refusal is told once";
        if (c.refused)
        {
            ASSERT_TRUE(sheets->CloseAll());
        }
    }
}
