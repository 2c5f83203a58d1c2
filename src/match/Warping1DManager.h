#pragma once

#include "base/NModificationNotifier.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "display/WarpingManager.h"
#include "match/Warp1D.h"

#include <cstdint>
#include <functional>
#include <memory>

class GelPane;
class LandmarkManager;
class WarpZoomPane;

/// What an aligned pane's display tables are made from.
struct DisplayTableInput
{
    QRect region;              // the shown part of the reference grid (image orientation)
    QRect margins{0, 0, 0, 0}; // reference pixels added on each side
    QPoint displaySize;        // frame pixels in the pane's order (columns, then rows)
    bool transposed = false;   // the pane shows image rows along its x
    QPoint imageSize;          // of the pane's MS-Run
    /// An MS-Run image pixel to the pane's frame pixel (pane order); the identity when empty.
    std::function<QPoint(const QPoint&)> gelToPane;
};

/// Fills the display table T (display position to frame pixel, in the pane's order) and its
/// inverse U (frame pixel less T's first entry to display position) from the forward warp
/// (reference grid onto the pane's MS-Run). Indices into the warp are clamped into its domain,
/// T's entries below the MS-Run's size; samples outside the frame read as 0 when resampled.
/// False when a table cannot be sized.
bool BuildPaneDisplayTables(const Warp1D& forward, const DisplayTableInput& input, Warp1D& t,
                            Warp1D& u);

/// Follows the landmarks of a pane's MS-Run: every modification schedules one delayed update of
/// the pane's alignment. User-interface thread only.
class WarpingListener : public NModificationNotifier::Listener
{
public:
    /// Attached to the landmark manager of the pane's MS-Run, when it has one.
    explicit WarpingListener(GelPane& pane);
    /// Drops the scheduled update.
    ~WarpingListener() override;

    /// Schedules UpdateWarping at the next idle time; a scheduled one only waits again.
    void OnNotify() override;
    [[nodiscard]] GelPane& GetPane() const { return m_pane; }
    /// The delayed update: the pane is aligned again on its sheet's display reference (or
    /// unaligned without one).
    static void UpdateWarping(void* listener);

private:
    GelPane& m_pane; // not owned
};

/// The warp of an aligned MS-Run pane from the landmarks of its MS-Run and the reference's:
/// forward (reference grid onto the pane's MS-Run) and inverse warps, recomputed at every
/// picture rebuild, and the pane's display tables built with them.
class Warping1DManager : public WarpingManager
{
public:
    Warping1DManager(GelPane& reference, GelPane& pane);
    ~Warping1DManager() override;
    Warping1DManager(const Warping1DManager&) = delete;
    Warping1DManager& operator=(const Warping1DManager&) = delete;

    // Through the inverse and the forward warp, the point first clamped into the warp's domain.
    [[nodiscard]] QPoint ImageToReference(const QPoint& point) const override;
    [[nodiscard]] QPoint ReferenceToImage(const QPoint& point) const override;
    /// Through the display table while the pane holds one, else ReferenceToImage.
    [[nodiscard]] QPoint MapForward(const QPoint& point) const override;
    /// Through the display inverse while the pane holds one, else ImageToReference.
    [[nodiscard]] QPoint MapInverse(const QPoint& point) const override;
    [[nodiscard]] QRect GetCoveredRange() const override;
    /// Recompute, then the display tables, then the frame resampled through them.
    [[nodiscard]] bool WarpImage(const NImage<std::uint16_t>& frame,
                                 NImage<std::uint16_t>& out) override;
    [[nodiscard]] int GetFoldoverCount() const override { return m_foldoverCount; }

    /// Both warps again from the current landmarks; nothing while the reference is not open.
    void Recompute();
    /// The pane's display tables for a frame of displaySize pixels (pane order).
    bool BuildPaneDisplayTables(const QPoint& displaySize, Warp1D& t, Warp1D& u) const;

    [[nodiscard]] const Warp1D& GetForward() const { return *m_forward; }
    [[nodiscard]] const Warp1D& GetInverse() const { return *m_inverse; }
    [[nodiscard]] bool HasDisplayTables() const { return m_hasTables; }
    [[nodiscard]] const Warp1D& GetDisplayTable() const { return m_table; }
    [[nodiscard]] const Warp1D& GetDisplayInverse() const { return m_tableInverse; }
    [[nodiscard]] const WarpingListener& GetListener() const { return *m_listener; }

    /// The maker GelPane::AlignImages uses (MS-Run panes only).
    [[nodiscard]] static std::unique_ptr<WarpingManager> Make(WarpZoomPane& reference,
                                                              WarpZoomPane& pane);
    /// Installs Make as the panes' warp maker.
    static void Install();

private:
    GelPane& m_pane;               // owns the manager
    std::int32_t m_referenceEntry; // the reference MS-Run's file entry
    int m_foldoverCount = 0;
    std::unique_ptr<Warp1D> m_forward;
    std::unique_ptr<Warp1D> m_inverse;
    Warp1D m_table;
    Warp1D m_tableInverse;
    bool m_hasTables = false;
    std::unique_ptr<WarpingListener> m_listener;
};
