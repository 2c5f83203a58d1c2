/*
 * Implements the image area's commands as small functions with one signature, registered by number
 * in a table at the end. Most take the sheet, the manager or the selected panes from the
 * CommandContext, check that they exist, and hand the work to the sheet, printing or export layer.
 * The two report commands differ: they serve script replay and forward a message to the window the
 * script names. The boolean result tells the dispatcher whether the command was carried out.
 */
#include "app/ImageAreaCommands.h"

#include "annotation/SheetBookmarks.h"
#include "app/Application.h"
#include "app/CommandExecutes.h"
#include "app/ObjectKindName.h"
#include "app/OpenFiles.h"
#include "base/NFilePath.h"
#include "command/BaseWindowParam.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "display/CropAreas.h"
#include "display/GelPane.h"
#include "display/GelPaneAdapter.h"
#include "display/WarpingManager.h"
#include "native/XClipboard.h"
#include "native/XExportImage.h"
#include "native/XPrinting.h"
#include "reports/CreateReportFromReportParam.h"
#include "sheets/ImagePool.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QWindow.h"

#include <memory>
#include <vector>

namespace
{
constexpr int kSelectRunObjectsFromReport = 39116;

/// The window a replayed report command names, and the command sent to it with propagation
/// off; false outside a script or without the window.
bool SendToScriptWindow(NParameterList& window, int number)
{
    // The window list must already hold the script's values, because the target is looked up from
    // it. Propagation is off, so the command is offered to this window alone.
    QWindow* target = GetWindowFromParameters(window);
    if (target == nullptr)
        return false;
    QMessage message(number);
    return target->SendCommand(message, false);
}

bool SelectRunObjectsFromReport(NCmd&, CommandContext&)
{
    NCommandManager& manager = NCommandManager::Instance();
    // Outside a script there is no recorded window to look up, so the command declines at once.
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> window = BaseWindowParam::ScriptInstance().NewList();
    if (!manager.GetScriptParameters(*window))
        return false;
    return SendToScriptWindow(*window, kSelectRunObjectsFromReport);
}

bool CreateReportFromReport(NCmd&, CommandContext&)
{
    QWindow* window = nullptr;
    int number = 0;
    std::vector<int> items;
    // Read fills all three values or answers false; the window is used below without a further
    // check, so Read must set it whenever it succeeds.
    if (!CreateReportFromReportParam::Read(window, number, items))
        return false;
    // The items move into the message, leaving the local vector unusable afterwards. The number
    // sent is the one read from the script, not the number this execute is registered under.
    ReplayedItemsMessage message(number, std::move(items));
    return window->SendCommand(message, false);
}

bool OpenFilesCommand(NCmd&, CommandContext&)
{
    return OpenFilesWithProjects();
}

bool CloseSheet(NCmd&, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    return sheet != nullptr && sheet->Close();
}

bool CloseAll(NCmd&, CommandContext& context)
{
    SheetsManager* manager = context.GetSheetsManager();
    return manager != nullptr && manager->CloseAll();
}

bool SaveAll(NCmd&, CommandContext&)
{
    Application* application = Application::Get();
    return application != nullptr && application->WriteWorkspaceFile();
}

// Cropping goes to the sheet type that supports it: an image pool, recognised by its kind, or a
// match set. The selected panes are first copied into an array of their own, which is what
// CropMSRuns receives. An empty selection is passed on too, and the command still answers true.
bool Crop(NCmd&, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : context.GetSelectedPanes())
        (void)panes.Add(pane);
    if (sheet->GetKind() == Sheet::kImagePoolSheet)
    {
        static_cast<ImagePoolSheet*>(sheet)->CropMSRuns(panes);
        return true;
    }
    // ShowsMatchSet is asked first, then RuntimeCast gives the MatchSetSheet part or null. The
    // static_cast is unchecked, so its type and the runtime info passed must name the same class.
    auto* matchSet = sheet->ShowsMatchSet() ? static_cast<MatchSetSheet*>(sheet->RuntimeCast(
                                                  MatchSetSheet::s_runtimeInfo))
                                            : nullptr;
    if (matchSet == nullptr)
        return false; // raw-data sheets crop nothing
    matchSet->CropMSRuns(panes);
    return true;
}

/// The bookmark commands run their body on the current sheet.
template <void (*Body)(NCmd&, Sheet&)> bool OnCurrentSheet(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    Body(command, *sheet);
    return true;
}

/// Adapters of the selected panes for the image printing and export, in selection order.
class SelectedImages
{
public:
    // The adapters are held by unique_ptr, so their addresses survive the growth of the vector and
    // can be handed out as raw pointers.
    explicit SelectedImages(const CommandContext& context)
    {
        for (GelPane* pane : context.GetSelectedPanes())
            m_adapters.push_back(std::make_unique<GelPaneAdapter>(*pane));
        for (const auto& adapter : m_adapters)
            m_panes.push_back(adapter.get());
    }
    [[nodiscard]] const std::vector<XImagePane*>& Get() const { return m_panes; }
    [[nodiscard]] bool IsEmpty() const { return m_panes.empty(); }

private:
    std::vector<std::unique_ptr<GelPaneAdapter>> m_adapters;
    // Points into m_adapters and owns nothing; the list from Get is valid only while this object
    // lives, which is why the commands keep it in a local during the call.
    std::vector<XImagePane*> m_panes;
};

