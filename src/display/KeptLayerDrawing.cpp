#include "display/KeptLayerDrawing.h"

#include "base/ThreadCrew.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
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

bool KeptLayerDrawing::GetStepsFrom(std::uint64_t from, std::vector<QRect>& areas) const
{
    if (m_stepCount == 0 || m_stepsTo != m_stamp.value)
        return false;
    const std::size_t size = areas.size();
    for (std::size_t k = 1; k <= m_stepCount; ++k)
    {
        const Step& step = m_steps[(m_stepNext + kSteps - k) % kSteps];
        areas.push_back(step.area);
        if (step.from == from)
            return true;
    }
    areas.resize(size);
    return false;
}

void KeptLayerDrawing::Clear()
{
    m_stamp = Stamp();
    m_stepCount = 0;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_palette.clear();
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

namespace
{
/// FindColour past a wrong guess of the hash's slot.
[[gnu::noinline]] int AddColour(std::vector<std::uint32_t>& palette,
                                std::array<std::uint8_t, 1024>& hashed, std::size_t slot,
                                std::uint32_t colour)
{
    auto found = std::find(palette.begin(), palette.end(), colour);
    if (found == palette.end())
    {
        if (palette.size() >= 256)
            return -1;
        palette.push_back(colour);
        found = palette.end() - 1;
    }
    const auto index = std::size_t(found - palette.begin());
    hashed[slot] = std::uint8_t(index);
    return int(index);
}

/// The index of colour in palette (up to 256 colours), added when new; -1 when the palette is
/// full. hashed keeps a guess per hash of a colour, checked against the palette.
[[gnu::always_inline]] inline int FindColour(std::vector<std::uint32_t>& palette,
                                             std::array<std::uint8_t, 1024>& hashed,
                                             std::uint32_t colour)
{
    const std::size_t slot = std::size_t(std::uint32_t(colour * 0x9E3779B1u) >> 22);
    const std::size_t guess = hashed[slot];
    if (guess < palette.size() && palette[guess] == colour)
        return int(guess);
    return AddColour(palette, hashed, slot, colour);
}

/// v becomes its first front elements, then middle, then its elements from back on. Exact
/// sizes: a vector that changes size is made anew without spare room.
template <class T>
void Splice(std::vector<T>& v, std::size_t front, std::size_t back, const T* middle,
            std::size_t count)
{
    const std::size_t size = front + count + (v.size() - back);
    if (size == v.size())
    {
        std::copy(middle, middle + count, v.begin() + std::ptrdiff_t(front));
        return;
    }
    std::vector<T> spliced;
    spliced.reserve(size);
    spliced.insert(spliced.end(), v.begin(), v.begin() + std::ptrdiff_t(front));
    spliced.insert(spliced.end(), middle, middle + count);
    spliced.insert(spliced.end(), v.begin() + std::ptrdiff_t(back), v.end());
    v = std::move(spliced);
}

template <class T>
void Splice(std::vector<T>& v, std::size_t front, std::size_t back, const std::vector<T>& middle)
{
    Splice(v, front, back, middle.data(), middle.size());
}

/// Runs work(b) for b from 0 to threads - 1 at once, work(0) on the calling thread; the
/// participants the pool cannot give leave sync (a barrier of threads, each work arriving once).
template <class Work, class Sync>
void RunOnBands(unsigned threads, Sync& sync, const Work& work)
{
    ThreadCrew crew{int(threads)};
    for (int b = crew.GetCount(); b < int(threads); ++b)
        sync.arrive_and_drop();
    crew.Run([&](int self) { work(unsigned(self)); });
}
} // namespace

void KeptLayerDrawing::SpliceRow(int y, int left, int right, const std::uint16_t* fresh)
{
    Row& row = m_rows[std::size_t(y)];
    // The window [from, to]: the columns, widened over the kept written pixels next to them,
    // so that it borders unwritten pixels and its runs and singles are those of a whole row.
    int from = left;
    int to = right;
    // Runs [r0, r1) meet the columns or their neighbours; colours [k0, k1) are theirs.
    std::size_t r0 = 0;
    std::size_t k0 = 0;
    while (r0 < row.runs.size() &&
           int(row.runs[r0] >> 16) + int(row.runs[r0] & 0xFFFF) - 1 < left - 1)
        k0 += row.runs[r0++] & 0xFFFF;
    std::size_t r1 = r0;
    std::size_t k1 = k0;
    while (r1 < row.runs.size() && int(row.runs[r1] >> 16) <= right + 1)
    {
        const int x = int(row.runs[r1] >> 16);
        const int count = int(row.runs[r1] & 0xFFFF);
        from = std::min(from, x);
        to = std::max(to, x + count - 1);
        k1 += std::size_t(count);
        ++r1;
    }
    // Singles: entries [0, s0) stay, the last of them a pixel at lastX; the entry s1 is the
    // first pixel past the window. A chain of adjacent singles next to the columns joins it.
    const std::size_t singles = row.singles.size();
    std::size_t s0 = 0;
    int lastX = -1;
    std::size_t chainS0 = 0;
    int chainLastX = -1;
    int chainStart = -1;
    int chainEnd = -2;
    std::size_t s = 0;
    int x = -1;
    int next = -1; // x of entry s when it is a pixel
    const auto advance = [&]
    {
        // To the next pixel from entry s on; false past the last.
        for (; s < singles; ++s)
        {
            const int step = row.singles[s] & 0xFF;
            x += step != 0 ? step : 255;
            if (step != 0)
            {
                next = x;
                return true;
            }
        }
        return false;
    };
    bool more = advance();
    for (; more && next < left; more = (++s, advance()))
    {
        if (next != chainEnd + 1)
        {
            chainStart = next;
            chainS0 = s0;
            chainLastX = lastX;
        }
        chainEnd = next;
        s0 = s + 1;
        lastX = next;
    }
    const bool chainBefore = chainEnd == left - 1;
    if (chainBefore)
    {
        from = chainStart;
        s0 = chainS0;
        lastX = chainLastX;
    }
    for (; more && next <= right; more = (++s, advance()))
    {
    }
    std::size_t chainAfter = s; // the first entry of a chain from right + 1
    if (more && next == right + 1)
    {
        int end = next;
        for (more = (++s, advance()); more && next == end + 1; more = (++s, advance()))
            end = next;
        to = std::max(to, end);
    }
    const std::size_t s1 = more ? s : singles;

    // The window's pixels: the kept ones around the columns, the fresh ones in them.
    static std::vector<std::uint16_t> line;
    const std::uint16_t* px = fresh; // the window's pixels
    if (from < left || to > right)
    {
        line.assign(std::size_t(to - from + 1), 0);
        std::copy(fresh, fresh + (right - left + 1), line.begin() + (left - from));
        px = line.data();
    }
    std::size_t k = k0;
    for (std::size_t r = r0; r < r1; ++r)
    {
        const int start = int(row.runs[r] >> 16);
        const int count = int(row.runs[r] & 0xFFFF);
        for (int i = start; i < start + count; ++i, ++k)
            if (i < left || i > right)
                line[std::size_t(i - from)] = std::uint16_t(row.colours[k] + 1);
    }
    if (chainBefore || chainAfter < s1)
    {
        // Walked again from the kept entries: the chains are short.
        x = lastX;
        for (std::size_t e = s0; e < s1; ++e)
        {
            const int step = row.singles[e] & 0xFF;
            x += step != 0 ? step : 255;
            if (step != 0 && (x < left || x > right))
                line[std::size_t(x - from)] = std::uint16_t((row.singles[e] >> 8) + 1);
        }
    }

    // The window encoded as StoreRow encodes a whole row, then the first single after it.
    static std::vector<std::uint32_t> runs;
    static std::vector<std::uint8_t> colours;
    static std::vector<std::uint16_t> middle;
    runs.clear();
    colours.clear();
    middle.clear();
    const int width = to - from + 1;
    int last = lastX;
    const auto single = [&](int at, std::uint16_t colour)
    {
        while (at - last > 255)
        {
            middle.push_back(0);
            last += 255;
        }
        middle.push_back(std::uint16_t(colour << 8 | (at - last)));
        last = at;
    };
    int i = 0;
    while (i < width)
    {
        if (px[i] == 0)
        {
            ++i;
            continue;
        }
        const int start = i;
        while (i < width && px[i] != 0)
            ++i;
        if (i - start >= kLongRun)
        {
            for (int j = start; j < i; ++j)
                colours.push_back(std::uint8_t(px[j] - 1));
            runs.push_back(std::uint32_t(from + start) << 16 | std::uint32_t(i - start));
            continue;
        }
        for (int j = start; j < i; ++j)
            single(from + j, std::uint16_t(px[j] - 1));
    }
    if (s1 < singles)
        single(next, std::uint16_t(row.singles[s1] >> 8));

    m_bytes -= RowBytes(row);
    Splice(row.runs, r0, r1, runs);
    Splice(row.colours, k0, k1, colours);
    Splice(row.singles, s0, s1 < singles ? s1 + 1 : singles, middle);
    m_bytes += RowBytes(row);
}

namespace
{
#if defined(__SSE2__)
/// Bit i set where pixel at[i] of sixteen has the bits of mask equal to value.
[[gnu::always_inline]] inline unsigned Equal16(const std::uint32_t* at, __m128i mask,
                                               __m128i value)
{
    const auto same = [&](int i)
    {
        return _mm_cmpeq_epi32(
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)), mask),
            value);
    };
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(same(0), same(4)),
                                                      _mm_packs_epi32(same(8), same(12)))));
}
#endif

