#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "import/ParsedTmpFileManager.h"
#include "import/ProgressRanges.h"
#include "import/TmpFileInMemory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImportMessages;
class ImportProgress;
class ImportQuestions;
class NFile;
class ParseWarning;
class TmpFileInMemory;

/// Base of the format readers: owns the temporary parse file while a parse runs and writes its
/// records, little-endian, front to back through a buffer; only the three headers are rewritten
/// in place. Layout: a 268-byte file header, then per image a 48-byte image header and its scans,
/// each a 24-byte scan header and its 16-byte points.
class DataParser
{
public:
    static constexpr int kFileHeaderSize = 268;
    static constexpr int kNameSize = 256;
    static constexpr int kImageHeaderSize = 48;
    static constexpr int kScanHeaderSize = 24;
    static constexpr int kPointSize = 16;

    struct FileHeader
    {
        std::string name; // the input path's last 256 bytes
        std::int32_t imageCount = 0;
        std::int32_t one = 1;
    };
    struct ImageHeader
    {
        std::int32_t number = 0;
        double minMass = 0;
        double maxMass = 0;
        std::int32_t scanCount = 0;
        double minIntensity = 0;
        double maxIntensity = 0;
    };
    struct ScanHeader
    {
        std::int32_t number = 0;
        double retentionTime = 0;
        std::int32_t pointCount = 0;
    };
    struct Point
    {
        double mass = 0;
        double intensity = 0;
    };
    /// An MS/MS scan's precursor, kept in memory for the image building.
    struct Precursor
    {
        int scanNumber = 0;
        int msmsScanNumber = 0;
        double retentionTime = 0;
        double precursorMass = 0;
        NString label;
    };

    DataParser();
    DataParser(const DataParser&) = delete;
    DataParser& operator=(const DataParser&) = delete;
    virtual ~DataParser();

    /// Opens tmpPath for writing, parses inputPath into it, closes it in every outcome; failures
    /// go to messages.
    bool Run(const NFilePath& inputPath, const NFilePath& tmpPath,
             const ParsedTmpFileManager::Parameters& parameters, ImportMessages& messages);
    /// The import error when the memory for reading inputPath ran out.
    [[nodiscard]] static NString OutOfMemory(const NFilePath& inputPath);
    /// Reads the input and writes the temporary file.
    virtual bool Parse(const NFilePath& inputPath,
                       const ParsedTmpFileManager::Parameters& parameters);

    /// Asks, on the user-interface thread before the parse, what the reader must know from the
    /// user; false, with the cause in messages, when there is no answer.
    bool AskBeforeParse(const NFilePath& inputPath, ImportQuestions& questions,
                        ImportMessages& messages);
    /// The MS image files the parse will give, when known before it runs; 0 when not known.
    [[nodiscard]] virtual int GetPlannedImageCount() const { return 0; }

    /// While memory (may be null, not owned) takes the temporary file's bytes within its budget,
    /// Run keeps them there and writes no file; past the budget it writes the file as without.
    void SetMemory(TmpFileInMemory* memory) { m_memory = memory; }

    /// progress (may be null, not owned) receives ReportProgress.
    void SetProgress(ImportProgress* progress) { m_progress = progress; }
    [[nodiscard]] const std::vector<Precursor>& GetPrecursors() const { return m_precursors; }

protected:
    /// What AskBeforeParse asks; the base asks nothing.
    virtual bool Ask(const NFilePath& inputPath, ImportQuestions& questions);

    void SetFileHeader(const NBaseString& name, int imageCount);
    void SetImageHeader(int imageNumber, double minMass, double maxMass, int scanCount,
                        double minIntensity, double maxIntensity);
    void SetScanHeader(int scanNumber, double retentionTime, int pointCount);
    /// A negative intensity becomes 0.
    void SetPoint(double mass, double intensity);
    void UpdateMassBounds(double mass);
    void UpdateIntensityBounds(double intensity);

