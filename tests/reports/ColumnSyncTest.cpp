#include "reports/ColumnSync.h"

#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Captions(const NColumnArray& list)
{
    std::vector<std::string> out;
    for (const NColumn& column : list)
        out.emplace_back(column.caption.GetText());
    return out;
}
} // namespace

TEST(SyncPeakSetColumns, DeletedSetsLeaveAndNewSetsJoinAtTheEnd)
{
    NColumnArray list = {NColumn(30, true), NColumn(kSpotsSetProperty, true, NStr("Old")),
                         NColumn(kSpotsSetProperty, false, NStr("kept")), NColumn(36, true)};
    NStringArray wanted;
    (void)wanted.Add(NStr("Fresh"));
    (void)wanted.Add(NStr("Kept"));
    EXPECT_TRUE(SyncPeakSetColumns(list, wanted));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "kept", "Vol", "Fresh"}));
    EXPECT_FALSE(list[1].visible) << "a kept column stays as it was";
    EXPECT_EQ(list[3].kind, kKindBoolean);

    EXPECT_FALSE(SyncPeakSetColumns(list, wanted)) << "nothing new the second time";
    EXPECT_EQ(list.size(), 4u);
    // No current sheet: every peak-set column goes.
    EXPECT_FALSE(SyncPeakSetColumns(list));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "Vol"}));
}
