/*
 * Connects the "3D View" command to Gel3DReport, whose result becomes the command's answer.
 */
#include "app/View3DCommands.h"

#include "app/CommandExecutes.h"
#include "view3d/Gel3DReport.h"

namespace
{
bool Show3DView(NCmd&, CommandContext&)
{
    return Gel3DReport::ShowForCurrentSheet();
}
} // namespace

void InstallView3DExecutes()
{
    CommandExecutes::Set(Gel3DReport::kOpenCommand, Show3DView);
}
