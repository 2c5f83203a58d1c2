/*
 * Drops classes and MS-Runs onto items of the workspace tree and checks the resulting class tree,
 * the entries and the messages. Items are named by their labels from the project down; Find turns
 * such a path into an item, and Drop carries out the drag. Questions are answered from a queue, so
 * an answer has to be queued before the drop that needs it. Tests that run several cases rebuild
 * the workspace for each one.
 */
#include "DropWorld.h"

#include "project/NClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Labels = std::vector<std::string>;

// Lists direct children in tree order. The length is passed explicitly, so the copy does not
// depend on a terminator.
std::vector<std::string> ClassNames(NClass* parent)
{
    std::vector<std::string> out;
    for (NClass* child : parent->GetChildren())
        out.emplace_back(child->GetName().GetText(), std::size_t(child->GetName().GetLength()));
    return out;
}

// Lists the file names of the class's own MS-Runs in entry order, which is what the drop positions
// are checked against.
std::vector<std::string> EntryNames(NClass* cls)
{
    std::vector<std::string> out;
    for (const auto& entry : cls->GetGels())
    {
        NString name;
        entry->GetLeaf()->GetFileName(name);
        out.emplace_back(name.GetText(), std::size_t(name.GetLength()));
    }
    return out;
}

const Labels kClasses = {"Alpha", "M", "Class"};
const Labels kG = {"Alpha", "M", "Class", "G"};
const Labels kC1 = {"Alpha", "M", "Class", "G", "C1"};
const Labels kC2 = {"Alpha", "M", "Class", "G", "C2"};

/// The class tree of Alpha's M with an empty top-level class "Empty" after G.
class ClassDrops : public DropWorld
{
protected:
    // The base set-up comes first, because the window's tree is used here. The class is added
    // straight to the data, so the view has to be rebuilt before Find can reach its item.
    void SetUp() override
    {
        DropWorld::SetUp();
        empty = fixture.alpha.root->GetRootData()->GetClassRoot().CreateChild(
            NStr("Empty"), NStr(""), Tree<NClass>::kLast, false);
        ASSERT_NE(empty, nullptr);
        window->GetView().Rebuild();
    }

    // Belongs to the class tree of M and is set anew by each SetUp, so it changes when a case
    // rebuilds the workspace.
    NClass* empty = nullptr;
};
} // namespace

