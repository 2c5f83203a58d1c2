#include "GuiLoop.h"
#include "PoolImport.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "app/Application.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// A new user imports a public sample, brings a table of comments made outside the program onto
// its pane with "Import Annotations" from the menu, and takes them back with one Undo.
namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";
constexpr int kImportAnnotations = 40209;
constexpr int kSelectAllAnnotations = 40086;
constexpr int kUndo = 40257;

/// python3's csv module writes the rows, tab-separated, at path.
bool WriteCsv(const std::string& path, const std::vector<std::vector<std::string>>& rows)
{
    // Builds a Python list of lists, so a row of "Real X" and "Comment" becomes ['Real
    // X','Comment',], and the trailing commas are legal there. Cells go between single quotes
    // unescaped, so they must not contain quotes, backslashes or line breaks.
    std::string literal = "[";
    for (const auto& row : rows)
    {
        literal += "[";
        for (const std::string& cell : row)
            literal += "'" + cell + "',";
        literal += "],";
    }
    literal += "]";
    // The path travels as an argument, not inside the script text, so its characters need no
    // Python quoting; after -c it is sys.argv[1].
    std::string script = "import csv, sys\nwith open(sys.argv[1], 'w', newline='') as out:\n"
                         "    csv.writer(out, delimiter='\\t', lineterminator='\\n').writerows(" +
                         literal + ")\n";
    std::vector<std::string> words = {"/usr/bin/python3", "-c", script, path};
    // These pointers refer to the buffers of the strings in words, which must therefore stay alive
    // and unchanged until the spawn call returns.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno and returning -1, hence the
    // comparison with 0.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    (void)waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
/// The undo dialog answered with the newest edit, as a user picks it past the selections.
class NewestEditChooser : public UndoBatchChooser
{
public:
    NewestEditChooser() { Install(this); }
    // A copy going out of scope would run Install(nullptr) and unregister the chooser while the
    // first object still expects to be asked.
    NewestEditChooser(const NewestEditChooser&) = delete;
    NewestEditChooser& operator=(const NewestEditChooser&) = delete;
    ~NewestEditChooser() override { Install(nullptr); }

    bool Choose(Sheet& sheet, bool undo, int& chosen, int& mask) override
    {
        // Scans the undo stacks of the sheet's lists and keeps the highest batch number among
        // records carrying the edit bit. With edits in batches 4 and 6 and a selection in batch 7,
        // the choice is 6.
        NDynamicArray<NUndoList*> lists;
        CollectUndoLists(&sheet, lists);
        int newest = NUndoList::kNoBatch;
        for (NUndoList* list : lists)
            for (const NAction* record : list->GetUndoStack())
                if ((record->GetKind() & kEdit) != 0)
                    newest = std::max(newest, record->GetBatch());
        // A redo, or stacks without an edit, is declined with chosen and mask left untouched.
        if (!undo || newest == NUndoList::kNoBatch)
            return false;
        chosen = newest;
        mask = kEdit;
        return true;
    }

private:
    static constexpr int kEdit = 16;
};
} // namespace

TEST(AnnotationImportProgramGuiTest, ImportedCommentsShowOnThePaneAndOneUndoTakesThemBack)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    // Declaration order matters: the window is destroyed before the dialog answers and the folder
    // it was started with.
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    SheetsManager* sheets = application.GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    RunLoopFor(300ms);
    ASSERT_NO_FATAL_FAILURE(ImportIntoPool(application, {kSample}));
    (void)RunLoopUntil(
        []
        {
            // The pool sheet may not exist yet while this polls, and the wait's result is dropped
            // because the assertions below report a failure together with the last message box.
            Sheet* shown = GetImagePoolSheet();
            NDynamicArray<GelPane*> panes;
            if (shown != nullptr)
                shown->GetAllPanes(panes);
            return panes.GetCount() == 1;
        });
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    NDynamicArray<GelPane*> pooled;
    pool->GetAllPanes(pooled);
    ASSERT_EQ(pooled.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());
    Gel& run = pooled[0]->GetGel();
    Sheet* sheet = sheets->CreateSheet(NStr("Comments"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* pane = sheet->AddPane(run, NStr("A1"), 0);
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            // Finished frames are installed on each poll, within the same check that waits for the
            // pane to become idle.
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane->IsVisible() && pane->GetState() == GelPaneMS::kIdle;
        },
        60s));
    sheet->SelectAllPanes(true);

    // Three places of the run, in its m/z and retention-time units.
    const QRect image = run.GetImageRect();
    std::vector<std::vector<std::string>> rows = {{"Real X", "Real Y", "Comment"}};
    for (const int step : {1, 2, 3})
    {
        double values[2] = {0.0, 0.0};
        // Steps 1 to 3 fall at a quarter, half and three quarters of the image in integer
        // arithmetic: a side from 0 to 1000 gives 250, 500 and 750.
        run.PixelToValue(QPoint(image.left + (image.right - image.left) * step / 4,
                                image.top + (image.bottom - image.top) * step / 4),
                         values);
        char x[32];
        char y[32];
        std::snprintf(x, sizeof x, "%.6f", values[0]);
        std::snprintf(y, sizeof y, "%.6f", values[1]);
        rows.push_back({x, y, "spot " + std::to_string(step)});
    }
    const std::string table = home / "comments.txt";
    ASSERT_TRUE(WriteCsv(table, rows));

    // The status bar's annotation count once it reads expected (it recounts at the next
    // redraw pass), or what it reads after a generous time.
    const auto annotationCount = [&](const std::string& expected)
    {
        // The context is refreshed before each menu command in this test. Selecting all
        // annotations comes before the wait, and the text is returned even after a timeout so that
        // a mismatch shows what the bar really read.
        NCommandManager::Instance().UpdateContext();
        EXPECT_TRUE(application.HandleMenuCommand(kSelectAllAnnotations));
        const auto text = [&]
        { return std::string(window.frame->GetStatusBar()->GetStatusText(3).utf8_str()); };
        (void)RunLoopUntil([&] { return text() == expected; });
        return text();
    };
    {
        // The block keeps the file chooser in place for this one command only.
        ChoosingFileDialog dialog({table});
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kImportAnnotations));
        EXPECT_EQ(dialog.runs, 1);
        EXPECT_EQ(dialog.types, 2);
    }
    // Searches all recorded boxes, since others may have appeared before or after. The 3 counts
    // the data rows without the header.
    EXPECT_NE(std::find(answers.boxes.begin(), answers.boxes.end(),
                        "Do you want to import 3 labels from 1 MS-Runs in A1-0_A1 ?"),
              answers.boxes.end())
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    EXPECT_EQ(run.GetAnnotationManager()->GetContainer().GetCount(), 3);
    EXPECT_EQ(annotationCount("Annotations 3"), "Annotations 3");

    // Created only now, so it is in place before the undo command; the selections made while
    // counting lack the edit bit and are passed over.
    NewestEditChooser edits;
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndo));
    (void)RunLoopUntil([&] { return run.GetAnnotationManager()->GetContainer().GetCount() == 0; });
    EXPECT_EQ(annotationCount("Annotations 0"), "Annotations 0");
    // Also catches a timed-out wait above, whose result is discarded.
    EXPECT_EQ(run.GetAnnotationManager()->GetContainer().GetCount(), 0);
    ASSERT_TRUE(window.shell->Close());
}
