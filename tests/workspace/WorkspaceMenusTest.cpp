/*
 * Checks the context menus of the workspace tree from three sides: what the shared menus contain,
 * which menu a tree item gets, and what the handlers do with the selected items. The tests without
 * a fixture read the menus alone. Those on ItemTreeTest build a sample project, show it in the
 * tree and only then ask the items or call the handlers. Menus are recognised by address, so the
 * tests depend on GetTreeMenu handing out the same object for the same value.
 */
#include "workspace/WorkspaceMenus.h"

#include "ItemTreeFixture.h"
#include "TestOutput.h"
#include "base/NStr.h"
#include "project/NClass.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Entries come out in menu order, a separator as "-" and the rest as number, blank and text. Tabs
// stay as they are, so item 2 reads "2 Remove\tDel" in the expected strings.
std::string MenuLines(const Menu& menu)
{
    std::string out;
    for (const MenuItem* item : menu.GetItems())
    {
        if (item->GetKind() == MenuItem::Kind::Separator)
            out += "-\n";
        else
            out += std::to_string(item->GetNumber()) + " " + Str(item->GetText()) + "\n";
    }
    return out;
}

// The table's columns are split by tabs, so a text such as "Paste", tab, "Ctrl+V" would fill two
// of them. Its tab becomes a backslash and a "t"; other characters pass unchanged.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

// Compares pointers, not entries, so two menus with equal contents are still told apart. Count is
// the answer for an item whose menu is none of the shared ones.
TreeMenu MenuOf(QTreeItem* item)
{
    for (int i = 0; i < int(TreeMenu::Count); ++i)
    {
        if (item->GetMenu() == &GetTreeMenu(TreeMenu(i)))
            return TreeMenu(i);
    }
    return TreeMenu::Count;
}
} // namespace

// The table is written for a comparison from outside.
TEST(WorkspaceMenus, WrittenAsTable)
{
    std::ofstream out(OutputFolder() / "workspace-menus.tsv");
    out << "menu\tposition\tkind\tnumber\ttext\n";
    for (int i = 0; i < int(TreeMenu::Count); ++i)
    {
        const Menu& menu = GetTreeMenu(TreeMenu(i));
        EXPECT_EQ(&menu, &GetTreeMenu(TreeMenu(i))); // built once
        EXPECT_EQ(menu.GetNumber(), 1);
        EXPECT_TRUE(menu.GetTitle().IsEmpty());
        // Separators raise the position too, so it is the index within the whole menu.
        int position = 0;
        for (const MenuItem* item : menu.GetItems())
        {
            EXPECT_FALSE(item->IsChecked());
            EXPECT_EQ(item->GetIcon(), -1);
            EXPECT_TRUE(item->IsEnabled());
            out << GetTreeMenuName(TreeMenu(i)) << '\t' << position++ << '\t'
                << int(item->GetKind()) << '\t' << item->GetNumber() << '\t'
                << Escaped(Str(item->GetText())) << '\n';
        }
    }
    // A stream keeps its failure state, so this one check also catches a file that could not be
    // opened.
    EXPECT_TRUE(out.good());
}

TEST(WorkspaceMenus, DoubleSeparatorsAndCutOnlyOnClassRuns)
{
    // Two separators in a row are expected here and must not be merged into one.
    EXPECT_EQ(MenuLines(GetTreeMenu(TreeMenu::Project)),
              "15 Create MatchSet...\n-\n2 Remove\tDel\n26 Duplicate...\n-\n-\n5 Paste\tCtrl+V\n"
              "-\n16 Properties...\n");
    EXPECT_EQ(MenuLines(GetTreeMenu(TreeMenu::Match)),
              "6 Display\n-\n15 Create Sub-MatchSet...\n-\n-\n5 Paste\tCtrl+V\n");
    // Only this stretch of the longer menu is compared; npos would mean that it does not occur.
    EXPECT_NE(MenuLines(GetTreeMenu(TreeMenu::RootMatchSet))
                  .find("19 Merge MatchSets...\n-\n-\n3 Copy\tCtrl+C\n"),
              std::string::npos);
    EXPECT_EQ(MenuLines(GetTreeMenu(TreeMenu::ClassRun)),
              "6 Display\n-\n2 Remove\tDel\n-\n3 Copy\n4 Cut\n-\n16 Properties...\n");
    // The class handler does carry out kCut, as CutOnlyWhereTheHandlerOffersIt shows, but these
    // menus list no entry for it.
    for (TreeMenu menu : {TreeMenu::Class, TreeMenu::ClassWithRuns, TreeMenu::Classes})
        EXPECT_EQ(GetTreeMenu(menu).FindItem(TreeCommand::kCut), nullptr);
}

