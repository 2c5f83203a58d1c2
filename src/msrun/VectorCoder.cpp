#include "msrun/VectorCoder.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NStr.h"
#include "msrun/WrappingInt.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/// |v| as an unsigned count, so that the most negative value has a magnitude too; without a
/// branch.
inline std::uint32_t Magnitude(std::int32_t v)
{
    const std::uint32_t negative = 0u - (std::uint32_t(v) >> 31);
    return (std::uint32_t(v) ^ negative) - negative;
}

/// The bit length of m (0 for 0) without a branch: the highest bit of 2m + 1.
inline int BitLength(std::uint32_t m)
{
    return 63 - __builtin_clzll(std::uint64_t(m) << 1 | 1);
}

/// Both children of a pair take one state: one store.
inline void StoreStates(std::uint8_t* states, std::uint8_t state)
{
    const std::uint16_t both = std::uint16_t(state | state << 8);
    std::memcpy(states, &both, 2);
}

/// The even and odd value of a pair: one store.
inline void StorePair(std::int32_t* values, std::int32_t even, std::int32_t odd)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        const std::uint64_t both =
            std::uint64_t(std::uint32_t(even)) | std::uint64_t(std::uint32_t(odd)) << 32;
        std::memcpy(values, &both, 8);
    }
    else
    {
        values[0] = even;
        values[1] = odd;
    }
}

/// Zeroes values from .. to with 16-byte stores. Measured: for the few kilobytes cleared before
/// each level is decoded, the library's memset (its AVX-512 form on our machines) made region
/// reads about 10 % slower and 1:1 frames about 25 % slower than this loop; whole bands of a
/// long row still go to memset. Most spans go 128 bytes a loop, written as assembly: the
/// compiler turns eight stores in a row into a rep stos, and the loop of two stores spends most
/// of its instructions on the loop (measured: about 3 % of the instructions of a 1:1 read). (The
/// empty asm keeps the compiler from turning the other loops into a memset call.)
inline void ClearValues(std::int32_t* from, std::int32_t* to)
{
    if (to - from >= 4096)
    {
        std::fill(from, to, 0);
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (to - from >= 36)
    {
        // The long loop's stores on 16-byte boundaries: one that straddles two cache lines
        // costs about twice as much (measured: a span of 1920 values cleared in two thirds of
        // the time). The first four values, then from the next boundary on.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(from), zero);
        from = reinterpret_cast<std::int32_t*>((reinterpret_cast<std::uintptr_t>(from) + 16) &
                                               ~std::uintptr_t(15));
        for (; to - from >= 32; from += 32)
            asm("movaps %1, (%0)\n\tmovaps %1, 16(%0)\n\tmovaps %1, 32(%0)\n\t"
                "movaps %1, 48(%0)\n\tmovaps %1, 64(%0)\n\tmovaps %1, 80(%0)\n\t"
                "movaps %1, 96(%0)\n\tmovaps %1, 112(%0)"
                :
                : "r"(from), "x"(zero)
                : "memory");
    }
    for (; to - from >= 8; from += 8)
    {
        asm("" : "+r"(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(from), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(from + 4), zero);
    }
#endif
    for (; from < to; ++from)
    {
        asm("" : "+r"(from));
        *from = 0;
    }
}

/// The first element at or below bound of the descending list from .. to (to when none),
/// without a branch on the elements: which way each step goes is not foreseeable.
inline const int* FirstAtOrBelow(const int* from, const int* to, int bound)
{
    std::size_t n = std::size_t(to - from);
    if (n == 0)
        return to;
    while (n > 1)
    {
        const std::size_t half = n / 2;
        from = from[half] > bound ? from + half : from;
        n -= half;
    }
    return from + (*from > bound ? 1 : 0);
}

/// Bits of a value of bit length b coded with parameter k, the sign included.
std::int64_t CodeLength(int b, int k)
{
    if (b == 0)
        return k + 1;
    return b > k ? 2 * b - k + 1 : k + 2;
}
} // namespace

bool VectorCoder::SetUp(int levelCount, int length)
{
    if (!VectorMultiResolution::SetUp(levelCount, length))
        return false;
    return m_coefficients.SetCount(m_length, false) && m_states.SetCount(m_length, false);
}

// ---- Writer ----

namespace
{
/// Stores 8 bytes little-endian.
inline void StoreLittle64(std::uint8_t* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

/// The bits of a coded row, filled from bit 0 upward into little-endian bytes (the same stream
/// as little-endian words filled from bit 0); kept in locals while a row is coded so that they
/// stay in registers.
struct BitSink
{
    std::uint64_t bits = 0; // pending bits, fewer than 8
    int used = 0;
    std::uint8_t* out = nullptr; // the byte that holds the pending bits

    /// Longest code that Put takes.
    static constexpr int kMaxPut = 56;

    /// count is at most kMaxPut and code holds no bit at or above it. Without a branch: 8 bytes
    /// are stored each time and the whole bytes are passed, so the buffer needs 8 bytes to spare.
    void Put(std::uint64_t code, int count)
    {
        bits |= code << used;
        used += count;
        StoreLittle64(out, bits);
        out += used >> 3;
        bits >>= used & ~7;
        used &= 7;
    }

    /// A value whose code is longer than kMaxPut: b - k zeros and a 1, then the b - 1 low bits
    /// of the magnitude m and the sign.
    void PutLong(std::uint32_t m, int b, std::uint32_t sign, int k)
    {
        Put(0, b - k);
        const std::uint64_t low = m & ((std::uint64_t(1) << (b - 1)) - 1);
        Put(1 | (low | std::uint64_t(sign) << (b - 1)) << 1, b + 1);
    }
};

/// The code of value with parameter k, and its length: for a bit length b above k, b - k zeros,
/// a 1, the b - 1 low bits and the sign; else a 1, the k low bits and the sign unless the value
/// is 0. Both forms are z zeros, a 1, the L = max(b - 1, k) low bits and the sign (with z = 0
/// for the short form): computed without a branch, which form a value takes being not
/// foreseeable. The code is right only when its length is at most 64.
struct ValueCode
{
    std::uint64_t code;
    int count;
    std::uint32_t m;
    int b;
    std::uint32_t sign;

    ValueCode(std::int32_t value, int k)
    {
        m = Magnitude(value);
        b = BitLength(m);
        sign = std::uint32_t(value) >> 31;
        // Masks rather than comparisons, which the compiler may turn into branches.
        const std::uint32_t isLong = std::uint32_t(k - b) >> 31;
        const int longMask = -int(isLong);
        const int z = (b - k) & longMask;
        const int low = k + ((b - 1 - k) & longMask);
        // Bit low of m is 1 in the long form (its leading bit) and 0 in the short one; it
        // becomes the sign.
        const std::uint64_t payload = m ^ std::uint64_t(isLong ^ sign) << low;
        code = (payload << 1 | 1) << z;
        count = z + 1 + low + int(m != 0);
    }
};
} // namespace

void VectorCoder::Writer::Encode(std::span<const std::int32_t> row,
                                 NDynamicArray<std::uint32_t>& words)
{
    assert(std::int64_t(row.size()) == m_length);
    const int length = m_length;
    // A coefficient never takes more than 66 bits (a 32-bit magnitude with k = 0 and its flag);
    // the bit sink needs 8 bytes to spare.
    const std::int64_t capacity = 3 * std::int64_t(length) + 4;
    if (capacity > INT_MAX || !words.SetCount(int(capacity), false))
        throw QMemoryException();

    std::int32_t* v = m_work.GetElements();
    std::uint8_t* state = m_states.GetItems();
    std::int32_t* coefficient = m_coefficients.GetItems();
    if (m_levelCount == 0)
    {
        std::copy(row.begin(), row.end(), v);
    }
    else
    {
        // The first level reads the row itself.
        ForwardStep<true>(length, row.data(), coefficient + m_lowLengths[0]);
        for (int level = 1; level < m_levelCount; ++level)
            ForwardStep<false>(m_lowLengths[level - 1], v, coefficient + m_lowLengths[level]);
    }
    std::int32_t previous = 0;
    for (int i = 0; i < m_finalLowLength; ++i)
    {
        coefficient[i] = WrapSub(v[i], previous);
        previous = v[i];
        state[i] = kCoded;
    }
    const int k = MarkZeroTreesAndChooseParameter();

    BitSink sink;
    std::uint8_t* const start = reinterpret_cast<std::uint8_t*>(words.GetItems());
    sink.out = start;
    sink.Put(std::uint32_t(k), 5);
    for (int i = 0; i < m_finalLowLength; ++i)
    {
        const ValueCode value(coefficient[i], k);
        if (value.count <= BitSink::kMaxPut) [[likely]]
            sink.Put(value.code, value.count);
        else
            sink.PutLong(value.m, value.b, value.sign, k);
    }
    // The codes of a block of details are made first, then put two at a time where they fit in
    // one: the putting is a chain from each code to the next, which that halves. A group of
    // eight details that are all known zeros writes nothing and is left out: in a sparse row
    // most of the finer details lie under zero trees. Codes are the same however they are
    // grouped into puts.
    constexpr int kBlock = 256;
    constexpr int kGroup = 8;
    // The flag and value bits of eight states.
    constexpr std::uint64_t kWrittenBits = 0x8181818181818181ull;
    std::array<std::uint64_t, kBlock> codes;
    std::array<int, kBlock> counts;
    std::array<int, kBlock> positions;
    for (int level = m_levelCount - 1; level >= 0; --level)
    {
        const int first = m_lowLengths[level];
        for (int last = first + m_highLengths[level] - 1; last >= first; last -= kBlock)
        {
            const int n = std::min(kBlock, last - first + 1);
            // Where no group of the block is silent, its codes are made in one straight pass.
            bool silent = false;
            for (int i = 0; i + kGroup <= n && !silent; i += kGroup)
            {
                std::uint64_t group = 0;
                std::memcpy(&group, state + (last - i - kGroup + 1), kGroup);
                silent = (group & kWrittenBits) == 0;
            }
            // Known zero: nothing; zero tree root: a 1 bit; flagged: a 0 bit and the value;
            // coded: the value. Taken as one code, without a branch on the state.
            const auto make = [&](int at, int slot) {
                const std::uint32_t s = state[at];
                const ValueCode value(coefficient[at], k);
                const int flagBits = int(s & 1);
                const std::uint64_t flag = s & 1 & ~(s >> 7); // a zero tree root
                const std::uint64_t valueMask = 0 - std::uint64_t(s >> 7);
                counts[std::size_t(slot)] = flagBits + (value.count & int(valueMask));
                codes[std::size_t(slot)] = flag | (value.code & valueMask) << flagBits;
            };
            int made = 0;
            if (!silent)
            {
                for (; made < n; ++made)
                    make(last - made, made);
            }
            else
            {
                int i = 0;
                for (; i + kGroup <= n; i += kGroup)
                {
                    std::uint64_t group = 0;
                    std::memcpy(&group, state + (last - i - kGroup + 1), kGroup);
                    if ((group & kWrittenBits) == 0)
                        continue;
                    for (int j = i; j < i + kGroup; ++j, ++made)
                    {
                        make(last - j, made);
                        positions[std::size_t(made)] = last - j;
                    }
                }
                for (; i < n; ++i, ++made)
                {
                    make(last - i, made);
                    positions[std::size_t(made)] = last - i;
                }
            }
            // A code too long for one put is made again, in two.
            const auto putOne = [&](int i) {
                if (counts[std::size_t(i)] <= BitSink::kMaxPut) [[likely]]
                {
                    sink.Put(codes[std::size_t(i)], counts[std::size_t(i)]);
                    return;
                }
                const int at = silent ? positions[std::size_t(i)] : last - i;
                const ValueCode value(coefficient[at], k);
                const int flagBits = int(state[at] & 1);
                sink.Put(0, flagBits);
                sink.PutLong(value.m, value.b, value.sign, k);
            };
            int i = 0;
            for (; i + 1 < made; i += 2)
            {
                const int both = counts[std::size_t(i)] + counts[std::size_t(i) + 1];
                if (both <= BitSink::kMaxPut) [[likely]]
                    sink.Put(codes[std::size_t(i)] | codes[std::size_t(i) + 1]
                                                         << counts[std::size_t(i)],
                             both);
                else
                {
                    putOne(i);
                    putOne(i + 1);
                }
            }
            if (i < made)
                putOne(i);
        }
    }
    // The last byte and zeros up to the end of its word.
    StoreLittle64(sink.out, sink.bits);
    const std::int64_t bitCount = 8 * (sink.out - start) + sink.used;
    const int wordCount = int((bitCount + 31) / 32);
    if constexpr (std::endian::native == std::endian::big)
    {
        for (int i = 0; i < wordCount; ++i)
            words[i] = __builtin_bswap32(words[i]);
    }
    words.SetCount(wordCount);
}

template <bool fromRow>
void VectorCoder::Writer::ForwardStep(int n, const std::int32_t* input, std::int32_t* detail)
{
    std::int32_t* v = m_work.GetElements();
    std::uint8_t* state = m_states.GetItems();
    const int h = n >> 1;
    const int c = n - h;
    // The states are tested without a branch: which pairs are zero is not foreseeable. A pixel
    // is a zero tree by itself when it is 0.
    int k = 0;
#if defined(__SSE2__)
    // Four pairs at a time. The coarse values and states go over the input's where the input is
    // the work buffer: each group is read before it is written, ahead of what is still to read.
    const __m128i zeroTree = _mm_set1_epi32(kZeroTreeRoot);
    const __m128i coded = _mm_set1_epi32(kCoded);
    for (; k + 4 <= h; k += 4)
    {
        const __m128i low = _mm_shuffle_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + 2 * k)), 0xD8);
        const __m128i high = _mm_shuffle_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + 2 * k + 4)), 0xD8);
        const __m128i a = _mm_unpacklo_epi64(low, high);
        const __m128i b = _mm_unpackhi_epi64(low, high);
        __m128i zero = _mm_cmpeq_epi32(_mm_or_si128(a, b), _mm_setzero_si128());
        if constexpr (!fromRow)
        {
            // Both states of a pair at once, as one 16-bit lane.
            std::uint64_t pairs = 0;
            std::memcpy(&pairs, state + 2 * k, 8);
            const __m128i both = _mm_cmpeq_epi16(_mm_cvtsi64_si128(std::int64_t(pairs)),
                                                 _mm_set1_epi16(kZeroTreeRoot * 0x101));
            zero = _mm_and_si128(zero, _mm_unpacklo_epi16(both, both));
        }
        const __m128i d = _mm_sub_epi32(b, a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + k),
                         _mm_add_epi32(a, _mm_srai_epi32(d, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(detail + k), d);
        const __m128i states =
            _mm_or_si128(_mm_and_si128(zero, zeroTree), _mm_andnot_si128(zero, coded));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(states, states), states);
        const auto four = std::uint32_t(_mm_cvtsi128_si32(bytes));
        std::memcpy(state + k, &four, 4);
    }
