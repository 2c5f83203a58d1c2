#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <vector>

class BaseSpot;
class Charge;
class Gel;
class GelPane;
class NCmd;
struct DeisotopeValues;

/// A candidate peak of deisotoping and the position of its record in the other list (-1 for
/// none). A used-up peak leaves an empty record (null peak).
struct SortedIsotope
{
    BaseSpot* peak = nullptr;
    int cross = -1;
};

/// Records kept sorted lazily: a sort happens before a walk only after an append out of order.
class SortedIsotopeList
{
public:
    /// byX: by the peak's column, else by its intensity truncated to an integer.
    explicit SortedIsotopeList(bool byX) : m_byX(byX) {}

    void Append(BaseSpot* peak, int cross);
    /// Sorts when an append broke the order since the last sort.
    void SortIfNeeded();
    /// Removes the record at index; the records below keep their places.
    void RemoveAt(int index);

    [[nodiscard]] int GetCount() const { return int(m_records.size()); }
    SortedIsotope& operator[](int i) { return m_records[std::size_t(i)]; }
    const SortedIsotope& operator[](int i) const { return m_records[std::size_t(i)]; }

private:
    [[nodiscard]] bool Before(const BaseSpot& a, const BaseSpot& b) const;

    std::vector<SortedIsotope> m_records;
    bool m_byX;
    bool m_changed = true;
};

/// Whether deisotoping region takes the charge group apart: a member lies in region (a group
/// without members: its own position).
[[nodiscard]] bool IsGroupInRegion(const BaseSpot& group, const QRect& region);
/// Deletes the charge groups of msRun (its members become lone peaks again).
void RemoveChargeGroups(Gel& msRun, const NDynamicArray<BaseSpot*>& groups);
/// The isotope peaks of msRun whose position lies in region, into xList sorted by column and,
/// when given, into intensityList sorted by intensity with the cross positions; then the charge
/// groups of the region (IsGroupInRegion) are removed, those outside stay.
void CollectRegionIsotopes(Gel& msRun, const QRect& region, SortedIsotopeList& xList,
                           SortedIsotopeList* intensityList);

/// Whether the members of group (by column) hold a run of at least minCount isotopes that follows
/// the isotope model from its first main isotope; first and last member of that run.
bool FindIsotopeRun(const Gel& msRun, const Charge& group, int minCount, int& first, int& last);
/// Cuts candidate into groups of isotope runs (appended to accepted) and peaks left over
/// (appended to released), then deletes it.
void SplitChargeCandidate(Gel& msRun, Charge* candidate, int minCount,
                          NDynamicArray<BaseSpot*>& accepted, NDynamicArray<BaseSpot*>& released);

/// Links peaks one isotope apart, charge by charge from the highest, and cuts the chains to the
/// isotope model. The new groups are appended to newGroups (the caller adds them to msRun).
bool DeisotopePeaks(Gel& msRun, const DeisotopeValues& values, const QRect& region,
                    NDynamicArray<BaseSpot*>& newGroups);
/// Takes the peaks as seeds from the most intense down and keeps, for each, the ladder of the
/// charge that fits the isotope model best. False after Esc, with this call's groups deleted.
bool DeisotopePeaksByIntensity(Gel& msRun, const DeisotopeValues& values, const QRect& region,
                               NDynamicArray<BaseSpot*>& newGroups);
/// The variant of the current detector (the first detector's for 0). Throws
/// SegmentationProgress::CancelException when Esc was pressed in the run progress.
bool Deisotope(Gel& msRun, const DeisotopeValues& values, const QRect& region,
               NDynamicArray<BaseSpot*>& newGroups);
/// Deisotope on the pane's MS-Run; the command is not used.
bool Deisotope(NCmd* command, GelPane* pane, const DeisotopeValues& values, const QRect& region,
               NDynamicArray<BaseSpot*>& newGroups);
