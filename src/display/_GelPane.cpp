/*
 * Builds and destroys the pane layer that keeps its MS-Run referenced.
 */
#include "display/_GelPane.h"

#include "msrun/Gel.h"

_GelPane::_GelPane(NBaseView* parent, Gel& gel) : WarpZoomPane(parent), m_gel(&gel) {}

_GelPane::~_GelPane() = default;

bool _GelPane::IsFrameExtractionPending() const
{
    return false;
}
