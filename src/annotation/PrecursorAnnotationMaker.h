#pragma once

#include "import/PrecursorAnnotations.h"

/// The precursors of an imported MS-Run as its "MS/MS" annotations: the category is cleared,
/// each precursor inside the image becomes a one-pixel annotation labelled with its index, and
/// the MS-Run is saved.
class PrecursorAnnotationMaker : public PrecursorAnnotations
{
public:
    void CreatePrecursorAnnotations(const NFilePath& path,
                                    const std::vector<PrecursorPosition>& positions) override;
};
