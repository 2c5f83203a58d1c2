#pragma once

#include "base/NDynamicArray.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "base/NTime.h"

#include <cstdint>
#include <memory>

class GelPane;
class NCmd;
class NOutputXML;
class NParameter;
class NUndoList;
class XMLNode;

/// One recorded action of a command run: which command, with which parameters, in which undo
/// batch, on what. Plain actions are copies kept for the history; undo records derive from it.
///
/// Kinds are those of the commands: 0 undo, redo and history, 1 selection, 2 view, file and
/// window, 4 navigation, 8 visibility, 16 editing; 16 or more is an editing kind.
class NAction
{
public:
    /// The file identity of an MS-Run, copied field by field.
    struct GelIdentity
    {
        int index = 0;
        int kind = 0;
        std::uint8_t status[2] = {0, 0};
    };

    using RuntimeClass = TRuntimeClass<NAction>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// Copies the command's display name and kind; a null command gives an empty name, kind 0.
    explicit NAction(NCmd* command);
    NAction(const NAction&) = delete;
    NAction& operator=(const NAction&) = delete;
    virtual ~NAction();

    /// -1, or the number of entries a record holds.
    [[nodiscard]] virtual int GetItemCount() const;
    [[nodiscard]] virtual bool IsUndoable() const;
    /// Exchanges the stored state with the current one; a plain action does nothing.
    virtual void Apply();

    /// A plain action (not an undo record) with the same command, counts, identity, owner,
    /// batch, time, flags, texts, kind and stop mark, and copies of the sub-actions and
    /// parameters; the note is not copied.
    [[nodiscard]] std::unique_ptr<NAction> Clone() const;
    /// One element named after the command's name in key form, with the attribute "Stop" when
    /// the stop mark is set, holding the recorded parameter lists; nothing without a name.
    void WriteXML(NOutputXML& writer) const;

    [[nodiscard]] NCmd* GetCommand() const { return m_command; }
    /// Owned by the action.
    [[nodiscard]] const NDynamicArray<NParameter*>& GetParameters() const { return m_parameters; }
    /// Appends a copy of parameter.
    void AddParameter(const NParameter& parameter);
    [[nodiscard]] int GetObjectCount() const { return m_objectCount; }
    void SetObjectCount(int count) { m_objectCount = count; }
    /// -1 before the record is pushed; negative while it lies on a redo stack.
    [[nodiscard]] int GetBatch() const { return m_batch; }
    [[nodiscard]] const GelIdentity& GetGelIdentity() const { return m_gelIdentity; }
    [[nodiscard]] const NTime& GetTime() const { return m_time; }
    [[nodiscard]] int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    [[nodiscard]] const NString& GetCommandName() const { return m_commandName; }
    void SetCommandName(const NBaseString& name) { m_commandName = name; }
    [[nodiscard]] const NString& GetObjectWord() const { return m_objectWord; }
    void SetObjectWord(const NBaseString& word) { m_objectWord = word; }
    [[nodiscard]] const NString& GetGelWord() const { return m_gelWord; }
    void SetGelWord(const NBaseString& word) { m_gelWord = word; }
    [[nodiscard]] const NString& GetNote() const { return m_note; }
    void SetNote(const NBaseString& note) { m_note = note; }
    [[nodiscard]] int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    [[nodiscard]] bool IsStop() const { return m_stop; }
    void SetStop(bool stop) { m_stop = stop; }
    /// Owned by the action.
    [[nodiscard]] const NDynamicArray<NAction*>& GetSubActions() const { return m_subActions; }
    void AddSubAction(std::unique_ptr<NAction> action);

    /// The pane on whose undo list the record was pushed; null when that list has no pane or
    /// is gone.
    [[nodiscard]] GelPane* GetOwner() const;

protected:
    NDynamicArray<NParameter*> m_parameters; // owned

private:
    friend class NUndoList;

    /// Links the action into list's owner links (leaving any previous link).
    void LinkOwner(NUndoList* list);
    void UnlinkOwner();

    NCmd* m_command; // not owned
    int m_objectCount = 0;
    int m_batch = -1;
    GelIdentity m_gelIdentity;
    // The owner link: the list whose pane owns the record, with the neighbours among the
    // actions that list links; the list clears them when it dies.
    NUndoList* m_ownerList = nullptr;
    NAction* m_ownerPrevious = nullptr;
    NAction* m_ownerNext = nullptr;
    NTime m_time;
    int m_flags = 0;
    NString m_commandName;
    NString m_objectWord;
    NString m_gelWord;
    NString m_note;
    int m_kind = 0;
    bool m_stop = false;
    NDynamicArray<NAction*> m_subActions; // owned
};

/// True when the element's attribute "Stop" reads as a number other than 0.
[[nodiscard]] bool IsStopNode(const XMLNode& element);
/// Sets the element's attribute "Stop" to "1" or "0".
void SetStopNode(bool stop, XMLNode& element);
