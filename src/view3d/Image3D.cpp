/*
 * Turns a 16-bit intensity image into heights with a unit normal per pixel, and records on a pixel
 * grid which outlines lie where. ComputeRange and SetScale have to run before Build, which reads
 * the minimum and scales they store. ResetOverlays has to size the grid before AddOutline can
 * record anything. An outline passes through RunPixelMap and the clamped pixel chain into the
 * records, while Sample, PixelToPoint and ValueAt read the finished heights back.
 */
#include "view3d/Image3D.h"

#include "numeric/MappingImageToPixmap.h"
#include "numeric/NChainCode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace
{
/// Halves away from zero.
int RoundAway(double value)
{
    // The cast cuts towards zero, so the half carries the value's own sign: 2.5 gives 3 and -2.5
    // gives -3.
    return int(value < 0.0 ? value - 0.5 : value + 0.5);
}
} // namespace

const std::uint8_t Image3D::kCrossings[8][8] = {
    {0, 1, 1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 1, 2, 0, 0}, {0, 1, 1, 1, 1, 2, 2, 0},
    {0, 1, 1, 1, 1, 2, 2, 2}, {1, 0, 0, 0, 0, 1, 1, 1}, {1, 2, 0, 0, 0, 1, 1, 1},
    {1, 2, 2, 0, 0, 1, 1, 1}, {1, 2, 2, 2, 0, 1, 1, 1}};

QPoint RunPixelMap::RunToPixel(const QPoint& run) const
{
    // A single row or column has no spacing to scale by.
    const int spanX = region.right - region.left;
    const int spanY = region.bottom - region.top;
    // Both ends of the region land on the outer pixels: with columns 100 to 199 and width 50, run
    // column 199 gives 99 * 49 / 99 = 49. Points outside the region are extrapolated, not held
    // back.
    const int x = spanX > 0 && width > 1
                      ? RoundAway(double(run.x - region.left) * (width - 1) / spanX)
                      : 0;
    const int y = spanY > 0 && height > 1
                      ? RoundAway(double(run.y - region.top) * (height - 1) / spanY)
                      : 0;
    return QPoint(x, y);
}

QPoint RunPixelMap::PixelToRun(const QPoint& pixel) const
{
    const int spanX = std::max(region.right - region.left, 0);
    const int spanY = std::max(region.bottom - region.top, 0);
    // At full size the factor is 1 and the added half is cut off again: pixel 7 of a region
    // starting at 100 gives 107.5, hence 107.
    const int x = width > 1 ? int(double(spanX) * (pixel.x + 0.5) / (width - 1) + region.left)
                            : region.left;
    const int y = height > 1 ? int(double(spanY) * (pixel.y + 0.5) / (height - 1) + region.top)
                             : region.top;
    return QPoint(x, y);
}

Image3D::~Image3D()
{
    ClearOverlays();
}

void Image3D::ComputeRange(const NImage<std::uint16_t>& image)
{
    // The start values are reversed so that the first pixel replaces both; an empty image leaves
    // 65535 and 0.
    m_minimum = 0xFFFF;
    m_maximum = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const std::uint16_t v = image.At(x, y);
            m_minimum = std::min(m_minimum, v);
            m_maximum = std::max(m_maximum, v);
        }
}

void Image3D::SetScale(int width, int height, int range)
{
    m_scale.x = width - 1 < 1 ? 1.0f : 1.0f / float(width - 1);
    m_scale.z = height - 1 < 1 ? 1.0f : 1.0f / float(height - 1);
    if (range == INT_MIN)
        return;
    // A flat image has range 0, and dividing by it would make the heights unusable.
    m_scale.y = range == 0 ? 1.0f : 1.0f / float(range);
}

