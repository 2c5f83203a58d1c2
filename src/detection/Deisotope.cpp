/*
 * Turns the isotope peaks of a region into charge groups, either by linking neighbours charge by
 * charge or by growing ladders from intense seeds. Both ways start with CollectRegionIsotopes,
 * which lists the peaks and then removes the region's old groups, so that the peaks can be grouped
 * anew. The first way cuts its chains with SplitChargeCandidate and puts leftover peaks back into
 * the column list for the next lower charge. The second uses two lists that refer to each other by
 * position, so neither may be sorted or shortened once seeding starts. New groups go into the
 * caller's list, not into the MS-Run.
 */
#include "detection/Deisotope.h"

#include "base/QBusyState.h"
#include "detection/SegmentationProgress.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/IsotopeModel.h"
#include "msrun/SpotsManager.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/UserParameterInformation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
// Fraction of the isotope spacing 1/z: for charge 2 the spacing is 0.5 and distances from 0.425 to
// 0.575 match.
constexpr double kSpacingTolerance = 0.15;
// Largest relative deviation between expected and measured intensity inside a run.
constexpr double kRunTolerance = 0.2;
constexpr int kModelLength = 5;
// The next peak of a ladder may be at most this many times as intense as the one chosen before it.
constexpr float kLimitFactor = 1.1f;
// Share of the current limit that a peak one place below the start of the model must reach to be
// taken.
constexpr float kBelowMonoisotope = 0.5f;

float Intensity(const BaseSpot& peak)
{
    return peak.GetValue(SpotValue::kIntensity);
}

double MzOf(const Gel& msRun, const BaseSpot& peak)
{
    double values[2] = {};
    msRun.PixelToValue(peak.GetPosition(), values);
    return values[0];
}

// The new group is in no peak store, so the caller has to hand it on or end it with DeleteGroup.
Charge* NewCharge(Gel& msRun, int charge)
{
    auto* group = new Charge();
    group->SetGel(&msRun);
    group->SetCharge(charge);
    return group;
}

/// Deletes a group that is in no peak store; its members become lone peaks again.
void DeleteGroup(BaseSpot* group)
{
    // RemoveChild shortens the list that is read here, which is what ends the loop.
    while (group->GetChildren().GetCount() > 0)
        group->RemoveChild(group->GetChildren().GetLast());
    group->Release();
}

// Turns a failed Add into an exception, so that no group or peak drops out of a result unnoticed.
void AddTo(NDynamicArray<BaseSpot*>& list, BaseSpot* spot)
{
    if (!list.Add(spot))
        throw QMemoryException();
}

// Without a current progress there is nothing to cancel and the call simply returns.
void ThrowIfCancelled()
{
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    if (progress != nullptr && progress->IsCancelled())
        throw SegmentationProgress::CancelException();
}
} // namespace

// A strict order, as std::sort requires. Intensities are truncated first, so 100.2 and 100.9 count
// as equal and neither comes before the other.
bool SortedIsotopeList::Before(const BaseSpot& a, const BaseSpot& b) const
{
    if (m_byX)
        return a.GetX() < b.GetX();
    return std::trunc(Intensity(a)) < std::trunc(Intensity(b));
}

// Comparing with the last record alone is enough to notice the append that breaks a sorted list.
// Equal keys do not count as a break.
void SortedIsotopeList::Append(BaseSpot* peak, int cross)
{
    if (!m_records.empty() && m_records.back().peak != nullptr &&
        Before(*peak, *m_records.back().peak))
        m_changed = true;
    m_records.push_back(SortedIsotope{peak, cross});
}

// The flag starts as true, so the first call sorts in any case. Sorting moves records, so
// positions stored elsewhere must be taken after it.
void SortedIsotopeList::SortIfNeeded()
{
    if (!m_changed)
        return;
    // Empty records go last.
    std::sort(m_records.begin(), m_records.end(),
              [this](const SortedIsotope& a, const SortedIsotope& b)
              {
                  // Two empty records compare as equal; answering true for both directions would
                  // break the strict order.
                  if (a.peak == nullptr || b.peak == nullptr)
                      return a.peak != nullptr && b.peak == nullptr;
                  return Before(*a.peak, *b.peak);
              });
    m_changed = false;
}

// Later records move down by one, so a walk that removes records has to run from the end to the
// start.
void SortedIsotopeList::RemoveAt(int index)
{
    m_records.erase(m_records.begin() + index);
}

