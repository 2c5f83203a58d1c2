/*
 * Exercises radio groups through QRadioText controls on fake peers, held by one
 * QControlsSupervisor. Bind creates a control and puts it in a group; checks made through a member
 * are then read back from the group, the supervisor and other members. Fired actions are logged in
 * g_actions. While a RaisingReporter is in scope a failed assertion becomes a Raised exception, so
 * a test can look at the reported expression, file and line and carry on.
 */
#include "ui/XRadioGroup.h"

#include "FakeButtonPeer.h"
#include "base/ReportAssertion.h"
#include "ui/DisableControlCallback.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QRadioText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// What a failed assertion reported.
struct Raised
{
    std::string expression;
    std::string file;
    int line;
};

// Throwing leaves the asserting function at once, so nothing after the failed check runs.
[[noreturn]] void ThrowRaised(const char* expression, const char* file, const char*, int line)
{
    throw Raised{expression, file, line};
}

/// Assertions throw Raised while it lives.
class RaisingReporter
{
public:
    // Keeps the reporter it replaces so that the destructor can put it back, also when an
    // exception unwinds the test.
    RaisingReporter() : m_previous(InstallAssertionReporter(&ThrowRaised)) {}
    ~RaisingReporter() { InstallAssertionReporter(m_previous); }
    RaisingReporter(const RaisingReporter&) = delete;
    RaisingReporter& operator=(const RaisingReporter&) = delete;

private:
    NAssertionReporter m_previous;
};

std::vector<int> g_actions;

void LogAction(QControlsSupervisor*, QControl* control)
{
    g_actions.push_back(control->GetIdentifier());
}

/// A radio control that is not a radio text.
class BareRadio : public QRadioControl
{
public:
    // Passes kRadioText as its kind without being a QRadioText, so the kind alone does not give it
    // away.
    BareRadio(QControlsSupervisor* supervisor, int identifier)
        : QRadioControl(supervisor, kRadioText, identifier, nullptr)
    {
    }
    bool IsChecked() override { return checked; }
    // The argument is the notify flag, not the wanted state, so it is ignored and the control just
    // becomes checked.
    void Check(bool) override { checked = true; }
    int GetCheckedIndex() override { return 0; }

    bool checked = false;
};

/// An active window whose radio buttons join one group as the binding adds them, each with a
/// peer that starts checked (the resource's own state) and an action that logs its identifier.
class XRadioGroupTest : public ::testing::Test
{
protected:
    XRadioGroupTest()
    {
        g_actions.clear();
        m_supervisor.SetActive(true);
    }

    // A null group is created here and handed back through the reference, so later calls with the
    // same pointer join it. The supervisor deletes the radio with its other controls.
    QRadioText* Bind(int identifier, XRadioGroup*& group)
    {
        // Starts checked, so joining has to clear the surplus: three checked peers must end up as
        // one checked member.
        auto* peer = new FakeButtonPeer(true);
        m_peers.push_back(peer);
        auto* radio = new QRadioText(peer, &m_supervisor, identifier);
        if (group == nullptr)
            group = new XRadioGroup;
        group->Add(radio);
        return radio;
    }

    /// Binds 1601, 1600, 1602 in that order, then sets the logging action on each.
    void BindThree()
    {
        // Binding 1601 first shows that positions come from the identifiers and not from the order
        // of joining.
        for (const int identifier : {1601, 1600, 1602})
            Bind(identifier, m_group);
        // Set after joining, so whatever joining does to the checks cannot reach the log.
        for (const int identifier : {1600, 1601, 1602})
            m_supervisor.GetRadioText(identifier)->SetActionCallback(&LogAction);
    }

    [[nodiscard]] std::vector<bool> Checks() const
    {
        std::vector<bool> checks;
        for (int i = 0; i < m_group->GetCount(); ++i)
            checks.push_back(m_group->GetAt(i)->IsChecked());
        return checks;
    }

    QControlsSupervisor m_supervisor;
    XRadioGroup* m_group = nullptr;
    std::vector<FakeButtonPeer*> m_peers; // owned by their controls
};
} // namespace

TEST_F(XRadioGroupTest, MembersAreOrderedByIdentifierAndTheSmallestIsChecked)
{
    BindThree();
    ASSERT_EQ(m_group->GetCount(), 3);
    for (int position = 0; position < 3; ++position)
    {
        SCOPED_TRACE(position);
        QRadioControl* radio = m_group->GetAt(position);
        EXPECT_EQ(radio->GetIdentifier(), 1600 + position);
        EXPECT_EQ(radio->GetPositionInGroup(), position);
        EXPECT_EQ(radio->GetGroup(), m_group);
    }
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(m_group->GetCurrentRadioID(), 1600);
    // Asking about an unchecked member yields the identifier of the checked one, here 1600 for
    // 1602.
    EXPECT_EQ(m_supervisor.GetControlValue(1602), 1600);
    EXPECT_EQ(m_supervisor.GetRadioText(1602)->GetCheckedIndex(), 0);
    EXPECT_EQ(m_supervisor.GetRadioText(1601)->GetCheckedControl(),
              m_supervisor.GetRadioControl(1600));
}

