#include "import/MSDataParser_T2D.h"

#include "base/NFile.h"
#include "base/NStr.h"
#include "base/NString.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
/// zlib's best ratio is about 1032:1; a size beyond this cannot come out of a block.
constexpr std::int64_t kMaxInflateRatio = 1032;
constexpr std::int64_t kInflateSlack = 1024;

std::uint16_t U16(const std::uint8_t* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}

std::uint32_t U32(const std::uint8_t* at)
{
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
} // namespace

MSDataParser_T2D::MSDataParser_T2D() = default;

MSDataParser_T2D::~MSDataParser_T2D() = default;

bool MSDataParser_T2D::IsFileHeader(const std::uint8_t* bytes)
{
    return U32(bytes + 4) == kFileSignature && U16(bytes + 2) == kFileHeaderSize &&
           U16(bytes + 16) == kSpectrumHeaderSize;
}

bool MSDataParser_T2D::Parse(const NFilePath& inputPath,
                             const ParsedTmpFileManager::Parameters& parameters)
{
    m_input = std::make_unique<NFile>(inputPath);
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
        SetImportError(NStr("Error while opening file"));
        return false;
    }
    m_inputSize = NFile::GetSize(inputPath);
    if (!ReadFileHeader() || !ReadTrailer())
        return false;

    if (!BeginSingleImage(inputPath))
        return false;
    if (!m_input->Seek(0, m_fileHeader.headerSize))
    {
        SetImportError(NStr("Unable to read data"));
        return false;
    }
    const int count = m_trailer.spectrumCount;
    for (int i = 0; i < count; ++i)
    {
        // Every spectrum is read from the file: an announced count beyond its end fails there.
        if (!ReadSpectrum())
            return false;
        ++GetImageHeaderRecord().scanCount;
        SetScanHeader(i, 0.0, 0);
        if (!WriteScanHeader(false))
            return false;
        for (int j = 0; j < m_valueCount; ++j)
            if (!StorePoint(m_masses[std::size_t(j)], m_intensities[std::size_t(j)], parameters))
                return false;
        if (!WriteScanHeader(true))
            return false;
        if (!ReportProgress(double(i + 1) / count))
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
    }
    return WriteImageHeader(true);
}

bool MSDataParser_T2D::ReadBytes(std::uint8_t* bytes, std::int64_t length)
{
    const std::int64_t position = m_input->Tell();
    if (length < 0 || position < 0 || length > m_inputSize - position ||
        !m_input->ReadExact(bytes, int(length)))
    {
        SetImportError(NStr("Unable to read data"));
        return false;
    }
    return true;
}

bool MSDataParser_T2D::ReadFileHeader()
{
    std::uint8_t bytes[kFileHeaderSize];
    if (!ReadBytes(bytes, kFileHeaderSize))
        return false;
    m_fileHeader.headerSize = U16(bytes + 2);
    m_fileHeader.signature = U32(bytes + 4);
    m_fileHeader.spectrumHeaderSize = U16(bytes + 16);
    m_fileHeader.trailerSize = U16(bytes + 18);
    if (m_fileHeader.signature != kFileSignature)
    {
        SetImportError(NStr("FileHeader signature is not 0xA55A1234"));
        return false;
    }
    if (m_fileHeader.headerSize != kFileHeaderSize)
    {
        SetImportError(NStr(
            ("FileHeader size is " + std::to_string(m_fileHeader.headerSize) + " and should be 164")
                .c_str()));
        return false;
    }
    if (m_fileHeader.spectrumHeaderSize != kSpectrumHeaderSize)
    {
        SetImportError(NStr(("SpectrumHeader size is " +
                             std::to_string(m_fileHeader.spectrumHeaderSize) + " and should be 320")
                                .c_str()));
        return false;
    }
    return true;
}

bool MSDataParser_T2D::ReadTrailer()
{
    std::uint8_t bytes[kTrailerReadSize];
    const std::int64_t start = m_inputSize - m_fileHeader.trailerSize;
    if (start < 0 || !m_input->Seek(0, start))
    {
        SetImportError(NStr("Unable to read data"));
        return false;
    }
    if (!ReadBytes(bytes, kTrailerReadSize))
        return false;
    m_trailer.signature = U32(bytes + 2);
    m_trailer.spectrumCount = std::int32_t(U32(bytes + 8));
    if (m_trailer.signature != kTrailerSignature)
    {
        SetImportError(NStr("Trailer signature is not 0x5AA54321"));
        return false;
    }
    return true;
}

