#include "msrun/VectorCoder.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NStr.h"
#include "msrun/WrappingInt.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cstring>
#include <string>

namespace
{
/// |v| as an unsigned count, so that the most negative value has a magnitude too.
std::uint32_t Magnitude(std::int32_t v)
{
    return v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v);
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
/// The bits of a coded row, filled from bit 0 of each word upward; kept in locals while a row is
/// coded so that they stay in registers.
struct BitSink
{
    std::uint64_t bits = 0; // pending bits, the next free one at used (below 32)
    int used = 0;
    std::uint32_t* out = nullptr; // next word of the array being filled

    /// count is at most 32 and bits holds no bit at or above it. Without a branch: the pending
    /// bits are stored each time, and the next word is taken once the first is full. The word
    /// behind the current one is written too, so the array needs one word to spare.
    void Put(std::uint32_t code, int count)
    {
        bits |= std::uint64_t(code) << used;
        used += count;
        out[0] = std::uint32_t(bits);
        out[1] = std::uint32_t(bits >> 32);
        const int full = used >> 5;
        out += full;
        bits >>= 32 * full;
        used -= 32 * full;
    }

    /// A value whose code takes more than 32 bits: b - k zeros and a 1, then the b - 1 low bits
    /// of the magnitude m and the sign.
    [[gnu::noinline]] void PutLong(std::uint32_t m, int b, std::uint32_t sign, int k)
    {
        const int zeros = b - k;
        if (zeros >= 32)
        {
            Put(0, zeros);
            Put(1, 1);
        }
        else
        {
            Put(1u << zeros, zeros + 1);
        }
        const std::uint32_t low = m & ((1u << (b - 1)) - 1);
        if (b == 32)
        {
            Put(low, 31);
            Put(sign, 1);
        }
        else
        {
            Put(low | sign << (b - 1), b);
        }
    }

    /// The code of value with parameter k into code and count: for a bit length b above k,
    /// b - k zeros, a 1, the b - 1 low bits and the sign; else a 1, the k low bits and the sign
    /// unless the value is 0. Chosen without a branch: which form a value takes is not
    /// foreseeable.
    static void Code(std::int32_t value, int k, std::uint64_t& code, int& count)
    {
        const std::uint32_t m = Magnitude(value);
        const int b = std::bit_width(m);
        const std::uint32_t sign = std::uint32_t(value) >> 31;
        const int zeros = std::max(b - k, 1);
        const std::uint64_t low = m & ((std::uint64_t(1) << (b > 0 ? b - 1 : 0)) - 1);
        const std::uint64_t longCode =
            std::uint64_t(1) << zeros | (low | std::uint64_t(sign) << ((b - 1) & 31)) << (zeros + 1);
        const std::uint64_t shortCode = 1u | std::uint64_t(m) << 1 | std::uint64_t(sign) << (k + 1);
        const bool isLong = b > k;
        code = isLong ? longCode : shortCode;
        count = isLong ? zeros + 1 + b : k + 1 + (m != 0 ? 1 : 0);
    }

    void PutValue(std::int32_t value, int k)
    {
        std::uint64_t code = 0;
        int count = 0;
        Code(value, k, code, count);
        if (count <= 32) [[likely]]
            Put(std::uint32_t(code), count);
        else
            PutLong(Magnitude(value), std::bit_width(Magnitude(value)),
                    std::uint32_t(value) >> 31, k);
    }
};
} // namespace

