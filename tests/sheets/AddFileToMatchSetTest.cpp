#include "sheets/ImagePool.h"

#include "base/NFilePathArray.h"
#include "project/ImportFileManager.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/WorkspaceView.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"

#include "FakeTreePeer.h"
#include "FullDisk.h"
#include "MSRunFixtures.h"
#include "PoolFixtures.h"
#include "MessageRecorder.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A pool file added to a match set through its tree item: the leaf made in the item's match set
// (or the companion item's for a root's other item), its item selected, the file taken out of
// the pool on request; a file that cannot be registered is told and adds nothing.
namespace
{
/// The workspace window's tree as the pool sees it: items standing for match sets.
class TreeView : public WorkspaceView
{
public:
    // Installs itself as the current view and remembers the one before, which the destructor puts
    // back. Views therefore have to be destroyed in the reverse order of their creation, and
    // copying is forbidden because a copy would restore the old view a second time.
    TreeView() : m_previous(Install(this)) {}
    TreeView(const TreeView&) = delete;
    TreeView& operator=(const TreeView&) = delete;
    ~TreeView() override { (void)Install(m_previous); }

    void Rebuild() override { ++rebuilds; }
    void UpdateHighlights() override {}
    // An item that was not entered in nodes gives null, which is how a test gets an item that
    // stands for no match set.
    NPopulation* GetNode(QTreeItem& item) override
    {
        const auto found = nodes.find(&item);
        return found != nodes.end() ? found->second : nullptr;
    }
    bool IsMatchManagerItem(QTreeItem& item) override { return &item == matchManager; }
    QTreeItem* GetCompanionItem(QTreeItem& item) override
    {
        const auto found = companions.find(&item);
        return found != companions.end() ? found->second : nullptr;
    }
    // Records the parent before making the item, so that parents shows which item each leaf went
    // under and in what order.
    QTreeItem* MakeLeafItem(QTreeItem& parent, NPopulationLeaf& leaf) override
    {
        parents.push_back(&parent);
        auto* item = new QTreeItem(&parent, nullptr, false);
        item->SetText(leaf.GetName());
        return item;
    }

    std::map<QTreeItem*, NPopulation*> nodes;
    std::map<QTreeItem*, QTreeItem*> companions;
    QTreeItem* matchManager = nullptr;
    std::vector<QTreeItem*> parents; // of the leaf items made
    int rebuilds = 0;

private:
    WorkspaceView* m_previous;
};

struct World
{
    World()
    {
        root = p.AddRoot("A");
        // The child match set S lets the tests tell leaves added to a subset from those added
        // directly to the root.
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
        rootItem = new QTreeItem(tree, nullptr, false, true);
        companion = new QTreeItem(tree, nullptr, false, true);
        subItem = new QTreeItem(rootItem, nullptr, false);
        // Both top-level items stand for the same root match set. As companion is the match
        // manager's item and rootItem is not, a file added at rootItem has to end up under
        // companion.
        view.nodes = {{rootItem, root}, {companion, root}, {subItem, sub}};
        view.companions = {{rootItem, companion}};
        view.matchManager = companion;
    }

    /// A saved MS-Run of the project's "Raw Images", recorded in the pool's "Files".
    std::string PoolRun(const std::string& name, std::uint32_t seed)
    {
        (void)AddImage(p, name, seed);
        const std::string path = p.RawImages() + "/" + name + ".ims";
        // A non-fatal check, because the ASSERT macros of gtest cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(AddPoolFile(PathOf(path), NStr("")));
        return path;
    }

    /// The image names of node's own leaves.
    std::vector<std::string> LeafNames(NPopulation* node)
    {
        std::vector<NPopulationLeaf*> leaves;
        // The collected list can hold leaves from match sets further down, so the loop keeps those
        // whose direct parent is node. With "kept" in S and "moved" in the root, the root yields
        // just "moved".
        NPopulation::CollectLeavesOf(node, true, leaves);
        std::vector<std::string> names;
        for (NPopulationLeaf* leaf : leaves)
            if (leaf->GetParent() == node)
            {
                NString base;
                // Gives the name without folder or extension, so "kept.ims" is reported as "kept".
                leaf->GetImageID().GetPath().GetBaseNameAndExtension(base);
                names.push_back(Str(base));
            }
        return names;
    }

    // The view stands last so that it is destroyed first and is no longer installed when the
    // project, the workspace and the recorder go. The recorder comes before the workspace and the
    // project, so it outlives them both.
    TestCommandHost commands;
    MessageRecorder messages;
    WorkspaceFixture w;
    ProjectInFolder p;
    NPopulation* root;
    NPopulation* sub;
    QControlsSupervisor supervisor;
    QTreeCtrl* tree;
    QTreeItem* rootItem;
    QTreeItem* companion;
    QTreeItem* subItem;
    TreeView view;
};
} // namespace

