/*
 * Connects the image tools to the program's sheets, warps and preferences, and registers the
 * commands that start them. The tools reach the program only through the ImageToolsHost interface,
 * implemented here by one static object that the install function hands over and the uninstall
 * function withdraws. Most commands pass the selected gels to a tool and answer true regardless of
 * its result. The mass step commands work directly on the current sheet, and the toggle query
 * reads the same flag that the activation command flips.
 */
#include "app/ImageToolCommands.h"

#include "app/CommandExecutes.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "display/GelPane.h"
#include "import/ImageCombine.h"
#include "import/ImageTools.h"
#include "match/Warp1D.h"
#include "msrun/Gel.h"
#include "plots1d/Plot1dCoordinates.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelStackPane.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/MassStepWindow.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <memory>

namespace
{
constexpr int kMergeImages = 40889;
constexpr int kConcatenateImages = 40890;
constexpr int kConcatenateSpectra = 40891;
constexpr int kComputeTIC = 40892;
constexpr int kNormaliseUsingTIC = 40893;
constexpr int kImageFromSubfolders = 40894;
constexpr int kRemoveBackground = 40895;
constexpr int kEditMassStep = 41056;
constexpr int kActivateMassStep = 41057;

/// The warp of the landmarks (or the axis calibration) between two MS-Runs.
class LandmarkWarp : public ImageToolWarp
{
public:
    // Takes ownership of warp, which must not be null because Map uses it unchecked.
    explicit LandmarkWarp(Warp1D* warp) : m_warp(warp) {}
    void Map(const QPoint& in, QPoint& out) const override { m_warp->Map(in, out); }

private:
    std::unique_ptr<Warp1D> m_warp;
};

/// The image tools over the program's sheets, warps and preferences.
class ProgramToolsHost : public ImageToolsHost
{
public:
    // Loads the result file into the current sheet, or into a new raw-data sheet when there is
    // none, then extracts the whole image of the first loaded pane. It gives up silently if no
    // sheet can be had or nothing loads.
    void ShowResult(const NFilePath& path) override
    {
        SheetsManager* manager = GetSheetsManager();
        if (manager == nullptr)
            return;
        Sheet* sheet = manager->GetCurrentSheet();
        if (sheet == nullptr)
            sheet =
                manager->CreateSheet(NStr("CombineMSImages Result"), SheetsManager::kRawDataSheet);
        if (sheet == nullptr)
            return;
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        // The result joins the first existing stack by title: with stacks "A" and "B" it goes to
        // "A", and on a sheet without stacks it goes to "Result".
        const NString stack =
            stacks.GetCount() > 0 ? stacks[0]->GetTitle() : NString(NStr("Result"));
        LoadPaneManager loader;
        loader.AddFile(path, stack, NString());
        if (loader.LoadAll(*sheet, false, true) && loader.GetPanes().GetCount() > 0)
            loader.GetPanes()[0]->ExtractWholeImage(true);
    }

    Gel* ChooseReference() override
    {
        Sheet* sheet = GetCurrentSheet();
        // Null covers three cases: no sheet, a choice that was not made, and a sheet that still
        // has no reference afterwards. The gel returned belongs to the reference pane, so the
        // caller must not delete it.
        if (sheet == nullptr || !sheet->ChooseReference() || sheet->GetReference() == nullptr)
            return nullptr;
        return &sheet->GetReference()->GetGel();
    }

    std::unique_ptr<ImageToolWarp> BuildWarp(Gel& reference, Gel& other) override
    {
        // The local unique_ptr frees the warp if the landmarks give no result. On success release
        // hands it to LandmarkWarp, so there is one owner at a time.
        std::unique_ptr<Warp1D> warp(CreateWarp1D());
        if (!ComputeWarp1DFromLandmarks(&reference, &other, warp.get(), nullptr, true, nullptr))
            return nullptr;
        return std::make_unique<LandmarkWarp>(warp.release());
    }

    bool ChooseRowInterval(Gel& reference, const NBaseString& title, double& first,
                           double& last, bool& pixels) override
    {
        return ChooseRowIntervalOfRun(reference, title, first, last, pixels);
    }

