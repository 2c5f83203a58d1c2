/*
 * Gives archive imports their access to the open sheets and the workspace tree, through one host
 * object handed to ArchiveImportHost. Without a sheets manager there is nothing to close, so no
 * run counts as shown and closing succeeds.
 */
#include "workspace/ArchiveImportWindowHost.h"

#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/ProjectImport.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "workspace/MatchSetCopy.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

namespace
{
class WindowHost : public ArchiveImportHost
{
public:
    bool IsRunShown() override
    {
        SheetsManager* sheets = GetSheetsManager();
        if (sheets == nullptr)
            return false;
        NDynamicArray<GelPane*> panes;
        sheets->GetAllPanes(panes);
        return panes.GetCount() > 0;
    }
    bool CloseAllSheets() override
    {
        SheetsManager* sheets = GetSheetsManager();
        return sheets == nullptr || sheets->CloseAll();
    }
    bool CloseProjectSheets(NProject& project) override
    {
        SheetsManager* sheets = GetSheetsManager();
        if (sheets == nullptr)
            return true;
        NDynamicArray<Sheet*> showing;
        sheets->GetSheetsShowingProject(&project, showing);
        bool closed = true;
        // Close stands on the left of &&, so a sheet that refuses does not keep the following ones
        // from being closed. The result is true only when every sheet closed.
        for (Sheet* sheet : showing)
            closed = sheet->Close() && closed;
        return closed;
    }
    bool AddMatchSetToProject(NPopulation& matchSet, NProject& target) override
    {
        NWorkspaceWindow* window = NWorkspaceWindow::Get();
        QProjectItem* item = window != nullptr && window->GetTree() != nullptr
                                 ? window->GetView().FindProjectItem(&target)
                                 : nullptr;
        if (item != nullptr)
            return item->GetMatchSetView().CopyMatchSetToProject(&matchSet, -1) != nullptr;
        // A project without an item in the tree gets the same copy.
        CopyPaths paths;
        // The paths are collected first, and a failure there stops before a copy is created in the
        // target.
        return CollectFilesForCopy(&matchSet, target, paths, true) &&
               CreateRootCopy(target, &matchSet, paths, -1) != nullptr;
    }
};
} // namespace

void InstallArchiveImportWindowHost()
{
    // Static because Install receives its address, which must stay valid after this function
    // returns.
    static WindowHost host;
    (void)ArchiveImportHost::Install(&host);
}
