/*
 * Runs a table of file writers against a folder whose disk is made to run out of space, first as a
 * tmpfs and then through a write hook in this process. Each table entry makes its old files, calls
 * back to have the disk filled, tries to write again and returns its own message, if it has one.
 * The callback records the folder's bytes just before it fills the disk, so that record is what
 * the test later compares with. Message boxes are recorded separately and joined to the returned
 * message before the text is searched.
 */
#include "FullDisk.h"
#include "GelWorld.h"
#include "ImportFixtures.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include "base/NFile.h"
#include "base/NIOFeedback.h"
#include "import/ImportFormats.h"
#include "import/ParsedFileInformation.h"
#include "import/ParsedTmpFileManager.h"
#include "msrun/Gel.h"
#include "platform/NSettingsStore.h"
#include "prefs/ApplicationPreferences.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "ui/QIOFeedback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

// Every writer of the program's files, on a disk that fills up: each tells the user the file and
// that the disk is full, in one box or in its own message, and leaves the files it would replace
// byte for byte as they were, with nothing beside them.
namespace
{
NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string Std(const NBaseString& text)
{
    // Built from pointer and length, so the text needs no terminating zero. A negative length is
    // raised to 0 first, since the cast to size_t would turn it into a huge count.
    return std::string(text.GetText(), std::size_t(std::max(text.GetLength(), 0)));
}

/// Every regular file below folder with its bytes, by path relative to folder; the filler of
/// the full tmpfs left out.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    // A map sorts by path, so two calls compare equal whatever order the directory iterator
    // yields. A leftover file shows up as an extra key, but an empty folder doesn't appear at all.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != ".filler")
            out[std::filesystem::relative(entry.path(), folder).string()] =
                TempFolder::ReadBytes(entry.path().string());
    return out;
}

/// An mzXML file of scanCount scans of random peaks, larger as an image than a page.
std::string RandomRun(int scanCount, int pointCount)
{
    // The fixed seed gives the same peaks on each call, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> mass(200, 1200);
    std::uniform_real_distribution<double> intensity(0, 1e6);
    std::string scans;
    for (int n = 1; n <= scanCount; ++n)
    {
        fixtures::Points points;
        for (int k = 0; k < pointCount; ++k)
            points.emplace_back(mass(random), intensity(random));
        // The masses are drawn in no order, so the points of each scan are sorted before they are
        // written out.
        std::sort(points.begin(), points.end());
        // The time is an ISO 8601 duration: scan 5 gets "PT5S", five seconds.
        scans += fixtures::ScanElement(fixtures::Scan(n, "PT" + std::to_string(n) + "S", points));
    }
    return fixtures::MzXml(scans, scanCount);
}

/// The steps of the import window's worker for input into output: its error message.
std::string ImportInProcess(const std::string& input, const std::string& output)
{
    // The destination is handed over in two parts: for "/x/disk/run.ims" the folder is "/x/disk"
    // and the name "run.ims".
    ParsedFileInformation information;
    information.m_inputPath = PathOf(input);
    information.m_destinationFolder = PathOf(std::filesystem::path(output).parent_path());
    information.m_destinationName = NStr(std::filesystem::path(output).filename().c_str());
    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(37), information,
                 ParsedTmpFileManager::Parameters(0.5));
    // The && chain stops at the first step that fails. The comma operator puts PrepareParser
    // between creating the temporary files and parsing; its result is dropped and only RunParser's
    // counts.
    const bool done = manager.CreateDestinationFile() && manager.CreateTmpFiles() &&
                      (manager.PrepareParser(nullptr), manager.RunParser());
    // Building the images is the step expected to run out of space. When an earlier step has
    // failed already it is skipped, but the temporary files are still deleted and the error is
    // still read below.
    if (done)
    {
        manager.CreateImageBuilder(nullptr);
        EXPECT_FALSE(manager.BuildImages());
    }
    (void)manager.DeleteTmpFiles();
    return Std(manager.GetInformation().m_messages.GetImportError());
}

