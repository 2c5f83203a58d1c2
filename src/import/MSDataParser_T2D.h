#pragma once

#include "import/DataParser.h"

#include <cstdint>
#include <memory>
#include <string>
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

    /// A zlib stream kept from one block to the next.
    class Inflater;

    bool ReadFileHeader();
    bool ReadTrailer();
    /// The next spectrum's header and data block, checked (index from 0).
    bool ReadSpectrum(int index);
    /// Refuses a spectrum whose format, sizes or calibration cannot be read.
    bool CheckSpectrum(int index);
    /// Refuses the spectrum read last when the image would pass the image building's limits
    /// with its points: too many bins at the mass step, or too many pixels with the trailer's
    /// count of spectra.
    bool CheckImageSize(int index, const ParsedTmpFileManager::Parameters& parameters);
    /// Stores the points of the spectrum read last.
    bool StoreSpectrum(int index, const ParsedTmpFileManager::Parameters& parameters);
    /// Calls visit(i, value) for each value of the spectrum read last, in order, inflating its
    /// block piece by piece; false when visit answers false, or, with the import error set,
    /// when the block does not inflate to exactly its values.
    template <class Visit> bool VisitValues(int index, Visit&& visit);
    /// The calibrated mass of value i of the spectrum read last.
    [[nodiscard]] double Mass(std::int32_t i) const;
    /// Exactly length bytes at the current position; "Unable to read data" naming what when the
    /// file holds fewer.
    bool ReadBytes(std::uint8_t* bytes, std::int64_t length, const std::string& what);
    /// The import error "text in '<file>': field".
    void Refuse(const char* text, const std::string& field);
    /// The import error "Bad data format in '<file>': what".
    void SetBadFormat(const std::string& what);

    std::unique_ptr<NFile> m_input;
    std::string m_inputName; // the input's file name, for the messages
    std::int64_t m_inputSize = 0;
    FileHeader m_fileHeader;
    Trailer m_trailer;
    SpectrumHeader m_spectrumHeader;
    std::vector<std::uint8_t> m_data;     // the data block as stored; grown, never shrunk
    std::vector<std::uint8_t> m_inflated; // one piece of the inflated block
    std::unique_ptr<Inflater> m_inflater; // made by the first compressed block
};
