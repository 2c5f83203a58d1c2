/*
 * Checks that a workspace saved by this process can be used by another one. The fixture builds two
 * projects with match sets, runs and imported files and saves them. Each test then leaves the
 * folder alone, moves it, copies it or damages a file in it, and starts the driver program on the
 * same temporary folder with a command word. The result is judged from the driver's exit status or
 * printed text and from the files on disk; the model built in SetUp is not consulted again.
 */
#include "GelWorld.h"
#include "MSImageReference.h"
#include "RunXmllint.h"
#include "WorkspaceFixture.h"
#include "msrun/Gel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/// A saved MS-Run on an MS image file at path.
GelID MakeImage(const std::string& path, std::uint32_t seed)
{
    // The image has to be on disk first, since the gel is made for that path and then loads its
    // image. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, seed, false)));
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return gel->GetId();
}

// Puts the image into the project's raw images folder as name plus ".ims" and hangs the run last
// under parent. The test of the moved project relies on that place when it looks for "/Raw
// Images/s1.ims".
NPopulationLeaf* AddRun(NProject& project, NPopulation* parent, const std::string& name,
                        std::uint32_t seed)
{
    NFolder raw;
    project.GetRawImagesFolder(raw);
    return NPopulation::AddMSRun(parent, MakeImage(std::string(raw.GetText()) + "/" + name + ".ims", seed),
                                 Tree<NPopulation>::kLast, true);
}

/// The data file's text without its slot 10, which each save stamps anew.
std::string WithoutStamp(const std::string& text)
{
    // If the slot is absent, from is npos and the second search yields npos as well, so the text
    // comes back whole and is compared in full.
    const std::size_t from = text.find("<Tag Type=\"10\">");
    const std::size_t to = text.find("</Tag>", from);
    if (from == std::string::npos || to == std::string::npos)
        return text;
    // The closing tag stays: a<Tag Type="10">5</Tag>b becomes a</Tag>b. The result is no longer
    // well-formed and serves for comparing two texts cut the same way.
    return text.substr(0, from) + text.substr(to);
}

std::vector<std::string> FilesWith(const std::string& folder, const std::string& extension)
{
    // The extension is given with its dot. The iterator's order is unspecified, hence the sort,
    // which keeps the order of checks and failure messages stable.
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

/// Runs the second process; its standard output.
std::string Driver(const TempFolder& temp, const std::vector<std::string>& args, int& status)
{
    std::vector<std::string> all = {SPX_WORKSPACE_DRIVER, temp.Path()};
    all.insert(all.end(), args.begin(), args.end());
    // Lies directly in the temporary folder, outside the two folders that Everything compares, so
    // the driver's output does not count as a change to the workspace.
    const std::string output = temp / "driver.txt";
    status = Spawn(all, output);
    return TempFolder::ReadBytes(output);
}

/// Process A: a workspace of two projects saved at the default place. P1 holds a match set
/// with a sub-match set, a DIGE node and classes; P2 has its own imported files.
class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Collects the boxes shown while the workspace is built. One box is enough to fail SetUp
        // at its end, with the box texts as the message, and a fatal failure here keeps the test
        // body from running.
        MessageRecorder boxes;
        // Experiment3.mws is the default name, so the driver's "startup" run can find this
        // workspace without being given a path.
        ASSERT_TRUE(w.workspace.CreateNew(PathOf(w.ProjectsFolder() + "/Experiment3.mws"),
                                          NStr("Spexia")));
        NProject* p1 = w.Create("P1");
        // The second argument makes P2 an importing project: the Python check expects Import 1,
        // Version 18 and an Imported_Files element for it, but Import 0, Version 17 and no such
        // element for P1.
        NProject* p2 = w.Create("P2", true);
        ASSERT_TRUE(p1 && p2);
        NPopulation* a = AddRootTo(*p1, "A");
        NPopulation* sub = a->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                          Tree<NPopulation>::kLast);
        NPopulation* dige = a->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                           Tree<NPopulation>::kLast);
        NPopulationLeaf* s1 = AddRun(*p1, sub, "s1", 1);
        NPopulationLeaf* s2 = AddRun(*p1, sub, "s2", 2);
        NPopulationLeaf* d1 = AddRun(*p1, dige, "d1", 3);
        ASSERT_TRUE(s1 && s2 && d1);
        NClass* group = a->GetRootData()->GetClassRoot().CreateChild(NStr("G"), NStr(""),
                                                                     Tree<NClass>::kLast, true);
        // The class takes one run from the sub-match set and one from the DIGE node and leaves s2
        // out, so the saved data covers members from both nodes as well as a run in no class.
        NClass* cls = group->CreateChild(NStr("C"), NStr(""), Tree<NClass>::kLast, false);
        (void)cls->AddGel(s1, Tree<NClass>::kLast);
        (void)cls->AddGel(d1, Tree<NClass>::kLast);
        NPopulation* b = AddRootTo(*p2, "B");
        ASSERT_NE(AddRun(*p2, b, "b1", 4), nullptr);
        // Imported files are registered at two levels: i1 inside P2 with the project's manager, w1
        // in the shared folder with the workspace's manager.
        const std::string imported = w.ProjectsFolder() + "/P2/Import/i1.ims";
        (void)MakeImage(imported, 5);
        p2->GetImportFileManager()->AddFile(PathOf(imported), 0, NStr(""));
        const std::string pool = w.temp / "Imported/w1.ims";
        (void)MakeImage(pool, 6);
        w.workspace.GetImportFileManager().AddFile(PathOf(pool), 0, NStr(""));
        w.workspace.AddVisibleProject(p1, nullptr);
        w.workspace.AddVisibleProject(p2, p1);
        ASSERT_TRUE(w.workspace.Save());
        std::string told;
        for (const auto& m : boxes.Messages())
            told += m.title + ": " + m.text + "\n";
        ASSERT_TRUE(boxes.Messages().empty()) << told;
    }

    /// Every file of the workspace: its folder of projects and the imported files.
    std::map<std::string, std::size_t> Everything() const
    {
        // Names from the projects folder stay bare, while those from the second folder get the
        // prefix "Imported/", so the same name in both folders keeps two entries.
        std::map<std::string, std::size_t> all = Snapshot(w.temp / "Projects");
        for (const auto& [name, bytes] : Snapshot(w.temp / "Imported"))
            all["Imported/" + name] = bytes;
        return all;
    }

    // Declared before the fixture, so it exists before the workspace is built and is destroyed
    // after it.
    TestCommandHost commands;
    WorkspaceFixture w;
};
} // namespace

