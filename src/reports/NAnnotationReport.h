#pragma once

#include "reports/NTableReport.h"

#include <memory>
#include <vector>

namespace NModificationNotifier
{
class Listener;
}

/// The "Annotation Table": every annotation of the sheet's MS-Runs, the last MS-Run's first,
/// with a column per category. Refreshed when the peaks or the annotations of those MS-Runs
/// change.
class NAnnotationReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NAnnotationReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df976-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "Annotation Table";
    static constexpr int kReportType = 3;
    static constexpr int kAddLabelCommand = 39137;
    /// The command 39137 runs: "Add Labels".
    static constexpr int kAddLabelTarget = 41048;

    /// Over table (an NAnnotationTable), with the synchronisation, standard, selection-history,
    /// "Add Label..." and "Settings..." buttons.
    NAnnotationReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    ~NAnnotationReport() override;

    bool DoCommand(QMessage& message) override;
    /// 39137 runs "Add Labels" with a context of the current sheet; others go to the table
    /// report.
    bool HandleCommand(QMessage& message);
    /// New listeners on the sheet's MS-Runs' peaks and annotations, then the rows.
    void Rebuild() override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    /// The "Current" template of type 3 with the current sheet's category columns; the
    /// model's columns without a template.
    void ApplyColumns() override;
    [[nodiscard]] int GetReportType() const override;

    [[nodiscard]] int GetListenerCount() const { return int(m_listeners.size()); }

private:
    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_listeners;
};

/// Open-or-activate of the Annotation Table in the current sheet; null without one.
NAnnotationReport* OpenAnnotationTable();
/// The same in sheet.
NAnnotationReport* OpenAnnotationTable(Sheet* sheet);
/// A new Annotation Table of sheet over an empty annotation table.
NAnnotationReport* CreateAnnotationTable(Sheet* sheet);
