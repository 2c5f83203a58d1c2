/*
 * Splits a line into ranges over the caller's text without copying the fields, and reads lines
 * from a stream for probing.
 */
#include "import/TextExportLine.h"

#include "base/NBigString.h"
#include "base/NIAsciiStreamFile.h"

#include <climits>
#include <cstring>

// An empty field at the line's start is the range (0, -1).
TextExportLine::TextExportLine() : m_fields(-1, INT_MAX) {}

void TextExportLine::Split(const NBaseString& line, char separator)
{
    m_line = NStr(line, TRange<int>::All());
    (void)line.SplitAtChar(separator, m_fields);
}

bool TextExportLine::FieldIs(int i, const char* text) const
{
    return GetField(i).IsEqual(NStr(text));
}

bool TextExportLine::GetInt(int i, int& value) const
{
    return GetField(i).ToInt(0, value);
}

bool TextExportLine::GetDouble(int i, double& value) const
{
    return GetField(i).ToDouble(0, value);
}

// mass may already be changed when the answer is false, if only the second field fails.
bool TextExportLine::IsPointLine(const NBaseString& line, double& mass, double& intensity)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    return fields.GetCount() == 2 && fields.GetDouble(0, mass) && fields.GetDouble(1, intensity);
}

bool TextExportLine::ReadTextLine(NIAsciiStreamFile& stream, NBigString& line)
{
    constexpr int kChunk = 2048;
    line.Clear();
    char chunk[kChunk + 1];
    bool any = false;
    for (bool ended = false; !ended;)
    {
        int count = 0;
        (void)stream.ReadUntil(chunk, kChunk, count, ended, stream.GetLineEnd());
        // Tested before the append, so a binary file is given up within its first chunk holding a
        // zero.
        if (std::memchr(chunk, 0, std::size_t(count)) != nullptr)
            return false;
        if (count > 0)
        {
            any = true;
            if (!line.Append(NStr(chunk, count)))
                return false;
        }
    }
    // An empty line in mid-file still counts as a line, and so does a last line without a line
    // end.
    return any || !stream.IsAtEnd();
}
