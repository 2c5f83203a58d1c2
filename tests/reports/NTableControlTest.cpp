/*
 * Binds an NTable model to an NTableControl through SetTable and reads the outcome from the row
 * model of a fake table peer. The tests also act as the user on that row model, by moving, hiding,
 * selecting, focusing and grouping, and then ask the control about it. Two numberings meet here:
 * model columns count from 0, while items start with 0 for the leading column, so model column n
 * has item n + 1. The rebinding tests call SetTable twice and compare peer column addresses to
 * tell a kept column from a new one.
 */
#include "reports/NTableControl.h"

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"
#include "UiFakes.h"

#include "ui/NTable.h"
#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTableRowModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kPlaceholder = 1082;

/// A model whose cells are given per column: numbers (NaN for an undefined cell) or texts.
class GridTable : public NTable
{
public:
    NString GetName() const override { return NString("Grid Table"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return rows; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        // An empty number list marks a text column, which is why FillThreeColumns passes {} for
        // Notes. The indexing is unchecked, so a column needs at least as many cells as rows says.
        const std::vector<double>& values = numbers[std::size_t(column)];
        if (!values.empty())
            out.SetNumber(values[std::size_t(row)], ItemValue::kReal);
        else
            out.SetText(NStr(texts[std::size_t(column)][std::size_t(row)].c_str()));
    }

    /// Appends a column with its cells.
    void Add(const NColumn& column, std::vector<double> values, std::vector<std::string> text = {})
    {
        // The three vectors share one index and must grow together. The row count is not derived
        // from the cells; each test sets rows itself.
        m_columns.push_back(column);
        numbers.push_back(std::move(values));
        texts.push_back(std::move(text));
    }

    int rows = 0;
    std::vector<std::vector<double>> numbers;
    std::vector<std::vector<std::string>> texts;
};

// The qualifier tells columns of the same property and caption apart. Leaving it empty is no
// wildcard: FindColumn finds neither "first" nor "second" for a column without one.
NColumn Col(int property, const char* caption, const char* qualifier = "")
{
    NColumn column(property, true, NStr(caption));
    column.qualifier = qualifier;
    return column;
}

class NTableControlFixture : public ::testing::Test
{
protected:
    NTableControlFixture()
    {
        // The peer gets the address of m_placeholderGone, so that counter has to outlive it.
        auto* placeholder = new FakeControlPeer("", &m_placeholderGone);
        placeholder->size = QPoint(300, 200);
        (void)new QControl(&m_window, QControl::kCaption, kPlaceholder, placeholder);
        // Built with the window and id of the placeholder, so the placeholder must already be in
        // the window at this point.
        m_control = new NTableControl(&m_window, kPlaceholder);
        // Has to follow the construction of the control, because that is when the factory makes
        // the table peer.
        m_peer = m_factory.last;
    }

