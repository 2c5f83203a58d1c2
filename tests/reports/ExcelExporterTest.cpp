/*
 * Tests how table reports are saved as xlsx workbooks, from the answer of the save dialog down to
 * the bytes and permissions on disk. The Workbooks fixture holds a four-row report; Save() hands a
 * path to SaveDialogs and calls WriteTable(), ReadWorkbook() runs a Python script whose
 * tab-separated lines become a Workbook, and ExpectTable() compares its cells with the report's
 * own text export. Failures are forced through a close hook, a plain function whose state sits in
 * namespace-level variables. Dialog presenter, feedback, progress display and hook are installed
 * through static calls, so they must be put back before the next test.
 */
#include "reports/ExcelExporter.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NIOFeedback.h"
#include "reports/NTableReport.h"
#include "tables/TableFileReader.h"
#include "ui/NTable.h"
#include "ui/ProgressDisplayer.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFileDialog.h"
#include "ui/QIOFeedback.h"
#include "ui/ShowProgress.h"

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// The workbook a table report saves, read back cell by cell by an outside reader (openpyxl under
// Debian's own Python).
namespace
{
namespace fs = std::filesystem;

/// Four rows: a name, a real (one too large for fixed notation), an integer, a real left
/// undefined in row 2, and a code that reads as a number but is a text.
class Samples : public NTable
{
public:
    Samples()
    {
        m_columns.emplace_back(3, true, NStr("Name"));
        m_columns.emplace_back(36, true, NStr("Vol"));
        m_columns.emplace_back(5, true, NStr("Count"));
        m_columns.emplace_back(37, true, NStr("Ratio"));
        m_columns.emplace_back(4, true, NStr("Code"));
    }
    NString GetName() const override { return NString("Samples"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    // ExpectTable() asks for records 0 to 3 and counts five lines with the header, so a change
    // here has to be carried over there.
    int GetRowCount() const override { return 4; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        static const char* const names[] = {"alpha", "beta gamma", "gamma", "a rather long name"};
        // "007" would lose its zeros and "1e3" would become 1000 if the exporter judged a cell by
        // its looks instead of by the type of its ItemValue.
        static const char* const codes[] = {"007", "1e3", "x1", "12"};
        switch (column)
        {
        case 0:
            out.SetText(NStr(names[row]));
            break;
        case 1:
            // Gives -0.25, 1.25, 2.75 and 1234567 for rows 0 to 3, so a negative value and a large
            // one are both covered.
            out.SetNumber(row == 3 ? 1234567.0 : 1.5 * row - 0.25, ItemValue::kReal);
            break;
        case 2:
            out.SetInt(10 + row);
            break;
        case 3:
            if (row == 2)
                out.SetUndefined(ItemValue::kReal);
            else
                out.SetNumber(1.0 / (row + 3), ItemValue::kReal);
            break;
        default:
            out.SetText(NStr(codes[row]));
            break;
        }
    }
};

// The name holds a colon and a slash, which a worksheet name may not contain. The same string thus
// tests the title cell, where it stays whole, and the sheet name, where it is changed.
class SampleReport : public NTableReport
{
public:
    SampleReport() : NTableReport(nullptr, NStr("Samples: 1/2"), std::make_unique<Samples>()) {}
};

/// Answers save dialogs with a path and a filter entry.
class SaveDialogs : public QFileDialog::Presenter
{
public:
    // Installing returns the presenter that was active before, which the destructor puts back.
    // Objects of this class must therefore be destroyed in the reverse order of their creation.
    SaveDialogs() : m_previous(QFileDialog::Install(this)) {}
    ~SaveDialogs() override { (void)QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        // The offered types are kept so that a test can check their order, because answerIndex is
        // a position in that list.
        types.assign(request.types.begin(), request.types.end());
        path = NFilePath(NFilePath::Empty(), NStr(answer.c_str()));
        typeIndex = answerIndex;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }

    std::string answer;
    // Position of the chosen filter entry, counted from 0: the tests use 1 for the workbook and 0
    // for the text file.
    int answerIndex = 1;
    std::vector<NFileType::Type> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// Keeps the messages of the progress scopes shown while it lives.
class ProgressMessages : public ProgressDisplayer
{
public:
    ProgressMessages()
        : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    ~ProgressMessages() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const NBaseString&, bool) override {}
    void SetMessage(const NBaseString& text, bool) override
    {
        // The text is copied into a std::string, so the list stays valid whatever the caller does
        // with its message afterwards.
        messages.emplace_back(text.GetText());
    }
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    std::vector<std::string> messages;

private:
    ProgressDisplayer* m_previous;
};

/// One cell as openpyxl reads it.
struct Cell
{
    // Tells a numeric cell from a text one; value holds text in both cases, for a number the
    // repr() of Python.
    bool number = false;
    std::string value;
    bool bold = false;
    std::string horizontal;
    std::string vertical;
    std::string fill;
    std::string borders; // left, top, right, bottom styles
};

struct Workbook
{
    // The first entry names the sheet that the cells come from, as the script reads worksheets[0]
    // only.
    std::vector<std::string> sheets;
    std::map<std::string, Cell> cells;    // by address
    std::map<std::string, double> widths; // by column letters
    int lastColumn = 0;
    int lastRow = 0;
};

// Prints one record per line with its kind in the first field. Cells without a value are skipped,
// so an address missing from Workbook::cells means an empty cell, even if it has a format. Python
// counts bool as an int, hence the extra test for it. repr() writes a float with enough digits to
// get the same double back. The number and order of the fields must match the branches in
// ReadWorkbook().
constexpr char kReader[] = R"(import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print("\t".join(["sheets"] + book.sheetnames))
print("extent\t%d\t%d" % (sheet.max_column, sheet.max_row))
for letter, dimension in sheet.column_dimensions.items():
    if dimension.width:
        print("width\t%s\t%r" % (letter, dimension.width))
for row in sheet.iter_rows():
    for cell in row:
        value = cell.value
        if value is None:
            continue
        number = isinstance(value, (int, float)) and not isinstance(value, bool)
        border = cell.border
        sides = ",".join(str(side.style) for side in (border.left, border.top, border.right,
                                                        border.bottom))
        fill = cell.fill.fgColor.rgb if cell.fill.fill_type == "solid" else "-"
        print("\t".join(["cell", cell.coordinate, "n" if number else "s",
                         repr(value) if number else value, "1" if cell.font.b else "0",
                         str(cell.alignment.horizontal), str(cell.alignment.vertical), str(fill),
                         sides]))
)";

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    // Empty fields in the middle are kept, but one after a last tab is dropped: "a\t\tb" gives
    // three fields and "a\t" only one. An empty line gives none.
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

/// The workbook at path as the outside reader sees it; a reader that fails (openpyxl missing
/// too) fails the test.
Workbook ReadWorkbook(const TempFolder& folder, const std::string& path)
{
    // The script is written into the folder passed in. Tests pass scratch, not the folder under
    // test, because Listing() would otherwise find read.py there.
    TempFolder::WriteBytes(folder / "read.py", kReader);
    std::string output;
    const int status =
        RunShell("/usr/bin/python3 '" + folder / "read.py" + "' '" + path + "'", output);
    // A function that returns a value cannot use ASSERT, so a failed reader is reported here and
    // the parsing goes on. The caller may then get an empty Workbook and has to check that a cell
    // exists before using it.
    EXPECT_EQ(status, 0) << output;
    Workbook book;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        // The field counts below guard the indexing: a cell line has its kind, the address and
        // seven properties, nine fields in all. A text containing a tab or a line break would not
        // fit and ends up as an "unread line" failure.
        const std::vector<std::string> f = SplitTabs(line);
        if (f.empty())
            continue;
        if (f[0] == "sheets")
            book.sheets.assign(f.begin() + 1, f.end());
        else if (f[0] == "extent" && f.size() == 3)
        {
            book.lastColumn = std::stoi(f[1]);
            book.lastRow = std::stoi(f[2]);
        }
        else if (f[0] == "width" && f.size() == 3)
            book.widths[f[1]] = std::strtod(f[2].c_str(), nullptr);
        else if (f[0] == "cell" && f.size() == 9)
            book.cells[f[1]] = Cell{f[2] == "n", f[3], f[4] == "1", f[5], f[6], f[7], f[8]};
        else
            ADD_FAILURE() << "unread line: " << line;
    }
    return book;
}

/// The letters of a 0-based column.
std::string Letters(int column)
{
    std::string letters;
    // Column letters have no zero digit, hence the c - 1 in both places. For column 30, c is 31:
    // 30 % 26 = 4 gives E, then c = 30 / 26 = 1 gives A in front, so "AE". Column 25 stops after Z
    // because 25 / 26 is 0.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters;
}

std::string At(int column, int row)
{
    // Both arguments count from 0 while the address counts rows from 1: At(1, 3) is "B4". It is
    // worked out here without ExcelExporter::CellAddress(), so an error there cannot hide itself.
    return Letters(column) + std::to_string(row + 1);
}

/// The text export's fields of the records: numbers unquoted, texts quoted.
std::vector<std::vector<std::string>> TextFields(NTableReport& report,
                                                 const std::vector<int>& records)
{
    NBigString text;
    EXPECT_TRUE(report.TableToText(text, records));
    std::vector<std::vector<std::string>> rows;
    // The length is passed along so that the whole text is taken, whatever it contains. The first
    // line holds the captions, so record r of the list is found at index r + 1.
    std::stringstream lines(std::string(text.GetText(), std::size_t(text.GetLength())));
    std::string line;
    while (std::getline(lines, line))
        rows.push_back(SplitTabs(line));
    return rows;
}

// Members are built in the order of their declaration, so the fake factories, the feedback and the
// dialogs exist before the constructor body creates the report. The report is a plain pointer
// deleted in the destructor body, while all of them are still alive.
class Workbooks : public ::testing::Test
{
protected:
    Workbooks() : m_previousFeedback(NIOFeedback::Install(&m_feedback))
    {
        report = new SampleReport;
    }
    ~Workbooks() override
    {
        // The report goes first, while the feedback and the fakes it was created with are still
        // installed. The delayed callbacks are dropped after it, so that none is carried into the
        // next test, and clearing the hook here spares the tests that set one from doing it on
        // every way out.
        delete report;
        QDelayedCallbackManager::Get().DeleteAll();
        (void)NIOFeedback::Install(m_previousFeedback);
        (void)ExcelExporter::SetCloseHook(nullptr);
    }

