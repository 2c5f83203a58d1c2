/*
 * Keeps a registry of named keys and typed values in one text file per hive, and offers calls to
 * open, create, query, set and delete them. A handle stores just a file, a path and access rights,
 * so a call finds its key again by name in the tree that LoadHive returns from the cache or parses
 * afresh when the file has changed. Changes run as callbacks inside ChangeHive, which locks across
 * processes, reloads the hive, applies the callback and replaces the file by renaming a new one
 * over it. One mutex guards the shared cache and the set of reported problems, and the calls that
 * load or change a hive hold it while they do so.
 */
#include "pairvect/mcom/McomRegistry.h"

#include "pairvect/mcom/McomHexDigit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

// Made by NewHandle and freed by RegCloseKey. It holds names, not a pointer to a Key, because a
// reload replaces the whole tree. A handle can therefore outlive its key, and value calls on it
// then return ERROR_BADKEY. The predefined hive handles are not such objects and must be told
// apart with IsPredefined before a field is read.
struct HKEY__
{
    std::string file;               // the hive's file, fixed when the key was opened
    bool guarded;                   // its folder is checked before every use
    std::vector<std::string> path;  // names of the keys from the hive's root
    // Recorded as the caller asked for it; it is tested when the handle is used, not when it is
    // opened.
    REGSAM access;
};

namespace {

constexpr const char* kHeader = "; mcom registry 1";

// One typed value of a key, held by value in Key::values, so a Value pointer lasts just until that
// vector changes.
struct Value
{
    // Empty for the key's default value, which the file form writes as @.
    std::string name;
    DWORD type;
    // The bytes exactly as the caller set them; a number is read from them with the lowest byte
    // first.
    std::vector<BYTE> data;
};

// One node of a hive's tree. The root has an empty name and no [path] line of its own in the file.
struct Key
{
    std::string name;
    std::vector<Value> values;
    // Held through pointers, so a Key* to a child stays valid when siblings are added and the
    // vector moves.
    std::vector<std::unique_ptr<Key>> children;
};

// Folds ASCII letters only, whatever the locale; bytes of 0x80 and above pass unchanged and so
// must match exactly.
char Fold(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Key and value names match without regard to ASCII case: "Clsid" finds "CLSID".
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// A linear search that returns the first match, or null when there is none; the parent key keeps
// ownership.
Key* FindChild(Key& key, std::string_view name)
{
    for (auto& child : key.children)
        if (SameName(child->name, name))
            return child.get();
    return nullptr;
}

/// The child named name, added when missing (then added is set).
Key* FindOrAddChild(Key& key, std::string_view name, bool& added)
{
    if (Key* child = FindChild(key, name))
        return child;
    key.children.push_back(std::make_unique<Key>());
    key.children.back()->name = std::string(name);
    // Set but not cleared when the child exists, so a caller that walks a path with one flag
    // learns whether any level was new.
    added = true;
    return key.children.back().get();
}

// Follows the names down from root. An empty path yields root itself, and null means that some
// level is missing.
Key* FindKey(Key& root, const std::vector<std::string>& path)
{
    Key* key = &root;
    for (const std::string& name : path)
        if (!(key = FindChild(*key, name)))
            return nullptr;
    return key;
}

// The pointer is into key.values, so adding or erasing a value there ends its use.
Value* FindValue(Key& key, std::string_view name)
{
    for (Value& value : key.values)
        if (SameName(value.name, name))
            return &value;
    return nullptr;
}

// ---- The file form ----

void AppendQuoted(std::string& out, std::string_view text)
{
    static const char* kHex = "0123456789abcdef";
    out += '"';
    for (const char c : text)
    {
        // Unsigned for the range test below, since a signed char would make bytes from 0x80 up
        // negative and have them escaped too.
        const auto byte = std::uint8_t(c);
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default:
            // Other control bytes take two hex digits, so 0x1B becomes \x1b. With line breaks
            // escaped as well, a value stays on one line, which Parse depends on.
            if (byte < 0x20 || byte == 0x7F)
            {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            else
            {
                out += c;
            }
        }
    }
    out += '"';
}

// Writes the bytes 01 AB as "01,ab", the form ParseHexBytes reads; no bytes give no text.
void AppendHexBytes(std::string& out, const std::vector<BYTE>& data)
{
    // Room for a comma, two digits and the closing zero.
    char byte[4];
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
        out += byte;
    }
}

// Writes one line that ParseValue can turn back into the same name, type and bytes.
void AppendValue(std::string& out, const Value& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    if (value.type == REG_SZ)
    {
        // The bytes are written whole, so a closing zero that the caller stored appears as \0 and
        // comes back on reading.
        out += "sz:";
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size()));
    }
    else if (value.type == REG_DWORD && value.data.size() == 4)
    {
        char text[16];
        // Built from bytes rather than read in place, which makes the text independent of the
        // machine's byte order: 2A 00 00 00 becomes dword:0000002a.
        const DWORD number = DWORD(value.data[0]) | DWORD(value.data[1]) << 8
                             | DWORD(value.data[2]) << 16 | DWORD(value.data[3]) << 24;
        std::snprintf(text, sizeof text, "dword:%08x", unsigned(number));
        out += text;
    }
    else
    {
        // A REG_DWORD whose data is not four bytes long also lands here and is kept under its type
        // number, so no bytes are lost.
        if (value.type == REG_BINARY)
            out += "binary:";
        else
            out += "hex(" + std::to_string(value.type) + "):";
        AppendHexBytes(out, value.data);
    }
    out += '\n';
}

