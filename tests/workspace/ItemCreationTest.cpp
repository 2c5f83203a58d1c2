/*
 * Checks how match sets, DIGE sets and classes are named, created, edited and referenced through
 * the tree items and their menu handlers. A test fills the project with SampleTree, then calls
 * ShowProject where it needs tree items, so nodes added straight to the model come before that
 * call. ScriptedWorkspaceDialogs supplies the user's entries and counts as cancelled once they run
 * out, while MessageRecorder keeps the warnings. The checks then compare model, tree labels and
 * folders, since a command has to change them together.
 */
#include "ItemTreeFixture.h"
#include "MessageRecorder.h"
#include "ScriptedWorkspaceDialogs.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "workspace/LinkItems.h"
#include "workspace/WorkspaceItems.h"
#include "workspace/WorkspaceMenus.h"
#include "workspace/WorkspaceQuestions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// One name to check. An empty message means that the text of the refusal is not compared, only its
// title, kind and detail.
struct NameCase
{
    const char* name;
    bool isClass;
    const char* typed;
    const char* stored; // null: refused
    const char* message;
};
class NameChecks : public ItemTreeTest, public ::testing::WithParamInterface<NameCase>
{
};

// Lists the direct children only, in order. For the sample classes that is G, C2, because C1 lies
// below G.
std::vector<std::string> ClassNames(NClass& cls)
{
    std::vector<std::string> out;
    for (NClass* child : cls.GetChildren())
        out.push_back(Str(child->GetName()));
    return out;
}
} // namespace

// Match sets "A", "S", "D", "B"; classes "G", "C1", "C2" in A and "Z" in B.
TEST_P(NameChecks, RefuseWhatCannotNameAFolderOrIsTaken)
{
    const NameCase& c = GetParam();
    SampleTree t(p);
    // The second root has a class of its own, which shows that class names are unique across the
    // project and not just within one match set.
    NPopulation* other = p.AddRoot("B");
    (void)other->GetRootData()->GetClassRoot().CreateChild(NStr("Z"), NStr(""), Tree<NClass>::kLast,
                                                           false);
    MessageRecorder messages;
    // The check works on this string in place: "  New  " comes back as "New".
    NString name(NStr(c.typed));
    const bool ok = c.isClass ? CheckClassName(name, NStr("Title"), p.project.get())
                              : CheckMatchSetName(name, NStr("Title"), p.project.get());
    // The stored name doubles as the expected verdict, null standing for a refusal.
    EXPECT_EQ(ok, c.stored != nullptr);
    if (ok)
    {
        EXPECT_EQ(Str(name), c.stored);
        EXPECT_TRUE(messages.Messages().empty());
        return;
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Title");
    EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].detail, "Please choose another name.");
    if (c.message[0] != '\0')
    {
        EXPECT_EQ(messages.Messages()[0].text, c.message);
    }
}

