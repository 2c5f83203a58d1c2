#include "workspace/MatchSetCopy.h"

#include "FakeTreePeer.h"
#include "MatchedProject.h"
#include "MessageRecorder.h"
#include "base/NStringArray.h"
#include "LandmarkRows.h"
#include "project/NClass.h"
#include "match/PopulationPairTable.h"
#include "project/NPopulationContainer.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
/// Root match set A of sub-match sets C (MS-Run c, the reference) and B (MS-Runs a and b),
/// with matches at both levels and classes K (a, c) holding L (b); an empty root B_1.
class CopyWorld : public MatchedProject
{
protected:
    CopyWorld()
    {
        a = p.AddRoot("A");
        b = a->CreateChild(NStr("B"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
        c = a->CreateChild(NStr("C"), NPopulation::kNode, NStr("see"), false,
                           Tree<NPopulation>::kLast);
        a->SetReference(c);
        std::uint32_t seed = 1;
        leaves["a"] = AddRun(b, "a", seed++);
        leaves["b"] = AddRun(b, "b", seed++);
        leaves["c"] = AddRun(c, "c", seed++);
        (void)p.AddRoot("B_1");
        Match(a, {"a0 b0", "a1 c1", "b2 c2"});
        NClass* k = a->GetRootData()->GetClassRoot().CreateChild(NStr("K"), NStr("kay"),
                                                                 Tree<NClass>::kLast, false);
        NClass* l = k->CreateChild(NStr("L"), NStr(""), Tree<NClass>::kLast, false);
        (void)k->AddGel(leaves["a"], Tree<NClass>::kLast);
        (void)k->AddGel(leaves["c"], Tree<NClass>::kLast);
        (void)l->AddGel(leaves["b"], Tree<NClass>::kLast);
        EXPECT_TRUE(a->WriteFile());
    }

    /// The leaves of node named after the source leaves they copy (by MS-Run file).
    std::map<NPopulationLeaf*, std::string> CopyNames(NPopulation* node)
    {
        std::map<NPopulationLeaf*, std::string> out;
        std::vector<NPopulationLeaf*> made;
        node->CollectAllLeaves(made, true);
        for (NPopulationLeaf* leaf : made)
            for (const auto& [name, old] : leaves)
                if (leaf->GetImageID().GetPath().IsEqual(old->GetImageID().GetPath()))
                    out[leaf] = name;
        return out;
    }

    /// Every file below the project folder with its bytes.
    std::map<std::string, std::string> Listing() const
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(p.Folder()))
            out[entry.path().string()] =
                entry.is_regular_file() ? TempFolder::ReadBytes(entry.path().string()) : "<dir>";
        return out;
    }

    /// The project's match-set trees as "name(child,child...)" texts.
    std::string Dump() const
    {
        std::string out;
        const NPopulationContainer& roots = p.project->GetContainer();
        for (int i = 0; i < roots.GetCount(); ++i)
            out += DumpNode(roots.GetAt(i)) + ";";
        return out;
    }
    static std::string DumpNode(NPopulation* node)
    {
        NString name;
        node->GetFileName(name);
        std::string out = Str(name);
        if (node->IsLeaf())
            return out;
        out += "(";
        for (NPopulation* child : node->GetChildren())
            out += DumpNode(child) + ",";
        return out + ")";
    }

    NPopulation* a = nullptr;
    NPopulation* b = nullptr;
    NPopulation* c = nullptr;
};

bool Fail()
{
    return true;
}

std::vector<std::string> ClassesOf(NClass* cls)
{
    std::vector<std::string> out;
    for (NClass* child : cls->GetChildren())
    {
        std::string text = Str(child->GetName()) + ":";
        for (const auto& entry : child->GetGels())
            text += " " + Str(entry->GetLeaf()->GetImageID().GetPath().GetString()).substr(
                              Str(entry->GetLeaf()->GetImageID().GetPath().GetString()).rfind('/') +
                              1);
        out.push_back(text);
        for (const std::string& sub : ClassesOf(child))
            out.push_back("  " + sub);
    }
    return out;
}
} // namespace

