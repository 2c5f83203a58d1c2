/*
 * Draws lines, shapes, pixmaps and text straight into the rows of a 32-bit pixel buffer, keeping
 * 24 bits of colour per pixel. Pen, raster mode and font are state set by earlier calls, and
 * setting a pen puts the mode back to copy. Drawing calls add the origin to their coordinates,
 * refresh m_deviceClip from the current clip and the buffer's size, then write only inside it.
 * Outlines run through BeginStroke, StrokeLine or PenPixel, and EndStroke, which share the dash
 * position and the pixels collected for wide XOR pens. Thin pens, solid fills and plain copies
 * have shorter loops that must leave the same pixels as the general path.
 */
#include "native/XBufferDrawContext.h"

#include "native/QPixmap.h"
#include "native/TextRaster.h"
#include "native/XPixelBuffer.h"
#include "numeric/StreamingStores.h"
#include "view/GlobalColorTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
// The colour lives in the low 24 bits. Writers here mask with this so that the top byte stays 0
// whatever a source pixel carried there.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

// Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, so (1, 2, 3) gives 0x010203.
// Transparency is lost here, so callers that care must ask the QColor before packing.
std::uint32_t Pack(const QColor& c)
{
    return (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | c.blue;
}

// A mode other than XOR, AND or OR ends in the default case and overwrites. XOR is the one mode
// where a second application changes the result again, which is why the stroke code takes care to
// visit a pixel once.
inline void Combine(std::uint32_t& d, std::uint32_t s, int mode)
{
    switch (mode)
    {
    case QDrawContext::kModeXor:
        d = (d ^ s) & kRgbMask;
        break;
    case QDrawContext::kModeAnd:
        d = d & s & kRgbMask;
        break;
    case QDrawContext::kModeOr:
        d = (d | s) & kRgbMask;
        break;
    default:
        d = s & kRgbMask;
        break;
    }
}

// dst[i] = src[i] & kRgbMask, eight pixels a step (the pixmap and the buffer never overlap).
void CopyMasked(std::uint32_t* dst, const std::uint32_t* src, int count)
{
    using Block = std::uint32_t __attribute__((vector_size(32)));
    constexpr int kStep = int(sizeof(Block) / sizeof(std::uint32_t));
    const Block mask = {kRgbMask, kRgbMask, kRgbMask, kRgbMask,
                        kRgbMask, kRgbMask, kRgbMask, kRgbMask};
    // Loading and storing through memcpy puts no alignment demand on either pointer, which a
    // direct access through the 32-byte vector type would. For 19 pixels the block loop does 16
    // and the tail loop the last 3.
    int i = 0;
    for (; i + kStep <= count; i += kStep)
    {
        Block block;
        std::memcpy(&block, src + i, sizeof(block));
        block &= mask;
        std::memcpy(dst + i, &block, sizeof(block));
    }
    for (; i < count; ++i)
        dst[i] = src[i] & kRgbMask;
}

// As CopyMasked, with the stores around the cache (streaming::Pays); a fence after the pass.
void StreamMasked(std::uint32_t* dst, const std::uint32_t* src, int count)
{
    // Single pixels are written until the destination is aligned for Store16. Only dst is brought
    // into line; src may still be unaligned, so blocks are loaded with memcpy. Blocks here are 16
    // bytes, four pixels, to match the store.
    int i = 0;
    for (; i < count && !streaming::Aligned(dst + i); ++i)
        dst[i] = src[i] & kRgbMask;
    using Block = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kStep = int(sizeof(Block) / sizeof(std::uint32_t));
    const Block mask = {kRgbMask, kRgbMask, kRgbMask, kRgbMask};
    for (; i + kStep <= count; i += kStep)
    {
        Block block;
        std::memcpy(&block, src + i, sizeof(block));
        block &= mask;
        streaming::Store16(dst + i, &block);
    }
    for (; i < count; ++i)
        dst[i] = src[i] & kRgbMask;
}

// dst[i] = value, eight pixels a step.
void FillPixels(std::uint32_t* dst, int count, std::uint32_t value)
{
    using Block = std::uint32_t __attribute__((vector_size(32)));
    // The value is stored as given, with no mask, so callers must pass a colour whose top byte is
    // already 0, as Pack makes it.
    constexpr int kStep = int(sizeof(Block) / sizeof(std::uint32_t));
    const Block block = {value, value, value, value, value, value, value, value};
    int i = 0;
    for (; i + kStep <= count; i += kStep)
        std::memcpy(dst + i, &block, sizeof(block));
    for (; i < count; ++i)
        dst[i] = value;
}

// Mixes the three channels separately, alpha 0 leaving d and 255 giving s. Alpha must lie in 0 to
// 255: the sums are unsigned, so a negative weight would wrap round.
std::uint32_t Blend(std::uint32_t d, std::uint32_t s, int alpha)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const std::uint32_t sc = (s >> shift) & 0xFF;
        const std::uint32_t dc = (d >> shift) & 0xFF;
        // Adding 127 before the division rounds to nearest. With s 200, d 100 and alpha 128 the
        // sum is 25600 + 12700 + 127 = 38427, which gives 150.
        const std::uint32_t c = (sc * alpha + dc * (255 - alpha) + 127) / 255;
        result |= c << shift;
    }
    return result;
}

// Whether the pattern position falls on a dash.
constexpr int kLongestPeriod = 24;
using DashMask = std::array<bool, kLongestPeriod>;

// On and off run lengths of the styled pens, starting with a dash; their sum and whether each
// position of that period falls on a dash.
struct DashPattern
{
    int runs[6];
    int count;
    int period;
    DashMask mask;
};

// Runs with an even index are dashes and odd ones gaps. The period grows by one for each mask
// entry written, so it ends as the sum of the runs, which must not exceed kLongestPeriod. The
// patterns are constexpr, so a longer one fails to compile instead of writing past the mask.
constexpr DashPattern MakePattern(std::array<int, 6> runs, int count)
{
    DashPattern pattern{{}, count, 0, {}};
    for (int i = 0; i < count; ++i)
    {
        pattern.runs[i] = runs[std::size_t(i)];
        for (int k = 0; k < runs[std::size_t(i)]; ++k)
            pattern.mask[std::size_t(pattern.period++)] = i % 2 == 0;
    }
    return pattern;
}

// A null result means a solid line, and callers branch on that. It covers every style without a
// pattern, kPenNull included, so whether to draw at all must be decided from m_pen.present. The
// tables are static, so the pointer stays valid.
const DashPattern* PatternOf(int style)
{
    static constexpr DashPattern kDash = MakePattern({18, 6}, 2);
    static constexpr DashPattern kDot = MakePattern({QDrawContext::kDotOn, QDrawContext::kDotOff}, 2);
    static constexpr DashPattern kDashDot = MakePattern({9, 6, 3, 6}, 4);
    static constexpr DashPattern kDashDotDot = MakePattern({9, 3, 3, 3, 3, 3}, 6);
    switch (style)
    {
    case QDrawContext::kPenDash:
        return &kDash;
    case QDrawContext::kPenDot:
        return &kDot;
    case QDrawContext::kPenDashDot:
        return &kDashDot;
    case QDrawContext::kPenDashDotDot:
        return &kDashDotDot;
    default:
        return nullptr;
    }
}

