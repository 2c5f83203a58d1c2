#pragma once

#include "base/NFile.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/TagParts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

/// The identifier records of MS-Run files kept while one is current on its thread: a file's
/// record is read again only when the file's stamp (device, inode, size, time of writing)
/// changed, or when this program wrote the file's tag store meanwhile. Work that registers,
/// verifies and opens each of many files several times reads each record once, and parses each
/// record text (and selection-box part) once. The tag tables of a file (its tag store, or a data
/// file with the image it names) are kept the same way, and a data file this program writes is
/// kept as written: it is not read back.
class MSRunRecordCache
{
public:
    /// The texts of a file's tag slots.
    using Slots = std::array<std::optional<std::string>, TagParts::kSlotCount>;
    /// What a data file holds: its slots and the image it names.
    struct DataFile
    {
        Slots slots;
        NFilePath imagePath;
        GlobalID imageIdentifier;
        std::int32_t imageKind = 0;
    };

    MSRunRecordCache();
    MSRunRecordCache(const MSRunRecordCache&) = delete;
    MSRunRecordCache& operator=(const MSRunRecordCache&) = delete;
    ~MSRunRecordCache();

    /// The one current on this thread; null when there is none.
    [[nodiscard]] static MSRunRecordCache* GetCurrent();
    /// Drops what the current one (if any) keeps of path, which is being written.
    static void Forget(const NFilePath& path);

    /// The record text of path read while its file had stamp: readable tells whether the file
    /// read, hasText whether it holds a record. false when none is kept for that stamp.
    bool FindText(const NFilePath& path, const NFile::Stamp& stamp, bool& readable,
                  bool& hasText, std::string& text) const;
    void KeepText(const NFilePath& path, const NFile::Stamp& stamp, bool readable,
                  const char* text);

    /// Whether path read as a data file while its file had stamp, and then what it held (a null
    /// file: it is none). false when nothing is kept for that stamp.
    bool FindDataFile(const NFilePath& path, const NFile::Stamp& stamp,
                      std::shared_ptr<const DataFile>& file, bool& isDataFile) const;
    /// file: null when path is no data file.
    void KeepDataFile(const NFilePath& path, const NFile::Stamp& stamp,
                      std::shared_ptr<const DataFile> file);
    /// The slots of path's tag store, read while its file had stamp; null when none is kept.
    [[nodiscard]] std::shared_ptr<const Slots> FindStore(const NFilePath& path,
                                                         const NFile::Stamp& stamp) const;
    void KeepStore(const NFilePath& path, const NFile::Stamp& stamp,
                   std::shared_ptr<const Slots> slots);
    /// copy has just been made byte for byte from source, whose file had sourceStamp before and
    /// still has it: what is kept of source for that stamp is kept for copy (at its current
    /// stamp).
    void KeepCopy(const NFilePath& source, const NFile::Stamp& sourceStamp,
                  const NFilePath& copy);

    /// What reading the record of path as an identifier and a kind alone answered (a nil
    /// identifier given, the information dropped) while its file had stamp.
    bool FindIdentifier(const NFilePath& path, const NFile::Stamp& stamp, bool& read,
                        GlobalID& identifier, std::int32_t& kind) const;
    void KeepIdentifier(const NFilePath& path, const NFile::Stamp& stamp, bool read,
                        const GlobalID& identifier, std::int32_t kind);

    /// What an XML identifier record of text read into, when it was read before: identifier,
    /// kind and info, and history when not null. false when text was not kept.
    bool FindParsed(std::string_view text, GlobalID& identifier, std::int32_t& kind,
                    GelInfo& info, GelHistoryArray* history) const;
    void KeepParsed(std::string_view text, const GlobalID& identifier, std::int32_t kind,
                    const GelInfo& info, const GelHistoryArray& history);

    /// A selection-box part read before: whether it read, and its left, top, width and height.
    bool FindSelectionBox(std::string_view text, bool& read, std::array<std::int64_t, 4>& box) const;
    void KeepSelectionBox(std::string_view text, bool read, const std::array<std::int64_t, 4>& box);

private:
    /// The most records kept read; more start the list afresh.
    static constexpr std::size_t kMaxParsed = 4096;
    /// The most bytes of tag texts kept over the cache's life; beyond, tables are read again.
    static constexpr std::size_t kMaxTableBytes = std::size_t(64) << 20;

    struct Parsed
    {
        GlobalID identifier;
        std::int32_t kind = -1;
        GelInfo info;
        GelHistoryArray history;
    };

    struct Entry
    {
        NFile::Stamp stamp;
        bool hasRecord = false; // the text below was read
        bool readable = false;
        bool hasText = false;
        std::string text;
        bool hasIdentifier = false; // the answer below was read
        bool read = false;
        GlobalID identifier;
        std::int32_t kind = -1;
        bool hasDataFile = false; // the answer below was read
        std::shared_ptr<const DataFile> dataFile; // null: no data file
        std::shared_ptr<const Slots> store; // the tag store read, when not null
    };

    /// Whether slots fit in the bytes left for tables; counts them when they do.
    bool TakeTableBytes(const Slots& slots);

    /// The entry of path for stamp, emptied when it was kept for another stamp.
    Entry& EntryFor(const NFilePath& path, const NFile::Stamp& stamp);

    MSRunRecordCache* m_previous;
    std::unordered_map<std::string, Entry> m_entries;
    // Record text -> what it reads into: the same record stands in a file, its copies and the
    // data files made from them.
    std::unordered_map<std::string, std::unique_ptr<Parsed>> m_parsed;
    // Selection-box part text -> whether it read and its four numbers.
    std::unordered_map<std::string, std::pair<bool, std::array<std::int64_t, 4>>> m_boxes;
    std::size_t m_tableBytes = 0;
};
