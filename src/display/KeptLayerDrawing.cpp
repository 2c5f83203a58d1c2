#include "display/KeptLayerDrawing.h"

#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void KeptLayerDrawing::Reset(const QPoint& size)
{
    Clear();
    m_size = QPoint(std::max(size.x, 0), std::max(size.y, 0));
    m_rows.resize(std::size_t(m_size.y));
    m_bytes = m_rows.capacity() * sizeof(Row);
    m_kept = true;
}

bool KeptLayerDrawing::GetStepFrom(std::uint64_t from, int& first, int& last) const
{
    if (m_stepFrom == 0 || m_stepFrom != from)
        return false;
    first = m_stepFirst;
    last = m_stepLast;
    return true;
}

void KeptLayerDrawing::Clear()
{
    m_stamp = Stamp();
    m_stepFrom = 0;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_palette.clear();
    m_lastIndex = -1;
    m_bytes = 0;
    m_kept = false;
}

std::size_t KeptLayerDrawing::GetPixelCount() const
{
    std::size_t count = 0;
    for (const Row& row : m_rows)
    {
        count += row.colours.size();
        for (const std::uint16_t single : row.singles)
            count += (single & 0xFF) != 0 ? 1 : 0;
    }
    return count;
}

int KeptLayerDrawing::IndexOf(std::uint32_t colour)
{
    if (m_lastIndex >= 0 && colour == m_lastColour)
        return m_lastIndex;
    auto found = std::find(m_palette.begin(), m_palette.end(), colour);
    if (found == m_palette.end())
    {
        if (m_palette.size() >= 256)
            return -1;
        m_palette.push_back(colour);
        found = m_palette.end() - 1;
    }
    m_lastColour = colour;
    m_lastIndex = int(found - m_palette.begin());
    return m_lastIndex;
}

void KeptLayerDrawing::StoreRow(int y, const std::uint16_t* line)
{
    static std::vector<std::uint32_t> runs;
    static std::vector<std::uint8_t> colours;
    static std::vector<std::uint16_t> singles;
    runs.clear();
    colours.clear();
    singles.clear();
    const int width = m_size.x;
    int last = -1; // x of the last single pixel
    int x = 0;
    while (x < width)
    {
        if (line[x] == 0)
        {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && line[x] != 0)
            ++x;
        if (x - start >= kLongRun)
        {
            for (int i = start; i < x; ++i)
                colours.push_back(std::uint8_t(line[i] - 1));
            runs.push_back(std::uint32_t(start) << 16 | std::uint32_t(x - start));
            continue;
        }
        for (int i = start; i < x; ++i)
        {
            while (i - last > 255)
            {
                singles.push_back(0);
                last += 255;
            }
            singles.push_back(std::uint16_t((line[i] - 1) << 8 | (i - last)));
            last = i;
        }
    }
    Row& row = m_rows[std::size_t(y)];
    m_bytes -= RowBytes(row);
    // Exact sizes: a kept drawing holds no spare room.
    row.runs = std::vector<std::uint32_t>(runs.begin(), runs.end());
    row.colours = std::vector<std::uint8_t>(colours.begin(), colours.end());
    row.singles = std::vector<std::uint16_t>(singles.begin(), singles.end());
    m_bytes += RowBytes(row);
}