/// Whether each position of the pattern's period is a dash.
const DashMask& MaskOf(const DashPattern& pattern)
{
    return pattern.mask;
}

// Takes the position modulo the period, then subtracts runs until it falls inside one. With runs
// 18 and 6, position 20 leaves 2 in the second run, a gap, and position 24 wraps to 0, a dash.
bool IsDash(const DashPattern& pattern, int position)
{
    int period = 0;
    for (int i = 0; i < pattern.count; ++i)
        period += pattern.runs[i];
    int p = position % period;
    for (int i = 0; i < pattern.count; ++i)
    {
        if (p < pattern.runs[i])
            return i % 2 == 0;
        p -= pattern.runs[i];
    }
    return true;
}
} // namespace

XBufferDrawContext::XBufferDrawContext(XPixelBuffer& buffer, NBaseView* view)
    : QDrawContext(view), m_buffer(buffer)
{
    // The crossings list is a member that is cleared for each polygon row but keeps its storage,
    // so rows with up to 1024 crossings need no allocation.
    m_crossings.reserve(1024);
}

// Edges are inclusive, hence the width and height less one. If the clip lies wholly outside the
// buffer the result has right below left or bottom below top, and loops from low to high over it
// do nothing.
QRect XBufferDrawContext::DeviceClip() const
{
    const QRect& clip = GetClip();
    return QRect(std::max(clip.left, 0), std::max(clip.top, 0),
                 std::min(clip.right, m_buffer.GetWidth() - 1),
                 std::min(clip.bottom, m_buffer.GetHeight() - 1));
}

// Tests against the stored m_deviceClip, not the current clip, so that member must have been
// refreshed since the clip, origin or buffer last changed. The test is also what keeps the row
// index inside the buffer.
void XBufferDrawContext::Put(int x, int y, std::uint32_t color, int mode)
{
    if (m_deviceClip.Contains(QPoint(x, y)))
        Combine(m_buffer.GetRow(y)[x], color, mode);
}

// Both ends are inclusive and in device coordinates. A span that is reversed or lies beside the
// clip ends with x0 above x1 and writes nothing, so callers need not check. Relies on an
// up-to-date m_deviceClip.
void XBufferDrawContext::FillSpan(int y, int x0, int x1, std::uint32_t color, int mode)
{
    if (y < m_deviceClip.top || y > m_deviceClip.bottom)
        return;
    x0 = std::max(x0, m_deviceClip.left);
    x1 = std::min(x1, m_deviceClip.right);
    std::uint32_t* row = m_buffer.GetRow(y);
    for (int x = x0; x <= x1; ++x)
        Combine(row[x], color, mode);
}

// The rectangle is already in device coordinates, so callers add the origin first. The clip is
// refreshed here, so this can be called without BeginStroke.
void XBufferDrawContext::FillDeviceRect(const QRect& rect, std::uint32_t color, int mode)
{
    m_deviceClip = DeviceClip();
    if (rect.IsEmpty())
        return;
    const int top = std::max(rect.top, m_deviceClip.top);
    const int bottom = std::min(rect.bottom, m_deviceClip.bottom);
    for (int y = top; y <= bottom; ++y)
        FillSpan(y, rect.left, rect.right, color, mode);
}

// Starting from a fresh Pen drops the style and background of the previous one. The mode goes back
// to copy as well, so SetRasterMode has to be called after the pen is set. Widths below 1 count as
// 1.
void XBufferDrawContext::SetPenRGB(const QColor& color, int width)
{
    m_pen = Pen();
    m_pen.present = true;
    m_pen.color = Pack(color);
    m_pen.width = std::max(1, width);
    m_mode = kModeCopy;
}

// The null style still stores its colours but marks the pen absent, which makes the stroke code
// return early. The width is not set here and keeps the default of a new Pen.
void XBufferDrawContext::SetStyledPenRGB(const QColor& pen, const QColor& background, int style)
{
    m_pen = Pen();
    m_pen.present = style != kPenNull;
    m_pen.color = Pack(pen);
    m_pen.background = Pack(background);
    m_pen.transparentGaps = background.IsTransparent();
    m_pen.style = style;
    m_mode = kModeCopy;
}

void XBufferDrawContext::SetRasterMode(int mode)
{
    m_mode = mode;
}

// Only the pen is dropped; the raster mode stays as it was.
void XBufferDrawContext::ReleasePen()
{
    m_pen = Pen();
}

// Must come before StrokeLine or PenPixel: it fixes the clip they test against, restarts the dash
// pattern at its first dash and empties the list of wide pixels. Segments stroked before the next
// call carry the pattern on across their joints.
void XBufferDrawContext::BeginStroke()
{
    m_deviceClip = DeviceClip();
    m_dashPosition = 0;
    m_widePixels.clear();
}

// Draws one step of an outline. A thin pen writes the pixel at once, a wide pen stamps a square,
// and a wide XOR pen only records the square's pixels, which then appear when EndStroke runs.
void XBufferDrawContext::PenPixel(int x, int y)
{
    if (!m_pen.present)
        return;
    std::uint32_t color = m_pen.color;
    if (const DashPattern* pattern = PatternOf(m_pen.style))
    {
        // The position moves on for gaps and for pixels outside the clip too, so what is hidden
        // does not shift the dashes that are visible.
        if (!IsDash(*pattern, m_dashPosition++))
        {
            if (m_pen.transparentGaps)
                return;
            color = m_pen.background;
        }
    }
    if (m_pen.width <= 1)
    {
        Put(x, y, color, m_mode);
        return;
    }
    // Wide pens: a square of the pen's width about the pixel, each covered pixel drawn once.
    // Only XOR needs the once: the other modes give the same pixel when drawn again, so they
    // draw at once instead of collecting and sorting.
    const int low = -(m_pen.width - 1) / 2;
    // The division truncates towards zero, so width 3 covers -1 to 1 and width 4 covers -1 to 2:
    // an even pen has its extra pixel to the right and below.
    const int high = low + m_pen.width - 1;
    if (m_mode != kModeXor)
    {
        const int top = std::max(y + low, m_deviceClip.top);
        const int bottom = std::min(y + high, m_deviceClip.bottom);
        const int left = std::max(x + low, m_deviceClip.left);
        const int right = std::min(x + high, m_deviceClip.right);
        for (int py = top; py <= bottom; ++py)
        {
            std::uint32_t* row = m_buffer.GetRow(py);
            for (int px = left; px <= right; ++px)
                Combine(row[px], m_pen.color, m_mode);
        }
        return;
    }
    for (int dy = low; dy <= high; ++dy)
    {
        for (int dx = low; dx <= high; ++dx)
        {
            const QPoint p(x + dx, y + dy);
            // The key holds y in the high half and x in the low half, so sorting orders by row,
            // then column. Points inside the clip have no negative coordinates, so the key
            // converts back to the same x and y.
            if (m_deviceClip.Contains(p))
                m_widePixels.push_back((std::uint64_t(std::uint32_t(p.y)) << 32) |
                                       std::uint32_t(p.x));
        }
    }
}

