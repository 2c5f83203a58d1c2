/*
 * Exercises the annotation model against a fixture that supplies an MS-Run (gel), its annotation
 * manager, several panes and a record of what their overlays hold. A label ties an annotation to a
 * value in a category, and annotations given the same text share one value, so the tests follow
 * label, value and user counts while labels are set, replaced and deleted. Others cover
 * identifiers, links to peaks, geometry queries, copying into a second MS-Run and the lifetime of
 * objects. After structural changes ExpectMirrors compares the overlays of the panes with the
 * manager.
 */
#include "AnnotationWorld.h"

#include "base/QRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using AnnotationModel = AnnotationWorld;
} // namespace

TEST_F(AnnotationModel, SameTextInAnotherCaseTouchesNothing)
{
    // Covers the early way out of SetLabel: text that differs only in case or outer blanks must
    // give back the existing label without a notification or a modified flag.
    Annotation* a = AnnotationAt(10, 10);
    AnnotationLabel* label = a->SetLabel(NStr("Comment"), NStr("Alpha"));
    ASSERT_NE(label, nullptr);
    AnnotationCategory* comment = manager->FindCategory(NStr("comment"));
    ASSERT_NE(comment, nullptr);
    // The counter is attached and the flag cleared only after the first SetLabel, because creating
    // the label may notify and mark the MS-Run by itself.
    NotifyCounter notified(comment->GetNotifier());
    gel->ClearModified(Gel::kPartAnnotations);

    EXPECT_EQ(a->SetLabel(NStr("COMMENT"), NStr("ALPHA")), label);
    // Blanks around the same text give the same value after trimming: still the same label.
    EXPECT_EQ(a->SetLabel(NStr("Comment"), NStr("  alpha ")), label);
    // The first spelling wins: the value still reads "Alpha" after "ALPHA" and "  alpha " were
    // set.
    EXPECT_EQ(Std(label->GetValueText()), "Alpha");
    EXPECT_EQ(notified.count, 0);
    EXPECT_FALSE(gel->AreAnnotationsModified());
}

TEST_F(AnnotationModel, SettingALabelInAFoundCategoryGivesWhatSettingItByNameGives)
{
    // Steps on one annotation each way: the category's name, or the category found already.
    const std::vector<std::vector<const char*>> cases = {
        {"Alpha", "ALPHA", "  alpha "},
        {"old", "new", "old"},
        {"x", "", "y"},
    };
    (void)manager->FindOrCreateCategory(NStr("Comment"));
    // This reference is used through all steps, so the category must not go when its values do. A
    // built-in one such as Comment stays even when it is emptied.
    AnnotationCategory& comment = *manager->FindCategory(NStr("Comment"));
    // Without a label only the count is given, so a step that yields null, as the empty text may,
    // can still be compared.
    const auto state = [](const Annotation& a, const AnnotationLabel* label) {
        std::string text = std::to_string(a.GetLabelCount());
        if (label != nullptr)
            text += " " + Std(label->GetCategory().GetName()) + "=" + Std(label->GetValueText()) +
                    " " + std::to_string(label->GetValue().GetUserCount());
        return text;
    };
    int x = 10;
    for (const std::vector<const char*>& steps : cases)
    {
        Annotation* byName = AnnotationAt(x, 10);
        Annotation* found = AnnotationAt(x, 30);
        x += 10;
        for (const char* step : steps)
        {
            SCOPED_TRACE(step);
            // Both annotations work in the same category. When byName moves from "old" to "new",
            // found still uses "old" for a moment, so the states are read only after both have
            // taken the step.
            AnnotationLabel* a = byName->SetLabel(NStr("COMMENT"), NStr(step));
            AnnotationLabel* b = found->SetLabel(comment, NStr(step));
            EXPECT_EQ(a == nullptr, b == nullptr);
            EXPECT_EQ(state(*byName, a), state(*found, b));
            // The two annotations hold different label objects, so the comparison is whether each
            // returned label is the one a lookup by name finds, not whether the labels are equal.
            EXPECT_EQ(byName->FindLabel(NStr("Comment")) == a, found->FindLabel(NStr("Comment")) == b);
        }
    }
    overlays.ExpectMirrors(*manager, panes);
}

