#pragma once

#include "project/CZipper.h"

#include <cstdint>
#include <string>
#include <vector>

/// One entry of an archive as its central directory describes it.
struct ZipEntryInfo
{
    /// The name as UTF-8 text with '/' separators ('\' of archives made on Windows converted).
    std::string name;
    std::uint32_t versionMadeBy = 0;
    std::uint32_t versionNeeded = 0;
    std::uint32_t flags = 0;
    std::uint32_t compressionMethod = 0;
    /// Date in the high 16 bits, time in the low 16 bits.
    std::uint32_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    bool isFolder = false;
    /// A symbolic link or another special file: never restored.
    bool isSpecial = false;
};

/// Lists and extracts the entries of a zip archive, zip64 sizes and offsets included. Entries
/// are reached by their position; encrypted entries are read with the passwords given, in order.
class CUnzipper : public ZipBase
{
public:
    CUnzipper();
    /// OpenZip with the password (none when empty); opened tells the result.
    CUnzipper(const std::string& path, const std::string& password, bool& opened);
    ~CUnzipper() override;

    [[nodiscard]] bool OpenZip(const std::string& path, const std::string& password);
    void SetPasswords(std::vector<std::string> passwords) { m_passwords = std::move(passwords); }
    void CloseZip();
    [[nodiscard]] int GetFileCount() const;
    [[nodiscard]] bool GetFileInfoAt(int index, ZipEntryInfo& out) const;
    /// The names of the entries that are not folders; false when nothing is open or listed.
    bool ListFiles(std::vector<std::string>& out) const;
    /// Position of the entry named name: the exact name, else the one entry equal to it ignoring
    /// case; -1 when none or several match that way.
    [[nodiscard]] int FindEntry(const std::string& name) const;

    /// Restores the entry at index to the file components under the folder open as folderFd:
    /// missing folders are made one at a time (their names appended to createdFolders, outer
    /// first), links are never followed, and the data replaces the target only after a clean read
    /// with the declared size and CRC. A failure leaves an existing target as it was.
    [[nodiscard]] bool ExtractEntry(int index, int folderFd,
                                    const std::vector<std::string>& components,
                                    std::vector<std::string>* createdFolders);

    /// Extracts the wanted entries (all when null) under destination: with keepPaths the entry's
    /// path below root, else its bare name. Names and targets of restored files (and of the folders
    /// made for them, before them) go to the out lists; refused or failed entries to failed.
    /// True when every chosen entry was restored.
    bool UnzipAll(const std::string& destination, bool keepPaths, const std::string& root,
                  const std::vector<std::string>* wanted, std::vector<std::string>& entryNames,
                  std::vector<std::string>& targets, std::vector<std::string>& failed);

    /// Why the last OpenZip refused a file that is a zip archive; empty when it did not.
    [[nodiscard]] const std::string& GetError() const { return m_error; }

private:
    struct Entry;
    bool CopyEntry(int index, int fileFd, const std::string* password);
    /// False when the local headers and data of two entries share bytes, or reach into the
    /// central directory.
    [[nodiscard]] bool EntriesLieApart(std::uint64_t directoryStart) const;

    int m_fd = -1; // the open archive
    std::uint64_t m_fileSize = 0;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_passwords;
    std::string m_error;
};

/// Free bytes under a folder; replaceable for tests (null restores statvfs).
using FreeSpaceQuery = std::uint64_t (*)(const std::string& folder);
FreeSpaceQuery InstallFreeSpaceQuery(FreeSpaceQuery query);

/// The components of an entry's target below the destination: the name split on '/' and '\'
/// without a leading drive or separators; with keepPaths only what lies below root (compared
/// component by component, ignoring case), else the last component. Empty when the name is
/// refused (empty, "." or ".." components, a name not under root).
[[nodiscard]] std::vector<std::string>
MakeTargetComponents(const std::string& name, const std::string& root, bool keepPaths);

/// The deepest folder that holds every path, compared component by component ignoring case;
/// empty for no path or paths without a common folder.
[[nodiscard]] std::string CommonFolderOfPaths(const std::vector<std::string>& paths);

/// Every entry name, in archive order; opened tells whether the archive opened. True when the
/// list is not empty.
bool ListArchiveEntries(const std::string& archivePath, std::vector<std::string>& out,
                        bool& opened);

/// Restores the wanted entries (all when null) under destination, read with the archive
/// passwords: mode 1 keeps the paths below their common folder, mode 0 puts every file directly
/// in destination. Failures are reported in one box; false then.
bool RestoreArchiveFiles(const std::string& archivePath, const std::string& destination,
                         const std::vector<std::string>* wanted,
                         std::vector<std::string>& entryNames, std::vector<std::string>& targets,
                         int mode);