    QTableRowModel& Rows() { return m_peer->rows; }
    /// Header titles in on-screen order, hidden ones in brackets.
    std::vector<std::string> Header()
    {
        // Goes by screen position, so a MoveColumn shows in the result. The leading column has no
        // title and gives the "" at the front.
        std::vector<std::string> out;
        for (int i = 0; i < Rows().GetColumnCount(); ++i)
        {
            const QTableColumn& column = *Rows().GetColumn(i);
            out.push_back(column.visible ? column.title.GetText()
                                         : "[" + std::string(column.title.GetText()) + "]");
        }
        return out;
    }
    // Takes the model's column index, neither the screen position nor the item. The same index can
    // mean another peer after a rebinding: Vol is 0 in the first model and 2 in the next.
    QTableColumn& PeerOf(int modelColumn)
    {
        return *m_control->GetPeerColumns()[std::size_t(modelColumn)].peer;
    }
    std::vector<double> Values(int modelColumn, bool selectedOnly)
    {
        // The 99.0 is there to be replaced. If GetColumnValues appended, or left the vector alone
        // for a text column, the value would turn up in the comparison.
        std::vector<double> out{99.0};
        m_control->GetColumnValues(PeerOf(modelColumn), out, selectedOnly);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the factory and the counter
    // exist before the window and are still there when it goes.
    FakeTableFactory m_factory;
    int m_placeholderGone = 0;
    QBaseWindow m_window{nullptr};
    NTableControl* m_control = nullptr;
    FakeTablePeer* m_peer = nullptr;
};

void FillThreeColumns(GridTable& table)
{
    table.rows = 4;
    table.Add(Col(36, "Vol"), {4.0, 1.0, 3.0, 2.0});
    table.Add(Col(38, "Area"), {10.0, 20.0, 30.0, 40.0});
    table.Add(Col(29, "Notes"), {}, {"d", "c", "b", "a"});
}
} // namespace

TEST_F(NTableControlFixture, FirstBindingBuildsALeadingColumnAndVirtualRows)
{
    GridTable table;
    FillThreeColumns(table);
    m_control->SetTable(table);
    EXPECT_EQ(Header(), (std::vector<std::string>{"", "Vol", "Area", "Notes"}));
    const QTableColumn& leading = *Rows().GetColumn(0);
    EXPECT_EQ(leading.item, 0);
    EXPECT_EQ(leading.width, 10);
    EXPECT_FALSE(leading.sortable || leading.groupable || leading.draggable || leading.editable);
    EXPECT_EQ(PeerOf(0).item, 1);
    EXPECT_EQ(PeerOf(0).alignment, NColumn::kRight);
    EXPECT_EQ(PeerOf(2).alignment, NColumn::kLeft);
    EXPECT_TRUE(Rows().IsVirtual());
    EXPECT_EQ(Rows().GetRowCount(), 4);
    // One fit for a table that had no rows before; the rebinding test expects the count to stay at
    // 1.
    EXPECT_EQ(m_peer->fitAll, 1);
    // Cells are asked of the model.
    EXPECT_STREQ(Rows().GetRecord(2)->GetCell(1)->GetText().GetText(), "3");
    // Cell 0 belongs to the leading column, so cell 3 is model column 2, Notes, whose last text is
    // "a".
    EXPECT_STREQ(Rows().GetRecord(3)->GetCell(3)->GetText().GetText(), "a");
}

TEST_F(NTableControlFixture, RebindingKeepsWidthOrderSortAndVisibilityOfColumnsThatStay)
{
    GridTable table;
    FillThreeColumns(table);
    m_control->SetTable(table);
    // Kept across the second SetTable to prove that the peers are the same objects and not equal
    // copies.
    QTableColumn* vol = &PeerOf(0);
    QTableColumn* area = &PeerOf(1);
    area->width = 77;
    // Positions include the leading column: Area goes from 2 to 1 and pushes Vol to 2.
    Rows().MoveColumn(2, 1); // Area before Vol
    PeerOf(2).visible = false;
    // With false the order is decreasing, so Vol 4, 1, 3, 2 shows the records as 0, 2, 3, 1.
    m_control->SetSortColumn(*vol, false);
    EXPECT_EQ(Rows().GetRecordAt(0), 0);

    // The next model lists the same columns in another order and renames Notes.
    GridTable next;
    next.rows = 5;
    next.Add(Col(38, "Area"), {5, 4, 3, 2, 1});
    next.Add(Col(29, "Remarks"), {}, {"a", "b", "c", "d", "e"});
    next.Add(Col(36, "Vol"), {0.5, 9.0, 0.1, 7.0, 3.0});
    m_control->SetTable(next);

    EXPECT_EQ(&PeerOf(0), area);
    EXPECT_EQ(&PeerOf(2), vol);
    EXPECT_EQ(area->width, 77);
    EXPECT_EQ(vol->item, 3);
    // The kept columns stay in the user's order, although the new model lists Vol last. Remarks
    // was not there before and comes after them.
    EXPECT_EQ(Header(), (std::vector<std::string>{"", "Area", "Vol", "Remarks"}));
    // Remarks shares property 29 with Notes but not its caption, so it is a new column: it gets
    // the width 30 and is visible although Notes was hidden.
    EXPECT_EQ(PeerOf(1).width, 30);
    // The sort followed Vol to its new item: decreasing Vol.
    EXPECT_EQ(Rows().GetSortItem(), 3);
    std::vector<int> shown;
    for (int position = 0; position < Rows().GetRowCount(); ++position)
        shown.push_back(Rows().GetRecordAt(position));
    // Vol is now 0.5, 9, 0.1, 7, 3. In decreasing order that is 9, 7, 3, 0.5, 0.1, which are
    // records 1, 3, 4, 0 and 2.
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 4, 0, 2}));
    EXPECT_EQ(m_peer->fitAll, 1) << "widths are fitted only when the table had no rows";
}

