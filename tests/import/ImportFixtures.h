/*
 * Builds mzXML and mzData text in memory, and writes and reads the bytes of a temporary parse
 * file. For mzXML, points are flattened to mass/intensity pairs, packed as floats, optionally
 * compressed, turned into Base64 and wrapped in scan and document elements; mzData takes the same
 * packing and Base64 steps but keeps masses and intensities in two arrays. The binary half has a
 * writer and a reader that share one fixed little-endian layout, so an offset changed in one must
 * be changed in the other. The functions are free and keep no state between calls.
 */
#pragma once

#include "TempFolder.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

/// Builders of small mzXML and mzData documents and a reader of the temporary parse file by its
/// byte offsets, written apart from the code under test.
namespace fixtures
{
using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<std::pair<double, double>>;

inline std::string Base64(const Bytes& bytes)
{
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // Three bytes form one 24-bit number, with missing bytes counted as 0. The single byte
        // 0x01 gives 0x010000, whose 6-bit groups 0, 16, 0, 0 become "AQ==", the last two replaced
        // by padding.
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

/// values as precision-bit floats, big-endian unless little.
inline Bytes Pack(const std::vector<double>& values, int precision, bool little)
{
    Bytes out;
    for (double value : values)
    {
        const int size = precision / 8;
        // The value is rounded to float before its bits are taken, so 32-bit data reads back as
        // the nearest float, not as the original double.
        std::uint64_t bits = precision == 32 ? std::bit_cast<std::uint32_t>(float(value))
                                             : std::bit_cast<std::uint64_t>(value);
        for (int k = 0; k < size; ++k)
        {
            // The shift picks the byte to emit next: 1.0 at 32 bits is 0x3F800000, written 3F 80
            // 00 00 big-endian and 00 00 80 3F little-endian, whatever the host's own order.
            const int shift = 8 * (little ? k : size - 1 - k);
            out.push_back(std::uint8_t(bits >> shift));
        }
    }
    return out;
}

inline std::vector<double> Flatten(const Points& points)
{
    std::vector<double> values;
    for (const auto& [mass, intensity] : points)
    {
        values.push_back(mass);
        values.push_back(intensity);
    }
    return values;
}

inline Bytes Compress(const Bytes& bytes)
{
    // compressBound gives the worst-case size for the buffer; compress then overwrites size with
    // the bytes really used, and the resize cuts the unused tail, which would otherwise end up in
    // the Base64 text.
    uLongf size = compressBound(uLong(bytes.size()));
    Bytes out(size);
    compress(out.data(), &size, bytes.data(), uLong(bytes.size()));
    out.resize(size);
    return out;
}

/// One scan element: the peaks element from points unless peaks is given whole.
struct MzXmlScan
{
    int num = 1;
    int msLevel = 1;
    std::string retentionTime = "PT1S";
    Points points;
    int precision = 32;
    bool zlib = false;
    std::string peaks;      // replaces the built peaks element when not empty
    // Appended straight after the closing quote of retentionTime, so it must start with a space.
    std::string extra;      // more attributes of the scan element
    std::string inner;      // elements inside the scan, after the peaks
};

inline MzXmlScan Scan(int num, std::string retentionTime, Points points, int msLevel = 1)
{
    MzXmlScan scan;
    scan.num = num;
    scan.msLevel = msLevel;
    scan.retentionTime = std::move(retentionTime);
    scan.points = std::move(points);
    return scan;
}

inline std::string PeaksElement(const Points& points, int precision, bool zlib)
{
    // Peaks are packed big-endian, to match the byteOrder "network" written in both forms of the
    // element.
    const Bytes packed = Pack(Flatten(points), precision, false);
    if (!zlib)
        return "<peaks precision=\"" + std::to_string(precision) +
               "\" byteOrder=\"network\" pairOrder=\"m/z-int\">" + Base64(packed) + "</peaks>";
    const Bytes compressed = Compress(packed);
    // compressedLen counts the compressed bytes before Base64, not the characters of the element's
    // text.
    return "<peaks precision=\"" + std::to_string(precision) +
           "\" byteOrder=\"network\" compressionType=\"zlib\" compressedLen=\"" +
           std::to_string(compressed.size()) + "\" contentType=\"m/z-int\">" +
           Base64(compressed) + "</peaks>";
}

inline std::string ScanElement(const MzXmlScan& scan)
{
    // The count comes from points even when peaks replaces the built element, so a caller can
    // declare a count that differs from the data.
    std::string peaksCount = std::to_string(scan.points.size());
    return "<scan num=\"" + std::to_string(scan.num) + "\" msLevel=\"" +
           std::to_string(scan.msLevel) + "\" peaksCount=\"" + peaksCount +
           "\" retentionTime=\"" + scan.retentionTime + "\"" + scan.extra + ">\n" +
           (scan.peaks.empty() ? PeaksElement(scan.points, scan.precision, scan.zlib)
                               : scan.peaks) +
           scan.inner + "</scan>\n";
}

// scanCount is written as given and not compared with scans, which allows documents whose header
// disagrees with their content.
inline std::string MzXml(const std::string& scans, int scanCount)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_2.1\">\n"
           "<msRun scanCount=\"" +
           std::to_string(scanCount) +
           "\" startTime=\"PT0S\">\n<parentFile fileName=\"x.raw\"/>\n" + scans +
           "</msRun>\n</mzXML>\n";
}

struct MzDataArray
{
    std::vector<double> values;
    int precision = 64;
    std::string endian = "little";
    // A length of 0 or more is written as it stands, so 0 declares an empty array even when values
    // follow.
    int length = -1; // the values' count when negative
};

inline std::string ArrayElement(const char* name, const MzDataArray& array)
{
    const int length = array.length >= 0 ? array.length : int(array.values.size());
    // The endian text goes into the attribute unchanged, while the bytes are little-endian just
    // for the exact word "little" and big-endian for any other text.
    return std::string("<") + name + "><data precision=\"" + std::to_string(array.precision) +
           "\" endian=\"" + array.endian + "\" length=\"" + std::to_string(length) + "\">" +
           Base64(Pack(array.values, array.precision, array.endian == "little")) + "</data></" +
           name + ">";
}

inline std::string Spectrum(int id, int msLevel, const MzDataArray& masses,
                            const MzDataArray& intensities)
{
    return "<spectrum id=\"" + std::to_string(id) +
           "\"><spectrumDesc><spectrumSettings><spectrumInstrument msLevel=\"" +
           std::to_string(msLevel) + "\" mzRangeStart=\"100\"/></spectrumSettings>" +
           "</spectrumDesc>" + ArrayElement("mzArrayBinary", masses) +
           ArrayElement("intenArrayBinary", intensities) + "</spectrum>\n";
}

inline std::string MzData(const std::string& spectra, int count, const char* version = "1.05")
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mzData version=\"") +
           version + "\" accessionNumber=\"1\">\n<description/>\n<spectrumList count=\"" +
           std::to_string(count) + "\">\n" + spectra + "</spectrumList>\n</mzData>\n";
}