void Image3D::Build(const NImage<std::uint16_t>& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // The margin of one pixel lets the normals below read neighbours beyond the edge without a
    // special case.
    if (!m_heights.Allocate(QPoint(width, height), 1, false))
    {
        (void)m_heights.Allocate(QPoint(0, 0), 1, false);
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m_heights.At(x, y) = float(int(image.At(x, y)) - int(m_minimum)) * m_scale.y;
    m_heights.ReplicateMargin();

    m_normals.assign(std::size_t(width) * std::size_t(height), Point3D());
    const float sx = m_scale.x;
    const float sz = m_scale.z;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
        {
            // The vectors to the four neighbours are taken in turning order, so their cross
            // products point to the same side and add up. Row r - 1 lies at +sz because the
            // surface is drawn with z = 1 - row * sz, unlike the z of PixelToPoint.
            const float h0 = m_heights.At(c, r);
            const Point3D e(sx, m_heights.At(c + 1, r) - h0, 0.0f);
            const Point3D n(0.0f, m_heights.At(c, r - 1) - h0, sz);
            const Point3D w(-sx, m_heights.At(c - 1, r) - h0, 0.0f);
            const Point3D s(0.0f, m_heights.At(c, r + 1) - h0, -sz);
            Point3D normal = UnitCross(e, n);
            normal += UnitCross(n, w);
            normal += UnitCross(w, s);
            normal += UnitCross(s, e);
            normal.Normalize();
            m_normals[std::size_t(r) * std::size_t(width) + std::size_t(c)] = normal;
        }
}

// Frees the records but keeps the grid size, so cells can be filled again afterwards.
void Image3D::ClearOverlays()
{
    for (std::unique_ptr<OverlayList>& cell : m_overlays)
        cell.reset();
}

void Image3D::ResetOverlays(const QPoint& size)
{
    ClearOverlays();
    m_gridWidth = std::max(size.x, 0);
    m_gridHeight = std::max(size.y, 0);
    m_overlays.clear();
    m_overlays.resize(std::size_t(m_gridWidth) * std::size_t(m_gridHeight));
}

Image3D::Overlay3DPixel* Image3D::GetOverlayPixel(const QPoint& pixel,
                                                  const BaseSpotOverlay* overlay)
{
    if (pixel.x < 0 || pixel.x >= m_gridWidth || pixel.y < 0 || pixel.y >= m_gridHeight)
        return nullptr;
    std::unique_ptr<OverlayList>& cell =
        m_overlays[std::size_t(pixel.y) * std::size_t(m_gridWidth) + std::size_t(pixel.x)];
    if (!cell)
    {
        cell = std::make_unique<OverlayList>();
        cell->reserve(1);
    }
    // The search starts at the newest record, which is the one wanted while a single outline is
    // being added.
    for (auto it = cell->rbegin(); it != cell->rend(); ++it)
        if ((*it)->overlay == overlay)
            return it->get();
    auto record = std::make_unique<Overlay3DPixel>();
    record->overlay = overlay;
    // The list owns records through pointers, so a returned record stays valid when the list
    // grows, until the overlays are cleared.
    cell->push_back(std::move(record));
    return cell->back().get();
}

QPoint Image3D::RunToPixelClamped(const RunPixelMap& map, const QPoint& run) const
{
    const QPoint p = map.RunToPixel(run);
    // Positions outside stop one pixel beyond the image, where a grid of image size rejects them.
    // Clamping to the edge itself would draw false outlines along the border.
    return QPoint(std::clamp(p.x, -1, GetWidth()), std::clamp(p.y, -1, GetHeight()));
}

void Image3D::ChainToPixels(const RunPixelMap& map, const NChainCode& runChain,
                            NChainCode& pixelChain) const
{
    QPoint position = runChain.start;
    pixelChain.SetStart(RunToPixelClamped(map, position), runChain.codes.GetCount());
    for (const std::uint8_t code : runChain.codes)
    {
        // Steps are added in run coordinates and each position is mapped afresh, so rounding
        // errors do not build up.
        position = position + NChainCode::GetStep(code);
        pixelChain.AddPoint(RunToPixelClamped(map, position));
    }
    pixelChain.MergeCorners();
}

void Image3D::AddOutline(const RunPixelMap& map, const BaseSpotOverlay* overlay,
                         const QPoint& centre, const NChainCode& runChain)
{
    const QPoint centrePixel =
        centre == kNoCentre ? QPoint(-1, -1) : RunToPixelClamped(map, centre);
    NChainCode chain;
    ChainToPixels(map, runChain, chain);
    const int n = chain.codes.GetCount();
    const int y0 = chain.bounds.top;
    const int y1 = chain.bounds.bottom;
    std::vector<std::vector<int>> crossings(y1 >= y0 ? std::size_t(y1 - y0 + 1) : 0);

    if (n > 0)
    {
        QPoint position = chain.start;
        // The outline is closed, so the step into the first position is the last code.
        int previous = chain.codes[n - 1];
        for (int k = 0; k < n; ++k)
        {
            const int d = chain.codes[k];
            for (int count = kCrossings[previous][d]; count > 0; --count)
                crossings[std::size_t(position.y - y0)].push_back(position.x);
            const int back = (previous + 4) % 8;
            previous = d;
            if (Overlay3DPixel* record = GetOverlayPixel(position, overlay))
            {
                // A pixel passed twice keeps the sectors both passes set.
                const std::uint8_t mask = record->fill != 0 ? record->fill : 0xFF;
                record->fill = 0;
                // Sectors run from the outgoing direction round to the one the chain came from.
                // Code 0 after 0 gives back = 4 and sectors 0 to 3, so fill is 0x0F and outline
                // 0x11.
                for (int t = d; t != back; t = (t + 1) % 8)
                    record->fill |= mask & kFillBit[t];
                record->outline |= kOutlineBit[back] | kOutlineBit[d];
            }
            position = position + NChainCode::GetStep(std::uint8_t(d));
        }
    }
    if (Overlay3DPixel* record = GetOverlayPixel(centrePixel, overlay))
        record->centre = 1;

    for (int y = y0; y <= y1; ++y)
    {
        std::vector<int>& row = crossings[std::size_t(y - y0)];
        std::sort(row.begin(), row.end());
        // Sorted crossings pair up as entry and exit: 3, 5, 5, 9 fills column 4 and columns 6 to
        // 8.
        for (std::size_t i = 0; i + 1 < row.size(); i += 2)
            for (int x = row[i] + 1; x < row[i + 1]; ++x)
            {
                Overlay3DPixel* record = GetOverlayPixel(QPoint(x, y), overlay);
                // Pixels on the outline keep the partial sectors set above.
                if (record != nullptr && record->outline == 0)
                    record->fill = 0xFF;
            }
        row.clear();
    }
}

void Image3D::Sample(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping,
                     double x, double y, float& height, Point3D& normal, float* colour) const
{
    const int width = GetWidth();
    const int rows = GetHeight();
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    // Only the far neighbour is clamped, so x and y must not be negative and must stay below width
    // and height. At x = 2.5, y = 3 the weights w00 and w10 are 0.5 and the others 0.
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, rows - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const double w11 = fx * fy;
    const double w10 = fx * (1.0 - fy);
    const double w01 = fy * (1.0 - fx);
    const double w00 = (1.0 - fx) * (1.0 - fy);

    Point3D sum(0.0f, 0.0f, 0.0f);
    Point3D part;
    NormalAt(x0, y0).Scale(w00, part);
    sum += part;
    NormalAt(x1, y0).Scale(w10, part);
    sum += part;
    NormalAt(x0, y1).Scale(w01, part);
    sum += part;
    NormalAt(x1, y1).Scale(w11, part);
    sum += part;
    sum.Normalize();
    normal = sum;
    height = float(w00 * m_heights.At(x0, y0) + w10 * m_heights.At(x1, y0) +
                   w01 * m_heights.At(x0, y1) + w11 * m_heights.At(x1, y1));
    if (colour == nullptr)
        return;
    // Each corner is mapped to a colour before blending, so the result mixes display colours and
    // not intensities.
    const std::uint32_t c00 = mapping.GetDisplayRGB(image.At(x0, y0));
    const std::uint32_t c10 = mapping.GetDisplayRGB(image.At(x1, y0));
    const std::uint32_t c01 = mapping.GetDisplayRGB(image.At(x0, y1));
    const std::uint32_t c11 = mapping.GetDisplayRGB(image.At(x1, y1));
    for (int channel = 0; channel < 3; ++channel)
    {
        const int shift = 16 - 8 * channel;
        const auto byte = [shift](std::uint32_t c) { return double((c >> shift) & 0xFF); };
        colour[channel] = float((w00 * byte(c00) + w10 * byte(c10) + w01 * byte(c01) +
                                 w11 * byte(c11)) /
                                255.0);
    }
    colour[3] = 1.0f;
}

QPoint Image3D::ClampPixel(const QPoint& pixel) const
{
    // The inner maximum keeps the upper limit from falling below the lower one for an empty field,
    // which std::clamp does not allow.
    return QPoint(std::clamp(pixel.x, 0, std::max(GetWidth() - 1, 0)),
                  std::clamp(pixel.y, 0, std::max(GetHeight() - 1, 0)));
}

Point3D Image3D::PixelToPoint(const QPoint& pixel) const
{
    const QPoint p = ClampPixel(pixel);
    return Point3D(float(p.x) * m_scale.x, m_heights.At(p.x, p.y), float(p.y) * m_scale.z);
}

QPoint Image3D::PointToPixel(const Point3D& point) const
{
    // Rounding absorbs the float error of the round trip: with width 101, pixel 37 becomes about
    // 0.37 and returns as 37.
    return ClampPixel(QPoint(RoundAway(double(point.x) / m_scale.x),
                             RoundAway(double(point.z) / m_scale.z)));
}

float Image3D::ValueAt(const QPoint& pixel) const
{
    // Undoes the formula of Build: with minimum 200 and scale 0.001, height 0.5 gives 500 + 200 =
    // 700.
    return m_heights.At(pixel.x, pixel.y) / m_scale.y + float(m_minimum);
}
