/*
 * Exercises the row model behind a table: sorting, grouping, selection, best-fit widths and combo
 * cells. A test adds columns and records, sets a sort or group order and calls Populate, which
 * puts the order into effect; the helpers then read the shown rows back by position. Positions
 * count the rows on show, group rows included, while record indices name the data, and many checks
 * are about the mapping between the two. CountingTable stands behind bound cells, and natural
 * order is compared both with CompareNatural and with the system's sort program.
 */
#include "ui/QTableRowModel.h"

#include "base/NBaseString.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"

#include "ChildProcess.h"
#include "TempFolder.h"
#include "UiFakes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// One text column of these captions, populated.
void FillTexts(QTableRowModel& rows, const std::vector<std::string>& texts)
{
    rows.AddColumn(NStr("Name"));
    for (const std::string& text : texts)
        rows.AddRecord().AddItem(NStr(text.c_str()));
    rows.Populate();
}

// Walks the positions from top to bottom. A group row has no cell to read, so its own text is
// listed in brackets, which keeps it apart from a record with the same caption.
std::vector<std::string> ShownTexts(const QTableRowModel& rows, int item = 0)
{
    std::vector<std::string> texts;
    for (int position = 0; position < rows.GetRowCount(); ++position)
    {
        if (rows.IsGroupRow(position))
            texts.push_back(std::string("[") + rows.GetGroupRowText(position).GetText() + "]");
        else
            texts.push_back(
                rows.GetRecord(rows.GetRecordAt(position))->GetCell(item)->GetText().GetText());
    }
    return texts;
}

// Lists record indices in display order. It does not tell group rows apart, so the tests call it
// only on models without groups.
std::vector<int> ShownRecords(const QTableRowModel& rows)
{
    std::vector<int> records;
    for (int position = 0; position < rows.GetRowCount(); ++position)
        records.push_back(rows.GetRecordAt(position));
    return records;
}

// The output of a program run with arguments, its input from a file.
std::string RunWithInput(const std::vector<std::string>& arguments, const std::string& input)
{
    int pipeEnds[2];
    // Without a pipe the result is empty, which the caller's size check then reports as a failure.
    if (pipe(pipeEnds) != 0)
        return "";
    const pid_t child = fork();
    if (child == 0)
    {
        const int in = open(input.c_str(), O_RDONLY);
        // Descriptors 0 and 1 survive execvp, so the program reads the file as its standard input
        // and writes its standard output into the pipe.
        dup2(in, 0);
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execvp finds the end of the arguments by this null pointer. The other pointers refer to
        // the strings in arguments, which outlive the call.
        argv.push_back(nullptr);
        // The C locale makes sort compare bytes, so the result does not depend on the language
        // settings of the machine.
        setenv("LC_ALL", "C", 1);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves without running the exit handlers or
        // flushing the stream buffers copied from the test process.
        _exit(127);
    }
    // The parent's copy of the write end has to go first, as the read end reports end of file only
    // once every write end is closed.
    close(pipeEnds[1]);
    // Reading comes before waiting: a child with more output than the pipe holds would block on
    // its write, and a parent already in waitpid would never empty the pipe.
    const std::string text = ReadToEnd(pipeEnds[0]);
    int status = 0;
    (void)waitpid(child, &status, 0);
    return text;
}

/// A model with one integer column whose comparisons are counted.
class CountingTable : public NTable
{
public:
    NString GetName() const override { return NString("Counting Table"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return int(values.size()); }
    void GetItemValue(int row, int /*column*/, ItemValue& out) override
    {
        out = ItemValue::Integer(values[std::size_t(row)]);
    }
    bool SetItemValue(int row, int /*column*/, const ItemValue& value) override
    {
        // Text and numbers are kept in separate vectors, so a test can see in which form a cell
        // wrote its value. Both vectors must already have an entry for the row.
        if (value.GetKind() == ItemValue::kText)
            texts[std::size_t(row)] = value.GetText().GetText();
        else
            values[std::size_t(row)] = int(value.GetValue());
        return true;
    }
    bool SetItemText(int row, int /*column*/, const NBaseString& /*oldText*/,
                     const NBaseString& text) override
    {
        texts[std::size_t(row)] = text.GetText();
        return true;
    }
    int CompareRows(int /*column*/, int a, int b) override
    {
        // The count proves that a sort asked the model. The difference below has the sign a
        // comparison needs, and the small test values keep it from overflowing.
        ++compares;
        return values[std::size_t(a)] - values[std::size_t(b)];
    }

    std::vector<int> values;
    std::vector<std::string> texts;
    int compares = 0;
};
} // namespace