TEST_F(CopyWorld, ARootCopiedInItsProjectTakesTheFirstEndingFreeForEverySubMatchSet)
{
    MessageRecorder messages;
    CopyPaths paths;
    ASSERT_TRUE(CollectFilesForCopy(a, *p.project, paths, false));
    ASSERT_EQ(paths.oldPaths.size(), 3u);
    NPopulation* copy = CreateRootCopy(*p.project, a, paths, Tree<NPopulation>::kLast);
    ASSERT_NE(copy, nullptr);
    // "_1" is refused because B_1 is taken.
    EXPECT_EQ(DumpNode(copy), "A_2(C_2(c,),B_2(a,b,),)");
    EXPECT_EQ(Str(copy->GetReference()->GetName()), "C_2");
    EXPECT_EQ(Str(copy->GetChild(0)->GetComment()), "see");
    // The same MS-Run files, new data files, the matches of every level.
    EXPECT_EQ(MatchesOf(copy, CopyNames(copy)),
              (std::vector<std::string>{"a0 b0", "a1 c1", "b2 c2"}));
    EXPECT_EQ(ClassesOf(&copy->GetRootData()->GetClassRoot()),
              (std::vector<std::string>{"K_1: a.ims c.ims", "  L_1: b.ims"}));
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/A_2/A_2.mda"));
    // The source keeps what it had; no pair table stays loaded.
    EXPECT_EQ(MatchesOf(a, Names(leaves)), (std::vector<std::string>{"a0 b0", "a1 c1", "b2 c2"}));
    EXPECT_EQ(copy->GetMatchTable(), nullptr);
    EXPECT_EQ(a->GetMatchTable(), nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CopyWorld, ASubMatchSetCopiedBesideItsSiblingKeepsItsOwnRows)
{
    CopyPaths paths;
    ASSERT_TRUE(CollectFilesForCopy(b, *p.project, paths, false));
    NPopulation* copy = CreateChildCopy(a, b, paths, a->IndexOfChild(b) + 1, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DumpNode(a), "A(C(c,),B(a,b,),B_2(a,b,),)");
    // The copy's rows, read back from the written file, are those of its source.
    std::vector<NPopulation*> built;
    ASSERT_TRUE(NPopulation::LoadPairTables(a, built));
    const PopulationPairTable* from = PopulationPairTable::Of(b);
    const PopulationPairTable* to = PopulationPairTable::Of(copy);
    ASSERT_TRUE(from != nullptr && to != nullptr);
    EXPECT_GT(from->GetRowCount(), 0);
    ASSERT_EQ(to->GetRowCount(), from->GetRowCount());
    for (int r = 0; r < from->GetRowCount(); ++r)
        EXPECT_EQ(to->GetRow(r).cells, from->GetRow(r).cells) << r;
    // The parent's table has a column for the copy, with no entry.
    const PopulationPairTable* parent = PopulationPairTable::Of(a);
    ASSERT_GE(parent->FindGelColumn(copy), 0);
    EXPECT_EQ(parent->CountFilledRows(parent->FindGelColumn(copy)), 0);
    NPopulation::DeletePairTables(built);
}

TEST_F(CopyWorld, ACopyFailingAtItsPairTablesLeavesNothingBehind)
{
    MessageRecorder messages;
    const std::map<std::string, std::string> before = Listing();
    const std::string tree = Dump();
    NStringArray& names = p.project->GetMatchSetNames();
    const int nameCount = names.GetCount();
    const CopyFailureHook previous = InstallCopyFailureHook(&Fail);
    CopyPaths paths;
    ASSERT_TRUE(CollectFilesForCopy(a, *p.project, paths, false));
    EXPECT_EQ(CreateRootCopy(*p.project, a, paths, Tree<NPopulation>::kLast), nullptr);
    EXPECT_EQ(CreateChildCopy(a, b, paths, Tree<NPopulation>::kLast, true), nullptr);
    (void)InstallCopyFailureHook(previous);
    EXPECT_EQ(Dump(), tree);
    EXPECT_EQ(names.GetCount(), nameCount);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(a->GetMatchTable(), nullptr);
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].title, "Copy MatchSet");
    EXPECT_EQ(messages.Messages()[0].text, "The match set 'A_2' could not be copied.");
}

