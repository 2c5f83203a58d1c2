/*
 * Checks the paired pointer Ptr with two classes that hold each other: deleting either object
 * deletes its partner, exactly once. Destructors count into static counters, which remain readable
 * when the objects are gone. Detaching breaks the pair, after which both sides must be deleted
 * separately.
 */
#include "ui/Ptr.h"

#include <gtest/gtest.h>

namespace
{
int s_controlsDeleted = 0;
int s_peersDeleted = 0;

class FakePeer;

/// A control and its native peer, linked as the window layer links them.
class FakeControl
{
public:
    // Defined further down, because creating the peer needs FakePeer to be a complete type.
    FakeControl();
    virtual ~FakeControl() { ++s_controlsDeleted; }
    friend Ptr<FakePeer>& PtrBackLink(FakeControl& control) { return control.peer; }

    Ptr<FakePeer> peer;
};

class FakePeer
{
public:
    virtual ~FakePeer() { ++s_peersDeleted; }
    friend Ptr<FakeControl>& PtrBackLink(FakePeer& peer) { return peer.control; }

    Ptr<FakeControl> control;
};

FakeControl::FakeControl()
{
    // Linking from this side is enough: the first test finds the peer's control pointing back
    // here.
    peer.Link(this, new FakePeer);
}

class PtrTest : public ::testing::Test
{
protected:
    void SetUp() override { s_controlsDeleted = s_peersDeleted = 0; }
};

TEST_F(PtrTest, EitherSideDeletedFirstDeletesThePairExactlyOnce)
{
    struct Case
    {
        const char* name;
        bool peerFirst;
    };
    for (const Case& test : {Case{"ControlFirst", false}, Case{"PeerFirst", true}})
    {
        SCOPED_TRACE(test.name);
        // GoogleTest calls SetUp once per test, not per loop pass, so the counters are cleared by
        // hand.
        SetUp();
        auto* control = new FakeControl;
        ASSERT_EQ(control->peer->control.Get(), control);
        if (test.peerFirst)
            delete control->peer.Get();
        else
            delete control;
        EXPECT_EQ(s_controlsDeleted, 1);
        EXPECT_EQ(s_peersDeleted, 1);
    }
}

TEST_F(PtrTest, DetachedPeerOutlivesItsControl)
{
    auto* control = new FakeControl;
    // Detach clears the back link too and leaves the peer to the caller, who has to delete it.
    FakePeer* peer = control->peer.Detach();
    EXPECT_FALSE(peer->control.IsValid());
    delete control;
    EXPECT_EQ(s_peersDeleted, 0);
    delete peer;
    EXPECT_EQ(s_controlsDeleted, 1);
    EXPECT_EQ(s_peersDeleted, 1);
}

TEST_F(PtrTest, UnsetPtrReleasesWithoutEffect)
{
    {
        // The inner block ends the Ptr's life before the counter is read.
        Ptr<FakePeer> unset;
        EXPECT_FALSE(unset.IsValid());
    }
    EXPECT_EQ(s_peersDeleted, 0);
}
} // namespace