/// A project "P" in folder with a root match set "M", both saved.
struct SavedProject
{
    // The path is set before the folders are created, and the match set is in the container before
    // Save. Callers therefore start with complete files on disk and can make the next write fail.
    explicit SavedProject(const std::string& folder)
    {
        project.SetPathInFolder(PathOf(folder + "/P"));
        EXPECT_TRUE(project.CreateFolders(false));
        root = NPopulation::NewNode(&project, NStr("M"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project.GetContainer().Append(root);
        EXPECT_TRUE(project.Save());
    }

    NProject project{NStr("P"), NStr("")};
    NPopulation* root = nullptr;
};

using Fill = std::function<void()>;

// One row of the table. The write function must call fill exactly after its old files exist:
// called earlier, there would be nothing to compare, and called after the failing write, the disk
// would not be full yet.
struct Writer
{
    const char* name;
    /// What the message must name.
    const char* file;
    /// Pages left to the write.
    std::uint64_t pages;
    /// Error boxes shown: 1, or 0 for a writer that tells in its own message.
    std::size_t boxes;
    /// In this process: a write hook reaches it.
    bool inProcess;
    /// Makes the files of folder, calls fill, then writes and fails; answers the message it
    /// gives itself (empty for one told in a box).
    std::function<std::string(const std::string& folder, const Fill& fill)> write;
};

const std::vector<Writer>& Writers()
{
    // The functions capture nothing and get a new folder on each call, so one table serves both
    // kinds of disk. They check with EXPECT, because ASSERT returns without a value and can't be
    // used in a function that returns a string.
    static const std::vector<Writer> writers{
        {"table as text", "/table.txt", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             // The old text differs from the new one, so a file that was replaced or cut short
             // shows in the comparison.
             TempFolder::WriteBytes(folder + "/table.txt", "Name\tValue\r\nold\t1\r\n");
             fill();
             EXPECT_FALSE(NFile::WriteAll(PathOf(folder + "/table.txt"),
                                          NStr("Name\tValue\nnew\t2\n"), NStr("Save Table"),
                                          NStr()));
             return std::string();
         }},
        {"preference file", "/Preferences.xml", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             ApplicationPreferences preferences;
             preferences.ResetToDefaults();
             preferences.SetFilePath(PathOf(folder + "/Preferences.xml"));
             // The first write has to succeed, as it makes the old file that the second one would
             // replace.
             EXPECT_TRUE(preferences.WriteFile());
             fill();
             EXPECT_FALSE(preferences.WriteFile());
             return std::string();
         }},
        {"settings store", "/Registry.xml", 0, 0, true,
         [](const std::string& folder, const Fill& fill)
         {
             NSettingsStore store(PathOf(folder + "/Registry.xml"));
             EXPECT_TRUE(store.SetValue(1, NStr("Software\\Spexia"), NStr("Name"), NStr("old")));
             fill();
             EXPECT_FALSE(store.SetValue(1, NStr("Software\\Spexia"), NStr("Name"), NStr("new")));
             // This writer shows no box, so its failure text is returned and searched in place of
             // one.
             return Std(store.GetLastFailure());
         }},
        {"MS-Run", "/run.ims", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             const std::string path = folder + "/run.ims";
             EXPECT_TRUE(
                 msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, 1, false)));
             Ptr<Gel> gel;
             CreateGelForNewFile(PathOf(path), gel);
             EXPECT_TRUE(gel->EnsureImage());
             // Saved once while there is room, so the bytes recorded by fill are those of a file
             // this same Save has written.
             EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
             fill();
             // Parts that no longer fit where the old ones were.
             EXPECT_TRUE(gel->SetProperty(NStr("Sample"), NStr(std::string(20000, 's').c_str())));
             EXPECT_FALSE(gel->Save(Gel::kDefaultParts));
             return std::string();
         }},
        {"match-set file", "/P/MatchSet/M", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             // The constructor has saved the match set already. The child is added only after the
             // disk is full, so it exists in memory alone when WriteFile fails.
             SavedProject p(folder);
             fill();
             (void)p.root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                       Tree<NPopulation>::kLast);
             EXPECT_FALSE(p.root->WriteFile());
             return std::string();
         }},
        {"project file", "/P/P.prj", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             SavedProject p(folder);
             fill();
             // Save has just run in the constructor, so the project is marked as changed again
             // before the second one.
             p.project.SetModified(true);
             EXPECT_FALSE(p.project.Save());
             return std::string();
         }},
        {"workspace file", "/W.mws", 0, 1, true,
         [](const std::string& folder, const Fill& fill)
         {
             WorkspaceLocations locations;
             locations.projectsFolder = NFolder(PathOf(folder), NStr("Projects"));
             locations.defaultWorkspace = PathOf(folder + "/Projects/Default.mws");
             locations.importedFiles = NFolder(PathOf(folder), NStr("Imported"));
             // The workspace is built from projects and locations, so both are declared before it
             // and outlive it.
             ProjectsManager projects;
             NWorkspace workspace(projects, locations);
             InstallWorkspace(&workspace);
             EXPECT_TRUE(workspace.CreateNew(PathOf(folder + "/W.mws"), NStr("W")));
             NProject* project =
                 projects.CreateProject(false, NStr("A"), NStr(""), PathOf(folder + "/A/A.prj"));
             EXPECT_NE(project, nullptr);
             EXPECT_TRUE(workspace.Save());
             fill();
             // The project's file and the workspace's, which now shows it, in one batch.
             project->SetModified(true);
             workspace.AddVisibleProject(project, nullptr);
             EXPECT_FALSE(workspace.Save());
             // The installed pointer refers to a local object and has to be withdrawn before that
             // goes out of scope.
             InstallWorkspace(nullptr);
             return std::string();
         }},
        {"MS image of an import", "run.ims", 1, 0, true,
         [](const std::string& folder, const Fill& fill)
         {
             // The input lies in a folder of its own, off the disk that fills up. It stays
             // readable during the import and is no part of the compared contents.
             TempFolder input;
             TempFolder::WriteBytes(input / "in.mzXML", RandomRun(200, 20));
             TempFolder::WriteBytes(folder + "/run.ims", "the previous run");
             fill();
             return ImportInProcess(input / "in.mzXML", folder + "/run.ims");
         }},
        {"import tool", "run.ims", 1, 0, false,
         [](const std::string& folder, const Fill& fill)
         {
             TempFolder input;
             TempFolder::WriteBytes(input / "in.mzXML", RandomRun(200, 20));
             TempFolder::WriteBytes(folder + "/run.ims", "the previous run");
             fill();
             std::string output;
             // The tool is a process of its own, so its failure is seen as exit status 1 and its
             // message in the output. The single quotes keep paths with spaces whole, and the mass
             // step equals the 0.5 used for the import in this process.
             EXPECT_EQ(RunShell("'" SPX_IMPORT_TOOL "' --mass-step 0.5 '" + input / "in.mzXML" +
                                    "' '" + folder + "/run.ims'",
                                output),
                       1);
             return output;
         }},
    };
    return writers;
}
} // namespace

