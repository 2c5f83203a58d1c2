/*
 * Checks how tables in delimited text or XML become header labels and rows of cells, and what is
 * reported when reading fails. Parse takes text already in memory, while ReadFile takes a path,
 * turns CR LF into line feeds and names the file in its error message. Header and Cells copy the
 * reader's strings into standard containers, so that whole tables compare in one expectation.
 * CheckColumns changes the order in which the same reader then gives labels, cells and column
 * positions, so the tests that use it depend on the order of their calls.
 */
#include "tables/TableFileReader.h"

#include "base/NString.h"
#include "base/NTagName.h"
#include "tables/NSubDescription.h"

#include "MessageRecorder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
using Rows = std::vector<std::vector<std::string>>;

// Copies by length rather than up to a terminator, so a zero byte inside a cell would show up in a
// comparison.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NStr Text(const std::string& s)
{
    // NStr takes its length as an int, so the text has to stay below 2 GiB.
    return NStr(s.data(), int(s.size()));
}

// Gives the labels in the reader's current column order, which is the file's order until
// CheckColumns rearranges it.
std::vector<std::string> Header(const TableFileReader& reader)
{
    std::vector<const NString*> labels;
    reader.GetHeader(labels);
    std::vector<std::string> out;
    for (const NString* label : labels)
        out.push_back(Std(*label));
    return out;
}

Rows Cells(const TableFileReader& reader)
{
    Rows out;
    // One pointer vector serves every row and is not cleared here, so GetRow has to replace its
    // contents. If it appended, the second row of a two-column table would come out with four
    // cells.
    std::vector<const NString*> cells;
    for (int r = 0; r < reader.GetRowCount(); ++r)
    {
        reader.GetRow(r, cells);
        out.emplace_back();
        for (const NString* cell : cells)
            out.back().push_back(Std(*cell));
    }
    return out;
}

struct ReadCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the
    // suite and made of letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> labels;
    Rows rows;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class TableFileReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(TableFileReading, GivesTheLabelsAndCells)
{
    const ReadCase& c = GetParam();
    MessageRecorder messages;
    TableFileReader reader;
    // A failed parse ends the test here, since comparing the cells of a refused table would only
    // add noise.
    ASSERT_TRUE(reader.Parse(Text(c.text), false));
    EXPECT_EQ(Header(reader), c.labels);
    EXPECT_EQ(Cells(reader), c.rows);
    // A table that parses must also do so silently: a message beside a correct result is a failure
    // too.
    EXPECT_TRUE(messages.Messages().empty());
}

// Leaves Report and Report_Property open, so whatever is appended has to close both.
const std::string kXmlHead = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                             "<Report><Report_Property Name=\"Peaks\">"
                             "<Description><Properties><Title>Peaks</Title></Properties>"
                             "</Description>";

