/*
 * Exports a match set to an archive and imports it into a second project that already has one of
 * the same name but for letter case. The test checks the renaming, the copied image files, the
 * matches and that no temporary files remain. The fixture swaps the settings store, the runtime
 * folder and the import host for its own, and its destructor puts the earlier ones back.
 */
#include "MatchedProject.h"
#include "MessageRecorder.h"
#include "base/NFilePathArray.h"
#include "platform/NSettingsStore.h"
#include "project/MatchSetImport.h"
#include "project/NPopulationContainer.h"
#include "project/ProjectExport.h"
#include "project/ProjectImport.h"
#include "project/ProjectPaths.h"
#include "workspace/ArchiveImportWindowHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
/// Match set A of project P with three MS-Runs and matches, exported; project Q, in another
/// folder, already has a match set "a".
class ArchiveMatchSetImport : public MatchedProject
{
protected:
    ArchiveMatchSetImport() : m_previousStore(NSettingsStore::Install(&m_store))
    {
        // Copied into a string, because the pointer may no longer hold the old value after setenv.
        // An unset variable is kept as empty, which the destructor turns into unsetenv.
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = run != nullptr ? run : "";
        std::filesystem::create_directories(p.temp / "run");
        setenv("XDG_RUNTIME_DIR", (p.temp / "run").c_str(), 1);
        // Installing null first hands back the host in place, which is kept for the destructor
        // before the window host is installed.
        m_previousHost = ArchiveImportHost::Install(nullptr);
        InstallArchiveImportWindowHost();
        a = p.AddRoot("A");
        std::uint32_t seed = 1;
        leaves["a"] = AddRun(a, "a", seed++);
        leaves["b"] = AddRun(a, "b", seed++);
        leaves["c"] = AddRun(a, "c", seed++);
        Match(a, {"a0 b0", "a1 c1"});
        // The export reads files from disk by path, so the project has to be saved before the test
        // starts.
        EXPECT_TRUE(p.project->Save());
        q = std::make_unique<NProject>(NStr("Q"), NStr(""));
        q->SetPathInFolder(PathOf(p.temp / "Other/Q"));
        (void)q->CreateFolders(false);
        NPopulation* taken =
            NPopulation::NewNode(q.get(), NStr("a"), NPopulation::kNode, NStr(""), false);
        taken->CreateRootData();
        q->GetContainer().Append(taken);
        EXPECT_TRUE(q->Save());
    }
    // Restores in the reverse order of the constructor. m_store is destroyed after this body, when
    // it is no longer the installed store.
    ~ArchiveMatchSetImport() override
    {
        (void)ArchiveImportHost::Install(m_previousHost);
        if (m_oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        (void)NSettingsStore::Install(m_previousStore);
    }

    // Declared before m_previousStore, so it is already constructed when the initialiser list
    // installs its address.
    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previousStore;
    ArchiveImportHost* m_previousHost;
    std::string m_oldRuntime;
    NPopulation* a = nullptr;
    std::unique_ptr<NProject> q;
};

TEST_F(ArchiveMatchSetImport, TheImportedMatchSetIsCopiedInWithItsRunsAndMatches)
{
    NFilePathArray paths;
    CollectMatchSetFiles(*a, paths);
    std::vector<std::string> files;
    for (const NFilePath* path : paths)
        files.push_back(path->GetText());
    const std::string archive = p.temp / "A.mex";
    MessageRecorder messages;
    ASSERT_TRUE(ArchiveFiles(NStr("Export MatchSet"), PathOf(archive), files));

    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(archive), *q);
    ASSERT_FALSE(messages.Messages().empty());
    // The recorder exists since before the export, so this also shows that the export itself gave
    // no message.
    EXPECT_EQ(
        messages.Messages()[0].detail,
        "The following matchSets already exist:\n   - A\nThey will be automatically renamed.");
    EXPECT_EQ(messages.Messages().back().text, "1 matchSets were succesfully imported");
    ASSERT_EQ(q->GetContainer().GetCount(), 2);
    NPopulation* copy = q->GetContainer().GetAt(0);
    // The order within the container is left open: whichever of the two is not the old "a" is the
    // copy.
    if (std::string(copy->GetName().GetText()) == "a")
        copy = q->GetContainer().GetAt(1);
    EXPECT_EQ(std::string(copy->GetName().GetText()), "A_1");
    std::vector<NPopulationLeaf*> copied;
    copy->CollectAllLeaves(copied, true);
    ASSERT_EQ(copied.size(), 3u);
    for (const NPopulationLeaf* leaf : copied)
    {
        const std::string image = leaf->GetImageID().GetPath().GetText();
        // The copies must refer to images in Q's own folder, not to those of the project they came
        // from.
        EXPECT_TRUE(image.starts_with(p.temp / "Other/Q/Raw Images/")) << image;
        EXPECT_TRUE(std::filesystem::exists(image)) << image;
    }
    // The copied leaves are new objects, so they are named by file stem. MatchesOf then writes the
    // pairs with the letters a, b and c that the fixture used.
    std::map<NPopulationLeaf*, std::string> names;
    for (NPopulationLeaf* leaf : copied)
        names[leaf] = std::filesystem::path(leaf->GetImageID().GetPath().GetText()).stem().string();
    EXPECT_EQ(MatchesOf(copy, names), (std::vector<std::string>{"a0 b0", "a1 c1"}));
    // Whatever the export and import put into the runtime folder has to be gone again.
    EXPECT_TRUE(std::filesystem::is_empty(p.temp / "run"));
}
} // namespace
