/*
 * Reads project files of versions 14 to 16, with the match set files they lead to, into a
 * Project_V2 and checks the model, the message boxes, the progress display and the registries.
 * Tests that alter files or watch the disk first copy the v16 tree into a TempFolder. ReadProject
 * then sets a DriveMapper for the folder and reads its project.xml, while MessageRecorder and
 * ScopeRecorder, which have to exist before the read, collect what a user would see. Xmllint gives
 * counts that do not depend on the reader, and Listing shows whether a read changed the tree.
 */
#include "LegacyFixtures.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"

#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "legacy/Project_V2.h"
#include "msrun/FileIDManager.h"
#include "ui/ProgressDisplayer.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

/// The progress scopes shown while it lives: title, message, bar range, Esc hint.
class ScopeRecorder : public ProgressDisplayer
{
public:
    // InstallDisplay hands back the display it replaces, which is kept for the destructor.
    ScopeRecorder() : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    // Puts the former display back while the lists still exist. Recorders whose lives overlap have
    // to end in reverse order, or one that is already gone would be installed again.
    ~ScopeRecorder() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    // The calls with empty bodies are those the tests do not look at.
    void Show() override {}
    void Hide() override {}
    void SetTitle(const NBaseString& text, bool) override { titles.emplace_back(text.GetText()); }
    void SetMessage(const NBaseString& text, bool) override { messages.emplace_back(text.GetText()); }
    void ShowEscapeHint(bool show, bool) override { escapeHints.push_back(show); }
    void ShowCounter(bool, bool) override {}
    void SetRange(int low, int high, bool) override { ranges.emplace_back(low, high); }
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    // The lists get one entry per call, in call order, so a size of 1 tells that the call came
    // once.
    std::vector<std::string> titles;
    std::vector<std::string> messages;
    std::vector<bool> escapeHints;
    std::vector<std::pair<int, int>> ranges;

private:
    // Declared after the lists on purpose: members are built in this order, so the lists are ready
    // before the initializer installs this object as the display.
    ProgressDisplayer* m_previous;
};

// Gives the bytes as stored. A file that cannot be opened reads as an empty string and not as an
// error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Every file of the tree with its bytes' sha256sum, and every folder, by relative path, as
/// sha256sum prints them.
std::string Listing(const std::string& root)
{
    // The output goes to a folder of its own, so it does not appear in the tree it describes.
    TempFolder scratch;
    const std::string out = scratch / "listing";
    // Sorting in the C locale makes two listings of an unchanged tree equal, whatever order find
    // gives. The folders start the output and the sums are appended. File names are separated by
    // zero bytes, so spaces in them do no harm, but root stands in single quotes and must not
    // contain one.
    const std::string command = "cd '" + root + "' && find . -type d | LC_ALL=C sort > '" + out +
                                "' && find . -type f -print0 | LC_ALL=C sort -z | "
                                "xargs -0 sha256sum >> '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadText(out);
}

// The workspace is declared first because the project is given its address: it is built before the
// project and destroyed after it.
struct Model
{
    Workspace_V2 workspace;
    Project_V2 project{&workspace};
};

std::string Dump(Project_V2& project, const std::string& root)
{
    return LegacyDump(root).Of(project);
}

bool ReadProject(Project_V2& project, const std::string& folder)
{
    // Set before the read, so that the files named in project.xml are looked for under folder and
    // not at the places stored there.
    const DriveMapper mapper(folder);
    project.SetPathMapper(&mapper);
    return project.ReadFile(PathOf(folder + "/project.xml"));
}

