/*
 * Checks how the nodes of a match set tree are created, moved, named, deleted and looked up, and
 * how paths are resolved and held inside a folder. The tree tests build a ProjectInFolder, add
 * roots and children to it, then compare the tree in memory with the files and names the project
 * keeps beside it. Building a tree can leave modified flags up, so tests that watch them call
 * ClearModifiedDeep first. The path tests at the end need no project: they work on plain text or
 * on a small set of folders and symbolic links.
 */
#include "MatchSetTestTree.h"
#include "project/Dige.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Joins the names of the direct children with commas, so one string comparison checks both which
// children there are and their order. Grandchildren do not show, and a node without children gives
// an empty string.
std::string Names(const NPopulation& node)
{
    std::string out;
    for (const NPopulation* child : node.GetChildren())
        out += (out.empty() ? "" : ",") + Str(child->GetName());
    return out;
}

// Appends a plain node behind the existing children, so the order of the calls in a test is the
// order of the children.
NPopulation* Child(NPopulation* parent, const char* name)
{
    return parent->CreateChild(NStr(name), NPopulation::kNode, NStr(""), false,
                               Tree<NPopulation>::kLast);
}
} // namespace

TEST(NPopulationTree, AddChildAndMoveToPlaceByIndex)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("R");
    NPopulation* a = Child(root, "a");
    NPopulation* b = Child(root, "b");
    NPopulation* c = root->CreateChild(NStr("c"), NPopulation::kNode, NStr(""), false, 5);
    EXPECT_EQ(Names(*root), "a,b,c"); // 5 on two children appends
    // As a place, -1 means the front: c goes from index 2 to 0 and pushes a and b back by one.
    int first = -1;
    ASSERT_TRUE(c->MoveTo(root, first));
    EXPECT_EQ(Names(*root), "c,a,b");
    // The place is counted from b, not from an index: with a taken out of "c,a,b" and put behind
    // b, the order is "c,b,a".
    EXPECT_TRUE(a->MoveAfter(root, b));
    EXPECT_EQ(Names(*root), "c,b,a");
    NPopulation* d = Child(b, "d");
    // MoveNextTo also changes the parent: d leaves b and lands one level higher, right behind c.
    EXPECT_TRUE(d->MoveNextTo(c));
    EXPECT_EQ(Names(*root), "c,d,b,a");
    EXPECT_EQ(b->GetChildCount(), 0);
    // Without this, the flag checked at the end could stem from building the tree rather than from
    // the changes that follow.
    root->ClearModifiedDeep();
    EXPECT_FALSE(root->IsModified());
    a->SetComment(NStr("x"));
    (void)a->MoveTo(root, first);
    EXPECT_TRUE(root->IsModified());
}