    /// The report saved as a workbook at path through its save dialog.
    bool Save(const std::string& path)
    {
        dialogs.answer = path;
        dialogs.answerIndex = 1;
        // Starts at a value that is no file type, so the check below fails if WriteTable() leaves
        // it untouched.
        int type = -1;
        NFilePath chosen;
        const bool saved = report->WriteTable(NStr("Save Table"), chosen, type);
        // This is checked for failing saves too: the type follows from the dialog's choice, not
        // from the success of the write.
        EXPECT_EQ(type, ExcelExporter::kFileType);
        return saved;
    }

    /// Checks that the cells of the table, header at headerRow, hold what the text export holds,
    /// in the columns the report shows, with the header's and the cells' formats.
    void ExpectTable(const Workbook& book, int headerRow, const std::vector<std::string>& captions)
    {
        // All four records plus the caption line make five rows. The ASSERTs below leave only this
        // method, so the calling test goes on after a failure here.
        const auto rows = TextFields(*report, {0, 1, 2, 3});
        ASSERT_EQ(rows.size(), 5u);
        ASSERT_EQ(rows[0].size(), captions.size());
        for (std::size_t c = 0; c < captions.size(); ++c)
        {
            SCOPED_TRACE(captions[c]);
            // The table starts in column B, so caption c stands in column 1 + c. headerRow counts
            // from 0: with 3, the first caption is in B4 and the first record in B5.
            const auto header = book.cells.find(At(1 + int(c), headerRow));
            ASSERT_NE(header, book.cells.end());
            EXPECT_EQ(header->second.value, captions[c]);
            EXPECT_EQ(rows[0][c], "\"" + captions[c] + "\"");
            EXPECT_TRUE(header->second.bold);
            EXPECT_EQ(header->second.horizontal, "center");
            EXPECT_EQ(header->second.vertical, "center");
            // The colour is written as alpha, red, green and blue: opaque light yellow.
            EXPECT_EQ(header->second.fill, "FFFFFFCC");
            EXPECT_EQ(header->second.borders, "thin,thin,thin,thin");
            for (int r = 1; r <= 4; ++r)
            {
                SCOPED_TRACE(r);
                const auto cell = book.cells.find(At(1 + int(c), headerRow + r));
                ASSERT_NE(cell, book.cells.end());
                const std::string& field = rows[std::size_t(r)][c];
                EXPECT_EQ(cell->second.borders, "thin,thin,thin,thin");
                EXPECT_FALSE(cell->second.bold);
                EXPECT_EQ(cell->second.fill, "-");
                // The text export shows the kind of a value by its form: quoted for a text, a bare
                // dash for an undefined number, anything else for a number. The code "007" arrives
                // as "\"007\"" and must be a text cell, while the undefined ratio must be a cell
                // with the text "-".
                if (field.front() == '"' || field == "-")
                {
                    EXPECT_FALSE(cell->second.number);
                    EXPECT_EQ(field == "-" ? field : "\"" + cell->second.value + "\"", field);
                }
                else
                {
                    EXPECT_TRUE(cell->second.number) << field;
                    // Both sides are parsed before comparing, so 1234567 may be written with an
                    // exponent in one and without in the other.
                    EXPECT_DOUBLE_EQ(std::strtod(cell->second.value.c_str(), nullptr),
                                     std::strtod(field.c_str(), nullptr));
                }
            }
        }
        // Nothing may lie outside the table. Column A is empty, so five captions end in column 6;
        // with headerRow 3 the captions are in row 4 and the four records end in row 8, which is 3
        // + 5.
        EXPECT_EQ(book.lastColumn, int(captions.size()) + 1);
        EXPECT_EQ(book.lastRow, headerRow + 5);
    }

    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        // The order of a directory_iterator is unspecified, so the names are sorted to be
        // comparable with a fixed list.
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    // Must stay declared before m_previousFeedback, whose initializer installs the address of this
    // object.
    QIOFeedback m_feedback;
    NIOFeedback* m_previousFeedback;
    // Receives only what the code under test writes, since Listing() is compared with exact lists.
    // Helper files such as read.py and before.xlsx go to scratch.
    TempFolder folder;
    TempFolder scratch;
    SaveDialogs dialogs;
    SampleReport* report = nullptr;
};
} // namespace

