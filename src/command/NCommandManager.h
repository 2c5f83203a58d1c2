#pragma once

#include "base/NDynamicArray.h"
#include "command/CommandContext.h"

class NBaseString;
class NCmd;
class NFilePath;
class NHashString;
class NInputXML;
class NParameter;
class NUndoList;

/// The registry of commands: finds them by number or name, runs them against the context of
/// the current sheet and records their runs (the parameters they report, and a new undo batch
/// for every run). It also runs scripts: XML documents with the root "Script" and one element
/// per command, named by the command's name key and holding the parameters it runs with.
class NCommandManager
{
public:
    class Record;
    class MenuBar;

    /// The one manager, made on first use.
    static NCommandManager& Instance();

    NCommandManager(const NCommandManager&) = delete;
    NCommandManager& operator=(const NCommandManager&) = delete;
    /// Deletes the commands still registered.
    virtual ~NCommandManager();

    void AddCommand(NCmd* command);
    /// Takes command out of the registry without deleting it.
    void RemoveCommand(NCmd* command);
    /// Deletes every registered command exactly once, the last registered first.
    void DeleteAllCommands();
    /// The last registered command of that number, or null.
    [[nodiscard]] NCmd* FindCommand(int number) const;
    /// The last registered scriptable command whose name key equals key (ignoring case), else
    /// the last unscriptable one, or null.
    [[nodiscard]] NCmd* FindCommandByName(const NHashString& key) const;
    [[nodiscard]] const NDynamicArray<NCmd*>& GetCommands() const { return m_registry; }

    /// The context rebuilt from the current sheet.
    void UpdateContext();
    /// After the caller disabled every entry of menuBar: the context is rebuilt, the entry of
    /// every command that can run is enabled, and every toggle command's entry checked from
    /// IsChecked, both in registry order. Disabled commands are not touched.
    void UpdateMenuStates(MenuBar& menuBar);
    [[nodiscard]] CommandContext& GetContext() { return m_context; }

    /// Runs the command of that number when it exists and can run: a toggle first takes the
    /// opposite of its check state, then Execute runs inside a recording and a busy section.
    /// False when nothing ran. Exceptions of Execute pass through after both are closed.
    bool RunCommand(int number);

    /// Starts recording command (null: nothing is recorded): its recorded parameters are
    /// deleted and a new undo batch opens. Replaces any recording in progress.
    void BeginRecord(NCmd* command);
    void EndRecord();
    /// Merges parameter into the recorded parameters of the command being recorded; nothing
    /// when none is. An unnamed list is merged child by child; a named parameter replaces the
    /// recorded one of the same name in place, or is appended.
    void RecordParameters(const NParameter& parameter);
    /// The command being recorded, or null.
    [[nodiscard]] NCmd* GetRecorder() const { return m_recorder; }

    /// Called after every push on an undo list: while a script runs, the list joins the lists
    /// whose records the script folds into one batch undo when it completes.
    void RegisterScriptUndoList(NUndoList& list);
    /// Called by a dying undo list: it leaves the lists of every running script.
    void UnregisterScriptUndoList(NUndoList& list);

    /// Records path as the "File Path" of the command being recorded, then runs the script file
    /// on behalf of command (RunScriptCommands with command's display name). False only when
    /// the file cannot be read as a "Script" document (the reader tells why).
    bool RunScriptFile(const NFilePath& path, NCmd& command);
    /// Runs a script held in text on behalf of the command "Run Script", under name; a text
    /// that does not parse as a "Script" document is told and runs nothing.
    void RunScript(const NBaseString& name, const NBaseString& text);
    /// Runs the command elements under the reader's element (all but "Fileinfo") after the
    /// user confirmed them. An unknown command or an Execute answering false is told and ends
    /// the run; a command that cannot run now is skipped. When every element ran and every
    /// parameter read, the records each undo list received meanwhile become one BatchUndo for
    /// command named batchName, so that one undo takes the script back; answers true then.
    bool RunScriptCommands(const NBaseString& batchName, NInputXML& reader, NCmd& command);
    /// Called by a command before it asks the user for parameter: true when a script runs, its
    /// element of the command is not marked "Stop" and parameter was read from it (and is then
    /// recorded). A failed read is told by the reader and keeps the script's undo records apart.
    bool GetScriptParameters(NParameter& parameter);
    /// True when no script runs; while one runs, whether scripts run "With Confirmation".
    /// Commands ask their confirmation questions only when it is true.
    [[nodiscard]] bool IsInteractive() const;
    [[nodiscard]] bool IsScriptRunning() const { return m_runningScript != nullptr; }
    /// Whether the running script failed to read parameters; a command then answers false
    /// instead of asking the user.
    [[nodiscard]] bool HasScriptReadFailed() const
    {
        return m_runningScript != nullptr && !m_runningScript->ok;
    }
    /// The innermost running script's reader, on the element of the command being run; null
    /// when no script runs.
    [[nodiscard]] const NInputXML* GetScriptReader() const;
    /// Whether commands of a running script still ask their confirmations; on at start.
    void SetWithConfirmation(bool on) { m_withConfirmation = on; }
    [[nodiscard]] bool IsWithConfirmation() const { return m_withConfirmation; }

private:
    /// One run of a script: the undo lists that received records during it, in order of first
    /// use. Runs nest; the innermost is on top.
    struct RunningScript
    {
        NDynamicArray<NUndoList*> undoLists{32}; // not owned
        NInputXML* reader = nullptr;             // not owned; on the element being run
        bool ok = true;                          // false once parameters failed to read
        RunningScript* next = nullptr;
    };
    class ScriptScope;

    /// Installs the script side of named questions.
    NCommandManager();

    /// The command "Run Script", made again when it was deleted.
    NCmd& GetScriptCommand();

    NDynamicArray<NCmd*> m_registry; // not owned; the commands delete themselves from it
    CommandContext m_context;
    NCmd* m_recorder = nullptr;
    RunningScript* m_runningScript = nullptr; // top of the stack of script runs; not owned
    NCmd* m_scriptCommand = nullptr;          // registered, hence deleted with the others
    bool m_withConfirmation = true;
};

/// The application's menu bar as the command manager sets its states; the window layer
/// implements it.
class NCommandManager::MenuBar
{
public:
    virtual ~MenuBar() = default;
    /// The entry of that number; nothing when there is none.
    virtual void SetEnabled(int number, bool enabled) = 0;
    virtual void SetChecked(int number, bool checked) = 0;
};

/// Records one command run: opens a new undo batch for command (nothing for null) on
/// construction; on destruction the undo records pushed meanwhile take copies of the command's
/// recorded parameters and the recording ends.
///
/// Code that performs a user action outside RunCommand opens one around it, reports its
/// parameters and pushes its undo records (an EmptyUndo when nothing can be undone) inside it.
class NCommandManager::Record
{
public:
    explicit Record(NCmd* command);
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    virtual ~Record();
};
