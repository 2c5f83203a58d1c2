// Cropping MS-Runs of the image pool into the workspace's imported-file list.

#include "project/ImportFileManager.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFilePathArray.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/GelPtr.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/WorkspaceView.h"
#include "ui/ApplicationQuestion.h"
#include "ui/ShowProgress.h"

namespace
{

// Equal edges pass, so a box from 5 to 5 is accepted, while an empty one such as (0, 0, -1, -1) is
// refused because -1 lies left of 0.
bool IsProperBox(const QRect& box)
{
    return box.right >= box.left && box.bottom >= box.top;
}

bool SameBox(const QRect& a, const QRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

// Handles the panes stack by stack. In the "Files" stack each pane is cropped alone with its own
// box; in another stack one box serves the whole group, so a single chosen pane brings in the
// others of its stack. Panes without a proper box or without a stack are passed over, and the rest
// go on.
void ImportFileManager::CropMSRuns(const NDynamicArray<GelPane*>& panes, bool newImages)
{
    if (panes.GetCount() == 0)
        return;
    ShowProgress progress(NStr("Crop MS-Runs"), NStr("Cropping MS-Runs. Please wait..."),
                          panes.GetCount(), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    // Panes already dealt with, directly or through their group. Without it, two chosen panes of
    // one stack would have that stack cropped twice.
    NDynamicArray<GelPane*> handled;
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        progress.Step();
        GelPane* pane = panes[i];
        if (handled.IndexOf(pane) >= 0)
            continue;
        // The first pane with a proper box sets the reference for its stack. A pane skipped here
        // is not marked as handled, so it can still be taken along with its group.
        const QRect box = pane->GetSelectionBox().GetRect();
        if (!IsProperBox(box))
            continue;
        GelStackPane* stack = SheetPaneHost::StackOf(*pane);
        if (stack == nullptr)
            continue;
        const NString name = stack->GetTitle();
        if (IsFilesFolderName(name))
        {
            if (!handled.Add(pane))
                throw QMemoryException();
            CropPane(*pane, newImages, name);
            continue;
        }
        NDynamicArray<GelPane*> group;
        (void)stack->GetPanes(group);
        bool same = true;
        for (int k = 0; k < group.GetCount(); ++k)
        {
            // Marked before the outcome is known, so that boxes that differ are reported once for
            // the stack and not again for each of its chosen panes.
            if (!handled.Add(group[k]))
                throw QMemoryException();
            // Panes without a box of their own do not count as a disagreement.
            if (group[k]->HasSelectionBox() &&
                !SameBox(group[k]->GetSelectionBox().GetRect(), box))
                same = false;
        }
        if (!same)
        {
            ShowMessage(nullptr, NMessageKind::Error, NStr("Crop MS-Runs"),
                        NString(NStr("Various crop boxes are defined on '"), name,
                                NStr("' images. Crop can not be performed.")),
                        NStr(""), -1);
            continue;
        }
        CropPanes(group, newImages, name);
    }
}

void ImportFileManager::CropPanes(const NDynamicArray<GelPane*>& panes, bool newImages,
                                  const NBaseString& stackName)
{
    NString container(stackName);
    // Made once, ahead of the loop, so that the new images of one stack land together in one
    // container instead of one container each.
    if (newImages)
        container = CreateUniqueContainer(stackName).GetName();
    for (int i = 0; i < panes.GetCount(); ++i)
        CropPane(*panes[i], newImages, container);
}

void ImportFileManager::CropPane(GelPane& pane, bool newImages, const NBaseString& containerName)
{
    Gel& gel = pane.GetGel();
    NFilePath destination;
    MakeDestinationPath(gel.GetId().GetPath(), newImages, destination, nullptr);
    Ptr<Gel> result;
    if (!gel.CropTo(pane.GetSelectionBox().GetRect(), destination, result) || !result.IsValid())
        return;
    // The crop answers either the same MS-Run, changed in place, or a new one. Only the first case
    // has an open pane showing the former image.
    const bool inPlace = result.Get() == &gel;
    if (inPlace)
    {
        pane.ClearSelectionBox(true);
        pane.InvalidateRect(pane.GetRectIn(&pane), true);
        if (Sheet* sheet = pane.GetSheet())
        {
            // The pane closes here; the call to OpenInImagePool below shows the cropped file
            // again.
            NDynamicArray<GelPane*> closing;
            (void)closing.Add(&pane);
            (void)sheet->ClosePanes(closing);
        }
    }
    // The path is read through result, which still refers to the MS-Run after its pane was closed,
    // and is copied before result lets go.
    const NFilePath path = result->GetId().GetPath();
    result.Release();
    if (AddPoolFile(path, containerName))
        (void)OpenInImagePool(path);
}

void ImagePoolSheet::CropMSRuns(const NDynamicArray<GelPane*>& panes)
{
    if (panes.GetCount() == 0)
        return;
    const bool newImages =
        AskApplicationQuestion(NStr("Crop MS-Runs"), NStr("Do you want to create new images ?"),
                               NStr(""), false, NStr("Yes"), NStr("No"));
    // A closed question is no answer: only "No" crops the MS-Runs in place.
    if (!newImages && NPopUpDialogManager::Get().IsQuestionCancelled())
        return;
    ImportFileManager* list = GetPoolList();
    if (list == nullptr)
        return;
    // The counts before and after tell whether runs were added: 4 paths growing to 6 are saved,
    // while a crop in place that leaves 4 is not.
    NFilePathArray before;
    list->GetAllPaths(before);
    list->CropMSRuns(panes, newImages);
    RefreshWorkspaceView();
    // New runs are written to the workspace at once, as imports are: a crash would otherwise
    // move their files to the unused ones at the next start.
    NFilePathArray after;
    list->GetAllPaths(after);
    if (after.GetCount() > before.GetCount())
        SavePoolChange();
}
