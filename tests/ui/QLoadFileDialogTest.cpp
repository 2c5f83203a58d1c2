/*
 * Exercises QLoadFileDialog and QSetFolderDialog with scripted answers in place of real dialogs. A
 * test sets the answer, runs the dialog, then compares the recorded request, the paths kept and
 * the folders remembered per file type. The two dialogs are linked: a folder dialog without a
 * start folder opens where the last file dialog ended.
 */
#include "ui/QLoadFileDialog.h"

#include "ScriptedFileDialogs.h"
#include "ui/QSetFolderDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Folders = NFileType::DefaultFolderManager;

constexpr NFileType::Type kWorkspace = 17;
constexpr NFileType::Type kMzXml = 37;

NDynamicArray<NFileType::Type> Types(std::initializer_list<NFileType::Type> list)
{
    NDynamicArray<NFileType::Type> types;
    for (const NFileType::Type type : list)
        (void)types.Add(type);
    return types;
}

std::vector<std::string> Texts(const NFilePathArray& paths)
{
    std::vector<std::string> texts;
    for (const NFilePath* path : paths)
        texts.push_back(Std(path->GetString()));
    return texts;
}

// googletest builds a new fixture for each test, but the cases looped over inside one test share
// it, so such loops must reset whatever an earlier case changed.
class QLoadFileDialogTest : public ::testing::Test
{
protected:
    static std::string FolderOf(NFileType::Type type) { return RememberedFolders::FolderOf(type); }

    RememberedFolders m_folders{{kWorkspace, kMzXml}};
    ScriptedFileDialogs m_dialog;
};

