/*
 * Checks how a container lists its windows, asks them before closing, shows and hides them
 * together, and deletes them. Tests create windows with new and leave them to the container, which
 * the fixture empties at the end of each test. The fakes write their calls to event lists, so the
 * tests compare the order of the calls as well as their effect. Docked windows take a separate
 * path through a docking state that the container owns.
 */
#include "ui/QWindowContainer.h"

#include "FakeControlPeer.h"
#include "FakeWindowPeer.h"
#include "UiFakes.h"
#include "base/NModificationNotifier.h"
#include "ui/QApplication.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Copies the list in the container's order, so it can be compared with a vector.
std::vector<QBaseWindow*> Listed(const QWindowContainer& container)
{
    const NDynamicArray<QBaseWindow*>& windows = container.GetWindows();
    return std::vector<QBaseWindow*>(windows.begin(), windows.end());
}

class CountingListener : public NModificationNotifier::Listener
{
public:
    using Listener::Listener;
    void OnNotify() override { ++count; }
    int count = 0;
};

/// Logs what the container asks of the docking layer, naming the panes.
class FakeDockingState : public QWindowContainer::DockingState
{
public:
    FakeDockingState(std::map<const QBaseWindow::DockingPane*, std::string> names, Events& log)
        : m_names(std::move(names)), m_log(log)
    {
    }
    void Hide(const NDynamicArray<QBaseWindow::DockingPane*>& panes) override
    {
        std::string line = "hide";
        // A pane missing from the map gets an empty name here, so an unexpected pane still changes
        // the logged line.
        for (const QBaseWindow::DockingPane* pane : panes)
            line += " " + m_names[pane];
        m_log.push_back(line);
    }
    void Restore() override { m_log.push_back("restore"); }
    void Forget(QBaseWindow::DockingPane& pane) override
    {
        m_log.push_back("forget " + m_names[&pane]);
    }

private:
    std::map<const QBaseWindow::DockingPane*, std::string> m_names;
    Events& m_log;
};

class QWindowContainerTest : public ::testing::Test
{
protected:
    // Runs before any member is destroyed, so the windows go while the factory and the panes still
    // exist.
    ~QWindowContainerTest() override { container.DeleteAll(); }

    FakePeerFactory factory;
    std::vector<std::unique_ptr<FakeDockingPane>> panes; // outlive the windows they hold
    // Declared before the container because the docking state held there logs to it by reference.
    // Members are destroyed in reverse order, so the list outlives its writer.
    Events docking;                                      // what the docking state was asked
    QWindowContainer container;
};

