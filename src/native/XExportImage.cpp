/*
 * Exports image views to a file or to the clipboard, asking the needed questions first. For a
 * file, a view passes through the save dialog, the choice of area and a size check before the
 * writer for the chosen type runs. The loop over several panes uses the boolean result to decide
 * whether to ask about going on. The clipboard path shares the area question but takes exactly one
 * pane and has no size check. The question keys are static, so each question keeps its identity
 * from call to call.
 */
#include "native/XExportImage.h"

#include "base/MessageBox.h"
#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NNumberStr.h"
#include "base/NPopUpDialogManager.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "native/XClipboard.h"
#include "native/XOffscreenRender.h"
#include "ui/QSaveFileDialog.h"
#include "ui/ShowProgress.h"
#include "view/NBaseView.h"
#include "view/XImagePane.h"

#include <iterator>

namespace
{
// These values go into the dialog's type list and come back through GetChosenType, so a type
// offered there also needs a case in Write.
constexpr NFileType::Type kTiffType = 3;
constexpr NFileType::Type kPngType = 4;
constexpr NFileType::Type kBmpType = 5;

const NStr kTitle("Export Image");
/// Asks whether to export only the drawn area; false when the question was cancelled.
[[nodiscard]] bool AskSelectedArea(const QuestionKey& key, const NBaseString& title, bool& selected)
{
    selected = AskQuestion(nullptr, key, title, NStr("Export only selected area?"),
                           NStr("An area is drawn."), NString::Empty(), true, NStr("Yes"),
                           NStr("No"), false, true);
    // "No" and a cancel both leave selected false, so the manager is asked which it was. Yes gives
    // selected true and returns true, "No" gives false and true, and a cancel gives false and
    // false.
    return selected || !NPopUpDialogManager::Get().IsQuestionCancelled();
}

[[nodiscard]] bool AskBigImage(const NFilePath& path, const QRect& area)
{
    static const QuestionKey key;
    NString name;
    path.GetNameOf(name);
    const QPoint size = area.GetSize();
    const NString detail(NStr("The generated image '"), name, NStr("' will have a big size of "),
                         NNumberStr(size.x, 0), NStr("x"), NNumberStr(size.y, 0), NStr(" pixels."));
    return AskQuestion(nullptr, key, kTitle, NStr("Do you want to continue?"), detail,
                       NString::Empty(), true, NStr("Yes"), NStr("No"), false, false);
}

[[nodiscard]] bool Write(NFileType::Type type, const NFilePath& path, NBaseView& view,
                         const QRect& area)
{
    switch (type)
    {
    case kBmpType:
        return ExportViewAsBMP(path.GetText(), view, area);
    case kPngType:
        return ExportViewAsPNG(path.GetText(), view, area);
    case kTiffType:
        return ExportViewAsTIFF(path.GetText(), view, area);
    default:
        // An unknown type counts as a failed write, so the user gets the error message.
        return false;
    }
}
} // namespace

// True means the image was written. False covers a cancelled dialog or area question, a "No" to
// the big image, and a failed write, of which only the last shows an error. outPath is set once
// writing has been tried, even if it failed, and is left alone on the earlier returns.
bool ExportImage(NBaseView& view, NFilePath& outPath, const QRect& area,
                 const NFilePath& defaultPath, bool askForArea)
{
    NDynamicArray<NFileType::Type> types(3);
    (void)types.Add(kPngType);
    (void)types.Add(kBmpType);
    (void)types.Add(kTiffType);
    QSaveFileDialog dialog(kTitle, defaultPath, nullptr, types, true);
    if (!dialog.Run())
        return false;
    const NFilePath& path = dialog.GetPath();

    const QPoint size = view.GetSize();
    // The whole view is the default: a view of 640 by 480 gives 0, 0, 639, 479, ending at its last
    // pixel column and row.
    QRect exportArea(0, 0, size.x - 1, size.y - 1);
    if (!area.IsEmpty())
    {
        if (askForArea)
        {
            static const QuestionKey s_areaKey;
            bool selected = false;
            if (!AskSelectedArea(s_areaKey, kTitle, selected))
                return false;
            if (selected)
            {
                exportArea = view.ModelToViewRect(area);
                // Narrowed by one pixel on each side, so an extent from 10 to 50 becomes 11 to 49.
                // An area used without asking is exported in full.
                exportArea.Inset(1, 1);
            }
        }
        else
        {
            exportArea = view.ModelToViewRect(area);
        }
    }

    // "No" writes nothing: reported as not exported, but it is no error.
    if (!IsSmallImage(exportArea) && !AskBigImage(path, exportArea))
        return false;

    bool written = false;
    {
        // The inner scope ends the progress display before an error message can open.
        ShowProgress progress(kTitle, NStr("Exporting image. Please wait..."), 1, false, 0.1, true,
                              false, -1, ShowProgress::kStatusBar);
        written = Write(dialog.GetChosenType(), path, view, exportArea);
    }
    if (!written)
    {
        static const QuestionKey noticeKey;
        ShowMessage(nullptr, NMessageKind::Error, kTitle, NStr("The image could not be exported."),
                    NString::Empty(), noticeKey.GetNumber());
    }
    outPath.Assign(path);
    return written;
}

void ExportPaneImages(const std::vector<XImagePane*>& panes)
{
    // Not the key of the print loop's question: remembering one answer must not answer both.
    static const QuestionKey s_continueKey;
    // Panes are taken from last to first. A success goes straight on to the next one; a cancel or
    // failure leads to the question below.
    for (auto it = panes.rbegin(); it != panes.rend(); ++it)
    {
        XImagePane& pane = **it;
        NString name;
        pane.GetName(name);
        QRect box;
        // The empty box makes ExportImage skip the area question and take the whole view.
        if (!pane.GetSelectionBox(box))
            box = kEmptyRect;
        NFilePath path;
        if (ExportImage(pane.GetView(), path, box, NFilePath(NFilePath::Empty(), name), true))
            continue;
        // After the last pane nothing is left to continue with, so the question is not asked.
        if (std::next(it) == panes.rend())
            return;
        if (!AskQuestion(nullptr, s_continueKey, NStr("Export Image as"),
                         NStr("Continue to export images?"), NString::Empty(), NString::Empty(),
                         true, NStr("Yes"), NStr("No"), false, false))
            return;
    }
}

void ExportToClipboard(const std::vector<XImagePane*>& panes)
{
    const NStr title("Export to Clipboard");
    // No pane at all is refused too, which front() below depends on.
    if (panes.size() != 1)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Unable to export to clipboard"),
                    NString(NStr("You need to have only one selected "), GetRunTerm(), NStr(".")),
                    -1);
        return;
    }
    XImagePane& pane = *panes.front();
    // Stays empty without a selection or after a "No", and is then passed on as it is.
    QRect area = kEmptyRect;
    QRect box;
    if (pane.GetSelectionBox(box))
    {
        // A separate key from the one in ExportImage, so the two area questions are told apart.
        static const QuestionKey s_areaKey;
        bool selected = false;
        if (!AskSelectedArea(s_areaKey, title, selected))
            return;
        if (selected)
        {
            area = pane.GetView().ModelToViewRect(box);
            area.Inset(1, 1);
        }
    }
    if (!CopyViewAreaToClipboard(pane.GetView(), area))
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("Error while copying data to clipboard."), NString::Empty(), -1);
}
