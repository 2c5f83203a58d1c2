/*
 * Checks how match sets from an exported archive arrive in another project, using real files in a
 * temporary workspace. The fixture builds a source and a target project, exports what a test asks
 * for, and redirects the runtime folder so that leftover work folders show up. The host and row
 * recorders defined here install themselves on construction and put their predecessor back on
 * destruction, so nested ones must end in reverse order. The usual sequence is to export, create a
 * message recorder, import, and then compare the recorded texts and additions.
 */
#include "project/MatchSetImport.h"

#include "base/NFilePathArray.h"
#include "base/NStringArray.h"
#include "platform/NSettingsStore.h"
#include "project/CUnzipper.h"
#include "project/CZipper.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/ProjectExport.h"
#include "project/ProjectImport.h"
#include "project/ProjectPaths.h"
#include "project/SelectionPresenter.h"

#include "HostileZip.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The button after the first one, which the import question takes as a refusal.
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;

/// Records the match sets handed over, with how many of their MS-Run images were there to copy.
class RecordingHost : public ArchiveImportHost
{
public:
    RecordingHost() : m_previous(Install(this)) {}
    ~RecordingHost() override { (void)Install(m_previous); }
    // Notes one text per match set, such as "M1 -> P2 2/2": name, target project, images found on
    // disk, leaves. The images are looked up during the call because the work folder of the import
    // is gone once it returns. Returning true lets the import count the match set as added.
    bool AddMatchSetToProject(NPopulation& matchSet, NProject& target) override
    {
        std::vector<NPopulationLeaf*> leaves;
        matchSet.CollectAllLeaves(leaves, true);
        int present = 0;
        for (const NPopulationLeaf* leaf : leaves)
            present += std::filesystem::exists(leaf->GetImageID().GetPath().GetText()) ? 1 : 0;
        added.push_back(std::string(matchSet.GetName().GetText()) + " -> " +
                        target.GetName().GetText() + " " + std::to_string(present) + "/" +
                        std::to_string(leaves.size()));
        return true;
    }
    std::vector<std::string> added;

private:
    ArchiveImportHost* m_previous;
};

/// Chooses the queued rows and records the rows offered.
class Rows : public SelectionPresenter
{
public:
    Rows() : m_previous(Install(this)) {}
    ~Rows() override { (void)Install(m_previous); }
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int, int&) override
    {
        return false;
    }
    // Chosen values are positions among the offered rows: {1} out of M1 and N picks N. An empty
    // answer returns false, so nothing is chosen. The check handed in is not run.
    bool SelectRows(const NBaseString& title, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>&, bool several,
                    const RowsCheck&, std::vector<int>& chosen) override
    {
        titles.push_back(std::string(title.GetText()) + ": " + message.GetText());
        // Only the first cell is kept, so a row must have at least one.
        for (const NStringArray* row : rows)
            offered.push_back((*row)[0]->GetText());
        allowedSeveral = several;
        chosen = answer;
        return !answer.empty();
    }
    std::vector<int> answer;
    std::vector<std::string> offered;
    std::vector<std::string> titles;
    bool allowedSeveral = false;

private:
    SelectionPresenter* m_previous;
};

