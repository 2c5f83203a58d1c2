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

void VectorCoder::Writer::Encode(std::span<const std::int32_t> row,
                                 NDynamicArray<std::uint32_t>& words)
{
    assert(std::int64_t(row.size()) == m_length);
    const int length = m_length;
    // A coefficient never takes more than 66 bits (a 32-bit magnitude with k = 0 and its flag).
    const std::int64_t capacity = 3 * std::int64_t(length) + 2;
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
    m_k = ChooseParameter();

    m_bits = 0;
    m_used = 0;
    m_out = words.GetItems();
    PutBits(std::uint32_t(m_k), 5);
    for (int i = 0; i < m_finalLowLength; ++i)
        PutValue(coefficient[i]);
    for (int level = m_levelCount - 1; level >= 0; --level)
    {
        const int first = m_lowLengths[level];
        for (int j = first + m_highLengths[level] - 1; j >= first; --j)
        {
            switch (state[j])
            {
            case kKnownZero:
                break;
            case kZeroTreeRoot:
                PutBits(1, 1);
                break;
            case kFlagged:
                PutBits(0, 1);
                PutValue(coefficient[j]);
                break;
            default:
                PutValue(coefficient[j]);
                break;
            }
        }
    }
    if (m_used > 0)
        *m_out++ = std::uint32_t(m_bits);
    words.SetCount(int(m_out - words.GetItems()));
    m_out = nullptr;
}

void VectorCoder::Writer::ForwardStep(int n, std::int32_t* detail)
{
    std::int32_t* v = m_work.GetElements();
    std::uint8_t* state = m_states.GetItems();
    const int h = n >> 1;
    const int c = n - h;
    for (int k = 0; k < h; ++k)
    {
        const std::int32_t a = v[2 * k];
        const std::int32_t b = v[2 * k + 1];
        const bool zero =
            (a | b) == 0 && state[2 * k] == kZeroTreeRoot && state[2 * k + 1] == kZeroTreeRoot;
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
        std::uint8_t s = state[k];
        if (s == kCoded && v[k] == 0)
            s = kFlagged;
        state[c + k] = s;
        detail[k] = WrapSub(detail[k], WrapSub(v[k + 1], v[k - 1]) >> 2);
    }
}

int VectorCoder::Writer::ChooseParameter() const
{
    std::array<std::int64_t, 33> count{};
    const std::uint8_t* state = m_states.GetItems();
    const std::int32_t* coefficient = m_coefficients.GetItems();
    for (int i = 0; i < m_length; ++i)
    {
        if (state[i] & 0x80) // coded or flagged
            ++count[std::bit_width(Magnitude(coefficient[i]))];
    }
    int best = 0;
    std::int64_t bestCost = -1;
    for (int k = 0; k <= kMaxParameter; ++k)
    {
        std::int64_t cost = 0;
        for (int b = 0; b <= 32; ++b)
            cost += count[b] * CodeLength(b, k);
        if (bestCost < 0 || cost < bestCost)
        {
            best = k;
            bestCost = cost;
        }
    }
    return best;
}

void VectorCoder::Writer::PutBits(std::uint32_t bits, int count)
{
    m_bits |= std::uint64_t(bits) << m_used;
    m_used += count;
    if (m_used >= 32)
    {
        *m_out++ = std::uint32_t(m_bits);
        m_bits >>= 32;
        m_used -= 32;
    }
}

void VectorCoder::Writer::PutValue(std::int32_t value)
{
    const std::uint32_t m = Magnitude(value);
    const int b = std::bit_width(m);
    const std::uint32_t sign = value < 0 ? 1u : 0u;
    if (b > m_k)
    {
        // b - k zeros and a 1, then the b - 1 low bits and the sign.
        const int zeros = b - m_k;
        if (zeros >= 32)
        {
            PutBits(0, zeros);
            PutBits(1, 1);
        }
        else
        {
            PutBits(1u << zeros, zeros + 1);
        }
        const std::uint32_t low = m & ((1u << (b - 1)) - 1);
        if (b == 32)
        {
            PutBits(low, 31);
            PutBits(sign, 1);
        }
        else
        {
            PutBits(low | sign << (b - 1), b);
        }
        return;
    }
    // A 1, then k bits, then the sign unless the value is 0.
    const std::uint32_t code = 1u | m << 1;
    if (m == 0)
        PutBits(code, m_k + 1);
    else
        PutBits(code | sign << (m_k + 1), m_k + 2);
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