// Paints what a wide XOR pen collected. Neighbouring squares overlap heavily, and a pixel XORed
// twice would return to its old colour, so duplicates are removed before anything is drawn. For
// other pens the list is empty.
void XBufferDrawContext::EndStroke()
{
    if (m_widePixels.empty())
        return;
    std::sort(m_widePixels.begin(), m_widePixels.end());
    m_widePixels.erase(std::unique(m_widePixels.begin(), m_widePixels.end()), m_widePixels.end());
    for (const std::uint64_t key : m_widePixels)
        Put(int(std::uint32_t(key)), int(key >> 32), m_pen.color, m_mode);
    m_widePixels.clear();
}

// Walks from a towards b and leaves b out, so joined segments draw a shared corner once and a line
// with a equal to b draws nothing. Takes device points and needs BeginStroke first. The dash
// position moves on by the number of steps.
void XBufferDrawContext::StrokeLine(const QPoint& a, const QPoint& b)
{
    if (!m_pen.present)
        return;
    const int dx = std::abs(b.x - a.x);
    const int dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    const int steps = std::max(dx, dy);
    // Thin pens: a line outside the clip only moves the dash pattern on, and a solid straight
    // run is written as one clipped span; both leave the same pixels as the general walk.
    if (m_pen.width <= 1 && steps > 0)
    {
        const DashPattern* pattern = PatternOf(m_pen.style);
        const QRect& clip = m_deviceClip;
        // Compares the line's bounding box with the clip. A diagonal that passes this test may
        // still miss the clip, so the walks below go on testing each pixel.
        if (clip.IsEmpty() || std::max(a.x, b.x) < clip.left || std::min(a.x, b.x) > clip.right ||
            std::max(a.y, b.y) < clip.top || std::min(a.y, b.y) > clip.bottom)
        {
            if (pattern != nullptr)
                m_dashPosition += steps;
            return;
        }
        if (pattern == nullptr && (dx == 0 || dy == 0))
        {
            // The pixels from a on, steps of them, without b.
            const int last = dy == 0 ? a.x + sx * (steps - 1) : a.y + sy * (steps - 1);
            // From x 10 to 5 there are 5 steps, so last is 10 - 4 = 6 and the pixels are 6 to 10.
            // Sorting the two ends lets one rising loop serve both directions.
            const int first = dy == 0 ? a.x : a.y;
            int low = std::min(first, last);
            int high = std::max(first, last);
            if (dy == 0)
            {
                low = std::max(low, m_deviceClip.left);
                high = std::min(high, m_deviceClip.right);
                if (a.y < m_deviceClip.top || a.y > m_deviceClip.bottom)
                    return;
                std::uint32_t* row = m_buffer.GetRow(a.y);
                for (int x = low; x <= high; ++x)
                    Combine(row[x], m_pen.color, m_mode);
            }
            else
            {
                low = std::max(low, m_deviceClip.top);
                high = std::min(high, m_deviceClip.bottom);
                if (a.x < m_deviceClip.left || a.x > m_deviceClip.right)
                    return;
                for (int y = low; y <= high; ++y)
                    Combine(m_buffer.GetRow(y)[a.x], m_pen.color, m_mode);
            }
            return;
        }
    }
    // Bresenham's walk: err holds the balance between the axes, and a step may move x, y or both.
    // From (0, 0) to (4, 2) it starts at 2 and visits (0, 0), (1, 0), (2, 1) and (3, 1), stopping
    // as it reaches (4, 2). The three loops below must step identically, or thin, styled and wide
    // lines would take different paths.
    int err = dx - dy;
    int x = a.x;
    int y = a.y;
    if (m_pen.width <= 1 && PatternOf(m_pen.style) == nullptr)
    {
        // A thin solid pen: the walk's pixels combined in place, as PenPixel would.
        const QRect& clip = m_deviceClip;
        const std::uint32_t color = m_pen.color;
        for (int i = 0; i < steps; ++i)
        {
            if (clip.Contains(QPoint(x, y)))
                Combine(m_buffer.GetRow(y)[x], color, m_mode);
            const int e2 = 2 * err;
            if (e2 > -dy)
            {
                err -= dy;
                x += sx;
            }
            if (e2 < dx)
            {
                err += dx;
                y += sy;
            }
        }
        return;
    }
    if (m_pen.width <= 1)
    {
        // A thin styled pen: the pattern followed by its phase, as PenPixel would.
        const DashPattern& pattern = *PatternOf(m_pen.style);
        int period = 0;
        for (int r = 0; r < pattern.count; ++r)
            period += pattern.runs[r];
        // Splits the running position into a run index and an offset within that run. At position
        // 20 with runs 18 and 6, phase becomes 2 and run 1, so the line resumes in the gap. From
        // here on no division is needed per pixel.
        int phase = m_dashPosition % period;
        int run = 0;
        while (phase >= pattern.runs[run])
            phase -= pattern.runs[run++];
        const QRect& clip = m_deviceClip;
        for (int i = 0; i < steps; ++i)
        {
            const bool dash = run % 2 == 0;
            // The pattern moves on after the current pixel's dash has been read and before the
            // clip test, so clipped pixels use up their share of it.
            if (++phase == pattern.runs[run])
            {
                phase = 0;
                run = run + 1 == pattern.count ? 0 : run + 1;
            }
            if ((dash || !m_pen.transparentGaps) && clip.Contains(QPoint(x, y)))
                Combine(m_buffer.GetRow(y)[x], dash ? m_pen.color : m_pen.background, m_mode);
            const int e2 = 2 * err;
            if (e2 > -dy)
            {
                err -= dy;
                x += sx;
            }
            if (e2 < dx)
            {
                err += dx;
                y += sy;
            }
        }
        // Hands the position back, so that the next segment of a polyline continues where this one
        // stopped.
        m_dashPosition += steps;
        return;
    }
    for (int i = 0; i < steps; ++i)
    {
        PenPixel(x, y);
        const int e2 = 2 * err;
        if (e2 > -dy)
        {
            err -= dy;
            x += sx;
        }
        if (e2 < dx)
        {
            err += dx;
            y += sy;
        }
    }
}

void XBufferDrawContext::DrawLine(const QPoint& from, const QPoint& to)
{
    BeginStroke();
    StrokeLine(ToDevice(from), ToDevice(to));
    EndStroke();
}

// All segments share one stroke, so dashes run on round the corners and a wide XOR pen paints the
// overlap at a joint once. The last point itself is left out, as StrokeLine stops short of its
// end.
void XBufferDrawContext::DrawPolyline(const QPoint* points, int count)
{
    if (points == nullptr || count < 2)
        return;
    BeginStroke();
    for (int i = 0; i + 1 < count; ++i)
        StrokeLine(ToDevice(points[i]), ToDevice(points[i + 1]));
    EndStroke();
}