/// The fixtures' XML files: every one parses for xmllint.
std::vector<std::string> FixtureFiles()
{
    // Whatever does not end in .expected is taken, which includes the match set files ending in
    // .txt, so a new fixture joins in without a change here. Directory iteration has no fixed
    // order, hence the sort.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(LegacyDataDir()))
        if (entry.is_regular_file() && entry.path().extension() != ".expected")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(Project_V2, ReadsFixturesIntoTheOldModel)
{
    for (const char* name : {"v14", "v16"})
    {
        SCOPED_TRACE(name);
        const std::string folder = LegacyDataDir() + "/" + name;
        MessageRecorder boxes;
        ScopeRecorder scopes;
        Model model;
        ASSERT_TRUE(ReadProject(model.project, folder));
        EXPECT_EQ(Dump(model.project, folder), ReadText(LegacyDataDir() + "/" + name + ".expected"));
        // The project stands in the registry for its file, as a project.
        const ProjectID& identity = model.project.GetProjectID();
        // Compares addresses: the registry has to lead back to this very object, not to an equal
        // one.
        EXPECT_EQ(GetFileIDManager().GetObject(identity), &model.project);
        EXPECT_EQ(std::string(identity.GetPath().GetText()), folder + "/project.xml");
        EXPECT_EQ(identity.GetIdentifier(), model.project.GetFileIdentity().GetIdentifier());
        EXPECT_EQ(GetFileIDManager().GetElem(identity.GetEntry()).kind, ProjectID::kKind);
        // No box is expected. One that comes is reported with its text and detail, which a check
        // of the count alone would not show.
        for (const auto& box : boxes.Messages())
            ADD_FAILURE() << box.title << ": " << box.text << " " << box.detail;
        ASSERT_EQ(scopes.titles.size(), 1u);
        EXPECT_EQ(scopes.titles[0], "Read Project");
        EXPECT_EQ(scopes.messages[0], "Reading files. Please wait...");
        EXPECT_EQ(scopes.escapeHints, std::vector<bool>{false});
        // The upper end of the bar has to be the number of Gel elements at any depth. Another
        // program counts them here, so the reader is not measured by its own count.
        const auto count = RunXmllintXPath(folder + "/project.xml", "count(//Gel)");
        ASSERT_TRUE(count.has_value());
        ASSERT_EQ(scopes.ranges.size(), 1u);
        EXPECT_EQ(std::to_string(scopes.ranges[0].second), *count);
        EXPECT_EQ(scopes.ranges[0].first, 0);
    }
}

TEST(Project_V2, FixturesAreWellFormedAndGelCountsMatchXPath)
{
    // Covers the match set files as well as the project files, since both lie in the fixture tree.
    for (const std::string& file : FixtureFiles())
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(RunXmllint(file), 0);
        NInputXML reader;
        ASSERT_TRUE(reader.Open(PathOf(file), NTagName(), false, false));
        const auto count = RunXmllintXPath(file, "count(//Gel)");
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(std::to_string(CountGelElements(reader.GetNode())), *count);
    }
}

