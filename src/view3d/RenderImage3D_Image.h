#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view3d/Image3D.h"
#include "view3d/Point3D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BaseSpot;
class BaseSpotOverlay;
class Charge;
class Gel;
class Isotope;
class NChainCode;
class RenderImage3D;

/// Where and how one run is drawn: viewport in pane pixels (y down), projection shift, focus
/// (height-field orientation) and per-run scale.
struct ImageView3D
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Point3D translation{0.0f, 0.75f, 0.0f};
    Point3D focus{0.0f, 0.0f, 0.0f};
    Point3D scale{1.0f, 1.0f, 1.0f};

    /// Viewport and both matrices for scene.
    void Apply(const RenderImage3D& scene) const;
    [[nodiscard]] Point3D GetScale(const RenderImage3D& scene) const;
    [[nodiscard]] QRect GetRect() const { return QRect(x, y, x + width - 1, y + height - 1); }
};

/// One MS-Run of the scene: its region image, height field, peak shapes and display lists.
class RenderImage3D_Image
{
public:
    /// What the run asks of the pane's run object.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        [[nodiscard]] virtual NString GetName() const = 0;
        /// The MS-Run whose peaks are outlined; null for none.
        [[nodiscard]] virtual Gel* GetGel() const = 0;
        /// The display mapping of the MS-Run's pane.
        [[nodiscard]] virtual const MappingImageToPixmap& GetContrastMapping() const = 0;
        /// The overlay of a peak in the MS-Run's pane; null when it has none there.
        [[nodiscard]] virtual const BaseSpotOverlay* GetSpotOverlay(const BaseSpot& spot) const = 0;
        /// The colour-table entry of an overlay's state.
        [[nodiscard]] virtual int GetOverlayColor(const BaseSpotOverlay& overlay) const = 0;
        /// Whether the overlay is selected in the pane (its visibility has bit 2).
        [[nodiscard]] virtual bool IsSelected(const BaseSpotOverlay& overlay) const = 0;
        /// The MS-Run pixel position of the overlay's peak.
        [[nodiscard]] virtual QPoint GetPeakPosition(const BaseSpotOverlay& overlay) const = 0;
        /// The run's intensity range (the contrast's 100 %).
        [[nodiscard]] virtual double GetIntensityRange() const = 0;
        /// The pane's "Coordinates" setting and its common range (maxRange).
        [[nodiscard]] virtual bool ShowsCoordinates() const = 0;
        [[nodiscard]] virtual double GetMaxRange() const = 0;
        /// The three lines of cursor information of the MS-Run's pane at a run point.
        virtual void GetCursorInfo(const QPoint& runPoint, NString lines[3]) const = 0;
        /// The 3D pane's layout draws the separators between the runs' viewports (with the
        /// scene's context current); nothing by default.
        virtual void DrawSeparators(RenderImage3D& /*scene*/) {}
    };

    /// Regions and images need two rows and two columns: a single one has no spacing to map.
    [[nodiscard]] static bool IsUsable(const QRect& region, const NImage<std::uint16_t>& image);

    /// Builds the height field and the peak shapes, focuses on the region's centre and takes
    /// the pane's mapping with palette (0 to 12), not inverted. No OpenGL call.
    RenderImage3D_Image(Owner& owner, const QRect& region,
                        std::unique_ptr<NImage<std::uint16_t>> image, int palette);
    /// Deletes its lists in the current context.
    virtual ~RenderImage3D_Image();
    RenderImage3D_Image(const RenderImage3D_Image&) = delete;
    RenderImage3D_Image& operator=(const RenderImage3D_Image&) = delete;

    [[nodiscard]] QPoint RunToPixel(const QPoint& run) const { return m_map.RunToPixel(run); }
    [[nodiscard]] QPoint PixelToRun(const QPoint& pixel) const { return m_map.PixelToRun(pixel); }
    [[nodiscard]] float ValueAt(const QPoint& run) const;
    [[nodiscard]] Point3D RunToPoint3D(const QPoint& run) const;
    [[nodiscard]] QPoint ToRunPoint(const Point3D& point) const;
    void SetFocus(const QPoint& run);
    void ClearFocusHeight() { view.focus.y = 0.0f; }
    bool SetMousePosition(const QPoint& run);

    /// Focus on the one selected peak, or on the selected peak nearest to the surface point at
    /// the viewport's centre; nothing without selected peaks.
    void FocusOnSelectedPeaks(RenderImage3D& scene);
    bool PickPoint(RenderImage3D& scene, const QPoint& panePoint, Point3D& point);
    /// The pane rectangle that the four corners of the run's plane (height 0) fall in with the
    /// scene's present view; makes the scene's context current. Empty when that fails.
    [[nodiscard]] QRect ProjectPlane(RenderImage3D& scene) const;
    bool PickRunPoint(RenderImage3D& scene, const QPoint& panePoint, QPoint& runPoint);

    /// Recompiles the run's list (the pick list is forgotten).
    void BuildList(RenderImage3D& scene, bool transparent);
    /// Replays the list, then axes (and legend) unless noOverlays; an OpenGL error shows
    /// "Drawing 3D" and throws QAssertException.
    void DrawInFrame(RenderImage3D& scene, bool noOverlays);

    /// The legend's coordinate lines as glyph codes, each column from the bottom up: contrast,
    /// zoom, rotation (-179 to 180) and elevation on the left; the cursor information (or
    /// "outside") and "mouse" on the right. None without the pane's coordinates.
    void GetLegendLines(const RenderImage3D& scene, std::vector<std::string>& left,
                        std::vector<std::string>& right) const;
    [[nodiscard]] Owner& GetOwner() const { return m_owner; }
    [[nodiscard]] const Image3D& GetHeightField() const { return *m_heightField; }
    [[nodiscard]] const NImage<std::uint16_t>& GetImage() const { return *m_image; }
    [[nodiscard]] const QRect& GetRegion() const { return m_map.region; }
    [[nodiscard]] const std::vector<const BaseSpotOverlay*>& GetOverlays() const
    {
        return m_overlays;
    }
    [[nodiscard]] unsigned GetList() const { return m_list; }
    [[nodiscard]] unsigned GetPickList() const { return m_pickList; }
    void SetPickList(unsigned list) { m_pickList = list; }

    MappingImageToPixmap mapping;
    ImageView3D view;
    QPoint mousePosition{-32000, -32000};

private:
    void BuildOverlays();
    void AddIsotopeShape(BaseSpot& peak);
    void AddChargeShape(Charge& charge);
    void AddShape(BaseSpot& peak, const NChainCode& chain);
    void DrawAxes(const RenderImage3D& scene) const;
    /// The run's name (and the reference's), and with the pane's coordinates the contrast,
    /// zoom and angles on the left and the cursor information on the right.
    void DrawLegend(const RenderImage3D& scene) const;
    void DeleteLists();

    Owner& m_owner;
    std::unique_ptr<NImage<std::uint16_t>> m_image;
    std::unique_ptr<Image3D> m_heightField;
    RunPixelMap m_map;
    std::vector<const BaseSpotOverlay*> m_overlays; // not owned
    unsigned m_list = 0;
    unsigned m_pickList = 0;
};
