/*
 * Measures how sharply each spot rises above its local background, then decides by a chain of
 * rules which spot sets stay included. RunFilter selects the stages: ComputeFeatures starts one
 * low-priority thread per spot map, each thread stores slopes in its map's spots through
 * ComputeSlopes, and ApplyRules reads them back through the spot sets. All workers are joined
 * before the rules run, so the rules never see half-finished slopes from that run. Workers report
 * failure through m_failed, which m_lock guards. Running the rules alone uses whatever slopes the
 * spots already hold.
 */
#include "pairvect/module/CCoExcludeAlg.h"

#include "pairvect/detect/IPairvectJob.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoPickRef.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// Includes set; a confirmed set keeps its flag when only unconfirmed sets are filtered.
void Include(CCoSpotSet& set, bool onlyUnconfirmed)
{
    if (!(onlyUnconfirmed && set.GetConfirmed()))
        set.SetIncluded(true);
}

// Marks the set as auto-excluded in either case; a confirmed set that is protected keeps its
// included flag but still shows that a rule hit it.
void Exclude(CCoSpotSet& set, bool onlyUnconfirmed)
{
    set.SetAutoExcluded(true);
    if (!(onlyUnconfirmed && set.GetConfirmed()))
        set.SetIncluded(false);
}

} // namespace

bool CCoExcludeAlg::ComputeSlopes(CCoSpotMap& map, const CCoSpotMapGroup& group)
{
    const CCoImage* image = map.GetImage();
    if (!image)
        return false;
    // Positions are gathered here before the pixels are locked, so the pixel callback needs no
    // access to sets or spots.
    struct Place
    {
        int x = 0;
        int y = 0;
        CCoSpot* spot = nullptr;
        float slope = 0.0f;
    };
    const SHORT spots = map.GetSpotCount();
    double radiusSum = 0.0;
    std::vector<Place> places;
    for (SHORT k = 0; k < spots; ++k)
    {
        const CCoSpotSet* set = group.GetSpotSet(k);
        if (!set)
            continue;
        radiusSum += set->GetRadius();
        if (CCoSpot* spot = map.GetSpot(k))
            places.push_back({set->GetXPosition(), set->GetYPosition(), spot});
    }
    const double meanRadius = spots > 0 ? radiusSum / spots : 0.0;
    // Half the mean radius, rounded, gives the half-width of the small window, and four times that
    // the background window. A mean radius of 7 gives r = 4 and big = 16, so 9 x 9 and 33 x 33
    // pixels, cut off at the image edges.
    const int r = SHORT(meanRadius / 2.0 + 0.5);
    const int big = SHORT(4 * r);
    // Only the image's lock is held while its pixels are read; the spots are set afterwards.
    const bool read = image->ReadPixels([&](const std::uint16_t* pixels, int width, int height) {
        if (!pixels)
            return false;
        const auto at = [&](int x, int y) { return float(pixels[std::size_t(y) * width + x]); };
        // The image correlated with a 5 x 5 kernel (centre 4, -1 two places away along each
        // axis), 0 within 2 pixels of the edges; only the pixels near spots are needed.
        const auto laplace = [&](int x, int y) {
            if (x < 2 || y < 2 || x > width - 3 || y > height - 3)
                return 0.0f;
            return 4.0f * at(x, y) - at(x - 2, y) - at(x + 2, y) - at(x, y - 2) - at(x, y + 2);
        };
        for (Place& place : places)
        {
            const int x = place.x;
            const int y = place.y;
            // The search starts at 1024, so the background level never exceeds that, even where
            // every pixel in the window is brighter.
            float minimum = 1024.0f;
            for (int row = std::max(0, y - big); row <= std::min(height - 1, y + big); ++row)
                for (int column = std::max(0, x - big); column <= std::min(width - 1, x + big);
                     ++column)
                    minimum = std::min(minimum, at(column, row));
            // Starting at 0 means a spot with no positive response gets slope 0, not a negative
            // one.
            float slope = 0.0f;
            for (int row = std::max(0, y - r); row <= std::min(height - 1, y + r); ++row)
                for (int column = std::max(0, x - r); column <= std::min(width - 1, x + r);
                     ++column)
                {
                    // The 500 keeps the divisor well above zero on dark background and damps weak
                    // signals. With a pixel of 1500, four arm pixels of 1100 and a minimum of 900,
                    // the response is 6000 - 4400 = 1600 and the divisor 1100, giving about 1.45.
                    const float denominator = at(column, row) + 500.0f - minimum;
                    const float value =
                        denominator != 0.0f ? laplace(column, row) / denominator : 0.0f;
                    slope = std::max(slope, value);
                }
            place.slope = slope;
        }
        return true;
    });
    if (!read)
        return false;
    for (const Place& place : places)
        place.spot->SetSlope(place.slope);
    return true;
}

