#pragma once

// The display benchmarks' synthetic MS-Run and the views that show it.

#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/DelayedCallback.h"
#include "view/NView.h"

#include "../SyntheticMSRun.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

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

/// Gives the run the m/z and retention-time axes of an imported run, as its file's header
/// states them (m/z 100 + 0.25 per column, 0.5 per scan), so panes map it through its axes.
inline void SetImportAxes(Gel& gel)
{
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < kColumns; ++i)
        (void)x->GetValues().Add(100.0 + 0.25 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < kRows; ++i)
        (void)y->GetValues().Add(0.5 * i);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel.SetAxes(std::move(axes));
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

/// Shows the view as the program does: the zoom and offset asked of the refresh manager, which
/// sizes the pane and sets its image-to-frame mapping, the frame read by its thread and
/// installed. False when no frame came within a minute.
inline bool ShowView(GelPane& pane, const ZoomScale& zoom, const QPoint& offset)
{
    pane.SetZoomAndOffset(zoom, offset);
    pane.RequestFrame();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end)
    {
        RunDelayedCallbacks();
        RefreshMSImageManager::Get().InstallFinishedFrames();
        RunDelayedCallbacks();
        if (pane.GetState() == GelPaneMS::kIdle && pane.GetDisplayImage() != nullptr &&
            RefreshMSImageManager::Get().GetQueue().empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace benchrun
