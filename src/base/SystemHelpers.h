#pragma once

#include <cstddef>

#include <sys/types.h>

class NBaseString;
class NFilePath;

/// The form of path the system calls take: paths go to the file system as their bytes.
[[nodiscard]] const char* WidePath(const NFilePath& path);
/// open(2) of path with flags (close-on-exec is always added) and permission; -1 on failure.
[[nodiscard]] int OpenFileDescriptor(const NFilePath& path, int flags, mode_t permission);
/// The error of OpenExistingFile for a path that names a pipe, a device or a socket.
constexpr int kNotRegularFile = -1;
/// open(2) of an existing regular file with flags (without O_CREAT; close-on-exec added) that
/// never waits on a pipe or a device: -1 otherwise, with error set to errno, EISDIR for a
/// folder or kNotRegularFile.
[[nodiscard]] int OpenExistingFile(const NFilePath& path, int flags, int& error);
/// The system's words for an errno value or kNotRegularFile.
[[nodiscard]] const char* DescribeOpenError(int error, char* buffer, std::size_t size);
/// There is no network naming layer: out is a copy of path. True when path already has the
/// network form (begins with two separators).
bool ToUniversalPath(const NFilePath& path, NFilePath& out);
/// Copies source onto destination, replacing it and keeping the source's permission bits and
/// last-write time; true at once when both name the same file. A failed copy leaves no
/// destination behind.
[[nodiscard]] bool CopyFileTo(const NFilePath& source, const NFilePath& destination);
/// CopyFileTo into folder under source's name; destination is that path, emptied on failure.
[[nodiscard]] bool CopyFileIntoFolder(const NFilePath& source, const NFilePath& folder,
                                      NFilePath& destination);
/// The user's home folder: $HOME, else the password database's; false, out emptied, when neither
/// is known.
bool GetHomeFolder(NFilePath& out);
/// ~/Documents (the home folder when there is none) joined with "Spexia", created when missing;
/// false, with out emptied, when there is no home folder or it cannot be created.
bool GetDocumentsFolder(NFilePath& out);
/// A new empty file in this process's private folder under $TMPDIR (default /tmp), named from
/// prefix with extension (none when empty); deleted at program exit (QTmpManager). False (out untouched) when
/// none can be made.
bool CreateTmpFile(const NBaseString& prefix, const NBaseString& extension, NFilePath& out);
