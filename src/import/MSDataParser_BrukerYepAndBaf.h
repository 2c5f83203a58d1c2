#pragma once

#include "import/DataParser.h"

#include <memory>

class EdalAnalysis;

/// Reads a Bruker acquisition (YEP, BAF or XMass fid) through the "EDAL.MSAnalysis" component:
/// the MS1 spectra inside the windows become the scans of one image, the MS/MS spectra precursor
/// records labelled "k (parent)".
class MSDataParser_BrukerYepAndBaf : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    /// The component opened on the folder that holds path; null when it is not installed or
    /// cannot open that folder.
    [[nodiscard]] static std::unique_ptr<EdalAnalysis> OpenAnalysis(const NFilePath& path);

private:
    /// Steps through the spectra; false with the cause in the import error.
    bool ReadSpectra(EdalAnalysis& analysis, const NFilePath& folder,
                     const ParsedTmpFileManager::Parameters& parameters);
};
