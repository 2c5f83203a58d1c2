#pragma once

#include "base/NFilePath.h"

class NTime;

/// A settings file that did not read, and where it went before anything may write over it.
struct DamagedFile
{
    NFilePath path;
    /// Its new name beside it; empty when it could not be moved (error says why).
    NFilePath kept;
    int error = 0;

    [[nodiscard]] bool IsKept() const { return !kept.IsEmpty(); }
};

/// Moves the file at path to "<name>-damaged-<yyyymmdd>-<hhmmss>.<extension>" in its folder,
/// dated by when in local time, with "-2", "-3" ... after the time while that name is taken. An
/// existing entry is never replaced, and a folder is never moved (EISDIR).
[[nodiscard]] DamagedFile SetAsideDamagedFile(const NFilePath& path, const NTime& when);

/// Tells the user under "Read XML" that the file did not read, naming it and its new name, or,
/// when it could not be moved, why, and that it is not written over.
void ShowDamagedFile(const DamagedFile& file);
