#pragma once

#include "base/Listener.h"
#include "base/NString.h"
#include "base/QRect.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view3d/RenderImage3D_Image.h"

#include <cstdint>
#include <memory>

class Gel3DPane;
class GelPane;

/// One MS-Run shown in the 3D pane: the region read from its pane, its intensity range and
/// contrast, and its run in the scene.
class Gel3DPane_Gel : public RenderImage3D_Image::Owner
{
public:
    /// Adds the run's image to the owner's scene, which takes image.
    Gel3DPane_Gel(Gel3DPane& owner, GelPane* gelPane, const QRect& region,
                  std::unique_ptr<NImage<std::uint16_t>> image);
    ~Gel3DPane_Gel() override;
    Gel3DPane_Gel(const Gel3DPane_Gel&) = delete;
    Gel3DPane_Gel& operator=(const Gel3DPane_Gel&) = delete;

    /// The pane the data came from; null once it went.
    [[nodiscard]] GelPane* GetPane() const;
    /// contrast = value in [0.1, 10]; the image's height scale follows the owner's maxRange.
    void SetContrast(float value);
    [[nodiscard]] float GetContrast() const { return m_contrast; }
    [[nodiscard]] float GetRange() const { return m_range; }
    [[nodiscard]] float GetBase() const { return m_base; }
    /// Owned by the scene.
    [[nodiscard]] RenderImage3D_Image* GetImage() const { return m_image; }
    [[nodiscard]] Gel3DPane& GetOwnerPane() const { return m_owner; }
    /// The plane's extent in height-field pixels: the image's size or, when the region's shape
    /// on the screen is known, the image's longer side and the other side from that shape.
    [[nodiscard]] QPoint GetPlaneSize() const;
    /// Height over width of the region as its pane showed it at loading; 0 for the image's own.
    void SetDisplayedAspect(double aspect) { m_displayedAspect = aspect > 0.0 ? aspect : 0.0; }

    // RenderImage3D_Image::Owner
    [[nodiscard]] NString GetName() const override { return m_name; }
    [[nodiscard]] Gel* GetGel() const override;
    [[nodiscard]] const MappingImageToPixmap& GetContrastMapping() const override;
    [[nodiscard]] const BaseSpotOverlay* GetSpotOverlay(const BaseSpot& spot) const override;
    [[nodiscard]] int GetOverlayColor(const BaseSpotOverlay& overlay) const override;
    [[nodiscard]] bool IsSelected(const BaseSpotOverlay& overlay) const override;
    [[nodiscard]] QPoint GetPeakPosition(const BaseSpotOverlay& overlay) const override;
    [[nodiscard]] double GetIntensityRange() const override { return m_range; }
    [[nodiscard]] bool ShowsCoordinates() const override;
    [[nodiscard]] double GetMaxRange() const override;
    void GetCursorInfo(const QPoint& runPoint, NString lines[3]) const override;
    void DrawSeparators(RenderImage3D& scene) override;

private:
    Gel3DPane& m_owner;
    Listener::Node m_paneWatch; // clears when the pane goes
    GelPane* m_pane;            // valid while m_paneWatch observes
    float m_range = 0.0f;
    float m_base = 0.0f;
    float m_contrast = 1.0f;
    double m_displayedAspect = 0.0;
    NString m_name;
    MappingImageToPixmap m_mapping;         // the pane's at loading, for a run whose pane went
    RenderImage3D_Image* m_image = nullptr; // owned by the scene
};
