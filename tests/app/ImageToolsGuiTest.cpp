/*
 * Runs the mass step commands and two image tools against a real shell window, checking sheet
 * state, preferences, message texts, written files and the pixels of the panes. The fixture builds
 * two runs, shows each in a pane of one sheet and pumps the event loop until both have a display
 * image. Tests then start commands by number through Run, or call a tool directly, and wait with
 * RunLoopUntil wherever the effect arrives later. Pixel comparisons depend on that waiting, since
 * Pixels reads the display image without checking that there is one.
 */
#include "GuiLoop.h"
#include "ScansFiles.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/CommandTests.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "import/ImageTools.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/GelImage.h"
#include "msrun/GelNewMSRunFactory.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/TagParts.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelStackPane.h"
#include "sheets/MassStepWindow.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QSetFolderDialog.h"
#include "ui/QWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The display mass step's window and switch, and an image tool, in the program's shell.
using namespace std::chrono_literals;

namespace
{
constexpr int kEditMassStep = 41056;
constexpr int kActivateMassStep = 41057;
constexpr int kComputeTIC = 40892;

void Shoot(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    // A picture left by an earlier run is removed first, so one found afterwards comes from this
    // call. Only the exit status of the capture is checked, not what the picture shows.
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
}

char* Copy(const std::string& text)
{
    // The extra byte takes the terminating null, which c_str() supplies and memcpy copies along.
    // The array comes from new[] and is not freed here.
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

/// A spectra-file run of 40 scans and a 300 x 60 MS image file, each in a pane of one sheet.
class ImageToolsGuiTest : public ::testing::Test
{
protected:
    ImageToolsGuiTest() : window(home.Path())
    {
        using namespace spectra_test;
        sheets = window.App().GetSheetsManager();
        const std::string spectraPath = home / "spectra.ims";
        (void)WriteSpectraFile(spectraPath, kSmallMasses, kSmallResolutions, 256, 40,
                               [](int i, int n)
                               {
                                   std::vector<std::int32_t> s(std::size_t(n), 1);
                                   // Intensities lie between 100 and 50100 in steps of 5000, and
                                   // the pattern shifts with the scan: k = 1 gives 100 + 5000 * 7
                                   // = 35100 in scan 0 and 40100 in scan 1.
                                   for (int k = 0; k < n; ++k)
                                       s[std::size_t(k)] = 100 + 5000 * ((k * 7 + i) % 11);
                                   return s;
                               });
        CreateGelForNewFile(PathOf(spectraPath), spectra);
        EXPECT_TRUE(spectra->EnsureImage());
        TagParts parts;
        // The loop appends the row numbers, so the text reads "6 1 40 1 2 3" and so on up to 40.
        std::string rows = "6 1 40";
        for (int y = 1; y <= 40; ++y)
            rows += " " + std::to_string(y);
        // The first control character is a literal of its own because a hex escape takes every hex
        // digit that follows: written together with the "8" after it, it would become one
        // different character.
        parts.Set(GelMS::kAxesSlot, Copy(std::string("\x08") + "8 1\x07\x08" + rows + "\x07"));
        EXPECT_TRUE(spectra->ReadAxesText(parts));

        MSImageFile::Writer writer;
        EXPECT_TRUE(
            writer.Open(PathOf(home / "plain.ims"), QPoint(300, 60), 400.0, 0.25, 0.0, 1.0));
        std::vector<std::int32_t> row(300);
        for (int y = 0; y < 60; ++y)
        {
            // Values run from 10 to 209 and differ between neighbouring columns and rows: x = 66,
            // y = 3 gives 10 + 201 % 200 = 11. The one row buffer is refilled for each AddRow.
            for (int x = 0; x < 300; ++x)
                row[std::size_t(x)] = 10 + (x * 3 + y) % 200;
            (void)writer.AddRow(row);
        }
        EXPECT_TRUE(writer.Close());
        CreateGelForNewFile(PathOf(home / "plain.ims"), plain);
        EXPECT_TRUE(plain->EnsureImage());

        sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        spectraPane = sheet->AddPane(*spectra, NStr("A"), 0);
        plainPane = sheet->AddPane(*plain, NStr("A"), 0);
        // The panes get their size and image only while the loop runs, so the constructor returns
        // with both ready to be read. The command context is refreshed on each pass.
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                NCommandManager::Instance().UpdateContext();
                return Settled(spectraPane) && Settled(plainPane);
            }));
    }

    static bool Settled(GelPane* pane)
    {
        // This is the precondition of Pixels. A null pane counts as not settled, so a failed
        // AddPane ends in a failed wait rather than a null dereference. The order matters too, as
        // the later tests dereference the pane.
        return pane != nullptr && pane->GetSize().x > 0 && !pane->IsFrameExtractionPending() &&
               pane->GetDisplayImage() != nullptr;
    }

    static std::vector<std::uint16_t> Pixels(GelPane* pane)
    {
        // The pixels are copied out row by row, so a snapshot stays comparable after the pane has
        // drawn a new image.
        std::vector<std::uint16_t> pixels;
        const GalvImage& image = *pane->GetDisplayImage();
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                pixels.push_back(image[y][x]);
        return pixels;
    }

    bool Run(int number)
    {
        NCommandManager& commands = NCommandManager::Instance();
        // CanRun and Execute work on the context, so it is refreshed first. False can mean an
        // unknown number, a command that cannot run now, or one that ran and answered false.
        commands.UpdateContext();
        NCmd* command = commands.FindCommand(number);
        return command != nullptr && command->CanRun() && command->Execute(commands.GetContext());
    }

    static MassStepWindow* OpenWindow()
    {
        // The cast gives null for windows of other classes, so the first mass step window found is
        // returned, and nullptr means that none is open.
        for (QWindow* window : QWindow::GetAllWindows())
            if (auto* found = static_cast<MassStepWindow*>(
                    window->RuntimeCast(MassStepWindow::s_runtimeInfo)))
                return found;
        return nullptr;
    }

    // Declaration order matters: window is constructed from home.Path(), and answers is in place
    // before the shell starts. Destruction goes the other way, so the shell is gone before the
    // message answers and the folder are.
    TempFolder home;
    FirstButton answers;
    ShellWindow window;
    SheetsManager* sheets = nullptr;
    Ptr<Gel> spectra;
    Ptr<Gel> plain;
    Sheet* sheet = nullptr;
    GelPane* spectraPane = nullptr;
    GelPane* plainPane = nullptr;
};
} // namespace

