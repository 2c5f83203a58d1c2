// "Add Labels" through the program as a new user meets it: the category dialog with the
// remembered category chosen, the label typed into the label dialog with the mouse and the
// keyboard (an empty text refused first); "Paste Labels" in the menu only once labels are
// copied.
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PoolPanes.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryChoiceDialogs.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "native/XCommandIds.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// The first three numbers name commands for FindCommand, HandleMenuCommand and the menu lookup.
// The last two are control identifiers inside a dialog, looked up with FindNativeControl or
// TextOf.
constexpr int kAddLabels = 41048;
constexpr int kCopyLabels = 40120;
constexpr int kPasteLabels = 40148;
constexpr int kOkButton = 1;
constexpr int kTextId = 1300;

// Writes a 300 x 200 image with the value 100 everywhere, opens it as a Gel and saves it with its
// axes. The ASSERT macros return from this helper only, so the caller has to ask HasFatalFailure
// before it uses the file.
void WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        // The inner scope destroys the writer before the Gel opens the same file.
        MSImageFile::Writer writer;
        ASSERT_TRUE(writer.Open(file, QPoint(300, 200), 400.0, 0.01, 0.0, 1.0));
        // One value for each of the 300 columns; the same row is added 200 times to fill the
        // height given to Open.
        std::vector<std::int32_t> row(300, 100);
        for (int y = 0; y < 200; ++y)
            (void)writer.AddRow(row);
        ASSERT_TRUE(writer.Close());
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    ASSERT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    // The axes repeat the start and step given to Open: column 0 is 400.0 and column 299 is
    // 402.99, while the rows run from 0 to 199.
    for (int i = 0; i < 300; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < 200; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    // Ownership passes from x and y into axes and then into the gel, so none of the three may be
    // used afterwards. The axes are set before Save so that the gel has them when it is written.
    gel->SetAxes(std::move(axes));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
}

/// A click of the mouse in the middle of the dialog's control.
void ClickControl(wxUIActionSimulator& input, QDialog& dialog, int identifier)
{
    // A missing control ends only this helper; the calling step carries on and still advances its
    // phase.
    wxWindow* control = PeerOf(dialog).FindNativeControl(identifier);
    ASSERT_NE(control, nullptr) << identifier;
    // The simulator moves the real pointer, so the position is taken in screen coordinates: a
    // control at x 100 with width 80 is clicked at x 140.
    const wxRect shown = control->GetScreenRect();
    (void)input.MouseMove(shown.x + shown.width / 2, shown.y + shown.height / 2);
    (void)input.MouseClick();
}

/// Whether the menu bar's entry of the command is enabled after the menus' update.
bool MenuEntryEnabled(XMainFrame& frame, int number)
{
    // The command context is refreshed before the frame's menus, so that the entry read below
    // reflects the present state.
    NCommandManager::Instance().UpdateContext();
    frame.UpdateCommands();
    const wxMenuItem* item = frame.GetMenuBar()->FindItem(XCommandIds::GetId(number));
    // A missing entry counts as disabled. Only the check for an enabled entry after the copy
    // proves that the menu has it.
    return item != nullptr && item->IsEnabled();
}
} // namespace

