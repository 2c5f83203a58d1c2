/*
 * Checks that undo records and snapshots of peaks bring a gel back to an earlier state and,
 * applied again, to the state they replaced. The tests build gels by hand or from seeded random
 * numbers, edit them, and compare texts of the peaks taken before, after and at each undo and
 * redo. A record of an edit is made before the edit, a record of a creation after it. Later tests
 * run the same steps over the whole-run path and the peak-by-peak path and require equal texts.
 * That choice is static in SpotsSnapShot, so the helpers that switch it set it back to true.
 */
#include "msrun/SpotsUndo.h"

#include "GelWorld.h"
#include "msrun/DeletePeaks.h"
#include "msrun/SpotsDetectionUndo.h"
#include "prefs/MSDetectionParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// The base host's peak records under the tests' click commands.
class RecordingGelHost : public GelHost
{
public:
    // Install returns the host that was in place, and the destructor puts that one back. Hosts can
    // therefore be nested, provided they are destroyed in the reverse order of their creation.
    RecordingGelHost() : m_previous(Install(this)) {}
    // A copy would put the former host back a second time when destroyed, while the original still
    // expects to be installed.
    RecordingGelHost(const RecordingGelHost&) = delete;
    RecordingGelHost& operator=(const RecordingGelHost&) = delete;
    ~RecordingGelHost() override { Install(m_previous); }

    // The kind of click is ignored, so whatever command is asked for, the records come under
    // deletePeak.
    NCmd* GetClickCommand(Click) override { return &deletePeak; }

    TestClickCmd deletePeak{"Delete Peak"};

private:
    // Declared after deletePeak and so set up after it: the command already exists when Install
    // makes this host reachable.
    GelHost* m_previous;
};

/// The peaks and their values as the MS-Run writes them.
std::string PeaksText(Gel& gel)
{
    // Either writer may return null, which leaves its half empty. The bar keeps the halves apart,
    // so that text moving from one to the other shows as a difference.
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
            // The intensities fall by one from isotope to isotope, 100, 99, 98 and so on, so the
            // first member is the strongest of its charge.
            isotopes.push_back(MakeIsotope(IsotopeX(1000, 2, k), 50, 1, 100.0f - k));
            charge->AddChild(isotopes.back());
            all.Add(isotopes.back());
        }
        all.Add(charge);
        lone = MakeIsotope(3000, 70, 2, 5.0f);
        lone->SetFirstStatus(true);
        all.Add(lone);
        gel->AddSpots(nullptr, all, true, true);
        // The charge takes its values from its isotopes once they are all linked and in the gel,
        // so the text taken at the start of a test already shows a settled group.
        charge->UpdateFromIsotopes();
    }
    void Undo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }

    // The hosts come before the gel, so they are installed when MakeGel runs and remain so until
    // the gel and its undo list are released.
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
    // The negative codes select the peaks that are not in the isotope list: {-2, 4} gives the lone
    // isotope and the fifth member. Other values must lie below the number of members of the case.
    for (int k : c.deleted)
        chosen.push_back(k == -1 ? w.charge : k == -2 ? w.lone : w.isotopes[std::size_t(k)]);
    ASSERT_TRUE(DeletePeaks(nullptr, List(chosen), false, false));
    const std::string after = PeaksText(*w.gel);
    // If the deletion changed nothing, the comparisons that follow would pass without testing
    // anything.
    ASSERT_NE(after, before);

    w.Undo(true);
    EXPECT_EQ(PeaksText(*w.gel), before);
    w.Undo(false);
    EXPECT_EQ(PeaksText(*w.gel), after);
    // A second undo uses what the redo left in the record, so it shows that the states are
    // exchanged and not used up by the first pass.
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
        // GoogleTest allows only letters, digits and underscores in the name of a parameterised
        // case, so "second-of-four" becomes "second_of_four".
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

namespace
{
struct EnabledStatesCase
{
    const char* name;
    std::function<void(PeakWorld&)> change;
    bool changed; // the enabled states are to be kept again with the peak sets
};

class EnabledStatesToKeep : public ::testing::TestWithParam<EnabledStatesCase>
{
};

BaseSpot* AddedIsotope(PeakWorld& w, bool enabled)
{
    BaseSpot* made = MakeIsotope(500, 20);
    // The state is set before the peak joins the gel, because the cases are about the state in
    // which a peak enters and not about a later switch.
    made->SetEnabled(enabled);
    NDynamicArray<BaseSpot*> list;
    list.Add(made);
    w.gel->AddSpots(nullptr, list, true, false);
    return made;
}

void DeleteAndUndo(PeakWorld& w, BaseSpot* peak)
{
    // A failed ASSERT leaves only this helper, which has to return void for that; the calling test
    // still goes on to its own check.
    ASSERT_TRUE(DeletePeaks(nullptr, List({peak}), false, false));
    (void)w.gel->WriteSpotsSetsText();
    // Writing the peak sets has cleared the flag after the deletion, so whatever it shows after
    // the next step comes from the undo alone.
    ASSERT_FALSE(w.gel->GetSpotsManager()->IsEnabledChanged());
    w.Undo(true);
}
} // namespace

