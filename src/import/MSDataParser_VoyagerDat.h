#pragma once

#include "import/DataParser.h"

#include <functional>
#include <vector>

class DataAccessWrapper;
class ImportQuestions;

/// Reads a Voyager file through the "Biospec Data Access" component. Its spectra are cut into
/// images by their plate position ("YPosAbs"); the user chooses a range of those images before the
/// parse, written either one image each or added up into one summary image.
class MSDataParser_VoyagerDat : public DataParser
{
public:
    /// Images as runs of consecutive spectra: for each, its spectrum count and its first
    /// spectrum (from 0).
    struct ImageCut
    {
        std::vector<int> counts;
        std::vector<int> starts;
    };

    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;
    /// Once the range is chosen: 1 in summary mode, else the chosen images.
    [[nodiscard]] int GetPlannedImageCount() const override;

    /// Cuts the open file's spectra into images: a spectrum whose "YPosAbs" is below the one
    /// before starts a new image (an unreadable value keeps the one before). goOn is asked
    /// before each spectrum; false when it answered false.
    static bool CutImages(DataAccessWrapper& access, ImageCut& out,
                          const std::function<bool()>& goOn);
    /// Asks questions for the images of path within the proposal first..last; false when
    /// cancelled or the answer lies outside the proposal.
    static bool AskImageRange(ImportQuestions& questions, const NFilePath& path, int& first,
                              int& last, bool& summary);
    /// Whether first..last is a choice within the proposal givenFirst..givenLast.
    [[nodiscard]] static bool IsValidRange(int givenFirst, int givenLast, int first, int last);

protected:
    bool Ask(const NFilePath& inputPath, ImportQuestions& questions) override;

private:
    /// One image of the chosen ones per image of the parse file.
    bool WriteSeparate(DataAccessWrapper& access, const NFilePath& inputPath, const ImageCut& cut,
                       const ParsedTmpFileManager::Parameters& parameters);
    /// Row r of one image holds the r-th spectrum of every chosen image.
    bool WriteSummary(DataAccessWrapper& access, const NFilePath& inputPath, const ImageCut& cut,
                      const ParsedTmpFileManager::Parameters& parameters);
    /// The points of spectrum (from 1) into the current scan; false when a write failed.
    bool WriteSpectrum(DataAccessWrapper& access, int spectrum,
                       const ParsedTmpFileManager::Parameters& parameters);
    /// The component on inputPath; false with the cause in the import error.
    bool OpenFile(DataAccessWrapper& access, const NFilePath& inputPath);
    /// Whether the user asked to stop; then the import error says so.
    bool Interrupted();

    // The choice made before the parse.
    bool m_chosen = false;
    int m_imageCount = 0; // the images the file had when the range was chosen
    int m_first = 0;
    int m_last = 0;
    bool m_summary = false;
};
