// The annotation view, selection, link and deletion commands over real sheets of panes.
#include "AnnotationCommandWorld.h"

#include "annotation/LabelLink.h"
#include "display/SelectionBox.h"
#include "prefs/CategoryData.h"

#include "PlatformFixtures.h"
#include "RecordingOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using AnnotationViewCommands = AnnotationCommandWorld;
using AnnotationSelectionCommands = AnnotationCommandWorld;
using AnnotationLinkCommands = AnnotationCommandWorld;
using AnnotationDeleteCommands = AnnotationCommandWorld;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}
} // namespace

// "Hide All Annotations" with one pane selected hides every category in every pane; one undo
// shows them all again, and "Show All" brings back a category hidden by hand.
TEST_F(AnnotationViewCommands, HideAllHidesEveryPaneAndOneUndoRestores)
{
    MakeSheet(2);
    (void)Labelled(0, 10, 10, "Gene", "a");
    (void)Labelled(1, 10, 10, "Gene", "b");
    (void)Labelled(1, 12, 12, "Note", "c");
    SelectPanes({0});
    ASSERT_TRUE(IsShown(*panes[1], "Note"));

    EXPECT_TRUE(Run(40090));
    for (const auto& [pane, category] : std::vector<std::pair<int, const char*>>{
             {0, "Gene"}, {1, "Gene"}, {1, "Note"}})
        EXPECT_FALSE(IsShown(*panes[std::size_t(pane)], category)) << pane << category;
    Undo();
    for (const auto& [pane, category] : std::vector<std::pair<int, const char*>>{
             {0, "Gene"}, {1, "Gene"}, {1, "Note"}})
        EXPECT_TRUE(IsShown(*panes[std::size_t(pane)], category)) << pane << category;

    OverlayAnnotationManager::Of(*panes[1])->FindOverlayCategory(NStr("Note"))->SetState(7);
    EXPECT_TRUE(Run(40131));
    EXPECT_TRUE(IsShown(*panes[1], "Note"));
}

// The visibility list from a script: a name listed shown and then hidden ends shown (hidden
// names go first); interactively the unticked names are hidden in every pane; undo restores.
TEST_F(AnnotationViewCommands, SetCategoryVisibilityShownNameWinsAndUndoes)
{
    MakeSheet(2);
    (void)Labelled(0, 10, 10, "Gene", "a");
    (void)Labelled(1, 10, 10, "Note", "b");
    SelectPanes({0});
    EXPECT_TRUE(RunScript(40376, "<Set_Category_Visibility><Categories>"
                                 "<Category><Name>Gene</Name><State>1</State></Category>"
                                 "<Category><Name>Gene</Name><State>0</State></Category>"
                                 "<Category><Name>Note</Name><State>0</State></Category>"
                                 "</Categories></Set_Category_Visibility>"));
    EXPECT_TRUE(IsShown(*panes[0], "Gene"));
    EXPECT_FALSE(IsShown(*panes[1], "Note"));

    choices.uncheck = {"Gene"};
    EXPECT_TRUE(Run(40376));
    EXPECT_FALSE(IsShown(*panes[0], "Gene"));
    EXPECT_TRUE(IsShown(*panes[1], "Note"));
    Undo();
    EXPECT_TRUE(IsShown(*panes[0], "Gene"));
    EXPECT_FALSE(IsShown(*panes[1], "Note"));
}

