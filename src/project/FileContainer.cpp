/*
 * Keeps the files of a group in insertion order and finds them by a linear search over their
 * paths.
 */
#include "project/FileContainer.h"

#include "base/NFilePathArray.h"
#include "base/NHashString.h"

FileContainer::~FileContainer() = default;

bool FileContainer::IsFiles() const
{
    return IsFilesFolderName(m_name);
}

int FileContainer::IndexOf(const NFilePath& path) const
{
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i]->IsEqual(path))
            return int(i);
    return -1;
}

bool FileContainer::Add(const FileWithState& file)
{
    // Only the path is compared: a file present with another state is refused, and its old state
    // stays.
    if (IndexOf(file) >= 0)
        return false;
    m_files.push_back(std::make_unique<FileWithState>(file));
    return true;
}

bool FileContainer::RemoveAt(int index)
{
    // Checked here because erase on a position outside the vector is undefined.
    if (index < 0 || index >= GetCount())
        return false;
    m_files.erase(m_files.begin() + index);
    return true;
}

void FileContainer::GetPaths(NFilePathArray& out) const
{
    out.DeleteAll();
    // Only the path part is passed on; the state word stays behind.
    for (const auto& file : m_files)
        (void)out.Add(*file);
}

bool IsFilesFolderName(const NBaseString& name)
{
    return NHashString(name).IsEqual(NHashString(NStr("Files")));
}
