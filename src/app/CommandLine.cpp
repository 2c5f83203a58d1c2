/*
 * Joins arguments into one text of double-quoted items and splits such a text back into file
 * paths.
 */
#include "app/CommandLine.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NString.h"

#include <cstring>

void SplitCommandLine(const NBaseString& text, NFilePathArray& out)
{
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    for (;;)
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r'))
            ++p;
        if (p >= end || *p != '"')
            return;
        const char* first = p + 1;
        const char* last = first;
        while (last < end && *last != '"')
            ++last;
        // last reaches end only when no closing quote was found; paths added in earlier rounds
        // stay in out.
        if (last >= end)
            return;
        NString name;
        name.SetText(first, int(last - first));
        (void)out.AddUnique(NFilePath(NFilePath::Empty(), name));
        // Steps past the closing quote, so the next path may follow without a blank: "a""b" yields
        // a and b.
        p = last + 1;
    }
}

void QuoteArguments(int count, const char* const* arguments, NString& out)
{
    out = NString();
    for (int i = 0; i < count; ++i)
    {
        if (std::strchr(arguments[i], '"') != nullptr)
            continue;
        if (!out.IsEmpty())
            out.Append(NStr(" "));
        out.Append(NStr("\""), NStr(arguments[i]), NStr("\""));
    }
}
