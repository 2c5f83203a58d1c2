/*
 * Turns the texts collected for one mzXML scan into numbers and its base64 peak text into packed
 * 32 or 64 bit values. The constructor builds the element tree and keeps pointers to the nodes it
 * reads later. SetStringsToType must run first, since it sets the count, precision and compression
 * flags that Decode relies on. Decode handles plain peaks directly and sends compressed ones
 * through base64 and then Inflate, and both ways replace the announced count with what really came
 * out. The getters then read through m_values, which for a compressed scan points into m_inflated
 * and so holds only until the next compressed scan is decoded.
 */
#include "import/ScanElt.h"

#include "import/Error.h"
#include "import/MimeEncodedData.h"
#include "import/ParseWarning.h"
#include "import/ReduceImageManager.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>

namespace
{
constexpr const char* kTypes = "ScanElt::SetStringsToType";
constexpr const char* kDecode = "ScanElt::Decode";
/// zlib's best ratio is about 1032:1; an announced size beyond this cannot come out.
constexpr std::int64_t kMaxInflateRatio = 1032;
// Keeps the limit above zero for tiny inputs: 20 compressed bytes may reach 20 * 1032 + 1024 =
// 21664 bytes.
constexpr std::int64_t kInflateSlack = 1024;
} // namespace

/// uncompress() of zlib with a stream kept from one call to the next: uncompress makes and frees
/// its stream, about 40 KB, on every call.
class ScanElt::Inflater
{
public:
    Inflater() = default;
    // A z_stream owns memory inside zlib, so two copies would both end the same stream.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        // inflateEnd may only follow a successful inflateInit, which m_ready records.
        if (m_ready)
            (void)inflateEnd(&m_stream);
    }

    /// The answer of uncompress() of sourceLength bytes at source into out, at most capacity
    /// bytes, with their count in size; out grows piece by piece with what comes out, so that
    /// a size announced but never reached is never allocated.
    int Uncompress(std::vector<std::uint8_t>& out, std::size_t capacity, std::size_t& size,
                   const Bytef* source, uLong sourceLength)
    {
        // zlib counts room and input in uInt, so longer buffers are handed over in pieces of at
        // most this size.
        constexpr uInt kMax = uInt(-1);
        constexpr std::size_t kFirstPiece = std::size_t(64) << 10;
        size = 0;
        // The first call sets the stream up and later ones only reset it, which keeps its memory
        // and puts total_out, the source of size below, back to zero.
        const int reset = m_ready ? inflateReset(&m_stream) : Init();
        if (reset != Z_OK)
            return reset;
        Bytef spare[1];
        // Without room a spare byte tells whether the stream holds anything.
        const bool none = capacity == 0;
        std::size_t given = 0; // bytes of out, or of spare, handed to zlib
        uLong length = sourceLength;
        // zlib takes a non-const pointer here but does not write to its input.
        m_stream.next_in = const_cast<Bytef*>(source);
        m_stream.avail_in = 0;
        m_stream.next_out = spare;
        m_stream.avail_out = 0;
        int result = Z_OK;
        do
        {
            // The spare byte is offered once; after that given is 1 and a stream with more to say
            // stalls with Z_BUF_ERROR.
            if (m_stream.avail_out == 0 && none && given == 0)
            {
                m_stream.next_out = spare;
                m_stream.avail_out = 1;
                given = 1;
            }
            else if (m_stream.avail_out == 0 && !none && given < capacity)
            {
                // Room doubles from 64 KB up to capacity: for 100000 bytes the steps end at 65536
                // and then at 100000.
                const std::size_t grown =
                    std::min(capacity, std::max(given * 2, kFirstPiece));
                // out is never shrunk, so a buffer grown by an earlier scan is used again; its
                // size says nothing about this result, which is why the count goes to size.
                if (out.size() < grown)
                    out.resize(grown);
                const std::size_t piece = std::min<std::size_t>(grown - given, kMax);
                // Taken anew from out.data() for each piece, because the resize may have moved the
                // storage.
                m_stream.next_out = out.data() + given;
                m_stream.avail_out = uInt(piece);
                given += piece;
            }
            if (m_stream.avail_in == 0)
            {
                // Once all input is handed over this gives zero bytes, and inflate answers
                // Z_BUF_ERROR when it can make no more progress, which ends the loop.
                m_stream.avail_in = length > kMax ? kMax : uInt(length);
                length -= m_stream.avail_in;
            }
            result = inflate(&m_stream, Z_NO_FLUSH);
        } while (result == Z_OK);
        // Room left when zlib stopped: a stream cut short, not one too long.
        bool roomLeft = m_stream.avail_out != 0 || (!none && given < capacity);
        // With no room wanted size stays 0, and a stream that gave a byte and then stalled is
        // reported as bad data rather than as a full buffer.
        if (!none)
            size = std::size_t(m_stream.total_out);
        else if (m_stream.total_out != 0 && result == Z_BUF_ERROR)
            roomLeft = true;
        if (result == Z_STREAM_END)
            return Z_OK;
        // Z_NEED_DICT is a positive code and not an error to zlib, but no dictionary is at hand
        // here, so the stream cannot be read.
        if (result == Z_NEED_DICT)
            return Z_DATA_ERROR;
        // Z_BUF_ERROR is left to mean one thing to the caller: the data did not fit into capacity.
        if (result == Z_BUF_ERROR && roomLeft)
            return Z_DATA_ERROR;
        return result;
    }

