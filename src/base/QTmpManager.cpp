#include "base/QTmpManager.h"

#include "base/NString.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

QTmpManager::~QTmpManager()
{
    for (const NFilePath* path : m_files)
        (void)unlink(path->GetText()); // one already gone is skipped
    // Only when empty: files that others put there are not ours to delete.
    if (!m_folder.IsEmpty())
        (void)rmdir(m_folder.GetText());
}

QTmpManager& QTmpManager::Get()
{
    static QTmpManager manager;
    return manager;
}

bool QTmpManager::CreateTempFile(const NBaseString& prefix, const NBaseString& extension,
                                 NFilePath& out)
{
    return Get().Create(prefix, extension, out);
}

bool QTmpManager::Create(const NBaseString& prefix, const NBaseString& extension, NFilePath& out)
{
    const std::scoped_lock lock(m_mutex);
    if (m_folder.IsEmpty() && !MakeFolder())
        return false;
    const NString suffix = extension.IsEmpty() ? NString() : NString(NStr("."), extension);
    NString name(m_folder.GetString(), NCharStr(NFilePath::kSeparator), prefix, NStr("XXXXXX"),
                 suffix);
    const int descriptor = mkostemps(name.GetBuffer(), suffix.GetLength(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const NFilePath path(NFilePath::Empty(), name);
    close(descriptor);
    if (!m_files.Add(path))
    {
        (void)unlink(path.GetText());
        return false;
    }
    out = path;
    return true;
}

void QTmpManager::AddFile(const NFilePath& path)
{
    QTmpManager& manager = Get();
    const std::scoped_lock lock(manager.m_mutex);
    (void)manager.m_files.AddUnique(path);
}

bool QTmpManager::MakeFolder()
{
    const char* root = std::getenv("TMPDIR");
    NString folder(NStr(root != nullptr && *root != 0 ? root : "/tmp"), NStr("/spexia-XXXXXX"));
    if (mkdtemp(folder.GetBuffer()) == nullptr)
        return false;
    m_folder.Set(NFilePath::Empty(), folder);
    return true;
}
