#pragma once

#include "command/NUndo.h"
#include "prefs/CategoryData.h"

#include <vector>

/// Undo of edits to the program-wide category definitions: a copy of every definition, restored
/// by name (type, persistence, unique, engine, colour, hidden flag; attribute words stay).
class SharedCategoriesDataUndo : public NUndo
{
public:
    using Redraw = void (*)();

    explicit SharedCategoriesDataUndo(NCmd* command) : NUndo(command) {}

    /// A new record for command ("Edit Categories Attributes"), pushed on the global undo list
    /// (which owns it and has it capture the definitions).
    static SharedCategoriesDataUndo* Record(NCmd* command);
    /// The redraw of the whole image area after an apply; installed by the sheets, null for none.
    static Redraw InstallRedraw(Redraw redraw);

    void SaveState() override { Capture(); }
    /// Restores the captured definitions, creating missing ones; the record then holds the state
    /// before, so applying it again redoes.
    void Apply() override;

private:
    void Capture();

    std::vector<CategoryData> m_snapshot;
};
