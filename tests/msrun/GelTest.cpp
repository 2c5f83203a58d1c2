/*
 * Exercises the life cycle and change tracking of a Gel through its public calls and the open-gel
 * registry. Each test first sets up a TestCommandHost and then makes gels with MakeGel, so that
 * the gels, declared later, are destroyed before the host. The first tests watch the reference
 * count, the registry slots and the file ID manager. The later ones change contrast,
 * normalization, peaks, selection box or identity, and then read the modified flags, notices,
 * listener counts and redraw counts that the change should or should not leave behind.
 */
#include "msrun/Gel.h"

#include "GelWorld.h"
#include "NoticeRecorder.h"
#include "base/NModificationNotifier.h"
#include "msrun/FileIDManager.h"
#include "msrun/NormalizationParameter.h"
#include "numeric/MappingImageToPixmap.h"

#include <gtest/gtest.h>

namespace
{
// Counts a notification only while the listener still has its object, so a notification that
// arrives with a null object leaves the count alone.
class CountingListener : public NModificationNotifier::Listener
{
public:
    using Listener::Listener;
    void OnNotify() override
    {
        if (GetObject() != nullptr)
            ++notified;
    }
    int notified = 0;
};

// Counts the null entries of the registry. A closed gel leaves its slot in place as null, so free
// slots show up here and not as a shorter array.
int FreeSlotCount()
{
    int free = 0;
    for (const Gel* gel : GetOpenGels())
        if (gel == nullptr)
            ++free;
    return free;
}
} // namespace

TEST(Gel, IsSharedByCountAndLeavesRegistryAndEntryAtLastRelease)
{
    TestCommandHost commands;
    Ptr<Gel> first = MakeGel("shared");
    const GelID id = first->GetId();
    // Slot and ID are read up front because first is empty after its Release, and the last checks
    // still need both.
    const int slot = first->GetRegistryIndex();
    EXPECT_EQ(GetFileIDManager().GetObject(id), first.Get());
    Ptr<Gel> second = first;
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Release();
    EXPECT_FALSE(first.IsValid());
    // One holder is left, so the registry entry must still be there. Dropping the first Ptr only
    // lowers the count from 2 to 1.
    ASSERT_EQ(GetOpenGels()[slot], second.Get());
    EXPECT_EQ(second->GetRefCount(), 1);
    second.Release();
    EXPECT_EQ(GetOpenGels()[slot], nullptr);
    EXPECT_EQ(GetFileIDManager().GetObject(id), nullptr);
}

TEST(Gel, TakesTheHighestFreeRegistrySlot)
{
    TestCommandHost commands;
    Ptr<Gel> a = MakeGel("a");
    Ptr<Gel> b = MakeGel("b");
    Ptr<Gel> c = MakeGel("c");
    // The order of the slots is not assumed: if free slots existed before, c may sit below b. The
    // checks below therefore use max and min.
    const int bSlot = b->GetRegistryIndex();
    const int cSlot = c->GetRegistryIndex();
    const int count = GetOpenGels().GetCount();
    b.Release();
    c.Release();
    // Two slots in the middle or at the end are free: the highest is taken, the array keeps
    // its size.
    Ptr<Gel> d = MakeGel("d");
    EXPECT_EQ(d->GetRegistryIndex(), std::max(bSlot, cSlot));
    Ptr<Gel> e = MakeGel("e");
    EXPECT_EQ(e->GetRegistryIndex(), std::min(bSlot, cSlot));
    EXPECT_EQ(GetOpenGels().GetCount(), count);
    // The count is taken before f is made, because the registry may or may not have a free slot
    // here. With one free it must be used up, and with none the array has to grow and still shows
    // no free slot.
    const int freeBefore = FreeSlotCount();
    Ptr<Gel> f = MakeGel("f");
    EXPECT_EQ(FreeSlotCount(), freeBefore > 0 ? freeBefore - 1 : 0);
}

TEST(Gel, AssigningAnotherRunReleasesTheFirst)
{
    TestCommandHost commands;
    Ptr<Gel> holder = MakeGel("old");
    const int slot = holder->GetRegistryIndex();
    Ptr<Gel> other = MakeGel("new");
    // Assignment has to let go of the old gel before or after taking the new one. The old gel had
    // only this holder, so its slot becomes null, while the new one is now held by holder and
    // other.
    holder = other;
    EXPECT_EQ(GetOpenGels()[slot], nullptr);
    EXPECT_EQ(other->GetRefCount(), 2);
}