// The match rule of "Select Labels by Content": plain texts are contained in a word ignoring
// case, expressions must cover a whole word; interactively and from a script alike.
TEST_F(AnnotationSelectionCommands, SelectLabelsByContentMatchesWordByWord)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool regex;
        std::vector<std::string> selected; // of the values below
    };
    const std::vector<std::string> values{"xAB y", "a b", "abc", "x ab"};
    const std::vector<Case> cases{
        {"PlainContainedIgnoringCase", "ab", false, {"xAB y", "abc", "x ab"}},
        {"RegexCoversAWord", "ab", true, {"x ab"}},
        {"RegexWithClass", "[ax]b*", true, {"a b", "x ab"}},
    };
    MakeSheet(1);
    std::vector<Annotation*> annotations;
    for (std::size_t i = 0; i < values.size(); ++i)
        annotations.push_back(Labelled(0, 10 + 5 * int(i), 10, "Gene", values[i].c_str()));
    (void)Labelled(0, 60, 60, "Note", "ab"); // not among the chosen categories
    SelectPanes({0});
    for (const Case& c : cases)
    {
        for (bool script : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (script ? " script" : " dialog"));
            choices.pick = {"Gene"};
            choices.pattern = c.pattern;
            choices.regex = c.regex;
            const bool ran =
                script ? RunScript(40121, std::string("<Select_Labels_by_Content><Categories>"
                                                      "<Category>Gene</Category></Categories>"
                                                      "<Regular_Expression><Pattern>") +
                                              c.pattern + "</Pattern><Is_Regex>" +
                                              (c.regex ? "1" : "0") +
                                              "</Is_Regex></Regular_Expression>"
                                              "</Select_Labels_by_Content>")
                       : Run(40121);
            EXPECT_TRUE(ran);
            std::vector<std::string> selected;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (IsLabelSelected(*panes[0], *annotations[i], "Gene"))
                    selected.push_back(values[i]);
            EXPECT_EQ(selected, c.selected);
            EXPECT_FALSE(IsSelected(*panes[0], *Manager(0).GetContainer()[4]));
        }
    }
    // An expression that does not compile changes nothing.
    choices.pattern = "(";
    choices.regex = true;
    EXPECT_FALSE(RunScript(40121, "<Select_Labels_by_Content><Categories><Category>Gene"
                                  "</Category></Categories><Regular_Expression><Pattern>("
                                  "</Pattern><Is_Regex>1</Is_Regex></Regular_Expression>"
                                  "</Select_Labels_by_Content>"));
    EXPECT_TRUE(IsLabelSelected(*panes[0], *annotations[3], "Gene"));
}

// More matching values than are walked side by side, carried by 1 to 4 annotations each: every
// user of a matching value is selected in both panes of the MS-Run, no other label.
TEST_F(AnnotationSelectionCommands, SelectLabelsByContentReachesEveryUserOfManyValues)
{
    MakeSheet(1, 2);
    struct Made
    {
        Annotation* annotation;
        bool matches;
    };
    std::vector<Made> made;
    for (int v = 0; v < 45; ++v)
    {
        const bool matches = v % 3 != 1;
        const std::string text = (matches ? "hit" : "miss") + std::to_string(v);
        for (int u = 0; u <= v % 4; ++u)
            made.push_back(
                {Labelled(0, 2 * int(made.size()), 10 + u, "Gene", text.c_str()), matches});
    }
    SelectPanes({0, 1});
    choices.pick = {"Gene"};
    choices.pattern = "HIT";
    choices.regex = false;
    EXPECT_TRUE(Run(40121));
    for (GelPane* pane : panes)
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(IsLabelSelected(*pane, *made[i].annotation, "Gene"), made[i].matches) << i;
}

// "Select Labels by Category" over two panes of which one shows the category: that pane's
// labels are selected, the other pane's former selection is cleared, and one undo gives back
// both selections.
TEST_F(AnnotationSelectionCommands, SelectLabelsByCategoryClearsTheOtherPane)
{
    MakeSheet(2);
    Annotation* gene = Labelled(0, 10, 10, "Gene", "a");
    Annotation* note = Labelled(1, 10, 10, "Note", "b");
    Select(*panes[1], *note);
    SelectPanes({0, 1});
    choices.pick = {"Gene"};
    EXPECT_TRUE(Run(40122));
    EXPECT_TRUE(IsLabelSelected(*panes[0], *gene, "Gene"));
    EXPECT_FALSE(IsSelected(*panes[1], *note));
    Undo();
    EXPECT_FALSE(IsLabelSelected(*panes[0], *gene, "Gene"));
    EXPECT_TRUE(IsSelected(*panes[1], *note));

    choices.pick.clear(); // cancelled: nothing changes
    EXPECT_FALSE(Run(40122));
    EXPECT_TRUE(IsSelected(*panes[1], *note));
}