TEST(QTableRowModel, NaturalKeysOrderAsCompareNatural)
{
    // Letters of both cases, digits with zeros, blanks, punctuation and bytes above 127.
    const std::string alphabet = "aAbBzZ0012349 ._-~\x80\xC3\xA9";
    // The fixed seed gives the same pairs on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto make = [&]
    {
        std::string text;
        // Lengths run from 0 to 6, so empty texts and texts that are prefixes of others take part.
        const int length = int(random() % 7);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    for (int i = 0; i < 20000; ++i)
    {
        const std::string a = make();
        const std::string b = make();
        const int expected = CompareNatural(a.c_str(), b.c_str(), true);
        const int byKeys = QTableRowModel::MakeNaturalKey(NStr(a.c_str()))
                               .compare(QTableRowModel::MakeNaturalKey(NStr(b.c_str())));
        // compare promises only a sign, so it is reduced to -1, 0 or 1 before the comparison.
        // CompareNatural must therefore return exactly one of these three values.
        ASSERT_EQ((byKeys > 0) - (byKeys < 0), expected) << "'" << a << "' against '" << b << "'";
    }
}

TEST(QTableRowModel, TextSortFollowsGnuVersionSort)
{
    // Lower-case letters and digits without leading zeros, where both orders agree by design.
    std::mt19937 random(2026);
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i)
    {
        std::string text;
        // A text has one to four runs of one to three characters. Neighbouring digit runs join
        // into one number of up to 12 digits, which still begins with 1 to 9, so no leading zero
        // arises.
        const int runs = 1 + int(random() % 4);
        for (int r = 0; r < runs; ++r)
        {
            const bool digits = (random() % 2) != 0;
            const int length = 1 + int(random() % 3);
            for (int k = 0; k < length; ++k)
                text.push_back(digits ? char((k == 0 ? '1' : '0') + random() % (k == 0 ? 9 : 10))
                                      : char('a' + random() % 4));
        }
        texts.push_back(text);
    }
    QTableRowModel rows;
    FillTexts(rows, texts);
    rows.SortBy(0, true);
    rows.Populate();

    TempFolder folder;
    const std::string input = folder / "texts.txt";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before sort opens it.
    std::ofstream(input) << [&]
    {
        std::string all;
        for (const std::string& text : texts)
            all += text + "\n";
        return all;
    }();
    // -V selects version order, and -s drops the final whole-line comparison, so ties stay in
    // input order.
    std::istringstream sorted(RunWithInput({"sort", "-V", "-s"}, input));
    std::vector<std::string> expected;
    for (std::string line; std::getline(sorted, line);)
        expected.push_back(line);
    // Stops here when sort could not run or lost lines, rather than printing two long unequal
    // lists.
    ASSERT_EQ(expected.size(), texts.size());
    EXPECT_EQ(ShownTexts(rows), expected);
}

