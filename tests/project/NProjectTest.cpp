/*
 * Checks a project as a whole: its registration and folders, the queries over its match sets,
 * recognising a project folder from a path, and changing image paths and run names on disk. Tests
 * that touch files work in a temporary folder and compare what lies there with what the leaves
 * report, since both must change together. Where an operation is refused, a MessageRecorder
 * catches the messages, and the files are checked to be as they were.
 */
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "msrun/FileIDManager.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "project/NProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(NProject, NewProjectIsRegisteredAndModified)
{
    NProject project(NStr("Study"), NStr("about"));
    EXPECT_TRUE(project.IsModified());
    EXPECT_EQ(Str(project.GetName()), "Study");
    EXPECT_EQ(project.GetVersion(), 17);
    // The project registers itself under its ID on construction, so the manager can lead from the
    // ID back to this very object.
    EXPECT_EQ(GetFileIDManager().GetObject(project.GetProjectID()), &project);
    EXPECT_EQ(project.GetProjectID().GetKind(), 21);
    NFolder folder;
    project.GetMatchSetFolder(folder);
    // Without a path the folder is relative and begins with the project name; once a path is set,
    // it follows the folder of the project file.
    EXPECT_EQ(Str(folder.GetString()), "Study/MatchSet");
    // The argument is the folder, and the file name is made from the project name: "/data/x" and
    // "Study" give "/data/x/Study.prj".
    project.SetPathInFolder(PathOf("/data/x"));
    EXPECT_EQ(Str(project.GetProjectID().GetPath().GetString()), "/data/x/Study.prj");
    project.GetRawImagesFolder(folder);
    EXPECT_EQ(Str(folder.GetString()), "/data/x/Raw Images");
}

TEST(NProject, ContainerQueries)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NPopulation* other = p.AddRoot("Other");
    NPopulationLeaf* again = p.AddLeaf(other, "s1"); // the same image in another match set
    NPopulationContainer& container = p.project->GetContainer();
    EXPECT_EQ(container.FindByName(NStr("d")), tree.dige);
    EXPECT_EQ(container.FindByName(NStr("OTHER")), other);
    EXPECT_EQ(container.FindByName(NStr("none")), nullptr);
    std::vector<NPopulationLeaf*> leaves;
    // The search runs over all match sets in the order of the container, so the leaf of the root
    // added last comes second.
    container.FindLeavesWithFile(tree.s1->GetImageID().GetPath(), leaves);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1], again);
    std::vector<NPopulation*> sets;
    container.GetAllMatchSets(sets);
    // The sample tree supplies the first three match sets, and the root added after it is the
    // fourth.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[3], other);
    EXPECT_EQ(container.FindLeafByIdentifier(tree.d2->GetDataID().GetIdentifier()), tree.d2);
    // The project reports changes of its parts too, so the trees, the class tree and the project's
    // own flag are all cleared before it counts as unmodified.
    tree.root->ClearModifiedDeep();
    tree.root->GetRootData()->GetClassRoot().ClearModifiedDeep();
    other->ClearModifiedDeep();
    p.project->SetModified(false);
    EXPECT_FALSE(p.project->IsModified());
    tree.c2->SetComment(NStr("x"));
    (void)tree.c2->AddGel(tree.r1, 0);
    // A change in the class tree has to travel up through the container to the project, or it
    // would not be noticed as unsaved.
    EXPECT_TRUE(container.IsModified());
    EXPECT_TRUE(p.project->IsModified());
    EXPECT_FALSE(container.Remove(tree.sub, true)); // no root
    // With false the container lets go of the root without destroying it, which is why the test
    // deletes it at the end.
    EXPECT_TRUE(container.Remove(other, false));
    EXPECT_EQ(container.GetCount(), 1);
    delete other;
}

struct FolderCase
{
    const char* name;
    std::string path; // below the temporary folder
    bool image;       // FindProjectFolderOfImage
    bool matchSetFile;
    bool above; // FindProjectFolderAbove
};

class ProjectFolderRecognition : public ::testing::TestWithParam<FolderCase>
{
};

