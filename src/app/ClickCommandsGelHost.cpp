#include "app/ClickCommandsGelHost.h"

#include "command/ClickCmd.h"
#include "match/MatchSetTables.h"

NCmd* ClickCommandsGelHost::GetClickCommand(Click click)
{
    switch (click)
    {
    case Click::DeletePeak:
        return &::GetClickCommand(ClickAction::DeletePeak);
    case Click::EditSpotsSet:
        return &::GetClickCommand(ClickAction::EditSpotsSet);
    }
    return nullptr;
}

bool ClickCommandsGelHost::IsMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels)
{
    return AnyGelMatchedInSheet(sheet, gels);
}

void ClickCommandsGelHost::PushMatchSetUndo(Sheet& sheet, NCmd& command)
{
    PushMatchSetUndoOfSheet(&command, sheet);
}

void ClickCommandsGelHost::ClearMatchTable(Sheet& sheet)
{
    ClearMatchTableOfSheet(sheet);
}
