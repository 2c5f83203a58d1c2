/*
 * Exchanges a pane's selection box and anchor with the stored pair, doing nothing when the command
 * has no owner pane.
 */
#include "display/RegionUndo.h"

#include "display/GelPane.h"
#include "display/SelectionBox.h"

RegionUndo::RegionUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> RegionUndo::Create(NCmd* command)
{
    return std::make_unique<RegionUndo>(command);
}

void RegionUndo::SaveState()
{
    if (GelPane* pane = GetOwner())
    {
        m_rect = pane->GetSelectionBox().GetRect();
        m_anchor = pane->GetSelectionBox().GetAnchor();
    }
}

void RegionUndo::Apply()
{
    GelPane* pane = GetOwner();
    if (pane == nullptr)
        return;
    // The pane's values are copied before SetSelectionBox replaces them; copied afterwards, they
    // would be the record's own.
    const QRect rect = pane->GetSelectionBox().GetRect();
    const QPoint anchor = pane->GetSelectionBox().GetAnchor();
    pane->SetSelectionBox(m_rect, m_anchor);
    m_rect = rect;
    m_anchor = anchor;
}
