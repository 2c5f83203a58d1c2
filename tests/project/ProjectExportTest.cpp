/*
 * Checks the export of projects and match sets as password-protected zip archives. The fixture
 * saves a small project in a temporary workspace; the tests export it, list the archive written
 * and compare the listing with the entries computed from the same project. Entry lists are
 * compared as sequences, so the order in which files are added is part of what is tested. Message
 * boxes, save dialogs, progress and the settings store are replaced by recording or local objects
 * while a test runs, and the dialog presenter and the store are put back on destruction.
 */
#include "project/ProjectExport.h"

#include "platform/NSettingsStore.h"
#include "project/CUnzipper.h"
#include "project/CZipper.h"
#include "project/NPopulationLeaf.h"
#include "ui/QFileDialog.h"

#include "ManualClock.h"
#include "ProgressRecorder.h"
#include "ShellRun.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Has to equal the password the exporter encrypts with, since unzip is given it to extract the
// entries.
constexpr char kPassword[] = "3B9E0D51-6C8A-4f7e-9D13-5E60C2A7F948";

/// Answers save dialogs with the queued path; cancels when none is left.
class SaveAnswers : public QFileDialog::Presenter
{
public:
    // Install hands back the presenter active before, kept so that the destructor can reinstate
    // it. Nested instances therefore have to end in reverse order of their creation.
    SaveAnswers() : m_previous(QFileDialog::Install(this)) {}
    ~SaveAnswers() override { QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        // Recorded before the queue is looked at, so a cancelled request leaves its title and
        // default name too.
        titles.push_back(request.title.GetText());
        names.push_back(request.defaultName.GetText());
        if (answers.empty())
            return false;
        path = PathOf(answers.front());
        answers.erase(answers.begin());
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        // Load dialogs count as cancelled and are not recorded.
        return false;
    }
    std::vector<std::string> answers;
    std::vector<std::string> titles;
    std::vector<std::string> names;

private:
    QFileDialog::Presenter* m_previous;
};

std::string DataOf(const NPopulationLeaf* leaf)
{
    return leaf->GetDataID().GetPath().GetText();
}
std::string ImageOf(const NPopulationLeaf* leaf)
{
    return leaf->GetImageID().GetPath().GetText();
}

/// P1 with M1 holding r1 and "Gél 3", and M1's sub-match set S holding r2, saved.
class ProjectExportTest : public ::testing::Test
{
protected:
    ProjectExportTest() : m_previous(NSettingsStore::Install(&m_store))
    {
        p1 = w.Create("P1");
        NPopulation* m1 = AddRootTo(*p1, "M1");
        // S is created before M1's own runs, yet the archive lists those runs first; see
        // ExpectedEntries.
        NPopulation* s = m1->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                         Tree<NPopulation>::kLast);
        r1 = AddLeafTo(*p1, m1, "r1");
        r3 = AddLeafTo(*p1, m1, "Gél 3");
        r2 = AddLeafTo(*p1, s, "r2");
        sub = s;
        // The export reads files from disk, so the project must be saved first. EXPECT is used
        // because googletest's fatal assertions cannot stand in a constructor.
        EXPECT_TRUE(p1->Save());
    }
    ~ProjectExportTest() override { (void)NSettingsStore::Install(m_previous); }

    // Archive order for the whole project: project file, the root's .mda, then data and image of
    // each run, with M1's own runs (r1, r3) before those of S (r2). S adds no .mda of its own.
    // That makes eight entries, with r2's image last, which the missing image test relies on.
    [[nodiscard]] std::vector<std::string> ExpectedEntries() const
    {
        return {w.ProjectFile("P1"), w.ProjectsFolder() + "/P1/MatchSet/M1/M1.mda",
                DataOf(r1),          ImageOf(r1),
                DataOf(r3),          ImageOf(r3),
                DataOf(r2),          ImageOf(r2)};
    }

    // Declared before w, and members are initialised in declaration order: the store is built and
    // installed before the workspace is created.
    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previous;
    WorkspaceFixture w;
    NProject* p1 = nullptr;
    NPopulation* sub = nullptr;
    NPopulationLeaf* r1 = nullptr;
    NPopulationLeaf* r2 = nullptr;
    NPopulationLeaf* r3 = nullptr;
};

