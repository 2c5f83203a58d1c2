/*
 * Checks the export of an NTable as tab-delimited text and as XML. FixtureTable serves cells from
 * memory, and ToText and ToXml run the export, failing the test when it reports an error. The
 * results are compared with literal text, read back through TableFileReader or given to xmllint
 * and Python as outside judges. StreamedXml also holds WriteXmlToString against the document built
 * by BuildXmlTable, byte for byte. Columns and records are passed as lists of indexes, whose order
 * is the order of the output.
 */
#include "tables/TableExport.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "tables/NDescription.h"
#include "tables/TableFileReader.h"
#include "ui/NTable.h"

#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
using Rows = std::vector<std::vector<std::string>>;
using Value = NTable::ItemValue;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NStr Text(const std::string& s)
{
    return NStr(s.data(), int(s.size()));
}

struct ColumnDef
{
    // Becomes the column's label in the XML, which the reader returns as its header.
    std::string caption;
    // Source of the column's XML tag, so it may repeat or be no valid name: "a b" becomes a_b.
    std::string name;
    int kind;
    // Written as the column's Id attribute in the XML, unless it equals the caption.
    std::string identifier;
};

/// Cells given by value; columns by caption, name and kind.
class FixtureTable : public NTable
{
public:
    // Each row needs a value for every column, as GetItemValue looks cells up by both indexes.
    FixtureTable(const std::vector<ColumnDef>& columns, std::vector<std::vector<Value>> rows)
        : m_rows(std::move(rows))
    {
        for (const ColumnDef& c : columns)
        {
            m_columns.emplace_back(29, true, Text(c.caption), Text(c.name), Text(c.identifier));
            m_columns.back().SetKind(c.kind);
        }
    }
    NString GetName() const override { return NString("Fixture"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return int(m_rows.size()); }
    void GetItemValue(int row, int column, Value& out) override
    {
        // No range check here: the export has to drop records outside the rows before it asks for
        // a cell. Tests that pass records such as 7 or -1 to a table of three rows depend on it.
        out = m_rows[std::size_t(row)][std::size_t(column)];
        // Set on the copy handed out, so the stored cell keeps its own text.
        if (m_gelNames)
            out.SetGelName(NStr("run 1"), NStr("/data/run1.msi"));
    }
    /// Every cell is the MS-Run "run 1" of the file /data/run1.msi.
    void ShowGelNames() { m_gelNames = true; }

private:
    std::vector<std::vector<Value>> m_rows;
    bool m_gelNames = false;
};

Value Real(double v)
{
    Value value;
    value.SetNumber(v, Value::kReal);
    return value;
}

// Takes a double so that a test can pass a fraction: 3.9 is expected in the output as 3, cut and
// not rounded.
Value Int(double v)
{
    Value value;
    value.SetInt(v);
    return value;
}

Value Txt(const std::string& s)
{
    return Value::Text(Text(s));
}

/// The three columns of a text, a real and an integer; the first row's text holds a quote
/// followed by a tab, its integer is 3.9.
FixtureTable ThreeColumns(const std::string& firstText = "say \"hi\"\tthere")
{
    Value undefined;
    // An undefined number is written to the text as "-", which keeps it apart from the empty text
    // in the same row.
    undefined.SetUndefined(Value::kReal);
    return FixtureTable({{"Label", "Label", kKindString, "Label"},
                         {"Vol", "Vol", kKindFloat, "Vol"},
                         {"PeakID", "PeakID", kKindInt, "PeakID"}},
                        {{Txt(firstText), Real(1.5), Int(3.9)},
                         {Txt("two\nlines"), Real(-2e-5), Int(-4)},
                         {Txt(""), undefined, Int(1234567)}});
}

const std::vector<int> kAllThree = {0, 1, 2};
const std::vector<int> kAllRows = {0, 1, 2};

std::vector<std::string> Header(const TableFileReader& reader)
{
    std::vector<std::string> out;
    for (int i = 0; i < reader.GetLabels().GetCount(); ++i)
        out.push_back(Std(*reader.GetLabels()[i]));
    return out;
}

Rows Cells(const TableFileReader& reader)
{
    Rows out;
    std::vector<const NString*> cells;
    for (int r = 0; r < reader.GetRowCount(); ++r)
    {
        // The vector is reused for every row and holds pointers into the reader, so the texts are
        // copied out before the next call.
        reader.GetRow(r, cells);
        out.emplace_back();
        for (const NString* cell : cells)
            out.back().push_back(Std(*cell));
    }
    return out;
}

std::string ToText(NTable& table, const std::vector<int>& columns, const std::vector<int>& records)
{
    NBigString out(16);
    EXPECT_TRUE(TableToText(table, columns, records, out));
    // Also reached after a failed export; the caller then compares whatever was written, besides
    // the failure already noted.
    return Std(out);
}

std::string ToXml(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                  const NDescription& description)
{
    NBigString out;
    EXPECT_TRUE(WriteXmlToString(table, columns, records, description, NStr("Table"), out));
    return Std(out);
}

TEST(TableToText, WritesQuotedTextsAndBareNumbersOneLinePerRecord)
{
    // Inner quotes are written as they are, not doubled. A quote directly followed by a tab would
    // look like the end of the cell, hence the blank the expected text has between the two.
    FixtureTable table = ThreeColumns();
    // Records in the order given; those outside the model are skipped.
    EXPECT_EQ(ToText(table, {2, 0, 1}, {1, 7, 0, -1}), "\"PeakID\"\t\"Label\"\t\"Vol\"\n"
                                                       "-4\t\"two\nlines\"\t-2e-5\n"
                                                       "3\t\"say \"hi\" \tthere\"\t1.5\n");
    // Without records the header line still comes out.
    EXPECT_EQ(ToText(table, {1}, {}), "\"Vol\"\n");
}

TEST(TableToText, ReadsBackThroughTheTableFileReader)
{
    FixtureTable table = ThreeColumns();
    MessageRecorder messages;
    TableFileReader reader;
    // The second record holds a line break inside its quotes; the reader must take it as part of
    // the cell and not as the end of the row.
    ASSERT_TRUE(reader.Parse(Text(ToText(table, kAllThree, kAllRows)), false));
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"Label", "Vol", "PeakID"}));
    // The blank written after the inner quote stays; the integer 3.9 is written as 3.
    EXPECT_EQ(Cells(reader), (Rows{{"say \"hi\" \tthere", "1.5", "3"},
                                   {"two\nlines", "-2e-5", "-4"},
                                   {"", "-", "1234567"}}));
}