// None of the files named in the cases is created; the folders around them decide. The functions
// differ in reach: an image must lie in "Raw Images" in exactly that spelling, a match set file
// directly in "MatchSet", while the search above climbs from any depth.
TEST_P(ProjectFolderRecognition, FindsTheProjectFolder)
{
    const FolderCase& c = GetParam();
    TempFolder temp;
    std::filesystem::create_directories(temp / "P/Raw Images");
    std::filesystem::create_directories(temp / "P/MatchSet/A");
    // Q has no "Raw Images" folder, so it is not taken for a project even though "MatchSet" is
    // there.
    std::filesystem::create_directories(temp / "Q/MatchSet");
    NFilePath folder;
    NString name;
    EXPECT_EQ(FindProjectFolderOfImage(PathOf(temp / c.path), folder), c.image);
    // The folder is compared only after success; nothing is expected of it when the path was
    // refused.
    if (c.image)
    {
        EXPECT_EQ(Str(folder.GetString()), temp / "P");
    }
    EXPECT_EQ(FindProjectFolderOfMatchSetFile(PathOf(temp / c.path), folder, &name),
              c.matchSetFile);
    EXPECT_EQ(FindProjectFolderAbove(PathOf(temp / c.path), folder, &name), c.above);
    if (c.above)
    {
        EXPECT_EQ(Str(name), "P");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProjectFolderRecognition,
    ::testing::Values(FolderCase{"Image", "P/Raw Images/r.ims", true, false, false},
                      FolderCase{"ImageFolderCase", "P/raw images/r.ims", false, false, false},
                      FolderCase{"MatchSetFile", "P/MatchSet/A.mda", false, true, true},
                      FolderCase{"DeepDataFile", "P/MatchSet/A/B/r.gda", false, false, true},
                      FolderCase{"MatchSetFolderCase", "P/matchset/A/r.gda", false, false, true},
                      FolderCase{"NoRawImages", "Q/MatchSet/A/r.gda", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NProject, SameProjectOfImageAndMatchSet)
{
    TempFolder temp;
    std::filesystem::create_directories(temp / "P/Raw Images");
    std::filesystem::create_directories(temp / "P/MatchSet");
    // Neither file exists, nor does the folder "A": the answer rests on both paths leading to the
    // same project folder P.
    EXPECT_TRUE(IsSameProject(PathOf(temp / "P/Raw Images/r.ims"),
                              PathOf(temp / "P/MatchSet/A/A.mda")));
    EXPECT_FALSE(IsSameProject(PathOf(temp / "Q/Raw Images/r.ims"),
                               PathOf(temp / "P/MatchSet/A/A.mda")));
}

TEST(NPopulationLeaf, UpdateImagePathRewritesOnlyTheImagePath)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* leaf = p.AddLeaf(root, "r");
    const std::string data = p.MatchSetFolder() + "/A/r.gda";
    const std::string before = TempFolder::ReadBytes(data);
    // The same path in another letter case is another file here.
    const std::string upper = p.RawImages() + "/R.ims";
    ASSERT_TRUE(NPopulationLeaf::UpdateImagePath(*leaf, PathOf(upper)));
    TagParts tags;
    NFilePath image;
    GlobalID id;
    std::int32_t kind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(PathOf(data), tags, image, id, kind));
    EXPECT_EQ(Str(image.GetString()), upper);
    // Here the image path stands inside a longer text; it is replaced in place and the words
    // around it stay. The next tag holds no path and must come through untouched.
    EXPECT_EQ(std::string(tags.Get(10)), "run record of " + upper + " end");
    EXPECT_EQ(std::string(tags.Get(5)), "0\t100\t1.0");
    // The leaf in memory has to follow the file, or the two would name different images.
    EXPECT_EQ(Str(leaf->GetImageID().GetPath().GetString()), upper);
    // Unchanged: nothing is written.
    const std::string written = TempFolder::ReadBytes(data);
    // Writing the same bytes anew gives the file a known state just before the second call, whose
    // time must then stay as it is.
    std::filesystem::remove(data);
    TempFolder::WriteBytes(data, written);
    const auto time = std::filesystem::last_write_time(data);
    EXPECT_TRUE(NPopulationLeaf::UpdateImagePath(*leaf, PathOf(upper)));
    EXPECT_EQ(std::filesystem::last_write_time(data), time);
    // Shows that the first call did change the file, so the comparison of times above means
    // something.
    EXPECT_NE(before, written);
}

TEST(NPopulationLeaf, RenameMSRunRenamesImageAndEveryDataFile)
{
    ProjectInFolder p;
    NPopulation* a = p.AddRoot("A");
    NPopulation* b = p.AddRoot("B");
    NPopulationLeaf* first = p.AddLeaf(a, "run");
    // Both leaves share one image, so renaming through the first must carry the second along: one
    // image file, two data files and the IDs of both leaves.
    NPopulationLeaf* second = p.AddLeaf(b, "run");
    ASSERT_TRUE(NPopulationLeaf::RenameMSRun(*first, NStr("new")));
    EXPECT_TRUE(std::filesystem::exists(p.RawImages() + "/new.ims"));
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/A/new.gda"));
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/B/new.gda"));
    EXPECT_EQ(Str(second->GetDataID().GetPath().GetString()), p.MatchSetFolder() + "/B/new.gda");
    EXPECT_EQ(Str(second->GetImageID().GetPath().GetString()), p.RawImages() + "/new.ims");
    NString name;
    second->GetFileName(name);
    EXPECT_EQ(Str(name), "new");

    // The second data file cannot take the name: everything goes back.
    TempFolder::WriteBytes(p.MatchSetFolder() + "/B/third.gda", "taken");
    EXPECT_FALSE(NPopulationLeaf::RenameMSRun(*first, NStr("third")));
    EXPECT_TRUE(std::filesystem::exists(p.RawImages() + "/new.ims"));
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/A/new.gda"));
    // The first data file has no obstacle in its way, so a rename stopped at the second could
    // leave it behind under the new name. The occupying file must not be overwritten either.
    EXPECT_FALSE(std::filesystem::exists(p.MatchSetFolder() + "/A/third.gda"));
    EXPECT_EQ(TempFolder::ReadBytes(p.MatchSetFolder() + "/B/third.gda"), "taken");

    // Names the rules refuse: told, nothing renamed.
    for (const std::string& bad : {std::string(251, 'x'), std::string("a:b"), std::string("..")})
    {
        SCOPED_TRACE(bad);
        // Made anew for each name, so the count of 1 is one message per refusal. The first name,
        // with 251 bytes, is one over the longest allowed.
        MessageRecorder boxes;
        EXPECT_FALSE(NPopulationLeaf::RenameMSRun(*first, NStr(bad.c_str())));
        EXPECT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(p.RawImages() + "/new.ims"));
        EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/A/new.gda"));
    }
}

TEST(NPopulationLeaf, FilesOutsideTheProjectAreNeitherWrittenNorRenamed)
{
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulationLeaf* leaf = p.AddLeaf(root, "r");
    const std::string outside = p.temp / "outside.gda";
    std::filesystem::copy_file(p.MatchSetFolder() + "/A/r.gda", outside);
    const std::string bytes = TempFolder::ReadBytes(outside);
    // The leaf now points to a copy beside the project with the same bytes and identifier, so its
    // location is the one thing that can cause the refusal.
    NPopulationLeaf::RebindDataFile(*leaf, PathOf(outside), leaf->GetDataID().GetIdentifier());
    MessageRecorder messages;
    EXPECT_FALSE(NPopulationLeaf::UpdateImagePath(*leaf, PathOf(p.RawImages() + "/x.ims")));
    EXPECT_FALSE(NPopulationLeaf::RenameMSRun(*leaf, NStr("y")));
    // One message for each of the two refused calls.
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(TempFolder::ReadBytes(outside), bytes);
    // The image does lie in the project, yet it keeps its name: a data file outside stops the
    // whole rename.
    EXPECT_TRUE(std::filesystem::exists(p.RawImages() + "/r.ims"));
}
