/*
 * Drives table reports in a running GUI loop, by calls, by dialog controls and by a key event sent
 * to the grid. Each test shows a report, waits until its queued refresh has filled the table, acts
 * on it and compares the outcome with a direct call: SelectRowsByValue for the dialog, TableToText
 * for the clipboard. Touching the rows before that wait would meet an empty table. At the end each
 * report is closed and the loop runs a little longer.
 */
#include "reports/NTableReport.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NBigString.h"
#include "native/XTableControl.h"
#include "tables/TableExport.h"
#include "ui/NDlgChangeSelectionByValue.h"
#include "ui/NTable.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QScrollList.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/grid.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The "Select By Value" dialog run by a user on a real table report selects the rows the report
// selects for the same bounds.
namespace
{
/// Values in column "Vol" (NaN: undefined), row numbers in "Rows", texts in "Id".
class ValueRows : public NTable
{
public:
    // The order of these columns is what GetItemValue switches on: 0 is Id, 1 is Vol and 2 is
    // Rows. Change both together.
    explicit ValueRows(std::vector<double> values) : m_values(std::move(values))
    {
        m_columns.emplace_back(4, true, NStr("Id"));
        m_columns.emplace_back(36, true, NStr("Vol"));
        m_columns.emplace_back(5, true, NStr("Rows"));
    }
    NString GetName() const override { return NString("Value Rows"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return int(m_values.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        // Read for each column, though only Vol uses it. An undefined Vol cell still carries the
        // real kind.
        const double value = m_values[std::size_t(row)];
        if (column == 0)
            out.SetText(NStr(std::to_string(row).c_str()));
        else if (column == 2)
            out.SetInt(row);
        else if (std::isnan(value))
            out.SetUndefined(ItemValue::kReal);
        else
            out.SetNumber(value, ItemValue::kReal);
    }

private:
    std::vector<double> m_values;
};

// Gives record numbers, which are indices into the values handed to ValueRows.
std::vector<int> Selected(NTableReport& report)
{
    std::vector<int> out;
    report.GetTableCtrl().GetSelectedRecords(out, true);
    return out;
}
} // namespace

TEST(NTableReportGui, TheSelectByValueDialogSelectsWhatTheReportSelectsForTheSameBounds)
{
    // Declared first, so it is destroyed last, after everything that needs the application.
    ShownApplication shown;
    RecordingPresenter presenter;
    // The dialog remembers its input beyond one run, so an earlier test could otherwise leave
    // values in its fields.
    NDlgChangeSelectionByValue::GetRemembered() = {};
    // Several values lie very close to the bounds 10 and 5. The test does not say which of them
    // belong to the selection, only that the report and the dialog must agree on it.
    const std::vector<double> values = {12.0,    10.0, 9.99996,
                                        9.9999,  7.0,  5.00002,
                                        5.00003, -5.0, std::numeric_limits<double>::quiet_NaN()};
    auto* report = new NTableReport(nullptr, NStr("Values"), std::make_unique<ValueRows>(values));
    report->Show();
    // The first refresh runs at idle time.
    ASSERT_TRUE(RunLoopUntil(
        [report] {
            return !report->IsRefreshQueued() && report->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));
    // Without a message the table takes the message line's room, up to the tool bar.
    const QControl* message = report->FindControl(NTableReport::kMessageLineId);
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->IsVisible());
    // A report without a tool bar counts as height 0, which puts the table at the very top.
    const int barHeight = report->GetToolBar() != nullptr ? report->GetToolBar()->GetHeight() : 0;
    EXPECT_EQ(report->GetTableCtrl().GetRect().top, barHeight);
    const QControl::Anchors anchors = report->GetTableCtrl().GetAnchors();
    EXPECT_TRUE(anchors.left && anchors.top && anchors.right && anchors.bottom);

    // Kept as texts because the dialog takes typed text; the direct call converts them. In the
    // first pair the low bound is above the high one.
    const struct
    {
        const char* low;
        const char* high;
    } cases[] = {{"10", "5"}, {"-5", "0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.low) + " " + c.high);
        report->SelectRowsByValue(NStr("Vol"), std::stod(c.low), std::stod(c.high), true, true);
        const std::vector<int> direct = Selected(*report);
        // Two empty selections would be equal too and would prove nothing.
        ASSERT_FALSE(direct.empty());
        // Cleared so that the selection compared later can only come from the dialog.
        report->GetTableCtrl().SelectRecords({}, false);

        std::vector<std::string> listed;
        // The steps must be in place before DoCommand, because they act on the dialog which that
        // command opens.
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               QScrollList* list = dialog.GetScrollList(1100);
                               for (int i = 0; i < list->GetCount(); ++i)
                               {
                                   NString text;
                                   list->GetItemText(i, text);
                                   listed.emplace_back(text.GetText());
                                   if (listed.back() == "Vol")
                                   {
                                       list->SetSelected(i, true);
                                       list->NotifyAction(false);
                                   }
                               }
                               dialog.GetEditField(1300)->SetText(NStr(c.low));
                               dialog.GetEditField(1301)->SetText(NStr(c.high));
                               dialog.GetToggleControl(1600)->SetChecked(true);
                               dialog.GetToggleControl(1601)->SetChecked(true);
                               // Clicked last, once the column, both bounds and both toggles are
                               // set.
                               dialog.GetPushText(1)->Click();
                           }});
        QMessage command(NTableReport::kSelectByValueCommand);
        ASSERT_TRUE(report->DoCommand(command));
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_EQ(listed, (std::vector<std::string>{"Vol", "Rows"})) << "numeric columns only";
        EXPECT_EQ(Selected(*report), direct);
    }
    // Left from the last pair, -5 to 0: only row 7, with -5.0 on the bound itself, fits. The
    // undefined row 8 is not selected.
    EXPECT_EQ(Selected(*report), std::vector<int>{7});
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}