bool KeptLayerDrawing::Take(const XPixelBuffer& scratch, const QPoint& at, const QRect& area)
{
    const QRect cut = area.Intersected(QRect(0, 0, m_size.x - 1, m_size.y - 1));
    if (!m_kept || cut.IsEmpty())
        return m_kept;
    // Runs are 16-bit.
    if (m_size.x > 0xFFFF)
    {
        Clear();
        return false;
    }
    m_stepFrom = m_stamp.value;
    m_stamp = Stamp();
    m_stepFirst = cut.top;
    m_stepLast = cut.bottom;
    static std::vector<std::uint16_t> line;
    line.assign(std::size_t(m_size.x), 0);
    for (int y = cut.top; y <= cut.bottom; ++y)
    {
        Row& row = m_rows[std::size_t(y)];
        std::fill(line.begin(), line.end(), std::uint16_t(0));
        // The kept pixels of the row outside area stay.
        std::size_t k = 0;
        for (const std::uint32_t run : row.runs)
        {
            const int x = int(run >> 16);
            const int count = int(run & 0xFFFF);
            for (int i = 0; i < count; ++i)
                line[std::size_t(x + i)] = std::uint16_t(row.colours[k + std::size_t(i)] + 1);
            k += std::size_t(count);
        }
        int x = -1;
        for (const std::uint16_t single : row.singles)
        {
            const int step = single & 0xFF;
            x += step != 0 ? step : 255;
            if (step != 0)
                line[std::size_t(x)] = std::uint16_t((single >> 8) + 1);
        }
        const int sy = y - at.y;
        const std::uint32_t* source =
            sy >= 0 && sy < scratch.GetHeight() ? scratch.GetRow(sy) : nullptr;
        for (int x = cut.left; x <= cut.right; ++x)
        {
            const int sx = x - at.x;
            const std::uint32_t pixel =
                source != nullptr && sx >= 0 && sx < scratch.GetWidth() ? source[sx] : kUnwritten;
            if ((pixel & kUnwritten) != 0)
            {
                line[std::size_t(x)] = 0;
                continue;
            }
            const int index = IndexOf(pixel);
            if (index < 0)
            {
                Clear();
                return false;
            }
            line[std::size_t(x)] = std::uint16_t(index + 1);
        }
        StoreRow(y, line.data());
    }
    return true;
}

std::pair<int, int> KeptLayerDrawing::GetRowSpan(const QPoint& origin, const QRect& clip) const
{
    if (!m_kept || clip.IsEmpty())
        return {0, -1};
    return {std::max(0, clip.top - origin.y) + origin.y,
            std::min(m_size.y - 1, clip.bottom - origin.y) + origin.y};
}

void KeptLayerDrawing::Replay(XBufferDrawContext& target) const
{
    const QRect clip = target.GetDeviceClip();
    const QPoint origin = target.GetOrigin();
    const auto [first, last] = GetRowSpan(origin, clip);
    XPixelBuffer& buffer = target.GetBuffer();
    for (int y = first; y <= last; ++y)
        ReplayRow(y - origin.y, buffer.GetRow(y), origin, clip);
}

void KeptLayerDrawing::ReplayRow(int y, std::uint32_t* out, const QPoint& origin,
                                 const QRect& clip) const
{
    const std::uint32_t* palette = m_palette.data();
    const Row& row = m_rows[std::size_t(y)];
    const std::uint8_t* colours = row.colours.data();
    for (const std::uint32_t run : row.runs)
    {
        const int x = int(run >> 16) + origin.x;
        const int count = int(run & 0xFFFF);
        const int left = std::max(x, clip.left);
        const int right = std::min(x + count - 1, clip.right);
        for (int i = left; i <= right; ++i)
            out[i] = palette[colours[i - x]];
        colours += count;
    }
    int x = origin.x - 1;
    // Whether the clip lets every column through.
    if (clip.left <= origin.x && clip.right >= origin.x + m_size.x - 1)
    {
        for (const std::uint16_t single : row.singles)
        {
            const int step = single & 0xFF;
            if (step == 0)
            {
                x += 255;
                continue;
            }
            x += step;
            out[x] = palette[single >> 8];
        }
        return;
    }
    for (const std::uint16_t single : row.singles)
    {
        const int step = single & 0xFF;
        x += step != 0 ? step : 255;
        if (step != 0 && x >= clip.left && x <= clip.right)
            out[x] = palette[single >> 8];
    }
}

void KeptComposition::Clear()
{
    m_parts.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    ForgetColours();
    m_bytes = 0;
    m_composed = false;
    m_refused = false;
}

void KeptComposition::ForgetColours()
{
    m_palette.clear();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_lastIndex = -1;
}

int KeptComposition::Find(std::uint32_t colour)
{
    if (m_slots.empty())
        m_slots.assign(kSlots, 0);
    // Open addressing from the colour's hash.
    std::size_t slot = std::size_t((colour * 0x9E3779B1u) >> (32 - kSlotBits));
    for (;; slot = (slot + 1) & (kSlots - 1))
    {
        const std::size_t held = m_slots[slot];
        if (held == 0)
        {
            if (m_palette.size() >= 256)
                return -1;
            m_palette.push_back(colour);
            m_slots[slot] = std::uint16_t(m_palette.size());
            break;
        }
        if (m_palette[held - 1] == colour)
            break;
    }
    m_lastColour = colour;
    m_lastIndex = int(m_slots[slot]) - 1;
    return m_lastIndex;
}

