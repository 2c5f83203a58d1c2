/*
 * Picks the reader for a curve by its kind and supplies the base's empty behaviour: Clone gives
 * null, and Extract leaves both output vectors as they were.
 */
#include "plots1d/DataExtractor.h"

#include "plots1d/Data1d.h"
#include "plots1d/DiskDataExtractor.h"
#include "plots1d/MultiLevelDataExtractor.h"

std::unique_ptr<DataExtractor> DataExtractor::Create(Data1d& curve)
{
    if (curve.GetKind() == Data1d::kChromatogram)
        return std::make_unique<MultiLevelDataExtractor>(curve);
    return std::make_unique<DiskDataExtractor>(curve);
}

std::unique_ptr<DataExtractor> DataExtractor::Clone(Data1d&) const
{
    return nullptr;
}

void DataExtractor::Extract(double, double, int, std::vector<double>&, std::vector<double>&) {}
