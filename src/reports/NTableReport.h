#pragma once

#include "reports/NBaseReport.h"
#include "reports/NTableControl.h"
#include "ui/NColumn.h"
#include "ui/QTableReportValues.h"

#include <memory>
#include <vector>

class CumulativeHistogramReport;
class GelPane;
class NBigString;
class NDescription;
class NFilePath;
class NTable;
class NView;
class QWindowContainer;

/// The report window around one table model: the model's rows in a table control that follows
/// the sheet's selection and current objects both ways, keeps its focused record (by index)
/// across refreshes and selects rows by a value range. Every table of the program derives from
/// it and supplies the model, its refresh, tool bar and listeners. The model's GetObjects tags
/// every object with its record index. User-interface thread only.
class NTableReport : public NBaseReport, public QTableReportValues, public QTableReportHost
{
public:
    using RuntimeClass = TRuntimeClass<NTableReport, NBaseReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10036;
    static constexpr int kMessageLineId = 1001;
    static constexpr int kTablePlaceholderId = 1082;
    static constexpr int kDockingKind = 1;
    static constexpr int kSettingsCommand = 39008;
    static constexpr int kSelectByValueCommand = 39101;
    static constexpr int kCreatePeakSetCommand = 39138;
    /// The command 39138 runs.
    static constexpr int kCreatePeakSetTarget = 41036;
    /// The column template the table types keep.
    static constexpr char kCurrentTemplate[] = "Current";
    static constexpr char kReportGuid[] = "61eea2a2-9ebf-11d4-86c6-000102097038";

    /// The report's table control: forwards cell views, focus, selection and header changes
    /// to the report, with in-place editing on.
    class TableCtrl : public NTableControl
    {
    public:
        TableCtrl(NTableReport& report, int placeholder);
        [[nodiscard]] NView* CreateCellView(int column) override;
        [[nodiscard]] NTableReport& GetReport() const { return m_report; }

    private:
        static void OnFocus(QTableControl* table, int record);
        static void OnSelection(QTableControl* table);
        static void OnHeader(QTableControl* table, QTableColumn* column);

        NTableReport& m_report; // owns the control
    };

    /// On resource 10036 in sheet's container, titled title; takes table (may be null).
    NTableReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    /// The control, then the model, go under a busy cursor.
    ~NTableReport() override;

    [[nodiscard]] int GetDockingKind() const override;
    bool DoCommand(QMessage& message) override;
    /// 39008 (the column settings, recorded), 39101 and 39138; other numbers go to the base.
    /// True when handled.
    bool HandleCommand(QMessage& message);

    // What the report framework asks.
    void SelectItems(const NDynamicArray<int>& items) override;
    /// The records whose objects are among objects become the selection; true.
    bool FollowSheetSelection(GelObjects& objects) override;
    void FocusItems(const NDynamicArray<int>& items) override;
    bool FollowCurrentObjects(GelObjects& objects) override;
    [[nodiscard]] bool IsEmpty() override;
    [[nodiscard]] int GetItemCount() override;
    /// Remembers the focused record, empties the control, then the base's request.
    void RequestRefresh() override;
    /// The focused record's objects; always true.
    bool GetCurrentObjects(GelObjects& out) override;
    /// UpdateControl; the table types refill their model first.
    void Rebuild() override;
    void ShowUpdating() override;
    void GoToSelection(bool previous) override;
    void GetObjectsOfItems(const NDynamicArray<int>& items, GelObjects& out) override;
    void GetItems(bool selectedOnly, NDynamicArray<int>& out) override;
    void ShowSelection(bool flag) override;
    /// SaveTable.
    bool Save(bool flag) override;
    /// The rows for an action (all when none is selected) with the visible columns, through the
    /// XSL templates of the data folder's "Template"/"Report"; true once the table was built.
    bool Print() override;
    /// CopyToClipboard.
    bool Copy() override;
    /// Code 0 (the table's copy key) performs command 39006 on the report.
    void OnControlNotify(QControl* control, int code) override;

    /// WriteTable titled "Save Table" with the path kept for the program run.
    bool SaveTable();
    /// Asks the rows and the file (text, workbook or XML), then writes it. False when a question
    /// or the dialog was cancelled, the XML could not be made or the write failed (told by a
    /// box).
    /// path: the starting path in, the chosen file out; type: the chosen file type.
    bool WriteTable(const NBaseString& title, NFilePath& path, int& type);
    /// The visible columns' text of records (see the table export). False when out of memory.
    bool TableToText(NBigString& out, const std::vector<int>& records);
    /// The XML table of records with every column; exportId goes into the file information.
    bool WriteXmlToString(NBigString& out, const std::vector<int>& records,
                          const NBaseString& exportId);
    /// The rows for an action as text on the clipboard; the copy is recorded in the history.
    /// Always true.
    bool CopyToClipboard();
    /// Group "Properties": "Title", "Message" and "Report Id".
    virtual void DescribeReport(NDescription& description);
    static constexpr int kTextFileType = 11;
    static constexpr int kXmlFileType = 12;
    static constexpr int kWorkbookFileType = 23;