void CCoExcludeAlg::FeatureWorker(CCoSpotMap* map, CCoSpotMapGroup* group, IPairvectJob* owner)
{
    // On Linux the nice value belongs to a thread, so passing the thread id lowers this worker
    // alone; 19 is the weakest priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    bool ok = false;
    // An exception that left a thread function would terminate the process, so each one is turned
    // into a failure flag.
    try
    {
        ok = ComputeSlopes(*map, *group);
    }
    catch (...)
    {
        ok = false;
    }
    if (!ok)
    {
        std::scoped_lock lock(m_lock);
        m_failed = true;
        return;
    }
    // Runs on the worker thread, so calls for different maps can overlap.
    if (owner)
        owner->ReportProgress("Exclude features calculated");
}

int CCoExcludeAlg::ComputeFeatures(CCoSpotMapGroup& group, IPairvectJob* owner)
{
    {
        std::scoped_lock lock(m_lock);
        m_failed = false;
    }
    const SHORT count = group.GetSpotMapCount();
    std::vector<std::thread> workers;
    int result = 0;
    try
    {
        workers.reserve(std::size_t(std::max<SHORT>(count, 0)));
        for (SHORT number = 1; number <= count; ++number)
        {
            CCoSpotMap* map = group.GetSpotMap(number);
            if (!map)
            {
                // Leaves the loop instead of returning, because threads already started must still
                // be joined; destroying a joinable std::thread terminates the process.
                result = 8;
                break;
            }
            workers.emplace_back(&CCoExcludeAlg::FeatureWorker, this, map, &group, owner);
        }
    }
    catch (const std::system_error&)
    {
        result = 8;
    }
    catch (const std::bad_alloc&)
    {
        result = 1;
    }
    for (std::thread& worker : workers)
        worker.join();
    std::scoped_lock lock(m_lock);
    // A failed worker takes precedence over a problem met while starting the threads.
    return m_failed ? 5 : result;
}

