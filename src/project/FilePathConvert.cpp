/*
 * Maps stored paths to the ones to use. The base class copies them unchanged; MoveConvert
 * exchanges the old project folder at the front for the new one and remembers each answer, so that
 * even a const call can grow its lists.
 */
#include "project/FilePathConvert.h"

bool FilePathConvert::Convert(const NFilePath& stored, NFilePath& out) const
{
    out = stored;
    return true;
}

std::unique_ptr<FilePathConvert> FilePathConvert::Clone() const
{
    return std::make_unique<FilePathConvert>();
}

MoveConvert::MoveConvert(const NFilePath& oldProjectPath, const NFilePath& newProjectPath)
    : m_oldPath(oldProjectPath), m_newPath(newProjectPath)
{
    oldProjectPath.GetFolder(m_oldFolder);
    newProjectPath.GetFolder(m_newFolder);
}

bool MoveConvert::Convert(const NFilePath& stored, NFilePath& out) const
{
    for (std::size_t i = 0; i < m_from.size(); ++i)
        if (m_from[i].IsEqual(stored))
        {
            // The answer of the first time, also for a path that was left as it was.
            out = m_to[i];
            return m_converted[i];
        }
    // Keeps a result from being moved twice. With "/a" moved to "/a/b", "/a/x" becomes "/a/b/x";
    // asked again with that result, the prefix test alone would give "/a/b/b/x".
    for (std::size_t i = 0; i < m_to.size(); ++i)
        if (m_converted[i] && m_to[i].IsEqual(stored))
        {
            out = stored;
            return true;
        }
    bool converted = false;
    out = stored;
    if (!m_oldFolder.IsEmpty() && stored.StartsWith(m_oldFolder))
    {
        converted = true;
        const int n = m_oldFolder.GetLength();
        if (stored.GetLength() > n)
        {
            // "/a/old/x" from "/a/old" to "/b/new": n is 6, the tail from 6 is "/x", giving
            // "/b/new/x".
            NString text(m_newFolder.GetString());
            // StartsWith leaves a separator after the folder, or a folder ending in one.
            const int from = stored.GetString()[n] == '/' ? n : n - 1;
            text.Append(NString(stored.GetString(), TRange<int>(from, stored.GetLength() - 1)));
            out.SetStoredText(text);
        }
    }
    // The three lists grow together, because one index serves them all.
    m_from.push_back(stored);
    m_to.push_back(out);
    m_converted.push_back(converted);
    return converted;
}

std::unique_ptr<FilePathConvert> MoveConvert::Clone() const
{
    return std::make_unique<MoveConvert>(m_oldPath, m_newPath);
}
