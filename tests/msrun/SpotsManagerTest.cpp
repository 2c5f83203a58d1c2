/*
 * Checks peak values, lookups, pairs and deletion on small gels whose peaks are built by hand.
 * Lookups by point and region are compared with plain backward scans of the same list, which serve
 * as the reference for hits, ties and order; lookups by identifier are compared with known peaks
 * or with each other. The deletion tests call DeletePeaks and then look at what is left in the
 * managers, charges and peak sets. Hosts and notice recorders are declared before the gels, so
 * they are destroyed after them.
 */
#include "msrun/SpotsManager.h"

#include "GelWorld.h"
#include "NoticeRecorder.h"
#include "msrun/DeletePeaks.h"
#include "msrun/SpotsSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
/// Answers every question with its second button ("No").
class NoticeRecorderNo : public NoticeRecorder
{
public:
    // The base call still records the question; its answer is dropped in favour of the button
    // after kFirstButton.
    int RunTaskDialog(const Dialog& dialog) override
    {
        NoticeRecorder::RunTaskDialog(dialog);
        return kFirstButton + 1;
    }
};

NDynamicArray<BaseSpot*> List(std::initializer_list<BaseSpot*> spots)
{
    NDynamicArray<BaseSpot*> list;
    for (BaseSpot* s : spots)
        list.Add(s);
    return list;
}

/// The point lookups as the plain scans over the list they replace.
BaseSpot* ScanSpotAt(SpotsManager& spots, const QPoint& p)
{
    BaseSpot* best = nullptr;
    // This is a squared distance: a peak must contain p and also lie less than 1000 from it.
    std::int64_t bestDistance = 1000000;
    const NDynamicArray<BaseSpot*>& list = spots.GetSpots();
    // Runs from the last peak down, and the comparison below is strict, so of two equally near
    // peaks the later in the list wins: the second one visited fails 1 < 1.
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        if (!list[i]->Contains(p, false))
            continue;
        const std::int64_t dx = list[i]->GetX() - p.x;
        const std::int64_t dy = list[i]->GetY() - p.y;
        if (dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = list[i];
        }
    }
    return best;
}

BaseSpot* ScanNearest(SpotsManager& spots, const QPoint& p, double radius)
{
    BaseSpot* best = nullptr;
    // Both sides are squared, which spares the root, and the comparison is strict, so a peak
    // exactly at the radius is not found. Boxes play no part, unlike in ScanSpotAt.
    double bestDistance = radius * radius;
    const NDynamicArray<BaseSpot*>& list = spots.GetSpots();
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        const double dx = double(list[i]->GetX()) - p.x;
        const double dy = double(list[i]->GetY()) - p.y;
        if (dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = list[i];
        }
    }
    return best;
}
} // namespace

TEST(BaseSpot, ValuesByKind)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("values");
    auto* spot = new Isotope();
    EXPECT_FLOAT_EQ(spot->GetValue(SpotValue::kRawOd), -1.0f);
    spot->SetMeasures(5, 3, 4, 7);
    // With measures 5, 3, 4, 7 the kinds 0 and 7 share the first, 2, 8 and 9 the second, and 4
    // gives the fourth; kind 3 answers 0, not the third measure.
    const struct
    {
        int kind;
        float expected;
    } cases[] = {{0, 5}, {2, 3}, {7, 5},   {8, 3},   {9, 3},
                 {3, 0}, {4, 7}, {10, -1}, {15, -1}, {17, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_FLOAT_EQ(spot->GetValue(c.kind), c.expected);
    }
    spot->SetPosition(250, 7);
    gel->AddSpots(nullptr, List({spot}), true, false);
    EXPECT_FLOAT_EQ(spot->GetValue(BaseSpot::kValueX), 250.0f);
    // Real x differs from x here (402.5 for 250) while real y equals y, so a mix-up of the raw and
    // the real x would show.
    EXPECT_NEAR(spot->GetValue(BaseSpot::kValueRealX), 402.5f, 1e-3);
    EXPECT_FLOAT_EQ(spot->GetValue(BaseSpot::kValueRealY), 7.0f);
}