TEST(Project_V2, EdgeCasesOfTheProjectFile)
{
    const std::string v16 = LegacyDataDir() + "/v16";
    const std::string text = ReadText(v16 + "/project.xml");
    // Cuts from the first occurrence of from through the next occurrence of to, both included:
    // with B and D, ABCDE becomes AE. Both have to occur in the text.
    const auto without = [](const std::string& in, const std::string& from, const std::string& to) {
        const std::size_t begin = in.find(from);
        const std::size_t end = in.find(to, begin) + to.size();
        return in.substr(0, begin) + in.substr(end);
    };
    // A small project without a Gel element, for which the progress range has to end at 0.
    const std::string noGels = "<?xml version=\"1.0\"?><Project><Version>15</Version><User>"
                               "<Creator>d</Creator><Creation_Date>01/01/2008 00:00:00"
                               "</Creation_Date></User><Properties><Name>Empty</Name><Id>"
                               "b0000000-0000-4000-8000-000000000015</Id></Properties>"
                               "<Folder Name=\"MS-Runs\"><Comment/></Folder></Project>";
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
        int matchSets;       // sub-match-sets of the root
        int classes;         // sub-classes of the class root
        int folderRuns;      // runs of the root folder
        int steps;           // of the progress
        std::vector<std::string> boxes; // titles
    };
    // The steps are the Gel elements in the text. The fixture has 10: 7 are left without match
    // sets and classes, 3 without the root folder. They are counted even if the read fails later,
    // as the 10 of RootFolderOfType1 shows. A failed read leaves nothing half built:
    // ClassWithoutComment expects 0 runs although its folders are intact.
    const std::vector<Case> cases = {
        {"NoMatchSetNoClasses",
         without(without(text, "<Match_Set>", "</Match_Set>"), "<Classes>", "</Classes>"), true, 0,
         0, 3, 7, {}},
        // The folder's "Gels" is expected; "Reports" and "Documents" are required and told.
        {"NoGelAtAll", noGels, true, 0, 0, 0, 0, {"Parsing Error", "Parsing Error", "Parsing Error"}},
        {"MissingRootFolder", without(text, "<Folder Name=\"MS-Runs\">", "</Folders>\n  </Folder>"),
         false, 0, 0, 0, 3, {"Parsing Error"}},
        {"RootFolderOfType1", [&] {
             // The 14 is the length of the text searched for, so the element is replaced whole.
             // Only the first Type in the file changes.
             std::string t = text;
             t.replace(t.find("<Type>0</Type>"), 14, "<Type>1</Type>");
             return t;
         }(),
         false, 0, 0, 0, 10, {}},
        {"ClassWithoutComment", [&] {
             // All 22 characters of the element go, so the file stays well-formed and the absent
             // Comment is its only defect.
             std::string t = text;
             t.replace(t.find("<Comment>top</Comment>"), 22, "");
             return t;
         }(),
         false, 0, 0, 0, 10, {"Parsing Error"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // The whole tree is needed, not just project.xml, because the read goes on to the match
        // set files beside it.
        std::filesystem::copy(v16, temp.Path(), std::filesystem::copy_options::recursive);
        TempFolder::WriteBytes(temp / "project.xml", c.text);
        MessageRecorder boxes;
        ScopeRecorder scopes;
        Model model;
        EXPECT_EQ(ReadProject(model.project, temp.Path()), c.read);
        EXPECT_EQ(model.project.GetMatchSetRoot().GetChildCount(), c.matchSets);
        EXPECT_EQ(model.project.GetClassRoot().GetChildCount(), c.classes);
        EXPECT_EQ(model.project.GetRawGels().GetRoot().GetGelCount(), c.folderRuns);
        // The range is set exactly once, also for the cases whose read fails.
        ASSERT_EQ(scopes.ranges.size(), 1u);
        EXPECT_EQ(scopes.ranges[0].second, c.steps);
        std::vector<std::string> titles;
        for (const auto& box : boxes.Messages())
            titles.push_back(box.title);
        // Compares the whole list, so the number and order of the boxes count too.
        EXPECT_EQ(titles, c.boxes);
    }
}

// A match set file that cannot be read does not fail the project: ReadProject still returns true,
// and only the match sets that depend on the file are absent.
TEST(Project_V2, BrokenMatchSetFileIsToldAndTheRestIsRead)
{
    const std::string root = "P16/MatchSets/20000000-0000-4000-8000-000000000000/"
                              "20000000-0000-4000-8000-000000000000.txt";
    const std::string sub = "P16/MatchSets/22000000-0000-4000-8000-000000000002/"
                            "22000000-0000-4000-8000-000000000002.txt";
    struct Case
    {
        const char* name;
        std::string file;
        int boxes;
        int rootMatchSets;
        int subMatchSetsOfKidney;
    };
    // A cut root file costs one box and leaves 0 match sets under the root. A cut sub file is
    // passed over without a box: its parent stays, with 0 children.
    const Case cases[] = {
        {"RootFileCut", root, 1, 0, 0},
        {"SubFileCut", sub, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        std::filesystem::copy(LegacyDataDir() + "/v16", temp.Path(),
                              std::filesystem::copy_options::recursive);
        const std::string text = ReadText(temp / c.file);
        // Half of an XML document leaves elements open, so the parser has to refuse it.
        TempFolder::WriteBytes(temp / c.file, text.substr(0, text.size() / 2));
        MessageRecorder boxes;
        Model model;
        ASSERT_TRUE(ReadProject(model.project, temp.Path()));
        ASSERT_EQ(int(boxes.Messages().size()), c.boxes);
        if (c.boxes == 1)
        {
            EXPECT_EQ(boxes.Messages()[0].title, "Read project");
            EXPECT_EQ(boxes.Messages()[0].text, "Error while reading matchSet file.");
        }
        ASSERT_EQ(model.project.GetMatchSetRoot().GetChildCount(), c.rootMatchSets);
        // RootFileCut leaves no child, so there is nothing to ask GetChild(0) for.
        if (c.rootMatchSets > 0)
        {
            EXPECT_EQ(model.project.GetMatchSetRoot().GetChild(0).GetChildCount(),
                      c.subMatchSetsOfKidney);
        }
        // The rest of the project is read.
        EXPECT_EQ(model.project.GetRawGels().GetRoot().GetGelCount(), 3);
        EXPECT_EQ(model.project.GetReports().GetFileSet().GetCount(), 1);
        EXPECT_EQ(model.project.GetClassRoot().GetChildCount(), 1);
    }
}

TEST(Project_V2, HostileFilesFailInTheXMLLayerAndBuildNothing)
{
    const std::string v16 = LegacyDataDir() + "/v16";
    const std::string text = ReadText(v16 + "/project.xml");
    // Starts at the root element, so that a case can put a prolog with its own DOCTYPE in front.
    const std::string body = text.substr(text.find("<Project>"));
    // Every tag opened here is closed again, so the 2000 nested folders are well-formed and their
    // depth is what the reader has to stop at.
    std::string deep = "<?xml version=\"1.0\"?><Project><Version>16</Version>";
    for (int i = 0; i < 2000; ++i)
        deep += "<Folder>";
    for (int i = 0; i < 2000; ++i)
        deep += "</Folder>";
    deep += "</Project>";
    struct Case
    {
        const char* name;
        std::string text;
    };
    // ExternalEntity uses its entity, placed just before the first end of a Comment.
    // EntityDeclaration declares one and leaves it unused, which shows that the declaration is
    // enough for a refusal.
    const Case cases[] = {
        {"ExternalEntity", "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY x SYSTEM "
                           "\"file:///etc/passwd\">]>\n" +
                               body.substr(0, body.find("</Comment>")) + "&x;" +
                               body.substr(body.find("</Comment>"))},
        {"EntityDeclaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY a \"aaaa\">]>\n" +
                                  body},
        {"Nested2000Levels", deep},
        {"CutInTheMiddle", text.substr(0, text.size() / 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        std::filesystem::copy(v16, temp.Path(), std::filesystem::copy_options::recursive);
        TempFolder::WriteBytes(temp / "project.xml", c.text);
        // Taken before the model exists and compared at the end, so a file written by the
        // constructor or by the refused read would show.
        const std::string before = Listing(temp.Path());
        // Both managers outlive a single case, so the checks compare counts taken at different
        // moments and not fixed totals.
        const std::int32_t registered = GetFileIDManager().GetCount();
        const std::int32_t identities = deprecated::GetMemoryIDManager().GetCount();
        MessageRecorder boxes;
        Model model;
        // Taken between construction and read, to tell what the constructor registers from what
        // the read adds.
        const std::int32_t afterConstruction = GetFileIDManager().GetCount();
        EXPECT_FALSE(ReadProject(model.project, temp.Path()));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].title, "Read XML");
        EXPECT_NE(boxes.Messages()[0].detail.find("project.xml"), std::string::npos);
        EXPECT_EQ(model.project.GetRawGels().GetRoot().GetGelCount(), 0);
        EXPECT_EQ(model.project.GetRawGels().GetRoot().GetChildCount(), 0);
        EXPECT_EQ(model.project.GetMatchSetRoot().GetChildCount(), 0);
        EXPECT_EQ(model.project.GetClassRoot().GetChildCount(), 0);
        EXPECT_EQ(model.project.GetReports().GetFileSet().GetCount(), 0);
        // Only the project's own identity was registered, by its construction.
        EXPECT_LE(afterConstruction - registered, 1);
        // Has to be equal and not just close: the refused read must not leave a single entry
        // behind.
        EXPECT_EQ(GetFileIDManager().GetCount(), afterConstruction);
        // Counted from before the model was built, so the 2 allowed include what its construction
        // adds.
        EXPECT_LE(deprecated::GetMemoryIDManager().GetCount() - identities, 2);
        EXPECT_EQ(Listing(temp.Path()), before);
    }
}

TEST(Project_V2, RelocationIsAppliedInMemoryAndNothingIsWritten)
{
    TempFolder temp;
    std::filesystem::copy(LegacyDataDir() + "/v16", temp.Path(),
                          std::filesystem::copy_options::recursive);
    // The listing holds a checksum for each file, so a file rewritten with the same size would be
    // noticed too.
    const std::string before = Listing(temp.Path());
    MessageRecorder boxes;
    Model model;
    ASSERT_TRUE(ReadProject(model.project, temp.Path()));
    EXPECT_EQ(Listing(temp.Path()), before);

    // Every path the model holds for use leads under the new folder.
    deprecated::NPop& kidney = model.project.GetMatchSetRoot().GetChild(0);
    EXPECT_EQ(std::string(kidney.GetFile().GetText()),
              temp.Path() + "/P16/MatchSets/21000000-0000-4000-8000-000000000001/"
                            "21000000-0000-4000-8000-000000000001.txt");
    ASSERT_NE(kidney.GetMaster(), nullptr);
    // The master has two paths: its identity leads to master.xml in the match set's folder, its
    // data to the mzXML file under Data. Both have to be moved.
    EXPECT_EQ(std::string(kidney.GetMaster()->GetGelID().GetPath().GetText()),
              temp.Path() + "/P16/MatchSets/21000000-0000-4000-8000-000000000001/master.xml");
    EXPECT_EQ(std::string(kidney.GetMaster()->GetData().GetCurrentPath().GetText()),
              temp.Path() + "/Data/Runs/master.mzXML");
    ASSERT_EQ(kidney.GetGels().GetCount(), 3);
    for (int i = 0; i < kidney.GetGels().GetCount(); ++i)
    {
        const deprecated::NPop::PopGel& gel = kidney.GetGels().GetAt(i);
        // With start 0, rfind tries only the first position, so a result of 0 means that the path
        // begins with the new folder.
        EXPECT_EQ(std::string(gel.GetGelID().GetPath().GetText()).rfind(temp.Path() + "/P16/", 0), 0u);
        EXPECT_EQ(std::string(gel.GetData().GetCurrentPath().GetText()).rfind(temp.Path() + "/Data/", 0),
                  0u);
    }
    EXPECT_EQ(std::string(model.project.GetReports().GetFileSet().GetAt(0).GetPath().GetText()),
              temp.Path() + "/P16/Reports/table.txt");
    // The raw MS-Runs stay registered under the paths read.
    EXPECT_EQ(std::string(model.project.GetRawGels().GetRoot().GetGel(0).GetPath().GetText()),
              "D:/Data/Runs/A.mzXML");
}
