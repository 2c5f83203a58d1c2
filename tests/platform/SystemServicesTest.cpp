/*
 * Exercises the free functions of SystemServices: memory, time texts, theme and work area, folders
 * and paths, C files, program information and registered applications. Desktop, environment and
 * settings are replaced by a DesktopRecorder, environment overrides and an installed store, so the
 * expected results do not depend on the machine's own. The memory handler, the version information
 * and the installed store outlive a test, so the tests that set them empty them or put them back
 * at the end. Outputs often start as "stale" or "before", which shows whether a failing call
 * empties its output or leaves it alone.
 */
#include "platform/SystemServices.h"

#include "base/NFilePath.h"
#include "base/NString.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"

#include "DesktopRecorder.h"
#include "PlatformFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string S(const NFilePath& path)
{
    return path.GetText();
}

std::string S(const NString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

int s_handlerCalls = 0;
void CountingHandler()
{
    ++s_handlerCalls;
}

// A type of its own, not derived from std::bad_alloc, so that a test can tell the handler's
// exception from the allocator's.
struct MemoryHandlerFailure
{
};
void ThrowingHandler()
{
    throw MemoryHandlerFailure();
}

/// More than any address space can give.
void* AllocateTooMuch()
{
    // volatile keeps the compiler from relying on the constant, so the request is really made at
    // run time.
    volatile std::size_t size = std::size_t(1) << 62;
    return ::operator new(size);
}
} // namespace

TEST(SystemServices, MemoryBlocks)
{
    EXPECT_EQ(AllocateMemory(0), nullptr);
    EXPECT_EQ(AllocateMemory(-5), nullptr);
    FreeMemory(nullptr);
    void* block = AllocateMemory(16);
    ASSERT_NE(block, nullptr);
    FreeMemory(block);
}

TEST(SystemServices, OutOfMemoryCallsTheHandlerThenFails)
{
    s_handlerCalls = 0;
    SetOutOfMemoryHandler(&CountingHandler);
    EXPECT_THROW(AllocateTooMuch(), std::bad_alloc);
    // operator new calls its new-handler again and again until memory is found or the handler
    // throws. CountingHandler simply returns, so one call followed by std::bad_alloc shows that
    // the loop is ended after the first round.
    EXPECT_EQ(s_handlerCalls, 1);

    SetOutOfMemoryHandler(&ThrowingHandler);
    EXPECT_THROW(AllocateTooMuch(), MemoryHandlerFailure);

    SetOutOfMemoryHandler(nullptr);
    EXPECT_THROW(AllocateTooMuch(), std::bad_alloc);
    // The new-handler is shared by the whole process and would otherwise stay for later tests.
    std::set_new_handler(nullptr);
}

TEST(SystemServices, FormatsLocalTime)
{
    std::tm local{};
    local.tm_year = 2012 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    // Lets mktime find out whether daylight saving applies. FormatTime turns the seconds back into
    // local time, so the expected text does not depend on the time zone.
    local.tm_isdst = -1;
    const std::int64_t seconds = std::mktime(&local);
    NString out;
    FormatTime(seconds, out, "%H:%M:%S");
    EXPECT_EQ(S(out), "09:05:03");
    FormatTime(seconds, out, "%H:%M");
    EXPECT_EQ(S(out), "09:05");
    FormatTime(seconds, out, "%A, %d %B %Y");
    EXPECT_EQ(S(out), "Monday, 05 March 2012");

    // Failures give the empty text.
    out = "x";
    FormatTime(seconds, out, nullptr);
    EXPECT_TRUE(out.IsEmpty());
    out = "x";
    // The result would be 64 + 4 + 64 = 132 characters; it is refused whole, not cut short.
    FormatTime(seconds, out, std::string(64, 'Y').append("%Y").append(64, 'Y').c_str());
    EXPECT_TRUE(out.IsEmpty());
    out = "x";
    // The year of this time does not fit the int in std::tm, so it cannot be converted to local
    // time.
    FormatTime(INT64_MAX, out, "%Y");
    EXPECT_TRUE(out.IsEmpty());

    // The clock moves, so only the lengths are checked: 8 with the seconds, 5 without.
    GetTimeText(out, true);
    EXPECT_EQ(out.GetLength(), 8);
    GetTimeText(out, false);
    EXPECT_EQ(out.GetLength(), 5);
}

