#include "FullDisk.h"
#include "MessageRecorder.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"

#include <gtest/gtest.h>

#include <string>

// A workspace that a full disk keeps from being written: one box names the file and the
// reason, when saved after a change of the pool and when the program is asked to end, which it
// then refuses.
TEST(WorkspaceNotSavedGuiTest, OneBoxNamesTheFileAndTheFullDisk)
{
    TempFolder home;
    ShellWindow window(home.Path());
    NWorkspace* workspace = GetWorkspace();
    ASSERT_NE(workspace, nullptr);
    const NFilePath& path = workspace->GetFileIdentity().GetPath();
    ASSERT_FALSE(path.IsEmpty());
    const std::string file = path.GetText();
    const std::string before = TempFolder::ReadBytes(file);
    ASSERT_FALSE(before.empty());
    NFilePath folder;
    path.GetFolder(folder);
    FullDisk disk(FullDisk::Kind::WriteHook, folder.GetText());
    TempFolder::WriteBytes(home / "imported.ims", "run");
    workspace->GetImportFileManager().AddFile(
        NFilePath(NFilePath::Empty(), NStr((home / "imported.ims").c_str())), 0, NStr(""));

    MessageRecorder boxes;
    disk.Fill();
    EXPECT_FALSE(window.App().SaveWorkspaceNow());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].text, "The workspace could not be saved to " + file + ".");
    EXPECT_EQ(boxes.Messages()[0].detail, "The disk is full:\n" + file);

    // "Do you really want to exit?" is answered yes; then the one box of the refusal.
    EXPECT_FALSE(window.App().CanQuit());
    ASSERT_EQ(boxes.Messages().size(), 3u);
    EXPECT_EQ(boxes.Messages()[1].kind, NMessageKind::Question);
    EXPECT_EQ(boxes.Messages()[2].text, "The workspace could not be saved to " + file + ".");
    EXPECT_EQ(boxes.Messages()[2].detail,
              "The disk is full:\n" + file + "\n\nSpexia stays open so that nothing is lost.");
    disk.Free();
    EXPECT_EQ(TempFolder::ReadBytes(file), before);
}
