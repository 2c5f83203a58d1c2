/*
 * Checks how the project side answers questions about open gels. Each gel is opened through one
 * helper, which registers it under its leaf's data ID and links it to that leaf; the host and the
 * population tree then find it from the leaf. A further test merges two class trees and needs no
 * gel.
 */
#include "MatchSetTestTree.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"
#include "project/ProjectGelHost.h"

#include <gtest/gtest.h>

namespace
{
/// The MS-Run of the leaf's data file, open for the leaf.
Ptr<Gel> OpenFor(NPopulationLeaf& leaf)
{
    Ptr<Gel> gel(new Gel(leaf.GetDataID()));
    GetFileIDManager().SetObject(leaf.GetDataID(), gel.Get());
    gel->SetLeaf(&leaf);
    gel->LinkToLeaf();
    return gel;
}
} // namespace

TEST(ProjectGelHost, AnswersForTheLeafsMatchSet)
{
    ProjectInFolder p;
    SampleTree tree(p);
    GelHost& host = GelHost::Get();
    ASSERT_NE(dynamic_cast<ProjectGelHost*>(&host), nullptr);
    Ptr<Gel> d1 = OpenFor(*tree.d1);
    Ptr<Gel> r1 = OpenFor(*tree.r1);
    ASSERT_EQ(tree.d1->GetOpenGel(), d1.Get());
    // A second link of the same gel must leave one spots manager in the leaf's ring, not two.
    d1->LinkToLeaf(); // linked once only
    ASSERT_EQ(tree.d1->GetSpotsManagers().size(), 1u);
    EXPECT_EQ(tree.d1->GetSpotsManagers()[0], d1->GetSpotsManager());
    EXPECT_EQ(host.GetDetectionType(*tree.d1), NPopulation::kHierarchical);
    NDynamicArray<Gel*> gels;
    host.GetMatchSetGels(*tree.s1, gels);
    ASSERT_EQ(gels.GetCount(), 2);
    EXPECT_EQ(gels[0], d1.Get());
    EXPECT_EQ(gels[1], r1.Get());
    // An open modified MS-Run makes its match set modified.
    tree.root->ClearModifiedDeep();
    // The class tree keeps its own modified marks, so both trees are cleared; the change seen
    // below can then come from the gel alone.
    tree.root->GetRootData()->GetClassRoot().ClearModifiedDeep();
    EXPECT_FALSE(tree.root->IsModified());
    EXPECT_FALSE(tree.dige->IsModified());
    d1->SetAnnotationsModified();
    EXPECT_TRUE(tree.root->IsModified());
    EXPECT_FALSE(tree.dige->IsModified()); // only a root asks its MS-Runs
}

TEST(NPopulationClasses, MergeMovesEveryClassInOrder)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NPopulation* other = p.AddRoot("B");
    NClassRoot& classes = other->GetRootData()->GetClassRoot();
    (void)classes.CreateChild(NStr("X"), NStr(""), Tree<NClass>::kLast, false);
    (void)classes.CreateChild(NStr("Y"), NStr(""), Tree<NClass>::kLast, true);
    NPopulation::MergeClassTree(tree.root, other);
    NClassRoot& merged = tree.root->GetRootData()->GetClassRoot();
    // The two classes already under the root keep places 0 and 1, so X lands at 2 and Y at 3.
    ASSERT_EQ(merged.GetChildCount(), 4);
    EXPECT_EQ(Str(merged.GetChild(2)->GetName()), "X");
    EXPECT_TRUE(merged.GetChild(3)->IsGroup());
    EXPECT_EQ(merged.GetChild(3)->GetParent(), &merged);
    EXPECT_EQ(classes.GetChildCount(), 0);
}

TEST(ProjectGelHost, ARingForgetsPeakManagersThatAreGone)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* leaf = p.AddLeaf(root, "r");
    {
        // The gel lives as long as this block; after it the leaf must hold neither a pointer to it
        // nor its spots manager.
        Ptr<Gel> gel = OpenFor(*leaf);
        EXPECT_EQ(leaf->GetSpotsManagers().size(), 1u);
    }
    EXPECT_TRUE(leaf->GetSpotsManagers().empty());
    EXPECT_EQ(leaf->GetOpenGel(), nullptr);
}
