/*
 * Carries out the view commands: undo and redo, scrolling, zooming, grid lines, history markers,
 * sheet layout and stack pages. InstallViewCommandExecutes ties each function to its command
 * number; the command then arrives with a CommandContext that gives the current sheet and the
 * selected panes. Most functions record undo first and change the view afterwards, since a record
 * made later would hold the new state. Commands with settings ask the running script first and
 * open a dialog only when no script supplies them. Answering false stops a script, so it is kept
 * for refusals and missing objects.
 */
#include "app/ViewCommands.h"

#include "app/Application.h"
#include "app/CommandExecutes.h"
#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NString.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/NGridDlg.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceSchemas.h"
#include "sheets/ClearHistoryUndo.h"
#include "sheets/GelStackPane.h"
#include "sheets/GridLinesUndo.h"
#include "sheets/HistoryMarkerParamUndo.h"
#include "sheets/Sheet.h"
#include "sheets/SheetUndo.h"
#include "sheets/SheetsManager.h"
#include "sheets/StackLayoutSettingsParam.h"
#include "ui/ApplicationQuestion.h"
#include "ui/AskTextValue.h"
#include "ui/QApplication.h"
#include "ui/QDialog.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QTrackBar.h"
#include "view/NGridPane.h"
#include "view/QRootPane.h"

#include <memory>

namespace
{
/// The navigation undo kind.
constexpr int kMoveZoomKind = 4;

// Scroll directions of GelPaneMS::Scroll.
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kUp = 2;
constexpr int kDown = 3;

/// Undoes (or redoes) batch after batch until the one answered is not above the picked one.
bool UndoRedoWithDialog(CommandContext& context, bool undo)
{
    // Both are needed before anything is asked; the chooser is null while no dialog is installed.
    Sheet* sheet = context.GetSheet();
    UndoBatchChooser* chooser = UndoBatchChooser::Get();
    if (sheet == nullptr || chooser == nullptr)
        return false;
    int picked = 0;
    int mask = UndoBatchChooser::kAllKinds;
    if (!chooser->Choose(*sheet, undo, picked, mask))
        return false;
    const QBusyState busy;
    // The work is done in the condition. If 7 was picked and the calls answer 9, 8 and 7, the loop
    // ends after the third call, with batch 7 included. The mask must be the one the dialog gave,
    // so that the steps taken are of the kinds the user chose.
    while (UndoRedo(sheet, undo, mask) > picked)
    {
    }
    return true;
}

bool UndoWithDialog(NCmd&, CommandContext& context)
{
    return UndoRedoWithDialog(context, true);
}

bool RedoWithDialog(NCmd&, CommandContext& context)
{
    return UndoRedoWithDialog(context, false);
}

// Takes back one batch of the move and zoom kind and leaves other kinds alone. The result is
// dropped and the answer is true even with nothing to undo, so a script goes on.
bool UndoRedoMoveZoom(CommandContext& context, bool undo)
{
    if (Sheet* sheet = context.GetSheet())
        (void)UndoRedo(sheet, undo, kMoveZoomKind);
    return true;
}

bool UndoMoveZoom(NCmd&, CommandContext& context)
{
    return UndoRedoMoveZoom(context, true);
}

bool RedoMoveZoom(NCmd&, CommandContext& context)
{
    return UndoRedoMoveZoom(context, false);
}

// Records all selected panes before the first one scrolls, so each record holds the position
// before the move. An empty selection does nothing and still answers true.
bool MoveSelectedPanes(NCmd& command, CommandContext& context, int direction)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->Scroll(direction);
    return true;
}

// The direction is a template argument because CommandExecutes::Set takes a plain function with no
// room for extra data.
template <int Direction> bool MoveImages(NCmd& command, CommandContext& context)
{
    return MoveSelectedPanes(command, context, Direction);
}

bool MoveImagesSameLocation(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& selected = context.GetSelectedPanes();
    // The one selected pane serves as the model for the others, so none selected is refused just
    // like several.
    if (selected.GetCount() != 1)
    {
        ShowMessage(nullptr, NMessageKind::Error, command.GetName().GetName(),
                    NStr("Only one image should be selected."), NStr(""), -1);
        return false;
    }
    GelPane& pane = *selected[0];
    RecordUndo(pane, &command, GelMoveZoomUndo::Create);
    // SynchronizeOnCenter wants a list of GelPaneMS pointers, so the GelPane list is copied
    // element by element. The list includes the selected pane itself, and stays empty when the
    // pane has no sheet.
    NDynamicArray<GelPaneMS*> all;
    if (Sheet* sheet = pane.GetSheet())
    {
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (GelPane* each : panes)
            (void)all.Add(each);
    }
    pane.SynchronizeOnCenter(all);
    return true;
}