// The removal goes through AddSpots, with the groups as the first list and an empty second one.
// Without groups the MS-Run is not touched.
void RemoveChargeGroups(Gel& msRun, const NDynamicArray<BaseSpot*>& groups)
{
    if (groups.GetCount() > 0)
        (void)msRun.AddSpots(&groups, NDynamicArray<BaseSpot*>(), false, false);
}

// One member inside is enough, so a group that straddles the border of the region counts as in it.
bool IsGroupInRegion(const BaseSpot& group, const QRect& region)
{
    const NDynamicArray<BaseSpot*>& members = group.GetChildren();
    if (members.GetCount() == 0)
        return region.Contains(group.GetPosition());
    for (const BaseSpot* member : members)
        if (region.Contains(member->GetPosition()))
            return true;
    return false;
}

// The lists receive only peaks inside the region. Members of a removed group that lie outside it
// lose their group but are not listed, so this run cannot regroup them.
void CollectRegionIsotopes(Gel& msRun, const QRect& region, SortedIsotopeList& xList,
                           SortedIsotopeList* intensityList)
{
    SpotsManager* store = msRun.GetSpotsManager();
    if (store == nullptr || region.IsEmpty())
        return;
    NDynamicArray<BaseSpot*> groups;
    // With two lists, the peaks go into the intensity list first and the column list is filled
    // from it afterwards.
    SortedIsotopeList& first = intensityList != nullptr ? *intensityList : xList;
    for (BaseSpot* peak : store->GetSpots())
    {
        const int kind = peak->GetKind();
        if (kind != BaseSpot::kGroupedIsotope && kind != BaseSpot::kLoneIsotope)
        {
            // Only the region's groups go: those outside keep their members.
            if (IsGroupInRegion(*peak, region))
                AddTo(groups, peak);
        }
        else if (region.Contains(peak->GetPosition()))
            first.Append(peak, -1);
    }
    if (intensityList != nullptr)
    {
        intensityList->SortIfNeeded();
        // Each column record remembers its place in the sorted intensity list. The number travels
        // with the record when the column list is sorted next.
        for (int i = intensityList->GetCount() - 1; i >= 0; --i)
            xList.Append((*intensityList)[i].peak, i);
    }
    xList.SortIfNeeded();
    // Only now are the column positions final, so the links back can be set. If the record at
    // column position 0 came from intensity position 2, intensity record 2 gets cross 0.
    if (intensityList != nullptr)
        for (int i = 0; i < xList.GetCount(); ++i)
            (*intensityList)[xList[i].cross].cross = i;
    // Done last, after the walk over the store, because removing groups changes the store that the
    // loop reads.
    RemoveChargeGroups(msRun, groups);
}

// Relies on members ordered by column. The first minCount members from the first main isotope on
// are taken without an intensity check; only those after them are held against the model.
bool FindIsotopeRun(const Gel& msRun, const Charge& group, int minCount, int& first, int& last)
{
    const NDynamicArray<BaseSpot*>& members = group.GetChildren();
    const int n = members.GetCount();
    if (n < minCount)
        return false;
    first = FindMainIsotopes(group).first;
    // No first isotope, or too few members from it on for a run.
    if (first < 0 || n - first < minCount)
        return false;
    std::vector<double> model;
    // The model is asked for n values, which covers the largest offset a - first used below.
    ComputeIsotopeModel(group.GetCharge(), MzOf(msRun, *members[first]), n, model);
    last = first + minCount - 1;
    const double firstIntensity = Intensity(*members[first]);
    for (int a = first + minCount; a < n; ++a)
    {
        // The model is scaled to the first isotope. With a first intensity of 1000 and model
        // values of 0.5 at offset 0 and 0.2 at the tested offset, 400 is expected: a measured 350
        // deviates by 0.14 and stays, 300 deviates by 0.33 and ends the run.
        const double expected = firstIntensity / model[0] * model[std::size_t(a - first)];
        const double deviation = std::fabs(expected / Intensity(*members[a]) - 1.0);
        // Written as a negation so that a NaN, as from 0 / 0, ends the run too.
        if (!(deviation <= kRunTolerance))
            break;
        last = a;
    }
    return true;
}

