/*
 * Checks that undo entries recorded for annotation edits lead back to the exact state before the
 * edits and, on redo, forward to the state after them. The tests open a batch, record annotations
 * before changing them, and then step over the batch with Undo. Most comparisons use the text
 * snapshot made by State, so a difference in identifiers, rectangles, peak links or labels shows
 * up as plain text. Several tests also compare the fixture's overlay recorder with the model after
 * a step, because undo has to keep the panes in line as well as the data.
 */
#include "AnnotationWorld.h"
#include "GelWorld.h"

#include "annotation/AnnotationUndo.h"
#include "msrun/GelAnnotationText.h"
#include "command/NUndoList.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

namespace
{
// Uses the stored length instead of looking for a terminator, so the copy has exactly GetLength()
// characters.
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The identifiers in container order, then every annotation by identifier: rectangle, linked
/// peak, labels in order.
std::string State(const AnnotationManager& manager)
{
    // Sorted by identifier, so the annotation lines come out the same whatever the container
    // order; the order itself is kept in the first line alone. That split lets Annotations() drop
    // the order and compare the rest.
    std::map<int, std::string> byId;
    const AnnotationContainer& container = manager.GetContainer();
    std::string order = "order";
    for (int i = 0; i < container.GetCount(); ++i)
        order += " " + std::to_string(container[i]->GetId());
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const Annotation& a = *container[i];
        std::ostringstream out;
        const QRect r = a.GetRect();
        // An annotation without a linked peak prints -1. Number 7 at QRect(3, 4, 5, 6), unlinked
        // and with one label, gives "7 (3,4,5,6) peak=-1 [Comment=new]".
        out << a.GetId() << " (" << r.left << "," << r.top << "," << r.right << "," << r.bottom
            << ") peak=" << (a.GetLinkedPeak() != nullptr ? a.GetLinkedPeakId() : -1);
        for (int k = 0; k < a.GetLabelCount(); ++k)
            out << " [" << S(a.GetLabel(k)->GetCategory().GetName()) << "="
                << S(a.GetLabel(k)->GetValueText()) << "]";
        byId[a.GetId()] = out.str();
    }
    std::string all = order + "\n";
    for (const auto& [id, line] : byId)
        all += line + "\n";
    return all;
}

class AnnotationUndoing : public AnnotationWorld
{
protected:
    // True undoes and false redoes a whole batch, so a test that wants to step over a run on its
    // own calls NUndoList::OpenBatch first.
    void Undo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }
    // Counts the undo stack only; entries waiting for redo are not included.
    int Entries() const { return gel->GetUndoList().GetUndoStack().GetCount(); }

    TestCommandHost commands;
    TestClickCmd command{"Edit Annotations"};
};
} // namespace