TEST(SystemServices, ThemeColorSchemeByName)
{
    DesktopRecorder desktop;
    struct Case
    {
        const char* name;
        bool active;
        const char* color;
        int scheme;
    };
    // Names compare whole and ignoring case. NoTheme has a valid name, so there the inactive theme
    // alone gives 0.
    const Case cases[] = {
        {"NoTheme", false, "NormalColor", 0},
        {"Normal", true, "normalcolor", 1},
        {"HomeStead", true, "HomeStead", 2},
        {"Metallic", true, "METALLIC", 3},
        {"Unknown", true, "Royale", 0},
        {"LongerName", true, "NormalColors", 0},
        {"Empty", true, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        desktop.themeActive = c.active;
        desktop.themeColor = c.color;
        EXPECT_EQ(GetThemeColorScheme(), c.scheme);
    }
    // QRect is given its corners and both count: 1279 - 0 + 1 = 1280 wide, 999 - 24 + 1 = 976
    // high.
    desktop.workArea = QRect(0, 24, 1279, 999);
    EXPECT_EQ(GetWorkAreaSize(), QPoint(1280, 976));
}

TEST(SystemServices, SpecialFoldersFollowXdg)
{
    TempFolder scratch;
    const std::string home = scratch / "home";
    std::filesystem::create_directories(home);
    struct Case
    {
        const char* name;
        SpecialFolder folder;
        std::optional<std::string> configHome;
        std::optional<std::string> dataHome;
        bool documentsExist;
        std::string expected;
    };
    // The XDG rules ignore a relative path, so it gives the same folder as an unset variable.
    // Documents falls back to the home folder itself when it has no Documents folder.
    const Case cases[] = {
        {"ConfigHome", SpecialFolder::AppData, scratch / "xdg", std::nullopt, false,
         scratch / "xdg/Spexia"},
        {"ConfigUnset", SpecialFolder::AppData, std::nullopt, std::nullopt, false,
         home + "/.config/Spexia"},
        {"ConfigRelative", SpecialFolder::AppData, "relative/xdg", std::nullopt, false,
         home + "/.config/Spexia"},
        {"Documents", SpecialFolder::Documents, std::nullopt, std::nullopt, true,
         home + "/Documents/Spexia"},
        {"NoDocuments", SpecialFolder::Documents, std::nullopt, std::nullopt, false,
         home + "/Spexia"},
        {"DataHome", SpecialFolder::Data, scratch / "xdg", scratch / "data", false,
         scratch / "data/Spexia"},
        {"DataUnset", SpecialFolder::Data, scratch / "xdg", std::nullopt, false,
         home + "/.local/share/Spexia"},
        {"DataRelative", SpecialFolder::Data, std::nullopt, "relative/data", false,
         home + "/.local/share/Spexia"},
    };
    const EnvironmentOverride homeVariable("HOME", home);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the Documents folder made for an earlier case, which would change the result of
        // NoDocuments.
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        if (c.documentsExist)
            std::filesystem::create_directories(home + "/Documents");
        const EnvironmentOverride config("XDG_CONFIG_HOME", c.configHome);
        const EnvironmentOverride data("XDG_DATA_HOME", c.dataHome);
        NFilePath out = P("stale");
        ASSERT_TRUE(GetSpecialFolder(NStr("Spexia"), c.folder, out));
        EXPECT_EQ(S(out), c.expected);
        // The folder need not exist before the call; GetSpecialFolder creates it.
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }

    const EnvironmentOverride config("XDG_CONFIG_HOME", scratch / "xdg");
    NFilePath out;
    ASSERT_TRUE(GetAppDataFolder(NStr("Spexia/Nested"), out));
    EXPECT_EQ(S(out), scratch / "xdg/Spexia/Nested");
    // A file where the folder should be: no folder, and the path is emptied.
    TempFolder::WriteBytes(scratch / "xdg/Blocked", "x");
    EXPECT_FALSE(GetAppDataFolder(NStr("Blocked"), out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(SystemServices, TempFolderAndLongPaths)
{
    TempFolder scratch;
    std::filesystem::create_directories(scratch / "tmp");
    NFilePath out = P("before");
    {
        const EnvironmentOverride tmp("TMPDIR", scratch / "tmp//");
        ASSERT_TRUE(GetTempFolder(out));
        EXPECT_EQ(S(out), scratch / "tmp");
    }
    {
        const EnvironmentOverride tmp("TMPDIR", scratch / "missing");
        out = P("before");
        // Unlike GetAppDataFolder, a failing GetTempFolder leaves the output alone.
        EXPECT_FALSE(GetTempFolder(out));
        EXPECT_EQ(S(out), "before");
    }
    {
        const EnvironmentOverride tmp("TMPDIR", std::nullopt);
        ASSERT_TRUE(GetTempFolder(out));
        EXPECT_EQ(S(out), "/tmp");
    }

    // The link's target is never created, so GetLongPath must look at the link itself and not
    // follow it.
    std::filesystem::create_symlink(scratch / "nowhere", scratch / "dangling");
    struct Case
    {
        const char* name;
        std::string path;
        bool found;
        std::string expected;
    };
    // A trailing separator is dropped except from the root, where it is the whole path.
    const Case cases[] = {
        {"TrailingSeparator", scratch / "tmp/", true, scratch / "tmp"},
        {"Root", "/", true, "/"},
        {"Missing", scratch / "missing/", false, "before"},
        {"DanglingLinkIsThere", scratch / "dangling", true, scratch / "dangling"},
        {"Empty", "", false, "before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        out = P("before");
        EXPECT_EQ(GetLongPath(P(c.path), out), c.found);
        EXPECT_EQ(S(out), c.expected);
    }
}

TEST(SystemServices, CFilesAreNotInheritedByStartedPrograms)
{
    TempFolder scratch;
    TempFolder::WriteBytes(scratch / "a.bin", "abc");
    std::FILE* file = OpenCFile(P(scratch / "a.bin"), "rb");
    ASSERT_NE(file, nullptr);
    // With FD_CLOEXEC set, the descriptor closes when a child executes a program.
    EXPECT_NE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, 0);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, file), 3u);
    EXPECT_STREQ(buffer, "abc");
    std::fclose(file);
    EXPECT_EQ(OpenCFile(P(scratch / "missing.bin"), "rb"), nullptr);
}

TEST(SystemServices, ProgramVersionFromItsText)
{
    struct Case
    {
        const char* name;
        const char* version;
        const char* expected;
    };
    // Missing numbers are filled with 0, so 65535.1 becomes 65535.1.0.0, and 65535 is the largest
    // number taken. A text that breaks the form gives an empty version, not the one set before.
    const Case cases[] = {
        {"ThreeNumbers", "3.0.2", "3.0.2.0"},  {"FourNumbers", "3.0.2.17", "3.0.2.17"},
        {"Largest", "65535.1", "65535.1.0.0"}, {"TooLarge", "65536.1", ""},
        {"FiveNumbers", "1.2.3.4.5", ""},      {"EmptyNumber", "1..2", ""},
        {"Letters", "3.0-beta", ""},           {"Empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetProgramVersionInfo(NStr(c.version), NStr("Maker"));
        NString out("stale");
        GetProgramVersion(out);
        EXPECT_EQ(S(out), c.expected);
    }
    NString company;
    GetProgramCompany(company);
    EXPECT_EQ(S(company), "Maker");
    SetProgramVersionInfo(NStr(""), NStr(""));
}

TEST(SystemServices, UserProgramAndMemory)
{
    NString user;
    ASSERT_TRUE(GetUserName(user));
    EXPECT_FALSE(user.IsEmpty());

    NFilePath program;
    ASSERT_TRUE(GetProgramPath(program));
    EXPECT_EQ(std::filesystem::path(S(program)).filename(), "platform_tests");
    NFilePath folder;
    ASSERT_TRUE(GetProgramFolder(folder));
    EXPECT_EQ(S(folder), std::filesystem::path(S(program)).parent_path().string());

    // -1 lies outside the ranges checked below, so a value left unset fails.
    int total = -1;
    int available = -1;
    int load = -1;
    GetMemoryStatus(total, available, load);
    EXPECT_GT(total, 0);
    EXPECT_GE(available, 0);
    EXPECT_LE(available, total);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

TEST(SystemServices, RegisteredApplicationPaths)
{
    TempFolder scratch;
    NSettingsStore store(P(scratch / "Registry.xml"));
    NSettingsStore* previous = NSettingsStore::Install(&store);
    const std::string appPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    const std::string tool = scratch / "Tool Folder/tool.exe";
    TempFolder::WriteBytes(tool, "");
    struct Entry
    {
        const char* key;
        std::string value;
    };
    // quoted.exe counts up to its closing quote, without the arguments; open.exe has no closing
    // quote and is taken to its end; noexe.exe gives nothing, as its value has no .exe.
    const Entry entries[] = {
        {"quoted.exe", "\"C:\\Program Files\\Quoted\\quoted.exe\" /x \"%1\""},
        {"plain.exe", "/opt/plain/plain.exe"},
        {"tool.exe", tool + "/"},
        {"noexe.exe", "/usr/bin/noexe"},
        {"open.exe", "\"/opt/open/open.EXE"},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(store.SetValue(RegistryKey::kLocalMachine, NStr((appPaths + e.key).c_str()),
                                   NStr(""), NStr(e.value.c_str())));
    struct Case
    {
        const char* name;
        const char* application;
        bool found;
        std::string expected;
    };
    // The name may come with or without the extension and in either case: quoted finds quoted.exe,
    // Plain.EXE finds plain.exe.
    const Case cases[] = {
        {"QuotedPathWithArguments", "quoted", true, "C:\\Program Files\\Quoted\\quoted.exe"},
        {"NameWithExtension", "Plain.EXE", true, "/opt/plain/plain.exe"},
        {"ExistingFileInLongForm", "tool", true, tool},
        {"NoExeInValue", "noexe", false, ""},
        {"UnclosedQuote", "open.exe", true, "/opt/open/open.EXE"},
        {"NotRegistered", "viewer", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NFilePath out = P("stale");
        EXPECT_EQ(GetApplicationPath(NStr(c.application), out), c.found);
        EXPECT_EQ(S(out), c.expected);
    }
    NFilePath out;
    // The entry was stored under the local machine root only, so the same key under the current
    // user must not be found.
    EXPECT_FALSE(ReadRegistryCommand(RegistryKey::kCurrentUser,
                                     NStr((appPaths + "plain.exe").c_str()), out));
    // The store is local to this test, so the installed pointer must be replaced before it goes.
    NSettingsStore::Install(previous);
}
