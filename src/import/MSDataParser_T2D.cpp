/*
 * Reads a binary file of fixed-layout headers and data blocks, and writes each spectrum as one
 * scan of an image. Parse reads the file header, uses its trailer size to find the trailer at the
 * end of the file, then returns to the spectra, which follow one another. ReadSpectrum leaves the
 * current header and raw block in m_spectrumHeader and m_data; CheckImageSize and StoreSpectrum
 * both walk that block through VisitValues, which inflates it if needed, and Mass turns a value's
 * index into m/z. Sizes and counts from the file are checked before memory grows or points are
 * stored, and failures set the import error.
 */
#include "import/MSDataParser_T2D.h"

#include "base/NFile.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "import/ReduceImageManager.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
/// zlib's best ratio is about 1032:1; a size beyond this cannot come out of a block.
constexpr std::int64_t kMaxInflateRatio = 1032;
// Added on top of the ratio: a block of 10 bytes may announce up to 10 * 1032 + 1024 = 11344
// bytes.
constexpr std::int64_t kInflateSlack = 1024;
/// Values of one spectrum: no more than an MS image has bins.
constexpr std::int32_t kMaxValueCount = ReduceImageManager::kMaxWidth;
/// Bytes inflated at a time: a block is never inflated whole.
constexpr std::size_t kInflateChunk = std::size_t(64) << 10;

// Multi-byte fields are little-endian and assembled byte by byte, so neither the host's byte order
// nor the alignment of the address matters. The bytes 34 12 (hex) give 0x1234.
std::uint16_t U16(const std::uint8_t* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}

std::uint32_t U32(const std::uint8_t* at)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24
    // would otherwise reach the sign bit of an int.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

std::uint64_t U64(const std::uint8_t* at)
{
    return std::uint64_t(U32(at)) | std::uint64_t(U32(at + 4)) << 32;
}

double F64(const std::uint8_t* at)
{
    return std::bit_cast<double>(U64(at));
}

/// Bytes of one value of intensity format 1 to 4; 0 for another format.
int ValueSize(int format)
{
    switch (format)
    {
    case 1:
        return 2;
    case 2:
    case 3:
        return 4;
    case 4:
        return 8;
    default:
        return 0;
    }
}

// The format must already have passed ValueSize, because any number other than 1 to 3 is read here
// as an 8-byte double. Format 1 is unsigned, format 2 signed.
double Value(const std::uint8_t* at, int format)
{
    switch (format)
    {
    case 1:
        return U16(at);
    case 2:
        return std::int32_t(U32(at));
    case 3:
        return std::bit_cast<float>(U32(at));
    default:
        return F64(at);
    }
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, value);
    return text;
}

std::string Spectrum(int index)
{
    // Indices start at 0 in the code and at 1 in messages.
    return "spectrum " + std::to_string(index + 1);
}

std::string FileName(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    return name.GetText();
}
} // namespace

/// A zlib stream made once per parse and reset for each block.
class MSDataParser_T2D::Inflater
{
public:
    Inflater() = default;
    // Copying is ruled out because two copies would share zlib's internal state and both release
    // it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (m_ready)
            (void)inflateEnd(&m_stream);
    }

    /// Starts on length bytes at source; false when zlib cannot.
    bool Start(const std::uint8_t* source, std::size_t length)
    {
        // zlib allocates its state on first use; later blocks only reset it. A failed first
        // attempt leaves m_ready false, so the destructor releases nothing.
        if (!m_ready)
        {
            m_stream = z_stream{};
            m_ready = inflateInit(&m_stream) == Z_OK;
            if (!m_ready)
                return false;
        }
        else if (inflateReset(&m_stream) != Z_OK)
            return false;
        // The cast is there for zlib's non-const input pointer; inflate only reads the input. The
        // whole block is handed over at once, so source must stay in place until the last Next.
        m_stream.next_in = const_cast<Bytef*>(source);
        m_stream.avail_in = uInt(length);
        return true;
    }

    /// Up to room bytes into out; -1 for a damaged or cut stream (see GetFault). ended tells that
    /// the stream is complete.
    std::int64_t Next(std::uint8_t* out, std::size_t room, bool& ended)
    {
        // room must not be 0: with the full input already supplied, Z_BUF_ERROR can then only mean
        // that the stream ends too early.
        m_stream.next_out = out;
        m_stream.avail_out = uInt(room);
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        ended = result == Z_STREAM_END;
        if (result != Z_OK && result != Z_STREAM_END)
        {
            // zlib's own message is preferred when it gives one, and it is copied because it
            // belongs to the stream.
            m_fault = m_stream.msg != nullptr ? m_stream.msg
                      : result == Z_BUF_ERROR ? "the stream is cut short"
                                              : zError(result);
            return -1;
        }
        return std::int64_t(room - m_stream.avail_out);
    }

    /// Why the last Next failed, in zlib's words.
    [[nodiscard]] const std::string& GetFault() const { return m_fault; }

