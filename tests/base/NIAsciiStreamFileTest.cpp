/*
 * Runs a line reader over small files of known bytes and checks the lines, skips and searches it
 * gives, repeating the fixture's tests for buffers of 0, 1, 3 and 4096 bytes. A test calls the
 * helper Open, which writes the bytes to a fresh file in a temporary folder and opens a stream
 * over it, then reads until the false answer that marks the end. The fixture owns the folder and
 * the buffers, because a stream is only handed a plain pointer to its buffer. One test outside the
 * fixture tries a file that does not exist.
 */
#include "base/NIAsciiStreamFile.h"

#include "base/NExceptionManager.h"
#include "base/NFilePath.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Streams over files of given bytes, with a buffer of the test's size (0: no buffer).
class NIAsciiStreamFileTest : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<NIAsciiStreamFile> Open(const std::string& bytes, bool text = true)
    {
        // The running number gives f0, f1 and so on, so that a second Open in one test does not
        // overwrite a file whose stream is still alive.
        const std::string path = temp / ("f" + std::to_string(m_files++));
        TempFolder::WriteBytes(path, bytes);
        if (GetParam() > 0)
        {
            // Each buffer is a heap object of its own, so its address stays valid when m_buffers
            // grows.
            m_buffers.push_back(std::make_unique<NDynamicArray<char>>());
            m_buffers.back()->SetCount(GetParam());
        }
        auto stream =
            std::make_unique<NIAsciiStreamFile>(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                                GetParam() > 0 ? m_buffers.back().get() : nullptr);
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(stream->Open(text));
        return stream;
    }

    /// Every line up to the false answer; at most 100, so that a stream that never ends fails.
    static std::vector<std::string> AllLines(NIAsciiStreamFile& stream)
    {
        std::vector<std::string> lines;
        NBigString line;
        while (lines.size() < 100 && stream.ReadLine(line))
            lines.push_back(S(line));
        // The read that answers false must also leave the line empty instead of keeping the last
        // text.
        EXPECT_EQ(line.GetLength(), 0);
        return lines;
    }

    TempFolder temp;

private:
    int m_files = 0;
    std::vector<std::unique_ptr<NDynamicArray<char>>> m_buffers; // outlive their streams
};
} // namespace

