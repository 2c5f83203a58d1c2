/*
 * Reads ZIP archives, zip64 and ZipCrypto-encrypted ones included, and restores their files below
 * a folder. OpenZip locates the central directory from the end of the file, turns its records into
 * m_entries and refuses archives whose entries overlap. UnzipAll picks entries, maps their names
 * to path components, compares the declared sizes with the free space and passes each file to
 * ExtractEntry. That writes through CopyEntry into a temporary file and renames it once size and
 * CRC agree. RestoreArchiveFiles runs the whole sequence and shows what failed; m_error carries
 * the reason for an overlap or a lack of space.
 */
#include "project/CUnzipper.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/SystemHelpers.h"
#include "project/ZipCrypto.h"
#include "ui/ShowProgress.h"

#include <zlib.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <strings.h>

// One record of the central directory. localHeader already includes the shift of a leading stub
// and is at most m_fileSize, so m_fileSize - localHeader in the later bounds checks cannot wrap.
struct CUnzipper::Entry
{
    ZipEntryInfo info;
    std::uint64_t localHeader = 0; // position of the entry's local header in the file
};

namespace
{
// CopyEntry works through two buffers of this size, so its memory use does not grow with the
// entry.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::uint32_t kFlagEncrypted = 0x0001;
constexpr std::uint32_t kFlagDataDescriptor = 0x0008;
constexpr std::uint32_t kFlagUtf8 = 0x0800;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kHostUnix = 3;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// These sizes cover the fixed part of a record, signature included. Names, extra blocks and
// comments have their own lengths and follow it.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMaxCommentSize = 0xffff;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A 32-bit size or offset with this value is held in the zip64 extra block.
constexpr std::uint32_t kZip64Marker = 0xffffffffu;
// Kept free beyond the declared sizes: folders, the temporary file's blocks, the file system.
constexpr std::uint64_t kFreeSpaceMargin = 16u * 1024 * 1024;

// f_bavail counts the blocks open to ordinary users, without those reserved for the superuser. The
// cast makes the product 64 bits wide. A failing statvfs gives 0, which UnzipAll takes as too
// little space.
std::uint64_t FreeSpaceOf(const std::string& folder)
{
    struct statvfs st
    {
    };
    if (statvfs(folder.c_str(), &st) != 0)
        return 0;
    return std::uint64_t(st.f_bavail) * st.f_frsize;
}

// Null selects FreeSpaceOf. The setting is shared by all CUnzipper objects.
FreeSpaceQuery s_freeSpace = nullptr;

// Decides whether a name without the UTF-8 flag can be kept as it is. "é.txt" in Windows-1252
// starts with 0xe9 0x2e: the first byte announces two continuation bytes, 0x2e is not one, and the
// name is converted instead. Lead bytes 0xc0, 0xc1 and those above 0xf4 occur in no valid UTF-8.
bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if ((c & 0xe0) == 0xc0 && c >= 0xc2)
            more = 1;
        else if ((c & 0xf0) == 0xe0)
            more = 2;
        else if ((c & 0xf8) == 0xf0 && c <= 0xf4)
            more = 3;
        else
            return false;
        // Fewer bytes are left than the sequence needs: with more at 2 and two bytes left, lead
        // byte included, the loop below would read past the end.
        if (text.size() - i <= more)
            return more == 0;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// Converts a name to UTF-8. A Windows-1252 character takes at most three bytes there, as the euro
// sign does, so the buffer of three times the input has room for the whole text. Without a
// converter the text comes back unchanged.
std::string FromWindows1252(const std::string& text)
{
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        return text;
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0)
    {
        // iconv stops with in at the byte it cannot convert, and what came before is already
        // written. Replacing that one byte and stepping over it lets the next call go on with the
        // rest.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == std::size_t(-1))
        {
            // Bytes 1252 leaves undefined become '_'.
            if (outLeft == 0)
                break;
            *outPtr++ = '_';
            --outLeft;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Splits at both separators and keeps empty parts: "/a" gives "" and "a", "a//b" gives "a", "" and
// "b". The result has at least one part even for an empty path, which CommonFolderOfPaths relies
// on when it drops the last one.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : path)
    {
        if (c == '/' || c == '\\')
        {
            parts.push_back(current);
            current.clear();
        }
        else
            current.push_back(c);
    }
    parts.push_back(current);
    return parts;
}

bool IsDrive(const std::string& part)
{
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

/// Whether a name holds a control byte: a NUL would end the name early at the file system,
/// so that "..<NUL>" acts as "..".
bool HasControlByte(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

/// The components of a path without its leading separators and drive; false when a component
/// is empty, "." or "..", or the path holds a control byte.
bool NormalComponents(const std::string& path, std::vector<std::string>& out)
{
    if (HasControlByte(path))
        return false;
    std::vector<std::string> parts = SplitPath(path);
    std::size_t first = 0;
    while (first < parts.size() && parts[first].empty())
        ++first;
    // A drive is skipped only at the very start. In "/C:/x" the separator comes first, so "C:"
    // stays in the list and the loop below refuses the path.
    if (first == 0 && !parts.empty() && IsDrive(parts[0]))
        first = 1;
    // Empty parts are dropped only at the front. One in the middle or at the end, as in "a//b" or
    // "dir/", makes the path fail.
    out.assign(parts.begin() + std::ptrdiff_t(first), parts.end());
    for (const std::string& part : out)
        if (part.empty() || part == "." || part == ".." || IsDrive(part))
            return false;
    return true;
}

/// The last check before a name reaches the file system: one plain component below its folder.
bool IsPlainComponent(const std::string& part)
{
    // The length of 2 is given because a view built from the plain literal would end at the NUL
    // and search for '/' alone.
    return !part.empty() && part != "." && part != ".." &&
           part.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Puts '/' before each of the first count parts, so the result can be appended directly to a
// folder path: "a" and "b" give "/a/b", and a count of 0 gives an empty text.
std::string JoinComponents(const std::vector<std::string>& parts, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "/" + parts[i];
    return out;
}

// Owns one file descriptor and closes it on destruction or when Reset puts another in its place;
// -1 means none. It cannot be copied, since two owners would close the same number twice, and by
// then it may belong to another file.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }
    [[nodiscard]] int Get() const { return m_fd; }

private:
    int m_fd;
};

// write may take fewer bytes than asked for, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated; other errors end the copy, and part of the data may then be
// in the file.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Unpacks the DOS date from the high 16 bits and the time from the low 16. Years count from 1980
// and seconds in steps of two: a year field of 44 gives tm_year 124, which is 2024, and a seconds
// field of 29 gives 58. The fields are local time, and tm_isdst of -1 lets mktime work out
// daylight saving.
timespec DosToTime(std::uint32_t dosDate)
{
    std::tm t{};
    t.tm_year = int((dosDate >> 25) & 0x7f) + 80;
    t.tm_mon = int((dosDate >> 21) & 0x0f) - 1;
    t.tm_mday = int((dosDate >> 16) & 0x1f);
    t.tm_hour = int((dosDate >> 11) & 0x1f);
    t.tm_min = int((dosDate >> 5) & 0x3f);
    t.tm_sec = int(dosDate & 0x1f) * 2;
    t.tm_isdst = -1;
    return timespec{mktime(&t), 0};
}

std::uint16_t U16(const std::uint8_t* b)
{
    return std::uint16_t(b[0] | b[1] << 8);
}

// Little-endian, whatever the byte order of the machine. Each byte is widened before its shift,
// because a byte of 0x80 or more shifted by 24 as an int would reach the sign bit.
std::uint32_t U32(const std::uint8_t* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::uint64_t U64(const std::uint8_t* b)
{
    return std::uint64_t(U32(b)) | std::uint64_t(U32(b + 4)) << 32;
}

/// Exactly size bytes at offset; false on an error or the end of the file.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size)
{
    // pread leaves the descriptor's own position alone, so callers keep their offsets themselves
    // and can read in any order. A size of 0 succeeds without reading.
    while (size > 0)
    {
        const ssize_t n = pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

/// Where the central directory lies, from the end record (or its zip64 form).
struct Directory
{
    std::uint64_t start = 0; // position in the file
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    // Bytes before the archive proper (a self-extracting stub): the recorded offsets count
    // from there.
    std::uint64_t shift = 0;
};

/// False when the file has no end record or the records do not fit the file.
bool FindDirectory(int fd, std::uint64_t fileSize, Directory& out)
{
    if (fileSize < kEndSize)
        return false;
    // The end record is last but for its comment of at most 64 KiB.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMaxCommentSize);
    // The tail is at most 22 + 65535 = 65557 bytes; a shorter file is read whole.
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<std::uint8_t> tail(tailSize);
    if (!ReadAt(fd, tailStart, tail.data(), tail.size()))
        return false;
    // Starts one past the last place where the record fits, because the loop steps back before it
    // compares. The search runs backwards, so the signature nearest the end of the file is taken.
    // Testing for 0 before the decrement keeps at from wrapping.
    std::size_t at = tail.size() - kEndSize + 1;
    do
    {
        if (at == 0)
            return false;
        --at;
    } while (U32(&tail[at]) != kEndSignature);
    const std::uint8_t* end = &tail[at];
    const std::uint64_t endPosition = tailStart + at;
    std::uint64_t disk = U16(end + 4);
    std::uint64_t directoryDisk = U16(end + 6);
    std::uint64_t countOnDisk = U16(end + 8);
    std::uint64_t count = U16(end + 10);
    std::uint64_t size = U32(end + 12);
    std::uint64_t offset = U32(end + 16);
    std::uint64_t recordPosition = endPosition;

    // A zip64 locator, if there is one, lies directly before the end record. Without its signature
    // the 16-bit and 32-bit values read above stand.
    std::array<std::uint8_t, kZip64LocatorSize> locator{};
    if (endPosition >= kZip64LocatorSize &&
        ReadAt(fd, endPosition - kZip64LocatorSize, locator.data(), locator.size()) &&
        U32(locator.data()) == kZip64LocatorSignature)
    {
        const std::uint64_t zip64End = U64(&locator[8]);
        std::array<std::uint8_t, kZip64EndSize> record{};
        // The first comparison keeps the subtraction in the second from wrapping. The 56 bytes of
        // the zip64 record must fit between its position and the locator.
        if (zip64End > endPosition - kZip64LocatorSize ||
            endPosition - kZip64LocatorSize - zip64End < kZip64EndSize ||
            !ReadAt(fd, zip64End, record.data(), record.size()) ||
            U32(record.data()) != kZip64EndSignature)
            return false;
        // The zip64 record replaces all six values, and the directory must now end before that
        // record instead of the plain end record.
        disk = U32(&record[16]);
        directoryDisk = U32(&record[20]);
        countOnDisk = U64(&record[24]);
        count = U64(&record[32]);
        size = U64(&record[40]);
        offset = U64(&record[48]);
        recordPosition = zip64End;
    }
    // One disk only; the directory ends where its end record begins, at the latest.
    if (disk != 0 || directoryDisk != 0 || countOnDisk != count || offset > recordPosition ||
        size > recordPosition - offset || count > size / kCentralHeaderSize)
        return false;
    // The directory is taken to end right where the record begins, and any difference from the
    // recorded offset is the stub. With a record at 800, offset 500 and size 200 the shift is 100
    // and the directory starts at 600. The checks above keep both subtractions from wrapping and
    // limit count to what size can hold, 46 bytes for each header.
    out.shift = recordPosition - offset - size;
    out.start = out.shift + offset;
    out.size = size;
    out.count = count;
    return true;
}

/// Takes the values whose 32-bit field holds the marker from the zip64 block of extra, in the
/// block's order; false when the block lacks one of them.
bool ReadZip64Fields(std::span<const std::uint8_t> extra, std::uint64_t& uncompressed,
                     std::uint64_t& compressed, std::uint64_t& offset)
{
    std::size_t at = 0;
    while (extra.size() - at >= 4)
    {
        const std::uint16_t id = U16(&extra[at]);
        const std::size_t size = U16(&extra[at + 2]);
        at += 4;
        // A block that claims more than is left ends the search, and the values keep their 32-bit
        // form.
        if (size > extra.size() - at)
            break;
        if (id == kZip64ExtraId)
        {
            // The block holds only the values whose 32-bit field is the marker, without gaps for
            // the others. If just the offset has the marker, its 8 bytes come first, so fields may
            // advance only when a value is taken.
            std::span<const std::uint8_t> fields = extra.subspan(at, size);
            for (std::uint64_t* value : {&uncompressed, &compressed, &offset})
            {
                if (*value != kZip64Marker)
                    continue;
                if (fields.size() < 8)
                    return false;
                *value = U64(fields.data());
                fields = fields.subspan(8);
            }
            return true;
        }
        at += size;
    }
    // Without a zip64 block the marker is the value itself.
    return true;
}

/// Creates a new file with a random name in the folder; its name goes to name.
int CreateTemporaryIn(int folderFd, std::string& name)
{
    // O_EXCL makes openat fail if the name is in use, so no existing file is opened or emptied.
    // Only that case, or too few random bytes, leads to another try; other errors are returned at
    // once as -1. The caller owns the descriptor and has to rename or remove the file.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::array<std::uint8_t, 6> random{};
        if (getrandom(random.data(), random.size(), 0) != ssize_t(random.size()))
            continue;
        name = ".spx-restore-";
        for (const std::uint8_t b : random)
        {
            static constexpr char kHex[] = "0123456789abcdef";
            name += kHex[b >> 4];
            name += kHex[b & 15];
        }
        const int fd = openat(folderFd, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

// Returns the former query so that a caller can put it back later. Null brings FreeSpaceOf back.
FreeSpaceQuery InstallFreeSpaceQuery(FreeSpaceQuery query)
{
    const FreeSpaceQuery previous = s_freeSpace;
    s_freeSpace = query;
    return previous;
}

// Turns an entry name into the components to create below the destination; an empty result means
// the entry cannot be restored. With keepPaths and root "C:/Data", the name "C:/Data/run/a.x"
// becomes "run" and "a.x", because both lose the drive before they are compared. Without keepPaths
// only "a.x" remains, so entries from different folders can get the same target.
std::vector<std::string> MakeTargetComponents(const std::string& name, const std::string& root,
                                              bool keepPaths)
{
    std::vector<std::string> parts;
    if (!NormalComponents(name, parts) || parts.empty())
        return {};
    if (!keepPaths)
        return {parts.back()};
    std::vector<std::string> rootParts;
    if (!root.empty() && !NormalComponents(root, rootParts))
        return {};
    // The entry must lie below root: with no more components than root has, nothing would be left
    // to name the file.
    if (parts.size() <= rootParts.size())
        return {};
    for (std::size_t i = 0; i < rootParts.size(); ++i)
        if (parts[i] != rootParts[i] && !SameIgnoringCase(parts[i], rootParts[i]))
            return {};
    return {parts.begin() + std::ptrdiff_t(rootParts.size()), parts.end()};
}

// Finds the deepest folder that all the paths share, comparing whole components without regard to
// case and keeping the first path's spelling. "C:/Data/a/x" and "c:/data/b/y" give "C:/Data"; a
// single path gives its own folder. Paths with nothing in common give an empty text, which
// MakeTargetComponents takes as no root.
std::string CommonFolderOfPaths(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return {};
    // Components with the leading form ("", a drive or nothing) kept as the first one.
    std::vector<std::string> common = SplitPath(paths.front());
    // The last component is the file name and does not count as a folder, here and for the other
    // paths below.
    common.pop_back();
    for (std::size_t p = 1; p < paths.size() && !common.empty(); ++p)
    {
        std::vector<std::string> parts = SplitPath(paths[p]);
        parts.pop_back();
        std::size_t same = 0;
        while (same < common.size() && same < parts.size() &&
               SameIgnoringCase(common[same], parts[same]))
            ++same;
        common.resize(same);
    }
    if (common.empty())
        return {};
    // Only the empty part before a leading separator is shared, as with "/a/x" and "/b/y". Joining
    // it would give an empty text and lose the difference from paths without a common folder.
    if (common.size() == 1 && common[0].empty())
        return "/";
    std::string out = common[0];
    for (std::size_t i = 1; i < common.size(); ++i)
        out += "/" + common[i];
    return out;
}

CUnzipper::CUnzipper() = default;

CUnzipper::CUnzipper(const std::string& path, const std::string& password, bool& opened)
{
    opened = OpenZip(path, password);
}

int CUnzipper::GetFileCount() const
{
    return int(m_entries.size());
}

CUnzipper::~CUnzipper()
{
    CloseZip();
}

// Closes the previous archive first, so after a failure no archive is open and there are no
// entries. The password list starts afresh, with the given password or with none. A record that
// cannot be read refuses the whole archive instead of leaving a partial list.
bool CUnzipper::OpenZip(const std::string& path, const std::string& password)
{
    CloseZip();
    SetPassword(password);
    m_passwords.clear();
    if (!password.empty())
        m_passwords.push_back(password);
    if (path.empty())
        return false;
    int error = 0;
    m_fd = OpenExistingFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), O_RDONLY, error);
    struct stat st
    {
    };
    Directory directory;
    // The order matters: fstat supplies the size that is stored in m_fileSize and handed to
    // FindDirectory within the same condition. CloseZip sets it back to 0 on failure.
    if (m_fd < 0 || fstat(m_fd, &st) != 0 ||
        !FindDirectory(m_fd, m_fileSize = std::uint64_t(st.st_size), directory))
    {
        CloseZip();
        return false;
    }
    // One pass over the central directory; the sizes and offsets are read in their 64-bit
    // form (minizip's own reading leaves the zip64 values at 0xffffffff).
    std::uint64_t position = directory.start;
    const std::uint64_t directoryEnd = directory.start + directory.size;
    std::vector<std::uint8_t> variable;
    // position never passes directoryEnd, since it moves on only after a check that the bytes are
    // there; the subtractions in these checks therefore cannot wrap.
    for (std::uint64_t i = 0; i < directory.count; ++i)
    {
        std::array<std::uint8_t, kCentralHeaderSize> header{};
        if (directoryEnd - position < header.size() ||
            !ReadAt(m_fd, position, header.data(), header.size()) ||
            U32(header.data()) != kCentralSignature)
        {
            CloseZip();
            return false;
        }
        const std::size_t nameSize = U16(&header[28]);
        const std::size_t extraSize = U16(&header[30]);
        const std::size_t commentSize = U16(&header[32]);
        position += header.size();
        variable.resize(nameSize + extraSize);
        std::uint64_t uncompressed = U32(&header[24]);
        std::uint64_t compressed = U32(&header[20]);
        std::uint64_t offset = U32(&header[42]);
        if (directoryEnd - position < variable.size() + commentSize ||
            !ReadAt(m_fd, position, variable.data(), variable.size()) ||
            !ReadZip64Fields(std::span(variable).subspan(nameSize), uncompressed, compressed,
                             offset))
        {
            CloseZip();
            return false;
        }
        // The comment of the entry is stepped over without being read, but it had to fit in the
        // directory.
        position += variable.size() + commentSize;

        Entry entry;
        // An offset past the end is kept as the end, where no header fits.
        entry.localHeader =
            offset <= m_fileSize - directory.shift ? directory.shift + offset : m_fileSize;
        std::string text(reinterpret_cast<const char*>(variable.data()), nameSize);
        const std::uint32_t flags = U16(&header[8]);
        // Names with the flag are taken as UTF-8 without a check. Others are converted only if
        // they are not valid UTF-8, which covers writers that store UTF-8 without setting the
        // flag.
        if ((flags & kFlagUtf8) == 0 && !IsValidUtf8(text))
            text = FromWindows1252(text);
        for (char& c : text)
            if (c == '\\')
                c = '/';
        ZipEntryInfo& info = entry.info;
        info.versionMadeBy = U16(&header[4]);
        info.versionNeeded = U16(&header[6]);
        info.flags = flags;
        info.compressionMethod = U16(&header[10]);
        info.dosDate = U32(&header[12]);
        info.crc = U32(&header[16]);
        info.compressedSize = compressed;
        info.uncompressedSize = uncompressed;
        info.internalAttributes = U16(&header[36]);
        info.externalAttributes = U32(&header[38]);
        // Hosts of the Unix kind keep the file mode in the upper 16 bits of the external
        // attributes. For other hosts those bits are not read as a mode.
        const std::uint32_t unixMode = info.externalAttributes >> 16;
        const bool unixHost = (info.versionMadeBy >> 8) == kHostUnix;
        info.isFolder = (info.externalAttributes & kDosFolder) != 0 ||
                        (!text.empty() && text.back() == '/') || (unixHost && S_ISDIR(unixMode));
        // A symbolic link with mode 0120777 counts as special, and UnzipAll reports it as failed.
        // A mode without type bits says nothing about the kind, so such an entry passes as a plain
        // file.
        info.isSpecial =
            unixHost && (unixMode & S_IFMT) != 0 && !S_ISREG(unixMode) && !S_ISDIR(unixMode);
        info.name = std::move(text);
        m_entries.push_back(std::move(entry));
    }
    if (!EntriesLieApart(directory.start))
    {
        // CloseZip empties m_error, so the reason can only be set after it.
        CloseZip();
        m_error = "its entries overlap one another or its directory";
        return false;
    }
    return true;
}

// Collects the byte range of each entry and requires that the ranges do not overlap and end before
// the directory starts. An entry at 0 with a 5-byte name, no extra block and 100 bytes of data
// ends at 30 + 5 + 100 = 135; a next entry at 135 or later passes, one at 134 does not. Gaps are
// allowed, so data descriptors or a leading stub do no harm.
bool CUnzipper::EntriesLieApart(std::uint64_t directoryStart) const
{
    // Each entry's local header and data, as a reader that trusts the archive would take them.
    // Entries that share bytes restore the same data many times over (a zip bomb).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    spans.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
    {
        std::array<std::uint8_t, kLocalHeaderSize> local{};
        if (m_fileSize - entry.localHeader < local.size() ||
            !ReadAt(m_fd, entry.localHeader, local.data(), local.size()) ||
            U32(local.data()) != kLocalSignature)
            continue; // never extracted: its restore fails on the header
        // The lengths of name and extra block come from the local header, as in CopyEntry, because
        // they may differ from those in the central directory.
        const std::uint64_t dataStart =
            entry.localHeader + local.size() + U16(&local[26]) + U16(&local[28]);
        // Data declared past the end of the file reaches the directory at least.
        const std::uint64_t end = dataStart < m_fileSize
                                      ? dataStart + std::min(entry.info.compressedSize,
                                                             m_fileSize - dataStart)
                                      : dataStart;
        spans.emplace_back(entry.localHeader, end);
    }
    // Once sorted by start, neighbours are enough: if each range begins at or after the end of the
    // one before it, no two ranges can overlap. Two records with the same local header fail here
    // too.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].second > directoryStart || (i > 0 && spans[i].first < spans[i - 1].second))
            return false;
    return true;
}

// May be called repeatedly, since m_fd is -1 after the first call. The passwords are left alone;
// OpenZip resets them.
void CUnzipper::CloseZip()
{
    m_error.clear();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    m_entries.clear();
}

bool CUnzipper::GetFileInfoAt(int index, ZipEntryInfo& out) const
{
    if (index < 0 || index >= GetFileCount())
        return false;
    out = m_entries[std::size_t(index)].info;
    return true;
}

// Gives the names of all entries but folders, special ones included. It fails if no archive is
// open or it has no entries; an archive of folders alone succeeds with an empty list.
bool CUnzipper::ListFiles(std::vector<std::string>& out) const
{
    out.clear();
    if (m_fd < 0 || m_entries.empty())
        return false;
    for (const Entry& entry : m_entries)
        if (!entry.info.isFolder)
            out.push_back(entry.info.name);
    return true;
}

// An exact match wins wherever it stands, so the loop runs to the end before a match without
// regard to case counts. That one must be the only one: "A.x" and "a.x" in the archive make "a.X"
// fail with -1, and so do two entries of the same spelling.
int CUnzipper::FindEntry(const std::string& name) const
{
    std::string wanted = name;
    for (char& c : wanted)
        if (c == '\\')
            c = '/';
    int caseMatch = -1;
    int caseMatches = 0;
    for (int i = 0; i < GetFileCount(); ++i)
    {
        const std::string& entryName = m_entries[std::size_t(i)].info.name;
        if (entryName == wanted)
            return i;
        if (SameIgnoringCase(entryName, wanted))
        {
            caseMatch = i;
            ++caseMatches;
        }
    }
    return caseMatches == 1 ? caseMatch : -1;
}

// Writes the contents of one entry to fileFd and returns true only if the declared size and CRC
// are met. On failure part of the data may already be in the file, so the caller has to empty or
// delete it. Only stored and deflated entries are supported. An encrypted entry needs a password;
// for others the argument is not used.
bool CUnzipper::CopyEntry(int index, int fileFd, const std::string* password)
{
    const Entry& entry = m_entries[std::size_t(index)];
    const ZipEntryInfo& info = entry.info;
    if (info.compressionMethod != 0 && info.compressionMethod != Z_DEFLATED)
        return false;
    // The local header must be there in full, carry its signature and name the same compression
    // method as the directory. Sizes and CRC are taken from the directory, since a local header
    // may leave them 0 when a data descriptor follows.
    std::array<std::uint8_t, kLocalHeaderSize> local{};
    if (m_fileSize - entry.localHeader < local.size() ||
        !ReadAt(m_fd, entry.localHeader, local.data(), local.size()) ||
        U32(local.data()) != kLocalSignature || U16(&local[8]) != info.compressionMethod)
        return false;
    const std::uint64_t dataStart =
        entry.localHeader + local.size() + U16(&local[26]) + U16(&local[28]);
    // The whole stored data must lie inside the file. Comparing dataStart first keeps the
    // subtraction from wrapping.
    if (dataStart > m_fileSize || info.compressedSize > m_fileSize - dataStart)
        return false;
    // The stored bytes of the entry, block by block: their count, 0 at the end, -1 on an error.
    std::uint64_t position = dataStart;
    std::uint64_t left = info.compressedSize;
    auto readStored = [&](std::uint8_t* data, std::size_t size) -> ssize_t
    {
        // Once left is 0, n is 0 too and ReadAt succeeds without reading, which is how the end is
        // reported.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size, left));
        if (!ReadAt(m_fd, position, data, n))
            return -1;
        position += n;
        left -= n;
        return ssize_t(n);
    };

    std::vector<std::uint8_t> in(kBlockSize);
    std::vector<std::uint8_t> out(kBlockSize);
    bool ok = true;
    std::optional<ZipCrypto> cipher;
    if ((info.flags & kFlagEncrypted) != 0)
    {
        // The encryption header is part of compressedSize, so it is read through readStored and
        // taken off left before the contents follow.
        std::array<std::uint8_t, ZipCrypto::kHeaderSize> header{};
        if (password == nullptr ||
            readStored(header.data(), header.size()) != ssize_t(header.size()))
            ok = false;
        else
        {
            cipher.emplace(*password);
            // Writers that put the sizes after the data check against the time instead.
            const std::uint8_t check = (info.flags & kFlagDataDescriptor) != 0
                                           ? std::uint8_t(info.dosDate >> 8)
                                           : std::uint8_t(info.crc >> 24);
            // Reading the header also brings the cipher's keys to the state the contents need. The
            // check is a single byte, so about one wrong password in 256 gets past it; the CRC at
            // the end rejects those.
            ok = cipher->ReadHeader(header) == check;
        }
    }

    const bool deflated = info.compressionMethod == Z_DEFLATED;
    z_stream stream{};
    // Negative window bits select raw deflate data, because ZIP entries have no zlib header or
    // trailer.
    const bool streamOpen = ok && deflated && inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    if (deflated && !streamOpen)
        ok = false;
    std::uint64_t total = 0;
    std::uint32_t crc = crc32_z(0, nullptr, 0);
    // Stored entries have no end mark of their own and are complete when the input runs out.
    // Deflated ones must reach Z_STREAM_END.
    bool ended = !deflated;
    // Counts before it writes, so a block that would pass the declared size is never written.
    auto emit = [&](const std::uint8_t* data, std::size_t size)
    {
        total += size;
        crc = crc32_z(crc, data, size);
        return total <= info.uncompressedSize && WriteAll(fileFd, data, size);
    };
    while (ok)
    {
        const ssize_t n = readStored(in.data(), in.size());
        if (n < 0)
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Decryption comes before inflating, since the contents were compressed first and
        // encrypted afterwards. The cipher carries its state from block to block, so blocks must
        // be decrypted once each and in order.
        if (cipher)
            cipher->Decrypt(std::span(in.data(), std::size_t(n)));
        if (!deflated)
        {
            ok = emit(in.data(), std::size_t(n));
            continue;
        }
        if (ended)
        {
            ok = false; // data after the end of the stream
            break;
        }
        stream.next_in = in.data();
        stream.avail_in = uInt(n);
        while (ok && stream.avail_in > 0 && !ended)
        {
            // At most one byte past the declared size is ever made.
            const std::uint64_t room =
                info.uncompressedSize - std::min(total, info.uncompressedSize) + 1;
            // With 100 bytes declared and 100 already made, room is 1. inflate still has space and
            // can report the end of the stream, while a 101st byte makes emit fail.
            stream.next_out = out.data();
            stream.avail_out = uInt(std::min<std::uint64_t>(out.size(), room));
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                ok = false;
            const std::size_t produced = std::size_t(stream.next_out - out.data());
            if (ok && produced > 0)
                ok = emit(out.data(), produced);
            // The last output and the end of the stream can come from the same call, so the output
            // is written before the result is looked at.
            if (result == Z_STREAM_END)
                ended = true;
            else if (result == Z_BUF_ERROR && produced == 0)
                break;
        }
    }
    // Output still held by the inflater after the last input.
    while (ok && deflated && !ended)
    {
        const std::uint64_t room =
            info.uncompressedSize - std::min(total, info.uncompressedSize) + 1;
        stream.next_out = out.data();
        stream.avail_out = uInt(std::min<std::uint64_t>(out.size(), room));
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = std::size_t(stream.next_out - out.data());
        if (produced > 0)
            ok = emit(out.data(), produced);
        if (result == Z_STREAM_END)
            ended = true;
        else if (produced == 0)
            ok = false; // truncated stream
    }
    // streamOpen is true only if inflateInit2 succeeded, so the inflater is released once on every
    // path that set it up.
    if (streamOpen)
        inflateEnd(&stream);
    // The size check catches data that ends early, the CRC check data that has the right length
    // but the wrong contents.
    return ok && ended && total == info.uncompressedSize && crc == info.crc;
}

// Restores one file below folderFd, with the last component as file name and those before it as
// folders. The contents go to a temporary file first, so a file already there stays as it was
// unless the new one is complete. folderFd stays open and remains the caller's.
bool CUnzipper::ExtractEntry(int index, int folderFd, const std::vector<std::string>& components,
                             std::vector<std::string>* createdFolders)
{
    if (m_fd < 0 || index < 0 || index >= GetFileCount() || components.empty())
        return false;
    const ZipEntryInfo& info = m_entries[std::size_t(index)].info;
    if (info.isFolder || info.isSpecial ||
        !std::all_of(components.begin(), components.end(), IsPlainComponent))
        return false;

    // A duplicate is walked down the path, because Fd closes the folder it leaves at each step and
    // must not close the caller's descriptor.
    Fd folder(dup(folderFd));
    if (folder.Get() < 0)
        return false;
    std::string made;
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
    {
        const char* part = components[i].c_str();
        made += "/" + components[i];
        // Opening one component at a time relative to its parent, with O_NOFOLLOW, makes a
        // symbolic link in the path fail instead of leading out of the destination. Only a missing
        // folder is created; other errors end the restore.
        int next = openat(folder.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT)
        {
            if (mkdirat(folder.Get(), part, 0777) != 0)
                return false;
            // Recorded as soon as the folder exists, so the caller learns of it even if a later
            // step fails.
            if (createdFolders != nullptr)
                createdFolders->push_back(made);
            next = openat(folder.Get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0)
            return false;
        folder.Reset(next);
    }
    const std::string& name = components.back();
    struct stat existing
    {
    };
    if (fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(existing.st_mode))
        return false; // a link, folder or device is never replaced

    std::string temporaryName;
    // The temporary file lies in the target's own folder, hence on the same file system, where the
    // final rename needs no copy and replaces the old file in one step.
    Fd file(CreateTemporaryIn(folder.Get(), temporaryName));
    if (file.Get() < 0)
        return false;
    // An encrypted entry is tried with each password in turn; with no passwords there are no
    // candidates and it fails. The null pointer gives other entries their single try.
    std::vector<const std::string*> candidates;
    if ((info.flags & kFlagEncrypted) != 0)
        for (const std::string& password : m_passwords)
            candidates.push_back(&password);
    else
        candidates.push_back(nullptr);
    bool ok = false;
    for (const std::string* password : candidates)
    {
        // A failed try may have written data, so each one starts with an empty file and the
        // position at 0.
        if (ftruncate(file.Get(), 0) != 0 || lseek(file.Get(), 0, SEEK_SET) != 0)
            break;
        if (CopyEntry(index, file.Get(), password))
        {
            ok = true;
            break;
        }
    }
    if (ok)
    {
        // Only the modification time is set; UTIME_OMIT leaves the access time as it is. It comes
        // after the last write, which would change the time again. A failure here does not fail
        // the restore.
        const timespec modified = DosToTime(info.dosDate);
        const timespec times[2] = {{0, UTIME_OMIT}, modified};
        (void)futimens(file.Get(), times);
        // The target is looked at again, since something else may have taken its place while the
        // data was being written.
        ok = fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
             S_ISREG(existing.st_mode);
        ok = ok && renameat(folder.Get(), temporaryName.c_str(), folder.Get(), name.c_str()) == 0;
    }
    // After a successful rename the temporary name is gone, so it is removed only on failure.
    if (!ok)
        (void)unlinkat(folder.Get(), temporaryName.c_str(), 0);
    return ok;
}

// Works in two passes: the first picks entries and works out their components and total size, the
// second writes them. A lack of space is thus found before anything is created. One entry that
// fails does not stop the others, but the result is then false. failed should come in empty,
// because entries already in it count as failures.
bool CUnzipper::UnzipAll(const std::string& destination, bool keepPaths, const std::string& root,
                         const std::vector<std::string>* wanted,
                         std::vector<std::string>& entryNames, std::vector<std::string>& targets,
                         std::vector<std::string>& failed)
{
    m_error.clear();
    if (m_fd < 0 || m_entries.empty() || destination.empty())
        return false;
    struct Prepared
    {
        int index;
        std::vector<std::string> components;
    };
    std::vector<Prepared> prepared;
    std::vector<int> chosen;
    if (wanted != nullptr)
    {
        // Requested paths that match no entry are reported under the name the caller gave. Folder
        // entries are not filtered out here as they are below.
        for (const std::string& path : *wanted)
        {
            const int index = FindEntry(path);
            if (index < 0)
                failed.push_back(path);
            else
                chosen.push_back(index);
        }
    }
    else
        for (int i = 0; i < GetFileCount(); ++i)
            if (!m_entries[std::size_t(i)].info.isFolder)
                chosen.push_back(i);

    bool ok = failed.empty();
    std::uint64_t declared = 0;
    ShowProgress reading(NStr("Extract Files"), NStr("Reading Files. Please wait..."),
                         int(chosen.size()), false, 0.1, true, false, -1,
                         ShowProgress::kStatusBar);
    for (const int index : chosen)
    {
        reading.Step();
        const ZipEntryInfo& info = m_entries[std::size_t(index)].info;
        // Special entries get no components and take the same way out as names that cannot be
        // placed below the destination.
        std::vector<std::string> components =
            info.isSpecial ? std::vector<std::string>()
                           : MakeTargetComponents(info.name, root, keepPaths);
        if (components.empty())
        {
            failed.push_back(info.name);
            ok = false;
            continue;
        }
        // Sizes of up to 2^64 - 1 must not wrap the sum round to a small one.
        declared += std::min(info.uncompressedSize, ~std::uint64_t(0) - declared);
        prepared.push_back({index, std::move(components)});
    }

    std::string folderPath = destination;
    // Trailing separators go because the joined components start with one; "/" itself is kept.
    while (folderPath.size() > 1 && folderPath.back() == '/')
        folderPath.pop_back();
    {
        // Free space of the nearest folder that exists.
        std::string probe = folderPath;
        struct stat st
        {
        };
        // Cuts components off the end until something exists: "/data/new/sub" becomes "/data/new"
        // and then "/data". Cutting "/new" leaves an empty text, which has to become "/" for the
        // root folder.
        while (stat(probe.c_str(), &st) != 0 && probe.find('/') != std::string::npos)
        {
            probe.erase(probe.find_last_of('/'));
            if (probe.empty())
                probe = "/";
        }
        const std::uint64_t available = (s_freeSpace != nullptr ? s_freeSpace : FreeSpaceOf)(probe);
        // The first comparison keeps the subtraction from wrapping. With 100 MB free, files of up
        // to 100 - 16 = 84 MB in total are accepted. Files that will be replaced are not credited,
        // since old and new exist side by side until the rename.
        if (available < kFreeSpaceMargin || declared > available - kFreeSpaceMargin)
        {
            constexpr std::uint64_t kMiB = 1024 * 1024;
            m_error = "restored, its files take " + std::to_string((declared + kMiB - 1) / kMiB) +
                      " MB; " + std::to_string(available / kMiB) + " MB are free in " + probe;
            for (const Prepared& p : prepared)
                failed.push_back(folderPath + JoinComponents(p.components, p.components.size()));
            return false;
        }
    }
    if (!prepared.empty())
    {
        // The destination itself is the user's choice: its missing folders are made as usual.
        for (std::size_t slash = folderPath.find('/', 1);; slash = folderPath.find('/', slash + 1))
        {
            // Creates the path from the top down: "/a/b" gives "/a" and then, when no separator is
            // left, the whole text. Folders that exist already are no error. These folders are not
            // entered in targets.
            const std::string part = folderPath.substr(0, slash);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
            if (slash == std::string::npos)
                break;
        }
    }
    // Without O_NOFOLLOW a destination that is itself a link is accepted, unlike the folders below
    // it.
    Fd folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
    {
        for (const Prepared& p : prepared)
            failed.push_back(folderPath + JoinComponents(p.components, p.components.size()));
        return false;
    }
    (void)reading.End();
    ShowProgress extracting(NStr("Extract Files"), NStr("Extracting Files. Please wait..."),
                            int(prepared.size()), false, 0.1, true, false, -1,
                            ShowProgress::kStatusBar);
    for (const Prepared& p : prepared)
    {
        extracting.Step();
        std::vector<std::string> created;
        const std::string target = folderPath + JoinComponents(p.components, p.components.size());
        const bool extracted = ExtractEntry(p.index, folder.Get(), p.components, &created);
        // Folders made for the file come before it, so undoing from the last to the first works.
        for (const std::string& made : created)
        {
            // entryNames and targets grow together, so an index means the same file in both.
            // Folders are entered even if their file failed, because they now exist on disk.
            entryNames.push_back(made);
            targets.push_back(folderPath + made);
        }
        if (extracted)
        {
            entryNames.push_back(m_entries[std::size_t(p.index)].info.name);
            targets.push_back(target);
        }
        else
        {
            failed.push_back(target);
            ok = false;
        }
    }
    return ok;
}

// Lists the names of all entries, folders included. The result is false both for an archive that
// does not open and for one without entries; opened tells the two apart.
bool ListArchiveEntries(const std::string& archivePath, std::vector<std::string>& out, bool& opened)
{
    out.clear();
    CUnzipper reader(archivePath, std::string(), opened);
    if (!opened)
        return false;
    ShowProgress progress(NStr("Read files"), NStr("Reading files. Please wait..."),
                          reader.GetFileCount(), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    ZipEntryInfo info;
    for (int i = 0; i < reader.GetFileCount(); ++i)
    {
        if (reader.GetFileInfoAt(i, info))
            out.push_back(info.name);
        progress.Step();
    }
    return !out.empty();
}

// Restores an archive from opening to the message about failures. entryNames and targets also hold
// what was restored before a failure, so they are of use when the result is false. A null wanted
// restores all files.
bool RestoreArchiveFiles(const std::string& archivePath, const std::string& destination,
                         const std::vector<std::string>* wanted,
                         std::vector<std::string>& entryNames, std::vector<std::string>& targets,
                         int mode)
{
    bool opened = false;
    CUnzipper reader(archivePath, std::string(), opened);
    // The passwords are handed over after the opening, because OpenZip clears the list. The
    // central directory is read without them; they matter only when an entry's contents are
    // extracted.
    reader.SetPasswords(GetArchiveReadPasswords());
    std::vector<std::string> failed;
    bool ok = false;
    if (opened)
    {
        std::string root;
        // Mode 1 keeps the folders below the one common to the chosen files: "/p/a/x" and "/p/b/y"
        // land in "a" and "b" of the destination. In other modes root stays empty and the files go
        // directly into the destination.
        if (mode == 1)
        {
            std::vector<std::string> all;
            if (wanted == nullptr)
                (void)reader.ListFiles(all);
            root = CommonFolderOfPaths(wanted != nullptr ? *wanted : all);
        }
        ok = reader.UnzipAll(destination, mode == 1, root, wanted, entryNames, targets, failed);
    }
    else
        failed.push_back(archivePath);
    // All failures end up in one message, after the extraction, instead of one for each file. The
    // reason from m_error leads, if there is one. The list holds target paths for files that could
    // not be written, and entry names or requested paths for those refused earlier.
    if (!ok)
    {
        std::string detail;
        if (!reader.GetError().empty())
            detail = "The archive " + archivePath + " cannot be restored: " + reader.GetError() +
                     ".\n";
        detail += "The following files cannot be restored: \n";
        // Control bytes of hostile names show as '?': a NUL would end the text.
        for (std::string path : failed)
        {
            std::replace_if(
                path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
                '?');
            detail += path + "\n";
        }
        ShowMessage(nullptr, NMessageKind::Error, NString("Restore Files"),
                    NString("Some files cannot be restored"), NString(detail.c_str()), -1);
    }
    return ok;
}
