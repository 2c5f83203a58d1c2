#include "msrun/GelObjects.h"

#include "msrun/SelectableAnnotation.h"

#include "GelWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<int> Collect(const GelObjects& list, const GelObjects& other)
{
    NDynamicArray<int> out;
    list.CollectCommonIndices(other, out);
    return std::vector<int>(out.begin(), out.end());
}

/// Peaks at (10 k, 10 k), k = 0 .. count - 1, added to gel.
std::vector<BaseSpot*> AddPeaks(Gel& gel, int count, int first = 0)
{
    NDynamicArray<BaseSpot*> spots;
    std::vector<BaseSpot*> peaks;
    for (int k = first; k < first + count; ++k)
    {
        BaseSpot* peak = MakeIsotope(10 * k, 10 * k);
        (void)spots.Add(peak);
        peaks.push_back(peak);
    }
    EXPECT_TRUE(gel.AddSpots(nullptr, spots, true, false));
    return peaks;
}

class TestAnnotation : public SelectableAnnotation
{
public:
    TestAnnotation(Gel& gel, int index) : m_gel(gel), m_index(index) {}
    int GetIndex() const override { return m_index; }
    Gel* GetGel() const override { return &m_gel; }
    QRect GetRect() const override { return QRect(m_index, m_index, m_index + 2, m_index + 2); }
    void SetOverlaysState(const NDynamicArray<GelPane*>&, int) override {}

private:
    Gel& m_gel;
    int m_index;
};

class GelObjectsTest : public ::testing::Test
{
protected:
    TestCommandHost m_commands;
    TestGelHost m_host;
    Ptr<Gel> m_a = MakeGel("a");
    Ptr<Gel> m_b = MakeGel("b");
    Ptr<Gel> m_c = MakeGel("c");
};

TEST_F(GelObjectsTest, EntriesKeepTheirMSRunsAndObjectsOnce)
{
    const std::vector<BaseSpot*> peaks = AddPeaks(*m_a, 2);
    GelObjects list;
    GelObjects::GelObject& entry = list.FindOrAddGel(*m_a, 4);
    EXPECT_EQ(&list.FindOrAddGel(*m_a, 9), &entry) << "one entry per MS-Run, first tag kept";
    EXPECT_EQ(entry.GetTag(), 4);
    EXPECT_EQ(list.Find(*m_b), nullptr);
    EXPECT_TRUE(entry.AddObject(*peaks[0], 1));
    EXPECT_FALSE(entry.AddObject(*peaks[0], 2)) << "a peak is added once";
    EXPECT_TRUE(entry.AddObject(*peaks[1], 3));
    NDynamicArray<BaseSpot*> held;
    NDynamicArray<int> tags;
    entry.GetPeaks(held, &tags);
    EXPECT_EQ(std::vector<BaseSpot*>(held.begin(), held.end()), peaks);
    EXPECT_EQ(std::vector<int>(tags.begin(), tags.end()), (std::vector<int>{1, 3}));

    TestAnnotation note(*m_a, 5);
    TestAnnotation same(*m_a, 5);
    EXPECT_TRUE(entry.AddAnnotation(note, 7));
    EXPECT_FALSE(entry.AddAnnotation(same, 8));
    EXPECT_EQ(entry.GetAnnotationTags(), std::vector<int>{7});
}

TEST_F(GelObjectsTest, CommonIndices)
{
    const std::vector<BaseSpot*> a = AddPeaks(*m_a, 4);
    const std::vector<BaseSpot*> b = AddPeaks(*m_b, 3);
    TestAnnotation noteA(*m_a, 0);
    TestAnnotation noteB(*m_a, 1);

    struct Case
    {
        const char* name;
        // Entries of each list: MS-Run (0 a, 1 b, 2 c), entry tag, peak indices with tags.
        struct Entry
        {
            int run;
            int tag;
            std::vector<std::pair<int, int>> peaks;
            std::vector<std::pair<int, int>> notes;
        };
        std::vector<Entry> first;
        std::vector<Entry> second;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"NoSharedMSRun", {{0, 5, {{0, 1}}, {}}}, {{1, -1, {{0, 1}}, {}}, {2, 3, {}, {}}}, {}},
        {"EntryTagOnlyWhenNotNegative",
         {{0, -1, {{0, 10}, {1, 11}}, {}}, {1, 6, {}, {}}},
         {{1, -1, {}, {}}, {0, -1, {{1, 0}}, {}}},
         {6, 11}},
        // From the last entry to the first, each from its last peak; then its annotations.
        {"LastToFirst",
         {{0, 2, {{0, 20}, {2, 22}, {3, 23}}, {{0, 30}, {1, 31}}}, {1, -1, {{0, 40}, {2, 42}}, {}}},
         {{1, 0, {{2, 0}, {0, 0}}, {}}, {0, 0, {{3, 0}, {0, 0}, {1, 0}}, {{1, 0}}}},
         {42, 40, 2, 23, 20, 31}},
    };
    Gel* runs[] = {m_a.Get(), m_b.Get(), m_c.Get()};
    const std::vector<BaseSpot*>* peaksOf[] = {&a, &b, nullptr};
    TestAnnotation* notes[] = {&noteA, &noteB};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GelObjects lists[2];
        for (int l = 0; l < 2; ++l)
            for (const Case::Entry& e : l == 0 ? c.first : c.second)
            {
                GelObjects::GelObject& entry = lists[l].FindOrAddGel(*runs[e.run], e.tag);
                for (const auto& [index, tag] : e.peaks)
                    entry.AddObject(*(*peaksOf[e.run])[index], tag);
                for (const auto& [index, tag] : e.notes)
                    entry.AddAnnotation(*notes[index], tag);
            }
        EXPECT_EQ(Collect(lists[0], lists[1]), c.expected);
    }
}

// A list kept while its MS-Run's peaks change: deleted peaks are no longer reached, new ones
// with any identifier do not disturb it.
TEST_F(GelObjectsTest, KeptListSurvivesPeakChanges)
{
    std::vector<BaseSpot*> peaks = AddPeaks(*m_a, 3);
    GelObjects list;
    GelObjects other;
    for (GelObjects* l : {&list, &other})
    {
        GelObjects::GelObject& entry = l->FindOrAddGel(*m_a, -1);
        for (int k = 0; k < 3; ++k)
            entry.AddObject(*peaks[k], k + 1);
    }
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(peaks[1]);
    m_a->GetSpotsManager()->DeleteSpots(gone);
    (void)AddPeaks(*m_a, 50, 10);
    NDynamicArray<BaseSpot*> high;
    BaseSpot* provisional = MakeIsotope(5, 5);
    (void)high.Add(provisional);
    EXPECT_TRUE(m_a->AddSpots(nullptr, high, false, false));
    provisional->SetId(2147483646);
    list.Find(*m_a)->AddObject(*provisional, 99);

    EXPECT_EQ(Collect(list, other), (std::vector<int>{3, 1}));
    NDynamicArray<BaseSpot*> held;
    list.Find(*m_a)->GetPeaks(held, nullptr);
    EXPECT_EQ(std::vector<BaseSpot*>(held.begin(), held.end()),
              (std::vector<BaseSpot*>{peaks[0], peaks[2], provisional}));
}
} // namespace
