/*
 * Performs peptide edits on small made-up MS-Runs and compares the text of all peaks before the
 * edit, after it, and after undo and redo. Peptides builds the run and opens an undo batch; a test
 * then takes PeaksText, makes one edit, checks the new structure and hands the earlier text to
 * ExpectUndoRedo. That call leaves the edit undone, so checks on the edited state must come before
 * it. The other tests cover the arithmetic of a cut, the link search, the consistency check and
 * the reported assertion.
 */
#include "msrun/PeptideEdits.h"

#include "AssertionRecorder.h"
#include "GelWorld.h"
#include "command/NUndoList.h"
#include "msrun/Charge.h"
#include "msrun/SpotsUndo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The isotope tools' peptide changes over an MS-Run of 0.01 m/z per pixel: merging, creating,
// adding and cutting, each undone and redone in one step.
namespace
{
// Serves as a fingerprint of the run: peak rows, a bar, then peak values. A text that comes back
// null adds nothing, so an empty run still gives a comparable string.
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

/// Peptides of charge 2 whose isotopes are given as counts, in rows 50, 80, ..., and free
/// isotopes in row 200.
struct Peptides
{
    // At charge 2 and 0.01 m/z per pixel, neighbouring isotopes are 0.5 m/z or 50 pixels apart: x
    // is 1000, 1050, 1100 and so on. Intensity falls by one per isotope from top, which is 100 for
    // a peptide without an entry in intensities.
    Peptides(const char* name, const std::vector<int>& counts, int freeCount,
             const std::vector<float>& intensities = {})
        : gel(MakeGel(name))
    {
        NDynamicArray<BaseSpot*> all;
        for (std::size_t p = 0; p < counts.size(); ++p)
        {
            auto* charge = new Charge();
            charge->SetCharge(2);
            const float top = p < intensities.size() ? intensities[p] : 100.0f;
            std::vector<BaseSpot*> members;
            for (int k = 0; k < counts[p]; ++k)
            {
                BaseSpot* iso = MakeIsotope(IsotopeX(1000, 2, k), 50 + 30 * int(p), 1,
                                            top - float(k));
                // Set on every isotope, so that the tests can see an edit clear it on the isotope
                // that used to be last.
                iso->SetSecondStatus(true);
                charge->AddChild(iso);
                all.Add(iso);
                members.push_back(iso);
            }
            all.Add(charge);
            peptides.push_back(charge);
            isotopes.push_back(members);
        }
        // The free isotopes use the same x positions as the peptides: free[2] at x 1100 fits right
        // after a peptide of two isotopes at 1000 and 1050.
        for (int k = 0; k < freeCount; ++k)
        {
            free.push_back(MakeIsotope(IsotopeX(1000, 2, k), 200, 1, 30.0f));
            all.Add(free.back());
        }
        gel->AddSpots(nullptr, all, true, true);
        for (Charge* charge : peptides)
            charge->UpdateFromIsotopes();
        // Opened last, so that undoing one batch takes back the edit under test and not the
        // building of the run.
        NUndoList::OpenBatch();
    }
    // Pass true to undo and false to redo.
    void Undo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }
    /// Undo brings back before, redo after, undo before again.
    void ExpectUndoRedo(const std::string& before)
    {
        const std::string after = PeaksText(*gel);
        // An edit that changes nothing would pass all the comparisons below; this stops it. The
        // assertion returns from this method only, and the calling test goes on.
        ASSERT_NE(after, before);
        Undo(true);
        EXPECT_EQ(PeaksText(*gel), before);
        Undo(false);
        EXPECT_EQ(PeaksText(*gel), after);
        Undo(true);
        EXPECT_EQ(PeaksText(*gel), before);
    }

    // Hosts and commands come before gel, so they are ready when the constructor calls MakeGel,
    // whatever its initializer list looks like.
    TestCommandHost commands;
    GelHost host; // the base host records the peak snapshots
    TestClickCmd add{"Add Isotopes"};
    TestClickCmd remove{"Remove Isotopes"};
    Ptr<Gel> gel;
    std::vector<Charge*> peptides;
    // isotopes[p][k] is isotope k of peptides[p] as built; edits do not update these lists.
    std::vector<std::vector<BaseSpot*>> isotopes;
    std::vector<BaseSpot*> free;
};