TEST_F(ClassDrops, AClassMovesAfterAClassOfMSRunsOrAsAnsweredInsideAnEmptyOne)
{
    struct Case
    {
        const char* name;
        Labels target;
        int answer; // 0: no question expected
        std::vector<std::string> top;
        std::vector<std::string> underG;
        std::vector<std::string> underEmpty;
    };
    // C2 holds MS-Runs, so C1 dropped on it goes after it without a question: C1, C2 becomes C2,
    // C1. Empty could take C1 in or stand before it, so there the first button puts C1 inside and
    // the second puts it after Empty at the top level.
    const Case cases[] = {
        {"AfterAClassOfMSRunsUnasked", kC2, 0, {"G", "Empty"}, {"C2", "C1"}, {}},
        {"Inside", {"Alpha", "M", "Class", "Empty"}, NTaskDialogPresenter::kFirstButton,
         {"G", "Empty"}, {"C2"}, {"C1"}},
        {"After", {"Alpha", "M", "Class", "Empty"}, NTaskDialogPresenter::kFirstButton + 1,
         {"G", "Empty", "C1"}, {"C2"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The drop of the case before has changed the tree, so each case starts from a new
        // workspace. TearDown runs while the old one still exists; the new one is then built in
        // the same place, so the member stays usable, and SetUp shows it. The calls stay paired
        // with those that the test framework makes around the body.
        TearDown();
        fixture.~WorkspaceTreeFixture();
        new (&fixture) WorkspaceTreeFixture;
        SetUp();
        // The recorder keeps the messages of earlier cases, so only the increase is checked.
        const std::size_t asked = boxes.Messages().size();
        if (c.answer != 0)
            boxes.Answer(c.answer);
        QTreeItemArray made;
        NString message;
        ASSERT_TRUE(Drop(Find(c.target), {kC1}, 0, made, message)) << message.GetText();
        ASSERT_EQ(made.GetCount(), 1);
        ASSERT_NE(made[0], nullptr);
        // Compares pointers: the same class object has moved, it was not copied.
        EXPECT_EQ(static_cast<QClassItem*>(made[0])->GetClass(), fixture.alpha.c1);
        NClass& root = fixture.alpha.root->GetRootData()->GetClassRoot();
        EXPECT_EQ(ClassNames(&root), c.top);
        EXPECT_EQ(ClassNames(fixture.alpha.group), c.underG);
        EXPECT_EQ(ClassNames(empty), c.underEmpty);
        EXPECT_EQ(EntryNames(fixture.alpha.c1), (std::vector<std::string>{"Aa1", "Aa2"}));
        ASSERT_EQ(boxes.Messages().size(), asked + (c.answer != 0 ? 1 : 0));
        if (c.answer == 0)
            continue;
        const MessageRecorder::Message& q = boxes.Messages().back();
        EXPECT_EQ(q.title, "Move Class");
        EXPECT_EQ(q.text, "Where do you want to move 'C1'?");
        EXPECT_EQ(q.detail, "You can move the class 'C1' inside or after the class 'Empty'.");
        EXPECT_EQ(q.buttons, (std::vector<std::string>{"Inside 'Empty'", "After 'Empty'"}));
        EXPECT_TRUE(q.defaultIsFirst);
        EXPECT_TRUE(q.allowCancel);
        EXPECT_EQ(q.checkBox, NTaskDialogPresenter::kApplyToAll);
    }
}

TEST_F(ClassDrops, ARefusedClassMoveLeavesTheClassWhereItWas)
{
    struct Case
    {
        const char* name;
        const char* clash; // made in Empty, or below C1 when it starts with '>'
        int answer;
        std::string message;
        std::vector<Labels> dragged;
    };
    // Cancel ends the drop: C2, dragged after C1, is not asked about.
    const Case cases[] = {
        {"ChildOfTheTargetNamedLikeTheClass", "c1", NTaskDialogPresenter::kFirstButton,
         "The Class 'C1' already exists.", {kC1}},
        {"ChildOfTheClassNamedLikeTheTarget", ">EMPTY", NTaskDialogPresenter::kFirstButton,
         "The Class 'C1' already exists.", {kC1}},
        {"Cancelled", "", NTaskDialogPresenter::kClosed, "", {kC1, kC2}},
    };
    // In the first two cases the user answers "inside" but a name clashes, with case ignored: a
    // child "c1" in Empty, or a child "EMPTY" below C1 itself.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        fixture.~WorkspaceTreeFixture();
        new (&fixture) WorkspaceTreeFixture;
        SetUp();
        std::string clash = c.clash;
        if (!clash.empty())
        {
            // The marker picks the parent and is then cut off: ">EMPTY" makes a class "EMPTY" in
            // C1, "c1" makes one in Empty.
            NClass* in = clash[0] == '>' ? fixture.alpha.c1 : empty;
            if (clash[0] == '>')
                clash = clash.substr(1);
            ASSERT_NE(in->CreateChild(NStr(clash.c_str()), NStr(""), Tree<NClass>::kLast, false),
                      nullptr);
            window->GetView().Rebuild();
        }
        boxes.Answer(c.answer);
        QTreeItemArray made;
        NString message;
        const std::size_t asked = boxes.Messages().size();
        EXPECT_FALSE(Drop(Find({"Alpha", "M", "Class", "Empty"}), c.dragged, 0, made, message));
        EXPECT_EQ(message.GetText(), c.message);
        // One question in each case, also in the cancelled one, where two classes were dragged.
        EXPECT_EQ(boxes.Messages().size(), asked + 1);
        // The result has a place for each dragged item, null where nothing was moved, even for C2,
        // which was never reached.
        ASSERT_EQ(made.GetCount(), int(c.dragged.size()));
        EXPECT_EQ(made[0], nullptr);
        // The class keeps its place, its entries and its item.
        EXPECT_EQ(fixture.alpha.c1->GetParent(), fixture.alpha.group);
        EXPECT_EQ(ClassNames(fixture.alpha.group), (std::vector<std::string>{"C1", "C2"}));
        EXPECT_EQ(EntryNames(fixture.alpha.c1), (std::vector<std::string>{"Aa1", "Aa2"}));
        EXPECT_NE(Find(kC1), nullptr);
    }
}

// A refused item does not undo the ones before it: Drop returns false, yet Ab1 stays in C1 and has
// its item at made[0].
TEST_F(ClassDrops, MSRunsOfAnotherRootAreRefusedWithTheComparabilityMessage)
{
    QTreeItemArray made;
    NString message;
    EXPECT_FALSE(Drop(Find(kC1), {{"Alpha", "M", "Match", "S2", "Ab1"}, {"Beta", "M", "Match", "S2", "Bb1"}},
                      0, made, message));
    // C1 now holds MS-Runs of S1 and S2: both are listed.
    EXPECT_EQ(Str(message),
              "MS-Runs from 'Bb1' can not be compared with MS-Runs coming from: -S1\n -S2\n");
    ASSERT_EQ(made.GetCount(), 2);
    EXPECT_NE(made[0], nullptr);
    EXPECT_EQ(made[1], nullptr);
    EXPECT_EQ(EntryNames(fixture.alpha.c1), (std::vector<std::string>{"Aa1", "Aa2", "Ab1"}));
    // The check called directly, with a single source root in C2: the message then names it in
    // quotes instead of as a list.
    EXPECT_FALSE(CheckRunsComparable(fixture.beta.s1, message, fixture.alpha.c2));
    EXPECT_EQ(Str(message), "MS-Runs from 'S1' can not be compared with MS-Runs coming from 'S2'.");
    EXPECT_TRUE(CheckRunsComparable(fixture.alpha.s1, message, fixture.alpha.c2));
    // The message still held the refusal from the call before, so this shows that success empties
    // it.
    EXPECT_TRUE(message.IsEmpty());
}

TEST_F(ClassDrops, MSRunsOnTheClassItemGoIntoOneNewClassInReverseOrder)
{
    // One name is queued for three MS-Runs; that none is left at the end shows the question came
    // up just once.
    dialogs.names.push_back({"New", "", false, false});
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(Drop(Find(kClasses),
                     {{"Alpha", "M", "Match", "S1", "Aa1"}, {"Alpha", "M", "Match", "S1", "Aa2"},
                      {"Alpha", "M", "Match", "S2", "Ab1"}},
                     0, made, message))
        << message.GetText();
    NClass& root = fixture.alpha.root->GetRootData()->GetClassRoot();
    EXPECT_EQ(ClassNames(&root), (std::vector<std::string>{"G", "Empty", "New"}));
    // Dropped as Aa1, Aa2, Ab1, they end up as if each had been put in front of the one before.
    EXPECT_EQ(EntryNames(root.GetChildren().back()),
              (std::vector<std::string>{"Ab1", "Aa2", "Aa1"}));
    EXPECT_EQ(dialogs.names.size(), 0u);
}

TEST_F(ClassDrops, ClassMSRunsDroppedOnTheirClassGoFirstAndOnAnEntryJustAfterIt)
{
    QTreeItemArray made;
    NString message;
    // Aa2 is already in C1, so the drop only changes its place, from second to first, and adds no
    // second entry.
    ASSERT_TRUE(Drop(Find(kC1), {{"Alpha", "M", "Class", "G", "C1", "Aa2"}}, 0, made, message));
    EXPECT_EQ(EntryNames(fixture.alpha.c1), (std::vector<std::string>{"Aa2", "Aa1"}));
    // Onto the entry Aa2 (now first): a class MS-Run of C2 moves in just after it.
    made.SetCount(0);
    ASSERT_TRUE(Drop(Find({"Alpha", "M", "Class", "G", "C1", "Aa2"}),
                     {{"Alpha", "M", "Class", "G", "C2", "Ab2"}}, 0, made, message))
        << message.GetText();
    EXPECT_EQ(EntryNames(fixture.alpha.c1), (std::vector<std::string>{"Aa2", "Ab2", "Aa1"}));
    // C2 held Ab1 and Ab2 and has lost Ab2: a class MS-Run is moved between classes, not copied.
    EXPECT_EQ(EntryNames(fixture.alpha.c2), std::vector<std::string>{"Ab1"});
}
