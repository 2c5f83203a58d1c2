/*
 * Wraps what the program asks of the operating system: memory, clock, user, folders, paths,
 * version details and memory load. Alerts, beep, work area and theme are passed to the installed
 * NDesktop, and registered program paths are read through RegistryKey. Most lookups answer false
 * or an empty result on failure instead of throwing. The out-of-memory handler and the version
 * block are shared by the whole program, the first as an atomic, the second behind its own mutex.
 */
#include "platform/SystemServices.h"

#include "base/NExceptionManager.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NString.h"
#include "base/SystemHelpers.h"
#include "platform/NDesktop.h"
#include "platform/RegistryKey.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kMaxUserName = 256;
constexpr int kMaxProgramPath = 1023;
constexpr int kMaxLongPath = 60000;
constexpr int kMaxRegisteredPath = 260;
constexpr char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

constinit std::atomic<void (*)()> s_outOfMemory{nullptr};

// operator new calls this again and again for as long as it returns, so it ends by throwing: the
// failed allocation then surfaces as std::bad_alloc after the handler has run.
void OnOutOfMemory()
{
    if (void (*handler)() = s_outOfMemory.load(std::memory_order_acquire))
        handler();
    throw std::bad_alloc();
}

std::int64_t Now()
{
    return std::int64_t(std::time(nullptr));
}

/// Where " .exe" starts in text, ignoring case; -1 when absent.
int FindExe(const NBaseString& text)
{
    TRange<int> found;
    return text.Find(NStr(".exe"), found, false) ? found.first : -1;
}

struct ProgramVersion
{
    std::mutex mutex;
    bool known = false;
    std::array<unsigned, 4> numbers{};
    NString company;
};

// A local static is built on first use, so the block is ready even for callers that run during
// static initialisation.
ProgramVersion& GetVersionBlock()
{
    static ProgramVersion block;
    return block;
}

/// Up to four numbers of 0 to 65535 separated by '.'; false for any other text.
bool ParseVersion(const NBaseString& text, std::array<unsigned, 4>& out)
{
    out = {};
    int index = 0;
    int digits = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (c == '.')
        {
            // Refuses an empty number, as in "1..2", and a fourth dot. "1.2" passes and leaves the
            // last two numbers 0; "1." fails at the final return.
            if (digits == 0 || ++index == 4)
                return false;
            digits = 0;
            continue;
        }
        if (!CharIsDigit(c))
            return false;
        out[std::size_t(index)] = out[std::size_t(index)] * 10 + unsigned(c - '0');
        // At most five digits are ever taken in, so the value cannot overflow before it is
        // compared. Leading zeros count as digits: "000001" is refused.
        if (++digits > 5 || out[std::size_t(index)] > 65535)
            return false;
    }
    return digits > 0;
}

/// The value in kB of a "Name:   123 kB" line of /proc/meminfo; -1 when absent.
std::int64_t MemInfoValue(const std::string& text, const char* name)
{
    // The newline in front ties the name to the start of a line; the text gets one as well, so
    // that its first line can match. Offsets are then one too high, hence the - 1: for "MemTotal:
    // 2048 kB" the label has 10 characters and is found at 0, so reading starts at 9, right after
    // the colon.
    const std::string label = std::string("\n") + name + ":";
    const std::size_t at = ("\n" + text).find(label);
    if (at == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + at + label.size() - 1, nullptr, 10);
}
} // namespace

// Null means either a size of 0 or less, or a failed allocation. The block comes from malloc, so
// the out-of-memory handler is not called, and it must be given back through FreeMemory.
void* AllocateMemory(std::int64_t size)
{
    if (size <= 0)
        return nullptr;
    return std::malloc(std::size_t(size));
}

void FreeMemory(void* block)
{
    std::free(block);
}

void SetOutOfMemoryHandler(void (*handler)())
{
    // Stored before the hook is set, so that OnOutOfMemory finds it from its first call. A null
    // handler leaves just the exception.
    s_outOfMemory.store(handler, std::memory_order_release);
    std::set_new_handler(&OnOutOfMemory);
}

void ShowCriticalAlert(const NBaseString& text)
{
    NDesktop::Get().ShowCriticalAlert(text);
}

void Beep()
{
    NDesktop::Get().Beep();
}

void GetTodayText(NString& out)
{
    FormatTime(Now(), out, "%A, %d %B %Y");
}

void GetTimeText(NString& out, bool seconds)
{
    FormatTime(Now(), out, seconds ? "%H:%M:%S" : "%H:%M");
}