private:
    z_stream m_stream{};
    bool m_ready = false;
    std::string m_fault;
};

// Constructor and destructor are defined here, where Inflater is a complete type, as the owning
// pointer needs to delete it.
MSDataParser_T2D::MSDataParser_T2D() = default;

MSDataParser_T2D::~MSDataParser_T2D() = default;

bool MSDataParser_T2D::IsFileHeader(const std::uint8_t* bytes)
{
    // Reads up to offset 17, so the caller must supply at least 18 bytes.
    return U32(bytes + 4) == kFileSignature && U16(bytes + 2) == kFileHeaderSize &&
           U16(bytes + 16) == kSpectrumHeaderSize;
}

bool MSDataParser_T2D::Parse(const NFilePath& inputPath,
                             const ParsedTmpFileManager::Parameters& parameters)
{
    m_inputName = FileName(inputPath);
    m_input = std::make_unique<NFile>(inputPath);
    // Closes and releases the input on every way out of Parse, including a failed open. m_input is
    // therefore valid for the other methods only while Parse runs.
    struct Closer
    {
        std::unique_ptr<NFile>& input;
        ~Closer()
        {
            input->Close();
            input.reset();
        }
    } closer{m_input};
    if (!m_input->OpenExisting(NFile::kRead, false))
    {
        SetImportError(NStr(("Error while opening file '" + m_inputName + "'").c_str()));
        return false;
    }
    // Set before the first read, since ReadBytes and ReadTrailer measure against it.
    m_inputSize = NFile::GetSize(inputPath);
    if (!ReadFileHeader() || !ReadTrailer())
        return false;

    if (!BeginSingleImage(inputPath))
        return false;
    // Reading the trailer moved the position to the end of the file. From here on each
    // ReadSpectrum leaves it at the next spectrum's header, so nothing in the loop seeks.
    if (!m_input->Seek(0, m_fileHeader.headerSize))
    {
        Refuse("Unable to read data", "the spectra after the file header");
        return false;
    }
    // With a count of 0 the loop, and its division by count, is skipped and an image without scans
    // is written.
    const int count = m_trailer.spectrumCount;
    for (int i = 0; i < count; ++i)
    {
        // The image size is checked before the scan header and points are written, so a spectrum
        // that would make the image too large stores nothing.
        if (!ReadSpectrum(i) || !CheckImageSize(i, parameters))
            return false;
        ++GetImageHeaderRecord().scanCount;
        SetScanHeader(i, 0.0, 0);
        if (!WriteScanHeader(false) || !StoreSpectrum(i, parameters) || !WriteScanHeader(true))
            return false;
        if (!ReportProgress(double(i + 1) / count))
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
    }
    return WriteImageHeader(true);
}

bool MSDataParser_T2D::ReadBytes(std::uint8_t* bytes, std::int64_t length, const std::string& what)
{
    const std::int64_t position = m_input->Tell();
    // The length is compared with the bytes left instead of adding it to the position, which keeps
    // a huge length from overflowing the sum.
    if (length < 0 || position < 0 || length > m_inputSize - position ||
        !m_input->ReadExact(bytes, int(length)))
    {
        Refuse("Unable to read data",
               what + " (" + std::to_string(length) + " bytes at byte " + std::to_string(position) +
                   ") runs past the end of the file (" + std::to_string(m_inputSize) + " bytes)");
        return false;
    }
    return true;
}

