#pragma once

#include "GelWorld.h"
#include "base/NNumberStr.h"
#include "numeric/MappingImageToPixmap.h"
#include "view3d/RenderImage3D_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

namespace
{
/// The pane's run object as far as the scene asks: a name, the MS-Run with its peaks, an
/// overlay for each peak (selected: colour 4), the pane's mapping.
class FakeRun : public RenderImage3D_Image::Owner
{
public:
    NString GetName() const override { return NString("peak"); }
    Gel* GetGel() const override { return gel.Get(); }
    const MappingImageToPixmap& GetContrastMapping() const override { return mapping; }
    const BaseSpotOverlay* GetSpotOverlay(const BaseSpot& spot) const override
    {
        return reinterpret_cast<const BaseSpotOverlay*>(&spot);
    }
    int GetOverlayColor(const BaseSpotOverlay&) const override { return 4; }
    bool IsSelected(const BaseSpotOverlay& overlay) const override
    {
        return selected.count(&overlay) != 0;
    }
    QPoint GetPeakPosition(const BaseSpotOverlay& overlay) const override
    {
        return reinterpret_cast<const BaseSpot&>(overlay).GetPosition();
    }
    double GetIntensityRange() const override { return range; }
    bool ShowsCoordinates() const override { return coordinates; }
    double GetMaxRange() const override { return maxRange; }
    void GetCursorInfo(const QPoint& point, NString lines[3]) const override
    {
        lines[0] = NString("x ");
        lines[0].Append(NNumberStr(point.x, 0));
        lines[1] = NString("y ");
        lines[1].Append(NNumberStr(point.y, 0));
        lines[2] = NString("I\xC3\xA9");
    }

    Ptr<Gel> gel;
    std::set<const BaseSpotOverlay*> selected;
    double range = 10000.0;
    double maxRange = 5000.0;
    bool coordinates = true;
    MappingImageToPixmap mapping{0, 10000};
};

/// A charge of three isotopes on row 50, boxes 4 pixels wide.
Ptr<Gel> GelWithCharge()
{
    Ptr<Gel> gel = MakeGel("scene");
    NDynamicArray<BaseSpot*> spots;
    auto* charge = new Charge();
    charge->SetCharge(1);
    for (int x : {12, 22, 32})
    {
        Isotope* isotope = MakeIsotope(x, 50, 2);
        charge->AddChild(isotope);
        spots.Add(isotope);
    }
    spots.Add(charge);
    gel->AddSpots(nullptr, spots, false, false);
    return gel;
}

/// 64 x 64 pixels, one Gaussian peak over 100 cut flat at 10000 around (32, 32), so that the
/// apex is an area on the screen, not the tip of the silhouette.
std::unique_ptr<NImage<std::uint16_t>> PeakImage()
{
    auto image = std::make_unique<NImage<std::uint16_t>>();
    EXPECT_TRUE(image->Allocate(QPoint(64, 64), 0, false));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const double d2 = double((x - 32) * (x - 32) + (y - 32) * (y - 32));
            image->At(x, y) =
                std::uint16_t(std::min(10000.0, 100 + 9900 * 1.3 * std::exp(-d2 / 200.0)));
        }
    return image;
}

} // namespace