TEST_F(ProjectExportTest, ProjectArchiveHoldsItsFilesInOrderAndOpensWithTheCommonTools)
{
    const std::string archive = w.temp / "P1.pex";
    MessageRecorder messages;
    RunningClock clock; // the delayed progress shows
    RangeRecorder progress;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(archive)));
    EXPECT_TRUE(messages.Messages().empty());
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(archive, entries, opened));
    EXPECT_EQ(entries, ExpectedEntries());
    EXPECT_NE(std::find(progress.titles.begin(), progress.titles.end(), "Export Project(1/1)"),
              progress.titles.end());
    EXPECT_NE(std::find(progress.messages.begin(), progress.messages.end(),
                        "Backing up project 'P1'. Please wait..."),
              progress.messages.end());

    std::string output;
    std::string zipinfo;
    // A second look at the archive with tools outside the program, so that an error shared by the
    // zip writer and ListArchiveEntries would still show.
    ASSERT_EQ(RunShell("zipinfo -v '" + archive + "'", zipinfo), 0) << zipinfo;
    for (const std::string& entry : ExpectedEntries())
        EXPECT_NE(zipinfo.find(entry), std::string::npos) << entry;
    std::size_t encrypted = 0;
    // The label "file security status:" is 21 characters long, hence at + 21. After the blanks the
    // next nine characters must read "encrypted"; an entry marked "not encrypted" is not counted.
    for (std::size_t at = zipinfo.find("file security status:"); at != std::string::npos;
         at = zipinfo.find("file security status:", at + 1))
        encrypted += zipinfo.compare(zipinfo.find_first_not_of(" ", at + 21), 9, "encrypted") == 0;
    EXPECT_EQ(encrypted, ExpectedEntries().size()) << zipinfo;

    const int status = RunShell("cd '" + w.temp.Path() + "' && unzip -P '" + kPassword +
                                    "' -d X '" + archive + "'",
                                output);
    // unzip returns 1 for warnings with the work done, as when it strips the leading slash of
    // absolute entry names.
    EXPECT_TRUE(status == 0 || status == 1) << output;
    // Entry names are absolute, so "/a/P1.prj" is extracted to X/a/P1.prj; cmp then compares it
    // with the source byte by byte.
    for (const std::string& entry : ExpectedEntries())
        EXPECT_EQ(RunShell("cmp '" + entry + "' '" + w.temp.Path() + "/X" + entry + "'", output), 0)
            << output;
    // A wrong password has to fail, otherwise the extraction above would prove nothing about
    // encryption.
    EXPECT_NE(
        RunShell("cd '" + w.temp.Path() + "' && unzip -P nope -d W '" + archive + "'", output), 0);
}

TEST_F(ProjectExportTest, MissingImageIsReportedAndTheRestGoesIn)
{
    // Removed after the save, so the project still refers to the image.
    std::filesystem::remove(ImageOf(r2));
    const std::string archive = w.temp / "P1.pex";
    MessageRecorder messages;
    // The result is false although an archive is written: one missing file is reported and the
    // others still go in.
    EXPECT_FALSE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(archive)));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Export Project");
    EXPECT_EQ(messages.Messages()[0].text,
              "Error while files were added to backup ( missing or unreadable files):\n" +
                  ImageOf(r2) + "\n");
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(archive, entries, opened));
    std::vector<std::string> expected = ExpectedEntries();
    // Drops r2's image, the last expected entry.
    expected.pop_back();
    EXPECT_EQ(entries, expected);
}

bool RefuseArchive(const std::string&)
{
    return false;
}

TEST_F(ProjectExportTest, FailedVerificationKeepsTheEarlierBackup)
{
    const std::string archive = w.temp / "P1.pex";
    TempFolder::WriteBytes(archive, "earlier backup");
    MessageRecorder messages;
    // Nothing between the two installs may return early: an ASSERT failing there would leave the
    // refusing verifier in place for later tests.
    const Zip::VerifyFunction previous = Zip::InstallVerifier(RefuseArchive);
    EXPECT_FALSE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(archive)));
    (void)Zip::InstallVerifier(previous);
    EXPECT_EQ(TempFolder::ReadBytes(archive), "earlier backup");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Error while generating archive");
    EXPECT_EQ(messages.Messages()[0].detail, "Please try to backup project again.");
    // Counts names beginning with P1.pex, so a leftover such as P1.pex.tmp beside the backup would
    // give 2.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(w.temp.Path()))
        files += entry.path().filename().string().starts_with("P1.pex");
    EXPECT_EQ(files, 1u);
}

