#pragma once

#include "msrun/ImageAxes.h"
#include "msrun/MassScale.h"

#include <cstdint>

/// The axis class of MS-Runs: a table of values with a unit.
class MSAxis : public ImageAxes::AxisWithArrayImplementation
{
public:
    /// Stores the unit and empties the values.
    void Reset(int unit);
    /// count values from origin by step, as a running sum; a negative count keeps the values.
    void SetRegular(int unit, int count, double origin, double step);
    [[nodiscard]] std::unique_ptr<Axis> Clone() const override;
};

/// The m/z axis of an MS-Run with a spectra file: the index of a column is a bin of the spectra
/// file's mass scale. The inherited value table stays empty: at up to 10^8 bins it would take
/// 800 MB, and every value comes from the scale.
class MzAxis : public MSAxis
{
public:
    /// The scale set up from its stored form (left at its default when that is out of range);
    /// count bins.
    MzAxis(const MSFile::MassScaleParams& params, std::int32_t count, int unit);

    /// The start mass of bin index.
    [[nodiscard]] double GetValue(int index) const override;
    /// The bin of value, or kNoPixel outside 0 .. count - 1 (a negative or NaN mass included).
    [[nodiscard]] int GetIndex(double value) const override;
    [[nodiscard]] int GetSize() const override { return m_count; }
    /// Keeps the bins first .. last (cut to the axis): bin first becomes index 0.
    void Crop(int first, int last) override;
    [[nodiscard]] std::unique_ptr<Axis> Clone() const override;

    [[nodiscard]] const MSFile::MassScale& GetMassScale() const { return m_scale; }

private:
    MSFile::MassScale m_scale;
    std::int32_t m_count = 0;
};
