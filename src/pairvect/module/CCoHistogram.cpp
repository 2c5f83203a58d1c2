/*
 * Normalises pairs of spot maps by the log10 ratios of their spot values. Normalise gives each
 * ordered pair of maps a slot and a PairWorker thread, which builds a histogram, sets its
 * ratioSlot and calls Compute. Compute bins the ratios, fits a bell curve, takes its centre as the
 * offset between the maps, bins the corrected ratios again and stores one ratio per spot set in
 * that slot. The histogram vector and the ratio slots are sized before the first thread starts.
 * The lock in CCoNormaliseAlg guards the bin width, the failure flag and the storing of finished
 * histograms.
 */
#include "pairvect/module/CCoHistogram.h"

#include "pairvect/detect/IPairvectJob.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr long kMaxIterations = 1000000;

/// log10(secondary / primary), or log10(secondary) without a primary value, within -6 .. 6.
double LogRatio(double primary, double secondary)
{
    // Values 100 and 1000 give 1. A secondary value of 0 gives minus infinity, which is clamped to
    // -6.
    const double value = primary > 0.0 ? std::log10(secondary / primary) : std::log10(secondary);
    // NaN, as from a negative secondary value, would pass through std::clamp unchanged and later
    // be converted to a bin index.
    if (std::isnan(value))
        return -6.0;
    return std::clamp(value, -6.0, 6.0);
}

/// The sample standard deviation of the values whose flag is 0; 0 for fewer than two.
double UsedSD(const std::vector<double>& values, const std::vector<int>& excluded)
{
    double sum = 0.0;
    long n = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!excluded[i])
        {
            sum += values[i];
            ++n;
        }
    if (n < 2)
        return 0.0;
    const double mean = sum / double(n);
    double squares = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!excluded[i])
            squares += (values[i] - mean) * (values[i] - mean);
    // Dividing by n - 1 is why two values are needed: 1, 2 and 3 have the mean 2 and squares
    // summing to 2, so the result is 1.
    return std::sqrt(squares / double(n - 1));
}

} // namespace

CCoHistogram::CCoHistogram(CCoSpotMapGroup* group_, SHORT primary, SHORT secondary,
                           double binWidth_, LONG valueKind)
    : primaryNumber(primary),
      secondaryNumber(secondary),
      type(valueKind),
      binWidth(binWidth_),
      group(group_),
      spotSetCount(group_ ? SHORT(group_->GetSpotSetCount()) : 0)
{
}

// Discarding a histogram also takes its ratios out of the spot sets, so the group must outlive it.
CCoHistogram::~CCoHistogram()
{
    Reset();
}

void CCoHistogram::Reset()
{
    model.clear();
    data.clear();
    xAxis.clear();
    modelSigma = modelCenter = modelAmplitude = dataSD = 0.0;
    if (!group)
        return;
    const LONG count = group->GetSpotSetCount();
    // Removal goes by this histogram's own pair and type, so it does not ask for the ratios of
    // other pairs to be removed.
    for (LONG k = 0; k < count; ++k)
        if (CCoSpotSet* set = group->GetSpotSet(k))
            set->RemoveRatio(primaryNumber, secondaryNumber, type);
}

void CCoHistogram::FillHistogram(const Work& work)
{
    std::fill(data.begin(), data.end(), 0.0);
    const int bins = int(data.size());
    const double width = (upper - lower) / bins;
    // With lower = -1, upper = 1 and 5 bins of 0.4, the value 0.1 gives 2.75 and lands in bin 2,
    // while 1.0 gives 5 and is clamped to bin 4. The clamp also matters on the second fill,
    // because corrected ratios can lie outside bounds taken from the uncorrected ones.
    for (std::size_t i = 0; i < work.logRatios.size(); ++i)
        if (!work.excluded[i])
            data[std::size_t(std::clamp(int((work.logRatios[i] - lower) / width), 0, bins - 1))] +=
                1.0;
}