// Takes ownership of candidate. Of seven members with a run from 1 to 4, members 5 and 6 are split
// again as a candidate of their own, 1 to 4 become an accepted group, and member 0 is split again
// in turn. Each recursion works on fewer members, because the run has been taken out.
void SplitChargeCandidate(Gel& msRun, Charge* candidate, int minCount,
                          NDynamicArray<BaseSpot*>& accepted, NDynamicArray<BaseSpot*>& released)
{
    // Deletes the candidate on every way out, including an exception. Members still in it then
    // become lone peaks.
    std::unique_ptr<Charge, void (*)(Charge*)> owned(candidate,
                                                     [](Charge* c) { DeleteGroup(c); });
    // A live view of the candidate: it shrinks with each RemoveChild below.
    const NDynamicArray<BaseSpot*>& members = candidate->GetChildren();
    int first = 0;
    int last = 0;
    if (members.GetCount() < minCount || !FindIsotopeRun(msRun, *candidate, minCount, first, last))
    {
        while (members.GetCount() > 0)
        {
            BaseSpot* member = members.GetLast();
            candidate->RemoveChild(member);
            AddTo(released, member);
        }
        return;
    }
    // Moves the members from index from down to index to into a new group of the same charge.
    // Going downwards keeps the indices still to be moved valid.
    auto moveInto = [&](int from, int to)
    {
        Charge* part = NewCharge(msRun, candidate->GetCharge());
        for (int i = from; i >= to; --i)
        {
            BaseSpot* member = members[i];
            candidate->RemoveChild(member);
            part->AddChild(member);
        }
        return part;
    };
    const int count = members.GetCount();
    // The part above the run goes first, then the run, then the part below it. In any other order
    // first and last would no longer point at the right members.
    if (last + 1 < count)
        SplitChargeCandidate(msRun, moveInto(count - 1, last + 1), minCount, accepted, released);
    Charge* run = moveInto(last, first);
    AddTo(accepted, run);
    if (first > 0)
        SplitChargeCandidate(msRun, moveInto(first - 1, 0), minCount, accepted, released);
}

// Each pass over a charge links b, the peak with the higher m/z, to a partner one spacing below
// it. With charge 2 and peaks at 500.0, 500.5 and 501.0, the peak at 501.0 starts a group with
// 500.5, and when the walk reaches 500.5 it adds 500.0 to that group.
bool DeisotopePeaks(Gel& msRun, const DeisotopeValues& values, const QRect& region,
                    NDynamicArray<BaseSpot*>& newGroups)
{
    QBusyState busy;
    SpotsManager* store = msRun.GetSpotsManager();
    if (store == nullptr || store->GetCount() == 0)
        return true;
    SortedIsotopeList xList(true);
    CollectRegionIsotopes(msRun, region, xList, nullptr);
    ThrowIfCancelled();
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    if (progress != nullptr)
        progress->BeginStep(NStr("Deisotoping..."), values.maxCharge - values.minCharge + 1);
    // A charge is skipped when its isotopes would lie less than two columns apart even with the
    // tolerance added. At 0.2 per pixel the guard is 0.4: charge 3 reaches 0.383 and is skipped,
    // charge 2 reaches 0.575 and is tried.
    const double guard = 2.0 * msRun.GetMzStepPerPixel();
    NDynamicArray<BaseSpot*> passGroups;
    // The highest charge goes first, because every second peak of a charge 2 chain is 1.0 apart
    // and would also pass as a charge 1 chain.
    for (int z = values.maxCharge; z >= values.minCharge; --z)
    {
        const double spacing = 1.0 / z;
        const double tolerance = kSpacingTolerance * spacing;
        if (spacing + tolerance < guard)
            continue;
        for (int i = xList.GetCount() - 1; i >= 1; --i)
        {
            BaseSpot* b = xList[i].peak;
            const double mB = MzOf(msRun, *b);
            const int yB = b->GetY();
            const float iB = std::trunc(Intensity(*b));
            BaseSpot* partner = nullptr;
            int partnerRows = 0;
            float partnerDifference = 0.0f;
            for (int j = i - 1; j >= 0; --j)
            {
                BaseSpot* q = xList[j].peak;
                const double mQ = MzOf(msRun, *q);
                // The list is sorted by column, so peaks further down only move away from the
                // wanted m/z.
                if (mQ < mB - spacing - tolerance)
                    break;
                const int rows = std::abs(q->GetY() - yB);
                if (rows > values.scanTolerance || std::fabs(mB - mQ - spacing) > tolerance)
                    continue;
                const float difference = std::fabs(Intensity(*q) - iB);
                // The partner with the fewest rows between it and b wins; among equals, the one
                // closer in intensity.
                if (partner == nullptr || rows < partnerRows ||
                    (rows == partnerRows && difference < partnerDifference))
                {
                    partner = q;
                    partnerRows = rows;
                    partnerDifference = difference;
                }
            }
            if (partner != nullptr)
            {
                // b has a group of this charge when a peak above it chose it as partner earlier in
                // the pass; the chain then grows downwards.
                auto* group = dynamic_cast<Charge*>(b->GetParent());
                auto* other = dynamic_cast<Charge*>(partner->GetParent());
                if (group != nullptr && group->GetCharge() == z)
                {
                    if (other == nullptr)
                        group->AddChild(partner);
                    else if (other != group)
                    {
                        // The partner already belongs to another chain. It changes over only if it
                        // is fewer rows away from b than from the highest member of that chain.
                        const BaseSpot* highest = other->GetChildren().GetLast();
                        if (partnerRows < std::abs(partner->GetY() - highest->GetY()))
                        {
                            other->RemoveChild(partner);
                            group->AddChild(partner);
                        }
                    }
                }
                else if (b->GetParent() == nullptr && other == nullptr)
                {
                    Charge* made = NewCharge(msRun, z);
                    made->AddChild(b);
                    made->AddChild(partner);
                    AddTo(passGroups, made);
                }
            }
            // A peak with a group leaves the list, so that lower charges do not start from it. The
            // records still to be visited lie below i and keep their places.
            if (b->GetParent() != nullptr)
                xList.RemoveAt(i);
        }
        NDynamicArray<BaseSpot*> released;
        for (int g = passGroups.GetCount() - 1; g >= 0; --g)
            SplitChargeCandidate(msRun, static_cast<Charge*>(passGroups[g]), values.nbIsotopeMin,
                                 newGroups, released);
        // The split has deleted the candidates, so these pointers must not survive into the next
        // charge.
        passGroups.RemoveLast(passGroups.GetCount());
        // Peaks that fitted no run get another chance at the lower charges. They are appended out
        // of column order, hence the sort before the next pass.
        for (BaseSpot* peak : released)
            xList.Append(peak, -1);
        xList.SortIfNeeded();
        if (progress != nullptr)
            progress->SetSubPosition(values.maxCharge - z + 1);
    }
    return true;
}

