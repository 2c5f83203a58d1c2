/*
 * Draws the piece of a gel image around one spot and keeps the finished pictures in a cache shared
 * by all panes. Draw asks GetPicture, which describes the wanted picture in a key and returns the
 * kept one if the keys agree. Otherwise MakePicture reads the region through ReadPaddedRegion,
 * turns it if needed and maps it to grey with the gel's contrast. The cache owns the pixmaps, so a
 * pointer from GetPicture is good only until the picture is remade or the cache cleared. Cache and
 * read counter have no lock and must not be used from several threads at once.
 */
#include "reports/DrawSpotPane.h"

#include "base/NException.h"
#include "display/GelPane.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "native/QGrayPixmap.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace
{
/// What a kept picture was made from; any difference makes it again.
struct PictureKey
{
    // This and image are only compared as addresses; a kept key never follows them.
    const Gel* gel = nullptr;
    const void* image = nullptr;
    // The map goes by the spot's address, which a later spot may reuse; the id helps to tell the
    // two apart.
    int peakId = 0;
    QRect bounds;
    QPoint size;
    bool transposed = false;
    // A copy of its own, compared by value, so a change made inside the gel's mapping is noticed.
    std::unique_ptr<MappingImageToPixmap> contrast;
};

struct Picture
{
    PictureKey key;
    std::unique_ptr<QGrayPixmap> pixmap;
};

/// Kept pictures by peak; the whole cache goes when it grows past the limit.
constexpr std::size_t kCacheLimit = 1024;

std::unordered_map<const BaseSpot*, Picture>& Cache()
{
    static std::unordered_map<const BaseSpot*, Picture> cache;
    return cache;
}

// Counts attempts, including those that fail.
long s_regionReads = 0;

// A key without contrast matches nothing, so an entry just inserted and not yet filled cannot pass
// for a finished picture.
bool SameKey(const PictureKey& a, const PictureKey& b)
{
    return a.gel == b.gel && a.image == b.image && a.peakId == b.peakId && a.bounds == b.bounds &&
           a.size == b.size && a.transposed == b.transposed && a.contrast != nullptr &&
           b.contrast != nullptr && a.contrast->IsEqual(*b.contrast);
}

std::unique_ptr<QGrayPixmap> MakePicture(Gel& gel, const QRect& region, const QPoint& size,
                                         bool transposed, const MappingImageToPixmap& contrast)
{
    // The read happens in the image's orientation, so the wanted size is swapped first: a
    // transposed 100 x 60 picture is read as 60 x 100 and turned to 100 x 60 afterwards.
    const QPoint target = transposed ? QPoint(size.y, size.x) : size;
    NImage<int> values;
    ++s_regionReads;
    try
    {
        if (!ReadPaddedRegion(gel, region, target, values))
            return nullptr;
        NImage<std::uint16_t> grey;
        NImage<int>::CopyTransposed(values, grey, transposed);
        auto pixmap = std::make_unique<QGrayPixmap>();
        if (!pixmap->Build(grey, contrast, QRect(0, 0, -1, -1)))
            return nullptr;
        return pixmap;
    }
    catch (const NException&)
    {
        return nullptr; // a region that cannot be read draws nothing
    }
}
} // namespace

const NRuntimeInfo DrawSpotPane::s_runtimeInfo("DrawSpotPane");

int DrawSpotPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* DrawSpotPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& DrawSpotPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

DrawSpotPane::DrawSpotPane() : NView(nullptr, QPoint(kSize, kSize)) {}