// Preview bins the spectra-file run's pane on the typed step and leaves the plain run as it
// was; Cancel brings back the step, the flag and both preferences; 0 is refused in a message.
TEST_F(ImageToolsGuiTest, MassStepWindowPreviewsAndCancels)
{
    ASSERT_NE(sheet, nullptr);
    NUserPreferences& preferences = *Sheet::GetUserPreferences();
    // The sheet and the preferences start from the same known state, step 0.05 and switched off,
    // so that the later checks can tell which of them Preview or Cancel has touched.
    ASSERT_TRUE(sheet->SetDisplayMassStep(0.05, false));
    preferences.lcms.displayMassStep = 0.05f;
    preferences.lcms.useDisplayMassStep = false;
    ASSERT_TRUE(RunLoopUntil([&] { return Settled(spectraPane); }));
    const std::vector<std::uint16_t> before = Pixels(spectraPane);
    const std::vector<std::uint16_t> plainBefore = Pixels(plainPane);
    Shoot("mass-step-before.png");

    ASSERT_TRUE(Run(kEditMassStep));
    MassStepWindow* massStep = OpenWindow();
    ASSERT_NE(massStep, nullptr);
    NString title;
    massStep->GetTitle(title);
    EXPECT_STREQ(title.GetText(), "Edit Display Mass Step");
    QEditField* field = massStep->GetEditField(MassStepWindow::kStepId);
    ASSERT_NE(field, nullptr);
    NString shown;
    field->GetText(shown);
    EXPECT_STREQ(shown.GetText(), "0.05");

    field->SetText(NStr("2"));
    massStep->GetPushText(MassStepWindow::kPreviewId)->Click();
    EXPECT_EQ(sheet->GetDisplayMassStep(), 2.0);
    EXPECT_TRUE(sheet->UsesDisplayMassStep());
    EXPECT_TRUE(IsToggleChecked(kActivateMassStep));
    // Settled alone could already hold for the old image, so the wait also asks for changed
    // pixels. It has to come first in the condition, because Pixels needs a display image.
    ASSERT_TRUE(
        RunLoopUntil([&] { return Settled(spectraPane) && Pixels(spectraPane) != before; }));
    EXPECT_EQ(Pixels(plainPane), plainBefore);
    RunLoopFor(300ms);
    Shoot("mass-step-preview.png");
    // Preview changes the sheet only; the stored preference still holds the old step.
    EXPECT_EQ(preferences.lcms.displayMassStep, 0.05f);

    field->SetText(NStr("0"));
    massStep->GetPushText(MassStepWindow::kPreviewId)->Click();
    // A count of one also shows that the valid step 2 raised no message.
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], "Mass step value '0' is not valid.");
    EXPECT_EQ(sheet->GetDisplayMassStep(), 2.0);

    massStep->GetPushText(MassStepWindow::kCancelId)->Click();
    EXPECT_EQ(OpenWindow(), nullptr);
    // The expected value is the float widened to double, because 0.05f is about 0.0500000007 and
    // would not equal the double 0.05 in this exact comparison.
    EXPECT_EQ(sheet->GetDisplayMassStep(), double(0.05f));
    EXPECT_FALSE(sheet->UsesDisplayMassStep());
    EXPECT_FALSE(IsToggleChecked(kActivateMassStep));
    EXPECT_EQ(preferences.lcms.displayMassStep, 0.05f);
    EXPECT_FALSE(preferences.lcms.useDisplayMassStep);
    // Cancel has to restore the picture as well, pixel for pixel, which again takes some turns of
    // the loop.
    ASSERT_TRUE(
        RunLoopUntil([&] { return Settled(spectraPane) && Pixels(spectraPane) == before; }));

    // The switch turns the step on and off again.
    ASSERT_TRUE(Run(kActivateMassStep));
    EXPECT_TRUE(sheet->UsesDisplayMassStep());
    ASSERT_TRUE(Run(kActivateMassStep));
    EXPECT_FALSE(sheet->UsesDisplayMassStep());
}