TEST_F(AnnotationModel, NewTextReplacesTheValueAndTheUnusedOldValueGoes)
{
    Annotation* a = AnnotationAt(10, 10);
    Annotation* b = AnnotationAt(20, 20);
    AnnotationLabel* label = a->SetLabel(NStr("Comment"), NStr("old"));
    (void)b->SetLabel(NStr("Comment"), NStr("shared"));
    AnnotationCategory& comment = *manager->FindCategory(NStr("Comment"));
    ASSERT_EQ(comment.GetValueCount(), 2);

    // The label object survives and changes over to the value "shared" that b already uses. "old"
    // loses its last user and is removed, so the value count drops from 2 to 1 and "shared" has 2
    // users.
    EXPECT_EQ(a->SetLabel(NStr("Comment"), NStr("shared")), label);
    EXPECT_EQ(a->GetLabelCount(), 1);
    EXPECT_EQ(comment.GetValueCount(), 1);
    EXPECT_EQ(comment.FindValue(NStr("old")), nullptr);
    EXPECT_EQ(comment.FindValue(NStr("SHARED"))->GetUserCount(), 2);
    overlays.ExpectMirrors(*manager, panes);
}

TEST_F(AnnotationModel, IdentifiersComeFromTheMSRunUnlessGiven)
{
    ASSERT_EQ(gel->GetAnnotationIdentifierCounter(), 0);
    // An identifier of -1 asks for the next number of the MS-Run, while a given one is taken as it
    // is and leaves the counter alone. The calls with -1, 40 and -1 therefore give 1, 40 and 2.
    Annotation* first = Annotation::Create(*manager, -1);
    EXPECT_EQ(first->GetId(), 1);
    Annotation* given = Annotation::Create(*manager, 40);
    EXPECT_EQ(given->GetId(), 40);
    EXPECT_EQ(gel->GetAnnotationIdentifierCounter(), 1);
    EXPECT_EQ(Annotation::Create(*manager, -1)->GetId(), 2);
    EXPECT_EQ(manager->GetContainer().Find(40), given);
    EXPECT_EQ(manager->GetContainer().Find(7), nullptr);

    // An identifier given twice finds the later annotation, and the earlier once that goes.
    Annotation* again = Annotation::Create(*manager, 40);
    Annotation* third = Annotation::Create(*manager, 40);
    EXPECT_EQ(manager->GetContainer().Find(40), third);
    manager->GetContainer().DeleteAnnotations({third});
    EXPECT_EQ(manager->GetContainer().Find(40), again);
    // Removing the oldest holder of 40 must not disturb the lookup, which already points to a
    // later one. Only when the last holder goes does 40 find nothing.
    manager->GetContainer().DeleteAnnotations({given});
    EXPECT_EQ(manager->GetContainer().Find(40), again);
    manager->GetContainer().DeleteAnnotations({again});
    EXPECT_EQ(manager->GetContainer().Find(40), nullptr);
}

TEST_F(AnnotationModel, RemovalsReindexTheOverlaysOfEveryPane)
{
    Annotation* a = AnnotationAt(1, 1);
    Annotation* b = AnnotationAt(2, 2);
    Annotation* c = AnnotationAt(3, 3);
    for (Annotation* x : {a, b, c})
        (void)x->SetLabel(NStr("Comment"), NStr("text"));
    (void)b->SetLabel(NStr("Bookmark"), NStr("b"));
    overlays.ExpectMirrors(*manager, panes);

    // A plain delete also takes the annotation out of its container, so c moves from index 2 to 1
    // and the overlays have to follow.
    delete b;
    EXPECT_EQ(c->GetIndex(), 1);
    EXPECT_EQ(manager->GetContainer()[1], c);
    overlays.ExpectMirrors(*manager, panes);

    // Many at once, in one pass: every second of 9 more.
    std::vector<Annotation*> made;
    for (int i = 0; i < 9; ++i)
    {
        made.push_back(AnnotationAt(10 + i, 10));
        (void)made.back()->SetLabel(NStr("Comment"), NStr(std::to_string(i % 3).c_str()));
    }
    // Takes made[0], [2], [4], [6] and [8], then a, which stands before them in the container, so
    // the list is not in container order. Of 11 annotations 5 remain: c, made[1], made[3], made[5]
    // and made[7].
    std::vector<Annotation*> doomed;
    for (std::size_t i = 0; i < made.size(); i += 2)
        doomed.push_back(made[i]);
    doomed.push_back(a);
    // Read before the deletion, since a may not be dereferenced afterwards.
    const int goneId = a->GetId();
    manager->GetContainer().DeleteAnnotations(doomed);
    ASSERT_EQ(manager->GetContainer().GetCount(), 5);
    EXPECT_EQ(manager->GetContainer()[0], c);
    EXPECT_EQ(manager->GetContainer()[4], made[7]);
    EXPECT_EQ(manager->GetContainer().Find(made[1]->GetId()), made[1]);
    EXPECT_EQ(manager->GetContainer().Find(goneId), nullptr);
    overlays.ExpectMirrors(*manager, panes);

    // A label's removal re-indexes the later labels of its annotation in every pane.
    (void)c->SetLabel(NStr("Bookmark"), NStr("x"));
    (void)c->SetLabel(NStr("MS/MS"), NStr("3"));
    // c still has its Comment and MS/MS labels, so the call answers false and c stays, although
    // the second argument allows its deletion.
    EXPECT_FALSE(c->DeleteLabel(c->FindLabel(NStr("Bookmark")), true));
    overlays.ExpectMirrors(*manager, panes);
}

