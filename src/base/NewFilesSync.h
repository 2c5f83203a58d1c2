#pragma once

#include <set>
#include <string>

class NFilePath;

/// Many new files written as one piece of work, flushed to disk once at its end. While one is
/// current on a thread, NFile::WriteAll puts a file that did not exist before it (or that it
/// made itself) in place through its temporary as always, but without flushing the file and its
/// folder; Finish flushes each such file once, then each of their folders once. A file that
/// existed before is replaced with its own flushes, as without it.
class NewFilesSync
{
public:
    NewFilesSync();
    NewFilesSync(const NewFilesSync&) = delete;
    NewFilesSync& operator=(const NewFilesSync&) = delete;
    /// Finishes when Finish was not called.
    ~NewFilesSync();

    /// The one current on this thread; null when there is none.
    [[nodiscard]] static NewFilesSync* GetCurrent();

    /// Whether a save of target may leave its flushes to Finish: target does not exist, or was
    /// written under this one.
    [[nodiscard]] bool Defers(const NFilePath& target) const;
    /// Records target, put in place without its flushes.
    void Written(const NFilePath& target);
    /// Flushes the recorded files that still exist, then their folders; true when every flush
    /// succeeded. Nothing is recorded afterwards, and the object is no longer current.
    bool Finish();

private:
    NewFilesSync* m_previous;
    std::set<std::string> m_files;
    bool m_current = true;
};