void MSDataParser_T2D::Refuse(const char* text, const std::string& field)
{
    SetImportError(NStr((std::string(text) + " in '" + m_inputName + "': " + field).c_str()));
}

bool MSDataParser_T2D::ReadFileHeader()
{
    std::uint8_t bytes[kFileHeaderSize];
    if (!ReadBytes(bytes, kFileHeaderSize, "the file header"))
        return false;
    m_fileHeader.headerSize = U16(bytes + 2);
    m_fileHeader.signature = U32(bytes + 4);
    m_fileHeader.spectrumHeaderSize = U16(bytes + 16);
    m_fileHeader.trailerSize = U16(bytes + 18);
    // The signature comes first, so a file of another kind is reported as such and not as one with
    // a wrong header size.
    if (m_fileHeader.signature != kFileSignature)
    {
        Refuse("FileHeader signature is not 0xA55A1234",
               "the file header's signature is " + Hex(m_fileHeader.signature));
        return false;
    }
    if (m_fileHeader.headerSize != kFileHeaderSize)
    {
        Refuse(
            ("FileHeader size is " + std::to_string(m_fileHeader.headerSize) + " and should be 164")
                .c_str(),
            "the file header's header size");
        return false;
    }
    // Spectrum headers are read into an array of fixed size at fixed offsets, so no other size can
    // be handled.
    if (m_fileHeader.spectrumHeaderSize != kSpectrumHeaderSize)
    {
        Refuse(("SpectrumHeader size is " + std::to_string(m_fileHeader.spectrumHeaderSize) +
                " and should be 320")
                   .c_str(),
               "the file header's spectrum header size");
        return false;
    }
    return true;
}

bool MSDataParser_T2D::ReadTrailer()
{
    std::uint8_t bytes[kTrailerReadSize];
    // The trailer is located from the end: in a file of 1000 bytes a trailer size of 64 puts it at
    // byte 936. A size larger than the file gives a negative start and is refused.
    const std::int64_t start = m_inputSize - m_fileHeader.trailerSize;
    if (start < 0 || !m_input->Seek(0, start))
    {
        Refuse("Unable to read data",
               "the trailer size " + std::to_string(m_fileHeader.trailerSize) +
                   " is more than the file's " + std::to_string(m_inputSize) + " bytes");
        return false;
    }
    // A fixed number of bytes is read whatever the announced size, so a trailer size smaller than
    // that runs past the end of the file and fails here.
    if (!ReadBytes(bytes, kTrailerReadSize,
                   "the trailer of trailer size " + std::to_string(m_fileHeader.trailerSize)))
        return false;
    m_trailer.signature = U32(bytes + 2);
    // Read as signed: a count of 0x80000000 or more turns negative and is refused below.
    m_trailer.spectrumCount = std::int32_t(U32(bytes + 8));
    if (m_trailer.signature != kTrailerSignature)
    {
        Refuse("Trailer signature is not 0x5AA54321",
               "the trailer's signature is " + Hex(m_trailer.signature));
        return false;
    }
    // Every spectrum has its header at least, between the file header and the trailer.
    const std::int64_t room = m_inputSize - kFileHeaderSize - m_fileHeader.trailerSize;
    // With 1000 bytes of room and 320-byte headers, 1000 / 320 allows at most 3 spectra.
    if (m_trailer.spectrumCount < 0 ||
        std::int64_t(m_trailer.spectrumCount) > room / kSpectrumHeaderSize)
    {
        SetBadFormat("the trailer's spectrum count " + std::to_string(m_trailer.spectrumCount) +
                     " needs more than the " + std::to_string(room < 0 ? 0 : room) +
                     " bytes the file holds for spectra");
        return false;
    }
    return true;
}

void MSDataParser_T2D::SetBadFormat(const std::string& what)
{
    SetImportError(NStr(("Bad data format in '" + m_inputName + "': " + what).c_str()));
}

