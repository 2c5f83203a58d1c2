#pragma once

#include <memory>
#include <vector>

class Data1d;

/// How a curve serves the points of an interval: the base serves nothing.
class DataExtractor
{
public:
    explicit DataExtractor(Data1d& owner) : m_owner(owner) {}
    DataExtractor(const DataExtractor&) = delete;
    DataExtractor& operator=(const DataExtractor&) = delete;
    virtual ~DataExtractor() = default;

    /// A chromatogram's pyramid or a mass spectrum's disk reader, by the curve's kind.
    [[nodiscard]] static std::unique_ptr<DataExtractor> Create(Data1d& curve);

    /// A copy serving newOwner; the base has none.
    [[nodiscard]] virtual std::unique_ptr<DataExtractor> Clone(Data1d& newOwner) const;
    virtual void Prepare() {}
    /// The points between the axis values from and to at pixelCount pixels.
    virtual void Extract(double from, double to, int pixelCount, std::vector<double>& x,
                         std::vector<double>& y);

protected:
    Data1d& m_owner;
};