// Unlike StrokeLine, a run includes both of its ends, and the dash pattern starts anew for each
// run instead of using m_dashPosition. Straight runs with a thin pen are written here; wide pens
// and slanted runs go to the base class.
void XBufferDrawContext::DrawPixelRuns(const PixelRun* runs, int count)
{
    if (!m_pen.present || count <= 0)
        return;
    if (m_pen.width > 1)
    {
        QDrawContext::DrawPixelRuns(runs, count);
        return;
    }
    // Thin pens: each run written in place, the pattern restarted at its first pixel, as a
    // line of its own would leave them.
    const QRect& given = GetClip();
    const QRect clip(std::max(given.left, 0), std::max(given.top, 0),
                     std::min(given.right, m_buffer.GetWidth() - 1),
                     std::min(given.bottom, m_buffer.GetHeight() - 1));
    m_deviceClip = clip;
    const QPoint origin = GetOrigin();
    const DashPattern* pattern = PatternOf(m_pen.style);
    const std::uint32_t color = m_pen.color;
    // Copy mode sets a dash's pixel to the pen's colour, whatever was there.
    const bool copy = m_mode == kModeCopy;
    const std::uint32_t value = color & kRgbMask;
    for (int i = 0; i < count; ++i)
    {
        const QPoint a = runs[i].a + origin;
        const QPoint b = runs[i].b + origin;
        if (a == b)
        {
            // Every pattern starts with a dash.
            if (a.x >= clip.left && a.x <= clip.right && a.y >= clip.top && a.y <= clip.bottom)
            {
                std::uint32_t& pixel = m_buffer.GetRow(a.y)[a.x];
                if (copy)
                    pixel = value;
                else
                    Combine(pixel, color, m_mode);
            }
            continue;
        }
        if (a.x != b.x && a.y != b.y)
        {
            QDrawContext::DrawPixelRuns(&runs[i], 1);
            continue;
        }
        const bool horizontal = a.y == b.y;
        const int fixed = horizontal ? a.y : a.x;
        if (horizontal ? (fixed < clip.top || fixed > clip.bottom)
                       : (fixed < clip.left || fixed > clip.right))
            continue;
        const int from = horizontal ? a.x : a.y;
        const int to = horizontal ? b.x : b.y;
        // Sorted and clipped, low to high is the visible part in rising order whichever way the
        // run points. The direction matters again only for the pattern, since dashes are counted
        // from the run's own start.
        const int low = std::max(std::min(from, to), horizontal ? clip.left : clip.top);
        const int high = std::min(std::max(from, to), horizontal ? clip.right : clip.bottom);
        if (low > high)
            continue;
        if (pattern == nullptr)
        {
            if (horizontal && copy)
            {
                std::fill(m_buffer.GetRow(fixed) + low, m_buffer.GetRow(fixed) + high + 1, value);
            }
            else if (copy)
            {
                for (int y = low; y <= high; ++y)
                    m_buffer.GetRow(y)[fixed] = value;
            }
            else if (horizontal)
            {
                std::uint32_t* row = m_buffer.GetRow(fixed);
                for (int x = low; x <= high; ++x)
                    Combine(row[x], color, m_mode);
            }
            else
            {
                for (int y = low; y <= high; ++y)
                    Combine(m_buffer.GetRow(y)[fixed], color, m_mode);
            }
            continue;
        }
        // Only the pixels inside the clip, each at its place in the pattern from the run's start.
        const int step = to >= from ? 1 : -1;
        // First and last are distances from the run's start. For a run from 10 down to 0 with the
        // clip ending at 6 and starting at 3, low is 3 and high 6, so first is 4, last is 7 and
        // start is 10 - 4 = 6.
        const int first = step > 0 ? low - from : from - high;
        const int last = step > 0 ? high - from : from - low;
        const int start = from + first * step;
        std::uint32_t* pixel =
            horizontal ? m_buffer.GetRow(fixed) + start : m_buffer.GetRow(start) + fixed;
        // Moving down one row means moving on by the buffer's width, which relies on rows lying
        // one after another with no padding. The stride is negative for runs that go left or up.
        const std::ptrdiff_t stride =
            horizontal ? step : std::ptrdiff_t(step) * std::ptrdiff_t(m_buffer.GetWidth());
        // A run whose last visible distance is below the first dash's length meets no gap. With a
        // first dash of 18, distances up to 17 qualify.
        if (copy && last < pattern->runs[0])
        {
            // Within the first dash (a short run): every pixel set.
            for (int k = first; k <= last; ++k, pixel += stride)
                *pixel = value;
            continue;
        }
        const DashMask& mask = MaskOf(*pattern);
        const int period = pattern->period;
        // Skips the clipped start of the pattern in one step: with a period of 24, a run whose
        // first visible pixel is 30 from its start begins at phase 6.
        int phase = first % period;
        if (copy && m_pen.transparentGaps)
        {
            // The common dotted line over what is there: the dashes' pixels set.
            for (int k = first; k <= last; ++k, pixel += stride)
            {
                if (mask[std::size_t(phase)])
                    *pixel = value;
                if (++phase == period)
                    phase = 0;
            }
            continue;
        }
        // What remains is either a mode that has to read the old pixel or a pen that paints its
        // gaps in the background colour.
        for (int k = first; k <= last; ++k, pixel += stride)
        {
            const bool dash = mask[std::size_t(phase)];
            if (++phase == period)
                phase = 0;
            if (!dash && m_pen.transparentGaps)
                continue;
            Combine(*pixel, dash ? color : m_pen.background, m_mode);
        }
    }
}

// Bit n of a row stands for the pixel n places right of topLeft, so a mask is at most 64 wide.
// Dash styles need no handling, because a run of one pixel falls on a pattern's first dash.
void XBufferDrawContext::DrawPixelMask(const QPoint& topLeft, const std::uint64_t* rows, int count)
{
    if (!m_pen.present || count <= 0)
        return;
    if (m_pen.width > 1)
    {
        QDrawContext::DrawPixelMask(topLeft, rows, count);
        return;
    }
    // A thin pen paints each pixel of its own run: the bits under the clip written in place.
    const QRect& given = GetClip();
    const QPoint at = topLeft + GetOrigin();
    // Low and high are bit numbers limited by the mask, the clip and the buffer. The differences
    // are taken in long long so that far-off coordinates cannot overflow int.
    const long long low =
        std::max<long long>({0, (long long)given.left - at.x, -(long long)at.x});
    const long long high = std::min<long long>(
        {63, (long long)given.right - at.x, (long long)m_buffer.GetWidth() - 1 - at.x});
    if (low > high)
        return;
    // Builds high - low + 1 ones and moves them up to low: for 2 to 5 the shift right by 60 leaves
    // 0xF, and the shift left gives 0x3C. Both shifts stay within 0 to 63, so the full width of 64
    // bits works as well.
    const std::uint64_t columns = (~std::uint64_t(0) >> (63 - (high - low))) << low;
    const int first = int(std::max<long long>({0, (long long)given.top - at.y, -(long long)at.y}));
    const int last = int(std::min<long long>({(long long)count - 1, (long long)given.bottom - at.y,
                                              (long long)m_buffer.GetHeight() - 1 - at.y}));
    if (first > last)
        return;
    const std::uint32_t color = m_pen.color;
    const std::uint32_t value = color & kRgbMask;
    const std::ptrdiff_t stride = m_buffer.GetWidth();
    // The first row is fetched only after the empty cases have returned, so at.y + first is a row
    // of the buffer. Later rows are reached by adding its width.
    std::uint32_t* row = m_buffer.GetRow(at.y + first);
    if (m_mode == kModeCopy)
    {
        // Clearing the lowest set bit each time visits only the set bits: binary 1010 gives
        // columns 1 and 3. The column mask has already removed the bits that would land outside
        // the clip.
        for (int y = first; y <= last; ++y, row += stride)
            for (std::uint64_t bits = rows[y] & columns; bits != 0; bits &= bits - 1)
                row[at.x + std::countr_zero(bits)] = value;
        return;
    }
    for (int y = first; y <= last; ++y, row += stride)
        for (std::uint64_t bits = rows[y] & columns; bits != 0; bits &= bits - 1)
            Combine(row[at.x + std::countr_zero(bits)], color, m_mode);
}