/// From i, the first of pixels [i, stop) that is not exactly unwritten, or stop; whole
/// blocks are skipped at a time.
[[gnu::always_inline]] inline int SkipUnwritten(const std::uint32_t* pixels, int i, int stop)
{
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi32(-1);
    const __m128i unwritten = _mm_set1_epi32(int(KeptLayerDrawing::kUnwritten));
    for (; i + 16 <= stop; i += 16)
        if (const unsigned other = ~Equal16(pixels + i, all, unwritten) & 0xFFFF; other != 0)
            return i + __builtin_ctz(other);
#endif
    while (i < stop && pixels[i] == KeptLayerDrawing::kUnwritten)
        ++i;
    return i;
}

/// From i, the first of pixels [i, stop) that is not written (its top byte set), or stop.
[[gnu::always_inline]] inline int SkipWritten(const std::uint32_t* pixels, int i, int stop)
{
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi32(int(KeptLayerDrawing::kUnwritten));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= stop; i += 16)
        if (const unsigned other = ~Equal16(pixels + i, top, zero) & 0xFFFF; other != 0)
            return i + __builtin_ctz(other);
#endif
    while (i < stop && (pixels[i] & KeptLayerDrawing::kUnwritten) == 0)
        ++i;
    return i;
}

/// Sets the n pixels from at unwritten.
[[gnu::always_inline]] inline void SetUnwritten(std::uint32_t* at, int n)
{
#if defined(__SSE2__)
    if (n >= 4)
    {
        const __m128i unwritten = _mm_set1_epi32(int(KeptLayerDrawing::kUnwritten));
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), unwritten);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + n - 4), unwritten);
        return;
    }
