#pragma once

// Two LC-MS runs of the same features, the second with a smooth retention-time drift and fresh
// noise, written as MS image files and detected with the second detector: the fixture of the
// warp and matching checks on realistic data.

#include "GelWorld.h"
#include "MSImageReference.h"
#include "detection/Deisotope.h"
#include "detection/PeakDetector2.h"
#include "match/LandmarkManager.h"
#include "match/PopulationPairTable.h"
#include "msrun/Charge.h"
#include "msrun/MSImageAxes.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/UserParameterInformation.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace lcms_twins
{
constexpr int kColumns = 6000;
constexpr int kScans = 1000;
constexpr double kMz0 = 400.0;
constexpr double kMzStep = 0.1;
constexpr double kT0 = 60.0;
constexpr double kT1 = 1800.0;
constexpr double kScanStep = (kT1 - kT0) / (kScans - 1);
constexpr int kFeatures = 600;
constexpr int kLandmarks = 12;
constexpr double kIsotopeRatios[3] = {1.0, 0.65, 0.3};

inline double ScanTime(double row)
{
    return kT0 + kScanStep * row;
}

/// The second run's time of a feature eluting at t in the first.
inline double Drift(double t)
{
    return t + 15.0 + 20.0 * std::sin(std::numbers::pi * (t - kT0) / (kT1 - kT0));
}

/// The scan nearest to time t.
inline int NearestScan(double t)
{
    return std::clamp(int(std::lround((t - kT0) / kScanStep)), 0, kScans - 1);
}

/// An axis of a unit with a regular step.
class StepAxis : public ImageAxes::Axis
{
public:
    StepAxis(int unit, double origin, double step, int size)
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
        return std::make_unique<StepAxis>(m_unit, m_origin, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};

struct Feature
{
    double mz;
    double rt; // in the first run
    int charge;
    double height;
};

/// One isotope of a feature on the pixel grid of both runs.
struct TruePeak
{
    int feature;
    int column;
    int rows[2];
};

/// The landmark features first (strong, spread over the run, the first and the last near its
/// ends), then features at random places that keep clear of one another.
inline std::vector<Feature> MakeFeatures(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mz(420.0, 980.0);
    std::uniform_real_distribution<double> rt(90.0, 1760.0);
    std::uniform_int_distribution<int> charge(1, 3);
    std::uniform_real_distribution<double> logHeight(std::log(3000.0), std::log(40000.0));
    std::vector<Feature> features;
    const auto clear = [&](const Feature& f)
    {
        for (const Feature& g : features)
            if (std::abs(g.mz - f.mz) < 3.0 && std::abs(g.rt - f.rt) < 40.0)
                return false;
        return true;
    };
    for (int i = 0; i < kLandmarks; ++i)
    {
        const double t = 75.0 + (1780.0 - 75.0) * i / (kLandmarks - 1);
        features.push_back(
            {450.0 + 500.0 * ((i * 5) % kLandmarks) / kLandmarks, t, 1 + i % 2, 150000.0});
    }
    while (int(features.size()) < kFeatures)
    {
        const Feature f{mz(random), rt(random), charge(random), std::exp(logHeight(random))};
        if (clear(f))
            features.push_back(f);
    }
    return features;
}

inline std::vector<TruePeak> TruePeaks(const std::vector<Feature>& features)
{
    std::vector<TruePeak> out;
    for (int f = 0; f < int(features.size()); ++f)
        for (int k = 0; k < 3; ++k)
        {
            const Feature& feature = features[std::size_t(f)];
            const double mz = feature.mz + k * 1.00335 / feature.charge;
            out.push_back({f,
                           int(std::lround((mz - kMz0) / kMzStep)),
                           {NearestScan(feature.rt), NearestScan(Drift(feature.rt))}});
        }
    return out;
}

/// The image of a run: uniform noise, and each isotope as a Gaussian elution profile three
/// columns wide.
inline msimage_test::Image Render(const std::vector<Feature>& features, bool drifted,
                                  std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 60);
    msimage_test::Image image(kScans, msimage_test::Row(kColumns));
    for (msimage_test::Row& row : image)
        for (std::int32_t& pixel : row)
            pixel = noise(random);
    constexpr double kSigma = 2.5; // scans
    for (const Feature& feature : features)
    {
        const double t = drifted ? Drift(feature.rt) : feature.rt;
        const double center = (t - kT0) / kScanStep;
        for (int k = 0; k < 3; ++k)
        {
            const double mz = feature.mz + k * 1.00335 / feature.charge;
            const int column = int(std::lround((mz - kMz0) / kMzStep));
            const double height = feature.height * kIsotopeRatios[k];
            for (int y = std::max(0, int(center - 5 * kSigma));
                 y <= std::min(kScans - 1, int(center + 5 * kSigma)); ++y)
            {
                const double d = (y - center) / kSigma;
                const double v = height * std::exp(-0.5 * d * d);
                const double shape[3] = {0.4, 1.0, 0.4};
                for (int c = -1; c <= 1; ++c)
                    if (column + c >= 0 && column + c < kColumns)
                        image[std::size_t(y)][std::size_t(column + c)] +=
                            std::int32_t(v * shape[c + 1]);
            }
        }
    }
    return image;
}

/// The run written at path and opened, with its m/z and time axes.
inline Ptr<Gel> OpenRun(const std::string& path, const msimage_test::Image& image)
{
    EXPECT_TRUE(msimage_test::WriteImage(path, image));
    Ptr<Gel> gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<StepAxis>(kAxisMz, kMz0, kMzStep, kColumns));
    axes->SetYAxis(std::make_unique<StepAxis>(kAxisSeconds, kT0, kScanStep, kScans));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// Detection and deisotoping with the second detector, as the detection benchmark's committed
/// parameter set asks.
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
    ASSERT_TRUE(DetectPeaksByRowExtrema(gel, detection, region, peaks));
    gel.ReplaceSpots(peaks, false);
    NDynamicArray<BaseSpot*> groups;
    ASSERT_TRUE(Deisotope(gel, deisotope, region, groups));
    (void)gel.AddSpots(nullptr, groups, true, false);
    for (BaseSpot* group : groups)
        static_cast<Charge*>(group)->UpdateFromIsotopes();
    gel.GetSpotsManager()->Reindex();
}

