#pragma once

#include "command/NUndo.h"

#include <memory>

class NCmd;
class NUserPreferences;

/// The undo record of a pane's peak shape: it keeps the pane's effective shape mode and
/// exchanges it with the pane's on apply, storing the applied mode as "Default Spot Shape".
class SpotShapeUndo : public NUndo
{
public:
    explicit SpotShapeUndo(NCmd* command);

    /// The creation function for RecordUndo.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void SaveState() override;
    void Apply() override;

    [[nodiscard]] int GetMode() const { return m_mode; }

private:
    int m_mode = 3;
};

/// The preferences that the peak display commands and records write ("Default Spot Shape",
/// "Default Spot Visibility"); not owned, null for none. The application installs its own.
void SetPeakDisplayPreferences(NUserPreferences* preferences);
[[nodiscard]] NUserPreferences* GetPeakDisplayPreferences();
void StoreDefaultPeakShape(int mode);
void StoreDefaultPeakVisibility(bool visible);
