/*
 * Links one run of the 3D pane to its source pane and to its image in the scene. The constructor
 * measures the intensity range, keeps copies of the name and contrast mapping, and hands the
 * pixels to a scene image that asks this object for names, colours and overlays through the Owner
 * interface. Answers come from the source pane while it exists, and from the copies or as null
 * afterwards. The height scale depends on the owner's maxRange, so SetContrast has to run again
 * when that value changes.
 */
#include "view3d/Gel3DPane_Gel.h"

#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPaneLayout.h"
#include "view3d/RenderImage3D.h"

#include <algorithm>
#include <cmath>

Gel3DPane_Gel::Gel3DPane_Gel(Gel3DPane& owner, GelPane* gelPane, const QRect& region,
                             std::unique_ptr<NImage<std::uint16_t>> image)
    : m_owner(owner), m_pane(gelPane)
{
    if (gelPane != nullptr)
    {
        // GetPane returns m_pane only while this node has a target; without this call the run
        // would count as gone from the start.
        m_paneWatch.Observe(&gelPane->GetWatchers());
        m_name = gelPane->GetName();
        if (const MappingImageToPixmap* mapping = gelPane->GetGel().GetContrastMapping())
            m_mapping.Assign(*mapping);
    }
    // The start values are reversed so that the first pixel replaces both. An image without pixels
    // leaves them reversed, and the test after the loops then gives base 0 and range 0.
    std::uint16_t minimum = 0xFFFF;
    std::uint16_t maximum = 0;
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x)
        {
            minimum = std::min(minimum, image->At(x, y));
            maximum = std::max(maximum, image->At(x, y));
        }
    if (minimum > maximum)
        minimum = maximum;
    m_base = float(minimum);
    m_range = float(maximum - minimum);
    auto sceneImage =
        std::make_unique<RenderImage3D_Image>(*this, region, std::move(image), owner.m_palette);
    // Taken before the move below, which passes ownership to the scene and leaves sceneImage null.
    m_image = sceneImage.get();
    owner.GetScene().AddImage(std::move(sceneImage));
}

Gel3DPane_Gel::~Gel3DPane_Gel() = default;

GelPane* Gel3DPane_Gel::GetPane() const
{
    return m_paneWatch.GetTarget() != nullptr ? m_pane : nullptr;
}

void Gel3DPane_Gel::SetContrast(float value)
{
    m_contrast = std::clamp(value, 0.1f, 10.0f);
    // A run's height is its share of maxRange times the contrast: range 2000 with maxRange 8000
    // and contrast 2 gives a scale of 0.5.
    const float maxRange = m_owner.GetMaxRange();
    // When every run is flat there is no range to scale against: the runs lie flat.
    if (m_image != nullptr)
        m_image->view.scale.y = maxRange > 0.0f ? m_contrast * m_range / maxRange : 0.0f;
    // Comes after the new scale is set, since the scale changes how high the run reaches in the
    // scene.
    m_owner.GetScene().UpdateDepthRange();
}

Gel* Gel3DPane_Gel::GetGel() const
{
    GelPane* pane = GetPane();
    return pane != nullptr ? &pane->GetGel() : nullptr;
}

// The pane's current mapping has priority, so later contrast changes there show here too. The copy
// serves when the pane is gone or its gel has no mapping.
const MappingImageToPixmap& Gel3DPane_Gel::GetContrastMapping() const
{
    if (GelPane* pane = GetPane())
        if (const MappingImageToPixmap* mapping = pane->GetGel().GetContrastMapping())
            return *mapping;
    return m_mapping;
}

const BaseSpotOverlay* Gel3DPane_Gel::GetSpotOverlay(const BaseSpot& spot) const
{
    GelPane* pane = GetPane();
    return pane != nullptr ? pane->GetSpotOverlays().GetOverlayOf(spot) : nullptr;
}

int Gel3DPane_Gel::GetOverlayColor(const BaseSpotOverlay& overlay) const
{
    return overlay.GetColour();
}

bool Gel3DPane_Gel::IsSelected(const BaseSpotOverlay& overlay) const
{
    return overlay.IsSelected();
}

QPoint Gel3DPane_Gel::GetPeakPosition(const BaseSpotOverlay& overlay) const
{
    return overlay.GetSpot().GetPosition();
}

bool Gel3DPane_Gel::ShowsCoordinates() const
{
    return m_owner.GetShowCoordinates();
}

double Gel3DPane_Gel::GetMaxRange() const
{
    return m_owner.GetMaxRange();
}

void Gel3DPane_Gel::GetCursorInfo(const QPoint& runPoint, NString lines[3]) const
{
    if (GelPane* pane = GetPane())
        pane->GetCursorInfo(runPoint, lines);
    else
        lines[0] = lines[1] = lines[2] = NString();
}

void Gel3DPane_Gel::DrawSeparators(RenderImage3D& scene)
{
    m_owner.GetLayout().DrawSeparators(scene);
}

QPoint Gel3DPane_Gel::GetPlaneSize() const
{
    const NImage<std::uint16_t>& image = m_image->GetImage();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // A 400 x 200 image with aspect 1 becomes 400 x 400; a 200 x 400 image with aspect 1.6 becomes
    // 250 x 400. The lower limit of 1 below keeps a very thin region from rounding to a side of 0.
    if (m_displayedAspect <= 0.0)
        return QPoint(width, height);
    // The image's longer side stays; the other follows the shape, rounded where it is long.
    if (width >= height)
        return QPoint(width, std::max(1, int(std::lround(width * m_displayedAspect))));
    return QPoint(std::max(1, int(std::lround(height / m_displayedAspect))), height);
}
