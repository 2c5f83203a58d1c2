#pragma once

#include "base/NFilePath.h"

/// The hidden file beside a target that a whole-file save writes and then renames over it:
/// ".<name>~<process id>-<six letters or digits>", locked while its descriptor is open. Making
/// one first removes the target's temporaries whose writer is gone (killed saves leave them);
/// nothing else in the folder is touched.
class SaveTemporary
{
public:
    /// Removes the target's stale temporaries and creates a new empty one with permission under
    /// the umask; IsOpen tells whether it could be made (errno tells why not).
    explicit SaveTemporary(const NFilePath& target, unsigned permission = 0666);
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
    static void RemoveStale(const NFilePath& target);

private:
    NFilePath m_path;
    int m_descriptor = -1;
    bool m_kept = false;
};