// "Select Common Labels": only "Text" and "Number" categories are offered; with one pane a
// value carried by two annotations is selected and one carried by a single one is not; over
// two panes the values found in both are.
TEST_F(AnnotationSelectionCommands, SelectCommonLabelsOfOneAndOfTwoPanes)
{
    MakeSheet(2);
    Annotation* twiceA = Labelled(0, 10, 10, "Gene", "p53");
    Annotation* twiceB = Labelled(0, 20, 10, "Gene", "P53");
    Annotation* once = Labelled(0, 30, 10, "Gene", "myc");
    Annotation* other = Labelled(1, 30, 10, "Gene", "MYC");
    (void)Labelled(1, 40, 10, "Set", "Set");
    (void)Labelled(1, 50, 10, "Auto", "0");
    SharedCategoryData::Find(NStr("Set"))->SetNameAndType(NStr("Set"), CategoryDataBase::kSet);
    SharedCategoryData::Find(NStr("Auto"))
        ->SetNameAndType(NStr("Auto"), CategoryDataBase::kAutoNumbering);

    SelectPanes({0});
    choices.pick = {"Gene"};
    EXPECT_TRUE(Run(40146));
    EXPECT_TRUE(IsLabelSelected(*panes[0], *twiceA, "Gene"));
    EXPECT_TRUE(IsLabelSelected(*panes[0], *twiceB, "Gene"));
    EXPECT_FALSE(IsLabelSelected(*panes[0], *once, "Gene"));

    SelectPanes({0, 1});
    EXPECT_TRUE(Run(40146));
    for (const std::string& name : choices.offered)
        EXPECT_TRUE(name != "Set" && name != "Auto") << name;
    EXPECT_TRUE(IsLabelSelected(*panes[0], *once, "Gene"));
    EXPECT_TRUE(IsLabelSelected(*panes[1], *other, "Gene"));
    EXPECT_FALSE(IsLabelSelected(*panes[0], *twiceA, "Gene"));
}

// "Unselect All" runs without a selected pane and records one selection undo per pane;
// "Select All Annotations" selects the selected panes' annotations and one undo restores the
// former selection.
TEST_F(AnnotationSelectionCommands, UnselectAllAndSelectAllUndo)
{
    MakeSheet(2);
    Annotation* a = Labelled(0, 10, 10, "Gene", "a");
    Annotation* b = Labelled(0, 20, 10, "Gene", "b");
    Annotation* c = Labelled(1, 20, 10, "Gene", "c");
    Select(*panes[0], *a);
    Select(*panes[1], *c);
    SelectPanes({});
    const int before0 = PaneUndoCount(*panes[0]);
    const int before1 = PaneUndoCount(*panes[1]);
    EXPECT_TRUE(Run(5441));
    EXPECT_EQ(PaneUndoCount(*panes[0]), before0 + 1);
    EXPECT_EQ(PaneUndoCount(*panes[1]), before1 + 1);
    EXPECT_FALSE(IsSelected(*panes[0], *a));
    EXPECT_FALSE(IsSelected(*panes[1], *c));
    Undo();
    EXPECT_TRUE(IsSelected(*panes[0], *a));

    SelectPanes({0});
    EXPECT_TRUE(Run(40086));
    EXPECT_TRUE(IsSelected(*panes[0], *b));
    EXPECT_TRUE(IsLabelSelected(*panes[0], *b, "Gene"));
    EXPECT_TRUE(IsSelected(*panes[1], *c)); // not a selected pane: kept as it was
    Undo();
    EXPECT_TRUE(IsSelected(*panes[0], *a));
    EXPECT_FALSE(IsSelected(*panes[0], *b));
}

// "Region from Annotations": a selected point annotation at (100, 50) gives the box (90, 40) to
// (110, 60); a pane without selected annotations keeps its box; no undo is recorded.
TEST_F(AnnotationSelectionCommands, RegionFromAnnotationsGrowsAPointByTen)
{
    MakeSheet(2);
    Annotation* point = Labelled(0, 100, 50, "Gene", "a");
    Annotation* box = Annotation::CreateAt(Manager(0), QRect(120, 30, 130, 35), nullptr);
    (void)box->SetLabel(NStr("Gene"), NStr("b"));
    (void)Labelled(1, 20, 20, "Gene", "c");
    panes[1]->SetSelectionBox(QRect(5, 6, 15, 16), QPoint(5, 6));
    Select(*panes[0], *point);
    SelectPanes({0, 1});
    const int before = PaneUndoCount(*panes[0]);
    EXPECT_TRUE(Run(40993));
    EXPECT_EQ(panes[0]->GetSelectionBox().GetRect(), QRect(90, 40, 110, 60));
    EXPECT_EQ(panes[1]->GetSelectionBox().GetRect(), QRect(5, 6, 15, 16));
    EXPECT_EQ(PaneUndoCount(*panes[0]), before);

    Select(*panes[0], *box);
    EXPECT_TRUE(Run(40993));
    EXPECT_EQ(panes[0]->GetSelectionBox().GetRect(), QRect(90, 30, 130, 60));
}

