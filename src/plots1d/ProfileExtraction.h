#pragma once

#include "base/QRect.h"

#include <vector>

class Gel;

/// Cuts one profile out of an MS-Run image: along the rows (kind 1, a chromatogram: one point
/// per scan, the object's columns merged) or along the columns (kind 0, a mass spectrum: one
/// point per column, the object's rows merged). A wide object never sits in memory at once: at
/// full resolution the profile is read a strip of points at a time (rows of a chromatogram,
/// as the storage keeps them), each point merged from all its values; a resampled profile is
/// read a strip of lines at a time into running 64-bit sums (Median, which needs every value
/// of a point, then reads the region at once).
class ProfileExtraction
{
public:
    static constexpr int kChromatogram = 1;
    static constexpr int kMassSpectrum = 0;
    /// Values read at a time (16 MB): a strip holds as many lines or points as fit.
    static constexpr int kStripValues = 1 << 22;

    /// The object's pixels (rectangle inclusive, clipped to the image) between the profile
    /// pixels first and last, resampled by the data access to at most count points and merged
    /// by the function code (anything but 0 to 3 takes the object's last line). y gets
    /// intensities (levels clamped to 16 bits, then the MS-Run's intensity scale), x the axis
    /// values of the points' pixels. With the current sheet's display mass step on an MS-Run
    /// with a spectra file, the column bounds cover whole display bins (a chromatogram then
    /// merges at least by Max; each point of a mass spectrum takes its bin's largest value).
    /// False, x and y untouched, when the region does not read.
    static bool Extract(Gel& run, const QRect& object, int kind, int function, int first, int last,
                        int count, std::vector<double>& x, std::vector<double>& y,
                        int stripValues = kStripValues);

    /// The merged 16-bit levels only, before the intensity scale.
    static bool ExtractLevels(Gel& run, const QRect& object, int kind, int function, int first,
                              int last, int count, std::vector<int>& levels,
                              int stripValues = kStripValues);
};