#endif
    for (; k < h; ++k)
    {
        const std::int32_t a = input[2 * k];
        const std::int32_t b = input[2 * k + 1];
        bool zero = (a | b) == 0;
        if constexpr (!fromRow)
            zero = zero & (state[2 * k] == kZeroTreeRoot) & (state[2 * k + 1] == kZeroTreeRoot);
        const std::int32_t d = WrapSub(b, a);
        v[k] = WrapAdd(a, d >> 1);
        detail[k] = d;
        state[k] = zero ? kZeroTreeRoot : kCoded;
    }
    if (n & 1)
    {
        const std::int32_t last = input[2 * h];
        const bool zero = last == 0 && (fromRow || state[2 * h] == kZeroTreeRoot);
        v[h] = last;
        state[h] = zero ? kZeroTreeRoot : kCoded;
    }
    else
    {
        v[h] = v[h - 2];
    }
    v[-1] = v[1];
    k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= h; k += 4)
    {
        std::uint32_t four = 0;
        std::memcpy(&four, state + k, 4);
        const __m128i states = _mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(std::int32_t(four)), _mm_setzero_si128()),
            _mm_setzero_si128());
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k));
        const __m128i flagged = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(states, coded),
                          _mm_cmpeq_epi32(values, _mm_setzero_si128())),
            _mm_set1_epi32(1));
        const __m128i marked = _mm_or_si128(states, flagged);
        const auto bytes = std::uint32_t(
            _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(marked, marked), marked)));
        std::memcpy(state + c + k, &bytes, 4);
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k + 1));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k - 1));
        __m128i* details = reinterpret_cast<__m128i*>(detail + k);
        _mm_storeu_si128(details, _mm_sub_epi32(_mm_loadu_si128(details),
                                                _mm_srai_epi32(_mm_sub_epi32(after, before), 2)));
    }
#endif
    for (; k < h; ++k)
    {
        const std::uint8_t s = state[k];
        state[c + k] = std::uint8_t(s | ((s == kCoded) & (v[k] == 0)));
        detail[k] = WrapSub(detail[k], WrapSub(v[k + 1], v[k - 1]) >> 2);
    }
}