// A quote closes a cell only before a tab, a line feed or the end of the text. In "say "hi"
// <tab>there" the quote after hi is followed by a blank, so the tab stays in the cell. Parse keeps
// carriage returns, hence the label "B\r". In XML the labels OD and %od are given as Intensity and
// %Intensity while Odd stays as it is, and cells are taken by position: the elements x and y both
// fill column A.
INSTANTIATE_TEST_SUITE_P(
    Texts, TableFileReading,
    ::testing::Values(
        ReadCase{"Empty", "", {}, {}},
        ReadCase{"BlankLinesAtTheEndAreNoRows",
                 "X\tY\n1\t2\n\n\r\n",
                 {"X", "Y"},
                 {{"1", "2"}}},
        ReadCase{"EmptyLastCellBeforeBlankLines", "X\tY\n1\t\n\n", {"X", "Y"}, {{"1", ""}}},
        ReadCase{"WrittenByTheTableReport",
                 "\"Label\"\t\"Vol\"\t\"PeakID\"\n\"a\"\t1.5\t3\n\"b\"\t-2e-05\t4\n",
                 {"Label", "Vol", "PeakID"},
                 {{"a", "1.5", "3"}, {"b", "-2e-05", "4"}}},
        // An inner quote before a tab or line feed was written with a blank after it, which
        // stays; line feeds inside quotes belong to the cell.
        ReadCase{"QuotedTabsQuotesAndLineFeeds",
                 "\"A\"\t\"B\"\n\"say \"hi\" \tthere\"\t\"two\nlines\"\n"
                 "\"end\" \n\"\t\"a\"b\"\n",
                 {"A", "B"},
                 {{"say \"hi\" \tthere", "two\nlines"}, {"end\" \n", "a\"b"}}},
        ReadCase{"DashAndEmptyCells",
                 "\"A\"\t\"B\"\t\"C\"\n\"-\"\t\t\"\"\n-\t\"\"\t\n",
                 {"A", "B", "C"},
                 {{"-", "", ""}, {"-", "", ""}}},
        ReadCase{"CarriageReturnsStayAtTheEndOfEachLine",
                 "A\tB\r\nx\t1\r\ny\t2\r\n",
                 {"A", "B\r"},
                 {{"x", "1\r"}, {"y", "2\r"}}},
        ReadCase{"NoLineFeedAtTheEnd", "\"A\"\t\"B\"\n\"x\"\t\"y\"", {"A", "B"}, {{"x", "y"}}},
        ReadCase{"HeaderOnly", "\"A\"\t\"B\"\n", {"A", "B"}, {}},
        ReadCase{"NotXmlOfTheExpectedShape", "<Other>x</Other>\n", {"<Other>x</Other>"}, {}},
        ReadCase{"XmlTable",
                 kXmlHead +
                     "<ColumnSet><Column Label=\"Label\" InternalName=\"Label\" Type=\"String\"/>"
                     "<Column Label=\"OD\" InternalName=\"OD\" Id=\"run 1\" Type=\"Float\"/>"
                     "<Column Label=\"%od\" InternalName=\"_od\" Type=\"Float\"/>"
                     "<Column Label=\"Odd\" InternalName=\"Odd\" Type=\"Float\"/></ColumnSet>"
                     "<RowSet><Row Num=\"1\"><Label>a &amp; \"b\"\tc</Label><OD>1.5</OD>"
                     "<_od>-</_od><Odd/></Row>"
                     "<Row Num=\"2\"><Label>short</Label></Row></RowSet>"
                     "</Report_Property></Report>",
                 {"Label", "Intensity", "%Intensity", "Odd"},
                 // A row element that lacks cells reads them empty.
                 {{"a & \"b\"\tc", "1.5", "-", ""}, {"short", "", "", ""}}},
        ReadCase{"XmlTableUnderAnInnerReport",
                 R"(<Report><Report><Description/><ColumnSet><Column Label="A"/></ColumnSet>)"
                 R"(<RowSet><Row><x>1</x></Row><Row><y>2</y></Row></RowSet></Report></Report>)",
                 {"A"},
                 {{"1"}, {"2"}}},
        ReadCase{"XmlTableWithoutColumns",
                 kXmlHead + "<ColumnSet/></Report_Property></Report>",
                 {},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase
{
    const char* name;
    std::string text;
    // Counts from 1 and leaves out the header line: in ShortRow the line "4\t5" is the third of
    // the text but row 2.
    int row; // the row named by the message
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class TableFileDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

// Goes through ReadFile rather than Parse because the expected message contains the path. The
// field count 3 is fixed in the expected detail, so each damaged table needs a header of three
// columns.
TEST_P(TableFileDamaged, ReportsTheRowAndImportsNothing)
{
    const DamagedCase& c = GetParam();
    MessageRecorder messages;
    TableFileReader reader;
    TempFolder folder;
    const std::string path = folder / "peaks.txt";
    TempFolder::WriteBytes(path, c.text);
    EXPECT_FALSE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    // The good rows before the damaged one are dropped as well: ShortRow has a complete row 1, yet
    // no rows or columns remain.
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_EQ(reader.GetRowCount(), 0);
    // Must stop the test when it fails, as the next line indexes the first message.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& message = messages.Messages()[0];
    EXPECT_EQ(message.kind, NMessageKind::Error);
    // The title a reader uses when SetTitle was not called.
    EXPECT_EQ(message.title, "Import");
    EXPECT_EQ(message.text, "An error has occured when reading the file\n" + path);
    EXPECT_EQ(message.detail,
              "Row " + std::to_string(c.row) + " does not have the 3 fields of the header line.");
}

// In ShortRowThenAShorterOne the cells 4, 5 and 6 add up to three and a line feed follows, so only
// a check at the end of each line notices the fault. In QuotedCellNeverClosed no later quote ends
// the cell, so the tabs after it separate nothing and row 1 lacks fields.
INSTANTIATE_TEST_SUITE_P(
    Texts, TableFileDamaged,
    ::testing::Values(
        // Counting fields alone would take the next line's first cell into row 2.
        DamagedCase{"ShortRow", "A\tB\tC\n1\t2\t3\n4\t5\n6\t7\t8\n9\t10\t11\n", 2},
        // ... and here the next line would even end the row at a line feed.
        DamagedCase{"ShortRowThenAShorterOne", "A\tB\tC\n1\t2\t3\n4\t5\n6\n", 2},
        DamagedCase{"LongRow", "A\tB\tC\n1\t2\t3\t4\n5\t6\t7\n", 1},
        DamagedCase{"ShortLastRow", "A\tB\tC\n1\t2\t3\n4\t5", 2},
        DamagedCase{"QuotedCellNeverClosed", "\"A\"\t\"B\"\t\"C\"\n\"x\t1\t2\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableFileReader, ReadsAFileWithWindowsLineEndsAsTheTableReportWroteIt)
{
    TempFolder folder;
    const std::string path = folder / "peaks.txt";
    // The CR LF inside the quoted cell is converted like those that end lines, which is why the
    // cell is expected as "a\nb".
    TempFolder::WriteBytes(path, "\"Label\"\t\"Vol\"\r\n\"a\r\nb\"\t1\r\n\"c\"\t2\r\n");
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"Label", "Vol"}));
    EXPECT_EQ(Cells(reader), (Rows{{"a\nb", "1"}, {"c", "2"}}));
    // After a successful ReadFile the reader still tells which file the table came from.
    EXPECT_EQ(Std(reader.GetString()), path);
}

TEST(TableFileReader, TellsAFileThatCannotBeRead)
{
    MessageRecorder messages;
    TempFolder folder;
    const std::string path = folder / "missing.txt";
    TableFileReader reader;
    reader.SetTitle(NStr("Import Annotations"));
    // Loads two columns and one row first; without them the zero counts below would hold even if a
    // failed read left the old table in place.
    ASSERT_TRUE(reader.Parse(NStr("A\tB\n1\t2\n"), false));
    EXPECT_FALSE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    EXPECT_EQ(reader.GetColumnCount(), 0); // nothing of the table read before
    EXPECT_EQ(reader.GetRowCount(), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Import Annotations");
    EXPECT_EQ(messages.Messages()[0].text, "An error has occured when reading the file\n" + path);
    // The system's own text for ENOENT, passed on as the detail.
    EXPECT_EQ(messages.Messages()[0].detail, "No such file or directory");
}

TEST(TableFileReader, ReadsTheDescriptionOfAnXmlTable)
{
    TableFileReader reader;
    // An empty ColumnSet is enough for the text to be accepted, so the description can be read
    // without any table data.
    ASSERT_TRUE(reader.Parse(Text(kXmlHead + "<ColumnSet/></Report_Property></Report>"), false));
    NString title;
    EXPECT_TRUE(reader.GetDescription().GetText(NTagName(NStr("Properties")),
                                                NTagName(NStr("Title")), title));
    EXPECT_EQ(Std(title), "Peaks");

    // Only a description: the document's root is the description.
    ASSERT_TRUE(reader.Parse(NStr("<Description><Fileinfo><Type>History</Type></Fileinfo>"
                                  "</Description>"),
                             true));
    EXPECT_EQ(reader.GetColumnCount(), 0);
    // The document spells the tag Fileinfo, so this lookup also shows that letter case in tag
    // names is ignored.
    EXPECT_TRUE(
        reader.GetDescription().GetText(NTagName(NStr("fileinfo")), NTagName(NStr("Type")), title));
    EXPECT_EQ(Std(title), "History");
}

TEST(TableFileReader, KeepsTheIdentifiersOfXmlColumns)
{
    TableFileReader reader;
    ASSERT_TRUE(
        reader.Parse(Text(kXmlHead + "<ColumnSet><Column Label=\"run\" Id=\"/data/run 1.ims\"/>"
                                     "<Column Label=\"B\"/></ColumnSet><RowSet/>"
                                     "</Report_Property></Report>"),
                     false));
    // There is one identifier per column, and a column without an Id gets an empty one. Leaving it
    // out would shift the identifiers of the columns after it.
    ASSERT_EQ(reader.GetIdentifiers().GetCount(), 2);
    EXPECT_EQ(Std(*reader.GetIdentifiers()[0]), "/data/run 1.ims");
    EXPECT_EQ(Std(*reader.GetIdentifiers()[1]), "");
}

// Required columns move to the front in the order requested and the others follow in file order.
// For Label, Id, PeakID with {30, 4}, PeakID is file column 2 and Id is 1, so the map is {2, 1,
// 0}.
TEST(TableFileReader, CheckColumnsPutsTheRequiredColumnsFirst)
{
    struct Case
    {
        const char* text;
        std::vector<int> required;
        bool accepted;
        // The entry at position i is the file column that is given at position i.
        std::vector<int> map;
    };
    // The last case lacks column 30 and is refused, yet the map still puts the two columns that
    // were found first: Real X from 0, Real Y from 2, then Name from 1.
    const std::vector<Case> cases = {
        {"Label\tId\tPeakID\n", {30, 4}, true, {2, 1, 0}},
        {"Label\tId\tPeakID\n", {}, true, {0, 1, 2}},
        // Letter case is ignored and the last such column is taken.
        {"peakid\tX\tPEAKID\n", {30}, true, {2, 0, 1}},
        {"Real X\tName\tReal Y\n", {40, 41, 30}, false, {0, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TableFileReader reader;
        ASSERT_TRUE(reader.Parse(NStr(c.text), false));
        // With false as the second argument a missing column is told by the return value alone,
        // without a message box.
        EXPECT_EQ(reader.CheckColumns(c.required, false), c.accepted);
        EXPECT_EQ(reader.GetColumnMap(), c.map);
    }

    TableFileReader reader;
    ASSERT_TRUE(reader.Parse(NStr("\"Label\"\t\"Id\"\t\"PeakID\"\n\"a\"\t\"b\"\t7\n"), false));
    // Asked before CheckColumns, so the position is that of the file.
    EXPECT_EQ(reader.FindColumn(4), 1);
    ASSERT_TRUE(reader.CheckColumns({30, 4}, true));
    // The new order applies to labels and cells alike; if only one of them followed the map,
    // values would appear under the wrong label.
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"PeakID", "Id", "Label"}));
    EXPECT_EQ(Cells(reader), (Rows{{"7", "b", "a"}}));
}

TEST(TableFileReader, FindColumnCountsInTheOrderOfTheRows)
{
    TableFileReader reader;
    ASSERT_TRUE(reader.Parse(NStr("Name\treal WIDTH\tReal Y\tReal X\tReal width\n"
                                  "a\t1\t2\t3\t4\n"),
                             false));
    EXPECT_EQ(reader.FindColumn(108), 4); // the last one, in file order before any check
    // A missing column gives -1, which has to be ruled out before the result is cast to an index.
    EXPECT_EQ(reader.FindColumn(30), -1);
    // The order becomes Real X, Real Y, Name, real WIDTH, Real width, from file columns 3, 2, 0, 1
    // and 4.
    ASSERT_TRUE(reader.CheckColumns({40, 41}, false));
    EXPECT_EQ(reader.FindColumn(40), 0);
    EXPECT_EQ(reader.FindColumn(108), 4);
    std::vector<const NString*> cells;
    reader.GetRow(0, cells);
    // Reading the cell proves that the position fits GetRow's order: the earlier real WIDTH would
    // give 1 instead of 4.
    EXPECT_EQ(Std(*cells[std::size_t(reader.FindColumn(108))]), "4");
    EXPECT_EQ(Std(*cells[std::size_t(reader.FindColumn(41))]), "2");
}

TEST(TableFileReader, TellsTheMissingColumns)
{
    MessageRecorder messages;
    TempFolder folder;
    const std::string path = folder / "labels.txt";
    TempFolder::WriteBytes(path, "Real X\tName\n1\ta\n");
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false));
    EXPECT_FALSE(reader.CheckColumns({40, 41, 30}, false));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_FALSE(reader.CheckColumns({40, 41, 30}, true));
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& message = messages.Messages()[0];
    EXPECT_EQ(message.kind, NMessageKind::Error);
    EXPECT_EQ(message.title, "Import");
    EXPECT_EQ(message.text, "The file " + path + " has not the required format");
    // Lists all the required columns, not just the absent ones: Real X is named although the file
    // has it.
    EXPECT_EQ(message.detail, "It should contain the following columns:\nReal X\nReal Y\nPeakID\n");
}

// The secret lies in files beside the table that the table's DOCTYPE points to. It must turn up
// neither in a label or cell nor in a message, whether or not the table is accepted.
TEST(TableFileReader, NeverReadsAFileThatTheTableNames)
{
    TempFolder folder;
    const std::string secret = "SECRET-9c1f-CELL";
    TempFolder::WriteBytes(folder / "secret.dtd", "<!ENTITY leak \"" + secret + "\">");
    TempFolder::WriteBytes(folder / "secret.txt", secret);
    const std::string table = "<Report><Report_Property><Description/>"
                              "<ColumnSet><Column Label=\"A\"/></ColumnSet>"
                              "<RowSet><Row><A>&leak;</A></Row></RowSet>"
                              "</Report_Property></Report>";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Dtd", "<!DOCTYPE Report SYSTEM \"" + (folder / "secret.dtd") + "\">" + table},
        {"ExternalEntity",
         "<!DOCTYPE Report [<!ENTITY leak SYSTEM \"" + (folder / "secret.txt") + "\">]>" + table},
    };
    for (const auto& [name, text] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = folder / (name + ".xml");
        TempFolder::WriteBytes(path, text);
        MessageRecorder messages;
        TableFileReader reader;
        (void)reader.ReadFile(NFilePath(NFilePath::Empty(), Text(path)), false);
        // The searches below pass without looking at anything when the table is empty, so this
        // case also requires that the table was really read.
        if (name == "Dtd")
        {
            // A well-formed table: the entity the unread file declares stays empty.
            EXPECT_EQ(Header(reader), std::vector<std::string>{"A"});
            EXPECT_EQ(Cells(reader), (Rows{{""}}));
        }
        for (const std::string& label : Header(reader))
            EXPECT_EQ(label.find(secret), std::string::npos) << label;
        for (const std::vector<std::string>& row : Cells(reader))
            for (const std::string& cell : row)
                EXPECT_EQ(cell.find(secret), std::string::npos) << cell;
        for (const MessageRecorder::Message& message : messages.Messages())
            EXPECT_EQ((message.text + message.detail).find(secret), std::string::npos);
    }
}