// Fits amplitude * exp(-z * z), with z = (x - centre) / sigma, to the bins by small steps that
// follow only the sign of the error's gradient. The exponent has no factor of one half, so sigma
// is the square root of 2 times the curve's standard deviation.
void CCoHistogram::FitModel(const Work& work)
{
    const int bins = int(data.size());
    iterations = 0;
    long used = 0;
    bool allEqual = true;
    for (std::size_t i = 0; i < work.logRatios.size(); ++i)
        if (!work.excluded[i])
        {
            ++used;
            allEqual = allEqual && work.logRatios[i] == work.logRatios[0];
        }
    const auto tallest = [&](int from, int to) {
        int best = 0;
        double count = 0.0;
        // The strict comparison makes the leftmost of equally tall bins win; if the range holds no
        // counts, the result is bin 0.
        for (int k = std::max(from, 0); k <= std::min(to, bins - 1); ++k)
            if (data[std::size_t(k)] > count)
            {
                count = data[std::size_t(k)];
                best = k;
            }
        return best;
    };
    // Too few or identical values cannot carry a fit. The tallest bin of the middle half supplies
    // the centre, which Compute still uses as the offset, and sigma 0 tells Compute to draw no
    // curve.
    if (used < 50 || allEqual)
    {
        const int peak = tallest(bins / 4, 3 * bins / 4);
        modelAmplitude = data[std::size_t(peak)];
        modelCenter = xAxis[std::size_t(peak)];
        modelSigma = 0.0;
        std::fill(model.begin(), model.end(), 0.0);
        return;
    }
    // The two outermost bins on each side are not considered as peak; clamped extreme ratios
    // gather at the ends.
    const int peak = tallest(2, bins - 3);
    const double threshold = 0.1 * data[std::size_t(peak)];
    // The scans start inside the histogram also when the peak is its first bin.
    int left = 0;
    // Each scan runs outwards until a bin falls below a tenth of the peak, and that bin still
    // belongs to the fit. A peak of 80 gives the threshold 8, so a bin with 7 ends the scan.
    for (int k = std::min(peak - 1, bins - 1); k >= 0; --k)
        if (data[std::size_t(k)] < threshold)
        {
            left = k;
            break;
        }
    int right = bins - 1;
    for (int k = std::max(peak, 0); k < bins; ++k)
        if (data[std::size_t(k)] < threshold)
        {
            right = k;
            break;
        }
    const double m = right - left + 1;
    const double a0 = data[std::size_t(peak)];
    const double c0 = xAxis[std::size_t(peak)];
    const double s0 = 0.5 * UsedSD(work.logRatios, work.excluded);
    double a = a0, c = c0, s = s0;
    const auto error = [&](double amplitude, double centre, double sigma) {
        double sum = 0.0;
        for (int k = left; k <= right; ++k)
        {
            const double z = (xAxis[std::size_t(k)] - centre) / sigma;
            const double d = data[std::size_t(k)] - amplitude * std::exp(-z * z);
            sum += d * d;
        }
        return sum / m;
    };
    const auto trial = [](double value, double gradient, double step) {
        // Moves against the gradient by a fixed step; its size is ignored, and a zero gradient
        // leaves the value alone.
        return gradient > 0.0 ? value - step : gradient < 0.0 ? value + step : value;
    };
    double previous = 0.0;
    for (;;)
    {
        ++iterations;
        const double e = error(a, c, s);
        // The step follows the last change in error, so it is coarse while the fit improves
        // quickly and fine once it settles, always between 0.0001 and 0.01.
        const double step = std::clamp(std::fabs(previous - e), 0.0001, 0.01);
        previous = e;
        // A mean squared miss below one is accepted as a good enough fit.
        if (e < 1.0)
            break;
        double gA = 0.0, gC = 0.0, gS = 0.0;
        for (int k = left; k <= right; ++k)
        {
            const double z = (xAxis[std::size_t(k)] - c) / s;
            const double g = std::exp(-z * z);
            const double f = a * g;
            const double d = data[std::size_t(k)] - f;
            gA += d * g;
            gC += d * f * z;
            gS += d * f * z * z;
        }
        // These factors complete the partial derivatives of the mean squared error by amplitude,
        // centre and sigma.
        gA *= -2.0 / m;
        gC *= -4.0 / (s * m);
        gS *= -4.0 / (s * m);
        const double a1 = trial(a, gA, step);
        const double c1 = trial(c, gC, step);
        double s1 = trial(s, gS, step);
        if (s1 < step)
            s1 = s; // a width at or below zero would divide by zero
        const double eA = error(a1, c, s);
        const double eC = error(a, c1, s);
        const double eS = error(a, c, s1);
        bool stop = false;
        // The three trial moves compete and the one with the smallest error is kept; on a tie more
        // than one can be. If even the best is worse than the present error, the search stops.
        if (eA <= eC && eA <= eS)
        {
            if (eA <= e)
                a = a1;
            else
                stop = true;
        }
        if (eC <= eA && eC <= eS)
        {
            if (eC <= e)
                c = c1;
            else
                stop = true;
        }
        if (eS <= eA && eS <= eC)
        {
            if (eS <= e)
                s = s1;
            else
                stop = true;
        }
        // A move that leaves the error equal is accepted, so the loop could run on without
        // progress. The limit ends it and falls back to the starting estimates.
        if (iterations > kMaxIterations)
        {
            a = a0;
            c = c0;
            s = s0;
            break;
        }
        if (stop)
            break;
    }
    modelAmplitude = a;
    modelCenter = c;
    modelSigma = s;
    for (int k = 0; k < bins; ++k)
    {
        const double z = (xAxis[std::size_t(k)] - c) / s;
        model[std::size_t(k)] = a * std::exp(-z * z);
    }
}

