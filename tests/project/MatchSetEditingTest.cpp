#include "FileSizeLimit.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "base/NStringArray.h"
#include "project/NClass.h"
#include "project/NPopulationContainer.h"
#include "project/SelectionPresenter.h"
#include "project/SeriesManager.h"
#include "project/SheetCloser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/// The sorted "sha256sum" lines of every file below folder, then its folders and links.
std::string Sha256Listing(const TempFolder& temp, const std::string& folder)
{
    // Both output files go into temp, which must lie outside folder; otherwise the listing would
    // contain its own output and two listings of an unchanged tree could differ.
    const std::string sums = temp / "sums.txt";
    const std::string dirs = temp / "dirs.txt";
    EXPECT_EQ(Spawn({"find", folder, "-type", "f", "-exec", "sha256sum", "{}", "+"}, sums), 0);
    // Without -L, find does not follow links, so a link is listed by its own path and nothing
    // behind it is read. Empty folders count too, so a leftover folder shows up as a difference.
    EXPECT_EQ(Spawn({"find", folder, "-type", "d", "-o", "-type", "l"}, dirs), 0);
    std::vector<std::string> lines;
    for (const std::string& file : {sums, dirs})
    {
        std::istringstream in(TempFolder::ReadBytes(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    // The order in which find reports entries depends on the folder's layout on disk, which a move
    // and its rollback may change. Sorting makes equal trees give equal strings.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

/// Makes the files of node's fusion leaf and gives it one: folder/name.galv and .gda.
NPopulationLeaf* AddFusion(ProjectInFolder& p, NPopulation* node,
                           const std::vector<NPopulationLeaf*>& sources)
{
    // The node itself supplies the image path, and the data path differs only in its extension, so
    // the files lie where the node expects its fusion files to be.
    NFilePath image;
    node->GetFusionImagePath(image);
    NFilePath data = image;
    data.SetExtension(NStr("gda"));
    TempFolder::WriteBytes(Str(image.GetString()), "fusion image");
    TempFolder::WriteBytes(Str(data.GetString()), "fusion data");
    GelID imageId;
    GelID dataId;
    GlobalID id;
    id.Generate();
    imageId.Bind(id, image, 1);
    // A second Generate gives the data file an id of its own; the first one is already bound to
    // the image.
    id.Generate();
    dataId.Bind(id, data, 1);
    auto* fusion = new NPopulationLeaf(dataId, imageId, p.project.get());
    // The sources may be empty, as in the detection test, where a root holds nothing but its
    // fusion.
    NPopulation::SetFusionSimple(node, fusion, sources);
    return fusion;
}

/// Root "A" with a fusion of its MS-Runs a1, a2 and a sub match set "S" (s1); root "B" (b1,
/// b2) with a class "CB" of b1; root "C" with a sub match set "T" (t1) and an MS-Run c1. Every
/// match-set file written.
struct EditedProject
{
    // The tree is built completely before the files are written, so each root's file already holds
    // its leaves, its fusion and its classes. The children of A are added in the order S, a1, a2,
    // which later tests rely on when they check dialog rows.
    EditedProject()
    {
        a = p.AddRoot("A");
        sub = a->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                             Tree<NPopulation>::kLast);
        s1 = p.AddLeaf(sub, "s1");
        a1 = p.AddLeaf(a, "a1");
        a2 = p.AddLeaf(a, "a2");
        fusion = AddFusion(p, a, {a1, a2});
        b = p.AddRoot("B");
        b1 = p.AddLeaf(b, "b1");
        b2 = p.AddLeaf(b, "b2");
        NClass* cls = b->GetRootData()->GetClassRoot().CreateChild(NStr("CB"), NStr(""),
                                                                   Tree<NClass>::kLast, false);
        (void)cls->AddGel(b1, Tree<NClass>::kLast);
        c = p.AddRoot("C");
        t = c->CreateChild(NStr("T"), NPopulation::kNode, NStr(""), false,
                           Tree<NPopulation>::kLast);
        t1 = p.AddLeaf(t, "t1");
        c1 = p.AddLeaf(c, "c1");
        // Only roots are written: a sub match set is stored inside the file of its root.
        for (NPopulation* root : {a, b, c})
            EXPECT_TRUE(root->WriteFile());
    }

    [[nodiscard]] std::string M(const std::string& rest) const
    {
        return p.MatchSetFolder() + "/" + rest;
    }
    [[nodiscard]] std::string Listing() const { return Sha256Listing(scratch, p.Folder()); }

    // Members are built in this order and destroyed in reverse, so the recorder is there before
    // the project exists and outlives it.
    MessageRecorder messages;
    ProjectInFolder p;
    // Kept apart from the project's own temporary folder, because Listing writes its work files
    // here while it reads the project.
    TempFolder scratch;
    NPopulation* a;
    NPopulation* sub;
    NPopulation* b;
    NPopulation* c;
    NPopulation* t;
    NPopulationLeaf* s1;
    NPopulationLeaf* a1;
    NPopulationLeaf* a2;
    NPopulationLeaf* fusion;
    NPopulationLeaf* b1;
    NPopulationLeaf* b2;
    NPopulationLeaf* t1;
    NPopulationLeaf* c1;
};

/// Answers the selection dialog with a fixed row and keeps what it was shown.
class ChoosingPresenter : public SelectionPresenter
{
public:
    // The members that SelectOne writes to are declared before m_previous, so they are ready when
    // Install publishes this object. Presenters have to end in reverse order of their creation, or
    // the wrong one is put back.
    explicit ChoosingPresenter(int answer) : m_answer(answer), m_previous(Install(this)) {}
    ~ChoosingPresenter() override { (void)Install(m_previous); }

    // A negative answer plays the cancelled dialog: the call returns false. With
    // ChoosingPresenter(2) it returns true and chosen is 2. The texts are cleared first, so shown
    // describes the latest dialog only, while runs counts them all.
    bool SelectOne(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                   int selected, int& chosen) override
    {
        shown.title = Str(title);
        shown.message = Str(message);
        shown.texts.clear();
        for (int i = 0; i < texts.GetCount(); ++i)
            shown.texts.push_back(Str(*texts[i]));
        shown.selected = selected;
        ++runs;
        chosen = m_answer;
        return m_answer >= 0;
    }

    struct
    {
        std::string title;
        std::string message;
        std::vector<std::string> texts;
        // Starts at a value that is no row, so a dialog that never ran cannot pass for one with
        // row 0 selected.
        int selected = -2;
    } shown;
    int runs = 0;

private:
    int m_answer;
    SelectionPresenter* m_previous;
};

/// Makes folder refuse new entries, also for root, while it lives.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(std::string folder) : m_folder(std::move(folder))
    {
        // Permission bits do not stop root, so root sets the immutable attribute instead, which
        // needs a file system that supports it. Either way the folder's own entries are fixed,
        // while folders below it stay writable.
        if (geteuid() == 0)
            EXPECT_EQ(Spawn({"chattr", "+i", m_folder}), 0);
        else
            fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::remove);
    }
    // Undoes what the constructor did, by the same branch, so that later steps can change the
    // folder again.
    ~ReadOnlyFolder()
    {
        if (geteuid() == 0)
            (void)Spawn({"chattr", "-i", m_folder});
        else
            fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add);
    }

private:
    std::string m_folder;
};
} // namespace