namespace
{
/// The candidates of each level of one ladder, as x-list positions.
struct Ladder
{
    // Empties the levels but keeps their storage for the next seed.
    void Clear()
    {
        for (std::vector<int>& level : levels)
            level.clear();
        count = 0;
    }
    // The returned reference holds only until the next call, which may enlarge levels and move its
    // elements.
    std::vector<int>& NextLevel()
    {
        if (std::size_t(count) == levels.size())
            levels.emplace_back();
        return levels[std::size_t(count++)];
    }

    // Level k of the ladder, k spacings away from the seed, is at index k - 1; only the first
    // count entries are in use.
    std::vector<std::vector<int>> levels;
    int count = 0;
};

class IntensityDeisotoper
{
public:
    // The column list must already be sorted: the m/z values are stored by position here and are
    // not updated later. An inverted charge range gives no ladders, so no seed finds a group.
    IntensityDeisotoper(Gel& msRun, const DeisotopeValues& values, SortedIsotopeList& xList,
                        SortedIsotopeList& intensityList)
        : m_msRun(msRun), m_values(values), m_x(xList), m_intensity(intensityList),
          m_charges(std::max(values.maxCharge - values.minCharge + 1, 0))
    {
        m_mz.resize(std::size_t(xList.GetCount()));
        for (int i = 0; i < xList.GetCount(); ++i)
            m_mz[std::size_t(i)] = MzOf(msRun, *xList[i].peak);
    }

