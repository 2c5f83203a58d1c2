#pragma once

#include "command/NUndo.h"
#include "numeric/MappingImageToPixmap.h"

#include <memory>

/// The undo record of one MS-Run's contrast: the mapping from before the change. Applying it
/// exchanges the saved mapping with the MS-Run's, redrawing its panes, so that the same record
/// undoes and redoes; the contrast window, while open, shows the change.
class GrayMappingUndo : public NUndo
{
public:
    explicit GrayMappingUndo(NCmd* command);
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);
    void Apply() override;
    /// Copies the MS-Run's mapping.
    void SaveState() override;

    [[nodiscard]] const MappingImageToPixmap& GetSavedMapping() const { return m_mapping; }

private:
    MappingImageToPixmap m_mapping;
};