// Runs a chain of edits on one project, each starting from the result of the one before, and
// checks the disk after each step. At the end the saved files are parsed to show that the stored
// paths match too.
TEST(MatchSetEditing, RenameMoveAndDeleteKeepTheFilesInStep)
{
    EditedProject e;
    // Renaming the root with a fusion renames its folder, file and fusion files.
    ASSERT_TRUE(e.a->Rename(NStr("X")));
    EXPECT_EQ(Str(e.a->GetName()), "X");
    for (const char* gone : {"A", "X/A.mda", "X/A.galv", "X/A.gda"})
        EXPECT_FALSE(fs::exists(e.M(gone))) << gone;
    for (const char* there : {"X/X.mda", "X/X.galv", "X/X.gda", "X/S/s1.gda", "X/a1.gda"})
        EXPECT_TRUE(fs::exists(e.M(there))) << there;
    // s1 lies one level deeper than the renamed folder, so this shows that the new path reaches
    // leaves of sub match sets and not just direct children.
    EXPECT_EQ(Str(e.s1->GetDataID().GetPath().GetString()), e.M("X/S/s1.gda"));
    EXPECT_EQ(Str(e.fusion->GetImageID().GetPath().GetString()), e.M("X/X.galv"));
    EXPECT_EQ(Str(e.fusion->GetDataID().GetPath().GetString()), e.M("X/X.gda"));
    // An MS-Run of B into X; the sub match set T of C into X.
    int last = Tree<NPopulation>::kLast;
    // MoveTo takes the position from a variable, which is set to kLast again before each move, so
    // every move asks for the last place whatever the previous call left in it.
    ASSERT_TRUE(e.b2->MoveTo(e.a, last));
    EXPECT_FALSE(fs::exists(e.M("B/b2.gda")));
    EXPECT_TRUE(fs::exists(e.M("X/b2.gda")));
    EXPECT_EQ(Str(e.b2->GetDataID().GetPath().GetString()), e.M("X/b2.gda"));
    last = Tree<NPopulation>::kLast;
    ASSERT_TRUE(e.t->MoveTo(e.a, last));
    EXPECT_FALSE(fs::exists(e.M("C/T")));
    EXPECT_TRUE(fs::exists(e.M("X/T/t1.gda")));
    EXPECT_EQ(Str(e.t1->GetDataID().GetPath().GetString()), e.M("X/T/t1.gda"));
    // The whole match set B into X: its folder goes along, its own file goes, its classes join.
    last = Tree<NPopulation>::kLast;
    ASSERT_TRUE(e.b->MoveTo(e.a, last));
    EXPECT_FALSE(fs::exists(e.M("B")));
    EXPECT_TRUE(fs::exists(e.M("X/B/b1.gda")));
    EXPECT_FALSE(fs::exists(e.M("X/B/B.mda")));
    // B is no longer a root once it lies inside X, so the container drops from three roots to two,
    // X and C.
    EXPECT_EQ(e.p.project->GetContainer().IndexOf(e.b), -1);
    EXPECT_EQ(e.p.project->GetContainer().GetCount(), 2);
    NClassRoot& classes = e.a->GetRootData()->GetClassRoot();
    ASSERT_EQ(classes.GetChildCount(), 1);
    EXPECT_EQ(Str(classes.GetChild(0)->GetName()), "CB");
    // Deleting the sub match set S removes its folder; deleting an MS-Run keeps its file.
    e.sub->Delete();
    EXPECT_FALSE(fs::exists(e.M("X/S")));
    // The file of c1 stays although no match set names it any more, which is why "/C/c1.gda" is
    // still expected in the final list.
    e.c1->Delete();
    EXPECT_TRUE(fs::exists(e.M("C/c1.gda")));
    // The moves and deletes changed both trees, so both roots are saved before the script reads
    // their files. B needs no save, since it is now stored inside X.
    ASSERT_TRUE(e.a->Save());
    ASSERT_TRUE(e.c->Save());

    // Positions in these paths count from 1: the children are a1, a2, b2, T, B, so [3] is b2, [4]
    // is T and [5] is B. The fusion has an element of its own and does not shift them. C has no
    // Match_Set left, because T moved away and c1 was deleted.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "m = sys.argv[1]\n"
        "x = E.parse(m + '/X/X.mda').getroot()\n"
        "assert x.get('Name') == 'X', x.get('Name')\n"
        "names = [e.get('Name') for e in x.findall('Match_Set')]\n"
        "assert names == ['a1', 'a2', 'b2', 'T', 'B'], names\n"
        "assert x.find('Match_Set[4]/Match_Set/Gel/Path').text == m + '/X/T/t1.gda'\n"
        "assert x.find('Match_Set[3]/Gel/Path').text == m + '/X/b2.gda'\n"
        "assert [e.get('Name') for e in x.findall('Match_Set[5]/Match_Set')] == ['b1']\n"
        "assert x.find('Fusion/Gel/Path').text == m + '/X/X.gda'\n"
        "assert x.find('Fusion/Gel/Image/Path').text == m + '/X/X.galv'\n"
        "assert x.find('Classes/Class/Class').get('Name') == 'CB'\n"
        "assert x.find('Classes/Class/Class/Gels/Gel/Name').text == 'b1'\n"
        "c = E.parse(m + '/C/C.mda').getroot()\n"
        "assert c.findall('Match_Set') == [], [e.get('Name') for e in c]\n";
    EXPECT_EQ(RunPythonCheck(e.p.temp, script, e.p.MatchSetFolder()), 0)
        << TempFolder::ReadBytes(e.M("X/X.mda"));
    // Every data file lies where its match set says, and nothing else is left.
    std::vector<std::string> data;
    // Cutting off the folder's path leaves names such as "/X/b2.gda". Images are not collected, so
    // X.galv is missing from the expected list although it exists.
    for (const auto& entry : fs::recursive_directory_iterator(e.p.MatchSetFolder()))
        if (entry.path().extension() == ".gda" || entry.path().extension() == ".mda")
            data.push_back(entry.path().string().substr(e.p.MatchSetFolder().size()));
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<std::string>{"/C/C.mda", "/C/c1.gda", "/X/B/b1.gda", "/X/T/t1.gda",
                                              "/X/X.gda", "/X/X.mda", "/X/a1.gda", "/X/a2.gda",
                                              "/X/b2.gda"}));
}