void VectorCoder::Writer::Encode(std::span<const std::int32_t> row,
                                 NDynamicArray<std::uint32_t>& words)
{
    assert(std::int64_t(row.size()) == m_length);
    const int length = m_length;
    // A coefficient never takes more than 66 bits (a 32-bit magnitude with k = 0 and its flag);
    // the bit sink needs one word to spare.
    const std::int64_t capacity = 3 * std::int64_t(length) + 3;
    if (capacity > INT_MAX || !words.SetCount(int(capacity), false))
        throw QMemoryException();

    std::int32_t* v = m_work.GetElements();
    std::uint8_t* state = m_states.GetItems();
    std::int32_t* coefficient = m_coefficients.GetItems();
    for (int i = 0; i < length; ++i)
    {
        v[i] = row[i];
        state[i] = row[i] != 0 ? kCoded : kZeroTreeRoot;
    }
    int n = length;
    for (int level = 0; level < m_levelCount; ++level)
    {
        ForwardStep(n, coefficient + m_lowLengths[level]);
        n = m_lowLengths[level];
    }
    std::int32_t previous = 0;
    for (int i = 0; i < m_finalLowLength; ++i)
    {
        coefficient[i] = WrapSub(v[i], previous);
        previous = v[i];
        state[i] = kCoded;
    }
    // Zero trees reach down to the pixels: the children of a zero detail are known zero.
    for (int level = m_levelCount - 1; level >= 1; --level)
    {
        const std::uint8_t* parent = state + m_lowLengths[level];
        std::uint8_t* child = state + m_lowLengths[level - 1];
        const int childCount = m_highLengths[level - 1];
        for (int j = 0; j < m_highLengths[level]; ++j)
        {
            if (parent[j] == kZeroTreeRoot || parent[j] == kKnownZero)
            {
                child[2 * j] = kKnownZero;
                if (2 * j + 1 < childCount)
                    child[2 * j + 1] = kKnownZero;
            }
        }
    }
    const int k = ChooseParameter();

    BitSink sink;
    sink.out = words.GetItems();
    sink.Put(std::uint32_t(k), 5);
    for (int i = 0; i < m_finalLowLength; ++i)
        sink.PutValue(coefficient[i], k);
    for (int level = m_levelCount - 1; level >= 0; --level)
    {
        const int first = m_lowLengths[level];
        for (int j = first + m_highLengths[level] - 1; j >= first; --j)
        {
            // Known zero: nothing; zero tree root: a 1 bit; flagged: a 0 bit and the value;
            // coded: the value. Taken as one code, without a branch on the state.
            const std::uint8_t s = state[j];
            if (s == kKnownZero)
                continue;
            const int kind = (s & 1) | (s >> 6 & 2);
            const int flagBits = kind & 1;
            const std::uint32_t flag = kind == 1 ? 1u : 0u;
            std::uint64_t code = 0;
            int count = 0;
            BitSink::Code(coefficient[j], k, code, count);
            const std::uint64_t valueMask = (kind & 2) != 0 ? ~std::uint64_t(0) : 0;
            count = flagBits + (count & int(valueMask));
            code = flag | (code & valueMask) << flagBits;
            if (count <= 32) [[likely]]
                sink.Put(std::uint32_t(code), count);
            else
            {
                sink.Put(flag, flagBits);
                sink.PutValue(coefficient[j], k);
            }
        }
    }
    if (sink.used > 0)
        *sink.out++ = std::uint32_t(sink.bits);
    words.SetCount(int(sink.out - words.GetItems()));
}

void VectorCoder::Writer::ForwardStep(int n, std::int32_t* detail)
{
    std::int32_t* v = m_work.GetElements();
    std::uint8_t* state = m_states.GetItems();
    const int h = n >> 1;
    const int c = n - h;
    // The states are tested without a branch: which pairs are zero is not foreseeable.
    for (int k = 0; k < h; ++k)
    {
        const std::int32_t a = v[2 * k];
        const std::int32_t b = v[2 * k + 1];
        const bool zero = ((a | b) == 0) &
                          (state[2 * k] == kZeroTreeRoot) & (state[2 * k + 1] == kZeroTreeRoot);
        const std::int32_t d = WrapSub(b, a);
        v[k] = WrapAdd(a, d >> 1);
        detail[k] = d;
        state[k] = zero ? kZeroTreeRoot : kCoded;
    }
    if (n & 1)
    {
        const std::int32_t last = v[2 * h];
        const bool zero = last == 0 && state[2 * h] == kZeroTreeRoot;
        v[h] = last;
        state[h] = zero ? kZeroTreeRoot : kCoded;
    }
    else
    {
        v[h] = v[h - 2];
    }
    v[-1] = v[1];
    for (int k = 0; k < h; ++k)
    {
        const std::uint8_t s = state[k];
        state[c + k] = std::uint8_t(s | ((s == kCoded) & (v[k] == 0)));
        detail[k] = WrapSub(detail[k], WrapSub(v[k + 1], v[k - 1]) >> 2);
    }
}

