/*
 * Checks which fields decide whether two gel history records are equal, by changing one field at a
 * time in a copy of a fixed record. The original is compared with the copy in both directions, so
 * an answer that depends on the side asked would fail.
 */
#include "msrun/GelHistoryInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
GelHistoryInfo Record()
{
    GelHistoryInfo r;
    r.creator = "anna";
    r.date = NTime::FromUnixTime(1331042829);
    r.dataVersion = 73;
    r.peakIdCounter = 12;
    r.annotationIdCounter = 7;
    r.path.SetStoredText(NStr("/data/runs/a.msi"));
    (void)r.identifier.FromString(NStr("0f8fad5b-d9cb-469f-a165-70867728950e"));
    r.kind = 1;
    return r;
}
} // namespace

TEST(GelHistoryInfo, IsEqualComparesAllButTheCounters)
{
    struct Case
    {
        const char* name;
        std::function<void(GelHistoryInfo&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"Same", [](GelHistoryInfo&) {}, true},
        {"PeakCounter", [](GelHistoryInfo& r) { r.peakIdCounter = 13; }, true},
        {"AnnotationCounter", [](GelHistoryInfo& r) { r.annotationIdCounter = 0; }, true},
        {"Creator", [](GelHistoryInfo& r) { r.creator = "Anna"; }, false},
        {"Date", [](GelHistoryInfo& r) { r.date.Add(1); }, false},
        {"Version", [](GelHistoryInfo& r) { r.dataVersion = 35; }, false},
        {"Path", [](GelHistoryInfo& r) { r.path.SetStoredText(NStr("/data/runs/b.msi")); }, false},
        {"Identifier", [](GelHistoryInfo& r) { r.identifier.SetNil(); }, false},
        {"Kind", [](GelHistoryInfo& r) { r.kind = -1; }, false},
    };
    const GelHistoryInfo original = Record();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that a change made by one case does not reach the next.
        GelHistoryInfo changed = Record();
        c.change(changed);
        EXPECT_EQ(original.IsEqual(changed), c.equal);
        EXPECT_EQ(changed.IsEqual(original), c.equal);
    }
}