TEST(NPopulationTree, ReferencesAndTheFusionLeaf)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("R");
    NPopulationLeaf* x = p.AddLeaf(root, "x");
    NPopulationLeaf* y = p.AddLeaf(root, "y");
    root->ClearModifiedDeep();
    // Choosing the child that is the reference already must not count as a change, or the node
    // would be saved for nothing.
    root->SetReference(x); // already first
    EXPECT_FALSE(root->GetOwnModified());
    root->SetReference(y);
    EXPECT_EQ(root->GetReference(), y);
    EXPECT_TRUE(root->GetOwnModified());
    // The reference is itself a leaf here, so the node's reference and its reference leaf are the
    // same object.
    EXPECT_EQ(root->GetReferenceLeaf(), y);

    NPopulation* dige = root->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                          Tree<NPopulation>::kLast);
    NPopulationLeaf* d1 = p.AddLeaf(dige, "d1");
    NPopulationLeaf* d2 = p.AddLeaf(dige, "d2");
    // Adding the two leaves must not be what raises the flag checked below; it has to come from
    // SetReference.
    dige->ClearModifiedDeep();
    dige->SetReference(d2);
    // A DIGE node keeps the chosen child apart from the order of its channels.
    EXPECT_EQ(dige->GetReference(), d2);
    EXPECT_EQ(Names(*dige), "d1,d2");
    EXPECT_TRUE(dige->GetOwnModified());
    // x hangs below root, not below this node, so the call is ignored and the earlier choice
    // stays.
    dige->SetReference(x); // not a child
    EXPECT_EQ(dige->GetReference(), d2);
    // With d3 present, two children remain after d2 goes, which shows that the fallback is the
    // first child and not just the sole one left.
    NPopulationLeaf* d3 = p.AddLeaf(dige, "d3");
    d2->Delete();
    EXPECT_EQ(dige->GetReference(), d1); // the chosen one left: the first child again
    dige->SetReference(d3);
    EXPECT_EQ(dige->GetReferenceLeaf(), d3);
    int last = Tree<NPopulation>::kLast;
    // Moving the chosen child to another parent must drop the choice just as deleting it does;
    // otherwise the node would refer to a leaf it no longer holds.
    ASSERT_TRUE(d3->MoveTo(root, last));
    EXPECT_EQ(dige->GetReference(), d1);

    // A node whose only child is its fusion leaf is empty and has no reference.
    NPopulation* only = Child(root, "F");
    GelID data;
    GelID image;
    // The leaf is made with empty IDs and handed over to SetFusionSimple; the test does not delete
    // it itself.
    auto* fusion = new NPopulationLeaf(data, image, p.project.get());
    NPopulation::SetFusionSimple(only, fusion, {});
    EXPECT_TRUE(only->IsEmpty());
    // CountChildren leaves the fusion leaf out, while the collected list below shows that it does
    // hang in the tree.
    EXPECT_EQ(only->CountChildren(), 0);
    EXPECT_EQ(only->GetReference(), nullptr);
    EXPECT_TRUE(only->ChildrenAreLeaves());
    std::vector<NPopulationLeaf*> leaves;
    // With true the fusion leaf is skipped, with false it is collected. The list is still empty
    // after the first call, so the size of 1 comes from the second alone.
    only->CollectAllLeaves(leaves, true);
    EXPECT_TRUE(leaves.empty());
    only->CollectAllLeaves(leaves, false);
    EXPECT_EQ(leaves.size(), 1u);
    // The lock is set by hand to show that taking the fusion away with a null leaf also releases
    // the root data.
    root->GetRootData()->locked = true;
    NPopulation::SetFusionSimple(only, nullptr, {});
    EXPECT_EQ(only->GetChildCount(), 0);
    EXPECT_FALSE(root->GetRootData()->locked);
}

TEST(NPopulationTree, CommonAncestorsAndNames)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("R");
    NPopulation* other = p.AddRoot("Q");
    NPopulation* a = Child(root, "a");
    NPopulation* b = Child(a, "b");
    NPopulation* c = Child(root, "c");
    // Nodes below different roots share no ancestor, which is answered with null.
    EXPECT_EQ(NPopulation::CommonAncestor(b, other), nullptr);
    // A node counts as its own ancestor: a is the parent of b and is returned itself, not its
    // parent root.
    EXPECT_EQ(NPopulation::CommonAncestor(b, a), a);
    EXPECT_EQ(NPopulation::CommonAncestor(b, c), root);
    // One node near the top decides for the whole list: b and a alone would meet in a, but c hangs
    // directly below root. An empty list gives null.
    EXPECT_EQ(NPopulation::FindCommonAncestor({b, c, a}), root);
    EXPECT_EQ(NPopulation::FindCommonAncestor({}), nullptr);
    NString text;
    NPopulation::GetPathName(b, text);
    EXPECT_EQ(Str(text), "R\\a\\b");
    // The relative name drops the root, so "R\a\b" becomes "a\b". The text passed in is replaced,
    // not appended to.
    NPopulation::GetRelativeName(b, text);
    EXPECT_EQ(Str(text), "a\\b");
    std::vector<NPopulation*> subs;
    root->CollectSubMatchSets(subs);
    // The root is not part of its own list: a, b and c make three.
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1], b); // preorder
    EXPECT_EQ(p.project->GetContainer().FindByName(NStr("B")), b);
}