// A peak that enters the MS-Run enabled (added, or put back by an undo) has an enabled state
// that the peak sets do not hold yet; a preview's peaks taken back leave nothing to keep.
TEST_P(EnabledStatesToKeep, AfterTheChange)
{
    const EnabledStatesCase& c = GetParam();
    PeakWorld w(c.name, 3);
    (void)w.gel->WriteSpotsSetsText();
    // Each case has to start with the flag down; writing the peak sets just before is what settles
    // the enabled states of the newly built peaks.
    ASSERT_FALSE(w.gel->GetSpotsManager()->IsEnabledChanged());
    c.change(w);
    EXPECT_EQ(w.gel->GetSpotsManager()->IsEnabledChanged(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnabledStatesToKeep,
    ::testing::Values(
        EnabledStatesCase{"enabled_peak_added", [](PeakWorld& w) { (void)AddedIsotope(w, true); },
                          true},
        EnabledStatesCase{"disabled_peak_added",
                          [](PeakWorld& w) { (void)AddedIsotope(w, false); }, false},
        EnabledStatesCase{"enabled_peak_put_back", [](PeakWorld& w) { DeleteAndUndo(w, w.lone); },
                          true},
        EnabledStatesCase{"disabled_peak_put_back",
                          [](PeakWorld& w)
                          {
                              w.lone->SetEnabled(false);
                              (void)w.gel->WriteSpotsSetsText();
                              DeleteAndUndo(w, w.lone);
                          },
                          false},
        EnabledStatesCase{"preview_taken_back",
                          [](PeakWorld& w)
                          {
                              // The list is copied before the preview goes in, so it names only
                              // the MS-Run's own peaks when it is handed back to take the preview
                              // out.
                              NDynamicArray<BaseSpot*> own(w.gel->GetSpotsManager()->GetSpots());
                              NDynamicArray<BaseSpot*> preview;
                              preview.Add(MakeIsotope(600, 30));
                              w.gel->InstallTemporarySpots(preview, false);
                              w.gel->RemoveTemporarySpots(own);
                          },
                          false}),
    [](const ::testing::TestParamInfo<EnabledStatesCase>& info) { return info.param.name; });

TEST(SpotsUndo, ReCreatesAChargeWithItsIsotopesInEitherRecordOrder)
{
    // The record may list the charge before or after its isotopes, so a restore has to link them
    // whether the group or its members are made first.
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
        // The record has to be made while the peaks are still in the gel, since it captures the
        // state that the removal below destroys. The first argument of AddSpots is the list of
        // peaks to take out, and the second, empty here, the ones to put in.
        RecordSpotsUndo(*w.gel, List(order), &w.host.deletePeak);
        NDynamicArray<BaseSpot*> gone = List(order);
        w.gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
        ASSERT_EQ(w.gel->GetSpotsManager()->FindSpot(chargeId), nullptr);

        w.Undo(true);
        EXPECT_EQ(PeaksText(*w.gel), before) << chargeFirst;
        BaseSpot* back = w.gel->GetSpotsManager()->FindSpot(chargeId);
        ASSERT_EQ(back, w.charge) << "the same object comes back";
        ASSERT_EQ(back->GetChildren().GetCount(), 3);
        // Coming back is more than reappearing in the list: the links from the isotopes to the
        // charge and the charge's main isotope have to be set again as well.
        for (BaseSpot* isotope : w.isotopes)
            EXPECT_EQ(isotope->GetParent(), back);
        EXPECT_NE(w.charge->GetMainIsotope(), nullptr);
    }
}

TEST(SpotsUndo, RedoOfAMemberLeftAndRemovedKeepsItsGroup)
{
    // Read first, the member is made again and joins its group before the group is read: what
    // the restore replaces is the group before that.
    PeakWorld w("left", 3);
    w.charge->SetCharge(3); // the members' spacing no longer fits: a removal takes the group too
    BaseSpot* member = w.isotopes[0];
    const std::string before = PeaksText(*w.gel);
    NUndoList::OpenBatch();
    // A snapshot lists the last peak first and is read from its end, so the member, placed first
    // here, is also the first to be read, ahead of its charge.
    RecordSpotsUndo(*w.gel, List({member, w.charge, w.isotopes[1], w.isotopes[2]}),
                    &w.host.deletePeak);
    w.charge->RemoveChild(member);
    NDynamicArray<BaseSpot*> gone;
    gone.Add(member);
    w.gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
    const std::string after = PeaksText(*w.gel);
    ASSERT_EQ(w.charge->GetChildren().GetCount(), 2);

    // The second round works on states that the first one exchanged, so an error in what a restore
    // leaves behind shows there even if the first round passes.
    for (int round = 0; round < 2; ++round)
    {
        w.Undo(true);
        EXPECT_EQ(PeaksText(*w.gel), before) << "round " << round;
        w.Undo(false);
        EXPECT_EQ(PeaksText(*w.gel), after) << "round " << round;
        EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(w.charge->GetId()), w.charge);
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
    // The creator holds no record until the first creation is reported, so an edit that makes no
    // peaks leaves nothing to undo.
    SpotsUndoCreator creator(&w.host.deletePeak);
    EXPECT_EQ(creator.GetRecord(), nullptr);
    // Called after AddSpots, unlike RecordSpotsUndo: the state to go back to is the absence of the
    // peak, and the peak has its identifier only once it is in the gel.
    creator.RecordCreation(*made);
    ASSERT_NE(creator.GetRecord(), nullptr);
    EXPECT_EQ(creator.GetRecord()->GetObjectCount(), 1);
    EXPECT_STREQ(creator.GetRecord()->GetObjectWord().GetText(), "spots");

    w.Undo(true);
    EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(id), nullptr);
    EXPECT_EQ(PeaksText(*w.gel), before);
    w.Undo(false);
    // Redo must return the very object and not an equal copy, so a pointer to the peak taken
    // before the undo still names it afterwards.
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

    // Nothing is removed here, only changed, so the restore has to write the values back into the
    // living objects. The pointers lone and w.charge are used afterwards to check just that.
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
    // Area, enabled state and outline are also asked of the object itself, besides the comparison
    // of the written text.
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
    // Nothing was changed since the capture, so this restore leaves the peaks alike and shows only
    // how the snapshot reorders its items.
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

    // Each restore reads from the end and stores what it replaces from the front, so the order
    // turns round every time: 999 goes from index 2 to 0, back to 2, and to 0 again. No peak 999
    // exists, so stating it absent leaves the text as it was.
    for (int round = 0; round < 3; ++round)
    {
        snapshot.Restore(*w.gel);
        EXPECT_EQ(PeaksText(*w.gel), before) << "round " << round;
        ASSERT_EQ(snapshot.GetCount(), 3);
        EXPECT_EQ(snapshot.Get(round % 2 == 0 ? 0 : 2).GetId(), 999) << "round " << round;
    }
}

namespace
{
/// Annotations stand in as addresses of a table: identifier i is &table[i]. Linking replaces
/// a peak's links.
class AnnotatingGelHost : public RecordingGelHost
{
public:
    Annotation* Of(int id) { return reinterpret_cast<Annotation*>(&table[std::size_t(id)]); }
    int GetAnnotationId(Annotation& annotation) override
    {
        // The identifier is the distance from the start of this host's own table, so the
        // annotation must come from Of on the same host. The pointers serve only as marks; there
        // is no annotation behind them.
        return int(reinterpret_cast<char*>(&annotation) - table);
    }
    void LinkAnnotations(Gel&, BaseSpot& spot, const NDynamicArray<int>& ids) override
    {
        // All old links go first, so the peak ends up with exactly the given identifiers, and an
        // empty list leaves it with none.
        while (!spot.GetLinkedAnnotations().empty())
            (void)spot.RemoveLinkedAnnotation(spot.GetLinkedAnnotations().back());
        for (int id : ids)
            spot.AddLinkedAnnotation(Of(id));
    }