#endif
    std::fill_n(at, n, KeptLayerDrawing::kUnwritten);
}
} // namespace

bool KeptLayerDrawing::Take(const XPixelBuffer& scratch, const QPoint& at, const QRect& area)
{
    return TakeRows(scratch, at, area, nullptr);
}

bool KeptLayerDrawing::TakeAndClear(XPixelBuffer& scratch, const QPoint& at, const QRect& area)
{
    const bool taken = TakeRows(scratch, at, area, &scratch);
    // The pixels read are unwritten again; past a failure, or around an area short of the
    // scratch, the rest is cleared too.
    const QRect read = QRect::Translated(area.Intersected(QRect(0, 0, m_size.x - 1, m_size.y - 1)),
                                         QPoint(0, 0) - at);
    const QRect all = scratch.GetBounds();
    if (!all.IsEmpty() && (!taken || read.Intersected(all) != all))
        scratch.Resize(all.right + 1, all.bottom + 1, kUnwritten);
    return taken;
}

/// Room for a whole row's encoding.
struct KeptLayerDrawing::TakeRoom
{
    std::vector<std::uint32_t> runs;
    std::vector<std::uint8_t> colours;
    std::vector<std::uint16_t> singles;

    void Fit(int count)
    {
        const auto grow = [](auto& v, std::size_t size)
        {
            if (v.size() < size)
                v.resize(size);
        };
        grow(runs, std::size_t(count / kLongRun + 1));
        grow(colours, std::size_t(count));
        grow(singles, std::size_t(count + count / 255 + 1));
    }
};

namespace
{
/// The threads a take of pixels runs on when not set otherwise.
unsigned TakeThreads(std::size_t pixels)
{
    static const unsigned most = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    const std::size_t per = KeptLayerDrawing::kPixelsPerTakeThread;
    return unsigned(std::min<std::size_t>(most, (pixels + per - 1) / per));
}

/// The index of each pixel's colour in palette, the last one at hand; -1 past 256 colours.
struct ColourIndex
{
    std::vector<std::uint32_t>& palette;
    std::array<std::uint8_t, 1024>& hashed;
    std::uint32_t lastColour = 0;
    int lastIndex = -1;

    [[gnu::always_inline]] int operator()(std::uint32_t pixel)
    {
        if (lastIndex >= 0 && pixel == lastColour)
            return lastIndex;
        lastIndex = FindColour(palette, hashed, pixel);
        lastColour = pixel;
        return lastIndex;
    }
};

/// What a thread of a take in bands works with.
struct TakeBand
{
    std::array<std::uint8_t, 1024> hashed{};
    std::size_t bytes = 0; // change of the drawing's bytes (modulo)
};

/// Rows taken or composed together: their colours by first appearance, indexed in their rows,
/// and each one's index in the shared palette.
struct ColourChunk
{
    std::vector<std::uint32_t> colours;
    std::array<std::uint8_t, 256> map;
    bool same; // every colour keeps its index
};

/// The colours of the first count chunks, in row order, into palette (hashed as hashed), each
/// chunk's map set; false past 256 colours.
bool MergeChunkColours(std::vector<ColourChunk>& chunks, std::size_t count,
                       std::vector<std::uint32_t>& palette, std::array<std::uint8_t, 1024>& hashed)
{
    for (std::size_t c = 0; c < count; ++c)
    {
        ColourChunk& chunk = chunks[c];
        chunk.same = true;
        for (std::size_t i = 0; i < chunk.colours.size(); ++i)
        {
            const int index = FindColour(palette, hashed, chunk.colours[i]);
            if (index < 0)
                return false;
            chunk.map[i] = std::uint8_t(index);
            chunk.same = chunk.same && std::size_t(index) == i;
        }
    }
    return true;
}
} // namespace

