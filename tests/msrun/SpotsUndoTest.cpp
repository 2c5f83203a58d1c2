#include "msrun/SpotsUndo.h"

#include "GelWorld.h"
#include "msrun/DeletePeaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The base host's peak records under the tests' click commands.
class RecordingGelHost : public GelHost
{
public:
    RecordingGelHost() : m_previous(Install(this)) {}
    RecordingGelHost(const RecordingGelHost&) = delete;
    RecordingGelHost& operator=(const RecordingGelHost&) = delete;
    ~RecordingGelHost() override { Install(m_previous); }

    NCmd* GetClickCommand(Click) override { return &deletePeak; }

    TestClickCmd deletePeak{"Delete Peak"};

private:
    GelHost* m_previous;
};

/// The peaks and their values as the MS-Run writes them.
std::string PeaksText(Gel& gel)
{
    std::string text;
    if (auto rows = gel.WriteSpotsText())
        text = rows.get();
    text += "|";
    if (auto values = gel.WriteSpotValuesText())
        text += values.get();
    return text;
}

/// One charge of the given isotopes (m/z spacing of charge 2) and a lone isotope.
struct PeakWorld
{
    explicit PeakWorld(const char* name, int members) : gel(MakeGel(name))
    {
        charge = new Charge();
        charge->SetCharge(2);
        NDynamicArray<BaseSpot*> all;
        for (int k = 0; k < members; ++k)
        {
            isotopes.push_back(MakeIsotope(IsotopeX(1000, 2, k), 50, 1, 100.0f - k));
            charge->AddChild(isotopes.back());
            all.Add(isotopes.back());
        }
        all.Add(charge);
        lone = MakeIsotope(3000, 70, 2, 5.0f);
        lone->SetFirstStatus(true);
        all.Add(lone);
        gel->AddSpots(nullptr, all, true, true);
        charge->UpdateFromIsotopes();
    }
    void Undo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }

    TestCommandHost commands;
    RecordingGelHost host;
    Ptr<Gel> gel;
    Charge* charge;
    std::vector<BaseSpot*> isotopes;
    BaseSpot* lone;
};

NDynamicArray<BaseSpot*> List(const std::vector<BaseSpot*>& spots)
{
    NDynamicArray<BaseSpot*> list;
    for (BaseSpot* s : spots)
        list.Add(s);
    return list;
}

struct DeleteUndoCase
{
    const char* name;
    int members;
    std::vector<int> deleted; // isotope indexes; -1 the charge, -2 the lone isotope
};

class DeletePeakUndo : public ::testing::TestWithParam<DeleteUndoCase>
{
};
} // namespace

