#include "workspace/FileExistenceCache.h"

#include "base/NFilePath.h"

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace
{
FileExistenceCache* s_current = nullptr; // the outermost live scope's

bool AccessExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}
} // namespace

FileExistenceCache::Folder& FileExistenceCache::FolderAt(const std::string& folder)
{
    auto [it, added] = m_folders.try_emplace(folder);
    Folder& entry = it->second;
    if (!added)
        return entry;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
    {
        // Only these errors also fail every lookup below the folder.
        if (errno == ENOENT || errno == ENOTDIR)
            entry.state = Folder::State::Missing;
        return entry;
    }
    // A lookup below the folder needs search permission on it; without, ask each file.
    if (access(folder.c_str(), X_OK) == 0)
    {
        entry.state = Folder::State::Listed;
        while (const dirent* item = readdir(listing))
        {
            if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN)
                (void)entry.asked.emplace(item->d_name);
            else
                (void)entry.names.emplace(item->d_name);
        }
    }
    (void)closedir(listing);
    return entry;
}

bool FileExistenceCache::Exists(const NFilePath& path)
{
    if (path.IsEmpty())
        return false;
    const std::string text = path.GetText();
    const std::size_t slash = text.rfind('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (text.front() != '/' || name.empty() || name == "." || name == "..")
        return AccessExists(text);
    Folder& folder = FolderAt(slash == 0 ? std::string("/") : text.substr(0, slash));
    switch (folder.state)
    {
    case Folder::State::Missing:
        return false;
    case Folder::State::Listed:
        if (folder.names.count(name) != 0)
            return true;
        // A link answers for its target.
        return folder.asked.count(name) != 0 && AccessExists(text);
    case Folder::State::Unlisted:
        break;
    }
    return AccessExists(text);
}

FileExistenceScope::FileExistenceScope()
{
    if (s_current == nullptr)
    {
        s_current = &m_cache;
        m_active = true;
    }
}

FileExistenceScope::~FileExistenceScope()
{
    if (m_active)
        s_current = nullptr;
}

bool FileExists(const NFilePath& path)
{
    return s_current != nullptr ? s_current->Exists(path) : path.Exists();
}
