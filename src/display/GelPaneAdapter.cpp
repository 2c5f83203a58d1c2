/*
 * Answers straight from the wrapped pane and keeps no copy, so later changes to the pane show
 * through.
 */
#include "display/GelPaneAdapter.h"

#include "base/NFilePath.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"

NBaseView& GelPaneAdapter::GetView()
{
    return m_pane;
}

void GelPaneAdapter::GetName(NString& out) const
{
    out = m_pane.GetName();
}

void GelPaneAdapter::GetRunFileName(NString& out) const
{
    m_pane.GetGel().GetId().GetPath().GetNameOf(out);
}

bool GelPaneAdapter::GetSelectionBox(QRect& box) const
{
    // On false, box keeps whatever the caller had in it.
    if (!m_pane.HasSelectionBox())
        return false;
    box = m_pane.GetSelectionBox().GetRect();
    return true;
}