    char table[16] = {};
};

/// Every field of every peak of the MS-Run, in the order of identifiers; measures as their
/// bits.
std::string EveryField(Gel& gel, AnnotatingGelHost& host)
{
    const NDynamicArray<BaseSpot*>& list = gel.GetSpotsManager()->GetSpots();
    // The sorting is done on a copy, so the gel's own order stays untouched. It makes the text
    // independent of the order in which a restore puts peaks back.
    std::vector<BaseSpot*> spots(list.begin(), list.end());
    std::sort(spots.begin(), spots.end(),
              [](BaseSpot* a, BaseSpot* b) { return a->GetId() < b->GetId(); });
    std::ostringstream text;
    for (BaseSpot* spot : spots)
    {
        text << spot->GetId() << " k" << spot->GetKind() << " e" << spot->IsEnabled() << " @"
             << spot->GetX() << ',' << spot->GetY() << " a" << spot->GetArea() << " s"
             << int(spot->GetFirstStatus()) << int(spot->GetSecondStatus()) << " v";
        for (int k = 0; k < SpotValue::kCount; ++k)
        {
            // Comparing bits keeps apart what printed or compared floats would blur: 0.0f gives 0
            // and -0.0f gives 80000000, and a NaN, which is not equal to itself, still yields the
            // same text each time.
            const float value = spot->GetValues().Get(k);
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            text << std::hex << bits << std::dec << ',';
        }
        text << " p" << (spot->GetParent() != nullptr ? spot->GetParent()->GetId() : -1) << " m";
        for (BaseSpot* member : spot->GetChildren())
            text << member->GetId() << ',';
        text << " n";
        for (Annotation* annotation : spot->GetLinkedAnnotations())
            text << host.GetAnnotationId(*annotation) << ',';
        // The kind decides the cast: a charge has a charge number but no outline, and every other
        // kind is treated as an isotope with rectangles.
        if (spot->GetKind() == BaseSpot::kCharge)
            text << " z" << static_cast<Charge*>(spot)->GetCharge();
        else
            for (const QRect& r : static_cast<Isotope*>(spot)->GetRects())
                text << " [" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ']';
        text << '\n';
    }
    return text.str();
}

/// An MS-Run of 150 isotopes and charge groups over three blocks of packed snapshots, varied in
/// every field: outlines of 0 to 3 rectangles, far positions, measures with runs of equal
/// values, signed zeros, NaN, infinities and the defaults, statuses, links and annotations.
struct VariedRun
{
    VariedRun() : gel(MakeGel("varied"))
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        const float specials[] = {0.0f, -0.0f, std::nanf("7"), kInf, -kInf, 1e-42f, -1.0f, 3.4e38f};
        NDynamicArray<BaseSpot*> all;
        Charge* group = nullptr;
        for (int k = 0; k < 150; ++k)
        {
            // A group starts at k = 0, 9, 18 and so on up to 144, which makes 17 groups beside the
            // 150 isotopes. Each stands in the list ahead of its members.
            if (k % 9 == 0)
            {
                group = new Charge();
                group->SetCharge(k % 4 + 1);
                all.Add(group);
            }
            auto* iso = MakeIsotope(k * 37 % 900 - 300, -(k * 11 % 500), k % 3,
                                    float(k / 4)); // runs of four equal intensities
            // Coordinates far away from the others, and of opposite signs, must survive the
            // packing without loss.
            if (k == 41)
                iso->SetPosition(1000000000, -1000000000);
            std::vector<QRect> rects;
            // The number of rectangles follows k % 4. For k = 7 there are three: the first has no
            // extent, the second runs from (x - 1, y - 2) to (x + 3, y + 7), the third from (x -
            // 2, y - 4) to (x + 6, y + 14).
            for (int r = 0; r < k % 4; ++r)
                rects.emplace_back(iso->GetX() - r, iso->GetY() - 2 * r, iso->GetX() + 3 * r,
                                   iso->GetY() + r * k);
            iso->SetRects(rects);
            iso->GetValues().Set(SpotValue::kSaliency, specials[k % 8]);
            if (k % 5 == 0)
                iso->GetValues().Set(SpotValue::kRawOd, float(k) * 0.125f);
            iso->SetArea(k % 7 == 0 ? -k : k * 1000);
            iso->SetEnabled(k % 3 != 0);
            // Only odd k get links, k % 3 of them: k = 5 is linked to annotations 5 and 6, while k
            // = 3 gets none.
            for (int a = 0; a < k % 3 && k % 2 == 1; ++a)
                iso->AddLinkedAnnotation(host.Of((k + a) % 10));
            // Even k join the current group until it has four members. The first group takes 0, 2,
            // 4 and 6, and 8 stays a lone isotope.
            if (k % 2 == 0 && group != nullptr && group->GetChildren().GetCount() < 4)
                group->AddChild(iso);
            iso->SetFirstStatus(k % 4 == 1);
            // The second status is set only on members of a group, so this has to come after
            // AddChild.
            if (iso->GetParent() != nullptr)
                iso->SetSecondStatus(k % 8 == 2);
            all.Add(iso);
        }
        gel->AddSpots(nullptr, all, true, true);
        // The charges are set again from the identifiers, which the peaks have only after joining
        // the gel. They then lie between 0 and 4.
        for (BaseSpot* spot : all)
            if (spot->GetKind() == BaseSpot::kCharge)
                static_cast<Charge*>(spot)->SetCharge(spot->GetId() % 5);
    }

    std::string Fields() { return EveryField(*gel, host); }
    const NDynamicArray<BaseSpot*>& Spots() { return gel->GetSpotsManager()->GetSpots(); }

    TestCommandHost commands;
    // As this host stands before the gel, its table outlives the links that the peaks hold into
    // it.
    AnnotatingGelHost host;
    Ptr<Gel> gel;
};
} // namespace

TEST(SpotsSnapShot, UndoOfEnabledFlagsOverAWholeRunRestoresEveryField)
{
    VariedRun w;
    const std::string before = w.Fields();
    // Makes certain that the far position really reached the gel, as the later comparisons would
    // not notice if it had been lost from the start.
    ASSERT_NE(before.find("@1000000000,-1000000000"), std::string::npos);
    NUndoList::OpenBatch();
    // The record is pushed by hand before the flags change, since no command of the gel makes it
    // here.
    CommandHost::Get().GetGelUndoList(*w.gel).Push(AllSpotsUndo::Create(&w.host.deletePeak));
    w.gel->GetSpotsManager()->SetAllEnabled(false);
    // One peak is switched on again, so the redo has to bring back each peak's own flag and cannot
    // just switch all of them off.
    w.Spots()[75]->SetEnabled(true);
    const std::string after = w.Fields();
    ASSERT_NE(after, before);

    for (int round = 0; round < 2; ++round)
    {
        w.gel->GetUndoList().UndoRedoBatch(true, -1);
        EXPECT_EQ(w.Fields(), before) << "round " << round;
        w.gel->GetUndoList().UndoRedoBatch(false, -1);
        EXPECT_EQ(w.Fields(), after) << "round " << round;
    }
}

