/*
 * Exercises the named sets of peaks that a gel holds: creating, storing, finding and deleting
 * them, and undoing such edits. SetWorld gives each test a gel with four isotopes, and the tests
 * reach the sets by name through its manager and compare peak identifiers. Stored sets travel
 * through a parameter list from GetSpotsSetParam, which ReadSets takes in and WriteSets fills. The
 * undo tests open a batch before an edit, so that the edit can be taken back and applied again as
 * a whole.
 */
#include "msrun/SpotsSet.h"

#include "GelWorld.h"
#include "base/NStringArray.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "msrun/SpotsSetParam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SetWorld
{
    // Members are built in this order and destroyed in reverse, so both hosts are there before
    // MakeGel runs and until the gel has been let go.
    TestCommandHost commands;
    TestGelHost host;
    Ptr<Gel> gel = MakeGel("sets");
    std::vector<BaseSpot*> peaks;

    SetWorld()
    {
        NDynamicArray<BaseSpot*> list;
        for (int id : {3, 7, 9, 12})
        {
            BaseSpot* s = MakeIsotope(id * 10, 5);
            // The identifiers are fixed before the gel gets the peaks, so tests can name them:
            // peaks[0] is 3, peaks[1] is 7, peaks[2] is 9 and peaks[3] is 12.
            s->SetId(id);
            list.Add(s);
            peaks.push_back(s);
        }
        gel->AddSpots(nullptr, list, false, false);
    }
    SpotsSetManager& sets() { return gel->GetSpotsSetManager(); }
    // An existing set can give an empty result, as "b" with its count of 0 does, so whether a set
    // exists is asked of FindByName instead.
    std::vector<std::int32_t> Ids(const char* name)
    {
        NDynamicArray<BaseSpot*> out;
        sets().GetSetPeaks(NStr(name), out);
        std::vector<std::int32_t> ids;
        for (BaseSpot* s : out)
            ids.push_back(s->GetId());
        return ids;
    }
    void Undo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }
};

NDynamicArray<BaseSpot*> List(std::initializer_list<BaseSpot*> spots)
{
    NDynamicArray<BaseSpot*> list;
    for (BaseSpot* s : spots)
        list.Add(s);
    return list;
}
} // namespace

TEST(SpotsSet, DeadReferencesAreSkippedAndNotSaved)
{
    SetWorld w;
    w.sets().SetSpotsSet(nullptr, NStr("up"), List({w.peaks[0], w.peaks[1], w.peaks[2]}));
    NDynamicArray<BaseSpot*> gone = List({w.peaks[1]});
    w.gel->GetSpotsManager()->DeleteSpots(gone);
    EXPECT_EQ(w.Ids("up"), (std::vector<std::int32_t>{3, 9}));
    // Deleting peak 7 does not shorten the set: it still holds three references, and the dead one
    // is passed over when the peaks are asked for.
    EXPECT_EQ(w.sets().GetAt(0).GetReferenceCount(), 3);

    const std::unique_ptr<NParameterList> list = GetSpotsSetParam().NewList();
    w.sets().WriteSets(*list);
    NParameter& first = *list->GetAt(0)->GetAt(0);
    // Count and identifiers are both taken from the living peaks, 2 and "3,9", so the stored count
    // agrees with the stored list.
    EXPECT_EQ(first.Get(NStr("SpotsNb"))->GetInt(), 2);
    EXPECT_STREQ(first.Get(NStr("SpotsId"))->GetString().GetText(), "3,9");
}

