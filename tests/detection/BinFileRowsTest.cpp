// The band reader over an MS-Run with a spectra file: rows read at the mass step.
#include "DetectionRuns.h"
#include "ScansFiles.h"
#include "detection/RowExtractManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// m/z 400 x 1.05^index: the bins widen with the mass.
class GeometricMzAxis : public ImageAxes::Axis
{
public:
    explicit GeometricMzAxis(int size) : m_size(size) { m_unit = kAxisMz; }
    double GetValue(int index) const override { return 400.0 * std::pow(1.05, index); }
    int GetIndex(double value) const override
    {
        const int i = int(std::lround(std::log(value / 400.0) / std::log(1.05)));
        return i >= 0 && i < m_size ? i : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<GeometricMzAxis>(m_size);
    }
    void Clear() override {}

private:
    int m_size;
};
} // namespace

TEST(BinFileRows, ReadAtTheMassStepAndScaledBack)
{
    TestCommandHost commands;
    spectra_test::ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra = spectra_test::WriteSpectraFile(
        path, spectra_test::kSmallMasses, spectra_test::kSmallResolutions, 256, 5,
        [](int i, int n)
        {
            std::vector<std::int32_t> s(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                s[std::size_t(k)] = 10 + k + i;
            return s;
        });
    const int width = int(spectra[0].size());
    ASSERT_EQ(width, 17);
    Ptr<Gel> gel;
    CreateGelForNewFile(spectra_test::PathOf(path), gel);
    ASSERT_TRUE(gel->EnsureImage());
    ASSERT_TRUE(gel->HasSpectraFile());
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<GeometricMzAxis>(width));
    axes->SetYAxis(std::make_unique<detection_test::UnitAxis>(kAxisSeconds, 0.0, 1.0, 5));
    gel->SetAxes(std::move(axes));
    // The mean step: (400 x 1.05^16 - 400) / 16 = 29.57.
    const double step = gel->GetMzStepPerPixel();
    ASSERT_NEAR(step, 29.572, 0.001);

    struct Case
    {
        QRect region;
        int targetWidth; // m/z span / step, rounded
        QRect box;       // a box of read columns
        QRect imageBox;  // in MS-Run pixels
        int readWidth;   // what the spectra file gives: no more than its bins
    };
    const Case cases[] = {
        // 191.0 / 29.57 = 6.46: 6 columns for 8 pixels.
        {QRect(0, 0, 8, 4), 6, QRect(2, 1, 4, 3), QRect(3, 1, 6, 3), 6},
        // 282.2 / 29.57 = 9.54: 10 columns for 8 pixels, of which the file gives 9; the last
        // stays empty.
        {QRect(8, 0, 16, 4), 10, QRect(2, 1, 4, 3), QRect(2, 1, 3, 3), 9},
    };
    for (const Case& c : cases)
    {
        RowExtractManager reader(*gel);
        ASSERT_TRUE(reader.Prepare(c.region, step));
        EXPECT_EQ(reader.GetTargetWidth(), c.targetWidth);
        EXPECT_FLOAT_EQ(reader.GetColumnScale(), 8.0f / float(c.targetWidth));
        EXPECT_EQ(CoordinatesManager(reader.GetColumnScale()).ToImageBox(c.box), c.imageBox);
        EXPECT_EQ(reader.GetReadWidth(), c.readWidth);
        NVector<std::int32_t> row;
        for (int r = 0; r < 5; ++r)
        {
            ASSERT_TRUE(reader.GetRow(r, row)) << r;
            ASSERT_EQ(row.GetCount(), c.targetWidth);
            for (int k = 0; k < c.targetWidth; ++k)
                EXPECT_EQ(row[k] == 0, k >= c.readWidth) << r << " " << k;
        }
        EXPECT_FALSE(reader.GetRow(5, row));
    }
}
