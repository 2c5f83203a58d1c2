#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"

#include <vector>

/// An MS/MS precursor of a new MS-Run placed on its image.
struct PrecursorPosition
{
    /// Its place in the parser's precursor list, from 0 (gaps where a precursor fell outside).
    int index = 0;
    /// The parser's label: the MS/MS scan number and its MS scan, "2(ms 1)".
    NString label;
    double mass = 0;
    double retentionTime = 0;
    /// The pixel of (mass, retention time) through the MS-Run's axes.
    int x = 0;
    int y = 0;
};

/// Where the precursors of an imported MS-Run become its "MS/MS" annotations. The annotation
/// layer implements it; the import hands the positions over on the user-interface thread once
/// the file is finished.
class PrecursorAnnotations
{
public:
    virtual ~PrecursorAnnotations() = default;
    /// positions in list order, all inside the image of the MS-Run file at path.
    virtual void CreatePrecursorAnnotations(const NFilePath& path,
                                            const std::vector<PrecursorPosition>& positions) = 0;
};
