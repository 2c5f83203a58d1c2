/*
 * Reads text line by line from a stream, with the line end that GetLineEnd reports. Lines of any
 * length are put together from fixed chunks, while skipping and prefix search go character by
 * character. All methods move the same read position forward, so each call continues where the
 * last one stopped.
 */
#include "base/NIAsciiStreamFile.h"

#include "base/NException.h"

namespace
{
constexpr int kChunk = 2048;
} // namespace

NIAsciiStreamFile::NIAsciiStreamFile(const NFilePath& path, NDynamicArray<char>* buffer)
    : NIStreamFile(path, buffer)
{
}

bool NIAsciiStreamFile::ReadLine(NBigString& line)
{
    line.Clear();
    const char delimiter = GetLineEnd();
    // One chunk per call: streams on other threads read at the same time.
    char chunk[kChunk + 1];
    bool any = false;
    for (;;)
    {
        int count = 0;
        bool ended = false;
        ReadUntil(chunk, kChunk, count, ended, delimiter);
        if (count > 0)
        {
            any = true;
            if (!line.Append(NStr(chunk, count)))
                throw QMemoryException();
        }
        if (ended)
            break;
    }
    // A line with text counts even at the end of the stream; an empty one only while the end is
    // not reached.
    return any || !IsAtEnd();
}

bool NIAsciiStreamFile::ReadLines(NDynamicArray<NBigString*>& lines, int n)
{
    lines.DeleteAll();
    bool all = true;
    for (int i = 0; i < n; ++i)
    {
        auto* line = new NBigString(1024);
        // ReadLine stands left of && so that it still runs after a failure: the list gets n lines,
        // those past the end empty.
        all = ReadLine(*line) && all;
        if (!lines.Add(line))
        {
            delete line;
            throw QMemoryException();
        }
    }
    return n > 0 && all;
}

bool NIAsciiStreamFile::SkipLine()
{
    const char delimiter = GetLineEnd();
    char c;
    while (Get(c))
        if (c == delimiter)
            return true;
    return false;
}

bool NIAsciiStreamFile::SkipLines(int n)
{
    int skipped = 0;
    while (skipped < n && SkipLine())
        ++skipped;
    return skipped > 0;
}

bool NIAsciiStreamFile::FindLine(const NBaseString& prefix, NBigString* line)
{
    if (line == nullptr)
        return false;
    line->Clear();
    const char delimiter = GetLineEnd();
    const int n = prefix.GetLength();
    int matched = 0;
    char c;
    while (matched < n)
    {
        if (!Get(c))
            return false;
        if (c == prefix[matched])
        {
            ++matched;
            continue;
        }
        matched = 0;
        // A mismatch on the delimiter has already finished the line; skipping then would lose the
        // next one. With prefix "AB" and the line "A", the search resumes right after it.
        if (c != delimiter && !SkipLine())
            return false;
    }
    NBigString rest(1024);
    // With an empty prefix the line found is the next one, if there is one.
    if (!ReadLine(rest) && n == 0)
        return false;
    // The prefix was consumed while matching, so it is put back in front.
    if (!line->Append(prefix, rest))
        throw QMemoryException();
    return true;
}

bool NIAsciiStreamFile::SkipPastEmptyLine()
{
    NBigString line(32768);
    while (ReadLine(line))
        if (line.IsEmpty())
            return true;
    return false;
}
