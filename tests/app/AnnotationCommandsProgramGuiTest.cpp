/*
 * Runs the program's real window over two flat MS-Runs written to a temporary folder and judges
 * the annotation commands by what reaches the screen. Screen shots are taken in a fixed order:
 * without annotations, with them, after hiding, after undoing. The first two define which pixels
 * belong to annotations, and the later ones are measured against that set, so nothing else on the
 * screen may change between shots. The search is judged by the selection and the status bar
 * instead, with its dialogs answered by prepared steps.
 */
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PoolPanes.h"
#include "ImageTools.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/CategoryChoiceDialogs.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "command/UndoBatchChooser.h"
#include "command/NUndoList.h"
#include "command/NAction.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/GelMS.h"
#include "native/XEditedList.h"
#include "native/XRootPane.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/NDialogComboSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QToggleControl.h"
#include "ui/RegexSearchDialog.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A new user hides every annotation of two MS-Runs in a sheet from the menu, takes it back with
// one Undo, and selects labels by a word typed into the search dialog.
namespace
{
using namespace std::chrono_literals;

constexpr int kHideAllCommand = 40090;
constexpr int kSelectByContentCommand = 40121;
constexpr int kUndoCommand = 40257;

// Writes the pixels first, then opens the file as a gel to add the axes and save it again. An
// ASSERT here only leaves this helper, so the caller has to check HasFatalFailure before it uses
// the file.
void WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        // The inner block destroys the writer before the same file is opened as a gel. Each row
        // holds 300 values to match the width given to Open, and 200 rows fill the height.
        MSImageFile::Writer writer;
        ASSERT_TRUE(writer.Open(file, QPoint(300, 200), 400.0, 0.01, 0.0, 1.0));
        std::vector<std::int32_t> row(300, 100);
        for (int y = 0; y < 200; ++y)
            (void)writer.AddRow(row);
        ASSERT_TRUE(writer.Close());
    }
    // Stored axes, as a converted run has them.
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    ASSERT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    // The values follow the origin and step given to the writer: column 0 is at 400.0 and column
    // 299 at 402.99. The rows below simply count from 0 to 199.
    for (int i = 0; i < 300; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < 200; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
}

/// The screen shot of the root window at name in the output folder, read back.
wxImage OneShot(const char* name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    // Without this, a failed capture could leave an older shot of the same name to be read as the
    // new one.
    std::filesystem::remove(shot);
    // The call blocks until the capture ends, so this program's event loop cannot paint meanwhile.
    // Painting has to be done before, which is why Shot runs the loop first. A failure gives an
    // invalid image.
    if (std::system(("import -window root " + Quoted(shot.string())).c_str()) != 0)
        return {};
    // Registered only once, since wxImage keeps the handler and owns it from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return wxImage(wxString(shot.string()), wxBITMAP_TYPE_PNG);
}

// An invalid image equals nothing, not even another invalid one, so failed captures never count as
// a settled screen. The sizes are compared first because std::equal reads as many bytes from b as
// a has, three per pixel.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + std::size_t(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}

/// OneShot once the screen has settled: two shots taken after the loop ran a while agree (the
/// windows have painted, however long a loaded machine takes).
wxImage Shot(const char* name)
{
    RunLoopFor(500ms);
    wxImage last = OneShot(name);
    // Each round compares with the shot just before it, not with the first one. If no two agree
    // within 30 seconds, the latest shot is returned as it is, so callers still check IsOk.
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end;)
    {
        RunLoopFor(200ms);
        wxImage now = OneShot(name);
        const bool same = SamePixels(now, last);
        last = now;
        if (same)
            break;
    }
    return last;
}

// Does no bounds check of its own: x and y must lie inside both images.
bool Same(const wxImage& a, const wxImage& b, int x, int y)
{
    return a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) &&
           a.GetBlue(x, y) == b.GetBlue(x, y);
}

