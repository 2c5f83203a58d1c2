/*
 * Checks the two-way mapping between command numbers and window ids: GetId gives a number the same
 * id each time, outside wx's reserved range, and FindNumber leads back from it.
 */
#include "native/XCommandIds.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <set>

namespace
{
TEST(XCommandIds, NumbersGetStableIdsOutsideWxRanges)
{
    // Numbers inside and around wx's reserved range, and ordinary ones.
    const int numbers[] = {4999, 5000, 5201, 5956, 5999, 6000, 1, 39013, 57600};
    std::set<int> ids;
    for (const int number : numbers)
    {
        SCOPED_TRACE(number);
        const int id = XCommandIds::GetId(number);
        EXPECT_EQ(XCommandIds::GetId(number), id);
        EXPECT_FALSE(id >= wxID_LOWEST && id <= wxID_HIGHEST);
        EXPECT_NE(id, wxID_ANY);
        int found = 0;
        ASSERT_TRUE(XCommandIds::FindNumber(id, found));
        EXPECT_EQ(found, number);
        ids.insert(id);
    }
    // Two numbers sharing an id would leave the set smaller than the list.
    EXPECT_EQ(ids.size(), std::size(numbers));
}

TEST(XCommandIds, IdsOfNoNumberAreNotFound)
{
    int number = -1;
    EXPECT_FALSE(XCommandIds::FindNumber(wxID_ABOUT, number));
    // Here 5201 is passed as an id, not a number; it lies in the reserved range, which GetId
    // avoids.
    EXPECT_FALSE(XCommandIds::FindNumber(5201, number));
    EXPECT_EQ(number, -1);
}
} // namespace