// Every set is first reset to included, and after that the rules only exclude. A set the filter
// may change therefore ends included only if it passes all enabled rules, and an earlier exclusion
// of it is undone.
void CCoExcludeAlg::ApplyRules(CCoSpotMapGroup& group, const CCoExcludeFilter& filter)
{
    const bool onlyUnconfirmed = filter.GetFilterOnlyUnconfirmed();
    const SHORT maps = group.GetSpotMapCount();
    const LONG count = group.GetSpotSetCount();
    std::vector<CCoSpotSet*> sets;
    for (LONG k = 0; k < count; ++k)
        if (CCoSpotSet* set = group.GetSpotSet(k))
            sets.push_back(set);
    const auto spotsOf = [maps](const CCoSpotSet& set) {
        std::vector<const CCoSpot*> spots;
        // Spot map numbers start at 1, unlike the spot set indices, which start at 0.
        for (SHORT number = 1; number <= maps; ++number)
            if (const CCoSpot* spot = set.GetSpot(number))
                spots.push_back(spot);
        return spots;
    };

    for (CCoSpotSet* set : sets)
    {
        set->SetAutoExcluded(false);
        Include(*set, onlyUnconfirmed);
    }
    // The slope limit changes linearly with the row, from the high-mass limit at the top to the
    // low-mass limit at the image height. With limits 1.0 and 2.0 and a height of 1000, row 500
    // has the limit 1.5, so a largest slope of 1.6 excludes the set. One steep spot in any map is
    // enough.
    if (filter.GetIncludeLowMass() && filter.GetIncludeHiMass())
    {
        const CCoSpotMap* first = group.GetSpotMap(1);
        const int height = first && first->GetImage() ? first->GetImage()->GetHeight() : 0;
        const float top = filter.GetSlopeHighMassLimit();
        const float step = (filter.GetSlopeLowMassLimit() - top) / float(height);
        for (CCoSpotSet* set : sets)
        {
            float largest = 0.0f;
            for (const CCoSpot* spot : spotsOf(*set))
                largest = std::max(largest, spot->GetSlope());
            if (top + float(set->GetYPosition()) * step < largest)
                Exclude(*set, onlyUnconfirmed);
        }
    }
    if (filter.GetIncludePeakHeight())
    {
        const float lower = filter.GetPeakHeightLowerLimit();
        const float upper = filter.GetPeakHeightUpperLimit();
        for (CCoSpotSet* set : sets)
        {
            // A set without spots keeps this lowest value and so falls below any ordinary lower
            // limit. Heights equal to either limit pass.
            float largest = std::numeric_limits<float>::lowest();
            for (const CCoSpot* spot : spotsOf(*set))
                largest = std::max(largest, float(spot->GetPeakHeight()));
            if (largest < lower || largest > upper)
                Exclude(*set, onlyUnconfirmed);
        }
    }
    if (filter.GetIncludeVolume())
    {
        const float limit = filter.GetVolumeLimit();
        for (CCoSpotSet* set : sets)
        {
            float largest = 0.0f;
            for (const CCoSpot* spot : spotsOf(*set))
                largest = std::max(largest, float(spot->GetVolume()));
            // The largest volume counts, so a set stays if its spot in just one map reaches the
            // limit.
            if (limit > largest)
                Exclude(*set, onlyUnconfirmed);
        }
    }
    if (filter.GetIncludeArea())
    {
        const float limit = filter.GetAreaLimit();
        for (CCoSpotSet* set : sets)
            if (limit > float(set->GetArea()))
                Exclude(*set, onlyUnconfirmed);
    }
    // Positions, picking references and radii enter as unsigned 16-bit values.
    const auto x16 = [](const CCoSpotSet& set) { return int(std::uint16_t(set.GetXPosition())); };
    const auto y16 = [](const CCoSpotSet& set) { return int(std::uint16_t(set.GetYPosition())); };
    if (filter.GetUseAreaOfInterest())
    {
        const FilterRect area = filter.GetAreaOfInterest();
        for (CCoSpotSet* set : sets)
        {
            const int x = x16(*set);
            const int y = y16(*set);
            // The borders belong to the area of interest: with left = 10, a set at x = 10 passes.
            if (x < area.left || x > area.right || y < area.top || y > area.bottom)
                Exclude(*set, onlyUnconfirmed);
        }
    }
    if (filter.GetUseExcludeArea())
    {
        const FilterRect area = filter.GetExcludeArea();
        for (CCoSpotSet* set : sets)
        {
            const int x = x16(*set);
            const int y = y16(*set);
            // Here the borders are outside: with left = 10, a set at x = 10 stays and one at x =
            // 11 can be excluded.
            if (area.left < x && x < area.right && area.top < y && y < area.bottom)
                Exclude(*set, onlyUnconfirmed);
        }
    }
    const SHORT references = filter.GetPickRefCount();
    for (SHORT i = 0; i < references; ++i)
    {
        const CCoPickRef* reference = filter.GetPickRef(i);
        if (!reference)
            continue;
        const double rx = std::uint16_t(reference->GetX());
        const double ry = std::uint16_t(reference->GetY());
        const double radius = std::uint16_t(reference->GetRadius());
        for (CCoSpotSet* set : sets)
        {
            const double dx = rx - x16(*set);
            const double dy = ry - y16(*set);
            // The circle's edge counts as inside: a reference at (100, 100) with radius 5 excludes
            // a set at (103, 104), whose distance is exactly 5.
            if (std::sqrt(dx * dx + dy * dy) <= radius)
                Exclude(*set, onlyUnconfirmed);
        }
    }
}

int CCoExcludeAlg::RunFilter(CCoSpotMapGroup* group, IPairvectJob* owner,
                             CCoExcludeFilter* filter, int mode)
{
    if (!group || !filter)
        return 8;
    if (mode < 0 || mode > 2)
        return 0;
    if (mode != 0)
    {
        // In mode 2 a failed feature run ends here, leaving the inclusion flags as they were.
        if (const int result = ComputeFeatures(*group, owner); result != 0 || mode == 1)
            return result;
    }
    ApplyRules(*group, *filter);
    return 0;
}
