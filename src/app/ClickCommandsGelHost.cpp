#include "app/ClickCommandsGelHost.h"

#include "command/ClickCmd.h"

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
