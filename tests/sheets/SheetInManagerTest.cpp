#include "sheets/Sheet.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "sheets/GelStackPane.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Sheets in the sheets manager: titles numbered after the open sheets, only the current sheet
// visible, the last pane taking its sheet out of the manager, and panes shown in a sheet that
// becomes current.
namespace
{
class SheetsInManager : public ::testing::Test
{
protected:
    SheetsInManager()
    {
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        WriteIms(m_folder / "a.ims", 16, 12);
        m_gel = OpenRun(m_folder / "a.ims");
        m_manager = std::make_unique<SheetsManager>();
    }
    ~SheetsInManager() override
    {
        // The sheets go before the manager, and the relayouts their leaving queued run.
        NDynamicArray<Sheet*> sheets;
        m_manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        m_manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    Sheet* AddSheet(const char* name)
    {
        auto* sheet = new RawDataSheet(m_manager.get(), NStr(name));
        m_manager->AddSheet(sheet);
        return sheet;
    }

    std::vector<std::string> Titles() const
    {
        NDynamicArray<Sheet*> sheets;
        m_manager->GetSheets(sheets);
        std::vector<std::string> titles;
        for (int i = 0; i < sheets.GetCount(); ++i)
            titles.emplace_back(sheets[i]->GetTitle().GetText());
        return titles;
    }

    FakeRootPanePeerFactory m_peers;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::unique_ptr<SheetsManager> m_manager;
};
} // namespace

TEST_F(SheetsInManager, TitlesAreNumberedAfterTheOpenSheets)
{
    const struct
    {
        const char* name;
        const char* title;
    } steps[] = {{"Runs", "Runs"},         {"Runs", "Runs(1)"},      {"Runs", "Runs(2)"},
                 {"Runs (7)", "Runs (7)"}, {"Runs (1)", "Runs (8)"}, {"runs", "runs"},
                 {"Runs(1)", "Runs(3)"},   {"Runs(9)", "Runs(9)"},   {"Runs", "Runs(10)"}};
    std::vector<std::string> titles;
    for (const auto& step : steps)
    {
        Sheet* sheet = AddSheet(step.name);
        EXPECT_STREQ(sheet->GetTitle().GetText(), step.title) << "given " << step.name;
        titles.emplace_back(step.title);
    }
    EXPECT_EQ(Titles(), titles);
    const Sheet* found = m_manager->FindSheetByName(NStr("RUNS(2)"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetTitle().GetText(), "Runs(2)");
}

TEST_F(SheetsInManager, OnlyTheCurrentSheetIsVisibleAndTheLastPaneTakesItsSheetAlong)
{
    Sheet* first = AddSheet("First");
    Sheet* second = AddSheet("Second");
    (void)first->AddPane(*m_gel, NStr("A"), 0);
    GelPane* pane = second->AddPane(*m_gel, NStr("A"), 0);
    ASSERT_TRUE(m_manager->SetCurrentSheet(second));
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(first->IsVisible());
    ASSERT_TRUE(m_manager->SetCurrentSheet(first));
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());

    // Showing a pane of the second sheet makes it current.
    ShowPaneInStack(*pane);
    EXPECT_EQ(m_manager->GetCurrentSheet(), second);

    // Closing its last pane deletes the sheet; the manager is left with the first.
    EXPECT_TRUE(second->Close());
    EXPECT_EQ(Titles(), std::vector<std::string>{"First"});
    RunDelayedCallbacks();
    EXPECT_EQ(m_manager->GetCurrentSheet(), first) << "once the grid is laid out again";
    EXPECT_EQ(m_gel->GetPanes().GetCount(), 1);
}