int VectorCoder::Writer::ChooseParameter() const
{
    // Without a branch on the state: a coefficient that is not written counts as a 0, and those
    // are taken off again. Four sets of counters, so that neighbouring coefficients do not wait
    // on one counter.
    std::array<std::array<std::int64_t, 33>, 4> counts{};
    const std::uint8_t* state = m_states.GetItems();
    const std::int32_t* coefficient = m_coefficients.GetItems();
    std::int64_t written = 0;
    const auto bin = [&](int i) {
        const std::uint32_t mask = 0u - std::uint32_t(state[i] >> 7);
        written += state[i] >> 7;
        return std::size_t(std::bit_width(Magnitude(coefficient[i]) & mask));
    };
    int i = 0;
    for (; i + 4 <= m_length; i += 4)
    {
        ++counts[0][bin(i)];
        ++counts[1][bin(i + 1)];
        ++counts[2][bin(i + 2)];
        ++counts[3][bin(i + 3)];
    }
    for (; i < m_length; ++i)
        ++counts[0][bin(i)];
    std::array<std::int64_t, 33> count{};
    for (std::size_t b = 0; b <= 32; ++b)
        count[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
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

VectorCoder::Reader::Reader() = default;

void VectorCoder::Reader::Fail(const char* reason) const
{
    std::int64_t start = -1;
    if (m_file != nullptr)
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

bool VectorCoder::Reader::LoadPiece()
{
    if (m_remaining < 4)
        return false;
    const int n = int(std::min<std::uint32_t>(kBufferBytes, m_remaining));
    if (!m_file->ReadExact(m_buffer.data(), n))
        Fail("cannot be read");
    m_remaining -= std::uint32_t(n);
    m_bufferSize = n;
    return true;
}

inline bool VectorCoder::Reader::Fill(Cursor& cursor)
{
    if (cursor.end - cursor.next < 4)
    {
        if (!LoadPiece())
            return false;
        cursor.next = m_buffer.data();
        cursor.end = cursor.next + m_bufferSize;
    }
    const std::uint8_t* p = cursor.next;
    const std::uint32_t word = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                               std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    cursor.next += 4;
    cursor.bits |= std::uint64_t(word) << cursor.count;
    cursor.count += 32;
    return true;
}

std::uint32_t VectorCoder::Reader::GetBits(Cursor& cursor, int count)
{
    if (cursor.count < count && !Fill(cursor))
        Fail("ends before its values");
    const std::uint32_t value = std::uint32_t(cursor.bits & ((std::uint64_t(1) << count) - 1));
    cursor.bits >>= count;
    cursor.count -= count;
    return value;
}

inline bool VectorCoder::Reader::GetBit(Cursor& cursor)
{
    if (cursor.count == 0 && !Fill(cursor))
        Fail("ends before its values");
    const bool bit = (cursor.bits & 1) != 0;
    cursor.bits >>= 1;
    --cursor.count;
    return bit;
}

inline std::int32_t VectorCoder::Reader::FinishValue(Cursor& cursor, int zeros)
{
    int low = cursor.k;
    std::uint32_t lead = 0;
    if (zeros > 0)
    {
        low = zeros + cursor.k - 1;
        if (low > 31)
            Fail("holds a code longer than 32 bits");
        lead = 1u << low;
    }
    // The low bits and the sign bit: at most 32, which one more word always provides.
    if (cursor.count <= low)
        (void)Fill(cursor);
    if (cursor.count < low)
        Fail("ends before its values");
    const std::uint32_t m = std::uint32_t(cursor.bits & ((std::uint64_t(1) << low) - 1)) + lead;
    cursor.bits >>= low;
    cursor.count -= low;
    if (m == 0)
        return 0;
    if (GetBit(cursor))
        return std::int32_t(0u - m);
    return std::int32_t(m);
}

inline std::int32_t VectorCoder::Reader::GetValue(Cursor& cursor)
{
    if (cursor.count < 32)
        (void)Fill(cursor);
    if (cursor.bits == 0)
        return GetLongValue(cursor);
    const int t = std::countr_zero(cursor.bits);
    cursor.bits >>= t;
    cursor.bits >>= 1;
    cursor.count -= t + 1;
    return FinishValue(cursor, t);
}

std::int32_t VectorCoder::Reader::GetLongValue(Cursor& cursor)
{
    // Every bit held is zero: the run of zeros goes on in the next words.
    int zeros = cursor.count;
    cursor.bits = 0;
    cursor.count = 0;
    for (;;)
    {
        if (zeros + cursor.k > 32)
            Fail("holds a code longer than 32 bits");
        if (!Fill(cursor))
            Fail("ends before its values");
        if (cursor.bits != 0)
            break;
        zeros += cursor.count;
        cursor.bits = 0;
        cursor.count = 0;
    }
    const int t = std::countr_zero(cursor.bits);
    cursor.bits >>= t;
    cursor.bits >>= 1;
    cursor.count -= t + 1;
    return FinishValue(cursor, zeros + t);
}

void VectorCoder::Reader::DecodeRow(NVector<std::int32_t>& out, int r, NFile& file,
                                    std::uint32_t byteSize, bool keepCoefficients)
{
    m_file = &file;
    m_rowSize = byteSize;
    m_remaining = byteSize;
    m_bufferSize = 0;
    Cursor cursor;
    cursor.k = int(GetBits(cursor, 5));
    if (cursor.k > kMaxParameter)
        Fail("has a code parameter above 23");
    const int length = GetResolutionLength(r);
    if (!out.SetCount(length, 1))
        throw QMemoryException();
    // Beyond the coded levels the coarse band is decoded aside and halved into out.
    const bool beyond = r >= m_levelCount;
    std::int32_t* v = beyond ? m_work.GetElements() : out.GetElements();
    std::int32_t* coefficient = m_coefficients.GetItems();
    std::int32_t sum = 0;
    for (int i = 0; i < m_finalLowLength; ++i)
    {
        sum = WrapAdd(sum, GetValue(cursor));
        v[i] = sum;
        coefficient[i] = sum;
    }
    if (beyond)
    {
        HalveBand(v, m_finalLowLength, r - m_levelCount);
        std::copy(v, v + length, out.GetElements());
        return;
    }
    std::fill(m_states.GetItems(), m_states.GetItems() + m_finalLowLength, kCoded);
    for (int level = m_levelCount - 1; level >= r; --level)
    {
        const int c = m_lowLengths[level];
        if (keepCoefficients)
            DecodeLevel<true>(cursor, v, c, m_highLengths[level], coefficient + c);
        else
            DecodeLevel<false>(cursor, v, c, m_highLengths[level], coefficient + c);
    }
}

template <bool keep>
void VectorCoder::Reader::DecodeLevel(Cursor& position, std::int32_t* v, int c, int h,
                                      std::int32_t* detail)
{
    // A local copy: stores to the state bytes could otherwise alias the cursor.
    Cursor cursor = position;
    std::uint8_t* state = m_states.GetItems();
    if (c > h)
    {
        v[2 * h] = v[c - 1];
        state[2 * h] = kCoded;
    }
    else
    {
        v[h] = v[h - 2];
    }
    v[-1] = v[1];
    for (int k = h - 1; k >= 0; --k)
    {
        const std::int32_t s = v[k];
        if (state[k] == kKnownZero || (s == 0 && GetBit(cursor)))
        {
            if constexpr (keep)
                detail[k] = 0;
            StoreStates(state + 2 * k, kKnownZero);
            StorePair(v + 2 * k, s, 0);
            continue;
        }
        StoreStates(state + 2 * k, kCoded);
        const std::int32_t d = WrapAdd(GetValue(cursor), WrapSub(v[k + 1], v[k - 1]) >> 2);
        if constexpr (keep)
            detail[k] = d;
        const std::int32_t even = WrapSub(s, d >> 1);
        StorePair(v + 2 * k, even, WrapAdd(even, d));
    }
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