TEST(AddFileToMatchSet, MakesTheLeafAndItsItemAndTakesTheFileOutOfThePoolOnRequest)
{
    World world;
    const std::string kept = world.PoolRun("kept", 1);
    const std::string moved = world.PoolRun("moved", 2);
    ImportFileManager& pool = world.w.workspace.GetImportFileManager();

    // The last argument asks for the file to be taken out of the pool. It is false here and true
    // in the second call, so the two calls cover both outcomes.
    QTreeItem* first = AddFileToMatchSet(world.subItem, PathOf(kept), LeafOptions{}, false);
    ASSERT_NE(first, nullptr) << world.messages.Messages().size();
    EXPECT_EQ(first->GetParentItem(), world.subItem);
    EXPECT_TRUE(first->IsSelected());
    EXPECT_NE(pool.FindContainerOfFile(PathOf(kept)), nullptr) << "still in the pool";

    // A root match set's item that is not the project's item hands over to its companion.
    QTreeItem* second = AddFileToMatchSet(world.rootItem, PathOf(moved), LeafOptions{}, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetParentItem(), world.companion);
    // One leaf item was made per call, in call order: the first under the subset's item, the
    // second under the companion and not under rootItem.
    EXPECT_EQ(world.view.parents, (std::vector<QTreeItem*>{world.subItem, world.companion}));
    EXPECT_EQ(pool.FindContainerOfFile(PathOf(moved)), nullptr) << "out of the pool";

    EXPECT_EQ(world.LeafNames(world.sub), std::vector<std::string>{"kept"});
    EXPECT_EQ(world.LeafNames(world.root), std::vector<std::string>{"moved"});
    EXPECT_TRUE(world.messages.Messages().empty());
}

TEST(AddFileToMatchSet, AFileThatCannotBeRegisteredIsToldAndAddsNothing)
{
    World world;
    struct Case
    {
        const char* what;
        std::string path;
    };
    const std::string notARun = world.p.RawImages() + "/text.ims";
    // Has the extension of an MS-Run but not the content, so the name alone is not enough to be
    // accepted. The other case names a file that was not written at all.
    TempFolder::WriteBytes(notARun, "not an MS-Run");
    for (const Case& c :
         {Case{"missing", world.p.RawImages() + "/missing.ims"}, Case{"not an MS-Run", notARun}})
    {
        // The recorder is shared by both cases, so the number of messages is taken before each
        // call. One more afterwards means that the failure was told exactly once.
        const std::size_t before = world.messages.Messages().size();
        EXPECT_EQ(AddFileToMatchSet(world.subItem, PathOf(c.path), LeafOptions{}, true), nullptr)
            << c.what;
        ASSERT_EQ(world.messages.Messages().size(), before + 1) << c.what;
        const auto& told = world.messages.Messages().back();
        EXPECT_EQ(told.title, "Add files to matchSet");
        EXPECT_EQ(told.text, "Error while adding files to matchSet");
        EXPECT_EQ(told.detail, "Unable to read data.");
    }
    EXPECT_TRUE(world.LeafNames(world.sub).empty());
    EXPECT_TRUE(world.view.parents.empty());

    // An item that names no match set does nothing at all.
    auto* loose = new QTreeItem(world.tree, nullptr, false, true);
    const std::string run = world.PoolRun("run", 3);
    const std::size_t before = world.messages.Messages().size();
    EXPECT_EQ(AddFileToMatchSet(loose, PathOf(run), LeafOptions{}, true), nullptr);
    EXPECT_EQ(world.messages.Messages().size(), before);
    EXPECT_TRUE(Exists(run)) << "still in the pool";
}

TEST(AddFileToMatchSet, AnImportAddsEveryReadableFileAndAnswersWhetherAnyWasAdded)
{
    // A bad file must not stop the import: with "a", "-" and "b" the result is true and both
    // readable runs become leaves. With no file added, the answer is false.
    const struct
    {
        const char* name;
        std::vector<const char*> files; // "-" names a file that is no MS-Run
        bool added;
        std::vector<std::string> leaves;
    } cases[] = {
        {"two runs", {"a", "b"}, true, {"a", "b"}},
        {"a bad file among them", {"a", "-", "b"}, true, {"a", "b"}},
        {"only a bad file", {"-"}, false, {}},
        {"nothing", {}, false, {}},
    };
    // Counts on across the cases, so each run is made from a seed of its own.
    std::uint32_t seed = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh World for each case keeps the leaves, the pool and the messages of one case out
        // of the next.
        World world;
        NFilePathArray paths;
        for (const char* file : c.files)
        {
            std::string path = world.p.RawImages() + "/bad.ims";
            if (std::string(file) == "-")
                TempFolder::WriteBytes(path, "not an MS-Run");
            else
                path = world.PoolRun(file, seed++);
            (void)paths.Add(PathOf(path));
        }
        EXPECT_EQ(ImportFilesIntoMatchSet(world.subItem, paths, Tree<NPopulation>::kLast, true),
                  c.added);
        // The lists are compared in order, so leaves added with kLast have to follow the order of
        // the paths.
        EXPECT_EQ(world.LeafNames(world.sub), c.leaves);
        ImportFileManager& pool = world.w.workspace.GetImportFileManager();
        for (const std::string& leaf : c.leaves)
            EXPECT_EQ(pool.FindContainerOfFile(PathOf(world.p.RawImages() + "/" + leaf + ".ims")),
                      nullptr)
                << leaf << " left the pool";
    }
}