TEST(SpotsSnapShot, RestoresEveryFieldOfAVariedRunAndReCreatesDeletedPeaks)
{
    VariedRun w;
    const std::string before = w.Fields();
    // A copy of the list, because the gel's own one changes when peaks are removed and added
    // below.
    const NDynamicArray<BaseSpot*> spots = w.Spots();
    SpotsSnapShot snapshot;
    snapshot.Capture(spots);
    ASSERT_EQ(snapshot.GetCount(), spots.GetCount());
    for (int i = 0; i < snapshot.GetCount(); ++i)
    {
        // Item i belongs to the peak counted from the end: with n peaks, item 0 is spots[n - 1]
        // and item n - 1 is spots[0].
        const BaseSpot* spot = spots[spots.GetCount() - 1 - i]; // the last first
        const BaseSpotSnapShot item = snapshot.Get(i);
        ASSERT_EQ(item.GetId(), spot->GetId()) << i;
        EXPECT_EQ(item.GetKind(), spot->GetKind()) << i;
        EXPECT_EQ(item.GetSpot(), spot) << i;
        EXPECT_FALSE(item.IsAbsent()) << i;
    }

    // Every field changes; some lone isotopes and a group with its isotopes go, one isotope
    // leaves its group.
    NDynamicArray<BaseSpot*> gone;
    for (int i = 0; i < spots.GetCount(); ++i)
    {
        BaseSpot* spot = spots[i];
        spot->SetEnabled(!spot->IsEnabled());
        spot->SetPosition(spot->GetX() + 3, spot->GetY() - 1);
        spot->SetArea(spot->GetArea() + 1);
        spot->GetValues().Set(i % SpotValue::kCount, float(i) + 0.5f);
        // Comparing with 0 flips the status: a peak with none gets one, and a peak with any loses
        // it.
        spot->SetFirstStatus(spot->GetFirstStatus() == 0);
        if (!spot->GetLinkedAnnotations().empty())
            spot->AddLinkedAnnotation(w.host.Of(12));
        if (spot->GetKind() == BaseSpot::kCharge)
            static_cast<Charge*>(spot)->SetCharge(9);
        else
            static_cast<Isotope*>(spot)->SetRects({QRect(0, 0, i, i)});
        if (i % 17 == 5 && spot->GetKind() == BaseSpot::kLoneIsotope)
            (void)gone.Add(spot);
    }
    const auto grouped = std::find_if(spots.begin(), spots.end(),
                                      [](BaseSpot* spot) { return spot->GetParent() != nullptr; });
    ASSERT_NE(grouped, spots.end());
    (*grouped)->GetParent()->RemoveChild(*grouped);
    BaseSpot* group = nullptr;
    for (BaseSpot* spot : spots)
        if (spot->GetKind() == BaseSpot::kCharge && spot != (*grouped)->GetParent())
            group = spot;
    ASSERT_NE(group, nullptr);
    (void)gone.Add(group);
    // The members are listed for removal together with their group, so the restore has to make all
    // of them again and link them.
    for (BaseSpot* member : group->GetChildren())
        (void)gone.Add(member);
    w.gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
    // A peak made after the capture, which the snapshot states absent.
    NDynamicArray<BaseSpot*> made;
    made.Add(MakeIsotope(5, 5));
    w.gel->AddSpots(nullptr, made, true, false);
    // The state names the object as well as its identifier, so the second restore can put the same
    // peak back after the first has taken it out.
    snapshot.Add(BaseSpotSnapShot::CreateAbsent(made[0]->GetId(), made[0]->GetKind(), made[0]));
    const std::string changed = w.Fields();

    snapshot.Restore(*w.gel);
    EXPECT_EQ(w.Fields(), before);
    EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(made[0]->GetId()), nullptr);
    // The snapshot now holds the changed state that the first restore replaced; a third restore
    // has to lead to the beginning again.
    snapshot.Restore(*w.gel);
    EXPECT_EQ(w.Fields(), changed);
    snapshot.Restore(*w.gel);
    EXPECT_EQ(w.Fields(), before);
}

namespace
{
// The isotope must belong to a group, because the parent is used without a check; callers ask for
// a parent first. Either role, main or monoisotopic, counts.
bool IsMain(const BaseSpot& isotope)
{
    const auto* group = static_cast<const Charge*>(isotope.GetParent());
    return group->GetMainIsotope() == &isotope || group->GetMonoisotopicIsotope() == &isotope;
}
} // namespace

TEST(SpotsSnapShot, RandomEditsUndoToTheFirstStateAndRedoToTheLast)
{
    // Records of a few or many peaks, with lists of every length, changed, deleted, taken out
    // of their groups and made; the records swap back and forth twice.
    VariedRun w;
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may draw other numbers from its distributions, so the steps can differ there.
    std::mt19937 random(75);
    // Gives a number from 0 to n - 1, so n has to be at least 1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Groups keep their values from their main isotopes, as a re-created group takes them.
    const auto updateGroups = [&](const NDynamicArray<BaseSpot*>& spots)
    {
        // Groups that an edit took out of the gel are left alone: they have no gel any more, and
        // their last values belong to the record.
        for (BaseSpot* spot : spots)
            if (spot->GetKind() == BaseSpot::kCharge && spot->GetGel() != nullptr)
                static_cast<Charge*>(spot)->UpdateFromIsotopes();
    };
    updateGroups(w.Spots());
    // states[i] is the gel after i steps, with states[0] the start, so 30 steps give 31 entries.
    std::vector<std::string> states{w.Fields()};
    constexpr int kSteps = 30;
    for (int step = 0; step < kSteps; ++step)
    {
        NUndoList::OpenBatch();
        const NDynamicArray<BaseSpot*> spots = w.Spots();
        NDynamicArray<BaseSpot*> chosen;
        // Every fifth step, beginning with the first, takes all the peaks; the others aim at 1 to
        // 12.
        const int wanted = step % 5 == 0 ? spots.GetCount() : 1 + below(12);
        // A peak is taken with a chance of about 2 * wanted in the number of peaks: with 160 peaks
        // and 5 wanted, 10 in 160. The doubling makes it likely that enough are found before the
        // list ends, though fewer may come out.
        for (int i = 0; i < spots.GetCount() && chosen.GetCount() < wanted; ++i)
            if (wanted == spots.GetCount() || below(spots.GetCount()) < 2 * wanted)
                (void)chosen.Add(spots[i]);
        // A group goes with its members and a member with its group, so that the record holds
        // every peak a removal changes.
        for (int i = 0; i < chosen.GetCount(); ++i)
        {
            // The list grows while it is walked. An owner added for one member is visited later in
            // the same loop and then adds its other members, so the result is closed over whole
            // groups.
            BaseSpot* spot = chosen[i];
            if (BaseSpot* owner = spot->GetParent(); owner != nullptr && chosen.IndexOf(owner) < 0)
                (void)chosen.Add(owner);
            for (BaseSpot* member : spot->GetChildren())
                if (chosen.IndexOf(member) < 0)
                    (void)chosen.Add(member);
        }
        // Taken after the choice is complete and before the first change, so the record holds the
        // state that the undo must return to.
        RecordSpotsUndo(*w.gel, chosen, &w.host.deletePeak);

        NDynamicArray<BaseSpot*> gone;
        for (BaseSpot* spot : chosen)
        {
            spot->SetEnabled(below(2) == 0);
            spot->SetArea(spot->GetArea() + below(5) - 2);
            spot->GetValues().Set(below(SpotValue::kCount), float(below(1000)) / 8.0f);
            spot->SetFirstStatus(below(2) == 0);
            // Links change on peaks that have some (a record puts back links it holds).
            if (!spot->GetLinkedAnnotations().empty() && below(2) == 0)
                spot->AddLinkedAnnotation(w.host.Of(below(10)));
            if (spot->GetKind() == BaseSpot::kCharge)
                static_cast<Charge*>(spot)->SetCharge(below(6));
            else
            {
                spot->SetPosition(spot->GetX() + below(7) - 3, spot->GetY() - below(3));
                std::vector<QRect> rects;
                for (int r = below(4); r > 0; --r)
                    rects.emplace_back(spot->GetX() - r, spot->GetY(), spot->GetX() + r,
                                       spot->GetY() + below(9));
                static_cast<Isotope*>(spot)->SetRects(rects);
                // A main or monoisotopic member stays in its group; of the other members about one
                // in four is taken out.
                if (spot->GetParent() != nullptr && !IsMain(*spot) && below(4) == 0)
                    spot->GetParent()->RemoveChild(spot);
            }
            // A group goes only with a main isotope, a member only if not one: a group put back
            // takes the position of its main isotope, or else the centre of its members.
            const bool removable = spot->GetKind() == BaseSpot::kCharge
                                       ? static_cast<Charge*>(spot)->GetMainIsotope() != nullptr
                                       : spot->GetParent() == nullptr || !IsMain(*spot);
            if (removable && below(6) == 0 && gone.IndexOf(spot) < 0)
            {
                (void)gone.Add(spot);
                // The members follow their group out. They may also be reached on their own in the
                // outer loop, so each is looked up first and none is listed twice.
                if (spot->GetKind() == BaseSpot::kCharge)
                    for (BaseSpot* member : spot->GetChildren())
                        if (gone.IndexOf(member) < 0)
                            (void)gone.Add(member);
            }
        }
        if (gone.GetCount() > 0)
            w.gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
        // Changed or missing members can alter what a group derives from them, so the groups are
        // brought up to date before the state is noted.
        updateGroups(chosen);
        // The creations get a record of their own, in the batch opened at the top of the step. One
        // undo call therefore takes back both the edits and the new peaks.
        SpotsUndoCreator creator(&w.host.deletePeak);
        NDynamicArray<BaseSpot*> made;
        for (int k = below(3); k > 0; --k)
            (void)made.Add(MakeIsotope(-50 - below(100), -below(100), below(3), float(below(50))));
        w.gel->AddSpots(nullptr, made, true, false);
        for (BaseSpot* spot : made)
            creator.RecordCreation(*spot);
        states.push_back(w.Fields());
    }

    NUndoList& list = w.gel->GetUndoList();
    for (int round = 0; round < 2; ++round)
    {
        // Undoing step 30 has to give states[29], and so on down to states[0]; the redo loop then
        // climbs back to states[30].
        for (int step = kSteps; step > 0; --step)
        {
            list.UndoRedoBatch(true, -1);
            ASSERT_EQ(w.Fields(), states[std::size_t(step - 1)])
                << "round " << round << " step " << step;
        }
        for (int step = 1; step <= kSteps; ++step)
        {
            list.UndoRedoBatch(false, -1);
            ASSERT_EQ(w.Fields(), states[std::size_t(step)])
                << "round " << round << " step " << step;
        }
    }
}

