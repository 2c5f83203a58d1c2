/*
 * Pairs the peaks of a reference run with their matches in another run and keeps the log ratio,
 * both peaks and a copy of their values for each pair. Fill drives the work: it clears the old
 * pairs, computes the ratios, has the bins made from them and then copies the peaks' values. The
 * peak lists and data lists run in parallel, so one index means the same pair in each of them.
 */
#include "statistics/RatioHistogramData.h"

#include "match/BasePairTable.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"

#include <cmath>
#include <vector>

// The caller owns the new object; Fill hands it to a data list, whose objects Clear deletes.
GelSpotData* GelSpotData::Create(const BaseSpot& peak)
{
    auto* data = new GelSpotData();
    data->m_values[0] = peak.GetValue(0);
    data->m_values[1] = peak.GetValue(2);
    data->m_values[2] = std::round(peak.GetValue(1));
    return data;
}

float GelSpotData::GetValue(const HistoSpotData& other, int index) const
{
    return std::max(other.Get(index), Get(index));
}

RatioHistogramData::~RatioHistogramData()
{
    Clear();
}

void RatioHistogramData::Clear()
{
    // The data objects are owned and must be deleted, while the peaks belong elsewhere and are
    // only dropped from the lists.
    m_referenceData.DeleteAll();
    m_gelData.DeleteAll();
    m_referencePeaks.SetCount(0);
    m_gelPeaks.SetCount(0);
}

void RatioHistogramData::ComputeRatios(Gel* reference, Gel* gel, const BasePairTable& pairTable,
                                       int measure)
{
    m_referencePeaks.SetCount(0);
    m_gelPeaks.SetCount(0);
    ResetValues();
    if (reference == nullptr || gel == nullptr)
        return;
    std::vector<BaseSpot*> matched;
    for (BaseSpot* u : reference->GetSpotsManager()->GetSpots())
    {
        pairTable.GetMatchesOfPeakInGel(u, gel, matched);
        if (matched.empty())
            continue;
        BaseSpot* w = matched.front();
        const float s = u->GetValue(measure);
        const float r = w->GetValue(measure);
        // A zero on either side would give a quotient or logarithm without a finite value.
        // Otherwise 200 against 20 gives 1, and 20 against 200 gives -1.
        if (s == 0.0f || r == 0.0f)
            continue;
        const float ratio = std::log10(s / r);
        // Values of opposite signs have no logarithm of their quotient.
        if (!std::isfinite(ratio))
            continue;
        m_referencePeaks.Add(u);
        m_gelPeaks.Add(w);
        AddValue(ratio);
    }
}

void RatioHistogramData::GetPairObjects(const NDynamicArray<int>& pairs, GelObjects& out) const
{
    out.RemoveAll();
    if (m_reference == nullptr || m_gel == nullptr)
        return;
    for (int i : pairs)
    {
        // Indexes outside the current pairs are skipped. The tag is the pair index i, so both
        // peaks of a pair carry the same one.
        if (i < 0 || i >= GetPairCount() || m_referencePeaks[i] == nullptr)
            continue;
        (void)out.FindOrAddGel(*m_reference, -1).AddObject(*m_referencePeaks[i], i);
        if (m_gelPeaks[i] != nullptr)
            (void)out.FindOrAddGel(*m_gel, -1).AddObject(*m_gelPeaks[i], i);
    }
}

bool SpotHistogramData::Fill(Gel* reference, Gel* gel, const BasePairTable& pairTable)
{
    Clear();
    if (reference == nullptr || gel == nullptr)
        return true;
    const NUserPreferences* preferences = Sheet::GetUserPreferences();
    const int measure = preferences != nullptr ? preferences->defaultValueType.GetType() : 0;
    ComputeRatios(reference, gel, pairTable, measure);
    // The answer is kept until the end: the data lists and the two runs are filled in even when
    // the bins are refused.
    const bool accepted = ComputeBins(0.0f);
    for (int i = 0; i < GetPairCount(); ++i)
    {
        m_referenceData.Add(GelSpotData::Create(*m_referencePeaks[i]));
        m_gelData.Add(GelSpotData::Create(*m_gelPeaks[i]));
    }
    m_reference = reference;
    m_gel = gel;
    return accepted;
}
