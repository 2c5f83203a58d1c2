#include "OldProjectWorld.h"

namespace
{

/// A presenter for the destination folder dialog that records the requests and answers folder.
class FolderAnswer : public QSetFolderDialog::Presenter
{
public:
    explicit FolderAnswer(std::string folder)
        : m_folder(std::move(folder)), m_previous(QSetFolderDialog::Install(this))
    {
    }
    ~FolderAnswer() override { (void)QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        requests.push_back(Str(request.title) + " | " + Str(request.prompt) + " | " +
                           Str(request.folder.GetString()));
        if (m_folder.empty())
            return false;
        folder = PathOf(m_folder);
        return true;
    }
    std::vector<std::string> requests;

private:
    std::string m_folder;
    QSetFolderDialog::Presenter* m_previous;
};

/// A one-run project named name at folder/name.prj whose run lies in folder/Runs.
std::string OneRunProject(const std::string& folder, const std::string& name, OldRun& run)
{
    run = WriteOldRun(folder + "/Runs/run.ims", 7, 3);
    const std::string file = folder + "/" + name + ".prj";
    WriteV1Project(file, name, V1Set{"Gels", {&run}, {}});
    return file;
}

constexpr int kRename = 1; // the second button
} // namespace

// Overwrite of the old project's own folder is refused: Rename is used, nothing old changes.
TEST(ConversionSafety, OverwriteNeverDeletesTheOldProject)
{
    ConversionWorld w;
    w.referenceAnswer = -1; // the run goes to "Converted Images"
    OldRun run;
    const std::string folder = w.Old() + "/Liver";
    const std::string file = OneRunProject(folder, "Liver", run);
    const auto before = OldFiles(w.Old());
    NFilePath created;
    // The first button answers "Overwrite".
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Old()), created,
                                 nullptr))
        << w.Told();
    ASSERT_FALSE(w.messages.Messages().empty());
    EXPECT_EQ(w.messages.Messages()[0].text, "Project 'Liver' alreay exists. Do you want to?");
    EXPECT_EQ(w.messages.Messages()[0].buttons,
              (std::vector<std::string>{"Overwrite", "Rename"}));
    EXPECT_EQ(Str(created.GetString()), w.Old() + "/Liver_0/Liver_0.prj");
    auto after = OldFiles(w.Old());
    for (const auto& [path, bytes] : before)
    {
        ASSERT_TRUE(after.count(path)) << path;
        EXPECT_EQ(after[path], bytes) << path;
    }
}

TEST(ConversionSafety, RenameTakesTheFirstFreeNumber)
{
    ConversionWorld w;
    w.referenceAnswer = -1; // the run goes to "Converted Images"
    OldRun run;
    const std::string file = OneRunProject(w.Old() + "/P", "P", run);
    fs::create_directories(w.Dest() + "/P");
    fs::create_directories(w.Dest() + "/P_0");
    w.messages.Answer(kRename);
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr));
    EXPECT_EQ(Str(created.GetString()), w.Dest() + "/P_1/P_1.prj");
    EXPECT_TRUE(fs::is_empty(w.Dest() + "/P"));
    EXPECT_TRUE(fs::is_empty(w.Dest() + "/P_0"));
}

TEST(ConversionSafety, ANameWithSeparatorsStaysOneFolderOfTheDestination)
{
    ConversionWorld w;
    w.referenceAnswer = -1; // the run goes to "Converted Images"
    OldRun run;
    const std::string file = OneRunProject(w.Old() + "/X", "../x", run);
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr))
        << w.Told();
    const fs::path path(Str(created.GetString()));
    EXPECT_EQ(path.parent_path().parent_path(), fs::path(w.Dest()));
    EXPECT_EQ(path.parent_path().filename(), ".._x");
    EXPECT_FALSE(fs::exists(w.ws.temp / "x"));
}

// Characters no folder name takes are replaced in the folder and file names only: the project
// file keeps the old project's name.
TEST(ConversionSafety, TheNewProjectKeepsTheOldName)
{
    const std::string name = "Zwei \xc3\x9f & <x>";
    const std::string folderName = "Zwei \xc3\x9f & _x_";
    for (const bool taken : {false, true})
    {
        SCOPED_TRACE(taken ? "renamed" : "free");
        ConversionWorld w;
        w.referenceAnswer = -1; // the run goes to "Converted Images"
        const OldRun run = WriteOldRun(w.Old() + "/Z/Runs/run.ims", 7, 3);
        const std::string file = w.Old() + "/Z/Z.prj";
        WriteV1Project(file, "Zwei \xc3\x9f &amp; &lt;x&gt;", V1Set{"Gels", {&run}, {}});
        if (taken)
        {
            fs::create_directories(w.Dest() + "/" + folderName);
            w.messages.Answer(kRename);
        }
        NFilePath created;
        ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()),
                                     created, nullptr))
            << w.Told();
        const std::string suffix = taken ? "_0" : "";
        EXPECT_EQ(Str(created.GetString()),
                  w.Dest() + "/" + folderName + suffix + "/" + folderName + suffix + ".prj");
        if (taken)
        {
            EXPECT_EQ(w.messages.Messages()[0].text,
                      "Project '" + name + "' alreay exists. Do you want to?");
        }
        EXPECT_EQ(RunXmllintXPath(Str(created.GetString()), "string(/Project/Properties/Name)"),
                  name + suffix)
            << TempFolder::ReadBytes(Str(created.GetString()));
        // Opened, closed and opened again, it keeps the name that its folder could not take.
        for (int open = 0; open < 2; ++open)
        {
            NProject* project =
                w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
            ASSERT_NE(project, nullptr);
            EXPECT_EQ(Str(project->GetName()), name + suffix) << "open " << open;
            EXPECT_EQ(Str(project->GetFileIdentity().GetPath().GetString()),
                      Str(created.GetString()));
            ASSERT_TRUE(w.ws.projects.RemoveAndDelete(project));
        }
        // Folder and file renamed by hand: the project takes the new name.
        const std::string renamed = w.Dest() + "/Drei" + suffix;
        const std::string renamedFile = renamed + "/Drei" + suffix + ".prj";
        fs::rename(fs::path(Str(created.GetString())).parent_path(), renamed);
        fs::rename(renamed + "/" + folderName + suffix + ".prj", renamedFile);
        NProject* moved = w.ws.projects.OpenProject(PathOf(renamedFile), true, true, nullptr,
                                                    nullptr, NFilePath());
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(Str(moved->GetName()), "Drei" + suffix);
    }
}

