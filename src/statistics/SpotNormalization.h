#pragma once

#include <span>
#include <vector>

class BasePairTable;
class BaseSpot;
class Gel;
class NormalizationParameter;

/// A linear transform of peak values: slope x value + offset, and whether an MS-Run carries it.
struct SpotValueNormalization
{
    float slope = 1.0f;
    float offset = 0.0f;
    bool isSet = false;

    void Reset() { *this = SpotValueNormalization(); }
    void Set(float newSlope, float newOffset)
    {
        slope = newSlope;
        offset = newOffset;
        isSet = true;
    }
    void Get(float& outSlope, float& outOffset) const
    {
        outSlope = slope;
        outOffset = offset;
    }
};

/// The settings the "Peaks Normalization" dialog edits and "Normalize Peaks" uses; type 2 with
/// the defaults at start, kept for the program run only.
[[nodiscard]] NormalizationParameter& LastNormalizationSettings();

/// The percentage of pairs left out, bounded to 0 .. 99 so that a cut never empties the pairs.
[[nodiscard]] int BoundedFilterPercent(int percent);

/// One estimate of the transform from a run's values onto its reference's, by one method:
/// 1 and 2 orthogonal regression over the central pairs, 3 mean ratio inside the main peak of
/// the log-ratio histogram, 4 mean ratio over the central reference values, 5 trimmed mean and
/// 6 trimmed midrange of the ratios. Ratios are reference / run.
class SpotNormalization
{
public:
    explicit SpotNormalization(int method) : method(method) {}
    virtual ~SpotNormalization() = default;

    /// Fills result (set only when an estimate was made), pairCount and usedCount; appends the
    /// indices of the pairs used to used when given. Pairs whose run value is 0 or whose values
    /// are not finite take no part in the ratio methods; a result that is not finite is refused.
    /// False when no estimate was made (result stays (1, 0), not set).
    bool Compute(std::span<const float> runValues, std::span<const float> referenceValues,
                 std::vector<int>* used, const NormalizationParameter& settings);

    int method;
    SpotValueNormalization result;
    int pairCount = 0;
    int usedCount = 0;
};

/// Total least squares with equal errors on both sides, reference as the dependent value;
/// slope 1 and the difference of the means when a sum of squares or products is below 1e-10.
void OrthogonalRegression(std::span<const float> runValues, std::span<const float> referenceValues,
                          float& slope, float& offset);

/// The value pairs of run against reference: for each peak of referencePeaks matched in run,
/// the first matched run peak; for method 3 with the small-value filter on, only the pairs whose
/// reference value reaches the filter's threshold. Outputs are index-aligned.
void CollectNormalizationPairs(const BasePairTable& table, const Gel& reference, const Gel& run,
                               std::span<BaseSpot* const> referencePeaks,
                               const NormalizationParameter& settings, int method,
                               std::vector<BaseSpot*>& keptReferencePeaks,
                               std::vector<BaseSpot*>& keptRunPeaks,
                               std::vector<float>& referenceValues, std::vector<float>& runValues);

/// The error of a run against its reference without two matched pairs.
void ShowNoPairsMessage(const Gel& run, const Gel& reference);

/// Collects the pairs (the kept run peaks go to runPeaks) and, with at least two, computes the
/// normalisation: true. With fewer, the error "No match are defined ..." and false; the
/// normalisation keeps (1, 0).
bool ComputeRunNormalization(const BasePairTable& table, const Gel& run, const Gel& reference,
                             const NormalizationParameter& settings,
                             std::span<BaseSpot* const> referencePeaks,
                             std::vector<BaseSpot*>& runPeaks, SpotNormalization& normalization,
                             std::vector<int>& used);