int VectorCoder::Writer::MarkZeroTreesAndChooseParameter()
{
    // Zero trees reach down to the pixels: the children of a zero detail are known zero. The
    // levels go coarsest first, so that a state is final when its children are marked; the bit
    // lengths of the coefficients that are written are counted on the way. Without a branch on
    // the state: a coefficient that is not written counts as a 0, and those are taken off again.
    // Four sets of counters, so that neighbouring coefficients do not wait on one counter.
    std::array<std::array<std::uint32_t, 33>, 4> counts{};
    std::uint8_t* state = m_states.GetItems();
    const std::int32_t* coefficient = m_coefficients.GetItems();
    std::int64_t written = m_finalLowLength;
    for (int i = 0; i < m_finalLowLength; ++i)
        ++counts[0][std::size_t(BitLength(Magnitude(coefficient[i])))];
    for (int level = m_levelCount - 1; level >= 0; --level)
    {
        const int first = m_lowLengths[level];
        const int count = m_highLengths[level];
        std::uint8_t* child = state + first;
        const std::int32_t* value = coefficient + first;
        // The coarsest details, and a last detail beside an unpaired value, have no parent
        // detail: their parents are coarse values, coded.
        const std::uint8_t* parent =
            level == m_levelCount - 1 ? nullptr : state + m_lowLengths[level + 1];
        const int parented = parent != nullptr ? std::min(count, 2 * m_highLengths[level + 1]) : 0;
        std::int64_t coded = 0;
        const auto mark = [&](int j, std::uint8_t parentState, std::array<std::uint32_t, 33>& bins) {
            const std::uint32_t keep = 0u - std::uint32_t(parentState >> 7);
            const std::uint32_t s = (child[j] & keep) | (kKnownZero & ~keep);
            child[j] = std::uint8_t(s);
            coded += s >> 7;
            ++bins[std::size_t(BitLength(Magnitude(value[j]) & (0u - (s >> 7))))];
        };
        int j = 0;
        // Eight details whose four parents are not written are all known zeros: in a sparse row,
        // most of the finer ones.
        for (; j + 8 <= parented; j += 8)
        {
            std::uint32_t parents = 0;
            std::memcpy(&parents, parent + (j >> 1), 4);
            if ((parents & 0x80808080u) == 0)
            {
                std::memset(child + j, kKnownZero, 8);
                counts[0][0] += 8;
                continue;
            }
            mark(j, parent[j >> 1], counts[0]);
            mark(j + 1, parent[j >> 1], counts[1]);
            mark(j + 2, parent[(j >> 1) + 1], counts[2]);
            mark(j + 3, parent[(j >> 1) + 1], counts[3]);
            mark(j + 4, parent[(j >> 1) + 2], counts[0]);
            mark(j + 5, parent[(j >> 1) + 2], counts[1]);
            mark(j + 6, parent[(j >> 1) + 3], counts[2]);
            mark(j + 7, parent[(j >> 1) + 3], counts[3]);
        }
        for (; j + 4 <= parented; j += 4)
        {
            mark(j, parent[j >> 1], counts[0]);
            mark(j + 1, parent[j >> 1], counts[1]);
            mark(j + 2, parent[(j >> 1) + 1], counts[2]);
            mark(j + 3, parent[(j >> 1) + 1], counts[3]);
        }
        for (; j + 2 <= parented; j += 2)
        {
            mark(j, parent[j >> 1], counts[0]);
            mark(j + 1, parent[j >> 1], counts[1]);
        }
        if (j < parented)
        {
            mark(j, parent[j >> 1], counts[0]);
            ++j;
        }
        for (; j < count; ++j)
            mark(j, kCoded, counts[j & 3]);
        written += coded;
    }
    std::array<std::int64_t, 33> count{};
    for (std::size_t b = 0; b <= 32; ++b)
        count[b] = std::int64_t(counts[0][b]) + counts[1][b] + counts[2][b] + counts[3][b];
    count[0] -= m_length - written;
    int best = 0;
    std::int64_t bestCost = -1;
    for (int k = 0; k <= kMaxParameter; ++k)
    {
        std::int64_t cost = 0;
        for (int b = 0; b <= 32; ++b)
            cost += count[std::size_t(b)] * CodeLength(b, k);
        if (bestCost < 0 || cost < bestCost)
        {
            best = k;
            bestCost = cost;
        }
    }
    return best;
}

// ---- Reader ----

namespace
{
/// Bits of the next code that the reader's tables look at, for the reads through the index.
/// Measured: a code longer than the peek costs a mispredicted branch (at 10 bits about one
/// code in eight takes it, at 11 one in twelve), a table much larger than the first-level data
/// cache costs more than that: 12, in 16-bit entries (16 KB a parameter).
constexpr int kPeekBits = 12;
constexpr std::uint32_t kPeekMask = (1u << kPeekBits) - 1;
/// An entry of those tables (a SpanEntry): bits 0-3 the bits the code takes, bits 4 and 5 0,
/// bits 6-15 the value, from -512 to 510. A zero-tree marker is 1 bit with the value 511, so
/// that the entries of values are the ones below kSpanZeroTree. When the peek does not hold
/// the whole code (or its value lies outside that range) but its leading zeros and their 1 bit,
/// bits 0-5 are 0, bits 6-9 give the bits up to that 1 (a marker bit included), bits 10-14 the
/// count of low bits after it, and bit 15 whether 2^low is added. 0: the peek holds no 1 bit.
constexpr std::int64_t kSpanZeroTree = 511 << 6 | 1;
constexpr int kSpanLengthMask = 0xF;
/// Fewest elements of a range read through the index for which the whole table is fetched
/// ahead (the table has 256 lines of 64 bytes).
constexpr int kPrefetchTableElements = 512;
/// The same for whole-level decodes (DecodeRow, DecodeRange, IndexRow), whose bands take more
/// of the cache: measured best at 10.
constexpr int kRowPeekBits = 10;
constexpr std::uint32_t kRowPeekMask = (1u << kRowPeekBits) - 1;
/// A table entry: bits 0-4 the bits the code takes, bit 7 set for a value (not a zero-tree
/// marker), bits 8-31 the value. When the peek does not hold the whole code but its leading zeros and their 1 bit,
/// bits 0-4 are 0, bit 6 is set, bits 8-12 give the bits up to that 1 (a marker bit included),
/// bits 13-17 the count of low bits after it, and bit 18 whether 2^low is added.
constexpr std::uint32_t kLengthMask = 0x1F;
constexpr std::uint32_t kPrefixEntry = 0x40;
constexpr std::uint32_t kValueEntry = 0x80;

/// The entry of a value code with parameter k whose first available bits are x.
std::uint32_t ValueEntry(std::uint32_t x, int available, int k)
{
    x &= (1u << available) - 1;
    if (x == 0)
        return 0;
    const int zeros = std::countr_zero(x);
    const int low = zeros == 0 ? k : zeros + k - 1;
    // Without the whole code, the prefix when the low bits can be taken from the cursor.
    const std::uint32_t prefix = low > 31
                                     ? 0
                                     : kPrefixEntry | std::uint32_t(zeros + 1) << 8 |
                                           std::uint32_t(low) << 13 | (zeros > 0 ? 1u << 18 : 0u);
    int used = zeros + 1 + low;
    if (used > available)
        return prefix;
    std::uint32_t m = x >> (zeros + 1) & ((1u << low) - 1);
    if (zeros > 0)
        m += 1u << low;
    if (m == 0)
        return kValueEntry | std::uint32_t(used);
    if (used + 1 > available)
        return prefix;
    const bool negative = (x >> used & 1) != 0;
    ++used;
    const std::int32_t value = negative ? -std::int32_t(m) : std::int32_t(m);
    return std::uint32_t(value) << 8 | kValueEntry | std::uint32_t(used);
}

/// The code table of parameter k for a peek of peek bits, made on first use: the entries of the
/// value codes for every peek, then those of a detail whose coarse value is 0 (a zero-tree
/// marker bit first).
template <int peek>
const std::uint32_t* CodeTable(int k)
{
    static std::array<std::array<std::uint32_t, 2 << peek>, VectorCoder::kMaxParameter + 1>
        tables;
    static std::array<std::once_flag, VectorCoder::kMaxParameter + 1> made;
    std::array<std::uint32_t, 2 << peek>& table = tables[std::size_t(k)];
    std::call_once(made[std::size_t(k)], [&table, k] {
        for (std::uint32_t x = 0; x < 1u << peek; ++x)
        {
            table[x] = ValueEntry(x, peek, k);
            // After a 0 marker bit: one more bit, before the value or before its prefix.
            std::uint32_t afterMarker = ValueEntry(x >> 1, peek - 1, k);
            if ((afterMarker & kPrefixEntry) != 0)
                afterMarker += 1u << 8;
            else if (afterMarker != 0)
                afterMarker += 1;
            table[(1u << peek) | x] = (x & 1) != 0 ? 1 : afterMarker;
        }
    });
    return table.data();
}

/// The 16-bit entry (see kSpanZeroTree) of the code with parameter k whose first available
/// bits are x, after a 0 marker bit when marker.
std::uint16_t SpanEntry(std::uint32_t x, int available, int k, bool marker)
{
    x &= (1u << available) - 1;
    if (x == 0)
        return 0;
    const int zeros = std::countr_zero(x);
    const int low = zeros == 0 ? k : zeros + k - 1;
    if (low > 31)
        return 0;
    const int before = int(marker) + zeros + 1;
    const auto prefix =
        std::uint16_t(before << 6 | low << 10 | (zeros > 0 ? 1 << 15 : 0));
    const int used = zeros + 1 + low;
    if (used > available)
        return prefix;
    std::uint32_t m = x >> (zeros + 1) & ((1u << low) - 1);
    if (zeros > 0)
        m += 1u << low;
    if (m == 0)
        return std::uint16_t(int(marker) + used);
    if (used + 1 > available || m > 510)
        return prefix;
    const bool negative = (x >> used & 1) != 0;
    const std::int32_t value = negative ? -std::int32_t(m) : std::int32_t(m);
    return std::uint16_t(std::uint32_t(value) << 6 | std::uint32_t(int(marker) + used + 1));
}

/// The 16-bit code table of parameter k for the reads through the index, made on first use: the
/// entries of the value codes for every peek, then those of a detail whose coarse value is 0
/// (a zero-tree marker bit first).
const std::uint16_t* SpanCodeTable(int k)
{
    static std::array<std::array<std::uint16_t, 2 << kPeekBits>, VectorCoder::kMaxParameter + 1>
        tables;
    static std::array<std::once_flag, VectorCoder::kMaxParameter + 1> made;
    std::array<std::uint16_t, 2 << kPeekBits>& table = tables[std::size_t(k)];
    std::call_once(made[std::size_t(k)], [&table, k] {
        for (std::uint32_t x = 0; x < 1u << kPeekBits; ++x)
        {
            table[x] = SpanEntry(x, kPeekBits, k, false);
            table[(1u << kPeekBits) | x] = (x & 1) != 0
                                               ? std::uint16_t(kSpanZeroTree)
                                               : SpanEntry(x >> 1, kPeekBits - 1, k, true);
        }
    });
    return table.data();
}

/// Eight bytes, little-endian.
inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(&word, p, 8);
    }
    else
    {
        for (int i = 7; i >= 0; --i)
            word = word << 8 | p[i];
    }
    return word;
}
} // namespace

