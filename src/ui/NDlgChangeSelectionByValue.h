#pragma once

#include "base/NString.h"
#include "ui/QDialog.h"

#include <optional>

class QEditField;
class QScrollList;
class QTableReportValues;
class QToggleControl;

/// The "Select By Value" dialog of a table report (resource 10185): a numeric column and a
/// lower and/or upper bound; the report then selects the rows whose value lies within them.
/// The last accepted choice is remembered for the whole run. User-interface thread only.
class NDlgChangeSelectionByValue : public QDialog
{
public:
    static constexpr int kResourceId = 10185;
    static constexpr int kColumnListId = 1100;
    static constexpr int kLowerId = 1300;
    static constexpr int kUpperId = 1301;
    static constexpr int kUseLowerId = 1600;
    static constexpr int kUseUpperId = 1601;

    /// The choice every dialog starts from, kept for the whole run and not saved.
    struct Choice
    {
        NString column;
        double lower = -1.0;
        double upper = -1.0;
        bool useLower = true;
        bool useUpper = true;
    };

    /// The dialog over every numeric column of the report; true when the user accepted and
    /// the report selected.
    static bool SelectByValue(QTableReportValues& report);
    /// The dialog for one column with the given values.
    static bool SelectByValue(QTableReportValues& report, const NBaseString& column, double lower,
                              double upper, bool useLower, bool useUpper);

    explicit NDlgChangeSelectionByValue(QTableReportValues& report);
    ~NDlgChangeSelectionByValue() override;

    /// Lists the numeric columns and selects the remembered one (with the remembered values),
    /// else the first (with its minimum and maximum).
    void InitFromReport();
    /// Lists that column alone, selected, with the values.
    void InitForColumn(const NBaseString& column, double lower, double upper, bool useLower,
                       bool useUpper);
    /// Sets the bound fields' ranges from the column's minimum and maximum, widened; answers
    /// both.
    void SetColumnRange(const NBaseString& column, double& minimum, double& maximum);
    /// Absent values come from the remembered choice.
    void SetValues(std::optional<double> lower, std::optional<double> upper,
                   std::optional<bool> useLower, std::optional<bool> useUpper);
    /// Runs the dialog; on OK with a column and two readable bounds, remembers the choice and
    /// has the report select. False otherwise.
    bool RunAndApply();

    [[nodiscard]] static Choice& GetRemembered();

private:
    /// The selected column's range, and its minimum and maximum in the fields.
    void OnColumnSelected();
    static void OnListAction(QControlsSupervisor* supervisor, QControl* control);
    static void OnBoundAction(QControlsSupervisor* supervisor, QControl* control);
    static void OnCheckAction(QControlsSupervisor* supervisor, QControl* control);
    void EnableBounds();

    QTableReportValues& m_report; // not owned; outlives the dialog
    QScrollList* m_columns;       // owned by the dialog's controls
    QEditField* m_lower;
    QEditField* m_upper;
    QToggleControl* m_useLower;
    QToggleControl* m_useUpper;
};
