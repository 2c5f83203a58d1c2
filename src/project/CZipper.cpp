/*
 * Builds zip archives and looks up the password they are encrypted with. Zip::Open creates a
 * temporary file beside the target, AddFile passes each path to CZipper, and Publish closes,
 * checks and renames the result, so calls must come in that order. CZipper reads a file once for
 * its CRC and size and again to deflate, encrypt and hand the bytes to minizip. The size and CRC
 * pairs collected in m_written on the way are what Publish compares with the finished archive.
 */
#include "project/CZipper.h"

#include "base/NString.h"
#include "platform/NSettingsStore.h"
#include "project/CUnzipper.h"
#include "project/ZipCrypto.h"
#include "ui/ShowProgress.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace
{
constexpr int kCurrentUserRoot = 1;
constexpr char kPasswordKey[] = "Software\\Spexia\\Archive";
constexpr char kPasswordValue[] = "Password";
constexpr char kDefaultPassword[] = "3B9E0D51-6C8A-4f7e-9D13-5E60C2A7F948";

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::uint32_t kDosArchive = 0x20;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr unsigned long kFlagEncrypted = 0x0001;
constexpr unsigned long kFlagUtf8 = 0x0800;
constexpr uLong kMadeByFat = 0;
// The host system sits in the high byte of the version-made-by field, so 11 becomes 0x0B00 and the
// low byte stays zero.
constexpr uLong kMadeByNtfs = 11u << 8;

Zip::VerifyFunction s_verify = nullptr;

bool IsAscii(const std::string& text)
{
    // The cast matters where char is signed: the byte 0xC3 would otherwise be negative and pass as
    // ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

/// Reads until the buffer is full or the file ends; -1 on error.
ssize_t ReadFull(int fd, std::uint8_t* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size)
    {
        // read may deliver less than asked, so the loop goes on until the buffer is full. A 600
        // KiB file read in 256 KiB blocks gives 256, 256, 88 and then 0, and callers take that 0
        // as the end of the file.
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

// Owns the descriptor, so each early return in AddFileToZip closes it. Copying is deleted because
// two owners would close the same number twice.
class FileCloser
{
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

} // namespace

std::string GetArchivePassword()
{
    // Starts as the default and the result of the lookup is ignored, so the default stands unless
    // GetValue stores something else.
    NString password(kDefaultPassword);
    (void)NSettingsStore::Get().GetValue(kCurrentUserRoot, NString(kPasswordKey),
                                         NString(kPasswordValue), password);
    return password.GetText();
}

std::vector<std::string> GetArchiveReadPasswords()
{
    std::vector<std::string> passwords{GetArchivePassword()};
    if (passwords.front() != kDefaultPassword)
        passwords.emplace_back(kDefaultPassword);
    return passwords;
}

// Writes the same value that GetArchivePassword reads. A Zip that is already open keeps the copy
// of the password it was opened with.
bool SetArchivePassword(const std::string& password)
{
    return NSettingsStore::Get().SetValue(kCurrentUserRoot, NString(kPasswordKey),
                                          NString(kPasswordValue), NString(password.c_str()));
}

CZipper::~CZipper()
{
    (void)CloseZip();
}

bool CZipper::OpenZip(const std::string& path, const std::string& password)
{
    (void)CloseZip();
    // Emptied here and not in CloseZip, because Publish still needs the list after closing.
    m_written.clear();
    SetPassword(password);
    if (path.empty() || path.front() != '/')
        return false;
    m_handle = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    return m_handle != nullptr;
}

bool CZipper::CloseZip()
{
    if (m_handle == nullptr)
        return true;
    const int result = zipClose(m_handle, nullptr);
    // The handle is gone even when zipClose fails, so a second call returns true; only the first
    // result tells whether the archive was completed.
    m_handle = nullptr;
    return result == ZIP_OK;
}

// A failure before the entry is begun leaves the archive without it. After that point the entry
// stays in the archive and in m_written, although the result is false.
bool CZipper::AddFileToZip(const std::string& path)
{
    if (m_handle == nullptr || path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FileCloser closer(fd);
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    std::vector<std::uint8_t> in(kBlockSize);
    std::vector<std::uint8_t> out(kBlockSize + 64);

    // The encryption header carries the CRC, so the file is read once for it first.
    std::uint32_t crc = crc32_z(0, nullptr, 0);
    // Counted from the bytes read and not taken from st_size, so size and CRC describe the same
    // data. From 0xffffffff bytes on, the entry is opened in zip64 form.
    std::uint64_t size = 0;
    for (;;)
    {
        const ssize_t n = ReadFull(fd, in.data(), in.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crc = crc32_z(crc, in.data(), std::size_t(n));
        size += std::uint64_t(n);
    }
    // The second pass has to start at the first byte again.
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;

    // dosDate stays zero, which makes minizip build the entry's date from tmz_date.
    zip_fileinfo info{};
    std::tm local{};
    const std::time_t mtime = st.st_mtim.tv_sec;
    localtime_r(&mtime, &local);
    info.tmz_date.tm_sec = uInt(local.tm_sec);
    info.tmz_date.tm_min = uInt(local.tm_min);
    info.tmz_date.tm_hour = uInt(local.tm_hour);
    info.tmz_date.tm_mday = uInt(local.tm_mday);
    info.tmz_date.tm_mon = uInt(local.tm_mon);
    // tm_year counts from 1900, so 124 becomes 2024; tm_mon needs no shift, as both structures
    // count months from 0.
    info.tmz_date.tm_year = uInt(local.tm_year + 1900);
    // Read-only means that nobody may write: mode 0444 gives 0x21, mode 0644 gives 0x20.
    info.external_fa = kDosArchive | ((st.st_mode & 0222) == 0 ? kDosReadOnly : 0);

    const bool encrypt = !m_password.empty();
    const bool ascii = IsAscii(path);
    // minizip is given no password, so the encrypted bit must be set by hand. An encrypted entry
    // with a non-ASCII name gets 0x0801.
    const unsigned long flags = (encrypt ? kFlagEncrypted : 0) | (ascii ? 0 : kFlagUtf8);
    // Host 0 (FAT) makes Info-ZIP unzip read a name as an OEM code page even under the UTF-8
    // flag; host 11 (NTFS) keeps the same attributes and has the name read as UTF-8.
    const uLong versionMadeBy = ascii ? kMadeByFat : kMadeByNtfs;
    // Raw mode: minizip writes the headers, zlib and our cipher the data.
    if (zipOpenNewFileInZip4_64(m_handle, path.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8,
                                Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, flags,
                                size >= 0xffffffffu ? 1 : 0) != ZIP_OK)
        return false;
    // Recorded as soon as the entry exists, since the read-back compares entries by count and
    // position.
    m_written.push_back({size, crc});

    bool ok = true;
    ZipCrypto cipher(m_password);
    if (encrypt)
    {
        // The header must pass through the cipher and into the archive before any data, because
        // the cipher's state carries on from it.
        std::array<std::uint8_t, ZipCrypto::kHeaderSize> header{};
        cipher.MakeHeader(crc, header);
        ok = zipWriteInFileInZip(m_handle, header.data(), header.size()) == ZIP_OK;
    }

    // Negative window bits select raw deflate without the zlib header and trailer, the form zip
    // entries hold.
    z_stream stream{};
    if (ok && deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY) != Z_OK)
        ok = false;
    // True only when deflateInit2 succeeded, so deflateEnd never sees a stream that was not set
    // up.
    const bool streamOpen = ok;
    std::uint32_t crcAgain = crc32_z(0, nullptr, 0);
    std::uint64_t sizeAgain = 0;
    bool finished = false;
    while (ok && !finished)
    {
        const ssize_t n = ReadFull(fd, in.data(), in.size());
        if (n < 0)
        {
            ok = false;
            break;
        }
        crcAgain = crc32_z(crcAgain, in.data(), std::size_t(n));
        sizeAgain += std::uint64_t(n);
        // Only the empty read at the end of the file finishes the stream; an empty file gets there
        // in the first round.
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = in.data();
        stream.avail_in = uInt(n);
        // A full output buffer may mean that deflate holds more, so it is called again before new
        // input is read. When finishing, the loop also runs until Z_STREAM_END.
        do
        {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            const int result = deflate(&stream, flush);
            // Z_BUF_ERROR is not a failure here: it comes up when the last call filled the buffer
            // exactly and nothing is left to do.
            if (result == Z_STREAM_ERROR)
            {
                ok = false;
                break;
            }
            const std::size_t produced = out.size() - stream.avail_out;
            if (encrypt)
                cipher.Encrypt(std::span(out.data(), produced));
            if (produced > 0 &&
                zipWriteInFileInZip(m_handle, out.data(), unsigned(produced)) != ZIP_OK)
            {
                ok = false;
                break;
            }
            if (result == Z_STREAM_END)
                finished = true;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && !finished));
    }
    if (streamOpen)
        deflateEnd(&stream);
    // A file that changed between the two reads would not match its header.
    if (crcAgain != crc || sizeAgain != size)
        ok = false;
    // Raw mode computes neither value itself, so it gets those of the first pass, the same pair as
    // in m_written. The entry is closed after a failure too.
    const bool closed = zipCloseFileInZipRaw64(m_handle, size, crc) == ZIP_OK;
    return ok && closed;
}

// Compares what the reader lists, by position; names are not compared and no data is unpacked, so
// an empty password will do.
bool ArchiveReadsBackAs(const std::string& archivePath, const std::vector<ZipWrittenEntry>& written)
{
    bool opened = false;
    CUnzipper reader(archivePath, std::string(), opened);
    if (!opened || reader.GetFileCount() < 0 ||
        std::size_t(reader.GetFileCount()) != written.size())
        return false;
    ZipEntryInfo info;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (!reader.GetFileInfoAt(int(i), info) || info.uncompressedSize != written[i].size ||
            info.crc != written[i].crc)
            return false;
    return true;
}

Zip::~Zip()
{
    (void)m_zipper.CloseZip();
    // Publish and a failed Open clear this path, so it is set only while an unpublished file
    // exists.
    if (!m_temporaryPath.empty())
        (void)unlink(m_temporaryPath.c_str());
}

bool Zip::Open(const std::string& path, const std::string& password)
{
    if (path.empty() || path.front() != '/' || path.back() == '/')
        return false;
    m_path = path;
    // Staying in the target's folder keeps both names on one file system, which rename needs.
    std::string pattern = path + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp has reserved the name; minizip opens the file again by its path.
    close(fd);
    m_temporaryPath = pattern;
    if (!m_zipper.OpenZip(m_temporaryPath, password))
    {
        (void)unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

bool Zip::AddFile(const std::string& path)
{
    return m_zipper.AddFileToZip(path);
}

void Zip::AddFiles(const std::vector<std::string>& paths, std::vector<std::string>* failed,
                   ShowProgress* progress)
{
    for (const std::string& path : paths)
    {
        if (!AddFile(path) && failed != nullptr)
            failed->push_back(path);
        if (progress != nullptr)
            progress->Step();
    }
}

bool Zip::Publish()
{
    if (m_temporaryPath.empty())
        return false;
    // Closing writes the central directory, so it must come before the check.
    bool ok = m_zipper.CloseZip();
    if (ok)
    {
        // The archive is written as the user's other files are, not with mkstemp's 0600.
        const mode_t mask = umask(0);
        // The mask can be read only by setting it, so it is put back at once.
        umask(mask);
        // With a mask of 022 the archive gets mode 0644.
        ok = chmod(m_temporaryPath.c_str(), 0666 & ~mask) == 0;
    }
    if (ok)
        ok = s_verify != nullptr
                 ? s_verify(m_temporaryPath)
                 : ArchiveReadsBackAs(m_temporaryPath, m_zipper.GetWrittenEntries());
    ok = ok && rename(m_temporaryPath.c_str(), m_path.c_str()) == 0;
    if (!ok)
        (void)unlink(m_temporaryPath.c_str());
    // Cleared on success too, so the destructor deletes nothing and a second Publish returns
    // false.
    m_temporaryPath.clear();
    return ok;
}

// Returns the former hook so that the caller can put it back.
Zip::VerifyFunction Zip::InstallVerifier(VerifyFunction verify)
{
    const VerifyFunction previous = s_verify;
    s_verify = verify;
    return previous;
}

// The caller must call Publish on the result, or its destructor discards the archive.
std::unique_ptr<Zip> OpenArchiveForWriting(const std::string& path)
{
    auto zip = std::make_unique<Zip>();
    if (!zip->Open(path, GetArchivePassword()))
        return nullptr;
    return zip;
}
