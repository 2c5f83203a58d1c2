/*
 * Checks that stamping a GelInfo records the user, the version and the current time, and that its
 * two counters hand out the next number without passing the largest 32-bit value. The user name is
 * set process-wide, while the counters belong to each GelInfo.
 */
#include "msrun/GelInfo.h"

#include "base/NException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(GelInfo, StampTakesTheUserTheVersionAndNow)
{
    SetStampUserName(NStr("anna"));
    GelInfo info;
    info.date = NTime::FromUnixTime(1331042829);
    info.peakIdCounter = 5;
    const NTime before;
    info.Stamp(73);
    const NTime after;
    EXPECT_STREQ(info.creator.GetText(), "anna");
    EXPECT_EQ(info.dataVersion, 73);
    EXPECT_LE(before, info.date);
    EXPECT_LE(info.date, after);
    EXPECT_EQ(info.peakIdCounter, 5);
    // Put back, since the name would otherwise stay set for the tests that run afterwards.
    SetStampUserName(NStr(""));
}

TEST(GelInfo, IdentifiersCountUpFromTheLastOneGiven)
{
    GelInfo info;
    info.peakIdCounter = 41;
    EXPECT_EQ(info.NextPeakIdentifier(), 42);
    EXPECT_EQ(info.NextPeakIdentifier(), 43);
    EXPECT_EQ(info.peakIdCounter, 43);
    EXPECT_EQ(info.NextAnnotationIdentifier(), 1);
    EXPECT_EQ(info.annotationIdCounter, 1);
}

TEST(GelInfo, ExhaustedCounterIsRefusedInsteadOfWrapping)
{
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    GelInfo info;
    info.peakIdCounter = kLargest;
    info.annotationIdCounter = kLargest;
    // The refusal has to come before the increment, as the unchanged counters below confirm:
    // INT32_MAX + 1 would overflow.
    EXPECT_THROW((void)info.NextPeakIdentifier(), NException);
    EXPECT_THROW((void)info.NextAnnotationIdentifier(), NException);
    EXPECT_EQ(info.peakIdCounter, kLargest);
    EXPECT_EQ(info.annotationIdCounter, kLargest);
}
