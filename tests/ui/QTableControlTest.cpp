#include "ui/QTableControl.h"

#include "FakeControlPeer.h"
#include "FakePopUpMenu.h"
#include "FakeTablePeer.h"
#include "UiFakes.h"

#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kPlaceholder = 1200;

/// A window that says whether it is a table report.
class ReportWindow : public QBaseWindow, public QTableReportHost
{
public:
    explicit ReportWindow(bool tableReport) : QBaseWindow(nullptr), m_tableReport(tableReport) {}
    bool IsTableReport() const override { return m_tableReport; }
    bool ShowsFocusFrame() const override { return true; }

private:
    bool m_tableReport;
};

int g_focusCalls = 0;
int g_lastFocused = -2;
int g_selectionCalls = 0;

void CountFocus(QTableControl* /*table*/, int record)
{
    ++g_focusCalls;
    g_lastFocused = record;
}

void CountSelection(QTableControl* /*table*/)
{
    ++g_selectionCalls;
}

void NoHistogram(QTableControl& /*table*/, QTableColumn& /*column*/)
{
}

QTableColumn* g_changedColumn = nullptr;
void RememberColumn(QTableControl* /*table*/, QTableColumn* column)
{
    g_changedColumn = column;
}

class QTableControlFixture : public ::testing::Test
{
protected:
    QTableControlFixture()
    {
        g_focusCalls = 0;
        g_selectionCalls = 0;
        g_lastFocused = -2;
        m_window.SetActive(true);
        auto* placeholder = new FakeControlPeer("", &m_placeholderGone);
        placeholder->position = QPoint(7, 9);
        placeholder->size = QPoint(200, 100);
        (void)new QControl(&m_window, QControl::kCaption, kPlaceholder, placeholder);
        m_table = new QTableControl(&m_window, kPlaceholder, true);
        m_peer = m_factory.last;
    }

    /// Columns "Name" and "Group"; record r has name "n<r>" and group groups[r].
    void Fill(const std::vector<const char*>& groups)
    {
        m_table->SetColumns({NString("Name"), NString("Group")}, false);
        for (std::size_t r = 0; r < groups.size(); ++r)
        {
            QTableRecord& record = Rows().AddRecord();
            record.AddItem(NStr(("n" + std::to_string(r)).c_str()));
            record.AddItem(NStr(groups[r]));
        }
        m_table->Populate();
    }

    QTableRowModel& Rows() { return m_peer->rows; }
    std::vector<int> Selected(bool rowOrder)
    {
        std::vector<int> records{99};
        m_table->GetSelectedRecords(records, rowOrder);
        return records;
    }
    /// The user clicks the row of record: it alone is selected and focused.
    void UserSelects(int record)
    {
        Rows().ClearSelection();
        Rows().SelectRecord(record, true);
        Rows().SetFocusedPosition(Rows().GetPositionOfRecord(record));
        Rows().ResetSelectionChanged();
        m_table->NotifySelectionChanged();
        m_table->NotifyFocusChanged();
    }
    void Pass(double seconds)
    {
        m_time.Advance(seconds);
        QDelayedCallbackManager::Get().FireDue();
    }

    FakeTimeline m_time;
    FakeTableFactory m_factory;
    int m_placeholderGone = 0;
    ReportWindow m_window{true};
    QTableControl* m_table = nullptr;
    FakeTablePeer* m_peer = nullptr;
};
} // namespace

TEST_F(QTableControlFixture, TakesThePlaceOfThePlaceholder)
{
    EXPECT_EQ(m_placeholderGone, 1);
    ASSERT_NE(m_peer, nullptr);
    EXPECT_EQ(m_peer->rect, QRect(7, 9, 206, 108));
    EXPECT_EQ(m_window.FindControl(kPlaceholder), m_table);
    EXPECT_EQ(m_table->GetKind(), QControl::kTable);
}

TEST_F(QTableControlFixture, EmptyTableHasNoFocusNoHeightAndNoNearestRecord)
{
    EXPECT_EQ(m_table->GetFocusedRecord(), -1);
    EXPECT_EQ(m_table->GetContentHeight(), 0);
    EXPECT_EQ(m_table->GetNearestSelectedRecord(0), -1);
    Fill({"a", "b", "a"});
    EXPECT_EQ(m_table->GetContentHeight(), 3 * 17 + 1);
}

