#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <memory>
#include <vector>

class BasePairTable;
class BaseSpot;
class Gel;
class NFilePath;
class QPoint;
class QRect;
class XMLNode;

namespace SuperHirn
{
/// One feature of a superHirn result: a peptide signal of one run with the features matched to
/// it in other runs. Times are in minutes.
class Feature
{
public:
    Feature() = default;
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;
    virtual ~Feature();

    int apexScan = -1;
    int startScan = -1;
    int endScan = -1;
    float area = 0;
    float apexIntensity = 0;
    float mz = 0;
    float rawMz = 0;
    int chargeState = 0;
    float retentionTime = 0;
    float apexTime = 0;
    float startTime = 0;
    float endTime = 0;
    int featureNumber = -1;
    BaseSpot* peak = nullptr; // the charge peak made for it; not owned: the MS-Run's
    int runNumber = -1;
    NDynamicArray<float> profileFirst;
    NDynamicArray<float> profileSecond;
    NDynamicArray<Feature*> matched; // owned
};

/// The head of a result file and its runs.
struct ResultHead
{
    NString name;
    int featureCount = 0;
    /// "LC_MS_CHILD" names and numbers (the "ID" text read as an integer), in file order.
    std::vector<std::pair<NString, int>> children;
};

/// Reads the root "MASTER_RUN_SUMMARY", its "LC_MS_RUN" ("name", "number_of_features") and the
/// children of "CHILD_LC_MS_RUNS" (unless singleRun), then every "MS1_FEATURE" of
/// "LC_MS_FEATURES" into features; unreadable ones are counted. False when the file is no result
/// file (no message); the XML layer refuses entity declarations and nesting beyond its bound.
bool ReadSuperHirnResult(const NFilePath& path, bool singleRun, ResultHead& head,
                         std::vector<std::unique_ptr<Feature>>& features, int& unreadable);
} // namespace SuperHirn

/// One "MS1_FEATURE" element and, recursively, its matched features (unreadable ones are left
/// out); false when a required attribute or "LC_INFO" is missing.
bool ReadSuperHirnFeature(const XMLNode& node, SuperHirn::Feature& feature);

/// The peaks of one feature in gel: a charge peak (identifier: the feature number) holding one
/// isotope peak at the apex, whose box runs from the start (m/z, start time) to the end
/// (m/z + 1 / charge, end time), 3 pixels wider on each side. A time outside the axis takes the
/// row of its scan. False, nothing made, when a point lies outside the m/z axis or the box
/// already holds the position of a peak of gel; otherwise the new peaks are appended to charges
/// and isotopes (not yet added to gel) and become the feature's.
bool MakeSuperHirnPeak(Gel& gel, SuperHirn::Feature& feature, NDynamicArray<BaseSpot*>& charges,
                       NDynamicArray<BaseSpot*>& isotopes);
/// MakeSuperHirnPeak's first half: the apex pixel and the box of feature in gel; false when a
/// point lies outside or the box holds the position of a peak of gel. Changes nothing, so that
/// many features are placed against one build of gel's peak index.
bool PlaceSuperHirnPeak(Gel& gel, const SuperHirn::Feature& feature, QPoint& apex, QRect& box);
/// Its second half: the charge peak and its isotope at a place PlaceSuperHirnPeak gave.
void CreateSuperHirnPeak(SuperHirn::Feature& feature, const QPoint& apex, const QRect& box,
                         NDynamicArray<BaseSpot*>& charges, NDynamicArray<BaseSpot*>& isotopes);
/// Each feature with matched features and a peak, from the last, is paired with the peaks of
/// its matched features (from the last) whose run number has an MS-Run in runsByNumber; groups
/// of more than one peak become matches of table, whose matches are then rebuilt.
void PairSuperHirnPeaks(const std::vector<std::unique_ptr<SuperHirn::Feature>>& features,
                        const std::vector<Gel*>& runsByNumber, BasePairTable& table);
/// The new peaks of one MS-Run into its peak lists: replacing its peaks, the charge peaks keep
/// their feature numbers and the counter restarts from the highest; keeping them, the charge
/// peaks are numbered above every identifier in use. The new isotope peaks then take fresh
/// identifiers, and the kept peaks keep theirs.
void AddSuperHirnPeaks(Gel& gel, const NDynamicArray<BaseSpot*>& charges,
                       const NDynamicArray<BaseSpot*>& isotopes, bool replaceExisting);