TEST(SpotsManager, PointLookupsFollowTheListOrderAndStrictLimits)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("ties");
    BaseSpot* early = MakeIsotope(10, 10, 4);
    BaseSpot* late = MakeIsotope(12, 10, 4);
    BaseSpot* far = MakeIsotope(100, 100, 0);
    gel->AddSpots(nullptr, List({early, late, far}), true, false);
    // (11, 10) lies in both boxes, at distance 1 from both positions: the later peak wins.
    EXPECT_EQ(gel->GetSpotsManager()->FindSpotAt(QPoint(11, 10)), late);
    EXPECT_EQ(gel->GetSpotsManager()->FindSpotAt(QPoint(50, 50)), nullptr);
    // far is exactly 3 away: 9 < 9 fails, while a radius of 3.01 gives 9 < 9.0601 and a hit.
    EXPECT_EQ(gel->GetSpotsManager()->FindNearestSpot(QPoint(103, 100), 3), nullptr);
    EXPECT_EQ(gel->GetSpotsManager()->FindNearestSpot(QPoint(103, 100), 3.01), far);
    EXPECT_EQ(gel->GetSpotsManager()->FindNearestSpot(QPoint(11, 10), 5), late);
    // A peak that moves is found at its new place.
    far->MoveBy(QPoint(-80, -80));
    EXPECT_EQ(gel->GetSpotsManager()->FindSpotAt(QPoint(20, 20)), far);
}

TEST(SpotsManager, IndexedLookupsAnswerAsTheScans)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("random");
    // The fixed seed repeats the same peaks and points in every run with the same standard
    // library, so a failing point can be tried again.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 600);
    std::uniform_int_distribution<int> y(0, 300);
    std::uniform_int_distribution<int> r(0, 4);
    NDynamicArray<BaseSpot*> spots;
    for (int i = 0; i < 400; ++i)
        spots.Add(MakeIsotope(x(random), y(random), r(random)));
    // Charges spanning several isotopes, and one very wide.
    for (int i = 0; i + 3 < 120; i += 4)
    {
        // i runs 0, 4, ... 116, which makes 30 charges, each of three neighbours in the list, with
        // the fourth left loose.
        auto* charge = new Charge();
        charge->SetCharge(2);
        for (int k = 0; k < 3; ++k)
            charge->AddChild(spots[i + k]);
        spots.Add(charge);
    }
    auto* wide = new Charge();
    wide->AddChild(spots[200]);
    wide->AddChild(spots[300]);
    spots.Add(wide);
    gel->AddSpots(nullptr, spots, false, false);
    SpotsManager& manager = *gel->GetSpotsManager();
    for (int i = 0; i < 3000; ++i)
    {
        const QPoint p(x(random), y(random));
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        ASSERT_EQ(manager.FindSpotAt(p), ScanSpotAt(manager, p));
        ASSERT_EQ(manager.FindNearestSpot(p, 5), ScanNearest(manager, p, 5));
        ASSERT_EQ(manager.FindNearestSpot(p, 400), ScanNearest(manager, p, 400));
    }

    // Regions, from single pixels to the whole run and beyond, by box and by position: the same
    // peaks in the same order (from the last) as the scan over the list.
    std::uniform_int_distribution<int> size(0, 80);
    for (int i = 0; i < 1500; ++i)
    {
        const int left = x(random) - 20;
        const int top = y(random) - 20;
        // Every tenth region is 700 wide; with left between -20 and 580 its right side lies at 680
        // or more, past the last possible peak position at 600.
        const int grow = i % 10 == 0 ? 700 : size(random);
        const QRect region(left, top, left + grow, top + size(random));
        for (const bool byPosition : {false, true})
        {
            SCOPED_TRACE(std::to_string(left) + "," + std::to_string(top) + " " +
                         std::to_string(grow) + (byPosition ? " by position" : ""));
            std::vector<BaseSpot*> scanned;
            const NDynamicArray<BaseSpot*>& list = manager.GetSpots();
            for (int k = list.GetCount() - 1; k >= 0; --k)
                if (list[k]->IsInRegion(region, byPosition))
                    scanned.push_back(list[k]);
            NDynamicArray<BaseSpot*> found;
            ASSERT_EQ(manager.GetSpotsInRegion(region, byPosition, found), !scanned.empty());
            ASSERT_EQ(std::vector<BaseSpot*>(found.begin(), found.end()), scanned);
        }
    }

    // Regions, small to wider than the image and inverted, by position and by box: the same
    // peaks in the same order (from the last) as the scan of the list.
    std::uniform_int_distribution<int> side(-2, 80);
    for (int i = 0; i < 3000; ++i)
    {
        const int left = x(random) - 20;
        const int top = y(random) - 20;
        // A side of -1 or -2 puts right before left or bottom above top, and the lookup must then
        // answer as IsInRegion does. Every hundredth region, -50 to 700 by -50 to 400, encloses
        // all peak positions.
        const QRect region = i % 100 == 0 ? QRect(-50, -50, 700, 400)
                                          : QRect(left, top, left + side(random), top + side(random));
        for (const bool byPosition : {false, true})
        {
            SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top) + " " +
                         std::to_string(region.right) + "," + std::to_string(region.bottom));
            std::vector<BaseSpot*> expected;
            for (int k = manager.GetSpots().GetCount() - 1; k >= 0; --k)
                if (manager.GetSpots()[k]->IsInRegion(region, byPosition))
                    expected.push_back(manager.GetSpots()[k]);
            NDynamicArray<BaseSpot*> found;
            EXPECT_EQ(manager.GetSpotsInRegion(region, byPosition, found), !expected.empty());
            ASSERT_EQ(std::vector<BaseSpot*>(found.begin(), found.end()), expected);
        }
    }
}