VectorCoder::Reader::Reader() = default;

bool VectorCoder::Reader::SetUp(int levelCount, int length)
{
    if (!VectorCoder::SetUp(levelCount, length) || !m_band.SetCount(m_length, 1))
        return false;
    FillZeros(m_band.GetElements(), m_length);
    m_band.FillMargins(0);
    // Unfilled: a list's pages are first touched as a row's details fill it.
    for (auto* list : {&m_active, &m_nextActive, &m_asideActive})
        list->resize(std::size_t(m_length) + 2);
    PlanIndex();
    return true;
}

int VectorCoder::Reader::CountIndexSlots(int levelCount, int length)
{
    Reader layout;
    if (!layout.SetUpLengths(levelCount, length))
        return 0;
    layout.PlanIndex();
    return layout.m_indexSlots;
}

void VectorCoder::Reader::PlanIndex()
{
    // A level of two values mirrors from a margin it has not written: its rows decode through
    // the whole band only.
    bool indexable = m_levelCount > 0;
    for (int level = 0; level < m_levelCount; ++level)
        if (m_highLengths[level] == m_lowLengths[level] && m_highLengths[level] < 2)
            indexable = false;
    // Checkpoints closer on the coarser levels and the coarse band, whose values are mostly
    // coded: a read starts nearer the pairs it needs there (measured: a 1:1 read of a wide run
    // takes about a tenth less than with 128 everywhere; with 32 on the levels above the second
    // and the coarse band, where the pairs read right of a region cost most, 1 % fewer
    // instructions than with 64). An entry takes at most 1/32 of the raw row (2 bytes a value)
    // with the row's state byte: the closest steps are widened, one level at a time, until it
    // fits.
    m_indexSteps.resize(std::size_t(m_levelCount));
    for (int level = 0; level < m_levelCount; ++level)
        m_indexSteps[std::size_t(level)] = level == 0 ? 128 : level == 1 ? 64 : 32;
    m_coarseIndexStep = 32;
    const int budget = (m_length - 16) / 64;
    m_indexBases.assign(std::size_t(m_levelCount), 0);
    m_indexSlots = 0;
    while (indexable)
    {
        int slot = 2 * ((m_finalLowLength - 1) / m_coarseIndexStep);
        for (int level = m_levelCount - 1; level >= 0; --level)
        {
            m_indexBases[std::size_t(level)] = slot;
            slot += IndexBlocks(level, m_highLengths[level]);
        }
        m_indexSlots = slot;
        m_indexLastSlots.resize(std::size_t(m_levelCount));
        for (int level = 0; level < m_levelCount; ++level)
            m_indexLastSlots[std::size_t(level)] =
                IndexBase(level) + IndexBlocks(level, m_highLengths[level]) - 1;
        const int closest = std::min(
            m_coarseIndexStep, *std::min_element(m_indexSteps.begin(), m_indexSteps.end()));
        if (slot <= budget || closest >= m_length)
            break;
        // One level at a time, the finest of those with the closest step first, the coarse band
        // last.
        const auto finest = std::find(m_indexSteps.begin(), m_indexSteps.end(), closest);
        if (finest != m_indexSteps.end())
            *finest *= 2;
        else
            m_coarseIndexStep *= 2;
    }
}

void VectorCoder::Reader::Fail(const char* reason) const
{
    std::int64_t start = m_offset;
    if (m_file != nullptr && m_offset < 0)
    {
        const std::int64_t position = m_file->Tell();
        if (position >= 0)
            start = position - (std::int64_t(m_rowSize) - m_remaining);
    }
    const std::string where = "the coded row at byte " + std::to_string(start) + " " + reason;
    throw NIOException(NStr("Damaged MS image file"),
                       m_file != nullptr ? m_file->GetPath().GetString() : NString(),
                       NStr(where.c_str()));
}

const std::uint8_t* VectorCoder::Reader::LoadPiece(std::size_t offset)
{
    CheckStop();
    if (m_remaining == 0)
        Fail("ends before its values");
    const std::uint32_t n = std::min<std::uint32_t>(m_pieceBytes, m_remaining);
    m_pieceBytes = kPieceBytes;
    m_bytes.resize(std::size_t(m_loaded) + n + kPadding);
    std::uint8_t* into = m_bytes.data() + m_loaded;
    if (!(m_offset < 0 ? m_file->ReadExact(into, int(n)) : ReadAt(m_offset + m_loaded, into, n)))
        Fail("cannot be read");
    m_remaining -= n;
    m_loaded += n;
    // The bytes after the last whole word are not part of the row: they read as 0, like the
    // padding.
    std::uint8_t* bytes = m_bytes.data();
    std::fill(bytes + std::min(m_loaded, m_rowBytes), bytes + m_loaded + kPadding, 0);
    // While more is to come, eight bytes must be loaded ahead of a cursor; at the end the
    // padding lets a cursor run a little past the row before it fails.
    m_limit = bytes + (m_remaining > 0 ? m_loaded - 8 : m_loaded + kPadding / 2);
    return bytes + offset;
}

bool VectorCoder::Reader::ReadAt(std::int64_t offset, std::uint8_t* into, std::uint32_t n)
{
    if (offset >= m_fileBytesStart && offset + std::int64_t(n) <= m_fileBytesEnd)
    {
        std::memcpy(into, m_fileBytes + (offset - m_fileBytesStart), n);
        return true;
    }
    return m_file->ReadExactAt(offset, into, int(n));
}

inline void VectorCoder::Reader::Refill(Cursor& cursor)
{
    if (cursor.next > m_limit) [[unlikely]]
        cursor.next = LoadPiece(std::size_t(cursor.next - m_bytes.data()));
    cursor.bits |= Load64(cursor.next) << cursor.count;
    cursor.next += (63 - cursor.count) >> 3;
    cursor.count |= 56;
}

void VectorCoder::Reader::CheckEnd(const Cursor& cursor) const
{
    const std::int64_t used = 8 * std::int64_t(cursor.next - m_bytes.data()) - cursor.count;
    if (used > 8 * std::int64_t(m_rowBytes))
        Fail("ends before its values");
}

inline bool VectorCoder::Reader::ReadCode(Cursor& cursor, bool marker, std::int32_t& value)
{
    Refill(cursor);
    const std::uint32_t entry =
        m_table[std::uint32_t(marker) << kRowPeekBits |
                (std::uint32_t(cursor.bits) & kRowPeekMask)];
    const int used = int(entry & kLengthMask);
    if (used != 0) [[likely]]
    {
        cursor.bits >>= used;
        cursor.count -= used;
        value = std::int32_t(entry) >> 8;
        return (entry & kValueEntry) == 0;
    }
    if ((entry & kPrefixEntry) != 0)
    {
        // The leading zeros are in the peek: the low bits and the sign (at most 44 bits in all)
        // follow in the cursor.
        const int prefix = int(entry >> 8 & 0x1F);
        const int low = int(entry >> 13 & 0x1F);
        cursor.bits >>= prefix;
        const std::uint32_t m = std::uint32_t(cursor.bits & ((std::uint64_t(1) << low) - 1)) +
                                ((entry >> 18 & 1) << low);
        cursor.bits >>= low;
        const int sign = m != 0 ? 1 : 0;
        const std::uint32_t negative = std::uint32_t(cursor.bits) & std::uint32_t(sign);
        cursor.bits >>= sign;
        cursor.count -= prefix + low + sign;
        // The sign without a branch: it is not foreseeable.
        value = std::int32_t((m ^ (0u - negative)) + negative);
        return false;
    }
    const Decoded decoded = DecodeLong(cursor, marker);
    cursor = decoded.cursor;
    value = decoded.value;
    return decoded.zeroTree;
}