/// Runs args as a process of its own: its exit status, -1 when it cannot run.
int Spawn(const std::vector<std::string>& args)
{
    // argv needs writable characters and args is const. The copy must stay alive and unchanged
    // until the process is started, as argv points into it.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Does not search PATH, so the first argument must be the program's full path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Exits 0 when the tab-delimited table reads as the expected rows (JSON), else prints both.
const char* const kCompareTable = R"(import csv, json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    expected = json.load(f)
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter="\t"))
if rows != expected:
    print(rows, expected, file=sys.stderr)
    sys.exit(1)
)";

TEST(TableToText, ReadsAsTheSameCellsInPythonsCsvModule)
{
    // Holds a tab and two-byte UTF-8 characters but no quote: inner quotes are not doubled by the
    // export, while Python's csv module expects them doubled.
    FixtureTable table = ThreeColumns("tab\there, \xC3\xA9t\xC3\xA9");
    TempFolder folder;
    TempFolder::WriteBytes(folder / "table.txt", ToText(table, kAllThree, kAllRows));
    // The doubled backslashes leave JSON escapes in the file, which json.load turns into the tab,
    // the line break and the accented letters. Numbers stand as strings because csv.reader returns
    // strings.
    TempFolder::WriteBytes(folder / "expected.json",
                           "[[\"Label\",\"Vol\",\"PeakID\"],"
                           "[\"tab\\there, \\u00e9t\\u00e9\",\"1.5\",\"3\"],"
                           "[\"two\\nlines\",\"-2e-5\",\"-4\"],[\"\",\"-\",\"1234567\"]]");
    TempFolder::WriteBytes(folder / "compare.py", kCompareTable);
    EXPECT_EQ(Spawn({"/usr/bin/python3", folder / "compare.py", folder / "expected.json",
                     folder / "table.txt"}),
              0);
}

// Returns its argument, so a call can fill a description and pass it on in one expression.
NDescription& Described(NDescription& description)
{
    description.SetText(NTagName(NStr("Properties")), NTagName(NStr("Title")),
                        NStr("Peaks & <more>"));
    description.SetText(NTagName(NStr("Properties")), NTagName(NStr("Report Id")),
                        NStr("61eea2a2-9ebf-11d4-86c6-000102097038"));
    // An XML parser turns a bare carriage return into a line feed, so this text needs an escape to
    // survive.
    description.SetText(NTagName(NStr("Fileinfo")), NTagName(NStr("Export Id")), NStr("x\ry"));
    return description;
}