    NLCMSPreferences* GetLCMSPreferences() override
    {
        NUserPreferences* preferences = Sheet::GetUserPreferences();
        // Points into the program's own preferences object, so changes made through it are not
        // confined to a copy.
        return preferences != nullptr ? &preferences->lcms : nullptr;
    }
};

// Static, because the host is installed by address and has to outlive each tool call that goes
// through it.
ProgramToolsHost s_host;

bool MergeImagesCommand(NCmd&, CommandContext& context)
{
    (void)MergeImagesToFile(context.GetSelectedGels(), nullptr);
    return true;
}

bool ConcatenateImagesCommand(NCmd&, CommandContext& context)
{
    (void)ConcatenateImagesToFile(context.GetSelectedGels(), nullptr);
    return true;
}

bool ConcatenateSpectraCommand(NCmd&, CommandContext& context)
{
    (void)ConcatenateSpectra(context.GetSelectedGels(), nullptr);
    return true;
}

bool ComputeTICCommand(NCmd&, CommandContext& context)
{
    (void)ComputeTIC(context.GetSelectedGels());
    return true;
}

bool NormaliseUsingTICCommand(NCmd&, CommandContext& context)
{
    (void)NormaliseImagesUsingTIC(context.GetSelectedGels(), nullptr);
    return true;
}

bool RemoveBackgroundCommand(NCmd&, CommandContext& context)
{
    (void)RemoveBackground(context.GetSelectedGels(), nullptr, 0, 10, false);
    return true;
}

bool ImageFromSubfoldersCommand(NCmd&, CommandContext&)
{
    // This tool works from folders and not from the selection, so the context is unused. The user
    // is told about both outcomes, and the command answers true even when the creation was
    // aborted.
    const bool created = CreateImageFromSubfolders();
    ShowMessage(nullptr, NMessageKind::Information, NStr("Create image"),
                NStr(created ? "Creation successfully completed!" : "Creation aborted!"), NString(),
                -1);
    return true;
}

bool EditMassStepCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    // Owned by the sheet's windows: it closes itself, or goes with the sheet.
    auto* window = new MassStepWindow(*sheet, command.GetName().GetName());
    window->Show();
    return true;
}

// Passes the current step back unchanged and inverts only the flag: with a step of 0.5 in use, the
// call becomes SetDisplayMassStep(0.5, false), and the next run switches the same 0.5 on again.
bool ActivateMassStepCommand(NCmd&, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    (void)sheet->SetDisplayMassStep(sheet->GetDisplayMassStep(), !sheet->UsesDisplayMassStep());
    return true;
}
} // namespace

// Installs the host along with the executes, since tools started by these commands call back into
// it for sheets, warps and preferences.
void InstallImageToolExecutes()
{
    (void)ImageToolsHost::Install(&s_host);
    CommandExecutes::Set(kMergeImages, MergeImagesCommand);
    CommandExecutes::Set(kConcatenateImages, ConcatenateImagesCommand);
    CommandExecutes::Set(kConcatenateSpectra, ConcatenateSpectraCommand);
    CommandExecutes::Set(kComputeTIC, ComputeTICCommand);
    CommandExecutes::Set(kNormaliseUsingTIC, NormaliseUsingTICCommand);
    CommandExecutes::Set(kImageFromSubfolders, ImageFromSubfoldersCommand);
    CommandExecutes::Set(kRemoveBackground, RemoveBackgroundCommand);
    CommandExecutes::Set(kEditMassStep, EditMassStepCommand);
    CommandExecutes::Set(kActivateMassStep, ActivateMassStepCommand);
}

void UninstallImageToolHost()
{
    // Removes the host only if it is still this one, so a host installed later by someone else is
    // left in place.
    if (ImageToolsHost::Get() == &s_host)
        (void)ImageToolsHost::Install(nullptr);
}

bool IsImageToolToggleChecked(int number, bool& handled)
{
    // The sheet is looked up only for the one number handled here. For that number without a
    // current sheet, handled is true and the result is false, so the item shows unchecked.
    handled = number == kActivateMassStep;
    const Sheet* sheet = handled ? GetCurrentSheet() : nullptr;
    return sheet != nullptr && sheet->UsesDisplayMassStep();
}