TEST(Gel, AnEqualContrastMappingChangesNothing)
{
    TestCommandHost commands;
    TestGelHost host;
    Ptr<Gel> gel = MakeGel("contrast");
    // Gives the gel one pane, so that a redraw reaches TestGelHost::ReloadPane once. That method
    // ignores the pane it is given and only counts.
    gel->AddPane(reinterpret_cast<GelPane*>(0x10));
    // A separate copy with the same values, so the comparison has to be by value and not by
    // address.
    const MappingImageToPixmap same(*gel->GetContrastMapping());
    EXPECT_TRUE(gel->SetContrastMapping(same, true));
    EXPECT_FALSE(gel->IsContrastModified());
    EXPECT_EQ(host.reloads, 0);

    // The same call with different values is the counterpart: one pane, so exactly one reload.
    EXPECT_TRUE(gel->SetContrastMapping(MappingImageToPixmap(10, 2000), true));
    EXPECT_TRUE(gel->IsContrastModified());
    EXPECT_EQ(host.reloads, 1);
    EXPECT_TRUE(gel->IsModified());
    // Contrast is the only part changed so far, so clearing this one flag must bring the whole gel
    // back to unmodified.
    gel->ClearModified(Gel::kPartContrast);
    EXPECT_FALSE(gel->IsModified());
}

TEST(Gel, AFailedRedrawIsToldAndKeepsTheMapping)
{
    TestCommandHost commands;
    TestGelHost host;
    NoticeRecorder notices;
    Ptr<Gel> gel = MakeGel("failing");
    gel->AddPane(reinterpret_cast<GelPane*>(0x10));
    // From here ReloadPane returns false, which SetContrastMapping has to pass on as its own
    // result.
    host.failReload = true;
    const MappingImageToPixmap mapping(5, 500);
    EXPECT_FALSE(gel->SetContrastMapping(mapping, true));
    // A failed redraw does not roll back: the new mapping stays and still counts as a change to
    // save.
    EXPECT_TRUE(gel->GetContrastMapping()->IsEqual(mapping));
    EXPECT_TRUE(gel->IsContrastModified());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].title, "Adjust Contrast");
    EXPECT_EQ(notices.notices[0].text, "An error has occured while processing the MS-Run\n" +
                                           std::string(gel->GetName().GetText()));
}

TEST(Gel, ANormalizationWithinTheToleranceChangesAndTellsNothing)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("norm");
    CountingListener listener(&gel->GetNotifier());
    // Factor and offset lie about 5e-7 away from 1 and 0, which is close enough to count as the
    // same normalization. The record passed along must then not be installed either.
    gel->SetNormalization(1.0000005f, 0.0000005f, std::make_unique<NormalizationParameter>(2));
    EXPECT_EQ(listener.notified, 0);
    EXPECT_FALSE(gel->IsNormalizationModified());
    EXPECT_EQ(gel->GetSpotsManager()->GetNormalizationRecord(), nullptr);

    gel->SetNormalization(1.5f, -0.25f, std::make_unique<NormalizationParameter>(2));
    EXPECT_GT(listener.notified, 0);
    EXPECT_TRUE(gel->IsNormalizationModified());
    ASSERT_NE(gel->GetSpotsManager()->GetNormalizationRecord(), nullptr);
    NString text;
    gel->GetSpotsManager()->GetNormalizationText(text);
    // The sign of the offset becomes the operator, so -0.25 reads as a subtraction and not as "+
    // -0.25".
    EXPECT_STREQ(text.GetText(), "1.5 *X - 0.25");
}