// Linking: a box annotation fails and is counted in the warning; a point annotation onto a
// peak that carries one annotation of another category merges into it; two point annotations
// sharing a category on one peak are both linked; one undo restores every annotation.
TEST_F(AnnotationLinkCommands, LinkCountsFailuresMergesAndUndoes)
{
    MakeSheet(1);
    BaseSpot* peak = AddPeak(0, QPoint(50, 50));
    BaseSpot* shared = AddPeak(0, QPoint(80, 80));
    Annotation* onPeak = Labelled(0, 50, 50, "Gene", "g");
    onPeak->LinkToPeak(peak);
    Annotation* merged = Labelled(0, 51, 50, "Note", "n");
    Annotation* boxA = Annotation::CreateAt(Manager(0), QRect(10, 10, 14, 14), nullptr);
    (void)boxA->SetLabel(NStr("Gene"), NStr("box"));
    Annotation* first = Labelled(0, 80, 80, "Tag", "1");
    Annotation* second = Labelled(0, 81, 80, "Tag", "2");
    for (Annotation* a : {merged, boxA, first, second})
        Select(*panes[0], *a);
    SelectPanes({0});
    ASSERT_EQ(Manager(0).GetContainer().GetCount(), 5);

    EXPECT_TRUE(Run(40166));
    ASSERT_GE(boxes.Messages().size(), 2u);
    const auto& question = boxes.Messages()[0];
    EXPECT_EQ(question.title, "Link Annotations with Peaks");
    EXPECT_EQ(question.text, "Do you want to link the annotations located in a peak?");
    EXPECT_EQ(question.detail, "4 selected annotations in 1 MS-Runs.");
    const auto& warning = boxes.Messages().back();
    EXPECT_EQ(warning.title, "Link Annotations");
    EXPECT_EQ(warning.text, "Not possible to link annotations");
    EXPECT_EQ(warning.detail, "1 annotations from 1 MS-Runs could not be linked because they "
                              "are not inside a peak.");
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 4);
    EXPECT_NE(onPeak->FindLabel(NStr("Note")), nullptr);
    EXPECT_EQ(first->GetLinkedPeak(), shared);
    EXPECT_EQ(second->GetLinkedPeak(), shared);
    EXPECT_EQ(boxA->GetLinkedPeak(), nullptr);

    Undo();
    const AnnotationContainer& container = Manager(0).GetContainer();
    ASSERT_EQ(container.GetCount(), 5);
    int linked = 0;
    for (int i = 0; i < container.GetCount(); ++i)
        linked += container[i]->GetLinkedPeak() != nullptr ? 1 : 0;
    EXPECT_EQ(linked, 1);
    EXPECT_EQ(container[0]->FindLabel(NStr("Note")), nullptr);
}

// Declining the questions changes nothing and answers false; while a script runs neither
// question is asked; unlinking an annotation that is not linked leaves it and answers true.
TEST_F(AnnotationLinkCommands, QuestionsOnlyInteractiveAndUnlink)
{
    MakeSheet(1);
    BaseSpot* peak = AddPeak(0, QPoint(50, 50));
    Annotation* a = Labelled(0, 50, 50, "Gene", "g");
    Annotation* loose = Labelled(0, 20, 20, "Gene", "h");
    Select(*panes[0], *a);
    Select(*panes[0], *loose);
    SelectPanes({0});

    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(Run(40166));
    EXPECT_EQ(a->GetLinkedPeak(), nullptr);

    const std::size_t asked = boxes.Messages().size();
    EXPECT_TRUE(RunScript(40166, "<Link_Annotations_with_Peaks/>"));
    EXPECT_EQ(a->GetLinkedPeak(), peak);
    // The script's own question, then the warning about the loose one only.
    EXPECT_EQ(TitlesSince(asked), (std::vector<std::string>{"Run Script", "Link Annotations"}));

    EXPECT_TRUE(Run(40167));
    EXPECT_EQ(boxes.Messages().back().text, "Are you sure you want to unlink annotations?");
    EXPECT_EQ(boxes.Messages().back().detail,
              "2 selected annotations will be unlinked from its peak.");
    EXPECT_EQ(a->GetLinkedPeak(), nullptr);
    EXPECT_EQ(Std(loose->GetLabel(0)->GetValueText()), "h");
    Undo();
    EXPECT_EQ(a->GetLinkedPeak(), peak);
    const std::size_t before = boxes.Messages().size();
    EXPECT_TRUE(RunScript(40167, "<Unlink_Annotations_from_Peaks/>"));
    EXPECT_EQ(TitlesSince(before), std::vector<std::string>{"Run Script"});
    EXPECT_EQ(a->GetLinkedPeak(), nullptr);
}