// Writes the key, its values and then its children, each under its full path. Keys without values
// get their line too, or they would vanish at the next load. Names are not escaped here; Resolve
// has kept control characters and backslashes out of them.
void AppendKey(std::string& out, const Key& key, const std::string& path)
{
    out += '[' + path + "]\n";
    for (const Value& value : key.values)
        AppendValue(out, value);
    for (const auto& child : key.children)
        AppendKey(out, *child, path + '\\' + child->name);
}

// The root's values come before the first [path] line, because Parse gives such values to the
// root.
std::string Serialize(const Key& root)
{
    std::string out = std::string(kHeader) + '\n';
    for (const Value& value : root.values)
        AppendValue(out, value);
    for (const auto& child : root.children)
        AppendKey(out, *child, child->name);
    return out;
}

/// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& text)
{
    // Decodes what AppendQuoted writes and appends it to text. False means a missing quote, an
    // unknown escape or a line that ends too early; text may then hold a part.
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    while (pos < line.size() && line[pos] != '"')
    {
        char c = line[pos++];
        if (c == '\\')
        {
            if (pos >= line.size())
                return false;
            const char e = line[pos++];
            switch (e)
            {
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case '0': c = '\0'; break;
            case 'x':
            {
                // Both digits must lie within the line before either is read.
                if (pos + 2 > line.size())
                    return false;
                const int high = HexDigitValue(line[pos]);
                const int low = HexDigitValue(line[pos + 1]);
                if (high < 0 || low < 0)
                    return false;
                c = char(high << 4 | low);
                pos += 2;
                break;
            }
            default:
                return false;
            }
        }
        text += c;
    }
    // The loop ran out of characters without meeting the closing quote.
    if (pos >= line.size())
        return false;
    ++pos;
    return true;
}

// Each step takes two digits and the comma after them. "01,ab" is read at positions 0 and 3 and
// ends there, as 3 + 2 is its length; "01," fails at position 3 for want of digits.
bool ParseHexBytes(std::string_view text, std::vector<BYTE>& data)
{
    if (text.empty())
        return true;
    for (std::size_t pos = 0;; pos += 3)
    {
        if (pos + 2 > text.size())
            return false;
        const int high = HexDigitValue(text[pos]);
        const int low = HexDigitValue(text[pos + 1]);
        if (high < 0 || low < 0)
            return false;
        data.push_back(BYTE(high << 4 | low));
        if (pos + 2 == text.size())
            return true;
        if (text[pos + 2] != ',')
            return false;
    }
}