// Sets the same factor on both axes and zooms about each pane's own visible center. The command is
// passed in because the undo records are made under it; AdjustZoom hands over a different command
// than the one that was run.
bool ZoomSelectedPanes(NCmd& command, CommandContext& context, float factor)
{
    const QBusyState busy;
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->ZoomAtPoint(panes[i]->GetVisibleCenter(), ZoomScale{factor, factor});
    return true;
}

/// The fixed zoom commands, 1:32 to 32, and their factors.
struct FixedZoom
{
    int number;
    float factor;
};
// The order matters: entry i holds the factor 2^(i - 5), and both AdjustZoom and the ZoomImages
// instances rely on it. Entry 0 is 1/32, entry 5 is 1 and entry 10 is 32. The command numbers do
// not rise along with the factors, so the table must not be sorted by them.
constexpr FixedZoom kFixedZooms[] = {
    {40232, 0.03125f}, {40233, 0.0625f}, {40230, 0.125f}, {6271, 0.25f},
    {6272, 0.5f},      {6273, 1.0f},     {6274, 2.0f},    {6275, 4.0f},
    {6276, 8.0f},      {6277, 16.0f},    {6278, 32.0f},
};

template <int Index> bool ZoomImages(NCmd& command, CommandContext& context)
{
    return ZoomSelectedPanes(command, context, kFixedZooms[Index].factor);
}

/// "Adjust Zoom" (resource 10145): the track bar's position, 0 to 10 from 5; false when
/// cancelled.
bool AskZoomPosition(int& position)
{
    constexpr int kMiddle = 5;
    QDialog dialog(QWindowResource(10145), nullptr, QApplication::Get(), false, nullptr);
    QTrackBar* bar = dialog.GetTrackBar(1108);
    if (bar != nullptr)
    {
        // The range 0 to 10 matches the eleven entries of kFixedZooms; a wider range would let
        // AdjustZoom read past the table.
        bar->SetRange(0, 2 * kMiddle);
        bar->SetPosition(kMiddle);
    }
    // 1 << 5 is 32, so the two end labels read "1/32" and "32", the factors of the first and last
    // position.
    const NString largest = NNumberStr(1 << kMiddle, 0);
    if (QStaticText* label = dialog.GetStaticText(1200))
    {
        NString text;
        text.AssignConcat(NStr("1/"), largest);
        label->SetText(text);
    }
    if (QStaticText* label = dialog.GetStaticText(1201))
        label->SetText(largest);
    if (!dialog.RunModal())
        return false;
    // Without a track bar the middle position is answered, which is zoom 1.
    position = bar != nullptr ? bar->GetPosition() : kMiddle;
    return true;
}

/// The fixed zoom of position p, 2^(p - 5), run as its own command so that the undo records
/// carry its name.
bool AdjustZoom(NCmd&, CommandContext& context)
{
    int position = 0;
    {
        // This busy state ends with the block; ZoomSelectedPanes sets its own for the zooming.
        const QBusyState busy;
        if (!AskZoomPosition(position))
            return false;
    }
    // Position 3, for example, gives 2^(3 - 5) = 0.25 and command 6271.
    const FixedZoom& zoom = kFixedZooms[position];
    NCmd* fixed = NCommandManager::Instance().FindCommand(zoom.number);
    if (fixed == nullptr)
        return false;
    return ZoomSelectedPanes(*fixed, context, zoom.factor);
}

// Zooms relative to the present scale, by 2 in either direction, whereas ZoomSelectedPanes sets a
// given factor.
bool ZoomSelectedPanesInOut(NCmd& command, CommandContext& context, bool in)
{
    const QBusyState busy;
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        const QPoint center = pane.GetVisibleCenter();
        // The center is given twice, as a model point and as its place in the view before the
        // zoom.
        pane.ZoomBy(center, pane.ModelToViewPoint(center), 2.0f, in);
    }
    return true;
}