namespace
{
/// Logs what a restore tells the panes; annotations are those of another host.
class LoggingGelHost : public RecordingGelHost
{
public:
    // Building this host installs it over the annotating one, which stays in use for its table. It
    // has to be destroyed first, so it is declared after the object that owns the other host.
    explicit LoggingGelHost(AnnotatingGelHost& annotations) : annotations(annotations) {}

    Annotation* Of(int id) { return annotations.Of(id); }
    int GetAnnotationId(Annotation& annotation) override
    {
        // The identifiers are distances within the other host's table, so the question has to go
        // to that host and not to the table this one inherits.
        return annotations.GetAnnotationId(annotation);
    }
    void DestroySpotOverlays(Gel&, BaseSpot& spot) override { log << 'd' << spot.GetId() << ' '; }
    void SpotEnabledChanged(Gel&, BaseSpot& spot) override { log << 'e' << spot.GetId() << ' '; }
    void PeakLayersChanged(Gel&, bool added) override { log << 'l' << added << ' '; }
    void SelectSpotsInSheet(Gel&, const NDynamicArray<BaseSpot*>& spots) override
    {
        log << "select";
        for (const BaseSpot* spot : spots)
            log << ' ' << spot->GetId();
        log << '\n';
    }
    void LinkAnnotations(Gel& gel, BaseSpot& spot, const NDynamicArray<int>& ids) override
    {
        // Logged before it is carried out, so a link counts as a call to the host even when it
        // changes nothing.
        log << 'a' << spot.GetId() << ' ';
        annotations.LinkAnnotations(gel, spot, ids);
    }

