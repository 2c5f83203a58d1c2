#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <vector>

class BaseSpot;
class GelPane;
class MatchSet;
class Sheet;

/// The matches (groups) an analysis works on, as indices of the flat table of a match set, and
/// the value of a match in an MS-Run computed from the match's peaks there.
class GroupsManager
{
public:
    /// The peak measure a value is made of.
    struct ValueKind
    {
        int kind = 3;
    };

    virtual ~GroupsManager() = default;

    /// The value kind and name of the user preferences' default value type (kept without
    /// preferences), then SetFromEnabledPeaks.
    void Init(Sheet* sheet);
    /// Without a match set on the sheet the groups become empty; otherwise they are the
    /// matches holding any enabled peak of the MS-Runs the sheet shows.
    void SetFromEnabledPeaks(Sheet* sheet);
    /// The matches holding any of the peaks, ascending; the match set becomes the sheet's.
    void SetFromPeaks(Sheet* sheet, const std::vector<BaseSpot*>& peaks);
    /// The sheet's match set and a copy of matches.
    void SetGroups(Sheet* sheet, const std::vector<int>& matches);
    /// One value per column: the value of the match's peaks in that column of the flat
    /// table; 0 for an empty cell, a column or a match out of range.
    void GetValues(int match, const std::vector<int>& columns, std::vector<float>& out) const;

    [[nodiscard]] MatchSet* GetMatchSet() const { return m_matchSet; }
    [[nodiscard]] const std::vector<int>& GetGroups() const { return m_groups; }
    [[nodiscard]] const ValueKind& GetValueKind() const { return m_valueKind; }
    void SetValueKind(const ValueKind& kind, const NString& name)
    {
        m_valueKind = kind;
        m_valueName = name;
    }
    [[nodiscard]] const NString& GetValueName() const { return m_valueName; }

private:
    bool m_flag = false;
    MatchSet* m_matchSet = nullptr; // not owned
    std::vector<int> m_groups;
    ValueKind m_valueKind;
    NString m_valueName;
};

/// The value of the peaks of one cell for a value kind: kind 5 the mean of measure 5 weighted
/// by measure 2, taken harmonically; kind 6 the mean of measure 6 weighted by measure 2;
/// kinds 1 to 3 the sum and any other kind the largest value, starting from 0.
[[nodiscard]] float ComputeCellValue(const std::vector<BaseSpot*>& cell, int kind);

/// Selects in panes every peak of the matches holding any of peaks.
void SelectMatchedPeaks(Sheet* sheet, const std::vector<BaseSpot*>& peaks,
                        const NDynamicArray<GelPane*>& panes);
/// Selects (or unselects) peak in every pane of the sheet, or every peak of its match when it
/// is matched.
void SelectPeakWithMatches(Sheet* sheet, BaseSpot* peak, bool select);
/// Redraws the peak overlays of every pane of the sheet.
void InvalidateMatchOverlays(Sheet* sheet);
