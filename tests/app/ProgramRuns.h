#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Writes an MS-Run file of width x height at path whose intensities rise along both axes,
/// saved with its axes as a converted run has them, so that the built program opens it.
/// False when a step fails.
inline bool WriteRampRun(const std::string& path, int width, int height)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        MSImageFile::Writer writer;
        if (!writer.Open(file, QPoint(width, height), 400.0, 0.01, 0.0, 1.0))
            return false;
        for (int y = 0; y < height; ++y)
        {
            std::vector<std::int32_t> row(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = 100 + 40 * x + 20 * y;
            if (!writer.AddRow(row))
                return false;
        }
        if (!writer.Close())
            return false;
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    if (!gel->EnsureImage())
        return false;
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < width; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < height; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    return gel->Save(Gel::kDefaultParts);
}
