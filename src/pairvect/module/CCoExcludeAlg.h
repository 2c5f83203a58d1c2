#pragma once
// The exclude filter's run: slope features per spot map, then the rules over the spot sets.

#include <mutex>

class CCoExcludeFilter;
class CCoSpotMap;
class CCoSpotMapGroup;
class IPairvectJob;

/// One run of the exclude filter over a group. Mode 0 applies the rules, 1 computes the slope
/// features (one worker thread per spot map, every one joined), 2 both; another mode does
/// nothing. Results: 0 success, 5 a feature worker failed, 8 no group or filter, a missing
/// spot map or a worker that cannot be started.
class CCoExcludeAlg
{
public:
    int RunFilter(CCoSpotMapGroup* group, IPairvectJob* owner, CCoExcludeFilter* filter,
                  int mode);

    /// The slope feature of every spot of map: the largest Laplacian over the spot's small
    /// window relative to the local background; false when the image cannot be copied.
    static bool ComputeSlopes(CCoSpotMap& map, const CCoSpotMapGroup& group);
    /// The rules in their fixed order over every spot set of group.
    static void ApplyRules(CCoSpotMapGroup& group, const CCoExcludeFilter& filter);

private:
    int ComputeFeatures(CCoSpotMapGroup& group, IPairvectJob* owner);
    void FeatureWorker(CCoSpotMap* map, CCoSpotMapGroup* group, IPairvectJob* owner);

    std::mutex m_lock;
    bool m_failed = false;
};
