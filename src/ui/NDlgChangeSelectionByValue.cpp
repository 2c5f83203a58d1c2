/*
 * Asks for a column and a lower and upper bound, then has the report select its rows by them. Each
 * SelectByValue overload creates a dialog, fills it from the report or from the given column, and
 * calls RunAndApply. Whenever a column is set up, SetColumnRange comes before SetValues, so the
 * fields have their limits before they get numbers. The last applied choice is shared by all
 * dialogs through GetRemembered and supplies whatever a caller leaves open.
 */
#include "ui/NDlgChangeSelectionByValue.h"

#include "base/NNumberStr.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QTableReportValues.h"
#include "ui/QToggleControl.h"

#include <vector>

namespace
{
void SetNumber(QEditField& field, double value)
{
    // RunAndApply reads the bounds back from the field texts, so the bound that gets applied is
    // the number as formatted here, not the original double.
    field.SetText(NNumberStr(value, 6, 3));
}
} // namespace

NDlgChangeSelectionByValue::Choice& NDlgChangeSelectionByValue::GetRemembered()
{
    // Lives until the program ends and is replaced only by a run that was applied.
    static Choice choice;
    return choice;
}

bool NDlgChangeSelectionByValue::SelectByValue(QTableReportValues& report)
{
    NDlgChangeSelectionByValue dialog(report);
    dialog.InitFromReport();
    return dialog.RunAndApply();
}

bool NDlgChangeSelectionByValue::SelectByValue(QTableReportValues& report,
                                               const NBaseString& column, double lower,
                                               double upper, bool useLower, bool useUpper)
{
    NDlgChangeSelectionByValue dialog(report);
    dialog.InitForColumn(column, lower, upper, useLower, useUpper);
    return dialog.RunAndApply();
}

NDlgChangeSelectionByValue::NDlgChangeSelectionByValue(QTableReportValues& report)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_report(report), m_columns(GetScrollList(kColumnListId)), m_lower(GetEditField(kLowerId)),
      m_upper(GetEditField(kUpperId)), m_useLower(GetToggleControl(kUseLowerId)),
      m_useUpper(GetToggleControl(kUseUpperId))
{
    SetTitle(NStr("Select By Value"));
    m_lower->SetActionCallback(&NDlgChangeSelectionByValue::OnBoundAction);
    m_upper->SetActionCallback(&NDlgChangeSelectionByValue::OnBoundAction);
    m_useLower->SetActionCallback(&NDlgChangeSelectionByValue::OnCheckAction);
    m_useUpper->SetActionCallback(&NDlgChangeSelectionByValue::OnCheckAction);
}

NDlgChangeSelectionByValue::~NDlgChangeSelectionByValue() = default;

void NDlgChangeSelectionByValue::SetColumnRange(const NBaseString& column, double& minimum,
                                                double& maximum)
{
    m_report.GetColumnRange(column, minimum, maximum);
    // Only the limits of the fields are widened; minimum and maximum go back to the caller as the
    // report gave them.
    const double low = QTableReportValues::WidenLower(minimum);
    const double high = QTableReportValues::WidenUpper(maximum);
    m_lower->SetRealRange(low, high);
    m_upper->SetRealRange(low, high);
}

void NDlgChangeSelectionByValue::SetValues(std::optional<double> lower,
                                           std::optional<double> upper,
                                           std::optional<bool> useLower,
                                           std::optional<bool> useUpper)
{
    // An empty optional means the remembered value. OnColumnSelected, for example, passes the
    // column's own bounds but leaves both check boxes to the remembered choice.
    const Choice& remembered = GetRemembered();
    SetNumber(*m_lower, lower.value_or(remembered.lower));
    SetNumber(*m_upper, upper.value_or(remembered.upper));
    m_useLower->SetChecked(useLower.value_or(remembered.useLower));
    m_useUpper->SetChecked(useUpper.value_or(remembered.useUpper));
    EnableBounds();
}

void NDlgChangeSelectionByValue::EnableBounds()
{
    // Keeps each field's state in step with its check box, so it has to run after every change to
    // one, whether by SetValues or by the user.
    m_lower->SetState(m_useLower->IsChecked() ? 2 : 3);
    m_upper->SetState(m_useUpper->IsChecked() ? 2 : 3);
}

