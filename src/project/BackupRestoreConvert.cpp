/*
 * Maps stored paths to restored ones through two parallel lists, where index i joins an archived
 * path in m_from to its target in m_to. The constructor turns '\' into '/' in m_from once, and
 * Convert does the same to the path it looks up, so plain string comparison is enough.
 */
#include "project/BackupRestoreConvert.h"

#include <strings.h>

namespace
{
std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
} // namespace

BackupRestoreConvert::BackupRestoreConvert(std::vector<std::string> from,
                                           std::vector<std::string> to)
    : m_from(std::move(from)), m_to(std::move(to))
{
    // Pads with empty targets or drops surplus ones, so an index found in m_from is valid in m_to.
    m_to.resize(m_from.size());
    for (std::string& path : m_from)
        path = Slashed(path);
}

bool BackupRestoreConvert::Convert(const NFilePath& stored, NFilePath& out) const
{
    const std::string wanted = Slashed(stored.GetText());
    // Entries that differ only in case are two files: such a match must be the only one.
    const std::string* caseMatch = nullptr;
    std::size_t caseAt = 0;
    bool ambiguous = false;
    for (std::size_t i = m_from.size(); i-- > 0;)
    {
        if (m_from[i] == wanted)
        {
            out = NFilePath(NFilePath::Empty(), NStr(m_to[i].c_str()));
            return true;
        }
        if (m_from[i].size() != wanted.size() || strcasecmp(m_from[i].c_str(), wanted.c_str()) != 0)
            continue;
        // Repeats of one spelling stay unambiguous; with "A.x" and "a.x" listed, "a.X" finds
        // nothing.
        if (caseMatch == nullptr)
        {
            caseMatch = &m_from[i];
            caseAt = i;
        }
        else if (*caseMatch != m_from[i])
            ambiguous = true;
    }
    if (caseMatch != nullptr && !ambiguous)
    {
        out = NFilePath(NFilePath::Empty(), NStr(m_to[caseAt].c_str()));
        return true;
    }
    out = stored;
    return false;
}

std::unique_ptr<FilePathConvert> BackupRestoreConvert::Clone() const
{
    return std::make_unique<BackupRestoreConvert>(*this);
}