/// Pixels of rect that the annotations draw (they differ between bare and shown) and that
/// differ between bare and other as well; with count, how many the annotations draw.
int AnnotationPixelsIn(const wxImage& bare, const wxImage& shown, const wxImage& other,
                       const wxRect& rect, int& count)
{
    // If the annotations draw 120 pixels, count becomes 120. The result is 0 when other looks like
    // bare at all of them, and 120 when none of them does. A pixel of a third colour counts as
    // different from bare too.
    int left = 0;
    count = 0;
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x)
            if (!Same(bare, shown, x, y))
            {
                ++count;
                left += Same(bare, other, x, y) ? 0 : 1;
            }
    return left;
}

/// The pane's image on the screen below its name tag (which shows a passing "[loading]").
wxRect PaneOnScreen(const GelPane& pane, const wxWindow& sheetsWindow)
{
    constexpr int kNameTag = 20;
    const QRect shown = pane.GetBounds();
    // The shots show the whole root window, so pane bounds are turned into screen coordinates.
    // Moving the top down and cutting the height by the same 20 keeps the bottom edge: bounds from
    // 0 to 300 give a start of 20 and a height of 280.
    return wxRect(sheetsWindow.ClientToScreen(wxPoint(shown.left, shown.top + kNameTag)),
                  wxSize(shown.right - shown.left, shown.bottom - shown.top - kNameTag));
}
} // namespace

