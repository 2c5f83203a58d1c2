#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>
#include <cstdio>

class NBaseString;
class NFilePath;
class NString;

// The services through which the program reaches the system. Paths are UTF-8 and go to the file
// system as they are (base/SystemHelpers.h has the path identity, descriptor open, file copies,
// the documents folder and temporary files).

// Memory and alerts.
/// size bytes from the C heap; null for a size of 0 or less, or when the heap is exhausted.
[[nodiscard]] void* AllocateMemory(std::int64_t size);
/// Null is ignored.
void FreeMemory(void* block);
/// handler is called when operator new finds no memory, before the allocation is reported as
/// failed (std::bad_alloc), unless handler throws first. Null leaves only the report.
void SetOutOfMemoryHandler(void (*handler)());
/// NDesktop's alert box; for failures before the application exists.
void ShowCriticalAlert(const NBaseString& text);
void Beep();

// Texts of the current local time, in the C library's current locale.
/// "%A, %d %B %Y", e.g. "Monday, 05 March 2012".
void GetTodayText(NString& out);
/// "%H:%M:%S", or "%H:%M" without seconds.
void GetTimeText(NString& out, bool seconds);
/// strftime of the local time of seconds since 1970 (UTC). Empty when the time cannot be
/// converted, the result is longer than 127 characters, or format is null.
void FormatTime(std::int64_t seconds, NString& out, const char* format);

// Screen and theme, through NDesktop.
/// Right and bottom inclusive.
[[nodiscard]] QRect GetWorkArea();
/// Width and height of the work area.
[[nodiscard]] QPoint GetWorkAreaSize();
/// 1 "NormalColor", 2 "HomeStead", 3 "Metallic" (compared ignoring case); 0 when no theme is
/// active or its colour scheme is none of these.
[[nodiscard]] int GetThemeColorScheme();

// User, program and folders; each answers true on success.
/// From the password database; at most 256 characters. On failure out is emptied.
bool GetUserName(NString& out);
/// The running program file; false when it cannot be had or is longer than 1023 characters.
bool GetProgramPath(NFilePath& out);
/// The folder of GetProgramPath; true when it is not empty.
bool GetProgramFolder(NFilePath& out);
/// $TMPDIR (the default /tmp when unset or empty) in its long form; false, out unchanged, when
/// that folder does not exist.
bool GetTempFolder(NFilePath& out);

enum class SpecialFolder
{
    /// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    AppData,
    /// ~/Documents when it exists, else the home folder.
    Documents,
    /// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share: data too large to sit
    /// with the settings.
    Data,
};
/// The special folder joined with subfolder (none when empty), created with its missing parents.
/// out is emptied first; false when there is no such folder or it cannot be created.
bool GetSpecialFolder(const NBaseString& subfolder, SpecialFolder folder, NFilePath& out);
/// GetSpecialFolder with the application-data folder.
bool GetAppDataFolder(const NBaseString& subfolder, NFilePath& out);

// Paths and files.
/// fopen of the path with mode; the file is closed in programs this one starts. Null on failure.
[[nodiscard]] std::FILE* OpenCFile(const NFilePath& path, const char* mode);
/// The path without trailing separators, as the file system spells it (on Linux every name is
/// stored as given). False, out unchanged, when nothing exists at the path or the result is
/// longer than 60000 characters.
bool GetLongPath(const NFilePath& path, NFilePath& out);

// The program's version: an ELF file has no version block, so the program gives it at start-up.
/// version: up to four numbers (0 to 65535) separated by '.', e.g. "3.0.2"; missing ones are 0.
/// Text of any other form leaves the program without a version.
void SetProgramVersionInfo(const NBaseString& version, const NBaseString& company);
/// The four numbers joined by '.', e.g. "3.0.2.0"; empty when none was given.
void GetProgramVersion(NString& out);
/// Empty when none was given.
void GetProgramCompany(NString& out);

/// Physical memory and the part available, in whole MiB, and the part in use in percent; all 0
/// when the system does not tell.
void GetMemoryStatus(int& totalMiB, int& availableMiB, int& loadPercent);

// Applications registered in the settings store (RegistryKey).
/// The program path in the default value of a key: the out path is emptied; false when the key
/// or its default value is missing or the value holds no ".exe" (ignoring case). A value with a
/// double quote gives the text inside the first pair of quotes (to the end without a second one).
/// The path in its long form when that has at most 260 characters, else as written.
bool ReadRegistryCommand(int root, const NBaseString& keyPath, NFilePath& out);
/// ReadRegistryCommand of the local machine's "App Paths" key of the application, whose name is
/// cut before its first ".exe" (ignoring case) and followed by ".exe".
bool GetApplicationPath(const NBaseString& application, NFilePath& out);