VectorCoder::Reader::Decoded VectorCoder::Reader::DecodeLong(Cursor cursor, bool marker)
{
    // The cursor holds at least 56 bits.
    Decoded result;
    if (marker)
    {
        const bool one = (cursor.bits & 1) != 0;
        cursor.bits >>= 1;
        --cursor.count;
        if (one)
        {
            result.cursor = cursor;
            result.zeroTree = true;
            return result;
        }
    }
    int zeros = 0;
    while ((cursor.bits & ((std::uint64_t(1) << cursor.count) - 1)) == 0)
    {
        zeros += cursor.count;
        cursor.bits = 0;
        cursor.count = 0;
        if (zeros + m_k > 32)
            Fail("holds a code longer than 32 bits");
        Refill(cursor);
    }
    const int t = std::countr_zero(cursor.bits);
    zeros += t;
    cursor.bits >>= t;
    cursor.bits >>= 1;
    cursor.count -= t + 1;
    int low = m_k;
    std::uint32_t lead = 0;
    if (zeros > 0)
    {
        low = zeros + m_k - 1;
        if (low > 31)
            Fail("holds a code longer than 32 bits");
        lead = 1u << low;
    }
    // The low bits and the sign: at most 32.
    Refill(cursor);
    const std::uint32_t m = std::uint32_t(cursor.bits & ((std::uint64_t(1) << low) - 1)) + lead;
    cursor.bits >>= low;
    cursor.count -= low;
    if (m != 0)
    {
        const bool negative = (cursor.bits & 1) != 0;
        cursor.bits >>= 1;
        --cursor.count;
        result.value = negative ? std::int32_t(0u - m) : std::int32_t(m);
    }
    result.cursor = cursor;
    return result;
}

void VectorCoder::Reader::DecodeRow(NVector<std::int32_t>& out, int r, NFile& file,
                                    std::uint32_t byteSize, bool keepCoefficients)
{
    Decode(out, r, file, -1, byteSize, keepCoefficients, 0, INT_MAX);
}

void VectorCoder::Reader::DecodeRange(NVector<std::int32_t>& out, int r, NFile& file,
                                      std::int64_t offset, std::uint32_t byteSize, int first,
                                      int last)
{
    Decode(out, r, file, offset, byteSize, false, first, last);
}

void VectorCoder::Reader::IndexRow(NVector<std::int32_t>& out, NFile& file, std::int64_t offset,
                                   std::uint32_t byteSize, std::uint32_t* entry)
{
    assert(m_indexSlots > 0);
    Decode(out, 0, file, offset, byteSize, false, 0, INT_MAX, entry);
}

void VectorCoder::Reader::Decode(NVector<std::int32_t>& out, int r, NFile& file,
                                 std::int64_t offset, std::uint32_t byteSize,
                                 bool keepCoefficients, int first, int last,
                                 std::uint32_t* entry)
{
    m_file = &file;
    m_offset = offset;
    m_rowSize = byteSize;
    m_remaining = byteSize;
    m_rowBytes = byteSize & ~3u;
    m_loaded = 0;
    // A row read at resolution r needs its leading codes only: the coefficients of the levels
    // decoded are about 2^-r of the row's, and take more bits each than the finer ones. The
    // first piece is sized for them, with room to spare; the rest comes in whole pieces.
    m_pieceBytes = r <= 1 ? kPieceBytes
                          : std::uint32_t(std::clamp<std::uint64_t>(
                                3 * std::uint64_t(byteSize) >> std::min(r, 31), kMinFirstPiece,
                                kPieceBytes));
    if (m_rowBytes == 0)
        Fail("ends before its values");
    Cursor cursor;
    cursor.next = LoadPiece(0);
    Refill(cursor);
    m_k = int(cursor.bits & 0x1F);
    cursor.bits >>= 5;
    cursor.count -= 5;
    if (m_k > kMaxParameter)
        Fail("has a code parameter above 23");
    m_table = CodeTable<kRowPeekBits>(m_k);
    const int length = GetResolutionLength(r);
    if (!out.SetCount(length, 1))
        throw QMemoryException();
    std::int32_t* v = m_work.GetElements();
    std::int32_t* coefficient = m_coefficients.GetItems();
    std::int32_t sum = 0;
    for (int i = 0; i < m_finalLowLength; ++i)
    {
        if (entry != nullptr && i > 0 && i % m_coarseIndexStep == 0)
        {
            std::uint32_t* checkpoint = entry + 2 * (i / m_coarseIndexStep - 1);
            checkpoint[0] = BitPosition(cursor);
            checkpoint[1] = std::uint32_t(sum);
        }
        std::int32_t value = 0;
        (void)ReadCode(cursor, false, value);
        sum = WrapAdd(sum, value);
        v[i] = sum;
        coefficient[i] = sum;
    }
    if (r >= m_levelCount)
    {
        // Beyond the coded levels the coarse band is halved into out.
        CheckEnd(cursor);
        HalveBand(v, m_finalLowLength, r - m_levelCount);
        std::copy(v, v + length, out.GetElements());
        return;
    }
    // No zero tree above the coarsest level: every detail of it is read.
    const int top = m_highLengths[m_levelCount - 1];
    for (int i = 0; i < top; ++i)
        m_active[std::size_t(i)] = top - 1 - i;
    m_activeCount = top;
    std::int32_t* spare = m_band.GetElements();
    for (int level = m_levelCount - 1; level >= r; --level)
    {
        CheckStop();
        const int c = m_lowLengths[level];
        std::int32_t* target = level == r ? out.GetElements() : spare;
        const int h = m_highLengths[level];
        if (entry != nullptr)
        {
            std::uint32_t* blocks = entry + IndexBase(level);
            if (level == r)
                DecodeLastLevel<true>(cursor, v, c, h, target, 0, h - 1, blocks,
                                      GetIndexStep(level));
            else
                DecodeLevel<false, true>(cursor, v, c, h, target, coefficient + c, blocks,
                                         GetIndexStep(level));
        }
        else if (keepCoefficients)
            DecodeLevel<true, false>(cursor, v, c, h, target, coefficient + c, nullptr, 0);
        else if (level == r)
            DecodeLastLevel<false>(cursor, v, c, h, target, std::max(first, 0) >> 1,
                                   std::min(last >> 1, h - 1), nullptr, 0);
        else
            DecodeLevel<false, false>(cursor, v, c, h, target, coefficient + c, nullptr, 0);
        spare = v;
        v = target;
        m_active.swap(m_nextActive);
        m_activeCount = m_nextCount;
    }
    CheckEnd(cursor);
}

