#pragma once

#include "base/NDynamicArray.h"
#include "display/_GelPane.h"
#include "ui/DelayedCallback.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class GalvImage;
class LocalToGlobalCoordinateMapper;
class NLCMSPreferences;
class QDrawContext;
template <class T> class NImage;

/// The MS layer of the MS-Run pane: its zoom and offset, the frame of the image they call for,
/// the request that hands the frame to the refresh thread, the extraction that the thread runs,
/// the installation of the finished frame, the state machine between the two threads and the
/// navigation that ends in a new request. The pane view covers only the frame: it is sized to
/// the frame's displayed size and placed at the frame's origin in its parent (the clipping
/// pane). User-interface thread, except where an operation says otherwise.
class GelPaneMS : public _GelPane
{
public:
    /// Frame states; one at a time, tested as bit masks.
    enum FrameState : int
    {
        kIdle = 1,
        kRequested = 2,
        kQueued = 4,
        kExtracting = 8,
        kExtracted = 16,
        kDeletionWhileHeld = 32,
        kReleased = 64,
    };

    /// One frame request.
    struct ExtractFrameParam
    {
        GelPaneMS* pane = nullptr; // not owned
        QRect rect{0, 0, 0, 0};    // image pixels, inclusive
        QPoint size;               // screen pixels
        QPoint origin;             // position of the frame in the parent view
        bool force = false;        // extract even when the pane shows this frame
    };

    /// The frame that a zoom and offset call for.
    struct FrameGeometry
    {
        QRect visible = kEmptyRect;    // visible image (warped for an aligned pane)
        QRect extraction = kEmptyRect; // image rectangle to read
        QPoint size;                   // frame size in view order
        QPoint origin;                 // frame origin in the parent
        QRect margins{0, 0, 0, 0};     // reference pixels added on each side (aligned panes)
    };

    /// State idle, transposed from the orientation preference.
    GelPaneMS(NBaseView* parent, Gel& gel);
    /// ReleaseFromRefresh; the sheet flags the pane first (FlagForDeletion).
    ~GelPaneMS() override;
    /// Forgets the pane in the refresh manager and waits, without polling, until the refresh
    /// thread let go of it. A class deriving from this one calls it first in its destructor:
    /// the thread may still call the pane's virtual read until then.
    void ReleaseFromRefresh();

    /// The orientation preference that new panes read (null: not transposed); not owned.
    static void SetOrientationPreferences(const NLCMSPreferences* preferences);

    // Frame state, under the state lock; any thread. (NVisualObject::GetState gives the
    // visual state bits.)
    void SetState(int state);
    [[nodiscard]] int GetState() const;
    [[nodiscard]] bool TestState(int mask) const;
    /// When state & mask, the state becomes state; whether it did.
    bool TestAndSetState(int mask, int state);
    /// The state becomes ifSet when state & mask, else ifNot; state & mask.
    bool SetStateByTest(int mask, int ifSet, int ifNot);
    /// Any state but idle.
    [[nodiscard]] bool IsFrameExtractionPending() const override;
    /// Under the refresh manager's queue lock: 32 while queued or extracting, else 64.
    void FlagForDeletion();

    // Orientation.
    [[nodiscard]] bool IsAxisInverted() const override { return m_transposed; }
    [[nodiscard]] bool IsTransposed() const { return m_transposed; }
    /// With refresh, fits the extraction rectangle again and lays the parent out.
    void SetTransposed(bool transposed, bool refresh);

    // Frames.
    /// Asks for a frame unless both equal the stored ones.
    void SetZoomAndOffset(const ZoomScale& zoom, const QPoint& offset);
    /// Asks again for the stored zoom and offset, forced.
    void RequestFrame();
    /// Forgets the frame shown and the last one read, so that nothing of them is taken for the
    /// next request's frame (after the geometry changed under the same zoom and offset).
    void DropFrame();
    /// Forgets the last frame read and takes area (image pixels, inclusive) as the display
    /// area: the image rectangle of the reference an aligned pane is measured by.
    void ResetDisplayArea(const QRect& area);
    /// Empty until the pane is first aligned; unaligning keeps it.
    [[nodiscard]] const QRect& GetDisplayArea() const { return m_displayArea; }
    [[nodiscard]] FrameGeometry ComputeFrameGeometry(const ZoomScale& zoom,
                                                     const QPoint& offset) const;
    /// The image rectangle; for an aligned pane the box of its warped corners.
    [[nodiscard]] QRect GetImageRectInView() const;
    /// Refresh thread only: reads the request's frame into the pending frame; false when the
    /// pane shows it already or the read failed. Virtual for panes that wrap the read.
    virtual bool ExtractFrame(const ExtractFrameParam& request);
    /// Installs the pending frame as the display image; false, nothing changed, without a
    /// pending frame or with an empty size or parent.
    bool InstallFrame(const QRect& rect, const QPoint& size, const QPoint& origin);
    /// What the pending frame answers, read under the frame lock.
    void GetExtracted(QRect& rect, QPoint& size, QPoint& origin) const;
    /// Image pixels per frame pixel of the last read.
    [[nodiscard]] float GetMergeFactor() const;
    /// Whether a frame waits for installation.
    [[nodiscard]] bool HasPendingFrame() const;

