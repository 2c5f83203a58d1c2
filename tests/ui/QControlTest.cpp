/*
 * Exercises a single control over a fake native peer: state, geometry, callbacks and the delayed
 * notification of edits. An edit does not call back at once; it stays pending until the delay has
 * passed without another edit, or until something else delivers it early. The pending edit is
 * shared by all controls, so the fixture delivers any leftover before it goes. Callbacks write to
 * a log, and a fake clock moves time on without waiting.
 */
#include "ui/QControl.h"

#include "FakeControlPeer.h"
#include "UiFakes.h"
#include "ui/DisableControlCallback.h"
#include "ui/QControlsSupervisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Shared because the callbacks are free functions with no access to the fixture, whose constructor
// empties it for each test.
std::vector<std::string> g_log;

void LogAction(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_log.push_back("action " + std::to_string(control->GetIdentifier()));
}

void LogDelayed(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_log.push_back("delayed " + std::to_string(control->GetIdentifier()));
}

// The data pointer must lead to a C string, which becomes the first word of the log entry.
void LogData(void* data, QControl* control)
{
    g_log.push_back(std::string(static_cast<const char*>(data)) + " " +
                    std::to_string(control->GetIdentifier()));
}

/// An active window with two edit fields (1300, 1301) and a button (1), each logging its
/// callbacks; the edit fields' delayed callbacks wait one second.
class QControlFixture : public ::testing::Test
{
protected:
    QControlFixture()
    {
        g_log.clear();
        // An inactive supervisor runs no callbacks, so without this line the logs would stay
        // empty.
        m_supervisor.SetActive(true);
        m_edit = MakeControl(QControl::kEditField, 1300);
        m_other = MakeControl(QControl::kEditField, 1301);
        m_button = MakeControl(QControl::kPushText, 1);
    }
    // Runs while the controls and the clock still exist, so no pending edit is carried over into
    // the next test.
    ~QControlFixture() override { QControl::DeliverPendingEdit(); }

    QControl* MakeControl(int kind, int identifier)
    {
        auto* peer = new FakeControlPeer;
        peer->shown = true;
        peer->enabled = true;
        auto* control = new QControl(&m_supervisor, kind, identifier, peer);
        control->SetActionCallback(&LogAction);
        control->SetDelayedCallback(&LogDelayed, 1.0);
        return control;
    }

    // Declared before the supervisor and so destroyed after it, which keeps the fake clock in
    // place while the supervisor deletes its controls.
    FakeTimeline m_time;
    QControlsSupervisor m_supervisor;
    QControl* m_edit;
    QControl* m_other;
    QControl* m_button;
};
} // namespace

TEST(QControlTest, SetStateShowsHidesEnablesDisables)
{
    struct Case
    {
        int state;
        bool shown;
        bool enabled;
    };
    // States 1 and 3 end alike, hidden and disabled. State 2 hides the control but leaves it
    // enabled, and 0 does the reverse.
    const Case cases[] = {
        {0, true, false}, {1, false, false}, {2, false, true}, {3, false, false}, {4, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        QControlsSupervisor supervisor;
        auto* peer = new FakeControlPeer;
        QControl control(&supervisor, QControl::kPushText, 1, peer);
        control.SetState(c.state);
        EXPECT_EQ(peer->shown, c.shown);
        EXPECT_EQ(peer->enabled, c.enabled);
    }
}

TEST(QControlTest, GeometryIsInclusiveAndUnchangedSizeLeavesNativeWindowAlone)
{
    QControlsSupervisor supervisor;
    auto* peer = new FakeControlPeer;
    QControl control(&supervisor, QControl::kCaption, 1001, peer);
    // The right and bottom edges belong to the control: at (10, 20) with size 80 x 24 they are 10
    // + 80 - 1 = 89 and 20 + 24 - 1 = 43.
    EXPECT_EQ(control.GetRect(), QRect(10, 20, 89, 43));

    // This is the size the peer already has, so no resize may reach it.
    control.SetSize(QPoint(80, 24));
    EXPECT_EQ(peer->resizes, 0);

    // The width is 14 - 5 + 1 = 10. The height would be 3 - 6 + 1 = -2 and is raised to 0.
    control.SetRect(QRect(5, 6, 14, 3)); // bottom above top: height 0
    EXPECT_EQ(peer->position, QPoint(5, 6));
    EXPECT_EQ(peer->size, QPoint(10, 0));
    EXPECT_EQ(peer->resizes, 1);
}

TEST_F(QControlFixture, ActionAndDataCallbacksExcludeEachOther)
{
    static char tag[] = "data";
    // Setting either callback displaces the other, so the first notification logs "data 1" and the
    // second "action 1". The delayed callback is separate and survives both changes. Once it is
    // null, RunCallback(true) does nothing and does not fall back on the action.
    m_button->SetDataCallback(&LogData, tag);
    m_button->NotifyAction(false);
    m_button->SetActionCallback(&LogAction);
    m_button->NotifyAction(false);
    m_button->RunCallback(true);
    m_button->SetDelayedCallback(nullptr, 1.0);
    m_button->RunCallback(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"data 1", "action 1", "delayed 1"}));
}

