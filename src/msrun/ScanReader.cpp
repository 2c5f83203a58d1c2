/*
 * Decodes spectra from a compressed record, held in memory or read from a file through a buffer. A
 * record begins with a head: the whole spectrum if it fits one block, otherwise the maximum of
 * each block, followed by the block sizes and the blocks. DecodeSpectrumRange reads the head,
 * jumps to the blocks its range touches and gives each one its maximum. DecodeBlock starts from
 * that maximum and splits each value into a pair, level by level. SetSource comes first, and SetUp
 * must precede each DecodeBlock. Broken data end in an exception from Damaged.
 */
#include "msrun/ScanReader.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NString.h"

#include <algorithm>
#include <limits>
#include <string>

namespace MSFile
{

namespace
{
constexpr std::uint8_t kZero = std::uint8_t(SpectrumState::Zero);
constexpr std::uint8_t kZeroPair = std::uint8_t(SpectrumState::ZeroPair);
constexpr std::uint8_t kNormal = std::uint8_t(SpectrumState::Normal);
constexpr std::uint8_t kSingle = std::uint8_t(SpectrumState::SingleEven);
} // namespace

void SpectrumReader::SetSource(NFile& file, std::uint64_t start, std::uint64_t size, int index)
{
    m_file = &file;
    m_path = file.GetPath();
    m_fileStart = start;
    // -1 stands for an unknown file position and makes the first Refill seek. Apart from
    // m_fileStart and m_filePosition, offsets count from the start of the record.
    m_filePosition = -1;
    m_recordSize = m_limit = size;
    m_recordIndex = index;
    if (m_buffer.size() < std::size_t(kBufferSize))
        m_buffer.resize(kBufferSize);
    m_data = m_buffer.data();
    m_dataCount = 0;
    m_dataOffset = 0;
    m_index = 0;
    m_bits = 0;
    m_bitCount = 0;
}

void SpectrumReader::SetSource(std::span<const std::uint8_t> record)
{
    m_file = nullptr;
    m_path = NFilePath();
    m_recordIndex = -1;
    // The bytes are not copied, so the caller must keep the record alive while it is being read.
    m_data = record.data();
    m_dataCount = record.size();
    m_dataOffset = 0;
    m_index = 0;
    m_recordSize = m_limit = record.size();
    m_bits = 0;
    m_bitCount = 0;
}

// Does not return; the checks in this code rely on that and go on without handling the failure.
void SpectrumReader::Damaged(const char* reason) const
{
    std::string text =
        m_recordIndex >= 0 ? "spectrum " + std::to_string(m_recordIndex) + ": " : std::string();
    text += reason;
    throw NIOException(NStr("Damaged spectra file"), m_path.GetString(), NStr(text.c_str()));
}

void SpectrumReader::Refill()
{
    const std::uint64_t position = m_dataOffset + m_index;
    if (position >= m_limit)
        Damaged("the coded data run past the end of their record");
    if (m_index < m_dataCount)
        return; // only the limit was in question
    if (m_file == nullptr)
        Damaged("the coded data run past the end of their record");
    // Reads on to the end of the record rather than to m_limit, so that one buffer can serve
    // several small blocks.
    const std::uint64_t count = std::min<std::uint64_t>(kBufferSize, m_recordSize - position);
    const std::uint64_t at = m_fileStart + position;
    // Seeking is skipped when the last read ended exactly here, so nothing else may move the file
    // between reads.
    if (m_filePosition != std::int64_t(at) && !m_file->Seek(0, std::int64_t(at)))
        Damaged("a record cannot be reached");
    // Marked unknown before the read, so that a failed one cannot leave a wrong position behind.
    m_filePosition = -1;
    if (!m_file->ReadExact(m_buffer.data(), int(count)))
        Damaged("the file ends inside a record");
    m_filePosition = std::int64_t(at + count);
    m_data = m_buffer.data();
    m_dataOffset = position;
    m_dataCount = std::size_t(count);
    m_index = 0;
}

void SpectrumReader::SkipTo(std::uint64_t offset)
{
    m_bits = 0;
    m_bitCount = 0;
    if (offset > m_recordSize)
        Damaged("a block lies beyond the end of its record");
    // The end of the buffer counts as inside: the index then equals the count and the next read
    // refills from there. With a record in memory this branch takes every valid offset.
    if (offset >= m_dataOffset && offset <= m_dataOffset + m_dataCount)
    {
        m_index = std::size_t(offset - m_dataOffset);
        return;
    }
    // Beyond the buffer: the next byte is read from the file there.
    m_dataOffset = offset;
    m_dataCount = 0;
    m_index = 0;
}

void SpectrumReader::SetLimit(std::uint64_t end)
{
    m_limit = std::min(end, m_recordSize);
}

int SpectrumReader::ReadK(int maxK)
{
    const int k = int(ReadBits(kKBits));
    if (k > maxK)
        Damaged("a code parameter is out of range");
    return k;
}

std::int64_t SpectrumReader::ReadValue(int k, bool withSign, int maxBits)
{
    // b - k zero bits, a 1, then the b - 1 low bits; or a 1 and k bits.
    int zeros = 0;
    while (ReadBits(1) == 0)
    {
        // zeros + k is the number of bits of the value, so the long form stays below 2^maxBits and
        // a run of zeros cannot go on without end.
        if (++zeros + k > maxBits)
            Damaged("a value is too large");
    }
    std::int64_t m = 0;
    if (zeros == 0)
    {
        m = ReadBits(k);
    }
    else
    {
        const int low = zeros + k - 1;
        // With k = 2, the bits 001 101 give zeros = 2 and low = 3, hence 5 + 8 = 13. One zero
        // covers 4 to 7, and no zero covers 0 to 3.
        m = std::int64_t(ReadBits(low)) + (std::int64_t(1) << low);
    }
    // Zero carries no sign bit.
    if (withSign && m != 0 && ReadBits(1) != 0)
        m = -m;
    return m;
}

std::uint32_t SpectrumReader::ReadBounded(std::uint32_t bound, int k)
{
    const int boundBits = BitLength(bound);
    std::uint32_t value = 0;
    if (boundBits <= k)
    {
        value = ReadBits(boundBits);
    }
    else if (ReadBits(1) != 0)
    {
        value = ReadBits(k);
    }
    else
    {
        // Up to B - k zero bits, the last run ending without its 1.
        int zeros = 1;
        // With bound 20 (5 bits) and k = 2, three zeros are the most possible, so no 1 follows the
        // third. Then valueBits is 5, and the four bits 0100 give 4 + 16 = 20.
        while (zeros < boundBits - k && ReadBits(1) == 0)
            ++zeros;
        const int valueBits = zeros + k;
        value = ReadBits(valueBits - 1) | (std::uint32_t(1) << (valueBits - 1));
    }
    // The bit count alone does not keep to the bound: in that example 0101 would give 21.
    if (value > bound)
        Damaged("a coded detail exceeds its bound");
    return value;
}

// Undoes the levels from the coarsest down to level. A coarse value is the larger sample of its
// pair, and the coded detail is odd minus even.
void SpectrumReader::DecodeBlock(std::vector<std::int32_t>& out,
                                 std::optional<std::int32_t> maximum, int level)
{
    level = std::clamp(level, 0, GetLevelCount());
    const int length = GetBandLength(level);
    Reserve(length, false);
    int k = ReadK(kMaxK);
    std::int32_t top = 0;
    if (maximum)
    {
        top = *maximum;
    }
    else
    {
        const std::int64_t value = ReadValue(k, true, 31);
        if (value < 0)
            Damaged("a spectrum has a negative maximum");
        top = std::int32_t(value);
    }
    std::int32_t* v = Values();
    v[0] = top;
    m_states[0] = kNormal;
    for (int l = GetLevelCount() - 1; l >= level; --l)
    {
        const int h = m_highLengths[l];
        const int c = m_lowLengths[l];
        // Only levels with many pairs bring their own k; the short ones go on with the last one
        // read.
        if (h > kMaxSharedDetails)
            k = ReadK(kMaxK);
        if (((c + h) & 1) != 0)
        {
            // With an odd number of samples the last coarse value has no partner and moves to the
            // end unchanged.
            v[2 * h] = v[h];
            m_states[2 * h] = kNormal;
        }
        else
        {
            // Without such a value, the last one is repeated as the right neighbour of the last
            // pair; v[-1] does the same on the left, so Values() needs room before its start.
            v[h] = v[h - 1];
        }
        v[-1] = v[0];
        std::int32_t next = v[h];
        // Pairs from the last: pair j writes positions 2j and 2j + 1, which no pair still to be
        // undone reads.
        for (int j = h - 1; j >= 0; --j)
        {
            const std::int32_t coarse = v[j];
            const std::uint8_t state = m_states[j];
            std::int32_t even = 0;
            std::int32_t odd = 0;
            std::uint8_t evenState = kZero;
            std::uint8_t oddState = kZero;
            if (coarse == 0 || Has(state, kZero))
            {
                // both 0
            }
            else if (Has(state, kSingle))
            {
                // A single non-zero sample needs just one bit, for the side it is on. The other
                // side is 0, which costs no bits on finer levels.
                if (ReadBits(1) != 0)
                {
                    odd = coarse;
                    evenState = kZeroPair;
                    oddState = kSingle;
                }
                else
                {
                    even = coarse;
                    evenState = kSingle;
                    oddState = kZeroPair;
                }
            }
            else
            {
                const bool negative = ReadBits(1) != 0;
                // The left neighbour is still a coarse value, while next is the even sample
                // already decoded for the pair to the right. The prediction depends on this order.
                const Prediction p = Predict(coarse, v[j - 1], next);
                const std::int64_t bound = negative ? p.hi1 : p.lo1;
                const std::uint32_t value = ReadBounded(std::uint32_t(bound), k);
                if (value == 0)
                {
                    // Escape: one side is 0 and the other holds a single non-zero sample.
                    if (negative)
                    {
                        even = coarse;
                        evenState = kSingle;
                        oddState = kZeroPair;
                    }
                    else
                    {
                        odd = coarse;
                        evenState = kZeroPair;
                        oddState = kSingle;
                    }
                }
                else
                {
                    const std::int64_t magnitude = std::int64_t(value) - 1;
                    // With coarse 10 and p.t = 2, a coded 4 without the sign gives 3 + 2 = 5, so
                    // even is 5 and odd 10. A coded 5 with the sign gives -4 + 2 = -2, so even is
                    // 10 and odd 8.
                    const std::int64_t detail = (negative ? -magnitude : magnitude) + p.t;
                    // The bound keeps both samples within 0 .. coarse.
                    even = std::int32_t(detail >= 0 ? coarse - detail : coarse);
                    odd = std::int32_t(detail >= 0 ? coarse : coarse + detail);
                    evenState = oddState = kNormal;
                }
            }
            v[2 * j] = even;
            v[2 * j + 1] = odd;
            m_states[2 * j] = evenState;
            m_states[2 * j + 1] = oddState;
            next = even;
        }
    }
    out.assign(v, v + length);
}

// first and last are inclusive positions at the given level, not bins. Values outside the spectrum
// are cut off, and an empty range gives an empty out. binCount must be at least 1.
void DecodeSpectrumRange(SpectrumReader& reader, int shift, int binCount, int level,
                         std::int64_t first, std::int64_t last, std::vector<std::int32_t>& out)
{
    out.clear();
    const std::int64_t n = binCount;
    const std::int64_t blockSize = std::int64_t(1) << shift;
    const std::int64_t blockCount = (n + blockSize - 1) / blockSize;
    const std::int64_t headLength = blockCount > 1 ? blockCount : n;
    const int levelCount = BitLength(std::uint64_t(n - 1));
    const int a = std::clamp(level, 0, levelCount);
    // For several blocks this equals max(0, a - shift). With 1000 bins and shift 8 there are 4
    // blocks and 10 levels: level 9 gives head level 1, while level 3 gives 0 and needs the
    // blocks.
    const int headLevel = std::max(0, BitLength(std::uint64_t(headLength - 1)) - levelCount + a);

    std::vector<std::int32_t> head;
    reader.SetUp(int(headLength));
    reader.DecodeBlock(head, std::nullopt, headLevel);

    const std::int64_t length = ((n - 1) >> a) + 1;
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, length - 1);
    if (first > last)
        return;
    if (headLevel > 0 || blockCount == 1)
    {
        // The head at this level is the spectrum at level a.
        out.assign(head.begin() + first, head.begin() + last + 1);
        return;
    }