namespace
{
// One obstacle that has to make the rename of A to X fail, with the name that the test case gets.
struct RenameFailure
{
    const char* name;
    const char* taken; // made below the "MatchSet" folder before renaming A to X
    bool folder;
};

class MatchSetRenameFailures : public ::testing::TestWithParam<RenameFailure>
{
};

// Found by GoogleTest through the argument's type, so it must stay in the same namespace as
// RenameFailure. Without it a failing case would be printed as raw bytes.
void PrintTo(const RenameFailure& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

// The obstacle is created before the first listing and so belongs to the state that must survive.
// The rename then has to put back whatever it had already changed, on disk as well as in the
// node's name and the paths of its leaves.
TEST_P(MatchSetRenameFailures, RollEveryFileBackAndKeepTheName)
{
    EditedProject e;
    if (GetParam().folder)
        fs::create_directories(e.M(GetParam().taken));
    else
        TempFolder::WriteBytes(e.M(GetParam().taken), "taken");
    const std::string before = e.Listing();
    EXPECT_FALSE(e.a->Rename(NStr("X")));
    EXPECT_EQ(Str(e.a->GetName()), "A");
    EXPECT_EQ(e.Listing(), before);
    // The path is asked for again after the failure, since a half-finished rename could leave the
    // files right and the node pointing at X.
    NFilePath file;
    e.a->GetFilePath(file);
    EXPECT_EQ(Str(file.GetString()), e.M("A/A.mda"));
    EXPECT_EQ(Str(e.a1->GetDataID().GetPath().GetString()), e.M("A/a1.gda"));
}

// The two files carry the names that A.mda and A.galv would take, and the folder the name that A
// itself would take, so each case stops the rename at a different item. The lambda's names become
// part of the test names, so they must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Taken, MatchSetRenameFailures,
                         ::testing::Values(RenameFailure{"MatchSetFile", "A/X.mda", false},
                                           RenameFailure{"FusionImage", "A/X.galv", false},
                                           RenameFailure{"Folder", "X", true}),
                         [](const ::testing::TestParamInfo<RenameFailure>& info)
                         { return info.param.name; });

TEST(MatchSetEditing, RenameRefusesInvalidAndEqualNames)
{
    EditedProject e;
    const std::string before = e.Listing();
    // The name it already has is refused silently, without a message; a name with a forbidden
    // character gives exactly one.
    EXPECT_FALSE(e.a->Rename(NStr("A")));
    EXPECT_TRUE(e.messages.Messages().empty());
    EXPECT_FALSE(e.a->Rename(NStr("X:Y")));
    ASSERT_EQ(e.messages.Messages().size(), 1u);
    EXPECT_EQ(e.messages.Messages()[0].title, "Rename matchSet");
    EXPECT_NE(e.messages.Messages()[0].text.find("\\/:*?\"<>|"), std::string::npos);
    EXPECT_FALSE(e.a->Rename(NStr("..")));
    // One byte over the limit, while the 250 bytes below are accepted. With the five of ".galv"
    // 250 bytes make 255, the usual longest file name on Linux.
    EXPECT_FALSE(e.a->Rename(NStr(std::string(251, 'x').c_str())));
    EXPECT_EQ(e.messages.Messages().back().text, "A name cannot hold more than 250 bytes.");
    EXPECT_TRUE(e.a->Rename(NStr(std::string(250, 'x').c_str())));
    EXPECT_TRUE(e.a->Rename(NStr("A")));
    // After the long name and back to A every path and every byte has to be as before, so the
    // round trip may leave no trace in A.mda either.
    EXPECT_EQ(e.Listing(), before);
    EXPECT_EQ(Str(e.a->GetName()), "A");
}

// Tries a folder (S) and a single file (a1) against the same locked target. Only C is locked, so A
// could still lose its entries; the listing shows that nothing was taken from it before the move
// failed.
TEST(MatchSetEditing, MoveIntoAReadOnlyFolderChangesNothing)
{
    EditedProject e;
    const std::string before = e.Listing();
    {
        ReadOnlyFolder locked(e.M("C"));
        int last = Tree<NPopulation>::kLast;
        EXPECT_FALSE(e.sub->MoveTo(e.c, last));
        last = Tree<NPopulation>::kLast;
        EXPECT_FALSE(e.a1->MoveTo(e.c, last));
    }
    EXPECT_EQ(e.Listing(), before);
    EXPECT_EQ(e.sub->GetParent(), e.a);
    EXPECT_EQ(e.a1->GetParent(), e.a);
    EXPECT_EQ(Str(e.s1->GetDataID().GetPath().GetString()), e.M("A/S/s1.gda"));
}

TEST(MatchSetEditing, MoveWhoseCopyIsCutShortChangesNothing)
{
    EditedProject e;
    // A data file larger than the limit stops the copy of S half way.
    TempFolder::WriteBytes(e.M("A/S/big.bin"), std::string(64 * 1024, 'x'));
    // Small enough to be copied under the limit, so a copy may already hold a finished file when
    // the large one fails.
    TempFolder::WriteBytes(e.M("A/S/small.bin"), "small");
    const std::string before = e.Listing();
    {
        // 16 KiB is below the 64 KiB of big.bin and far above the other files. The limit ends with
        // the block, so the listings are written without it.
        FileSizeLimit limit(16 * 1024);
        int last = Tree<NPopulation>::kLast;
        EXPECT_FALSE(e.sub->MoveTo(e.c, last));
    }
    EXPECT_EQ(e.Listing(), before);
    EXPECT_EQ(e.sub->GetParent(), e.a);
    EXPECT_FALSE(fs::exists(e.M("C/S")));
}

// Covers both kinds of clash, a folder S and a file a1.gda already in C. The listing holds
// checksums, so overwriting the file or merging the folders would show, not only a missing entry.
TEST(MatchSetEditing, MoveRefusesATargetThatHoldsTheName)
{
    EditedProject e;
    fs::create_directories(e.M("C/S"));
    TempFolder::WriteBytes(e.M("C/S/other.txt"), "someone else's");
    TempFolder::WriteBytes(e.M("C/a1.gda"), "another a1");
    const std::string before = e.Listing();
    int last = Tree<NPopulation>::kLast;
    EXPECT_FALSE(e.sub->MoveTo(e.c, last));
    last = Tree<NPopulation>::kLast;
    EXPECT_FALSE(e.a1->MoveTo(e.c, last));
    EXPECT_EQ(e.Listing(), before);
}

// Deleting a match set normally removes its folder. Here each node's folder resolves to a place
// the node does not own, so the nodes must leave the tree while the disk stays untouched,
// including the link itself.
TEST(MatchSetEditing, DeleteNeverLeavesTheMatchSetFolder)
{
    EditedProject e;
    // S's folder is a link to a folder outside the project.
    const std::string outside = e.p.temp / "outside";
    fs::create_directories(outside);
    TempFolder::WriteBytes(outside + "/keep.txt", "keep");
    fs::remove_all(e.M("A/S"));
    fs::create_directory_symlink(outside, e.M("A/S"));
    // A stored name ".." under T would name C's folder, one under C the "MatchSet" folder.
    NPopulation* up =
        NPopulation::NewNode(e.p.project.get(), NStr(".."), NPopulation::kNode, NStr(""), false);
    (void)e.t->AddChild(up, Tree<NPopulation>::kLast);
    NPopulation* top =
        NPopulation::NewNode(e.p.project.get(), NStr(".."), NPopulation::kNode, NStr(""), false);
    (void)e.c->AddChild(top, Tree<NPopulation>::kLast);
    // Taken over the whole temporary folder rather than the project, because "outside" lies beside
    // the project and find does not reach it through the link.
    const std::string before = Sha256Listing(e.scratch, e.p.temp.Path());
    e.sub->Delete();
    up->Delete();
    top->Delete();
    EXPECT_EQ(Sha256Listing(e.scratch, e.p.temp.Path()), before);
    EXPECT_EQ(e.a->IndexOfChild(e.sub), -1);
    // T and c1 remain: the node named ".." is gone from the tree even though nothing was removed
    // from the disk.
    EXPECT_EQ(e.c->GetChildCount(), 2);
}

TEST(MatchSetEditing, DeletingTheLastMSRunRemovesTheFusion)
{
    EditedProject e;
    e.a1->Delete();
    ASSERT_NE(e.a->GetFusionLeaf(), nullptr);
    // The fusion outlives the loss of one source and just drops it, going from a1 and a2 to a2
    // alone.
    EXPECT_EQ(e.a->GetFusionSources().size(), 1u);
    e.a2->Delete();
    e.sub->Delete();
    EXPECT_EQ(e.a->GetFusionLeaf(), nullptr);
    EXPECT_TRUE(e.a->IsEmpty());
    // The fusion leaf is itself a child, so a count of 0 also shows that it was taken out of the
    // child list.
    EXPECT_EQ(e.a->GetChildCount(), 0);
}

TEST(MatchSetEditing, SeriesQuestionGuardsTheMoveAndClearsTheMatches)
{
    EditedProject e;
    e.b->SetSeries(true);
    e.b1->SetHasMatches(true);
    // Queues the second button, "No", for the next question. It serves one question only: the same
    // move further down is not refused.
    e.messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    int last = Tree<NPopulation>::kLast;
    EXPECT_FALSE(e.a1->MoveTo(e.b, last));
    ASSERT_EQ(e.messages.Messages().size(), 1u);
    const auto& m = e.messages.Messages()[0];
    EXPECT_EQ(m.title, "Modify MatchSet");
    EXPECT_EQ(m.text, "Are you sure you want to modify series ?");
    EXPECT_EQ(m.detail, "All matches of 'B' will be deleted.");
    EXPECT_EQ(m.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(e.a1->GetParent(), e.a);
    EXPECT_TRUE(e.b1->HasMatches());
    last = Tree<NPopulation>::kLast;
    EXPECT_TRUE(e.a1->MoveTo(e.b, last));
    EXPECT_EQ(e.a1->GetParent(), e.b);
    EXPECT_FALSE(e.b1->HasMatches());
    EXPECT_TRUE(fs::exists(e.M("B/a1.gda")));
    // The guard: a refusal empties the message and keeps the matches; an allowed change that
    // alters the series clears them when the guard ends.
    e.b1->SetHasMatches(true);
    // The guard reacts to a change of the series, so the modified flag is cleared first; a flag
    // left over from the move would count as a change.
    e.b->ClearModifiedDeep();
    {
        SeriesManager guard(e.b);
        NString message(NStr("kept?"));
        e.messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
        EXPECT_FALSE(guard.CanModify(&message));
        EXPECT_EQ(Str(message), "");
        // The series does change here, but without permission, so the end of the guard must leave
        // the matches alone.
        e.b->SetModified(true);
    }
    EXPECT_TRUE(e.b1->HasMatches());
    e.b->ClearModifiedDeep();
    {
        SeriesManager guard(e.b);
        // Permission without a change: nothing was altered, so the matches stay. Null is accepted
        // when the caller wants no message.
        EXPECT_TRUE(guard.CanModify(nullptr));
    }
    EXPECT_TRUE(e.b1->HasMatches());
    {
        SeriesManager guard(e.b);
        EXPECT_TRUE(guard.CanModify(nullptr));
        // Permission and a change together are what clears the matches, and only at the closing
        // brace, where the guard is destroyed.
        e.b->SetModified(true);
    }
    EXPECT_FALSE(e.b1->HasMatches());
}

TEST(MatchSetEditing, ChooseReferenceOffersTheChildrenWithoutTheFusion)
{
    EditedProject e;
    // The fusion leaf stands first.
    e.a->SetReference(e.fusion);
    // Setting a reference moves that child to the front, giving fusion, S, a1, a2. Dialog rows and
    // child indexes now differ by one.
    ASSERT_EQ(e.a->GetChild(0), e.fusion);
    {
        ChoosingPresenter choose(2);
        EXPECT_TRUE(NPopulation::ChooseReference(e.a));
        EXPECT_EQ(choose.shown.title, "Choose Reference for matchSet 'A'.");
        EXPECT_EQ(choose.shown.texts, (std::vector<std::string>{"S", "a1", "a2"}));
        EXPECT_EQ(choose.shown.selected, 0);
        // Row 2 of the dialog is a2, but child 2 is a1. A row used directly as a child index would
        // pick the wrong one.
        EXPECT_EQ(e.a->GetChild(0), e.a2);
    }
    {
        // An opener's title goes on the dialog, the question into its text.
        ChoosingPresenter choose(0);
        EXPECT_TRUE(NPopulation::EnsureReferences(e.a, true, "Open MatchSet"));
        EXPECT_EQ(choose.shown.title, "Open MatchSet");
        EXPECT_EQ(choose.shown.message, "Choose Reference for matchSet 'A'.");
        // The previous choice put a2 first, and the dialog follows the order of the children.
        EXPECT_EQ(choose.shown.texts, (std::vector<std::string>{"a2", "S", "a1"}));
    }
    {
        ChoosingPresenter cancel(-1);
        EXPECT_FALSE(NPopulation::ChooseReference(e.a));
        EXPECT_EQ(e.a->GetChild(0), e.a2);
        // Only the nodes without a reference, or all when always asked.
        EXPECT_TRUE(NPopulation::EnsureReferences(e.c, false));
        EXPECT_EQ(cancel.runs, 1);
        EXPECT_FALSE(NPopulation::EnsureReferences(e.c, true));
        // Two more dialogs than before, in line with the two match sets in this tree, C and T.
        // Cancelling the first does not keep the second from being asked.
        EXPECT_EQ(cancel.runs, 3);
    }
}

TEST(MatchSetEditing, ChooseDetectionType)
{
    EditedProject e;
    NPopulation* empty = e.p.AddRoot("E");
    // A fusion alone does not make a match set count as filled, so the call must warn and fail
    // without showing the dialog.
    AddFusion(e.p, empty, {});
    {
        ChoosingPresenter choose(0);
        EXPECT_FALSE(NPopulation::ChooseDetectionType(empty, true));
        EXPECT_EQ(choose.runs, 0);
        ASSERT_EQ(e.messages.Messages().size(), 1u);
        EXPECT_EQ(e.messages.Messages()[0].title, "Detection");
        EXPECT_EQ(e.messages.Messages()[0].text,
                  "Detection type can not be initialize on empty MatchSet");
        EXPECT_EQ(e.messages.Messages()[0].kind, NMessageKind::Warning);
    }
    e.a->GetRootData()->detectionType = 4096;
    e.a->ClearModifiedDeep();
    {
        ChoosingPresenter choose(1);
        // Asked for the sub match set S, yet the type is read from and stored in the data of its
        // root A. The false leaves out the "MS-Run by MS-Run Detection" entry.
        EXPECT_TRUE(NPopulation::ChooseDetectionType(e.sub, false));
        EXPECT_EQ(choose.shown.title, "Detection");
        EXPECT_EQ(choose.shown.message, "Which detection algorithm do you want to use?");
        EXPECT_EQ(choose.shown.texts,
                  (std::vector<std::string>{"Flat MS-Runs Pairvection", "Hierarchical Pairvection",
                                            "Hierarchical Pairvection Using Fusion"}));
        EXPECT_EQ(choose.shown.selected, 2);
        EXPECT_EQ(e.a->GetRootData()->detectionType, NPopulation::kHierarchical);
        EXPECT_TRUE(e.a->GetOwnModified());
    }
    {
        ChoosingPresenter cancel(-1);
        // Cancelling is no failure here: the call returns true and the stored type stays.
        EXPECT_TRUE(NPopulation::ChooseDetectionType(e.a, true));
        EXPECT_EQ(cancel.shown.texts.front(), "MS-Run by MS-Run Detection");
        // The true adds an entry in front, so "Hierarchical Pairvection", chosen as row 1 above,
        // is now row 2.
        EXPECT_EQ(cancel.shown.selected, 2);
        EXPECT_EQ(e.a->GetRootData()->detectionType, NPopulation::kHierarchical);
    }
}

namespace
{
/// Two analysis sheets, the second closing only when allowed.
class FakeSheets : public SheetCloser
{
public:
    FakeSheets() : m_previous(Install(this)) {}
    ~FakeSheets() override { (void)Install(m_previous); }
    Sheet* GetSheetOf(GelPane&) override { return nullptr; }
    void GetAnalysisSheets(std::vector<AnalysisSetSheet*>& out) override { out = sheets; }
    bool CloseSheet(Sheet&) override { return false; }
    // Records the attempt before deciding, so closed also holds a sheet that refused to close.
    bool CloseAnalysisSheet(AnalysisSetSheet& sheet) override
    {
        closed.push_back(&sheet);
        return &sheet != sheets[1] || secondCloses;
    }

    // Made-up addresses that serve as identities only. They are compared and stored but must never
    // be dereferenced. The third is not registered with a class below, so the count of closed
    // sheets would reveal it being closed too.
    std::vector<AnalysisSetSheet*> sheets{reinterpret_cast<AnalysisSetSheet*>(0x100),
                                          reinterpret_cast<AnalysisSetSheet*>(0x200),
                                          reinterpret_cast<AnalysisSetSheet*>(0x300)};
    std::vector<AnalysisSetSheet*> closed;
    bool secondCloses = false;

private:
    SheetCloser* m_previous;
};
} // namespace

// Follows one guard through its outcomes: no sheet open, no question allowed, the user says no, a
// sheet refuses, and all sheets close.
TEST(MatchSetEditing, ClassGuardClosesTheSheetsThatShowTheClass)
{
    EditedProject e;
    NClass* cls = e.b->GetRootData()->GetClassRoot().GetChild(0);
    NClass* child = cls->CreateChild(NStr("K"), NStr(""), Tree<NClass>::kLast, false);
    NString message;
    EXPECT_TRUE(NClass::CanModify(child, NStr("Rename"), message, true));
    FakeSheets sheets;
    EXPECT_TRUE(NClass::CanModify(child, NStr("Rename"), message, true));
    cls->RegisterSheet(sheets.sheets[0]);
    // One sheet shows the parent class and one the child, and the message counts 2 for 'K': a
    // sheet open on the parent blocks the child as well.
    child->RegisterSheet(sheets.sheets[1]);
    // With false the guard may not ask, so it fails at once and explains itself through message.
    EXPECT_FALSE(NClass::CanModify(child, NStr("Rename"), message, false));
    EXPECT_EQ(Str(message), "The class 'K' can not be modified because it is open in 2 sheets.\n");
    EXPECT_TRUE(e.messages.Messages().empty());
    e.messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(NClass::CanModify(child, NStr("Rename"), message, true));
    EXPECT_TRUE(sheets.closed.empty());
    // After a "No" the text is emptied, as the user has already seen the reason in the dialog.
    EXPECT_EQ(Str(message), "");
    ASSERT_EQ(e.messages.Messages().size(), 1u);
    EXPECT_EQ(e.messages.Messages()[0].title, "Rename");
    EXPECT_EQ(e.messages.Messages()[0].text,
              "Do you want to close sheets containing the class 'K' ?");
    EXPECT_EQ(e.messages.Messages()[0].detail,
              "The class 'K' can not be modified because it is open in 2 sheets.\n");
    // No answer is queued now, so the guard goes on to close. The second sheet refuses, which
    // fails the call after both were tried.
    EXPECT_FALSE(NClass::CanModify(child, NStr("Rename"), message, true));
    EXPECT_EQ(sheets.closed.size(), 2u);
    sheets.secondCloses = true;
    EXPECT_TRUE(NClass::CanModify(child, NStr("Rename"), message, true));
}

TEST(MatchSetEditing, CreateMatchSetWritesItsFolderAndFile)
{
    EditedProject e;
    NPopulationContainer& container = e.p.project->GetContainer();
    NPopulation* d =
        container.CreateMatchSet(NStr("D"), NPopulation::kDige, true, NStr("dige"), true, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDige());
    EXPECT_TRUE(d->IsSeries());
    // Position 1 puts D between A and B.
    EXPECT_EQ(container.IndexOf(d), 1);
    EXPECT_TRUE(fs::exists(e.M("D/D.mda")));
    EXPECT_FALSE(d->IsModified());
    NPopulation* f =
        container.CreateMatchSet(NStr("F"), NPopulation::kNode, false, NStr(""), false, -1);
    // -1 means the first place. The flag before it is false, so nothing is written and F stays
    // modified, whereas D was written at once and is unmodified.
    EXPECT_EQ(container.IndexOf(f), 0);
    EXPECT_FALSE(fs::exists(e.M("F")));
    EXPECT_TRUE(f->IsModified());
    // A leaf cannot be a root, so no match set is made.
    EXPECT_EQ(container.CreateMatchSet(NStr("G"), NPopulation::kLeaf, false, NStr(""), false,
                                       Tree<NPopulation>::kLast),
              nullptr);
}

// A position names the root that held that index before the move, and the moved root lands in
// front of it. From ABC, moving A to 2 gives BAC, because C held 2; it does not give A the final
// index 2.
TEST(MatchSetEditing, ContainerMovePutsRootsBeforeTheRootThatHeldTheIndex)
{
    struct Case
    {
        const char* name;
        int moved;    // index of the root moved
        int position; // Move's position, or the index of the root to follow for MoveAfter
        bool after;
        const char* order;
    };
    const int last = Tree<NPopulation>::kLast;
    const Case cases[] = {
        {"First", 2, -1, false, "CAB"},
        {"Last", 0, last, false, "BCA"},
        {"BeforeALaterRoot", 0, 2, false, "BAC"},
        {"BeforeAnEarlierRoot", 2, 1, false, "ACB"},
        {"OwnPlace", 1, 1, false, "ABC"},
        {"AfterALaterRoot", 0, 1, true, "BAC"},
        {"AfterAnEarlierRoot", 2, 0, true, "ACB"},
        {"AfterTheLast", 0, 2, true, "BCA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh project for each case, so each starts from the order ABC.
        EditedProject e;
        NPopulationContainer& container = e.p.project->GetContainer();
        // Building the project may set the flag, so it is cleared to make the check below depend
        // on the move alone. This includes "OwnPlace", where the order stays the same.
        e.p.project->SetModified(false);
        NPopulation* moved = container.GetAt(c.moved);
        // The position is looked up as an index only for MoveAfter; -1 and kLast mean something to
        // Move but are not indexes.
        ASSERT_TRUE(c.after ? container.MoveAfter(moved, container.GetAt(c.position))
                            : container.Move(moved, c.position));
        std::string order;
        for (int i = 0; i < container.GetCount(); ++i)
            order += Str(container.GetAt(i)->GetName());
        EXPECT_EQ(order, c.order);
        EXPECT_TRUE(e.p.project->IsModified());
    }
    // After a sub match set: first place. Next to a root: after it.
    EditedProject e;
    NPopulationContainer& container = e.p.project->GetContainer();
    ASSERT_TRUE(container.MoveAfter(e.c, e.sub));
    // S is no root and so has no place in the container, which gives C, A, B. Moving C next to B
    // then restores A, B, C.
    EXPECT_EQ(container.IndexOf(e.c), 0);
    ASSERT_TRUE(e.c->MoveNextTo(e.b));
    EXPECT_EQ(container.IndexOf(e.c), 2);
}

TEST(MatchSetEditing, ContainerMoveMakesASubMatchSetARoot)
{
    EditedProject e;
    NPopulationContainer& container = e.p.project->GetContainer();
    e.p.project->SetModified(false);
    ASSERT_TRUE(container.Move(e.t, 1));
    ASSERT_EQ(container.GetCount(), 4);
    EXPECT_EQ(container.GetAt(1), e.t);
    EXPECT_EQ(e.t->GetParent(), nullptr);
    // As a root T needs root data of its own, which a sub match set shares with its root.
    EXPECT_NE(e.t->GetRootData(), nullptr);
    EXPECT_EQ(e.c->GetChildCount(), 1);
    EXPECT_TRUE(e.p.project->IsModified());
    // Its folder and files moved into "MatchSet"; its leaves follow them.
    EXPECT_FALSE(fs::exists(e.M("C/T")));
    EXPECT_TRUE(fs::exists(e.M("T/t1.gda")));
    EXPECT_EQ(Str(e.t1->GetDataID().GetPath().GetString()), e.M("T/t1.gda"));
    EXPECT_TRUE(fs::exists(e.M("T/T.mda")));
    // Both files must be up to date without a Save: the old root no longer mentions t1, and the
    // new file does. Otherwise t1 would be stored twice or lost.
    const std::string old = TempFolder::ReadBytes(e.M("C/C.mda"));
    EXPECT_EQ(old.find("t1.gda"), std::string::npos);
    EXPECT_NE(old.find("c1.gda"), std::string::npos);
    EXPECT_NE(TempFolder::ReadBytes(e.M("T/T.mda")).find("t1.gda"), std::string::npos);
    // A match set of another project, or a leaf, is refused.
    ProjectInFolder other;
    NPopulation* foreign = other.AddRoot("X");
    EXPECT_FALSE(container.Move(foreign, 0));
    EXPECT_FALSE(container.Move(e.c1, 0));
}

TEST(MatchSetEditing, ContainerMoveOfASubMatchSetWhoseFolderCannotMoveChangesNothing)
{
    EditedProject e;
    const std::string before = e.Listing();
    NPopulationContainer& container = e.p.project->GetContainer();
    {
        // Locks "MatchSet" itself, where T's folder would have to go. C below it stays writable,
        // so the move could still start there, and the listing shows that it left nothing changed.
        ReadOnlyFolder locked(e.p.MatchSetFolder());
        EXPECT_FALSE(container.Move(e.t, Tree<NPopulation>::kLast));
    }
    EXPECT_EQ(e.Listing(), before);
    EXPECT_EQ(container.GetCount(), 3);
    EXPECT_EQ(e.t->GetParent(), e.c);
    EXPECT_EQ(Str(e.t1->GetDataID().GetPath().GetString()), e.M("C/T/t1.gda"));
}
