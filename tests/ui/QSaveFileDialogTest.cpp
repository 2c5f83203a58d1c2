#include "ui/QSaveFileDialog.h"

#include "ScriptedFileDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Folders = NFileType::DefaultFolderManager;

constexpr NFileType::Type kTiff = 3;
constexpr NFileType::Type kPng = 4;
constexpr NFileType::Type kBmp = 5;
constexpr NFileType::Type kProject = 18;
constexpr NFileType::Type kRunData = 19;

/// The image and project types start without folders of their own; all is put back afterwards.
class QSaveFileDialogTest : public ::testing::Test
{
protected:
    static NDynamicArray<NFileType::Type> ImageTypes()
    {
        NDynamicArray<NFileType::Type> types;
        for (const NFileType::Type type : kTypes)
            (void)types.Add(type);
        return types;
    }

    static std::string FolderOf(NFileType::Type type) { return RememberedFolders::FolderOf(type); }

    static constexpr NFileType::Type kTypes[] = {kPng, kBmp, kTiff};
    RememberedFolders m_folders{{kPng, kBmp, kTiff, kProject, kRunData}};
    ScriptedFileDialogs m_dialog;
};

TEST_F(QSaveFileDialogTest, InitialPathGivesDefaultNameAndFolderOfFirstType)
{
    QSaveFileDialog dialog(NStr("Export Image"), Path("/data/runs/Sheet.png"), nullptr,
                           ImageTypes(), true);
    EXPECT_FALSE(dialog.Run());
    ASSERT_EQ(m_dialog.asked.size(), 1u);
    const ScriptedFileDialogs::Asked& asked = m_dialog.asked[0];
    EXPECT_EQ(asked.title, "Export Image");
    EXPECT_EQ(asked.defaultName, "Sheet");
    EXPECT_EQ(asked.folder, "/data/runs");
    EXPECT_EQ(asked.types, (std::vector<NFileType::Type>{kPng, kBmp, kTiff}));
    EXPECT_EQ(asked.typeIndex, 0);
    EXPECT_TRUE(asked.overwritePrompt);
    EXPECT_EQ(FolderOf(kPng), "/data/runs") << "kept although the run was cancelled";
    EXPECT_EQ(FolderOf(kBmp), "/home/u/Documents");
}

TEST_F(QSaveFileDialogTest, InitialNameWithoutFolderForgetsFolderOfFirstType)
{
    Folders::Get().SetFolder(kPng, Path("/data/old"));
    QSaveFileDialog dialog(NStr("Export Image"), Path("Sheet"), nullptr, ImageTypes(), false);
    EXPECT_FALSE(dialog.Run());
    ASSERT_EQ(m_dialog.asked.size(), 1u);
    EXPECT_EQ(m_dialog.asked[0].defaultName, "Sheet");
    EXPECT_EQ(m_dialog.asked[0].folder, "/home/u/Documents");
    EXPECT_FALSE(Folders::Get().HasFolder(kPng));
}

