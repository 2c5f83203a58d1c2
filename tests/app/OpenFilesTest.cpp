/*
 * Checks which route OpenFilesByType() chooses for a set of paths and a file type, and which types
 * the "Open Files" dialog offers. Recorders take the place of the routes, the message boxes and
 * the archive import, each installed globally and put back afterwards. With RecordingRoutes in
 * place a test sees only the sorting into groups. Without it the call runs on into the routes
 * already installed, whose refusals reach Boxes and whose archives reach ArchiveImport.
 */
#include "app/OpenFiles.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"

#include "TestOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Opening files by their type: the "Open Files" type lists and where each kind of file goes.
namespace
{
/// Records every group handed to a route as "route: name name ...".
class RecordingRoutes : public OpenFilesRoutes
{
public:
    // Install() returns the routes that were active, and the destructor puts them back. Recorders
    // that overlap must therefore end in the reverse order of their creation, which local
    // variables do by themselves.
    RecordingRoutes() : m_previous(Install(this)) {}
    // A copy would put the previous routes back a second time when it is destroyed, so copying is
    // ruled out.
    RecordingRoutes(const RecordingRoutes&) = delete;
    RecordingRoutes& operator=(const RecordingRoutes&) = delete;
    ~RecordingRoutes() override { (void)Install(m_previous); }

    void OpenProjects(const NBaseString&, const NFilePathArray& paths) override
    {
        Record("projects", paths);
    }
    void OpenRunDataFiles(const NBaseString&, const NFilePathArray& paths) override
    {
        Record("rundata", paths);
    }
    void OpenMatchSetFiles(const NBaseString&, const NFilePathArray& paths) override
    {
        Record("matchsets", paths);
    }
    void ImportProjectArchives(const NBaseString&, const NFilePathArray& paths) override
    {
        Record("projectarchives", paths);
    }
    void ImportMatchSetArchives(const NBaseString&, const NFilePathArray& paths) override
    {
        Record("matchsetarchives", paths);
    }
    // The file type becomes part of the route's name, so a test also sees which type was passed
    // on: type 37 is recorded as "import37".
    void ImportMSData(const NFilePathArray& paths, int fileType) override
    {
        Record("import" + std::to_string(fileType), paths);
    }

    // All groups in the order of the calls, for instance "projects: a; rundata: b". Empty as long
    // as no route was called.
    std::string routed;

private:
    // Adds one group, with "; " before it unless it is the first. Files appear by base name
    // without extension, so "/data/a.prj" is recorded as "a".
    void Record(const std::string& route, const NFilePathArray& paths)
    {
        routed += (routed.empty() ? "" : "; ") + route + ":";
        for (const NFilePath* path : paths)
        {
            NString name;
            NString extension;
            path->GetBaseNameAndExtension(name);
            routed += std::string(" ") + name.GetText();
        }
    }

    OpenFilesRoutes* m_previous;
};

/// Answers every box and keeps "title: text".
class Boxes : public NTaskDialogPresenter
{
public:
    Boxes() : m_previous(Install(this)) {}
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    ~Boxes() override { (void)Install(m_previous); }
    // Returns at once with the first button, so code that waits for an answer goes on without a
    // user.
    int RunTaskDialog(const Dialog& dialog) override
    {
        shown.push_back(std::string(dialog.title.GetText()) + ": " + dialog.mainText.GetText());
        return kFirstButton;
    }
    std::vector<std::string> shown;

private:
    NTaskDialogPresenter* m_previous;
};

// Makes paths under "/data/" without creating any file: sorting needs only the names.
void Paths(const std::vector<std::string>& names, NFilePathArray& paths)
{
    for (const std::string& name : names)
        (void)paths.Add(NFilePath(NFilePath::Empty(), NStr(("/data/" + name).c_str())));
}
} // namespace

// Also writes both lists as a table to the output folder, before the checks, so the table is there
// even when one of them fails.
TEST(OpenFiles, TypeListsInDialogOrder)
{
    std::ofstream table(OutputFolder() / "open-files-types.tsv");
    table << "with project files\tindex\ttype\tdescription\n";
    for (const bool withProjects : {true, false})
    {
        const std::vector<int> types = GetOpenFilesTypes(withProjects);
        for (std::size_t i = 0; i < types.size(); ++i)
            table << (withProjects ? "yes" : "no") << "\t" << i << "\t" << types[i] << "\t"
                  << NFileType::GetInfo(types[i]).description.GetText() << "\n";
    }
    const std::vector<int> with = GetOpenFilesTypes(true);
    const std::vector<int> without = GetOpenFilesTypes(false);
    // The sizes are asserted first because the lines below index up to 14. Leaving out project
    // files shortens the list by three, and index 1 then holds the MS-Run type instead of the
    // combined one.
    ASSERT_EQ(with.size(), 16u);
    ASSERT_EQ(without.size(), 13u);
    EXPECT_EQ(std::string(NFileType::GetInfo(with[1]).description.GetText()),
              "All Spexia Files (*.ims; *.gda; *.mda)");
    EXPECT_EQ(std::string(NFileType::GetInfo(with[13]).description.GetText()), "MS-Run Data (*.gda)");
    EXPECT_EQ(std::string(NFileType::GetInfo(with[14]).description.GetText()),
              "MatchSet Data (*.mda)");
    EXPECT_EQ(std::string(NFileType::GetInfo(without[1]).description.GetText()),
              "Spexia MS-Run (*.ims)");
    EXPECT_EQ(std::string(NFileType::GetInfo(with.back()).description.GetText()), "All Files (*.*)");
}