bool ZoomImagesIn(NCmd& command, CommandContext& context)
{
    return ZoomSelectedPanesInOut(command, context, true);
}

bool ZoomImagesOut(NCmd& command, CommandContext& context)
{
    return ZoomSelectedPanesInOut(command, context, false);
}

bool FitSelectedPanes(NCmd&, CommandContext& context)
{
    const QBusyState busy;
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->ExtractWholeImage(true);
    return true;
}

bool DualColor(NCmd& command, CommandContext& context)
{
    // Without a sheet there is nothing to change, yet the answer is true and a script continues.
    // The same holds for TransparentBlink.
    if (Sheet* sheet = context.GetSheet())
    {
        PushSheetUndo(&command);
        sheet->SetDualColor(command.GetToggleState());
    }
    return true;
}

bool TransparentBlink(NCmd& command, CommandContext& context)
{
    if (Sheet* sheet = context.GetSheet())
    {
        PushSheetUndo(&command);
        sheet->SetTransparentBlink(command.GetToggleState());
    }
    return true;
}

// Unlike the two toggles above, this answers false without a sheet. The mode is passed on to the
// sheet as it is.
bool RunOverlappedShapeCommand(NCmd& command, CommandContext& context, int mode)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    PushSheetUndo(&command);
    sheet->SetOverlappedShape(mode);
    return true;
}

template <int Mode> bool OverlappedShape(NCmd& command, CommandContext& context)
{
    return RunOverlappedShapeCommand(command, context, Mode);
}

bool SetReference(NCmd&, CommandContext& context)
{
    // The result of the choice is dropped, so a script goes on whether or not a reference was
    // chosen.
    if (Sheet* sheet = context.GetSheet())
        (void)sheet->ChooseReference();
    return true;
}

// Null while there is no application object, so callers must check it.
NUserPreferences* UserPreferences()
{
    Application* application = Application::Get();
    return application != nullptr ? &application->GetUserPreferences() : nullptr;
}

bool ShowHideGridLines(NCmd& command, CommandContext& context)
{
    PushGridLinesUndo(&command);
    SheetsManager* manager = context.GetSheetsManager();
    // The grids are rebuilt only when the wanted state differs from the current one.
    if (manager != nullptr && command.GetToggleState() != manager->GetShowGridLines())
    {
        manager->SetShowGridLines(command.GetToggleState());
        manager->ApplyGridLines();
    }
    return true;
}

/// The grid settings a script gives; false without script parameters.
bool EditGridLinesParam(GridLineSettings& settings)
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    // A false answer has two meanings, no script parameters or a failed read; EditGridLines tells
    // them apart with HasScriptReadFailed.
    if (!NCommandManager::Instance().GetScriptParameters(*list))
        return false;
    ReadGridLinesParam(*list, settings);
    return true;
}

bool EditGridLines(NCmd& command, CommandContext& context)
{
    NUserPreferences* preferences = UserPreferences();
    if (preferences == nullptr)
        return false;
    // Works on a copy, so a cancelled dialog or a failed script read leaves the preferences as
    // they were.
    GridLineSettings settings = preferences->grid;
    const bool scripted = EditGridLinesParam(settings);
    // Without this check a script with unreadable parameters would open the dialog as if the user
    // had run the command.
    if (!scripted && NCommandManager::Instance().HasScriptReadFailed())
        return false;
    if (!scripted)
    {
        NGridDlg dialog(nullptr, settings);
        if (!dialog.RunModal())
            return false;
        dialog.GetSettings(settings);
    }
    // Recorded after the last point of refusal and before the preferences change, so a cancelled
    // edit leaves no record.
    PushGridLinesUndo(&command);
    preferences->grid = settings;
    SheetsManager* manager = context.GetSheetsManager();
    // Settings from the dialog are recorded as parameters; those from a script are not recorded
    // again here.
    if (!scripted)
    {
        const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
        FillGridLinesParam(settings, *list);
        NCommandManager::Instance().RecordParameters(*list);
    }
    if (manager != nullptr)
    {
        // Shown grids are made again so that they follow the new settings.
        manager->SetShowGridLines(true);
        manager->ApplyGridLines();
    }
    return true;
}

