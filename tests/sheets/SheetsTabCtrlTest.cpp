#include "sheets/SheetsTabCtrl.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/NGridPane.h"

#include "FakePopUpMenu.h"
#include "ManualClock.h"
#include "PaneWorld.h"
#include "TempFolder.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The sheet tab bar over a sheets manager with sheets of panes of a small MS image file: its
// life with the current sheet, arrow keys, moves, the right-button close, the layout menu and
// the tooltips.
namespace
{
class TabWorld : public ::testing::Test
{
protected:
    TabWorld()
    {
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        WriteIms(m_folder / "run.ims", 16, 12);
        m_gel = OpenRun(m_folder / "run.ims");
        manager = std::make_unique<SheetsManager>();
    }
    ~TabWorld() override
    {
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    /// A new current sheet with a pane in each of the stacks.
    Sheet* MakeSheet(const char* name, const std::vector<const char*>& stacks = {"S"})
    {
        Sheet* sheet = manager->CreateSheet(NStr(name), SheetsManager::kRawDataSheet);
        EXPECT_NE(sheet, nullptr);
        for (const char* stack : stacks)
            EXPECT_NE(sheet->AddPane(*m_gel, NStr(stack), 0), nullptr);
        return sheet;
    }

    /// The idle pass and what is due now.
    void Idle()
    {
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().FireDue();
    }

    /// The tab captions, the selected one starred, then "|" and the sheets in grid order with
    /// the current one starred.
    std::string Tabs() const
    {
        std::string out;
        const SheetsTabCtrl* bar = manager->GetTabBar();
        for (int i = 0; bar != nullptr && i < bar->GetTabCount(); ++i)
            out += std::string(bar->GetCaption(i).GetText()) +
                   (i == bar->GetSelectedTab() ? "* " : " ");
        out += "|";
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (Sheet* sheet : sheets)
            out += std::string(" ") + sheet->GetTitle().GetText() +
                   (sheet == manager->GetCurrentSheet() ? "*" : "");
        return out;
    }

    ManualClock m_clock;
    FakeRootPanePeerFactory m_peers;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::unique_ptr<SheetsManager> manager;
};

/// Pop-up menus answering answer; the entries of each menu shown are kept as
/// "number text enabled". Installed while it lives.
class ShownMenus : public PopUpMenu::Factory
{
public:
    ShownMenus() : m_previous(PopUpMenu::Install(this)) {}
    ~ShownMenus() override { PopUpMenu::Install(m_previous); }
    ShownMenus(const ShownMenus&) = delete;
    ShownMenus& operator=(const ShownMenus&) = delete;

    class Menu : public FakeNativeMenu
    {
    public:
        Menu(ShownMenus& owner) : FakeNativeMenu(owner.answer), m_owner(owner) {}
        int Track(const QPoint& point, bool bottomAligned) override
        {
            std::vector<std::string> shown;
            for (const Entry& entry : entries)
                shown.push_back(std::to_string(entry.number) + " " + entry.text +
                                (entry.enabled ? " on" : " off"));
            m_owner.shown.push_back(shown);
            return FakeNativeMenu::Track(point, bottomAligned);
        }

    private:
        ShownMenus& m_owner;
    };

    std::unique_ptr<PopUpMenu::Native> Create() override { return std::make_unique<Menu>(*this); }
    bool LoadMenu(int, ::Menu&) override { return false; }

