#pragma once

// The detection benchmark's synthetic runs and their twins as detected MS-Runs for the
// matching benchmarks: imported once per machine, detected with the second detector and the
// values of bench/detection/parameters.xml.

#include "SyntheticLcms.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "detection/Deisotope.h"
#include "detection/PeakDetector2.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/SpotsManager.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/UserParameterInformation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace twin_runs
{
/// The run imported at the mass step 0.05, once per machine; the path of the MS image file.
inline std::string ImportOnce(const SyntheticLcms& run)
{
    const std::string ims = run.GetFolder() + "/synthetic-lcms-0.05.ims";
    if (!std::filesystem::exists(ims))
    {
        const std::string part = ims + ".part.ims";
        const std::string command = std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 '" +
                                    run.GetPath() + "' '" + part + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the import failed: " + command);
        std::filesystem::rename(part, ims);
    }
    return ims;
}

/// Detects and deisotopes gel's peaks.
inline void Detect(Gel& gel)
{
    SetCurrentDetector(1);
    MSDetectionValues2 detection;
    detection.dilateValue = 0;
    detection.erodeValue = 0;
    detection.intensityThresholdPercent = 0.02f;
    detection.xMaxDist = 0;
    detection.yMaxDist = 2;
    detection.yMinSize = 1;
    detection.maxElutionDuration = 200.0f;
    detection.maxPeakWidth = 1.0f;
    DeisotopeValues deisotope;
    deisotope.minCharge = 1;
    deisotope.maxCharge = 5;
    deisotope.scanTolerance = 15;
    deisotope.nbIsotopeMin = 2;
    const QRect region = gel.GetImageRect();
    NDynamicArray<BaseSpot*> peaks;
    if (!DetectPeaksByRowExtrema(gel, detection, region, peaks))
        throw std::runtime_error("the detection failed");
    gel.ReplaceSpots(peaks, false);
    NDynamicArray<BaseSpot*> groups;
    if (!Deisotope(gel, deisotope, region, groups))
        throw std::runtime_error("the deisotoping failed");
    (void)gel.AddSpots(nullptr, groups, true, false);
    for (BaseSpot* group : groups)
        static_cast<Charge*>(group)->UpdateFromIsotopes();
    gel.GetSpotsManager()->Reindex();
}

/// The run imported, opened and detected.
inline Ptr<Gel> ImportAndDetect(const SyntheticLcms& run)
{
    const std::string ims = ImportOnce(run);
    GelID id;
    Ptr<Gel> gel;
    if (!id.Register(NFilePath(NFilePath::Empty(), NStr(ims.c_str()))) || !OpenGel(id, gel) ||
        !gel->EnsureImage())
        throw std::runtime_error(ims + " does not open");
    Detect(*gel);
    return gel;
}

struct TruthFeature
{
    double mz;
    double rt;
    double height;
};

inline std::vector<TruthFeature> ReadTruth(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<TruthFeature> out;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        TruthFeature f{};
        double width = 0;
        fields >> f.mz >> f.rt >> width >> f.height;
        out.push_back(f);
    }
    return out;
}

/// The most intense isotope within 2 columns and 5 rows of the position of (mz, rt); null when
/// there is none.
inline BaseSpot* PeakNear(Gel& gel, double mz, double rt)
{
    const double values[2] = {mz, rt};
    const QPoint at = gel.ValueToPixel(values);
    BaseSpot* best = nullptr;
    for (BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
    {
        if (peak->GetKind() != BaseSpot::kGroupedIsotope &&
            peak->GetKind() != BaseSpot::kLoneIsotope)
            continue;
        const QPoint p = peak->GetPosition();
        if (std::abs(p.x - at.x) <= 2 && std::abs(p.y - at.y) <= 5 &&
            (best == nullptr ||
             peak->GetValue(SpotValue::kIntensity) > best->GetValue(SpotValue::kIntensity)))
            best = peak;
    }
    return best;
}

} // namespace twin_runs