bool MSDataParser_T2D::ReadSpectrum()
{
    std::uint8_t bytes[kSpectrumHeaderSize];
    if (!ReadBytes(bytes, kSpectrumHeaderSize))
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
        SetImportError(NStr("SpectrumHeader signature is not 0x5A5A1243"));
        return false;
    }
    // The length is checked against the rest of the file before the buffer grows.
    const std::int64_t position = m_input->Tell();
    if (header.blockLength < 0 || position < 0 || header.blockLength > m_inputSize - position)
    {
        SetImportError(NStr("Unable to read data"));
        return false;
    }
    if (m_data.size() < std::size_t(header.blockLength))
        m_data.resize(std::size_t(header.blockLength));
    if (!ReadBytes(m_data.data(), header.blockLength))
        return false;
    return ReadIntensities() && ComputeMasses();
}

bool MSDataParser_T2D::ReadIntensities()
{
    const SpectrumHeader& header = m_spectrumHeader;
    const int size = ValueSize(header.intensityFormat);
    if (size == 0)
    {
        SetImportError(NStr("Unknown intensity encoded format"));
        return false;
    }
    const std::int64_t expected = std::int64_t(header.valueCount) * size;
    const std::uint8_t* values = nullptr;
    if (header.compression == 1)
    {
        if (expected != header.blockLength)
        {
            SetImportError(NStr("Nb bytes does not correspond to sizeof * number of values"));
            return false;
        }
        values = m_data.data();
    }
    else if (header.compression == 2)
    {
        if (expected < 0 ||
            expected > std::int64_t(header.blockLength) * kMaxInflateRatio + kInflateSlack)
        {
            SetImportError(NStr("decompress error"));
            return false;
        }
        // One spare byte: a stream that inflates to more than expected fails.
        if (m_inflated.size() < std::size_t(expected) + 1)
            m_inflated.resize(std::size_t(expected) + 1);
        uLongf inflated = uLongf(expected);
        if (uncompress(m_inflated.data(), &inflated, m_data.data(), uLong(header.blockLength)) !=
                Z_OK ||
            std::int64_t(inflated) != expected)
        {
            SetImportError(NStr("decompress error"));
            return false;
        }
        values = m_inflated.data();
    }
    else
    {
        SetImportError(NStr("Unknown compression type"));
        return false;
    }
    m_valueCount = header.valueCount;
    if (m_intensities.size() < std::size_t(m_valueCount))
        m_intensities.resize(std::size_t(m_valueCount));
    for (int i = 0; i < m_valueCount; ++i)
        m_intensities[std::size_t(i)] =
            Value(values + std::size_t(i) * std::size_t(size), header.intensityFormat);
    return true;
}

bool MSDataParser_T2D::ComputeMasses()
{
    const SpectrumHeader& h = m_spectrumHeader;
    if (h.equation < 1 || h.equation > 4)
    {
        SetImportError(NStr("Unknown equationType"));
        return false;
    }
    if (m_masses.size() < std::size_t(m_valueCount))
        m_masses.resize(std::size_t(m_valueCount));
    // A flight time outside the calibration's domain gives a NaN mass, which is not stored.
    for (int i = 0; i < m_valueCount; ++i)
    {
        const double t = double(i) * h.timeStep + h.firstTime - h.t0;
        double mass = 0;
        switch (h.equation)
        {
        case 1:
        {
            const double g =
                (1.0 - std::sqrt(1.0 - 4.0 * h.c2 * std::sqrt(h.c1) * t)) / (2.0 * h.c2);
            mass = g * g;
            break;
        }
        case 2:
        {
            const double x = std::sqrt(h.c1) * t;
            const double root = x * (1.0 + h.c2 * x) * (1.0 + h.c3 * (x * x));
            mass = root * root;
            break;
        }
        default:
        {
            const double g =
                (1.0 - std::sqrt(1.0 - 4.0 * h.c2 * std::sqrt(h.c1 / h.c3) * t)) / (2.0 * h.c2);
            mass = h.c3 * (g * g);
            if (h.equation == 4)
            {
                const double rest = 1.0 - g * g;
                mass = mass * (1.0 + h.c4 * (rest * rest * rest));
            }
            break;
        }
        }
        m_masses[std::size_t(i)] = mass;
    }
    return true;
}
