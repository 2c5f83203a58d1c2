#pragma once

#include "base/NFilePath.h"
#include "import/DataParser.h"
#include "import/PrecursorAnnotations.h"
#include "import/ProgressRanges.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GelID;
class ImportMessages;
class ImportProgress;
class MSImageAxes;
class NFile;
class NewMSRunFile;
class ParsedFileInformation;
class TmpFileInMemory;

/// Turns each image of a temporary parse file into an MS image file: every scan's points binned
/// onto the m/z grid of the mass step, scaled into 16 bits when they would not fit, written row
/// by row. Two passes over the temporary file, which is streamed (or read where the parse kept it
/// in memory); one row in memory at a time.
class ReduceImageManager
{
public:
    /// Widest image: bins of one row (a row takes 12 bytes per bin while it is built).
    static constexpr int kMaxWidth = 1 << 24;
    /// Most pixels of one image.
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 33;
    static constexpr int kHistogramSize = 65536;
    /// Grey levels at 0, 5, ... 100 percent of the pixels.
    static constexpr int kGrayLevelCount = 21;

    /// What one image of the file became: its MS image file and what the MS-Run made on that
    /// file takes.
    struct BuiltImage
    {
        BuiltImage();
        BuiltImage(BuiltImage&&) noexcept;
        BuiltImage& operator=(BuiltImage&&) noexcept;
        ~BuiltImage();

        NFilePath path;
        int width = 0;
        int height = 0;
        /// Set when the stored values were scaled: a stored x stands for the binned intensity
        /// x * factor + offset.
        bool calibrated = false;
        float factor = 1.0f;
        float offset = 0.0f;
        /// The initial contrast maps 0 .. this value.
        int contrastMaximum = 0;
        /// (percent, pixel value) for 0, 5, ... 100 percent.
        std::vector<std::pair<int, int>> grayLevels;
        /// m/z per column, retention time per row, the scan number as each row's label.
        std::unique_ptr<MSImageAxes> axes;
        /// The precursors that fall inside the image.
        std::vector<PrecursorPosition> precursors;
        /// The identity of the MS-Run saved on the file.
        std::unique_ptr<GelID> gelId;
        /// Until its MS-Run is saved, the temporary beside path that holds the image; it
        /// replaces the file at path once the parts are written into it too.
        std::unique_ptr<NewMSRunFile> file;
    };

    /// progress (may be null, not owned) receives the reports of the image phase.
    explicit ReduceImageManager(ImportProgress* progress);
    ReduceImageManager(const ReduceImageManager&) = delete;
    ReduceImageManager& operator=(const ReduceImageManager&) = delete;
    ~ReduceImageManager();

    /// Builds every image of the temporary file at tmpPath, saved where
    /// ParsedTmpFileManager::GetImageFilePath says for record's destination. Images that fail are
    /// skipped (no file left of them) and the next are built; false, with the first cause in the
    /// record's error, when the file could not be used or any image failed.
    [[nodiscard]] bool BuildImages(ParsedFileInformation& record, const NFilePath& tmpPath,
                                   double massStep, int massUnit, int scanUnit,
                                   const std::vector<DataParser::Precursor>& precursors);
    /// Builds the image whose header was just read from the open temporary file into its MS
    /// image file at destination; false, with the cause in messages (none for an image without
    /// scans), on failure, and destination stays as it was. The file replaces destination only
    /// once complete with its MS-Run: at once, or, without MS-Runs made now, by MakeMSRuns.
    [[nodiscard]] bool WriteMSImage(const NFilePath& destination, double massStep, int massUnit,
                                    int scanUnit, const DataParser::ImageHeader& header,
                                    ImportMessages& messages, BuiltImage& out);

    /// Whether BuildImages makes and saves each image's MS-Run at once (the default). Off, it
    /// writes only the images' files, and MakeMSRuns makes their MS-Runs afterwards on the
    /// user-interface thread, which owns the registry of file identities.
    void SetMakeMSRuns(bool now) { m_makeMSRuns = now; }
    /// The MS-Run of each image built without one, its file identity registered and its parts
    /// saved into its file, which then takes its place; record takes the last one's identity.
    /// An image whose MS-Run fails is deleted, leaving the file at its place as it was, and
    /// leaves record's results, with the cause in messages; false when one failed.
    /// User-interface thread.
    [[nodiscard]] bool MakeMSRuns(ParsedFileInformation& record, ImportMessages& messages);

    /// Where BuildImages reads the temporary file's bytes from while memory (may be null, not
    /// owned) holds any, instead of the file.
    void SetMemory(const TmpFileInMemory* memory) { m_memory = memory; }

    /// The images built by the last BuildImages, in file order.
    [[nodiscard]] const std::vector<BuiltImage>& GetImages() const { return m_images; }

    /// The grey levels of an image whose written values lie in low .. high: for each percent,
    /// the value at which the pixels counted from max(low, 1) reach that share of all pixels
    /// from there to high (0 for 0 percent).
    [[nodiscard]] static std::vector<std::pair<int, int>>
    ComputeGrayLevels(const std::vector<std::int32_t>& histogram, int low, int high);

private:
    class TmpReader;
    struct Pass;

    [[nodiscard]] bool OpenTmpFile(const NFilePath& path, ImportMessages& messages);
    void CloseTmpFile();
    [[nodiscard]] bool ReadScanHeader(DataParser::ScanHeader& out, ImportMessages& messages);
    /// Makes the MS-Run of a written image, with its file identity, saves its parts into the
    /// image's temporary and puts that in the image's place; false when the file does not open,
    /// the save fails or the file cannot be put in place. A failed write is told in messages
    /// with its file and reason, not in a box.
    [[nodiscard]] bool SaveMSRun(BuiltImage& image, ImportMessages& messages);
    /// SaveMSRun's steps; error is the errno of a failure that no box told, else 0.
    [[nodiscard]] bool SaveMSRunParts(BuiltImage& image, int& error);
    /// Reads past scanCount scans from the current position.
    [[nodiscard]] bool SkipScans(int scanCount, ImportMessages& messages);
    [[nodiscard]] bool Discretise(Pass& pass, ImportMessages& messages);
    /// Reads the next pointCount points of the file into the row accumulator.
    [[nodiscard]] bool ReadPoints(const Pass& pass, int pointCount, ImportMessages& messages);
    [[nodiscard]] bool Report(double fraction);

    std::unique_ptr<TmpReader> m_tmp; // the temporary file open for reading, null outside a build
    ImportProgress* m_progress;       // not owned
    const TmpFileInMemory* m_memory = nullptr; // not owned
    ProgressRanges m_ranges;
    std::vector<double> m_accumulator;
    std::vector<std::int32_t> m_row;
    std::vector<BuiltImage> m_images;
    bool m_makeMSRuns = true;
};