// A node has a folder named after itself with its own file inside, nested below its parent's
// folder, while a leaf's data file lies directly in the folder of its parent. Each call overwrites
// the same path variable.
TEST(NPopulationTree, FoldersAndFiles)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulation* sub = Child(root, "B");
    NPopulationLeaf* leaf = p.AddLeaf(root, "R");
    NFilePath path;
    root->GetFilePath(path);
    EXPECT_EQ(Str(path.GetString()), p.MatchSetFolder() + "/A/A.mda");
    sub->GetFilePath(path);
    EXPECT_EQ(Str(path.GetString()), p.MatchSetFolder() + "/A/B/B.mda");
    leaf->GetFilePath(path);
    EXPECT_EQ(Str(path.GetString()), p.MatchSetFolder() + "/A/R.gda");
    root->GetFusionImagePath(path);
    EXPECT_EQ(Str(path.GetString()), p.MatchSetFolder() + "/A/A.galv");
    // The folder comes from the node and the name from the image: "run.ims" for node B gives
    // "A/B/run.gda". Without a node the image path comes back unchanged, extension included.
    NPopulation::GetDataFilePathFor(sub, PathOf("/x/run.ims"), path);
    EXPECT_EQ(Str(path.GetString()), p.MatchSetFolder() + "/A/B/run.gda");
    NPopulation::GetDataFilePathFor(nullptr, PathOf("/x/run.ims"), path);
    EXPECT_EQ(Str(path.GetString()), "/x/run.ims");
    EXPECT_TRUE(std::filesystem::is_directory(p.MatchSetFolder() + "/A/B"));
}

TEST(NPopulationTree, DetectionKindsAndNormalisation)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulation* dige = root->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                          Tree<NPopulation>::kLast);
    NPopulationLeaf* leaf = p.AddLeaf(dige, "d");
    EXPECT_TRUE(NPopulation::IsIndividuallyDetected(dige));
    EXPECT_TRUE(NPopulation::IsIndividuallyDetected(leaf));
    // The setting lives in the root data, so changing it there switches the answer for nodes
    // further down as well.
    root->GetRootData()->detectionType = NPopulation::kFlat;
    EXPECT_FALSE(NPopulation::IsIndividuallyDetected(dige));
    EXPECT_FALSE(NPopulation::IsIndividuallyDetected(root));
    EXPECT_FALSE(NPopulation::IsNormalized(leaf));
    // The flag is set on the root and read through a leaf two levels below it.
    root->SetNormalizeFlag(true);
    EXPECT_TRUE(NPopulation::IsNormalized(leaf));
    EXPECT_EQ(Dige::GetParentDige(leaf), dige);
    // The search starts at the parent, so the node does not find itself.
    EXPECT_EQ(Dige::GetParentDige(dige), nullptr);
}

struct RuntimeCase
{
    const char* name;
    int kind; // 0 node, 1 leaf, 2 DIGE
    // Expected inheritance steps from the object's class up to the asked one, or -1 when it does
    // not derive from it. A leaf is 1 step from NPopulation, 0 from NPopulationLeaf and -1 from
    // Dige.
    int toNode;
    int toLeaf;
    int toDige;
};

class NPopulationRuntime : public ::testing::TestWithParam<RuntimeCase>
{
};

