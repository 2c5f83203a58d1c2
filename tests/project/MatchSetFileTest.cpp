/*
 * Match-set trees are built in temporary project folders, written to .mda files and read back,
 * then compared by bytes, by small Python scripts or through the tree's accessors. Further tests
 * edit the XML or write it by hand, to pin down which names, types and paths a read keeps, repairs
 * or drops. The last ones work a level higher, on a project's list of match sets and on the import
 * of a single file. ReadMatchSetFile returns a root that is not yet in the project's container, so
 * tests append it before they look further into the tree. Each test builds its own
 * ProjectInFolder, so none depends on another having run.
 */
#include "GelWorld.h"
#include "MSImageReference.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "project/MatchSetFile.h"
#include "project/NPopulationContainer.h"
#include "project/PopulationFileID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// Runs the driver program on the file in a process of its own, so nothing held in this process's
// memory can help it. Callers take 0 as success and then look at what the file holds.
int RunDriver(const std::string& projectFolder, const std::string& file)
{
    return Spawn({SPX_MATCHSET_DRIVER, projectFolder, file});
}

// "cmp -s" prints nothing and exits with 0 only for equal content. A file that cannot be opened
// gives another exit code and so counts as different.
bool SameBytes(const std::string& a, const std::string& b)
{
    return Spawn({"cmp", "-s", a, b}) == 0;
}

/// "sha256sum" of every file below root (sorted), then every folder: what changes when
/// anything is created, changed or deleted.
std::string Listing(const std::string& root, const std::string& scratch)
{
    // The scratch file must lie outside root, or the listing would take in its own output and two
    // listings of an unchanged folder could differ.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        (entry.is_directory() ? folders : files).push_back(entry.path().string());
    // A directory iterator gives entries in no fixed order. Without sorting, two listings of the
    // same folder could differ as text.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    std::string listing;
    // Called without file names, sha256sum would read standard input instead, so a root without
    // files skips it.
    if (!files.empty())
    {
        std::vector<std::string> args = {"sha256sum"};
        args.insert(args.end(), files.begin(), files.end());
        EXPECT_EQ(Spawn(args, scratch), 0);
        listing = TempFolder::ReadBytes(scratch);
    }
    // Folders have no content to hash. Their names alone are listed, which is what makes an added
    // or removed empty folder show up.
    for (const std::string& folder : folders)
        listing += "dir " + folder + "\n";
    return listing;
}

