#pragma once

#include "command/NUndo.h"
#include "msrun/NormalizationParameter.h"
#include "statistics/SpotNormalization.h"

#include <cstdint>
#include <memory>
#include <vector>

class Gel;

/// The undo record of an MS-Run's normalisation: the transform, its parameter set and the peak
/// set "Normalization". Applying it exchanges the saved state with the current one, so the same
/// record undoes and redoes. Peaks are kept by identifier: one deleted meanwhile is left out.
class SpotNormalizationUndo : public NUndo
{
public:
    explicit SpotNormalizationUndo(NCmd* command);

    /// The creation function of the per-MS-Run undo recording.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void SaveState() override;
    void Apply() override;

private:
    struct State
    {
        bool isSet = false;
        SpotValueNormalization transform;
        NormalizationParameter parameters{1};
        bool hasPeakSet = false;
        std::vector<std::int32_t> peakIds;
    };

    static void Capture(Gel& gel, State& out);
    static void Restore(Gel& gel, const State& state);

    State m_saved;
};
