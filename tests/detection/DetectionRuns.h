#pragma once

// Small MS-Runs for the detection tests: images written as MS image files, opened with an m/z
// axis along the columns.

#include "GelWorld.h"
#include "MSImageReference.h"
#include "msrun/MSImageAxes.h"

#include <cmath>
#include <memory>
#include <string>

namespace detection_test
{
using msimage_test::Image;
using msimage_test::Row;

/// A regular axis of a given unit.
class UnitAxis : public ImageAxes::Axis
{
public:
    UnitAxis(int unit, double origin, double step, int size)
        : m_origin(origin), m_step(step), m_size(size)
    {
        m_unit = unit;
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        const int i = int(std::floor((value - m_origin) / m_step + 0.5));
        return i >= 0 && i < m_size ? i : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<UnitAxis>(m_unit, m_origin, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};

/// image as an MS-Run at path: m/z 300 + step x column (no m/z axis when step is 0), one second
/// per row.
inline Ptr<Gel> OpenRun(const std::string& path, const Image& image, double step = 0.05)
{
    EXPECT_TRUE(msimage_test::WriteImage(path, image));
    Ptr<Gel> gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    const int width = int(image.front().size());
    const int height = int(image.size());
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<UnitAxis>(step > 0 ? kAxisMz : kAxisXPixels, 300.0,
                                              step > 0 ? step : 1.0, width));
    axes->SetYAxis(std::make_unique<UnitAxis>(kAxisSeconds, 0.0, 1.0, height));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// An isotope trace: a Gaussian elution profile over rows, three columns wide as profile data
/// gives it (half height beside the apex column).
struct Trace
{
    int column;
    int row;
    double height;
    double sigma = 4.0;
};

inline void AddTrace(Image& image, const Trace& trace)
{
    const int height = int(image.size());
    for (int y = 0; y < height; ++y)
    {
        const double d = (y - trace.row) / trace.sigma;
        const double v = trace.height * std::exp(-0.5 * d * d);
        if (v < 1.0)
            continue;
        const double shape[3] = {0.5, 1.0, 0.5};
        for (int k = -1; k <= 1; ++k)
        {
            const int x = trace.column + k;
            if (x >= 0 && x < int(image[std::size_t(y)].size()))
                image[std::size_t(y)][std::size_t(x)] += std::int32_t(v * shape[k + 1]);
        }
    }
}

inline Image Blank(int width, int height)
{
    return Image(std::size_t(height), Row(std::size_t(width), 0));
}
} // namespace detection_test
