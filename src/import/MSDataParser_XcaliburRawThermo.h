#pragma once

#include "import/DataParser.h"

#include <memory>

class XcaliburRawReader;

/// Reads a Thermo Xcalibur raw file through the raw-file reader component: every MS scan of every
/// MS controller into one image (retention times in minutes), every MS/MS scan as a precursor
/// labelled "scan(ms precursor scan)".
class MSDataParser_XcaliburRawThermo : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override;

    /// The reader with path open; null when the component is missing or cannot open the file.
    [[nodiscard]] static std::unique_ptr<XcaliburRawReader> CreateRawReader(const NFilePath& path);

private:
    /// The scans of every MS controller; false with the cause in the import error. scan is the
    /// scan being read when the reader raises an error.
    bool ReadScans(XcaliburRawReader& reader, const ParsedTmpFileManager::Parameters& parameters,
                   long& scan);
    /// The points of MS scan scan; false with the cause in the import error.
    bool ReadMassList(XcaliburRawReader& reader, long scan,
                      const ParsedTmpFileManager::Parameters& parameters);
};