void VectorCoder::Reader::DecodeRangeIndexed(NVector<std::int32_t>& out, int r, NFile& file,
                                             std::int64_t offset, std::uint32_t byteSize,
                                             int first, int last, const std::uint32_t* entry)
{
    const int length = GetResolutionLength(r);
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    if (r >= m_levelCount || m_indexSlots == 0 || first > last ||
        std::int64_t(last - first + 1) * 4 > std::int64_t(length) * 3)
    {
        // The coarse band alone, or most codes of the levels read: as without the index, in
        // whole pieces.
        DecodeRange(out, r, file, offset, byteSize, first, last);
        return;
    }
    if (!out.SetCount(length, 1))
        throw QMemoryException();
    m_file = &file;
    m_offset = offset;
    m_rowSize = byteSize;
    m_rowBytes = byteSize & ~3u;
    // Nothing is loaded piece by piece: a cursor that leaves the bytes read fails.
    m_remaining = 0;

    // The pairs each level decodes, finest first: those under the elements needed, from the
    // checkpoint at or right of the last; the level above must give their coarse values with
    // one of margin on each side.
    struct Span
    {
        int first = 0; // pair, or coarse value
        int need = 0;  // the last pair whose values are needed
        int last = 0;
        std::uint32_t start = 0; // bits
        std::uint32_t end = 0;
    };
    std::array<Span, 33> spans;
    const std::uint32_t rowBits = 8 * m_rowBytes;
    int f = first;
    int t = last;
    for (int level = r; level < m_levelCount; ++level)
    {
        const int c = m_lowLengths[level];
        const int h = m_highLengths[level];
        const int b = std::min(t >> 1, h - 1);
        const int a = std::min(f >> 1, b);
        // Steps are powers of two: shifts, not divisions.
        const int shift = std::countr_zero(unsigned(GetIndexStep(level)));
        const int k = std::min(h - 1, (((b >> shift) + 1) << shift) - 1);
        const std::uint32_t* blocks = entry + IndexBase(level);
        Span& span = spans[std::size_t(level)];
        span.first = a;
        span.need = b;
        span.last = k;
        span.start = blocks[k >> shift];
        const int below = a >> shift;
        span.end = below > 0 ? blocks[below - 1]
                   : level > 0 ? entry[m_indexLastSlots[std::size_t(level) - 1]]
                               : rowBits;
        // The pairs right of b are decoded only to reach b: they need their coarse values
        // (which set their codes' form) but not the one right of them, which only the top
        // pair's prediction reads.
        f = std::max(0, a - 1);
        t = k == b ? std::min(c - 1, k + 1) : k;
    }
    Span& coarse = spans[std::size_t(m_levelCount)];
    const int coarseShift = std::countr_zero(unsigned(m_coarseIndexStep));
    const int checkpoint = f >> coarseShift;
    coarse.first = f;
    coarse.last = t;
    coarse.start = checkpoint > 0 ? entry[2 * (checkpoint - 1)] : 5;
    const int after = (t >> coarseShift) + 1;
    coarse.end = after * m_coarseIndexStep < m_finalLowLength
                     ? entry[2 * (after - 1)]
                     : entry[m_indexLastSlots[std::size_t(m_levelCount) - 1]];

    // The bytes of the spans, coarsest first as in the row (from its first byte, which holds
    // k); spans close together are read at once. A cursor loads 8 bytes ahead of where it may
    // stop, so each span takes 17 bytes more, and the row's end is followed by zeros.
    if (m_bytes.size() < std::size_t(m_rowBytes) + kPadding)
        m_bytes.resize(std::size_t(m_rowBytes) + kPadding);
    std::array<std::uint32_t, 33> loadEnds;
    std::array<std::pair<std::uint32_t, std::uint32_t>, 33> reads;
    int readCount = 0;
    constexpr std::uint32_t kSlack = 17;
    // Measured: a read costs more than copying the bytes between spans up to this gap.
    constexpr std::uint32_t kJoin = 65536;
    std::uint32_t loadEnd = 0;
    for (int level = m_levelCount; level >= r; --level)
    {
        const Span& span = spans[std::size_t(level)];
        if (span.start > span.end || span.end > rowBits)
            Fail("does not match its index");
        const std::uint32_t from = level == m_levelCount ? 0 : span.start >> 3;
        const std::uint32_t to = std::min(m_rowBytes, (span.end >> 3) + kSlack);
        if (readCount > 0 && from <= reads[std::size_t(readCount) - 1].second + kJoin)
        {
            std::uint32_t& end = reads[std::size_t(readCount) - 1].second;
            end = std::max(end, to);
        }
        else
        {
            reads[std::size_t(readCount++)] = {from, to};
        }
        loadEnds[std::size_t(level)] = to;
        loadEnd = std::max(loadEnd, to);
    }
    // The codes are read where the file's bytes already lie when they hold every span and no
    // span reaches the row's end (whose following bytes read as zeros); else they are copied.
    const std::uint8_t* bytes = nullptr;
    if (loadEnd < m_rowBytes && m_fileBytes != nullptr && offset >= m_fileBytesStart &&
        offset + std::int64_t(loadEnd) <= m_fileBytesEnd)
    {
        bytes = m_fileBytes + (offset - m_fileBytesStart);
    }
    else
    {
        std::uint8_t* into = m_bytes.data();
        for (int i = 0; i < readCount; ++i)
        {
            const auto [from, to] = reads[std::size_t(i)];
            if (!ReadAt(offset + from, into + from, to - from))
                Fail("cannot be read");
        }
        std::fill(into + m_rowBytes, into + m_rowBytes + kPadding, 0);
        bytes = into;
    }
    m_spanBytes = bytes;
    m_k = bytes[0] & 0x1F;
    if (m_k > kMaxParameter)
        Fail("has a code parameter above 23");
    m_spanTable = SpanCodeTable(m_k);
    // The table is fetched into the first-level cache at once, while the coarse band is read,
    // rather than a line at a time on the chains of codes: a read's rows are undone between the
    // rows it decodes, which pushes the table out of that cache. Only for ranges whose codes
    // would meet most of its lines anyway.
    if (last - first + 1 >= kPrefetchTableElements)
    {
        const char* const table = reinterpret_cast<const char*>(m_spanTable);
        for (std::size_t line = 0; line < sizeof(std::uint16_t) << (kPeekBits + 1); line += 256)
        {
            __builtin_prefetch(table + line);
            __builtin_prefetch(table + line + 64);
            __builtin_prefetch(table + line + 128);
            __builtin_prefetch(table + line + 192);
        }
    }
    const auto setLimit = [&](int level) {
        const std::uint32_t to = loadEnds[std::size_t(level)];
        m_limit = to == m_rowBytes ? bytes + m_rowBytes + kPadding / 2 : bytes + to - 8;
    };

    std::int32_t* v = m_work.GetElements();
    {
        // Four codes to a load, as the levels' spans. A span of more than one block is read as
        // two chains of codes, the second from the checkpoint nearest its middle with that
        // checkpoint's running sum, so that the processor works on both at once.
        setLimit(m_levelCount);
        const std::uint64_t limit = std::uint64_t(m_limit - bytes);
        const std::uint16_t* const table = m_spanTable;
        const int from = checkpoint * m_coarseIndexStep;
        const int end = coarse.last + 1;
        const auto run = [&](std::uint64_t& at, std::int32_t& sum, int i, int to)
                             __attribute__((always_inline)) {
            std::int32_t coded = 0;
            while (i < to)
            {
                std::uint64_t bits = LoadAt(bytes, limit, at);
                for (const int stop = std::min(i + 4, to); i < stop; ++i)
                {
                    sum = WrapAdd(sum, ReadCodeAt(bytes, limit, table, at, bits, false, coded));
                    v[i] = sum;
                }
            }
        };
        std::uint64_t at = coarse.start;
        std::int32_t sum = checkpoint > 0 ? std::int32_t(entry[1 + 2 * (checkpoint - 1)]) : 0;
        const int inner = (coarse.last >> coarseShift) - checkpoint; // checkpoints inside
        if (inner > 0 && end - from >= 32)
        {
            const int block = checkpoint + (inner + 1) / 2;
            const int split = block << coarseShift;
            const std::uint32_t middle = entry[2 * (block - 1)];
            std::uint64_t second = middle;
            std::int32_t secondSum = std::int32_t(entry[1 + 2 * (block - 1)]);
            int i = from;
            int j = split;
            for (; i + 4 <= split && j + 4 <= end; i += 4, j += 4)
            {
                run(at, sum, i, i + 4);
                run(second, secondSum, j, j + 4);
            }
            run(at, sum, i, split);
            run(second, secondSum, j, end);
            if (at != middle)
                Fail("does not match its index");
        }
        else
        {
            run(at, sum, from, end);
        }
    }
    // No zero tree above the coarsest level: every pair of its span is read. The lists hold
    // parents, each standing for its two children (see DecodeSpan): here the coarse values
    // over the span's pairs.
    {
        const Span& top = spans[std::size_t(m_levelCount) - 1];
        int* active = m_active.data();
        const int lowest = top.first >> 1;
        int k = top.last >> 1;
#if defined(__SSE2__)
        // Four at a time, from the last down.
        __m128i four = _mm_setr_epi32(k, k - 1, k - 2, k - 3);
        for (; k - 3 >= lowest; k -= 4, active += 4)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(active), four);
            four = _mm_sub_epi32(four, _mm_set1_epi32(4));
        }
#endif
        for (; k >= lowest; --k)
            *active++ = k;
        m_activeCount = (top.last >> 1) - lowest + 1;
    }
    std::int32_t* spare = m_band.GetElements();
    for (int level = m_levelCount - 1; level >= r; --level)
    {
        const Span& span = spans[std::size_t(level)];
        std::int32_t* target = level == r ? out.GetElements() : spare;
        const std::uint32_t* blocks = entry + IndexBase(level);
        setLimit(level);
        if (level == r)
            DecodeSpan<true>(span.start, v, m_lowLengths[level], m_highLengths[level], target,
                             span.first, span.need, span.last, blocks, GetIndexStep(level));
        else
            DecodeSpan<false>(span.start, v, m_lowLengths[level], m_highLengths[level], target,
                              span.first, span.need, span.last, blocks, GetIndexStep(level));
        spare = v;
        v = target;
        m_active.swap(m_nextActive);
        m_activeCount = m_nextCount;
    }
}

inline std::uint64_t VectorCoder::Reader::LoadAt(const std::uint8_t* bytes, std::uint64_t limit,
                                                 std::uint64_t at) const
{
    if ((at >> 3) > limit) [[unlikely]]
        Fail("ends before its values");
    return Load64(bytes + (at >> 3)) >> (at & 7);
}

inline std::int32_t VectorCoder::Reader::ReadCodeAt(const std::uint8_t* bytes, std::uint64_t limit,
                                                    const std::uint16_t* table, std::uint64_t& at,
                                                    std::uint64_t& bits, bool marker,
                                                    std::int32_t& coded)
{
    // The half of the table after a marker bit, chosen without a branch: told that either is
    // as likely, the compiler no longer makes it a (mispredicted) branch in some callers.
    const std::uint16_t* const half =
        __builtin_expect_with_probability(marker, true, 0.5) ? table + (1u << kPeekBits) : table;
    const std::int64_t entry = std::int16_t(half[std::uint32_t(bits) & kPeekMask]);
    const std::uint64_t used = std::uint64_t(entry) & kSpanLengthMask;
    // -1 for a value, 0 for a zero-tree marker: the entries of values lie below the marker's.
    coded = std::int32_t((entry - kSpanZeroTree) >> 63);
    if (used != 0) [[likely]]
    {
        // Bits 4 and 5 of a table code's entry are 0: the shift takes the entry as it is (the
        // processor's shift reads only the low 6 bits), not waiting on the mask.
        bits >>= entry & 63;
        at += used;
        return std::int32_t(entry >> 6);
    }
    coded = -1;
    std::int32_t value = 0;
    const std::uint32_t fields = std::uint32_t(std::uint16_t(entry)) >> 6;
    if (fields != 0)
    {
        // The leading zeros are in the peek: the low bits and the sign (at most 44 bits in all)
        // follow.
        std::uint64_t code = LoadAt(bytes, limit, at);
        const int prefix = int(fields & 0xF);
        const int low = int(fields >> 4 & 0x1F);
        code >>= prefix;
        const std::uint32_t m =
            std::uint32_t(code & ((std::uint64_t(1) << low) - 1)) + ((fields >> 9) << low);
        code >>= low;
        const int sign = m != 0 ? 1 : 0;
        const std::uint32_t negative = std::uint32_t(code) & std::uint32_t(sign);
        at += std::uint64_t(prefix + low + sign);
        // The sign without a branch: it is not foreseeable.
        value = std::int32_t((m ^ (0u - negative)) + negative);
    }
    else
    {
        const Decoded decoded = ReadLongCodeAt(bytes, at, marker);
        at = decoded.at;
        value = decoded.value;
        coded = decoded.zeroTree ? 0 : -1;
    }
    bits = LoadAt(bytes, limit, at);
    return value;
}