    // In that example at level 3, positions 40 to 70 start at bins 320 and 560, so blocks 1 and 2
    // are read.
    const std::int64_t firstBlock = std::min((first << a) / blockSize, blockCount - 1);
    const std::int64_t lastBlock = std::min((last << a) / blockSize, blockCount - 1);
    const int k = reader.ReadK(31);
    std::uint64_t skipped = 0;
    std::uint64_t total = 0;
    std::vector<std::uint32_t> sizes;
    sizes.reserve(std::size_t(lastBlock - firstBlock + 1));
    // All sizes are read, also those past lastBlock, because the blocks begin behind the table and
    // the total is checked against the record.
    for (std::int64_t i = 0; i < blockCount; ++i)
    {
        const std::int64_t size = reader.ReadValue(k, false, 32);
        if (size == 0)
            reader.Damaged("a block has no bytes");
        if (i < firstBlock)
            skipped += std::uint64_t(size);
        else if (i <= lastBlock)
            sizes.push_back(std::uint32_t(size));
        total += std::uint64_t(size);
    }
    const std::uint64_t headBytes = reader.GetBytePosition();
    if (total != reader.GetRecordSize() - headBytes)
        reader.Damaged("the block sizes do not match the record size");

    std::uint64_t offset = headBytes + skipped;
    std::vector<std::int32_t> block;
    for (std::int64_t i = firstBlock; i <= lastBlock; ++i)
    {
        const std::uint32_t size = sizes[std::size_t(i - firstBlock)];
        const std::int64_t blockLength = i == blockCount - 1 ? n - blockSize * i : blockSize;
        reader.SkipTo(offset);
        // Keeps a damaged block from reading into the bytes of the next one.
        reader.SetLimit(offset + size);
        reader.SetUp(int(blockLength));
        reader.DecodeBlock(block, head[std::size_t(i)], a);
        // Exact, because a is at most shift when this point is reached. Block 1 of the example
        // covers 32 to 63 and supplies 40 to 63; block 2 starts at 64 and supplies up to 70.
        const std::int64_t blockFirst = (i * blockSize) >> a;
        const std::int64_t from = std::max(first, blockFirst);
        const std::int64_t to = std::min<std::int64_t>(last, blockFirst + block.size() - 1);
        if (from <= to)
            out.insert(out.end(), block.begin() + (from - blockFirst),
                       block.begin() + (to - blockFirst) + 1);
        offset += size;
    }
    // Lifts the limit of the last block, so that the reader can again reach the whole record.
    reader.SetLimit(reader.GetRecordSize());
}

} // namespace MSFile