// Reads one value line; a caller must drop value when this returns false, since it may be half
// filled.
bool ParseValue(std::string_view line, Value& value)
{
    std::size_t pos = 0;
    // The default value has @ as its one spelling; a quoted empty name is refused below.
    if (!line.empty() && line[0] == '@')
        pos = 1;
    else if (!ParseQuoted(line, pos, value.name) || value.name.empty())
        return false;
    if (pos >= line.size() || line[pos++] != '=')
        return false;
    const std::string_view rest = line.substr(pos);
    if (rest.starts_with("sz:"))
    {
        std::size_t textPos = 3;
        std::string text;
        // Anything after the closing quote makes the line unreadable.
        if (!ParseQuoted(rest, textPos, text) || textPos != rest.size())
            return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        return true;
    }
    if (rest.starts_with("dword:"))
    {
        const std::string_view digits = rest.substr(6);
        // Exactly eight digits, as AppendValue writes them, which also keeps the number within 32
        // bits.
        if (digits.size() != 8)
            return false;
        DWORD number = 0;
        for (const char c : digits)
        {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return false;
            number = number << 4 | DWORD(digit);
        }
        value.type = REG_DWORD;
        // Lowest byte first, matching AppendValue: 0000002a gives 2A 00 00 00.
        value.data = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
        return true;
    }
    if (rest.starts_with("binary:"))
    {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(7), value.data);
    }
    if (rest.starts_with("hex("))
    {
        const std::size_t close = rest.find("):");
        // The digits start at 4, so close == 4 means there are none, and 14 allows ten digits, the
        // length of the largest 32-bit number. In "hex(7):" close is 5.
        if (close == std::string_view::npos || close == 4 || close > 14)
            return false;
        DWORD type = 0;
        for (const char c : rest.substr(4, close - 4))
        {
            if (c < '0' || c > '9')
                return false;
            type = type * 10 + DWORD(c - '0');
        }
        value.type = type;
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

/// Parses a hive file; on failure error names the line.
std::unique_ptr<Key> Parse(const std::string& content, std::string& error)
{
    // Reads line by line from the root down. The first unreadable line fails the whole file, so a
    // damaged hive is not taken for a smaller one.
    auto root = std::make_unique<Key>();
    Key* current = root.get();
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < content.size())
    {
        std::size_t end = content.find('\n', start);
        // Serialize ends each line with a line break, so a last line without one is treated as a
        // file cut short.
        if (end == std::string::npos)
        {
            error = "line " + std::to_string(lineNumber + 1) + " has no end";
            return nullptr;
        }
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1)
        {
            // The header is required before anything else is read; comments and blank lines count
            // only from the second line on.
            if (line != kHeader)
            {
                error = "the first line is not \"" + std::string(kHeader) + "\"";
                return nullptr;
            }
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        bool good = true;
        if (line[0] == '[')
        {
            // Needs at least one character between the brackets. Only the outer pair is cut off,
            // so a name may itself contain a bracket.
            good = line.size() > 2 && line.back() == ']';
            // Paths are written in full, so each one starts from the root again.
            current = root.get();
            std::string_view path = good ? line.substr(1, line.size() - 2) : std::string_view();
            while (good)
            {
                const std::size_t separator = path.find('\\');
                const std::string_view name = path.substr(0, separator);
                // An empty name, as from a leading, trailing or doubled backslash, is an error
                // here, although Resolve skips such names in a caller's path.
                if (name.empty())
                {
                    good = false;
                    break;
                }
                bool added = false;
                // Missing parents are added on the way, and a path that appears twice continues
                // the same key.
                current = FindOrAddChild(*current, name, added);
                if (separator == std::string_view::npos)
                    break;
                path = path.substr(separator + 1);
            }
        }
        else
        {
            Value value;
            // A second value of the same name, compared without case, makes the file unreadable
            // instead of one silently replacing the other.
            good = ParseValue(line, value) && !FindValue(*current, value.name);
            if (good)
                current->values.push_back(std::move(value));
        }
        if (!good)
        {
            error = "line " + std::to_string(lineNumber) + " cannot be read";
            return nullptr;
        }
    }
    // An existing file of no length counts as damaged, while a file that does not exist is an
    // empty hive (LoadHive).
    if (lineNumber == 0)
    {
        error = "the file is empty";
        return nullptr;
    }
    return root;
}

// ---- Hive files and the process's cache ----

