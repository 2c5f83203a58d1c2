#pragma once

#include "pairvect/module/Pairvect.h"

#include <memory>
#include <mutex>
#include <vector>

class CCoSpotMapGroup;

/// The ratio histogram of one ordered pair of spot maps and one ratio type, with its fitted
/// model; the normalisation computes it on a worker of its own, the job hands its curves to
/// clients once the run has ended. Deleting or resetting it removes the pair's ratios from the
/// spot sets of its group.
struct CCoHistogram
{
    CCoHistogram() = default;
    /// For the spot maps numbered primary and secondary of group; N is read from the group.
    CCoHistogram(CCoSpotMapGroup* group, SHORT primary, SHORT secondary, double binWidth,
                 LONG valueKind);
    ~CCoHistogram();
    CCoHistogram(const CCoHistogram&) = delete;
    CCoHistogram& operator=(const CCoHistogram&) = delete;

    /// Log ratios, histogram, Gaussian fit, normalisation and one ratio per spot set in the
    /// ratio slot; 0 success, 1 failure (no memory, a kind other than 0 or 1, a missing spot or
    /// a ratio that cannot be stored).
    int Compute();
    /// Frees the curves, zeroes the parameters and removes the pair's ratios from the group.
    void Reset();

    SHORT primaryNumber = 0;
    SHORT secondaryNumber = 0;
    LONG type = VOL_RATIO;
    std::vector<double> model;
    std::vector<double> data;
    std::vector<double> xAxis;
    double modelSigma = 0.0;
    double modelCenter = 0.0;
    double modelAmplitude = 0.0;
    double dataSD = 0.0;
    double binWidth = 0.02;
    double upper = 1.0;
    double lower = -1.0;
    int ratioSlot = -1;
    long iterations = 0; // of the last fit
    CCoSpotMapGroup* group = nullptr;
    SHORT spotSetCount = 0;

private:
    struct Work
    {
        std::vector<int> excluded;
        std::vector<double> logRatios;
        std::vector<double> primary;
        std::vector<double> secondary;
    };
    void FillHistogram(const Work& work);
    void FitModel(const Work& work);
};

class IPairvectJob;

/// One normalisation run over a group: one worker per ordered pair of spot maps (every one
/// joined), each computing its histogram into the pair's slot of the list. Results: 0 success,
/// 5 a worker failed, 8 no group or a worker that cannot be started.
class CCoNormaliseAlg
{
public:
    int Normalise(CCoSpotMapGroup* group, IPairvectJob* owner,
                  std::vector<std::unique_ptr<CCoHistogram>>& histograms, double binWidth);

private:
    void PairWorker(CCoSpotMapGroup* group, SHORT primary, SHORT secondary, int slot,
                    IPairvectJob* owner, std::vector<std::unique_ptr<CCoHistogram>>* histograms);

    std::mutex m_lock;
    bool m_failed = false;
    double m_binWidth = 0.02;
};
