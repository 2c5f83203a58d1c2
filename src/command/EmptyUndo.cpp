#include "command/EmptyUndo.h"

#include "command/NUndoList.h"

EmptyUndo* EmptyUndo::Create(NCmd* command)
{
    auto record = std::make_unique<EmptyUndo>(command);
    EmptyUndo* pushed = record.get();
    NUndoList::GetGlobal().Push(std::move(record));
    return pushed;
}

bool EmptyUndo::IsUndoable() const
{
    return false;
}

void EmptyUndo::Apply() {}

void EmptyUndo::SaveState() {}