    AnnotatingGelHost& annotations;
    std::ostringstream log;
};

/// Every field of every peak, then, in the list's order, each peak's references, bounds and
/// group's main isotopes, the peaks' flags and what the host was told.
std::string WholeState(Gel& gel, LoggingGelHost& host)
{
    std::ostringstream text;
    text << EveryField(gel, host.annotations);
    SpotsManager& manager = *gel.GetSpotsManager();
    // EveryField sorts by identifier; this loop keeps the gel's own order, so a restore that lists
    // the same peaks differently is noticed too.
    for (const BaseSpot* spot : manager.GetSpots())
    {
        const QRect& box = spot->GetBounds();
        // The reference count is part of the text, so a path that keeps one reference more or
        // fewer than the other fails the comparison.
        text << spot->GetId() << " r" << spot->GetRefCount() << " b" << box.left << ','
             << box.top << ',' << box.right << ',' << box.bottom;
        if (spot->GetKind() == BaseSpot::kCharge)
        {
            const auto& group = static_cast<const Charge&>(*spot);
            text << " main" << (group.GetMainIsotope() ? group.GetMainIsotope()->GetId() : -1)
                 << " mono"
                 << (group.GetMonoisotopicIsotope() ? group.GetMonoisotopicIsotope()->GetId()
                                                    : -1);
        }
        text << '\n';
    }
    text << "pairs";
    for (const BaseSpot* spot : manager.GetPairs())
        text << ' ' << spot->GetId();
    text << "\nmodified " << manager.IsModified() << manager.IsEnabledChanged() << '\n'
         << host.log.str();
    // The log is emptied after each reading, so a state holds only what the host was told since
    // the state before it.
    host.log.str("");
    return text.str();
}

/// Peaks as a detection finds them: groups of two to four isotopes and lone isotopes, varied
/// in charge, outline, measures, statuses and annotation links.
NDynamicArray<BaseSpot*> DetectedPeaks(std::mt19937& random, int count, LoggingGelHost& host)
{
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    NDynamicArray<BaseSpot*> peaks;
    // count is a lower limit, as a group is added whole: with 59 peaks and 60 asked for, four
    // isotopes and their group lead to 64.
    while (peaks.GetCount() < count)
    {
        // One time in four a lone isotope, else a group of two to four.
        const int members = below(4) == 0 ? 1 : 2 + below(3);
        Charge* group = members > 1 ? new Charge() : nullptr;
        const int x0 = below(5000);
        const int y0 = below(400);
        for (int k = 0; k < members; ++k)
        {
            // The members lie 12 apart with a shift of at most 2, so their positions rise strictly
            // within a group.
            auto* isotope = MakeIsotope(x0 + 12 * k + below(3), y0 + below(2), below(3),
                                        float(below(200)) / 4.0f);
            isotope->GetValues().Set(below(SpotValue::kCount), float(below(100)));
            isotope->SetEnabled(below(5) != 0);
            isotope->SetFirstStatus(below(3) == 0);
            if (below(6) == 0)
                isotope->AddLinkedAnnotation(host.Of(below(10)));
            if (group != nullptr)
            {
                group->AddChild(isotope);
                isotope->SetSecondStatus(below(4) == 0);
            }
            (void)peaks.Add(isotope);
        }
        if (group != nullptr)
        {
            // Here a group follows its members in the list, whereas VariedRun puts it ahead of
            // them.
            group->SetCharge(1 + below(4));
            group->SetEnabled(below(5) != 0);
            (void)peaks.Add(group);
        }
    }
    return peaks;
}

/// The states of a varied run through peak edits and detections, each undone and redone
/// twice, taking the whole-run path of a restore or not.
std::vector<std::string> DetectionStates(bool wholeRun, unsigned seed, bool emptyRun)
{
    // The choice of path is the only thing that may differ between two calls with the same seed;
    // every random number below comes from that seed.
    SpotsSnapShot::SetWholeRunPath(wholeRun);
    VariedRun w;
    // Declared after w, so it is taken away before the annotating host inside w, and the nested
    // hosts are put back in the right order.
    LoggingGelHost host(w.host);
    TestClickCmd detect("Detect Peaks");
    std::mt19937 random(seed);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // With the run emptied beforehand, undoing the first detection has to lead back to a gel
    // without any peaks.
    if (emptyRun)
        w.gel->AddSpots(&w.gel->GetSpotsManager()->GetSpots(), NDynamicArray<BaseSpot*>(), false,
                        false);
    std::vector<std::string> states{WholeState(*w.gel, host)};
    for (int step = 0; step < 6; ++step)
    {
        NUndoList::OpenBatch();
        // Steps 0, 1, 3 and 4 are detections, steps 2 and 5 peak edits, so both kinds of record
        // lie next to each other in the undo list.
        if (step % 3 != 2)
        {
            w.gel->ApplyDetection(&detect, DetectedPeaks(random, 60 + below(90), host),
                                  MSDetectionParameters2::Create(MSDetectionValues2()));
            // Pairs of the detected peaks, which their removal drops.
            SpotsManager& manager = *w.gel->GetSpotsManager();
            const int n = manager.GetCount();
            for (int i = 0; i < 3; ++i)
                manager.AddPair(manager.GetSpots()[below(n)], manager.GetSpots()[below(n)]);
        }
        else
        {
            // A peak edit in between: a few peaks changed, one deleted with its group.
            const NDynamicArray<BaseSpot*> spots = w.Spots();
            NDynamicArray<BaseSpot*> chosen;
            for (int i = 0; i < 5 && spots.GetCount() > 0; ++i)
            {
                BaseSpot* spot = spots[below(spots.GetCount())];
                // A member stands for its whole group: the choice moves up to the owner, and the
                // owner's members follow below. Repeats are skipped, so there may be fewer than
                // five choices.
                if (BaseSpot* owner = spot->GetParent())
                    spot = owner;
                if (chosen.IndexOf(spot) >= 0)
                    continue;
                (void)chosen.Add(spot);
                for (BaseSpot* member : spot->GetChildren())
                    (void)chosen.Add(member);
            }
            // All the chosen peaks are changed and then removed together. The undo therefore has
            // to make them again with the flags and areas from before the change.
            RecordSpotsUndo(*w.gel, chosen, &detect);
            for (BaseSpot* spot : chosen)
            {
                spot->SetEnabled(!spot->IsEnabled());
                spot->SetArea(spot->GetArea() + 3);
            }
            if (chosen.GetCount() > 0)
                w.gel->AddSpots(&chosen, NDynamicArray<BaseSpot*>(), false, false);
        }
        states.push_back(WholeState(*w.gel, host));
    }
    NUndoList& list = w.gel->GetUndoList();
    // Together with the starting state and the six steps, two rounds of six undos and six redos
    // give 1 + 6 + 24 = 31 states.
    for (int round = 0; round < 2; ++round)
    {
        for (int step = 0; step < 6; ++step)
        {
            list.UndoRedoBatch(true, -1);
            states.push_back(WholeState(*w.gel, host));
        }
        for (int step = 0; step < 6; ++step)
        {
            list.UndoRedoBatch(false, -1);
            states.push_back(WholeState(*w.gel, host));
        }
    }
    // The switch is static and would otherwise stay as it is for the tests that run afterwards.
    SpotsSnapShot::SetWholeRunPath(true);
    return states;
}
} // namespace

TEST(SpotsSnapShot, TheWholeRunPathEndsAsThePeakByPeakPath)
{
    for (const unsigned seed : {1u, 2u, 3u})
        for (const bool emptyRun : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " empty " << emptyRun);
            // The counter runs on over the whole program, so only differences mean anything. Four
            // detections, undone and redone in two rounds, make 4 * 2 * 2 = 16 restores.
            const int taken = SpotsSnapShot::GetWholeRunRestores();
            const std::vector<std::string> whole = DetectionStates(true, seed, emptyRun);
            // Each detection's undo and redo takes it; the peak edits' records do not.
            EXPECT_GE(SpotsSnapShot::GetWholeRunRestores() - taken, 16);
            const int before = SpotsSnapShot::GetWholeRunRestores();
            const std::vector<std::string> each = DetectionStates(false, seed, emptyRun);
            // The counter must stand still with the path switched off; otherwise the two lists
            // would come from the same path and their equality would prove nothing.
            EXPECT_EQ(SpotsSnapShot::GetWholeRunRestores(), before);
            ASSERT_EQ(whole.size(), each.size());
            // The index of a mismatch tells the place: 0 is the start, 1 to 6 the steps, 7 to 12
            // the first undos, 13 to 18 the first redos, and 19 to 30 the second round.
            for (std::size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(whole[i], each[i]) << "state " << i;
        }
}

namespace
{
/// groups charge groups of three isotopes each, placed by seed.
NDynamicArray<BaseSpot*> GroupedPeaks(int groups, unsigned seed)
{
    // The same arguments give the same peaks within one program, which callers rely on when they
    // build a gel twice and compare the results.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> at(0, 5000);
    NDynamicArray<BaseSpot*> peaks;
    for (int g = 0; g < groups; ++g)
    {
        auto* group = new Charge();
        group->SetCharge(g % 3 + 1);
        const int x = at(random);
        const int y = at(random);
        // Three isotopes and their charge make four peaks to a group, so 120 groups are 480 peaks
        // and 7 groups 28.
        for (int k = 0; k < 3; ++k)
        {
            Isotope* isotope = MakeIsotope(x + 10 * k, y, 1, float(at(random)));
            group->AddChild(isotope);
            peaks.Add(isotope);
        }
        peaks.Add(group);
    }
    return peaks;
}
} // namespace