std::size_t KeptLayerDrawing::s_parallelTakePixels = KeptLayerDrawing::kParallelTakePixels;
unsigned KeptLayerDrawing::s_takeThreads = 0;

bool KeptLayerDrawing::EncodeRow(int y, const std::uint32_t* source, std::uint32_t* cleared,
                                 int from, int to, int shift, TakeRoom& room,
                                 std::vector<std::uint32_t>& palette,
                                 std::array<std::uint8_t, 1024>& hashed, std::size_t& bytes)
{
    ColourIndex indexOf{palette, hashed};
    std::uint32_t* run = room.runs.data();
    std::uint8_t* colour = room.colours.data();
    std::uint16_t* single = room.singles.data();
    int last = -1; // column of the last single
    int x = source != nullptr ? SkipUnwritten(source, from, to) : to;
    while (x < to)
    {
        if ((source[x] & kUnwritten) != 0)
        {
            if (cleared != nullptr)
                cleared[x] = kUnwritten;
            x = SkipUnwritten(source, x + 1, to);
            continue;
        }
        const int start = x;
        x = SkipWritten(source, x + 1, to);
        const int column = start - shift;
        const int length = x - start;
        if (length >= kLongRun)
        {
            for (int i = start; i < x; ++i)
            {
                const int index = indexOf(source[i]);
                if (index < 0)
                    return false;
                *colour++ = std::uint8_t(index);
            }
            *run++ = std::uint32_t(column) << 16 | std::uint32_t(length);
        }
        else
        {
            for (; column - last > 255; last += 255)
                *single++ = 0;
            for (int i = 0; i < length; ++i)
            {
                const int index = indexOf(source[start + i]);
                if (index < 0)
                    return false;
                *single++ = std::uint16_t(index << 8 | (column + i - last));
                last = column + i;
            }
        }
        if (cleared != nullptr)
            SetUnwritten(cleared + start, x - start);
        x = SkipUnwritten(source, x, to);
    }
    Row& row = m_rows[std::size_t(y)];
    bytes -= RowBytes(row);
    Splice(row.runs, 0, row.runs.size(), room.runs.data(), std::size_t(run - room.runs.data()));
    Splice(row.colours, 0, row.colours.size(), room.colours.data(),
           std::size_t(colour - room.colours.data()));
    Splice(row.singles, 0, row.singles.size(), room.singles.data(),
           std::size_t(single - room.singles.data()));
    bytes += RowBytes(row);
    return true;
}

bool KeptLayerDrawing::TakeRows(const XPixelBuffer& scratch, const QPoint& at, const QRect& area,
                                XPixelBuffer* clear)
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
    m_steps[m_stepNext] = {m_stamp.value, cut};
    m_stepNext = (m_stepNext + 1) % kSteps;
    m_stepCount = std::min(m_stepCount + 1, kSteps);
    m_stamp = Stamp();
    m_stepsTo = m_stamp.value;
    const int count = cut.right - cut.left + 1;
    // Whole rows are encoded straight from the scratch, as SpliceRow encodes them.
    const bool whole = cut.left == 0 && cut.right == m_size.x - 1;
    // The columns the scratch holds.
    const int first = std::clamp(at.x - cut.left, 0, count);
    const int stop = std::clamp(at.x + scratch.GetWidth() - cut.left, first, count);
    // Scratch columns [from, to) stand at columns from - shift on.
    const int shift = cut.left - at.x;
    const int from = first + shift;
    const int to = stop + shift;
    if (whole)
    {
        const std::size_t pixels = std::size_t(count) * std::size_t(cut.bottom - cut.top + 1);
        const unsigned threads = s_takeThreads != 0 ? s_takeThreads : TakeThreads(pixels);
        if (threads > 1 && pixels >= s_parallelTakePixels)
            return TakeInBands(scratch, at.y, cut, from, to, shift, clear, threads);
    }
    static std::vector<std::uint16_t> fresh;
    if (!whole)
        fresh.resize(std::size_t(count));
    std::uint16_t* const values = fresh.data();
    static TakeRoom room;
    if (whole)
        room.Fit(count);
    // Past 256 colours nothing is kept.
    ColourIndex indexOf{m_palette, m_hashed};
    for (int y = cut.top; y <= cut.bottom; ++y)
    {
        const int sy = y - at.y;
        const bool held = sy >= 0 && sy < scratch.GetHeight();
        const std::uint32_t* const source = held ? scratch.GetRow(sy) : nullptr;
        std::uint32_t* const cleared = held && clear != nullptr ? clear->GetRow(sy) : nullptr;
        if (whole)
        {
            if (!EncodeRow(y, source, cleared, from, to, shift, room, m_palette, m_hashed,
                           m_bytes))
            {
                Clear();
                return false;
            }
            continue;
        }
        std::fill_n(values, count, std::uint16_t(0));
        for (int x = held ? SkipUnwritten(source, from, to) : to; x < to;
             x = SkipUnwritten(source, x + 1, to))
        {
            const std::uint32_t pixel = source[x];
            if ((pixel & kUnwritten) == 0)
            {
                const int index = indexOf(pixel);
                if (index < 0)
                {
                    Clear();
                    return false;
                }
                values[x - shift] = std::uint16_t(index + 1);
            }
            if (cleared != nullptr)
                cleared[x] = kUnwritten;
        }
        SpliceRow(y, cut.left, cut.right, values);
    }
    return true;
}