TEST_F(NTableControlFixture, ColumnsOfOneCaptionWithOtherQualifiersStayApart)
{
    GridTable table;
    table.rows = 3;
    table.Add(Col(26, "Run 1", "first"), {1, 2, 3});
    table.Add(Col(26, "Run 1", "second"), {10, 20, std::nan("")});
    m_control->SetTable(table);
    ASSERT_EQ(Rows().GetColumnCount(), 3);
    QTableColumn* first = &PeerOf(0);
    QTableColumn* second = &PeerOf(1);
    EXPECT_NE(first, second);
    first->width = 41;
    second->width = 42;

    m_control->SetTable(table);
    EXPECT_EQ(&PeerOf(0), first);
    EXPECT_EQ(&PeerOf(1), second);
    EXPECT_EQ(first->width, 41);
    EXPECT_EQ(second->width, 42);
    EXPECT_EQ(Values(0, false), (std::vector<double>{1, 2, 3}));
    // The undefined third cell is left out, so the result can be shorter than the table and its
    // indices are not row numbers.
    EXPECT_EQ(Values(1, false), (std::vector<double>{10, 20}));
    EXPECT_EQ(m_control->FindColumn(Col(26, "Run 1", "second"))->peer, second);
    EXPECT_EQ(m_control->FindColumn(Col(26, "Run 1")), nullptr);
}

TEST_F(NTableControlFixture, CurrentRowMovesOffAGroupRowToTheNearestDataRowTheLaterOnATie)
{
    GridTable table;
    table.rows = 4;
    table.Add(Col(29, "Group"), {}, {"a", "b", "a", "b"});
    table.Add(Col(36, "Vol"), {1, 2, 3, 4});
    m_control->SetTable(table);
    // Without a current row the answer is -1.
    EXPECT_EQ(m_control->GetCurrentRow(), -1);
    // The group order takes items. Model column 0 has item 1; a plain 0 would name the leading
    // column.
    Rows().AddToGroupOrder(PeerOf(0).item);
    m_control->Populate();
    // [Group: a] 0 2 [Group: b] 1 3
    ASSERT_TRUE(Rows().IsGroupRow(3));
    struct Case
    {
        int focused;
        int expected;
    };
    // Position 3 is a group row with data rows at 2 and 4, equally near, so the later one wins.
    // Position 0 has a data row only after it, at 1. Position 2 is a data row and stays.
    for (const Case c : {Case{3, 4}, Case{0, 1}, Case{2, 2}})
    {
        SCOPED_TRACE(c.focused);
        Rows().SetFocusedPosition(c.focused);
        EXPECT_EQ(m_control->GetCurrentRow(), c.expected);
        // The query moves the focus as well, so asking for the current row changes the state of
        // the table.
        EXPECT_EQ(Rows().GetFocusedPosition(), c.expected);
    }
}

TEST_F(NTableControlFixture, ValueQueriesGiveDefinedNumbersOnly)
{
    GridTable table;
    table.rows = 4;
    table.Add(Col(36, "Vol"), {1.5, std::nan(""), 3.5, 4.5});
    // These texts look like numbers, yet a text column gives no values.
    table.Add(Col(29, "Notes"), {}, {"1", "2", "3", "4"});
    table.Add(Col(38, "Area"), {std::nan(""), std::nan(""), std::nan(""), std::nan("")});
    m_control->SetTable(table);

    EXPECT_EQ(Values(0, false), (std::vector<double>{1.5, 3.5, 4.5}));
    EXPECT_EQ(Values(1, false), std::vector<double>{});
    EXPECT_EQ(Values(2, false), std::vector<double>{});
    // Focus alone is not enough: record 0 has a defined value but is not selected yet.
    Rows().SetFocusedPosition(Rows().GetPositionOfRecord(0));
    EXPECT_EQ(m_control->GetFocusedValue(PeerOf(0)), NTableControl::kNoValue) << "no row selected";
    // The user picks 3, then 1, then 0.
    for (const int record : {3, 1, 0})
        Rows().SelectRecord(record, true);
    // The values come in the order of selection, not of rows. Record 1 is selected too but
    // undefined, which leaves 4.5 from record 3 and 1.5 from record 0.
    EXPECT_EQ(Values(0, true), (std::vector<double>{4.5, 1.5}));
    Rows().SetFocusedPosition(Rows().GetPositionOfRecord(3));
    EXPECT_EQ(m_control->GetFocusedValue(PeerOf(0)), 4.5);
    EXPECT_EQ(m_control->GetFocusedValue(PeerOf(1)), NTableControl::kNoValue);
    // Focused and selected, but the cell is undefined, so there is still no value.
    Rows().SetFocusedPosition(Rows().GetPositionOfRecord(1));
    EXPECT_EQ(m_control->GetFocusedValue(PeerOf(0)), NTableControl::kNoValue);
}