void FormatTime(std::int64_t seconds, NString& out, const char* format)
{
    out.Clear();
    const std::time_t time = std::time_t(seconds);
    std::tm local{};
    if (format == nullptr || localtime_r(&time, &local) == nullptr)
        return;
    char buffer[128];
    // strftime answers 0 when the text does not fit the buffer, which makes out empty rather than
    // cut off.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    out.SetText(buffer, int(length));
}

QRect GetWorkArea()
{
    return NDesktop::Get().GetWorkArea();
}

QPoint GetWorkAreaSize()
{
    return GetWorkArea().GetSize();
}

// Answers 1 to 3 by position in kSchemes, and 0 for no theme or an unknown name.
int GetThemeColorScheme()
{
    NString name;
    if (!NDesktop::Get().GetThemeColorName(name))
        return 0;
    static constexpr const char* kSchemes[] = {"NormalColor", "HomeStead", "Metallic"};
    for (int i = 0; i < 3; ++i)
    {
        const NStr scheme(kSchemes[i]);
        // The lengths must agree too, so that a longer name merely beginning with a scheme's name
        // is not taken for it.
        if (name.GetLength() == scheme.GetLength() && name.Matches(scheme, false))
            return i + 1;
    }
    return 0;
}

bool GetUserName(NString& out)
{
    out.Clear();
    // May be -1 when the system states no size; a fixed buffer size is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    const std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
    passwd entry;
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and only found tells that apart. The
    // name lies inside buffer, so it has to be copied before this function returns.
    if (getpwuid_r(getuid(), &entry, buffer.get(), std::size_t(size), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr)
        return false;
    const std::size_t length = std::strlen(found->pw_name);
    if (length == 0 || length > std::size_t(kMaxUserName))
        return false;
    out.SetText(found->pw_name, int(length));
    return true;
}

bool GetProgramPath(NFilePath& out)
{
    char buffer[kMaxProgramPath + 1];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink neither ends the text with a zero nor reports a cut. The buffer holds one byte more
    // than the limit, so a path that fills it is known to be too long and is refused.
    if (length <= 0 || length > kMaxProgramPath)
        return false;
    out = NFilePath(NFilePath::Empty(), NStr(buffer, int(length)));
    return true;
}

bool GetProgramFolder(NFilePath& out)
{
    NFilePath program;
    if (!GetProgramPath(program))
        return false;
    program.GetFolder(out);
    return !out.IsEmpty();
}

// An empty TMPDIR counts as unset. GetLongPath drops trailing separators and fails when the folder
// does not exist.
bool GetTempFolder(NFilePath& out)
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == 0)
        folder = "/tmp";
    return GetLongPath(NFilePath(NFilePath::Empty(), NStr(folder)), out);
}

// Finding the folder also creates it, subfolder included, so a successful call leaves something on
// disk. out is emptied first and set only once the folder is there.
bool GetSpecialFolder(const NBaseString& subfolder, SpecialFolder folder, NFilePath& out)
{
    out = NFilePath();
    NFilePath home;
    const bool hasHome = GetHomeFolder(home);
    NFilePath special;
    switch (folder)
    {
    case SpecialFolder::AppData:
    {
        // Relative values are to be ignored, as the XDG rules say.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config != nullptr && config[0] == '/')
            special = NFilePath(NFilePath::Empty(), NStr(config));
        else if (hasHome)
            special = NFilePath(home, NStr(".config"));
        break;
    }
    case SpecialFolder::Data:
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data != nullptr && data[0] == '/')
            special = NFilePath(NFilePath::Empty(), NStr(data));
        else if (hasHome)
            special = NFilePath(home, NStr(".local/share"));
        break;
    }
    case SpecialFolder::Documents:
        if (hasHome)
        {
            const NFilePath documents(home, NStr("Documents"));
            // Falls back to the home folder itself when it has no Documents folder.
            special = documents.IsFolder() ? documents : home;
        }
        break;
    }
    // Reached without a home folder when no absolute XDG path took its place either.
    if (special.IsEmpty())
        return false;
    NFolder created(special, subfolder);
    const NExceptionManager quiet(false);
    if (!created.Create())
        return false;
    out = created;
    return true;
}

bool GetAppDataFolder(const NBaseString& subfolder, NFilePath& out)
{
    return GetSpecialFolder(subfolder, SpecialFolder::AppData, out);
}