TEST_F(ItemTreeTest, MenuFollowsKindAndContent)
{
    SampleTree t(p);
    NPopulation* empty = p.AddRoot("E");
    // A sub match set without MS-Runs, the counterpart of "E" one level down. Both are added
    // before ShowProject, so they are in the project when it is shown.
    NPopulation* emptySub = t.root->CreateChild(NStr("ES"), NPopulation::kNode, NStr(""), false, 0);
    QProjectItem* project = ShowProject();
    (void)emptySub;
    struct Row
    {
        QTreeItem* item;
        TreeMenu menu;
    };
    QTreeItem* rootItem = tree->GetFirstChild(project);
    // A root match set has two items: its view belongs to the inner "Match" item, and the match
    // set's own item is the parent of that one.
    QTreeItem* emptyRootItem = TreeItemOf(empty->GetView())->GetParentItem();
    const Row rows[] = {
        {project, TreeMenu::Project},
        {rootItem, TreeMenu::RootMatchSetWithRuns},
        {TreeItemOf(t.root->GetView()), TreeMenu::MatchWithRuns},
        {emptyRootItem, TreeMenu::RootMatchSet},
        {TreeItemOf(empty->GetView()), TreeMenu::Match},
        {TreeItemOf(t.sub->GetView()), TreeMenu::SubMatchSetWithRuns},
        {TreeItemOf(emptySub->GetView()), TreeMenu::SubMatchSet},
        {TreeItemOf(t.dige->GetView()), TreeMenu::SubMatchSetWithRuns},
        {TreeItemOf(t.s1->GetView()), TreeMenu::Run},
        {TreeItemOf(t.r1->GetView()), TreeMenu::Run},
        {TreeItemOf(t.d1->GetView()), TreeMenu::DigeRun},
        {TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView()), TreeMenu::Classes},
        {TreeItemOf(t.group->GetView()), TreeMenu::Class},
        {TreeItemOf(t.c1->GetView()), TreeMenu::ClassWithRuns},
        {TreeItemOf(t.c1->GetGels()[0]->GetView()), TreeMenu::ClassRun},
    };
    for (const Row& row : rows)
    {
        // The null check has to come first, since Label and MenuOf use the item.
        ASSERT_NE(row.item, nullptr);
        SCOPED_TRACE(Label(row.item));
        EXPECT_EQ(MenuOf(row.item), row.menu) << GetTreeMenuName(MenuOf(row.item));
        // The menu set on the item and the one chosen afresh must both agree with the row.
        EXPECT_EQ(ChooseTreeMenu(row.item), row.menu);
    }
    EXPECT_EQ(rootItem->GetCallback(), &MatchSetMenuHandler);
    EXPECT_EQ(project->GetCallback(), &ProjectMenuHandler);
    EXPECT_EQ(TreeItemOf(t.d1->GetView())->GetCallback(), &MatchSetRunMenuHandler);
}

TEST_F(ItemTreeTest, DisplayFindsTheCommonMatchSetAndTheSelectedClasses)
{
    SampleTree t(p);
    NPopulation* other = p.AddRoot("B");
    ShowProject();
    const auto items = [](std::initializer_list<NPopulation*> nodes)
    {
        QTreeItemArray out;
        for (NPopulation* node : nodes)
            (void)out.Add(TreeItemOf(node->GetView()));
        return out;
    };
    // Two siblings: their parent (the root's "Match" item); one: itself; two trees: none.
    EXPECT_EQ(SingleOrCommonMatchSetItem(items({t.sub, t.dige})), TreeItemOf(t.root->GetView()));
    EXPECT_EQ(SingleOrCommonMatchSetItem(items({t.sub})), TreeItemOf(t.sub->GetView()));
    EXPECT_EQ(SingleOrCommonMatchSetItem(items({t.sub, other})), nullptr);

    // A single class with sub-classes gives them; a class MS-Run adds its class once.
    QTreeItem* group = TreeItemOf(t.group->GetView());
    // The group itself is selected, yet its sub-class c1 is expected in the list.
    group->SetSelected(nullptr, true);
    NDynamicArray<NClass*> classes;
    NString title;
    ASSERT_TRUE(CollectSelectedClasses(group, classes, title));
    EXPECT_EQ(std::vector<NClass*>(classes.begin(), classes.end()), std::vector<NClass*>{t.c1});
    // The qualified call runs QTreeItem's own version, whatever override the item's class has.
    group->QTreeItem::SetSelected(nullptr, false);
    TreeItemOf(t.c2->GetView())->SetSelected(nullptr, true);
    TreeItemOf(t.c1->GetGels()[0]->GetView())->SetSelected(nullptr, true);
    TreeItemOf(t.c1->GetGels()[1]->GetView())->SetSelected(nullptr, true);
    // List and title are emptied, so that the second call is judged on its own result.
    classes.SetCount(0);
    title = NStr("");
    ASSERT_TRUE(CollectSelectedClasses(group, classes, title));
    EXPECT_EQ(std::vector<NClass*>(classes.begin(), classes.end()),
              (std::vector<NClass*>{t.c2, t.c1}));
    // The title joins the class names in the order of the list.
    EXPECT_EQ(Str(title), "C2 - C1");
}

// Ctrl+X on the "Class" item does nothing; on a class it holds the selected classes.
TEST_F(ItemTreeTest, CutOnlyWhereTheHandlerOffersIt)
{
    SampleTree t(p);
    ShowProject();
    QTreeItem* classTree = TreeItemOf(t.root->GetRootData()->GetClassRoot().GetView());
    classTree->SetSelected(nullptr, true);
    ClassManagerMenuHandler(nullptr, classTree, TreeCommand::kCut);
    // Has to be checked before the second cut, which fills the clipboard.
    EXPECT_EQ(tree->GetClipboard().GetMode(), QTreeCtrl::Clipboard::kEmpty);
    QTreeItem* c2 = TreeItemOf(t.c2->GetView());
    c2->SetSelected(nullptr, true);
    ClassMenuHandler(nullptr, c2, TreeCommand::kCut);
    EXPECT_EQ(tree->GetClipboard().GetMode(), QTreeCtrl::Clipboard::kCut);
    QTreeItemArray held;
    tree->GetClipboard().GetItems(held);
    // The "Class" item was selected earlier and is not deselected by the test, yet the clipboard
    // must hold c2 alone.
    ASSERT_EQ(held.GetCount(), 1);
    EXPECT_EQ(held[0], c2);
}
