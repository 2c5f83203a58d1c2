#pragma once

#include "command/NUndo.h"

/// The records of one undo list folded into one by a completed script, in push order.
class BatchUndo : public NUndo
{
public:
    /// Named name (the script's) instead of the command's name, with the given kind.
    BatchUndo(NCmd* command, const NBaseString& name, int kind);
    ~BatchUndo() override;

    /// Applies the children from the last to the first, then reverses their order, so that
    /// the next application runs them the other way.
    void Apply() override;
    void SaveState() override;

    /// Takes ownership of child and appends it.
    void AddChild(std::unique_ptr<NUndo> child);
    [[nodiscard]] const NDynamicArray<NUndo*>& GetChildren() const { return m_children; }

private:
    NDynamicArray<NUndo*> m_children; // owned
};
