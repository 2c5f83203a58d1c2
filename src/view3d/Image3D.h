#pragma once

#include "base/QRect.h"
#include "numeric/NImage.h"
#include "view3d/Point3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class BaseSpotOverlay;
class MappingImageToPixmap;
class NChainCode;
class RenderImage3D;
class RenderImage3D_Image;

/// The map between MS-Run pixels of a region and the pixels of its (possibly reduced) image.
/// An axis of a single row or column maps every point to pixel 0 and every pixel to the
/// region's first row or column.
struct RunPixelMap
{
    QRect region = kEmptyRect; // inclusive, in MS-Run pixels
    int width = 0;             // of the image
    int height = 0;

    /// Halves away from zero.
    [[nodiscard]] QPoint RunToPixel(const QPoint& run) const;
    /// The fraction cut off towards zero.
    [[nodiscard]] QPoint PixelToRun(const QPoint& pixel) const;
};

/// The height field of one MS-Run region: normalised heights, one unit normal per pixel, the
/// scales into the unit cube, and the peak shapes lying on each pixel. Model x = px sx,
/// y = (value - minimum) sy, z = py sz (row 0 at z = 0).
class Image3D
{
public:
    /// What one peak shape puts on one pixel.
    struct Overlay3DPixel
    {
        const BaseSpotOverlay* overlay = nullptr; // not owned
        std::uint8_t centre = 0;                  // 1 on the pixel of the peak's centre
        std::uint8_t outline = 0;                 // half-segments from the centre, by direction
        std::uint8_t fill = 0;                    // sectors, by direction; 255 the whole pixel
    };
    using OverlayList = std::vector<std::unique_ptr<Overlay3DPixel>>;

    /// Outline bit of the half-segment towards chain direction d, fill bit of sector d (between
    /// directions d and d + 1).
    static constexpr std::uint8_t kOutlineBit[8] = {0x10, 0x08, 0x04, 0x02,
                                                    0x01, 0x80, 0x40, 0x20};
    static constexpr std::uint8_t kFillBit[8] = {0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10};
    /// Times the column of a position is listed as a crossing of its row, by (previous code,
    /// code) of a closed outline.
    static const std::uint8_t kCrossings[8][8];
    static constexpr QPoint kNoCentre{-32000, -32000};

    Image3D() = default;
    virtual ~Image3D();
    Image3D(const Image3D&) = delete;
    Image3D& operator=(const Image3D&) = delete;

    /// Smallest and largest intensity of image.
    void ComputeRange(const NImage<std::uint16_t>& image);
    /// sx = 1 / (width - 1), sz = 1 / (height - 1), 1 for divisors below 1; range: the smallest
    /// int leaves sy, 0 gives 1, others 1 / range.
    void SetScale(int width, int height, int range);
    /// Heights and normals of image; a failed allocation leaves a 0 x 0 field.
    void Build(const NImage<std::uint16_t>& image);

    void ClearOverlays();
    void ResetOverlays(const QPoint& size);
    /// The record of overlay on pixel, created when missing; null outside the grid.
    Overlay3DPixel* GetOverlayPixel(const QPoint& pixel, const BaseSpotOverlay* overlay);
    /// The records of a pixel inside the grid, null when none.
    [[nodiscard]] const OverlayList* GetOverlayList(int x, int y) const
    {
        return m_overlays[std::size_t(y) * std::size_t(m_gridWidth) + std::size_t(x)].get();
    }
    [[nodiscard]] QPoint GetOverlayGridSize() const { return QPoint(m_gridWidth, m_gridHeight); }

    /// The pixel of an MS-Run point, column clamped to [-1, width] and row to [-1, height].
    [[nodiscard]] QPoint RunToPixelClamped(const RunPixelMap& map, const QPoint& run) const;
    /// The chain of run pixels as a simplified chain of clamped image pixels.
    void ChainToPixels(const RunPixelMap& map, const NChainCode& runChain,
                       NChainCode& pixelChain) const;
    /// Records one peak shape: outline and sector bits along the chain, the whole pixel inside
    /// it, the centre flag (none for kNoCentre).
    void AddOutline(const RunPixelMap& map, const BaseSpotOverlay* overlay, const QPoint& centre,
                    const NChainCode& runChain);

    /// Bilinear sample at a pixel position; colour (RGBA), when asked for, from the raw values
    /// of image through the mapping's display colours.
    void Sample(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping, double x,
                double y, float& height, Point3D& normal, float* colour) const;

    [[nodiscard]] QPoint ClampPixel(const QPoint& pixel) const;
    [[nodiscard]] Point3D PixelToPoint(const QPoint& pixel) const;
    [[nodiscard]] QPoint PointToPixel(const Point3D& point) const;
    /// The intensity back from the height of a pixel inside the image.
    [[nodiscard]] float ValueAt(const QPoint& pixel) const;

    [[nodiscard]] int GetWidth() const { return m_heights.GetWidth(); }
    [[nodiscard]] int GetHeight() const { return m_heights.GetHeight(); }
    [[nodiscard]] const Point3D& GetScale() const { return m_scale; }
    [[nodiscard]] std::uint16_t GetMinimum() const { return m_minimum; }
    [[nodiscard]] std::uint16_t GetMaximum() const { return m_maximum; }
    /// Border of one pixel, replicated.
    [[nodiscard]] const NImage<float>& GetHeights() const { return m_heights; }
    [[nodiscard]] float HeightAt(int x, int y) const { return m_heights.At(x, y); }
    [[nodiscard]] const Point3D& NormalAt(int x, int y) const
    {
        return m_normals[std::size_t(y) * std::size_t(GetWidth()) + std::size_t(x)];
    }

    // Drawing into the display list being compiled, and picking.
    /// The run: surface or grid, then (not transparent) grid, peak shapes and walls.
    void Draw(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
              const MappingImageToPixmap& mapping, bool transparent) const;
    void DrawSurface(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                     const MappingImageToPixmap& mapping, bool transparent, bool picking) const;
    void DrawGrid(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                  const MappingImageToPixmap& mapping) const;
    /// Shape -1 none, 1 filled, 2 crossed, 3 outlined.
    void DrawPeakShapes(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                        const MappingImageToPixmap& mapping, int shape) const;
    void DrawWalls(const RenderImage3D& scene) const;
    /// The surface point (height field orientation) under a pane pixel; false on the background
    /// or when the scene's context cannot be made current.
    bool Pick(RenderImage3D_Image& sceneImage, RenderImage3D& scene, const QPoint& point,
              Point3D& modelPoint) const;

private:
    std::vector<std::unique_ptr<OverlayList>> m_overlays; // row by row
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    NImage<float> m_heights;
    std::vector<Point3D> m_normals;
    Point3D m_scale;
    std::uint16_t m_minimum = 0;
    std::uint16_t m_maximum = 0;
};