/// The isotope peaks (grouped or lone) of a run.
inline std::vector<BaseSpot*> Isotopes(Gel& gel)
{
    std::vector<BaseSpot*> out;
    for (BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        if (peak->GetKind() == BaseSpot::kGroupedIsotope ||
            peak->GetKind() == BaseSpot::kLoneIsotope)
            out.push_back(peak);
    return out;
}

/// Index of the true peak that a detected peak of run side (0, 1) lies on (within one column
/// and two scans, the nearest), or -1.
class TruthIndex
{
public:
    TruthIndex(const std::vector<TruePeak>& truth, int side) : m_truth(truth), m_side(side)
    {
        for (int i = 0; i < int(truth.size()); ++i)
            m_byColumn[truth[std::size_t(i)].column].push_back(i);
    }
    [[nodiscard]] int Find(const QPoint& at) const
    {
        int best = -1;
        int bestDistance = 1 << 30;
        for (int c = at.x - 1; c <= at.x + 1; ++c)
        {
            const auto found = m_byColumn.find(c);
            if (found == m_byColumn.end())
                continue;
            for (int i : found->second)
            {
                const int dy = std::abs(m_truth[std::size_t(i)].rows[m_side] - at.y);
                const int distance = dy * 4 + std::abs(c - at.x);
                if (dy <= 2 && distance < bestDistance)
                {
                    best = i;
                    bestDistance = distance;
                }
            }
        }
        return best;
    }

private:
    const std::vector<TruePeak>& m_truth;
    int m_side;
    std::map<int, std::vector<int>> m_byColumn;
};

/// A match set "twins" of the first run (its reference) and the second.
class TwinsMatchSet
{
public:
    TwinsMatchSet(Gel& first, Gel& second) : root(new NPopulation(nullptr))
    {
        root->CreateRootData();
        root->SetName(NStr("twins"));
        for (Gel* gel : {&first, &second})
        {
            auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
            leaf->SetName(gel->GetName());
            gel->SetLeaf(leaf);
            (void)root->AddChild(leaf, Tree<NPopulation>::kLast);
            leaves.push_back(leaf);
            gels.push_back(gel);
        }
    }
    TwinsMatchSet(const TwinsMatchSet&) = delete;
    TwinsMatchSet& operator=(const TwinsMatchSet&) = delete;
    ~TwinsMatchSet()
    {
        DropPairTables(root);
        for (Gel* gel : gels)
            gel->SetLeaf(nullptr);
        delete root;
        QDelayedCallbackManager::Get().DeleteAll();
    }

    NPopulation* root;
    std::vector<NPopulationLeaf*> leaves;
    std::vector<Gel*> gels;
};
/// One landmark row per landmark feature, placed on the most intense detected isotope of each
/// run on the feature's monoisotopic peak; the manager is marked changed.
inline void PlaceLandmarks(LandmarkManager& manager, const std::vector<TruePeak>& truth,
                           const std::array<Gel*, 2>& runs)
{
    for (int f = 0; f < kLandmarks; ++f)
    {
        auto row = std::make_unique<LandmarkManager::Row>(manager, manager.GetGelCount());
        for (int side = 0; side < 2; ++side)
        {
            const TruthIndex index(truth, side);
            const BaseSpot* found = nullptr;
            for (const BaseSpot* peak : Isotopes(*runs[std::size_t(side)]))
            {
                const int i = index.Find(peak->GetPosition());
                if (i == 3 * f && (found == nullptr || peak->GetValue(SpotValue::kIntensity) >
                                                           found->GetValue(SpotValue::kIntensity)))
                    found = peak;
            }
            ASSERT_NE(found, nullptr) << "landmark " << f << " side " << side;
            const int column = manager.FindGel(*runs[std::size_t(side)]);
            ASSERT_GE(column, 0);
            LandmarkManager::LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
            anchor.x = found->GetPosition().x;
            anchor.y = found->GetPosition().y;
            anchor.state = LandmarkManager::Placed;
        }
        manager.AppendRow(std::move(row));
    }
    manager.SetModified();
}

/// How pairs of peaks of the two runs compare with the truth: isotopes detected in both runs on
/// the same true peak, pairs, pairs of such twins, and pairs of peaks on different true peaks or
/// off every true peak.
struct Quality
{
    int inBoth = 0;
    int paired = 0;
    int twins = 0;
    int wrong = 0;
};

inline Quality JudgePairs(const std::vector<TruePeak>& truth, const std::array<Gel*, 2>& runs,
                          const std::vector<std::pair<BaseSpot*, BaseSpot*>>& pairs)
{
    Quality quality;
    std::map<const BaseSpot*, int> onTruth[2];
    std::vector<int> seen(truth.size(), 0);
    for (int side = 0; side < 2; ++side)
    {
        const TruthIndex index(truth, side);
        for (const BaseSpot* peak : Isotopes(*runs[std::size_t(side)]))
        {
            const int i = index.Find(peak->GetPosition());
            onTruth[side][peak] = i;
            if (i >= 0)
                seen[std::size_t(i)] |= 1 << side;
        }
    }
    quality.inBoth = int(std::count(seen.begin(), seen.end(), 3));
    // A pair of charge groups (as peptide refinement leaves them) stands for the pairs of their
    // isotopes: each isotope of the first group counts as a twin pair when the second group
    // holds its twin, else as a wrong pair.
    const auto isotopesOf = [](const BaseSpot* peak)
    {
        std::vector<const BaseSpot*> isotopes;
        if (peak->GetKind() == BaseSpot::kCharge)
            for (const BaseSpot* child : peak->GetChildren())
                isotopes.push_back(child);
        else
            isotopes.push_back(peak);
        return isotopes;
    };
    const auto truthOf = [&onTruth](int side, const BaseSpot* peak)
    {
        const auto at = onTruth[side].find(peak);
        return at != onTruth[side].end() ? at->second : -1;
    };
    for (const auto& [a, b] : pairs)
    {
        const bool swapped = a->GetGel() != runs[0];
        const BaseSpot* first = swapped ? b : a;
        const BaseSpot* second = swapped ? a : b;
        const std::vector<const BaseSpot*> others = isotopesOf(second);
        for (const BaseSpot* isotope : isotopesOf(first))
        {
            ++quality.paired;
            const int t = truthOf(0, isotope);
            const bool twin = t >= 0 && std::any_of(others.begin(), others.end(),
                                                    [&](const BaseSpot* other)
                                                    { return truthOf(1, other) == t; });
            if (!twin)
                ++quality.wrong;
            else if (seen[std::size_t(t)] == 3)
                ++quality.twins;
        }
    }
    return quality;
}
} // namespace lcms_twins