// Covers the rectangle's right column and bottom row, as its edges are inclusive. There are
// separate paths for thin solid, thin styled and wide solid pens that may repaint; wide XOR pens
// take the strokes at the end. A rectangle one pixel wide or high is drawn as a line with both
// ends, which StrokeLine alone would not do.
void XBufferDrawContext::DrawRectangle(const QRect& rect)
{
    if (rect.IsEmpty())
        return;
    const QPoint& origin = GetOrigin();
    const QRect r(rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                  rect.bottom + origin.y);
    BeginStroke();
    const bool line = r.left == r.right || r.top == r.bottom;
    const DashPattern* pattern = PatternOf(m_pen.style);
    if (m_pen.present && m_pen.width <= 1 &&
        (pattern == nullptr ||
         (line && std::int64_t(r.right - r.left + 1) * (r.bottom - r.top + 1) <= pattern->runs[0])))
    {
        // A thin pen that draws every pixel of the outline (solid, or a short line inside the
        // pattern's first dash): each pixel once, as the strokes below leave it.
        const QRect& clip = m_deviceClip;
        const auto put = [&](int x, int y)
        {
            if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
                Combine(m_buffer.GetRow(y)[x], m_pen.color, m_mode);
        };
        if (line)
        {
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    put(x, y);
            if (pattern != nullptr)
                m_dashPosition += (r.right - r.left + 1) * (r.bottom - r.top + 1);
            return;
        }
        // The top and bottom rows take the corners and the side loop stays one pixel inside them,
        // so a corner is not hit twice, which would undo it under XOR.
        for (int x = r.left; x <= r.right; ++x)
        {
            put(x, r.top);
            put(x, r.bottom);
        }
        for (int y = r.top + 1; y < r.bottom; ++y)
        {
            put(r.left, y);
            put(r.right, y);
        }
        return;
    }
    if (m_pen.present && m_pen.width <= 1)
    {
        // A thin styled pen: the outline walked pixel by pixel as the strokes below walk it (a
        // line row after row), the pattern going on from its start.
        const DashMask& mask = MaskOf(*pattern);
        const int period = pattern->period;
        int phase = m_dashPosition % period;
        const QRect& clip = m_deviceClip;
        const auto step = [&](int x, int y)
        {
            const bool dash = mask[std::size_t(phase)];
            if (++phase == period)
                phase = 0;
            if ((dash || !m_pen.transparentGaps) && x >= clip.left && x <= clip.right &&
                y >= clip.top && y <= clip.bottom)
                Combine(m_buffer.GetRow(y)[x], dash ? m_pen.color : m_pen.background, m_mode);
        };
        if (line)
        {
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    step(x, y);
            return;
        }
        // Goes clockwise from the top left, each side leaving its last corner to the next side.
        // For columns 0 to 3 and rows 0 to 2 that is 3 + 2 + 3 + 2 = 10 pixels. The order matters,
        // as it decides where the dashes fall.
        for (int x = r.left; x < r.right; ++x)
            step(x, r.top);
        for (int y = r.top; y < r.bottom; ++y)
            step(r.right, y);
        for (int x = r.right; x > r.left; --x)
            step(x, r.bottom);
        for (int y = r.bottom; y > r.top; --y)
            step(r.left, y);
        return;
    }
    if (m_pen.present && pattern == nullptr && m_mode != kModeXor)
    {
        // A wide solid pen whose pixels may be drawn again (not XOR): the squares about the
        // outline's pixels, row by row, as the strokes below leave them.
        const int low = -(m_pen.width - 1) / 2;
        const int high = low + m_pen.width - 1;
        const auto fill = [&](int left, int top, int right, int bottom)
        {
            for (int y = std::max(top, m_deviceClip.top); y <= std::min(bottom, m_deviceClip.bottom);
                 ++y)
                FillSpan(y, left, right, m_pen.color, m_mode);
        };
        if (line)
        {
            fill(r.left + low, r.top + low, r.right + high, r.bottom + high);
            return;
        }
        // Top and bottom bands take the full width and the side bands fill the rows between. For
        // 10 to 20 both ways and width 3, the bands cover rows 9 to 11 and 19 to 21 and the sides
        // rows 12 to 18. In a low rectangle the side bands come out reversed and draw nothing,
        // while the other two may overlap.
        fill(r.left + low, r.top + low, r.right + high, r.top + high);
        fill(r.left + low, r.bottom + low, r.right + high, r.bottom + high);
        fill(r.left + low, r.top + high + 1, r.left + high, r.bottom + low - 1);
        fill(r.right + low, r.top + high + 1, r.right + high, r.bottom + low - 1);
        return;
    }
    if (line)
    {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                PenPixel(x, y);
    }
    else
    {
        StrokeLine(QPoint(r.left, r.top), QPoint(r.right, r.top));
        StrokeLine(QPoint(r.right, r.top), QPoint(r.right, r.bottom));
        StrokeLine(QPoint(r.right, r.bottom), QPoint(r.left, r.bottom));
        StrokeLine(QPoint(r.left, r.bottom), QPoint(r.left, r.top));
    }
    EndStroke();
}

// Gives the inclusive columns of the ellipse inscribed in rect on row y, from the ellipse equation
// solved at that row. On false, x0 and x1 must not be relied on. Outline and frame both use it, so
// they agree on the shape.
bool XBufferDrawContext::EllipseSpan(const QRect& rect, int y, int& x0, int& x1)
{
    if (rect.IsEmpty() || y < rect.top || y > rect.bottom)
        return false;
    const double cx = (rect.left + rect.right) / 2.0;
    const double cy = (rect.top + rect.bottom) / 2.0;
    // The extra half makes the axes reach the outer edges of the pixels, not their centres. It
    // also keeps b at 0.5 or more, so a rectangle one row high does not divide by zero.
    const double a = (rect.right - rect.left) / 2.0 + 0.5;
    const double b = (rect.bottom - rect.top) / 2.0 + 0.5;
    const double v = (y - cy) / b;
    const double rest = 1.0 - v * v;
    if (rest < 0.0)
        return false;
    const double half = a * std::sqrt(rest);
    // For 0 to 9 both ways, row 0 has v = -0.9 and half = 2.18, so the columns from 2.32 to 6.68
    // round inwards to 3 to 6. The 1e-9 keeps a pixel exactly on the curve from being lost to
    // rounding error.
    x0 = std::max(rect.left, int(std::ceil(cx - half - 1e-9)));
    x1 = std::min(rect.right, int(std::floor(cx + half + 1e-9)));
    return x0 <= x1;
}