TEST(WriteXmlToString, PassesXmllintAndReadsBackWithUniqueTags)
{
    // Three columns share the name "A" under different captions, "1x" starts with a digit, which
    // no XML name may, and "a b" holds a blank.
    FixtureTable table(
        {{"A", "A", kKindString, "A"},
         {"Second A", "A", kKindFloat, "run 2"},
         {"Third A", "A", kKindInt, "Third A"},
         {"Digit", "1x", kKindString, ""},
         {"OD", "a b", kKindFloat, "OD"}},
        {{Txt("say \"hi\"\tthere & <b>"), Real(1.5), Int(3.9), Txt("\xC3\xA9"), Real(7)},
         {Txt(""), Real(-2e-5), Int(-4), Txt("a\r\nb"), Real(0)}});
    const std::vector<int> columns = {0, 1, 2, 3, 4};
    std::vector<std::string> tags;
    for (const NString& tag : MakeColumnTags(table, columns))
        tags.push_back(Std(tag));
    // Tags come from names, not captions. A repeated name gets a number counted from 0, so three
    // times "A" gives A, A0 and A1.
    EXPECT_EQ(tags, (std::vector<std::string>{"A", "A0", "A1", "InvalidTagName", "a_b"}));

    NDescription description;
    TempFolder folder;
    const std::string path = folder / "table.xml";
    // The records are given in reverse, so the fixture's second row is the first one read back
    // below.
    TempFolder::WriteBytes(path, ToXml(table, columns, {1, 0}, Described(description)));
    EXPECT_EQ(RunXmllint(path), 0);
    EXPECT_EQ(RunXmllintXPath(path, "count(//RowSet/Row)"), "2");
    EXPECT_EQ(RunXmllintXPath(path, "count(//RowSet/Row/A1)"), "2");
    // "run 2" differs from its caption and is written; "Third A" equals its caption, so the next
    // check finds no Id.
    EXPECT_EQ(RunXmllintXPath(path, "string(//Column[@Label='Second A']/@Id)"), "run 2");
    EXPECT_EQ(RunXmllintXPath(path, "count(//Column[@Label='Third A']/@Id)"), "0");

    MessageRecorder messages;
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    // A column labelled "OD" reads as "Intensity".
    EXPECT_EQ(Header(reader),
              (std::vector<std::string>{"A", "Second A", "Third A", "Digit", "Intensity"}));
    // Unlike the text export, the XML adds no blank between the quote and the tab, and the
    // carriage return in "a\r\nb" comes back too.
    EXPECT_EQ(Cells(reader), (Rows{{"", "-2e-5", "-4", "a\r\nb", "0"},
                                   {"say \"hi\"\tthere & <b>", "1.5", "3", "\xC3\xA9", "7"}}));
    NString title;
    EXPECT_TRUE(reader.GetDescription().GetText(NTagName(NStr("Properties")),
                                                NTagName(NStr("Title")), title));
    EXPECT_EQ(Std(title), "Peaks & <more>");
}

// The reader refuses a table without its description element, so an empty one is written too.
TEST(WriteXmlToString, ATableWithoutDescriptionReadsBack)
{
    FixtureTable table = ThreeColumns();
    const NDescription description;
    TempFolder folder;
    const std::string path = folder / "table.xml";
    TempFolder::WriteBytes(path, ToXml(table, kAllThree, kAllRows, description));
    // NDescription's own WriteXml leaves out the element when it is empty, so the table export has
    // to supply it.
    EXPECT_EQ(RunXmllintXPath(path, "count(/Report/Report_Property/Description)"), "1");
    MessageRecorder messages;
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"Label", "Vol", "PeakID"}));
    EXPECT_EQ(reader.GetRowCount(), 3);
}