/// Replaces the first (or last) occurrence of from.
std::string Replace(std::string text, const std::string& from, const std::string& to,
                    bool last = false)
{
    const std::size_t at = last ? text.rfind(from) : text.find(from);
    // A text that is not found fails the test but does not stop it: the input comes back
    // unchanged. The second check is needed because std::string::replace throws when the position
    // is npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(MatchSetFile, SecondProcessWritesTheSameBytes)
{
    ProjectInFolder p;
    SampleTree tree(p);
    ASSERT_TRUE(tree.root->WriteFile());
    // Writing clears the modified flag, so the tree counts as equal to its file from here on.
    EXPECT_FALSE(tree.root->IsModified());
    const std::string file = p.MatchSetFolder() + "/A/A.mda";
    const std::string first = p.temp / "first.mda";
    // The copy has to be taken before the driver runs, because the driver works on the same path
    // and the comparison needs the bytes this process wrote.
    std::filesystem::copy_file(file, first);
    ASSERT_EQ(RunDriver(p.Folder(), file), 0);
    EXPECT_TRUE(SameBytes(first, file)) << TempFolder::ReadBytes(file);
    EXPECT_EQ(RunXmllint(file), 0);
    // The names in the file are the key forms of the element and attribute names.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "assert r.tag == 'Match_Set', r.tag\n"
        "assert r.get('Type_Node') == '0' and r.get('Pairvection') == '2048'\n"
        "assert r.get('Mass_Step') is not None and r.get('Edition_Type') == '2'\n"
        "g = r.findall('Classes/Class/Class/Class/Gels/Gel')\n"
        "assert len(g) == 3, len(g)\n"
        "assert [e.get('Name') for e in r.findall('Match_Set')] == ['S', 'D', 'r1', 'r2']\n"
        "assert r.find('Fusion/Gels/Gel/Gel/Image/Id') is not None\n"
        "leaf = r.findall('Match_Set')[3]\n"
        "assert leaf.get('Is_Detected') == '1' and leaf.get('Is_Propagated') == '0'\n"
        "assert r.findall('Match_Set')[0].get('Normalize') == '1'\n"
        "assert r.findall('Match_Set')[0].findall('Match_Set')[0].get('Normalize') == '1'\n";
    EXPECT_EQ(RunPythonCheck(p.temp, script, file), 0);
}

TEST(MatchSetFile, ReadsBackTheTree)
{
    ProjectInFolder p;
    SampleTree tree(p);
    ASSERT_TRUE(tree.root->WriteFile());
    ProjectInFolder q;
    // The first project stays on disk, so the old paths in the copied file still lead to existing
    // files. The path checks below therefore show that the read prefers the second project's
    // copies over files it could also have found. Without overwrite_existing, the copy would fail
    // on a file both folders already have.
    std::filesystem::copy(p.Folder(), q.Folder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    NPopulation* root =
        ReadMatchSetFile(PathOf(q.MatchSetFolder() + "/A/A.mda"), q.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    q.project->GetContainer().Append(root);
    // Moving the paths to the new project's folders during the read does not count as a change to
    // the match set.
    EXPECT_FALSE(root->IsModified());
    EXPECT_EQ(root->GetRootData()->detectionType, NPopulation::kHierarchical);
    EXPECT_FLOAT_EQ(root->GetRootData()->massStep, 0.05f);
    // Fatal on purpose: the lines below index the children, and a short list would make them work
    // on bad pointers.
    ASSERT_EQ(root->CountChildren(), 4);
    EXPECT_EQ(Str(root->GetComment()), "the <first> & \"only\"");
    NPopulation* sub = root->GetChild(0);
    EXPECT_EQ(Str(sub->GetName()), "S");
    EXPECT_TRUE(sub->IsSeries());
    EXPECT_TRUE(sub->GetNormalizeFlag());
    EXPECT_FALSE(sub->GetChild(0)->GetNormalizeFlag()); // inherited, not its own
    EXPECT_EQ(Str(sub->GetReference()->GetName()), "s2");
    EXPECT_TRUE(root->GetChild(1)->IsDige());
    // The leaves' files are the copies in the second project (rebased into its folders).
    auto* s2 = static_cast<NPopulationLeaf*>(sub->GetReference());
    EXPECT_EQ(Str(s2->GetImageID().GetPath().GetString()), q.RawImages() + "/s2.ims");
    EXPECT_EQ(Str(s2->GetDataID().GetPath().GetString()), q.MatchSetFolder() + "/A/S/s2.gda");
    ASSERT_NE(root->GetFusionLeaf(), nullptr);
    // The order of the fusion sources matters as well as their number, since the next line expects
    // r2 in second place.
    ASSERT_EQ(root->GetFusionSources().size(), 2u);
    EXPECT_EQ(Str(root->GetFusionSources()[1]->GetName()), "r2");
    EXPECT_TRUE(root->GetFusionLeaf()->IsFusionLeaf());
    // The class root has two children; the first is a group, and the group's first child is the
    // class that holds the gels. Its three gels point to leaves in different parts of the tree: d1
    // is a channel of the DIGE set D, while r2 hangs directly below the root.
    NClassRoot& classes = root->GetRootData()->GetClassRoot();
    ASSERT_EQ(classes.GetChildCount(), 2);
    NClass* c1 = classes.GetChild(0)->GetChild(0);
    EXPECT_TRUE(classes.GetChild(0)->IsGroup());
    ASSERT_EQ(c1->GetGels().size(), 3u);
    EXPECT_EQ(Str(c1->GetGels()[0]->GetLeaf()->GetName()), "s1");
    EXPECT_EQ(Str(c1->GetGels()[1]->GetLeaf()->GetName()), "d1");
    EXPECT_EQ(Str(c1->GetGels()[2]->GetLeaf()->GetName()), "r2");
}

// A DIGE set's chosen reference is stored as its "Reference" and read back, the channels in
// their order; a file naming the first channel (all that earlier files hold) reads as before.
TEST(MatchSetFile, DigeSetKeepsItsChosenReference)
{
    for (const bool chooseSecond : {false, true})
    {
        // Names the pass in a failure message, as both passes go through the same lines.
        SCOPED_TRACE(chooseSecond ? "second channel chosen" : "nothing chosen");
        ProjectInFolder p;
        SampleTree tree(p);
        if (chooseSecond)
            tree.dige->SetReference(tree.d2);
        ASSERT_TRUE(tree.root->WriteFile());
        const std::string file = p.MatchSetFolder() + "/A/A.mda";
        // The reference is stored as the leaf's identifier, not its name. With nothing chosen the
        // first channel's identifier is expected, so the element is present in both passes.
        const std::string expected =
            Str((chooseSecond ? tree.d2 : tree.d1)->GetIdentifier().GetText());
        const std::string script =
            "import sys, xml.etree.ElementTree as E\n"
            "d = E.parse(sys.argv[1]).getroot().findall('Match_Set')[1]\n"
            "assert d.get('Name') == 'D', d.get('Name')\n"
            "assert [e.get('Name') for e in d.findall('Match_Set')] == ['d1', 'd2']\n"
            "assert d.find('Reference').text == '" + expected + "', d.find('Reference').text\n";
        EXPECT_EQ(RunPythonCheck(p.temp, script, file), 0);
        ProjectInFolder q;
        std::filesystem::copy(p.Folder(), q.Folder(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        NPopulation* root =
            ReadMatchSetFile(PathOf(q.MatchSetFolder() + "/A/A.mda"), q.project.get(), nullptr);
        ASSERT_NE(root, nullptr);
        q.project->GetContainer().Append(root);
        NPopulation* dige = root->GetChild(1);
        ASSERT_TRUE(dige->IsDige());
        EXPECT_EQ(Str(dige->GetChild(0)->GetName()), "d1");
        // The chosen channel must come back as the reference without moving to the front: d1 stays
        // child 0 even when d2 is the reference.
        EXPECT_EQ(Str(dige->GetReference()->GetName()), chooseSecond ? "d2" : "d1");
        EXPECT_FALSE(root->IsModified());
    }
}

TEST(MatchSetFile, KeepsMatchesAndLandmarksItDoesNotRead)
{
    ProjectInFolder p;
    SampleTree tree(p);
    ASSERT_TRUE(tree.root->WriteFile());
    const std::string file = p.MatchSetFolder() + "/A/A.mda";
    // The spliced elements hold what a careless copy would lose: an escaped ampersand, an element
    // without content, line breaks and attributes. The landmark's text also has spaces at both
    // ends, and the table for the sub match set has its tag in capitals.
    const std::string pairs = "<PairsTable Version=\"2\">\n      <Pair a=\"1\" b=\"2\">x &amp; y"
                              "</Pair>\n      <Pair a=\"3\" b=\"4\"/>\n    </PairsTable>";
    const std::string subPairs = "<PAIRSTABLE><Pair a=\"7\"/></PAIRSTABLE>";
    const std::string landmarks =
        "<Landmarks>\n  <Landmark x=\"1.5\" y=\"2\">  spaced text  </Landmark>\n</Landmarks>";
    std::string text = TempFolder::ReadBytes(file);
    // The last closing tag is the root's own. The first one in the text would belong to a nested
    // match set, and the table would land there.
    text = Replace(text, "</Match_Set>", pairs + "\n" + landmarks + "\n</Match_Set>", true);
    // The sub match set's table sits where the writer puts it: after its "User".
    text = Replace(text, "<Comment>sub</Comment>", "<Comment>sub</Comment>" + subPairs);
    TempFolder::WriteBytes(file, text);
    // The spliced text is not laid out the way the writer does it, so the first pass may change
    // bytes. Its result is kept as the second file, and only the next pass has to reproduce it
    // exactly.
    ASSERT_EQ(RunDriver(p.Folder(), file), 0);
    const std::string second = p.temp / "second.mda";
    std::filesystem::copy_file(file, second);
    ASSERT_EQ(RunDriver(p.Folder(), file), 0);
    EXPECT_TRUE(SameBytes(second, file)) << TempFolder::ReadBytes(file);
    EXPECT_EQ(RunXmllint(file), 0);
    // The table was spliced in directly before Landmarks, yet the last two children must be
    // Classes and Landmarks, so the rewrite moves the table ahead of Classes and leaves Landmarks
    // at the end. PAIRSTABLE keeps its capitals. The last assertion makes sure that no table is
    // handed down to the sets nested in the children.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "t = r.find('PairsTable')\n"
        "assert t.get('Version') == '2'\n"
        "assert [(p.get('a'), p.get('b'), (p.text or '').strip()) for p in t] == "
        "[('1', '2', 'x & y'), ('3', '4', '')], list(t)\n"
        "assert list(r)[-1].tag == 'Landmarks' and list(r)[-2].tag == 'Classes'\n"
        "l = r.find('Landmarks/Landmark')\n"
        "assert l.text == '  spaced text  ' and l.get('x') == '1.5'\n"
        "s = r.findall('Match_Set')[0]\n"
        "assert s.find('PAIRSTABLE/Pair').get('a') == '7'\n"
        "assert r.find('Match_Set/Match_Set/PairsTable') is None\n";
    EXPECT_EQ(RunPythonCheck(p.temp, script, file), 0);
}

TEST(MatchSetFile, ReadsTheOlderForm)
{
    ProjectInFolder p;
    const std::string data = p.MatchSetFolder() + "/Old/run.gda";
    // Tags and attributes appear in mixed case, though each start tag matches its own end tag. The
    // leaf is marked by Leaf_Node instead of Type_Node, and its Gel has no Image element. The data
    // file itself is not created, so the read has to take path and identifiers from this text
    // alone, and without a message.
    TempFolder::WriteBytes(
        p.MatchSetFolder() + "/Old/Old.mda",
        "<?xml version=\"1.0\"?>\n"
        "<match_set name=\"Old\" series=\"0\"><comment>c</comment>"
        "<ID>11111111-2222-3333-4444-555555555555</ID>"
        "<Match_Set NAME=\"run\" Leaf_Node=\"1\" is_detected=\"1\"><Comment/>"
        "<Id>21111111-2222-3333-4444-555555555555</Id>"
        "<Gel><Path>" + data + "</Path><Id>31111111-2222-3333-4444-555555555555</Id>"
        "<MemoryId>41111111-2222-3333-4444-555555555555</MemoryId></Gel>"
        "</Match_Set></match_set>\n");
    MessageRecorder messages;
    NPopulation* root = ReadMatchSetFile(PathOf(p.MatchSetFolder() + "/Old/Old.mda"),
                                         p.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    p.project->GetContainer().Append(root);
    ASSERT_EQ(root->GetChildCount(), 1);
    ASSERT_TRUE(root->GetChild(0)->IsLeaf());
    auto* leaf = static_cast<NPopulationLeaf*>(root->GetChild(0));
    EXPECT_TRUE(leaf->IsDetected());
    // The image is the data file itself, one registry entry for both.
    EXPECT_EQ(Str(leaf->GetImageID().GetPath().GetString()), data);
    // Comparing entries is stricter than comparing paths: two separate entries with the same path
    // would fail here.
    EXPECT_EQ(leaf->GetImageID().GetEntry(), leaf->GetDataID().GetEntry());
    EXPECT_EQ(Str(leaf->GetDataID().GetIdentifier().GetText()),
              "31111111-2222-3333-4444-555555555555");
    // Without "Mass Step" the root takes 0.01; without "Edition Type" the value of new roots.
    EXPECT_FLOAT_EQ(root->GetRootData()->massStep, 0.01f);
    EXPECT_EQ(root->GetRootData()->editionType, 2);
    EXPECT_TRUE(messages.Messages().empty());
}

// One small file, A.mda, with a root and a single child. The cases vary the root's stored name and
// the child's type attribute and say what is left after the read.
struct ReadCase
{
    const char* name;
    std::string rootName;   // stored name of the root (the file is A.mda)
    std::string childTypes; // attribute text of the only child element
    std::string expectName;
    // 1 when the child is kept, 0 when the read drops it.
    int expectChildren;
    // True where a child was dropped, because the tree then holds less than its file does.
    bool expectProjectModified;
};

// An empty fixture: it only ties the parameter type to a suite name, as TEST_P needs. The other
// parameterized suites here do the same.
class MatchSetFileReadCases : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(MatchSetFileReadCases, ReadsAsTheFileSays)
{
    const ReadCase& c = GetParam();
    ProjectInFolder p;
    // Cleared first, so that the check at the end sees only what the read and the append did.
    // Appending must therefore leave the flag alone as well.
    p.project->SetModified(false);
    TempFolder::WriteBytes(p.MatchSetFolder() + "/A/A.mda",
                           "<Match_Set Name=\"" + c.rootName +
                               "\"><Comment/><Id>11111111-2222-3333-4444-555555555555</Id>"
                               "<Match_Set Name=\"x\" " + c.childTypes +
                               "><Comment/><Id>21111111-2222-3333-4444-555555555555</Id>"
                               "</Match_Set></Match_Set>");
    MessageRecorder messages;
    NPopulation* root =
        ReadMatchSetFile(PathOf(p.MatchSetFolder() + "/A/A.mda"), p.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    p.project->GetContainer().Append(root);
    // The file's name wins over the stored one: "Other" in A.mda becomes "A". A stored "a" differs
    // only in case and is kept.
    EXPECT_EQ(Str(root->GetName()), c.expectName);
    EXPECT_EQ(root->GetChildCount(), c.expectChildren);
    EXPECT_EQ(p.project->IsModified(), c.expectProjectModified);
}

// Type 0 is read as a plain set and 2 as a DIGE set, while 7 is unknown and drops the child. Type
// 1 is a leaf, which needs a Gel entry; the child here has none and is dropped too. The lambda
// turns the first field into the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchSetFileReadCases,
    ::testing::Values(
        ReadCase{"StoredNameDiffersFromFile", "Other", "Type_Node=\"0\"", "A", 1, false},
        ReadCase{"NameDiffersOnlyInCase", "a", "Type_Node=\"0\"", "a", 1, false},
        ReadCase{"DigeChild", "A", "Type_Node=\"2\"", "A", 1, false},
        ReadCase{"UnknownTypeIsSkipped", "A", "Type_Node=\"7\"", "A", 0, true},
        ReadCase{"LeafWithoutEntryIsSkipped", "A", "Type_Node=\"1\"", "A", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace
{
/// A leaf of parent for a saved MS-Run on a new MS image file "<name>.ims" of "Raw Images".
NPopulationLeaf* AddSavedRun(ProjectInFolder& p, NPopulation* parent, const std::string& name,
                             std::uint32_t seed)
{
    const std::string path = p.RawImages() + "/" + name + ".ims";
    EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, seed, false)));
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    // Saved before the leaf is added, so that the leaf's data file exists on disk and OpenGel can
    // open it again after the folder has moved.
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return NPopulation::AddMSRun(parent, gel->GetId(), Tree<NPopulation>::kLast, false);
}

// The written file names the set S and keeps its files in folder S. The case replaces that name
// with storedName and may move the files to storedFolder; the read must then come up with the
// repaired name. For example "a:b" with its files still in S has to end as "a_b", with the folder
// renamed to match.
struct RepairCase
{
    const char* name;
    std::string storedName;   // the sub match set's name in the file
    std::string storedFolder; // the folder its files lie in
    // Both the name expected after the read and the name of the folder expected below M.
    std::string repaired;
    const char* taken; // null: no folder of the repaired name; "": an empty one; else its file
};

class RepairedSubSetName : public ::testing::TestWithParam<RepairCase>
{
};
} // namespace

// The folder of a sub match set is named after it: when a read repairs the name, the folder
// follows, so that the MS-Runs and fusions below still open. A folder of the repaired name that
// holds anything is never replaced.
TEST_P(RepairedSubSetName, TakesItsFolderAlong)
{
    const RepairCase& c = GetParam();
    ProjectInFolder p;
    const std::string matchSet = p.MatchSetFolder() + "/M";
    {
        // M > S > (T > t1 with a fusion, s2): the first run entry lies two levels down.
        NPopulation* root = p.AddRoot("M");
        NPopulation* sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                             Tree<NPopulation>::kLast);
        NPopulation* inner = sub->CreateChild(NStr("T"), NPopulation::kNode, NStr(""), false,
                                              Tree<NPopulation>::kLast);
        NPopulationLeaf* t1 = AddSavedRun(p, inner, "t1", 1);
        ASSERT_NE(t1, nullptr);
        ASSERT_NE(AddSavedRun(p, sub, "s2", 2), nullptr);
        NFilePath fusionPath;
        inner->GetFusionImagePath(fusionPath);
        // Plain text instead of a real image is enough, since the test only follows where this
        // file goes and compares its bytes. The fusion's data path is bound below, but no file is
        // written for it.
        TempFolder::WriteBytes(Str(fusionPath.GetString()), "fusion image");
        GlobalID id;
        id.Generate();
        GelID fusionImage;
        fusionImage.Bind(id, fusionPath, 1);
        NFilePath fusionDataPath = fusionPath;
        fusionDataPath.SetExtension(NStr("gda"));
        id.Generate();
        GelID fusionData;
        fusionData.Bind(id, fusionDataPath, 1);
        // The fusion belongs to the inner set T, so its path contains the repaired folder in the
        // middle and not at its end.
        NPopulation::SetFusionSimple(
            inner, new NPopulationLeaf(fusionData, fusionImage, p.project.get()), {t1});
        ASSERT_TRUE(root->WriteFile());
        // Passing false leaves the object alive, so it has to be deleted here. The tree must be
        // gone because the same project reads the file again below.
        ASSERT_TRUE(p.project->GetContainer().Remove(root, false));
        delete root;
    }
    const std::string file = matchSet + "/M.mda";
    // Only the first match is replaced, which is the name attribute of the sub match set. The
    // paths in the file still say S, so stored name and folder disagree unless the next step moves
    // the files.
    std::string text =
        Replace(TempFolder::ReadBytes(file), "Name=\"S\"", "Name=\"" + c.storedName + "\"");
    // The condition also keeps the loop finite: replacing "/M/S/" with itself would find the same
    // place again and again. The 5 is the length of "/M/S/".
    if (c.storedFolder != "S")
    {
        std::filesystem::rename(matchSet + "/S", matchSet + "/" + c.storedFolder);
        for (std::size_t at; (at = text.find("/M/S/")) != std::string::npos;)
            text.replace(at, 5, "/M/" + c.storedFolder + "/");
    }
    TempFolder::WriteBytes(file, text);
    const std::string oldFolder = matchSet + "/" + c.storedFolder;
    const std::string newFolder = matchSet + "/" + c.repaired;
    // Three situations come from one field: null makes no folder, an empty text makes an empty
    // folder, and other text makes a folder with keep.txt in it.
    if (c.taken != nullptr)
        std::filesystem::create_directories(newFolder);
    if (c.taken != nullptr && *c.taken != 0)
        TempFolder::WriteBytes(newFolder + "/keep.txt", c.taken);
    // Taken before the read, because the case with a taken name must find the old folder exactly
    // as it was.
    const std::string before = Listing(oldFolder, p.temp / "listing");

    MessageRecorder messages;
    NPopulation* root = ReadMatchSetFile(PathOf(file), p.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    p.project->GetContainer().Append(root);
    ASSERT_EQ(root->GetChildCount(), 1);
    NPopulation* sub = root->GetChild(0);
    EXPECT_EQ(Str(sub->GetName()), c.repaired);
    // Repairing a name is reported to the user, so at least one message is expected in each case.
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0].title, "Read MatchSet");
    if (c.taken != nullptr && *c.taken != 0)
    {
        // Nothing moved, nothing replaced, and a box names the folder the files stayed in.
        EXPECT_EQ(TempFolder::ReadBytes(newFolder + "/keep.txt"), c.taken);
        EXPECT_EQ(Listing(oldFolder, p.temp / "listing"), before);
        // The first message is about the name, the second about the folder that could not follow.
        // The name is repaired all the same, so here set name and folder differ after the read.
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_NE(messages.Messages()[1].text.find(oldFolder), std::string::npos)
            << messages.Messages()[1].text;
        // The rest expects the files in the new folder, which does not hold when they stayed
        // behind.
        return;
    }
    EXPECT_FALSE(std::filesystem::exists(oldFolder));
    std::vector<NPopulationLeaf*> leaves;
    // Two leaves are expected, t1 and s2. The fusion of T is not among them and is checked
    // separately below.
    sub->CollectAllLeaves(leaves, true);
    ASSERT_EQ(leaves.size(), 2u);
    for (NPopulationLeaf* leaf : leaves)
    {
        // The folder is worked out from the tree while the data path comes from the leaf. Both
        // must agree: t1 in folder T below the repaired one, s2 directly in the repaired one.
        // Opening the gel then shows that the moved files can still be used.
        NFilePath folder;
        leaf->GetParent()->GetFolder(folder);
        EXPECT_TRUE(leaf->GetDataID().GetPath().IsInFolder(folder));
        Ptr<Gel> gel;
        EXPECT_TRUE(NPopulationLeaf::OpenGel(*leaf, gel)) << Str(leaf->GetName());
    }
    NPopulation* inner = sub->GetChild(0);
    ASSERT_NE(inner->GetFusionLeaf(), nullptr);
    const std::string fusion = newFolder + "/T/T.galv";
    EXPECT_EQ(Str(inner->GetFusionLeaf()->GetImageID().GetPath().GetString()), fusion);
    EXPECT_EQ(TempFolder::ReadBytes(fusion), "fusion image");
    // A folder that moves along gives no message of its own; only the one about the name remains.
    EXPECT_EQ(messages.Messages().size(), 1u) << messages.Messages().back().text;
}

// Names are cut to 250 characters and a colon becomes an underscore. A name of 252 still fits as a
// folder name on common file systems, so there name and folder can agree before the read, while
// 300 does not and the files stay in S. An existing empty folder gives way to the move; one
// holding a file blocks it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairedSubSetName,
    ::testing::Values(
        RepairCase{"TooLong", std::string(300, 'x'), "S", std::string(250, 'x'), nullptr},
        RepairCase{"TooLongInAFolderOfItsName", std::string(252, 'y'), std::string(252, 'y'),
                   std::string(250, 'y'), nullptr},
        RepairCase{"ForbiddenCharacter", "a:b", "a:b", "a_b", nullptr},
        RepairCase{"EmptyFolderOfTheRepairedName", "a:b", "S", "a_b", ""},
        RepairCase{"RepairedNameTaken", std::string(300, 'x'), "S", std::string(250, 'x'), "mine"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchSetFile, KnownIdentifierGivesANewOne)
{
    ProjectInFolder p;
    SampleTree tree(p);
    ASSERT_TRUE(tree.root->WriteFile());
    const std::string copy = p.MatchSetFolder() + "/B/B.mda";
    std::filesystem::create_directories(p.MatchSetFolder() + "/B");
    std::filesystem::copy_file(p.MatchSetFolder() + "/A/A.mda", copy);
    PopulationFileID known;
    // Ties the identifier to A.mda before the copy is read, so the identifier stored in B.mda
    // already belongs to another file. The copy must then get a fresh one.
    known.Bind(tree.root->GetIdentifier(), PathOf(p.MatchSetFolder() + "/A/A.mda"),
               PopulationFileID::kKind);
    NPopulation* root = ReadMatchSetFile(PathOf(copy), p.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    p.project->GetContainer().Append(root);
    // The copied file was written for A; the name follows the file it is read from.
    EXPECT_EQ(Str(root->GetName()), "B");
    EXPECT_FALSE(root->GetIdentifier() == tree.root->GetIdentifier());
}

TEST(MatchSetFile, MovedProjectReadsItsOwnFiles)
{
    ProjectInFolder p;
    SampleTree tree(p);
    ASSERT_TRUE(tree.root->WriteFile());
    const std::string oldImage = p.RawImages() + "/r1.ims";
    // The project folder moves; the match-set file still names the old places.
    ProjectInFolder q;
    // A folder cannot be renamed onto one that has content, so the second project's folder is
    // removed first. Its project object stays and finds the moved files at its own path. Unlike
    // with a copied project, nothing is left at the old place.
    std::filesystem::remove_all(q.Folder());
    std::filesystem::rename(p.Folder(), q.Folder());
    NPopulation* root =
        ReadMatchSetFile(PathOf(q.MatchSetFolder() + "/A/A.mda"), q.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    q.project->GetContainer().Append(root);
    // Children keep the order S, D, r1, r2, so index 2 is r1.
    auto* r1 = static_cast<NPopulationLeaf*>(root->GetChild(2));
    EXPECT_EQ(Str(r1->GetImageID().GetPath().GetString()), q.RawImages() + "/r1.ims");
    EXPECT_EQ(Str(r1->GetDataID().GetPath().GetString()), q.MatchSetFolder() + "/A/r1.gda");
    // The data files were rewritten to name the new image path, in slot 10 too.
    TagParts tags;
    NFilePath image;
    GlobalID id;
    std::int32_t kind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(PathOf(q.MatchSetFolder() + "/A/r1.gda"), tags, image, id, kind));
    EXPECT_EQ(Str(image.GetString()), q.RawImages() + "/r1.ims");
    // The path stands in the middle of a longer text, so it has to be exchanged inside the tag
    // with the words around it kept. Slot 5 holds no path and must come through unchanged.
    EXPECT_EQ(std::string(tags.Get(10)), "run record of " + q.RawImages() + "/r1.ims end");
    EXPECT_EQ(std::string(tags.Get(5)), "0\t100\t1.0");
    // Makes sure that old and new path really differ; if they were equal, the checks above would
    // prove nothing.
    EXPECT_NE(oldImage, q.RawImages() + "/r1.ims");
}

struct HostileCase
{
    const char* name;
    // Holds the root's end tag as well, because the test writes only the start tag. "OUT" in the
    // text is replaced by the path of the outside folder.
    std::string body; // the children of the root element
    // False only where the XML breaks off. In the other cases the root is read and only the
    // offending part is repaired or dropped.
    bool expectRoot;
};

class HostileMatchSetFile : public ::testing::TestWithParam<HostileCase>
{
};

// Reads a file whose names or paths lead out of the project, then runs the operations that write
// or delete: updating image paths, writing, deleting children and removing the root. A listing of
// the outside folder before and after must be the same.
TEST_P(HostileMatchSetFile, ChangesNothingOutsideTheProject)
{
    const HostileCase& c = GetParam();
    ProjectInFolder p;
    const std::string outside = p.temp / "outside";
    // A complete data file whose image identifier is the one used by the DataFileOutside case.
    // File and entry agree, so only its location can be the ground for leaving it alone.
    TempFolder::WriteBytes(outside + "/victim.gda",
                           "<File><Image><Path>" + outside + "/victim.ims</Path>"
                           "<Id>51111111-2222-3333-4444-555555555555</Id><Type>1</Type></Image>"
                           "<Tags><Tag Type=\"-1\">x</Tag><Tag Type=\"10\">" + outside +
                               "/victim.ims</Tag></Tags></File>");
    TempFolder::WriteBytes(outside + "/victim.ims", "victim");
    TempFolder::WriteBytes(outside + "/MatchSet/keep.txt", "keep");
    std::string body = c.body;
    // The search is case sensitive, so the word "outside" in the inserted path is not found again
    // as "OUT".
    for (std::size_t at; (at = body.find("OUT")) != std::string::npos;)
        body.replace(at, 3, outside);
    const std::string file = p.MatchSetFolder() + "/A/A.mda";
    TempFolder::WriteBytes(file, "<Match_Set Name=\"A\"><Comment/>"
                                 "<Id>11111111-2222-3333-4444-555555555555</Id>" + body);
    const std::string before = Listing(outside, p.temp / "listing");
    MessageRecorder messages;
    NPopulation* root = ReadMatchSetFile(PathOf(file), p.project.get(), nullptr);
    EXPECT_EQ(root != nullptr, c.expectRoot);
    if (root != nullptr)
    {
        p.project->GetContainer().Append(root);
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, false);
        // A leaf that is still in the tree must refuse the new image path, because accepting it
        // would mean rewriting its data file.
        for (NPopulationLeaf* leaf : leaves)
            EXPECT_FALSE(NPopulationLeaf::UpdateImagePath(*leaf, PathOf(p.RawImages() + "/n.ims")));
        std::vector<NPopulation*> nodes;
        p.project->GetContainer().GetAllMatchSets(nodes);
        for (NPopulation* node : nodes)
        {
            NFilePath folder;
            node->GetFolder(folder);
            // Checked before anything is written or deleted, since these folders decide where the
            // operations below take effect.
            EXPECT_TRUE(IsPathInside(folder, PathOf(p.MatchSetFolder()))) << Str(folder.GetString());
        }
        root->SetModified(true);
        EXPECT_TRUE(root->WriteFile());
        // Goes from the last index to the first, so that deleting a child does not shift the ones
        // still to come.
        for (int i = root->GetChildCount() - 1; i >= 0; --i)
            root->GetChild(i)->Delete();
        EXPECT_TRUE(p.project->GetContainer().Remove(root, true));
    }
    // Each case has to tell the user something, including the truncated one that gives no root.
    EXPECT_FALSE(messages.Messages().empty());
    EXPECT_EQ(Listing(outside, p.temp / "listing"), before);
    // Removing the root with true must not take the common match-set folder along, even when a
    // child's name was "." or "..".
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMatchSetFile,
    ::testing::Values(
        HostileCase{"ParentFolderName",
                    "<Match_Set Name=\"..\" Type_Node=\"0\"><Comment/>"
                    "<Id>21111111-2222-3333-4444-555555555555</Id></Match_Set></Match_Set>",
                    true},
        HostileCase{"OwnFolderName",
                    "<Match_Set Name=\".\" Type_Node=\"0\"><Comment/>"
                    "<Id>21111111-2222-3333-4444-555555555555</Id></Match_Set></Match_Set>",
                    true},
        HostileCase{"Separator",
                    "<Match_Set Name=\"a/../../../outside/MatchSet\" Type_Node=\"2\"><Comment/>"
                    "<Id>21111111-2222-3333-4444-555555555555</Id></Match_Set></Match_Set>",
                    true},
        HostileCase{"EmptyName",
                    "<Match_Set Name=\"\" Type_Node=\"0\"><Comment/>"
                    "<Id>21111111-2222-3333-4444-555555555555</Id></Match_Set></Match_Set>",
                    true},
        HostileCase{"ClassName",
                    "<Classes><Class Name=\"\"><Comment/><Class Name=\"..\"><Comment/>"
                    "<Gels/></Class><Gels/></Class></Classes></Match_Set>",
                    true},
        HostileCase{"DataFileOutside",
                    "<Match_Set Name=\"v\" Type_Node=\"1\"><Comment/>"
                    "<Id>21111111-2222-3333-4444-555555555555</Id>"
                    "<Gel><Path>OUT/victim.gda</Path><Id>61111111-2222-3333-4444-555555555555</Id>"
                    "<Image><Path>OUT/victim.ims</Path>"
                    "<Id>51111111-2222-3333-4444-555555555555</Id></Image></Gel>"
                    "</Match_Set></Match_Set>",
                    true},
        HostileCase{"Truncated", "<Match_Set Name=\"x\" Type_Node=\"0\"><Comm", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace
{
/// The project's match-set list of container, under a root element "Project".
std::string ListText(const NPopulationContainer& container)
{
    NOutputXML writer{NTagName(NStr("Project"))};
    EXPECT_TRUE(WriteMatchSetList(container, writer));
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return std::string(text.GetText());
}

/// Reads the list in text into container; the names of its roots in order.
std::vector<std::string> ReadList(NPopulationContainer& container, const std::string& text)
{
    NInputXML reader;
    reader.IgnoreCase(true);
    EXPECT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Project")), NStr(""), true));
    // Must hold even when a listed file cannot be read and when the text has no list at all. The
    // outcome then shows in the names and in the project's modified flag, not in this result.
    EXPECT_TRUE(ReadMatchSetList(container, reader, nullptr));
    std::vector<std::string> names;
    for (int i = 0; i < container.GetCount(); ++i)
        names.push_back(Str(container.GetAt(i)->GetName()));
    return names;
}
} // namespace

TEST(MatchSetList, ReadsBackTheMatchSetsInOrder)
{
    ProjectInFolder p;
    SampleTree tree(p);
    NPopulation* dige = p.AddRoot("Z", NPopulation::kDige);
    p.AddLeaf(dige, "z1");
    NPopulation* plain = p.AddRoot("B");
    std::vector<GlobalID> identifiers;
    // A, Z, B is deliberately not alphabetical: a list that was sorted on the way would fail. The
    // files must be written too, because the list only refers to them.
    for (NPopulation* root : {tree.root, dige, plain})
    {
        ASSERT_TRUE(root->WriteFile());
        identifiers.push_back(root->GetIdentifier());
    }
    const std::string text = ListText(p.project->GetContainer());
    // The list names the files; classes and landmarks stay in the files.
    EXPECT_NE(text.find(p.MatchSetFolder() + "/Z/Z.mda"), std::string::npos) << text;
    EXPECT_EQ(text.find("Classes"), std::string::npos) << text;
    NPopulationContainer& container = p.project->GetContainer();
    // Empties the container while the files stay on disk, so whatever the container holds
    // afterwards came from the list and those files.
    container.DeleteAll();
    p.project->SetModified(false);
    MessageRecorder messages;
    EXPECT_EQ(ReadList(container, text), (std::vector<std::string>{"A", "Z", "B"}));
    EXPECT_FALSE(p.project->IsModified());
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(container.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(container.GetAt(i)->GetIdentifier() == identifiers[std::size_t(i)]) << i;
    // Each tree comes from its file, with what the list does not hold.
    NPopulation* a = container.GetAt(0);
    EXPECT_EQ(a->CountChildren(), 4);
    EXPECT_NE(a->GetFusionLeaf(), nullptr);
    EXPECT_EQ(a->GetRootData()->GetClassRoot().GetChildCount(), 2);
    EXPECT_TRUE(container.GetAt(1)->IsDige());
    // Index 0 is used on the next line, so a missing channel has to stop the test here.
    ASSERT_EQ(container.GetAt(1)->GetChildCount(), 1);
    EXPECT_EQ(Str(container.GetAt(1)->GetChild(0)->GetName()), "z1");
    EXPECT_EQ(container.GetAt(2)->GetChildCount(), 0);
}

struct ListCase
{
    const char* name;
    // An empty text leaves the file as it was written, which is the case where all three are read.
    std::string middleFile; // content of M.mda; "-" for no file
    std::vector<std::string> expectNames;
    bool expectModified;
};

class MatchSetListCases : public ::testing::TestWithParam<ListCase>
{
};

// The bad file stands between two good ones, so the result shows both that it is left out and that
// reading goes on behind it.
TEST_P(MatchSetListCases, LeavesOutAFileThatDoesNotRead)
{
    const ListCase& c = GetParam();
    ProjectInFolder p;
    for (const char* name : {"A", "M", "B"})
        ASSERT_TRUE(p.AddRoot(name)->WriteFile());
    // The list is taken while all three sets are present. M.mda is changed only afterwards, so the
    // list still names a file that no longer reads.
    const std::string text = ListText(p.project->GetContainer());
    NPopulationContainer& container = p.project->GetContainer();
    container.DeleteAll();
    const std::string middle = p.MatchSetFolder() + "/M/M.mda";
    if (c.middleFile == "-")
        std::filesystem::remove(middle);
    else if (!c.middleFile.empty())
        TempFolder::WriteBytes(middle, c.middleFile);
    p.project->SetModified(false);
    MessageRecorder messages;
    EXPECT_EQ(ReadList(container, text), c.expectNames);
    // Leaving out an entry marks the project as modified, because its container no longer matches
    // the stored list.
    EXPECT_EQ(p.project->IsModified(), c.expectModified);
    // The next file of the list still reads in full.
    EXPECT_TRUE(container.GetAt(container.GetCount() - 1)->GetRootData() != nullptr);
}

// The failures differ in kind: no file, a different root element, XML that breaks off, and a
// well-formed match set whose root is typed as a leaf. All lead to the same result.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchSetListCases,
    ::testing::Values(
        ListCase{"AllRead", "", {"A", "M", "B"}, false},
        ListCase{"Missing", "-", {"A", "B"}, true},
        ListCase{"OtherRoot", "<Project Name=\"M\"><Comment/></Project>", {"A", "B"}, true},
        ListCase{"Truncated", "<Match_Set Name=\"M\"><Comm", {"A", "B"}, true},
        ListCase{"LeafRoot",
                 "<Match_Set Name=\"M\" Type_Node=\"1\"><Comment/>"
                 "<Id>71111111-2222-3333-4444-555555555555</Id></Match_Set>",
                 {"A", "B"},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchSetList, EmptyWithoutAList)
{
    ProjectInFolder p;
    p.project->SetModified(false);
    MessageRecorder messages;
    // A project without a list is not an error: nothing is read, and the project stays unmodified.
    EXPECT_TRUE(ReadList(p.project->GetContainer(), "<Project><Other/></Project>").empty());
    EXPECT_FALSE(p.project->IsModified());
}

struct ImportCase
{
    const char* name;
    // Empty means that no file is created at all, unlike in ListCase, where it leaves the written
    // file in place.
    std::string content; // of the imported file; "-" for the written match set "A"
    bool expectRoot;
};

class ImportMatchSetCases : public ::testing::TestWithParam<ImportCase>
{
};

TEST_P(ImportMatchSetCases, AppendsTheRootOrNothing)
{
    const ImportCase& c = GetParam();
    ProjectInFolder source;
    SampleTree tree(source);
    ASSERT_TRUE(tree.root->WriteFile());
    ProjectInFolder p;
    // A match set that is already there. It must stay at index 0 whether the import succeeds or
    // not.
    NPopulation* first = p.AddRoot("First");
    const std::string file = p.MatchSetFolder() + "/A/A.mda";
    if (c.content == "-")
        std::filesystem::copy(source.MatchSetFolder() + "/A", p.MatchSetFolder() + "/A",
                              std::filesystem::copy_options::recursive);
    else if (!c.content.empty())
        TempFolder::WriteBytes(file, c.content);
    MessageRecorder messages;
    // The import appends the root itself, so no Append follows here as it does after
    // ReadMatchSetFile. The count of 2 below would show a second append.
    NPopulation* root = ImportMatchSetFile(PathOf(file), *p.project);
    NPopulationContainer& container = p.project->GetContainer();
    EXPECT_EQ(container.GetAt(0), first);
    if (!c.expectRoot)
    {
        // A failed import returns null and leaves the container with its one earlier root, so no
        // half-read tree stays behind.
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(container.GetCount(), 1);
        return;
    }
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(container.GetCount(), 2);
    EXPECT_EQ(container.GetAt(1), root);
    EXPECT_EQ(Str(root->GetName()), "A");
    EXPECT_EQ(root->CountChildren(), 4);
}

// The last three files exist but fail at different points: text that is no XML, a wrong root
// element, and a match set that ends inside its identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportMatchSetCases,
    ::testing::Values(ImportCase{"Written", "-", true},
                      ImportCase{"Missing", "", false},
                      ImportCase{"NotXml", "not a match set", false},
                      ImportCase{"OtherRoot", "<Project Name=\"A\"><Comment/></Project>", false},
                      ImportCase{"Truncated", "<Match_Set Name=\"A\"><Comment/><Id>", false}),
    [](const auto& info) { return std::string(info.param.name); });