/// P1 with match sets M1 (r1, r2) and N (r3), both exported into M.mex; target P2 holds "m1".
class MatchSetImportTest : public ::testing::Test
{
protected:
    // The settings store is installed in the initialiser list, before the workspace member is
    // built and before any project is created.
    MatchSetImportTest() : m_previous(NSettingsStore::Install(&m_store))
    {
        std::filesystem::create_directories(w.temp / "run");
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        // A std::string cannot be built from null, so an unset variable is remembered as empty;
        // the destructor then unsets it instead of restoring it.
        m_oldRuntime = run != nullptr ? run : "";
        // The last argument lets setenv replace an existing value; without it the import could
        // work in the real runtime folder and WorkFoldersGone would look in the wrong place.
        setenv("XDG_RUNTIME_DIR", (w.temp / "run").c_str(), 1);
        p1 = w.Create("P1");
        m1 = AddRootTo(*p1, "M1");
        (void)AddLeafTo(*p1, m1, "r1");
        (void)AddLeafTo(*p1, m1, "r2");
        n = AddRootTo(*p1, "N");
        (void)AddLeafTo(*p1, n, "r3");
        EXPECT_TRUE(p1->Save());
        p2 = w.Create("P2");
        (void)AddRootTo(*p2, "m1");
        EXPECT_TRUE(p2->Save());
    }
    // Puts the environment and the previous settings store back while m_store still exists, since
    // members are destroyed after this body has run.
    ~MatchSetImportTest() override
    {
        if (m_oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        (void)NSettingsStore::Install(m_previous);
    }

    // Gathers the files of the given match sets, packs them into one archive in the temporary
    // folder and returns its path.
    std::string Export(const std::vector<NPopulation*>& matchSets, const std::string& name)
    {
        NFilePathArray paths;
        for (const NPopulation* matchSet : matchSets)
            CollectMatchSetFiles(*matchSet, paths);
        std::vector<std::string> files;
        for (const NFilePath* path : paths)
            files.push_back(path->GetText());
        const std::string archive = w.temp / name;
        // Takes the messages raised while archiving and ends with this function, so they do not
        // add to the counts a test asserts for the import.
        MessageRecorder quiet;
        EXPECT_TRUE(ArchiveFiles(NStr("Export MatchSet"), PathOf(archive), files));
        return archive;
    }

    // The folder itself is made in the constructor; is_empty needs it to exist.
    [[nodiscard]] bool WorkFoldersGone() const { return std::filesystem::is_empty(w.temp / "run"); }

    // Must stay ahead of m_previous, whose initialiser installs it, and ahead of w, so that it
    // outlives the workspace.
    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previous;
    std::string m_oldRuntime;
    WorkspaceFixture w;
    RecordingHost host;
    NProject* p1 = nullptr;
    NProject* p2 = nullptr;
    NPopulation* m1 = nullptr;
    NPopulation* n = nullptr;
};

TEST_F(MatchSetImportTest, OneMatchSetIsAskedForAndArrivesWithItsRuns)
{
    const std::string archive = Export({m1}, "M1.mex");
    MessageRecorder messages;
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(archive), *p2);
    // Three messages in order: the name clash with "m1" in P2, the question, and the count. No
    // answer is queued, and the recorder then accepts.
    ASSERT_EQ(messages.Messages().size(), 3u);
    // Names are compared ignoring case.
    EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].text, "Some matchSets are already included");
    EXPECT_EQ(messages.Messages()[0].detail, "The following matchSets already exist:\n   - M1\n"
                                             "They will be automatically renamed.");
    EXPECT_EQ(messages.Messages()[1].text, "Do you want to import the matchSet 'M1'?");
    EXPECT_EQ(messages.Messages()[2].text, "1 matchSets were succesfully imported");
    EXPECT_EQ(host.added, std::vector<std::string>{"M1 -> P2 2/2"});
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(MatchSetImportTest, DecliningLeavesTheProjectAndNoWorkFolder)
{
    const std::string archive = Export({n}, "N.mex");
    MessageRecorder messages;
    messages.Answer(kNo);
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(archive), *p2);
    // N has no namesake in P2, so the question comes first; after a refusal no count follows.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to import the matchSet 'N'?");
    EXPECT_TRUE(host.added.empty());
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(MatchSetImportTest, ProjectArchivesOfferTheirMatchSetsAndUnreadableOnesAreLeftOut)
{
    MessageRecorder quiet;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(w.temp / "P1.pex")));
    Rows rows;
    rows.answer = {1};
    MessageRecorder messages;
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(w.temp / "P1.pex"), *p2);
    EXPECT_EQ(rows.titles,
              std::vector<std::string>{"Import MatchSet: Choose matchSets to add in project"});
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"M1", "N"}));
    EXPECT_TRUE(rows.allowedSeveral);
    // N holds r3 alone, hence one image for one leaf.
    EXPECT_EQ(host.added, std::vector<std::string>{"N -> P2 1/1"});

    // A match-set file that does not read is not offered; the others still import.
    TempFolder::WriteBytes(w.ProjectsFolder() + "/P1/MatchSet/Bad/Bad.mda", "not a match set");
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "P1.pex", entries, opened));
    // Placing the unreadable file second, between good entries, shows that reading goes on after
    // it. The insertion needs at least one listed entry.
    entries.insert(entries.begin() + 1, w.ProjectsFolder() + "/P1/MatchSet/Bad/Bad.mda");
    {
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(w.temp / "mixed.mex");
        ASSERT_NE(zip, nullptr);
        zip->AddFiles(entries, nullptr, nullptr);
        ASSERT_TRUE(zip->Publish());
    }
    rows.offered.clear();
    // The positions refer to the rows offered, where the unreadable match set takes no place, so 0
    // and 1 are M1 and N.
    rows.answer = {0, 1};
    host.added.clear();
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(w.temp / "mixed.mex"), *p2);
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"M1", "N"}));
    EXPECT_EQ(host.added, (std::vector<std::string>{"M1 -> P2 2/2", "N -> P2 1/1"}));
    EXPECT_TRUE(WorkFoldersGone());
}