bool KeptLayerDrawing::TakeInBands(const XPixelBuffer& scratch, int atY, const QRect& cut,
                                   int from, int to, int shift, XPixelBuffer* clear,
                                   unsigned threads)
{
    // Rows go to the threads a chunk at a time, each chunk with colour indices of its own in
    // the order they first come. The chunks' colours, merged in the order of the rows, give
    // the palette one thread gives; then the chunks' indices are mapped to it.
    const int rows = cut.bottom - cut.top + 1;
    const int chunkRows = std::clamp(rows / int(4 * threads), 1, 16);
    const std::size_t chunks = std::size_t((rows + chunkRows - 1) / chunkRows);
    const int count = cut.right - cut.left + 1;
    // Kept by the calling thread for its next takes; the workers reach them through these
    // references, not by name (that would be their own).
    static thread_local std::vector<TakeBand> t_bands;
    static thread_local std::vector<TakeRoom> t_rooms;
    static thread_local std::vector<ColourChunk> t_chunks;
    std::vector<TakeBand>& bands = t_bands;
    std::vector<TakeRoom>& rooms = t_rooms;
    std::vector<ColourChunk>& chunkList = t_chunks;
    if (bands.size() < threads)
    {
        bands.resize(threads);
        rooms.resize(threads);
    }
    if (chunkList.size() < chunks)
        chunkList.resize(chunks);
    for (unsigned b = 0; b < threads; ++b)
    {
        bands[b].bytes = 0;
        rooms[b].Fit(count);
    }
    // The merge adds no more than 256 colours: no allocation there.
    m_palette.reserve(256);
    std::atomic<std::size_t> nextEncoded{0};
    std::atomic<std::size_t> nextMapped{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto rowsOf = [&](std::size_t c)
    {
        const int top = cut.top + int(c) * chunkRows;
        return std::pair(top, std::min(top + chunkRows - 1, cut.bottom));
    };
    const auto encode = [&](unsigned b)
    {
        TakeBand& band = bands[b];
        for (std::size_t c = nextEncoded++; c < chunks && !failed.load(std::memory_order_relaxed);
             c = nextEncoded++)
        {
            ColourChunk& chunk = chunkList[c];
            chunk.colours.clear();
            const auto [top, bottom] = rowsOf(c);
            for (int y = top; y <= bottom; ++y)
            {
                const int sy = y - atY;
                const bool held = sy >= 0 && sy < scratch.GetHeight();
                const std::uint32_t* const source = held ? scratch.GetRow(sy) : nullptr;
                std::uint32_t* const cleared =
                    held && clear != nullptr ? clear->GetRow(sy) : nullptr;
                if (!EncodeRow(y, source, cleared, from, to, shift, rooms[b], chunk.colours,
                               band.hashed, band.bytes))
                {
                    failed = true;
                    return;
                }
            }
        }
    };
    const auto merge = [&]() noexcept
    {
        if (failed)
            return;
        if (!MergeChunkColours(chunkList, chunks, m_palette, m_hashed))
            failed = true;
    };
    const auto map = [&]
    {
        if (failed)
            return;
        for (std::size_t c = nextMapped++; c < chunks; c = nextMapped++)
        {
            const ColourChunk& chunk = chunkList[c];
            if (chunk.same)
                continue;
            const auto [top, bottom] = rowsOf(c);
            for (int y = top; y <= bottom; ++y)
            {
                Row& row = m_rows[std::size_t(y)];
                for (std::uint8_t& colour : row.colours)
                    colour = chunk.map[colour];
                // Steps that write nothing stay 0.
                for (std::uint16_t& single : row.singles)
                    if ((single & 0xFF) != 0)
                        single = std::uint16_t(chunk.map[single >> 8] << 8 | (single & 0xFF));
            }
        }
    };
    std::barrier sync(std::ptrdiff_t(threads), merge);
    const auto work = [&](unsigned b)
    {
        try
        {
            encode(b);
        }
        catch (...)
        {
            const std::lock_guard lock(errorLock);
            error = std::current_exception();
            failed = true;
        }
        sync.arrive_and_wait();
        map();
    };
    RunOnBands(threads, sync, work);
    if (error != nullptr)
    {
        Clear();
        std::rethrow_exception(error);
    }
    if (failed)
    {
        Clear();
        return false;
    }
    for (unsigned b = 0; b < threads; ++b)
        m_bytes += bands[b].bytes;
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
        if (x > clip.right)
            break;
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
        if (x > clip.right)
            break;
        if (step != 0 && x >= clip.left)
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

namespace
{
/// A span of a composed row; a fill's count is negative.
struct ComposeSpan
{
    int x;
    int count;
};

/// A span of a row as composed before, with its colour indices.
struct ComposeHeld
{
    int x;
    int count; // negative for a fill
    const std::uint8_t* colours;
};
} // namespace

/// Room for composing a row.
struct KeptReplayBatch::ComposeRoom
{
    std::vector<std::uint32_t> line;
    std::vector<ComposeSpan> spans;
    std::vector<std::uint8_t> indices; // of the listed pixels and the fills, by x
    std::vector<ComposeHeld> held;
};

bool KeptReplayBatch::ComposeRow(int y, int left, int right, ComposeRoom& room,
                                 std::vector<std::uint32_t>& palette,
                                 std::array<std::uint8_t, 1024>& hashed, std::size_t& change) const
{
    KeptComposition& composition = *m_composition;
    const int width = composition.m_size.x;
    left = std::max(left, 0);
    right = std::min(right, width - 1);
    if (left > right)
        return true;
    const std::size_t r = std::size_t(y - composition.m_first);
    std::vector<std::uint32_t>& line = room.line;
    line.resize(std::size_t(width));
    if (width >= 4)
        FillPixels(line.data(), std::size_t(width), KeptLayerDrawing::kUnwritten);
    else
        std::fill(line.begin(), line.end(), KeptLayerDrawing::kUnwritten);
    const bool partial = left != 0 || right != width - 1;
    if (!partial)
    {
        for (const Entry& entry : m_entries)
            if (y >= entry.first && y <= entry.last)
                entry.drawing->ReplayRow(y - entry.origin.y, line.data(), entry.origin,
                                         entry.clip);
    }
    else
    {
        // The row as composed, its columns left to right drawn again: each pixel is that of
        // the last drawing writing it, so the row then holds what composing it anew gives.
        composition.WriteRow(r, line.data());
        std::fill(line.begin() + left, line.begin() + right + 1, KeptLayerDrawing::kUnwritten);
        for (const Entry& entry : m_entries)
        {
            if (y < entry.first || y > entry.last)
                continue;
            QRect clip = entry.clip;
            clip.left = std::max(clip.left, left);
            clip.right = std::min(clip.right, right);
            if (clip.left <= clip.right)
                entry.drawing->ReplayRow(y - entry.origin.y, line.data(), entry.origin, clip);
        }
    }
    // The spans in the order of the row.
    // A row holds no more spans than pixels.
    if (room.spans.size() < std::size_t(width))
        room.spans.resize(std::size_t(width));
    ComposeSpan* const spans = room.spans.data();
    ComposeSpan* spansEnd = spans;
    std::vector<std::uint8_t>& indices = room.indices;
    indices.resize(std::size_t(width));
    std::size_t counts[KeptComposition::kClasses + 1] = {};
    ColourIndex indexOf{palette, hashed};
    const auto index = [&](int i)
    {
        const int found = indexOf(line[std::size_t(i)]);
        indices[std::size_t(i)] = std::uint8_t(found);
        return found >= 0;
    };
    // Pixels [from, to] are encoded anew; around them the composed spans stay. The window
    // takes in each run of adjacent composed spans that meets the columns or borders them,
    // so that it borders unwritten pixels and its spans are those of a whole row.
    using Held = ComposeHeld;
    std::vector<Held>& held = room.held;
    held.clear();
    int from = 0;
    int to = width - 1;
    if (partial)
    {
        const std::vector<std::uint8_t>& was = composition.m_rows[r];
        if (!was.empty())
        {
            const std::uint8_t* at = was.data() + KeptComposition::kRowHead;
            for (int c = 0; c < KeptComposition::kClasses; ++c)
                for (std::size_t n = Load16(was.data() + KeptComposition::kCounts + 2 * c);
                     n != 0; --n, at += 2 + std::size_t(c) + 1)
                    held.push_back({int(Load16(at)), c + 1, at + 2});
            for (std::size_t n =
                     Load16(was.data() + KeptComposition::kCounts + 2 * KeptComposition::kClasses);
                 n != 0; --n, at += 4)
                held.push_back({int(Load16(at)), -(int(at[2]) + KeptComposition::kMinFill),
                                at + 3});
            std::sort(held.begin(), held.end(),
                      [](const Held& a, const Held& b) { return a.x < b.x; });
        }
        from = left;
        to = right;
        for (std::size_t i = 0; i < held.size();)
        {
            const int start = held[i].x;
            int end = start + std::abs(held[i].count);
            for (++i; i < held.size() && held[i].x == end; ++i)
                end += std::abs(held[i].count);
            if (end >= left && start <= right + 1)
            {
                from = std::min(from, start);
                to = std::max(to, end - 1);
            }
        }
    }
    const auto hold = [&](const Held& span)
    {
        *spansEnd++ = {span.x, span.count};
        if (span.count < 0)
        {
            ++counts[KeptComposition::kClasses];
            indices[std::size_t(span.x)] = span.colours[0];
            return;
        }
        ++counts[span.count - 1];
        std::memcpy(&indices[std::size_t(span.x)], span.colours, std::size_t(span.count));
    };
    std::size_t h = 0;
    for (; h < held.size() && held[h].x < from; ++h)
        hold(held[h]);
    const int limit = to + 1;
    int x = from;
    while (x < limit)
    {
#if defined(__SSE2__)
        // Four unwritten pixels at a time: their top bits are set, those of the others clear.
        while (x + 4 <= limit &&
               _mm_movemask_ps(_mm_castsi128_ps(_mm_loadu_si128(
                   reinterpret_cast<const __m128i*>(line.data() + x)))) == 0xF)
            x += 4;
        if (x == limit)
            break;
#endif
        if ((line[std::size_t(x)] & KeptLayerDrawing::kUnwritten) != 0)
        {
            ++x;
            continue;
        }
        const int start = x;
        while (x < limit && (line[std::size_t(x)] & KeptLayerDrawing::kUnwritten) == 0)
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
                *spansEnd++ = {at, count};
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
                *spansEnd++ = {at, -count};
                ++counts[KeptComposition::kClasses];
                if (!index(at))
                    return false;
                at += count;
            }
        }
    }
    for (; h < held.size(); ++h)
        if (held[h].x > to)
            hold(held[h]);
    std::vector<std::uint8_t>& row = composition.m_rows[r];
    change -= row.capacity();
    // Exact sizes: a composition holds no spare room.
    row = std::vector<std::uint8_t>();
    if (spansEnd != spans)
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
        for (const ComposeSpan& span : std::span(spans, spansEnd))
        {
            const int first = span.x / line;
            const int end = (span.x + std::abs(span.count) - 1) / line;
            lines += end - first + (first == last ? 0 : 1);
            last = end;
        }
        const int from = spans->x;
        const int to = spansEnd[-1].x + std::abs(spansEnd[-1].count);
        if (2 * lines >= (to - from + line - 1) / line)
        {
            Store16(bytes + KeptComposition::kReadFrom, std::size_t(from));
            Store16(bytes + KeptComposition::kReadTo, std::size_t(to));
        }
        for (const ComposeSpan& span : std::span(spans, spansEnd))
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
    change += row.capacity();
    return true;
}

