#pragma once

#include "base/DamagedFile.h"
#include "base/NFilePath.h"
#include "base/NString.h"

#include <map>
#include <mutex>
#include <string>

class NBaseString;

/// The per-user store of the settings that the registry holds elsewhere: keys under four roots,
/// each key with named text values (the empty name is the key's default value), kept in an XML
/// file. Key paths are separated by '\'; keys and value names compare ignoring case, as the
/// registry's do. The file is read on first use and rewritten, whole, after every change. A file
/// that exists but cannot be read is moved aside (SetAsideDamagedFile) and the store starts
/// empty; one that cannot be moved is never written over: the store then refuses changes.
class NSettingsStore
{
public:
    /// The roots: classes root, current user, local machine, users.
    static constexpr int kRootCount = 4;

    /// The store kept in file; an empty path keeps it in memory only, where changes cannot be
    /// saved and are refused.
    explicit NSettingsStore(const NFilePath& file);
    NSettingsStore(const NSettingsStore&) = delete;
    NSettingsStore& operator=(const NSettingsStore&) = delete;
    virtual ~NSettingsStore();

    /// The key, or a key below it, exists. The root itself (empty path) always exists.
    [[nodiscard]] bool HasKey(int root, const NBaseString& path);
    /// Creates the key when missing; false when the store cannot be saved.
    bool CreateKey(int root, const NBaseString& path);
    /// false, out unchanged, when the key or the value is missing.
    bool GetValue(int root, const NBaseString& path, const NBaseString& name, NString& out);
    /// Sets the value, creating the key; false, the store unchanged, when it cannot be saved.
    bool SetValue(int root, const NBaseString& path, const NBaseString& name,
                  const NBaseString& text);

    /// Why the last refused change was refused: the file and the system's reason; empty after a
    /// change that was saved.
    [[nodiscard]] NString GetLastFailure();
    /// The file that the first read found damaged and what became of it, once: false when there
    /// was none or it was taken before.
    bool TakeDamagedFile(DamagedFile& out);

    /// The installed store, else the user's: "Registry.xml" in the application-data folder
    /// "Spexia".
    [[nodiscard]] static NSettingsStore& Get();
    /// Installs store (null returns to the user's) and answers the one it replaces; not owned.
    static NSettingsStore* Install(NSettingsStore* store);

private:
    struct Value
    {
        std::string name;
        std::string text;
    };
    struct Key
    {
        int root = 0;
        std::string path;
        std::map<std::string, Value> values; // by lower-case name
    };
    enum class State
    {
        NotRead,
        Read,
        Unreadable,
    };

    void EnsureRead();
    /// The keys of the file; false, nothing kept, when it does not read as a store.
    [[nodiscard]] bool ReadKeys();
    /// Writes the keys; false with m_failure set when it cannot.
    [[nodiscard]] bool Save();
    /// A change refused: m_failure names the file and says why.
    void Refuse(const char* reason);
    /// The file read or moved aside; else the refusal noted.
    [[nodiscard]] bool IsWritable();
    [[nodiscard]] static bool IsValidRoot(int root);

    std::mutex m_mutex;
    NFilePath m_file;
    State m_state = State::NotRead;
    std::map<std::string, Key> m_keys; // by root digit, ':' and lower-case path
    DamagedFile m_damaged;             // the file as the first read found it, when it did not read
    bool m_damagedTold = true;
    NString m_failure;
};
