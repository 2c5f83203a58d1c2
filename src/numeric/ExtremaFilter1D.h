#pragma once

#include "base/NDynamicArray.h"
#include "numeric/MinPriorityHeap.h"
#include "numeric/NVector.h"

#include <cstdint>

/// Finds the plateaus of a signal's local maxima and minima and grows each into its
/// surroundings, cheapest step first, until the volume its next step needs exceeds a
/// threshold. The output is the signal with every grown extremum flattened to the level it
/// reached; the extrema that stopped at the threshold are listed in results.
class ExtremaFilter1D
{
public:
    /// A run of samples around one extremum; left and right are the samples just outside it.
    struct Region
    {
        /// volume + size x |x - level|, the difference taken in single precision.
        [[nodiscard]] double Cost(float x) const;
        void AddSample(float x);
        /// Takes over o, which from then on points here as its parent.
        void Absorb(Region& o);

        std::uint32_t label = 0; // index in the filter's regions
        int left = 0;
        int right = 0;
        bool leftBlocked = false;
        bool rightBlocked = false;
        int state = 3; // 0 slope, 1 maximum, 2 minimum, 3 undecided
        float level = 0.0f;
        int size = 0;
        double volume = 0.0;
        Region* parent = nullptr; // itself for a root
        double heapKey = -1.0;    // -1 when not queued
    };

    /// Labels 0 (no region), 1 (left border) and 2 (right border) are reserved.
    static constexpr std::uint32_t kFirstLabel = 3;

    ExtremaFilter1D() = default;
    ExtremaFilter1D(const ExtremaFilter1D&) = delete;
    ExtremaFilter1D& operator=(const ExtremaFilter1D&) = delete;
    ~ExtremaFilter1D();

    /// mode AND 3 selects the extrema formed (1 maxima, 2 minima, 3 both); growth is measured
    /// by volume, the only measure offered. data's margins (at least 1 on each side is expected;
    /// without them the run works on a copy) are set to 0. out is sized to data's count and
    /// may be data. Throws QMemoryException when the work storage cannot be had.
    void Run(int mode, NVector<float>& data, double threshold, NVector<float>& out);

    /// The raw sample outside every region, else the level of its region's root.
    [[nodiscard]] float ValueAt(int i);

    /// The regions that stopped at the threshold; valid until the next run. A listed region
    /// absorbed later has state 0. Its extent is left + 1 .. right - 1.
    [[nodiscard]] const NDynamicArray<Region*>& GetResults() const { return m_results; }

private:
    struct RegionHeapElem
    {
        double key = 0.0;
        Region* region = nullptr;
    };

    enum class Side : std::uint8_t { None, Left, Right };

    void BuildRegions(const NVector<float>& data);
    void MergeRegions(const NVector<float>& data, double threshold);
    Region& AppendRegion(int first, int last, float level);
    Region* Root(Region* r);
    Side ChooseGrowSide(Region& r);
    void Queue(Region& r);

    int m_kinds = 0;
    bool m_volumeMeasure = true;
    NDynamicArray<Region*> m_regions; // index = label; pointers into m_pool
    NVector<std::uint32_t> m_labels;  // margins 2: -2, -1 hold 1; n, n + 1 hold 2
    const NVector<float>* m_data = nullptr; // not owned; the current run's input
    NVector<float> m_padded;                // the input, when it came without margins
    NDynamicArray<Region*> m_results;       // not owned
    MinPriorityHeap<RegionHeapElem> m_heap;
    // Regions live in blocks reused from run to run, so that a run allocates only while the
    // filter meets a longer signal than before.
    NDynamicArray<Region*> m_pool; // owned blocks of kPoolBlock regions, array new
    int m_poolUsed = 0;
};