/// The isotope counts of the peptides of gel, in the order of their first isotope's x and row.
std::vector<int> PeptideSizes(Gel& gel)
{
    // The pair holds the x of the first isotope, then the number of isotopes; peptides that start
    // at the same x are ordered by size. Reading child 0 requires that no peptide in the run is
    // without isotopes.
    std::vector<std::pair<int, int>> found; // row, count
    for (BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        if (spot->GetKind() == BaseSpot::kCharge)
            found.emplace_back(spot->GetChildren()[0]->GetX(), spot->GetChildren().GetCount());
    std::sort(found.begin(), found.end());
    std::vector<int> sizes;
    for (const auto& f : found)
        sizes.push_back(f.second);
    return sizes;
}

int CountOfKind(Gel& gel, int kind)
{
    int count = 0;
    for (BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        count += spot->GetKind() == kind ? 1 : 0;
    return count;
}
} // namespace

TEST(PeptideCut, TakesTheLoneEndIsotopesAndSplitsOnlyInTheMiddle)
{
    // start is the last isotope of the left part and end the first of the right part. A start of
    // -1 means that no left part remains, an end of n that no right part does.
    struct Case
    {
        const char* name;
        bool link;
        int index;
        int n;
        int start;
        int end;
        bool splits;
    };
    // Cutting isotope 1 of four leaves isotope 0 alone on the left, so start becomes -1 and only 2
    // and 3 stay together. Cutting isotope 2 of six leaves 0 to 1 and 3 to 5, a real split. A link
    // cut removes no isotope itself: link 1 of four gives 0 to 1 and 2 to 3.
    const Case cases[] = {
        {"second of four", false, 1, 4, -1, 2, false},
        {"third of six", false, 2, 6, 1, 3, true},
        {"third of four", false, 2, 4, 1, 4, false},
        {"first of four", false, 0, 4, -1, 1, false},
        {"last of four", false, 3, 4, 2, 4, false},
        {"one isotope", false, 0, 1, -1, 1, false},
        {"middle link of four", true, 1, 4, 1, 2, true},
        {"first link of four", true, 0, 4, -1, 1, false},
        {"last link of four", true, 2, 4, 2, 4, false},
        {"link of two", true, 0, 2, -1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PeptideCut cut = c.link ? PeptideCut::AtLink(c.index, c.n)
                                      : PeptideCut::AtIsotope(c.index, c.n);
        EXPECT_EQ(cut.start, c.start);
        EXPECT_EQ(cut.end, c.end);
        EXPECT_EQ(cut.Splits(c.n), c.splits);
    }
}

TEST(PeptideEdits, CutsLeaveTheRightPeptidesAndUndoInOneStep)
{
    struct Case
    {
        const char* name;
        int n;
        bool link;
        int index;
        std::vector<int> sizes; // peptides after, by first isotope's x
        int freed;
    };
    // In each row, freed is n minus the sum of sizes. A part of one isotope does not stay a
    // peptide: cutting the link of two frees both isotopes, and cutting the second of four frees
    // that one and the first.
    const Case cases[] = {
        {"second-of-four", 4, false, 1, {2}, 2},
        {"third-of-six", 6, false, 2, {2, 3}, 1},
        {"middle-link-of-four", 4, true, 1, {2, 2}, 0},
        {"first-link-of-four", 4, true, 0, {3}, 1},
        {"last-link-of-four", 4, true, 2, {3}, 1},
        {"one-isotope", 1, false, 0, {}, 1},
        {"first-of-three-leaves-two", 3, false, 0, {2}, 1},
        {"link-of-two-drops-it", 2, true, 0, {}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Peptides w(c.name, {c.n}, 0);
        const std::string before = PeaksText(*w.gel);
        // Read before the cut, which can take the peptide out of the run.
        const std::int32_t id = w.peptides[0]->GetId();
        const PeptideCut cut = c.link ? PeptideCut::AtLink(c.index, c.n)
                                      : PeptideCut::AtIsotope(c.index, c.n);
        // A new peptide comes back only from a split; otherwise the result is null, even when a
        // shortened peptide remains.
        Charge* made = CutPeptide(nullptr, *w.peptides[0], cut, w.remove);
        EXPECT_EQ(made != nullptr, cut.Splits(c.n));
        EXPECT_EQ(PeptideSizes(*w.gel), c.sizes);
        EXPECT_EQ(CountOfKind(*w.gel, BaseSpot::kLoneIsotope), c.freed);
        if (made != nullptr)
        {
            EXPECT_EQ(made->GetCharge(), 2);
            EXPECT_NE(made->GetId(), id);
            EXPECT_NE(made->GetMainIsotope(), nullptr);
        }
        w.ExpectUndoRedo(before);
    }
}

TEST(PeptideEdits, MergeKeepsTheStrongerPeptideAndOnATieTheSecond)
{
    struct Case
    {
        const char* name;
        float first;
        float second;
        int survivor;
    };
    // On equal intensities the second argument survives, so the order of arguments matters there.
    const Case cases[] = {{"first-stronger", 200.0f, 100.0f, 0},
                          {"second-stronger", 100.0f, 200.0f, 1},
                          {"tie", 100.0f, 100.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Peptides w(c.name, {5, 5}, 0, {c.first, c.second});
        // The second peptide's isotopes continue the first's chain.
        const std::string before = PeaksText(*w.gel);
        Charge* p1 = w.peptides[0];
        Charge* p2 = w.peptides[1];
        Charge* expected = c.survivor == 0 ? p1 : p2;
        Charge* gone = c.survivor == 0 ? p2 : p1;
        // Kept from before the merge, to look the vanished peptide up afterwards.
        const std::int32_t goneId = gone->GetId();
        const BaseSpot* lastBefore = expected->GetChildren().GetLast();
        Charge& survivor = MergePeptides(nullptr, *p1, *p2, w.add);
        EXPECT_EQ(&survivor, expected);
        EXPECT_EQ(survivor.GetChildren().GetCount(), 10);
        EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(goneId), nullptr);
        EXPECT_EQ(lastBefore->GetSecondStatus(), 0);
        // The isotopes taken over must point to their new parent, not only be listed among its
        // children.
        for (const BaseSpot* member : survivor.GetChildren())
            EXPECT_EQ(member->GetParent(), &survivor);
        w.ExpectUndoRedo(before);
        // ExpectUndoRedo ended with an undo, so the peptide is back, and as the same object:
        // pointers to it are valid again, not replaced by a copy.
        EXPECT_EQ(w.gel->GetSpotsManager()->FindSpot(goneId), gone);
    }
}

TEST(PeptideEdits, CreateAndAddMakeOnePeptideUndoneInOneStep)
{
    {
        Peptides w("create", {}, 2);
        const std::string before = PeaksText(*w.gel);
        // The isotopes are passed right one first, yet the one at x 1000 must become child 0.
        Charge& made = CreatePeptide(*w.gel, *w.free[1], *w.free[0], 2, w.add);
        EXPECT_EQ(made.GetCharge(), 2);
        // Stops the test here if the count is wrong, before child 0 is read.
        ASSERT_EQ(made.GetChildren().GetCount(), 2);
        EXPECT_EQ(made.GetChildren()[0], w.free[0]);
        EXPECT_TRUE(made.IsConsistent());
        EXPECT_EQ(CountOfKind(*w.gel, BaseSpot::kLoneIsotope), 0);
        w.ExpectUndoRedo(before);
    }
    {
        Peptides w("add", {2}, 3);
        const std::string before = PeaksText(*w.gel);
        BaseSpot* last = w.isotopes[0][1];
        AddIsotopeToPeptide(nullptr, *last, *w.free[2], w.add);
        EXPECT_EQ(w.peptides[0]->GetChildren().GetCount(), 3);
        EXPECT_EQ(w.free[2]->GetParent(), w.peptides[0]);
        EXPECT_EQ(last->GetSecondStatus(), 0);
        w.ExpectUndoRedo(before);
    }
}

TEST(Charge, FindsTheHighestLinkNearARectangle)
{
    Peptides w("links", {4}, 0);
    Charge& p = *w.peptides[0];
    // Isotopes at x 1000, 1050, 1100, 1150 in row 50, boxes of half size 1.
    struct Case
    {
        QRect rect;
        bool centre;
        bool found;
        int link;
    };
    const Case cases[] = {
        {QRect(1020, 45, 1030, 55), true, true, 0},
        {QRect(1120, 45, 1130, 55), false, true, 2},
        {QRect(1045, 45, 1055, 55), true, true, 1}, // isotope 1 ends links 0 and 1: highest
        {QRect(1020, 60, 1030, 70), true, false, -1},
    };
    for (const Case& c : cases)
    {
        // 7 is no valid link of four isotopes, so a miss has to write -1 and not leave the
        // variable alone.
        int link = 7;
        EXPECT_EQ(p.FindLinkNear(c.rect, c.centre, link), c.found);
        EXPECT_EQ(link, c.link);
    }
    Peptides one("one-link", {1}, 0);
    int link = 7;
    // A lone isotope has no links, yet touching it counts as found with link -1. Callers must
    // therefore judge by the return value and not by link.
    EXPECT_TRUE(one.peptides[0]->FindLinkNear(QRect(995, 45, 1005, 55), true, link));
    EXPECT_EQ(link, -1);
    EXPECT_FALSE(one.peptides[0]->FindLinkNear(QRect(1010, 45, 1020, 55), true, link));
}

TEST(Charge, IsConsistentOnlyWithTwoIsotopesAtItsSpacingAndAPositiveCharge)
{
    Peptides w("consistent", {3}, 0);
    Charge& p = *w.peptides[0];
    EXPECT_TRUE(p.IsConsistent());
    // 0 and -1 are not positive; 3 would need isotopes about 33 pixels apart, while these are 50
    // apart.
    for (int charge : {0, -1, 3})
    {
        p.SetCharge(charge);
        EXPECT_FALSE(p.IsConsistent()) << charge;
    }
    Peptides one("consistent-one", {1}, 0);
    EXPECT_FALSE(one.peptides[0]->IsConsistent());
}

// A peptide that belongs to no MS-Run breaks the callers' contract: the assertion is reported.
TEST(PeptideEdits, APeptideOfNoMSRunIsReported)
{
    TestCommandHost commands;
    TestClickCmd remove{"Remove Isotopes"};
    Charge peptide;
    peptide.SetCharge(2);
    // Must be in place before the call, so that the failing assertion is recorded.
    const AssertionRecorder assertions;
    EXPECT_THROW((void)CutPeptide(nullptr, peptide, PeptideCut::AtIsotope(0, 3), remove),
                 QAssertException);
    EXPECT_EQ(AssertionRecorder::Last().count, 1);
    EXPECT_EQ(AssertionRecorder::Last().file, "msrun/PeptideEdits.cpp");
}
