#pragma once

#include "import/DataParser.h"
#include "import/Parser_MzData.h"

/// Reads an mzData file (1.05 or later) into the temporary parse file: one image of the MS1
/// spectra inside the windows, placed by their index among the accepted spectra, and a
/// precursor record per accepted MS/MS spectrum.
class MSDataParser_MzData : public DataParser, public Parser_MzData
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    void HeaderIsStored(ElementNode& header) override;
    void ScanIsStored(MsDataSpectrum& spectrum) override;
    void EndOfRun() override;

private:
    const ParsedTmpFileManager::Parameters* m_parameters = nullptr;
    int m_spectrumCount = 0;
    int m_spectraSeen = 0;
    int m_accepted = 0;
    int m_ms1Written = 0;
    int m_lastMS1Id = 0;
};