TEST_F(Workbooks, HoldTheShownColumnsAsTheTextExportWithTheirFormats)
{
    MessageRecorder boxes;
    ASSERT_TRUE(Save(folder / "plain.xlsx"));
    // Entry 1 of this list is the one Save() picks, so 23 is the workbook's type; entry 0 is used
    // for the text file further down.
    EXPECT_EQ(dialogs.types, (std::vector<NFileType::Type>{11, 23, 12}));
    const Workbook plain = ReadWorkbook(scratch, folder / "plain.xlsx");
    // The report's name, without what a worksheet name cannot hold.
    EXPECT_EQ(plain.sheets, std::vector<std::string>{"Samples_ 1_2"});
    ASSERT_EQ(plain.cells.count("B2"), 1u);
    EXPECT_EQ(plain.cells.at("B2").value, "Title:");
    EXPECT_TRUE(plain.cells.at("B2").bold);
    ASSERT_EQ(plain.cells.count("C2"), 1u);
    EXPECT_EQ(plain.cells.at("C2").value, "Samples: 1/2");
    // Without a description the table follows the title directly: title in row 2, an empty row 3
    // and the captions in row 4, which is why B4 is already "Name".
    EXPECT_EQ(plain.cells.count("B4"), 1u);
    ExpectTable(plain, 3, {"Name", "Vol", "Count", "Ratio", "Code"});
    // Each column at least as wide as its longest text.
    EXPECT_GE(plain.widths.at("B"), double(std::string("a rather long name").size()));
    // The title's value stands in column C above the figures of "Vol", and its 12 characters count
    // for the width of that column as well.
    EXPECT_GE(plain.widths.at("C"), double(std::string("Samples: 1/2").size()));

    // A description, "Count" hidden and "Code" moved to the front.
    report->SetMessageText(NStr("Four sample rows"));
    NColumnArray columns = report->GetTable()->GetColumns();
    // Hiding comes before the rotation because index 2 means "Count" only in the original order.
    // The rotation then brings element 4 to the front: Code, Name, Vol, Count, Ratio, which leaves
    // the indexes 4, 0, 1, 3 visible.
    columns[2].visible = false;
    std::rotate(columns.begin(), columns.begin() + 4, columns.end());
    report->SetColumns(columns);
    ASSERT_EQ(report->GetColumnIndexes(true), (std::vector<int>{4, 0, 1, 3}));
    ASSERT_TRUE(Save(folder / "described.xlsx"));
    const Workbook described = ReadWorkbook(scratch, folder / "described.xlsx");
    ASSERT_EQ(described.cells.count("B4"), 1u);
    EXPECT_EQ(described.cells.at("B4").value, "Description:");
    EXPECT_TRUE(described.cells.at("B4").bold);
    ASSERT_EQ(described.cells.count("C4"), 1u);
    EXPECT_EQ(described.cells.at("C4").value, "Four sample rows");
    // The description takes row 4 and row 5 stays empty... the captions move from index 3 to index
    // 6, which is row 7.
    ExpectTable(described, 6, {"Code", "Name", "Vol", "Ratio"});
    EXPECT_TRUE(boxes.Messages().empty());

    // The same rows as text read back unchanged.
    dialogs.answer = folder / "described.txt";
    dialogs.answerIndex = 0;
    int type = -1;
    NFilePath chosen;
    ASSERT_TRUE(report->WriteTable(NStr("Save Table"), chosen, type));
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(
        NFilePath(NFilePath::Empty(), NStr((folder / "described.txt").c_str())), false));
    // Only the records count as rows here, not the captions, so row 0 of the reader is the first
    // record.
    ASSERT_EQ(reader.GetRowCount(), 4);
    // The pointers are filled anew by each GetRow() call and are not deleted here.
    std::vector<const NString*> cells;
    for (int r = 0; r < 4; ++r)
    {
        reader.GetRow(r, cells);
        ASSERT_EQ(cells.size(), 4u);
        for (int c = 0; c < 4; ++c)
        {
            // The captions are at index 6, so record r is at index 7 + r: the first code is read
            // from B8.
            const Cell& cell = described.cells.at(At(1 + c, 7 + r));
            const std::string read = cells[std::size_t(c)]->GetText();
            if (cell.number)
                EXPECT_DOUBLE_EQ(std::strtod(read.c_str(), nullptr),
                                 std::strtod(cell.value.c_str(), nullptr));
            else
                EXPECT_EQ(read, cell.value);
        }
    }
}