// "Delete Labels": one of two labels goes and the annotation stays; an only label takes its
// annotation along; a category that forbids deleting labels is listed as ignored and keeps its
// labels; one undo restores.
TEST_F(AnnotationDeleteCommands, DeleteLabelsKeepsWhatIsNotSelectedOrAllowed)
{
    MakeSheet(1);
    Annotation* two = Labelled(0, 10, 10, "Gene", "a");
    (void)two->SetLabel(NStr("Note"), NStr("keep"));
    Annotation* only = Labelled(0, 20, 10, "Gene", "b");
    Annotation* locked = Labelled(0, 30, 10, "Locked", "c");
    CategoryData* definition = SharedCategoryData::Find(NStr("Locked"));
    definition->SetAttributes(definition->GetAttributes() & ~CategoryDataBase::kDeleteLabelsBit);
    Overlay(*panes[0], *two).FindLabelOfCategory(NStr("Gene"))->ChangeState(4);
    Select(*panes[0], *only);
    Select(*panes[0], *locked);
    SelectPanes({0});

    EXPECT_TRUE(Run(40084));
    const auto& question = boxes.Messages().back();
    EXPECT_EQ(question.text, "Are you sure you want to delete 2 labels?");
    EXPECT_NE(question.detail.find("'Locked'"), std::string::npos) << question.detail;
    EXPECT_NE(question.detail.find("(1 annotations)."), std::string::npos) << question.detail;
    const AnnotationContainer& container = Manager(0).GetContainer();
    ASSERT_EQ(container.GetCount(), 2);
    EXPECT_EQ(container[0]->GetLabelCount(), 1);
    EXPECT_EQ(Std(container[0]->GetLabel(0)->GetValueText()), "keep");
    EXPECT_EQ(Std(container[1]->GetLabel(0)->GetValueText()), "c");

    Undo();
    ASSERT_EQ(Manager(0).GetContainer().GetCount(), 3);
    EXPECT_EQ(Manager(0).GetContainer()[0]->GetLabelCount(), 2);

    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    Select(*panes[0], *Manager(0).GetContainer()[1]);
    EXPECT_FALSE(Run(40084));
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 3);
}

// "Delete Labels" that empties the first and a middle category and takes the last annotation
// (an only label): undo gives back the saved annotation text byte for byte and the categories
// at their places in the manager and in both panes' overlays; redo and a second undo do the
// same.
TEST_F(AnnotationDeleteCommands, UndoOfDeleteLabelsPutsEmptiedCategoriesBackInPlace)
{
    MakeSheet(1, 2);
    Annotation* first = Labelled(0, 10, 10, "Alpha", "x");
    (void)first->SetLabel(NStr("Gene"), NStr("a"));
    Annotation* middle = Labelled(0, 20, 10, "Note", "n");
    (void)middle->SetLabel(NStr("Zone"), NStr("z"));
    Annotation* last = Labelled(0, 40, 10, "Gene", "b");
    Overlay(*panes[0], *first).FindLabelOfCategory(NStr("Alpha"))->ChangeState(4);
    Overlay(*panes[0], *middle).FindLabelOfCategory(NStr("Note"))->ChangeState(4);
    Select(*panes[0], *last);
    SelectPanes({0});
    auto text = [&] {
        std::string saved;
        Manager(0).Save(saved, AnnotationManager::kSelectResults |
                                   AnnotationManager::kSelectOrdinary);
        return saved;
    };
    auto expectOverlaysInOrder = [&] {
        for (GelPane* pane : panes)
        {
            const OverlayAnnotationManager& overlays = *OverlayAnnotationManager::Of(*pane);
            ASSERT_EQ(overlays.GetCategoryCount(), Manager(0).GetCategoryCount());
            for (int i = 0; i < overlays.GetCategoryCount(); ++i)
                EXPECT_EQ(&overlays.GetCategory(i).GetCategory(), Manager(0).GetCategory(i)) << i;
        }
    };
    const std::string before = text();
    std::vector<std::string> order;
    for (int i = 0; i < Manager(0).GetCategoryCount(); ++i)
        order.push_back(Std(Manager(0).GetCategory(i)->GetName()));
    ASSERT_EQ(order, (std::vector<std::string>{"Alpha", "Gene", "Note", "Zone"}));

    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(Run(40084));
    const std::string after = text();
    ASSERT_EQ(Manager(0).GetCategoryCount(), 2);
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 2);
    expectOverlaysInOrder();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Undo();
        EXPECT_EQ(text(), before);
        std::vector<std::string> back;
        for (int i = 0; i < Manager(0).GetCategoryCount(); ++i)
            back.push_back(Std(Manager(0).GetCategory(i)->GetName()));
        EXPECT_EQ(back, order);
        expectOverlaysInOrder();
        Undo(false);
        EXPECT_EQ(text(), after);
        expectOverlaysInOrder();
    }
}