TEST(LabelCommandsProgramGuiTest, AddLabelsThroughTheDialogsThenCopyEnablesPaste)
{
    // Locals are destroyed in reverse order, so the folder outlives the window that works in it.
    TempFolder home;
    const std::string run = home / "run.ims";
    WriteRun(run);
    ASSERT_FALSE(HasFatalFailure());
    // Keeps the texts of the message boxes; the steps below read the refusal of the empty label
    // from it.
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> pooled;
    ASSERT_TRUE(WaitForPoolPanes(pool, pooled, 1))
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    // The label commands work in sheets: the run shown in one, its pane selected.
    Sheet* sheet =
        application.GetSheetsManager()->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane& pane = *sheet->AddPane(pooled[0]->GetGel(), NStr("A"), 0);
    // Finished frames are installed by hand on each pass; the pane is ready once it is visible and
    // idle with an image and no frame outstanding.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        10s));
    sheet->SelectAllPanes(true);
    RunLoopFor(500ms);
    window.frame->Raise();

    // An annotation of the run, selected in its pane.
    Annotation* annotation = Annotation::CreateAt(*pane.GetGel().GetAnnotationManager(),
                                                  QRect(60, 80, 60, 80), nullptr);
    (void)annotation->SetLabel(NStr("Note"), NStr("first"));
    (void)SharedCategoryData::FindOrCreate(NStr("Comment"));
    // The layer, its container and the overlay may each still be absent, so all three are tested
    // before the dereference below.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
            return layer != nullptr && layer->GetContainer() != nullptr &&
                   layer->GetContainer()->GetOverlay(annotation->GetIndex()) != nullptr;
        },
        10s));
    OverlayAnnotation& overlay =
        *OverlayAnnotationManager::Of(pane)->GetContainer()->GetOverlay(annotation->GetIndex());
    overlay.ChangeState(4);
    EXPECT_FALSE(MenuEntryEnabled(*window.frame, kPasteLabels)) << "nothing copied yet";

    // The category was created above, so the dialog has a row to preselect. The annotation has
    // only a "Note" label so far, so a "Comment" label found later must come from the command.
    RememberedCategory() = NStr("Comment");
    wxUIActionSimulator input;
    std::string preselected;
    int categoryDialog = 0;
    std::string typed;
    // One step looked at every 50 ms: each acts when the dialog shows the effect of the last
    // simulated input, so that a slow event delivery only delays it.
    int phase = 0;
    // The same step serves both dialogs. Phase 0 confirms the category, 1 submits an empty text, 2
    // types after the refusal, 3 confirms the complete text, and 4 means done. A call that finds
    // its condition unmet does nothing.
    const DialogSteps::Step step = [&](QDialog& dialog)
    {
        auto* categories = dynamic_cast<NSelectCategoryDlg*>(&dialog);
        wxTextCtrl* text = categories == nullptr ? TextOf(dialog, kTextId) : nullptr;
        if (phase == 0 && categories != nullptr)
        {
            categoryDialog = dynamic_cast<NSelectCreateCategoryDlg*>(&dialog) != nullptr
                                 ? NSelectCreateCategoryDlg::kResourceId
                                 : NSelectCategoryDlg::kResourceId;
            std::vector<int> rows;
            categories->GetTable()->GetSelectedRecords(rows, true);
            // Anything but exactly one selected row leaves preselected empty, which fails the
            // comparison with "Comment" later.
            if (rows.size() == 1 && rows[0] < categories->GetNames().GetCount())
                preselected = categories->GetNames()[rows[0]]->GetText();
            const wxWindow* ok = PeerOf(dialog).FindNativeControl(kOkButton);
            EXPECT_TRUE(ok != nullptr && ok->GetLabel() == "OK");
            EXPECT_TRUE(SaveScreenshot(dialog, "category-choice-dialog.png"));
            // The click may take effect only after this step returns. Phase 1 therefore waits for
            // a text control, which is not looked up while the category dialog is still showing.
            ClickControl(input, dialog, kOkButton);
            phase = 1;
        }
        else if (phase == 1 && text != nullptr)
        {
            text->Clear();
            ClickControl(input, dialog, kOkButton); // refused: the dialog stays
            phase = 2;
        }
        else if (phase == 2 && std::find(answers.boxes.begin(), answers.boxes.end(),
                                         "The label text cannot be empty.") != answers.boxes.end())
        {
            // The last click went to the OK button, so the text control is clicked first to
            // receive the keys. Return becomes the line break between the two words typed.
            ClickControl(input, dialog, kTextId);
            (void)input.Text("Liver");
            (void)input.Char(WXK_RETURN);
            (void)input.Text("left lobe");
            phase = 3;
        }
        else if (phase == 3 && text != nullptr && text->GetValue() == "Liver\nleft lobe")
        {
            // Reached only when the whole text has arrived; a partial "Liver\nleft" leaves the
            // phase at 3 for another look.
            typed = std::string(text->GetValue().utf8_str());
            EXPECT_TRUE(SaveScreenshot(dialog, "program-label-text-dialog.png"));
            ClickControl(input, dialog, kOkButton);
            phase = 4;
        }
    };
    // 400 looks at 50 ms give about 20 seconds. The copies share one phase because the lambda
    // captures by reference. They must be in place before the command, which runs the dialogs
    // before it returns.
    DialogSteps steps(std::vector<DialogSteps::Step>(400, step));
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(NCommandManager::Instance().FindCommand(kAddLabels)->CanRun());
    ASSERT_TRUE(application.HandleMenuCommand(kAddLabels))
        << steps.GetDone() << (answers.boxes.empty() ? "" : answers.boxes.back());
    EXPECT_FALSE(steps.HadToCancel());
    // A stalled run leaves the number of the phase it waited in, such as 2 when the refusal never
    // appeared.
    EXPECT_EQ(phase, 4);
    EXPECT_EQ(preselected, "Comment");
    // A name may be chosen or typed: the choose-or-create form of the category dialog.
    EXPECT_EQ(categoryDialog, NSelectCreateCategoryDlg::kResourceId);
    EXPECT_EQ(typed, "Liver\nleft lobe");
    EXPECT_NE(std::find(answers.boxes.begin(), answers.boxes.end(),
                        "The label text cannot be empty."),
              answers.boxes.end());
    // The typed text was read from the control; this checks what the annotation stored, line break
    // included.
    const AnnotationLabel* label = annotation->FindLabel(NStr("Comment"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->GetValueText().GetText()), "Liver\nleft lobe");

    // Adding a label must not count as copying one.
    EXPECT_FALSE(MenuEntryEnabled(*window.frame, kPasteLabels)) << "still nothing copied";
    ASSERT_TRUE(application.HandleMenuCommand(kCopyLabels));
    EXPECT_TRUE(MenuEntryEnabled(*window.frame, kPasteLabels)) << "a label copied";
    ASSERT_TRUE(window.shell->Close());
}