struct SameBytesCase
{
    // Also the last part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<int> columns;
    // May hold indexes outside the model, which both writers have to skip alike.
    std::vector<int> records;
    bool described;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const SameBytesCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamedXml : public ::testing::TestWithParam<SameBytesCase>
{
};

TEST_P(StreamedXml, EqualsTheDocumentWritersBytes)
{
    const SameBytesCase& c = GetParam();
    Value undefined;
    undefined.SetUndefined(Value::kInteger);
    // Markup, a carriage return, a character XML cannot hold, malformed UTF-8, characters
    // beyond the basic plane.
    FixtureTable table({{"Label", "Label", kKindString, "Label"},
                        {"Vol", "Vol", kKindFloat, "run \"1\" & <2>"},
                        {"PeakID", "Peak ID", kKindInt, "PeakID"},
                        {"Note", "Label", kKindString, ""}},
                       {{Txt("a & b < c > d \"e\" 'f'"), Real(1.5), Int(3.9), Txt("x\ry\n\tz\x01")},
                        {Txt("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBE"), Real(-2e-5),
                         undefined, Txt("bad \xFF\xFE bytes ]]>")},
                        {Txt(""), Real(1e300), Int(-7), Txt("\x01")}});
    NDescription description;
    if (c.described)
        (void)Described(description);

    // The reference: the table is first built as a document in memory and then written out. The
    // second call below gets the same arguments, so only the way of writing differs.
    NOutputXML writer(NTagName(NStr("Report")));
    ASSERT_TRUE(
        BuildXmlTable(table, c.columns, c.records, description, NStr("Table & more"), writer));
    NBigString document;
    ASSERT_TRUE(writer.WriteToString(document));
    NBigString streamed;
    ASSERT_TRUE(
        WriteXmlToString(table, c.columns, c.records, description, NStr("Table & more"), streamed));
    // Escapes, indentation, tags and the replacement of characters XML cannot hold must all agree.
    // This does not say what they look like; the tests with literal text and xmllint cover that.
    EXPECT_EQ(Std(streamed), Std(document));
}

// The fixture has three rows, so {2, 9, 0, -1} leaves records 2 and 0, and {3, -2} leaves none.
// Columns 0 and 3 share the name "Label", so reordering them also changes which one gets the
// numbered tag.
INSTANTIATE_TEST_SUITE_P(
    Tables, StreamedXml,
    ::testing::Values(SameBytesCase{"AllRowsAndColumns", {0, 1, 2, 3}, {0, 1, 2}, true},
                      SameBytesCase{"ReorderedWithSkippedRecords", {3, 0, 2}, {2, 9, 0, -1}, true},
                      SameBytesCase{"NoDescription", {1}, {1}, false},
                      SameBytesCase{"NoRows", {0, 1, 2, 3}, {}, true},
                      SameBytesCase{"OnlyRecordsOutsideTheModel", {0}, {3, -2}, true},
                      SameBytesCase{"NoColumns", {}, {0, 1}, false},
                      SameBytesCase{"NothingAtAll", {}, {}, false}),
    [](const ::testing::TestParamInfo<SameBytesCase>& info) { return info.param.name; });

TEST(TableExport, ColumnsOfOneCaptionWriteTheirOwnCells)
{
    FixtureTable table({{"Vol", "Vol", kKindFloat, "run 1"}, {"Vol", "Vol", kKindFloat, "run 2"}},
                       {{Real(1), Real(2)}});
    EXPECT_EQ(ToText(table, {0, 1}, {0}), "\"Vol\"\t\"Vol\"\n1\t2\n");
    NDescription description;
    const std::string xml = ToXml(table, {1, 0}, {0}, description);
    // Column 1 is written first and takes the plain tag with its value 2; column 0 follows as Vol0
    // with 1. Finding cells by caption would give the same value twice.
    EXPECT_NE(xml.find("<Vol>2</Vol>\n        <Vol0>1</Vol0>"), std::string::npos) << xml;
}

TEST(TableExport, CellsTakeTheirExportTextsOnlyWhileWritten)
{
    FixtureTable table = ThreeColumns();
    table.ShowGelNames();
    // The cell has the name "run 1" and a file path; the export must write the path.
    EXPECT_EQ(ToText(table, {0}, {0}), "\"Label\"\n\"/data/run1.msi\"\n");
    NDescription description;
    EXPECT_NE(ToXml(table, {0}, {0}, description).find("<Label>/data/run1.msi</Label>"),
              std::string::npos);
    // The mode is asked of the class and not of a table, so one left on would reach every table
    // used afterwards.
    EXPECT_FALSE(NTable::IsExportMode());
}

TEST(WriteXmlToString, FailsWithNothingWhenTheDescriptionHoldsNoXmlName)
{
    FixtureTable table = ThreeColumns();
    NDescription description;
    // A key starting with a digit fails the whole export, whereas a column name such as "1x" is
    // replaced by InvalidTagName.
    description.SetText(NTagName(NStr("Properties")), NTagName(NStr("1st")), NStr("x"));
    NBigString out;
    (void)out.Append(NStr("old"));
    EXPECT_FALSE(WriteXmlToString(table, kAllThree, kAllRows, description, NStr("Table"), out));
    // The text put in beforehand must be gone too: a failed export leaves neither old content nor
    // half a document.
    EXPECT_EQ(out.GetLength(), 0);
}
} // namespace