TEST_F(RoundTrip, SecondProcessWritesTheSameFilesAgain)
{
    const std::string folder = w.ProjectsFolder();
    // Snapshot gives one number per file, which cannot tell a new stamp from another change, so
    // the bytes themselves are kept.
    std::map<std::string, std::string> before;
    for (const auto& [name, digest] : Snapshot(folder))
        before[name] = TempFolder::ReadBytes(folder + "/" + name);
    int status = -1;
    const std::string output = Driver(w.temp, {"resave"}, status);
    ASSERT_EQ(status, 0) << output;
    const auto after = Snapshot(folder);
    // Equal counts, together with each old name being found again below, mean that no file was
    // added or lost.
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, bytes] : before)
    {
        ASSERT_EQ(after.count(name), 1u) << name;
        const std::string now = TempFolder::ReadBytes(folder + "/" + name);
        if (name.ends_with(".gda"))
            EXPECT_TRUE(WithoutStamp(now) == WithoutStamp(bytes)) << name;
        else
            EXPECT_TRUE(now == bytes) << name;
    }
    std::vector<std::string> documents;
    for (const char* extension : {".mws", ".prj", ".mda", ".gda"})
        for (const std::string& file : FilesWith(folder, extension))
            documents.push_back(file);
    // One workspace file, two projects and two match sets make five, and the runs' data files have
    // to bring at least three more. Without this bound, the loop below would pass on an empty
    // list.
    ASSERT_GE(documents.size(), 8u);
    for (const std::string& file : documents)
        EXPECT_EQ(RunXmllint(file), 0) << file;
    // Reads the files with a parser that is not the program's own. A failed assert ends Python
    // with a non-zero status, so any broken expectation reaches the check after the script.
    const std::string script = R"(import sys, xml.etree.ElementTree as ET
folder = sys.argv[1]
def names(e):
    yield e.tag
    for c in e:
        yield from names(c)
ws = ET.parse(folder + '/Experiment3.mws').getroot()
assert ws.tag == 'Workspace' and ws.findtext('Version') == '17'
assert len(ws.find('Projects').findall('File')) == 2
assert ws.find('Projects').findtext('Last_Open_Project') is not None
assert len(ws.find('Visible_Projects').findall('Id')) == 2
for name, version, imports in (('P1', '17', '0'), ('P2', '18', '1')):
    p = ET.parse(folder + '/' + name + '/' + name + '.prj').getroot()
    assert p.tag == 'Project', p.tag
    assert p.findtext('Version') == version, name
    assert p.findtext('Import') == imports, name
    assert (p.find('Imported_Files') is not None) == (imports == '1'), name
    assert p.find('Properties').findtext('Path') == folder + '/' + name + '/' + name + '.prj'
    assert p.find('Match_Set') is not None
    for n in names(p):
        assert ' ' not in n and ':' not in n, n
)";
    EXPECT_EQ(RunPythonCheck(w.temp, script, folder), 0);
}