// Runs 60 random edits per seed, one batch each, then walks all the way back and all the way
// forward, comparing a snapshot at each step. The seeds are fixed and std::mt19937 is fully
// specified, so a failing seed can be run again.
TEST_F(AnnotationUndoing, RandomCommandRunsUndoToTheFirstStateAndRedoToTheLast)
{
    const char* categories[] = {"Comment", "Bookmark", "MS/MS"};
    std::vector<BaseSpot*> peaks = {AddPeak(QPoint(10, 10)), AddPeak(QPoint(30, 12)),
                                    AddPeak(QPoint(50, 40))};
    for (unsigned seed : {1u, 7u, 42u})
    {
        SCOPED_TRACE(seed);
        // The seeds share one fixture, so annotations and undo entries of the previous seed have
        // to go first. The three peaks stay and are reused.
        manager->GetContainer().DeleteAll();
        gel->GetUndoList().Clear();
        std::mt19937 random(seed);
        // Yields 0 to n - 1. n must not be 0, as the remainder would be undefined; this is why an
        // empty container is tested before picking from it.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        // A few annotations to start from, without undo.
        for (int i = 0; i < 4; ++i)
            (void)AnnotationAt(pick(60), pick(60))->SetLabel(NStr("Comment"), NStr("start"));
        // states[k] is the snapshot after k steps and states[0] the starting point, so 60 steps
        // leave 61 entries.
        std::vector<std::string> states{State(*manager)};
        for (int step = 0; step < 60; ++step)
        {
            NUndoList::OpenBatch();
            // Lives until the end of the loop body, so the snapshot pushed below is taken before
            // its destructor runs. Cases 7 and default record through other functions and leave it
            // unused.
            AnnotationsUndoCreator creator(&command);
            AnnotationContainer& container = manager->GetContainer();
            Annotation* a = container.GetCount() > 0 ? container[pick(container.GetCount())]
                                                     : nullptr;
            const char* category = categories[pick(3)];
            const std::string text = std::to_string(pick(1000));
            // With no annotation left only case 0 is possible, since the other cases work on a.
            const int op = a == nullptr ? 0 : pick(9);
            switch (op)
            {
            case 0:
            {
                Annotation* made = Annotation::Create(*manager, -1);
                // Recorded while still bare, before it gets a rectangle and a label, so that undo
                // takes the whole annotation away again.
                creator.Record(*made);
                made->SetRect(QRect(pick(60), pick(60), 60, 60));
                (void)made->SetLabel(NStr("Comment"), NStr(text.c_str()));
                break;
            }
            case 1:
                creator.Record(*a);
                (void)a->SetLabel(NStr(category), NStr(text.c_str()));
                break;
            case 2:
                creator.Record(*a);
                (void)a->AddLabelValue(NStr(category), NStr(text.c_str()));
                // The state between the two records is not in states. Undo of this step must
                // therefore go back to before the first record, past both added values.
                creator.Record(*a); // twice in one run
                (void)a->AddLabelValue(NStr(category), NStr("again"));
                break;
            case 3:
                creator.Record(*a);
                // The four sides are drawn independently, so left may exceed right and top may
                // exceed bottom.
                a->SetRect(QRect(pick(60), pick(60), pick(60), pick(60)));
                break;
            case 4:
                creator.Record(*a);
                // The same peak can be drawn again, for this annotation or for another one, so
                // relinking and sharing are covered too.
                a->LinkToPeak(peaks[std::size_t(pick(3))]);
                break;
            case 5:
                creator.Record(*a);
                a->LinkToPeak(nullptr);
                break;
            case 6:
                // Needs at least one label on a, because pick(0) is not allowed.
                creator.Record(*a);
                (void)a->DeleteLabel(a->GetLabel(pick(a->GetLabelCount())), true);
                break;
            case 7:
            {
                // Must come before the deletion, while a still has the contents to be recorded.
                RecordAnnotationsUndo(*gel, {a}, &command);
                container.DeleteAnnotations({a});
                break;
            }
            default:
                // Deleting a category can touch annotations all over the MS-Run, not just a, so
                // all of them are recorded.
                RecordUndoForGel(gel.Get(), &command, &AllAnnotationsUndo::Create);
                manager->DeleteCategory(NStr(category));
                break;
            }
            states.push_back(State(*manager));
        }
        // Stops at k = 1, where the comparison is with states[0]; k is unsigned, and k - 1 would
        // wrap round at 0.
        for (std::size_t k = states.size() - 1; k > 0; --k)
        {
            Undo(true);
            ASSERT_EQ(State(*manager), states[k - 1]) << "undo to " << k - 1;
            overlays.ExpectMirrors(*manager, panes);
        }
        // Starts from the state the undo loop ended in, states[0], so the first redo has to give
        // states[1].
        for (std::size_t k = 1; k < states.size(); ++k)
        {
            Undo(false);
            ASSERT_EQ(State(*manager), states[k]) << "redo to " << k;
            overlays.ExpectMirrors(*manager, panes);
        }
    }
}