// The name field becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. In "a\001b" the octal escape ends after three digits, so the b stays a letter of
// its own; a hex escape would swallow it.
INSTANTIATE_TEST_SUITE_P(
    Names, NameChecks,
    ::testing::Values(
        NameCase{"MatchSetDotDot", false, "..", nullptr, ""},
        NameCase{"MatchSetControl", false, "a\001b", nullptr, ""},
        NameCase{"MatchSetBlanks", false, "   ", nullptr, ""},
        NameCase{"MatchSetSlash", false, "a/b", nullptr, ""},
        NameCase{"MatchSetTakenOtherCase", false, "s", nullptr, "The MatchSet 's' already exists."},
        NameCase{"MatchSetTrimmed", false, "  New  ", "New", ""},
        NameCase{"ClassDotDot", true, "..", nullptr, ""},
        NameCase{"ClassControl", true, "x\ty", nullptr, ""},
        NameCase{"ClassBlanks", true, "  ", nullptr, ""},
        NameCase{"ClassTakenInTree", true, "c1", nullptr, "The class 'c1' already exists."},
        NameCase{"ClassTakenInOtherMatchSet", true, "z", nullptr, "The class 'z' already exists."},
        NameCase{"ClassNew", true, " K ", "K", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemTreeTest, BlankOnlyNamesComeBackEmpty)
{
    SampleTree t(p);
    for (const bool isClass : {false, true})
    {
        SCOPED_TRACE(isClass ? "class" : "match set");
        // A new recorder for each pass, so that the count of one message holds for the class as
        // well as for the match set.
        MessageRecorder messages;
        NString name(NStr(" \t  "));
        const bool ok = isClass ? CheckClassName(name, NStr("Title"), p.project.get())
                                : CheckMatchSetName(name, NStr("Title"), p.project.get());
        EXPECT_FALSE(ok);
        // The name is trimmed even though it is refused, so the caller gets back an empty string
        // and not the blanks.
        EXPECT_EQ(Str(name), "");
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, isClass ? "The class name cannot be empty."
                                                       : "The MatchSet name cannot be empty.");
    }
}

// The first name is taken: the warning, then the dialog again with the values entered.
TEST_F(ItemTreeTest, SubMatchSetGoesUnderTheMatchItemAfterTheNameCheck)
{
    SampleTree t(p);
    QProjectItem* project = ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    // The fields are name, comment, series flag and normalize flag. "d" clashes with D because
    // case is ignored; "  T " and " new " are stored without their blanks.
    dialogs.names = {{"d", "", false, false}, {"  T ", " new ", true, true}};
    auto* rootItem = dynamic_cast<QMatchSetItem*>(tree->GetFirstChild(project));

    MatchSetMenuHandler(nullptr, rootItem, TreeCommand::kCreate);

    // Two equal entries show that the refusal led back to the same dialog and did not end the
    // command.
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Create MatchSet|MatchSet|options",
                                                       "Create MatchSet|MatchSet|options"}));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "The MatchSet 'd' already exists.");
    NPopulation* made = t.root->GetChildren().back();
    EXPECT_EQ(Str(made->GetName()), "T");
    EXPECT_EQ(Str(made->GetComment()), "new");
    EXPECT_TRUE(made->IsSeries());
    EXPECT_TRUE(made->GetNormalizeFlag());
    QTreeItem* item = TreeItemOf(made->GetView());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetParentItem(), TreeItemOf(t.root->GetView())); // the "Match" item
    // The folder of a sub-match set lies inside its parent's folder and is made by the command,
    // without a save.
    EXPECT_TRUE(std::filesystem::is_directory(p.MatchSetFolder() + "/A/T"));
    EXPECT_EQ(item->GetMenu(), &GetTreeMenu(TreeMenu::SubMatchSet));
}

TEST_F(ItemTreeTest, RootMatchSetFromTheProjectMenuAndCancelMakesNothing)
{
    SampleTree t(p);
    QProjectItem* project = ShowProject();
    ScriptedWorkspaceDialogs dialogs;
    // No name is scripted yet, so the dialog answers as cancelled and the container keeps its one
    // root.
    ProjectMenuHandler(nullptr, project, TreeCommand::kCreate); // cancelled
    EXPECT_EQ(p.project->GetContainer().GetCount(), 1);

    dialogs.names = {{"R", "", false, false}};
    ProjectMenuHandler(nullptr, project, TreeCommand::kCreate);
    ASSERT_EQ(p.project->GetContainer().GetCount(), 2);
    NPopulation* made = p.project->GetContainer().GetAt(1);
    EXPECT_EQ(Str(made->GetName()), "R");
    // Walks to the last item below the project, which is where a new root match set has to appear.
    QTreeItem* last = tree->GetFirstChild(project);
    while (tree->GetNextSibling(last) != nullptr)
        last = tree->GetNextSibling(last);
    // The view leads to the item below the match set's own one, so its parent is compared.
    EXPECT_EQ(TreeItemOf(made->GetView())->GetParentItem(), last);
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/R/R.mda"));
}