TEST(Gel, ProvisionalPeaksAreNumberedDownFromTheLast)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("provisional");
    NDynamicArray<BaseSpot*> detected;
    detected.Add(MakeIsotope(10, 10));
    detected.Add(MakeIsotope(20, 10));
    detected.Add(MakeIsotope(30, 10));
    gel->InstallTemporarySpots(detected, false);
    // The last peak of the array gets the highest number and the ones before it count down: with
    // last = n, the three peaks hold n - 2, n - 1 and n.
    const std::int32_t last = detected[2]->GetId();
    EXPECT_EQ(detected[1]->GetId(), last - 1);
    EXPECT_EQ(detected[0]->GetId(), last - 2);
    EXPECT_LT(last, 2147483647);
    EXPECT_FALSE(gel->ArePeaksModified());
    EXPECT_TRUE(gel->AreTemporarySpotsInstalled());

    NDynamicArray<BaseSpot*> more;
    more.Add(MakeIsotope(40, 10));
    // A second installation replaces the first set, which is why the manager then holds one peak
    // and not four. The three numbers already given out are not used again.
    gel->InstallTemporarySpots(more, false);
    EXPECT_EQ(more[0]->GetId(), last - 3); // the counter only counts down
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 1);

    gel->RemoveTemporarySpots(NDynamicArray<BaseSpot*>());
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 0);
    EXPECT_FALSE(gel->AreTemporarySpotsInstalled());
}

TEST(Gel, NoOpsLeaveEveryFlag)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("noop");
    const NTime before = gel->GetPeaksTime();
    EXPECT_TRUE(gel->AddSpots(nullptr, NDynamicArray<BaseSpot*>(), true, true));
    EXPECT_FALSE(gel->ArePeaksModified());
    EXPECT_FALSE(gel->GetSpotsManager()->IsModified());
    EXPECT_EQ(gel->GetPeaksTime(), before);

    NDynamicArray<BaseSpot*> kept;
    kept.Add(MakeIsotope(1, 1));
    gel->ReplaceSpots(kept, false);
    gel->ClearModified(Gel::kPartPeaks);
    // The gel's peak flag and the manager's own flag are separate, so both are cleared before the
    // call under test.
    gel->GetSpotsManager()->SetModified(false);
    // The kept peak was not installed as a temporary one, so this removal must leave it in place.
    gel->RemoveTemporarySpots(NDynamicArray<BaseSpot*>()); // nothing installed
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 1);
    EXPECT_FALSE(gel->IsModified());
}

TEST(Gel, AddsPeaksWithNewIdentifiersAndUpdatesTheirValues)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("add");
    NDynamicArray<BaseSpot*> spots;
    spots.Add(MakeIsotope(10, 10, 1, 8.0f)); // 3 x 3 pixels, mean 4
    spots.Add(MakeIsotope(20, 10, 0, 6.0f)); // 1 pixel, mean 3
    EXPECT_TRUE(gel->AddSpots(nullptr, spots, true, true));
    EXPECT_EQ(spots[0]->GetId(), 1);
    EXPECT_EQ(spots[1]->GetId(), 2);
    EXPECT_TRUE(gel->ArePeaksModified());
    // The volume is pixels times mean: 3 x 3 x 4 = 36. MakeIsotope passes half the intensity as
    // the mean, so 8 gives 4.
    EXPECT_FLOAT_EQ(spots[0]->GetValue(SpotValue::kVol), 36.0f);
    EXPECT_FLOAT_EQ(spots[1]->GetValue(SpotValue::kArea), 1.0f);
    EXPECT_EQ(gel->GetSpotsManager()->FindSpot(2), spots[1]);
}

TEST(Gel, HasASelectionBoxOnlyForAProperPartOfTheImage)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("box");
    // No image: the whole image is the empty rectangle.
    gel->SetSelectionBox(kEmptyRect);
    EXPECT_FALSE(gel->HasSelectionBox());
    // Left 5 lies to the right of right 2, so the rectangle is reversed and does not count as a
    // selection.
    gel->SetSelectionBox(QRect(5, 5, 2, 9));
    EXPECT_FALSE(gel->HasSelectionBox());
    gel->SetSelectionBox(QRect(1, 1, 4, 4));
    EXPECT_TRUE(gel->HasSelectionBox());
}

TEST(Gel, ItsUndoListAndIdentityServeTheCommandLibrary)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("host");
    const NAction::GelIdentity identity = commands.GetGelIdentity(*gel);
    EXPECT_EQ(identity.index, gel->GetId().GetEntry());
    EXPECT_EQ(commands.GetOpenGel(identity), gel.Get());
    EXPECT_EQ(&commands.GetGelUndoList(*gel), &gel->GetUndoList());
    // Kept past the release to show that an old identity resolves to null once its gel is closed.
    const NAction::GelIdentity gone = identity;
    gel.Release();
    EXPECT_EQ(commands.GetOpenGel(gone), nullptr);
}