TEST_F(AnnotationModel, DeletingTheLastLabelDeletesTheAnnotationOnlyWhenAsked)
{
    Annotation* kept = AnnotationAt(1, 1);
    (void)kept->SetLabel(NStr("Comment"), NStr("x"));
    // The result tells that the last label went, whether or not the annotation goes with it. The
    // second argument alone decides that.
    EXPECT_TRUE(kept->DeleteLabel(kept->GetLabel(0), false));
    EXPECT_EQ(manager->GetContainer().GetCount(), 1);
    // The Comment category kept itself (built-ins keep their emptied categories).
    EXPECT_NE(manager->FindCategory(NStr("Comment")), nullptr);

    (void)kept->SetLabel(NStr("Scratch"), NStr("y"));
    // This call deletes the annotation, so kept must not be used after it.
    EXPECT_TRUE(kept->DeleteLabel(kept->GetLabel(0), true));
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
    // A category found by name goes with its last value, its definition with its last category.
    EXPECT_EQ(manager->FindCategory(NStr("Scratch")), nullptr);
    EXPECT_EQ(SharedCategoryData::Find(NStr("Scratch")), nullptr);
    overlays.ExpectMirrors(*manager, panes);
}

TEST_F(AnnotationModel, PeakLinksStaggerLabelsAndBreakOnMoves)
{
    BaseSpot* peak = AddPeak(QPoint(50, 60));
    // Each further annotation on one peak is shifted by 5 more in both directions, so that the
    // labels do not cover each other: 4, 9, 14 across and 8, 13, 18 down.
    const QPoint expected[] = {{4, 8}, {9, 13}, {14, 18}};
    std::vector<Annotation*> linked;
    for (const QPoint& offset : expected)
    {
        // With a peak given, the rectangle passed in does not count: the annotation takes the
        // peak's position, here (50, 60), as a single pixel.
        linked.push_back(Annotation::CreateAt(*manager, QRect(0, 0, 0, 0), peak));
        EXPECT_EQ(linked.back()->GetRect(), QRect(50, 60, 50, 60));
        for (GelPane* pane : panes)
            EXPECT_EQ(overlays.Of(pane).offsets[linked.back()], offset);
    }
    EXPECT_EQ(peak->GetLinkedAnnotations(), linked);

    // Setting the rectangle it already has keeps the link. A move by one column breaks it, and the
    // peak then lists two annotations instead of three.
    linked[0]->SetRect(QRect(50, 60, 50, 60));
    EXPECT_EQ(linked[0]->GetLinkedPeak(), peak);
    linked[0]->SetRect(QRect(51, 60, 51, 60));
    EXPECT_EQ(linked[0]->GetLinkedPeak(), nullptr);
    EXPECT_EQ(linked[0]->GetLinkedPeakId(), -1);
    EXPECT_EQ(peak->GetLinkedAnnotations().size(), 2u);

    // Deleting the peak unlinks the annotations that remain.
    NDynamicArray<BaseSpot*> gone;
    gone.Add(peak);
    gel->GetSpotsManager()->RemoveSpots(gone);
    EXPECT_EQ(linked[1]->GetLinkedPeak(), nullptr);
    EXPECT_EQ(linked[2]->GetLinkedPeak(), nullptr);
}