TEST_F(ItemTreeTest, DigeSetTakesAUniqueName)
{
    SampleTree t(p);
    ShowProject();
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    // The root already has the name A, so the first set becomes A_1. That is then taken too, and
    // the second becomes A_2. No question is asked.
    QMatchSetItem* first = sub->CreateDige(NStr("A"), Tree<NPopulation>::kLast);
    QMatchSetItem* second = sub->CreateDige(NStr("A"), Tree<NPopulation>::kLast);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Label(first), "A_1");
    EXPECT_EQ(Label(second), "A_2");
    EXPECT_TRUE(first->GetNode()->IsDige());
}

TEST_F(ItemTreeTest, ClassesMadeByNameReuseADirectChildAndRefuseOthers)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    NClassRoot& classes = t.root->GetRootData()->GetClassRoot();
    QTreeItem* classTree = TreeItemOf(classes.GetView());

    // "g" matches the direct child G without regard to case, and its existing item is returned in
    // place of a new class.
    EXPECT_EQ(CreateClassNamed(classTree, &classes, NStr("g"), NStr("")),
              TreeItemOf(t.group->GetView()));
    // C1 exists below G and is not a direct child, so it cannot be reused here, and a second class
    // of that name is refused.
    EXPECT_EQ(CreateClassNamed(classTree, &classes, NStr("c1"), NStr("")), nullptr);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Add Class");
    EXPECT_EQ(messages.Messages()[0].text, "The class 'c1' already exists.");
    QClassItem* made = CreateClassNamed(classTree, &classes, NStr("N"), NStr("n"));
    ASSERT_NE(made, nullptr);
    // Only N was added: reusing G and refusing c1 left the list as it was.
    EXPECT_EQ(ClassNames(classes), (std::vector<std::string>{"G", "C2", "N"}));
    EXPECT_EQ(made->GetParentItem(), classTree);
}

TEST_F(ItemTreeTest, SubClassFromTheClassMenu)
{
    SampleTree t(p);
    ShowProject();
    ScriptedWorkspaceDialogs dialogs;
    dialogs.names = {{"K", "kc", false, false}};
    QTreeItem* group = TreeItemOf(t.group->GetView());
    ClassMenuHandler(nullptr, group, TreeCommand::kCreate);
    // Unlike the dialog for match sets, this one is shown without the options part.
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Create Class|Class"}));
    EXPECT_EQ(ClassNames(*t.group), (std::vector<std::string>{"C1", "K"}));
    EXPECT_EQ(TreeItemOf(t.group->GetChildren().back()->GetView())->GetParentItem(), group);
}

// New name, then the same MS-Runs again, then a listed name in another letter case.
TEST_F(ItemTreeTest, AddInClassCreatesOnceAndListsWhatIsIncluded)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    // One choice for each of the three commands below.
    dialogs.chosen = {"New", "New", "new"};
    QTreeItem* s1 = TreeItemOf(t.s1->GetView());
    QTreeItem* r1 = TreeItemOf(t.r1->GetView());
    // Both runs are selected, and the command handles the selection, not just the run it was
    // called on.
    s1->SetSelected(nullptr, true);
    r1->SetSelected(nullptr, true);
    NClassRoot& classes = t.root->GetRootData()->GetClassRoot();

    MatchSetRunMenuHandler(nullptr, s1, TreeCommand::kClass);
    ASSERT_EQ(ClassNames(classes), (std::vector<std::string>{"G", "C2", "New"}));
    // Top-level classes are offered before nested ones: G and C2 first, then C1, which lies below
    // G.
    EXPECT_EQ(dialogs.shown[0], "Add MS-Runs in Class|Class:|G,C2,C1,");
    NClass* made = classes.GetChildren().back();
    ASSERT_EQ(made->GetGels().size(), 2u);
    EXPECT_EQ(made->GetGels()[0]->GetLeaf(), t.s1);
    EXPECT_EQ(made->GetGels()[1]->GetLeaf(), t.r1);
    EXPECT_NE(TreeItemOf(made->GetGels()[1]->GetView()), nullptr);
    EXPECT_TRUE(messages.Messages().empty());

    // Round 0 chooses "New" and round 1 "new". Both find the class made above, so it stays at
    // three classes and two runs, and each round adds one message: 1, then 2.
    for (int round = 0; round < 2; ++round)
    {
        MatchSetRunMenuHandler(nullptr, r1, TreeCommand::kClass);
        EXPECT_EQ(ClassNames(classes).size(), 3u);
        EXPECT_EQ(made->GetGels().size(), 2u);
        ASSERT_EQ(messages.Messages().size(), std::size_t(round + 1));
        EXPECT_EQ(messages.Messages().back().text,
                  "The following MS-Runs are already included in Class:\n   - s1\n   - r1\n");
    }
}

