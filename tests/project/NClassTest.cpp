/*
 * Tests a class tree over the MS-Runs of a match set: storing it as XML and reading it back,
 * moving and gathering its entries, and the colour a class has in a sheet. The first three tests
 * build the sample tree in a temporary project and compare entries as a joined string of leaf
 * names, so order counts as well as content. The colour test needs only a bare class, but it draws
 * on a static palette that has to be reset before a given colour can be expected.
 */
#include "MatchSetTestTree.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "project/NClass.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Makes a sheet pointer from a number. No object is behind it, so it may only go to calls that use
// the pointer as a key and do not look through it.
AnalysisSetSheet* Sheet(std::uintptr_t n)
{
    return reinterpret_cast<AnalysisSetSheet*>(n);
}

std::string LeafNames(const NClass& cls)
{
    std::string out;
    for (const auto& gel : cls.GetGels())
        out += (out.empty() ? "" : ",") + Str(gel->GetLeaf()->GetName());
    return out;
}
} // namespace

TEST(NClass, WritesAndReadsOrderOfChildrenAndMSRuns)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NClass* c3 = tree.c1->CreateChild(NStr("C3"), NStr(""), Tree<NClass>::kLast, false);
    (void)c3->AddGel(tree.d2, Tree<NClass>::kLast);
    NOutputXML writer(NTagName(NStr("Classes")));
    tree.root->GetRootData()->GetClassRoot().Write(writer);
    EXPECT_FALSE(tree.root->GetRootData()->GetClassRoot().IsModified());

    // Read into a second class tree of the same match set.
    NClassRoot copy(*tree.root, p.project.get());
    NInputXML reader(writer.GetNode());
    reader.IgnoreCase(true);
    ASSERT_TRUE(reader.EnterNode(NTagName(NStr("Class")), true));
    ASSERT_TRUE(NClass::Read(&copy, p.project.get(), reader));
    ASSERT_EQ(copy.GetChildCount(), 2);
    EXPECT_EQ(Str(copy.GetChild(0)->GetName()), "G");
    EXPECT_TRUE(copy.GetChild(0)->IsGroup());
    EXPECT_EQ(Str(copy.GetChild(1)->GetComment()), "second");
    NClass* c1 = copy.GetChild(0)->GetChild(0);
    EXPECT_EQ(LeafNames(*c1), "s1,d1,r2");
    ASSERT_EQ(c1->GetChildCount(), 1);
    EXPECT_EQ(LeafNames(*c1->GetChild(0)), "d2");
    EXPECT_FALSE(copy.IsModified());
}

TEST(NClass, DropsMSRunsNoLongerInTheMatchSet)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NOutputXML writer(NTagName(NStr("Classes")));
    tree.root->GetRootData()->GetClassRoot().Write(writer);
    // Deleted after writing, so the XML still names d1; the read succeeds and leaves that entry
    // out.
    tree.d1->Delete();
    NClassRoot copy(*tree.root, p.project.get());
    NInputXML reader(writer.GetNode());
    reader.IgnoreCase(true);
    ASSERT_TRUE(reader.EnterNode(NTagName(NStr("Class")), true));
    ASSERT_TRUE(NClass::Read(&copy, p.project.get(), reader));
    EXPECT_EQ(LeafNames(*copy.GetChild(0)->GetChild(0)), "s1,r2");
}

TEST(NClass, MovesAndCollectsEntries)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NClass* c1 = tree.c1;
    NClass::ClassGel* last = c1->GetGels()[2].get();
    // The position is the index of the entry to go behind, so -1 means the front. Below, 0 puts r2
    // behind s1, which turns s1,d1,r2 into s1,r2,d1.
    c1->MoveGel(last, -1);
    EXPECT_EQ(LeafNames(*c1), "r2,s1,d1");
    c1->MoveGel(last, Tree<NClass>::kLast);
    EXPECT_EQ(LeafNames(*c1), "s1,d1,r2");
    c1->MoveGel(last, 0);
    EXPECT_EQ(LeafNames(*c1), "s1,r2,d1");
    NClass* child = c1->CreateChild(NStr("Sub"), NStr(""), Tree<NClass>::kLast, false);
    (void)child->AddGel(tree.s1, Tree<NClass>::kLast);
    (void)child->AddGel(tree.s2, 0);
    std::vector<NClass::ClassGel*> all;
    c1->CollectGels(all, true);
    // Three entries of C1 and two of its child make five. s1 is in both, so the unique list has
    // four, with s2 last as the only leaf the child adds.
    EXPECT_EQ(all.size(), 5u);
    std::vector<NClass::ClassGel*> unique;
    c1->CollectUniqueGels(unique, true);
    ASSERT_EQ(unique.size(), 4u);
    EXPECT_EQ(unique[3]->GetLeaf(), tree.s2);
    EXPECT_FALSE(c1->RemoveGel(nullptr, true));
    EXPECT_TRUE(c1->RemoveGel(c1->GetGels()[0].get(), true));
    EXPECT_EQ(LeafNames(*c1), "r2,d1");
}

TEST(NClass, PaletteAndSheets)
{
    ProjectInFolder p;
    NClass cls(p.project.get());
    NClass::ResetPalette();
    std::vector<QColor> colours;
    for (int i = 0; i < 12; ++i)
        colours.push_back(NClass::NextColour());
    // The palette has eleven colours: index 10 is the last, and the twelfth call starts again at
    // blue.
    EXPECT_EQ(colours[0], QColor(0, 0, 255));
    EXPECT_EQ(colours[10], QColor(149, 208, 0));
    EXPECT_EQ(colours[11], colours[0]);
    NClass::ResetPalette();
    GlobalColorTable::Set(1, QColor(1, 2, 3));
    // An unregistered sheet gets its colour from the global table, here entry 1; registering it
    // then takes the next palette colour instead.
    EXPECT_EQ(cls.GetColour(Sheet(8)), QColor(1, 2, 3));
    cls.RegisterSheet(Sheet(8));
    EXPECT_EQ(cls.GetColour(Sheet(8)), QColor(0, 0, 255));
    cls.RegisterSheet(Sheet(8)); // again: a new colour, still one entry
    EXPECT_EQ(cls.GetColour(Sheet(8)), QColor(255, 0, 0));
    NClass* child = cls.CreateChild(NStr("c"), NStr(""), Tree<NClass>::kLast, false);
    EXPECT_FALSE(child->IsShownIn(nullptr));
    // The child itself was never registered; the sheet is found at its parent.
    EXPECT_TRUE(child->IsShownInAncestor(Sheet(8)));
    EXPECT_TRUE(child->IsShownInSelfOrAncestor(Sheet(8)));
    cls.UnregisterSheet(Sheet(8));
    EXPECT_FALSE(cls.IsShownIn(nullptr));
}
