/*
 * Existence checks go from FileExists to the cache of the outermost live scope, or straight to the
 * path when no scope lives. The cache splits off the folder, finds its record and answers from the
 * listed names or, where these cannot decide, by a direct check. A folder's first request is
 * checked directly and its second triggers the one listing, so later changes on disk go unnoticed
 * for names the listing settles.
 */
#include "workspace/FileExistenceCache.h"

#include "base/NFilePath.h"

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace
{
FileExistenceCache* s_current = nullptr; // the outermost live scope's
} // namespace

void FileExistenceCache::List(const std::string& path, Folder& folder)
{
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr)
    {
        // Only these errors also fail every lookup below the folder.
        if (errno == ENOENT || errno == ENOTDIR)
            folder.state = Folder::State::Missing;
        return;
    }
    // A lookup below the folder needs search permission on it; without, ask each file.
    if (faccessat(dirfd(listing), ".", X_OK, 0) == 0)
    {
        folder.state = Folder::State::Listed;
        while (const dirent* item = readdir(listing))
        {
            if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN)
                (void)folder.asked.emplace(item->d_name);
            else
                (void)folder.names.emplace(item->d_name);
        }
    }
    (void)closedir(listing);
}

FileExistenceCache::Folder& FileExistenceCache::FolderAt(std::string_view path)
{
    if (m_last == nullptr || m_last->first != path)
    {
        auto it = m_folders.find(path);
        const bool added = it == m_folders.end();
        if (added)
            it = m_folders.try_emplace(std::string(path)).first;
        // The map's nodes stay in place while it lives.
        m_last = &*it;
        if (added)
            return it->second;
    }
    Folder& folder = m_last->second;
    // The second request lands here even when it names the same file again.
    if (folder.state == Folder::State::AskedOnce)
    {
        // Set before List, which changes the state only for a readable or a missing folder. If
        // opening fails otherwise, the files are asked directly and the folder is not listed
        // again.
        folder.state = Folder::State::Unlisted;
        List(m_last->first, folder);
    }
    return folder;
}

bool FileExistenceCache::Exists(const NFilePath& path)
{
    if (path.IsEmpty())
        return false;
    const std::string_view text = path.GetText();
    const std::size_t slash = text.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    // A trailing slash, as in "/a/b/", leaves an empty name. Such paths, dot names and relative
    // paths bypass the folder records.
    if (text.front() != '/' || name.empty() || name == "." || name == "..")
        return access(path.GetText(), F_OK) == 0;
    // For "/a/b" slash is 2 and the folder is "/a". For "/a" slash is 0, so one character is kept
    // to get "/" instead of an empty path.
    const Folder& folder = FolderAt(slash == 0 ? text.substr(0, 1) : text.substr(0, slash));
    switch (folder.state)
    {
    case Folder::State::Missing:
        return false;
    case Folder::State::Listed:
        if (folder.names.find(name) != folder.names.end())
            return true;
        // A link answers for its target.
        return folder.asked.find(name) != folder.asked.end() && access(path.GetText(), F_OK) == 0;
    case Folder::State::AskedOnce:
    case Folder::State::Unlisted:
        break;
    }
    return access(path.GetText(), F_OK) == 0;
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
    // A nested scope never became active, so its end leaves the outer cache in use.
    if (m_active)
        s_current = nullptr;
}

bool FileExists(const NFilePath& path)
{
    return s_current != nullptr ? s_current->Exists(path) : path.Exists();
}