TEST_F(AnnotationModel, LinkAnnotationsToPeaksMergesOrLinks)
{
    struct LinkCase
    {
        const char* name;
        std::vector<const char*> incoming;  // categories of the new annotation
        std::vector<const char*> resident;  // categories of the peak's only annotation
        bool merged;
    };
    const LinkCase cases[] = {
        {"DisjointCategoriesMerge", {"Comment", "Bookmark"}, {"Organ"}, true},
        {"SharedCategoryLinksBoth", {"Bookmark"}, {"Bookmark", "Organ"}, false},
    };
    int x = 100;
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        x += 100;
        BaseSpot* peak = AddPeak(QPoint(x, 40));
        Annotation* resident = Annotation::CreateAt(*manager, QRect(), peak);
        for (const char* category : c.resident)
            (void)resident->SetLabel(NStr(category), NStr("r"));
        // Stands one column beside the peak's position and must still be matched to it.
        Annotation* incoming = AnnotationAt(x + 1, 40);
        for (const char* category : c.incoming)
            (void)incoming->SetLabel(NStr(category), NStr("i"));
        const int count = manager->GetContainer().GetCount();

        // The result counts the annotations that could not be linked, and a merged one counts as
        // done. After a merge resident holds the labels of both, 1 + 2 = 3 in the first case, and
        // incoming is gone, so that branch must not touch it.
        EXPECT_EQ(LinkAnnotationsToPeaks({incoming}), 0);
        if (c.merged)
        {
            EXPECT_EQ(manager->GetContainer().GetCount(), count - 1);
            EXPECT_EQ(resident->GetLabelCount(), int(c.resident.size() + c.incoming.size()));
            EXPECT_EQ(Std(resident->FindLabel(NStr("Bookmark"))->GetValueText()), "i");
            EXPECT_EQ(peak->GetLinkedAnnotations().size(), 1u);
        }
        else
        {
            EXPECT_EQ(manager->GetContainer().GetCount(), count);
            // Both annotations have a Bookmark label, so neither absorbs the other and the peak
            // carries the two side by side.
            EXPECT_EQ(incoming->GetLinkedPeak(), peak);
            EXPECT_EQ(peak->GetLinkedAnnotations().size(), 2u);
        }
        overlays.ExpectMirrors(*manager, panes);
    }

    // Not a single pixel, or no peak there: not linked.
    Annotation* wide = Annotation::CreateAt(*manager, QRect(200, 40, 202, 40), nullptr);
    Annotation* nowhere = AnnotationAt(5000, 5000);
    // wide begins on the first case's peak at (200, 40) and is refused only because it spans three
    // columns. nowhere has no peak near it, which makes two failures.
    EXPECT_EQ(LinkAnnotationsToPeaks({wide, nowhere}), 2);

    // The peak's only annotation linked again stays, even without labels.
    BaseSpot* peak = AddPeak(QPoint(900, 900));
    Annotation* alone = Annotation::CreateAt(*manager, QRect(), peak);
    // Here the annotation to link is also the one already on the peak. Having no labels, it shares
    // no category with itself, yet it must not be merged into itself and deleted.
    EXPECT_EQ(LinkAnnotationsToPeaks({alone}), 0);
    EXPECT_EQ(manager->GetContainer().Find(alone->GetId()), alone);
    EXPECT_EQ(alone->GetLinkedPeak(), peak);
}

TEST_F(AnnotationModel, GeometryQueries)
{
    Annotation* landmark = Annotation::CreateAt(*manager, QRect(10, 40, 10, 40), nullptr);
    (void)landmark->SetLabel(NStr("Landmark"), NStr("L1"));
    EXPECT_TRUE(landmark->IsLandmark());
    // A landmark takes the column of the point asked about and keeps its own row: (200, 5) gives
    // column 200 and row 40. The plain annotation below ignores the point.
    EXPECT_EQ(landmark->GetEffectiveRect(QPoint(200, 5)), QRect(200, 40, 200, 40));
    Annotation* plain = Annotation::CreateAt(*manager, QRect(30, 50, 34, 52), nullptr);
    EXPECT_EQ(plain->GetEffectiveRect(QPoint(200, 5)), QRect(30, 50, 34, 52));
    // A null label is accepted and answers false without changing anything, so the landmark label
    // is still there for the next call.
    EXPECT_FALSE(landmark->DeleteLabel(nullptr, false));
    EXPECT_TRUE(landmark->DeleteLabel(landmark->GetLabel(0), false));
    EXPECT_FALSE(landmark->IsLandmark());

    struct RegionCase
    {
        const char* name;
        QRect rect;
        int kind;
        bool touches;
    };
    // Kind 2 looks at rows only, kind 4 at columns only, and 0 asks for an overlap in both. Edges
    // count as inside, so a shared corner at (200, 200) touches. For rows it is not enough to
    // cross the region: 99 to 300 covers 100 to 200 completely and still fails.
    const QRect region(100, 100, 200, 200);
    const RegionCase regions[] = {
        {"RowsIgnoreColumns", {5000, 150, 5001, 151}, 2, true},
        {"RowsTopOutside", {150, 99, 150, 300}, 2, false},
        {"ColumnsIgnoreRows", {150, -9000, 150, -9000}, 4, true},
        {"ColumnsLeftOutside", {201, 150, 201, 150}, 4, false},
        {"OverlapAtACorner", {200, 200, 300, 300}, 0, true},
        {"NoOverlap", {201, 150, 300, 160}, 0, false},
    };
    for (const RegionCase& c : regions)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectTouchesRegion(c.rect, region, c.kind), c.touches);
    }

    AnnotationContainer& container = manager->GetContainer();
    Annotation* near = AnnotationAt(103, 104);  // squared distance 25
    Annotation* same = AnnotationAt(97, 96);    // 25 as well, nearer the end
    // The limit is compared as a square, so 6 admits 25 because it is below 36, and of two equally
    // near annotations the later one wins.
    EXPECT_EQ(container.FindNear(QPoint(100, 100), 6), same);
    EXPECT_EQ(container.FindNear(QPoint(100, 100), 5), nullptr);  // strictly below 25
    delete same;
    EXPECT_EQ(container.FindNear(QPoint(100, 100), 6), near);
    EXPECT_EQ(container.FindAtRect(QRect(30, 50, 34, 52)), plain);
    std::vector<Annotation*> containing{near};
    // The vector goes in holding near and comes out holding only plain, so the call replaces the
    // contents. (34, 52) is the last column and row of plain and still lies inside.
    container.CollectContaining(QPoint(34, 52), containing);
    EXPECT_EQ(containing, std::vector<Annotation*>{plain});
}