TEST_F(Workbooks, ThirtyColumnsReachColumnAEAndTooManyAreRefused)
{
    // Every cell's value is its own column number, so a column written to the wrong place shows up
    // in the value as well as in the caption.
    class Wide : public NTable
    {
    public:
        Wide()
        {
            for (int i = 0; i < 30; ++i)
                m_columns.emplace_back(5, true, NStr(("C" + std::to_string(i)).c_str()));
        }
        NString GetName() const override { return NString("Wide"); }
        void GetObjects(const std::vector<int>&, GelObjects&) override {}
        int GetRowCount() const override { return 1; }
        void GetItemValue(int, int column, ItemValue& out) override { out.SetInt(column); }
    } wide;
    std::vector<int> columns(30);
    for (int i = 0; i < 30; ++i)
        columns[std::size_t(i)] = i;
    NString why;
    ExcelExporter::Heading heading{NString("Wide"), NString("Wide"), NString()};
    const NFilePath path(NFilePath::Empty(), NStr((folder / "wide.xlsx").c_str()));
    ASSERT_TRUE(ExcelExporter::WriteWorkbook(wide, columns, {0}, heading, path, why))
        << why.GetText();
    const Workbook book = ReadWorkbook(scratch, folder / "wide.xlsx");
    // Column 29 is shifted by one because the table starts at B, which makes it index 30, or AE.
    // The empty third string of the heading leaves out the description, so captions are in row 4
    // and the record in row 5.
    ASSERT_EQ(book.cells.count("AE4"), 1u);
    EXPECT_EQ(book.cells.at("AE4").value, "C29");
    EXPECT_EQ(book.cells.at("AE5").value, "29");
    EXPECT_EQ(book.lastColumn, 31);

    // One column more than a worksheet holds from B.
    const std::vector<int> tooMany(ExcelExporter::kMaxColumns + 1, 0);
    const NFilePath refused(NFilePath::Empty(), NStr((folder / "refused.xlsx").c_str()));
    EXPECT_FALSE(ExcelExporter::WriteWorkbook(wide, tooMany, {0}, heading, refused, why));
    EXPECT_FALSE(why.IsEmpty());
    // The refusal must come without leaving even a partial file: only the workbook from the first
    // half of the test is there.
    EXPECT_EQ(Listing(), std::vector<std::string>{"wide.xlsx"});
}