// A link where the project folder would go is removed itself on Overwrite, never followed.
TEST(ConversionSafety, ALinkInTheDestinationIsNotFollowed)
{
    ConversionWorld w;
    w.referenceAnswer = -1; // the run goes to "Converted Images"
    OldRun run;
    const std::string file = OneRunProject(w.Old() + "/P", "P", run);
    const std::string victim = w.ws.temp / "victim";
    TempFolder::WriteBytes(victim + "/keep.txt", "mine");
    fs::create_directories(w.Dest());
    fs::create_directory_symlink(victim, w.Dest() + "/P");
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr))
        << w.Told();
    EXPECT_EQ(TempFolder::ReadBytes(victim + "/keep.txt"), "mine");
    EXPECT_EQ(fs::directory_iterator(victim)->path().filename(), "keep.txt");
    EXPECT_FALSE(fs::is_symlink(w.Dest() + "/P"));
    EXPECT_TRUE(fs::exists(Str(created.GetString())));
}

// Two MS-Runs of one name from two folders get copies of their own, each with its peaks.
TEST(ConversionSafety, RunsOfOneNameGetTheirOwnCopies)
{
    ConversionWorld w;
    const OldRun first = WriteOldRun(w.Old() + "/Day1/run.ims", 1, 2);
    const OldRun second = WriteOldRun(w.Old() + "/Day2/run.ims", 2, 5);
    const std::string file = w.Old() + "/Twins/Twins.prj";
    WriteV1Project(file, "Twins", V1Set{"Gels", {&first, &second}, {}});
    const auto before = OldFiles(w.Old());
    w.referenceAnswer = -1; // no reference: every run ends in "Converted Images"
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr))
        << w.Told();
    EXPECT_EQ(OldFiles(w.Old()), before);
    NProject* project =
        w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr);
    NPopulation* gathered = project->GetContainer().GetAt(0);
    EXPECT_EQ(Str(gathered->GetName()), "Converted Images");
    ASSERT_EQ(ChildNames(gathered), (std::vector<std::string>{"run.ims", "run_1.ims"}));
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(gathered->GetChildren()[0])), 2);
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(gathered->GetChildren()[1])), 5);
    EXPECT_TRUE(fs::exists(w.Dest() + "/Twins/Raw Images/run.ims"));
    EXPECT_TRUE(fs::exists(w.Dest() + "/Twins/Raw Images/run_1.ims"));
}

// Opening an old project asks for a destination, converts and opens the new file in its place.
TEST(ConversionSafety, OpeningAnOldProjectConvertsIt)
{
    ConversionWorld w;
    w.referenceAnswer = -1; // the run goes to "Converted Images"
    OldRun run;
    const std::string file = OneRunProject(w.Old() + "/P", "P", run);
    fs::create_directories(w.Dest());
    FolderAnswer folder(w.Dest());
    bool failed = true;
    NProject* project =
        w.ws.projects.OpenProject(PathOf(file), true, true, nullptr, &failed, NFilePath());
    ASSERT_NE(project, nullptr) << w.Told();
    EXPECT_FALSE(failed);
    ASSERT_EQ(folder.requests.size(), 1u);
    EXPECT_EQ(folder.requests[0], "Open Project | Choose destination folder for converted project | " +
                                      w.ws.ProjectsFolder());
    EXPECT_EQ(Str(project->GetProjectID().GetPath().GetString()), w.Dest() + "/P/P.prj");
    ASSERT_FALSE(w.messages.Messages().empty());
    EXPECT_EQ(w.messages.Messages()[0].detail, "You are trying to open a project with an old format.");
    EXPECT_TRUE(w.WasTold("1 matchSets were successfully created.")) << w.Told();
    // The next opening starts where the last one ended.
    FolderAnswer cancel("");
    EXPECT_EQ(w.ws.projects.OpenProject(PathOf(file), true, true, nullptr, nullptr, NFilePath()),
              nullptr);
    ASSERT_EQ(cancel.requests.size(), 1u);
    EXPECT_NE(cancel.requests[0].find("| " + w.Dest()), std::string::npos) << cancel.requests[0];
}

TEST(ConversionSafety, WithoutAConverterAnOldProjectIsRefused)
{
    ConversionWorld w;
    (void)OldProjectConverter::Install(nullptr);
    OldRun run;
    const std::string file = OneRunProject(w.Old() + "/P", "P", run);
    EXPECT_EQ(w.ws.projects.OpenProject(PathOf(file), true, true, nullptr, nullptr, PathOf(w.Dest())),
              nullptr);
    EXPECT_FALSE(fs::exists(w.Dest()));
    ASSERT_FALSE(w.messages.Messages().empty());
    EXPECT_NE(w.messages.Messages().back().detail.find("cannot convert a project of an older format"),
              std::string::npos)
        << w.Told();
}