private:
    int Init()
    {
        // inflateInit reads the allocator and input fields, and zeros there select zlib's own
        // allocator and no input yet.
        m_stream = z_stream{};
        const int result = inflateInit(&m_stream);
        // Stays false after a failure, so the next call tries the set-up again.
        m_ready = result == Z_OK;
        return result;
    }

    z_stream m_stream{};
    bool m_ready = false;
};

// Defined here because the unique_ptr member needs the complete Inflater to destroy it.
ScanElt::~ScanElt() = default;

// The pointers taken here are used for the whole life of the object, so nodes and attributes must
// keep their addresses once added.
ScanElt::ScanElt() : ElementNode("scan")
{
    m_numAttribute = &AddAttribute("num");
    m_msLevelAttribute = &AddAttribute("msLevel");
    m_peaksCountAttribute = &AddAttribute("peaksCount");
    m_retentionTimeAttribute = &AddAttribute("retentionTime");
    ElementNode& precursor = AddChild("precursorMz");
    m_precursorIntensityAttribute = &precursor.AddAttribute("precursorIntensity");
    m_precursorMzText = &precursor.GetData();
    ElementNode& peaks = AddChild("peaks");
    m_precisionAttribute = &peaks.AddAttribute("precision");
    m_compressionTypeAttribute = &peaks.AddAttribute("compressionType");
    m_contentTypeAttribute = &peaks.AddAttribute("contentType");
    m_compressedLenAttribute = &peaks.AddAttribute("compressedLen");
    m_pairOrderAttribute = &peaks.AddAttribute("pairOrder");
    m_peaksText = &peaks.GetData();
}

// Adds up number and unit pairs after the P: "PT1M30.5S" gives 60 + 30.5 = 90.5 and "P1DT2H" gives
// 86400 + 7200 = 93600. On false, seconds is left as it was.
bool ScanElt::ParseDuration(const std::string& text, double& seconds)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    // A sign before the P negates the whole duration; one inside negates its part.
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    if (p == end || *p != 'P')
        return false;
    ++p;
    bool inTime = false;
    bool any = false;
    double total = 0;
    // Units in the order they must come: D before T, then H, M, S.
    int lastUnit = 0;
    while (p < end)
    {
        // The T may come once and must be followed by something, so "P1DT" is refused.
        if (*p == 'T')
        {
            if (inTime)
                return false;
            inTime = true;
            ++p;
            if (p == end)
                return false;
            continue;
        }
        double value = 0;
        // The fixed format takes no exponent: "PT1E3S" stops at the E, which is no unit, and is
        // refused.
        const auto [stop, failure] = std::from_chars(p, end, value, std::chars_format::fixed);
        // Refuses a missing number, a number without a unit after it, and a minus inside a
        // duration that is already negative, as in "-PT-1S".
        if (failure != std::errc() || stop == p || stop == end || (*p == '-' && negative))
            return false;
        int unit = 0;
        double factor = 0;
        switch (*stop)
        {
        case 'D':
            unit = 1, factor = 86400;
            break;
        case 'H':
            unit = 2, factor = 3600;
            break;
        case 'M':
            unit = 3, factor = 60;
            break;
        case 'S':
            unit = 4, factor = 1;
            break;
        default:
            return false;
        }
        // Days only before the time part, hours, minutes and seconds only inside it.
        if ((unit == 1) == inTime || unit <= lastUnit)
            return false;
        lastUnit = unit;
        total += value * factor;
        any = true;
        p = stop + 1;
    }
    // A bare "P" names no part and is not a duration of zero.
    if (!any)
        return false;
    seconds = negative ? -total : total;
    return true;
}