// Annotations deleted from the front, the middle (two in a row) and the end come back at their
// places on undo: the saved text is the one of before, and each pane's overlays follow.
TEST_F(AnnotationDeleteCommands, UndoOfDeleteAnnotationsPutsThemBackInPlace)
{
    MakeSheet(1, 2);
    std::vector<Annotation*> made;
    for (int i = 0; i < 7; ++i)
        made.push_back(Labelled(0, 10 + 5 * i, 10, "Gene", ("g" + std::to_string(i)).c_str()));
    for (const int i : {0, 2, 3, 6})
        Select(*panes[0], *made[std::size_t(i)]);
    SelectPanes({0});
    auto text = [&]
    {
        std::string saved;
        Manager(0).Save(saved,
                        AnnotationManager::kSelectResults | AnnotationManager::kSelectOrdinary);
        return saved;
    };
    auto expectOverlaysInOrder = [&]
    {
        const AnnotationContainer& container = Manager(0).GetContainer();
        for (GelPane* pane : panes)
        {
            const OverlayAnnotationContainer& overlays =
                *OverlayAnnotationManager::Of(*pane)->GetContainer();
            ASSERT_EQ(overlays.GetCount(), container.GetCount());
            for (int i = 0; i < container.GetCount(); ++i)
                EXPECT_EQ(&overlays.GetOverlay(i)->GetAnnotation(), container[i]) << i;
        }
    };
    const std::string before = text();

    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(Run(41047));
    const std::string after = text();
    ASSERT_EQ(Manager(0).GetContainer().GetCount(), 3);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Undo();
        EXPECT_EQ(text(), before);
        expectOverlaysInOrder();
        Undo(false);
        EXPECT_EQ(text(), after);
        expectOverlaysInOrder();
    }
}

// "Delete Annotations" counts landmarks in its question, which a script run asks too; "No"
// answers true with nothing changed; "Yes" deletes over both MS-Runs and one undo restores.
TEST_F(AnnotationDeleteCommands, DeleteAnnotationsAsksWithLandmarksAndUndoes)
{
    MakeSheet(2);
    Annotation* a = Labelled(0, 10, 10, "Gene", "a");
    Annotation* b = Labelled(0, 20, 10, "Gene", "b");
    (void)b->SetLabel(NStr("Landmark"), NStr("1"));
    Annotation* c = Labelled(1, 20, 10, "Note", "c");
    Annotation* kept = Labelled(1, 30, 10, "Note", "d");
    Select(*panes[0], *a);
    Select(*panes[0], *b);
    Select(*panes[1], *c);
    SelectPanes({0, 1});

    boxes.Answer(NTaskDialogPresenter::kFirstButton); // the script's own question
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_TRUE(RunScript(41047, "<Delete_Annotations/>"));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].title, "Delete Annotations");
    EXPECT_EQ(boxes.Messages()[1].text,
              "Are you sure you want to delete 3 annotations including 1 landmarks ?");
    EXPECT_EQ(boxes.Messages()[1].detail,
              "The selected annotations (including landmarks) on 2 MS-Runs will be deleted.");
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 2);

    EXPECT_TRUE(Run(41047));
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 0);
    ASSERT_EQ(Manager(1).GetContainer().GetCount(), 1);
    EXPECT_EQ(Manager(1).GetContainer()[0], kept);

    Undo();
    EXPECT_EQ(Manager(0).GetContainer().GetCount(), 2);
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), 2);
    EXPECT_NE(Manager(0).GetContainer()[0]->FindLabel(NStr("Gene")), nullptr);

    SelectPanes({0, 1});
    for (GelPane* pane : panes)
        OverlayAnnotationManager::Of(*pane)->UnselectAll();
    EXPECT_TRUE(Run(41047));
    EXPECT_EQ(boxes.Messages().back().text, "Nothing to delete");
    EXPECT_EQ(boxes.Messages().back().detail, "No annotations are selected.");
}

