#pragma once

#include "reports/NTableReport.h"

#include <memory>
#include <vector>

class NSpotTable;
class ReportGroupModificationListener;

/// What the Peak Table and the Isotope Table share: the peak table model refilled from the
/// sheet's MS-Runs, the annotation listeners of those MS-Runs and, with a match set, the group
/// listener; the peak pictures of the "Image" column. Never made by itself.
class NBaseSpotReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NBaseSpotReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "34fba602-9442-137e-8016-55a10ddb4055";
    static constexpr char kName[] = "Peak Table";

    ~NBaseSpotReport() override;

    void Rebuild() override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    /// A DrawSpotPane for the "Image" column; null for the others.
    [[nodiscard]] NView* CreateCellView(int column) override;
    [[nodiscard]] virtual bool IsIsotopeTable() const { return false; }

    [[nodiscard]] NSpotTable& GetSpotTable() const;
    [[nodiscard]] int GetAnnotationListenerCount() const { return int(m_listeners.size()); }
    [[nodiscard]] bool HasGroupListener() const { return m_groupListener != nullptr; }

protected:
    /// Over table (owned), with the tool bar up to the column settings.
    NBaseSpotReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NSpotTable> table);

private:
    void DeleteListeners();

    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_listeners;
    std::unique_ptr<ReportGroupModificationListener> m_groupListener;
};

/// The "Peak Table": every enabled peak of the sheet's MS-Runs.
class NSpotReport : public NBaseSpotReport
{
public:
    using RuntimeClass = TRuntimeClass<NSpotReport, NBaseSpotReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "61eea2a0-9ebf-11d4-86c6-000102097038";
    static constexpr int kIsotopeTableCommand = 39009;
    /// The command 39009 runs: "Isotope Table".
    static constexpr int kIsotopeTableTarget = 40883;

    NSpotReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NSpotTable> table);

    bool DoCommand(QMessage& message) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    [[nodiscard]] int GetReportType() const override;
};

/// The "Isotope Table": the grouped isotope peaks, sorted by their parent's identifier.
class NIsotopeReport : public NBaseSpotReport
{
public:
    using RuntimeClass = TRuntimeClass<NIsotopeReport, NBaseSpotReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "77eb5aa0-9eaf-32ee-86c6-100027095529";
    static constexpr char kName[] = "Isotope Table";

    NIsotopeReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NSpotTable> table);

    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    [[nodiscard]] int GetReportType() const override;
    [[nodiscard]] bool IsIsotopeTable() const override { return true; }
};

/// The current sheet's Peak Table, made when it has none, docked and shown; null without a
/// current sheet.
NSpotReport* OpenPeakTable();
/// A new Peak Table of sheet; null without a sheet.
NSpotReport* CreatePeakTable(Sheet* sheet);
NIsotopeReport* OpenIsotopeTable();
NIsotopeReport* CreateIsotopeTable(Sheet* sheet);