std::FILE* OpenCFile(const NFilePath& path, const char* mode)
{
    if (path.IsEmpty() || mode == nullptr)
        return nullptr;
    // 'e': close-on-exec, so that started programs never inherit the file.
    const std::string closing = std::string(mode) + (std::strchr(mode, 'e') ? "" : "e");
    return std::fopen(path.GetText(), closing.c_str());
}

bool GetLongPath(const NFilePath& path, NFilePath& out)
{
    int length = path.GetLength();
    // Stops at one character, so that "/" survives; "/usr/lib//" is shortened from 10 characters
    // to 8. With a trailing separator lstat would follow a symbolic link instead of looking at the
    // link.
    while (length > 1 && path.GetText()[length - 1] == NFilePath::kSeparator)
        --length;
    if (length == 0 || length > kMaxLongPath)
        return false;
    const NString text(path.GetString(), TRange<int>(0, length - 1));
    struct stat status;
    // Looks at the last component itself, so a link whose target is gone still counts as existing.
    if (lstat(text.GetText(), &status) != 0)
        return false;
    out = NFilePath(NFilePath::Empty(), text);
    return true;
}

void SetProgramVersionInfo(const NBaseString& version, const NBaseString& company)
{
    ProgramVersion& block = GetVersionBlock();
    const std::scoped_lock lock(block.mutex);
    // A version that does not parse makes GetProgramVersion answer an empty text; the numbers it
    // left behind are then not read. The company is stored either way.
    block.known = ParseVersion(version, block.numbers);
    block.company = company;
}

void GetProgramVersion(NString& out)
{
    ProgramVersion& block = GetVersionBlock();
    const std::scoped_lock lock(block.mutex);
    if (!block.known)
    {
        out.Clear();
        return;
    }
    const std::string text =
        std::to_string(block.numbers[0]) + '.' + std::to_string(block.numbers[1]) + '.' +
        std::to_string(block.numbers[2]) + '.' + std::to_string(block.numbers[3]);
    out = text.c_str();
}

void GetProgramCompany(NString& out)
{
    ProgramVersion& block = GetVersionBlock();
    const std::scoped_lock lock(block.mutex);
    out = block.company;
}

void GetMemoryStatus(int& totalMiB, int& availableMiB, int& loadPercent)
{
    totalMiB = 0;
    availableMiB = 0;
    loadPercent = 0;
    std::ifstream file("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::int64_t total = MemInfoValue(text, "MemTotal");
    const std::int64_t available = MemInfoValue(text, "MemAvailable");
    // A missing file or line gives -1 and leaves all three results 0; this also rules out a
    // division by 0.
    if (total <= 0 || available < 0 || available > total)
        return;
    totalMiB = int(total / 1024);
    availableMiB = int(available / 1024);
    // Computed in 64 bits from the kB values: 8388608 in total with 2097152 available gives 8192
    // MiB, 2048 MiB and a load of 75.
    loadPercent = int((total - available) * 100 / total);
}

bool ReadRegistryCommand(int root, const NBaseString& keyPath, NFilePath& out)
{
    out = NFilePath();
    RegistryKey key;
    NString text;
    if (!key.Open(root, keyPath, RegistryKey::Access::Read) || !key.GetText(NStr(""), text))
        return false;
    int quote = 0;
    if (text.FindChar('"', quote))
    {
        // A program is started from its bare path: the quotes and what follows them go.
        text.KeepFrom(quote + 1);
        if (text.FindChar('"', quote))
            text.KeepTo(quote - 1);
    }
    // Tested after the quotes are gone, so an ".exe" among quoted-off arguments does not count.
    if (FindExe(text) < 0)
        return false;
    const NFilePath written(NFilePath::Empty(), text);
    NFilePath longPath;
    // When the file does not exist or its path is too long, the path is given as written; true
    // therefore does not mean that the program is there.
    if (GetLongPath(written, longPath) && longPath.GetLength() <= kMaxRegisteredPath)
        out = longPath;
    else
        out = written;
    return true;
}

bool GetApplicationPath(const NBaseString& application, NFilePath& out)
{
    // Cuts the name at ".exe" and adds it again below, so "Tool" and "Tool.EXE" both look up
    // "Tool.exe".
    const int exe = FindExe(application);
    const NStr name(application, exe < 0 ? application.GetLength() : exe);
    return ReadRegistryCommand(RegistryKey::kLocalMachine,
                               NString(NStr(kAppPathsKey), name, NStr(".exe")), out);
}
