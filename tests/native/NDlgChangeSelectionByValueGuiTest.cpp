/*
 * Runs the modal dialog that selects report rows by a range of values, with scripted steps in the
 * user's place and an in-memory report behind it. A test installs its DialogSteps first and then
 * calls the static SelectByValue; the steps act while the dialog runs and end it with button 1 to
 * accept or 2 to cancel. List 1100 holds the columns, fields 1300 and 1301 the lower and upper
 * bound, and check boxes 1600 and 1601 switch those bounds on. An accepted choice stays in a
 * static record that outlives the dialog.
 */
#include "ui/NDlgChangeSelectionByValue.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QScrollList.h"
#include "ui/QTableReportValues.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// A report of named columns of values; it selects as a table report does.
class FakeReport : public QTableReportValues
{
public:
    void GetColumns(std::vector<Column>& out) const override { out = columns; }
    void GetColumnRange(const NBaseString& column, double& minimum, double& maximum) const override
    {
        const auto it = values.find(Text(column));
        // Starting from the inverted extremes lets the first value replace both. A column without
        // stored values keeps minimum above maximum, which marks the range as empty.
        minimum = DBL_MAX;
        maximum = -DBL_MAX;
        if (it == values.end())
            return;
        for (const double v : it->second)
        {
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    }
    void SelectByValue(const NBaseString& column, double lower, double upper, bool useLower,
                       bool useUpper) override
    {
        selected.clear();
        // Throws for a column that has no entry in values, so tests may only select by columns
        // they filled.
        const std::vector<double>& rows = values.at(Text(column));
        const double low = WidenLower(lower);
        const double high = WidenUpper(upper);
        for (std::size_t row = 0; row < rows.size(); ++row)
        {
            const double v = rows[row];
            const bool aboveLow = !useLower || v >= low;
            const bool belowHigh = !useUpper || v <= high;
            // With both bounds in use and the lower above the upper, the range turns inside out:
            // 200 and 100 on Volume pick 80.5, 300 and 45.25 but not 120. Otherwise a row has to
            // pass both tests, and a bound that is switched off lets every row pass.
            const bool inside = useLower && useUpper && low > high ? v >= low || v <= high
                                                                   : aboveLow && belowHigh;
            if (inside)
                selected.push_back(int(row));
        }
        // Counts calls, not rows, so a test can tell a report left alone from a selection that
        // matched nothing.
        ++selections;
    }

    std::vector<Column> columns;
    std::map<std::string, std::vector<double>> values;
    std::vector<int> selected;
    int selections = 0;
};

class NDlgChangeSelectionByValueGuiTest : public ::testing::Test
{
protected:
    NDlgChangeSelectionByValueGuiTest()
    {
        // The remembered choice is shared by the whole process; without this reset a test would
        // start from the column and bounds of the one before.
        NDlgChangeSelectionByValue::GetRemembered() = {};
        // "Name" gets no values below and the dialog does not list it, so list index 0 is "Volume"
        // and index 1 is "Ratio".
        report.columns = {{NString("Name"), 0}, {NString("Volume"), 1}, {NString("Ratio"), 2}};
        report.values["Volume"] = {120.0, 80.5, 300.0, 45.25};
        report.values["Ratio"] = {-2.5, -0.75, 1.5, 0.0};
    }
    ~NDlgChangeSelectionByValueGuiTest() override
    {
        NDlgChangeSelectionByValue::GetRemembered() = {};
    }

    static std::string FieldText(QDialog& dialog, int identifier)
    {
        NString text;
        dialog.GetEditField(identifier)->GetText(text);
        return Text(text);
    }