namespace
{
/// The threads a composition of pixels runs on when not set otherwise.
unsigned ComposeThreads(std::size_t pixels)
{
    static const unsigned most = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    const std::size_t per = KeptReplayBatch::kPixelsPerComposeThread;
    return unsigned(std::min<std::size_t>(most, (pixels + per - 1) / per));
}

/// What a thread of a composition in bands works with.
struct ComposeBand
{
    std::array<std::uint8_t, 1024> hashed{};
    std::size_t bytes = 0; // change of the composition's bytes (modulo)
};
} // namespace

void KeptComposition::MapColours(std::size_t r, const std::array<std::uint8_t, 256>& map)
{
    std::vector<std::uint8_t>& row = m_rows[r];
    if (row.empty())
        return;
    std::uint8_t* at = row.data() + kRowHead;
    for (std::size_t c = 0; c < std::size_t(kClasses); ++c)
        for (std::size_t n = Load16(row.data() + kCounts + 2 * c); n != 0; --n)
        {
            at += 2;
            for (std::size_t i = 0; i <= c; ++i, ++at)
                *at = map[*at];
        }
    for (std::size_t n = Load16(row.data() + kCounts + 2 * kClasses); n != 0; --n, at += 4)
        at[3] = map[at[3]];
}

std::size_t KeptReplayBatch::s_parallelComposePixels = KeptReplayBatch::kParallelComposePixels;
unsigned KeptReplayBatch::s_composeThreads = 0;

