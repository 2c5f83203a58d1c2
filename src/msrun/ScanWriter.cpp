/*
 * Codes blocks of non-negative values as pyramids of pair maxima and packs them into a bit stream.
 * EncodeBlock runs Transform, which builds the maxima upward with a predicted detail for each
 * pair, then PassStatesDown, which works out what the level above already tells, and then writes
 * the details from the coarsest level to the finest. These steps share the details, contexts and
 * states by position, so their order matters. EncodeSpectrum splits a spectrum into blocks and
 * puts their maxima and byte sizes in front of them.
 */
#include "msrun/ScanWriter.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>

namespace MSFile
{

namespace
{
constexpr std::uint8_t kZero = std::uint8_t(SpectrumState::Zero);
constexpr std::uint8_t kZeroPair = std::uint8_t(SpectrumState::ZeroPair);
constexpr std::uint8_t kNormal = std::uint8_t(SpectrumState::Normal);
constexpr std::uint8_t kSingleEven = std::uint8_t(SpectrumState::SingleEven);
constexpr std::uint8_t kSingleOdd = std::uint8_t(SpectrumState::SingleOdd);
constexpr std::uint8_t kSample = std::uint8_t(SpectrumState::Sample);
constexpr std::uint8_t kEscapeOddZero = std::uint8_t(SpectrumState::EscapeOddZero);
constexpr std::uint8_t kEscapeEvenZero = std::uint8_t(SpectrumState::EscapeEvenZero);
} // namespace

void SpectrumWriter::SetUp(int length)
{
    VectorMultiResolution::SetUp(length);
    Reserve(length, true);
    if (int(m_contexts.size()) < length)
        m_contexts.resize(std::size_t(length));
    if (int(m_evens.size()) < length / 2 + 1)
        m_evens.resize(std::size_t(length) / 2 + 1);
}

// Detail position 0 holds the block maximum, and a level with c coarse values keeps its h details
// at c .. c + h - 1. For length 5 that is 3 .. 4, then 2, then 1, so no two levels overlap.
void SpectrumWriter::Transform(const std::int32_t* values, int n)
{
    std::int32_t* v = Values();
    std::copy(values, values + n, v);
    std::fill(m_states.begin(), m_states.begin() + n, kSample);
    for (int level = 0; level < GetLevelCount(); ++level)
    {
        const int h = m_highLengths[level];
        const int c = m_lowLengths[level];
        const int m = c + h;
        // Pairs in increasing order: writes to k never reach a sample still to be read.
        for (int k = 0; k < h; ++k)
        {
            const std::int32_t a = v[2 * k];
            const std::int32_t b = v[2 * k + 1];
            // An escape marks a pair with one side 0 and a single sample on the other. kSample and
            // both escape states contain the kSingleEven bit, so the test accepts plain samples at
            // level 0 and carries the property upward from there.
            std::uint8_t state = kNormal;
            if (a == 0 && b == 0)
                state = kZeroPair;
            else if (b == 0 && Has(m_states[2 * k], kSingleEven))
                state = kEscapeOddZero;
            else if (a == 0 && Has(m_states[2 * k + 1], kSingleEven))
                state = kEscapeEvenZero;
            // v[k] overwrites the samples from the front, so the even one is kept for predicting
            // the pair before it.
            m_evens[k] = a;
            v[k] = std::max(a, b);
            m_coefficients[c + k] = b - a;
            m_contexts[c + k].state = state;
            m_states[k] = state;
        }
        if ((m & 1) != 0)
        {
            v[h] = v[2 * h];
            // Whatever lies below the unpaired value, it starts afresh as a sample; PassStatesDown
            // matches this by giving it kNormal on the way down.
            m_states[h] = kSample;
        }
        else
        {
            // Without an unpaired value, the last coarse value is repeated as the sample after the
            // last pair.
            v[h] = v[h - 1];
        }
        v[-1] = v[0];
        std::int32_t next = v[h];
        for (int k = h - 1; k >= 0; --k)
        {
            Context& context = m_contexts[c + k];
            const std::int32_t coarse = v[k];
            if (coarse == 0)
            {
                // A maximum of 0 settles both samples, so the pair codes nothing.
                context.bound = context.lo1 = context.hi1 = 0;
            }
            else
            {
                const Prediction p = Predict(coarse, v[k - 1], next);
                const std::int64_t e = m_coefficients[c + k] - p.t;
                m_coefficients[c + k] = e;
                context.lo1 = std::uint32_t(p.lo1);
                context.hi1 = std::uint32_t(p.hi1);
                // The detail b - a lies in -c .. c. With c = 10, d = 4 and x = 2, t is -4 and e
                // runs from -6 to 14, so hi1 = 7 bounds negative values and lo1 = 15 the others.
                // Both are one above the largest magnitude because the coded value 0 is kept for
                // escapes.
                context.bound = e < 0 ? context.hi1 : context.lo1;
            }
            next = m_evens[k];
        }
    }
    m_coefficients[0] = v[0];
    m_states[0] = kNormal;
    // The maximum has no coarser value to limit it; a bound other than 0 lets ChooseK count it
    // when the block codes it.
    m_contexts[0].bound = std::uint32_t(std::numeric_limits<std::int32_t>::max());
    m_contexts[0].state = kNormal;
}

void SpectrumWriter::PassStatesDown()
{
    // In place: parent j is read before its children 2j and 2j + 1 are written, and pairs are
    // taken from the last, so no parent still to be read is overwritten.
    for (int level = GetLevelCount() - 1; level >= 0; --level)
    {
        const int h = m_highLengths[level];
        const int c = m_lowLengths[level];
        if (((c + h) & 1) != 0)
            m_states[2 * h] = kNormal;
        for (int j = h - 1; j >= 0; --j)
        {
            Context& context = m_contexts[c + j];
            const std::uint8_t pair = context.state;
            const std::uint8_t parent = m_states[j];
            std::uint8_t even = kNormal;
            std::uint8_t odd = kNormal;
            // kZeroPair contains the kZero bit too, so both kinds of zero parent end here and the
            // pairs below them code nothing.
            if (Has(parent, kZero))
            {
                context.state = parent;
                even = odd = kZero;
            }
            else if (Has(parent, kSingleEven))
            {
                // The parent holds exactly one non-zero sample: one bit tells the side.
                if (pair == kEscapeEvenZero)
                {
                    context.state = kSingleOdd;
                    even = kZero;
                    odd = kSingleEven;
                }
                else
                {
                    context.state = kSingleEven;
                    even = kSingleEven;
                    odd = kZero;
                }
            }
            else if (pair == kZeroPair)
            {
                even = odd = kZero;
            }
            else if (pair == kEscapeEvenZero)
            {
                context.bound = context.lo1;
                even = kZeroPair;
                odd = kSingleEven;
            }
            else if (pair == kEscapeOddZero)
            {
                // The escape is written with the negative sign, whose bound e alone may not have
                // chosen: c = 1, d = 1 and x = 0 give t = -1 and, with b - a = -1, e = 0, for
                // which Transform took lo1. ChooseK must count the bound that EncodeBlock writes
                // with.
                context.bound = context.hi1;
                even = kSingleEven;
                odd = kZeroPair;
            }
            m_states[2 * j] = even;
            m_states[2 * j + 1] = odd;
        }
    }
}

// Finds a k for the details begin .. end - 1 by raising k and updating one running cost. Sign bits
// do not depend on k and are left out, as is the bit saved when a value is as long as its bound,
// so the cost is an estimate.
int SpectrumWriter::ChooseK(int begin, int end) const
{
    std::int64_t h[34] = {};
    std::int64_t g[34] = {};
    for (int p = begin; p < end; ++p)
    {
        const Context& context = m_contexts[p];
        // Singles take one bit and zeros none for any k. Only states with the kNormal bit, escapes
        // included, depend on it.
        if (context.bound == 0 || !Has(context.state, kNormal))
            continue;
        const bool escape = context.state == kEscapeOddZero || context.state == kEscapeEvenZero;
        const std::uint64_t magnitude =
            escape ? 0 : std::uint64_t(std::llabs(m_coefficients[p])) + 1;
        ++h[BitLength(magnitude)];
        ++g[BitLength(context.bound)];
    }
    std::int64_t cost = h[0] - g[0];
    for (int b = 1; b < 34; ++b)
        cost += 2 * b * h[b];
    std::int64_t best = cost;
    int bestK = 0;
    std::int64_t atMost = h[0]; // #(b <= s)
    std::int64_t atLeast = 0;   // #(b >= s)
    for (int b = 1; b < 34; ++b)
        atLeast += h[b];
    std::int64_t boundsAtMost = g[0]; // #(B <= s)
    for (int s = 1; s <= kMaxK; ++s)
    {
        atMost += h[s];
        boundsAtMost += g[s];
        // From k = s - 1 to s, a value shorter than s bits costs one bit more, a longer one a bit
        // less, and one of s bits the same. Where the bound has at most s bits, one bit is taken
        // off again, since the value is then written plainly in the bound's length.
        cost += atMost - atLeast - boundsAtMost;
        atLeast -= h[s];
        if (cost < best)
        {
            best = cost;
            bestK = s;
        }
    }
    return bestK;
}

std::int32_t SpectrumWriter::EncodeBlock(std::span<const std::int32_t> vector, int first, int last)
{
    assert(first >= 0 && first <= last && last < int(vector.size()));
    const int n = last - first + 1;
    const bool whole = n == int(vector.size());
    if (n != m_length)
        SetUp(n);
    Transform(vector.data() + first, n);
    PassStatesDown();

    // The coarse levels of at most kMaxSharedDetails details share the first k.
    int shared = 1;
    int level = GetLevelCount() - 1;
    // For n = 256 the levels with 1 to 64 details add up to shared = 128, and only level 0 with
    // its 128 details gets a k of its own.
    for (; level >= 0 && m_highLengths[level] <= kMaxSharedDetails; --level)
        shared += m_highLengths[level];
    int k = ChooseK(whole ? 0 : 1, shared);
    WriteBits(std::uint32_t(k), kKBits);
    if (whole)
        WriteValue(m_coefficients[0], k, true);

    for (level = GetLevelCount() - 1; level >= 0; --level)
    {
        const int h = m_highLengths[level];
        const int c = m_lowLengths[level];
        if (h > kMaxSharedDetails)
        {
            k = ChooseK(c, c + h);
            WriteBits(std::uint32_t(k), kKBits);
        }
        // A prediction needs the coarse values above and the even sample of the following pair.
        // Going from coarse to fine and from the last pair to the first gives a decoder both in
        // time.
        for (int j = h - 1; j >= 0; --j)
        {
            const Context& context = m_contexts[c + j];
            if (context.bound == 0)
                continue;
            switch (context.state)
            {
            case kEscapeOddZero:
                WriteBits(1, 1);
                WriteBounded(0, context.hi1, k);
                break;
            case kEscapeEvenZero:
                WriteBits(0, 1);
                WriteBounded(0, context.lo1, k);
                break;
            case kSingleEven:
                WriteBits(0, 1);
                break;
            case kSingleOdd:
                WriteBits(1, 1);
                break;
            case kNormal:
            {
                const std::int64_t e = m_coefficients[c + j];
                WriteBits(e < 0 ? 1 : 0, 1);
                // The + 1 keeps the value 0 free for the escapes, which use the same sign bit and
                // bound.
                WriteBounded(std::uint32_t(std::llabs(e) + 1), context.bound, k);
                break;
            }
            default: // zero: nothing
                break;
            }
        }
    }
    return std::int32_t(m_coefficients[0]);
}

void SpectrumWriter::WriteBits(std::uint32_t value, int count)
{
    if (count == 0)
        return;
    // At most 7 bits are pending here, so 32 more fit. The mask also drops the leading 1 of values
    // that WriteValue and WriteBounded pass with one bit less than their length.
    const std::uint64_t mask = (std::uint64_t(1) << count) - 1;
    m_pending |= (std::uint64_t(value) & mask) << m_pendingBits;
    m_pendingBits += count;
    while (m_pendingBits >= 8)
    {
        m_bytes.push_back(std::uint8_t(m_pending));
        m_pending >>= 8;
        m_pendingBits -= 8;
    }
}

void SpectrumWriter::WriteValue(std::int64_t value, int k, bool withSign)
{
    const std::uint64_t m = std::uint64_t(std::llabs(value));
    const int b = BitLength(m);
    // The zeros tell the length, so the top bit is not written: 5 with k = 1 is 3 bits long and
    // becomes two zeros, a 1 and its low two bits.
    if (b > k)
    {
        WriteBits(0, b - k);
        WriteBits(1, 1);
        WriteBits(std::uint32_t(m), b - 1);
    }
    else
    {
        WriteBits(1, 1);
        WriteBits(std::uint32_t(m), k);
    }
    if (withSign && value != 0)
        WriteBits(value < 0 ? 1 : 0, 1);
}

// value must not exceed bound. With bound 7 and k = 1, the value 5 is two zeros and its low two
// bits: no longer value is possible, so the 1 that would end the zeros is left out. With k = 3 or
// more it is three plain bits.
void SpectrumWriter::WriteBounded(std::uint32_t value, std::uint32_t bound, int k)
{
    const int boundBits = BitLength(bound);
    if (boundBits <= k)
    {
        WriteBits(value, boundBits);
        return;
    }
    const int valueBits = BitLength(value);
    if (valueBits > k)
    {
        WriteBits(0, valueBits - k);
        if (valueBits != boundBits)
            WriteBits(1, 1);
        WriteBits(value, valueBits - 1);
    }
    else
    {
        WriteBits(1, 1);
        WriteBits(value, k);
    }
}

void SpectrumWriter::AlignBlock()
{
    // 16 written bits become 3 bytes, as 17 do, so at least one padding bit follows a block.
    if (m_pendingBits == 0)
        m_bytes.push_back(0);
    else
        Finish();
}

void SpectrumWriter::Finish()
{
    // WriteBits leaves fewer than 8 bits pending, so one byte holds them.
    if (m_pendingBits > 0)
        m_bytes.push_back(std::uint8_t(m_pending));
    m_pending = 0;
    m_pendingBits = 0;
}

void SpectrumWriter::Clear()
{
    m_bytes.clear();
    m_pending = 0;
    m_pendingBits = 0;
}

std::uint64_t EncodeSpectrum(std::span<const std::int32_t> spectrum, int shift,
                             std::vector<std::uint8_t>& record)
{
    const std::int64_t n = std::int64_t(spectrum.size());
    const std::int64_t blockSize = std::int64_t(1) << shift;
    // Rounded up: 1000 bins at shift 8 give 4 blocks, the last one of 232 bins.
    const std::int64_t blockCount = (n + blockSize - 1) / blockSize;
    // The sizes stand before the blocks but are known only after coding them, hence two streams.
    SpectrumWriter head;
    SpectrumWriter blocks;
    std::vector<std::int32_t> maxima;
    std::vector<std::uint32_t> sizes;
    if (blockCount > 1)
    {
        maxima.resize(std::size_t(blockCount));
        sizes.resize(std::size_t(blockCount));
        for (std::int64_t i = 0; i < blockCount; ++i)
        {
            const std::size_t before = blocks.GetBytes().size();
            const std::int64_t first = i * blockSize;
            const std::int64_t last = std::min(first + blockSize, n) - 1;
            maxima[i] = blocks.EncodeBlock(spectrum, int(first), int(last));
            blocks.AlignBlock();
            sizes[i] = std::uint32_t(blocks.GetBytes().size() - before);
        }
        // The blocks leave out their maxima, which are coded here as a vector of their own. That
        // range is whole, so the largest maximum goes in too.
        head.EncodeBlock(maxima, 0, int(blockCount) - 1);
        std::int64_t bits = 0;
        for (std::uint32_t size : sizes)
            bits += BitLength(size);
        // The mean bit length of the sizes, rounded down, serves as their k.
        const int k = int(bits / blockCount);
        head.WriteBits(std::uint32_t(k), SpectrumWriter::kKBits);
        for (std::uint32_t size : sizes)
            head.WriteValue(size, k, false);
    }
    else
    {
        head.EncodeBlock(spectrum, 0, int(n) - 1);
    }
    // The padding makes the first block start on a byte, as the sizes count whole bytes.
    head.Finish();
    record.assign(head.GetBytes().begin(), head.GetBytes().end());
    record.insert(record.end(), blocks.GetBytes().begin(), blocks.GetBytes().end());
    return record.size();
}

} // namespace MSFile
