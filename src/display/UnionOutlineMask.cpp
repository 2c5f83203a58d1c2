#include "display/UnionOutlineMask.h"

#include "view/QDrawContext.h"

#include <algorithm>
#include <bit>

namespace outline
{
namespace
{
constexpr int kDotOn = QDrawContext::kDotOn;
constexpr int kPeriod = QDrawContext::kDotOn + QDrawContext::kDotOff;

/// Bits from to to (0 <= from <= to < 64).
std::uint64_t Span(int from, int to)
{
    return (~std::uint64_t(0) >> (63 - (to - from))) << from;
}

/// The bits a dotted pen paints of each run of set bits drawn from its lowest bit.
std::uint64_t Dotted(std::uint64_t bits)
{
    constexpr std::uint64_t kOn = []
    {
        std::uint64_t on = 0;
        for (int k = 0; k < 64; ++k)
            if (k % kPeriod < kDotOn)
                on |= std::uint64_t(1) << k;
        return on;
    }();
    // No run longer than a dot: every bit painted.
    std::uint64_t longer = bits;
    for (int k = 1; k <= kDotOn; ++k)
        longer &= bits >> k;
    if (longer == 0)
        return bits;
    std::uint64_t painted = 0;
    while (bits != 0)
    {
        const int start = std::countr_zero(bits);
        const int length = std::countr_one(bits >> start);
        const std::uint64_t run = Span(start, start + length - 1);
        painted |= run & (kOn << start);
        bits &= ~run;
    }
    return painted;
}

// A small box's pixels as one word: bit 8 y + x for the pixel at column x, row y of the box.
constexpr std::uint64_t kColumn0 = 0x0101010101010101;
constexpr std::uint64_t kColumn7 = kColumn0 << 7;

/// The pixels one column right, or one row down, of bits (none wraps).
std::uint64_t Right(std::uint64_t bits)
{
    return (bits & ~kColumn7) << 1;
}
std::uint64_t Down(std::uint64_t bits)
{
    return bits << 8;
}

/// The word's rows into kSmallSide rows of mask.
void Unpack(std::uint64_t word, std::uint64_t* mask)
{
#pragma GCC unroll 8
    for (int y = 0; y < kSmallSide; ++y)
        mask[y] = word >> (8 * y) & 0xFF;
}

/// Dotted along runs of pixels that step by next (Right: rows' runs, Down: columns' runs),
/// each run from its first pixel; runs hold at most kSmallSide pixels.
template <class Next>
std::uint64_t DottedSmall(std::uint64_t bits, Next next)
{
    // reached: the pixels at least k pixels into their run.
    std::uint64_t reached = bits;
    std::uint64_t gaps = 0;
#pragma GCC unroll 8
    for (int k = 1; k < kSmallSide; ++k)
    {
        reached &= next(reached);
        if (reached == 0)
            break;
        if (k % kPeriod >= kDotOn)
            gaps |= reached & ~next(reached);
    }
    return bits & ~gaps;
}
} // namespace

bool OutlineRows(const QRect* rects, int count, const QRect& box, bool dotted,
                 std::uint64_t* mask)
{
    // A rectangle cuts another's top edge piece where it holds the piece's pixel and the one
    // above, a bottom piece where it holds the pixel and the one below, a left or right piece
    // where it holds the pixel and the one left or right of it: so none cuts its own edges.
    // Per row: down, the columns whose pixel and the one below lie in one rectangle; across, the
    // columns whose pixel and the one right of it do; the edges' pixels on the row.
    const int height = box.bottom - box.top + 1;
    struct Row
    {
        std::uint64_t down;
        std::uint64_t across;
        std::uint64_t tops;
        std::uint64_t bottoms;
        std::uint64_t lefts;
        std::uint64_t rights;
    };
    Row rows[kMaskSide];
    for (int y = 0; y < height; ++y)
    {
        rows[y] = Row{};
        mask[y] = 0;
    }
    // A dotted piece longer than a dot has gaps: such edges are cut and dotted one by one.
    bool oneByOne = false;
    for (int i = 0; i < count; ++i)
    {
        const QRect& r = rects[i];
        const std::uint64_t columns = Span(r.left - box.left, r.right - box.left);
        const int first = r.top - box.top;
        const int last = r.bottom - box.top;
        const bool wide = dotted && r.right - r.left >= kDotOn;
        const bool tall = dotted && r.bottom - r.top >= kDotOn;
        oneByOne = oneByOne || wide || tall;
        const std::uint64_t pairs = columns & columns >> 1;
        const std::uint64_t left = tall ? 0 : std::uint64_t(1) << (r.left - box.left);
        const std::uint64_t right = tall ? 0 : std::uint64_t(1) << (r.right - box.left);
        for (int y = first; y < last; ++y)
        {
            rows[y].down |= columns;
            rows[y].across |= pairs;
            rows[y].lefts |= left;
            rows[y].rights |= right;
        }
        rows[last].across |= pairs;
        rows[last].lefts |= left;
        rows[last].rights |= right;
        if (!wide)
        {
            rows[first].tops |= columns;
            rows[last].bottoms |= columns;
        }
    }
    if (oneByOne)
        for (int i = 0; i < count; ++i)
        {
            const QRect& r = rects[i];
            const int first = r.top - box.top;
            const int last = r.bottom - box.top;
            if (r.right - r.left >= kDotOn)
            {
                const std::uint64_t columns = Span(r.left - box.left, r.right - box.left);
                mask[first] |= Dotted(columns & ~(first > 0 ? rows[first - 1].down : 0));
                mask[last] |= Dotted(columns & ~rows[last].down);
            }
            if (r.bottom - r.top < kDotOn)
                continue;
            // The side edges as bits of rows, dotted, then set in their columns.
            const int leftColumn = r.left - box.left;
            const int rightColumn = r.right - box.left;
            std::uint64_t left = 0;
            std::uint64_t right = 0;
            for (int y = first; y <= last; ++y)
            {
                left |= (~(rows[y].across << 1) >> leftColumn & 1) << y;
                right |= (~rows[y].across >> rightColumn & 1) << y;
            }
            left = Dotted(left);
            right = Dotted(right);
            for (int y = first; y <= last; ++y)
                mask[y] |= (left >> y & 1) << leftColumn | (right >> y & 1) << rightColumn;
        }
    std::uint64_t above = 0; // down of the row above
    std::uint64_t any = 0;
    for (int y = 0; y < height; ++y)
    {
        const Row& row = rows[y];
        mask[y] |= (row.tops & ~above) | (row.bottoms & ~row.down) |
                   (row.lefts & ~(row.across << 1)) | (row.rights & ~row.across);
        above = row.down;
        any |= mask[y];
    }
    return any != 0;
}

bool OutlineSmall(const QRect* rects, int count, const QRect& box, bool dotted,
                  std::uint64_t* mask)
{
    // As OutlineRows with the rows side by side in one word: per rectangle its pixels; down,
    // the pixels whose pixel below lies in the same rectangle; across, those whose right
    // neighbour does; the edges' pixels. Dotted pieces (edges longer than a dot) are cut and
    // dotted one by one once all of down and across is known.
    // In a box of two columns every pixel of the union lies on a left edge at the box's left,
    // or on a right edge at its right, which nothing cuts: the outline is the union. A dotted
    // side's first gap lies a dot into it: within a dot and one rows, only on its rectangle's
    // bottom edge at the box's bottom, which nothing cuts either. Two rows alike.
    const int width = box.right - box.left + 1;
    const int height = box.bottom - box.top + 1;
    if ((width <= 2 && (!dotted || height <= kDotOn + 1)) ||
        (height <= 2 && (!dotted || width <= kDotOn + 1)))
    {
        std::uint64_t word = 0;
        for (int i = 0; i < count; ++i)
        {
            const QRect& r = rects[i];
            word |= Span(r.left - box.left, r.right - box.left) *
                    (kColumn0 & Span(8 * (r.top - box.top), 8 * (r.bottom - box.top) + 7));
        }
        Unpack(word, mask);
        return word != 0;
    }
    std::uint64_t down = 0;
    std::uint64_t across = 0;
    std::uint64_t tops = 0;
    std::uint64_t bottoms = 0;
    std::uint64_t lefts = 0;
    std::uint64_t rights = 0;
    bool oneByOne = false;
    for (int i = 0; i < count; ++i)
    {
        const QRect& r = rects[i];
        const std::uint64_t columns = Span(r.left - box.left, r.right - box.left);
        const std::uint64_t pixels =
            columns * (kColumn0 & Span(8 * (r.top - box.top), 8 * (r.bottom - box.top) + 7));
        const bool wide = dotted && r.right - r.left >= kDotOn;
        const bool tall = dotted && r.bottom - r.top >= kDotOn;
        oneByOne = oneByOne || wide || tall;
        down |= pixels & (pixels >> 8);
        across |= pixels & (pixels >> 1) & ~kColumn7;
        if (!wide)
        {
            tops |= pixels & ~Down(pixels);
            bottoms |= pixels & ~(pixels >> 8);
        }
        if (!tall)
        {
            lefts |= pixels & ~Right(pixels);
            rights |= pixels & ~((pixels & ~kColumn0) >> 1);
        }
    }
    std::uint64_t word = (tops & ~Down(down)) | (bottoms & ~down) | (lefts & ~Right(across)) |
                         (rights & ~across);
    if (oneByOne)
        for (int i = 0; i < count; ++i)
        {
            const QRect& r = rects[i];
            const std::uint64_t columns = Span(r.left - box.left, r.right - box.left);
            const int first = r.top - box.top;
            const int last = r.bottom - box.top;
            if (r.right - r.left >= kDotOn)
            {
                const std::uint64_t top = columns << (8 * first) & ~Down(down);
                const std::uint64_t bottom = columns << (8 * last) & ~down;
                word |= DottedSmall(top, Right) | DottedSmall(bottom, Right);
            }
            if (r.bottom - r.top < kDotOn)
                continue;
            const std::uint64_t rows = kColumn0 & Span(8 * first, 8 * last + 7);
            const std::uint64_t left = rows << (r.left - box.left) & ~Right(across);
            const std::uint64_t right = rows << (r.right - box.left) & ~across;
            word |= DottedSmall(left, Down) | DottedSmall(right, Down);
        }
    Unpack(word, mask);
    return word != 0;
}
} // namespace outline