TEST_F(QTableControlFixture, SelectRecordsMakesExactlyTheValidOnesSelected)
{
    Fill({"a", "b", "a", "b"});
    struct Case
    {
        const char* name;
        std::vector<int> before;
        std::vector<int> asked;
        std::vector<int> selected; // in display order
        int redraws;               // of SelectRecords
    };
    const Case cases[] = {
        {"EmptyDeselects", {1, 2}, {}, {}, 1},
        {"EmptyOnEmptyDrawsNothing", {}, {}, {}, 0},
        {"InvalidIgnored", {}, {-1, 2, 7, 0}, {0, 2}, 1},
        {"KeepsAndAdds", {1}, {1, 3}, {1, 3}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rows().ClearSelection();
        for (int record : c.before)
            Rows().SelectRecord(record, true);
        const int redraws = m_peer->redraws;
        m_table->SelectRecords(c.asked, false);
        EXPECT_EQ(Selected(true), c.selected);
        EXPECT_EQ(m_peer->redraws - redraws, c.redraws);
        EXPECT_FALSE(Rows().IsSelectionChanged());
    }
}

TEST_F(QTableControlFixture, SelectRecordsExpandsCollapsedGroupsAndFocuses)
{
    Fill({"a", "b", "a", "b"});
    Rows().AddToGroupOrder(1);
    m_table->Populate();
    Rows().SetAllGroupsCollapsed(true);
    ASSERT_EQ(Rows().GetPositionOfRecord(3), -1);
    m_table->SelectRecords({3}, true);
    EXPECT_EQ(Rows().GetPositionOfRecord(3), 3); // [a] [b] n1 n3
    EXPECT_EQ(m_table->GetFocusedRecord(), 3);
    EXPECT_EQ(Rows().GetPositionOfRecord(0), -1); // the other group stays collapsed
}

TEST_F(QTableControlFixture, SelectedAndAllRecordsLeaveOutGroupRows)
{
    Fill({"b", "a", "b", "a"});
    Rows().AddToGroupOrder(1);
    m_table->Populate();
    Rows().SelectRow(0, true); // the group row "a"
    Rows().SelectRecord(2, true);
    Rows().SelectRecord(1, true);
    EXPECT_EQ(Selected(false), (std::vector<int>{2, 1}));
    EXPECT_EQ(Selected(true), (std::vector<int>{1, 2}));
    std::vector<int> all{99};
    m_table->GetAllRecords(all);
    EXPECT_EQ(all, (std::vector<int>{1, 3, 0, 2}));
    EXPECT_TRUE(m_table->IsRecordSelected(2));
    EXPECT_FALSE(m_table->IsRecordSelected(0));
}

TEST_F(QTableControlFixture, NearestSelectedRecordPrefersItselfThenTheRowBelow)
{
    Fill({"a", "a", "a", "a", "a"});
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int record;
        int nearest;
    };
    const Case cases[] = {
        {"Itself", {0, 2, 4}, 2, 2}, {"TieGoesBelow", {1, 3}, 2, 3},
        {"CloserAbove", {1, 4}, 2, 1}, {"OnlyAbove", {0}, 4, 0},
        {"OnlyBelow", {4}, 0, 4},    {"NothingSelected", {}, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rows().ClearSelection();
        for (int record : c.selected)
            Rows().SelectRecord(record, true);
        EXPECT_EQ(m_table->GetNearestSelectedRecord(c.record), c.nearest);
    }
}

TEST_F(QTableControlFixture, ProgrammaticSelectionCallsNoCallback)
{
    Fill({"a", "a", "a"});
    m_table->SetFocusCallback(&CountFocus);
    m_table->SetSelectionCallback(&CountSelection);
    m_table->SelectRecords({1, 2}, true);
    m_table->SelectRecord(0);
    Pass(1.0);
    EXPECT_EQ(g_selectionCalls, 0);
    EXPECT_EQ(g_focusCalls, 0);
}

TEST_F(QTableControlFixture, UserChangesCallEachCallbackOnceAfterTheLastChange)
{
    Fill({"a", "a", "a"});
    m_table->SetFocusCallback(&CountFocus);
    m_table->SetSelectionCallback(&CountSelection);
    UserSelects(0);
    Pass(0.2);
    UserSelects(1);
    Pass(0.2);
    UserSelects(2);
    Pass(0.29);
    EXPECT_EQ(g_selectionCalls, 0);
    EXPECT_EQ(g_focusCalls, 0);
    Pass(0.02);
    EXPECT_EQ(g_selectionCalls, 1);
    EXPECT_EQ(g_focusCalls, 1);
    EXPECT_EQ(g_lastFocused, 2);
    Pass(1.0);
    EXPECT_EQ(g_selectionCalls, 1);

    // Without the delay the selection callback runs at once.
    m_table->SetDelaySelectionCallback(false);
    UserSelects(0);
    EXPECT_EQ(g_selectionCalls, 2);
}

TEST_F(QTableControlFixture, DestroyedTableLeavesNoCallbackBehind)
{
    Fill({"a", "a"});
    m_table->SetSelectionCallback(&CountSelection);
    UserSelects(1);
    ASSERT_GT(QDelayedCallbackManager::Get().GetCount(), 0);
    delete m_table;
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
    Pass(1.0);
    EXPECT_EQ(g_selectionCalls, 0);
}

TEST_F(QTableControlFixture, ArrowsWalkThroughTheSelectedRows)
{
    Fill({"a", "a", "a", "a", "a"});
    m_table->SelectRecords({1, 3, 4}, false);
    m_table->FocusRecord(1);
    m_table->MoveFocus(false);
    EXPECT_EQ(m_table->GetFocusedRecord(), 3);
    m_table->MoveFocus(false);
    m_table->MoveFocus(false); // nothing selected below: stays, scrolled into view
    EXPECT_EQ(m_table->GetFocusedRecord(), 4);
    EXPECT_EQ(m_peer->shownRow, 4);
    EXPECT_EQ(Selected(true), (std::vector<int>{1, 3, 4}));

    // With one row selected the selection follows the focus.
    m_table->SelectRecords({1}, true);
    m_table->MoveFocus(true);
    EXPECT_EQ(m_table->GetFocusedRecord(), 0);
    EXPECT_EQ(Selected(true), (std::vector<int>{0}));
}

TEST_F(QTableControlFixture, HeaderMenuOffersWhatTheTableAllows)
{
    Fill({"a", "b"});
    QTableColumn* name = m_table->GetColumn(0);
    QTableColumn* group = m_table->GetColumn(1);
    name->numeric = true;
    const auto texts = [this](const QTableColumn* column, bool onGroupBy)
    {
        std::string all;
        for (const QTableControl::MenuEntry& entry : m_table->GetHeaderMenu(column, onGroupBy))
            all += std::to_string(entry.id) + (entry.id != 0 ? std::string(" ") + entry.text : "") + ";";
        return all;
    };
    EXPECT_EQ(texts(group, false), "1 Best fit;2 Best fit All;0;6 Show in group by;");
    // The histogram only once the report framework handles it.
    const auto previous = QTableControl::SetHistogramHandler(&NoHistogram);
    EXPECT_EQ(texts(name, false),
              "1 Best fit;2 Best fit All;0;6 Show in group by;0;3 Show Cumulative Histogram;");
    (void)QTableControl::SetHistogramHandler(previous);
    group->title = NString();
    EXPECT_EQ(texts(group, false), "");
    group->title = "Group";

    m_table->RunHeaderCommand(QTableControl::kAddToGroupBy, group);
    EXPECT_FALSE(group->visible);
    EXPECT_EQ(texts(name, false), "1 Best fit;2 Best fit All;0;6 Add to group by;");
    // One grouped column: no "Remove from group by"; "Hide group by" ungroups it.
    EXPECT_EQ(texts(group, true), "5 Hide group by;");
    m_table->RunHeaderCommand(QTableControl::kAddToGroupBy, name);
    EXPECT_EQ(texts(group, true), "7 Remove from group by;5 Hide group by;");
    m_table->RunHeaderCommand(QTableControl::kRemoveFromGroupBy, name);
    EXPECT_EQ(Rows().GetGroupOrder(), (std::vector<int>{1}));
    EXPECT_TRUE(Rows().IsGroupByShown());
    m_table->RunHeaderCommand(QTableControl::kHideGroupBy, nullptr);
    EXPECT_TRUE(Rows().GetGroupOrder().empty());
    EXPECT_FALSE(Rows().IsGroupByShown());
    EXPECT_TRUE(group->visible);
    EXPECT_EQ(texts(nullptr, true), "");

    m_table->SetPaintSwitch(false);
    EXPECT_EQ(texts(group, false), "1 Best fit;2 Best fit All;");
}

TEST(QTableControl, OtherWindowsOfferNoHistogram)
{
    FakeTableFactory factory;
    ReportWindow window(false);
    const auto previous = QTableControl::SetHistogramHandler(&NoHistogram);
    auto* table = new QTableControl(&window, 5, false);
    table->SetColumns({NString("Mass")}, true);
    table->GetColumn(0)->numeric = true;
    EXPECT_EQ(table->GetHeaderMenu(table->GetColumn(0), false).size(), 4u);
    EXPECT_STREQ(table->GetColumn(0)->internalName.GetText(), "Mass");
    (void)QTableControl::SetHistogramHandler(previous);
}

TEST_F(QTableControlFixture, HeaderMenuPopsUpAndRunsTheChosenCommand)
{
    Fill({"a", "b"});
    FakePopUpFactory menus;
    g_changedColumn = nullptr;
    m_table->SetColumnCallback(&RememberColumn);
    QTableColumn* group = m_table->GetColumn(1);

    menus.answer = QTableControl::kAddToGroupBy;
    m_table->TrackHeaderMenu(group, false, QPoint(40, 30));
    // Tracked below the point in the table's window, then gone.
    EXPECT_EQ(menus.log, (std::vector<std::string>{"track below", "destroyed"}));
    EXPECT_EQ(Rows().GetGroupOrder(), (std::vector<int>{1}));
    EXPECT_EQ(g_changedColumn, group);

    // Cancelled: nothing runs.
    menus.answer = 0;
    m_table->TrackHeaderMenu(group, true, QPoint(40, 30));
    EXPECT_EQ(Rows().GetGroupOrder(), (std::vector<int>{1}));
    menus.answer = QTableControl::kBestFit;
    m_table->TrackHeaderMenu(m_table->GetColumn(0), false, QPoint(40, 30));
    EXPECT_EQ(m_peer->fitted, 0);
}