// An entry that climbs with "..<NUL>" components (the file system reads them as "..") writes
// nothing outside the work folder, however deep that lies.
TEST_F(MatchSetImportTest, NamesThatClimbThroughANulWriteNothingOutside)
{
    const std::string archive = Export({n}, "N.mex");
    const std::string target = w.temp / "home/.config/autostart/x.desktop";
    ASSERT_TRUE(HostileZip::AppendEntry(archive, HostileZip::NulClimb("M/", 40, target), "evil"));
    MessageRecorder messages;
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(archive), *p2);
    // Looks for the topmost folder of the target path, so even a folder created on the way to the
    // file would be noticed.
    EXPECT_FALSE(std::filesystem::exists(w.temp / "home"));
    bool refused = false;
    // The refusal may stand anywhere among the messages of the import. Its detail shows a question
    // mark where the entry name has a NUL.
    for (const MessageRecorder::Message& message : messages.Messages())
        refused = refused || (message.title == "Restore Files" &&
                              message.detail.find("M/..?/..?/") != std::string::npos);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(MatchSetImportTest, ArchivesWithoutMatchSetsOrUnreadableAreRefused)
{
    TempFolder::WriteBytes(w.temp / "bad.mex", "not an archive");
    MessageRecorder messages;
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(w.temp / "bad.mex"), *p2);
    // Two messages: the failure to open the archive, then the failure of the import that needed
    // it.
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text, "Unable to read archive");
    EXPECT_EQ(messages.Messages()[1].text, "Unable to read backuped files.");

    // A recorder created later takes over from the earlier one, so its count starts at zero for
    // the next archive.
    MessageRecorder none;
    const std::string onlyImages = w.temp / "images.mex";
    ASSERT_TRUE(ArchiveFiles(NStr("Export MatchSet"), PathOf(onlyImages),
                             {w.ProjectsFolder() + "/P1/Raw Images/r1.ims"}));
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(onlyImages), *p2);
    ASSERT_EQ(none.Messages().size(), 2u);
    EXPECT_EQ(none.Messages()[0].detail, "Backup doesn't contain 'MatchSet' file.");
    EXPECT_TRUE(host.added.empty());

    // Without the workspace's adding, nothing arrives and the count says so.
    (void)ArchiveImportHost::Install(nullptr);
    MessageRecorder nothing;
    ImportMatchSetArchive(NStr("Import MatchSet"), PathOf(Export({n}, "N.mex")), *p2);
    // Only the last message is compared, because the question about N comes before the count.
    EXPECT_EQ(nothing.Messages().back().text, "0 matchSets were succesfully imported");
    (void)ArchiveImportHost::Install(&host);
    EXPECT_TRUE(WorkFoldersGone());
}
} // namespace