TEST(OpenFiles, RoutesByType)
{
    struct Case
    {
        const char* name;
        // The type chosen in the dialog. A specific type sends all files to its route, whatever
        // their extension; 50 and 51 sort the files by extension.
        int fileType;
        std::vector<std::string> files;
        const char* routed;
    };
    // One file for each extension that has a route of its own, then three that are left for the
    // import.
    const std::vector<std::string> every = {"a.prj", "b.gda", "c.mda", "d.pex", "e.bkp", "f.mex",
                                            "g.exp", "h.mzXML", "i.ims", "j.unknown"};
    // In "ChosenTypeWins" a.mda goes to the projects because type 18 was chosen. In
    // "MixedSortedByExtension" d.pex and e.bkp share one group, as do f.mex and g.exp, while h, i
    // and j go to the import together with the type 51 unchanged. "AllSpexiaFiles" shows that
    // groups follow the fixed order of the routes, not that of the files: c comes before i.
    const Case cases[] = {
        {"Projects", 18, {"a.prj", "b.prj"}, "projects: a b"},
        {"RunData", 19, {"b.gda"}, "rundata: b"},
        {"MatchSets", 20, {"c.mda"}, "matchsets: c"},
        {"ProjectArchive", 28, {"d.pex"}, "projectarchives: d"},
        {"OldProjectArchive", 31, {"e.bkp"}, "projectarchives: e"},
        {"ChosenTypeWins", 18, {"a.mda"}, "projects: a"},
        {"MatchSetArchive", 30, {"f.mex"}, "matchsetarchives: f"},
        {"OldMatchSetArchive", 33, {"g.exp"}, "matchsetarchives: g"},
        {"MzXMLImport", 37, {"h.mzXML", "x.mzxml"}, "import37: h x"},
        {"MSRunImport", 10, {"i.ims"}, "import10: i"},
        {"MixedSortedByExtension", 51, every,
         "projects: a; rundata: b; matchsets: c; projectarchives: d e; matchsetarchives: f g; "
         "import51: h i j"},
        {"AllSpexiaFiles", 50, {"b.gda", "i.ims", "c.mda"},
         "rundata: b; matchsets: c; import50: i"},
        {"UpperCaseExtension", 51, {"A.PRJ"}, "projects: A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts with an empty record and puts the earlier routes
        // back at the end of the round.
        RecordingRoutes routes;
        NFilePathArray paths;
        Paths(c.files, paths);
        OpenFilesByType(NStr("Open Files"), paths, c.fileType);
        EXPECT_EQ(routes.routed, c.routed);
    }
    // Without paths no route is called at all, not even with an empty group.
    RecordingRoutes none;
    OpenFilesByType(NStr("Open Files"), NFilePathArray(), 51);
    EXPECT_EQ(none.routed, "");
}

TEST(OpenFiles, RunDataOutsideEveryProjectIsRefused)
{
    // The process id keeps the folders of test runs going on at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("open-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "loose.gda") << "<x/>";
    // No RecordingRoutes here: the refusal comes from the installed route, and only its box is
    // caught.
    Boxes boxes;
    NFilePathArray paths;
    (void)paths.Add(NFilePath(NFilePath::Empty(), NStr((folder / "loose.gda").c_str())));
    OpenFilesByType(NStr("Open Files"), paths, 19);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              "Open Files: File can not be opened file because file is not in project folder.");
    std::filesystem::remove_all(folder);
}

TEST(OpenFiles, ArchivesWithoutTheirImportAreRefused)
{
    // Takes out whatever import is installed and keeps it, so that it can be put back right after
    // the call, before any check can end the test.
    ArchiveImport* installed = ArchiveImport::Install(nullptr);
    Boxes boxes;
    NFilePathArray paths;
    Paths({"d.pex", "f.mex"}, paths);
    OpenFilesByType(NStr("Open files"), paths, 51);
    (void)ArchiveImport::Install(installed);
    // The two files belong to different archive kinds, so each kind is refused with its own box,
    // both with the same text.
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const std::string& shown : boxes.shown)
        EXPECT_EQ(shown,
                  "Open files: Project and matchSet archives can not be imported in this version.");
}

namespace
{
/// Records the archives handed over.
class RecordingArchives : public ArchiveImport
{
public:
    void ImportProjectArchives(const NFilePathArray& paths) override
    {
        // Keeps the full path, unlike RecordingRoutes, so the tests can see that folder, extension
        // and case arrive unchanged.
        for (const NFilePath* path : paths)
            projects.emplace_back(path->GetText());
    }
    void ImportMatchSetArchives(const NFilePathArray& paths) override
    {
        for (const NFilePath* path : paths)
            matchSets.emplace_back(path->GetText());
    }
    std::vector<std::string> projects;
    std::vector<std::string> matchSets;
};
} // namespace

TEST(OpenFiles, ArchivesGoToTheArchiveImportByKind)
{
    RecordingArchives archives;
    // This recorder does not install itself. The test does it and puts the earlier import back
    // before the recorder goes out of scope.
    ArchiveImport* installed = ArchiveImport::Install(&archives);
    Boxes boxes;
    NFilePathArray paths;
    // Both extensions of each kind are mixed, one of them in capitals: "o.BKP" still counts as a
    // project archive, and the order within each kind stays that of the input.
    Paths({"d.pex", "f.mex", "o.BKP", "e.exp"}, paths);
    OpenFilesByType(NStr("Open files"), paths, 51);
    (void)ArchiveImport::Install(installed);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(archives.projects, (std::vector<std::string>{"/data/d.pex", "/data/o.BKP"}));
    EXPECT_EQ(archives.matchSets, (std::vector<std::string>{"/data/f.mex", "/data/e.exp"}));
}