// The window goes when the sheet it edits is closed.
TEST_F(ImageToolsGuiTest, MassStepWindowClosesWithItsSheet)
{
    ASSERT_TRUE(Run(kEditMassStep));
    ASSERT_NE(OpenWindow(), nullptr);
    RunLoopFor(300ms);
    Shoot("mass-step-window.png");
    ASSERT_TRUE(sheets->CloseAll());
    (void)RunLoopUntil([&] { return OpenWindow() == nullptr; });
    // The result of the wait is dropped because this check reports a window that is still open.
    EXPECT_EQ(OpenWindow(), nullptr);
}

// "Compute TIC" on the selected plain run writes "plain_TIC.ims" beside it and shows it in the
// current sheet, in its first stack.
TEST_F(ImageToolsGuiTest, ComputeTicShowsItsResultInTheCurrentSheet)
{
    NDynamicArray<GelPane*> one;
    (void)one.Add(plainPane);
    // The selection decides which run the command works on; with plainPane alone selected, the
    // spectra run stays out of it.
    sheet->SelectPanes(one, true);
    ASSERT_TRUE(Run(kComputeTIC));
    EXPECT_TRUE(std::filesystem::exists(home / "plain_TIC.ims"));
    NDynamicArray<GelPane*> panes;
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            sheet->GetAllPanes(panes);
            // Two panes come from the fixture, so the third is the result.
            return panes.GetCount() == 3;
        }));
    GelPane* tic = panes[2];
    EXPECT_STREQ(tic->GetGel().GetName().GetText(), "plain_TIC");
    // The edges are inclusive: the 300 columns shrink to the single column 0, while the 60 rows, 0
    // to 59, remain.
    EXPECT_EQ(tic->GetGel().GetImageRect(), QRect(0, 0, 0, 59));
    RunLoopFor(500ms);
    Shoot("compute-tic-result.png");
}

