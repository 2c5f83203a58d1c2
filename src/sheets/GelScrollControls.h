#pragma once

#include "sheets/GelGridCell.h"

#include <memory>

/// The cells' scroll controls: a scroll bar container for each edge and the full-image square
/// in the corner, for the cell's pane.
[[nodiscard]] std::unique_ptr<GelGridCell::ScrollPart>
MakeGelScrollControl(GelGridCell& cell, GelPane* pane, GelGridCell::ScrollControl kind);
/// Installs MakeGelScrollControl as the cells' maker.
void InstallGelScrollControls();
