#pragma once

#include "command/NUndo.h"

#include <cstdint>
#include <memory>

/// The undo record of a pane's peak shape: the effective mode (an adaptive mode resolved to
/// the mode it shows). Applying it also makes the mode the default of the user preferences.
class SpotShapeUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<SpotShapeUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit SpotShapeUndo(NCmd* command);
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void Apply() override;
    void SaveState() override;

    [[nodiscard]] int GetSavedMode() const { return m_mode; }

private:
    std::int32_t m_mode = 0;
};

/// Store the peak display defaults in the sheets' user preferences ("Default Spot Shape",
/// "Default Spot Visibility"); nothing while none are installed.
void StoreDefaultPeakShape(int mode);
void StoreDefaultPeakVisibility(bool visible);