TEST_F(QLoadFileDialogTest, StartsInFirstTypesFolderAndRemembersTheChosenOne)
{
    struct Case
    {
        const char* name;
        bool ownEntry; // type 17 has a folder of its own before the run
        const char* start;
        const char* workspaceFolder; // afterwards
        const char* generalFolder;   // afterwards
    };
    // With an entry of its own, type 17 starts in /home/u/ws, and the choice changes that entry
    // alone. Without one, the general folder supplies the start and takes the new value; type 17
    // then also answers /work, although it still has no entry.
    const Case cases[] = {
        {"OwnEntry", true, "/home/u/ws", "/work", "/home/u/Documents"},
        {"NoEntryGoesToGeneralDefault", false, "/home/u/Documents", "/work", "/work"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_folders.Reset();
        // Requests pile up over runs, and the checks below expect exactly one, at index 0.
        m_dialog.asked.clear();
        if (c.ownEntry)
            Folders::Get().SetFolder(kWorkspace, Path("/home/u/ws"));
        m_dialog.answerPaths = {"/work/w.mws"};

        QLoadFileDialog dialog(NStr("Open Workspace"), nullptr,
                               Types({kWorkspace, NFileType::kAllFiles}), 1);
        ASSERT_TRUE(dialog.Run());
        // ASSERT leaves the test on failure, so asked[0] is not read from an empty list.
        ASSERT_EQ(m_dialog.asked.size(), 1u);
        EXPECT_EQ(m_dialog.asked[0].title, "Open Workspace");
        EXPECT_EQ(m_dialog.asked[0].folder, c.start);
        EXPECT_EQ(m_dialog.asked[0].types,
                  (std::vector<NFileType::Type>{kWorkspace, NFileType::kAllFiles}));
        EXPECT_EQ(m_dialog.asked[0].typeIndex, 0);
        EXPECT_EQ(m_dialog.asked[0].maximumCount, 1);
        EXPECT_EQ(Texts(dialog.GetPaths()), (std::vector<std::string>{"/work/w.mws"}));
        EXPECT_EQ(FolderOf(kWorkspace), c.workspaceFolder);
        EXPECT_EQ(FolderOf(NFileType::kAllFiles), c.generalFolder);
        // Running the dialog must not create an entry for a type that had none.
        EXPECT_EQ(Folders::Get().HasFolder(kWorkspace), c.ownEntry);
        EXPECT_EQ(Std(QFileDialog::GetCurrentFolderPath().GetString()), "/work");
    }
}

TEST_F(QLoadFileDialogTest, KeepsAtMostTheMaximumInDialogOrderThenSortsNaturally)
{
    // With a limit of 3, the first three in this order are kept (run10, run2, run1) and then
    // sorted by number value, which puts run10 last. Sorting before cutting would have kept run3
    // instead of run10.
    m_dialog.answerPaths = {"/d/run10.mzXML", "/d/run2.mzXML", "/d/run1.mzXML", "/d/run3.mzXML",
                            "/d/run4.mzXML"};
    QLoadFileDialog dialog(NStr("Import"), nullptr, kMzXml, 3);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(m_dialog.asked[0].maximumCount, 3);
    EXPECT_EQ(Texts(dialog.GetPaths()),
              (std::vector<std::string>{"/d/run1.mzXML", "/d/run2.mzXML", "/d/run10.mzXML"}));

    // With a limit of 1, the first path answered wins, not the first in sorted order.
    QLoadFileDialog single(NStr("Import"), nullptr, kMzXml, 1);
    ASSERT_TRUE(single.Run());
    EXPECT_EQ(Texts(single.GetPaths()), (std::vector<std::string>{"/d/run10.mzXML"}));
}

TEST_F(QLoadFileDialogTest, CancelOrNoFileLeavesFoldersAndAnEmptyList)
{
    // Gives the type its own entry, so the successful run below changes that entry to /work and
    // leaves the general folder as it was.
    Folders::Get().SetFolder(kWorkspace, Path("/home/u/ws"));
    m_dialog.answerPaths = {"/work/a.mws"};
    QLoadFileDialog dialog(NStr("Open"), nullptr, kWorkspace, 1);
    // A successful first run leaves one path in the dialog, so the empty lists checked below show
    // that a failed run clears the earlier result.
    ASSERT_TRUE(dialog.Run());

    struct Case
    {
        const char* name;
        bool cancel;
        std::vector<std::string> paths;
    };
    // The cancelled case still offers a path, to show that cancelling outweighs it. OK without any
    // file counts as a failure too.
    const Case cases[] = {{"Cancel", true, {"/elsewhere/b.mws"}}, {"OkWithNone", false, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_dialog.cancel = c.cancel;
        m_dialog.answerPaths = c.paths;
        EXPECT_FALSE(dialog.Run()) << "a load dialog may run again";
        EXPECT_EQ(dialog.GetPaths().GetCount(), 0);
        EXPECT_EQ(FolderOf(kWorkspace), "/work");
        EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/home/u/Documents");
    }
}

TEST_F(QLoadFileDialogTest, ChosenEntryAndRunInFolder)
{
    m_dialog.answerPaths = {"/x/a.txt"};
    // The user switches from entry 1 to entry 2, which is kAllFiles. The folder of the chosen file
    // is therefore remembered under that type, as the last check shows.
    m_dialog.answerIndex = 2;
    QLoadFileDialog dialog(NStr("Open"), nullptr, Types({kMzXml, 38, NFileType::kAllFiles}), 1);
    dialog.SetChosenTypeIndex(1);
    ASSERT_TRUE(dialog.RunInFolder(Path("/given")));
    EXPECT_EQ(m_dialog.asked[0].folder, "/given");
    EXPECT_EQ(m_dialog.asked[0].typeIndex, 1);
    EXPECT_EQ(dialog.GetChosenTypeIndex(), 2);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/x");
}

/// A folder dialog that records what it was asked and answers answer (none: cancelled).
struct FolderPeek : QSetFolderDialog::Presenter
{
    FolderPeek() : previous(QSetFolderDialog::Install(this)) {}
    ~FolderPeek() override { (void)QSetFolderDialog::Install(previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& out) override
    {
        // The request is copied into strings here, so the test can inspect it after the dialog has
        // returned.
        folder = Std(request.folder.GetString());
        title = Std(request.title);
        prompt = Std(request.prompt);
        newFolder = request.newFolder;
        // Append adds to what is there, so the path is emptied first; an earlier folder would
        // otherwise become part of the answer.
        out = NFilePath();
        out.Append(answer.c_str());
        return !answer.empty();
    }
    QSetFolderDialog::Presenter* previous;
    std::string answer;
    std::string folder;
    std::string title;
    std::string prompt;
    bool newFolder = false;
};

TEST_F(QLoadFileDialogTest, FolderDialogWithoutStartOpensWhereTheLastDialogEnded)
{
    m_dialog.answerPaths = {"/last/run.mzXML"};
    QLoadFileDialog dialog(NStr("Open"), nullptr, kMzXml, 1);
    ASSERT_TRUE(dialog.Run());
    // Its answer stays empty, so both runs below count as cancelled; the start folder is recorded
    // all the same.
    FolderPeek peek;
    QSetFolderDialog search(NStr("Search"), NStr("Look in:"), NFilePath(), nullptr);
    EXPECT_FALSE(search.Run());
    EXPECT_EQ(peek.folder, "/last");

    // The second way to run the dialog, with the request passed to Run instead of the constructor,
    // must choose the same start folder.
    QSetFolderDialog runForm;
    EXPECT_FALSE(runForm.Run(NStr("Export"), NStr("Into:"), NFilePath(), false, nullptr));
    EXPECT_EQ(peek.folder, "/last");
}

TEST_F(QLoadFileDialogTest, FolderDialogRunFormPassesItsRequestAndKeepsTheFolder)
{
    FolderPeek peek;
    peek.answer = "/data/runs";
    NFilePath start;
    start.Append("/data");
    QSetFolderDialog dialog;
    ASSERT_TRUE(dialog.Run(NStr("Export"), NStr("Into:"), start, false, nullptr));
    EXPECT_EQ(Std(dialog.GetFolder().GetString()), "/data/runs");
    EXPECT_EQ(peek.folder, "/data");
    EXPECT_EQ(peek.title, "Export");
    EXPECT_EQ(peek.prompt, "Into:");
    EXPECT_FALSE(peek.newFolder);

    // An empty answer cancels the second run. The dialog must then give up /data/runs from the
    // first run, and the changed newFolder argument must still reach the presenter.
    peek.answer.clear();
    EXPECT_FALSE(dialog.Run(NStr("Export"), NStr("Into:"), start, true, nullptr));
    EXPECT_TRUE(peek.newFolder);
    EXPECT_TRUE(dialog.GetFolder().IsEmpty());
}
} // namespace
