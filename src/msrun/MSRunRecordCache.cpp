/*
 * Remembers what was read from files, keyed by path text and checked against the file's stamp, and
 * what record texts parsed into, keyed by the text itself. Each Keep call on a path goes through
 * an entry bound to one stamp, and the matching Find call answers only for that same stamp. Caches
 * on a thread form a chain through m_previous, with t_current at the newest.
 */
#include "msrun/MSRunRecordCache.h"

namespace
{
thread_local MSRunRecordCache* t_current = nullptr;
} // namespace

// Puts this cache on top of the thread's chain. Caches must end in reverse order of their making
// and on the same thread, or t_current would point to a destroyed one.
MSRunRecordCache::MSRunRecordCache() : m_previous(t_current)
{
    t_current = this;
}

MSRunRecordCache::~MSRunRecordCache()
{
    t_current = m_previous;
}

MSRunRecordCache* MSRunRecordCache::GetCurrent()
{
    return t_current;
}

void MSRunRecordCache::Forget(const NFilePath& path)
{
    // Outer caches are cleared too, since each becomes current again when the inner one ends.
    for (MSRunRecordCache* cache = t_current; cache != nullptr; cache = cache->m_previous)
        cache->m_entries.erase(path.GetText());
}

MSRunRecordCache::Entry& MSRunRecordCache::EntryFor(const NFilePath& path,
                                                    const NFile::Stamp& stamp)
{
    Entry& entry = m_entries[path.GetText()];
    // A new stamp means other file contents, so all answers kept under the old one go together.
    // With an equal stamp the entry stays, and text, identifier and tables gather in it.
    if (!(entry.stamp == stamp))
    {
        entry = Entry();
        entry.stamp = stamp;
    }
    return entry;
}

bool MSRunRecordCache::FindText(const NFilePath& path, const NFile::Stamp& stamp, bool& readable,
                                bool& hasText, std::string& text) const
{
    const auto found = m_entries.find(path.GetText());
    // The entry may exist only because another kind of answer was kept, hence the check of
    // hasRecord as well.
    if (!stamp.IsValid() || found == m_entries.end() || !(found->second.stamp == stamp) ||
        !found->second.hasRecord)
        return false;
    readable = found->second.readable;
    hasText = found->second.hasText;
    text = found->second.text;
    return true;
}

void MSRunRecordCache::KeepText(const NFilePath& path, const NFile::Stamp& stamp, bool readable,
                                const char* text)
{
    if (!stamp.IsValid())
        return;
    Entry& entry = EntryFor(path, stamp);
    entry.hasRecord = true;
    entry.readable = readable;
    // Keeps a missing record apart from an empty one, as both store an empty text.
    entry.hasText = text != nullptr;
    entry.text = text != nullptr ? text : "";
}

bool MSRunRecordCache::TakeTableBytes(const Slots& slots)
{
    std::size_t bytes = 0;
    for (const std::optional<std::string>& text : slots)
        bytes += text ? text->size() : 0;
    // The count never passes the limit, so the subtraction cannot wrap. With 60 MiB counted, a 4
    // MiB table fits and a 5 MiB one is refused. Bytes are not given back when an entry is
    // dropped.
    if (bytes > kMaxTableBytes - m_tableBytes)
        return false;
    m_tableBytes += bytes;
    return true;
}

bool MSRunRecordCache::FindDataFile(const NFilePath& path, const NFile::Stamp& stamp,
                                    std::shared_ptr<const DataFile>& file, bool& isDataFile) const
{
    const auto found = m_entries.find(path.GetText());
    if (!stamp.IsValid() || found == m_entries.end() || !(found->second.stamp == stamp) ||
        !found->second.hasDataFile)
        return false;
    file = found->second.dataFile;
    // A kept null file is an answer too: the call returns true and isDataFile is false.
    isDataFile = file != nullptr;
    return true;
}

void MSRunRecordCache::KeepDataFile(const NFilePath& path, const NFile::Stamp& stamp,
                                    std::shared_ptr<const DataFile> file)
{
    // TakeTableBytes stands last because it changes the count; a null file costs nothing.
    if (!stamp.IsValid() || (file != nullptr && !TakeTableBytes(file->slots)))
        return;
    Entry& entry = EntryFor(path, stamp);
    entry.hasDataFile = true;
    entry.dataFile = std::move(file);
}