/// The temporary parse file, read by its documented offsets.
struct TmpScan
{
    std::int32_t number = 0;
    double time = 0;
    Points points;
};
struct TmpImage
{
    std::int32_t number = 0;
    double minMass = 0, maxMass = 0, minIntensity = 0, maxIntensity = 0;
    std::vector<TmpScan> scans;
};
struct TmpFile
{
    std::string name;
    std::int32_t imageCount = 0;
    std::int32_t one = 0;
    std::vector<TmpImage> images;
    bool complete = false; // every count matched what followed, nothing left over
};

// Bytes are widened through uint8_t so that those above 0x7F are not sign-extended into the higher
// bits; FE FF FF FF gives -2.
inline std::int32_t I32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= std::uint32_t(std::uint8_t(b.at(at + k))) << (8 * k);
    return std::int32_t(v);
}
inline double F64(const std::string& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k)
        v |= std::uint64_t(std::uint8_t(b.at(at + k))) << (8 * k);
    return std::bit_cast<double>(v);
}

// Returns what was read so far when the data ends early, with complete still false. An image cut
// short is left out of images, although imageCount keeps the number stored in the file.
inline TmpFile ReadTmpFile(const std::string& path)
{
    const std::string b = TempFolder::ReadBytes(path);
    TmpFile file;
    if (b.size() < 268)
        return file;
    // The name field is 256 bytes wide; strnlen stops at the first zero byte or at the field's
    // end, so a name that fills the field needs no terminator.
    file.name.assign(b.data(), strnlen(b.data(), 256));
    file.imageCount = I32(b, 260);
    file.one = I32(b, 264);
    std::size_t at = 268;
    for (int i = 0; i < file.imageCount; ++i)
    {
        // An image header takes 48 bytes, and the four bytes after its number and after its scan
        // count are skipped.
        if (at + 48 > b.size())
            return file;
        TmpImage image;
        image.number = I32(b, at);
        image.minMass = F64(b, at + 8);
        image.maxMass = F64(b, at + 16);
        const int scans = I32(b, at + 24);
        image.minIntensity = F64(b, at + 32);
        image.maxIntensity = F64(b, at + 40);
        at += 48;
        for (int s = 0; s < scans; ++s)
        {
            if (at + 24 > b.size())
                return file;
            TmpScan scan;
            scan.number = I32(b, at);
            scan.time = F64(b, at + 8);
            const int points = I32(b, at + 16);
            at += 24;
            // The sign is tested first because a negative count would wrap in the unsigned sum:
            // with a 64-bit size_t, -1 at offset 340 gives 324 and would pass the size test.
            if (points < 0 || at + std::size_t(points) * 16 > b.size())
                return file;
            for (int p = 0; p < points; ++p, at += 16)
                scan.points.emplace_back(F64(b, at), F64(b, at + 8));
            image.scans.push_back(scan);
        }
        file.images.push_back(image);
    }
    // Bytes left after the last image also keep complete false.
    file.complete = at == b.size();
    return file;
}

