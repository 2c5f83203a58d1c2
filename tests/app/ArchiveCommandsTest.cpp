#include "AppCommandWorld.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "app/CommandExecutes.h"
#include "app/OpenFiles.h"
#include "app/UnbuiltCommands.h"
#include "base/NFilePathArray.h"
#include "base/NStringArray.h"
#include "platform/NSettingsStore.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"
#include "project/ProjectImport.h"
#include "project/SelectionPresenter.h"
#include "ui/QFileDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Joins the text to an empty base path, so that it stands as the whole path.
NFilePath At(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// Answers open dialogs with the queued file; records what they asked for.
class OpenAnswers : public QFileDialog::Presenter
{
public:
    OpenAnswers() : m_previous(QFileDialog::Install(this)) {}
    ~OpenAnswers() override { QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request&, NFilePath&, int&) override { return false; }
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        titles.emplace_back(request.title.GetText());
        // Titles pile up over several dialogs, whereas the types are those of the latest request.
        types.clear();
        for (int i = 0; i < request.types.GetCount(); ++i)
            types.push_back(int(request.types[i]));
        // The request is recorded before this check, so a test that sets no answer still sees what
        // was asked.
        if (answer.empty())
            return false;
        (void)paths.Add(At(answer));
        typeIndex = 0;
        return true;
    }
    std::string answer;
    std::vector<std::string> titles;
    std::vector<int> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// Records the rows offered and chooses the queued ones.
class OfferedRows : public SelectionPresenter
{
public:
    OfferedRows() : m_previous(Install(this)) {}
    ~OfferedRows() override { (void)Install(m_previous); }
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int, int&) override
    {
        return false;
    }
    bool SelectRows(const NBaseString&, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>&, bool,
                    const RowsCheck&, std::vector<int>& chosen) override
    {
        messages.emplace_back(message.GetText());
        // Keeps the first column of the rows, which holds the project name in these tests.
        offered.clear();
        for (const NStringArray* row : rows)
            offered.emplace_back((*row)[0]->GetText());
        chosen = answer;
        // An empty answer is a cancel. Row numbers count from 0, so {1} picks the second row
        // offered.
        return !answer.empty();
    }
    std::vector<int> answer;
    std::vector<std::string> offered;
    std::vector<std::string> messages;

private:
    SelectionPresenter* m_previous;
};

/// Cancels the project chooser, recording the archive's projects.
class ChooserHost : public ArchiveImportHost
{
public:
    ChooserHost() : m_previous(Install(this)) {}
    ~ChooserHost() override { (void)Install(m_previous); }
    bool ChooseProject(const NBaseString&, const NBaseString&, const NFilePathArray& entryNames,
                       const NFilePathArray&, NFilePath&) override
    {
        for (const NFilePath* name : entryNames)
            listed.emplace_back(name->GetText());
        // False is the cancel: the listed entries are the result the tests look at, and no path is
        // handed back.
        return false;
    }
    std::vector<std::string> listed;

private:
    ArchiveImportHost* m_previous;
};

/// A workspace of P1 (read, with match set M) and P2 (listed, not read yet).
class ArchiveCommands : public AppCommandWorld
{
protected:
    // The base class has already built the commands here. m_store is declared ahead of
    // m_previousStore, so it is complete when this initializer installs it.
    ArchiveCommands() : m_previousStore(NSettingsStore::Install(&m_store))
    {
        locations.projectsFolder = NFolder(At(temp.Path()), NStr("Projects"));
        workspace = std::make_unique<NWorkspace>(projects, locations);
        InstallWorkspace(workspace.get());
        p1 = projects.CreateProject(false, NStr("P1"), NStr(""), At(temp / "Projects/P1/P1.prj"));
        NPopulation* m = NPopulation::NewNode(p1, NStr("M"), NPopulation::kNode, NStr(""), false);
        m->CreateRootData();
        p1->GetContainer().Append(m);
        // EXPECT rather than ASSERT, because ASSERT returns from the function with an expression
        // that a constructor does not allow. M is appended before the save, so that the file is
        // written with it in place.
        EXPECT_TRUE(p1->Save());
        {
            // P2 is written by a second manager that is gone after this block, so projects learns
            // of it only through its file.
            ProjectsManager other;
            NProject* p2 =
                other.CreateProject(false, NStr("P2"), NStr(""), At(temp / "Projects/P2/P2.prj"));
            EXPECT_TRUE(p2->Save());
        }
        EXPECT_TRUE(projects.AddExistingProject(At(temp / "Projects/P2/P2.prj"), nullptr));
    }
    ~ArchiveCommands() override
    {
        // The workspace and the store are uninstalled while they still exist; the members are
        // destroyed only after this body.
        InstallWorkspace(nullptr);
        (void)NSettingsStore::Install(m_previousStore);
    }

