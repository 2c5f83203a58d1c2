/*
 * Checks the arithmetic and text handling behind printing with plain numbers and strings, without
 * a printer. The text path runs from a printable area to the text box inside it, then to the
 * number of lines that fit, and pagination cuts a text into pages by such a number. Separate tests
 * cover wrapping by measured width, image scaling, the page range and the label. Most are tables
 * of named cases whose name is traced, so a failure tells which row broke. The label test changes
 * the time zone of the whole process and has to put it back.
 */
#include "native/PrintLayout.h"

#include "base/NStr.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using PrintLayout::Area;
using PrintLayout::TextPage;

namespace
{
// The count must not be negative, since the cast would turn it into a huge size.
std::string Repeat(char c, int count)
{
    return std::string(std::size_t(count), c);
}

// Both ends are included and the last line also ends in a line feed, which must not produce an
// extra empty line when paginated.
std::string Lines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// The page content expected for Lines with the same arguments: the same range, without the line
// feeds.
std::vector<std::string> LineNames(int first, int last)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back("line " + std::to_string(i));
    return names;
}
} // namespace

// A4 at 600 pixels per inch, a line height of 100 pixels.
TEST(PrintLayout, MarginsAreCountedInLines)
{
    // Two lines are left free at the left (200), three at the top (300) and one at the right (4960
    // - 100 = 4860). With true, five more are kept at the bottom: 7015 - 500 = 6515; with false
    // the area runs to the page's end.
    EXPECT_EQ(PrintLayout::GetPrintableArea(QPoint(4960, 7015), 100, true),
              (Area{200, 300, 4860, 6515}));
    EXPECT_EQ(PrintLayout::GetPrintableArea(QPoint(4960, 7015), 100, false),
              (Area{200, 300, 4860, 7015}));
}

// The page text starts 4 lines below the printable top: (6515 - 700) / 100 = 58 whole lines,
// not the 62 that the printable height would hold.
TEST(PrintLayout, LinesPerPageFitTheTextBox)
{
    const Area printable{200, 300, 4860, 6515};
    const Area box = PrintLayout::GetTextBox(printable, 100);
    EXPECT_EQ(box, (Area{200, 700, 4860, 6515}));
    EXPECT_EQ(PrintLayout::GetLinesPerPage(box, 100), 58);
    // A box of half a line would give 50 / 100 = 0 lines; the result is raised to 1.
    EXPECT_EQ(PrintLayout::GetLinesPerPage(Area{0, 0, 100, 50}, 100), 1);
}

struct PageCase
{
    const char* name;
    std::string text;
    int linesPerPage;
    std::vector<TextPage> expected;
};

class PaginateText : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(PaginateText, CutsLinesAndPages)
{
    const PageCase& c = GetParam();
    EXPECT_EQ(PrintLayout::PaginateText(NStr(c.text.c_str(), int(c.text.size())), c.linesPerPage),
              c.expected);
}

// The limit of 257 counts bytes: 256 x's and the two-byte character make 258, so the break moves
// back before that character instead of splitting it. Broken pieces count as lines of the page,
// which is why one line per page puts the remaining 43 characters on a second page. The case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, PaginateText,
    ::testing::Values(
        PageCase{"ExactlyOnePage", Lines(1, 3), 3, {LineNames(1, 3)}},
        PageCase{"OneMoreLineStartsAPage", Lines(1, 4), 3, {LineNames(1, 3), LineNames(4, 4)}},
        PageCase{"NoFinalLineFeed", "a\nb", 5, {{"a", "b"}}},
        PageCase{"EmptyLinesKept", "a\n\n\nb\n", 5, {{"a", "", "", "b"}}},
        PageCase{"CarriageReturnsDropped", "a\r\nb\r\n", 5, {{"a", "b"}}},
        PageCase{
            "LongLineBrokenAfter257", Repeat('x', 300), 5, {{Repeat('x', 257), Repeat('x', 43)}}},
        PageCase{"BrokenLineContinuesOnNextPage",
                 Repeat('x', 300),
                 1,
                 {{Repeat('x', 257)}, {Repeat('x', 43)}}},
        PageCase{"BreakKeepsUtf8Whole",
                 Repeat('x', 256) + "\xC3\xA9y",
                 5,
                 {{Repeat('x', 256), "\xC3\xA9y"}}},
        PageCase{"EmptyText", "", 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// 100 characters and a line feed per line: 198 lines hold 19998 characters, so the 199th is
// still taken and the page then holds 20099.
TEST(PrintLayout, PageStopsAtTwentyThousandCharacters)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += Repeat('a', 100) + "\n";
    // With 1000 lines allowed per page, only the character limit can end the first page.
    const std::vector<TextPage> pages =
        PrintLayout::PaginateText(NStr(text.c_str(), int(text.size())), 1000);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 199u);
    EXPECT_EQ(pages[1].size(), 1u);
}