TEST_F(NTableControlFixture, ApplyColumnsHidesThenMovesAndShowsAndUngroupsHiddenColumns)
{
    GridTable table;
    FillThreeColumns(table);
    m_control->SetTable(table);
    Rows().ShowGroupBy(true);
    Rows().AddToGroupOrder(PeerOf(2).item); // Notes grouped
    PeerOf(2).visible = false;

    NColumn area = Col(38, "Area");
    NColumn notes = Col(29, "Notes");
    NColumn vol = Col(36, "Vol");
    // The order of the array becomes the order on screen. Notes is asked to be visible here, but
    // being grouped wins over that.
    m_control->ApplyColumns({area, notes, vol});
    EXPECT_EQ(Header(), (std::vector<std::string>{"", "Area", "[Notes]", "Vol"}))
        << "a grouped column stays out of the header";
    EXPECT_TRUE(Rows().IsGroupByShown());

    vol.visible = false;
    notes.visible = false;
    // "Real X" is not in the table and is passed over without adding a column. Hiding Notes also
    // takes it out of the group order.
    m_control->ApplyColumns({notes, area, vol, Col(40, "Real X")});
    EXPECT_EQ(Header(), (std::vector<std::string>{"", "[Notes]", "Area", "[Vol]"}));
    EXPECT_TRUE(Rows().GetGroupOrder().empty());
    EXPECT_FALSE(Rows().IsGroupByShown()) << "the last grouped column went";

    NColumnArray shown;
    m_control->GetColumns(shown, true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_STREQ(shown[0].caption.GetText(), "Area");
    NColumnArray all;
    // With false the hidden columns come too, in screen order: Notes is first here although the
    // model lists Vol first.
    m_control->GetColumns(all, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_STREQ(all[0].caption.GetText(), "Notes");
    EXPECT_FALSE(all[0].visible);
    // The model keeps its own order, so index 0 is still Vol, which the second ApplyColumns hid.
    EXPECT_FALSE(table.GetColumns()[0].visible) << "the model follows the screen";
}

TEST_F(NTableControlFixture, CellKindsFollowTheValueKind)
{
    GridTable table;
    table.rows = 2;
    NColumn choice = Col(29, "Choice");
    choice.SetKind(kKindCombo);
    choice.valueList = std::vector<NString>{NString("low"), NString("high")};
    NColumn flag = Col(95, "Set A"); // a peak-set column: Boolean
    NColumn enable = Col(96, "Enable");
    table.Add(flag, {1, 0});
    table.Add(enable, {4, 8});
    table.Add(choice, {}, {"low", "high"});
    table.Add(Col(36, "Vol"), {1, 2});
    m_control->SetTable(table);
    const QTableRecord& record = *Rows().GetRecord(0);
    // Cell 0 is the text cell of the leading column, so the four model columns are cells 1 to 4.
    EXPECT_EQ(record.GetCell(0)->GetKind(), QTableCell::Kind::Text);
    EXPECT_EQ(record.GetCell(1)->GetKind(), QTableCell::Kind::Check);
    EXPECT_EQ(record.GetCell(2)->GetKind(), QTableCell::Kind::CheckWithDefault);
    EXPECT_EQ(record.GetCell(3)->GetKind(), QTableCell::Kind::Combo);
    EXPECT_EQ(record.GetCell(4)->GetKind(), QTableCell::Kind::Text);
    // The value list of the combo column ends up as the constraints of its peer column, one entry
    // for each choice.
    ASSERT_EQ(PeerOf(2).constraints.size(), 2u);
    EXPECT_STREQ(PeerOf(2).constraints[1].caption.GetText(), "high");
    EXPECT_EQ(Rows().GetRecord(0)->GetCell(1)->GetValue(), 1);
    EXPECT_EQ(Rows().GetRecord(1)->GetCell(1)->GetValue(), 0);
}

TEST_F(NTableControlFixture, CaptionSuffixChangesRetitleTheSameColumn)
{
    GridTable table;
    table.rows = 1;
    NColumn vol = Col(36, "Vol");
    vol.captionSuffix = " (ppm)";
    table.Add(vol, {1});
    table.GetColumns()[0].captionSuffix = " (ppm)"; // a copy leaves the suffix behind
    m_control->SetTable(table);
    QTableColumn* peer = &PeerOf(0);
    EXPECT_STREQ(peer->title.GetText(), "Vol (ppm)");

    // Property, caption and qualifier stay the same, so the rebinding finds the old peer and only
    // its title changes.
    table.GetColumns()[0].captionSuffix = " (Da)";
    m_control->SetTable(table);
    EXPECT_EQ(&PeerOf(0), peer);
    EXPECT_STREQ(peer->title.GetText(), "Vol (Da)");
    // The column passed in has no suffix; that must not wipe the " (Da)" from the title.
    m_control->UpdateColumnCaption(Col(36, "Vol"));
    EXPECT_STREQ(peer->title.GetText(), "Vol (Da)");
}