TEST_P(DeletePeakUndo, UndoBringsBackThePeaksTextAndRedoTheEditedOne)
{
    const DeleteUndoCase& c = GetParam();
    PeakWorld w(c.name, c.members);
    const std::string before = PeaksText(*w.gel);
    std::vector<BaseSpot*> chosen;
    for (int k : c.deleted)
        chosen.push_back(k == -1 ? w.charge : k == -2 ? w.lone : w.isotopes[std::size_t(k)]);
    ASSERT_TRUE(DeletePeaks(nullptr, List(chosen), false, false));
    const std::string after = PeaksText(*w.gel);
    ASSERT_NE(after, before);

    w.Undo(true);
    EXPECT_EQ(PeaksText(*w.gel), before);
    w.Undo(false);
    EXPECT_EQ(PeaksText(*w.gel), after);
    w.Undo(true);
    EXPECT_EQ(PeaksText(*w.gel), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeletePeakUndo,
    ::testing::Values(DeleteUndoCase{"second-of-four", 4, {1}},   // splits off a new charge
                      DeleteUndoCase{"third-of-six", 6, {2}},     // splits into two charges
                      DeleteUndoCase{"first-of-three", 3, {0}},   // charge keeps two
                      DeleteUndoCase{"middle-of-three", 3, {1}},  // charge dissolves
                      DeleteUndoCase{"whole-charge", 4, {-1}},    // charge with its isotopes
                      DeleteUndoCase{"lone-and-member", 5, {-2, 4}}),
    [](const ::testing::TestParamInfo<DeleteUndoCase>& info)
    {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(SpotsUndo, ReCreatesAChargeWithItsIsotopesInEitherRecordOrder)
{
    for (bool chargeFirst : {true, false})
    {
        PeakWorld w(chargeFirst ? "charge-first" : "charge-last", 3);
        const std::string before = PeaksText(*w.gel);
        const std::int32_t chargeId = w.charge->GetId();
        std::vector<BaseSpot*> order = w.isotopes;
        if (chargeFirst)
            order.insert(order.begin(), w.charge);
        else
            order.push_back(w.charge);
        NUndoList::OpenBatch();
        RecordSpotsUndo(*w.gel, List(order), &w.host.deletePeak);
        NDynamicArray<BaseSpot*> gone = List(order);
        w.gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
        ASSERT_EQ(w.gel->GetSpotsManager()->FindSpot(chargeId), nullptr);

        w.Undo(true);
        EXPECT_EQ(PeaksText(*w.gel), before) << chargeFirst;
        BaseSpot* back = w.gel->GetSpotsManager()->FindSpot(chargeId);
        ASSERT_EQ(back, w.charge) << "the same object comes back";
        ASSERT_EQ(back->GetChildren().GetCount(), 3);
        for (BaseSpot* isotope : w.isotopes)
            EXPECT_EQ(isotope->GetParent(), back);
        EXPECT_NE(w.charge->GetMainIsotope(), nullptr);
    }
}

TEST(SpotsUndo, CreationRecordRemovesThePeakAndRedoBringsBackTheSameObject)
{
    PeakWorld w("creation", 2);
    const std::string before = PeaksText(*w.gel);
    BaseSpot* made = MakeIsotope(500, 20);
    NDynamicArray<BaseSpot*> list;
    list.Add(made);
    NUndoList::OpenBatch();
    w.gel->AddSpots(nullptr, list, true, false);
    const std::int32_t id = made->GetId();
    const std::string after = PeaksText(*w.gel);
    SpotsUndoCreator creator(&w.host.deletePeak);
    EXPECT_EQ(creator.GetRecord(), nullptr);
    creator.RecordCreation(*made);
    ASSERT_NE(creator.GetRecord(), nullptr);
    EXPECT_EQ(creator.GetRecord()->GetObjectCount(), 1);
    EXPECT_STREQ(creator.GetRecord()->GetObjectWord().GetText(), "spots");

    w.Undo(true);
    EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(id), nullptr);
    EXPECT_EQ(PeaksText(*w.gel), before);
    w.Undo(false);
    EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(id), made);
    EXPECT_EQ(PeaksText(*w.gel), after);
}

TEST(SpotsSnapShot, RestoresValuesStatusShapeAndChargeInPlace)
{
    PeakWorld w("in-place", 3);
    auto* lone = static_cast<Isotope*>(w.lone);
    lone->SetRects({QRect(2990, 60, 3000, 70), QRect(3000, 70, 3010, 80)});
    lone->GetValues().Set(SpotValue::kSaliency, 7.5f);
    lone->SetArea(123);
    const std::string before = PeaksText(*w.gel);
    NDynamicArray<BaseSpot*> spots;
    spots.Add(lone);
    spots.Add(w.charge);
    SpotsSnapShot snapshot;
    snapshot.Capture(spots);
    ASSERT_EQ(snapshot.GetCount(), 2);
    EXPECT_EQ(snapshot.Get(0).GetKind(), BaseSpot::kCharge); // last first
    EXPECT_EQ(snapshot.Get(1).GetKind(), BaseSpot::kLoneIsotope);

    lone->SetPosition(10, 10);
    lone->SetRects({});
    lone->GetValues().Set(SpotValue::kSaliency, 0.0f);
    lone->SetArea(1);
    lone->SetFirstStatus(false);
    lone->SetEnabled(false);
    w.charge->SetCharge(3);
    const std::string changed = PeaksText(*w.gel);
    ASSERT_NE(changed, before);

    snapshot.Restore(*w.gel);
    EXPECT_EQ(PeaksText(*w.gel), before);
    EXPECT_EQ(lone->GetArea(), 123);
    EXPECT_TRUE(lone->IsEnabled());
    EXPECT_EQ(lone->GetRects().size(), 2u);
    // The snapshot now holds the state it replaced.
    snapshot.Restore(*w.gel);
    EXPECT_EQ(PeaksText(*w.gel), changed);
}

TEST(SpotsSnapShot, HoldsTheReplacedStateInTheOrderReadAndAppendsAfterIt)
{
    PeakWorld w("order", 3);
    const std::string before = PeaksText(*w.gel);
    NDynamicArray<BaseSpot*> spots;
    spots.Add(w.lone);
    spots.Add(w.charge);
    SpotsSnapShot snapshot;
    snapshot.Capture(spots);
    snapshot.Restore(*w.gel);
    // Read from the last: the lone isotope's replaced state comes first.
    ASSERT_EQ(snapshot.GetCount(), 2);
    EXPECT_EQ(snapshot.Get(0).GetId(), w.lone->GetId());
    EXPECT_EQ(snapshot.Get(1).GetId(), w.charge->GetId());

    snapshot.Add(BaseSpotSnapShot::CreateAbsent(999, BaseSpot::kLoneIsotope, nullptr));
    ASSERT_EQ(snapshot.GetCount(), 3);
    EXPECT_EQ(snapshot.Get(0).GetId(), w.lone->GetId());
    EXPECT_EQ(snapshot.Get(2).GetId(), 999);
    EXPECT_TRUE(snapshot.Get(2).IsAbsent());

    for (int round = 0; round < 3; ++round)
    {
        snapshot.Restore(*w.gel);
        EXPECT_EQ(PeaksText(*w.gel), before) << "round " << round;
        ASSERT_EQ(snapshot.GetCount(), 3);
        EXPECT_EQ(snapshot.Get(round % 2 == 0 ? 0 : 2).GetId(), 999) << "round " << round;
    }
}
