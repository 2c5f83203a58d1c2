/*
 * Checks two operations on a list of gel history records: dropping neighbouring records that name
 * the same file, and building a new list from a source's history plus the source itself. Records
 * are built from a name, which fixes path and identifier, and a number, which goes into the peak
 * counter. The counters left in the list afterwards show which records stayed and in what order.
 */
#include "msrun/GelHistoryArray.h"

#include "BoundGelID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// A record of file name (path "/runs/<name>", identifier from the name's first letter) whose
/// peak counter tells the records apart.
GelHistoryInfo Record(const std::string& name, int tag)
{
    GelHistoryInfo r;
    r.path.SetStoredText(NStr(("/runs/" + name).c_str()));
    // "A" gives 0000000a-0000-0000-0000-000000000000; a name starting with neither A nor B gets c.
    const std::string digit(1, name[0] == 'A' ? 'a' : name[0] == 'B' ? 'b' : 'c');
    (void)r.identifier.FromString(
        NStr(("0000000" + digit + "-0000-0000-0000-000000000000").c_str()));
    r.peakIdCounter = tag;
    return r;
}

std::vector<int> Tags(const GelHistoryArray& records)
{
    std::vector<int> tags;
    for (const GelHistoryInfo* r : records)
        tags.push_back(r->peakIdCounter);
    return tags;
}
} // namespace

TEST(GelHistoryArray, MergesNeighbouringRecordsOfOneFileKeepingTheFirst)
{
    struct Case
    {
        const char* name;
        std::vector<GelHistoryInfo> records;
        std::vector<int> kept;
    };
    // Differs from A in the identifier alone, so an equal path is not enough to merge.
    GelHistoryInfo otherId = Record("A", 2);
    otherId.identifier.SetNil();
    // The reverse: identifier of A, other path.
    GelHistoryInfo otherPath = Record("A", 2);
    otherPath.path.SetStoredText(NStr("/runs/A2"));
    GelHistoryInfo sameFileOtherState = Record("A", 2);
    sameFileOtherState.dataVersion = 35;
    sameFileOtherState.creator = "someone else";
    // In AABA tag 2 falls to tag 1, but tag 4 stays, since B stands between it and the other As.
    const Case cases[] = {
        {"Empty", {}, {}},
        {"One", {Record("A", 1)}, {1}},
        {"AABA", {Record("A", 1), Record("A", 2), Record("B", 3), Record("A", 4)}, {1, 3, 4}},
        {"AAA", {Record("A", 1), Record("A", 2), Record("A", 3)}, {1}},
        {"ABAB", {Record("A", 1), Record("B", 2), Record("A", 3), Record("B", 4)}, {1, 2, 3, 4}},
        {"OtherIdentifier", {Record("A", 1), otherId}, {1, 2}},
        {"OtherPath", {Record("A", 1), otherPath}, {1, 2}},
        {"SameFileOtherState", {Record("A", 1), sameFileOtherState}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GelHistoryArray records;
        for (const GelHistoryInfo& r : c.records)
            records.AddCopy(r);
        records.RemoveAdjacentDuplicates();
        EXPECT_EQ(Tags(records), c.kept);
    }
}

TEST(GelHistoryArray, SourceHistoryIsFollowedByTheSourceItself)
{
    GelHistoryArray sourceHistory;
    sourceHistory.AddCopy(Record("A", 1));
    sourceHistory.AddCopy(Record("B", 2));
    const GelID source =
        BoundGelID("/runs/C", GlobalID(NStr("0000000c-0000-0000-0000-000000000000")), 1);
    GelInfo sourceInfo;
    sourceInfo.peakIdCounter = 3;
    sourceInfo.dataVersion = 73;

    GelHistoryArray history;
    // Must be gone afterwards: the assignment replaces the content, so tag 99 is not among 1, 2,
    // 3.
    history.AddCopy(Record("B", 99));
    history.AssignFromSource(sourceHistory, source, sourceInfo);

    ASSERT_EQ(Tags(history), (std::vector<int>{1, 2, 3}));
    EXPECT_STREQ(history[2]->path.GetText(), "/runs/C");
    EXPECT_EQ(history[2]->identifier, source.GetIdentifier());
    EXPECT_EQ(history[2]->kind, 1);
    EXPECT_EQ(history[2]->dataVersion, 73);
    // Copies, not the source's own records.
    EXPECT_NE(history[0], sourceHistory[0]);
}