// Ctrl+C in the table puts the table's text on the real clipboard.
TEST(NTableReportGui, CtrlCInTheTableCopiesTheTableText)
{
    ShownApplication shown;
    auto* report = new NTableReport(
        nullptr, NStr("Values"), std::make_unique<ValueRows>(std::vector<double>{1.5, 2.0, 7.25}));
    report->Show();
    ASSERT_TRUE(RunLoopUntil(
        [report] {
            return !report->IsRefreshQueued() && report->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));
    // A known text goes in first, so the wait below can tell the old content from the copy. The
    // clipboard takes over the data object, so it is not deleted here.
    ASSERT_TRUE(wxTheClipboard->Open());
    (void)wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();

    // Selected as 2, 0, while the expected text has the rows as 0, 2: the copy goes by row order.
    report->GetTableCtrl().SelectRecords({2, 0}, false);
    auto* peer = static_cast<XTableControl*>(report->GetTableCtrl().GetTablePeer());
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'C';
    key.m_controlDown = true;
    key.SetEventObject(peer->GetGrid());
    (void)peer->GetGrid()->ProcessWindowEvent(key);

    NBigString expected;
    ASSERT_TRUE(TableToText(*report->GetTable(), {0, 1, 2}, {0, 2}, expected));
    std::string copied;
    ASSERT_TRUE(RunLoopUntil(
        [&copied]
        {
            // Opening fails while another program holds the clipboard; the loop then simply tries
            // again.
            if (!wxTheClipboard->Open())
                return false;
            wxTextDataObject data;
            const bool read = wxTheClipboard->GetData(data);
            wxTheClipboard->Close();
            // A failed read gives an empty text. That differs from "before" and ends the wait, and
            // the comparison below then reports it.
            copied = read ? data.GetText().utf8_string() : std::string();
            return copied != "before";
        }));
    EXPECT_EQ(copied, std::string(expected.GetText()));
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}