    // Navigation.
    /// The centre of image pixel point lands on view point (parent coordinates) at zoom.
    void ShowImagePointAt(const QPoint& point, const QPoint& viewPoint, const ZoomScale& zoom);
    /// point at the centre of the parent's bounds, at the current zoom.
    void ShowImagePoint(const QPoint& point);
    /// The zoom rounded to 1/128, the image point kept where it is.
    void ZoomAtPoint(const QPoint& point, const ZoomScale& zoom);
    /// The image rectangle fills the parent (each direction on its own).
    void FitRect(const QRect& rect, bool recordUndo);
    void ExtractWholeImage(bool recordUndo);
    /// Scrolls so that rect lies inside the visible part inset by margin.
    void ScrollToShow(const QRect& rect, int margin);
    /// Half the parent's width or height: 0 left, 1 right, 2 up, 3 down.
    void Scroll(int direction);
    void ScrollBy(const QPoint& from, const QPoint& to);
    void RescaleToView(const ZoomScale& zoom, const QPoint& offset, const QPoint& oldSize);
    /// A stored view (zoom, offset, and the parent's size when it was shown) in the parent's
    /// present size. Stored state is outside input: a zoom that is not finite or not positive,
    /// or a last size with one side 0 or below, shows the whole image. False, nothing changed,
    /// while the parent or the image is empty.
    bool RestoreDisplay(const ZoomScale& zoom, const QPoint& offset, const QPoint& lastSize);
    void OnViewResized();
    /// Appends the panes not yet linked; they come to this pane's centre after its next frame.
    void AddLinkedPanes(NDynamicArray<GelPaneMS*>& panes);
    void SyncLinkedPanes();

    // Image and frame coordinates, through the frame mapper when the pane has one.
    [[nodiscard]] QPoint GelToPanePixel(const QPoint& point) const override;
    [[nodiscard]] QPoint PaneToGelPixel(const QPoint& point) const override;
    /// Cut to the extraction rectangle, then the corners through GelToPanePixel.
    [[nodiscard]] QRect GelToPaneRect(const QRect& rect) const override;
    [[nodiscard]] QRect PaneToGelRect(const QRect& rect) const override;

    /// While a frame extraction is pending: lines in colour 14 on the edges where the frame
    /// reaches the image's edge.
    void DrawFrameEdges(QDrawContext& context);

    /// Publishes the pane's hover-chain flag and visibility for the refresh thread.
    void PublishViewState();
    /// Read by the refresh thread.
    [[nodiscard]] bool IsUnderMouseForWorker() const { return m_underMouse.load(); }
    [[nodiscard]] int GetVisibilityForWorker() const { return m_visibility.load(); }

    /// The pixmap, then the image edges while a frame loads.
    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnStateChanged(int previousState) override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;

