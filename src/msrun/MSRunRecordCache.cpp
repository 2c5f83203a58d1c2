#include "msrun/MSRunRecordCache.h"

namespace
{
thread_local MSRunRecordCache* t_current = nullptr;
} // namespace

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
    for (MSRunRecordCache* cache = t_current; cache != nullptr; cache = cache->m_previous)
        cache->m_entries.erase(path.GetText());
}

MSRunRecordCache::Entry& MSRunRecordCache::EntryFor(const NFilePath& path,
                                                    const NFile::Stamp& stamp)
{
    Entry& entry = m_entries[path.GetText()];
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
    entry.hasText = text != nullptr;
    entry.text = text != nullptr ? text : "";
}

bool MSRunRecordCache::FindIdentifier(const NFilePath& path, const NFile::Stamp& stamp,
                                      bool& read, GlobalID& identifier, std::int32_t& kind) const
{
    const auto found = m_entries.find(path.GetText());
    if (!stamp.IsValid() || found == m_entries.end() || !(found->second.stamp == stamp) ||
        !found->second.hasIdentifier)
        return false;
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