TEST(QTableRowModel, KindsSortByTheirOwnValues)
{
    QTableRowModel rows;
    rows.AddColumn(NStr("Check"));
    rows.AddColumn(NStr("Default"));
    rows.AddColumn(NStr("Time"));
    rows.AddColumn(NStr("Colour"));
    rows.AddColumn(NStr("Progress"));
    // Check states, default states (display 3, 1, 0, 2), times beyond 32 bits, colours whose
    // captions order naturally ("RGB 9 ..." before "RGB 10 ..."), percentages.
    const int checks[] = {1, 0, 1, 0};
    // The display states 3, 1, 0 and 2 decide the order, not the raw numbers: records 2, 1, 3, 0
    // rather than the 3, 1, 0, 2 that sorting 8, 4, 9, 2 would give.
    const int states[] = {8, 4, 8 | 1, 2};
    // Comparing only the low 32 bits would see 2, 1, 1 and 0xFFFFFFFF and give records 1, 2, 0, 3.
    // The full values give 1, 3, 2, 0.
    const std::uint64_t times[] = {0x100000002ull, 0x1ull, 0x100000001ull, 0xFFFFFFFFull};
    const QColor colours[] = {QColor(10, 0, 0), QColor(9, 5, 5), QColor(100, 0, 0), QColor(9, 4, 200)};
    const int percentages[] = {50, 5, 100, 0};
    for (int r = 0; r < 4; ++r)
    {
        QTableRecord& record = rows.AddRecord();
        record.AddCheckItem(checks[r] != 0);
        record.AddCheckWithDefaultItem(nullptr, 0).SetValue(states[r]);
        record.AddDateTimeItem(times[r]);
        record.AddColorItem(colours[r]);
        record.AddProgressItem(percentages[r]);
    }
    struct Case
    {
        int item;
        bool increasing;
        // Record indices expected from top to bottom.
        std::vector<int> records;
    };
    const Case cases[] = {
        {0, true, {1, 3, 0, 2}},  // stable among equal states
        {0, false, {0, 2, 1, 3}}, // stable in decreasing order too
        {1, true, {2, 1, 3, 0}},
        {2, true, {1, 3, 2, 0}},
        {3, true, {3, 1, 0, 2}},
        {4, true, {3, 1, 0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        // SortBy only chooses the column and direction here; the rows are read after Populate has
        // applied them.
        rows.SortBy(c.item, c.increasing);
        rows.Populate();
        EXPECT_EQ(ShownRecords(rows), c.records);
    }
}

TEST(QTableRowModel, BoundCellsSortThroughTheModelAndKeysAreMadeOncePerChange)
{
    CountingTable table;
    table.values = {3, 1, 2};
    table.texts.resize(3);
    QTableRowModel rows;
    rows.AddColumn(NStr("Bound"));
    rows.AddColumn(NStr("Text"));
    for (int r = 0; r < 3; ++r)
    {
        QTableRecord& record = rows.AddRecord();
        // No row is passed, so a bound cell takes the row of its record's index: record 0 reads
        // values[0], which is 3.
        record.AddBoundItem(&table, 4);
        record.AddItem(NStr(std::to_string(3 - r).c_str()));
    }
    rows.SortBy(0, true);
    rows.Populate();
    // The values 3, 1, 2 in increasing order belong to records 1, 2 and 0.
    EXPECT_EQ(ShownRecords(rows), (std::vector<int>{1, 2, 0}));
    EXPECT_GT(table.compares, 0);
    EXPECT_STREQ(rows.GetRecord(0)->GetCell(0)->GetText().GetText(), "3");

    rows.SortBy(1, true);
    rows.Populate();
    // The text column's keys exist by now. Populating again with nothing changed must reuse them,
    // so the count has to stand still.
    const int built = rows.GetKeyBuildCount();
    rows.Populate();
    EXPECT_EQ(rows.GetKeyBuildCount(), built);
    rows.GetRecord(0)->GetCell(1)->SetCaption(NStr("0"));
    rows.Populate();
    // Only the changed cell gets a new key, not the whole column. The texts are now "0", "2", "1",
    // which puts record 0 first and record 2 before record 1.
    EXPECT_EQ(rows.GetKeyBuildCount(), built + 1);
    EXPECT_EQ(ShownRecords(rows), (std::vector<int>{0, 2, 1}));
}

TEST(QTableRowModel, GroupsShowTheirCaptionsAndCollapse)
{
    QTableRowModel rows;
    rows.AddColumn(NStr("Name"));
    rows.AddColumn(NStr("Done"));
    rows.AddColumn(NStr("Colour"));
    const char* names[] = {"b", "a", "c", "d"};
    const bool done[] = {true, false, true, false};
    for (int r = 0; r < 4; ++r)
    {
        QTableRecord& record = rows.AddRecord();
        record.AddItem(NStr(names[r]));
        record.AddCheckItem(done[r]);
        record.AddColorItem(QColor(1, 2, 3));
    }
    rows.SortBy(0, true);
    rows.AddToGroupOrder(1);
    rows.Populate();
    // Group captions sort "no" before "yes", and the sort by name holds inside each group.
    // AddToGroupOrder takes the column index, here 1 for "Done".
    EXPECT_EQ(ShownTexts(rows),
              (std::vector<std::string>{"[Done: no]", "a", "d", "[Done: yes]", "b", "c"}));

    // Collapsing takes effect at once, without Populate. The argument is the position of the group
    // row, not a record index.
    rows.SetGroupRowCollapsed(0, true);
    EXPECT_EQ(ShownTexts(rows), (std::vector<std::string>{"[Done: no]", "[Done: yes]", "b", "c"}));
    // Record 1 is "a", hidden in the collapsed group. It has no position, yet HasRow still counts
    // it as part of the table.
    EXPECT_EQ(rows.GetPositionOfRecord(1), -1);
    EXPECT_TRUE(rows.HasRow(1));
    // The collapse state survives a rebuild.
    rows.Populate();
    EXPECT_TRUE(rows.IsGroupRowCollapsed(0));
    EXPECT_TRUE(rows.ExpandGroupsOf(3));
    // Opening the group of record 3, "d", shows the rows [Done: no], "a", "d", so it stands at
    // position 2.
    EXPECT_EQ(rows.GetPositionOfRecord(3), 2);

    // Two levels: the inner groups sit under the outer one.
    rows.AddToGroupOrder(2);
    rows.Populate();
    EXPECT_EQ(ShownTexts(rows),
              (std::vector<std::string>{"[Done: no]", "[Colour: RGB 1 2 3]", "a", "d", "[Done: yes]",
                                        "[Colour: RGB 1 2 3]", "b", "c"}));
    // Levels count from 0 at the outermost group, and a column added later to the group order
    // nests deeper.
    EXPECT_EQ(rows.GetGroupRowLevel(1), 1);
    rows.SetAllGroupsCollapsed(true);
    // With everything collapsed only the two outer group rows remain. Expanded, there are two
    // outer and two inner group rows plus four records, which makes 8.
    EXPECT_EQ(rows.GetRowCount(), 2);
    rows.SetAllGroupsCollapsed(false);
    EXPECT_EQ(rows.GetRowCount(), 8);
}

TEST(QTableRowModel, CheckWithDefaultCyclesAndGroupsByItsEffectiveValue)
{
    struct Step
    {
        // In these states 8 means the cell follows its default, 4 is an explicit yes and 2 an
        // explicit no. Bit 1 holds the default itself and survives each step, so 9 goes to 5, to 3
        // and back to 9.
        int state;
        // 0 and 3 show a default of yes and of no, 1 and 2 an explicit yes and no. The caption
        // merges them, so a defaulted yes falls into the same group as a chosen one.
        int display;
        const char* caption;
    };
    // Default no (bit 1 clear): default -> yes -> no -> default; then the same with default yes.
    const Step noDefault[] = {{8, 3, "no"}, {4, 1, "yes"}, {2, 2, "no"}, {8, 3, "no"}};
    const Step yesDefault[] = {{9, 0, "yes"}, {5, 1, "yes"}, {3, 2, "no"}, {9, 0, "yes"}};
    // The braces turn both arrays into plain pointers, so their length is lost and the inner loop
    // has to count to 4 itself.
    for (const auto* steps : {noDefault, yesDefault})
    {
        QTableRowModel rows;
        rows.AddColumn(NStr("Use"));
        QTableCell& cell = rows.AddRecord().AddCheckWithDefaultItem(nullptr, 0);
        cell.SetValue(steps[0].state);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(cell.GetValue(), steps[i].state);
            EXPECT_EQ(cell.GetDisplayState(), steps[i].display);
            EXPECT_STREQ(cell.GetGroupCaption().GetText(), steps[i].caption);
            cell.CycleState();
        }
    }
}

TEST(QTableRowModel, CellColoursFollowStripesAndTheSortColumn)
{
    struct Case
    {
        int position;
        bool sorted;
        bool striped;
        int number;
    };
    // The numbers follow 45, plus 1 for an odd position when striped, plus 2 in the sort column.
    // Position 1, sorted and striped, gives 48; position 3, sorted without stripes, gives 47.
    const Case cases[] = {{0, false, true, 45}, {1, false, true, 46}, {0, true, true, 47},
                          {1, true, true, 48},  {1, false, false, 45}, {3, true, false, 47}};
    for (const Case& c : cases)
        EXPECT_EQ(QTableRowModel::GetCellColorNumber(c.position, c.sorted, c.striped), c.number)
            << c.position << " " << c.sorted << " " << c.striped;
}

TEST(QTableRowModel, BestFitSamplesAboutAHundredRows)
{
    QTableRowModel rows;
    rows.InsertRowNumberColumn();
    rows.AddColumn(NStr("Name"));
    for (int r = 0; r < 10000; ++r)
    {
        QTableRecord& record = rows.AddRecord();
        // The row-number column takes up item 0, so each record needs an empty item there before
        // its caption.
        record.AddItem(NString());
        // The one long caption is in the last row, so the expected width also proves that the
        // sample reaches the end of the table.
        record.AddItem(NStr(r == 9999 ? "a very long caption indeed" : "short"));
    }
    rows.Populate();
    int read = 0;
    const auto width = [](const NBaseString& text) { return text.GetLength() * 10; };
    // The longest caption (260 px) counts as 180.
    EXPECT_EQ(rows.MeasureBestFit(1, width, &read), 190);
    EXPECT_EQ(read, 100);
    // The row-number column measures the row count less one: "9999".
    EXPECT_EQ(rows.MeasureBestFit(0, width, &read), 50);
    EXPECT_EQ(read, 0);
}

TEST(QTableRowModel, ComboChoiceGoesToEverySelectedRowWithApplyToSelection)
{
    for (const bool apply : {false, true})
    {
        SCOPED_TRACE(apply);
        QTableRowModel rows;
        QTableColumn& column = rows.AddColumn(NStr("Kind"));
        column.constraints = {{NString("light"), 1}, {NString("heavy"), 2}};
        column.applyToSelection = apply;
        for (int r = 0; r < 3; ++r)
            rows.AddRecord().AddComboItem(1);
        rows.Populate();
        rows.SelectRecord(0, true);
        rows.SelectRecord(2, true);
        // The choice is made in row 0, which is selected together with row 2. Record 1 is not
        // selected and must keep its value in both rounds.
        rows.ChooseComboValue(0, 0, column.constraints[1]);
        EXPECT_STREQ(rows.GetRecord(0)->GetCell(0)->GetText().GetText(), "heavy");
        EXPECT_EQ(rows.GetRecord(1)->GetCell(0)->GetValue(), 1);
        EXPECT_EQ(rows.GetRecord(2)->GetCell(0)->GetValue(), apply ? 2 : 1);
    }
}

TEST(QTableRowModel, BoundComboStoresTheCaptionInTheModel)
{
    CountingTable table;
    table.values = {0};
    table.texts.resize(1);
    QTableRowModel rows;
    QTableColumn& column = rows.AddColumn(NStr("Kind"));
    column.constraints = {{NString("light"), 1}, {NString("heavy"), 2}};
    QTableCell& cell = rows.AddRecord().AddBoundComboItem(&table, 0);
    // A bound combo cell hands the model the caption as text, not the number 2 paired with it.
    cell.ChooseConstraint(column.constraints[1]);
    EXPECT_EQ(table.texts[0], "heavy");
}

TEST(QComboCloseGuard, IgnoresClicksForAFifthOfASecondAfterTheListClosed)
{
    FakeTimeline time;
    QComboCloseGuard guard;
    EXPECT_FALSE(guard.IsClosing());
    guard.OnListClosed();
    EXPECT_TRUE(guard.IsClosing());
    // The two steps straddle the limit of 0.2 seconds: at 0.19 the guard still holds, at 0.21 it
    // has let go. FireDue follows each step so that callbacks due by then can run.
    time.Advance(0.19);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_TRUE(guard.IsClosing());
    time.Advance(0.02);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_FALSE(guard.IsClosing());
}

TEST(QTableRowModel, MovedAndRemovedRecordsKeepTheirSelection)
{
    QTableRowModel rows;
    FillTexts(rows, {"a", "b", "c", "d"});
    rows.SelectRecord(1, true); // "b"
    // This takes a position rather than a record index. The two are equal here because the model
    // is neither sorted nor grouped.
    rows.SetFocusedPosition(3); // "d"
    // The row moves of the check lists: "b" goes behind "d".
    rows.MoveRecord(1, 3);
    rows.Populate();
    EXPECT_EQ(ShownTexts(rows), (std::vector<std::string>{"a", "c", "d", "b"}));
    // Selection and focus are kept by record index and must follow their records: "b" goes from 1
    // to 3, and "d" drops from 3 to 2 as the gap closes.
    EXPECT_EQ(rows.GetSelectionOrder(), (std::vector<int>{3}));
    EXPECT_EQ(rows.GetFocusedRecord(), 2);
    EXPECT_EQ(rows.GetRecord(3)->GetIndex(), 3);
    // Removing "a" moves the later records down by one index.
    rows.RemoveRecord(0);
    // Unlike the move above, the removal shows in the rows without another Populate.
    EXPECT_EQ(ShownTexts(rows), (std::vector<std::string>{"c", "d", "b"}));
    EXPECT_EQ(rows.GetSelectionOrder(), (std::vector<int>{2}));
    EXPECT_EQ(rows.GetFocusedRecord(), 1);
    rows.RemoveRecord(7); // names no record
    EXPECT_EQ(rows.GetRecordCount(), 3);
}
