#pragma once

// The display benchmarks' synthetic MS-Run and the views that show it.

#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/NView.h"

#include "../SyntheticMSRun.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace benchrun
{
constexpr int kColumns = 20000; // m/z bins
constexpr int kRows = 4000;     // scans

/// A shown root view of the given size, the parent panes are laid out in.
class Screen : public NView
{
public:
    explicit Screen(const QPoint& size) : NView(nullptr, size)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible); }
};

/// The benchmark run, written once under $TMPDIR and kept there, opened as an MS-Run with a
/// contrast window over its peaks. Its complete row index is built, unless SPX_ROW_INDEX asks
/// for another state.
/// The path of the benchmark run's file under $TMPDIR, written there the first time.
inline std::string EnsureRunFile()
{
    return EnsureSyntheticMSRunFile("gelpane-20000x4000", kColumns, kRows);
}

inline Ptr<Gel> OpenRun()
{
    Ptr<Gel> gel = OpenBenchMSRun(EnsureRunFile());
    if (gel->GetDataAccess() == nullptr)
        throw std::runtime_error("cannot open the benchmark run");
    if (std::getenv("SPX_ROW_INDEX") == nullptr)
        gel->GetDataAccess()->BuildRowIndex();
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(0, 4000, 2.0f, 0, false));
    (void)gel->SetContrastMapping(mapping, false);
    return gel;
}

/// Reads the frame of the view and installs it with its display image and pixmap.
inline bool ShowFrame(GelPane& pane, const ZoomScale& zoom, const QPoint& offset)
{
    const GelPaneMS::FrameGeometry g = pane.ComputeFrameGeometry(zoom, offset);
    GelPaneMS::ExtractFrameParam request;
    request.pane = &pane;
    request.rect = g.extraction;
    request.size = g.size;
    request.origin = g.origin;
    request.force = true;
    return pane.ExtractFrame(request) && pane.InstallFrame(g.extraction, g.size, g.origin);
}
} // namespace benchrun