int CCoHistogram::Compute()
{
    try
    {
        // Clears the results and ratios of an earlier call first, so Compute can be repeated.
        Reset();
        if ((type != VOL_RATIO && type != INT_RATIO) || !group)
            return 1;
        const CCoSpotMap* primaryMap = group->GetSpotMap(primaryNumber);
        const CCoSpotMap* secondaryMap = group->GetSpotMap(secondaryNumber);
        if (!primaryMap || !secondaryMap)
            return 1;
        const std::size_t n = std::size_t(std::max<SHORT>(spotSetCount, 0));
        Work work;
        work.excluded.resize(n);
        work.logRatios.resize(n);
        work.primary.resize(n);
        work.secondary.resize(n);
        std::vector<CCoSpot*> primarySpots(n);
        std::vector<CCoSpot*> secondarySpots(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            CCoSpot* p = primaryMap->GetSpot(SHORT(i));
            CCoSpot* s = secondaryMap->GetSpot(SHORT(i));
            const CCoSpotSet* set = group->GetSpotSet(LONG(i));
            if (!p || !s || !set)
                return 1;
            primarySpots[i] = p;
            secondarySpots[i] = s;
            work.primary[i] = double(type == VOL_RATIO ? p->GetVolume() : p->GetPeakHeight());
            work.secondary[i] = double(type == VOL_RATIO ? s->GetVolume() : s->GetPeakHeight());
            work.excluded[i] = set->IsIncluded() ? 0 : 1;
        }
        // These starting values make the range cover at least -1 to 1, so its width cannot be zero
        // when all ratios agree.
        double largest = 1.0;
        double smallest = -1.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            work.logRatios[i] = LogRatio(work.primary[i], work.secondary[i]);
            largest = std::max(largest, work.logRatios[i]);
            smallest = std::min(smallest, work.logRatios[i]);
        }
        upper = std::min(largest, 6.0);
        lower = std::max(smallest, -6.0);
        int bins = int((upper - lower) / binWidth);
        // An odd count puts a bin centre in the middle of the range. A range of -1 to 1 with bin
        // width 0.25 gives 8, raised to 9, and bin 4 is then centred on 0.
        if (bins % 2 == 0)
            ++bins;
        const double width = (upper - lower) / bins;
        xAxis.resize(std::size_t(bins));
        data.assign(std::size_t(bins), 0.0);
        model.assign(std::size_t(bins), 0.0);
        for (int k = 0; k < bins; ++k)
            xAxis[std::size_t(k)] = lower + width * k + width / 2.0;
        FillHistogram(work);
        FitModel(work);
        // Scaling the primary value subtracts the fitted centre from the log ratio: a centre of
        // 0.3 gives a factor of about 2, and a pair at 0.3 moves to 0. Pairs without a positive
        // primary value are not shifted, as LogRatio ignores it there.
        const double factor = std::pow(10.0, modelCenter);
        for (std::size_t i = 0; i < n; ++i)
            work.logRatios[i] = LogRatio(work.primary[i] * factor, work.secondary[i]);
        FillHistogram(work);
        dataSD = UsedSD(work.logRatios, work.excluded);
        for (int k = 0; k < bins; ++k)
        {
            // The curve is redrawn around 0, where the corrected ratios now gather, while
            // modelCenter keeps the offset that was found.
            const double z = modelSigma > 0.0 ? xAxis[std::size_t(k)] / modelSigma : 0.0;
            model[std::size_t(k)] = modelSigma > 0.0 ? modelAmplitude * std::exp(-z * z) : 0.0;
        }
        if (ratioSlot < 0)
            return 1;
        for (std::size_t i = 0; i < n; ++i)
        {
            auto ratio = std::make_unique<CCoSpotRatio>(primarySpots[i], secondarySpots[i], type,
                                                        primaryNumber, secondaryNumber,
                                                        float(work.logRatios[i]), 0.0f);
            // A failure here leaves ratios in the earlier sets; they go when the histogram is
            // reset or destroyed.
            if (!group->GetSpotSet(LONG(i))->SetRatio(ratioSlot, ratio))
                return 1;
        }
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    return 0;
}