TEST(SpotsManager, FindsByIdentifierAfterOutOfOrderAdditions)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("ids");
    NDynamicArray<BaseSpot*> spots;
    for (int id : {40, 12, 7, 99})
    {
        BaseSpot* s = MakeIsotope(id, 1);
        s->SetId(id);
        spots.Add(s);
    }
    gel->AddSpots(nullptr, spots, false, false);
    SpotsManager& manager = *gel->GetSpotsManager();
    EXPECT_EQ(manager.FindSpot(12), spots[1]);
    EXPECT_EQ(manager.FindSpot(13), nullptr);
    NDynamicArray<std::int32_t> ids;
    // Asked out of order, answered in rising order: 5 has no peak and gives null in slot 0, then 7
    // and 99 follow. A missing identifier still takes a slot, so the result is as long as the
    // request.
    for (int id : {99, 5, 7})
        ids.Add(id);
    NDynamicArray<BaseSpot*> found;
    manager.FindSpots(ids, found);
    ASSERT_EQ(found.GetCount(), 3);
    EXPECT_EQ(found[0], nullptr);
    EXPECT_EQ(found[1], spots[2]);
    EXPECT_EQ(found[2], spots[3]);

    // Indexes and the top-level list follow the identifier order.
    auto* charge = new Charge();
    charge->SetId(50);
    charge->AddChild(spots[0]);
    charge->AddChild(spots[3]);
    NDynamicArray<BaseSpot*> more;
    more.Add(charge);
    gel->AddSpots(nullptr, more, false, false);
    // The identifiers now run 7, 12, 40, 50, 99, so 40 is at index 2 and the charge at 3. 40 and
    // 99 became its children and leave the top level, where 7, 12 and 50 remain.
    EXPECT_EQ(spots[0]->GetIndex(), 2);
    EXPECT_EQ(charge->GetIndex(), 3);
    const NDynamicArray<BaseSpot*>& top = manager.GetTopLevelSpots();
    ASSERT_EQ(top.GetCount(), 3);
    EXPECT_EQ(top[0], spots[2]);
    EXPECT_EQ(top[1], spots[1]);
    EXPECT_EQ(top[2], charge);
}

