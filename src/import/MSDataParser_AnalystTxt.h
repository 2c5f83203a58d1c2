#pragma once

#include "import/DataParser.h"

class NBaseString;
class NIAsciiStreamFile;

/// Reads the tab-separated spectra export of the Analyst software into the temporary parse file:
/// a file header line announcing the scans, then per scan a header line and its point lines.
/// Retention times are in minutes. Damaged scans are skipped with a warning; the read ends at
/// the end of the file whatever the header announced.
class MSDataParser_AnalystTxt : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    /// Exactly 6 fields, the 6th beginning with an integer: the announced scan count.
    static bool IsFileHeaderLine(const NBaseString& line, int& scanCount);

private:
    enum class Outcome
    {
        kNext,   // go on with the next scan
        kEnd,    // the windows or the file ended: the read is complete
        kFailed, // a write failed or the user stopped: the parse fails
    };
    Outcome ReadScan(NIAsciiStreamFile& stream, int k, int scanCount,
                     const ParsedTmpFileManager::Parameters& parameters);
};
