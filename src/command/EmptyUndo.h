#pragma once

#include "command/NUndo.h"

#include <memory>

/// Marks that a command ran with nothing to restore, so that the run still shows in the
/// history; it is not undoable.
class EmptyUndo : public NUndo
{
public:
    explicit EmptyUndo(NCmd* command) : NUndo(command) {}

    /// A new record for command, pushed on the global undo list (which owns it).
    static EmptyUndo* Create(NCmd* command);
    /// A new record for command, not pushed: the creator function of the undo lists.
    [[nodiscard]] static std::unique_ptr<NUndo> CreateForCommand(NCmd* command);

    [[nodiscard]] bool IsUndoable() const override;
    void Apply() override;
    void SaveState() override;
};