void ScanElt::SetStringsToType()
{
    m_number = m_numAttribute->GetInt();
    m_msLevel = m_msLevelAttribute->GetInt();
    m_count = m_peaksCountAttribute->GetInt();
    m_precision = m_precisionAttribute->GetInt();
    if (m_count < 0)
        throw Error::Make(kTypes, "Negative peaksCount value %d", m_count);

    // The object serves one scan after another, so the flags of the scan before must not carry
    // over. They stay false when compressionType is absent or "none", and contentType is then not
    // looked at.
    m_compressed = false;
    m_ruler = false;
    if (m_compressionTypeAttribute->IsDefined())
    {
        const std::string& compression = m_compressionTypeAttribute->GetText();
        if (compression == "zlib")
        {
            m_compressed = true;
            if (m_compressedLenAttribute->IsDefined())
                m_compressedLength = m_compressedLenAttribute->GetInt();
            // contentType is asked first; pairOrder counts only when contentType has neither of
            // the two known values.
            if (m_contentTypeAttribute->IsDefined() &&
                m_contentTypeAttribute->GetText() == "m/z-int")
                m_ruler = false;
            else if (m_contentTypeAttribute->IsDefined() &&
                     m_contentTypeAttribute->GetText() == "m/z ruler")
                m_ruler = true;
            else if (m_pairOrderAttribute->IsDefined() &&
                     m_pairOrderAttribute->GetText() == "m/z-int")
                m_ruler = false;
            else
                throw Error::Make(kTypes, "'%s' tag has value '%s' which is not yet supported",
                                  "contentType",
                                  m_contentTypeAttribute->CheckValueDefined().c_str());
        }
        else if (compression != "none")
            throw Error::Make(kTypes,
                              "No data compression is allowed but compressionType is '%s'",
                              compression.c_str());
    }

    const std::string& time = m_retentionTimeAttribute->CheckValueDefined();
    if (!ParseDuration(time, m_retentionTime))
        throw Error::Make(kTypes, "Unable to extract time from string \"%s\" at position 2",
                          time.c_str());

    // An MS1 scan has no precursor, and the zeros keep that of an earlier MS2 scan from showing
    // through. MS2 reads both precursor values, and other levels are refused.
    if (m_msLevel == 1)
    {
        m_precursorMass = 0;
        m_precursorIntensity = 0;
    }
    else if (m_msLevel == 2)
    {
        m_precursorMass = m_precursorMzText->GetDouble();
        m_precursorIntensity = m_precursorIntensityAttribute->GetDouble();
    }
    else
        throw Error::Make(kTypes, "Unknown msLevel value %d", m_msLevel);

    // Decode, Inflate and the getters compute sizes and choose their load from m_precision, and
    // count on one of these two values.
    if (m_precision != 32 && m_precision != 64)
        throw Error(kTypes, "Only able to decode 32 bits or 64 bits, network data");
}

void ScanElt::Decode(ParseWarning& warning)
{
    // A scan of no peaks leaves m_values null with a count of 0, and its peak text is not looked
    // at.
    m_values = nullptr;
    if (m_count == 0)
        return;
    StringBuffer& text = m_peaksText->GetValueBuffer();
    (void)m_peaksText->CheckValueDefined();
    if (!m_compressed)
    {
        // Two values per peak: 100 peaks at 32 bits make 100 * 32 * 2 / 8 = 800 bytes, worked out
        // in 64 bits so that a large count cannot overflow. The decoder returns single values,
        // hence the halving to points.
        int values = 0;
        m_values = MimeEncodedData::Decode(text, std::int64_t(m_count) * m_precision * 2 / 8,
                                           m_precision, values, true, warning);
        m_count = values / 2;
    }
    else
    {
        m_compressedLength = std::int64_t(text.GetLength());
        // Base64 shrinks as it is decoded, so the bytes can replace the text in its own buffer,
        // where Inflate picks them up. The text is gone afterwards, so Decode can run only once on
        // it.
        const std::size_t bytes = MimeEncodedData::DecodeInPlace(
            text.GetBuffer(), text.GetLength(), text.GetLength());
        Inflate(bytes);
    }

    // A pair list of zeros only, or a ruler that does not start one, holds no point.
    const int values = m_ruler ? m_count : m_count * 2;
    if (m_ruler)
    {
        // A usable ruler begins with the value -1. The test for no values comes first, as there is
        // then nothing for GetSingle to load.
        if (values == 0 || GetSingle(0) != -1.0)
            m_count = 0;
        return;
    }
    // Ends at the first value that is not zero, so a normal scan costs only a load or two here.
    for (int i = 0; i < values; ++i)
        if (MimeEncodedData::LoadValue(m_values, std::size_t(i), m_precision, false) != 0.0)
            return;
    m_count = 0;
}