inline void PutI32(std::string& b, std::int32_t value)
{
    for (int k = 0; k < 4; ++k)
        b += char(std::uint32_t(value) >> (8 * k));
}

inline void PutF64(std::string& b, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int k = 0; k < 8; ++k)
        b += char(bits >> (8 * k));
}

/// The points of "m/z intensity" lines, as the Python decoder prints them.
inline Points ParsePoints(const std::string& text)
{
    // Tokens are paired by whitespace, not by line, and a lone last token is dropped. Going
    // through strtod also accepts "inf" and "nan".
    Points points;
    std::istringstream lines(text);
    std::string mass;
    std::string intensity;
    while (lines >> mass >> intensity)
        points.emplace_back(std::strtod(mass.c_str(), nullptr),
                            std::strtod(intensity.c_str(), nullptr));
    return points;
}

/// The bytes of a temporary parse file holding images; the counts are those of the vectors.
inline std::string TmpFileBytes(const std::vector<TmpImage>& images)
{
    // The name field is all zeros, so ReadTmpFile gives an empty name. With three integers the
    // header is 268 bytes; one image with one scan of two points makes 268 + 48 + 24 + 32 = 372.
    std::string b(256, '\0');
    PutI32(b, 0);
    PutI32(b, std::int32_t(images.size()));
    PutI32(b, 1);
    for (const TmpImage& image : images)
    {
        PutI32(b, image.number);
        // Filler that puts the next double at offset 8 of the header, where the reader expects it.
        PutI32(b, 0);
        PutF64(b, image.minMass);
        PutF64(b, image.maxMass);
        PutI32(b, std::int32_t(image.scans.size()));
        PutI32(b, 0);
        PutF64(b, image.minIntensity);
        PutF64(b, image.maxIntensity);
        for (const TmpScan& scan : image.scans)
        {
            PutI32(b, scan.number);
            PutI32(b, 0);
            PutF64(b, scan.time);
            PutI32(b, std::int32_t(scan.points.size()));
            PutI32(b, 0);
            for (const auto& [mass, intensity] : scan.points)
            {
                PutF64(b, mass);
                PutF64(b, intensity);
            }
        }
    }
    return b;
}

/// image with its bounds those of its points (all 0 without points).
inline TmpImage WithBounds(TmpImage image)
{
    bool any = false;
    for (const TmpScan& scan : image.scans)
        for (const auto& [mass, intensity] : scan.points)
        {
            // The first point seeds all four bounds; starting from the default 0 would leave
            // minMass at 0 for masses 400 and 500. Without points the bounds passed in are kept.
            if (!any)
            {
                image.minMass = image.maxMass = mass;
                image.minIntensity = image.maxIntensity = intensity;
                any = true;
            }
            image.minMass = std::min(image.minMass, mass);
            image.maxMass = std::max(image.maxMass, mass);
            image.minIntensity = std::min(image.minIntensity, intensity);
            image.maxIntensity = std::max(image.maxIntensity, intensity);
        }
    return image;
}
} // namespace fixtures
