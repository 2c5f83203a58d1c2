#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "WindowShot.h"

#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "importwin/ParsingListDialogNew.h"
#include "prefs/NLCMSPreferences.h"
#include "project/ImportFileManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace std::chrono_literals;

namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NString(text.c_str()));
    return path;
}

} // namespace

TEST(ParsingListDialogNewGuiTest, ImportsASampleRegistersItAndShowsTheRowFinished)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ShownApplication shown;
    // The program's colours, as the application sets them at start: cells and bars use them.
    BuildColourTable();
    TempFolder folder;
    std::filesystem::create_directories(folder / "imported");
    ImportFileManager imports(NFolder(NFilePath::Empty(), NString((folder / "imported").c_str())));
    static std::vector<std::string> opened;
    opened.clear();
    ParsingListDialogNew::SetOpenInImagePool([](const NFilePath& path)
                                             { opened.push_back(path.GetText()); });

    NLCMSPreferences preferences;
    preferences.endImportMessage = false; // no modal box in the test
    ParsingListDialogNew::SetPreferences(&preferences);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    EXPECT_EQ(ParsingListDialogNew::GetInstance(), window);
    window->SetImportFileManager(&imports);
    EXPECT_EQ(window->GetMinSize(), QPoint(100, 150));
    NFilePathArray paths;
    (void)paths.Add(PathOf(kSample));
    ASSERT_TRUE(window->AddFilesAndShow(paths, 49));
    EXPECT_EQ(window->GetTable().GetRows().GetRecordCount(), 1);
    EXPECT_EQ(std::string(window->GetList().GetRow(0).status.GetText()), "Not parsed");

    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(window->DoCommand(start));
    EXPECT_TRUE(ParsingListDialogNew::IsImportRunning());
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    RunLoopFor(200ms);

    const QTableRecord* record = window->GetTable().GetRows().GetRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->GetCell(0)->GetText().GetText()), "A1-0_A1.mzXML");
    EXPECT_EQ(std::string(record->GetCell(1)->GetText().GetText()), "Finish");
    EXPECT_EQ(record->GetCell(2)->GetValue(), 100);
    EXPECT_EQ(record->GetCell(2)->barColor, 19);
    EXPECT_EQ(std::string(record->GetCell(4)->GetText().GetText()), "A1-0_A1.ims");
    const std::string time = record->GetCell(5)->GetText().GetText();
    EXPECT_EQ(time.back(), 's') << time;

    std::vector<FileWithState*> files;
    imports.GetAllFiles(files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::string(files[0]->GetText()), folder / "imported/A1-0_A1.ims");
    EXPECT_EQ(files[0]->GetState(), 8);
    EXPECT_TRUE(std::filesystem::exists(folder / "imported/A1-0_A1.ims"));
    EXPECT_EQ(opened, std::vector<std::string>{folder / "imported/A1-0_A1.ims"});

    EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "import-window.png"));
    window->CloseWindow();
    EXPECT_EQ(window->GetList().GetCount(), 0);
    delete window;
    EXPECT_EQ(ParsingListDialogNew::FindInstance(), nullptr);
    ParsingListDialogNew::SetOpenInImagePool(nullptr);
    ParsingListDialogNew::SetPreferences(nullptr);
    ReleasePalettesAndColours();
}