// A Compute that fails leaves its slot null and is only reported to the owner, without changing
// Normalise's result; an exception sets m_failed. Users of the vector must therefore expect null
// entries.
void CCoNormaliseAlg::PairWorker(CCoSpotMapGroup* group, SHORT primary, SHORT secondary,
                                 int slot, IPairvectJob* owner,
                                 std::vector<std::unique_ptr<CCoHistogram>>* histograms)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    try
    {
        double binWidth = 0.0;
        {
            std::scoped_lock lock(m_lock);
            binWidth = m_binWidth;
        }
        auto histogram =
            std::make_unique<CCoHistogram>(group, primary, secondary, binWidth, VOL_RATIO);
        histogram->ratioSlot = slot;
        if (histogram->Compute() != 0)
        {
            // Destroying the histogram before reporting removes the ratios it may already have
            // stored.
            histogram.reset();
            if (owner)
                owner->ReportProgress("Could not normalise spot data");
            return;
        }
        {
            std::scoped_lock lock(m_lock);
            (*histograms)[std::size_t(slot)] = std::move(histogram);
        }
        if (owner)
            owner->ReportProgress("Spot data normalised");
    }
    catch (...)
    {
        std::scoped_lock lock(m_lock);
        m_failed = true;
    }
}

int CCoNormaliseAlg::Normalise(CCoSpotMapGroup* group, IPairvectJob* owner,
                               std::vector<std::unique_ptr<CCoHistogram>>& histograms,
                               double binWidth)
{
    if (!group)
        return 8;
    {
        std::scoped_lock lock(m_lock);
        m_binWidth = binWidth;
        m_failed = false;
    }
    const int n = group->GetSpotMapCount();
    // Both directions count as pairs: three maps give 6, while one map or none gives 0.
    const int pairs = n * (n - 1);
    std::vector<std::thread> workers;
    int result = 0;
    try
    {
        // The former histograms go first, and their ratios with them, before the new run's
        // ratios take their slots.
        histograms.clear();
        histograms.resize(std::size_t(pairs));
        const LONG sets = group->GetSpotSetCount();
        // The ratio slots are made here, while no worker is running, which is also why returning
        // on failure leaves no thread unjoined.
        for (LONG k = 0; k < sets; ++k)
            if (CCoSpotSet* set = group->GetSpotSet(k); set && set->GetRatioCount() < pairs)
                if (!set->ResizeRatios(pairs))
                    return 1;
        workers.reserve(std::size_t(pairs));
        int slot = 0;
        for (SHORT p = 1; p <= n; ++p)
        {
            bool skip = false;
            for (SHORT s = 1; s <= n; ++s)
            {
                if (s == p)
                    continue;
                // The slot advances even for skipped pairs, so it depends only on the two map
                // numbers. With three maps, (1,2) is 0, (1,3) is 1, (2,1) is 2 and (3,2) is 5.
                const int pairSlot = slot++;
                if (skip)
                    continue;
                try
                {
                    workers.emplace_back(&CCoNormaliseAlg::PairWorker, this, group, p, s,
                                         pairSlot, owner, &histograms);
                }
                catch (const std::system_error&)
                {
                    result = 8;
                    skip = true; // the other pairs of this primary map
                }
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        result = 1;
    }
    // Workers hold pointers to this object and the caller's vector, so none may outlive the call.
    for (std::thread& worker : workers)
        worker.join();
    std::scoped_lock lock(m_lock);
    return m_failed ? 5 : result;
}