    int answer = 0;
    std::vector<std::vector<std::string>> shown;

private:
    PopUpMenu::Factory* m_previous;
};

constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
} // namespace

TEST_F(TabWorld, TheBarComesWithTheFirstCurrentSheetAndGoesWithTheLast)
{
    EXPECT_EQ(manager->GetTabBar(), nullptr);
    MakeSheet("A");
    ASSERT_NE(manager->GetTabBar(), nullptr);
    EXPECT_EQ(manager->GetTabBar()->GetPeer(), m_peers.last);
    MakeSheet("B");
    Sheet* c = MakeSheet("C");
    EXPECT_EQ(Tabs(), "A B C* | A B C*");
    // A sheet that goes leaves its tab at once; the next current sheet is selected.
    ASSERT_TRUE(c->Close());
    Idle();
    EXPECT_EQ(manager->GetTabBar()->FindTab(c), -1);
    EXPECT_EQ(Tabs(), "A B* | A B*");
    EXPECT_TRUE(manager->CloseAll());
    EXPECT_EQ(manager->GetCurrentSheet(), nullptr);
    Idle();
    EXPECT_EQ(manager->GetTabBar(), nullptr);
}

TEST_F(TabWorld, ArrowKeysWrapRoundAndLeaveCtrlArrowsToTheAccelerators)
{
    FakeInputDevice input;
    Sheet* a = MakeSheet("A");
    MakeSheet("B");
    Sheet* c = MakeSheet("C");
    const struct
    {
        const char* name;
        Sheet* start;
        int key;
        int modifiers;
        bool taken;
        const char* tabs;
    } cases[] = {
        {"RightOnTheLastGivesTheFirst", c, kRight, 0, true, "A* B C | A* B C"},
        {"DownOnTheLastGivesTheFirst", c, kDown, 0, true, "A* B C | A* B C"},
        {"LeftOnTheFirstGivesTheLast", a, kLeft, 0, true, "A B C* | A B C*"},
        {"UpOnTheFirstGivesTheLast", a, kUp, 0, true, "A B C* | A B C*"},
        {"RightMovesOn", a, kRight, 0, true, "A B* C | A B* C"},
        {"CtrlRightIsNotTheBars", c, kRight, 2, false, "A B C* | A B C*"},
        {"AltLeftIsNotTheBars", a, kLeft, 4, false, "A* B C | A* B C"},
        {"OtherKeysAreNotTheBars", a, 65, 0, false, "A* B C | A* B C"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        input.keys = 0;
        ASSERT_TRUE(manager->SetCurrentSheet(c.start));
        input.keys = c.modifiers;
        EXPECT_EQ(manager->GetTabBar()->OnKeyDown(c.key), c.taken);
        EXPECT_EQ(Tabs(), c.tabs);
    }
}

TEST_F(TabWorld, ClicksSelectAnotherSheetAtIdleOrThePanesOfTheCurrentOne)
{
    Sheet* a = MakeSheet("A");
    Sheet* b = MakeSheet("B");
    SheetsTabCtrl& bar = *manager->GetTabBar();
    bar.OnItemClick(0, 0);
    // Not inside the click: at the next idle pass.
    EXPECT_EQ(manager->GetCurrentSheet(), b);
    Idle();
    EXPECT_EQ(Tabs(), "A* B | A* B");
    a->SetSelected(false);
    bar.OnItemClick(0, 0);
    NDynamicArray<GelPane*> panes;
    a->GetAllPanes(panes);
    EXPECT_TRUE(panes[0]->IsSelected());
    bar.OnItemClick(0, 2);
    EXPECT_FALSE(panes[0]->IsSelected());
}

TEST_F(TabWorld, DraggingTheCurrentTabFirstKeepsItCurrentAndReordersTheSheets)
{
    MakeSheet("A");
    MakeSheet("B");
    Sheet* c = MakeSheet("C");
    manager->GetTabBar()->OnItemMoved(2, 0);
    Idle();
    EXPECT_EQ(Tabs(), "C* A B | C* A B");
    EXPECT_EQ(manager->GetCurrentSheet(), c);
    // A tab that is not current moves as well; the current sheet stays.
    manager->GetTabBar()->OnItemMoved(1, 2);
    Idle();
    EXPECT_EQ(Tabs(), "C* B A | C* B A");
}

TEST_F(TabWorld, TheRightButtonMenuClosesTheSheetOfItsTab)
{
    ShownMenus menus;
    menus.answer = SheetsTabCtrl::kCloseCommand;
    MakeSheet("A");
    MakeSheet("B");
    MakeSheet("C");
    SheetsTabCtrl& bar = *manager->GetTabBar();
    const QRect tab = bar.GetTabRect(0);
    bar.OnRightButtonDown(QPoint(tab.left + 2, tab.top + 2));
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0], std::vector<std::string>{"40574 Close 'A' on"});
    Idle();
    EXPECT_EQ(Tabs(), "B C* | B C*");
    // Off the tabs no menu opens.
    bar.OnRightButtonDown(QPoint(bar.GetTabRect(1).right + 50, 5));
    EXPECT_EQ(menus.shown.size(), 1u);
}

TEST_F(TabWorld, TheLayoutMenuIsDisabledForASheetOfOneStack)
{
    ShownMenus menus;
    MakeSheet("A", {"S"});
    manager->GetTabBar()->OnNavigateButtonClick(SheetsTabCtrl::kLayoutButton);
    MakeSheet("B", {"S", "T"});
    manager->GetTabBar()->OnNavigateButtonClick(SheetsTabCtrl::kLayoutButton);
    const std::vector<std::vector<std::string>> expected = {
        {"40608 Stacked off", "40606 Tiled off", "40610 One Row off", "40611 One Column off",
         "40607 Free... off"},
        {"40608 Stacked on", "40606 Tiled on", "40610 One Row on", "40611 One Column on",
         "40607 Free... on"},
    };
    EXPECT_EQ(menus.shown, expected);
}

TEST_F(TabWorld, TooltipsOfRawSheetsAreTheirCaptions)
{
    MakeSheet("Runs");
    MakeSheet("Runs");
    EXPECT_STREQ(manager->GetTabBar()->GetToolTipText(0).GetText(), "Runs");
    EXPECT_STREQ(manager->GetTabBar()->GetToolTipText(1).GetText(), "Runs(1)");
    EXPECT_STREQ(manager->GetTabBar()->GetToolTipText(2).GetText(), "");
}

// Each tab shows its sheet kind's image; the layout button shows the current sheet's layout,
// greyed while the sheet has one stack, and nothing without a current sheet.
TEST_F(TabWorld, TabsShowTheKindImageAndTheLayoutButtonTheSheetsLayout)
{
    const int kinds[][2] = {{0, 273}, {1, 512}, {2, 504}, {3, 537}, {4, 551}, {13, 551}};
    for (const auto& [kind, icon] : kinds)
        EXPECT_EQ(SheetsTabCtrl::GetKindIcon(kind), icon) << kind;

    Sheet* sheet = MakeSheet("A", {"S"});
    SheetsTabCtrl& bar = *manager->GetTabBar();
    const struct
    {
        QPoint grid;
        int one;
        int several;
    } layouts[] = {
        {{1, 1}, 465, 458}, {{-1, -1}, 466, 459}, {{-1, 1}, 464, 461},
        {{1, -1}, 467, 462}, {{2, 2}, 463, 460},
    };
    for (const auto& c : layouts)
    {
        sheet->GetStackGrid().SetGridSize(c.grid.x, c.grid.y);
        EXPECT_EQ(bar.GetLayoutButtonIcon(), c.one) << c.grid.x << "," << c.grid.y;
    }
    ASSERT_NE(sheet->AddPane(*m_gel, NStr("T"), 0), nullptr);
    for (const auto& c : layouts)
    {
        sheet->GetStackGrid().SetGridSize(c.grid.x, c.grid.y);
        EXPECT_EQ(bar.GetLayoutButtonIcon(), c.several) << c.grid.x << "," << c.grid.y;
    }
}