TEST_F(Workbooks, ColumnsOfOneCaptionKeepTheirOwnValues)
{
    // Two MS-Runs of one name, told apart by the qualifier.
    class TwoRuns : public NTable
    {
    public:
        TwoRuns()
        {
            m_columns.emplace_back(36, true, NStr("Vol"));
            m_columns.emplace_back(36, true, NStr("Vol"));
            m_columns[0].qualifier = "run1";
            m_columns[1].qualifier = "run2";
        }
        NString GetName() const override { return NString("Runs"); }
        void GetObjects(const std::vector<int>&, GelObjects&) override {}
        int GetRowCount() const override { return 1; }
        // Column 0 gives 1.5 and column 1 gives 2.5, so a lookup by caption, which would find the
        // first "Vol" twice, is noticed. Both values are exact in binary and can be compared as
        // text.
        void GetItemValue(int, int column, ItemValue& out) override
        {
            out.SetNumber(column + 1.5, ItemValue::kReal);
        }
    };
    auto* runs = new NTableReport(nullptr, NStr("Runs"), std::make_unique<TwoRuns>());
    MessageRecorder boxes;
    const bool saved = ExcelExporter().Export(
        *runs, {0}, NFilePath(NFilePath::Empty(), NStr((folder / "runs.xlsx").c_str())));
    // Deleted before the ASSERT, which would leave the test on a failure and leak the report.
    delete runs;
    ASSERT_TRUE(saved);
    const Workbook book = ReadWorkbook(scratch, folder / "runs.xlsx");
    ASSERT_EQ(book.cells.count("C5"), 1u);
    EXPECT_EQ(book.cells.at("B4").value, "Vol");
    EXPECT_EQ(book.cells.at("C4").value, "Vol");
    EXPECT_EQ(book.cells.at("B5").value, "1.5");
    EXPECT_EQ(book.cells.at("C5").value, "2.5");
}

