#pragma once

#include "base/QRect.h"
#include "plots1d/DataExtractor.h"

/// A mass spectrum read from the MS-Run's storage at each request, over the requested columns
/// at the plot's pixel count. The last read is kept: a drag repeats identical requests.
class DiskDataExtractor : public DataExtractor
{
public:
    using DataExtractor::DataExtractor;

    [[nodiscard]] std::unique_ptr<DataExtractor> Clone(Data1d& newOwner) const override;
    /// Nothing is read ahead; the kept read is forgotten (the object or its data changed).
    void Prepare() override { m_kept = false; }
    void Extract(double from, double to, int pixelCount, std::vector<double>& x,
                 std::vector<double>& y) override;

private:
    bool m_kept = false;
    QRect m_region{0, 0, -1, -1}; // the last read: profile pixels and the object's lines
    int m_count = 0;
    int m_function = 0;
    double m_massStep = 0.0;
    std::vector<double> m_x;
    std::vector<double> m_y;
};
