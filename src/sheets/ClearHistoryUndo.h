#pragma once

#include "base/NDynamicArray.h"
#include "command/NUndo.h"

#include <memory>

class NUndoList;

/// The undo record of "Clear History": it takes over the history part of its MS-Run's undo
/// list (of the global list without an MS-Run) and exchanges it with the list's on each apply.
class ClearHistoryUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<ClearHistoryUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit ClearHistoryUndo(NCmd* command);
    /// Deletes the entries it holds.
    ~ClearHistoryUndo() override;
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void Apply() override;
    void SaveState() override;

    /// Owned, oldest first.
    [[nodiscard]] const NDynamicArray<NAction*>& GetEntries() const { return m_entries; }

private:
    [[nodiscard]] NUndoList& GetHistoryList() const;

    NDynamicArray<NAction*> m_entries; // owned
};