    /// Each writes its record where the file ends (first write) or again where it was first
    /// written (rewrite); false, with the cause in the import error, on failure.
    bool WriteFileHeader(bool rewrite);
    bool WriteImageHeader(bool rewrite);
    bool WriteScanHeader(bool rewrite);
    bool WritePoints();
    /// The point step of every reader: a point inside the mass window widens the image's bounds,
    /// is written and counted in its scan; a point with a non-finite value is dropped.
    bool StorePoint(double mass, double intensity,
                    const ParsedTmpFileManager::Parameters& parameters);
    /// StorePoint for count points given as mass and intensity in turn.
    bool StorePoints(const double* pairs, int count,
                     const ParsedTmpFileManager::Parameters& parameters);

    /// The file header of one image and that image's empty header, both written; false when a
    /// write failed.
    bool BeginSingleImage(const NFilePath& inputPath);
    /// The frame of a reader that writes one image: the file header, an empty image header,
    /// then read, which throws Error. The stop at the end of the windows counts as success; the
    /// first warning goes to the import warning, any other Error formatted to the import error.
    bool ParseSingleImage(const NFilePath& inputPath,
                          const std::function<void(ParseWarning&)>& read);
    /// Error when a write failed (its cause is in the import error already).
    void CheckWritten(bool written) const;

    /// fraction 0 to 1 of the current progress range; false once the user asked to stop.
    bool ReportProgress(double fraction);
    /// ReportProgress of seen elements out of the announced count (0 without a count); Error
    /// "Interrupt by user" once the user asked to stop.
    void ReportElementProgress(int seen, int announced);
    /// Further reports cover from..to (fractions of the current range).
    void PushProgressRange(double from, double to);
    void PopProgressRange();

    void AddPrecursor(int scanNumber, int msmsScanNumber, double retentionTime,
                      double precursorMass, const NBaseString& label);

    void SetImportError(const NBaseString& text);
    void SetImportWarning(const NBaseString& text);
    [[nodiscard]] bool HasImportError() const;

    [[nodiscard]] ImageHeader& GetImageHeaderRecord() { return m_imageHeader; }
    [[nodiscard]] ScanHeader& GetScanHeaderRecord() { return m_scanHeader; }

private:
    bool OpenTmpFile(const NFilePath& tmpPath);
    void CloseTmpFile();
    /// Appends bytes behind what was written.
    bool Append(const std::uint8_t* bytes, std::size_t length);
    /// Writes length bytes at position, inside what was written already.
    bool WriteAt(std::int64_t position, const std::uint8_t* bytes, std::size_t length);
    bool Flush();
    /// Writes what memory holds to the file, which takes every later write.
    bool Spill();
    /// Marks count points just gathered at the end of the buffer.
    void AddPointRun(std::size_t count);
    bool WriteRecord(bool rewrite, std::int64_t& position, const std::uint8_t* bytes,
                     std::size_t length, const char* failure);
    /// Keeps errno as the reason of the temporary file's failed write.
    bool NoteWriteError();
    /// text, with the temporary file and the reason of its failed write when one is known.
    void SetWriteError(const char* text);

    std::unique_ptr<NFile> m_file;
    NFilePath m_tmpPath;
    int m_writeError = 0;                // errno of the temporary file's first failed write
    TmpFileInMemory* m_memory = nullptr; // not owned
    bool m_inMemory = false;             // the bytes gathered go to m_memory, not to m_file
    std::vector<TmpFileInMemory::PointRun> m_pointRuns; // the points in m_buffer, in memory
    std::vector<std::uint8_t> m_buffer;   // room for the bytes not yet in the file
    std::size_t m_pending = 0;            // bytes of m_buffer not yet in the file
    std::int64_t m_flushed = 0;           // bytes in the file
    FileHeader m_fileHeader;
    ImageHeader m_imageHeader;
    ScanHeader m_scanHeader;
    Point m_point;
    std::vector<Precursor> m_precursors;
    std::int64_t m_fileHeaderPosition = -1;
    std::int64_t m_imageHeaderPosition = -1;
    std::int64_t m_scanHeaderPosition = -1;
    ImportProgress* m_progress = nullptr;
    ProgressRanges m_ranges;
    ImportMessages* m_messages = nullptr;
};