// Expects the file position at a spectrum header. On success it stands just behind the data block,
// and m_spectrumHeader and m_data describe this spectrum until the next call.
bool MSDataParser_T2D::ReadSpectrum(int index)
{
    std::uint8_t bytes[kSpectrumHeaderSize];
    if (!ReadBytes(bytes, kSpectrumHeaderSize, Spectrum(index) + "'s header"))
        return false;
    SpectrumHeader& header = m_spectrumHeader;
    header.signature = U32(bytes + 4);
    header.intensityFormat = U16(bytes + 30);
    header.compression = U16(bytes + 32);
    header.valueCount = std::int32_t(U32(bytes + 36));
    header.blockLength = std::int32_t(U32(bytes + 40));
    header.firstTime = F64(bytes + 44);
    header.timeStep = F64(bytes + 52);
    header.equation = U16(bytes + 184);
    header.t0 = F64(bytes + 188);
    header.c1 = F64(bytes + 196);
    header.c2 = F64(bytes + 204);
    header.c3 = F64(bytes + 212);
    header.c4 = F64(bytes + 220);
    if (header.signature != kSpectrumSignature)
    {
        Refuse("SpectrumHeader signature is not 0x5A5A1243",
               Spectrum(index) + "'s signature is " + Hex(header.signature));
        return false;
    }
    // The length is checked against the rest of the file before the buffer grows.
    const std::string block =
        Spectrum(index) + "'s data block (blockLength " + std::to_string(header.blockLength) + ")";
    const std::int64_t position = m_input->Tell();
    if (header.blockLength < 0 || position < 0 || header.blockLength > m_inputSize - position)
    {
        Refuse("Unable to read data", block + " runs past the end of the file (" +
                                          std::to_string(m_inputSize) + " bytes)");
        return false;
    }
    // The buffer only grows and is reused, so it can be longer than the current block;
    // blockLength, not its size, tells where the data ends.
    if (m_data.size() < std::size_t(header.blockLength))
        m_data.resize(std::size_t(header.blockLength));
    if (!ReadBytes(m_data.data(), header.blockLength, block))
        return false;
    return CheckSpectrum(index);
}

// Establishes what VisitValues and Mass rely on: a known format, compression and equation, and for
// an uncompressed block a length that matches the count exactly.
bool MSDataParser_T2D::CheckSpectrum(int index)
{
    const SpectrumHeader& header = m_spectrumHeader;
    const int size = ValueSize(header.intensityFormat);
    if (size == 0)
    {
        Refuse("Unknown intensity encoded format", Spectrum(index) + "'s intensity format is " +
                                                       std::to_string(header.intensityFormat));
        return false;
    }
    // Computed in 64 bits, since a 32-bit count times 8 can overflow an int. A negative count
    // gives a negative product, which both branches below refuse.
    const std::int64_t expected = std::int64_t(header.valueCount) * size;
    const std::string counts = Spectrum(index) + "'s valueCount " +
                               std::to_string(header.valueCount) + " and blockLength " +
                               std::to_string(header.blockLength);
    if (header.compression == 1)
    {
        if (expected != header.blockLength)
        {
            Refuse("Nb bytes does not correspond to sizeof * number of values",
                   counts + " disagree (" + std::to_string(size) + " bytes a value)");
            return false;
        }
    }
    else if (header.compression == 2)
    {
        // This is only a plausibility bound; the exact inflated length is verified while the block
        // is visited.
        if (expected < 0 ||
            expected > std::int64_t(header.blockLength) * kMaxInflateRatio + kInflateSlack)
        {
            Refuse("decompress error", counts + ": no zlib block of that length inflates to " +
                                           std::to_string(expected) + " bytes");
            return false;
        }
    }
    else
    {
        Refuse("Unknown compression type",
               Spectrum(index) + "'s compression is " + std::to_string(header.compression));
        return false;
    }
    if (header.valueCount > kMaxValueCount)
    {
        SetBadFormat("spectrum " + std::to_string(index + 1) + " announces " +
                     std::to_string(header.valueCount) +
                     " values (valueCount), more than an MS image has bins (" +
                     std::to_string(kMaxValueCount) + ")");
        return false;
    }
    // Mass handles 3 and 4 in its default branch, so any other number has to stop here.
    if (header.equation < 1 || header.equation > 4)
    {
        Refuse("Unknown equationType",
               Spectrum(index) + "'s equationType is " + std::to_string(header.equation));
        return false;
    }
    return true;
}