TEST_P(NPopulationRuntime, DistanceToEachRecord)
{
    const RuntimeCase& c = GetParam();
    GelID id;
    // Held through the base class, so the distances must come from the object's real class and not
    // from the pointer's type.
    std::unique_ptr<NPopulation> node;
    if (c.kind == 1)
        node = std::make_unique<NPopulationLeaf>(id, id, nullptr);
    else if (c.kind == 2)
        node = std::make_unique<Dige>(nullptr);
    else
        node = std::make_unique<NPopulation>(nullptr);
    EXPECT_EQ(node->RuntimeDistance(NPopulation::s_runtimeInfo), c.toNode);
    EXPECT_EQ(node->RuntimeDistance(NPopulationLeaf::s_runtimeInfo), c.toLeaf);
    EXPECT_EQ(node->RuntimeDistance(Dige::s_runtimeInfo), c.toDige);
    // The cast has to agree with the distance: it succeeds at 0 or more and gives null at -1.
    EXPECT_EQ(node->RuntimeCast(Dige::s_runtimeInfo) != nullptr, c.toDige >= 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NPopulationRuntime,
                         ::testing::Values(RuntimeCase{"Node", 0, 0, -1, -1},
                                           RuntimeCase{"Leaf", 1, 1, 0, -1},
                                           RuntimeCase{"Dige", 2, 1, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NPopulationTree, DeletingNodesKeepsTheProjectInStep)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulation* sub = Child(root, "B");
    NPopulationLeaf* r1 = p.AddLeaf(root, "r1");
    NPopulationLeaf* r2 = p.AddLeaf(root, "r2");
    GelID id;
    auto* fusion = new NPopulationLeaf(id, id, p.project.get());
    NPopulation::SetFusionSimple(root, fusion, {r1, r2});
    // The name list is searched without regard to case, so "b" finds the match set "B".
    EXPECT_EQ(p.project->GetMatchSetNames().IndexOf(NStr("b"), false) >= 0, true);
    sub->Delete();
    EXPECT_FALSE(std::filesystem::exists(p.MatchSetFolder() + "/A/B"));
    EXPECT_LT(p.project->GetMatchSetNames().IndexOf(NStr("B"), false), 0);
    // A deleted leaf must also leave the list of fusion sources, which would otherwise keep a
    // pointer to a destroyed object.
    r1->Delete();
    ASSERT_EQ(root->GetFusionSources().size(), 1u);
    EXPECT_EQ(root->GetFusionSources()[0], r2);
    // Deleting the last ordinary child removes the fusion.
    r2->Delete();
    EXPECT_EQ(root->GetFusionLeaf(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 0);
    // Deleting the root empties the container and removes its folder, but the shared match set
    // folder above it stays.
    root->Delete();
    EXPECT_EQ(p.project->GetContainer().GetCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(p.MatchSetFolder() + "/A"));
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder()));
}

TEST(CollectMatchingLeaves, FindsTheLeavesOfAnImagePath)
{
    ProjectInFolder p;
    SampleTree t(p);
    // A second MS-Run of r1's image in the sub match set, and a leaf without an image.
    NPopulationLeaf* r1Copy = p.AddLeaf(t.sub, "r1");
    NPopulationLeaf* unbound =
        NPopulation::AddLeaf(t.dige, GelID(), GelID(), Tree<NPopulation>::kLast);
    ASSERT_TRUE(unbound->GetImageID().GetPath().IsEmpty());
    const std::string r1 = p.RawImages() + "/r1.ims";
    struct Case
    {
        const char* name;
        NPopulation* node;
        // When false, only the given node itself is tested, as the cases with a single leaf show.
        bool deep;
        std::string path;
        std::vector<NPopulationLeaf*> expected; // after the leaf already in the list
    };
    // Paths are compared as text: another letter case or an extra "./" is no match. An empty path
    // finds nothing, although the unbound leaf has an empty image path too.
    const Case cases[] = {
        {"DeepInTreeOrder", t.root, true, r1, {r1Copy, t.r1}},
        {"SubMatchSetOnly", t.sub, true, r1, {r1Copy}},
        {"OtherImage", t.root, true, p.RawImages() + "/d2.ims", {t.d2}},
        {"CaseDiffers", t.root, true, p.RawImages() + "/R1.ims", {}},
        {"NotNormalised", t.root, true, p.RawImages() + "/./r1.ims", {}},
        {"LeafItself", t.s2, false, p.RawImages() + "/s2.ims", {t.s2}},
        {"LeafOfAnotherImage", t.s2, false, r1, {}},
        {"EmptyPathMatchesNoUnboundLeaf", t.root, true, "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NFilePath path = PathOf(c.path);
        // The list starts with one leaf to show that matches are appended and earlier entries
        // kept.
        std::vector<NPopulationLeaf*> out{t.fusion};
        CollectMatchingLeaves(c.node, c.deep, LeafImagePathEquals, &path, out);
        std::vector<NPopulationLeaf*> expected{t.fusion};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected);
    }
}

// A path without climbing parts is accepted as it stands, even outside the folder. One with ".."
// is normalised first and then must lie in the folder: "/nowhere/w/P/../Q/./Q.prj" becomes
// "/nowhere/w/Q/Q.prj" and passes. "/nowhere/wx" is refused although its text begins with
// "/nowhere/w", so whole folder names are compared.
TEST(ResolveStoredPath, NormalisesOnlyClimbingPathsAndKeepsThemInTheirFolder)
{
    struct Case
    {
        const char* name;
        const char* stored;
        bool accepted;
        // Checked for refused paths as well: an absolute one comes back normalised, a relative one
        // unchanged.
        const char* out;
    };
    // The folder does not exist: only the text decides.
    const Case cases[] = {
        {"Plain", "/nowhere/w/P/P.prj", true, "/nowhere/w/P/P.prj"},
        {"NetworkPathKept", "//server/share/P/P.prj", true, "//server/share/P/P.prj"},
        {"DotsInAName", "/nowhere/w/a..b/P.prj", true, "/nowhere/w/a..b/P.prj"},
        {"ClimbsWithin", "/nowhere/w/P/../Q/./Q.prj", true, "/nowhere/w/Q/Q.prj"},
        {"ClimbsOut", "/nowhere/w/P/../../x/Q.prj", false, "/nowhere/x/Q.prj"},
        {"ClimbsOutAndBack", "/nowhere/w/../w/Q.prj", true, "/nowhere/w/Q.prj"},
        {"Relative", "../w/Q.prj", false, "../w/Q.prj"},
        {"SiblingPrefix", "/nowhere/w/../wx/Q.prj", false, "/nowhere/wx/Q.prj"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NFilePath out;
        EXPECT_EQ(ResolveStoredPath(PathOf(c.stored), PathOf("/nowhere/w"), out), c.accepted);
        EXPECT_EQ(Str(out.GetString()), c.out);
    }
}

namespace
{
/// A folder "in" holding a file, a link to a file outside and a link to the folder "out".
struct PathWorld
{
    PathWorld()
    {
        // The files come first because the links need the folder "in/a" to exist.
        TempFolder::WriteBytes(temp / "in/a/file", "x");
        TempFolder::WriteBytes(temp / "out/x", "x");
        std::filesystem::create_symlink(temp / "out/x", temp / "in/a/link");
        std::filesystem::create_symlink(temp / "out/none", temp / "in/a/dangling");
        std::filesystem::create_directory_symlink(temp / "out", temp / "in/b");
    }
    [[nodiscard]] bool Inside(const std::string& relative) const
    {
        return IsPathInside(PathOf(temp / relative), PathOf(temp / "in"));
    }
    TempFolder temp;
};

struct InsideCase
{
    const char* path;
    bool inside;
};
} // namespace

TEST(IsPathInside, AnswersAlikeWithFoldersResolvedOnce)
{
    // The part of a path that exists is resolved through its links and the missing rest is added.
    // So "in/a/new/deeper" is inside though nothing is there, while "in/b/missing" is outside
    // because "in/b" leads to "out".
    const InsideCase cases[] = {
        {"in", true},
        {"in/a/file", true},
        {"in/a/missing", true},
        {"in/a/new/deeper", true},
        {"in/a/link", false},
        {"in/a/dangling", true},
        {"in/b/x", false},
        {"in/b/missing", false},
        {"in/a/../../out/x", false},
        {"out/x", false},
        {"in/./a/file", true},
    };
    PathWorld w;
    for (const InsideCase& c : cases)
    {
        EXPECT_EQ(w.Inside(c.path), c.inside) << c.path;
        // Resolved folders are kept while this object lives. It is made anew for each case, so no
        // case profits from the folders of an earlier one.
        const ResolvedFolders folders;
        // Twice: the second answer comes from the folders kept by the first.
        EXPECT_EQ(w.Inside(c.path), c.inside) << c.path << " (folders kept)";
        EXPECT_EQ(w.Inside(c.path), c.inside) << c.path << " (folders kept, again)";
    }
}

TEST(IsPathInside, AFileReplacedByALinkOutIsSeenWhileFoldersAreKept)
{
    PathWorld w;
    const ResolvedFolders folders;
    // These two questions let the folder "in/a" be kept before the entries in it change.
    ASSERT_TRUE(w.Inside("in/a/file"));
    ASSERT_TRUE(w.Inside("in/a/later"));
    // The name must be free first, since creating a link fails where an entry exists.
    std::filesystem::remove(w.temp / "in/a/file");
    std::filesystem::create_symlink(w.temp / "out/x", w.temp / "in/a/file");
    std::filesystem::create_directory_symlink(w.temp / "out", w.temp / "in/a/later");
    EXPECT_FALSE(w.Inside("in/a/file"));
    // "later" was missing when first asked about; the earlier answer must not hide the link that
    // has since appeared, nor what lies below it.
    EXPECT_FALSE(w.Inside("in/a/later"));
    EXPECT_FALSE(w.Inside("in/a/later/x"));
}
