#include "view/DelayedRefreshRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// Notes its name when its area is asked and when it is destroyed.
class NotingRequest : public DelayedRefreshRequest
{
public:
    NotingRequest(std::string& log, char name, QRect rect, bool owned = false)
        : DelayedRefreshRequest(owned), m_log(log), m_name(name), m_rect(rect)
    {
    }
    ~NotingRequest() override { m_log += '~' + std::string(1, m_name); }
    QRect GetRefreshRect() override
    {
        m_log += m_name;
        return m_rect;
    }

private:
    std::string& m_log;
    char m_name;
    QRect m_rect;
};

TEST(DelayedRefreshRequest, TakingTheRingUnitesTheAreasInOrderAndDeletesOwnedRequests)
{
    std::string log;
    DelayedRefreshRequest::Ring ring;
    NotingRequest a(log, 'A', QRect(0, 0, 9, 9));
    auto* owned = new NotingRequest(log, 'O', QRect(20, 5, 29, 7), true);
    NotingRequest b(log, 'B', kEmptyRect);
    ring.Link(&a);
    ring.Link(owned);
    ring.Link(&b);
    ring.Link(&a); // linked already: keeps its place
    EXPECT_EQ(ring.TakeAll(), QRect(0, 0, 29, 9));
    EXPECT_EQ(log, "AO~OB");
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(ring.TakeAll(), kEmptyRect);
}

// Destroying a request that was never linked, or was already taken, leaves the ring as it was;
// destroying a linked one removes just that one.
TEST(DelayedRefreshRequest, DestroyedRequestLeavesTheOthersInOrder)
{
    struct Case
    {
        const char* name;
        bool link;
        bool takeFirst;
    };
    for (const Case& c : {Case{"never linked", false, false}, Case{"already taken", true, true},
                          Case{"linked", true, false}})
    {
        SCOPED_TRACE(c.name);
        std::string log;
        DelayedRefreshRequest::Ring ring;
        auto gone = std::make_unique<NotingRequest>(log, 'X', QRect(50, 50, 60, 60));
        if (c.link)
            ring.Link(gone.get());
        if (c.takeFirst)
            (void)ring.TakeAll();
        NotingRequest a(log, 'A', QRect(0, 0, 1, 1));
        NotingRequest b(log, 'B', QRect(2, 2, 3, 3));
        ring.Link(&a);
        ring.Link(&b);
        log.clear();
        gone.reset();
        EXPECT_EQ(ring.TakeAll(), QRect(0, 0, 3, 3));
        EXPECT_EQ(log, "~XAB");
    }
}

TEST(DelayedRefreshRequest, ReleaseAndClearLetGoWithoutAskingTheArea)
{
    std::string log;
    auto ring = std::make_unique<DelayedRefreshRequest::Ring>();
    NotingRequest kept(log, 'K', QRect(0, 0, 1, 1));
    DelayedRefreshRequest::Ring::Release(&kept); // not linked: nothing
    ring->Link(&kept);
    ring->Link(new NotingRequest(log, 'O', QRect(0, 0, 1, 1), true));
    auto* released = new NotingRequest(log, 'R', QRect(0, 0, 1, 1), true);
    ring->Link(released);
    DelayedRefreshRequest::Ring::Release(released);
    EXPECT_EQ(log, "~R");
    ring.reset();
    EXPECT_EQ(log, "~R~O");
    EXPECT_FALSE(kept.IsLinked());
}

// A request linked into another ring moves: it is pending in one ring only.
TEST(DelayedRefreshRequest, LinkingIntoAnotherRingMovesTheRequest)
{
    std::string log;
    DelayedRefreshRequest::Ring first;
    DelayedRefreshRequest::Ring second;
    NotingRequest a(log, 'A', QRect(0, 0, 1, 1));
    first.Link(&a);
    second.Link(&a);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(second.TakeAll(), QRect(0, 0, 1, 1));
}
} // namespace
