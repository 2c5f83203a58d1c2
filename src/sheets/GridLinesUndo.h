#pragma once

#include "command/NUndo.h"
#include "prefs/GridLineSettings.h"

#include <cstdint>
#include <memory>

/// The undo record of the grid lines (on the global list): whether the sheets manager shows
/// them and the user's grid settings; applying exchanges both with the present ones.
class GridLinesUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<GridLinesUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit GridLinesUndo(NCmd* command);
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void Apply() override;
    void SaveState() override;

    [[nodiscard]] bool GetSavedShown() const { return m_shown != 0; }
    [[nodiscard]] const GridLineSettings& GetSavedSettings() const { return m_settings; }

private:
    std::uint8_t m_shown = 0;
    GridLineSettings m_settings;
};

/// A GridLinesUndo for command on the global undo list.
void PushGridLinesUndo(NCmd* command);