namespace
{
/// The copy's folder, looked into by the hooks below.
std::string s_copyFolder;
/// Data files found in place when the copy reached its pair-table step.
int s_dataFilesAtHook = -1;

int CountDataFiles()
{
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s_copyFolder, ignored))
        count += entry.path().extension() == ".gda" ? 1 : 0;
    return count;
}

/// Fails the copy after its leaves' data files were staged.
bool CountThenFail()
{
    s_dataFilesAtHook = CountDataFiles();
    return true;
}

/// Puts a folder that no file can replace where the copy of MS-Run a writes its data file.
bool BlockOneDataFile()
{
    std::filesystem::create_directories(s_copyFolder + "/B_2/a.gda/inside");
    return false;
}
} // namespace

// The leaves' data files are written beside their places and put in place together: a copy
// failing before that leaves no file behind, and one failing while they are put in place takes
// back those already there.
TEST_F(CopyWorld, ACopyFailingAfterItsDataFilesWereWrittenLeavesNoFile)
{
    const std::map<std::string, std::string> before = Listing();
    const std::string tree = Dump();
    s_copyFolder = p.MatchSetFolder() + "/A_2";
    struct Case
    {
        CopyFailureHook hook;
        std::size_t messages; // the second case adds the "Save" notice of its blocked file
        int dataFilesAtHook;
    };
    for (const Case& c : {Case{&CountThenFail, 1, 0}, Case{&BlockOneDataFile, 2, -1}})
    {
        MessageRecorder messages;
        s_dataFilesAtHook = -1;
        const CopyFailureHook previous = InstallCopyFailureHook(c.hook);
        CopyPaths paths;
        ASSERT_TRUE(CollectFilesForCopy(a, *p.project, paths, false));
        EXPECT_EQ(CreateRootCopy(*p.project, a, paths, Tree<NPopulation>::kLast), nullptr);
        (void)InstallCopyFailureHook(previous);
        EXPECT_EQ(Dump(), tree);
        EXPECT_EQ(Listing(), before);
        EXPECT_EQ(a->GetMatchTable(), nullptr);
        ASSERT_EQ(messages.Messages().size(), c.messages);
        EXPECT_EQ(messages.Messages().back().text, "The match set 'A_2' could not be copied.");
        // No copied data file could be read before they were all in place.
        EXPECT_EQ(s_dataFilesAtHook, c.dataFilesAtHook);
    }
}

namespace
{
/// The copy world shown in a workspace tree over the fake peer.
class CopyTreeWorld : public CopyWorld
{
protected:
    CopyTreeWorld() : peer(new FakeTreePeer), tree(new QTreeCtrl(peer, &supervisor, 1072))
    {
        projectItem = new QProjectItem(tree, p.project.get(), nullptr);
    }

    static std::string Label(const QTreeItem* item)
    {
        NString text;
        item->GetText(text);
        return Str(text);
    }

    static QMatchSetItem* ItemOf(NPopulation* node)
    {
        return dynamic_cast<QMatchSetItem*>(TreeItemOf(node->GetView()));
    }

    QControlsSupervisor supervisor;
    FakeTreePeer* peer; // owned by tree
    QTreeCtrl* tree;    // owned by supervisor
    QProjectItem* projectItem = nullptr;
};
} // namespace