TEST(QControlTest, DynamicIdentifiersWrapAfter55999)
{
    int previous = NextDynamicControlId();
    // The counter is shared by the whole process, so its position depends on what ran earlier. The
    // range 55000 to 55999 holds 1000 numbers, so this many steps are enough to reach the last
    // one.
    for (int i = 0; i < 1000 && previous != 55999; ++i)
        previous = NextDynamicControlId();
    ASSERT_EQ(previous, 55999);
    EXPECT_EQ(NextDynamicControlId(), 55000);
    EXPECT_EQ(NextDynamicControlId(), 55001);
}

TEST_F(QControlFixture, EditsWithinTheDelayFireOnceAfterTheLast)
{
    // Each edit restarts the one-second delay. The edits come at 0, 0.4 and 0.8 s, so the callback
    // is due at 1.8 s: the log is still empty at 1.7 s and has its entry at 1.9 s.
    m_edit->NotifyEdit();
    m_time.Advance(0.4);
    m_edit->NotifyEdit();
    m_time.Advance(0.4);
    m_edit->NotifyEdit();
    m_time.Advance(0.9);
    EXPECT_TRUE(g_log.empty());

    m_time.Advance(0.2);
    EXPECT_EQ(g_log, std::vector<std::string>{"delayed 1300"});
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);

    m_time.Advance(5.0);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(QControlFixture, ActingOnAnotherControlDeliversThePendingEditFirst)
{
    struct Case
    {
        const char* name;
        void (*act)(QControl* other, QControl* button);
        std::vector<std::string> expected;
    };
    // In the first case the other field's own edit becomes pending and is not yet delivered, so
    // only 1300 is expected. In the second, the edit must come before the action, so that the
    // action sees the edit already processed.
    const Case cases[] = {
        {"edit elsewhere",
         [](QControl* other, QControl*) { other->NotifyEdit(); },
         {"delayed 1300"}},
        {"click",
         [](QControl*, QControl* button) { button->NotifyAction(false); },
         {"delayed 1300", "action 1"}},
        {"window command or close",
         [](QControl*, QControl*) { QControl::DeliverPendingEdit(); },
         {"delayed 1300"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_log.clear();
        m_edit->NotifyEdit();
        // Well short of the one-second delay, so a delivery seen now was caused by the act and not
        // by time.
        m_time.Advance(0.3);
        c.act(m_other, m_button);
        EXPECT_EQ(g_log, c.expected);
        QControl::DeliverPendingEdit(); // whatever the case left pending
        m_time.Advance(2.0);
        // Moving the clock past the original due time shows that an edit delivered early is not
        // delivered again.
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "delayed 1300"), 1);
    }
}

TEST_F(QControlFixture, DeletedControlGetsNoPendingCallback)
{
    m_edit->NotifyEdit();
    // Deleting the control takes it out of the supervisor, which therefore does not delete it a
    // second time.
    delete m_edit;
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
    m_time.Advance(2.0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(QControlFixture, DisableControlCallbackSuppressesNotificationsUntilOutermostEnds)
{
    {
        DisableControlCallback outer;
        {
            DisableControlCallback inner;
            m_edit->NotifyEdit();
        }
        // The inner guard has ended, but the outer one still holds, so notifications remain
        // suppressed.
        m_button->NotifyAction(false);
        m_other->NotifyEdit();
    }
    // Suppressed notifications are dropped, not postponed: nothing arrives after the delay, and no
    // edit is left pending.
    m_time.Advance(2.0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);

    m_button->NotifyAction(false);
    EXPECT_EQ(g_log, std::vector<std::string>{"action 1"});
}