struct FileIdentity
{
    // Stays false for a missing file, with the other fields at zero, so that two missing states
    // compare equal.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;

    // A difference in any field makes LoadHive read the file again. WriteHive renames a new file
    // into place, so other processes see a changed inode.
    bool operator==(const FileIdentity&) const = default;
};

// The last parse of one file, with the state of the file it came from. A damaged file is
// remembered too, so it is not parsed again until it changes.
struct CachedHive
{
    FileIdentity identity;
    std::unique_ptr<Key> root; // null: the file is damaged
};

std::mutex s_mutex;                          // guards the cache and serialises every call
std::map<std::string, CachedHive> s_hives;   // by file path
std::set<std::string> s_reported;            // damaged files already reported, with identity

// Maps system call failures to registry statuses. Whatever is neither a refusal nor a lack of
// memory, such as a full disk, becomes ERROR_WRITE_FAULT.
LSTATUS StatusFromErrno(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return ERROR_ACCESS_DENIED;
    if (error == ENOMEM)
        return ERROR_NOT_ENOUGH_MEMORY;
    return ERROR_WRITE_FAULT;
}

LSTATUS Identify(const std::string& file, FileIdentity& identity)
{
    struct stat info{};
    identity = {};
    // A missing file is no failure: it returns success with identity.exists false.
    if (stat(file.c_str(), &info) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : StatusFromErrno(errno);
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // Seconds and nanoseconds in one number, so 2 s and 5 ns give 2000000005, and two writes
    // within one second can still differ.
    identity.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return ERROR_SUCCESS;
}

// Appends to content. The result is true only when the last read returned 0, the end of the file;
// content may hold a part otherwise.
bool ReadWholeFile(const std::string& file, std::string& content)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, std::size_t(got));
    close(fd);
    return got == 0;
}

// Everything before the last slash. HiveFile puts a slash before the file name, so there is one to
// find.
std::string FolderOf(const std::string& file)
{
    return file.substr(0, file.rfind('/'));
}