TEST_F(XRadioGroupTest, EqualIdentifiersKeepTheirOrderOfBinding)
{
    QRadioText* first = Bind(7, m_group);
    QRadioText* second = Bind(7, m_group);
    // Goes in front of both sevens, giving 5, 7, 7, with the sevens still in binding order.
    QRadioText* smaller = Bind(5, m_group);
    EXPECT_EQ(m_group->GetAt(0), smaller);
    EXPECT_EQ(m_group->GetAt(1), first);
    EXPECT_EQ(m_group->GetAt(2), second);
}

TEST_F(XRadioGroupTest, CheckUnchecksTheOthersAndFiresOnlyWithNotify)
{
    struct Case
    {
        const char* name;
        bool notify;
        std::vector<int> actions;
    };
    const Case cases[] = {{"Notify", true, {1602}}, {"Silent", false, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The last round's group went with its members, so the pointer is reset to make Bind
        // create a new one.
        m_group = nullptr;
        BindThree();
        g_actions.clear();
        m_supervisor.GetRadioText(1602)->Check(c.notify);
        EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
        EXPECT_EQ(m_supervisor.GetControlValue(1600), 1602);
        EXPECT_EQ(m_supervisor.GetRadioText(1600)->GetCheckedIndex(), 2);
        EXPECT_EQ(g_actions, c.actions);
        m_supervisor.DeleteAllControls();
    }
}

TEST_F(XRadioGroupTest, CheckWithNotifyFiresNothingWhileCallbacksAreOff)
{
    BindThree();
    // Callbacks are off while this object lives; the check itself still moves to 1601.
    DisableControlCallback off;
    m_supervisor.GetRadioText(1601)->Check(true);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(g_actions.empty());
}

TEST_F(XRadioGroupTest, SetCheckedIndexIgnoresPositionsOutsideTheGroup)
{
    BindThree();
    QRadioControl* radio = m_supervisor.GetRadioControl(1601);
    for (const int index : {-1, 3, 7})
    {
        SCOPED_TRACE(index);
        radio->SetCheckedIndex(index, true);
        EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
    }
    EXPECT_TRUE(g_actions.empty());

    // The position counts within the group, not from the control asked: the call on 1601 checks
    // 1602.
    radio->SetCheckedIndex(2, true);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(g_actions, std::vector<int>{1602});
    radio->SetCheckedIndex(1, false);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(g_actions, std::vector<int>{1602});
}

TEST_F(XRadioGroupTest, NoCheckedMemberIsAnAssertion)
{
    BindThree();
    // Clears the peers directly, because checking through a member would leave one checked.
    for (FakeButtonPeer* peer : m_peers)
        peer->checked = false;
    RaisingReporter reporter;
    try
    {
        (void)m_group->GetCurrentRadioID();
        FAIL() << "no assertion";
    }
    catch (const Raised& raised)
    {
        EXPECT_EQ(raised.expression, "XRadioGroup::GetCurrentRadioID");
        EXPECT_EQ(raised.file, "Vexo/QSources/QRadioControl");
        EXPECT_EQ(raised.line, 382);
    }
    EXPECT_THROW((void)m_supervisor.GetControlValue(1600), Raised);
}

TEST_F(XRadioGroupTest, UncheckingAMemberThatIsNoRadioTextIsAnAssertion)
{
    BindThree();
    // 1599 sorts to position 0 and moves 1600 to position 1. Passing GetAt(1) below makes 1600 the
    // member to keep, so the bare radio is among those to be unchecked.
    auto* bare = new BareRadio(&m_supervisor, 1599);
    m_group->Add(bare);
    RaisingReporter reporter;
    struct Case
    {
        const char* expression;
        int line;
        void (XRadioGroup::*uncheck)(QRadioControl*);
    };
    const Case cases[] = {{"XRadioGroup::SetNotChecked", 488, &XRadioGroup::SetNotChecked},
                          {"XRadioGroup::UserAction", 468, &XRadioGroup::UserAction}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        try
        {
            (m_group->*c.uncheck)(m_group->GetAt(1));
            FAIL() << "no assertion";
        }
        catch (const Raised& raised)
        {
            EXPECT_EQ(raised.expression, c.expression);
            EXPECT_EQ(raised.file, "Vexo/QSources/QRadioControl");
            EXPECT_EQ(raised.line, c.line);
        }
    }
}

TEST_F(XRadioGroupTest, DeletedMemberLeavesItsGroup)
{
    BindThree();
    // Deleting the control directly must take it out of the group and the supervisor, or the later
    // DeleteAllControls would delete it again.
    delete m_supervisor.GetRadioText(1600);
    ASSERT_EQ(m_group->GetCount(), 2);
    EXPECT_EQ(m_group->GetAt(0)->GetIdentifier(), 1601);
    // Brings the count back to three, as 1601, 1602, 1603; 1601 must now report position 0 instead
    // of 1.
    Bind(1603, m_group);
    for (int position = 0; position < 3; ++position)
        EXPECT_EQ(m_group->GetAt(position)->GetPositionInGroup(), position);
    // The last member to go takes the group with it (a leak checker sees the rest).
    m_supervisor.DeleteAllControls();
}