    static void Run(int number)
    {
        // A failed ASSERT_NE leaves Run but not the calling test. The function is expected to
        // return true even when the user cancels, as happens in the export test.
        CommandContext context;
        const CommandExecutes::Function execute = CommandExecutes::Find(number);
        ASSERT_NE(execute, nullptr);
        EXPECT_TRUE(execute(Command(number), context));
    }

    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previousStore;
    TempFolder temp;
    WorkspaceLocations locations;
    ProjectsManager projects;
    // Declared after projects and locations, from which it is built, so that it is destroyed
    // before them.
    std::unique_ptr<NWorkspace> workspace;
    NProject* p1 = nullptr;
};

TEST_F(ArchiveCommands, ImportCommandsAreBuilt)
{
    // A number must pass on both sides: an execute function is found for it, and the list of
    // unbuilt commands does not name it.
    for (const int number : {41062, 41063, 41065, 41066})
    {
        EXPECT_NE(CommandExecutes::Find(number), nullptr) << number;
        const std::span<const int> unbuilt = GetUnbuiltCommands();
        EXPECT_EQ(std::find(unbuilt.begin(), unbuilt.end(), number), unbuilt.end()) << number;
    }
}

TEST_F(ArchiveCommands, ExportChoicesOfferEveryListedProject)
{
    // Without an answer the command is cancelled at the choice of projects. P2 must be offered
    // although its file has not been read yet.
    OfferedRows rows;
    MessageRecorder messages;
    Run(41062);
    EXPECT_EQ(rows.messages, std::vector<std::string>{"Choose projects to export."});
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(ArchiveCommands, ImportProjectOffersTheArchiveOfTheChosenFile)
{
    MessageRecorder messages;
    // The archive comes from the program's own export code. The chooser then lists the project by
    // the full path it was saved under.
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, At(temp / "P1.pex")));
    OpenAnswers files;
    files.answer = temp / "P1.pex";
    ChooserHost host;
    Run(41063);
    EXPECT_EQ(files.titles, std::vector<std::string>{"Import Project"});
    EXPECT_EQ(files.types, (std::vector<int>{28, 31, 51}));
    EXPECT_EQ(host.listed, std::vector<std::string>{temp / "Projects/P1/P1.prj"});
}

TEST_F(ArchiveCommands, ImportMatchSetAsksForTheArchiveThenTheProject)
{
    MessageRecorder messages;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, At(temp / "M.mex")));
    OpenAnswers files;
    files.answer = temp / "M.mex";
    OfferedRows rows;
    // Picks P2, the row after P1, so that the import gets past the choice of project to the
    // confirmation about M.
    rows.answer = {1};
    Run(41065);
    EXPECT_EQ(files.titles, std::vector<std::string>{"Import MatchSet"});
    EXPECT_EQ(files.types, (std::vector<int>{30, 33}));
    EXPECT_EQ(rows.messages,
              std::vector<std::string>{"Choose in which project you want to import 'M.mex'."});
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"P1", "P2"}));
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to import the matchSet 'M'?");
}
} // namespace

namespace
{
TEST_F(ArchiveCommands, ArchivesOpenedInTheImageAreaGoToTheirImport)
{
    MessageRecorder messages;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, At(temp / "M.mex")));
    // The copy holds the same bytes as M.mex, so the contents cannot be what sends the two files
    // to different imports.
    std::filesystem::copy_file(temp / "M.mex", temp / "P.bkp");
    OfferedRows rows;
    ChooserHost host;
    NFilePathArray paths;
    (void)paths.Add(At(temp / "M.mex"));
    (void)paths.Add(At(temp / "P.bkp"));
    OpenFilesByType(NStr("Open Files"), paths, 51);
    // The project archive lists its project; the match-set archive asks for its project first.
    EXPECT_EQ(host.listed, std::vector<std::string>{temp / "Projects/P1/P1.prj"});
    EXPECT_EQ(rows.messages, std::vector<std::string>{"Choose a destination project."});
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"P1", "P2"}));
}
} // namespace