TEST_F(ItemTreeTest, AddInClassRefusesAnInvalidNewName)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    dialogs.chosen = {".."}; // refused, then the chooser is cancelled
    QTreeItem* s1 = TreeItemOf(t.s1->GetView());
    s1->SetSelected(nullptr, true);
    MatchSetRunMenuHandler(nullptr, s1, TreeCommand::kClass);
    // Shown twice: once for "..", and once more after the refusal, when no choice is left.
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(ClassNames(t.root->GetRootData()->GetClassRoot()),
              (std::vector<std::string>{"G", "C2"}));
}

TEST_F(ItemTreeTest, MatchSetPropertiesRenameCheckedUnlessOnlyTheCaseChanges)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));

    // The name D is taken, so S keeps its name, but the comment is still applied and the call
    // still answers true.
    dialogs.names = {{"D", "taken", true, true}};
    EXPECT_TRUE(sub->EditProperties());
    EXPECT_EQ(Str(t.sub->GetName()), "S");
    EXPECT_EQ(Str(t.sub->GetComment()), "taken");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "MatchSet Properties");

    // "s" differs from S only in case. The only match set it could clash with is itself, so it is
    // accepted and the message count stays at one.
    dialogs.names = {{"s", "lower", false, true}};
    EXPECT_TRUE(sub->EditProperties());
    EXPECT_EQ(Str(t.sub->GetName()), "s");
    EXPECT_EQ(Label(sub), "s");
    EXPECT_FALSE(t.sub->IsSeries());
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(p.MatchSetFolder() + "/A/s"));
}

TEST_F(ItemTreeTest, ClassPropertiesKeepClassNamesUnique)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    auto* group = dynamic_cast<QClassItem*>(TreeItemOf(t.group->GetView()));
    // A descendant's name, then another class's, then cancel.
    dialogs.names = {{"c1", "", false, false}, {"C2", "", false, false}};
    // Both names are refused and the third dialog is cancelled, so the answer is false and G keeps
    // its name. A match set with a taken name, by contrast, answers true.
    EXPECT_FALSE(group->EditProperties());
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Error);
    // A descendant's name and another class's name are refused with different wording, "Class" and
    // "class", so the two texts must not be merged.
    EXPECT_EQ(messages.Messages()[0].text, "The Class 'c1' already exists.");
    EXPECT_EQ(messages.Messages()[1].text, "The class 'C2' already exists.");
    EXPECT_EQ(Str(t.group->GetName()), "G");

    dialogs.names = {{"H", "renamed", false, false}};
    EXPECT_TRUE(group->EditProperties());
    EXPECT_EQ(Str(t.group->GetName()), "H");
    EXPECT_EQ(Label(group), "H");
    EXPECT_EQ(Str(t.group->GetComment()), "renamed");
}