TEST_F(CopyTreeWorld, ACopyDroppedOnASiblingGoesBesideItAndTheSourceStays)
{
    MessageRecorder messages;
    NString message;
    QMatchSetItem* made = ItemOf(c)->DropMatchSet(ItemOf(b), message, true, false, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DumpNode(a), "A(C(c,),B_2(a,b,),B(a,b,),)");
    EXPECT_EQ(Label(made), "B_2");
    EXPECT_EQ(made->GetNode(), a->GetChild(1));
    EXPECT_EQ(tree->GetNextSibling(ItemOf(c)), made);
    EXPECT_EQ(tree->GetNextSibling(made), ItemOf(b));
    // Its MS-Run items are there.
    EXPECT_NE(tree->GetFirstChild(made), nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CopyTreeWorld, ACopyToTheProjectBecomesItsFirstRootWithItsClasses)
{
    MessageRecorder messages;
    QMatchSetItem* made = projectItem->GetMatchSetView().MoveOrCopyToProject(ItemOf(a), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(p.project->GetContainer().GetAt(0), made->GetNode());
    EXPECT_EQ(Label(made), "A_2");
    EXPECT_EQ(tree->GetFirstChild(projectItem), made);
    ASSERT_NE(made->GetClassItem(), nullptr);
    QTreeItem* cls = tree->GetFirstChild(made->GetClassItem());
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(Label(cls), "K_1");
    // The source is still there, unchanged.
    EXPECT_EQ(p.project->GetContainer().GetAt(1), a);
    EXPECT_EQ(DumpNode(a), "A(C(c,),B(a,b,),)");
}

// Ctrl+C then Ctrl+V of a sub-match set onto its sibling drops with the copy flags: a copy.
TEST_F(CopyTreeWorld, ASubMatchSetPastedOnItsSiblingIsCopiedWithoutAQuestion)
{
    MessageRecorder messages;
    QTreeItemArray dragged;
    (void)dragged.Add(ItemOf(b));
    ASSERT_TRUE(ItemOf(c)->CanAccept(ItemOf(b), true));
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(ItemOf(c)->DropItems(dragged, made, QTreeItem::kDropMayCopy | QTreeItem::kDropCopy,
                                     message))
        << Str(message);
    EXPECT_EQ(DumpNode(a), "A(C(c,),B_2(a,b,),B(a,b,),)");
    ASSERT_EQ(made.GetCount(), 1);
    EXPECT_EQ(made[0], ItemOf(a->GetChild(1)));
    EXPECT_TRUE(messages.Messages().empty());
}


// A root copied as a root takes the landmark anchors of its MS-Runs into its own file.
TEST_F(CopyWorld, ARootCopyTakesTheLandmarksOfItsMSRuns)
{
    LandmarkHolders holders;
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(a, PopulationLoader::kLandmarks));
        auto& manager = *static_cast<LandmarkManager*>(a->GetRootData()->landmarkManager);
        AddPlacedRow(manager, {{leaves["a"], {3, 3, 0}}, {leaves["b"], {8, 6, 1}},
                               {leaves["c"], {13, 9, -1}}});
        ASSERT_TRUE(a->WriteFile());
    }
    CopyPaths paths;
    ASSERT_TRUE(CollectFilesForCopy(a, *p.project, paths, false));
    NPopulation* copy = CreateRootCopy(*p.project, a, paths, Tree<NPopulation>::kLast);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRootData()->landmarkManager, nullptr); // the copy's loads went
    PopulationLoader loader;
    ASSERT_TRUE(loader.Load(copy, PopulationLoader::kLandmarks));
    const auto& made = *static_cast<LandmarkManager*>(copy->GetRootData()->landmarkManager);
    EXPECT_EQ(AnchorsOf(made, CopyNames(copy)),
              (std::vector<std::string>{"a:3,3,0 b:8,6,1 c:13,9,-1"}));
}
