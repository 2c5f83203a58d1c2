#include "ui/QSaveFileDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using Folders = NFileType::DefaultFolderManager;

constexpr NFileType::Type kTiff = 3;
constexpr NFileType::Type kPng = 4;
constexpr NFileType::Type kBmp = 5;

std::string Std(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

NFilePath Path(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

/// Answers each dialog with a scripted choice (none: cancel) and keeps what it was asked.
class ScriptedDialog : public QSaveFileDialog::Presenter
{
public:
    ScriptedDialog() : m_previous(QSaveFileDialog::Install(this)) {}
    ~ScriptedDialog() override { QSaveFileDialog::Install(m_previous); }

    bool RunSaveFileDialog(const QSaveFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        std::vector<NFileType::Type> types(request.types.begin(), request.types.end());
        asked.push_back({Std(request.title), Std(request.defaultName),
                         Std(request.folder.GetString()), types, request.overwritePrompt});
        if (!answerPath)
            return false;
        path = Path(answerPath->c_str());
        typeIndex = answerIndex;
        return true;
    }

    struct Asked
    {
        std::string title;
        std::string defaultName;
        std::string folder;
        std::vector<NFileType::Type> types;
        bool overwritePrompt;
    };
    std::vector<Asked> asked;
    std::optional<std::string> answerPath;
    int answerIndex = 0;

private:
    QSaveFileDialog::Presenter* m_previous;
};

/// The remembered folders of the image types and the general default folder, put back after
/// each test; the types start without folders of their own.
class QSaveFileDialogTest : public ::testing::Test
{
protected:
    QSaveFileDialogTest() : m_general(Folders::Get().GetFolder(NFileType::kAllFiles))
    {
        for (const NFileType::Type type : kTypes)
        {
            if (Folders::Get().HasFolder(type))
                m_saved.push_back({type, Folders::Get().GetFolder(type)});
            Folders::Get().RemoveType(type);
        }
        Folders::Get().SetFolder(NFileType::kAllFiles, Path("/home/u/Documents"));
    }
    ~QSaveFileDialogTest() override
    {
        for (const NFileType::Type type : kTypes)
            Folders::Get().RemoveType(type);
        for (const auto& [type, folder] : m_saved)
            Folders::Get().SetFolder(type, folder);
        Folders::Get().SetFolder(NFileType::kAllFiles, m_general);
    }

    static NDynamicArray<NFileType::Type> ImageTypes()
    {
        NDynamicArray<NFileType::Type> types;
        for (const NFileType::Type type : kTypes)
            (void)types.Add(type);
        return types;
    }

    static std::string FolderOf(NFileType::Type type)
    {
        return Std(Folders::Get().GetFolder(type).GetString());
    }

    static constexpr NFileType::Type kTypes[] = {kPng, kBmp, kTiff};
    ScriptedDialog m_dialog;

private:
    NFilePath m_general;
    std::vector<std::pair<NFileType::Type, NFilePath>> m_saved;
};

TEST_F(QSaveFileDialogTest, InitialPathGivesDefaultNameAndFolderOfFirstType)
{
    QSaveFileDialog dialog(NStr("Export Image"), Path("/data/runs/Sheet.png"), nullptr,
                           ImageTypes(), true);
    EXPECT_FALSE(dialog.Run());
    ASSERT_EQ(m_dialog.asked.size(), 1u);
    const ScriptedDialog::Asked& asked = m_dialog.asked[0];
    EXPECT_EQ(asked.title, "Export Image");
    EXPECT_EQ(asked.defaultName, "Sheet");
    EXPECT_EQ(asked.folder, "/data/runs");
    EXPECT_EQ(asked.types, (std::vector<NFileType::Type>{kPng, kBmp, kTiff}));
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
        Folders::Get().SetFolder(NFileType::kAllFiles, Path("/home/u/Documents"));
        for (const NFileType::Type type : kTypes)
            Folders::Get().RemoveType(type);
        const NFileType::Type chosenType = kTypes[c.index];
        if (c.ownEntry)
            Folders::Get().SetFolder(chosenType, Path("/before"));
        m_dialog.answerPath = "/out/a.img";
        m_dialog.answerIndex = c.index;

        QSaveFileDialog dialog(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
        ASSERT_TRUE(dialog.Run());
        EXPECT_EQ(Std(dialog.GetPath().GetString()), "/out/a.img");
        EXPECT_EQ(dialog.GetChosenType(), c.chosen);
        EXPECT_EQ(FolderOf(c.chosen), c.typeFolder);
        EXPECT_EQ(FolderOf(NFileType::kAllFiles), c.generalFolder);
    }
}

TEST_F(QSaveFileDialogTest, CancelEmptyPathOrNoPresenterIsNoChoice)
{
    QSaveFileDialog cancelled(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(cancelled.Run());
    EXPECT_EQ(cancelled.GetChosenType(), NFileType::kNoType);

    m_dialog.answerPath = "";
    QSaveFileDialog empty(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(empty.Run());
    EXPECT_EQ(empty.GetChosenType(), NFileType::kNoType);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/home/u/Documents");

    m_dialog.answerPath = "/out/a.png";
    QSaveFileDialog::Presenter* const installed = QSaveFileDialog::Install(nullptr);
    QSaveFileDialog headless(NStr("Save"), NFilePath(), nullptr, ImageTypes(), true);
    EXPECT_FALSE(headless.Run());
    QSaveFileDialog::Install(installed);
    EXPECT_EQ(m_dialog.asked.size(), 2u);
}

TEST_F(QSaveFileDialogTest, EmptyTypeListRemembersGeneralDefaultFolder)
{
    m_dialog.answerPath = "/out/a.txt";
    QSaveFileDialog dialog(NStr("Save"), NFilePath(), nullptr, NDynamicArray<NFileType::Type>(),
                           true);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.GetChosenType(), NFileType::kNoType);
    EXPECT_EQ(FolderOf(NFileType::kAllFiles), "/out");
}
} // namespace