// Calls visit with index and value in ascending order and stops as soon as it returns false. A
// compressed block can also fail after some values have been visited, so a false result does not
// mean that nothing was delivered.
template <class Visit> bool MSDataParser_T2D::VisitValues(int index, Visit&& visit)
{
    const SpectrumHeader& header = m_spectrumHeader;
    const int format = header.intensityFormat;
    const auto size = std::size_t(ValueSize(format));
    const std::int32_t count = header.valueCount;
    if (header.compression == 1)
    {
        for (std::int32_t i = 0; i < count; ++i)
            if (!visit(i, Value(m_data.data() + std::size_t(i) * size, format)))
                return false;
        return true;
    }
    // Inflated a chunk at a time; a value cut by the chunk's end moves to the next one's start.
    if (m_inflater == nullptr)
        m_inflater = std::make_unique<Inflater>();
    if (m_inflated.size() < kInflateChunk)
        m_inflated.resize(kInflateChunk);
    const std::string block =
        Spectrum(index) + "'s data block (blockLength " + std::to_string(header.blockLength) + ")";
    if (!m_inflater->Start(m_data.data(), std::size_t(header.blockLength)))
    {
        Refuse("decompress error", block + ": zlib cannot start");
        return false;
    }
    const std::int64_t expected = std::int64_t(count) * std::int64_t(size);
    const std::string values =
        " the " + std::to_string(expected) + " bytes of its valueCount " + std::to_string(count);
    std::int64_t inflated = 0;
    std::size_t held = 0;
    std::int32_t i = 0;
    for (bool ended = false; !ended;)
    {
        // New bytes go behind the held ones. Fewer than one value's bytes are ever held, at most
        // 7, so there is always room for output.
        const std::int64_t n =
            m_inflater->Next(m_inflated.data() + held, m_inflated.size() - held, ended);
        if (n < 0)
        {
            Refuse("decompress error", block + " does not inflate: " + m_inflater->GetFault());
            return false;
        }
        // Checked before the new values are visited, so the index passed on stays below
        // valueCount.
        if (n > expected - inflated)
        {
            Refuse("decompress error", block + " inflates past" + values);
            return false;
        }
        inflated += n;
        held += std::size_t(n);
        // With 4-byte values and 10 bytes held, two values are visited and 2 bytes are carried
        // over.
        const std::size_t whole = held / size;
        for (std::size_t k = 0; k < whole; ++k, ++i)
            if (!visit(i, Value(m_inflated.data() + k * size, format)))
                return false;
        const std::size_t rest = held - whole * size;
        // When no whole value was available, source and destination are the same address, which
        // memmove permits and memcpy does not.
        std::memmove(m_inflated.data(), m_inflated.data() + whole * size, rest);
        held = rest;
    }
    // Catches a stream that ends properly but too soon; success thus means that exactly valueCount
    // values were visited.
    if (inflated != expected)
    {
        Refuse("decompress error",
               block + " inflates to " + std::to_string(inflated) + " bytes, not" + values);
        return false;
    }
    return true;
}