template <bool finest>
void VectorCoder::Reader::DecodeSpan(std::uint32_t start, std::int32_t* v, int c, int h,
                                     std::int32_t* out, int first, int need, int last,
                                     const std::uint32_t* blocks, int step)
{
    // As DecodeLevel over pairs last .. first. The pairs not known zero are the children of the
    // parents in m_active (p for pairs 2p + 1 and 2p, codes in that order), made by the level
    // above over a span that holds these pairs; the children of the pairs decoded here go to
    // the next list as their parents, k for 2k + 1 and 2k. Siblings are read together: their
    // coarse values and neighbours take four loads, and their parent one entry of the list.
    ClearValues(out + 2 * first, out + 2 * need + 2);
    int* next = m_nextActive.data();
    if (last == h - 1)
    {
        if (c > h)
        {
            // Pair 2h of the next level, if it has one: the last value's only child (2h + 1 is
            // never a pair there).
            out[2 * h] = v[c - 1];
            *next++ = h;
        }
        else
        {
            v[h] = v[h - 2];
        }
    }
    if (first == 0)
        v[-1] = v[1];
    // The list runs from the last parent down: those right of the span, then the span's. The
    // level above made it from the pairs it decoded, which reach only a few beyond the span on
    // either side: those ends are found by stepping. A parent at either end may have one child
    // in the span only: that child is read alone.
    const int* stop = m_active.data() + m_activeCount;
    const int* active = m_active.data();
    while (active < stop && 2 * *active > last)
        ++active;
    while (stop > active && 2 * stop[-1] + 1 < first)
        --stop;
    const bool topAlone = active < stop && 2 * *active + 1 > last;
    const bool bottomAlone = stop > active && 2 * stop[-1] < first;
    // The parents of the pairs needed (2p <= need) from here.
    const int* const needed = FirstAtOrBelow(active, stop, need >> 1);
    // The codes are one chain, each starting where the last ended: a second chain from the
    // checkpoint nearest the middle of the pairs read runs beside the first, so that the
    // processor works on both at once. Its pairs' children go aside and after the first's.
    // Checkpoints are even pairs: no parent's children lie on both sides.
    const int* split = stop;
    int boundary = 0;
    if (stop - needed >= 32)
    {
        const int middle = 2 * needed[(stop - needed) / 2];
        const int shift = std::countr_zero(unsigned(step));
        boundary = ((middle + step / 2) >> shift) << shift;
        if (boundary > first && boundary <= need)
        {
            split = FirstAtOrBelow(needed, stop, boundary / 2 - 1);
            if (split - needed < 8 || stop - split < 8)
                split = stop;
        }
    }
    // Each chain is its bit position alone, the bits at it loaded afresh for every few codes:
    // the state stays in registers, and the codes of a chain wait on nothing but each other.
    const std::uint8_t* const bytes = m_spanBytes;
    const std::uint64_t limit = std::uint64_t(m_limit - bytes);
    const std::uint16_t* const table = m_spanTable;
    const auto load = [&](std::uint64_t at)
                          __attribute__((always_inline)) { return LoadAt(bytes, limit, at); };
    // One code, of pair k, at bit position at, bits holding at least its bits (the next 57 after
    // a load; a code of the table takes at most kPeekBits of them). left, s and right: the
    // coarse values at k - 1, k and k + 1.
    const auto decodeOne = [&](std::uint64_t& at, std::uint64_t& bits, int*& children, int k,
                               std::int32_t* pair, std::int32_t left, std::int32_t s,
                               std::int32_t right) __attribute__((always_inline)) {
        std::int32_t coded = 0;
        const std::int32_t value = ReadCodeAt(bytes, limit, table, at, bits, s == 0, coded);
        const std::int32_t d = WrapAdd(value, WrapSub(right, left) >> 2) & coded;
        const std::int32_t even = WrapSub(s, d >> 1);
        pair[0] = even;
        pair[1] = WrapAdd(even, d);
        if constexpr (!finest)
        {
            *children = k;
            children += coded & 1;
        }
    };
    const auto decode = [&](std::uint64_t& at, std::uint64_t& bits, int*& children, int k)
                            __attribute__((always_inline)) {
        decodeOne(at, bits, children, k, out + 2 * std::ptrdiff_t(k), v[k - 1], v[k], v[k + 1]);
    };
    // The two children of parent p.
    const auto decodeBoth = [&](std::uint64_t& at, std::uint64_t& bits, int*& children, int p)
                                __attribute__((always_inline)) {
        const std::ptrdiff_t at2 = 2 * std::ptrdiff_t(p);
        const std::int32_t* w = v + at2;
        std::int32_t* pairs = out + 2 * at2;
        const std::int32_t s0 = w[0];
        const std::int32_t s1 = w[1];
        decodeOne(at, bits, children, 2 * p + 1, pairs + 2, s0, s1, w[2]);
        // Read after the first child's code: fewer values wait in registers.
        decodeOne(at, bits, children, 2 * p, pairs, w[-1], s0, s1);
    };
    static_assert(4 * kPeekBits <= 57);
    const auto run = [&](std::uint64_t& at, int*& children, const int* from, const int* to)
                         __attribute__((always_inline)) {
        for (; to - from >= 2; from += 2)
        {
            std::uint64_t bits = load(at);
            decodeBoth(at, bits, children, from[0]);
            decodeBoth(at, bits, children, from[1]);
        }
        if (from < to)
        {
            std::uint64_t bits = load(at);
            decodeBoth(at, bits, children, *from);
        }
    };
    // The codes right of the pairs needed: their lengths alone.
    const auto pass = [&](std::uint64_t& at, std::uint64_t& bits, int k)
                          __attribute__((always_inline)) {
        std::int32_t coded = 0;
        (void)ReadCodeAt(bytes, limit, table, at, bits, v[k] == 0, coded);
    };
    std::uint64_t at = start;
    if (topAlone)
    {
        const int k = 2 * *active;
        std::uint64_t bits = load(at);
        if (active < needed)
            pass(at, bits, k);
        else
            decode(at, bits, next, k);
        ++active;
    }
    for (; needed - active >= 2; active += 2)
    {
        std::uint64_t bits = load(at);
        pass(at, bits, 2 * active[0] + 1);
        pass(at, bits, 2 * active[0]);
        pass(at, bits, 2 * active[1] + 1);
        pass(at, bits, 2 * active[1]);
    }
    // The last few codes read past are decoded with those needed rather than one by one: their
    // values lie right of what the next level reads, and their children right of its span,
    // which it steps over.
    if (split == stop)
    {
        if (bottomAlone && active < stop)
        {
            run(at, next, active, stop - 1);
            std::uint64_t bits = load(at);
            decode(at, bits, next, 2 * stop[-1] + 1);
        }
        else
        {
            run(at, next, active, stop);
        }
    }
    else
    {
        // The second chain starts at the checkpoint of the block below the boundary.
        const std::uint32_t middle = blocks[(boundary >> std::countr_zero(unsigned(step))) - 1];
        if (middle < at || middle > 8 * m_rowBytes)
            Fail("does not match its index");
        std::uint64_t second = middle;
        int* aside = m_asideActive.data();
        const int* a = active;
        const int* b = split;
        const int* const end = bottomAlone ? stop - 1 : stop;
        // Four codes of one chain, then four of the other: code by code, the two chains' values
        // do not fit the registers (measured: 3 % more instructions, spilled, and no faster).
        for (std::ptrdiff_t n = std::min(split - a, end - b) / 2; n > 0; --n, a += 2, b += 2)
        {
            std::uint64_t bits = load(at);
            decodeBoth(at, bits, next, a[0]);
            decodeBoth(at, bits, next, a[1]);
            std::uint64_t secondBits = load(second);
            decodeBoth(second, secondBits, aside, b[0]);
            decodeBoth(second, secondBits, aside, b[1]);
        }
        run(at, next, a, split);
        run(second, aside, b, end);
        if (bottomAlone)
        {
            std::uint64_t bits = load(second);
            decode(second, bits, aside, 2 * stop[-1] + 1);
        }
        if (at != middle)
            Fail("does not match its index");
        if constexpr (!finest)
        {
            const std::size_t count = std::size_t(aside - m_asideActive.data());
            std::copy(m_asideActive.data(), aside, next);
            next += count;
        }
    }
    m_nextCount = int(next - m_nextActive.data());
}