TEST(SpotsSet, StoredSetsReadInDocumentOrderWithTheirCountedPieces)
{
    SetWorld w;
    const std::unique_ptr<NParameterList> list = GetSpotsSetParam().NewList();
    const struct
    {
        const char* name;
        int count;
        // The count limits how many pieces are used, whether or not they name a peak. "a" takes 7
        // and 3 and leaves 9; "b" takes nothing; in "c" the 9 lies beyond the third piece, and of
        // the pieces before it only 12 is a peak of the gel.
        const char* ids;
    } stored[] = {{"a", 2, "7,3,9"}, {"b", 0, "3"}, {"c", 3, "12,,x,99,9"}};
    for (const auto& s : stored)
    {
        NParameter& t = *list->GetAt(0)->AddNew();
        t.Get(NStr("Name"))->SetString(NStr(s.name));
        t.Get(NStr("SpotsNb"))->SetInt(s.count);
        t.Get(NStr("SpotsId"))->SetString(NStr(s.ids));
    }
    w.sets().ReadSets(*list);
    ASSERT_EQ(w.sets().GetCount(), 3);
    EXPECT_STREQ(w.sets().GetAt(0).GetName().GetText(), "a");
    EXPECT_STREQ(w.sets().GetAt(2).GetName().GetText(), "c");
    // The peaks come out as 3, 7 although they were stored as 7, 3.
    EXPECT_EQ(w.Ids("a"), (std::vector<std::int32_t>{3, 7}));
    EXPECT_TRUE(w.Ids("b").empty());
    EXPECT_EQ(w.Ids("c"), (std::vector<std::int32_t>{12}));

    // Written back unchanged, in the same order.
    const std::unique_ptr<NParameterList> again = GetSpotsSetParam().NewList();
    w.sets().WriteSets(*again);
    ASSERT_EQ(again->GetAt(0)->GetCount(), 3);
    EXPECT_STREQ(again->GetAt(0)->GetAt(1)->Get(NStr("Name"))->GetString().GetText(), "b");
}

TEST(SpotsSet, NamesLeaveOutTheReservedSetAndCaseTwins)
{
    SetWorld w;
    for (const char* name : {"up", "Current active PEAKS", "Up", "down"})
        (void)w.sets().GetOrCreateSet(NStr(name));
    EXPECT_EQ(w.sets().GetCount(), 4); // names differing in case are two sets
    NStringArray names;
    w.sets().CollectNames(names);
    // Of the four sets two names remain: the reserved name is recognised in any mix of case, and
    // "Up" gives way to "up", which was met first.
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names[0]->GetText(), "up");
    EXPECT_STREQ(names[1]->GetText(), "down");
}

namespace
{
/// Appends sets of these names as a stored list would, so that names may repeat.
void AddSets(SpotsSetManager& sets, std::initializer_list<const char*> names)
{
    const std::unique_ptr<NParameterList> list = GetSpotsSetParam().NewList();
    for (const char* name : names)
        list->GetAt(0)->AddNew()->Get(NStr("Name"))->SetString(NStr(name));
    // Reading adds to the sets already there, so repeated calls build up a list in which a name
    // can occur twice, which GetOrCreateSet would not allow.
    sets.ReadSets(*list);
}

std::vector<std::string> Texts(const NStringArray& names)
{
    std::vector<std::string> texts;
    for (int i = 0; i < names.GetCount(); ++i)
        texts.emplace_back(names[i]->GetText());
    return texts;
}
} // namespace

TEST(SpotsSetManager, FindByNameTakesTheLatestSetOfExactlyThatName)
{
    SetWorld w;
    EXPECT_EQ(w.sets().FindByName(NStr("up")), -1);
    // The indexes run from 0, so "up" stands at 0 and 3 and the later one wins. Parts of a name
    // such as "upp" and longer forms such as "uppers" must not match.
    AddSets(w.sets(), {"up", "Up", "upper", "up", "down"});
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"up", 3}, Case{"Up", 1}, Case{"UP", -1}, Case{"u", -1},
                          Case{"upp", -1}, Case{"upper", 2}, Case{"uppers", -1},
                          Case{"down", 4}, Case{"", -1}})
        EXPECT_EQ(w.sets().FindByName(NStr(c.name)), c.index) << '"' << c.name << '"';
}