    /// The group of seed record r of the intensity list, or null; uses up the seed either way.
    Charge* Seed(int r)
    {
        // The intensity record must not be empty; its cross gives the seed's place in the column
        // list.
        const int s = m_intensity[r].cross;
        BaseSpot& seed = *m_x[s].peak;
        const double mS = m_mz[std::size_t(s)];
        const int yS = seed.GetY();
        const float iS = Intensity(seed);
        for (int c = 0; c < int(m_charges.size()); ++c)
        {
            const int z = m_values.maxCharge - c;
            BuildLadder(m_charges[std::size_t(c)].up, s, mS, yS, z, +1);
            BuildLadder(m_charges[std::size_t(c)].down, s, mS, yS, z, -1);
        }

        double bestScore = 0.0;
        int bestCharge = 0;
        m_best.clear();
        std::vector<double> model;
        for (int c = 0; c < int(m_charges.size()); ++c)
        {
            const Ladders& ladders = m_charges[std::size_t(c)];
            // The seed counts as one isotope: a minimum of 3 needs at least two levels in both
            // directions together.
            if (ladders.up.count + ladders.down.count < m_values.nbIsotopeMin - 1)
                continue;
            const int z = m_values.maxCharge - c;
            ComputeIsotopeModel(z, mS, kModelLength, model);
            // The seed is taken to be the tallest isotope, so it is matched with the first maximum
            // of the model, at index 3 at the most. For 0.30, 0.35, 0.20, 0.10, 0.05 the apex is
            // 1; a seed of 700 gives a scale of 2000 and expects 600 below it and 400 above.
            int apex = 0;
            while (apex < 3 && !(model[std::size_t(apex + 1)] < model[std::size_t(apex)]))
                ++apex;
            const double scale = iS / model[std::size_t(apex)];
            m_chain.assign(1, s);
            double score = 0.0;
            for (int d : {-1, +1})
            {
                const Ladder& ladder = d < 0 ? ladders.down : ladders.up;
                // Both directions start again from the seed's intensity, so what is chosen below
                // it does not limit the side above.
                float limit = iS * kLimitFactor;
                for (int k = 1; k <= ladder.count; ++k)
                {
                    const int index = apex + d * k;
                    // One place beyond either end of the model is still allowed. Nothing is
                    // expected there, so the cost grows with the intensity of the peak.
                    if (index < -1 || index > 5)
                        break;
                    const double expected =
                        index >= 0 && index < kModelLength ? scale * model[std::size_t(index)] : 0.0;
                    const std::vector<int>& level = ladder.levels[std::size_t(k - 1)];
                    int chosen = -1;
                    float chosenCost = std::numeric_limits<float>::infinity();
                    for (auto it = level.rbegin(); it != level.rend(); ++it)
                    {
                        const BaseSpot& peak = *m_x[*it].peak;
                        const float intensity = Intensity(peak);
                        if (intensity > limit)
                            continue;
                        const float cost = Cost(expected, intensity, std::abs(peak.GetY() - yS));
                        if (cost < chosenCost)
                        {
                            chosen = *it;
                            chosenCost = cost;
                        }
                    }
                    // A level without a usable peak ends this direction, since a chain has no
                    // gaps.
                    if (chosen < 0)
                        break;
                    const float intensity = Intensity(*m_x[chosen].peak);
                    // After a chosen peak of 600 the limit is 660, so a peak below the model's
                    // first isotope needs at least 330 to be taken.
                    if (index == -1 && intensity < limit * kBelowMonoisotope)
                        break;
                    m_chain.push_back(chosen);
                    score += intensity;
                    limit = kLimitFactor * intensity;
                }
            }
            // The score is the summed intensity of the chain without the seed. On a tie the higher
            // charge stays, because it was tried first, and a seed alone scores 0 and never wins.
            if (int(m_chain.size()) >= m_values.nbIsotopeMin && score > bestScore)
            {
                bestScore = score;
                bestCharge = z;
                m_best = m_chain;
            }
        }

        if (m_best.empty())
        {
            // The seed is used up even without a group, so no later seed can take it into a chain.
            UseUp(s);
            return nullptr;
        }
        Charge* group = NewCharge(m_msRun, bestCharge);
        for (auto it = m_best.rbegin(); it != m_best.rend(); ++it)
        {
            // The peak has to be added before UseUp, which clears the pointer read here.
            group->AddChild(m_x[*it].peak);
            UseUp(*it);
        }
        return group;
    }

private:
    struct Ladders
    {
        Ladder up;
        Ladder down;
    };

    /// |expected - intensity| to the power 1 + rows / scan tolerance, in single precision; the
    /// power is 1 when the tolerance is 0.
    [[nodiscard]] float Cost(double expected, float intensity, int rows) const
    {
        // With a tolerance of 2 rows, a difference of 100 costs 100 in the seed's row and 1000 one
        // row away.
        const float exponent =
            m_values.scanTolerance > 0 ? 1.0f + float(rows) / float(m_values.scanTolerance) : 1.0f;
        return std::pow(std::fabs(float(expected) - intensity), exponent);
    }

