#pragma once

#include "base/NFilePath.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NBaseString;
class SaveFolderListings;
class SaveTemporary;
class XMLTree;

/// Many files replaced as one save. Stage writes each new content beside its file at once;
/// Commit flushes all of them to disk together, then replaces the files in the order they were
/// staged and flushes each folder once. A file is replaced only once its new content is on
/// disk; a file that is not replaced keeps its old content, and what was written for it is
/// removed. A batch destroyed before its Commit replaces nothing.
class NFileBatch
{
public:
    /// Told at Commit, in staging order, whether the file was replaced.
    using Done = std::function<void(bool replaced)>;

    NFileBatch();
    NFileBatch(const NFileBatch&) = delete;
    NFileBatch& operator=(const NFileBatch&) = delete;
    ~NFileBatch();

    /// The batch into which saves of the model stage their files instead of writing them at
    /// once; null when there is none. Only the main thread saves so.
    [[nodiscard]] static NFileBatch* GetCurrent();

    /// Makes a batch current for its lifetime.
    class Scope
    {
    public:
        explicit Scope(NFileBatch& batch);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        NFileBatch* m_previous;
    };

    /// Writes text as NFile::WriteAll would, creating the missing folders, into a temporary
    /// beside path's file. false (errno set) when it cannot: then nothing is staged and done is
    /// never called.
    bool Stage(const NFilePath& path, const NBaseString& text, Done done);
    /// Stage of the text of document (XMLTree::WriteToString), written on a worker thread
    /// while the caller goes on; the batch owns the document. A document or file that cannot
    /// be written is told at Commit. false (errno set), nothing staged, when the missing
    /// folders cannot be made.
    bool StageDocument(const NFilePath& path, std::unique_ptr<XMLTree> document, Done done);
    /// Flushes, replaces and tells every staged file's done; true when all were replaced. The
    /// batch is empty afterwards.
    bool Commit();
    /// Files staged so far.
    [[nodiscard]] int GetCount() const { return int(m_entries.size()); }
    /// During Commit: the staged files from first up to the one whose done is being told were
    /// all replaced.
    [[nodiscard]] bool WereReplaced(int first) const;

private:
    struct Entry;
    /// Makes path's missing folders; false (errno set) when it cannot.
    static bool CreateFolders(const NFilePath& path);
    /// Writes entry's new content beside its file.
    void Write(Entry& entry, const NBaseString& text);
    /// A writer thread: writes the queued documents.
    void WriteDocuments();
    /// Waits until every queued document is written and ends the writers.
    void StopWriters(bool dropQueued);
    /// Flushes the open temporaries from several threads at once and closes them.
    void SyncOpen();

    std::vector<std::unique_ptr<Entry>> m_entries;
    // Each folder is listed once for the stale temporaries of all its files.
    std::unique_ptr<SaveFolderListings> m_listings;
    std::atomic<int> m_open{0}; // temporaries still open
    int m_telling = -1;         // the entry whose done is being told
    std::vector<std::thread> m_writers;
    std::mutex m_mutex;                // guards the queue and the count
    std::condition_variable m_changed; // the queue or the count changed
    std::deque<Entry*> m_queued;       // documents to write
    int m_unwritten = 0;               // documents queued or being written
    bool m_stopping = false;
};
