/*
 * Checks the links between a Listener::Target and the Ptr objects that observe it. The target
 * counts its observers and sets them to null when it is destroyed, and a Ptr leaves the list when
 * it is destroyed or set to something else.
 */
#include "base/Listener.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct Watched : Listener::Target
{
    int value = 0;
};
} // namespace

TEST(Listener, ADestroyedTargetClearsEveryObserver)
{
    auto target = std::make_unique<Watched>();
    Listener::Ptr<Watched> a(target.get());
    Listener::Ptr<Watched> b(target.get());
    auto c = std::make_unique<Listener::Ptr<Watched>>(target.get());
    EXPECT_EQ(target->CountObservers(), 3);
    c.reset(); // an observer that goes first leaves the list
    EXPECT_EQ(target->CountObservers(), 2);
    target.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
}

TEST(Listener, ClearedObserversStayLinkedUntilRestored)
{
    Watched target;
    Listener::Ptr<Watched> a(&target);
    // Clearing nulls the pointer but keeps it on the target's list, so the count stays 1 and
    // RestoreObservers can reach it again.
    target.ClearObservers();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(target.CountObservers(), 1);
    target.RestoreObservers();
    EXPECT_EQ(a.Get(), &target);
}

TEST(Listener, ObservingAnotherTargetLeavesTheFirstList)
{
    Watched first;
    Watched second;
    Listener::Ptr<Watched> a(&first);
    Listener::Ptr<Watched> b(&first);
    a.Set(&second);
    EXPECT_EQ(first.CountObservers(), 1);
    EXPECT_EQ(second.CountObservers(), 1);
    b.Set(nullptr);
    EXPECT_EQ(first.CountObservers(), 0);
    EXPECT_EQ(a.Get(), &second);
}