TEST(SpotsManager, SearchesNearAHintAsFindSpotFromAnyHint)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("near");
    // Identifiers 0, 3, ..., 297: a list in rising order is appended falling; then a batch in
    // mixed order.
    NDynamicArray<BaseSpot*> rising;
    for (int id = 0; id < 240; id += 3)
    {
        BaseSpot* s = MakeIsotope(id, 1);
        s->SetId(id);
        rising.Add(s);
    }
    gel->AddSpots(nullptr, rising, false, false);
    SpotsManager& manager = *gel->GetSpotsManager();
    (void)manager.FindSpot(0);
    NDynamicArray<BaseSpot*> mixed;
    for (int id : {297, 240, 270, 243, 294, 246, 249, 252, 255, 258, 261, 264, 267, 273, 276, 279,
                   282, 285, 288, 291})
    {
        BaseSpot* s = MakeIsotope(id, 1);
        s->SetId(id);
        mixed.Add(s);
    }
    gel->AddSpots(nullptr, mixed, false, false);
    const NDynamicArray<BaseSpot*>& list = manager.GetSpots();
    for (int i = 0; i < 3; ++i)
    {
        // Pass 0 starts at the first peak and pass 1 at the last, both carrying on from the hint
        // the previous search left; pass 2 takes a fresh hint each time.
        int hint = i == 0 ? 0 : 99;
        for (int id = -1; id <= 300; ++id)
        {
            // Valid indexes are 0 to 99. For id 0 and up this gives -15 to 114; for -1 in pass 2
            // it gives -30, as the remainder keeps the sign: (-37 + 22) % 130 is -15.
            const int from = (id * 37 + i * 11) % 130 - 15; // hints of every kind, also outside
            hint = i == 2 ? from : hint; // a fresh hint each time, or the one left
            // The call moves hint to the first peak whose identifier is not below id: for 4 that
            // is (4 + 2) / 3 = 2, the place of 6, and for 298 it is 100, one past the last.
            BaseSpot* near = manager.FindSpotNear(id, hint);
            ASSERT_EQ(near, manager.FindSpot(id)) << id;
            ASSERT_EQ(list.GetCount(), 100);
            // The hint is left where id is or would be.
            ASSERT_EQ(hint, id <= 0 ? 0 : std::min(100, (id + 2) / 3)) << id;
        }
    }
    for (int i = 0; i + 1 < list.GetCount(); ++i)
        ASSERT_LT(list[i]->GetId(), list[i + 1]->GetId());
}

TEST(SpotsManager, PairsAreWrittenReadAndDroppedWithTheirPeaks)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("pairs");
    NDynamicArray<BaseSpot*> spots;
    for (int id : {4, 9, 11, 12})
    {
        BaseSpot* s = MakeIsotope(id * 10, 1);
        s->SetId(id);
        spots.Add(s);
    }
    gel->AddSpots(nullptr, spots, false, false);
    SpotsManager& manager = *gel->GetSpotsManager();
    // Without pairs the text is null, not empty, so a caller must test it before use.
    EXPECT_EQ(manager.WritePairs(), nullptr);
    ASSERT_TRUE(manager.ReadPairs("4 9 11 12 "));
    // The count is of peaks, not pairs: two neighbours in the array make one pair, here 4 with 9
    // and 11 with 12.
    EXPECT_EQ(manager.GetPairs().GetCount(), 4);
    EXPECT_EQ(manager.GetPairs()[0], spots[0]);
    EXPECT_STREQ(manager.WritePairs().get(), "4 9 11 12 ");
    // 13 names no peak, so the reading fails, yet the first pair is kept and 2 peaks are left. A
    // false answer therefore does not mean that no pairs were read.
    EXPECT_FALSE(manager.ReadPairs("4 9 11 13 "));
    EXPECT_EQ(manager.GetPairs().GetCount(), 2);
    EXPECT_FALSE(manager.ReadPairs("4 x"));

    ASSERT_TRUE(manager.ReadPairs("4 9 11 12 "));
    // "Delete Peak" of a paired peak drops its pair: the pairs text names no deleted peak.
    ASSERT_TRUE(DeletePeaks(nullptr, List({spots[1]}), false, false));
    // Peak 9 takes its whole pair along, although 4 itself was not deleted.
    EXPECT_STREQ(manager.WritePairs().get(), "11 12 ");
    manager.DeleteAll();
    EXPECT_EQ(manager.WritePairs(), nullptr);
}