bool PrintImages(NCmd&, CommandContext& context)
{
    const SelectedImages images(context);
    if (images.IsEmpty())
        return false;
    PrintPaneImages(images.Get());
    return true;
}

bool ExportImageAs(NCmd&, CommandContext& context)
{
    const SelectedImages images(context);
    if (images.IsEmpty())
        return false;
    ExportPaneImages(images.Get());
    return true;
}

bool ExportImageInClipboard(NCmd&, CommandContext& context)
{
    const SelectedImages images(context);
    if (images.IsEmpty())
        return false;
    ExportToClipboard(images.Get());
    return true;
}

bool PrintSheet(NCmd&, CommandContext& context)
{
    SheetsManager* manager = context.GetSheetsManager();
    // The order matters: the print dialog appears only once a manager and a sheet are known to
    // exist, and cancelling it ends the command with false.
    if (manager == nullptr || context.GetSheet() == nullptr || !RunPrintDialog(nullptr))
        return false;
    return PrintViewArea(*manager, NStr(""), NStr(""), manager->GetImageAreaRect());
}

bool ExportSheetAs(NCmd&, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    NFilePath written;
    return ExportImage(*sheet, written, sheet->GetLocalBounds(), NFilePath(NFilePath::Empty(), NStr("Sheet")), false);
}

bool ExportSheetInClipboard(NCmd&, CommandContext& context)
{
    SheetsManager* manager = context.GetSheetsManager();
    // The picture is taken from the manager's image area, but a current sheet is still required,
    // so an area without a sheet is not copied.
    return manager != nullptr && context.GetSheet() != nullptr &&
           CopyViewAreaToClipboard(*manager, manager->GetImageAreaRect());
}

bool PrinterSetupCommand(NCmd&, CommandContext&)
{
    return PrinterSetup();
}

// The toggle state is the wanted state, not a request to flip. If labels are already shown and the
// state is on, nothing is reapplied and the command still answers true.
bool ShowHideRunLabels(NCmd& command, CommandContext& context)
{
    (void)EmptyUndo::Create(&command);
    SheetsManager* manager = context.GetSheetsManager();
    if (manager == nullptr)
        return false;
    const bool show = command.GetToggleState();
    if (show != manager->GetShowRunLabels())
    {
        manager->SetShowRunLabels(show);
        manager->ApplyRunLabels();
    }
    return true;
}

bool UserManual(NCmd&, CommandContext&)
{
    Application* application = Application::Get();
    if (application == nullptr)
        return false;
    OpenUserManual(application->GetApplicationPreferences());
    return true;
}
bool AlignImage(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    // Without the matching subsystem's warps nothing can be aligned.
    if (sheet == nullptr || !WarpingManager::HasMaker())
        return false;
    // SetAligned is called only on a real change, so repeating the command in the same state does
    // no further work.
    if (command.GetToggleState() != sheet->IsAligned())
        sheet->SetAligned(command.GetToggleState());
    return true;
}

// Unlike the import below, this answers true whatever the outcome, as ExportCropAreas gives no
// result to pass on here.
bool ExportSelectionBox(NCmd&, CommandContext& context)
{
    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : context.GetSelectedPanes())
        (void)panes.Add(pane);
    ExportCropAreas(panes);
    return true;
}

bool ImportSelectionBox(NCmd&, CommandContext& context)
{
    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : context.GetSelectedPanes())
        (void)panes.Add(pane);
    return ImportCropAreas(panes);
}
} // namespace

// Binds each command number to its function. The last two are the replay commands; 39116 must stay
// equal to kSelectRunObjectsFromReport, since the same number is also sent on to the report
// window.
void InstallImageAreaExecutes()
{
    CommandExecutes::Set(4401, OpenFilesCommand);
    CommandExecutes::Set(40574, CloseSheet);
    CommandExecutes::Set(40572, CloseAll);
    CommandExecutes::Set(40652, SaveAll);
    CommandExecutes::Set(6709, Crop);
    CommandExecutes::Set(40869, OnCurrentSheet<CreateBookmark>);
    CommandExecutes::Set(40870, OnCurrentSheet<DeleteBookmarks>);
    CommandExecutes::Set(40871, OnCurrentSheet<LoadBookmark>);
    CommandExecutes::Set(6901, AlignImage);
    CommandExecutes::Set(40565, ExportSelectionBox);
    CommandExecutes::Set(40566, ImportSelectionBox);
    CommandExecutes::Set(4202, PrintImages);
    CommandExecutes::Set(4201, PrintSheet);
    CommandExecutes::Set(4008, ExportImageAs);
    CommandExecutes::Set(40200, ExportSheetAs);
    CommandExecutes::Set(40204, ExportImageInClipboard);
    CommandExecutes::Set(40206, ExportSheetInClipboard);
    CommandExecutes::Set(4203, PrinterSetupCommand);
    CommandExecutes::Set(40690, ShowHideRunLabels);
    CommandExecutes::Set(7202, UserManual);
    CommandExecutes::Set(39116, SelectRunObjectsFromReport);
    CommandExecutes::Set(39113, CreateReportFromReport);
}