TEST_P(NIAsciiStreamFileTest, ReadLineEndsAtTheEndOfTheData)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The byte after these 2047 is the 2048th of the file: 0xff in FFAtChunkEnd, 'y' in
    // LineEndAfterFullChunk. As a signed char 0xff is -1, which is also the usual value of EOF,
    // yet it must count as data.
    const std::string chunk(2047, 'x');
    const std::string longLine(5000, 'L');
    const Case cases[] = {
        {"CrLfAndEmptyLine", "a\r\n\r\nb", {"a", "", "b"}},
        {"FinalLineEnd", "a\nb\n", {"a", "b"}},
        {"FinalEmptyLine", "a\n\n", {"a", ""}},
        {"Empty", "", {}},
        {"CrLfAcrossBuffers", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"LoneCrIsData", "a\rb\n", {"a\rb"}},
        {"CtrlZEndsTheData", "a\nb\x1a\nc\n", {"a", "b"}},
        {"LongLine", longLine + "\nz", {longLine, "z"}},
        {"FFAtChunkEnd", chunk + "\xff" + "tail\nnext\n", {chunk + "\xff" + "tail", "next"}},
        {"FFEndsTheData", "a\xff", {"a\xff"}},
        {"LineEndAfterFullChunk", chunk + "y\nb", {chunk + "y", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto stream = Open(c.bytes);
        EXPECT_EQ(AllLines(*stream), c.lines);
        NBigString line;
        // The end is lasting: one more read after the false answer is false again.
        EXPECT_FALSE(stream->ReadLine(line));
    }
}

TEST_P(NIAsciiStreamFileTest, EndOfDataIsNoErrorUnderReporting)
{
    auto stream = Open("a\nb");
    // Named, so that it lives through the reading; a temporary would be gone before the next line.
    const NExceptionManager reporting(true);
    EXPECT_EQ(AllLines(*stream), (std::vector<std::string>{"a", "b"}));
}

TEST_P(NIAsciiStreamFileTest, BinaryModeSplitsAtZeroBytes)
{
    // The length 8 is given because the literal holds zero bytes. Carriage return and line feed
    // are plain data here, and two zero bytes in a row make an empty line.
    auto stream = Open(std::string("a\0b\r\n\0\0c", 8), false);
    EXPECT_EQ(AllLines(*stream), (std::vector<std::string>{"a", "b\r\n", "", "c"}));
}

TEST_P(NIAsciiStreamFileTest, SkipLines)
{
    auto stream = Open("one\ntwo");
    // Asking for 3 lines where only 2 exist still answers true; the empty file below answers
    // false.
    EXPECT_TRUE(stream->SkipLines(3));
    NBigString line;
    EXPECT_FALSE(stream->ReadLine(line));

    stream = Open("one\ntwo\nthree\nfour");
    EXPECT_TRUE(stream->SkipLines(2));
    EXPECT_TRUE(stream->ReadLine(line));
    EXPECT_EQ(S(line), "three");

    EXPECT_FALSE(Open("")->SkipLines(3));
}

TEST_P(NIAsciiStreamFileTest, FindLineMatchesLineStartsWithCase)
{
    auto stream = Open("xScan 1\nSc\nscan 2\nScan 3\nScanner\nend");
    std::vector<std::string> found;
    NBigString line;
    // Each match leaves the stream behind the found line, so the loop goes on from there. "xScan
    // 1" has the key in the wrong place, "Sc" is too short and "scan 2" differs in case.
    while (found.size() < 10 && stream->FindLine(NStr("Scan"), &line))
        found.push_back(S(line));
    EXPECT_EQ(found, (std::vector<std::string>{"Scan 3", "Scanner"}));
    EXPECT_FALSE(Open("Scan\n")->FindLine(NStr("Scan"), nullptr));
}

TEST_P(NIAsciiStreamFileTest, SkipPastEmptyLine)
{
    auto stream = Open("l1\nl2\nl3\n\nrest\n");
    EXPECT_TRUE(stream->SkipPastEmptyLine());
    NBigString line;
    EXPECT_TRUE(stream->ReadLine(line));
    EXPECT_EQ(S(line), "rest");
    EXPECT_FALSE(stream->SkipPastEmptyLine());

    // The scan loop of an importer ends with the data.
    stream = Open("scan 1\n1 2\n\nscan 2\n3 4\n\nscan 3\n5 6");
    int blocks = 0;
    while (blocks < 10 && stream->SkipPastEmptyLine())
        ++blocks;
    // Three blocks have only two empty lines between them, so the third call runs into the end of
    // the data and answers false.
    EXPECT_EQ(blocks, 2);
}

TEST_P(NIAsciiStreamFileTest, ReadLinesTellsWhetherAllWereThere)
{
    NDynamicArray<NBigString*> lines;
    auto stream = Open("a\nb\nc");
    EXPECT_TRUE(stream->ReadLines(lines, 2));
    // One line is left for two places: the answer is false, yet the list has two entries again,
    // not four, with the second one empty.
    EXPECT_FALSE(stream->ReadLines(lines, 2));
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_EQ(S(*lines[0]), "c");
    EXPECT_EQ(S(*lines[1]), "");
    lines.DeleteAll();
}

// With 3 bytes, "ab\r\n" is split between '\r' and '\n'; with 1 byte, a border follows every
// character; 0 passes a null buffer.
INSTANTIATE_TEST_SUITE_P(BufferSizes, NIAsciiStreamFileTest, ::testing::Values(0, 1, 3, 4096),
                         [](const auto& info) { return "Buffer" + std::to_string(info.param); });

TEST(NIAsciiStreamFile, MissingFileDoesNotOpen)
{
    TempFolder temp;
    NIAsciiStreamFile stream(NFilePath(NFilePath::Empty(), NStr((temp / "missing.txt").c_str())),
                             nullptr);
    EXPECT_FALSE(stream.Open(true));
}
