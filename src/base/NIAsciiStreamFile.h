#pragma once

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NIStreamFile.h"

/// Line-oriented reading of a file: lines end with LF in text mode, with a zero byte in binary
/// mode. The line never holds its delimiter. A read past the end of the data answers false.
class NIAsciiStreamFile : public NIStreamFile
{
public:
    NIAsciiStreamFile(const NFilePath& path, NDynamicArray<char>* buffer);

    /// One line, of any length. False, with an empty line, once the data has ended; a last line
    /// without its delimiter still answers true.
    bool ReadLine(NBigString& line);
    /// Deletes the array's strings, then appends n new lines; true when n > 0 and all n lines
    /// were there.
    bool ReadLines(NDynamicArray<NBigString*>& lines, int n);
    /// Drops one line; true when its delimiter was read.
    bool SkipLine();
    /// Drops up to n lines, stopping at the first that has no delimiter; true when one was
    /// dropped.
    bool SkipLines(int n);
    /// The next line that begins with prefix (matched at line starts, with case); the lines
    /// before it are dropped. False at the end of the data; false without an output line.
    bool FindLine(const NBaseString& prefix, NBigString* line);
    /// Drops lines up to and including the next empty line; false when the data ends first.
    bool SkipPastEmptyLine();
};