    // What the table types define.
    [[nodiscard]] virtual NString GetReportGuid() const;
    /// "Table" here; each table type names itself.
    [[nodiscard]] virtual NString GetReportName() const;
    /// "Current" of the report type, expanded, when there is one; else the model's columns.
    virtual void ApplyColumns();
    /// -1: no column templates.
    [[nodiscard]] virtual int GetReportType() const;
    /// The per-MS-Run or per-class columns folded into their pseudo-columns for the column
    /// settings, and expanded again; nothing here.
    virtual void FoldColumns(NColumnArray& columns);
    virtual void ExpandColumns(NColumnArray& columns);
    /// A view for a cell of a view column; the caller owns it. Null here.
    [[nodiscard]] virtual NView* CreateCellView(int column);

    // For the table types.
    [[nodiscard]] NTable* GetTable() const { return m_table.get(); }
    [[nodiscard]] TableCtrl& GetTableCtrl() const { return *m_control; }
    /// Binds the control to the model, puts the focus back on the remembered record when it
    /// exists, then ApplyColumns.
    void UpdateControl();
    void SetColumns(const NColumnArray& columns);
    /// Sorts by the control's column that IsSame as column.
    void SortByColumn(const NColumn& column, bool ascending);
    void Repopulate();
    /// The visible columns in on-screen order.
    void GetColumns(NColumnArray& out);
    /// The model indexes of the visible columns (visibleOnly) or of all, in on-screen order.
    [[nodiscard]] std::vector<int> GetColumnIndexes(bool visibleOnly);
    /// Every column in on-screen order with its visible flag, also kept as the current columns.
    const NColumnArray& GetAllColumns();
    /// The last model column whose caption equals caption (letter case ignored); -1 when none.
    [[nodiscard]] int FindColumn(const NBaseString& caption) const;
    void UpdateColumnCaption(const NColumn& column);
    /// The defined numbers' range of the column; a column without any gives the whole real
    /// range, an unknown caption the largest double and its negative.
    void GetColumnRange(const NBaseString& caption, double& minimum,
                        double& maximum) const override;
    /// Selects the records whose number lies within the widened bounds (see
    /// QTableReportValues), then the sheet follows.
    void SelectRowsByValue(const NBaseString& caption, double low, double high, bool useLow,
                           bool useHigh);
    /// The selected records in row order, else all; asks "Which rows do you want to use?"
    /// when only some are selected. False when the question was cancelled.
    bool ChooseRows(const NBaseString& title, std::vector<int>& records);
    /// The selected records (in row order, else selection order); all in row order when none
    /// is selected and allWhenNone.
    void GetRowsForAction(std::vector<int>& records, bool allWhenNone, bool inRowOrder);
    /// Redraws the control without rebuilding it.
    void Redraw();
    /// The record's objects become the current sheet's current objects and its panes show
    /// them.
    void ShowRecordInSheet(int record);
    /// Stores the columns, folded, as the template "Current" of the report type (not for type
    /// -1).
    void StoreColumnsTemplate(QTableColumn* changed);
    /// The cumulative histogram that showed a column of this table last; null when none.
    [[nodiscard]] CumulativeHistogramReport* GetLinkedHistogram() const { return m_histogram; }
    /// Set by the histogram, which clears it when it closes.
    void SetLinkedHistogram(CumulativeHistogramReport* report) { m_histogram = report; }

    /// The focused record kept for the next UpdateControl; -1 when none.
    [[nodiscard]] int GetRememberedRecord() const { return m_focusedRecord; }

    /// Redraws every table report of container (a QWindowContainer).
    static void RedrawTableReportsCB(void* container);
    /// The panes' peak display hook: RedrawTableReportsCB for the container of the pane's
    /// sheet at the next idle time (delay 0); nothing for a pane in no sheet.
    static void RedrawTablesOfPaneSheet(GelPane& pane);

    // QTableReportHost: the numeric columns' header menu offers the cumulative histogram.
    [[nodiscard]] bool IsTableReport() const override { return true; }
    [[nodiscard]] bool ShowsFocusFrame() const override { return true; }

    // QTableReportValues.
    void GetColumns(std::vector<QTableReportValues::Column>& out) const override;
    void SelectByValue(const NBaseString& column, double lower, double upper, bool useLower,
                       bool useUpper) override;

protected:
    [[nodiscard]] bool ShowsObjectsInPanes() const override { return false; }
    /// The records among all whose objects are in objects, each once.
    void MatchObjects(GelObjects& objects, NDynamicArray<int>& out);

private:
    /// Hides an empty message line and lets the table take its room.
    void LayOut();
    /// The model's entries, DescribeReport, then "Fileinfo" of a report (with "Export Id" when
    /// exportId is not empty).
    void BuildDescription(NDescription& description, const NBaseString* exportId);

    std::unique_ptr<NTable> m_table;
    int m_focusedRecord = -1;
    CumulativeHistogramReport* m_histogram = nullptr; // not owned; closed with this report
    TableCtrl* m_control = nullptr; // owned by the window's controls
    NColumnArray m_currentColumns;
};

/// Keeps a table report's selected records and selects them again when it goes.
class NSelectionTableReport
{
public:
    explicit NSelectionTableReport(NTableReport& report);
    NSelectionTableReport(const NSelectionTableReport&) = delete;
    NSelectionTableReport& operator=(const NSelectionTableReport&) = delete;
    ~NSelectionTableReport();

private:
    std::vector<int> m_records;
    NTableReport& m_report; // not owned
};