TEST(AnnotationCommandsProgramGuiTest, HideAllUndoneAndLabelsSelectedByATypedWord)
{
    // Declared first and so destroyed last: the folder outlives the window that works in it.
    TempFolder home;
    const std::string first = home / "first.ims";
    const std::string second = home / "second.ims";
    WriteRun(first);
    WriteRun(second);
    ASSERT_FALSE(HasFatalFailure());
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    // Each path has its own quotes, so a space in the folder's name does not split it.
    application.OpenCommandLine(NStr(("\"" + first + "\" \"" + second + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> pooled;
    ASSERT_TRUE(WaitForPoolPanes(pool, pooled, 2))
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    SheetsManager* sheets = application.GetSheetsManager();
    Sheet* sheet = sheets->CreateSheet(NStr("Two"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    std::vector<GelPane*> panes;
    // These panes show the same gels as the pool's panes, so annotations added through them belong
    // to the opened runs.
    for (int i = 0; i < 2; ++i)
        panes.push_back(sheet->AddPane(pooled[i]->GetGel(), NStr(i == 0 ? "A" : "B"), 0));
    // Every pane idle with its frame shown.
    const auto settled = [&]
    {
        return RunLoopUntil(
            [&]
            {
                // Done on every poll, before the panes are examined, so that a finished frame can
                // satisfy the conditions below.
                RefreshMSImageManager::Get().InstallFinishedFrames();
                return std::all_of(panes.begin(), panes.end(),
                                   [](GelPane* p)
                                   {
                                       return p->IsVisible() &&
                                              p->GetState() == GelPaneMS::kIdle &&
                                              !p->HasPendingFrame() &&
                                              p->GetDisplayImage() != nullptr;
                                   });
            },
            60s);
    };
    ASSERT_TRUE(settled());
    const wxWindow& sheetsWindow = *static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    // Selecting and raising come before the first shot, so that their effect on the screen is in
    // every shot and is not taken for annotation pixels.
    sheet->SelectAllPanes(true);
    window.frame->Raise();
    RunLoopFor(500ms);
    ASSERT_TRUE(settled());
    const wxImage bare = Shot("annotations-bare.png");

    // Two labelled annotations in each run: "alpha 1" and "beta" under "Comment".
    for (GelPane* pane : panes)
    {
        AnnotationManager& manager = *pane->GetGel().GetAnnotationManager();
        // Both labels share one category, so only their text can tell them apart in the search
        // later. Each rectangle is a single point, and x of 60 and 180 keeps the two apart in the
        // 300 pixel wide image.
        for (const auto& [x, text] : {std::pair(60, "alpha 1"), std::pair(180, "beta")})
        {
            Annotation* a = Annotation::CreateAt(manager, QRect(x, 80, x, 80), nullptr);
            (void)a->SetLabel(NStr("Comment"), NStr(text));
        }
    }
    ASSERT_TRUE(settled());
    const wxImage shown = Shot("annotations-shown.png");
    ASSERT_TRUE(bare.IsOk() && shown.IsOk());
    for (GelPane* pane : panes)
    {
        int drawn = 0;
        (void)AnnotationPixelsIn(bare, shown, shown, PaneOnScreen(*pane, sheetsWindow), drawn);
        // Guards the later checks: with nothing drawn, both "none left" and "all back" would hold
        // as 0 equals 0.
        ASSERT_GT(drawn, 50) << "the annotations draw in pane " << pane->GetName().GetText();
    }

    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kHideAllCommand));
    ASSERT_TRUE(settled());
    const wxImage hidden = Shot("annotations-hidden.png");
    ASSERT_TRUE(hidden.IsOk());
    for (GelPane* pane : panes)
    {
        int drawn = 0;
        EXPECT_EQ(AnnotationPixelsIn(bare, shown, hidden, PaneOnScreen(*pane, sheetsWindow), drawn),
                  0)
            << "no annotation pixel left in pane " << pane->GetName().GetText();
    }

    OneStepChooser oneStep;
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndoCommand));
    ASSERT_TRUE(settled());
    const wxImage again = Shot("annotations-undone.png");
    ASSERT_TRUE(again.IsOk());
    for (GelPane* pane : panes)
    {
        int drawn = 0;
        const int back =
            AnnotationPixelsIn(bare, shown, again, PaneOnScreen(*pane, sheetsWindow), drawn);
        // Equality means that every annotation pixel differs from the bare screen again; it does
        // not compare the colours with those of the earlier shot.
        EXPECT_EQ(back, drawn) << "one Undo draws pane " << pane->GetName().GetText()
                               << "'s annotations again";
    }

    // "Select Labels by Content": every category, then "alpha" typed, plain.
    RegexSearchDialog::Reset();
    // The steps must exist before the menu command runs, because the dialogs open during it. Each
    // step cancels a dialog that is not the one it expects, so that the command can return.
    DialogSteps steps({[](QDialog& dialog)
                       {
                           auto* categories = dynamic_cast<NSelectCategoryDlg*>(&dialog);
                           if (categories == nullptr)
                               return dialog.EndDialog(QDialog::kCancelled);
                           const NStringArray& rows = categories->GetNames();
                           // The row is found by name, so the test does not depend on the order of
                           // the categories.
                           for (int row = 0; row < rows.GetCount(); ++row)
                               if (rows[row]->IsEqual(NStr("Comment")))
                                   categories->SelectRow(row);
                           dialog.GetPushText(1)->Click();
                       },
                       [](QDialog& dialog)
                       {
                           QPopUpList* combo = dialog.GetPopUpList(NDialogComboSelector::kComboId);
                           if (combo == nullptr)
                               return dialog.EndDialog(QDialog::kCancelled);
                           static_cast<XEditedList*>(combo->GetPeer())->GetEdit()->SetValue(
                               "alpha");
                           dialog.GetToggleControl(RegexSearchDialog::kRegexCheckId)
                               ->SetChecked(false);
                           dialog.GetPushText(1)->Click();
                       }});
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kSelectByContentCommand));
    EXPECT_EQ(steps.GetDone(), 2u);
    EXPECT_FALSE(steps.HadToCancel());
    (void)RunLoopUntil(
        [&]
        {
            // The wait's own result is dropped, because the checks after it show which condition
            // failed.
            return std::all_of(panes.begin(), panes.end(),
                               [](GelPane* pane)
                               {
                                   const OverlayAnnotationManager* layer =
                                       OverlayAnnotationManager::Of(*pane);
                                   return layer != nullptr && layer->HasSelectedAnnotations();
                               }) &&
                   std::string(window.frame->GetStatusBar()->GetStatusText(3).utf8_str()) ==
                       "Annotations 2";
        });
    for (GelPane* pane : panes)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->HasSelectedAnnotations()) << pane->GetName().GetText();
    }
    wxStatusBar* bar = window.frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // One "alpha 1" in each of two runs makes 2; with the "beta" labels selected as well it would
    // be 4. The per-pane checks alone would not notice that.
    EXPECT_EQ(std::string(bar->GetStatusText(3).utf8_str()), "Annotations 2");
    (void)Shot("annotations-selected.png");
    ASSERT_TRUE(window.shell->Close());
}