/// The last marker name entered in this run.
NString& LastMarkerName()
{
    static NString name;
    return name;
}

// Takes the name from the running script or asks for it, offering the last one entered. Either way
// the parameters are recorded afterwards. Returns false on a failed script read or a cancelled
// question, with nothing recorded.
bool AskHistoryMarkerName(const HistoryMarkerParam& definition, NString& name)
{
    NCommandManager& commands = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = definition.NewList();
    if (!commands.GetScriptParameters(*list))
    {
        if (commands.HasScriptReadFailed())
            return false;
        if (!AskTextValue(NStr("History Marker"), NStr("Marker Name"), LastMarkerName(), name,
                          false, nullptr))
            return false;
        // Only a name typed by the user is remembered; one from a script does not change the next
        // suggestion.
        LastMarkerName() = name;
        list->GetAt(0)->SetString(name);
    }
    else
    {
        name = list->GetAt(0)->GetString();
    }
    commands.RecordParameters(*list);
    return true;
}

bool InsertMarkInHistory(NCmd& command, CommandContext& context)
{
    NString name;
    if (!AskHistoryMarkerName(HistoryMarkerParam::Instance(), name))
        return false;
    // The name is not handed over here; AskHistoryMarkerName has already recorded it as the
    // command's parameter.
    RecordUndoForEach(context.GetSelectedPanes(), &command, HistoryMarkerParamUndo::Create);
    return true;
}

const QuestionKey& ClearHistoryKey()
{
    static const QuestionKey key;
    return key;
}

bool ClearHistory(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    // With no run selected there is nothing to confirm, and the question is skipped.
    if (gels.GetCount() > 0)
    {
        NString detail;
        detail.AssignConcat(NStr("History from "), NNumberStr(gels.GetCount(), 0), NStr(" "),
                            GetRunsTerm(), NStr(" will be cleared."));
        if (!AskApplicationQuestionRemembered(ClearHistoryKey(), NStr("Clear History"),
                                              NStr("Are you sure you want to clear history?"),
                                              detail, NStr("Yes"), NStr("No")))
            return false;
    }
    const NDynamicArray<GelPane*>& selected = context.GetSelectedPanes();
    // For each run, the selected panes that show it get their records first, and then the run gets
    // its own. Panes are matched to runs by comparing gel addresses.
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        Gel* gel = gels[g];
        for (int p = selected.GetCount() - 1; p >= 0; --p)
            if (&selected[p]->GetGel() == gel)
                RecordUndo(*selected[p], &command, ClearHistoryUndo::Create);
        RecordUndoForGel(gel, &command, ClearHistoryUndo::Create);
    }
    int allPanes = 0;
    if (SheetsManager* manager = context.GetSheetsManager())
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        NDynamicArray<GelPane*> panes;
        for (Sheet* sheet : sheets)
        {
            sheet->GetAllPanes(panes);
            allPanes += panes.GetCount();
        }
    }
    // The record without a run is added only when the selected panes are as many as the total.
    // Without a sheets manager the total stays 0, so only an empty selection matches.
    if (selected.GetCount() == allPanes)
        RecordUndoForGel(nullptr, &command, ClearHistoryUndo::Create);
    return true;
}
/// The current sheet's stack grid takes the layout (0 or less: automatic) after its stacks
/// return to their own order; "Free..." asks first and answers false when refused.
bool RunSheetLayout(NCmd& command, CommandContext& context, int columns, int rows, bool ask)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    if (ask)
    {
        // The present grid size replaces the columns and rows passed in, so that the question
        // starts from what is shown.
        const QPoint current = sheet->GetGridSize();
        columns = current.x;
        rows = current.y;
        if (!StackLayoutSettingsParam::Ask(NStr("Sheet Settings"),
                                           NStr("Choose the number of panes to display"), columns,
                                           rows))
            return false;
    }
    // Comes after the question, so a refusal leaves neither a record nor a changed layout.
    PushSheetUndo(&command);
    sheet->RestoreStackOrder();
    sheet->SetGridSize(columns, rows);
    sheet->Invalidate();
    return true;
}

template <int Columns, int Rows> bool SheetLayout(NCmd& command, CommandContext& context)
{
    return RunSheetLayout(command, context, Columns, Rows, false);
}