void NDlgChangeSelectionByValue::InitFromReport()
{
    std::vector<QTableReportValues::Column> columns;
    m_report.GetColumns(columns);
    const Choice& remembered = GetRemembered();
    int rememberedIndex = -1;
    for (const QTableReportValues::Column& column : columns)
    {
        if (column.valueKind != 1 && column.valueKind != 2)
            continue;
        // The count before the insertion is the index the item is about to get. It differs from
        // the report's index when columns were skipped: with value kinds 3, 1, 2 and the third
        // column remembered, the index is 1.
        if (column.name.IsEqual(remembered.column))
            rememberedIndex = m_columns->GetCount();
        m_columns->InsertItem(column.name, -1);
    }
    // A remembered column that this report also has brings back its old bounds, with limits taken
    // from the present data. Otherwise the first listed column starts with its full range. With no
    // suitable column, nothing is selected.
    if (rememberedIndex >= 0)
    {
        m_columns->SetSelected(rememberedIndex, true);
        double minimum = 0.0;
        double maximum = 0.0;
        SetColumnRange(remembered.column, minimum, maximum);
        SetValues({}, {}, {}, {});
    }
    else if (m_columns->GetCount() > 0)
    {
        m_columns->SetSelected(0, true);
        OnColumnSelected();
    }
    // Installed last so that the selecting above cannot reach OnColumnSelected, which would
    // replace the remembered bounds with the column's range.
    m_columns->SetActionCallback(&NDlgChangeSelectionByValue::OnListAction);
}

void NDlgChangeSelectionByValue::InitForColumn(const NBaseString& column, double lower,
                                               double upper, bool useLower, bool useUpper)
{
    // The given column is the only entry and its value kind is not checked. No list callback is
    // needed, as there is no other column to change to.
    m_columns->InsertItem(column, -1);
    m_columns->SetSelected(0, true);
    double minimum = 0.0;
    double maximum = 0.0;
    SetColumnRange(column, minimum, maximum);
    SetValues(lower, upper, useLower, useUpper);
}

void NDlgChangeSelectionByValue::OnColumnSelected()
{
    const int selected = m_columns->GetValue();
    if (selected < 0)
        return;
    NString column;
    m_columns->GetItemText(selected, column);
    double minimum = 0.0;
    double maximum = 0.0;
    SetColumnRange(column, minimum, maximum);
    // A bound typed for the previous column is replaced, and the check boxes return to their
    // remembered state.
    SetValues(minimum, maximum, {}, {});
}

bool NDlgChangeSelectionByValue::RunAndApply()
{
    if (!RunModal())
        return false;
    const int selected = m_columns->GetValue();
    if (selected < 0)
        return false;
    // Filled locally and stored only once both texts have converted, so a failed run leaves the
    // remembered choice and the report as they were.
    Choice choice;
    m_columns->GetItemText(selected, choice.column);
    NString lower;
    NString upper;
    m_lower->GetText(lower);
    m_upper->GetText(upper);
    // Both texts must be numbers, even when the check box of one is off.
    if (!lower.ToDouble(0, choice.lower) || !upper.ToDouble(0, choice.upper))
        return false;
    choice.useLower = m_useLower->IsChecked();
    choice.useUpper = m_useUpper->IsChecked();
    GetRemembered() = choice;
    m_report.SelectByValue(choice.column, choice.lower, choice.upper, choice.useLower,
                           choice.useUpper);
    // True means the selection was applied, not that any row matched.
    return true;
}

void NDlgChangeSelectionByValue::OnListAction(QControlsSupervisor* supervisor, QControl*)
{
    static_cast<NDlgChangeSelectionByValue*>(supervisor)->OnColumnSelected();
}

void NDlgChangeSelectionByValue::OnBoundAction(QControlsSupervisor*, QControl* control)
{
    QEditField* field = control->AsEditField();
    // Both fields share this callback; the identifier tells CorrectValue whether it is dealing
    // with the lower bound.
    if (!field->IsValid())
        field->CorrectValue(control->GetIdentifier() == kLowerId);
}

void NDlgChangeSelectionByValue::OnCheckAction(QControlsSupervisor* supervisor, QControl*)
{
    static_cast<NDlgChangeSelectionByValue*>(supervisor)->EnableBounds();
}