TEST_F(AnnotationModel, CollectValuesAndAnnotationsTakesEachOnceFromTheEnd)
{
    Annotation* a = AnnotationAt(1, 1);
    Annotation* b = AnnotationAt(2, 2);
    AnnotationLabel* a1 = a->SetLabel(NStr("Comment"), NStr("x"));
    AnnotationLabel* a2 = a->SetLabel(NStr("Bookmark"), NStr("y"));
    AnnotationLabel* b1 = b->SetLabel(NStr("Comment"), NStr("x"));
    std::vector<CategoryLabel*> values;
    std::vector<Annotation*> annotations;
    // Walked from the end, b1 gives its value and b, then a2 gives its value and a. a1 adds
    // nothing, since it shares the value of b1 and a is already in.
    CollectValuesAndAnnotations({a1, a2, b1}, &values, &annotations);
    EXPECT_EQ(values, (std::vector<CategoryLabel*>{&b1->GetValue(), &a2->GetValue()}));
    EXPECT_EQ(annotations, (std::vector<Annotation*>{b, a}));
    // A null pointer leaves out the values. annotations still holds the previous result, which
    // must not lead to doubles.
    CollectValuesAndAnnotations({a1, b1}, nullptr, &annotations);
    EXPECT_EQ(annotations, (std::vector<Annotation*>{b, a}));
}

TEST_F(AnnotationModel, CopyIntoAnotherMSRunCarriesTheLabels)
{
    Annotation* a = AnnotationAt(1, 1);
    (void)a->SetLabel(NStr("Comment"), NStr("x"));
    (void)a->SetLabel(NStr("MS/MS"), NStr("12"));
    Ptr<Gel> other;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr("/tmp/spx-annotation-copy.ims")), other);
    Annotation* copy = a->CopyInto(*other->GetAnnotationManager());
    EXPECT_EQ(copy->GetId(), 1);
    ASSERT_EQ(copy->GetLabelCount(), 2);
    // MS/MS was set second and comes first in the copy, so code should find a copied label by its
    // category rather than by the index it had.
    EXPECT_EQ(Std(copy->GetLabel(0)->GetCategory().GetName()), "MS/MS");
    EXPECT_EQ(copy->GetLabel(0)->GetValue().GetNumber(), 12.0);
    EXPECT_EQ(Std(copy->FindLabel(NStr("comment"))->GetValueText()), "x");
    // The position is not carried over: the copy has an empty rectangle instead of (1, 1, 1, 1),
    // and a caller that wants it placed has to set one.
    EXPECT_EQ(copy->GetRect(), QRect(0, 0, -1, -1));
}

TEST_F(AnnotationModel, ObservingPointersClearWhenTheAnnotationGoes)
{
    Annotation* a = AnnotationAt(1, 1);
    // The pointer only observes, so it does not keep a alive. It is the one way to ask about a
    // after the deletion below, when the raw pointer dangles.
    Listener::Ptr<Annotation> watch(a);
    (void)a->SetLabel(NStr("Comment"), NStr("x"));
    // The value's destruction deletes its labels and the annotation left without any.
    delete &a->GetLabel(0)->GetValue();
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
}
