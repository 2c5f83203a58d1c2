#pragma once

#include "import/DataParser.h"

#include <cstdint>

class NBaseString;
class NBigString;
class NIAsciiStreamFile;

/// Reads the spectra export of the MassLynx software into the temporary parse file: the scans
/// of function 1 with their points, and from function 2 the retention time and parent mass of
/// each MS/MS scan as a precursor record. Retention times are in minutes.
class MSDataParser_MassLynxTxt : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    /// "FUNCTION" and an integer, separated by one blank.
    static bool IsFunctionLine(const NBaseString& line, int& function);
    /// "Scan", any field and an integer n, tab-separated; index is n - 1.
    static bool IsScanLine(const NBaseString& line, int& index);

private:
    /// The next line, counted in the bytes read; false at the end of the file.
    bool ReadLine(NIAsciiStreamFile& stream, NBigString& line);
    /// ReportProgress of the bytes read; false once the user asked to stop.
    bool Continue();
    /// The scans of function 1; false when the parse fails.
    bool ReadFunction1(NIAsciiStreamFile& stream, NBigString& line,
                       const ParsedTmpFileManager::Parameters& parameters);
    /// The points of an accepted scan up to an empty line or the end of the file.
    bool ReadPoints(NIAsciiStreamFile& stream, NBigString& line, bool accepted, int index,
                    const ParsedTmpFileManager::Parameters& parameters);
    /// The next line that begins with "FUNCTION" after function 1 ended early.
    bool FindNextFunction(NIAsciiStreamFile& stream, NBigString& line);
    /// The precursors of function 2.
    bool ReadFunction2(NIAsciiStreamFile& stream, NBigString& line,
                       const ParsedTmpFileManager::Parameters& parameters);

    std::int64_t m_fileSize = 0;
    std::int64_t m_bytesRead = 0;
    int m_function = 0;
    int m_linesSinceCheck = 0;
};
