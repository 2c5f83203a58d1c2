/*
 * Keeps the registry of commands, runs them by number or from XML scripts, and collects the
 * parameter values they report. A run refreshes the context, checks CanRun, opens a Record and
 * then executes; Record opens an undo batch and names the command that RecordParameters writes to.
 * A script does this for its elements in turn, with the reader set to the current one so that the
 * command can fetch its parameters through GetScriptParameters. Running scripts form a stack, and
 * undo lists register with the innermost. When a script completes, its batches are folded into one
 * in each registered list.
 */
#include "command/NCommandManager.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/XMLNode.h"
#include "command/BatchUndo.h"
#include "command/CommandHost.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "command/QuestionParam.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/// Merges p into recorded: an unnamed list child by child, a named parameter in place of the
/// first recorded one of the same name, or at the end. The elements of an unnamed list of
/// elements replace every recorded element of their name together, so that none is lost.
void MergeRecorded(NDynamicArray<NParameter*>& recorded, const NParameter& p)
{
    const NParameter::Def& def = p.GetDefinition();
    constexpr int kElementListCode = 4;
    if (def.GetTypeCode() == kElementListCode && def.GetKey().IsEmpty())
    {
        const auto& elements = static_cast<const Values&>(p);
        const NHashString& key = elements.GetValuesDef().GetElementDef().GetName().GetKey();
        // Backwards, so that RemoveAt does not shift entries still to be visited.
        for (int i = recorded.GetCount() - 1; i >= 0; --i)
            if (recorded[i]->GetDefinition().GetName().GetKey().IsEqual(key))
            {
                delete recorded[i];
                recorded.RemoveAt(i);
            }
        for (int i = 0; i < elements.GetCount(); ++i)
        {
            std::unique_ptr<NParameter> copy = elements.GetChild(i)->Clone();
            if (copy == nullptr)
                continue;
            if (!recorded.Add(copy.get()))
                throw QMemoryException();
            copy.release();
        }
        return;
    }
    if (p.IsList() && def.GetKey().IsEmpty())
    {
        const auto& list = static_cast<const NParameterList&>(p);
        for (int i = 0; i < list.GetCount(); ++i)
            MergeRecorded(recorded, *list.GetChild(i));
        return;
    }
    // Cloned before anything is deleted, so a null clone leaves the earlier recorded value in
    // place.
    std::unique_ptr<NParameter> copy = p.Clone();
    if (copy == nullptr)
        return;
    const NHashString& key = def.GetName().GetKey();
    for (int i = 0; i < recorded.GetCount(); ++i)
    {
        if (recorded[i]->GetDefinition().GetName().GetKey().IsEqual(key))
        {
            // The new value takes the old one's slot, which keeps the recorded order: A, B with a
            // new A stays A, B.
            delete recorded[i];
            recorded[i] = copy.release();
            return;
        }
    }
    if (!recorded.Add(copy.get()))
        throw QMemoryException();
    copy.release();
}

/// The command on whose behalf scripts held in a text run; it does nothing itself.
class ScriptCommand : public NCmd
{
public:
    // Number and icon of -1 make the base constructor skip the icon, and being unscriptable lets a
    // scriptable command of the same name win the lookup by name.
    ScriptCommand() : NCmd(NStr("Run Script"), 0, 128, 15, -1, -1, false) {}

    [[nodiscard]] int GetId() const override { return -1; }
    bool Execute(CommandContext&) override { return true; }
};

/// The unnamed list with the one path "File Path".
class FilePathList : public NParameterList::Def
{
public:
    FilePathList() { AddFilePath(NStr("File Path"), NFilePath(), true); }
};

/// The command elements of a script: the child elements of its root but "Fileinfo" (letter
/// case counts), which describes the file.
class ScriptElements
{
public:
    explicit ScriptElements(const XMLNode& root)
    {
        root.GetChildren(m_nodes);
        NString name;
        for (int i = m_nodes.GetCount() - 1; i >= 0; --i)
        {
            (void)m_nodes[i]->GetName(name);
            if (name.IsEqual(NStr("Fileinfo")))
            {
                delete m_nodes[i];
                m_nodes.RemoveAt(i, 1);
            }
        }
    }
    ScriptElements(const ScriptElements&) = delete;
    ScriptElements& operator=(const ScriptElements&) = delete;
    ~ScriptElements() { m_nodes.DeleteAll(); }

    [[nodiscard]] int GetCount() const { return m_nodes.GetCount(); }
    [[nodiscard]] const XMLNode& operator[](int i) const { return *m_nodes[i]; }

private:
    NDynamicArray<XMLNode*> m_nodes; // owned
};

void ShowScriptError(const NBaseString& text)
{
    ShowMessage(nullptr, NMessageKind::Error, NStr("Run Script"), text, NString::Empty(), -1);
}
} // namespace