bool KeptReplayBatch::ComposeInBands(int first, int last, unsigned threads)
{
    // Rows go to the threads a chunk at a time, each chunk with colour indices of its own in
    // the order they first come. The chunks' colours, merged in the order of the rows, give
    // the palette one thread gives; then the chunks' indices are mapped to it, and the rows
    // written.
    KeptComposition& composition = *m_composition;
    const int width = composition.m_size.x;
    const int rows = last - first + 1;
    const int chunkRows = std::clamp(rows / int(4 * threads), 1, 16);
    const std::size_t chunks = std::size_t((rows + chunkRows - 1) / chunkRows);
    // Kept by the calling thread for its next compositions; the workers reach them through
    // these references, not by name (that would be their own).
    static thread_local std::vector<ComposeBand> t_bands;
    static thread_local std::vector<ComposeRoom> t_rooms;
    static thread_local std::vector<ColourChunk> t_chunks;
    std::vector<ComposeBand>& bands = t_bands;
    std::vector<ComposeRoom>& rooms = t_rooms;
    std::vector<ColourChunk>& chunkList = t_chunks;
    if (bands.size() < threads)
    {
        bands.resize(threads);
        rooms.resize(threads);
    }
    if (chunkList.size() < chunks)
        chunkList.resize(chunks);
    for (unsigned b = 0; b < threads; ++b)
        bands[b].bytes = 0;
    // The merge adds no more than 256 colours: no allocation there.
    composition.m_palette.reserve(256);
    std::atomic<std::size_t> nextComposed{0};
    std::atomic<std::size_t> nextWritten{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto rowsOf = [&](std::size_t c)
    {
        const int top = first + int(c) * chunkRows;
        return std::pair(top, std::min(top + chunkRows - 1, last));
    };
    const auto compose = [&](unsigned b)
    {
        ComposeBand& band = bands[b];
        for (std::size_t c = nextComposed++;
             c < chunks && !failed.load(std::memory_order_relaxed); c = nextComposed++)
        {
            ColourChunk& chunk = chunkList[c];
            chunk.colours.clear();
            const auto [top, bottom] = rowsOf(c);
            for (int y = top; y <= bottom; ++y)
                if (!ComposeRow(y, 0, width - 1, rooms[b], chunk.colours, band.hashed,
                                band.bytes))
                {
                    failed = true;
                    return;
                }
        }
    };
    const auto merge = [&]() noexcept
    {
        if (failed)
            return;
        for (unsigned b = 0; b < threads; ++b)
            composition.m_bytes += bands[b].bytes;
        if (composition.m_bytes > composition.m_budget)
        {
            failed = true;
            return;
        }
        if (!MergeChunkColours(chunkList, chunks, composition.m_palette, composition.m_hashed))
            failed = true;
    };
    const auto write = [&]
    {
        if (failed)
            return;
        for (std::size_t c = nextWritten++; c < chunks; c = nextWritten++)
        {
            const ColourChunk& chunk = chunkList[c];
            const auto [top, bottom] = rowsOf(c);
            for (int y = top; y <= bottom; ++y)
            {
                const std::size_t r = std::size_t(y - first);
                if (!chunk.same)
                    composition.MapColours(r, chunk.map);
                composition.WriteRow(r, m_buffer->GetRow(y));
            }
        }
    };
    std::barrier sync(std::ptrdiff_t(threads), merge);
    RunOnBands(threads, sync,
                 [&](unsigned b)
                 {
                     try
                     {
                         compose(b);
                     }
                     catch (...)
                     {
                         const std::lock_guard lock(errorLock);
                         error = std::current_exception();
                         failed = true;
                     }
                     sync.arrive_and_wait();
                     write();
                 });
    if (error != nullptr)
    {
        composition.Clear();
        std::rethrow_exception(error);
    }
    return !failed;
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
    // The areas to compose again (buffer pixels).
    static std::vector<QRect> redo;
    static std::vector<QRect> steps;
    redo.clear();
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const KeptComposition::Part& was = composition.m_parts[i];
        const KeptComposition::Part& is = parts[i];
        if (was.origin != is.origin || was.clip != is.clip || was.first != is.first ||
            was.last != is.last)
            return drop();
        if (was.stamp == is.stamp)
            continue;
        steps.clear();
        if (!m_entries[i].drawing->GetStepsFrom(was.stamp, steps))
            return drop();
        for (const QRect& step : steps)
            redo.push_back(QRect(std::max(step.left + is.origin.x, is.clip.left),
                                 std::max(step.top + is.origin.y, is.first),
                                 std::min(step.right + is.origin.x, is.clip.right),
                                 std::min(step.bottom + is.origin.y, is.last)));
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
                              256 * sizeof(std::uint32_t);
        composition.m_composed = true;
        const std::size_t pixels = std::size_t(size.x) * std::size_t(last - first + 1);
        const unsigned threads = s_composeThreads != 0 ? s_composeThreads : ComposeThreads(pixels);
        if (threads > 1 && pixels >= s_parallelComposePixels)
            return ComposeInBands(first, last, threads) || refuse();
        redo.assign(1, QRect(0, first, size.x - 1, last));
    }
    static ComposeRoom room;
    for (const QRect& area : redo)
        for (int y = area.top; y <= area.bottom; ++y)
            if (!ComposeRow(y, area.left, area.right, room, composition.m_palette,
                            composition.m_hashed, composition.m_bytes))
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