TEST_F(ItemTreeTest, ReferenceQuestionOnlyWithReferences)
{
    SampleTree t(p);
    // F holds one run that belongs to no class. It is added before ShowProject so that it gets a
    // tree item.
    NPopulation* free = t.root->CreateChild(NStr("F"), NPopulation::kNode, NStr(""), false,
                                            Tree<NPopulation>::kLast);
    (void)p.AddLeaf(free, "f1");
    ShowProject();
    MessageRecorder messages;
    auto* freeItem = dynamic_cast<QMatchSetItem*>(TreeItemOf(free->GetView()));
    // Nothing refers to F, so the removal is confirmed without a question.
    EXPECT_TRUE(freeItem->ConfirmRemove(NStr("MatchSet"), NStr("Class"), true));
    EXPECT_TRUE(messages.Messages().empty());

    auto* sub = dynamic_cast<QMatchSetItem*>(TreeItemOf(t.sub->GetView()));
    // This answer serves the next question only and refuses it. The question after that is
    // answered with a confirmation.
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(sub->ConfirmRemove(NStr("MatchSet"), NStr("Class"), true));
    // Refusing must leave the class entries as they were.
    EXPECT_EQ(t.c2->GetGels().size(), 1u);
    EXPECT_TRUE(sub->ConfirmRemove(NStr("MatchSet"), NStr("Class"), true));
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].title, "Remove MatchSet");
    EXPECT_EQ(messages.Messages()[0].text,
              "Do you really want to remove this MatchSet and its dependencies?");
    EXPECT_EQ(messages.Messages()[0].detail, "This MatchSet is referenced by a Class.");
    EXPECT_NE(messages.Messages()[0].checkBox, 0); // "Apply to all"
    // Confirming takes the runs of S out of the classes by itself: C2 loses its only entry, and C1
    // goes from three to two.
    EXPECT_TRUE(t.c2->GetGels().empty());
    EXPECT_EQ(t.c1->GetGels().size(), 2u); // d1 and r2 stay
}

// "Properties..." of an MS-Run, from its match set or from a class, renames its files.
TEST_F(ItemTreeTest, RunPropertiesRenameTheMSRun)
{
    SampleTree t(p);
    ShowProject();
    MessageRecorder messages;
    ScriptedWorkspaceDialogs dialogs;
    dialogs.names = {{"renamed", "", false, false}};
    // The command starts from the entry in class C1, yet it must reach the run itself: the label
    // in the match set, the label in the class and the image file change together.
    QTreeItem* entry = TreeItemOf(t.c1->GetGels()[0]->GetView());

    ClassRunMenuHandler(nullptr, entry, TreeCommand::kProperties);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"run properties"}));
    EXPECT_EQ(Label(TreeItemOf(t.s1->GetView())), "renamed");
    EXPECT_EQ(Label(entry), "renamed");
    EXPECT_TRUE(std::filesystem::exists(p.RawImages() + "/renamed.ims"));
    EXPECT_FALSE(std::filesystem::exists(p.RawImages() + "/s1.ims"));
}

// "Set As Reference" of a DIGE MS-Run makes its leaf the DIGE set's reference without moving
// the channels; the reference's image follows, and choosing the reference again changes nothing.
TEST_F(ItemTreeTest, SetAsReferenceChoosesTheDigeReferenceInPlace)
{
    SampleTree t(p);
    // Set before ShowProject, so that the item gets the image for a detected run when it is made.
    t.d2->SetDetected(true);
    ShowProject();
    QTreeItem* d1 = TreeItemOf(t.d1->GetView());
    QTreeItem* d2 = TreeItemOf(t.d2->GetView());
    ASSERT_NE(d2, nullptr);
    ASSERT_EQ(t.dige->GetReference(), t.d1);
    EXPECT_EQ(Image(d1), 8);  // the reference, not detected
    EXPECT_EQ(Image(d2), 23); // detected
    // Clears the flags, so that the check below sees only what the command itself modified.
    t.root->ClearModifiedDeep();

    MatchSetRunMenuHandler(nullptr, d2, TreeCommand::kSetReference);
    EXPECT_EQ(t.dige->GetReference(), t.d2);
    EXPECT_EQ(t.dige->GetChild(0), t.d1) << "the channels keep their order";
    EXPECT_EQ(Label(tree->GetFirstChild(TreeItemOf(t.dige->GetView()))), "d1");
    // d1 gives up the reference image and goes from 8 to 0. d2 is detected as well as reference
    // and goes from 23 to 24.
    EXPECT_EQ(Image(d1), 0);
    EXPECT_EQ(Image(d2), 24);
    EXPECT_TRUE(t.dige->GetOwnModified());

    // Cleared once more, as the flag left by the first call would hide whether the second one
    // changes anything.
    t.root->ClearModifiedDeep();
    MatchSetRunMenuHandler(nullptr, d2, TreeCommand::kSetReference);
    EXPECT_FALSE(t.dige->GetOwnModified());
}