// Without a sheet, a result opens in a new sheet "CombineMSImages Result", in a stack "Result".
TEST_F(ImageToolsGuiTest, ResultWithoutASheetOpensANewOne)
{
    ASSERT_TRUE(sheets->CloseAll());
    (void)RunLoopUntil([&] { return sheets->GetCurrentSheet() == nullptr; });
    ASSERT_EQ(sheets->GetCurrentSheet(), nullptr);
    NDynamicArray<Gel*> runs;
    (void)runs.Add(plain.Get());
    // Closing the sheet removed the panes, but the fixture's Ptr still holds the run, so it can be
    // passed to the tool directly.
    ASSERT_TRUE(ComputeTIC(runs));
    Sheet* result = sheets->GetCurrentSheet();
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->GetBaseName().GetText(), "CombineMSImages Result");
    NDynamicArray<GelStackPane*> stacks;
    result->GetStacks(stacks);
    ASSERT_EQ(stacks.GetCount(), 1);
    EXPECT_STREQ(stacks[0]->GetTitle().GetText(), "Result");
}

namespace
{
/// Answers the folder dialog with a folder.
class FolderChoice : public QSetFolderDialog::Presenter
{
public:
    // Installing in the constructor and putting the previous presenter back in the destructor
    // limits the replacement to this object's scope.
    explicit FolderChoice(std::string folder)
        : m_folder(std::move(folder)), m_previous(QSetFolderDialog::Install(this))
    {
    }
    ~FolderChoice() override { QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request&, NFilePath& folder) override
    {
        folder = spectra_test::PathOf(m_folder);
        return true;
    }

private:
    std::string m_folder;
    QSetFolderDialog::Presenter* m_previous;
};

/// A saved 30 x 4 MS-Run with axes at path.
void SaveRun(const std::string& path)
{
    NImage<std::int32_t> image;
    // A failed ASSERT_TRUE returns from this function only, so the calling test carries on and
    // fails later at its own checks.
    ASSERT_TRUE(image.Allocate(QPoint(30, 4), 0, false));
    // Each pixel is 5 except in column 12, where it is 5 + 300 = 305.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 30; ++x)
            image[y][x] = 5 + (x == 12 ? 300 : 0);
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    // The axis lengths, 30 here and 4 below, match the width and height of the image.
    x->SetRegular(kAxisMz, 30, 400.0, 0.25);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, 4, 10.0, 0.5);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    // The subfolder, such as "F/one", does not exist yet in a fresh home and is made before the
    // file is written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    GelNewMSRunFactory factory(std::move(axes), true);
    ASSERT_TRUE(WriteImageAsNewMSRun(image, spectra_test::PathOf(path), factory, nullptr, nullptr,
                                     kIntensityNotGiven, kIntensityNotGiven));
}
} // namespace

// "Create Image from Subfolders" tells whether it created the image.
TEST_F(ImageToolsGuiTest, ImageFromSubfoldersTellsItsOutcome)
{
    SaveRun(home / "F/one/r.ims");
    FolderChoice folder(home / "F");
    ChoosingFileDialog save({});
    // One path for each of the two runs below: the first saves to P.ims, the second is sent to
    // Q.ims.
    save.savePaths = {home / "P.ims", home / "Q.ims"};
    ASSERT_TRUE(Run(40894));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], "Creation successfully completed!");
    EXPECT_TRUE(std::filesystem::exists(home / "P.ims"));

    // A folder where the concatenation's file should go.
    std::filesystem::create_directories(home / "Q_notNormalised.ims");
    // The command answers true even though the creation is aborted, so the message box is what
    // tells the two outcomes apart.
    ASSERT_TRUE(Run(40894));
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[1], "Creation aborted!");
    EXPECT_FALSE(std::filesystem::exists(home / "Q.ims"));
}