TEST(ExcelExporter, CellAddresses)
{
    struct Case
    {
        int column;
        int row;
        const char* address;
    };
    // Each pair sits at a change in the number or run of letters: 51 is AZ and 52 is BA, 701 is ZZ
    // and 702 is AAA. The last case is the final cell of an xlsx worksheet, 16384 columns by
    // 1048576 rows.
    const Case cases[] = {
        {0, 0, "A1"},   {1, 1, "B2"},    {26, 4, "AA5"},    {51, 0, "AZ1"},
        {52, 0, "BA1"}, {701, 0, "ZZ1"}, {702, 9, "AAA10"}, {16383, 1048575, "XFD1048576"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_STREQ(ExcelExporter::CellAddress(c.column, c.row).GetText(), c.address);
    }
}

TEST(ExcelExporter, SheetNamesAreCleaned)
{
    struct Case
    {
        const char* name;
        std::string given;
        std::string cleaned;
    };
    // A worksheet name holds at most 31 characters and may not begin or end with an apostrophe. In
    // "ApostropheAtTheCut" the apostrophe is character 31 and becomes the last one only after the
    // cut, so trimming has to follow cutting. In "Characters" the accented letter takes two bytes
    // but counts once: it and 30 x make 31 characters in 32 bytes, so cutting by bytes would lose
    // one x.
    const Case cases[] = {
        {"Plain", "Peak Table", "Peak Table"},
        {"Forbidden", "a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
        {"Long", std::string(40, 'x'), std::string(31, 'x')},
        {"Apostrophes", "'quoted'", "quoted"},
        {"ApostropheAtTheCut", std::string(30, 'x') + "'y", std::string(30, 'x')},
        {"Characters", "\xC3\xA9" + std::string(40, 'x'), "\xC3\xA9" + std::string(30, 'x')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(ExcelExporter::CleanSheetName(NStr(c.given.c_str())).GetText()),
                  c.cleaned);
    }
}

TEST_F(Workbooks, AMissingFolderAnswersFalseWithTheBoxAndCreatesNothing)
{
    MessageRecorder boxes;
    // The subfolder "none" does not exist, and the empty listing below shows that the save does
    // not create it either.
    EXPECT_FALSE(Save(folder / "none/table.xlsx"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].title, "Export to Excel");
    EXPECT_EQ(boxes.Messages()[0].text, "Error while writing the spreadsheet workbook.");
    EXPECT_TRUE(Listing().empty());
}

namespace
{
// The hook is a plain function pointer and cannot carry data, so the paths it receives are kept
// here. A test has to clear the list before installing the hook.
std::vector<std::string> s_temporaries;

int FailingClose(const NFilePath& temporary, int)
{
    // Any result other than 0 makes the exporter treat the write as failed, although the temporary
    // file is there at this moment.
    s_temporaries.emplace_back(temporary.GetText());
    EXPECT_TRUE(fs::exists(temporary.GetText())) << "the workbook is complete beside its target";
    return 1; // the library's "memory error"
}
} // namespace

TEST_F(Workbooks, AFailedWriteKeepsTheWorkbookInPlaceAndLeavesNoTemporary)
{
    MessageRecorder boxes;
    ASSERT_TRUE(Save(folder / "kept.xlsx"));
    // A new workbook has the umask's permission; one replaced keeps its own.
    const mode_t mask = umask(0);
    (void)umask(mask);
    // The umask can only be read by setting it, hence the two calls above. With a mask of 022 the
    // expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(unsigned(fs::status(folder / "kept.xlsx").permissions()), 0666u & ~unsigned(mask));
    fs::permissions(folder / "kept.xlsx", fs::perms(0640));
    ASSERT_TRUE(Save(folder / "kept.xlsx"));
    EXPECT_EQ(unsigned(fs::status(folder / "kept.xlsx").permissions()), 0640u);
    std::string output;
    ASSERT_EQ(
        RunShell("cp '" + folder / "kept.xlsx" + "' '" + scratch / "before.xlsx" + "'", output), 0);
    // Changes what a second save would write. Without it, an overwritten workbook could equal the
    // copy and the comparison below would prove little.
    report->SetMessageText(NStr("A second save"));
    s_temporaries.clear();
    (void)ExcelExporter::SetCloseHook(&FailingClose);
    // Through the report's save, which passes the result on.
    EXPECT_FALSE(report->Save(true));
    ASSERT_EQ(s_temporaries.size(), 1u);
    // The temporary has to be in the target's own folder, and so on the same file system, where a
    // rename can put it in place without copying.
    EXPECT_EQ(fs::path(s_temporaries[0]).parent_path(), fs::path(folder.Path()));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Export to Excel");
    EXPECT_EQ(boxes.Messages()[0].text, "Error while writing the spreadsheet workbook.");
    // cmp returns 0 only if both files are the same byte for byte, so the failed save has not
    // touched the target.
    EXPECT_EQ(
        RunShell("cmp '" + folder / "kept.xlsx" + "' '" + scratch / "before.xlsx" + "'", output), 0)
        << output;
    EXPECT_EQ(Listing(), std::vector<std::string>{"kept.xlsx"});
}

namespace
{
// Set for each case before saving, as the hook has no other way to learn which failure to play.
int s_closeResult = 0;
int s_closeError = 0;

/// The library's failure, with the system's reason in errno as the library leaves it.
int FailingFileOperation(const NFilePath&, int)
{
    // Set directly before returning, so that no other call in between can change errno.
    errno = s_closeError;
    return s_closeResult;
}
} // namespace

TEST_F(Workbooks, AFailedFileOperationIsToldInWordsWithTheFile)
{
    struct Case
    {
        const char* name;
        int result;
        int error;
        const char* why;
    };
    // The two codes for no space left, on the disk or in the quota, share one text, while EROFS
    // gets the system's own. "NoMemory" carries ENOSPC on purpose: errno counts only for results
    // that stand for a file operation, so the disk must not be blamed there.
    const Case cases[] = {
        {"FullDisk", LXW_ERROR_ZIP_FILE_OPERATION, ENOSPC, "The disk is full"},
        {"FullQuota", LXW_ERROR_ZIP_CLOSE, EDQUOT, "The disk is full"},
        {"ReadOnly", LXW_ERROR_CREATING_XLSX_FILE, EROFS, "Read-only file system"},
        // No file operation: the library's own text.
        {"NoMemory", LXW_ERROR_MEMORY_MALLOC_FAILED, ENOSPC,
         "Memory error, failed to malloc() required memory."},
    };
    (void)ExcelExporter::SetCloseHook(&FailingFileOperation);
    const std::string path = folder / "book.xlsx";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_closeResult = c.result;
        s_closeError = c.error;
        // A new recorder for each case, so that the count of one box is not raised by the cases
        // before it.
        MessageRecorder boxes;
        EXPECT_FALSE(Save(path));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].title, "Export to Excel");
        EXPECT_EQ(boxes.Messages()[0].text, "Error while writing the spreadsheet workbook.");
        EXPECT_EQ(boxes.Messages()[0].detail, path + "\n" + c.why);
        EXPECT_TRUE(Listing().empty());
    }
}

TEST_F(Workbooks, EachRowIsToldInTheProgressScope)
{
    ProgressMessages progress;
    NString why;
    ExcelExporter::Heading heading{NString("Samples"), NString("Samples"), NString()};
    const NFilePath path(NFilePath::Empty(), NStr((folder / "three.xlsx").c_str()));
    // Three records are passed, so the total is 3 although the table has four rows.
    ASSERT_TRUE(
        ExcelExporter::WriteWorkbook(*report->GetTable(), {0, 1}, {0, 1, 2}, heading, path, why));
    std::vector<std::string> rows;
    // Other messages may be shown during the export; only those that begin with the prefix are
    // compared. The count in them starts at 0, so the last is 2/3.
    for (const std::string& message : progress.messages)
        if (message.rfind("Exporting line:", 0) == 0)
            rows.push_back(message);
    EXPECT_EQ(rows, (std::vector<std::string>{"Exporting line:0/3", "Exporting line:1/3",
                                              "Exporting line:2/3"}));
}