/// A folder under a name that anyone may take first is used only when it is a real folder of
/// this user's that no one else can write to; otherwise ERROR_ACCESS_DENIED, reported once on
/// stderr. missing: there is no such folder (then there is nothing in it to read).
LSTATUS CheckGuardedFolder(const std::string& folder, bool& missing)
{
    missing = false;
    struct stat info{};
    // lstat looks at the name itself, so a symbolic link is refused by the S_ISDIR test instead of
    // being followed to its target.
    if (lstat(folder.c_str(), &info) != 0)
    {
        missing = errno == ENOENT;
        return missing ? ERROR_SUCCESS : StatusFromErrno(errno);
    }
    if (S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return ERROR_SUCCESS;
    // Inode, owner and mode are part of the entry, so a folder that is still refused after one of
    // them changes is reported again.
    const std::string report = folder + '\n' + std::to_string(info.st_ino) + '\n'
                               + std::to_string(info.st_uid) + '\n' + std::to_string(info.st_mode);
    if (s_reported.insert(report).second)
        std::fprintf(stderr,
                     "mcom: the registry folder %s is refused: it is not a folder of this user's "
                     "that only this user can write to; nothing in it is read or loaded\n",
                     folder.c_str());
    return ERROR_ACCESS_DENIED;
}

/// The hive as its file holds it now; null with the status when it cannot be had. guarded: the
/// file's folder is checked first (CheckGuardedFolder).
Key* LoadHive(const std::string& file, bool guarded, LSTATUS& status)
{
    // The caller holds s_mutex. The returned tree belongs to the cache and is good until this file
    // is loaded again or its entry is erased.
    FileIdentity identity;
    bool missing = false;
    if (guarded && (status = CheckGuardedFolder(FolderOf(file), missing)) != ERROR_SUCCESS)
        return nullptr;
    // A folder found missing is not looked into again: it may have been made since by another.
    if (!missing && (status = Identify(file, identity)) != ERROR_SUCCESS)
        return nullptr;
    // Adds an entry when there is none yet, with no root and the identity of a missing file.
    CachedHive& cached = s_hives[file];
    // The second test serves the first load of a missing file: its identity equals that of the new
    // entry, but there is no root yet.
    if (!(cached.identity == identity) || (!cached.root && !identity.exists))
    {
        cached.identity = identity;
        cached.root.reset();
        std::string content;
        std::string error;
        // No file means an empty hive, so keys can be opened below the root before anything has
        // been written.
        if (!identity.exists)
            cached.root = std::make_unique<Key>();
        else if (!ReadWholeFile(file, content))
        {
            // A failed read leaves no entry behind, so the next call tries again. The reference
            // cached is dead from here on.
            s_hives.erase(file);
            status = StatusFromErrno(errno);
            return nullptr;
        }
        else if (!(cached.root = Parse(content, error)))
        {
            // Inode and time are part of the entry, so a file replaced by another damaged one is
            // reported anew.
            const std::string report = file + '\n' + std::to_string(identity.inode) + '\n'
                                       + std::to_string(identity.modifiedNs);
            if (s_reported.insert(report).second)
                std::fprintf(stderr,
                             "mcom: the registry file %s is damaged (%s); it is left as it "
                             "is and no change is written to it\n",
                             file.c_str(), error.c_str());
        }
    }
    // Reached for a file just found damaged and for one remembered as such. ChangeHive gets no
    // root then and so leaves the file alone.
    if (!cached.root)
    {
        status = ERROR_BADDB;
        return nullptr;
    }
    return cached.root.get();
}

// Makes each missing level in turn: for /a/b it tries /a, then /a/b. Searching from position 1
// skips the leading slash, and a level that already exists is accepted.
LSTATUS MakeFolder(const std::string& folder)
{
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos)
    {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return StatusFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// Writes the whole hive to a new file and renames it over the old one. Readers take no file lock,
// so they depend on finding either the old content or the new, never a mixture.
LSTATUS WriteHive(const std::string& file, const Key& root)
{
    const std::string content = Serialize(root);
    // In the same folder as the target, because rename cannot move a file to another file system.
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return StatusFromErrno(errno);
    std::size_t written = 0;
    // One write may take only part of the content, so the rest is offered again; an interrupted
    // write is repeated.
    while (written < content.size())
    {
        const ssize_t put = write(fd, content.data() + written, content.size() - written);
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        written += std::size_t(put);
    }
    // Kept now, because close and unlink below may set errno themselves.
    const int error = errno;
    // The content is flushed before the rename, so that the hive's name is not given to data that
    // has yet to reach the disk.
    if (written != content.size() || fsync(fd) != 0 || fchmod(fd, 0600) != 0)
    {
        close(fd);
        unlink(temporary.c_str());
        return StatusFromErrno(written != content.size() ? error : errno);
    }
    close(fd);
    if (rename(temporary.c_str(), file.c_str()) != 0)
    {
        const int renameError = errno;
        unlink(temporary.c_str());
        return StatusFromErrno(renameError);
    }
    return ERROR_SUCCESS;
}

/// Runs change on the hive under the file lock; change returns a status and whether it changed
/// anything. The hive is written only when it did.
template <typename Change>
LSTATUS ChangeHive(const std::string& file, bool guarded, Change change)
{
    // The caller holds s_mutex. The folder comes first, since the lock file is created in it.
    if (const LSTATUS status = MakeFolder(FolderOf(file)); status != ERROR_SUCCESS)
        return status;
    bool missing = false;
    // Checked after MakeFolder, which accepts a folder that was already there, whoever owns it.
    // One that has vanished again in the meantime counts as refused.
    if (guarded)
        if (const LSTATUS status = CheckGuardedFolder(FolderOf(file), missing);
            status != ERROR_SUCCESS || missing)
            return missing ? ERROR_ACCESS_DENIED : status;
    // A file of its own carries the lock, because WriteHive replaces the hive's file and a lock on
    // that would stay with the old inode.
    const std::string lockName = file + ".lock";
    const int lockFd = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return StatusFromErrno(errno);
    while (flock(lockFd, LOCK_EX) != 0)
        if (errno != EINTR)
        {
            const LSTATUS status = StatusFromErrno(errno);
            close(lockFd);
            return status;
        }
    LSTATUS status;
    // Loaded under the lock, so the change is applied to what other processes last wrote and does
    // not undo their work.
    Key* root = LoadHive(file, guarded, status);
    bool changed = false;
    if (root)
        status = change(*root, changed);
    if (root && changed)
    {
        // A failed write takes the place of the status that change returned, so the caller is not
        // told of a success that was not stored.
        const LSTATUS written = WriteHive(file, *root);
        if (written != ERROR_SUCCESS)
            status = written;
        // Read again at the next call: the cache holds the change, the file may not.
        s_hives.erase(file);
    }
    flock(lockFd, LOCK_UN);
    close(lockFd);
    return status;
}

/// The hive's file as the environment names it now. guarded: no folder was named, and the one
/// taken instead lies where others can make folders too.
std::string HiveFile(HKEY hive, bool& guarded)
{
    // The first usable variable wins: with only HOME set to /home/u, the classes hive is
    // /home/u/.config/mcom/classes.reg. An empty variable counts as unset, and the two XDG ones
    // must hold absolute paths.
    std::string folder;
    guarded = false;
    if (const char* dir = std::getenv("MCOM_REGISTRY_DIR"); dir && *dir)
        folder = dir;
    else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folder = std::string(config) + "/mcom";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config/mcom";
    else
    {
        guarded = true;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
            folder = std::string(runtime) + "/mcom";
        else
            folder = "/tmp/mcom-" + std::to_string(getuid());
    }
    return folder + (hive == HKEY_CLASSES_ROOT ? "/classes.reg" : "/user.reg");
}

// These two handles stand for hives and are not allocated, so they must not be dereferenced or
// deleted.
bool IsPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER;
}

/// The file and path of subKey below key; false for a bad name.
bool Resolve(HKEY key, const char* subKey, std::string& file, bool& guarded,
             std::vector<std::string>& path)
{
    // A predefined key follows the environment at each call, while an opened handle keeps the file
    // it was opened with.
    if (IsPredefined(key))
    {
        file = HiveFile(key, guarded);
        path.clear();
    }
    else
    {
        file = key->file;
        guarded = key->guarded;
        path = key->path;
    }
    const std::string_view text = subKey ? subKey : "";
    std::size_t start = 0;
    // Splits at backslashes. The test includes text.size(), so an empty text passes through once
    // with an empty name, which adds nothing.
    while (start <= text.size())
    {
        std::size_t end = text.find('\\', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view name = text.substr(start, end - start);
        // Key names go unescaped into the [path] lines of the file, where a line break would split
        // the line.
        for (const char c : name)
            if (std::uint8_t(c) < 0x20 || c == 0x7F)
                return false;
        if (!name.empty())
            path.emplace_back(name);
        start = end + 1;
    }
    return true;
}

// A predefined key has all rights, as there was no opening call to limit them.
REGSAM AccessOf(HKEY key)
{
    return IsPredefined(key) ? KEY_ALL_ACCESS : key->access;
}

// Leaves *result as it was when memory runs out, which is null after PrepareOpen. The caller owns
// the new handle and ends it with RegCloseKey.
LSTATUS NewHandle(std::string file, bool guarded, std::vector<std::string> path, REGSAM access,
                  HKEY* result)
{
    try
    {
        *result = new HKEY__{std::move(file), guarded, std::move(path), access};
        return ERROR_SUCCESS;
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Tells only null apart; passing a handle that is still open is up to the caller.
bool Valid(HKEY key)
{
    return key != nullptr;
}

} // namespace

// Works out the name alone and does not create, check or open the file. Any handle other than
// HKEY_CLASSES_ROOT gives the user hive.
std::string RegHiveFileName(HKEY hive)
{
    bool guarded = false;
    return HiveFile(hive, guarded);
}

namespace {

/// The start of a call that opens subKey of key; s_mutex is held by the caller.
LSTATUS PrepareOpen(HKEY key, const char* subKey, HKEY* result, std::string& file,
                    bool& guarded, std::vector<std::string>& path, Key*& root)
{
    // Once these arguments pass, *result is null until NewHandle succeeds, so a failed open leaves
    // no stale handle with the caller.
    if (!Valid(key) || !result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!Resolve(key, subKey, file, guarded, path))
        return ERROR_INVALID_PARAMETER;
    LSTATUS status;
    // root is null exactly when the status is an error, so callers test the status alone.
    root = LoadHive(file, guarded, status);
    return status;
}

/// Runs change on key's own key in its hive, when key was opened with the access needed.
template <typename Change>
LSTATUS ChangeOwnKey(HKEY key, REGSAM needed, Change change)
{
    // The shared frame of the calls that change values. change gets the key freshly found under
    // the file lock and must not take s_mutex, which is already held.
    if (!Valid(key))
        return ERROR_INVALID_PARAMETER;
    if ((AccessOf(key) & needed) == 0)
        return ERROR_ACCESS_DENIED;
    std::string file;
    bool guarded = false;
    std::vector<std::string> path;
    // Cannot fail without a sub key, as there are no new names to check.
    Resolve(key, nullptr, file, guarded, path);
    std::scoped_lock lock(s_mutex);
    return ChangeHive(file, guarded, [&](Key& root, bool& changed) -> LSTATUS {
        Key* found = FindKey(root, path);
        return found ? change(*found, changed) : ERROR_BADKEY; // deleted since it was opened
    });
}

} // namespace

// Opens the key if it exists and creates it, with any missing levels above it, if not. The
// disposition tells which, and is written only when the caller passed a place for it.
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, REGSAM access, HKEY* result,
                       DWORD* disposition)
{
    std::scoped_lock lock(s_mutex);
    std::string file;
    bool guarded = false;
    std::vector<std::string> path;
    Key* root = nullptr;
    LSTATUS status = PrepareOpen(key, subKey, result, file, guarded, path, root);
    if (status != ERROR_SUCCESS)
        return status;
    // The path begins with the handle's own path. That part must still exist, or a deleted key
    // would come back to life through an old handle.
    const std::vector<std::string> parentPath(path.begin(),
                                              path.begin() + std::ptrdiff_t(IsPredefined(key)
                                                                                ? 0
                                                                                : key->path.size()));
    if (!FindKey(*root, parentPath))
        return ERROR_BADKEY;
    // An existing key is opened without a right to create and without touching the file.
    if (FindKey(*root, path))
    {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return NewHandle(file, guarded, path, access, result);
    }
    if ((AccessOf(key) & KEY_CREATE_SUB_KEY) == 0)
        return ERROR_ACCESS_DENIED;
    // The tree is loaded anew inside, so root must not be used after this call. If another process
    // has made the key by then, changed stays false and nothing is written.
    status = ChangeHive(file, guarded, [&](Key& hiveRoot, bool& changed) -> LSTATUS {
        Key* current = &hiveRoot;
        for (const std::string& name : path)
            current = FindOrAddChild(*current, name, changed);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = REG_CREATED_NEW_KEY;
    return NewHandle(file, guarded, path, access, result);
}

// Creates nothing; a missing level gives ERROR_FILE_NOT_FOUND. A null or empty subKey yields a
// second handle to the same key, which needs its own RegCloseKey.
LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, REGSAM access, HKEY* result)
{
    std::scoped_lock lock(s_mutex);
    std::string file;
    bool guarded = false;
    std::vector<std::string> path;
    Key* root = nullptr;
    if (const LSTATUS status = PrepareOpen(key, subKey, result, file, guarded, path, root);
        status != ERROR_SUCCESS)
        return status;
    if (!FindKey(*root, path))
        return ERROR_FILE_NOT_FOUND;
    return NewHandle(file, guarded, path, access, result);
}

LSTATUS RegCloseKey(HKEY key)
{
    if (!Valid(key))
        return ERROR_INVALID_PARAMETER;
    // Closing a predefined key succeeds and does nothing, so callers need not tell the two kinds
    // apart.
    if (!IsPredefined(key))
        delete key;
    return ERROR_SUCCESS;
}

// Serves the usual two steps: a call with null data reports the type and size, and a second one
// fetches the bytes. Those are copied as stored, with no closing zero added to a text.
LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    // Without size there would be no limit for the copy into data.
    if (!Valid(key) || (data && !size))
        return ERROR_INVALID_PARAMETER;
    if ((AccessOf(key) & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    std::string file;
    bool guarded = false;
    std::vector<std::string> path;
    Resolve(key, nullptr, file, guarded, path);
    std::scoped_lock lock(s_mutex);
    LSTATUS status;
    Key* root = LoadHive(file, guarded, status);
    if (!root)
        return status;
    Key* found = FindKey(*root, path);
    if (!found)
        return ERROR_BADKEY; // deleted since it was opened
    // A null name means the default value, the same as an empty one.
    const Value* value = FindValue(*found, name ? name : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    const DWORD needed = DWORD(value->data.size());
    if (data)
    {
        // With 12 bytes stored and *size 4, nothing is copied, *size becomes 12 and the type is
        // already set, so the caller can retry with a larger buffer.
        if (*size < needed)
        {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::copy(value->data.begin(), value->data.end(), data);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    const std::string valueName = name ? name : "";
    return ChangeOwnKey(key, KEY_SET_VALUE, [&](Key& found, bool& changed) -> LSTATUS {
        // An existing value keeps its place and the spelling of its name; only its type and bytes
        // are replaced.
        Value* value = FindValue(found, valueName);
        if (!value)
        {
            found.values.push_back(Value{valueName, type, {}});
            // Taken after push_back, which may move the whole vector.
            value = &found.values.back();
        }
        value->type = type;
        value->data.assign(data, data + size);
        // Set even when type and bytes are the same as before, so each successful call rewrites
        // the file.
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValue(HKEY key, const char* name)
{
    const std::string valueName = name ? name : "";
    return ChangeOwnKey(key, KEY_SET_VALUE, [&](Key& found, bool& changed) -> LSTATUS {
        for (auto it = found.values.begin(); it != found.values.end(); ++it)
            if (SameName(it->name, valueName))
            {
                // Erasing ends the use of the iterator, hence the return at once. Names are unique
                // within a key, so there is no second match to look for.
                found.values.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        return ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Serves both delete calls. With wholeTree the children go too; without it a key that has children
// is refused.
LSTATUS DeleteKey(HKEY key, const char* subKey, bool wholeTree)
{
    if (!Valid(key))
        return ERROR_INVALID_PARAMETER;
    std::string file;
    bool guarded = false;
    std::vector<std::string> path;
    if (!Resolve(key, subKey, file, guarded, path))
        return ERROR_FILE_NOT_FOUND;
    // A tree deletion that names no sub key empties the key itself but keeps it, so the handle
    // remains usable.
    const bool ownContent = wholeTree && (!subKey || !*subKey);
    // Also catches a sub key of backslashes only, which resolves to the root without being empty.
    if (path.empty() && !ownContent)
        return ERROR_ACCESS_DENIED; // a hive's root stays
    std::scoped_lock lock(s_mutex);
    return ChangeHive(file, guarded, [&](Key& root, bool& changed) -> LSTATUS {
        Key* found = FindKey(root, path);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        if (ownContent)
        {
            // Judged before clearing, so emptying a key that is already empty does not rewrite the
            // file.
            changed = !found->values.empty() || !found->children.empty();
            found->values.clear();
            found->children.clear();
            return ERROR_SUCCESS;
        }
        if (!wholeTree && !found->children.empty())
            return ERROR_ACCESS_DENIED;
        // The path has at least one name here, as an empty one was either refused or handled as
        // ownContent. The parent exists, because found was reached through it.
        Key* parent = FindKey(root, std::vector<std::string>(path.begin(), path.end() - 1));
        for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
            if (it->get() == found)
            {
                // Frees found and everything below it, so found must not be used afterwards.
                parent->children.erase(it);
                break;
            }
        changed = true;
        return ERROR_SUCCESS;
    });
}

} // namespace

LSTATUS RegDeleteKey(HKEY key, const char* subKey)
{
    // A null subKey deletes the handle's own key, provided that it is not a hive's root and has no
    // children.
    return DeleteKey(key, subKey, false);
}

LSTATUS RegDeleteTree(HKEY key, const char* subKey)
{
    // A named sub key goes with all its contents; with a null or empty name the key stays and only
    // its contents go.
    return DeleteKey(key, subKey, true);
}
