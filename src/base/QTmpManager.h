#pragma once

#include "base/NFilePathArray.h"
#include "base/NFilePath.h"

#include <mutex>
#include <sys/types.h>

class NBaseString;

/// The process's temporary files: each is made new in a private folder under $TMPDIR (default
/// /tmp) and listed; at exit the one manager deletes every listed file that still exists, and
/// the folder when nothing else is left in it. Files it did not make are left alone. The folder,
/// "spexia-" and six letters or digits, holds a lock file with its owner's process id, locked
/// while the owner lives, so that a later process can tell a folder whose owner was killed.
class QTmpManager
{
public:
    QTmpManager(const QTmpManager&) = delete;
    QTmpManager& operator=(const QTmpManager&) = delete;

    /// A new empty file named from prefix with extension (none when empty), listed for deletion
    /// at exit. False (out untouched, nothing listed) when none can be made.
    static bool CreateTempFile(const NBaseString& prefix, const NBaseString& extension,
                               NFilePath& out);
    /// Lists a file the caller put into the temporary folder for deletion at exit.
    static void AddFile(const NFilePath& path);
    /// Deletes, with all they hold, the user's temporary folders under $TMPDIR whose owner
    /// process has ended and whose lock no one holds (killed processes leave them). Folders of
    /// another name, another user or without a readable owner are left alone.
    static void RemoveStaleFolders();

private:
    QTmpManager() = default;
    ~QTmpManager();

    /// The one manager, destroyed at exit.
    [[nodiscard]] static QTmpManager& Get();
    bool Create(const NBaseString& prefix, const NBaseString& extension, NFilePath& out);
    bool MakeFolder();

    std::mutex m_mutex;     // workers may make files too
    NFilePath m_folder;     // made on first use
    NFilePathArray m_files; // deleted at exit
    int m_ownerLock = -1;   // the open lock file of the folder; locked while it is
    pid_t m_owner = 0;      // the process that made the folder (a forked child is not it)
};
