#pragma once

#include "base/NDynamicArray.h"
#include "statistics/_RatioHistogramData.h"

class BasePairTable;
class BaseSpot;
class Gel;
class GelObjects;

/// Values kept for one peak of a ratio-histogram pair.
class HistoSpotData
{
public:
    explicit HistoSpotData(int count) : m_values(count) { (void)m_values.SetCount(count); }
    virtual ~HistoSpotData() = default;

    /// The value at index as it is compared with other's.
    [[nodiscard]] virtual float GetValue(const HistoSpotData& other, int index) const = 0;
    [[nodiscard]] float Get(int index) const { return m_values[index]; }

protected:
    NDynamicArray<float> m_values;
};

/// A peak's measure 0, measure 2 and measure 1 rounded half away from zero: the values of the
/// report's "Max Intensity", "Max Volume" and "Max Area".
class GelSpotData : public HistoSpotData
{
public:
    GelSpotData() : HistoSpotData(3) {}

    [[nodiscard]] static GelSpotData* Create(const BaseSpot& peak);
    /// The larger of other's and this one's entry.
    [[nodiscard]] float GetValue(const HistoSpotData& other, int index) const override;
};

/// The ratio histogram of the peaks of an MS-Run against those of a reference MS-Run: per
/// pair of matched peaks the log ratio, the two peaks and their values.
class RatioHistogramData : public _RatioHistogramData
{
public:
    RatioHistogramData() = default;
    ~RatioHistogramData() override;
    RatioHistogramData(const RatioHistogramData&) = delete;
    RatioHistogramData& operator=(const RatioHistogramData&) = delete;

    /// Fills the histogram for reference and gel (either may be null); false when its bins
    /// were refused (ComputeBins).
    [[nodiscard]] virtual bool Fill(Gel* reference, Gel* gel, const BasePairTable& pairTable) = 0;

    /// For every peak of reference, its first matched peak in gel: log10 of the quotient of
    /// their measures when both are non-zero and it has a logarithm.
    void ComputeRatios(Gel* reference, Gel* gel, const BasePairTable& pairTable, int measure);
    /// Deletes the peaks' data and empties the peak lists; values and bins stay.
    void Clear();
    /// The reference and compared peaks of the listed pairs, tagged with the pair index.
    void GetPairObjects(const NDynamicArray<int>& pairs, GelObjects& out) const;

    [[nodiscard]] Gel* GetReference() const { return m_reference; }
    [[nodiscard]] Gel* GetGel() const { return m_gel; }
    [[nodiscard]] int GetPairCount() const { return m_referencePeaks.GetCount(); }
    [[nodiscard]] BaseSpot* GetReferencePeak(int i) const { return m_referencePeaks[i]; }
    [[nodiscard]] BaseSpot* GetGelPeak(int i) const { return m_gelPeaks[i]; }
    [[nodiscard]] const HistoSpotData* GetReferenceData(int i) const { return m_referenceData[i]; }
    [[nodiscard]] const HistoSpotData* GetGelData(int i) const { return m_gelData[i]; }

protected:
    Gel* m_reference = nullptr;                    // not owned
    Gel* m_gel = nullptr;                          // not owned
    NDynamicArray<HistoSpotData*> m_referenceData; // owned
    NDynamicArray<HistoSpotData*> m_gelData;       // owned
    NDynamicArray<BaseSpot*> m_referencePeaks;     // not owned
    NDynamicArray<BaseSpot*> m_gelPeaks;           // not owned
};

/// The ratio histogram by the peak measure the user preferences name.
class SpotHistogramData : public RatioHistogramData
{
public:
    [[nodiscard]] bool Fill(Gel* reference, Gel* gel, const BasePairTable& pairTable) override;
};
