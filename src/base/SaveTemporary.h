#pragma once

#include "base/NFilePath.h"
#include "base/NStringArray.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

/// The names in folders, each listed once for many saves (those of one batch), from any
/// thread: stale temporaries are looked for in what a folder held at its first save.
class SaveFolderListings
{
public:
    /// The names in folder, listed at the first call for it.
    [[nodiscard]] std::shared_ptr<const NStringArray> Get(const NFilePath& folder);

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const NStringArray>> m_names;
};

/// The hidden file beside a target that a whole-file save writes and then renames over it:
/// ".<name>~<process id>-<six letters or digits>", locked while its descriptor is open. Making
/// one first removes the target's temporaries whose writer is gone (killed saves leave them);
/// nothing else in the folder is touched.
class SaveTemporary
{
public:
    /// Removes the target's stale temporaries and creates a new empty one with permission under
    /// the umask; IsOpen tells whether it could be made (errno tells why not).
    /// With listings, the folder's names are taken from there.
    explicit SaveTemporary(const NFilePath& target, unsigned permission = 0666,
                           SaveFolderListings* listings = nullptr);
    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;
    /// Closes the descriptor and deletes the file unless it was kept; errno is kept.
    ~SaveTemporary();

    [[nodiscard]] bool IsOpen() const { return m_descriptor >= 0; }
    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    /// Open while the object is, -1 once closed; it carries the lock.
    [[nodiscard]] int GetDescriptor() const { return m_descriptor; }
    /// Closes the descriptor; its result (errno on failure). The name still shows a live writer.
    bool Close();
    /// The file is renamed or wanted: the destructor leaves it.
    void Keep() { m_kept = true; }

    /// Deletes target's temporaries whose writing process has ended and which no one holds.
    static void RemoveStale(const NFilePath& target, SaveFolderListings* listings = nullptr);

private:
    NFilePath m_path;
    int m_descriptor = -1;
    bool m_kept = false;
};
