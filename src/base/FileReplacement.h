#pragma once

#include <memory>

class NBaseString;
class NFilePath;
class SaveFolderListings;
class SaveTemporary;

// The steps of NFile::WriteAll's replacement of a file, shared with NFileBatch.

/// The new content of requested's file, written in text mode into a temporary beside the file
/// it names (links followed) with that file's permission and owner, not yet flushed to disk;
/// target is that file. Null (errno set) when it cannot be written. With listings, the stale
/// temporaries are looked for in the folder's names kept there.
std::unique_ptr<SaveTemporary> WriteReplacement(const NFilePath& requested, const NBaseString& text,
                                                NFilePath& target,
                                                SaveFolderListings* listings = nullptr);
/// Renames the closed, flushed temporary over target (after the test hook of NFile); false with
/// errno set, the temporary left to its destructor.
bool PutReplacementInPlace(SaveTemporary& temporary, const NFilePath& target);
/// Flushes the folder entries of path's folder to disk; a file system without it is no failure.
void SyncFolderOf(const NFilePath& path);