TEST_F(AnnotationUndoing, Cases)
{
    BaseSpot* peak = AddPeak(QPoint(40, 40));

    // A created and labelled annotation goes on undo and comes back on redo.
    NUndoList::OpenBatch();
    // The identifier is kept because it still finds the annotation after undo and redo, when the
    // pointer made may no longer be valid.
    int madeId = 0;
    {
        // The braces end the creator's run before the entries are counted.
        AnnotationsUndoCreator creator(&command);
        Annotation* made = Annotation::Create(*manager, -1);
        madeId = made->GetId();
        creator.Record(*made);
        made->SetRect(QRect(3, 4, 5, 6));
        (void)made->SetLabel(NStr("Comment"), NStr("new"));
        made->LinkToPeak(peak);
        creator.Record(*made);
        (void)made->SetLabel(NStr("Bookmark"), NStr("b"));
    }
    EXPECT_EQ(Entries(), 1); // one entry per MS-Run and run
    // Both Record calls name the same annotation, yet the expected count is 2.
    EXPECT_EQ(gel->GetUndoList().GetLast()->GetObjectCount(), 2);
    const std::string made = State(*manager);
    Undo(true);
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
    Undo(false);
    EXPECT_EQ(State(*manager), made);
    // Redo must give back the old identifier, not a fresh one; the lookup by madeId further down
    // depends on it.
    EXPECT_EQ(manager->GetContainer()[0]->GetId(), madeId);

    // Landmark labels are neither recorded nor dropped; a landmark-only annotation stays.
    Annotation* landmark = AnnotationAt(20, 20);
    (void)landmark->SetLabel(NStr("Landmark"), NStr("1"));
    NUndoList::OpenBatch();
    {
        // The Landmark label is there before recording and the Comment label is added after it.
        // Undo must take away the second only, leaving one label.
        AnnotationsUndoCreator creator(&command);
        creator.Record(*landmark);
        (void)landmark->SetLabel(NStr("Comment"), NStr("c"));
    }
    Undo(true);
    ASSERT_EQ(landmark->GetLabelCount(), 1);
    EXPECT_EQ(S(landmark->GetLabel(0)->GetCategory().GetName()), "Landmark");

    // A linked annotation whose peak went is put back at its recorded rectangle.
    Annotation* linked = manager->GetContainer().Find(madeId);
    const QRect onPeak = linked->GetRect();
    NUndoList::OpenBatch();
    // Recorded while the link and the rectangle on the peak are still in place; the unlinking, the
    // move and the peak's deletion follow.
    RecordAnnotationsUndo(*gel, {linked}, &command);
    linked->LinkToPeak(nullptr);
    linked->SetRect(QRect(1, 1, 1, 1));
    NDynamicArray<BaseSpot*> gone;
    gone.Add(peak);
    gel->GetSpotsManager()->DeleteSpots(gone);
    Undo(true);
    EXPECT_EQ(linked->GetRect(), onPeak);
    // The link cannot be restored without its peak, so undo brings back the rectangle alone.
    EXPECT_EQ(linked->GetLinkedPeak(), nullptr);

    // Delete Category: the undo registers the definition again and brings the labels back.
    CategoryData& own = SharedCategoryData::FindOrCreate(NStr("Own"));
    // An unusual colour shows that undo restores the recorded definition and not merely a new one
    // of the same name.
    own.color = QColor(4, 5, 6);
    (void)AnnotationAt(7, 7)->SetLabel(NStr("Own"), NStr("x"));
    NUndoList::OpenBatch();
    RecordUndoForGel(gel.Get(), &command, &AllAnnotationsUndo::Create);
    EXPECT_EQ(S(gel->GetUndoList().GetLast()->GetObjectWord()), "annotations");
    manager->DeleteCategory(NStr("Own"));
    EXPECT_EQ(SharedCategoryData::Find(NStr("Own")), nullptr);
    Undo(true);
    // Looked up afresh, because the definition behind own was removed with the category.
    const CategoryData* back = SharedCategoryData::Find(NStr("Own"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->color, QColor(4, 5, 6));
    // The shared registry and the manager hold categories separately, so both are asked.
    ASSERT_NE(manager->FindCategory(NStr("Own")), nullptr);
}

// Two values under one category would be cut to one by an undo that kept a single value per
// category name. The second half checks that entries do not outlive the annotations they were
// recorded on.
TEST_F(AnnotationUndoing, TwoLabelsOfOneCategorySurviveAndAReloadDropsTheEntries)
{
    Annotation* a = AnnotationAt(5, 5);
    (void)a->AddLabelValue(NStr("Comment"), NStr("one"));
    (void)a->AddLabelValue(NStr("Comment"), NStr("two"));
    const std::string before = State(*manager);
    NUndoList::OpenBatch();
    {
        AnnotationsUndoCreator creator(&command);
        creator.Record(*a);
        (void)a->SetLabel(NStr("Comment"), NStr("three"));
        (void)a->SetLabel(NStr("Bookmark"), NStr("b"));
    }
    const std::string after = State(*manager);
    Undo(true);
    EXPECT_EQ(State(*manager), before);
    Undo(false);
    EXPECT_EQ(State(*manager), after);

    // Reloading the annotation part drops the entries recorded on the annotations it replaced.
    NUndoList::OpenBatch();
    RecordUndoForGel(gel.Get(), &command, &AllAnnotationsUndo::Create);
    // Makes sure there is something to drop; otherwise the check for 0 after loading would prove
    // nothing.
    ASSERT_GT(Entries(), 0);
    std::string text;
    manager->Save(text, 3);
    const GelAnnotationText& functions = *GelAnnotationText::Get();
    functions.clear(*manager);
    ASSERT_TRUE(functions.load(*manager, text, Gel::kDataVersion));
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(gel->GetUndoList().GetRedoStack().GetCount(), 0);
}

// Categories emptied by a run (first, middle, last, several) are made again on undo at their
// former places, in the manager and in every pane's overlays; redo empties them again.
TEST_F(AnnotationUndoing, EmptiedCategoriesComeBackInPlace)
{
    const std::vector<std::string> names = {"A", "B", "C", "D"};
    // With A and C emptied, the order A B C D Keep shrinks to B D Keep, and undo has to put A back
    // at 0 and C at 2.
    const std::vector<std::vector<std::string>> emptied = {
        {"A"}, {"B"}, {"D"}, {"A", "C"}, {"B", "C", "D"}, {"A", "B", "C", "D"}};
    auto order = [&] {
        std::vector<std::string> now;
        for (int i = 0; i < manager->GetCategoryCount(); ++i)
            now.push_back(S(manager->GetCategory(i)->GetName()));
        return now;
    };
    for (const std::vector<std::string>& gone : emptied)
    {
        SCOPED_TRACE(gone.front() + " .. " + gone.back());
        manager->GetContainer().DeleteAll();
        gel->GetUndoList().Clear();
        // Deleting the annotations must also have removed their categories, or the order expected
        // below would start with leftovers.
        ASSERT_EQ(manager->GetCategoryCount(), 0);
        Annotation* a = AnnotationAt(5, 5);
        for (const std::string& name : names)
            (void)a->SetLabel(NStr(name.c_str()), NStr("v"));
        (void)AnnotationAt(9, 9)->SetLabel(NStr("Keep"), NStr("k"));
        const std::vector<std::string> before = order();
        // Categories stand in the order of their first label. Keep comes last and is never
        // emptied, so even D has to be inserted before something and not just appended.
        ASSERT_EQ(before, (std::vector<std::string>{"A", "B", "C", "D", "Keep"}));
        NUndoList::OpenBatch();
        {
            AnnotationsUndoCreator creator(&command);
            creator.Record(*a);
            for (const std::string& name : gone)
                (void)a->DeleteLabel(a->FindLabel(NStr(name.c_str())), true);
        }
        const std::vector<std::string> after = order();
        ASSERT_EQ(after.size(), before.size() - gone.size());
        // The second round shows that an entry can still be undone after it has been redone.
        for (int round = 0; round < 2; ++round)
        {
            Undo(true);
            EXPECT_EQ(order(), before);
            overlays.ExpectMirrors(*manager, panes);
            Undo(false);
            EXPECT_EQ(order(), after);
            overlays.ExpectMirrors(*manager, panes);
        }
    }
}

/// State without its order line.
std::string Annotations(const std::string& state)
{
    // Cuts after the first line break, which State writes at the end of the order line.
    return state.substr(state.find('\n') + 1);
}

// One run recording hundreds of annotations (made, relabelled, moved, emptied) undoes and redoes
// them all, twice over.
TEST_F(AnnotationUndoing, ARunOfManyAnnotationsUndoesAndRedoesWhole)
{
    for (int i = 0; i < 150; ++i)
        (void)AnnotationAt(i % 60, i / 60)->SetLabel(NStr("Comment"), NStr(std::to_string(i).c_str()));
    const std::string before = State(*manager);
    NUndoList::OpenBatch();
    {
        AnnotationsUndoCreator creator(&command);
        // The pointers are collected before any edit, so that index i keeps meaning the same
        // annotation even if deleting an only label changes the container.
        std::vector<Annotation*> old;
        for (int i = 0; i < 150; ++i)
            old.push_back(manager->GetContainer()[i]);
        for (int i = 0; i < 150; ++i)
        {
            Annotation& a = *old[std::size_t(i)];
            creator.Record(a);
            // Splits the 150 old annotations into 50 relabelled, 50 moved and 50 stripped of their
            // only label.
            switch (i % 3)
            {
            case 0:
                (void)a.SetLabel(NStr("Bookmark"), NStr("b"));
                break;
            case 1:
                a.SetRect(QRect(i % 50, 2, 55, 9));
                break;
            default:
                (void)a.DeleteLabel(a.GetLabel(0), true);
                break;
            }
        }
        for (int i = 0; i < 200; ++i)
        {
            Annotation* made = Annotation::Create(*manager, -1);
            creator.Record(*made);
            made->SetRect(QRect(i % 40, 20, 45, 30));
            (void)made->SetLabel(NStr("Comment"), NStr(("n" + std::to_string(i)).c_str()));
        }
    }
    // 350 recorded annotations still make a single entry.
    EXPECT_EQ(Entries(), 1);
    const std::string after = State(*manager);
    ASSERT_NE(after, before);
    for (int round = 0; round < 2; ++round)
    {
        Undo(true);
        EXPECT_EQ(State(*manager), before);
        overlays.ExpectMirrors(*manager, panes);
        Undo(false);
        // Compared without the order line, whereas the undo above must restore the order too.
        EXPECT_EQ(Annotations(State(*manager)), Annotations(after));
    }
}