// Reads region scaled towards target, with zeros where it reaches past the image. Returns false
// for a gel without data access, an empty region, a target below one pixel or a region wholly
// outside. The size of out may differ slightly from target through rounding.
bool ReadPaddedRegion(Gel& gel, const QRect& region, const QPoint& target, NImage<int>& out)
{
    MSDataAccess* access = gel.GetDataAccess();
    const QRect image = gel.GetImageRect();
    if (access == nullptr || region.IsEmpty() || target.x < 1 || target.y < 1)
        return false;
    // The overlap of region and image; all edges are inclusive, hence the + 1 in the widths below.
    const QRect inside(std::max(region.left, image.left), std::max(region.top, image.top),
                       std::min(region.right, image.right), std::min(region.bottom, image.bottom));
    if (inside.left > inside.right || inside.top > inside.bottom)
        return false;
    const int width = region.right - region.left + 1;
    const int height = region.bottom - region.top + 1;
    if (inside == region)
        return access->ReadRegion(region.left, region.top, region.right, region.bottom, target, out,
                                  nullptr);
    // Only the part inside the image is read, at its share of the target, then placed in a
    // zero image of the whole region.
    const int insideWidth = inside.right - inside.left + 1;
    const int insideHeight = inside.bottom - inside.top + 1;
    // Rounded up and at least 1, so a thin overlap still gets a pixel. For a region from -10 to 89
    // in an image starting at 0, 90 of 100 columns are inside, and a target of 50 gives them 45.
    const QPoint part(std::max(1, int(std::ceil(double(target.x) * insideWidth / width))),
                      std::max(1, int(std::ceil(double(target.y) * insideHeight / height))));
    NImage<int> read;
    if (!access->ReadRegion(inside.left, inside.top, inside.right, inside.bottom, part, read,
                            nullptr))
        return false;
    // Output pixels per image pixel of the read, in each direction.
    const double sx = double(read.GetWidth()) / insideWidth;
    const double sy = double(read.GetHeight()) / insideHeight;
    // Never smaller than the part read, which keeps the differences below from going negative. In
    // the example, 100 * 0.5 = 50.
    const int outWidth = std::max(read.GetWidth(), int(std::lround(width * sx)));
    const int outHeight = std::max(read.GetHeight(), int(std::lround(height * sy)));
    if (!out.Allocate(QPoint(outWidth, outHeight), 0, false))
        return false;
    // The limit keeps the whole part inside out when separate roundings would push it over the
    // edge. In the example, 10 * 0.5 = 5, so columns 0 to 4 stay zero and 5 to 49 hold the image.
    const int dx =
        std::min(outWidth - read.GetWidth(), int(std::lround((inside.left - region.left) * sx)));
    const int dy =
        std::min(outHeight - read.GetHeight(), int(std::lround((inside.top - region.top) * sy)));
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
        {
            const int rx = x - dx;
            const int ry = y - dy;
            out.At(x, y) = rx >= 0 && ry >= 0 && rx < read.GetWidth() && ry < read.GetHeight()
                               ? read.At(rx, ry)
                               : 0;
        }
    return true;
}

const QGrayPixmap* DrawSpotPane::GetPicture(BaseSpot& peak, const QPoint& size)
{
    Gel* gel = peak.GetGel();
    if (gel == nullptr || gel->GetPanes().GetCount() == 0 || size.x < 1 || size.y < 1)
        return nullptr;
    const MappingImageToPixmap* contrast = gel->GetContrastMapping();
    if (contrast == nullptr)
        return nullptr;
    // The first pane decides the orientation; if it is not a GelPane, the picture is not
    // transposed.
    const auto* pane = dynamic_cast<const GelPane*>(gel->GetPanes()[0]);
    PictureKey key;
    key.gel = gel;
    key.image = gel->GetImageHolder();
    key.peakId = peak.GetId();
    key.bounds = peak.GetBounds();
    key.size = size;
    key.transposed = pane != nullptr && pane->IsTransposed();
    key.contrast = std::make_unique<MappingImageToPixmap>(*contrast);

    auto& cache = Cache();
    const auto found = cache.find(&peak);
    // A kept null is returned as well: a region that could not be read is not tried again until
    // its key changes or the cache is cleared.
    if (found != cache.end() && SameKey(found->second.key, key))
        return found->second.pixmap.get();
    // Only a new spot can trigger this; remaking a kept spot's picture does not enlarge the cache.
    // With 1024 entries, the next new spot empties it and starts again with one.
    if (found == cache.end() && cache.size() >= kCacheLimit)
        cache.clear();

    const QRect& box = key.bounds;
    // The margin may reach past the image's edge, which is why the padded read is needed.
    const QRect region(box.left - kGrowth, box.top - kGrowth, box.right + kGrowth,
                       box.bottom + kGrowth);
    Picture& picture = cache[&peak];
    picture.pixmap = MakePicture(*gel, region, size, key.transposed, *contrast);
    // Moved last, because box and the call above still read key.
    picture.key = std::move(key);
    return picture.pixmap.get();
}

long DrawSpotPane::GetRegionReads()
{
    return s_regionReads;
}

// Invalidates every pointer GetPicture has returned.
void DrawSpotPane::ClearCache()
{
    Cache().clear();
}

QColor DrawSpotPane::GetBackgroundColor() const
{
    return m_background ? *m_background : NView::GetBackgroundColor();
}

void DrawSpotPane::Draw(QDrawContext& context, const QRect&)
{
    const QPoint size = GetSize();
    const QGrayPixmap* pixmap = m_peak != nullptr ? GetPicture(*m_peak, size) : nullptr;
    const QPoint pixels = pixmap != nullptr ? pixmap->GetSize() : QPoint(0, 0);
    // Covers a missing and an empty pixmap alike, and keeps the divisions below from dividing by
    // zero.
    if (pixels.x < 1 || pixels.y < 1)
    {
        // A cell without a picture shows the cell, not an unpainted buffer.
        if (size.x > 0 && size.y > 0)
            context.FillRectRGB(QRect(0, 0, size.x - 1, size.y - 1), GetBackgroundColor());
        return;
    }
    // The pixmap need not have the pane's size, so it is stretched to fill it: 40 pixels in a pane
    // 60 wide give a factor of 1.5.
    context.DrawPixmap(*pixmap, QRect(0, 0, pixels.x - 1, pixels.y - 1), double(size.x) / pixels.x,
                       double(size.y) / pixels.y, QPoint(0, 0));
}