TEST_F(RoundTrip, MovedProjectFolderIsFoundAndFollowed)
{
    const std::string old = w.ProjectsFolder() + "/P1";
    const std::string moved = w.temp / "Moved/P1";
    // A rename does not create the target's parent folder, so it is made first.
    fs::create_directories(w.temp / "Moved");
    fs::rename(old, moved);
    int status = -1;
    const std::string output = Driver(w.temp, {"search", w.temp / "Moved"}, status);
    ASSERT_EQ(status, 0) << output;
    // The missing project has to be reported first. Questions are then looked for from the folder
    // dialog onward, so one asked before it does not fail the test.
    EXPECT_NE(output.find("File not found"), std::string::npos) << output;
    // The MS-Runs opened without a question after the project was found.
    const std::string afterSearch = output.substr(output.find("folder dialog"));
    EXPECT_EQ(afterSearch.find("Do you want"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(old));
    for (const std::string& file : FilesWith(moved, ".prj"))
        EXPECT_EQ(TempFolder::ReadBytes(file).find(old), std::string::npos) << file;
    for (const std::string& file : FilesWith(moved, ".mda"))
    {
        const std::string text = TempFolder::ReadBytes(file);
        EXPECT_EQ(text.find(old), std::string::npos) << file;
        EXPECT_NE(text.find(moved + "/Raw Images/s1.ims"), std::string::npos) << file;
    }
    for (const std::string& file : FilesWith(moved, ".gda"))
    {
        const std::string text = TempFolder::ReadBytes(file);
        EXPECT_EQ(text.find(old + "/Raw Images"), std::string::npos) << file;
        EXPECT_NE(text.find(moved + "/Raw Images/"), std::string::npos) << file;
    }
}

TEST_F(RoundTrip, CopiedProjectFolderBecomesAProjectOfItsOwn)
{
    const std::string original = w.ProjectsFolder() + "/P2";
    const std::string copy = w.ProjectsFolder() + "/P2 copy";
    fs::copy(original, copy, fs::copy_options::recursive);
    const auto before = Snapshot(original);
    int status = -1;
    const std::string output = Driver(w.temp, {"open", copy + "/P2.prj"}, status);
    ASSERT_EQ(status, 0) << output;
    // Read after the driver ran; the snapshot comparison at the end shows that the original still
    // has the identifier it started with.
    const std::string id = TempFolder::ReadBytes(original + "/P2.prj");
    const auto idAt = id.find("<Id>");
    // "<Id>" is four characters long. With the tag at 10 and "</Id>" at 52, the text starts at 14
    // and is 52 - 10 - 4 = 38 long, the length of an identifier with its braces.
    const std::string originalId = id.substr(idAt + 4, id.find("</Id>", idAt) - idAt - 4);
    EXPECT_NE(output.find("opened: P2 copy "), std::string::npos) << output;
    EXPECT_EQ(output.find(originalId), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(copy + "/P2 copy.prj"));
    for (const char* extension : {".prj", ".mda"})
        for (const std::string& file : FilesWith(copy, extension))
        {
            const std::string text = TempFolder::ReadBytes(file);
            // The slash matters: the copy's path begins with the original's, as "P2 copy" begins
            // with "P2", so a search without it would find the original in each correct path.
            EXPECT_EQ(text.find(original + "/"), std::string::npos) << file;
            EXPECT_NE(text.find(copy + "/"), std::string::npos) << file;
        }
    EXPECT_EQ(Snapshot(original), before);
}

TEST_F(RoundTrip, DamagedFilesCostNothingElse)
{
    struct Damage
    {
        std::string file;
        const char* told; // what the output names
    };
    // The workspace file comes last because its round leaves Experiment3_1.mws behind, which a
    // later round would find in the folder.
    const std::vector<Damage> damages = {
        {w.ProjectsFolder() + "/P1/MatchSet/A/A.mda", "A.mda"},
        {w.ProjectsFolder() + "/P1/P1.prj", "P1.prj"},
        {w.ProjectsFolder() + "/Experiment3.mws", "Experiment3.mws"},
    };
    // Leftovers the clean-up would move if it ran.
    TempFolder::WriteBytes(w.ProjectsFolder() + "/P1/Raw Images/stray.ims", "x");
    // Both strays are written before the loop, so they are in each round's two snapshots, and
    // moving one would change a key.
    TempFolder::WriteBytes(w.temp / "Imported/stray.ims", "x");
    for (const Damage& damage : damages)
    {
        const std::string good = TempFolder::ReadBytes(damage.file);
        // Half of the file lacks the root's closing tag, so it cannot be read as a complete
        // document.
        TempFolder::WriteBytes(damage.file, good.substr(0, good.size() / 2));
        // Taken after the damage, so the cut file too has to stay exactly as it is.
        const auto before = Everything();
        int status = -1;
        const std::string output = Driver(w.temp, {"startup"}, status);
        EXPECT_NE(output.find(damage.told), std::string::npos) << output;
        auto after = Everything();
        if (damage.file.ends_with(".mws"))
        {
            // The only new file: a new workspace beside the damaged default one.
            ASSERT_EQ(after.count("Experiment3_1.mws"), 1u);
            after.erase("Experiment3_1.mws");
        }
        EXPECT_EQ(after, before) << damage.file;
        // Puts the good bytes back, so each round has a single damaged file.
        TempFolder::WriteBytes(damage.file, good);
    }
}