// Inflates the decoded bytes in the peak text buffer into m_inflated, then sets m_values and
// m_count from the result. Needs m_count above zero and a checked m_precision.
void ScanElt::Inflate(std::size_t compressedBytes)
{
    // The count sizes what is inflated: no more points than an MS image has bins.
    if (m_count > ReduceImageManager::kMaxWidth)
        throw Error::Make(kDecode,
                          "Bad data format: scan %d announces %d peaks (peaksCount), more than an "
                          "MS image has bins (%d)",
                          m_number, m_count, ReduceImageManager::kMaxWidth);
    // Bytes of a pair list: 1000 peaks at 64 bits make 1000 * 64 / 4 = 16000.
    const std::int64_t expected = std::int64_t(m_count) * m_precision / 4;
    const std::int64_t reachable = std::int64_t(compressedBytes) * kMaxInflateRatio + kInflateSlack;
    // A pair list must come out at exactly the expected size, so one that the input cannot reach
    // is refused before any memory is taken for it.
    if (!m_ruler && expected > reachable)
        throw Error(kDecode,
                    "Unable to uncompress scan. Decoded size is not equal to expected size");
    // The length of a ruler is not known beforehand, so it gets up to twice the room of a pair
    // list with the same count; 1000 at 32 bits allow 16000 bytes.
    const std::int64_t wanted = m_ruler ? 2 * expected : expected;
    const std::size_t capacity = std::size_t(wanted < reachable ? wanted : reachable);
    std::size_t size = 0;
    if (m_inflater == nullptr)
        m_inflater = std::make_unique<Inflater>();
    const int result = m_inflater->Uncompress(
        m_inflated, capacity, size,
        reinterpret_cast<const Bytef*>(m_peaksText->GetValueBuffer().GetBuffer()),
        uLong(compressedBytes));
    if (result != Z_OK)
        throw Error::Make(kDecode, "Unable to uncompress scan. Error: '%s'", zError(result));
    // zlib also reports success when the stream ends early, so a short pair list shows only in its
    // size.
    if (!m_ruler && std::int64_t(size) != expected)
        throw Error(kDecode,
                    "Unable to uncompress scan. Decoded size is not equal to expected size");
    if (m_ruler && std::size_t(size) > capacity)
        throw Error(kDecode,
                    "Unable to uncompress scan. Decoded size is bigger than buffer size");
    // Taken only now, since Uncompress may have moved the storage of m_inflated.
    m_values = m_inflated.data();
    // 16000 bytes at 64 bits are 2000 ruler values or 1000 pairs.
    m_count = m_ruler ? int(std::int64_t(size) * 8 / m_precision)
                      : int(std::int64_t(size) * 4 / m_precision);
}

// out needs room for 2 * count doubles, and first + count must not exceed the point count, which
// is not checked here. With first 10 and count 5, values 20 to 29 go to out[0] to out[9].
void ScanElt::GetPairs(int first, int count, double* out) const
{
    const std::size_t values = 2 * std::size_t(count);
    const std::size_t start = 2 * std::size_t(first);
    // One loop per precision, so that the loads go without a test each.
    if (m_precision == 32)
        for (std::size_t i = 0; i < values; ++i)
            out[i] = MimeEncodedData::LoadValue(m_values, start + i, 32, false);
    else
        for (std::size_t i = 0; i < values; ++i)
            out[i] = MimeEncodedData::LoadValue(m_values, start + i, 64, false);
}

// Counts single values, not points: in a pair list an even i is a mass and an odd one an
// intensity.
double ScanElt::GetSingle(int i) const
{
    return MimeEncodedData::LoadValue(m_values, std::size_t(i), m_precision, false);
}
