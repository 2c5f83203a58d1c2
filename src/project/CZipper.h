#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ShowProgress;

/// The archive password: the user's setting, else the built-in default.
[[nodiscard]] std::string GetArchivePassword();
/// The passwords a reader tries in order: the setting, then the default when they differ.
[[nodiscard]] std::vector<std::string> GetArchiveReadPasswords();
/// Stores a changed archive password in the user's settings; false when it cannot be saved.
bool SetArchivePassword(const std::string& password);

/// What the zip writer and reader share: the open archive and its password.
class ZipBase
{
public:
    ZipBase() = default;
    ZipBase(const ZipBase&) = delete;
    ZipBase& operator=(const ZipBase&) = delete;
    virtual ~ZipBase() = default;

    /// An empty text leaves no password.
    void SetPassword(const std::string& password) { m_password = password; }
    [[nodiscard]] const std::string& GetPassword() const { return m_password; }

protected:
    void* m_handle = nullptr; // minizip's zip handle (the writer's)
    std::string m_password;
};

/// The size and CRC that the writer gave one entry.
struct ZipWrittenEntry
{
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

/// Writes a zip archive: deflated file entries named by the files' full paths, encrypted with the
/// traditional cipher when a password is set.
class CZipper : public ZipBase
{
public:
    CZipper() = default;
    ~CZipper() override;

    /// Creates the archive at path (an absolute path), replacing an existing file.
    [[nodiscard]] bool OpenZip(const std::string& path, const std::string& password);
    /// True when nothing was open.
    bool CloseZip();
    /// Adds the regular file at path (absolute) as one entry named by the path.
    [[nodiscard]] bool AddFileToZip(const std::string& path);
    /// Every entry begun since OpenZip, in archive order, also those that failed part way.
    [[nodiscard]] const std::vector<ZipWrittenEntry>& GetWrittenEntries() const
    {
        return m_written;
    }

private:
    std::vector<ZipWrittenEntry> m_written;
};

/// The archive lists back exactly the written entries, in order, each with its size and CRC.
[[nodiscard]] bool ArchiveReadsBackAs(const std::string& archivePath,
                                      const std::vector<ZipWrittenEntry>& written);

/// The archive being written by an export. It is written as a temporary file beside the chosen
/// path and replaces that path only through Publish, so a failed export never destroys an earlier
/// archive of the same name.
class Zip
{
public:
    Zip() = default;
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    /// Closes the archive; an unpublished temporary file is deleted.
    virtual ~Zip();

    [[nodiscard]] bool Open(const std::string& path, const std::string& password);
    [[nodiscard]] bool AddFile(const std::string& path);
    /// AddFile for each path; failed paths go to failed when given; progress steps once per path.
    void AddFiles(const std::vector<std::string>& paths, std::vector<std::string>* failed,
                  ShowProgress* progress);
    /// Completes the archive, reads back every entry's size and CRC (ArchiveReadsBackAs) and
    /// renames it over the chosen path. On failure the temporary file is deleted and the chosen
    /// path is untouched.
    [[nodiscard]] bool Publish();
    [[nodiscard]] const std::string& GetTemporaryPath() const { return m_temporaryPath; }

    /// Test hook: replaces the read-back check of Publish (null restores it).
    using VerifyFunction = bool (*)(const std::string& archivePath);
    static VerifyFunction InstallVerifier(VerifyFunction verify);

private:
    CZipper m_zipper;
    std::string m_path;
    std::string m_temporaryPath;
};

/// A new Zip opened on path with the archive password, or null when the open failed.
[[nodiscard]] std::unique_ptr<Zip> OpenArchiveForWriting(const std::string& path);