TEST(SpotsSnapShot, RestoresOfTwoRunsInTurnTakeNothingFromEachOther)
{
    // Both MS-Runs number their peaks alike, and the second holds fewer: its restores come
    // after larger ones of the first.
    TestCommandHost commands;
    RecordingGelHost host;
    // The records are made under this command, so it is declared before the runs and outlives
    // their undo lists.
    TestClickCmd detect{"Detect Peaks"};
    struct Run
    {
        Ptr<Gel> gel;
        std::string former;
        std::string detected;
    };
    std::vector<Run> runs;
    for (const int groups : {120, 7})
    {
        Run run{MakeGel("run" + std::to_string(groups)), {}, {}};
        run.gel->AddSpots(nullptr, GroupedPeaks(groups, unsigned(groups)), true, true);
        run.former = PeaksText(*run.gel);
        NUndoList::OpenBatch();
        // One group more and another seed than before, so the detected peaks differ from the
        // former ones in number and in place.
        run.gel->ApplyDetection(&detect, GroupedPeaks(groups + 1, unsigned(groups) + 1),
                                MSDetectionParameters2::Create(MSDetectionValues2()));
        run.detected = PeaksText(*run.gel);
        ASSERT_NE(run.detected, run.former);
        runs.push_back(std::move(run));
    }
    for (int round = 0; round < 2; ++round)
        for (const bool undo : {true, false})
            for (std::size_t i = 0; i < runs.size(); ++i)
            {
                // The two gels take turns within each direction: the large one is undone, then the
                // small one, then both are redone. Anything a restore of 480 peaks left behind
                // would turn up in the text of the smaller run.
                Run& run = runs[i];
                run.gel->GetUndoList().UndoRedoBatch(undo, 16);
                EXPECT_EQ(PeaksText(*run.gel), undo ? run.former : run.detected)
                    << "round " << round << (undo ? " undo" : " redo") << " run " << i;
            }
}

TEST(SpotsSnapShot, ARecordKeepingAWholeRunLetsItsPeaksGoUnlinked)
{
    TestCommandHost commands;
    RecordingGelHost host;
    TestClickCmd detect{"Detect Peaks"};
    Ptr<Gel> gel = MakeGel("dropped");
    gel->AddSpots(nullptr, GroupedPeaks(20, 1), true, true);
    NUndoList::OpenBatch();
    gel->ApplyDetection(&detect, GroupedPeaks(21, 2),
                        MSDetectionParameters2::Create(MSDetectionValues2()));
    NUndoList& list = gel->GetUndoList();
    // A detected group and member, and a former pair, held past the record.
    const auto heldPair = [&]
    {
        const NDynamicArray<BaseSpot*>& spots = gel->GetSpotsManager()->GetSpots();
        const auto group = std::find_if(spots.begin(), spots.end(), [](const BaseSpot* spot)
                                        { return spot->GetKind() == BaseSpot::kCharge; });
        EXPECT_NE(group, spots.end());
        // The second member of the first group found; GroupedPeaks gives every group three, so it
        // exists.
        BaseSpot* member = (*group)->GetChildren()[1];
        (*group)->AddRef();
        // With a reference of their own, both peaks can still be looked at after the record and
        // the gel have dropped theirs. The loop at the end gives these references back.
        member->AddRef();
        return std::make_pair(*group, member);
    };
    // The pair is taken before the undo, while the detected peaks are in the gel; the former pair
    // can be taken only after it.
    const auto [detectedGroup, detectedMember] = heldPair();
    list.UndoRedoBatch(true, 16);
    const auto [formerGroup, formerMember] = heldPair();
    // Taken out by the restores, the peaks are kept as they are, links and all.
    EXPECT_EQ(detectedMember->GetParent(), detectedGroup);
    list.UndoRedoBatch(false, 16);
    EXPECT_EQ(formerMember->GetParent(), formerGroup);
    // Puts the former peaks into the gel and leaves the detected ones to the record, which is the
    // state that clearing the undo list has to deal with.
    list.UndoRedoBatch(true, 16);
    EXPECT_EQ(detectedMember->GetParent(), detectedGroup);
    // The record holds the detected peaks taken out; it goes with the undo list.
    list.Clear();
    // A member and its group name each other, so dropping the record has to undo both directions.
    // A held peak would otherwise go on pointing at peaks that may be gone.
    EXPECT_EQ(detectedMember->GetParent(), nullptr);
    EXPECT_EQ(detectedGroup->GetChildren().GetCount(), 0);
    // The one reference left is the test's own, so neither the record nor the other peak still
    // holds on to it.
    EXPECT_EQ(detectedGroup->GetRefCount(), 1);
    EXPECT_EQ(detectedMember->GetRefCount(), 1);
    // The former peaks are the MS-Run's again, links and all.
    EXPECT_EQ(formerMember->GetParent(), formerGroup);
    // Two references: the gel's and the test's.
    EXPECT_EQ(formerGroup->GetRefCount(), 2);
    for (BaseSpot* spot : {detectedGroup, detectedMember, formerGroup, formerMember})
        spot->Release();
}