// Quitting and closing a sheet ask the open windows, the most recent first; the first that
// refuses is brought to the front and nothing more is asked.
TEST_F(QWindowContainerTest, CanCloseAllAsksTheLatestFirstAndShowsTheFirstThatRefuses)
{
    struct Case
    {
        const char* name;
        int refusing; // index in creation order; -1 for none
        bool answer;
        Events asked;
    };
    const Case cases[] = {
        {"AllAgree", -1, true, {"C", "B", "A"}},
        {"MiddleRefuses", 1, false, {"C", "B"}},
        {"LatestRefuses", 2, false, {"C"}},
        {"EarliestRefuses", 0, false, {"C", "B", "A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events asked;
        std::vector<TestWindow*> windows;
        for (int i = 0; i < 3; ++i)
        {
            // The windows are named A, B, C in creation order. If B (index 1) refuses, C has
            // already agreed and A is never asked.
            windows.push_back(new TestWindow(&container));
            new FakeRootPane(*windows.back(), std::string(1, char('A' + i)), asked,
                             i != c.refusing);
        }
        EXPECT_EQ(container.CanCloseAll(), c.answer);
        EXPECT_EQ(asked, c.asked);
        for (int i = 0; i < 3; ++i)
        {
            // 412 + 200 + 412 = 1024 and 334 + 100 + 334 = 768, so this position centres the
            // window in an area of 1024 by 768. Windows that agreed or were not asked receive no
            // calls at all.
            const bool shown = i == c.refusing;
            // Never placed before, it is centred as it shows.
            const Events expected = shown ? Events{"move 412,334 200x100", "show"} : Events{};
            EXPECT_EQ(PeerOf(*windows[i]).events, expected) << i;
            EXPECT_EQ(windows[i]->IsVisible(), shown) << i;
        }
        // The next case needs an empty container: windows left over would be asked too, and their
        // panes would write to a list that no longer exists.
        container.DeleteAll();
    }
}

// Windows made without a container join the application's, which answers its quit check and
// deletes them with the application.
TEST_F(QWindowContainerTest, ApplicationWindowsAnswerTheQuitCheck)
{
    // Lives outside the block, so the panes can refer to it until the application has gone.
    Events asked;
    {
        QApplication application;
        application.SetWindows(std::make_unique<QWindowContainer>());
        TestWindow* report = new TestWindow(nullptr);
        new FakeRootPane(*report, "report", asked, false);
        TestWindow* plot = new TestWindow(nullptr);
        new FakeRootPane(*plot, "plot", asked, true);
        EXPECT_EQ(Listed(*QWindowContainer::GetApplicationContainer()),
                  (std::vector<QBaseWindow*>{report, plot}));

        EXPECT_FALSE(application.CanQuit());
        // plot is the later window and is asked first; it agrees, so the question goes on to
        // report, which refuses and is shown.
        EXPECT_EQ(asked, (Events{"plot", "report"}));
        EXPECT_TRUE(report->IsVisible());
    }
    EXPECT_EQ(factory.alive, 0);
    EXPECT_EQ(QWindow::GetAllWindows().GetCount(), 0);
}

TEST_F(QWindowContainerTest, RegisterMovesAWindowAndListsItOnce)
{
    QWindowContainer sheet;
    TestWindow* window = new TestWindow(&container);
    // The listeners start after the window joined its first container, so that registration is not
    // counted.
    CountingListener application(&container.GetNotifier());
    CountingListener sheetListener(&sheet.GetNotifier());

    sheet.Register(window);
    // Registering again does not list the window twice but does notify again. The sheet therefore
    // counts 2, while the old container counts 1 for losing the window.
    sheet.Register(window);
    EXPECT_EQ(Listed(container), std::vector<QBaseWindow*>{});
    EXPECT_EQ(Listed(sheet), std::vector<QBaseWindow*>{window});
    EXPECT_EQ(window->GetContainer(), &sheet);
    EXPECT_EQ(application.count, 1);
    EXPECT_EQ(sheetListener.count, 2);

    container.Unregister(window);
    EXPECT_EQ(Listed(sheet), std::vector<QBaseWindow*>{window}) << "not this container's window";

    // A window leaves its container when it is deleted, which is the sheet's third notification.
    delete window;
    EXPECT_EQ(Listed(sheet), std::vector<QBaseWindow*>{});
    EXPECT_EQ(sheetListener.count, 3);
}

// Hiding all windows of a sheet: free windows are hidden, a window in a splitter only takes the
// flag (the splitter hides it), docked windows are hidden together by the docking layer.
TEST_F(QWindowContainerTest, ShowAllLeavesDockedWindowsToTheDockingState)
{
    TestWindow* free = new TestWindow(&container);
    TestWindow* split = new TestWindow(&container);
    TestWindow* left = new TestWindow(&container);
    TestWindow* right = new TestWindow(&container);
    PeerOf(*split).inSplitter = true;
    FakeDockingPane* leftPane = panes.emplace_back(std::make_unique<FakeDockingPane>(*left)).get();
    FakeDockingPane* rightPane =
        panes.emplace_back(std::make_unique<FakeDockingPane>(*right)).get();
    container.SetDockingState(std::make_unique<FakeDockingState>(
        std::map<const QBaseWindow::DockingPane*, std::string>{{leftPane, "left"},
                                                               {rightPane, "right"}},
        docking));
    for (TestWindow* window : {free, split, left, right})
        window->Show();
    // Drops the calls made by showing the windows, so that only those of ShowAll are compared.
    PeerOf(*free).events.clear();
    PeerOf(*split).events.clear();
    leftPane->events.clear();

    container.ShowAll(false);
    EXPECT_EQ(PeerOf(*free).events, Events{"hide"});
    EXPECT_EQ(PeerOf(*split).events, Events{});
    EXPECT_FALSE(split->IsVisible());
    EXPECT_EQ(leftPane->events, Events{});
    // Both panes arrive in one call, the later window first, and neither pane is hidden by itself.
    EXPECT_EQ(docking, Events{"hide right left"});

    container.ShowAll(true);
    // The logs are not cleared between the steps, so each expectation repeats the earlier entries.
    EXPECT_EQ(PeerOf(*free).events, (Events{"hide", "show"}));
    EXPECT_EQ(PeerOf(*split).events, Events{});
    EXPECT_TRUE(split->IsVisible());
    EXPECT_EQ(docking, (Events{"hide right left", "restore"}));

    // Deleting a docked window makes the docking layer forget its pane, so the layer does not keep
    // a pane whose window is gone.
    delete left;
    EXPECT_EQ(docking, (Events{"hide right left", "restore", "forget left"}));
}
} // namespace

namespace
{
int g_deliveredEdits = 0;

void CountDeliveredEdit(QControlsSupervisor* /*supervisor*/, QControl* /*control*/)
{
    ++g_deliveredEdits;
}
} // namespace

// An edit typed just before the program ends reaches its window before the windows go.
TEST_F(QWindowContainerTest, DeleteAllDeliversThePendingEditFirst)
{
    FakeTimeline time;
    auto* window = new TestWindow(&container);
    window->SetActive(true);
    auto* peer = new FakeControlPeer;
    peer->shown = true;
    peer->enabled = true;
    auto* edit = new QControl(window, QControl::kEditField, 1300, peer);
    edit->SetDelayedCallback(&CountDeliveredEdit, 1.0);
    g_deliveredEdits = 0;
    edit->NotifyEdit();
    // Half of the 1.0 delay has passed, so the callback is still waiting when the windows are
    // deleted.
    time.Advance(0.5);

    container.DeleteAll();
    EXPECT_EQ(g_deliveredEdits, 1);
    // No pending edit may remain, as it would point to a control deleted with its window.
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
}
