#pragma once

#include "import/DataParser.h"
#include "import/Parser_MzXML.h"

/// Reads an mzXML file into the temporary parse file: one image of the MS1 scans inside the
/// windows, retention times in seconds, and a precursor record per accepted MS/MS scan.
class MSDataParser_MzXML : public DataParser, public Parser_MzXML
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    void HeaderIsStored(ElementNode& header) override;
    void ScanIsStored(ScanElt& scan) override;
    void EndOfRun() override;

private:
    const ParsedTmpFileManager::Parameters* m_parameters = nullptr;
    int m_scanCount = 0;
    int m_scansSeen = 0;
    int m_ms1Written = 0;
    int m_lastMS1Number = 0;
    double m_previousTime = 0; // of the scan seen last; -infinity before the first
};
