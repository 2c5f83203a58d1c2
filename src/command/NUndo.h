#pragma once

#include "command/NAction.h"

class Gel;

/// An undo record: stores, when pushed, the state of what a command changes, and exchanges it
/// with the current state when applied, so that the same operation undoes and redoes.
class NUndo : public NAction
{
public:
    explicit NUndo(NCmd* command);
    /// Leaves the records of the batch being recorded.
    ~NUndo() override;

    [[nodiscard]] bool IsUndoable() const override;
    void Apply() override = 0;
    /// Called once, right after the record was pushed: stores the state Apply restores.
    virtual void SaveState() = 0;

    /// Once per record: the parameters become copies of the command's recorded parameters.
    void TakeCommandParameters();
    /// The MS-Run currently open under the record's MS-Run identity, or null.
    [[nodiscard]] Gel* GetFileData() const;

private:
    bool m_parametersTaken = false;
};