VectorCoder::Reader::Decoded VectorCoder::Reader::ReadLongCodeAt(const std::uint8_t* bytes,
                                                                 std::uint64_t at, bool marker)
{
    Cursor cursor;
    cursor.next = bytes + (at >> 3);
    Refill(cursor);
    cursor.bits >>= at & 7;
    cursor.count -= int(at & 7);
    Decoded decoded = ReadLongCode(cursor, marker);
    decoded.at = std::uint64_t(8 * (decoded.cursor.next - bytes) - decoded.cursor.count);
    return decoded;
}

VectorCoder::Reader::Decoded VectorCoder::Reader::ReadLongCode(Cursor cursor, bool marker)
{
    Refill(cursor);
    Decoded result = DecodeLong(cursor, marker);
    // The codes after it count on a full cursor.
    Refill(result.cursor);
    return result;
}

int VectorCoder::Reader::StartLevel(std::int32_t* v, int c, int h, std::int32_t* out,
                                    const int*& active) const
{
    if (c > h)
        out[2 * h] = v[c - 1];
    else
        v[h] = v[h - 2];
    v[-1] = v[1];
    active = m_active.data();
    int count = m_activeCount;
    // The unpaired last value of the level above has no detail at this level's pair count.
    while (count > 0 && active[0] >= h)
    {
        ++active;
        --count;
    }
    return count;
}

template <bool record>
void VectorCoder::Reader::DecodeLastLevel(Cursor& position, std::int32_t* v, int c, int h,
                                          std::int32_t* out, int first, int last,
                                          std::uint32_t* blocks, int step)
{
    if (first <= last)
        ClearValues(out + 2 * first, out + 2 * last + 2);
    const int* active = nullptr;
    const int activeCount = StartLevel(v, c, h, out, active);
    Cursor cursor = position;
    int i = 0;
    if constexpr (record)
    {
        // The whole level: every block start is passed on the way.
        int block = (h + step - 1) / step - 1;
        blocks[block] = BitPosition(cursor);
        int boundary = block * step - 1;
        --block;
        for (; i < activeCount; ++i)
        {
            const int k = active[i];
            while (k <= boundary)
            {
                blocks[block--] = BitPosition(cursor);
                boundary -= step;
            }
            const std::int32_t s = v[k];
            std::int32_t value = 0;
            const bool zeroTree = ReadCode(cursor, s == 0, value);
            const std::int32_t d =
                WrapAdd(value, WrapSub(v[k + 1], v[k - 1]) >> 2) & (zeroTree ? 0 : -1);
            const std::int32_t even = WrapSub(s, d >> 1);
            StorePair(out + 2 * k, even, WrapAdd(even, d));
        }
        while (block >= 0)
            blocks[block--] = BitPosition(cursor);
        position = cursor;
        return;
    }
    // The codes of the pairs right of the range are only read past.
    for (; i < activeCount && active[i] > last; ++i)
    {
        std::int32_t value = 0;
        (void)ReadCode(cursor, v[active[i]] == 0, value);
    }
    for (; i < activeCount && active[i] >= first; ++i)
    {
        const int k = active[i];
        const std::int32_t s = v[k];
        std::int32_t value = 0;
        const bool zeroTree = ReadCode(cursor, s == 0, value);
        const std::int32_t d =
            WrapAdd(value, WrapSub(v[k + 1], v[k - 1]) >> 2) & (zeroTree ? 0 : -1);
        const std::int32_t even = WrapSub(s, d >> 1);
        StorePair(out + 2 * k, even, WrapAdd(even, d));
    }
    position = cursor;
}

template <bool keep, bool record>
void VectorCoder::Reader::DecodeLevel(Cursor& position, std::int32_t* v, int c, int h,
                                      std::int32_t* out, std::int32_t* detail,
                                      std::uint32_t* blocks, int step)
{
    // The pairs whose detail is known zero (under a zero tree) are 0 and 0: only the others are
    // visited, in the order of their codes (last first). Without keep, out feeds only the next
    // level, which reads the values of the pairs it visits, their neighbours and the band's last
    // value: when few pairs are visited (a sparse row), those are set instead of the whole band.
    const int* active = nullptr;
    const int activeCount = StartLevel(v, c, h, out, active);
    const bool clearAll = keep || activeCount >= h / kSparseLevel;
    if (clearAll)
    {
        ClearValues(out, out + 2 * h);
        if constexpr (keep)
            ClearValues(detail, detail + h);
    }
    else if (h > 0)
    {
        out[2 * h - 2] = 0;
        out[2 * h - 1] = 0;
    }
    int stored = INT_MAX; // the pair stored last
    int* next = m_nextActive.data();
    int nextCount = 0;
    if (c > h)
        next[nextCount++] = 2 * h;
    Cursor cursor = position;
    int block = 0;
    int boundary = -1;
    if constexpr (record)
    {
        block = (h + step - 1) / step - 1;
        blocks[block] = BitPosition(cursor);
        boundary = block * step - 1;
        --block;
    }
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = active[i];
        if constexpr (record)
        {
            while (k <= boundary)
            {
                blocks[block--] = BitPosition(cursor);
                boundary -= step;
            }
        }
        const std::int32_t s = v[k];
        // A zero coarse value puts a zero-tree marker bit before the value.
        std::int32_t value = 0;
        const bool zeroTree = ReadCode(cursor, s == 0, value);
        // Under a zero-tree marker the pair is 0 and 0 (its coarse value is 0) and its children
        // are known zero; else both children are read at the next level.
        const std::int32_t coded = zeroTree ? 0 : -1;
        const std::int32_t d = WrapAdd(value, WrapSub(v[k + 1], v[k - 1]) >> 2) & coded;
        if constexpr (keep)
            detail[k] = d;
        else if (!clearAll)
        {
            // The value right of the pair, unless the pair there was stored; the one left of it,
            // which a pair visited later stores over.
            if (k + 1 < h && k + 1 != stored)
                out[2 * k + 2] = 0;
            if (k > 0)
                out[2 * k - 1] = 0;
            stored = k;
        }
        const std::int32_t even = WrapSub(s, d >> 1);
        StorePair(out + 2 * k, even, WrapAdd(even, d));
        next[nextCount] = 2 * k + 1;
        next[nextCount + 1] = 2 * k;
        nextCount += 2 & coded;
    }
    if constexpr (record)
    {
        while (block >= 0)
            blocks[block--] = BitPosition(cursor);
    }
    m_nextCount = nextCount;
    position = cursor;
}

void VectorCoder::Reader::RebuildRow(const Data& row, NVector<std::int32_t>& out, int r)
{
    assert(std::int64_t(row.coefficients.size()) == m_length);
    const int length = GetResolutionLength(r);
    if (!out.SetCount(length, 1))
        throw QMemoryException();
    const std::int32_t* coefficient = row.coefficients.data();
    if (r >= m_levelCount)
    {
        std::int32_t* v = m_work.GetElements();
        std::copy(coefficient, coefficient + m_finalLowLength, v);
        HalveBand(v, m_finalLowLength, r - m_levelCount);
        std::copy(v, v + length, out.GetElements());
        return;
    }
    std::int32_t* v = out.GetElements();
    std::copy(coefficient, coefficient + m_finalLowLength, v);
    for (int level = m_levelCount - 1; level >= r; --level)
    {
        const int c = m_lowLengths[level];
        InverseStep(v, c, coefficient + c, m_highLengths[level]);
    }
}

void VectorCoder::Reader::RebuildRange(const Data& row, NVector<std::int32_t>& out, int r,
                                       int first, int last)
{
    assert(std::int64_t(row.coefficients.size()) == m_length);
    const int length = GetResolutionLength(r);
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    if (r >= m_levelCount || first > last)
    {
        RebuildRow(row, out, r);
        return;
    }
    if (!out.SetCount(length, 1))
        throw QMemoryException();
    // In place, as the whole row: each level's values sit at their own positions, and a pair
    // writes at or right of its coarse value, which was read before.
    const std::int32_t* coefficient = row.coefficients.data();
    std::int32_t* v = out.GetElements();
    const int shift = m_levelCount - r;
    const int coarseFirst = first >> shift;
    const int coarseLast = last >> shift;
    std::copy(coefficient + coarseFirst, coefficient + coarseLast + 1, v + coarseFirst);
    for (int level = m_levelCount - 1; level >= r; --level)
    {
        const int c = m_lowLengths[level];
        const int h = m_highLengths[level];
        const std::int32_t* detail = coefficient + c;
        const int kFirst = first >> (level - r + 1);
        int kLast = last >> (level - r + 1);
        if (kLast >= h)
        {
            // The unpaired last value goes down unchanged.
            v[2 * h] = v[c - 1];
            kLast = h - 1;
        }
        for (int k = kLast; k >= kFirst; --k)
        {
            const std::int32_t even = WrapSub(v[k], detail[k] >> 1);
            v[2 * k] = even;
            v[2 * k + 1] = WrapAdd(even, detail[k]);
        }
    }
}

void VectorCoder::Reader::InverseStep(std::int32_t* v, int c, const std::int32_t* detail,
                                      int h) const
{
    if (c > h)
        v[2 * h] = v[c - 1];
    for (int k = h - 1; k >= 0; --k)
    {
        const std::int32_t even = WrapSub(v[k], detail[k] >> 1);
        v[2 * k] = even;
        v[2 * k + 1] = WrapAdd(even, detail[k]);
    }
}