namespace
{
/// A sheet whose MS-Run has labels of a web link, file links inside and outside the
/// annotations folder, a program engine and an engine address, all selected.
class ShowLinkedData : public AnnotationCommandWorld
{
protected:
    ShowLinkedData()
    {
        std::filesystem::create_directories(folder / "Annotations");
        TempFolder::WriteBytes(folder / "Annotations/inside.txt", "in\n");
        TempFolder::WriteBytes(folder / "outside.txt", "out\n");
        annotationsFolder.Set(NFilePath::Empty(), NStr((folder / "Annotations").c_str()));
        InstallAnnotationModel(&annotationsFolder);
        ForgetApprovedEngines();
        MakeSheet(1);
        CategoryData& program = FindOrCreateSharedCategory(NStr("Peptide"));
        program.externalEngine = engine.Path().c_str();
        program.engineFromSettings = true;
        CategoryData& address = FindOrCreateSharedCategory(NStr("Protein"));
        address.externalEngine = "www.engine.example/find?q=";
        address.engineFromSettings = true;
        for (Annotation* a : {Labelled(0, 10, 10, "Web", "see http://example.org/a"),
                              Labelled(0, 20, 10, "Files", "file:inside.txt"),
                              Labelled(0, 30, 10, "Files", "file:../outside.txt"),
                              Labelled(0, 40, 10, "Peptide", "a b; rm -rf ~"),
                              Labelled(0, 50, 10, "Protein", "P1 x")})
            Select(*panes[0], *a);
        SelectPanes({0});
    }
    ~ShowLinkedData() override
    {
        ForgetApprovedEngines();
        InstallAnnotationModel(nullptr);
    }

    /// What reached the desktop and the program, sorted, and the boxes' main texts.
    void ExpectOpened()
    {
        std::vector<std::string> targets = opener.targets;
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(targets, (std::vector<std::string>{
                               std::filesystem::canonical(folder / "Annotations/inside.txt"),
                               "http://example.org/a",
                               "http://www.engine.example/find?q=P1%20x"}));
        opener.targets.clear();
        std::vector<std::string> invalid;
        for (const auto& box : boxes.Messages())
            if (box.text == "Invalid link")
                invalid.push_back(box.detail);
        EXPECT_EQ(invalid,
                  std::vector<std::string>{"The label 'file:../outside.txt' is not a valid link."});
    }

    NFilePath annotationsFolder;
    RecordingOpener opener;
    StandInProgram engine{folder / "engine", 0};
};
} // namespace

// Each selected value opens only in its safe form: web links, files inside the annotations
// folder, the program engine with the label as one argument after consent, the engine address
// with the label encoded; the file outside is refused as an invalid link. A script does the
// same, and the MS-Run gets an empty undo record.
TEST_F(ShowLinkedData, OpensOnlyTheSafeFormsInteractivelyAndFromAScript)
{
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // the engine's consent
    const int records = runs[0]->GetUndoList().GetUndoStack().GetCount();
    EXPECT_TRUE(Run(7111));
    ExpectOpened();
    EXPECT_EQ(runs[0]->GetUndoList().GetUndoStack().GetCount(), records + 1);

    NPopUpDialogManager::Get().ClearAnswers();
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    const std::size_t shown = boxes.Messages().size();
    EXPECT_TRUE(RunScript(7111, "<Show_Linked_Data/>"));
    std::vector<std::string> titles;
    for (std::size_t i = shown; i < boxes.Messages().size(); ++i)
        titles.push_back(boxes.Messages()[i].title);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Open link"), 1) << titles.size();
    std::vector<std::string> targets = opener.targets;
    EXPECT_EQ(targets.size(), 3u);
    EXPECT_EQ(engine.ReadLines(), (std::vector<std::string>{"a b; rm -rf ~", "a b; rm -rf ~"}));
}
