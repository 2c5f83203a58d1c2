#pragma once

#include "import/DataParser.h"

#include <cstdint>
#include <memory>
#include <vector>

class NFile;

/// Reads a T2D file (time-of-flight spectra with their calibration) into the temporary parse
/// file: every spectrum one scan of a single image, numbered from 0, without retention time.
class MSDataParser_T2D : public DataParser
{
public:
    static constexpr int kFileHeaderSize = 164;
    static constexpr int kSpectrumHeaderSize = 320;
    static constexpr int kTrailerReadSize = 20;
    static constexpr std::uint32_t kFileSignature = 0xA55A1234;
    static constexpr std::uint32_t kTrailerSignature = 0x5AA54321;
    static constexpr std::uint32_t kSpectrumSignature = 0x5A5A1243;

    MSDataParser_T2D();
    ~MSDataParser_T2D() override;

    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    /// The first kFileHeaderSize bytes of a file are a T2D file header: its signature and its
    /// two header sizes.
    [[nodiscard]] static bool IsFileHeader(const std::uint8_t* bytes);

private:
    struct FileHeader
    {
        std::uint16_t headerSize = 0;
        std::uint32_t signature = 0;
        std::uint16_t spectrumHeaderSize = 0;
        std::uint16_t trailerSize = 0;
    };
    struct Trailer
    {
        std::uint32_t signature = 0;
        std::int32_t spectrumCount = 0;
    };
    struct SpectrumHeader
    {
        std::uint32_t signature = 0;
        std::uint16_t intensityFormat = 0;
        std::uint16_t compression = 0;
        std::int32_t valueCount = 0;
        std::int32_t blockLength = 0;
        double firstTime = 0;
        double timeStep = 0;
        std::uint16_t equation = 0;
        double t0 = 0;
        double c1 = 0;
        double c2 = 0;
        double c3 = 0;
        double c4 = 0;
    };

    bool ReadFileHeader();
    bool ReadTrailer();
    /// The next spectrum's intensities and masses.
    bool ReadSpectrum();
    bool ReadIntensities();
    bool ComputeMasses();
    /// Exactly length bytes at the current position; "Unable to read data" when the file holds
    /// fewer.
    bool ReadBytes(std::uint8_t* bytes, std::int64_t length);

    std::unique_ptr<NFile> m_input;
    std::int64_t m_inputSize = 0;
    FileHeader m_fileHeader;
    Trailer m_trailer;
    SpectrumHeader m_spectrumHeader;
    std::vector<std::uint8_t> m_data;     // the data block as stored; grown, never shrunk
    std::vector<std::uint8_t> m_inflated; // the inflated block; grown, never shrunk
    int m_valueCount = 0;
    std::vector<double> m_intensities;
    std::vector<double> m_masses;
};
