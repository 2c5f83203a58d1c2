/*
 * Records that a command ran with nothing to restore, either pushed on the global undo list or
 * handed to the caller.
 */
#include "command/EmptyUndo.h"

#include "command/NUndoList.h"

EmptyUndo* EmptyUndo::Create(NCmd* command)
{
    auto record = std::make_unique<EmptyUndo>(command);
    // Taken before the move, which leaves record null.
    EmptyUndo* pushed = record.get();
    NUndoList::GetGlobal().Push(std::move(record));
    return pushed;
}

std::unique_ptr<NUndo> EmptyUndo::CreateForCommand(NCmd* command)
{
    return std::make_unique<EmptyUndo>(command);
}

bool EmptyUndo::IsUndoable() const
{
    return false;
}

void EmptyUndo::Apply() {}

void EmptyUndo::SaveState() {}