namespace
{
/// The states of a detection's undo and redo when the MS-Run was changed behind the record's
/// back (change 1 to 8) while it held the former peaks, taking the whole-run path or not.
std::vector<std::string> ChangedRunStates(bool wholeRun, int change)
{
    SpotsSnapShot::SetWholeRunPath(wholeRun);
    VariedRun w;
    LoggingGelHost host(w.host);
    TestClickCmd detect("Detect Peaks");
    // The seed depends on the change alone, so the calls for the two paths start from the same
    // detected peaks.
    std::mt19937 random(unsigned(change) + 11);
    NUndoList::OpenBatch();
    w.gel->ApplyDetection(&detect, DetectedPeaks(random, 90, host),
                          MSDetectionParameters2::Create(MSDetectionValues2()));
    NUndoList& list = w.gel->GetUndoList();
    std::vector<std::string> states{WholeState(*w.gel, host)};
    SpotsManager& manager = *w.gel->GetSpotsManager();
    // The gel must hold a peak of the kind asked for, as the iterator found is used without
    // comparing it with the end.
    const auto first = [&](int kind)
    {
        const NDynamicArray<BaseSpot*>& spots = manager.GetSpots();
        return *std::find_if(spots.begin(), spots.end(),
                             [&](const BaseSpot* spot) { return spot->GetKind() == kind; });
    };
    const auto growOutline = [&]
    {
        // The first member's outline is widened by 40 to the left and 9 upwards, and only the
        // member is told. A box the group worked out earlier then no longer covers it.
        auto* member = static_cast<Isotope*>(first(BaseSpot::kCharge)->GetChildren()[0]);
        const QRect box = member->GetBounds();
        member->SetRects({QRect(box.left - 40, box.top - 9, box.right, box.bottom)});
    };
    // One undo and one redo come before the change, so the record already holds former peaks that
    // a restore took out of the gel when the gel is altered behind it.
    for (const bool undo : {true, false})
    {
        list.UndoRedoBatch(undo, -1);
        // The former peaks, the run's again, leave with an outdated group box.
        if (undo && change == 7)
            growOutline();
        states.push_back(WholeState(*w.gel, host));
    }
    const NDynamicArray<BaseSpot*> spots = manager.GetSpots();
    BaseSpot* group = first(BaseSpot::kCharge);
    NDynamicArray<BaseSpot*> one;
    // Change 0 matches no case and leaves the gel alone, which gives the undisturbed course to
    // compare with.
    switch (change)
    {
    case 1: // a peak more
    // Change 7 has already widened an outline after the undo above and now adds a peak as well, as
    // change 1 does.
    case 7:
        (void)one.Add(MakeIsotope(70, 70));
        w.gel->AddSpots(nullptr, one, true, false);
        break;
    case 2: // a peak less
        (void)one.Add(first(BaseSpot::kLoneIsotope));
        w.gel->AddSpots(&one, NDynamicArray<BaseSpot*>(), false, false);
        break;
    case 3: // every identifier shifted, in order
        for (BaseSpot* spot : spots)
            spot->SetId(spot->GetId() + 100000);
        break;
    case 4: // two members of a group at one x
        // The second member moves to the x of the first, so position alone no longer settles the
        // order of the two.
        group->GetChildren()[1]->SetPosition(group->GetChildren()[0]->GetX(),
                                             group->GetChildren()[1]->GetY());
        break;
    case 5: // a member leaves its group, which keeps two or more
        for (BaseSpot* spot : spots)
            if (spot->GetChildren().GetCount() > 2)
            {
                spot->RemoveChild(spot->GetChildren()[0]);
                break;
            }
        break;
    case 6: // a member's outline grows past its group's box
        growOutline();
        break;
    case 8: // a lone isotope names a group that does not list it
        // Only the isotope's side of the link is set. The group's list of children is left as it
        // is, so the two sides disagree.
        first(BaseSpot::kLoneIsotope)->SetParent(group);
        break;
    default:
        break;
    }
    states.push_back(WholeState(*w.gel, host));
    for (int round = 0; round < 2; ++round)
        for (const bool undo : {true, false})
        {
            list.UndoRedoBatch(undo, -1);
            states.push_back(WholeState(*w.gel, host));
        }
    SpotsSnapShot::SetWholeRunPath(true);
    return states;
}
} // namespace

TEST(SpotsSnapShot, ARunChangedBehindTheRecordEndsAsThePeakByPeakPath)
{
    for (int change = 0; change <= 8; ++change)
    {
        SCOPED_TRACE(testing::Message() << "change " << change);
        const int taken = SpotsSnapShot::GetWholeRunRestores();
        const int asTheyWere = SpotsSnapShot::GetWholeFormRestores();
        const std::vector<std::string> whole = ChangedRunStates(true, change);
        // Unchanged, every restore takes the whole-run path, and all but the first put the
        // peaks back as they were taken out.
        if (change == 0)
        {
            // One undo and one redo before the change and two rounds of both after it make 2 + 4 =
            // 6 restores; the very first undo is the one missing from the 5.
            EXPECT_EQ(SpotsSnapShot::GetWholeRunRestores() - taken, 6);
            EXPECT_EQ(SpotsSnapShot::GetWholeFormRestores() - asTheyWere, 5);
        }
        const std::vector<std::string> each = ChangedRunStates(false, change);
        ASSERT_EQ(whole.size(), each.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], each[i]) << "state " << i;
    }
}

TEST(SpotsSnapShot, ASnapShotLeftByAWholeRunRestoreListsAsThePeakByPeakOne)
{
    // Each snapshot item as (identifier, kind, absent, which peak of the MS-Run's lists).
    const auto listing = [](bool wholeRun)
    {
        SpotsSnapShot::SetWholeRunPath(wholeRun);
        TestCommandHost commands;
        RecordingGelHost host;
        Ptr<Gel> gel = MakeGel("listed");
        gel->AddSpots(nullptr, GroupedPeaks(6, 5), true, true);
        // This list and the detected one are copies kept for looking peaks up: an item is
        // described by its place in them. Addresses would differ between the two calls, places do
        // not.
        const NDynamicArray<BaseSpot*> former = gel->GetSpotsManager()->GetSpots();
        SpotsSnapShot snapshot;
        snapshot.Capture(former);
        gel->ReplaceSpots(GroupedPeaks(5, 6), false);
        const NDynamicArray<BaseSpot*> detected = gel->GetSpotsManager()->GetSpots();
        // The detected peaks are added from the last to the first, the order in which Capture
        // lists peaks. The snapshot then states 24 former peaks as present and 20 detected ones as
        // absent.
        for (int i = detected.GetCount() - 1; i >= 0; --i)
            snapshot.Add(BaseSpotSnapShot::CreateAbsent(detected[i]->GetId(),
                                                        detected[i]->GetKind(), detected[i]));
        std::ostringstream text;
        for (int round = 0; round < 3; ++round)
        {
            // The three restores bring in the former peaks, then the detected ones, then the
            // former ones again.
            snapshot.Restore(*gel);
            // A peak of the MS-Run changes kind: the snapshot keeps the one it stated.
            if (round == 0)
                for (BaseSpot* spot : gel->GetSpotsManager()->GetSpots())
                    if (spot->GetChildren().GetCount() > 2)
                    {
                        // Taking out the third member leaves the group with two, while the isotope
                        // itself becomes a lone one.
                        spot->RemoveChild(spot->GetChildren()[2]);
                        break;
                    }
            text << "count " << snapshot.GetCount() << '\n';
            for (int i = 0; i < snapshot.GetCount(); ++i)
            {
                const BaseSpotSnapShot item = snapshot.Get(i);
                text << item.GetId() << " k" << item.GetKind() << " a" << item.IsAbsent() << " f"
                     << former.IndexOf(item.GetSpot()) << " d"
                     << detected.IndexOf(item.GetSpot()) << '\n';
            }
        }
        SpotsSnapShot::SetWholeRunPath(true);
        return text.str();
    };
    const int taken = SpotsSnapShot::GetWholeRunRestores();
    const int asTheyWere = SpotsSnapShot::GetWholeFormRestores();
    // The counters are read before the other listing runs, so they cover the whole-run path alone.
    const std::string whole = listing(true);
    EXPECT_EQ(SpotsSnapShot::GetWholeRunRestores() - taken, 3);
    // All but the first put the peaks back as they were taken out.
    EXPECT_EQ(SpotsSnapShot::GetWholeFormRestores() - asTheyWere, 2);
    EXPECT_EQ(whole, listing(false));
}
