/*
 * Checks how the bytes of a table file are decoded before the table is parsed. The first suite
 * writes one table in several encodings and line-end styles and expects the same labels and cells
 * from each. The second writes bytes that must be refused and compares the whole message,
 * including the line and column of the fault. Both go through TableFileReader and real files,
 * while the last test calls TableText directly to see the reason for refusing a pipe.
 */
#include "tables/TableText.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "tables/TableFileReader.h"

#include "MessageRecorder.h"
#include "NamedPipe.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<std::vector<std::string>>;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// UTF-16 units as bytes in the given order.
std::string Utf16(const std::vector<char16_t>& units, bool bigEndian)
{
    // For the byte-order mark 0xFEFF this gives FF FE in little-endian order and FE FF in
    // big-endian order, which is how a reader tells the two apart.
    std::string bytes;
    for (const char16_t unit : units)
    {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Gives a plain list of units, to which a test can append one that no valid string literal could
// hold.
std::vector<char16_t> Units(const std::u16string& text)
{
    return std::vector<char16_t>(text.begin(), text.end());
}

/// The table every readable case holds: two columns, an accent and a character beyond the
/// 16-bit range.
const std::vector<std::string> kLabels = {"Real X", "Note"};
// The expected cells are UTF-8 whatever the file's encoding. The emoji takes four bytes here but a
// surrogate pair in UTF-16, so that case also checks that pairs are joined.
const Rows kRows = {{"1", "caf\xC3\xA9"}, {"2", "\xF0\x9F\x98\x80"}};

// Has no expected result of its own, because each case must give kLabels and kRows.
struct ReadCase
{
    const char* name;
    std::string bytes;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class TableTextRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(TableTextRead, GivesTheSameTable)
{
    TempFolder folder;
    const std::string path = folder / "table.txt";
    TempFolder::WriteBytes(path, GetParam().bytes);
    MessageRecorder messages;
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false));
    EXPECT_TRUE(messages.Messages().empty());
    // Serves the header first and then each row, so the labels have to be copied out before the
    // first GetRow.
    std::vector<const NString*> cells;
    reader.GetHeader(cells);
    std::vector<std::string> labels;
    for (const NString* label : cells)
        labels.push_back(Std(*label));
    EXPECT_EQ(labels, kLabels);
    Rows rows;
    for (int r = 0; r < reader.GetRowCount(); ++r)
    {
        reader.GetRow(r, cells);
        rows.emplace_back();
        for (const NString* cell : cells)
            rows.back().push_back(Std(*cell));
    }
    EXPECT_EQ(rows, kRows);
}

// Starts with the byte-order mark, without which UTF-16 is not recognised:
// Utf16WithoutByteOrderMark below is refused as bad UTF-8.
const std::u16string kUtf16Table = u"\uFEFFReal X\tNote\r\n1\tcaf\u00E9\r\n2\t\U0001F600\r\n";

// CR LF counts as one line end and a lone carriage return as another, even within one file. Ctrl-Z
// is dropped only where nothing but line ends and further Ctrl-Z follow it.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TableTextRead,
    ::testing::Values(
        // Spreadsheet programs start their UTF-8 with a byte-order mark.
        ReadCase{"Utf8WithByteOrderMark",
                 "\xEF\xBB\xBFReal X\tNote\n1\tcaf\xC3\xA9\n2\t\xF0\x9F\x98\x80\n"},
        ReadCase{"Utf16LittleEndian", Utf16(Units(kUtf16Table), false)},
        ReadCase{"Utf16BigEndian", Utf16(Units(kUtf16Table), true)},
        ReadCase{"CarriageReturnsOnly", "Real X\tNote\r1\tcaf\xC3\xA9\r2\t\xF0\x9F\x98\x80\r"},
        ReadCase{"MixedLineEnds", "Real X\tNote\r\n1\tcaf\xC3\xA9\r2\t\xF0\x9F\x98\x80\n"},
        ReadCase{"Utf16CarriageReturnsOnly",
                 Utf16(Units(u"\uFEFFReal X\tNote\r1\tcaf\u00E9\r2\t\U0001F600"), false)},
        // Old files end with Ctrl-Z, line ends around it.
        ReadCase{"EndedByCtrlZ",
                 "Real X\tNote\r\n1\tcaf\xC3\xA9\r\n2\t\xF0\x9F\x98\x80\r\n\x1A\r\n\x1A"},
        ReadCase{"Utf16EndedByCtrlZ", Utf16(Units(kUtf16Table + u"\x1A\r\n"), true)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char* name;
    std::string bytes;
    // The exact detail of the message, so a change of wording in the decoder has to be repeated
    // here.
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class TableTextRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(TableTextRefused, NamesTheFileTheLineAndTheFault)
{
    TempFolder folder;
    const std::string path = folder / "table.txt";
    TempFolder::WriteBytes(path, GetParam().bytes);
    MessageRecorder messages;
    TableFileReader reader;
    // Shows that a decoding fault is reported under the caller's title like other read errors.
    reader.SetTitle(NStr("Import Annotations"));
    EXPECT_FALSE(reader.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false));
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_EQ(reader.GetRowCount(), 0);
    // Exactly one message: the fault must not be reported by the decoder and then again by the
    // reader.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& message = messages.Messages()[0];
    EXPECT_EQ(message.kind, NMessageKind::Error);
    EXPECT_EQ(message.title, "Import Annotations");
    EXPECT_EQ(message.text, "An error has occured when reading the file\n" + path);
    EXPECT_EQ(message.detail, GetParam().why);
}

std::string Utf16WithLoneSurrogate()
{
    std::vector<char16_t> units = Units(u"\uFEFFReal X\tNote\n1\t");
    units.push_back(0xD800);
    units.push_back(u'x');
    return Utf16(units, false);
}

// Lines and columns count from 1, and a tab is one column: in "1\tcaf\xE9" five characters precede
// the bad byte, so it is at column 6. In the case with characters of several bytes it is the
// seventh character but the ninth byte, and 7 is expected. A character cut off by the end of the
// file is reported at its first byte. The literal after \x1A is split because the digit 2 would
// otherwise become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TableTextRefused,
    ::testing::Values(
        RefusedCase{"Latin1", "Real X\tNote\n1\tcaf\xE9\n",
                    "line 2 is not UTF-8 text (byte 0xE9 at column 6); save the table as UTF-8"},
        // Columns count characters, and a lone carriage return ends a line.
        RefusedCase{"Latin1AfterCharactersOfSeveralBytes",
                    "Real X\tNote\r1\t\xC3\xA9t\xC3\xA9 \xE9t\xE9\r",
                    "line 2 is not UTF-8 text (byte 0xE9 at column 7); save the table as UTF-8"},
        RefusedCase{"OverlongSlash", "Real X\tNote\n1\t\xC0\xAF\n",
                    "line 2 is not UTF-8 text (byte 0xC0 at column 3); save the table as UTF-8"},
        RefusedCase{"EncodedSurrogate", "Real X\tNote\n1\t\xED\xA0\x80\n",
                    "line 2 is not UTF-8 text (byte 0xED at column 3); save the table as UTF-8"},
        RefusedCase{"CutInACharacter", "Real X\tNote\r\n1\tcaf\xC3",
                    "line 2 is not UTF-8 text (byte 0xC3 at column 6); save the table as UTF-8"},
        RefusedCase{"Utf16WithoutByteOrderMark", Utf16(Units(u"Real X\tNote\n"), false),
                    "line 1 is not UTF-8 text (byte 0x00 at column 2); save the table as UTF-8"},
        RefusedCase{"Utf16LoneSurrogate", Utf16WithLoneSurrogate(),
                    "line 2 is not UTF-16 text (unpaired surrogate 0xD800 at column 3); save the "
                    "table as UTF-8"},
        // A Ctrl-Z inside the table would end it without a word.
        RefusedCase{"CtrlZBeforeTheLastRows", "Real X\tNote\n1\tcaf\xC3\xA9\n\x1A" "2\tx\n",
                    "line 3 is not UTF-8 text (byte 0x1A at column 1); save the table as UTF-8"},
        RefusedCase{"Utf16CtrlZBeforeTheLastRows",
                    Utf16(Units(u"\uFEFFReal X\tNote\n1\tx\x1A\n2\ty\n"), false),
                    "line 2 is not UTF-16 text (character 0x001A at column 4); save the table as "
                    "UTF-8"},
        RefusedCase{"Utf16OddByteCount", Utf16(Units(u"\uFEFFReal X\tNote\n1\tx\n"), true) + "A",
                    "line 3 is not UTF-16 text (byte 0x41 alone at column 1); save the table as "
                    "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });
// A named pipe given as a table never holds the reader: it is no file.
TEST(TableTextFile, APipeIsRefusedWithoutWaitingForAWriter)
{
    TempFolder folder;
    NamedPipe pipe(folder / "table.txt");
    // Without the pipe the read would fail for another reason, so the test stops here.
    ASSERT_TRUE(pipe.Made());
    NBigString text;
    NString why;
    // Starts as true so that the check below passes only if ReadFile really returned false.
    bool read = true;
    // Opening a named pipe for reading normally blocks until a writer opens it, and none ever does
    // here.
    EXPECT_TRUE(pipe.Returns(
        [&]
        {
            read = TableText::ReadFile(NFilePath(NFilePath::Empty(), NStr(pipe.Path().c_str())),
                                       text, why);
        }));
    EXPECT_FALSE(read);
    EXPECT_EQ(Std(why), "Not a regular file (a pipe, a device or a socket)");
}
} // namespace
