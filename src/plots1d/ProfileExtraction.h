#pragma once

#include "base/QRect.h"

#include <vector>

class Gel;

/// Cuts one profile out of an MS-Run image: along the rows (kind 1, a chromatogram: one point
/// per scan, the object's columns merged) or along the columns (kind 0, a mass spectrum: one
/// point per column, the object's rows merged). The lines across the object are read a strip
/// at a time and merged into running 64-bit values, so a wide object never sits in memory at
/// once; Median, which needs every value of a point, reads strips along the profile instead.
class ProfileExtraction
{
public:
    static constexpr int kChromatogram = 1;
    static constexpr int kMassSpectrum = 0;
    /// Lines (or profile points, for Median) read at a time.
    static constexpr int kStripLines = 256;

    /// The object's pixels (rectangle inclusive, clipped to the image) between the profile
    /// pixels first and last, resampled by the data access to at most count points and merged
    /// by the function code (anything but 0 to 3 takes the object's last line). y gets
    /// intensities (levels clamped to 16 bits, then the MS-Run's intensity scale), x the axis
    /// values of the points' pixels. False, x and y untouched, when the region does not read.
    static bool Extract(Gel& run, const QRect& object, int kind, int function, int first, int last,
                        int count, std::vector<double>& x, std::vector<double>& y,
                        int stripLines = kStripLines);

    /// The merged 16-bit levels only, before the intensity scale.
    static bool ExtractLevels(Gel& run, const QRect& object, int kind, int function, int first,
                              int last, int count, std::vector<int>& levels,
                              int stripLines = kStripLines);
};