TEST_F(QSaveFileDialogTest, EachConstructorGivesNameFolderAndDefaultExtension)
{
    struct Case
    {
        const char* name;
        std::function<QSaveFileDialog()> make;
        const char* defaultName;
        const char* defaultExtension;
        const char* folder;
        std::vector<NFileType::Type> types;
    };
    Folders::Get().SetFolder(kRunData, Path("/runs"));
    const Case cases[] = {
        {"TypeAndName", [] { return QSaveFileDialog(NStr("Save"), NStr("run"), nullptr, kRunData, true); },
         "run", "gda", "/runs", {kRunData}},
        {"TypeAndInitialPath",
         [] { return QSaveFileDialog(NStr("Save"), Path("/p/a.prj"), nullptr, kProject, true); },
         "a", "prj", "/p", {kProject}},
        {"ListAndName",
         [] { return QSaveFileDialog(NStr("Save"), NStr("run"), nullptr, ImageTypes(), true); },
         "run", "", "/home/u/Documents", {kPng, kBmp, kTiff}},
        {"ListAndInitialPath",
         [] { return QSaveFileDialog(NStr("Save"), Path("/p/a.prj"), nullptr, ImageTypes(), true); },
         "a", "", "/p", {kPng, kBmp, kTiff}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_dialog.asked.clear();
        QSaveFileDialog dialog = c.make();
        EXPECT_FALSE(dialog.Run());
        ASSERT_EQ(m_dialog.asked.size(), 1u);
        EXPECT_EQ(m_dialog.asked[0].defaultName, c.defaultName);
        EXPECT_EQ(m_dialog.asked[0].defaultExtension, c.defaultExtension);
        EXPECT_EQ(m_dialog.asked[0].folder, c.folder);
        EXPECT_EQ(m_dialog.asked[0].types, c.types);
    }
    EXPECT_EQ(FolderOf(kProject), "/p");
}

TEST_F(QSaveFileDialogTest, ChosenEntryGivesTypeAndRemembersFolder)
{
    struct Case
    {
        const char* name;
        int index;
        bool ownEntry; // the chosen type has a folder of its own before the run
        NFileType::Type chosen;
        const char* typeFolder;    // the chosen type's folder afterwards
        const char* generalFolder; // the general default folder afterwards
    };
    const Case cases[] = {
        {"OwnEntryRemembersForType", 1, true, kBmp, "/out", "/home/u/Documents"},
        {"NoEntryRemembersAsGeneralDefault", 2, false, kTiff, "/out", "/out"},
        {"FirstEntry", 0, true, kPng, "/out", "/home/u/Documents"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_folders.Reset();
        const NFileType::Type chosenType = kTypes[c.index];
        if (c.ownEntry)
            Folders::Get().SetFolder(chosenType, Path("/before"));
        m_dialog.answerPaths = {"/out/a.img"};
        m_dialog.answerIndex = c.index;

        QSaveFileDialog dialog(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
        ASSERT_TRUE(dialog.Run());
        EXPECT_EQ(Std(dialog.GetPath().GetString()), "/out/a.img");
        EXPECT_EQ(dialog.GetChosenType(), c.chosen);
        EXPECT_EQ(FolderOf(c.chosen), c.typeFolder);
        EXPECT_EQ(FolderOf(NFileType::kAllFiles), c.generalFolder);
        EXPECT_EQ(Std(QFileDialog::GetCurrentFolderPath().GetString()), "/out");
    }
}

TEST_F(QSaveFileDialogTest, CancelEmptyPathOrNoPresenterIsNoChoice)
{
    QSaveFileDialog cancelled(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(cancelled.Run());
    EXPECT_EQ(cancelled.GetChosenType(), NFileType::kNoType);

    m_dialog.answerPaths = {""};
    QSaveFileDialog empty(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(empty.Run());
    EXPECT_EQ(empty.GetChosenType(), NFileType::kNoType);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/home/u/Documents");

    m_dialog.answerPaths = {"/out/a.png"};
    QSaveFileDialog::Presenter* const installed = QSaveFileDialog::Install(nullptr);
    QSaveFileDialog headless(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(headless.Run());
    QSaveFileDialog::Install(installed);
    EXPECT_EQ(m_dialog.asked.size(), 2u);
}

TEST_F(QSaveFileDialogTest, EmptyTypeListRemembersGeneralDefaultFolder)
{
    m_dialog.answerPaths = {"/out/a.txt"};
    QSaveFileDialog dialog(NStr("Save"), NFilePath(), nullptr, NDynamicArray<NFileType::Type>(),
                           true);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.GetChosenType(), NFileType::kNoType);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/out");
}

TEST_F(QSaveFileDialogTest, AskSaveFilePathCopiesTheChosenPathOnlyOnOk)
{
    NFilePath path = Path("/kept.gda");
    EXPECT_FALSE(AskSaveFilePath(nullptr, NStr("Save Data"), NStr("run"), kRunData, path, true));
    EXPECT_EQ(Std(path.GetString()), "/kept.gda");

    m_dialog.answerPaths = {"/data/run2.gda"};
    ASSERT_TRUE(AskSaveFilePath(nullptr, NStr("Save Data"), NStr("run"), kRunData, path, false));
    EXPECT_EQ(Std(path.GetString()), "/data/run2.gda");
    ASSERT_EQ(m_dialog.asked.size(), 2u);
    EXPECT_EQ(m_dialog.asked[1].title, "Save Data");
    EXPECT_EQ(m_dialog.asked[1].defaultExtension, "gda");
    EXPECT_FALSE(m_dialog.asked[1].overwritePrompt);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/data") << "type 19 has no entry of its own";
}
} // namespace