    ShownApplication shown;
    RecordingPresenter presenter;
    FakeReport report;
};

TEST_F(NDlgChangeSelectionByValueGuiTest, NoNumericColumnChangesNothing)
{
    report.columns = {{NString("Name"), 0}};
    // A value the list cannot report, so the check for 0 also proves that the step ran.
    int listed = -1;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           listed = dialog.GetScrollList(1100)->GetCount();
                           dialog.GetPushText(1)->Click();
                       }});
    EXPECT_FALSE(NDlgChangeSelectionByValue::SelectByValue(report));
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(report.selections, 0);
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDlgChangeSelectionByValueGuiTest, SecondRunShowsTheRememberedChoice)
{
    std::string firstLower, firstUpper;
    // Held by pointer so that these steps can be destroyed before the second set is created for
    // the next run.
    auto first = std::make_unique<DialogSteps>(std::vector<DialogSteps::Step>{[&](QDialog& dialog)
                       {
                           firstLower = FieldText(dialog, 1300);
                           firstUpper = FieldText(dialog, 1301);
                           QScrollList* list = dialog.GetScrollList(1100);
                           // The step selects the entry and then sends the notification itself.
                           // The bounds are typed after that, so the change of column cannot
                           // replace them.
                           list->SetSelected(1, true);
                           list->NotifyAction(false); // the user picks "Ratio"
                           dialog.GetEditField(1300)->SetText(NStr("-1"));
                           dialog.GetEditField(1301)->SetText(NStr("1.5"));
                           dialog.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(NDlgChangeSelectionByValue::SelectByValue(report));
    EXPECT_FALSE(first->HadToCancel());
    first.reset();
    EXPECT_EQ(firstLower, "45.25") << "the first column's minimum";
    EXPECT_EQ(firstUpper, "300");
    // Of -2.5, -0.75, 1.5 and 0, only row 0 lies outside -1 to 1.5; the row equal to the upper
    // bound counts as inside.
    EXPECT_EQ(report.selected, (std::vector<int>{1, 2, 3}));

    int selectedColumn = -1;
    std::string lower, upper;
    bool useLower = false, useUpper = false;
    DialogSteps second({[&](QDialog& dialog)
                        {
                            selectedColumn = dialog.GetScrollList(1100)->GetValue();
                            lower = FieldText(dialog, 1300);
                            upper = FieldText(dialog, 1301);
                            useLower = dialog.GetToggleControl(1600)->IsChecked();
                            useUpper = dialog.GetToggleControl(1601)->IsChecked();
                            dialog.GetPushText(2)->Click();
                        }});
    EXPECT_FALSE(NDlgChangeSelectionByValue::SelectByValue(report));
    EXPECT_EQ(selectedColumn, 1);
    EXPECT_EQ(lower, "-1");
    EXPECT_EQ(upper, "1.5");
    EXPECT_TRUE(useLower);
    EXPECT_TRUE(useUpper);
    EXPECT_EQ(report.selections, 1) << "cancel leaves the report";
    EXPECT_FALSE(second.HadToCancel());
}

TEST_F(NDlgChangeSelectionByValueGuiTest, UncheckedLowerBoundSelectsByTheUpperAlone)
{
    bool lowerEnabled = true;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           dialog.GetEditField(1301)->SetText(NStr("100"));
                           dialog.GetToggleControl(1600)->SetChecked(false);
                           dialog.FindControl(1600)->NotifyAction(false);
                           lowerEnabled = dialog.GetEditField(1300)->IsActive();
                           // Typed to show that a switched-off bound is ignored. If 299 were used
                           // with the upper bound 100, the inverted range would add row 2 with its
                           // 300.
                           dialog.GetEditField(1300)->SetText(NStr("299"));
                           dialog.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(NDlgChangeSelectionByValue::SelectByValue(report));
    EXPECT_FALSE(lowerEnabled);
    EXPECT_EQ(report.selected, (std::vector<int>{1, 3}));
    EXPECT_FALSE(NDlgChangeSelectionByValue::GetRemembered().useLower);
}

TEST_F(NDlgChangeSelectionByValueGuiTest, NegativeMinimumStaysInsideTheRange)
{
    bool lowerValid = false;
    double minimum = 0.0;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           QEditField* field = dialog.GetEditField(1300);
                           minimum = field->GetMinimum();
                           lowerValid = field->IsValid();
                           dialog.GetPushText(1)->Click();
                       }});
    // This overload opens the dialog with a given column and bounds in place of the remembered
    // ones.
    ASSERT_TRUE(NDlgChangeSelectionByValue::SelectByValue(report, NStr("Ratio"), -2.5, 1.5, true,
                                                          true));
    EXPECT_TRUE(lowerValid) << "the column's own minimum is a valid bound";
    // The starting value 0 would fail here, so this also shows that the step read the field.
    EXPECT_LE(minimum, -2.5);
    EXPECT_EQ(report.selected, (std::vector<int>{0, 1, 2, 3})) << "the row at -2.5 too";
    EXPECT_TRUE(presenter.boxes.empty());
}
} // namespace
