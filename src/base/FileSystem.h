#pragma once

class NBaseString;
class NFilePath;
class NStringArray;
class NTime;

// File-system primitives under paths, files and folders. They report success or failure (errno
// tells why) and never throw.

/// The path names a folder, or a link to one; false when it cannot be examined.
[[nodiscard]] bool IsFolderPath(const NFilePath& path);
/// The file's last-write and creation times (either may be null); the null time when the path is
/// missing or names a folder. Without a recorded creation time the last-write time serves.
void GetFileTimes(const NFilePath& path, NTime* lastWrite, NTime* creation);
/// Deletes a file or a link (never a folder).
[[nodiscard]] bool DeletePath(const NFilePath& path);
/// Moves the file or folder to the path's folder joined with name; fails when something other
/// than the entry itself (a case-insensitive file system) already has that name.
[[nodiscard]] bool MoveToName(const NFilePath& path, const NBaseString& name);
/// Creates one folder (permission 0777 under the umask).
[[nodiscard]] bool CreateFolderPath(const NFilePath& path);
/// When the process's current folder is path, makes path's folder part the current folder.
void LeaveCurrentFolder(const NFilePath& path);
/// LeaveCurrentFolder, then removes the empty folder.
[[nodiscard]] bool RemoveFolderPath(const NFilePath& path);
/// LeaveCurrentFolder, then MoveToName.
[[nodiscard]] bool MoveFolderToName(const NFilePath& path, const NBaseString& name);
/// Bare names of path's entries, sorted by bytes, without "." and "..". Links are never folders:
/// they go to the file names. Files whose names end with suffix (compared with case; empty takes
/// all) go to files. Either output may be null. Always true; an unreadable folder gives nothing.
bool ListFolder(const NFilePath& path, const NBaseString& suffix, NStringArray* folders,
                NStringArray* files);
/// There are no shell links here: the path stays as it is; true.
bool ResolveShellLink(NFilePath& path);