    [[nodiscard]] const ZoomScale& GetPaneZoom() const { return m_paneZoom; }
    [[nodiscard]] const QPoint& GetOffset() const { return m_offset; }
    [[nodiscard]] const QRect& GetVisibleRect() const { return m_visible; }
    [[nodiscard]] const QRect& GetExtractionRect() const { return m_extraction; }
    [[nodiscard]] const QRect& GetMargins() const { return m_margins; }
    [[nodiscard]] const QRect& GetInstalledRect() const { return m_installedRect; }
    [[nodiscard]] const QPoint& GetInstalledSize() const { return m_installedSize; }
    [[nodiscard]] const ZoomScale& GetInstalledMagnification() const { return m_installedZoom; }
    [[nodiscard]] const QPoint& GetViewSizeAtRequest() const { return m_viewSizeAtRequest; }
    /// Null before the first installed frame.
    [[nodiscard]] const GalvImage* GetDisplayImage() const { return m_displayImage.get(); }
    [[nodiscard]] const LocalToGlobalCoordinateMapper* GetFrameMapper() const
    {
        return m_mapper.get();
    }
    /// Advances whenever a frame request sets the frame mapping (mapper, extraction, zoom).
    [[nodiscard]] std::uint64_t GetMappingEpoch() const { return m_mappingEpoch; }

protected:
    /// Renders the display image through the MS-Run's contrast mapping into the pixmap; false
    /// when no pixmap was made.
    virtual bool RefreshPixmap();
    /// The title shows whether a frame is loading; nothing in this layer.
    virtual void UpdateTitle();
    /// After a frame was installed: the peak overlays and the sheet follow; nothing here.
    virtual void OnFrameInstalled();
    /// Brings panes to this pane's centre; nothing in this layer.
    virtual void SynchronizeOnCenter(const NDynamicArray<GelPaneMS*>& panes);
    /// Records the pane's move and zoom for undo; nothing in this layer.
    virtual void RecordMoveAndZoomUndo();

private:
    friend class RefreshMSImageManager;

    /// Runs on the user-interface thread what a state change or an extraction left for it.
    class Deferred : public DelayedCallback
    {
    public:
        explicit Deferred(GelPaneMS& pane) : DelayedCallback(true), m_pane(pane) {}
        void Run() override;
        std::atomic<bool> title{false};
        std::atomic<bool> resetPreview{false};

    private:
        GelPaneMS& m_pane;
    };

    /// The frame now shown, as the refresh thread compares it (under the frame lock).
    struct Shown
    {
        QRect installedRect = kEmptyRect;
        QPoint installedSize;
        ZoomScale installedZoom{0.0f, 0.0f};
        bool hasDisplayImage = false;
        QRect visible = kEmptyRect;
        QPoint paneSize;
        ZoomScale pixmapZoom;
    };

    /// Changes the state with the lock held; whether the title is to be refreshed.
    bool ChangeStateLocked(int state);
    /// Posts the title refresh when asked.
    void AfterStateChange(bool titleChanged);
    /// The user-interface thread's copy of what the refresh thread compares.
    void PublishShown();
    /// Shows the installed image at the new geometry while the new frame is read.
    void Preview(const FrameGeometry& geometry);
    /// No temporary scale and no fixed position.
    void ResetPreview();
    /// The parent's size and local bounds ((0, 0) and empty without parent).
    [[nodiscard]] QPoint GetParentSize() const;
    [[nodiscard]] QRect GetParentBounds() const;
    [[nodiscard]] QRect GetImageRect() const;
    /// Holding by the refresh thread: set under the queue lock when it takes the pane, cleared
    /// when it is done with it.
    void Hold();
    void Release();

    mutable std::mutex m_stateLock;
    std::condition_variable m_releasedByWorker;
    int m_state = kIdle;
    bool m_heldByWorker = false;

    mutable std::mutex m_frameLock;
    std::unique_ptr<NImage<int>> m_pendingFrame;
    std::unique_ptr<NImage<int>> m_spareFrame; // the last installed frame's buffer, for the next
    // The display image of the pending frame when its rows went there as they were read (the
    // frame is then only scratch), and the buffer of the display image before, for the next.
    std::unique_ptr<GalvImage> m_pendingDisplay;
    std::unique_ptr<GalvImage> m_spareDisplay;
    QRect m_extractedRect = kEmptyRect;
    QPoint m_extractedSize;
    QPoint m_extractedOrigin;
    float m_mergeFactor = 1.0f;
    Shown m_shown;

    ExtractFrameParam m_currentRequest; // under the manager's queue lock
    std::unique_ptr<GalvImage> m_displayImage;
    std::unique_ptr<LocalToGlobalCoordinateMapper> m_mapper;
    std::uint64_t m_mappingEpoch = 0;
    std::atomic<bool> m_transposed{false}; // read by the refresh thread too
    QPoint m_viewSizeAtRequest;
    QRect m_visible = kEmptyRect;
    QRect m_extraction = kEmptyRect;
    QRect m_installedRect = kEmptyRect;
    QPoint m_installedSize;
    ZoomScale m_installedZoom{0.0f, 0.0f};
    NDynamicArray<GelPaneMS*> m_linkedPanes; // not owned
    ZoomScale m_paneZoom;
    QPoint m_offset;
    QRect m_margins{0, 0, 0, 0};
    QRect m_displayArea = kEmptyRect;

    std::atomic<bool> m_underMouse{false};
    std::atomic<int> m_visibility{0};
    Deferred m_deferred{*this};
};