TEST(SpotsManager, PairsSurviveTheProvisionalPeaksOfADetectionWindow)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("window");
    NDynamicArray<BaseSpot*> kept;
    for (int id : {4, 9})
    {
        BaseSpot* s = MakeIsotope(id * 10, 1);
        s->SetId(id);
        kept.Add(s);
    }
    gel->AddSpots(nullptr, kept, false, false);
    SpotsManager& manager = *gel->GetSpotsManager();
    ASSERT_TRUE(manager.ReadPairs("4 9 "));
    NDynamicArray<BaseSpot*> provisional;
    provisional.Add(MakeIsotope(5, 5));
    gel->InstallTemporarySpots(provisional, false);
    NDynamicArray<BaseSpot*> again;
    again.Add(MakeIsotope(6, 6));
    gel->InstallTemporarySpots(again, false); // deletes the first provisional peaks
    // provisional now holds a pointer to a deleted peak and must not be read. kept names the peaks
    // from before the window, whose pair must outlast both installs and the removal.
    gel->RemoveTemporarySpots(kept);
    EXPECT_STREQ(manager.WritePairs().get(), "4 9 ");
}

TEST(SpotsManager, CollectsLinkedPeaksOnce)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("linked");
    auto* charge = new Charge();
    charge->SetCharge(1);
    BaseSpot* a = MakeIsotope(10, 5);
    BaseSpot* b = MakeIsotope(110, 5);
    charge->AddChild(a);
    charge->AddChild(b);
    BaseSpot* lone = MakeIsotope(500, 5);
    gel->AddSpots(nullptr, List({a, b, charge, lone}), true, false);
    NDynamicArray<BaseSpot*> out;
    // a is reached twice, by itself and through its charge, but comes out once; b is reached just
    // through the charge. The charge stands ahead of its isotopes although a was given first.
    CollectLinkedSpots(List({a, charge, lone}), true, true, out);
    EXPECT_EQ(out.GetCount(), 4);
    EXPECT_EQ(out[0], charge);
    EXPECT_EQ(out[1], a);
    EXPECT_EQ(out[2], b);
    EXPECT_EQ(out[3], lone);
}

// One deletion from a charge, with the expected split. Indexes count from 0 in the order the
// isotopes were added. An isotope in none of the three lists has become a loose peak, such as
// index 1 in OneOfTwo.
struct DeleteCase
{
    const char* name;
    int members;
    std::vector<int> deleted;   // member indexes
    std::vector<int> kept;      // members left in the charge
    std::vector<int> newCharge; // members of the new charge (empty: none)
    // When true, the old charge must be gone and kept is not looked at.
    bool chargeDeleted;
};

class DeletePeak : public ::testing::TestWithParam<DeleteCase>
{
};