TEST(PrintLayout, WrapsAtBlanksAndLineFeeds)
{
    // Ten pixels per character.
    const auto measure = [](const std::string& line) { return int(line.size()) * 10; };
    struct Case
    {
        const char* name;
        const char* text;
        int width;
        std::vector<std::string> expected;
    };
    // "aaa bbb" measures exactly 70 and still fits; the blank at the break is dropped. A word
    // wider than the limit (100 against 50) is not split but gets its own line. Double blanks
    // inside a line survive.
    const Case cases[] = {
        {"FitsExactly", "aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
        {"LineFeedBreaks", "aaa\nbbb", 1000, {"aaa", "bbb"}},
        {"WideWordAlone", "aaaaaaaaaa b", 50, {"aaaaaaaaaa", "b"}},
        {"DoubleBlankKept", "Spexia: t  Monday", 1000, {"Spexia: t  Monday"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintLayout::WrapText(NStr(c.text), c.width, measure), c.expected);
    }
}

// Printable area 4660 x 6215; screen 96 and printer 600 pixels per inch (ratio 6.25).
TEST(PrintLayout, ImageKeepsItsSizeOrShrinksToFit)
{
    const Area printable{200, 300, 4860, 6515};
    struct Case
    {
        const char* name;
        QPoint area;
        QPoint expected;
    };
    const Case cases[] = {
        // 2500 x 1875 fits: never enlarged.
        {"Small", QPoint(400, 300), QPoint(2500, 1875)},
        // 6250 x 1881.25 is too wide: scale 4660 / 6250, height 1402.66.
        {"TooWide", QPoint(1000, 301), QPoint(4660, 1402)},
        // 1250 x 6250 is too high: scale 6215 / 6250, width 1243.
        {"TooHigh", QPoint(200, 1000), QPoint(1243, 6215)},
        // 4656.25 x 100, just under the printable width: kept, truncated.
        {"JustUnderWidth", QPoint(745, 16), QPoint(4656, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintLayout::GetPrintedImageSize(c.area, 6.25, 6.25, printable), c.expected);
    }
}

TEST(PrintLayout, PageRangeOfTheDialog)
{
    struct Case
    {
        const char* name;
        PrintLayout::RangeChoice choice;
        int first;
        int last;
    };
    const Case cases[] = {
        {"SelectionKept", PrintLayout::RangeChoice::Selection, 1, 0},
        {"ChosenPages", PrintLayout::RangeChoice::Pages, 2, 3},
        {"AllPages", PrintLayout::RangeChoice::All, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting values that differ from the chosen pages show what is overwritten: All resets
        // first to 1 but leaves last at 7, while Pages replaces both.
        int first = 5;
        int last = 7;
        PrintLayout::ApplyPageRange(c.choice, 2, 3, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// 1330956420 is Monday 5 March 2012, 14:07 UTC.
TEST(PrintLayout, LabelNamesProductTitleDateAndTime)
{
    const char* savedZone = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text that getenv returned. The pointer is
    // used afterwards only to tell an unset variable from an empty one.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone, so that the expected 14:07 doesn't depend on the
    // machine's own.
    tzset();
    struct Case
    {
        const char* name;
        const char* title;
        const char* subtitle;
        const char* expected;
    };
    // An empty title drops out together with the two blanks that would follow it; a subtitle goes
    // on a line of its own.
    const Case cases[] = {
        {"TitleOnly", "run7.ims", "", "Spexia: run7.ims  Monday, 05 March 2012 14:07"},
        {"NoTitle", "", "", "Spexia: Monday, 05 March 2012 14:07"},
        {"Subtitle", "run7.ims", "Lane 2", "Spexia: run7.ims  Monday, 05 March 2012 14:07\nLane 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NString label;
        PrintLayout::BuildPrintLabelAt(NStr(c.title), NStr(c.subtitle), 1330956420, label);
        EXPECT_EQ(std::string(label.GetText(), std::size_t(label.GetLength())), c.expected);
    }
    // The checks above are EXPECTs, which carry on after a failure; an ASSERT would return early
    // and leave later tests in UTC.
    if (savedZone != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