TEST_F(ProjectExportTest, ThreeProjectsAreNumberedInTheProgressTitle)
{
    NProject* p2 = w.Create("P2");
    NProject* p3 = w.Create("P3");
    ASSERT_TRUE(p2->Save());
    ASSERT_TRUE(p3->Save());
    MessageRecorder messages;
    RunningClock clock; // the delayed progress shows
    RangeRecorder progress;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1, p2, p3}, PathOf(w.temp / "all.pex")));
    // The same title can be reported several times in a row; consecutive repeats are collapsed
    // before comparing.
    std::vector<std::string> numbered;
    for (const std::string& title : progress.titles)
        if (title.starts_with("Export Project(") && (numbered.empty() || numbered.back() != title))
            numbered.push_back(title);
    EXPECT_EQ(numbered, (std::vector<std::string>{"Export Project(1/3)", "Export Project(2/3)",
                                                  "Export Project(3/3)"}));
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "all.pex", entries, opened));
    // P2 and P3 are empty and add just their project files: 8 + 2 = 10 entries, in the order the
    // projects were passed.
    EXPECT_EQ(entries.size(), ExpectedEntries().size() + 2);
    EXPECT_EQ(entries.back(), w.ProjectFile("P3"));
}

TEST_F(ProjectExportTest, ExportProjectsAsksThenWritesTheChosenArchive)
{
    MessageRecorder messages;
    SaveAnswers dialogs;
    // Chooses the second button, which declines the export. The answer serves one question; the
    // second ExportProjects call below goes through.
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    ExportProjects({p1});
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to export project 'P1' ?");
    // Cancelled save requests are recorded as well, so an empty list proves that no dialog was
    // opened.
    EXPECT_TRUE(dialogs.titles.empty());

    dialogs.answers.push_back(w.temp / "Chosen.pex");
    ExportProjects({p1});
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "Export Project");
    EXPECT_EQ(dialogs.names[0], "P1");
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "Chosen.pex", entries, opened));
    EXPECT_EQ(entries, ExpectedEntries());
}

TEST_F(ProjectExportTest, SubMatchSetAloneHasOnlyItsRunFiles)
{
    MessageRecorder messages;
    SaveAnswers dialogs;
    dialogs.answers.push_back(w.temp / "S.mex");
    ASSERT_TRUE(ExportMatchSets(NStr("Export MatchSet"), {sub}));
    EXPECT_EQ(dialogs.names[0], "Export_S");
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "S.mex", entries, opened));
    // Neither the project file nor M1's .mda goes in when a sub-match set is exported alone.
    EXPECT_EQ(entries, (std::vector<std::string>{DataOf(r2), ImageOf(r2)}));
}
} // namespace

namespace
{
TEST_F(ProjectExportTest, AnMSRunOfTwoMatchSetsGoesInOnce)
{
    NPopulation* m2 = AddRootTo(*p1, "M2");
    const NPopulationLeaf* again = AddLeafTo(*p1, m2, "r1");
    // Precondition of the test: the two leaves have separate data files but share one image file.
    ASSERT_EQ(ImageOf(again), ImageOf(r1));
    ASSERT_TRUE(p1->Save());
    MessageRecorder messages;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(w.temp / "P1.pex")));
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "P1.pex", entries, opened));
    std::vector<std::string> expected = ExpectedEntries();
    expected.push_back(w.ProjectsFolder() + "/P1/MatchSet/M2/M2.mda");
    // M2 adds its .mda and the new data file, but the shared image is not repeated: 8 + 2 = 10
    // entries instead of 11.
    expected.push_back(DataOf(again));
    EXPECT_EQ(entries, expected);
}
} // namespace