// Files that leave the pool for a match set live on only in the project's files: the workspace is
// saved once per import, and not when the pool keeps the files or nothing was added.
TEST(AddFileToMatchSet, FilesLeavingThePoolAreSavedOncePerImport)
{
    // The number of saves does not grow with the files: two runs that leave the pool cost one
    // save. The third case asks for removal too, but as no leaf was made there is nothing to save.
    const struct
    {
        const char* name;
        std::vector<const char*> files; // "-" names a file that is no MS-Run
        bool removeFromPool;
        int saves;
    } cases[] = {
        {"two runs leave the pool", {"a", "b"}, true, 1},
        {"the pool keeps them", {"a", "b"}, false, 0},
        {"nothing added", {"-"}, true, 0},
    };
    std::uint32_t seed = 30;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        // Counting starts before the files enter the pool. The case expecting 0 therefore also
        // shows that recording them in the pool causes no counted save.
        pool_test::CountingSave saves;
        NFilePathArray paths;
        for (const char* file : c.files)
        {
            std::string path = world.p.RawImages() + "/bad.ims";
            if (std::string(file) == "-")
                TempFolder::WriteBytes(path, "not an MS-Run");
            else
                path = world.PoolRun(file, seed++);
            (void)paths.Add(PathOf(path));
        }
        (void)ImportFilesIntoMatchSet(world.subItem, paths, Tree<NPopulation>::kLast,
                                      c.removeFromPool);
        EXPECT_EQ(pool_test::CountingSave::Saves(), c.saves);
    }
}

TEST(AddFileToMatchSet, RunsThatAFullDiskKeepsOutAreToldInOneBox)
{
    for (const FullDisk::Kind kind : {FullDisk::Kind::Tmpfs, FullDisk::Kind::WriteHook})
    {
        SCOPED_TRACE(FullDisk::Name(kind));
        World world;
        FullDisk disk(kind, world.p.RawImages());
        // Moves on to the next kind instead of failing, so the write hook is still tested where no
        // tmpfs can be mounted.
        if (!disk.IsReady())
        {
            std::printf("%s: skipped, no tmpfs can be mounted (root only)\n", FullDisk::Name(kind));
            continue;
        }
        // Six imported runs, outside the project: each is copied into its "Raw Images".
        NFilePathArray paths;
        // Collects the destinations in "Raw Images", not the source paths, because the box is
        // expected to name the files that could not be written.
        std::string listed;
        for (int i = 1; i <= 6; ++i)
        {
            const std::string name = "run" + std::to_string(i);
            const std::string path = world.w.temp / ("Imported/" + name + ".ims");
            std::filesystem::create_directories(world.w.temp / "Imported");
            ASSERT_TRUE(
                msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, i, false)));
            Ptr<Gel> gel;
            // The image file alone is not enough here: the run is opened as a new file, its image
            // loaded and its parts saved, so that the import starts from a complete run.
            CreateGelForNewFile(PathOf(path), gel);
            ASSERT_TRUE(gel->EnsureImage());
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            ASSERT_TRUE(AddPoolFile(PathOf(path), NStr("")));
            (void)paths.Add(PathOf(path));
            listed += "\n" + world.p.RawImages() + "/" + name + ".ims";
        }
        // Filled after the runs were written and entered in the pool, so that the import is the
        // step that meets the full disk.
        disk.Fill();
        EXPECT_FALSE(ImportFilesIntoMatchSet(world.subItem, paths, Tree<NPopulation>::kLast, true));
        disk.Free();
        // Six copies fail, yet one box tells of them all, with the count in its text and the paths
        // in its detail.
        ASSERT_EQ(world.messages.Messages().size(), 1u);
        const MessageRecorder::Message& box = world.messages.Messages()[0];
        EXPECT_EQ(box.title, "Save");
        EXPECT_EQ(box.text, "6 files could not be saved.");
        EXPECT_EQ(box.detail, "The disk is full:" + listed);
        EXPECT_TRUE(world.LeafNames(world.sub).empty());
        // The filler of the full disk may stay in the folder. Any other entry would be a partial
        // copy left behind.
        for (const auto& entry : std::filesystem::directory_iterator(world.p.RawImages()))
            EXPECT_EQ(entry.path().filename(), ".filler") << "nothing is left of the copies";
    }
}
