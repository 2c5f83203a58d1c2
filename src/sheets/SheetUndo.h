#pragma once

#include "base/NDynamicArray.h"
#include "command/NUndo.h"

#include <cstdint>
#include <memory>

class NCmd;
class Sheet;

/// The undo record of a sheet's layout and display modes: its grid size, the stack of every
/// pane, and the dual-colour, blink, overlapped-shape, match-vector and display-mass-step
/// settings. It acts on the sheet whose undo list holds it; made without a sheet it holds and
/// restores nothing.
class SheetUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<SheetUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// One stack of the sheet; only their number counts.
    struct StackData
    {
    };
    /// One pane: its MS-Run's identity and its stack's index in grid order.
    struct GelData
    {
        NAction::GelIdentity gel;
        std::int32_t stack = 0;
    };
    /// The saved state; also the state set aside while applying.
    struct State
    {
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        NDynamicArray<StackData*> stacks; // owned
        NDynamicArray<GelData*> gels;     // owned
        std::uint8_t dualColor = 0;
        std::uint8_t transparentBlink = 0;
        std::int32_t overlappedShape = -1;
        std::uint8_t showVectors = 0;
        double displayMassStep = 0.0;
        std::uint8_t useDisplayMassStep = 0;

        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State();
        void Clear();
        void Swap(State& other);
    };

    SheetUndo(NCmd* command, Sheet* sheet);
    ~SheetUndo() override;

    /// The number of panes saved.
    [[nodiscard]] int GetItemCount() const override;
    void Apply() override;
    void SaveState() override;

    [[nodiscard]] const State& GetSaved() const { return m_saved; }
    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }

private:
    void Save(State& state) const;
    void Restore(const State& state);

    Sheet* m_sheet; // holds the record in its undo list, so outlives it
    State m_saved;
};

/// With a current sheet, a SheetUndo for command on that sheet's undo list; else nothing.
void PushSheetUndo(NCmd* command);
