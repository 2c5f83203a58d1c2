#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/NTime.h"
#include "msrun/GlobalID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FileID;

/// The registry of every file that another file refers to: an ever-growing table of entries
/// (path, identifier, kind, the object holding the file open, the last location check). Entry 0
/// stands for no file and is never found; entries are only appended and keep their numbers.
/// Several entries may share a path or an identifier: lookups answer the highest one. Paths
/// compare byte for byte, as the file system does.
class FileIDManager
{
public:
    struct Elem
    {
        NFilePath path;
        GlobalID identifier;
        std::int32_t kind = -1;
        void* object = nullptr; // the open MS-Run or project holding the file; not owned
        bool located = false;   // the result of the last location check
        NTime checkTime = NTime::MakeNull(); // of the last location check
    };

    /// Why FileIDManager::VerifyFile failed.
    static constexpr int kOtherIdentifier = 0;
    static constexpr int kUnreadable = 1;
    static constexpr int kOtherKind = 2;
    static constexpr int kNotTested = 3;

    FileIDManager();
    FileIDManager(const FileIDManager&) = delete;
    FileIDManager& operator=(const FileIDManager&) = delete;
    ~FileIDManager();

    [[nodiscard]] std::int32_t GetCount() const { return std::int32_t(m_entries.size()); }
    /// entry must lie in 0..GetCount() - 1.
    [[nodiscard]] const Elem& GetElem(std::int32_t entry) const;

    /// False for the nil identifier; else the highest entry >= 1 holding it (0 when none).
    bool FindByIdentifier(const GlobalID& identifier, std::int32_t& entry) const;
    /// False for an empty path; else the highest entry >= 1 with that path (0 when none).
    bool FindByPath(const NFilePath& path, std::int32_t& entry) const;

    /// True when the identity's kind is -1 or its entry's kind; else the "Data Corruption" error
    /// box, the identity is unbound and the answer is false.
    bool CheckKind(FileID& identity);
    /// Appends an entry and binds identity to it.
    void AddEntry(const GlobalID& identifier, const NFilePath& path, std::int32_t kind,
                  FileID& identity);
    /// The entry of path takes identifier when its kind fits; a new entry when none has path.
    void AddOrUpdate(const GlobalID& identifier, const NFilePath& path, std::int32_t kind,
                     FileID& identity);
    /// Whether the file at path stores identifier (or none) and, unless kind is -1, that kind.
    bool VerifyFile(const FileID& identity, const GlobalID& identifier, const NFilePath& path,
                    std::int32_t kind, int& reason) const;
    /// Registers the file at path by the identifier it stores (a new one when it stores none).
    bool RegisterFile(const NFilePath& path, FileID& identity);
    /// Registers the file at path under the identifier a referring document recorded for it;
    /// false, with the "Ambiguous Identificator" warning, when path is registered under another
    /// identifier. A nil identifier takes the one the file stores.
    bool ResolveAmbiguousIdentifier(const GlobalID& identifier, const NFilePath& path,
                                    std::int32_t kind, FileID& identity);
    /// Makes sure the identity's entry leads to its file, asking and searching as needed. A
    /// copy of an identity that stays unfound goes to notFound (when not null).
    bool LocateMovedFile(FileID& identity, std::vector<std::unique_ptr<FileID>>* notFound);

    /// "MS-Run", "report", "project", "MatchSet", "Invalid" or "Undefined".
    [[nodiscard]] static NStr GetKindName(std::int32_t kind);
    /// For each identifier, whether some entry >= 1 holds it.
    void AreKnown(const std::vector<GlobalID>& identifiers, std::vector<bool>& known) const;

    void SetObject(const FileID& identity, void* object);
    [[nodiscard]] void* GetObject(const FileID& identity) const;
    void ClearObject(const FileID& identity);
    /// The entry takes path; the indexes follow.
    void SetPath(std::int32_t entry, const NFilePath& path);
    void SetIdentifier(std::int32_t entry, const GlobalID& identifier);
    /// The kind that an unbound MS-Run identity reports until it is bound.
    void SetUnboundKind(std::int32_t kind);
    /// The entry takes kind; entry 0 is the kind unbound identities report.
    void SetKind(std::int32_t entry, std::int32_t kind);
    /// Records the result of a location check of entry, stamped now.
    void SetLocated(std::int32_t entry, bool located);

private:
    using Index = std::unordered_map<std::string, std::vector<std::int32_t>>;

    static std::string IdentifierKey(const GlobalID& identifier);
    static void Insert(Index& index, const std::string& key, std::int32_t entry);
    static void Erase(Index& index, const std::string& key, std::int32_t entry);
    static bool FindHighest(const Index& index, const std::string& key, std::int32_t& entry);

    std::vector<std::unique_ptr<Elem>> m_entries;
    // Entries by path text and by identifier bytes, each list ascending; entry 0 is in neither.
    Index m_byPath;
    Index m_byIdentifier;
    NFilePath m_lastSearchFolder; // the folder chosen last in the search dialog
};

/// The registry of the program.
[[nodiscard]] FileIDManager& GetFileIDManager();
