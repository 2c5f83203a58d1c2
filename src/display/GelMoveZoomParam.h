#pragma once

#include "command/NParameterList.h"

#include <memory>

class GelPane;

/// The view of one pane in the desktop state: the list "Display" with "Origin X", "Origin Y",
/// "Zoom X", "Zoom Y" and the optional "Last Width", "Last Height" (the parent's size when the
/// view was shown). Built only as a nested element of the desktop state.
class GelMoveZoomParam : public NParameterList::Def
{
public:
    GelMoveZoomParam();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// Sets the six values of a "Display" list from the pane.
void FillGelMoveZoomParam(const GelPane& pane, NParameter& list);
/// Shows in the pane the view the list holds, in the pane's present size
/// (GelPaneMS::RestoreDisplay); its answer.
bool ApplyGelMoveZoomParam(NParameter& list, GelPane& pane);