// Goes row by row and draws the pixels of a span that are not surrounded. In a 10 by 10 ellipse
// row 1 spans 1 to 8 and row 0 spans 3 to 6, so row 1 draws 1, 2, 7 and 8. Each pixel is visited
// once.
void XBufferDrawContext::DrawEllipse(const QRect& rect)
{
    if (rect.IsEmpty())
        return;
    const QRect r = QRect::Translated(rect, GetOrigin());
    BeginStroke();
    for (int y = r.top; y <= r.bottom; ++y)
    {
        int x0 = 0;
        int x1 = 0;
        if (!EllipseSpan(r, y, x0, x1))
            continue;
        // Inner pixels lie inside the spans of both neighbouring rows as well.
        int in0 = x0 + 1;
        int in1 = x1 - 1;
        int n0 = 0;
        int n1 = 0;
        if (EllipseSpan(r, y - 1, n0, n1) && y > r.top)
        {
            in0 = std::max(in0, n0);
            in1 = std::min(in1, n1);
        }
        else
        {
            // With no row above, nothing counts as inner and the whole span is drawn. The step for
            // the row below can only raise in0 and lower in1, so it cannot undo this.
            in1 = in0 - 1;
        }
        if (EllipseSpan(r, y + 1, n0, n1) && y < r.bottom)
        {
            in0 = std::max(in0, n0);
            in1 = std::min(in1, n1);
        }
        else
        {
            in1 = in0 - 1;
        }
        for (int x = x0; x <= x1; ++x)
        {
            if (x < in0 || x > in1)
                PenPixel(x, y);
        }
    }
    EndStroke();
}

// Draws the border inside the rectangle, unlike DrawRectangle, whose wide pen straddles the edge.
// The pen is set before the empty test, so it stays changed even when nothing is drawn.
void XBufferDrawContext::DrawFrame(const QRect& rect, int color, int width)
{
    SetPenRGB(GlobalColorTable::Get(color), width);
    if (rect.IsEmpty())
        return;
    m_deviceClip = DeviceClip();
    const QRect r = QRect::Translated(rect, GetOrigin());
    const int w = m_pen.width;
    for (int y = r.top; y <= r.bottom; ++y)
    {
        if (y < r.top + w || y > r.bottom - w)
        {
            FillSpan(y, r.left, r.right, m_pen.color, m_mode);
        }
        else
        {
            // Keeps the two side pieces apart in a narrow frame: for columns 0 to 4 and width 3,
            // the left piece is 0 to 2 and the right one starts at 3 instead of 2.
            const int leftEnd = std::min(r.left + w - 1, r.right);
            FillSpan(y, r.left, leftEnd, m_pen.color, m_mode);
            FillSpan(y, std::max(r.right - w + 1, leftEnd + 1), r.right, m_pen.color, m_mode);
        }
    }
}

// Fills the ring between the ellipse of rect and that of the rectangle inset by the pen's width.
// Rows the inner ellipse does not reach are filled right across; the others get one piece on
// either side. As in DrawFrame, the pen stays set afterwards.
void XBufferDrawContext::DrawEllipseFrame(const QRect& rect, int color, int width)
{
    SetPenRGB(GlobalColorTable::Get(color), width);
    if (rect.IsEmpty())
        return;
    m_deviceClip = DeviceClip();
    const QRect r = QRect::Translated(rect, GetOrigin());
    QRect inner = r;
    inner.Inset(m_pen.width, m_pen.width);
    for (int y = r.top; y <= r.bottom; ++y)
    {
        int x0 = 0;
        int x1 = 0;
        if (!EllipseSpan(r, y, x0, x1))
            continue;
        int i0 = 0;
        int i1 = 0;
        if (!EllipseSpan(inner, y, i0, i1))
        {
            FillSpan(y, x0, x1, m_pen.color, m_mode);
            continue;
        }
        FillSpan(y, x0, i0 - 1, m_pen.color, m_mode);
        FillSpan(y, i1 + 1, x1, m_pen.color, m_mode);
    }
}

void XBufferDrawContext::FillRectRGB(const QRect& rect, const QColor& color)
{
    FillDeviceRect(QRect::Translated(rect, GetOrigin()), Pack(color), kModeCopy);
}

// The mode is stored and stays in force for later strokes. Without a pen the whole rectangle is
// filled; with one, the outline is drawn in the same mode around the fill.
void XBufferDrawContext::FillRectRop(const QPoint& topLeft, const QPoint& bottomRight,
                                     const QColor& color, int mode)
{
    m_mode = mode;
    const QRect rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    if (rect.IsEmpty())
        return;
    if (!m_pen.present)
    {
        FillDeviceRect(QRect::Translated(rect, GetOrigin()), Pack(color), mode);
        return;
    }
    // Leaving out a border of one pixel keeps the fill clear of a thin outline, which under XOR
    // would otherwise be combined twice. DrawRectangle gets the untranslated rectangle because it
    // adds the origin itself.
    QRect inner = QRect::Translated(rect, GetOrigin());
    inner.Inset(1, 1);
    FillDeviceRect(inner, Pack(color), mode);
    DrawRectangle(rect);
}