namespace
{
/// Sets n pixels (at least 4) to colour.
void FillPixels(std::uint32_t* out, std::size_t n, std::uint32_t colour)
{
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi32(int(colour));
    for (std::size_t i = 0; i + 4 < n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), value);
#else
    std::fill_n(out, n, colour);
#endif
}
} // namespace

namespace
{
std::size_t Load16(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void Store16(std::uint8_t* at, std::size_t value)
{
    const auto narrow = std::uint16_t(value);
    std::memcpy(at, &narrow, sizeof narrow);
}

/// Writes spans listed spans of sizeof...(I) pixels each from at; answers where they end.
template <std::size_t... I>
const std::uint8_t* WriteSpans(const std::uint8_t* at, std::size_t spans, std::uint32_t* out,
                               const std::uint32_t* palette, std::index_sequence<I...>)
{
    for (; spans != 0; --spans, at += 2 + sizeof...(I))
    {
        std::uint32_t* const to = out + Load16(at);
        ((to[I] = palette[at[2 + I]]), ...);
    }
    return at;
}
} // namespace

void KeptComposition::WriteRow(std::size_t r, std::uint32_t* out) const
{
    const std::vector<std::uint8_t>& row = m_rows[r];
    if (row.empty())
        return;
    const std::uint8_t* const counts = row.data() + kCounts;
    const volatile std::uint32_t* const read = out;
    const std::size_t to = Load16(row.data() + kReadTo);
    std::size_t x = Load16(row.data() + kReadFrom);
    for (; x + 3 * kLinePixels < to; x += 4 * kLinePixels)
    {
        (void)read[x];
        (void)read[x + kLinePixels];
        (void)read[x + 2 * kLinePixels];
        (void)read[x + 3 * kLinePixels];
    }
    for (; x < to; x += kLinePixels)
        (void)read[x];
    const std::uint32_t* palette = m_palette.data();
    const std::uint8_t* at = counts + kRowHead;
    [&]<std::size_t... C>(std::index_sequence<C...>)
    {
        ((at = WriteSpans(at, Load16(counts + 2 * C), out, palette,
                          std::make_index_sequence<C + 1>())),
         ...);
    }(std::make_index_sequence<kClasses>());
    for (std::size_t fills = Load16(counts + 2 * kClasses); fills != 0; --fills, at += 4)
        FillPixels(out + Load16(at), std::size_t(at[2]) + kMinFill, palette[at[3]]);
}

void KeptReplayBatch::Add(const KeptLayerDrawing& drawing, XBufferDrawContext& target,
                          KeptComposition* composition)
{
    XPixelBuffer& buffer = target.GetBuffer();
    if (m_buffer != &buffer)
        Flush();
    m_buffer = &buffer;
    if (composition != nullptr)
        m_composition = composition;
    const QRect clip = target.GetDeviceClip();
    const QPoint origin = target.GetOrigin();
    const auto [first, last] = drawing.GetRowSpan(origin, clip);
    if (first <= last)
        m_entries.push_back({&drawing, origin, clip, first, last});
}

bool KeptReplayBatch::ComposeRow(int y)
{
    KeptComposition& composition = *m_composition;
    const int width = composition.m_size.x;
    static std::vector<std::uint32_t> line;
    line.resize(std::size_t(width));
    if (width >= 4)
        FillPixels(line.data(), std::size_t(width), KeptLayerDrawing::kUnwritten);
    else
        std::fill(line.begin(), line.end(), KeptLayerDrawing::kUnwritten);
    for (const Entry& entry : m_entries)
        if (y >= entry.first && y <= entry.last)
            entry.drawing->ReplayRow(y - entry.origin.y, line.data(), entry.origin, entry.clip);
    // The spans in the order of the row; a fill's count is negative.
    struct Span
    {
        int x;
        int count;
    };
    static std::vector<Span> spans;
    static std::vector<std::uint8_t> indices; // of the listed pixels and the fills, by x
    spans.clear();
    indices.resize(std::size_t(width));
    std::size_t counts[KeptComposition::kClasses + 1] = {};
    const auto index = [&](int i)
    {
        const int found = composition.IndexOf(line[std::size_t(i)]);
        indices[std::size_t(i)] = std::uint8_t(found);
        return found >= 0;
    };
    int x = 0;
    while (x < width)
    {
#if defined(__SSE2__)
        // Four unwritten pixels at a time: their top bits are set, those of the others clear.
        while (x + 4 <= width &&
               _mm_movemask_ps(_mm_castsi128_ps(_mm_loadu_si128(
                   reinterpret_cast<const __m128i*>(line.data() + x)))) == 0xF)
            x += 4;
        if (x == width)
            break;
#endif
        if ((line[std::size_t(x)] & KeptLayerDrawing::kUnwritten) != 0)
        {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && (line[std::size_t(x)] & KeptLayerDrawing::kUnwritten) == 0)
            ++x;
        // Runs of one colour of kMinFill pixels or more are filled, the rest listed.
        int at = start;
        while (at < x)
        {
            int stop = at;
            while (stop < x)
            {
                int same = stop + 1;
                while (same < x && line[std::size_t(same)] == line[std::size_t(stop)])
                    ++same;
                if (same - stop >= KeptComposition::kMinFill)
                    break;
                stop = same;
            }
            while (at < stop)
            {
                const int count = std::min(stop - at, KeptComposition::kClasses);
                spans.push_back({at, count});
                ++counts[count - 1];
                for (int i = at; i < at + count; ++i)
                    if (!index(i))
                        return false;
                at += count;
            }
            if (at == x)
                break;
            int same = at + 1;
            while (same < x && line[std::size_t(same)] == line[std::size_t(at)])
                ++same;
            while (same - at >= KeptComposition::kMinFill)
            {
                const int count = std::min(same - at, KeptComposition::kMaxFill);
                spans.push_back({at, -count});
                ++counts[KeptComposition::kClasses];
                if (!index(at))
                    return false;
                at += count;
            }
        }
    }
    std::vector<std::uint8_t>& row = composition.m_rows[std::size_t(y - composition.m_first)];
    composition.m_bytes -= row.capacity();
    // Exact sizes: a composition holds no spare room.
    row = std::vector<std::uint8_t>();
    if (!spans.empty())
    {
        // Where each class starts.
        std::size_t ends[KeptComposition::kClasses + 1];
        std::size_t end = KeptComposition::kRowHead;
        for (int c = 0; c <= KeptComposition::kClasses; ++c)
        {
            ends[c] = end;
            end += counts[c] * (c < KeptComposition::kClasses ? std::size_t(2 + c + 1) : 4);
        }
        row.resize(end);
        std::uint8_t* const bytes = row.data();
        for (int c = 0; c <= KeptComposition::kClasses; ++c)
            Store16(bytes + KeptComposition::kCounts + 2 * c, counts[c]);
        // The cache lines written, as lines of pixels counted from x 0.
        constexpr int line = KeptComposition::kLinePixels;
        int lines = 0;
        int last = -1;
        for (const Span& span : spans)
        {
            const int first = span.x / line;
            const int end = (span.x + std::abs(span.count) - 1) / line;
            lines += end - first + (first == last ? 0 : 1);
            last = end;
        }
        const int from = spans.front().x;
        const int to = spans.back().x + std::abs(spans.back().count);
        if (2 * lines >= (to - from + line - 1) / line)
        {
            Store16(bytes + KeptComposition::kReadFrom, std::size_t(from));
            Store16(bytes + KeptComposition::kReadTo, std::size_t(to));
        }
        for (const Span& span : spans)
        {
            const bool fill = span.count < 0;
            std::size_t& at = ends[fill ? KeptComposition::kClasses : span.count - 1];
            Store16(bytes + at, std::size_t(span.x));
            if (fill)
            {
                bytes[at + 2] = std::uint8_t(-span.count - KeptComposition::kMinFill);
                bytes[at + 3] = indices[std::size_t(span.x)];
                at += 4;
                continue;
            }
            std::memcpy(bytes + at + 2, &indices[std::size_t(span.x)], std::size_t(span.count));
            at += 2 + std::size_t(span.count);
        }
    }
    composition.m_bytes += row.capacity();
    return true;
}

bool KeptReplayBatch::WriteComposed()
{
    KeptComposition& composition = *m_composition;
    const QPoint size(m_buffer->GetWidth(), m_buffer->GetHeight());
    // Spans stand at 16-bit x.
    if (size.x > 0xFFFF)
    {
        composition.Clear();
        return false;
    }
    static std::vector<KeptComposition::Part> parts;
    parts.clear();
    int first = m_entries.front().first;
    int last = m_entries.front().last;
    for (const Entry& entry : m_entries)
    {
        parts.push_back(
            {entry.drawing->GetStamp(), entry.origin, entry.clip, entry.first, entry.last});
        first = std::min(first, entry.first);
        last = std::max(last, entry.last);
    }
    const auto drop = [&]
    {
        composition.Clear();
        composition.m_parts = parts;
        composition.m_size = size;
        return false;
    };
    if (composition.m_size != size || composition.m_parts.size() != parts.size())
        return drop();
    // The same drawings, or drawings changed by one Take each (their rows composed again).
    int from = last + 1;
    int to = first - 1;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const KeptComposition::Part& was = composition.m_parts[i];
        const KeptComposition::Part& is = parts[i];
        if (was.origin != is.origin || was.clip != is.clip || was.first != is.first ||
            was.last != is.last)
            return drop();
        if (was.stamp == is.stamp)
            continue;
        int top = 0;
        int bottom = -1;
        if (!m_entries[i].drawing->GetStepFrom(was.stamp, top, bottom))
            return drop();
        from = std::min(from, std::max(top + is.origin.y, is.first));
        to = std::max(to, std::min(bottom + is.origin.y, is.last));
    }
    composition.m_parts = parts;
    if (composition.m_refused)
        return false;
    const auto refuse = [&]
    {
        // Until the drawings are drawn anew.
        composition.m_rows.clear();
        composition.m_rows.shrink_to_fit();
        composition.ForgetColours();
        composition.m_bytes = 0;
        composition.m_composed = false;
        composition.m_refused = true;
        return false;
    };
    if (!composition.m_composed)
    {
        composition.m_rows.resize(std::size_t(last - first + 1));
        composition.m_first = first;
        composition.m_bytes = composition.m_rows.capacity() * sizeof(std::vector<std::uint8_t>) +
                              256 * sizeof(std::uint32_t) +
                              KeptComposition::kSlots * sizeof(std::uint16_t);
        composition.m_composed = true;
        from = first;
        to = last;
    }
    for (int y = from; y <= to; ++y)
        if (!ComposeRow(y))
            return refuse();
    if (composition.m_bytes > composition.m_budget)
        return refuse();
    for (int y = first; y <= last; ++y)
        composition.WriteRow(std::size_t(y - first), m_buffer->GetRow(y));
    return true;
}

void KeptReplayBatch::Flush()
{
    if (m_entries.size() >= 2 && m_composition != nullptr && WriteComposed())
    {
    }
    else if (m_entries.size() == 1)
    {
        const Entry& entry = m_entries.front();
        for (int y = entry.first; y <= entry.last; ++y)
            entry.drawing->ReplayRow(y - entry.origin.y, m_buffer->GetRow(y), entry.origin,
                                     entry.clip);
    }
    else if (!m_entries.empty())
    {
        int first = m_entries.front().first;
        int last = m_entries.front().last;
        for (const Entry& entry : m_entries)
        {
            first = std::min(first, entry.first);
            last = std::max(last, entry.last);
        }
        for (int y = first; y <= last; ++y)
        {
            std::uint32_t* out = m_buffer->GetRow(y);
            for (const Entry& entry : m_entries)
                if (y >= entry.first && y <= entry.last)
                    entry.drawing->ReplayRow(y - entry.origin.y, out, entry.origin, entry.clip);
        }
    }
    m_entries.clear();
    m_buffer = nullptr;
    m_composition = nullptr;
}
