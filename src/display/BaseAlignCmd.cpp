/*
 * Carries a point from the source pane's MS-Run to other MS-Runs and runs a derived class's Apply
 * on their panes. Prepare or SetTarget must come before MapPoint, because they set the warp and
 * target rectangle it uses. ApplyToPanes calls Prepare before each Apply, so an Apply can call
 * MapPoint directly.
 */
#include "display/BaseAlignCmd.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "msrun/Gel.h"
#include "ui/ShowProgress.h"

namespace
{
BaseAlignCmd::WarpMaker s_warpMaker = nullptr;
} // namespace

BaseAlignCmd::WarpMaker BaseAlignCmd::InstallWarpMaker(WarpMaker maker)
{
    const WarpMaker previous = s_warpMaker;
    s_warpMaker = maker;
    return previous;
}

BaseAlignCmd::BaseAlignCmd(GelPane& sourcePane) : m_sourcePane(sourcePane) {}

BaseAlignCmd::~BaseAlignCmd() = default;

void BaseAlignCmd::Apply(GelPane& /*pane*/) {}

void BaseAlignCmd::Prepare(Gel& target)
{
    m_targetRect = target.GetImageRect();
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(m_sourcePane);
    // Dropped first, so that outside an aligned sheet, or when the maker answers null, points map
    // to themselves and not through the previous target's warp.
    m_warp.reset();
    if (sheet.aligned && sheet.reference != nullptr && s_warpMaker != nullptr)
        m_warp = s_warpMaker(m_sourcePane.GetGel(), sheet.reference->GetGel());
}

void BaseAlignCmd::SetTarget(Gel& target)
{
    m_targetRect = target.GetImageRect();
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(m_sourcePane);
    m_warp.reset();
    // The source's own MS-Run needs no warp, so its points stay as they are.
    if (sheet.aligned && s_warpMaker != nullptr && &target != &m_sourcePane.GetGel())
        m_warp = s_warpMaker(m_sourcePane.GetGel(), target);
}

QPoint BaseAlignCmd::MapPoint(const QPoint& point, bool* outside) const
{
    const QPoint mapped = m_warp != nullptr ? m_warp->Map(point) : point;
    // The test is on the mapped point, not on the one passed in.
    if (outside != nullptr)
        *outside = !m_targetRect.Contains(mapped);
    return mapped;
}

void BaseAlignCmd::ApplyToPanes(const NDynamicArray<GelPane*>& panes, GelPane* source)
{
    if (panes.GetCount() == 0 || (panes.GetCount() == 1 && panes[0] == source))
        return;
    const QBusyState busy;
    // Shown only once the work has lasted 0.1 s: a quick synchronisation shows no window.
    ShowProgress progress(NStr("Synchronize images"), NStr("Synchronizing images. Please wait..."),
                          panes.GetCount(), true, 0.1, false, false, -1,
                          ShowProgress::kStatusBar);
    for (GelPane* pane : panes)
    {
        if (pane != source && (source == nullptr || pane->GetGel().GetId().GetKind() ==
                                                        source->GetGel().GetId().GetKind()))
        {
            Prepare(pane->GetGel());
            Apply(*pane);
        }
        // Skipped panes count too, since the range is the number of all panes.
        progress.Step();
        // Asked after a pane is finished, so Esc leaves no pane half done; panes already handled
        // keep their change.
        if (progress.EscapePressed())
            break;
    }
}
