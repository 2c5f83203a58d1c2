/*
 * Maps pixel indices to evenly spaced coordinates and back over a range fixed at construction;
 * Crop and Clear leave it unchanged.
 */
#pragma once

#include "msrun/ImageAxes.h"

#include <memory>

/// origin + step * index for index 0 ... size - 1; no pixel elsewhere (huge values included).
class BoundedAxis : public ImageAxes::Axis
{
public:
    BoundedAxis(double origin, double step, int size) : m_origin(origin), m_step(step), m_size(size)
    {
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        // Adding 0.5 rounds to the nearest pixel: origin 10, step 2 and value 13.1 give 2.05, so
        // pixel 2.
        const double i = (value - m_origin) / m_step + 0.5;
        // Compared as a double before the cast, because converting a value beyond int is
        // undefined; NaN fails the test too.
        return i >= 0 && i < m_size ? int(i) : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<BoundedAxis>(m_origin, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};
