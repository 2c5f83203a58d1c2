#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Writes the image of an MS-Run file of width x height at path with value(x, y) as
/// intensities, m/z mz + mzStep x and retention time time + timeStep y, and answers the run
/// open with its axes set as a converted run has them, not saved yet; null when a step fails.
inline Ptr<Gel> MakeRunOf(const std::string& path, int width, int height,
                          const std::function<std::int32_t(int x, int y)>& value, double mz,
                          double mzStep, double time, double timeStep)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        MSImageFile::Writer writer;
        if (!writer.Open(file, QPoint(width, height), mz, mzStep, time, timeStep))
            return {};
        for (int y = 0; y < height; ++y)
        {
            std::vector<std::int32_t> row(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = value(x, y);
            if (!writer.AddRow(row))
                return {};
        }
        if (!writer.Close())
            return {};
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    if (!gel->EnsureImage())
        return {};
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < width; ++i)
        (void)x->GetValues().Add(mz + mzStep * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < height; ++i)
        (void)y->GetValues().Add(time + timeStep * i);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// Writes an MS-Run file as MakeRunOf makes it, saved so that the built program opens it.
/// False when a step fails.
inline bool WriteRunOf(const std::string& path, int width, int height,
                       const std::function<std::int32_t(int x, int y)>& value, double mz,
                       double mzStep, double time, double timeStep)
{
    const Ptr<Gel> gel = MakeRunOf(path, width, height, value, mz, mzStep, time, timeStep);
    return gel.Get() != nullptr && gel->Save(Gel::kDefaultParts);
}

/// Writes an MS-Run file of width x height at path whose intensities rise along both axes
/// (WriteRunOf, m/z 400 by 0.01, retention time 0 by 1). False when a step fails.
inline bool WriteRampRun(const std::string& path, int width, int height)
{
    return WriteRunOf(
        path, width, height, [](int x, int y) { return std::int32_t(100 + 40 * x + 20 * y); },
        400.0, 0.01, 0.0, 1.0);
}
