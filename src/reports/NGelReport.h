#pragma once

#include "reports/NTableReport.h"

#include <memory>
#include <vector>

class NGelTable;

/// The "MS-Run Table": one row per MS-Run of its sheet, refreshed when an MS-Run or its
/// description changes and, in match-set and image-pool sheets, when panes open or close.
class NGelReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NGelReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df973-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "MS-Run Table";
    static constexpr int kAddDescriptionCommand = 39136;
    /// The command 39136 runs: "Add MS-Run Description".
    static constexpr int kAddDescriptionTarget = 40630;

    /// Over table (owned), with its tool bar.
    NGelReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NGelTable> table);
    ~NGelReport() override;

    bool DoCommand(QMessage& message) override;
    /// The listeners anew, then the sheet's MS-Runs into the table and the control.
    void Rebuild() override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    /// The "Current" template of the MS-Run table with the sheet's description columns.
    void ApplyColumns() override;
    [[nodiscard]] int GetReportType() const override;

    /// How many listeners the last rebuild attached: descriptions, MS-Runs, panes (0 or 1).
    [[nodiscard]] int GetListenerCount() const;
    [[nodiscard]] bool HasPaneListener() const { return m_paneListener != nullptr; }

private:
    void DeleteListeners();

    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_propertyListeners;
    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_gelListeners;
    std::unique_ptr<OpenClosePaneListener> m_paneListener;
};

/// The current sheet's MS-Run Table, made when it has none, docked and shown; null without a
/// current sheet.
NGelReport* OpenMSRunTable();
/// A new MS-Run Table of sheet over a new table.
NGelReport* CreateMSRunTable(Sheet* sheet);
