/*
 * Checks how a view shows its context menu: the view names a menu, may adjust its entries, and is
 * sent the chosen entry as a command. A fake popup factory answers with a preset choice, so no
 * real menu appears, and the fake peers supply the position on the screen. The view's log and the
 * factory's log are compared to see which steps ran and which were left out.
 */
#include "view/NBaseView.h"

#include "FakePopUpMenu.h"
#include "ViewFakes.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// A view that names a context menu, greys one entry of it and handles one command.
class MenuView : public NamedView
{
public:
    explicit MenuView(Log& log) : NamedView("menu view", log) {}
    int GetContextMenu() override { return menu; }
    void UpdateContextMenu(PopUpMenu& popUp) override
    {
        log.push_back("update");
        popUp.EnableItem(7001, false);
    }
    bool HandleCommand(QMessage& message) override
    {
        log.push_back("command " + std::to_string(message.number) +
                      (message.propagate ? " propagate" : ""));
        return message.number == handled;
    }

    int menu = 700;
    int handled = 7001;
};

class NBaseViewContextMenuTest : public ::testing::Test
{
protected:
    NBaseViewContextMenuTest()
    {
        pane = std::make_unique<TestPane>();
        peers.last->screenOffset = QPoint(100, 200);
        view = std::make_unique<MenuView>(log);
        view->AttachTo(*pane, QRect(10, 20, 109, 69));
        factory.answer = 7001;
        log.clear();
    }
    ~NBaseViewContextMenuTest() override
    {
        view.reset();
        pane.reset();
    }

    Log log;
    FakeRootPanePeerFactory peers;
    FakePopUpFactory factory;
    std::unique_ptr<TestPane> pane;
    std::unique_ptr<MenuView> view;
};

TEST_F(NBaseViewContextMenuTest, TheChosenCommandGoesToTheViewWithPropagateSet)
{
    // The tracked point adds up the point in the view, the view's corner and the pane's offset:
    // (5,6) + (10,20) + (100,200) = (115,226).
    EXPECT_TRUE(view->ShowContextMenu(QPoint(5, 6)));
    EXPECT_EQ(log, (Log{"update", "command 7001 propagate"}));
    // Tracked at the point on the screen.
    EXPECT_EQ(factory.log.at(0), "track 115,226");
    view->handled = 0;
    EXPECT_FALSE(view->ShowContextMenu(QPoint(5, 6)));
}

TEST_F(NBaseViewContextMenuTest, NoMenuNoRootOrNoChoiceShowsOrSendsNothing)
{
    // Answer 0 is no choice: the menu is prepared, but no command follows.
    factory.answer = 0;
    EXPECT_FALSE(view->ShowContextMenu(QPoint(1, 1)));
    EXPECT_EQ(log, (Log{"update"}));

    log.clear();
    factory.log.clear();
    view->menu = 0;
    EXPECT_FALSE(view->ShowContextMenu(QPoint(1, 1)));
    EXPECT_TRUE(factory.log.empty());

    // This view still names menu 700 but was never attached to a pane, so it is the absent root
    // that stops it, before even the update.
    MenuView loose(log);
    EXPECT_FALSE(loose.ShowContextMenu(QPoint(1, 1)));
    EXPECT_TRUE(log.empty());
}
} // namespace
