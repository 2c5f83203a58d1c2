/*
 * Ties an undo record to its command: parameters are copied over once, and a dying record
 * withdraws from the batch being recorded.
 */
#include "command/NUndo.h"

#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NParameter.h"
#include "command/NUndoList.h"

NUndo::NUndo(NCmd* command) : NAction(command) {}

NUndo::~NUndo()
{
    NUndoList::ForgetBatchRecord(this);
    m_parameters.DeleteAll();
}

bool NUndo::IsUndoable() const
{
    return true;
}

void NUndo::TakeCommandParameters()
{
    if (m_parametersTaken)
        return;
    // Set before the command is looked up, so a null command also uses up the one chance.
    m_parametersTaken = true;
    m_parameters.DeleteAll();
    if (NCmd* command = GetCommand())
        for (const NParameter* parameter : command->GetRecordedParameters())
            AddParameter(*parameter);
}

Gel* NUndo::GetFileData() const
{
    return CommandHost::Get().GetOpenGel(GetGelIdentity());
}