// Fills by the even-odd rule, row by row: find where the edges cross the row, sort the crossings
// and fill between pairs. Points are relative to the origin, which is added only to the rows and
// columns written. Fewer than three points fill nothing.
void XBufferDrawContext::FillPolygonDevice(const QPoint* points, int count, std::uint32_t color,
                                           int mode)
{
    m_deviceClip = DeviceClip();
    if (points == nullptr || count < 3 || m_deviceClip.IsEmpty())
        return;
    int minY = points[0].y;
    int maxY = points[0].y;
    for (int i = 1; i < count; ++i)
    {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const QPoint origin = GetOrigin();
    minY = std::max(minY + origin.y, m_deviceClip.top);
    maxY = std::min(maxY + origin.y, m_deviceClip.bottom);
    for (int y = minY; y <= maxY; ++y)
    {
        // Crossings of the pixel centres' line; pixels whose centre lies between pairs fill.
        const double yc = y - origin.y + 0.5;
        m_crossings.clear();
        for (int i = 0; i < count; ++i)
        {
            const QPoint& a = points[i];
            const QPoint& b = points[(i + 1) % count];
            // Skips edges that lie wholly on one side of the row's line. As points are whole
            // numbers and yc ends in .5, no corner lies on the line, so a closed outline gives an
            // even number of crossings. Horizontal edges are skipped too, so the division below
            // cannot be by zero.
            if ((a.y <= yc) == (b.y <= yc))
                continue;
            m_crossings.push_back(a.x + (yc - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        std::sort(m_crossings.begin(), m_crossings.end());
        for (std::size_t i = 0; i + 1 < m_crossings.size(); i += 2)
        {
            // The left end counts a pixel whose centre is on the crossing and the right end does
            // not, so shapes sharing an edge do not both paint it. Crossings at 0 and 4 give
            // ceil(-0.5) = 0 and ceil(3.5) - 1 = 3, four pixels.
            const int x0 = int(std::ceil(m_crossings[i] - 0.5)) + origin.x;
            const int x1 = int(std::ceil(m_crossings[i + 1] - 0.5)) - 1 + origin.x;
            if (x0 <= x1)
                FillSpan(y, x0, x1, color, mode);
        }
    }
}

// The outline is stroked after the fill so that it lies on top. A width of 0 or less sets a null
// pen and gives the fill alone. Two points are too few to fill but are still outlined.
void XBufferDrawContext::FillPolygonRGB(const QPoint* points, int count, const QColor& fill,
                                        const QColor& pen, int width)
{
    if (width > 0)
        SetPenRGB(pen, width);
    else
        SetStyledPenRGB(pen, pen, kPenNull);
    FillPolygonDevice(points, count, Pack(fill), kModeCopy);
    if (!m_pen.present || points == nullptr || count < 2)
        return;
    BeginStroke();
    // The modulo joins the last point to the first. Since each segment omits its end, a corner is
    // started by one segment only and the dashes run on round the shape.
    for (int i = 0; i < count; ++i)
        StrokeLine(ToDevice(points[i]), ToDevice(points[(i + 1) % count]));
    EndStroke();
}

// The pen is dropped and the mode stays XOR. Filling the same polygon again in the same colour
// brings the old colours back, as x ^ c ^ c is x.
void XBufferDrawContext::XorFillPolygon(const QPoint* points, int count, int color)
{
    m_pen = Pen();
    m_mode = kModeXor;
    FillPolygonDevice(points, count, Pack(GlobalColorTable::Get(color)), kModeXor);
}

// Scales the part of source that lies within the pixmap and draws it at its own zoomed place, or
// at position when that is set. Works backwards: each visible destination pixel looks up its
// source pixel, so no holes appear when enlarging. The pixmap's own raster operation is used, not
// m_mode.
void XBufferDrawContext::DrawPixmap(const QPixmap& pixmap, const QRect& source, double zoomX,
                                    double zoomY, const QPoint& position, QRect* out)
{
    const QPoint size = pixmap.GetSize();
    const QRect src = source.Intersected(QRect(0, 0, size.x - 1, size.y - 1));
    const QPoint srcSize = src.GetSize();
    QRect dest;
    dest.left = int(std::lround(src.left * zoomX));
    dest.top = int(std::lround(src.top * zoomY));
    const int width = int(std::lround(srcSize.x * zoomX));
    const int height = int(std::lround(srcSize.y * zoomY));
    dest.right = dest.left + width - 1;
    dest.bottom = dest.top + height - 1;
    if (!(position == kUnsetPoint))
        dest.MoveTo(position);
    // Reported before any early return, so the caller learns the area, without the origin, even
    // when nothing is visible.
    if (out != nullptr)
        *out = dest;
    if (!pixmap.HasBitmap())
    {
        FillRect(dest, kColorWhite);
        return;
    }
    if (width <= 0 || height <= 0 || srcSize.x <= 0 || srcSize.y <= 0)
        return;
    m_deviceClip = DeviceClip();
    const QRect device = QRect::Translated(dest, GetOrigin());
    const QRect visible = device.Intersected(m_deviceClip);
    if (visible.IsEmpty())
        return;
    const int op = pixmap.rasterOperation;
    // Blend needs its weight within 0 to 255, so values outside are brought into range here.
    const int alpha = std::clamp(pixmap.alpha, 0, 255);
    // The pixel shown at a zoomed position is the one its position unzooms to (truncated), as
    // the views map points, so that partial repaints line up at fractional zooms.
    const auto sourceOf = [](int zoomed, double zoom, int first, int last)
    { return std::clamp(int((long double)zoomed / (long double)zoom), first, last); };
    // Measured again from the source because dest may have been moved to position. Adding the
    // offset within the destination gives the place in the whole zoomed image, so at zoom 2 place
    // 5 reads source column 2. The clamp in sourceOf stops rounding from reading outside src.
    const int zoomedLeft = int(std::lround(src.left * zoomX));
    const int zoomedTop = int(std::lround(src.top * zoomY));
    // The source column of every visible column, worked out once for all rows.
    const int columns = visible.right - visible.left + 1;
    // The list keeps its storage between calls, so repeated drawing seldom allocates. Entries are
    // all rewritten below before use.
    thread_local std::vector<int> sourceColumns;
    sourceColumns.resize(std::size_t(columns));
    for (int i = 0; i < columns; ++i)
        sourceColumns[std::size_t(i)] =
            sourceOf(zoomedLeft + visible.left + i - device.left, zoomX, src.left, src.right);
    const int* sx = sourceColumns.data();
    // A plain copy one to one across (as at zoom 1) goes row by row as runs.
    bool runs = op != QPixmap::kAlphaBlend && op != QPixmap::kSrcPaint &&
                op != QPixmap::kSrcAnd && op != QPixmap::kSrcInvert;
    // Looks at the actual columns and not the zoom, so a reduced image, or one whose last columns
    // were clamped, is refused even if most of it is one to one. Rows may still be scaled, since
    // every row looks up its own source row.
    for (int i = 1; i < columns && runs; ++i)
        runs = sx[i] == sx[0] + i;
    // A large copy goes around the cache, which it would only fill with what it writes.
    const bool stream =
        runs && streaming::Pays(std::size_t(columns) *
                                std::size_t(visible.bottom - visible.top + 1) *
                                sizeof(std::uint32_t));
    for (int y = visible.top; y <= visible.bottom; ++y)
    {
        const int sy = sourceOf(zoomedTop + y - device.top, zoomY, src.top, src.bottom);
        const std::uint32_t* srcRow = pixmap.GetRow(sy);
        std::uint32_t* row = m_buffer.GetRow(y) + visible.left;
        if (stream)
        {
            StreamMasked(row, srcRow + sx[0], columns);
            continue;
        }
        if (runs)
        {
            CopyMasked(row, srcRow + sx[0], columns);
            continue;
        }
        switch (op)
        {
        case QPixmap::kAlphaBlend:
            for (int i = 0; i < columns; ++i)
                row[i] = Blend(row[i], srcRow[sx[i]] & kRgbMask, alpha);
            break;
        case QPixmap::kSrcPaint:
            for (int i = 0; i < columns; ++i)
                row[i] = (row[i] | (srcRow[sx[i]] & kRgbMask)) & kRgbMask;
            break;
        case QPixmap::kSrcAnd:
            for (int i = 0; i < columns; ++i)
                row[i] = row[i] & (srcRow[sx[i]] & kRgbMask);
            break;
        case QPixmap::kSrcInvert:
            for (int i = 0; i < columns; ++i)
                row[i] = (row[i] ^ (srcRow[sx[i]] & kRgbMask)) & kRgbMask;
            break;
        default:
            for (int i = 0; i < columns; ++i)
                row[i] = srcRow[sx[i]] & kRgbMask;
            break;
        }
    }
    // One fence after the last row is enough for the whole pass; without it the streamed pixels
    // would not be ordered before later stores.
    if (stream)
        streaming::StreamFence();
}

// Copies from the buffer whatever the clip is, so hidden pixels are saved too. If the store cannot
// be created it returns with nothing copied.
void XBufferDrawContext::SaveArea(const QRect& rect, QPixmap& store)
{
    const QPoint size = rect.GetSize();
    if (!store.CreateUnfilled(size.x, size.y, size.x))
        return;
    const QRect device = QRect::Translated(rect, GetOrigin());
    const QRect inside = device.Intersected(m_buffer.GetBounds());
    // Pixels outside the buffer read as 0.
    for (int y = 0; y < size.y; ++y)
    {
        std::uint32_t* row = store.GetRow(y);
        const int by = device.top + y;
        if (inside.IsEmpty() || by < inside.top || by > inside.bottom)
        {
            // CreateUnfilled leaves the pixels unset, so every one has to be written here, also
            // those that lie off the buffer.
            std::fill(row, row + size.x, 0u);
            continue;
        }
        // The number of columns hanging off the left edge: with device.left at -3 and inside.left
        // at 0, three zeros come first, then the copied pixels, then zeros up to the full width.
        const int left = inside.left - device.left;
        const int count = inside.right - inside.left + 1;
        std::fill(row, row + left, 0u);
        std::memcpy(row + left, m_buffer.GetRow(by) + inside.left,
                    std::size_t(count) * sizeof(std::uint32_t));
        std::fill(row + left + count, row + size.x, 0u);
    }
}

// Puts back what SaveArea stored, given the same rectangle and origin. Only the rectangle's top
// left is used, the extent coming from the store. The clip does apply here, so pixels outside it
// keep their present content.
void XBufferDrawContext::RestoreArea(const QRect& rect, const QPixmap& store)
{
    if (!store.HasBitmap())
        return;
    m_deviceClip = DeviceClip();
    const QPoint size = store.GetSize();
    const QRect device = QRect::Translated(
        QRect(rect.left, rect.top, rect.left + size.x - 1, rect.top + size.y - 1), GetOrigin());
    const QRect visible = device.Intersected(m_deviceClip);
    if (visible.IsEmpty())
        return;
    // Rows are copied raw, without mode or mask, and the source offset skips the part of the store
    // that the clip cuts off on the left.
    const std::size_t bytes = std::size_t(visible.right - visible.left + 1) * sizeof(std::uint32_t);
    for (int y = visible.top; y <= visible.bottom; ++y)
        std::memcpy(m_buffer.GetRow(y) + visible.left,
                    store.GetRow(y - device.top) + (visible.left - device.left), bytes);
}

// Paints a colour through a map with one byte per pixel, 0 for untouched and 255 for full. Stride
// is the distance in bytes between the map's rows and may exceed width. The current raster mode
// applies, so a mode left by an earlier call changes the result.
void XBufferDrawContext::CompositeCoverage(const QPoint& topLeft, int width, int height,
                                           const std::uint8_t* coverage, int stride,
                                           const QColor& color)
{
    if (coverage == nullptr || width <= 0 || height <= 0)
        return;
    m_deviceClip = DeviceClip();
    const QPoint origin = ToDevice(topLeft);
    const std::uint32_t c = Pack(color);
    for (int j = 0; j < height; ++j)
    {
        const int y = origin.y + j;
        if (y < m_deviceClip.top || y > m_deviceClip.bottom)
            continue;
        const std::uint8_t* cover = coverage + std::size_t(j) * stride;
        std::uint32_t* row = m_buffer.GetRow(y);
        for (int i = 0; i < width; ++i)
        {
            const int x = origin.x + i;
            if (x < m_deviceClip.left || x > m_deviceClip.right || cover[i] == 0)
                continue;
            // Only copy mode can mix by degrees. The bitwise modes apply to a pixel wholly or not
            // at all, so coverage of 128 or more counts as covered.
            if (m_mode == kModeCopy)
                row[x] = Blend(row[x], c, cover[i]);
            else if (cover[i] >= 128)
                Combine(row[x], c, m_mode);
        }
    }
}

namespace
{
// One text rasteriser for all contexts (user-interface thread only).
TextRaster& SharedTextRaster()
{
    static TextRaster raster;
    return raster;
}
} // namespace

QFontRecord XBufferDrawContext::DefaultFont()
{
    QFontRecord record;
    record.height = 16;
    record.weight = 700;
    std::strcpy(record.faceName, "System");
    return record;
}

void XBufferDrawContext::SetFont(const QFont& font)
{
    m_font = font.GetRecord();
}

void XBufferDrawContext::ReleaseFont()
{
    m_font = DefaultFont();
}

// Measures with the same font record and rasteriser that the drawing calls use, so a font must be
// set before measuring for the size to match.
QPoint XBufferDrawContext::GetTextSize(const NBaseString& text)
{
    int width = 0;
    int height = 0;
    MeasureText(width, height, text, m_font, SharedTextRaster());
    return QPoint(width, height);
}

// A transparent background draws the text over what is there. Otherwise the box is filled first
// and the rasteriser is told the ground colour, which is valid only because every visible pixel of
// the box then holds that colour.
void XBufferDrawContext::DrawTextRGB(const QPoint& point, const QPoint& size,
                                     const NBaseString& text, const QColor& textColor,
                                     const QColor& background, unsigned format)
{
    const QRect box(point.x, point.y, point.x + size.x - 1, point.y + size.y - 1);
    // The text area starts one column inside the box while the background fills it all: at x 10
    // with width 5, the box is 10 to 14 and the text has 11 to 14.
    QRect textBox(box.left + 1, box.top, box.right, box.bottom);
    textBox.MoveTo(ToDevice(QPoint(textBox.left, textBox.top)));
    const QRect clip = DeviceClip();
    if (background.IsTransparent())
    {
        SharedTextRaster().DrawTextInBox(m_buffer, clip, textBox, text, m_font, textColor,
                                         format);
        return;
    }
    // The box is filled in copy mode, so the text blends onto one known pixel.
    const std::uint32_t ground = Pack(background);
    m_deviceClip = clip;
    // The filled area is cut to the clip beforehand because FillPixels makes no checks of its own.
    // The pixel count is right + 1 - left, as both edges are inclusive.
    const QRect filled = QRect::Intersected(QRect::Translated(box, GetOrigin()), clip);
    if (!box.IsEmpty() && !filled.IsEmpty())
        for (int y = filled.top; y <= filled.bottom; ++y)
            FillPixels(m_buffer.GetRow(y) + filled.left, filled.right + 1 - filled.left, ground);
    SharedTextRaster().DrawTextOnGround(m_buffer, clip, textBox, text, m_font, textColor, ground,
                                        format);
}

// Works on a copy of the font record, so m_font stays level for later text and measurements. The
// angle is stored in tenths: 90 becomes 900.
void XBufferDrawContext::DrawRotatedText(const QPoint& point, int angle, const NBaseString& text,
                                         int color)
{
    QFontRecord turned = m_font;
    turned.escapement = angle * 10;
    SharedTextRaster().DrawTextAtPoint(m_buffer, DeviceClip(), ToDevice(point), text, turned,
                                       GlobalColorTable::Get(color));
}
