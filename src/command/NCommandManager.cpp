#include "command/NCommandManager.h"

#include "base/NException.h"
#include "base/NHashString.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "base/QBusyState.h"

#include <memory>

namespace
{
/// Merges p into recorded: an unnamed list child by child, a named parameter in place of the
/// first recorded one of the same name, or at the end.
void MergeRecorded(NDynamicArray<NParameter*>& recorded, const NParameter& p)
{
    const NParameter::Def& def = p.GetDefinition();
    if (p.IsList() && def.GetKey().IsEmpty())
    {
        const auto& list = static_cast<const NParameterList&>(p);
        for (int i = 0; i < list.GetCount(); ++i)
            MergeRecorded(recorded, *list.GetChild(i));
        return;
    }
    std::unique_ptr<NParameter> copy = p.Clone();
    if (copy == nullptr)
        return;
    const NHashString& key = def.GetName().GetKey();
    for (int i = 0; i < recorded.GetCount(); ++i)
    {
        if (recorded[i]->GetDefinition().GetName().GetKey().IsEqual(key))
        {
            delete recorded[i];
            recorded[i] = copy.release();
            return;
        }
    }
    if (!recorded.Add(copy.get()))
        throw QMemoryException();
    copy.release();
}
} // namespace

NCommandManager& NCommandManager::Instance()
{
    static NCommandManager manager;
    return manager;
}

NCommandManager::~NCommandManager()
{
    DeleteAllCommands();
}

void NCommandManager::AddCommand(NCmd* command)
{
    if (!m_registry.Add(command))
        throw QMemoryException();
}

void NCommandManager::RemoveCommand(NCmd* command)
{
    if (m_recorder == command)
        m_recorder = nullptr;
    m_registry.Remove(command);
}

void NCommandManager::DeleteAllCommands()
{
    const int count = m_registry.GetCount();
    // Emptied first, so that the dying commands find nothing to remove.
    (void)m_registry.SetCount(0);
    NCmd** commands = m_registry.GetItems();
    for (int i = count - 1; i >= 0; --i)
        delete commands[i];
}

NCmd* NCommandManager::FindCommand(int number) const
{
    for (int i = m_registry.GetCount() - 1; i >= 0; --i)
        if (m_registry[i]->GetId() == number)
            return m_registry[i];
    return nullptr;
}

NCmd* NCommandManager::FindCommandByName(const NHashString& key) const
{
    for (int i = m_registry.GetCount() - 1; i >= 0; --i)
        if (m_registry[i]->GetName().GetKey().IsEqual(key))
            return m_registry[i];
    return nullptr;
}

void NCommandManager::UpdateContext()
{
    m_context.Update(CommandHost::Get().GetCurrentSheet());
}

bool NCommandManager::RunCommand(int number)
{
    const QBusyState busy;
    UpdateContext();
    NCmd* command = FindCommand(number);
    if (command == nullptr || !command->CanRun())
        return false;
    const Record record(command);
    if (command->IsToggle())
        command->SetToggleState(!command->IsChecked());
    (void)command->Execute(m_context);
    return true;
}

void NCommandManager::BeginRecord(NCmd* command)
{
    m_recorder = command;
    if (command == nullptr)
        return;
    command->m_recorded.DeleteAll();
    NUndoList::OpenBatch();
}

void NCommandManager::EndRecord()
{
    m_recorder = nullptr;
}

void NCommandManager::RecordParameters(const NParameter& parameter)
{
    if (m_recorder != nullptr)
        MergeRecorded(m_recorder->m_recorded, parameter);
}

void NCommandManager::RegisterScriptUndoList(NUndoList& list)
{
    if (m_runningScript != nullptr && m_runningScript->undoLists.IndexOf(&list) < 0 &&
        !m_runningScript->undoLists.Add(&list))
        throw QMemoryException();
}

void NCommandManager::UnregisterScriptUndoList(NUndoList& list)
{
    if (m_runningScript != nullptr)
        m_runningScript->undoLists.Remove(&list);
}

NCommandManager::Record::Record(NCmd* command)
{
    Instance().BeginRecord(command);
}

NCommandManager::Record::~Record()
{
    FinishBatchUndos();
    Instance().EndRecord();
}