bool MSDataParser_T2D::CheckImageSize(int index, const ParsedTmpFileManager::Parameters& parameters)
{
    // The test below is written as a negation so that a NaN step takes the early return too.
    const double step = parameters.m_massStep;
    // Without a usable step the image building says what is wrong.
    if (!(step > 0))
        return true;
    // The masses this spectrum adds to the image, as storing its points would take them: a
    // compressed block is inflated once more to store them, which costs far less than storing
    // points that can never become an image.
    double minMass = GetImageHeaderRecord().minMass;
    // Starting from the range already in the image header makes the check cover the spectra stored
    // so far plus this one.
    double maxMass = GetImageHeaderRecord().maxMass;
    const bool read = VisitValues(index,
                                  [&](std::int32_t i, double value)
                                  {
                                      const double mass = Mass(i);
                                      // Infinite or NaN masses and values are left out, as they
                                      // would distort the range.
                                      if (std::isfinite(mass) && std::isfinite(value) &&
                                          parameters.AcceptsMass(mass))
                                      {
                                          minMass = std::min(minMass, mass);
                                          maxMass = std::max(maxMass, mass);
                                      }
                                      return true;
                                  });
    if (!read)
        return false;
    // The range is still inverted when no point has been accepted so far, and there is no width to
    // check.
    if (minMass > maxMass)
        return true;
    // As the image building counts them.
    const double bins = std::ceil(maxMass / step) - std::floor(minMass / step) + 1;
    const std::int64_t rows = std::max<std::int64_t>(m_trailer.spectrumCount, 1);
    // Very large numbers printed in full could exceed this buffer; snprintf then cuts the message.
    char text[1024];
    // Masses 500.2 to 999.7 at step 0.5 give 2000 - 1000 + 1 = 1001 bins. The count stays a double
    // until it is known to be finite and within the width limit, since converting a larger one to
    // an integer could be undefined.
    if (!std::isfinite(bins) || bins > ReduceImageManager::kMaxWidth)
    {
        std::snprintf(text, sizeof text,
                      "%s (valueCount %d) takes the MS image to m/z %.4f to %.4f, which at mass "
                      "step %g needs %.0f bins (at most %d); choose a larger mass step",
                      Spectrum(index).c_str(), m_spectrumHeader.valueCount, minMass, maxMass, step,
                      bins, ReduceImageManager::kMaxWidth);
        Refuse("MS image too wide", text);
        return false;
    }
    // The trailer's full spectrum count is used rather than the spectra read so far, so an
    // oversized image is refused as soon as its width shows it.
    if (std::int64_t(bins) * rows > ReduceImageManager::kMaxPixels)
    {
        std::snprintf(text, sizeof text,
                      "%s (valueCount %d) takes the MS image to %.0f bins by the trailer's "
                      "%" PRId64 " spectra (at most %" PRId64 " pixels); choose a larger mass step",
                      Spectrum(index).c_str(), m_spectrumHeader.valueCount, bins, rows,
                      ReduceImageManager::kMaxPixels);
        Refuse("MS image too large", text);
        return false;
    }
    return true;
}

bool MSDataParser_T2D::StoreSpectrum(int index, const ParsedTmpFileManager::Parameters& parameters)
{
    // A point that cannot be stored ends the visit, and its false becomes the result.
    return VisitValues(index, [&](std::int32_t i, double value)
                       { return StorePoint(Mass(i), value, parameters); });
}

double MSDataParser_T2D::Mass(std::int32_t i) const
{
    const SpectrumHeader& h = m_spectrumHeader;
    // A flight time outside the calibration's domain gives a NaN mass, which is not stored.
    const double t = double(i) * h.timeStep + h.firstTime - h.t0;
    switch (h.equation)
    {
    case 1:
    {
        // Takes the smaller-root form of c2 * g * g - g + sqrt(c1) * t = 0; the mass is g squared.
        // With c1 = 1, c2 = 0.1 and t = 1.6 the inner root is 0.6, g is 2 and the mass 4.
        const double g = (1.0 - std::sqrt(1.0 - 4.0 * h.c2 * std::sqrt(h.c1) * t)) / (2.0 * h.c2);
        return g * g;
    }
    case 2:
    {
        // No equation is solved here: the root of the mass is a product in t. With c1 = 4, t = 3
        // and c2 = c3 = 0, x is 6 and the mass 36.
        const double x = std::sqrt(h.c1) * t;
        const double root = x * (1.0 + h.c2 * x) * (1.0 + h.c3 * (x * x));
        return root * root;
    }
    default:
    {
        // Equations 3 and 4 share this quadratic, in which c3 scales the mass: g = 1 corresponds
        // to a mass of c3.
        const double g =
            (1.0 - std::sqrt(1.0 - 4.0 * h.c2 * std::sqrt(h.c1 / h.c3) * t)) / (2.0 * h.c2);
        double mass = h.c3 * (g * g);
        if (h.equation == 4)
        {
            // The correction vanishes at a mass of c3 and grows away from it. With g * g = 0.5 and
            // c4 = 0.01 the factor is 1 + 0.01 * 0.125 = 1.00125.
            const double rest = 1.0 - g * g;
            mass = mass * (1.0 + h.c4 * (rest * rest * rest));
        }
        return mass;
    }
    }
}