std::shared_ptr<const MSRunRecordCache::Slots>
MSRunRecordCache::FindStore(const NFilePath& path, const NFile::Stamp& stamp) const
{
    const auto found = m_entries.find(path.GetText());
    if (!stamp.IsValid() || found == m_entries.end() || !(found->second.stamp == stamp))
        return nullptr;
    return found->second.store;
}

void MSRunRecordCache::KeepStore(const NFilePath& path, const NFile::Stamp& stamp,
                                 std::shared_ptr<const Slots> slots)
{
    if (!stamp.IsValid() || slots == nullptr || !TakeTableBytes(*slots))
        return;
    EntryFor(path, stamp).store = std::move(slots);
}

void MSRunRecordCache::KeepCopy(const NFilePath& source, const NFile::Stamp& sourceStamp,
                                const NFilePath& copy)
{
    const auto found = m_entries.find(source.GetText());
    // The source is stamped afresh: had it changed during the copying, the kept answers might not
    // match the copied bytes.
    if (!sourceStamp.IsValid() || found == m_entries.end() ||
        !(found->second.stamp == sourceStamp) || !(NFile::Stamp::Of(source) == sourceStamp))
        return;
    const NFile::Stamp stamp = NFile::Stamp::Of(copy);
    // A copy of another size cannot hold the same bytes.
    if (!stamp.IsValid() || stamp.size != sourceStamp.size)
        return;
    // The copy has the same bytes: every answer read from them holds for it. Tables are shared.
    Entry kept = found->second;
    // The entry is duplicated before the map is indexed for the copy, as that insertion may rehash
    // and invalidate found. Shared tables are not counted again.
    kept.stamp = stamp;
    m_entries[copy.GetText()] = std::move(kept);
}

bool MSRunRecordCache::FindIdentifier(const NFilePath& path, const NFile::Stamp& stamp,
                                      bool& read, GlobalID& identifier, std::int32_t& kind) const
{
    const auto found = m_entries.find(path.GetText());
    if (!stamp.IsValid() || found == m_entries.end() || !(found->second.stamp == stamp) ||
        !found->second.hasIdentifier)
        return false;
    // A failed read is remembered as well, so callers must look at read besides the returned
    // value.
    read = found->second.read;
    identifier = found->second.identifier;
    kind = found->second.kind;
    return true;
}

void MSRunRecordCache::KeepIdentifier(const NFilePath& path, const NFile::Stamp& stamp, bool read,
                                      const GlobalID& identifier, std::int32_t kind)
{
    if (!stamp.IsValid())
        return;
    Entry& entry = EntryFor(path, stamp);
    entry.hasIdentifier = true;
    entry.read = read;
    entry.identifier = identifier;
    entry.kind = kind;
}

bool MSRunRecordCache::FindParsed(std::string_view text, GlobalID& identifier,
                                  std::int32_t& kind, GelInfo& info,
                                  GelHistoryArray* history) const
{
    const auto found = m_parsed.find(std::string(text));
    if (found == m_parsed.end())
        return false;
    const Parsed& parsed = *found->second;
    // The history is copied out only for callers that ask for it.
    if (history != nullptr)
        history->Assign(parsed.history);
    identifier = parsed.identifier;
    kind = parsed.kind;
    info = parsed.info;
    return true;
}

void MSRunRecordCache::KeepParsed(std::string_view text, const GlobalID& identifier,
                                  std::int32_t kind, const GelInfo& info,
                                  const GelHistoryArray& history)
{
    // The check comes before the insertion, so the map never holds more than 4096 texts. When full
    // it is emptied, and the text now given becomes its only one.
    if (m_parsed.size() >= kMaxParsed)
        m_parsed.clear();
    auto parsed = std::make_unique<Parsed>();
    parsed->identifier = identifier;
    parsed->kind = kind;
    parsed->info = info;
    parsed->history.Assign(history);
    m_parsed[std::string(text)] = std::move(parsed);
}

bool MSRunRecordCache::FindSelectionBox(std::string_view text, bool& read,
                                        std::array<std::int64_t, 4>& box) const
{
    const auto found = m_boxes.find(std::string(text));
    if (found == m_boxes.end())
        return false;
    read = found->second.first;
    box = found->second.second;
    return true;
}

void MSRunRecordCache::KeepSelectionBox(std::string_view text, bool read,
                                        const std::array<std::int64_t, 4>& box)
{
    // The boxes have the same limit as the parsed records but are counted and emptied on their
    // own.
    if (m_boxes.size() >= kMaxParsed)
        m_boxes.clear();
    m_boxes[std::string(text)] = {read, box};
}
