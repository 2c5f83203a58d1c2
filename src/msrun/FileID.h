#pragma once

#include <cstdint>
#include <memory>

class GlobalID;
class NFilePath;
class NOutputXML;
class XMLNode;

/// The handle of a registered file: the number of its FileIDManager entry and how the file is
/// searched when it has moved. Model objects hold one instead of a path; copies are cheap.
class FileID
{
public:
    /// How a missing file is searched (FileIDManager::LocateMovedFile).
    static constexpr std::int32_t kAskFirst = 0;
    static constexpr std::int32_t kSearchOwnFolder = 1;
    static constexpr std::int32_t kSearchChosenFolder = 2;

    FileID(const FileID&) = default;
    FileID& operator=(const FileID&) = default;
    virtual ~FileID();

    /// A new, unbound identity of the same class.
    [[nodiscard]] virtual std::unique_ptr<FileID> Clone() const = 0;
    /// The file kind of the identity (FileIDManager::GetKindName).
    [[nodiscard]] virtual std::int32_t GetKind() const = 0;
    /// The identifier and kind stored inside the file at path; false when the file cannot be
    /// read as a file of this class. Never shows a message.
    virtual bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                                      std::int32_t& kind) const = 0;

    /// A clone bound to the same entry, with the same search mode and flags.
    [[nodiscard]] std::unique_ptr<FileID> Copy() const;

    /// 0 when bound to no file.
    [[nodiscard]] std::int32_t GetEntry() const { return m_entry; }
    void SetEntry(std::int32_t entry) { m_entry = entry; }
    [[nodiscard]] std::int32_t GetSearchMode() const { return m_searchMode; }
    void SetSearchMode(std::int32_t mode) { m_searchMode = mode; }
    [[nodiscard]] std::uint8_t GetFlag(int index) const { return m_flags[index]; }
    void SetFlag(int index, std::uint8_t value) { m_flags[index] = value; }

    /// Records a reference read from a document without opening the file: the entry of path
    /// (a new one when none has it or its kind does not fit) takes identifier.
    void Bind(const GlobalID& identifier, const NFilePath& path, std::int32_t kind);
    /// Registers the file by what it stores (FileIDManager::RegisterFile).
    bool Register(const NFilePath& path);
    /// The entry takes path (the program renamed or moved the file).
    void SetPath(const NFilePath& path);
    [[nodiscard]] const NFilePath& GetPath() const;
    [[nodiscard]] const GlobalID& GetIdentifier() const;
    /// Whether the entry leads to the file carrying its identifier; the answer of the last check
    /// while the file has not been written since, unless forced. Searches a moved file.
    bool Locate(bool force);

    /// Appends "Path" (universal form) and "Id" under the writer's current element.
    static void WriteIdentifier(NOutputXML& writer, const NFilePath& path,
                                const GlobalID& identifier);
    /// Reads the "Id" and "Path" children of element; true when both read and the path is not
    /// empty. An "Id" text that is no identifier gives the nil identifier.
    static bool ReadIdentifier(const XMLNode& element, NFilePath& path, GlobalID& identifier);

protected:
    FileID(std::int32_t searchMode, bool firstFlag);

private:
    std::int32_t m_entry = 0;
    std::int32_t m_searchMode;
    std::uint8_t m_flags[2]{};
};