bool SheetLayoutFree(NCmd& command, CommandContext& context)
{
    return RunSheetLayout(command, context, 0, 0, true);
}

/// Every selected stack of the current sheet turns one page.
bool TurnSelectedStacks(CommandContext& context, bool forward)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return false;
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    // Stacks that are not selected keep their page. The answer is true even when none is selected.
    for (int i = 0; i < stacks.GetCount(); ++i)
        if (stacks[i]->IsSelected())
            stacks[i]->TurnPage(forward);
    // After the turn a pointer that has not moved may lie over other content, so a location update
    // is posted.
    PostMouseLocationUpdate();
    return true;
}

bool NextPage(NCmd&, CommandContext& context)
{
    return TurnSelectedStacks(context, true);
}

bool PreviousPage(NCmd&, CommandContext& context)
{
    return TurnSelectedStacks(context, false);
}

// Calls a static function of NGridPane and uses nothing from the context, so it works without a
// sheet or a selection.
bool SwitchLastMove(NCmd&, CommandContext&)
{
    NGridPane::SwitchLastMove();
    PostMouseLocationUpdate();
    return true;
}
} // namespace

// Has to run before these commands can do anything. A function that serves several commands is
// entered once per template instance.
void InstallViewCommandExecutes()
{
    CommandExecutes::Set(40257, UndoWithDialog);
    CommandExecutes::Set(40259, RedoWithDialog);
    CommandExecutes::Set(40717, AdjustZoom);
    CommandExecutes::Set(40678, UndoMoveZoom);
    CommandExecutes::Set(40679, RedoMoveZoom);
    CommandExecutes::Set(40282, InsertMarkInHistory);
    CommandExecutes::Set(40283, ClearHistory);
    CommandExecutes::Set(6201, ShowHideGridLines);
    CommandExecutes::Set(6202, EditGridLines);
    CommandExecutes::Set(6005, MoveImages<kUp>);
    CommandExecutes::Set(6006, MoveImages<kDown>);
    CommandExecutes::Set(6007, MoveImages<kLeft>);
    CommandExecutes::Set(6008, MoveImages<kRight>);
    CommandExecutes::Set(40251, MoveImagesSameLocation);
    // Each index must be the position of the same command number in kFixedZooms: 6273 is entry 5
    // there, which gives zoom 1. A new entry in the middle of the table shifts all indices after
    // it.
    CommandExecutes::Set(40232, ZoomImages<0>);
    CommandExecutes::Set(40233, ZoomImages<1>);
    CommandExecutes::Set(40230, ZoomImages<2>);
    CommandExecutes::Set(6271, ZoomImages<3>);
    CommandExecutes::Set(6272, ZoomImages<4>);
    CommandExecutes::Set(6273, ZoomImages<5>);
    CommandExecutes::Set(6274, ZoomImages<6>);
    CommandExecutes::Set(6275, ZoomImages<7>);
    CommandExecutes::Set(6276, ZoomImages<8>);
    CommandExecutes::Set(6277, ZoomImages<9>);
    CommandExecutes::Set(6278, ZoomImages<10>);
    CommandExecutes::Set(6279, ZoomImagesIn);
    CommandExecutes::Set(6280, ZoomImagesOut);
    CommandExecutes::Set(40625, FitSelectedPanes);
    CommandExecutes::Set(40651, DualColor);
    CommandExecutes::Set(40653, TransparentBlink);
    CommandExecutes::Set(40359, OverlappedShape<2>);
    CommandExecutes::Set(40360, OverlappedShape<3>);
    CommandExecutes::Set(40361, OverlappedShape<-1>);
    CommandExecutes::Set(41027, SetReference);
    // The arguments are columns, then rows, and -1 leaves that count automatic: <1, 1> shows a
    // single stack, <-1, 1> one row and <1, -1> one column.
    CommandExecutes::Set(40608, SheetLayout<1, 1>);
    CommandExecutes::Set(40606, SheetLayout<-1, -1>);
    CommandExecutes::Set(40607, SheetLayoutFree);
    CommandExecutes::Set(40610, SheetLayout<-1, 1>);
    CommandExecutes::Set(40611, SheetLayout<1, -1>);
    CommandExecutes::Set(6243, SwitchLastMove);
    CommandExecutes::Set(6246, NextPage);
    CommandExecutes::Set(6247, PreviousPage);
}