    // Fills one level per isotope step in direction d, +1 to higher m/z and -1 to lower, until a
    // step finds no peak. Targets and rows are measured from the seed, so small shifts do not add
    // up along the ladder.
    void BuildLadder(Ladder& ladder, int s, double mS, int yS, int z, int d)
    {
        ladder.Clear();
        const double spacing = 1.0 / z;
        const double tolerance = kSpacingTolerance / z;
        int start = s;
        for (int k = 1;; ++k)
        {
            const double target = mS + d * k * spacing;
            std::vector<int>& level = ladder.NextLevel();
            int next = start;
            for (int p = start; p >= 0 && p < m_x.GetCount(); p += d)
            {
                const BaseSpot* peak = m_x[p].peak;
                if (peak == nullptr)
                    continue;
                // Distance left to the target in walking direction, negative once the peak lies
                // beyond it. The last peak not beyond the target becomes the start of the next
                // level.
                const double x = (target - m_mz[std::size_t(p)]) * d;
                if (x >= 0)
                    next = p;
                if (x < -tolerance)
                    break;
                if (std::abs(peak->GetY() - yS) <= m_values.scanTolerance && std::fabs(x) <= tolerance)
                    level.push_back(p);
            }
            if (level.empty())
            {
                // Takes back the empty level, so that count is the number of unbroken steps.
                --ladder.count;
                return;
            }
            start = next;
        }
    }

    // Empties the record in both lists instead of removing it, so that cross positions and m_mz
    // stay valid.
    void UseUp(int xPosition)
    {
        SortedIsotope& record = m_x[xPosition];
        if (record.cross >= 0)
            m_intensity[record.cross] = SortedIsotope();
        record = SortedIsotope();
    }

    Gel& m_msRun;
    const DeisotopeValues& m_values;
    SortedIsotopeList& m_x;
    SortedIsotopeList& m_intensity;
    std::vector<double> m_mz; // by x position
    std::vector<Ladders> m_charges; // from the highest charge down
    // Column positions of the charge being tried, seed first.
    std::vector<int> m_chain;
    // The chain with the highest score so far; empty while no charge qualifies.
    std::vector<int> m_best;
};
} // namespace

bool DeisotopePeaksByIntensity(Gel& msRun, const DeisotopeValues& values, const QRect& region,
                               NDynamicArray<BaseSpot*>& newGroups)
{
    QBusyState busy;
    SpotsManager* store = msRun.GetSpotsManager();
    if (store == nullptr || store->GetCount() == 0)
        return true;
    SortedIsotopeList xList(true);
    SortedIsotopeList intensityList(false);
    CollectRegionIsotopes(msRun, region, xList, &intensityList);
    ThrowIfCancelled();
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    const int count = intensityList.GetCount();
    if (progress != nullptr)
        progress->BeginStep(NStr("Deisotoping..."), count);
    IntensityDeisotoper deisotoper(msRun, values, xList, intensityList);
    const int firstGroup = newGroups.GetCount();
    // The list is sorted by rising intensity, so this walk takes the strongest peaks first.
    for (int r = count - 1; r >= 0; --r)
    {
        if (progress != nullptr)
        {
            progress->SetSubPosition(count - r);
            // Polled between seeds, so a group is never left half built.
            if (progress->IsCancelled())
            {
                for (int g = firstGroup; g < newGroups.GetCount(); ++g)
                    DeleteGroup(newGroups[g]);
                newGroups.RemoveLast(newGroups.GetCount());
                return false;
            }
        }
        // A stronger seed has already taken this peak, or it has been used up.
        if (intensityList[r].peak == nullptr)
            continue;
        if (Charge* group = deisotoper.Seed(r))
            AddTo(newGroups, group);
    }
    return true;
}

// The variants report cancelling differently: the seeded one returns false if it is noticed
// between seeds, while the check here and those after collecting throw.
bool Deisotope(Gel& msRun, const DeisotopeValues& values, const QRect& region,
               NDynamicArray<BaseSpot*>& newGroups)
{
    ThrowIfCancelled();
    if (GetCurrentDetector() != 0)
        return DeisotopePeaksByIntensity(msRun, values, region, newGroups);
    return DeisotopePeaks(msRun, values, region, newGroups);
}
