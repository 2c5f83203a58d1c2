#pragma once

#include "base/NString.h"
#include "reports/NTableReport.h"

#include <memory>

class ScatterData;

/// What feeds a scatter table: the scatter plot report whose current cell it lists.
class ScatterTableSource
{
public:
    virtual ~ScatterTableSource() = default;
    /// The data of the current cell; null when there is none.
    [[nodiscard]] virtual ScatterData* GetCurrentScatterData() = 0;
    /// Builds the data again now.
    virtual void RebuildScatterData() = 0;
    /// The analysed peak value: its kind and its own text (used for kind 16).
    virtual void GetValueKind(int& kind, NString& text) = 0;
    /// The table goes: the source no longer refers to it.
    virtual void ForgetScatterTable() = 0;
};

/// The "Scatter Table": the points of the current cell of the scatter plot that feeds it, one
/// row per match. The two value columns keep their place and width when the pair of MS-Runs
/// changes: the control matches its columns by caption, so the columns keep the captions they
/// had until the control was refreshed, and only then take the new ones.
class NScatterReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NScatterReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df97b-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "Scatter Table";
    static constexpr int kCopyFormulaCommand = 39015;

    /// Over table (an NScatterTable), with the synchronisation, standard ("Copy Table to
    /// Clipboard"; "Copy Formula to Clipboard" under "Save...") and selection-history buttons.
    NScatterReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    /// The source forgets this table.
    ~NScatterReport() override;

    bool DoCommand(QMessage& message) override;
    /// 39015 puts the formula with the correlation on the clipboard; others go to the table
    /// report.
    bool HandleCommand(QMessage& message);
    /// Refills from the source's current data (built first when it has none); nothing without
    /// a sheet with a match set or a source.
    void Rebuild() override;
    /// The report name, then " [" + the formula with its correlation + "]" while there is data.
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    /// The model's columns in the order and with the visibility the control shows them.
    void ApplyColumns() override;

    /// The model's rows from data, then the caption exchange.
    void Fill(ScatterData* data, int valueKind, const NBaseString& valueText);
    /// The formula of data with the correlation and without the count, parts separated by ", ".
    [[nodiscard]] static NString FormulaText(const ScatterData& data);

    /// Not owned; null: none.
    void SetSource(ScatterTableSource* source) { m_source = source; }
    [[nodiscard]] ScatterTableSource* GetSource() const { return m_source; }
    [[nodiscard]] const NString& GetXCaption() const { return m_xCaption; }
    [[nodiscard]] const NString& GetYCaption() const { return m_yCaption; }

private:
    /// The value columns take the stored captions in the model; after the control's refresh
    /// they show the new ones, which are stored.
    void ExchangeCaptions();

    NString m_xCaption;                     // the caption last given to property 26
    NString m_yCaption;                     // the same for property 27
    ScatterTableSource* m_source = nullptr; // not owned
};

/// Open-or-activate of the current sheet's Scatter Table; null without a current sheet.
NScatterReport* OpenScatterTable();
/// A new Scatter Table of sheet.
NScatterReport* CreateScatterTable(Sheet* sheet);