/// A script run on top of the stack of running scripts, for the time of the scope: it is taken
/// off and the recording closed on every way out.
class NCommandManager::ScriptScope
{
public:
    ScriptScope(NCommandManager& manager, RunningScript& script) : m_manager(manager)
    {
        // The script object lives in the caller's frame and is only linked in, so it must outlive
        // this scope.
        script.next = manager.m_runningScript;
        manager.m_runningScript = &script;
    }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;
    ~ScriptScope()
    {
        m_manager.m_runningScript = m_manager.m_runningScript->next;
        m_manager.EndRecord();
    }

private:
    NCommandManager& m_manager;
};

NCommandManager& NCommandManager::Instance()
{
    static NCommandManager manager;
    return manager;
}

NCommandManager::NCommandManager()
{
    QuestionParam::InstallScript();
}

NCommandManager::~NCommandManager()
{
    // Done in the destructor's body, while the registry still exists, because each dying command
    // calls RemoveCommand.
    DeleteAllCommands();
}

void NCommandManager::AddCommand(NCmd* command)
{
    if (!m_registry.Add(command))
        throw QMemoryException();
}

void NCommandManager::RemoveCommand(NCmd* command)
{
    // A command may die while it is being recorded; later reports must then find no recorder.
    if (m_recorder == command)
        m_recorder = nullptr;
    if (m_scriptCommand == command)
        m_scriptCommand = nullptr;
    m_registry.Remove(command);
}

void NCommandManager::DeleteAllCommands()
{
    const int count = m_registry.GetCount();
    // Emptied first, so that the dying commands find nothing to remove.
    (void)m_registry.SetCount(0);
    // The old pointers are still read from the array's storage, which relies on SetCount(0)
    // leaving that storage in place. The command registered last is deleted first.
    NCmd** commands = m_registry.GetItems();
    for (int i = count - 1; i >= 0; --i)
        delete commands[i];
}

NCmd* NCommandManager::FindCommand(int number) const
{
    // Searched from the end, so of two commands with one number the one registered later is found.
    for (int i = m_registry.GetCount() - 1; i >= 0; --i)
        if (m_registry[i]->GetId() == number)
            return m_registry[i];
    return nullptr;
}

NCmd* NCommandManager::FindCommandByName(const NHashString& key) const
{
    // A click command that shares a menu command's name must not take its script runs.
    NCmd* unscriptable = nullptr;
    for (int i = m_registry.GetCount() - 1; i >= 0; --i)
    {
        NCmd* command = m_registry[i];
        if (!command->GetName().GetKey().IsEqual(key))
            continue;
        if (command->IsScriptable())
            return command;
        if (unscriptable == nullptr)
            unscriptable = command;
    }
    return unscriptable;
}

void NCommandManager::UpdateContext()
{
    m_context.Update(CommandHost::Get().GetCurrentSheet());
}

void NCommandManager::UpdateMenuStates(MenuBar& menuBar)
{
    UpdateContext();
    std::vector<int> runnable;
    std::vector<NCmd*> toggles;
    for (int i = m_registry.GetCount() - 1; i >= 0; --i)
    {
        NCmd* command = m_registry[i];
        if (command->CanRun())
            runnable.push_back(command->GetId());
        if (command->IsToggle())
            toggles.push_back(command);
    }
    // Noted from the last to the first: applied backwards, that is in registry order.
    for (auto it = runnable.rbegin(); it != runnable.rend(); ++it)
        menuBar.SetEnabled(*it, true);
    for (auto it = toggles.rbegin(); it != toggles.rend(); ++it)
        menuBar.SetChecked((*it)->GetId(), (*it)->IsChecked());
}

bool NCommandManager::RunCommand(int number)
{
    const QBusyState busy;
    UpdateContext();
    NCmd* command = FindCommand(number);
    if (command == nullptr || !command->CanRun())
        return false;
    // Opened before the toggle turns, so values reported by SetToggleState are recorded too.
    const Record record(command);
    // The new state is the opposite of IsChecked, not of GetToggleState, so it follows the
    // application's present state; Execute then finds it already turned.
    if (command->IsToggle())
        command->SetToggleState(!command->IsChecked());
    (void)command->Execute(m_context);
    // True means that the command was found and run; Execute's own result is not passed on.
    return true;
}

void NCommandManager::BeginRecord(NCmd* command)
{
    m_recorder = command;
    if (command == nullptr)
        return;
    // Only the start of a run empties the values here, so they stay readable after EndRecord until
    // the same command runs again.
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
    // Each list is held once, so that it is folded once however often it registers. Without a
    // running script nothing is kept.
    if (m_runningScript != nullptr && m_runningScript->undoLists.IndexOf(&list) < 0 &&
        !m_runningScript->undoLists.Add(&list))
        throw QMemoryException();
}

void NCommandManager::UnregisterScriptUndoList(NUndoList& list)
{
    // Every run, not only the innermost: an outer run folds its lists when it completes.
    for (RunningScript* script = m_runningScript; script != nullptr; script = script->next)
        script->undoLists.Remove(&list);
}