/// Runs args as a process of its own: its exit status, -1 when it cannot run.
int Spawn(const std::vector<std::string>& args)
{
    // The argument array needs writable char pointers. They point into this copy, which must not
    // change or go out of scope before the process is started.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be the program's path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Waiting also reaps the child. One that was ended by a signal has no exit status and counts
    // as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Escapes just the backslash, quote, line feed and tab. Other control characters would make the
// JSON invalid, so the cells must not hold them; UTF-8 bytes pass through as they are.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s)
    {
        if (c == '\\' || c == '"')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

// The empty newline argument lets the csv writer's own line ends reach the file untranslated.
const char* const kWriteTable = R"(import csv, json, sys
with open(sys.argv[1], encoding="utf-8") as cells:
    rows = json.load(cells)
with open(sys.argv[2], "w", newline="", encoding="utf-8") as table:
    csv.writer(table, delimiter="\t").writerows(rows)
)";

TEST(TableFileReader, ReadsATabDelimitedTableThatPythonsCsvModuleWrote)
{
    // Holds what makes the writer quote a cell (a tab, a line feed) and what must not be trimmed
    // or lost: outer blanks, and empty cells at both ends of a row.
    const Rows table = {
        {"Label", "Real X", "Real Y", "Note"},
        {"alpha", "12.5", "-3", "a cell\twith a tab"},
        {"beta", "", "-", "two\nlines"},
        {"\xC3\xA9t\xC3\xA9", "1e-05", "0", " blanks "},
        {"", "7", "8", ""},
    };
    TempFolder folder;
    std::string json = "[";
    for (const std::vector<std::string>& row : table)
    {
        // Before the first row the text is just the opening bracket, of length 1, so no comma is
        // written.
        json += json.size() > 1 ? ",[" : "[";
        for (std::size_t i = 0; i < row.size(); ++i)
            json += (i > 0 ? "," : "") + JsonString(row[i]);
        json += "]";
    }
    json += "]";
    TempFolder::WriteBytes(folder / "cells.json", json);
    TempFolder::WriteBytes(folder / "write.py", kWriteTable);
    // Python writes CR LF line ends, which the file reading turns into line feeds.
    ASSERT_EQ(Spawn({"/usr/bin/python3", folder / "write.py", folder / "cells.json",
                     folder / "table.txt"}),
              0);

    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), Text(folder / "table.txt")), false));
    EXPECT_EQ(Header(reader), table[0]);
    EXPECT_EQ(Cells(reader), Rows(table.begin() + 1, table.end()));
}
} // namespace