TEST_P(DeletePeak, SplitsTheChargeAtTheDeletedIsotopes)
{
    const DeleteCase& c = GetParam();
    TestCommandHost commands;
    TestGelHost host;
    Ptr<Gel> gel = MakeGel(c.name);
    auto* charge = new Charge();
    charge->SetCharge(2);
    NDynamicArray<BaseSpot*> all;
    std::vector<BaseSpot*> members;
    for (int k = 0; k < c.members; ++k)
    {
        members.push_back(MakeIsotope(IsotopeX(1000, 2, k), 50, 1, 100.0f - k));
        charge->AddChild(members.back());
        all.Add(members.back());
    }
    all.Add(charge);
    gel->AddSpots(nullptr, all, true, true);
    // Saved before the deletion, since charge may point to a deleted object afterwards.
    const std::int32_t chargeId = charge->GetId();
    NDynamicArray<BaseSpot*> chosen;
    for (int k : c.deleted)
        chosen.Add(members[std::size_t(k)]);
    ASSERT_TRUE(DeletePeaks(nullptr, chosen, false, false));

    SpotsManager& spots = *gel->GetSpotsManager();
    // MiddleOfFive gives 5 - 1 + 1 + 1 = 6, four isotopes and two charges. OneOfTwo gives 2 - 1 +
    // 0 + 0 = 1, as the charge goes and its other isotope stays.
    EXPECT_EQ(spots.GetCount(), c.members - int(c.deleted.size()) + (c.chargeDeleted ? 0 : 1) +
                                    (c.newCharge.empty() ? 0 : 1));
    if (c.chargeDeleted)
    {
        EXPECT_EQ(spots.FindSpot(chargeId), nullptr);
    }
    else
    {
        ASSERT_EQ(spots.FindSpot(chargeId), charge);
        ASSERT_EQ(charge->GetChildren().GetCount(), int(c.kept.size()));
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(charge->GetChildren()[int(i)], members[std::size_t(c.kept[i])]);
    }
    if (!c.newCharge.empty())
    {
        // The test does not know the new charge's identifier, so it reaches the charge through its
        // first member. The new charge must take over the value 2.
        BaseSpot* parent = members[std::size_t(c.newCharge[0])]->GetParent();
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(parent, charge);
        EXPECT_EQ(static_cast<Charge*>(parent)->GetCharge(), 2);
        EXPECT_EQ(parent->GetChildren().GetCount(), int(c.newCharge.size()));
        EXPECT_EQ(spots.FindSpot(parent->GetId()), parent);
        EXPECT_EQ(host.newCharges, 1);
    }
}

// A single isotope cut off on one side founds no charge: SecondOfFive leaves index 0 loose and
// keeps 2, 3 and 4 in the old charge. Only MiddleOfFive leaves two on either side, so there the
// left part keeps the old charge and the right part gets a new one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletePeak,
    ::testing::Values(DeleteCase{"MiddleOfFive", 5, {2}, {0, 1}, {3, 4}, false},
                      DeleteCase{"BothOfTwo", 2, {0, 1}, {}, {}, true},
                      DeleteCase{"OneOfTwo", 2, {0}, {}, {}, true},
                      DeleteCase{"FirstOfFour", 4, {0}, {1, 2, 3}, {}, false},
                      DeleteCase{"SecondOfFive", 5, {1}, {2, 3, 4}, {}, false},
                      DeleteCase{"LastOfThree", 3, {2}, {0, 1}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeletePeak, AsksWithTheCountsWordForWord)
{
    const struct
    {
        // total includes the peptides: 4 with 1 peptide reads as 3 peaks and 1 peptides. A part
        // that counts 0 is left out, as the peaks are for 1 - 1, and the plural stays even for 1.
        int total, peptides, gels;
        bool matched;
        const char* text;
    } cases[] = {
        {4, 1, 2, true,
         "You will delete 3 peaks and 1 peptides from 2 MS-Runs and lose the associated matches."},
        {2, 0, 1, false, "You will delete 2 peaks from 1 MS-Runs."},
        {1, 1, 1, false, "You will delete 1 peptides from 1 MS-Runs."},
    };
    for (const auto& c : cases)
    {
        NString text;
        FormatDeletePeaksDetail(c.total, c.peptides, c.gels, c.matched, text);
        EXPECT_STREQ(text.GetText(), c.text);
    }
}

TEST(DeletePeak, NoLeavesEveryPeak)
{
    TestCommandHost commands;
    TestGelHost host;
    NoticeRecorderNo refuse;
    Ptr<Gel> gel = MakeGel("refused");
    BaseSpot* spot = MakeIsotope(5, 5);
    gel->AddSpots(nullptr, List({spot}), true, false);
    // The last argument asks for the question; a No must make the call answer false and leave the
    // peak in place.
    EXPECT_FALSE(DeletePeaks(nullptr, List({spot}), false, true));
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 1);
    ASSERT_EQ(refuse.notices.size(), 1u);
    EXPECT_EQ(refuse.notices[0].title, "Delete Peak");
    EXPECT_EQ(refuse.notices[0].text, "Are you sure you want to delete peaks?");
    EXPECT_EQ(refuse.notices[0].detail, "You will delete 1 peaks from 1 MS-Runs.");
}

