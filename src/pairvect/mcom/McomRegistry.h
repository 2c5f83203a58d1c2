#pragma once
// The runtime's per-user registry: two hives, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER, each one
// text file in $MCOM_REGISTRY_DIR (default $XDG_CONFIG_HOME/mcom, else ~/.config/mcom):
// "classes.reg" and "user.reg". Without any of these the folder is $XDG_RUNTIME_DIR/mcom, else
// /tmp/mcom-<uid>, made with mode 0700 and used only while it is a real folder of the user's
// with no group or other write bit: otherwise every call answers ERROR_ACCESS_DENIED (reported
// once on stderr) and nothing is read from it. Key and value names ignore ASCII case. A change
// is written to a temporary file renamed over the hive while a lock file is held (flock), so
// processes writing at once lose nothing; every read sees the file as it is now. A hive that does not parse answers
// ERROR_BADDB, is reported once on stderr and is never written over.
//
// The file: a first line "; mcom registry 1", then one section per key, "[path\of\key]",
// followed by its values, one a line: "name"=sz:"text", "name"=binary:0a,ff or "name"=dword:0000002a
// with @ for the default value. In texts \\ \" \t \n \r \0 and \xHH stand for their bytes; a REG_SZ
// keeps exactly the bytes set, its terminating zero among them.

#include "pairvect/mcom/McomTypes.h"

#include <cstdint>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The two hives, as predefined handles that are never closed.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

/// Opens subKey of key, creating the keys on the way; subKey may be empty (the key itself).
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, REGSAM access, HKEY* result,
                       DWORD* disposition = nullptr);
/// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, REGSAM access, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
/// name null or empty: the default value. data null: only type and size are given. A buffer too
/// small gives ERROR_MORE_DATA with the needed size in *size and data untouched.
LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValue(HKEY key, const char* name);
/// Deletes a key without subkeys; ERROR_ACCESS_DENIED when it has some.
LSTATUS RegDeleteKey(HKEY key, const char* subKey);
/// Deletes subKey with everything under it; subKey null: the key's own values and subkeys.
LSTATUS RegDeleteTree(HKEY key, const char* subKey);
/// The path of a hive's file as the environment names it now.
std::string RegHiveFileName(HKEY hive);
