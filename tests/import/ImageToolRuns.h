#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "import/ImageTools.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Small MS-Runs written by the image-tool tests, and what the tools wrote, read back.

/// Row-major values of a width x height run.
struct RunValues
{
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> values;

    [[nodiscard]] std::int32_t At(int x, int y) const
    {
        return values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

inline NFilePath ToolPath(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    return file;
}

/// Writes run at path with m/z mzOrigin + mzStep x and retention time 10 + 0.5 y minutes in its
/// header.
inline void WriteToolRun(const std::string& path, const RunValues& run, double mzOrigin = 400.0,
                         double mzStep = 0.25)
{
    MSImageFile::Writer writer;
    ASSERT_TRUE(
        writer.Open(ToolPath(path), QPoint(run.width, run.height), mzOrigin, mzStep, 10.0, 0.5));
    for (int y = 0; y < run.height; ++y)
        writer.AddRow(
            {run.values.data() + std::size_t(y) * std::size_t(run.width), std::size_t(run.width)});
    ASSERT_TRUE(writer.Close());
}

/// The MS-Run of the file at path with axes of its header's values (m/z unit 8, minutes 6).
inline Ptr<Gel> OpenToolRun(const std::string& path, double mzOrigin = 400.0, double mzStep = 0.25)
{
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, ToolPath(path), 1, id);
    Ptr<Gel> gel(new Gel(id));
    EXPECT_TRUE(gel->EnsureImage());
    const QPoint size = gel->GetImageRect().GetSize();
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, size.x, mzOrigin, mzStep);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, size.y, 10.0, 0.5);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// Writes and opens.
inline Ptr<Gel> MakeToolRun(const std::string& path, const RunValues& run, double mzOrigin = 400.0,
                            double mzStep = 0.25)
{
    WriteToolRun(path, run, mzOrigin, mzStep);
    return OpenToolRun(path, mzOrigin, mzStep);
}

/// The stored values of the MS-Run file at path.
inline RunValues ReadToolRun(const std::string& path)
{
    RunValues run;
    MSDataAccess access;
    if (!access.Open(ToolPath(path)))
    {
        ADD_FAILURE() << "cannot open " << path;
        return run;
    }
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    run.width = image.GetWidth();
    run.height = image.GetHeight();
    for (int y = 0; y < run.height; ++y)
        for (int x = 0; x < run.width; ++x)
            run.values.push_back(image[y][x]);
    return run;
}

/// The host of the tests: records the results shown and the warps asked for, answers the
/// reference and the row interval it was given.
class RecordingToolsHost : public ImageToolsHost
{
public:
    RecordingToolsHost() : m_previous(Install(this)) {}
    RecordingToolsHost(const RecordingToolsHost&) = delete;
    RecordingToolsHost& operator=(const RecordingToolsHost&) = delete;
    ~RecordingToolsHost() override { Install(m_previous); }

    void ShowResult(const NFilePath& path) override { shown.push_back(path.GetText()); }
    Gel* ChooseReference() override { return reference; }
    std::unique_ptr<ImageToolWarp> BuildWarp(Gel&, Gel&) override
    {
        ++warps;
        return nullptr;
    }
    bool ChooseRowInterval(Gel&, const NBaseString& title, double& a, double& b,
                           bool& rows) override
    {
        intervalTitle = std::string(title.GetText(), std::size_t(title.GetLength()));
        a = first;
        b = last;
        rows = pixels;
        return answerInterval;
    }
    NLCMSPreferences* GetLCMSPreferences() override { return preferences; }

    std::vector<std::string> shown;
    int warps = 0;
    Gel* reference = nullptr;
    std::string intervalTitle;
    double first = 0.0;
    double last = 0.0;
    bool pixels = true;
    bool answerInterval = false;
    NLCMSPreferences* preferences = nullptr;

private:
    ImageToolsHost* m_previous;
};