bool NCommandManager::RunScriptFile(const NFilePath& path, NCmd& command)
{
    // Static, so the definition outlives this call, as the recording command keeps clones of the
    // parameters made from it.
    static const FilePathList s_filePath;
    const std::unique_ptr<NParameterList> list = s_filePath.NewList();
    list->GetAt(0)->SetString(path.GetString());
    // Recorded before the script starts, because the script's commands take over as recorder.
    RecordParameters(*list);
    NInputXML reader;
    if (!reader.Open(path, NTagName(NStr("Script")), true, true))
        return false;
    (void)RunScriptCommands(command.GetName().GetName(), reader, command);
    // Also true when the user declines or a command fails: the result tells only that the file
    // could be opened.
    return true;
}

void NCommandManager::RunScript(const NBaseString& name, const NBaseString& text)
{
    NCmd& command = GetScriptCommand();
    NInputXML reader;
    if (!reader.OpenText(text, NTagName(NStr("Script")), NStr("Script"), true))
        return;
    (void)RunScriptCommands(name, reader, command);
}

bool NCommandManager::RunScriptCommands(const NBaseString& batchName, NInputXML& reader,
                                        NCmd& command)
{
    const ScriptElements elements(reader.GetNode());
    NString question(NStr("Do you want to execute:\n"));
    NString name;
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        (void)elements[i].GetName(name);
        question.Append(name, NStr("\n"));
    }
    // For the elements Zoom and Cut the text is "Do you want to execute:", then Zoom, Cut and "?",
    // each on a line of its own.
    question.Append(NStr("?"));
    if (!AskQuestion(nullptr, QuestionKey::NoKey, NStr("Run Script"), question, NString::Empty(),
                     NString::Empty(), true, NStr("Yes"), NStr("No"), false, false))
        return false;

    const QBusyState busy;
    // Declared outside the inner block, since its ok flag and undo lists are still needed after
    // the scope has taken it off the stack.
    RunningScript script;
    script.reader = &reader;
    // The batch the first command opens: records of earlier batches are no part of the script.
    const int firstBatch = NUndoList::GetBatchNumber() + 1;
    int highestKind = 0;
    bool failed = false;
    {
        const ScriptScope scope(*this, script);
        for (int i = 0; i < elements.GetCount() && !failed; ++i)
        {
            (void)elements[i].GetName(name);
            NCmd* found = FindCommandByName(NHashString(name));
            if (found == nullptr)
            {
                ShowScriptError(NString(NStr("The command "), name, NStr(" was not found.")));
                failed = true;
                break;
            }
            // Refreshed for each element, since the commands before it may have changed what can
            // run.
            UpdateContext();
            // A command that cannot run now is passed over and the script goes on, unlike an
            // unknown name, which stops it.
            if (!found->CanRun())
                continue;
            const Record record(found);
            reader.SetNode(elements[i]);
            // A toggle turns as when run by number.
            if (found->IsToggle())
                found->SetToggleState(!found->IsChecked());
            if (!found->Execute(m_context))
            {
                ShowScriptError(NString(NStr("The script was stopped at the command: "),
                                        found->GetName().GetName(), NStr(".")));
                failed = true;
                break;
            }
            // Only completed commands count: kinds 1, 16 and 2 give 16.
            highestKind = std::max(highestKind, found->GetKind());
        }
    }
    // GetScriptParameters clears ok when it cannot read a parameter. The loop itself does not test
    // that flag, and after either kind of failure the commands' batches are left unfolded.
    if (failed || !script.ok)
        return false;
    for (int i = script.undoLists.GetCount() - 1; i >= 0; --i)
        script.undoLists[i]->CollapseIntoBatch(
            firstBatch, std::make_unique<BatchUndo>(&command, batchName, highestKind));
    return true;
}

bool NCommandManager::GetScriptParameters(NParameter& parameter)
{
    if (m_runningScript == nullptr)
        return false;
    NInputXML& reader = *m_runningScript->reader;
    // A stop mark withholds the parameters without clearing ok, so by itself it does not count as
    // a read failure.
    if (IsStopNode(reader.GetNode()))
        return false;
    if (!reader.ReadParameters(parameter))
    {
        m_runningScript->ok = false;
        return false;
    }
    RecordParameters(parameter);
    return true;
}

bool NCommandManager::IsInteractive() const
{
    return m_runningScript == nullptr || m_withConfirmation;
}

const NInputXML* NCommandManager::GetScriptReader() const
{
    return m_runningScript != nullptr ? m_runningScript->reader : nullptr;
}

// The command is made on first use, not in the manager's constructor: NCmd's constructor calls
// Instance, which must not be re-entered while the manager is being built.
NCmd& NCommandManager::GetScriptCommand()
{
    // Registers itself; DeleteAllCommands deletes it with the others (RemoveCommand forgets it).
    if (m_scriptCommand == nullptr)
        m_scriptCommand = new ScriptCommand();
    return *m_scriptCommand;
}

NCommandManager::Record::Record(NCmd* command)
{
    Instance().BeginRecord(command);
}

NCommandManager::Record::~Record()
{
    // Called before EndRecord clears the recorder, and on every way out of the run, exceptions
    // included.
    FinishBatchUndos();
    Instance().EndRecord();
}
