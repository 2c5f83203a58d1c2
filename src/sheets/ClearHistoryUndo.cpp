/*
 * Moves the archived actions of an undo list into a record and back, so that one Apply reverses
 * the one before.
 */
#include "sheets/ClearHistoryUndo.h"

#include "command/NUndoList.h"
#include "msrun/Gel.h"

#include <new>

const NRuntimeInfo ClearHistoryUndo::s_runtimeInfo("ClearHistoryUndo");

int ClearHistoryUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ClearHistoryUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ClearHistoryUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ClearHistoryUndo::ClearHistoryUndo(NCmd* command) : NUndo(command) {}

ClearHistoryUndo::~ClearHistoryUndo()
{
    for (int i = 0; i < m_entries.GetCount(); ++i)
        delete m_entries[i];
}

std::unique_ptr<NUndo> ClearHistoryUndo::Create(NCmd* command)
{
    // Gives a null pointer when memory runs out, instead of throwing.
    return std::unique_ptr<NUndo>(new (std::nothrow) ClearHistoryUndo(command));
}

NUndoList& ClearHistoryUndo::GetHistoryList() const
{
    if (Gel* gel = GetFileData())
        return gel->GetUndoList();
    return NUndoList::GetGlobal();
}

void ClearHistoryUndo::SaveState()
{
    // The record is new: it holds nothing yet.
    GetHistoryList().SwapArchive(nullptr, m_entries);
}

void ClearHistoryUndo::Apply()
{
    // Receives the list's current entries while the held ones go in. The closing Swap makes them
    // the record's own, since the destructor deletes whatever m_entries holds.
    NDynamicArray<NAction*> present;
    GetHistoryList().SwapArchive(&m_entries, present);
    m_entries.Swap(present);
}