TEST(SpotsSetManager, CollectNamesAddsEachNameOnceWhereFirstMetAndNeverTheReservedOne)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<const char*>> runs; // visited in this order
        std::vector<const char*> before;
        std::vector<std::string> after;
    };
    // Names already in the array count as met, also those from earlier runs. In the last case the
    // second run adds only "d", because "b" is held and "a" is a case twin of "A". A trailing
    // space makes the reserved name an ordinary one.
    const std::vector<Case> cases = {
        {"no sets", {{}}, {"kept"}, {"kept"}},
        {"case twins", {{"up", "Up"}}, {}, {"up"}},
        {"twins already held", {{"up", "Up"}}, {"UP"}, {"UP"}},
        {"reserved name",
         {{"Current Active Peaks", "CURRENT active peaks", "Current Active Peaks ", "x"}},
         {},
         {"Current Active Peaks ", "x"}},
        {"several runs", {{"c", "A", "b"}, {"b", "a", "d"}}, {"e"}, {"e", "c", "A", "b", "d"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only its hosts matter here, since the runs are gels of their own; declared before them,
        // it outlives them.
        SetWorld w;
        std::vector<Ptr<Gel>> gels;
        NStringArray names;
        for (const char* name : c.before)
            ASSERT_TRUE(names.Add(NStr(name)));
        for (const auto& run : c.runs)
        {
            gels.push_back(MakeGel("run"));
            SpotsSetManager& sets = gels.back()->GetSpotsSetManager();
            for (const char* name : run)
                AddSets(sets, {name});
            sets.CollectNames(names);
        }
        EXPECT_EQ(Texts(names), c.after);
    }
}

TEST(SpotsSetUndo, UndoesAndRedoesACreatedSet)
{
    SetWorld w;
    NUndoList::OpenBatch();
    w.sets().SetSpotsSet(&w.host.editSpotsSet, NStr("up"), List({w.peaks[0], w.peaks[3]}));
    w.Undo(true);
    EXPECT_EQ(w.sets().FindByName(NStr("up")), -1);
    w.Undo(false);
    EXPECT_EQ(w.Ids("up"), (std::vector<std::int32_t>{3, 12}));
}

TEST(SpotsSetUndo, UndoesTheRemovalOfTheLastPeakAndRedoDeletesTheSet)
{
    SetWorld w;
    w.sets().SetSpotsSet(nullptr, NStr("one"), List({w.peaks[1]}));
    NUndoList::OpenBatch();
    SetPeakMembership(*w.peaks[1], NStr("one"), false);
    // The set loses its only peak here. Undo has to give 7 back, and the redo must leave no set of
    // that name at all.
    EXPECT_TRUE(w.Ids("one").empty());
    w.Undo(true);
    EXPECT_EQ(w.Ids("one"), (std::vector<std::int32_t>{7}));
    w.Undo(false);
    EXPECT_EQ(w.sets().FindByName(NStr("one")), -1);

    // Removing from a set that does not exist creates nothing and records nothing.
    const int records = w.gel->GetUndoList().GetUndoStack().GetCount();
    NUndoList::OpenBatch();
    SetPeakMembership(*w.peaks[1], NStr("none"), false);
    EXPECT_EQ(w.sets().FindByName(NStr("none")), -1);
    EXPECT_EQ(w.gel->GetUndoList().GetUndoStack().GetCount(), records);
}

TEST(SpotsSetUndo, OneRecordPerSetAndRunRestoresTheStateBeforeTheRun)
{
    SetWorld w;
    // The null command keeps these two sets out of the undo stack, so the count of 1 further down
    // covers the membership changes alone.
    w.sets().SetSpotsSet(nullptr, NStr("a"), List({w.peaks[0]}));
    w.sets().SetSpotsSet(nullptr, NStr("b"), List({w.peaks[1]}));
    NUndoList::OpenBatch();
    SetPeakMembership(*w.peaks[2], NStr("a"), true);
    SetPeakMembership(*w.peaks[3], NStr("a"), true);
    // Two changes to the same set within one batch share one record, which keeps the set as it was
    // before the first of them. Undo therefore gives {3} and not {3, 9}.
    EXPECT_EQ(w.gel->GetUndoList().GetUndoStack().GetCount(), 1);
    w.Undo(true);
    EXPECT_EQ(w.Ids("a"), (std::vector<std::int32_t>{3}));

    // Deleting two sets in one run: both come back.
    NUndoList::OpenBatch();
    w.sets().DeleteSet(&w.host.editSpotsSet, NStr("a"));
    w.sets().DeleteSet(&w.host.editSpotsSet, NStr("b"));
    EXPECT_EQ(w.sets().GetCount(), 0);
    w.Undo(true);
    EXPECT_EQ(w.Ids("a"), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(w.Ids("b"), (std::vector<std::int32_t>{7}));
    // Undo is itself a change: the sets count as modified even though their contents are the
    // earlier ones.
    EXPECT_TRUE(w.sets().IsModified());
}
