/*
 * Files are added to the pool's import list through AddPoolFile, and the result is checked in
 * three places: the container list in memory, the number of tree rebuilds, and the saved workspace
 * file read back with XPath.
 */
#include "sheets/ImagePool.h"

#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "sheets/WorkspaceView.h"

#include "RunXmllint.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <string>

// The pool's imported-file list: files recorded with state 8 in their container and written into
// the workspace file; the workspace window's tree rebuilt after each.
namespace
{
// Stands in as the workspace view for its lifetime and puts the earlier one back at the end.
// Copying is deleted because a copy would restore that view a second time.
class CountingView : public WorkspaceView
{
public:
    CountingView() : m_previous(Install(this)) {}
    CountingView(const CountingView&) = delete;
    CountingView& operator=(const CountingView&) = delete;
    ~CountingView() override { (void)Install(m_previous); }

    void Rebuild() override { ++rebuilds; }
    void UpdateHighlights() override {}
    NPopulation* GetNode(QTreeItem& /*item*/) override { return nullptr; }
    bool IsMatchManagerItem(QTreeItem& /*item*/) override { return false; }
    QTreeItem* GetCompanionItem(QTreeItem& /*item*/) override { return nullptr; }
    QTreeItem* MakeLeafItem(QTreeItem& /*parent*/, NPopulationLeaf& /*leaf*/) override
    {
        return nullptr;
    }

    int rebuilds = 0;

private:
    WorkspaceView* m_previous;
};
} // namespace

TEST(ImagePoolFiles, RecordedFilesAreWrittenWithState8InTheirContainers)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    const std::string single = w.temp / "single.ims";
    const std::string member = w.temp / "member.ims";
    // AddPoolFile is given real files here; missing.ims is left unwritten so that its refusal can
    // be checked.
    TempFolder::WriteBytes(single, "a");
    TempFolder::WriteBytes(member, "b");
    CountingView view;

    EXPECT_TRUE(AddPoolFile(PathOf(single), NStr("")));
    EXPECT_TRUE(AddPoolFile(PathOf(member), NStr("Group")));
    EXPECT_TRUE(AddPoolFile(PathOf(member), NStr("GROUP"))); // the same container, once
    EXPECT_FALSE(AddPoolFile(PathOf(w.temp / "missing.ims"), NStr("")));
    // Four calls, three rebuilds: the count equals the successful calls, the repeated one
    // included.
    EXPECT_EQ(view.rebuilds, 3);
    ImportFileManager& list = w.workspace.GetImportFileManager();
    ASSERT_EQ(list.GetContainerCount(), 2);
    // "GROUP" found the container "Group" despite its case, and the same path was not listed
    // twice.
    EXPECT_EQ(list.GetContainerAt(1).GetCount(), 1);

    ASSERT_TRUE(w.workspace.Save());
    EXPECT_EQ(RunXmllintXPath(path, "string(//Imported_Files/File[@Name='Files']/Path/@Status)"),
              "8");
    EXPECT_EQ(RunXmllintXPath(path, "string(//Imported_Files/File[@Name='Group']/Path)"), member);
    EXPECT_EQ(RunXmllintXPath(path, "count(//Imported_Files/File/Path)"), "2");
}