TEST(FullDiskWriters, NameTheFileAndTheFullDiskAndKeepTheOldFiles)
{
    TestCommandHost commands;
    QIOFeedback feedback;
    // The feedback is a local object, so the previous one is kept and installed again after the
    // loops.
    NIOFeedback* previousFeedback = NIOFeedback::Install(&feedback);
    for (const FullDisk::Kind kind : {FullDisk::Kind::Tmpfs, FullDisk::Kind::WriteHook})
    {
        for (const Writer& writer : Writers())
        {
            SCOPED_TRACE(std::string(writer.name) + " on a " + FullDisk::Name(kind));
            if (kind == FullDisk::Kind::WriteHook && !writer.inProcess)
                continue;
            // Each writer gets a new folder, so no files carry over from one to the next. The disk
            // is declared after temp and thus destroyed first, while its folder still exists.
            TempFolder temp;
            const std::string folder = temp / "disk";
            std::filesystem::create_directories(folder);
            FullDisk disk(kind, folder);
            // Without the rights to mount a tmpfs the writer is skipped with a printed line
            // instead of failing; the write hook round follows all the same.
            if (!disk.IsReady())
            {
                std::printf("%s: skipped, no tmpfs can be mounted (root only)\n", writer.name);
                continue;
            }
            std::map<std::string, std::string> before;
            MessageRecorder boxes;
            std::string told = writer.write(folder,
                                            [&]
                                            {
                                                // The record comes before the filling, so it holds
                                                // the files as the writer left them with space to
                                                // spare.
                                                before = Contents(folder);
                                                disk.Fill(writer.pages);
                                            });
            disk.Free();
            // Stops a writer that never called fill or made no file, for which the comparison at
            // the end would prove nothing.
            ASSERT_FALSE(before.empty()) << "nothing was made before the disk filled up";
            EXPECT_EQ(boxes.Messages().size(), writer.boxes);
            for (const MessageRecorder::Message& box : boxes.Messages())
                told += box.title + "\n" + box.text + "\n" + box.detail + "\n";
            EXPECT_NE(told.find("The disk is full"), std::string::npos) << told;
            // A leading slash asks for the full path: "/P/P.prj" must appear as folder +
            // "/P/P.prj". Without one, as in "run.ims", the bare name is enough.
            const std::string file = writer.file[0] == '/' ? folder + writer.file : writer.file;
            EXPECT_NE(told.find(file), std::string::npos) << file << " in:\n" << told;
            // Map equality covers names and bytes together: a changed, missing or additional file
            // fails here.
            EXPECT_EQ(Contents(folder), before);
        }
    }
    (void)NIOFeedback::Install(previousFeedback);
}
