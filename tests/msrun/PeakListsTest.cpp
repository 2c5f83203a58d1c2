// The set operations of peak lists by identifier, and the per-MS-Run filter.
#include "msrun/PeakLists.h"

#include "GelWorld.h"
#include "msrun/Gel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// Peaks 1 to 12 of one MS-Run, by identifier.
struct PeakWorld
{
    // The two hosts stand before gel because members are built in this order and destroyed in
    // reverse: they exist when MakeGel runs and outlast the gel member.
    TestCommandHost commands;
    TestGelHost host;
    Ptr<Gel> gel = MakeGel("lists");
    std::map<int, BaseSpot*> byId;

    PeakWorld()
    {
        NDynamicArray<BaseSpot*> list;
        for (int id = 1; id <= 12; ++id)
        {
            BaseSpot* s = MakeIsotope(id * 8, 5);
            // Set before AddSpots, which must keep the number, since the tests find and compare
            // peaks by it.
            s->SetId(id);
            list.Add(s);
            byId[id] = s;
        }
        gel->AddSpots(nullptr, list, false, false);
    }
    // Keeps the order of ids, so a test decides whether the list is sorted. An identifier outside
    // 1 to 12 makes at() throw.
    NDynamicArray<BaseSpot*> List(const std::vector<int>& ids)
    {
        NDynamicArray<BaseSpot*> list;
        for (int id : ids)
            list.Add(byId.at(id));
        return list;
    }
};

// Gives the identifiers in list order without sorting, so comparisons check the order of a result
// as well as its members.
std::vector<int> Ids(const NDynamicArray<BaseSpot*>& list)
{
    std::vector<int> ids;
    for (BaseSpot* s : list)
        ids.push_back(s->GetId());
    return ids;
}

using Operation = void (*)(const NDynamicArray<BaseSpot*>&, const NDynamicArray<BaseSpot*>&,
                           NDynamicArray<BaseSpot*>&);

// One row for the parameterized test; the function pointer lets all four operations share one test
// body. Lists a and b must be ascending.
struct OperatorCase
{
    const char* name;
    Operation operation;
    std::vector<int> a;
    std::vector<int> b;
    std::vector<int> expected;
};

class PeakListOperators : public ::testing::TestWithParam<OperatorCase>
{
};

TEST_P(PeakListOperators, CombineSortedListsByIdentifier)
{
    PeakWorld world;
    const OperatorCase& c = GetParam();
    NDynamicArray<BaseSpot*> result;
    result.Add(world.byId.at(12)); // replaced, not appended to
    // No row uses peak 12, so if it were left in the result, each comparison would fail.
    c.operation(world.List(c.a), world.List(c.b), result);
    EXPECT_EQ(Ids(result), c.expected);
}

// The pair 1 3 5 7 and 2 3 7 9 shares 3 and 7: the intersection gives these two, the union six
// peaks instead of eight, the symmetric difference 1 2 5 9. The last row has 9 and 10 beyond b's
// last peak 4, so the rest of a must be kept. Names become test names and must be unique, without
// spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Operators, PeakListOperators,
    ::testing::Values(
        OperatorCase{"AndKeepsTheShared", IntersectPeakLists, {1, 3, 5, 7}, {2, 3, 7, 9}, {3, 7}},
        OperatorCase{"AndWithEmpty", IntersectPeakLists, {1, 3}, {}, {}},
        OperatorCase{"OrGivesSharedPeaksOnce",
                     UnitePeakLists,
                     {1, 3, 5, 7},
                     {2, 3, 7, 9},
                     {1, 2, 3, 5, 7, 9}},
        OperatorCase{"OrAppendsTheLongerTail", UnitePeakLists, {4}, {1, 2, 8, 9}, {1, 2, 4, 8, 9}},
        OperatorCase{"NotEqualKeepsPeaksOfOneListOnly",
                     SymmetricDifferenceOfPeakLists,
                     {1, 3, 5, 7},
                     {2, 3, 7, 9},
                     {1, 2, 5, 9}},
        OperatorCase{
            "NotEqualOfEqualListsIsEmpty", SymmetricDifferenceOfPeakLists, {2, 4}, {2, 4}, {}},
        OperatorCase{"ExcludeRemovesThePeaksOfB",
                     SubtractPeakLists,
                     {1, 3, 5, 7, 11},
                     {2, 3, 7, 9},
                     {1, 5, 11}},
        OperatorCase{"ExcludeOfItselfIsEmpty", SubtractPeakLists, {2, 5, 8}, {2, 5, 8}, {}},
        OperatorCase{"ExcludeWithEmptyKeepsAll", SubtractPeakLists, {2, 5}, {}, {2, 5}},
        OperatorCase{"ExcludePastTheEndOfB", SubtractPeakLists, {1, 9, 10}, {1, 4}, {9, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeakLists, SortByIdentifierThenFilterByMSRun)
{
    PeakWorld world;
    Ptr<Gel> other = MakeGel("other");
    BaseSpot* foreign = MakeIsotope(4, 4);
    // The same identifier as a peak of world's MS-Run: identifiers are unique only within a run,
    // so the filter has to go by the run.
    foreign->SetId(1);
    NDynamicArray<BaseSpot*> one;
    one.Add(foreign);
    other->AddSpots(nullptr, one, false, false);
    NDynamicArray<BaseSpot*> mixed = world.List({9, 2, 5});
    mixed.Add(foreign);
    SortPeaksByIdentifier(mixed);
    EXPECT_EQ(Ids(mixed), (std::vector<int>{1, 2, 5, 9}));
    NDynamicArray<BaseSpot*> ofRun;
    // Drops the foreign peak 1 and leaves 2, 5 and 9 in sorted order.
    FilterPeaksOfMSRun(mixed, world.gel.Get(), ofRun);
    EXPECT_EQ(Ids(ofRun), (std::vector<int>{2, 5, 9}));
}
} // namespace