TEST(DeletePeak, PeakSetsLoseTheDeletedPeak)
{
    TestCommandHost commands;
    TestGelHost host;
    Ptr<Gel> gel = MakeGel("sets");
    BaseSpot* a = MakeIsotope(5, 5);
    BaseSpot* b = MakeIsotope(50, 5);
    gel->AddSpots(nullptr, List({a, b}), true, false);
    gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("up"), List({a, b}));
    // The set still lists the peak when it is deleted, so the deletion has to reach the set too.
    ASSERT_TRUE(DeletePeaks(nullptr, List({a}), false, false));
    NDynamicArray<BaseSpot*> peaks;
    gel->GetSpotsSetManager().GetSetPeaks(NStr("up"), peaks);
    ASSERT_EQ(peaks.GetCount(), 1);
    EXPECT_EQ(peaks[0], b);
}

TEST(DeletePeak, DeletesAcrossMSRunsWhatTheQuestionCounts)
{
    TestCommandHost commands;
    TestGelHost host;
    host.matched = true;
    NoticeRecorder answers; // "Yes"
    Ptr<Gel> a = MakeGel("first");
    Ptr<Gel> b = MakeGel("second");
    auto* charge = new Charge();
    charge->SetCharge(1);
    BaseSpot* i1 = MakeIsotope(IsotopeX(100, 1, 0), 5);
    BaseSpot* i2 = MakeIsotope(IsotopeX(100, 1, 1), 5);
    charge->AddChild(i1);
    charge->AddChild(i2);
    a->AddSpots(nullptr, List({i1, i2, charge}), true, false);
    BaseSpot* lone = MakeIsotope(40, 40);
    b->AddSpots(nullptr, List({lone}), true, false);
    auto* sheet = reinterpret_cast<Sheet*>(&host); // opaque here: only the host looks inside
    // The charge is not in the list, but both its isotopes are, so it goes too and counts as the 1
    // peptide beside the 3 peaks.
    ASSERT_TRUE(DeletePeaks(sheet, List({i1, i2, lone}), false, true));
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].detail, "You will delete 3 peaks and 1 peptides from 2 MS-Runs "
                                         "and lose the associated matches.");
    EXPECT_EQ(a->GetSpotsManager()->GetCount(), 0);
    EXPECT_EQ(b->GetSpotsManager()->GetCount(), 0);
}

TEST(DeletePeak, FollowsMatchesUnlessTheMatchSetDetectsRunByRun)
{
    const struct
    {
        const char* name;
        bool follow;
        int detectionType;
        // Follows leaves 2 - 1 = 1 in the second run; detection type 256 or a false follow keeps
        // both there. The chosen peak leaves the first run in all three cases.
        int leftInSecond;
    } cases[] = {{"Follows", true, 0, 1}, {"RunByRun", true, 256, 2}, {"NotAsked", false, 0, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCommandHost commands;
        TestGelHost host;
        host.detectionType = c.detectionType;
        Ptr<Gel> a = MakeGel("matched-a");
        Ptr<Gel> b = MakeGel("matched-b");
        host.matchSet = {a.Get(), b.Get()};
        auto* leaf = reinterpret_cast<NPopulationLeaf*>(&host);
        a->SetLeaf(leaf);
        b->SetLeaf(leaf);
        BaseSpot* inA = MakeIsotope(10, 10);
        a->AddSpots(nullptr, List({inA}), true, false);
        BaseSpot* sameId = MakeIsotope(10, 10);
        BaseSpot* other = MakeIsotope(90, 10);
        b->AddSpots(nullptr, List({sameId, other}), true, false);
        // The partner in the second run is found by identifier, so the two must agree; otherwise
        // the counts below would prove nothing about following.
        ASSERT_EQ(inA->GetId(), sameId->GetId());
        ASSERT_TRUE(DeletePeaks(nullptr, List({inA}), c.follow, false));
        EXPECT_EQ(a->GetSpotsManager()->GetCount(), 0);
        EXPECT_EQ(b->GetSpotsManager()->GetCount(), c.leftInSecond);
    }
}
