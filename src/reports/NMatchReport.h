#pragma once

#include "reports/NTableReport.h"

#include <memory>

class NPopulation;
class ReportGroupModificationListener;

/// The "Match Statistics Table": per MS-Run of the sheet, how many of its peaks are matched in
/// the chosen match set, or in all match sets of the sheet. The choice is kept for the life of
/// the window and shown in the title.
class NMatchReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NMatchReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df97d-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "Match Statistics Table";
    static constexpr char kAllMatchSets[] = "All MatchSets";
    static constexpr int kChooseMatchSetCommand = 39008;

    /// Over table (an NMatchTable), all match sets chosen, with the synchronisation, standard,
    /// selection-history and "Choose MatchSet..." buttons.
    NMatchReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    ~NMatchReport() override;

    bool DoCommand(QMessage& message) override;
    /// 39008 chooses the match set (ChooseMatchSet with the current sheet); others go to the
    /// table report.
    bool HandleCommand(QMessage& message);
    /// A new listener on the sheet's match set and MS-Runs, then the rows.
    void Rebuild() override;
    /// The report name, then " [" + the chosen match set's name or "All MatchSets" + "]".
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;

    /// From the match sets holding the sheet's MS-Runs: none chooses all; one is chosen (and a
    /// box says there is nothing to choose); several are offered after "All MatchSets". A new
    /// choice asks for a refresh. False when the user cancelled.
    bool ChooseMatchSet(Sheet* sheet);
    /// The chosen match set; null for all.
    [[nodiscard]] NPopulation* GetMatchSet() const { return m_matchSet; }
    /// Sets the choice without asking or refreshing.
    void SetMatchSet(NPopulation* node) { m_matchSet = node; }

private:
    /// A chosen match set that no longer holds two of the sheet's MS-Runs (it may be gone)
    /// gives way to all.
    void ForgetMatchSetIfGone();

    std::unique_ptr<ReportGroupModificationListener> m_listener;
    NPopulation* m_matchSet = nullptr; // not owned
};

/// Open-or-activate of the Match Statistics Table in sheet; null without one.
NMatchReport* OpenMatchStatisticsTable(Sheet* sheet);
/// A new Match Statistics Table of sheet (may be null); when the sheet's MS-Runs lie in exactly
/// one match set, that one is chosen.
NMatchReport* CreateMatchStatisticsTable(Sheet* sheet);
