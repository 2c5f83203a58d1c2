#pragma once

#include "base/NFilePath.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NBigString;
class NHashString;
class NTagName;
class XMLTree;

/// Files read and parsed on worker threads ahead of the reads of this thread that need them.
/// While a read-ahead is current, XMLTree::ReadFile takes the document parsed for its file when
/// the file is still the one parsed and was read with the same pruning; otherwise, and for a
/// file that did not parse, it reads the file itself. Its results and messages are therefore
/// those of a read without it. The workers touch nothing but their own file and document.
class XMLReadAhead
{
public:
    XMLReadAhead();
    XMLReadAhead(const XMLReadAhead&) = delete;
    XMLReadAhead& operator=(const XMLReadAhead&) = delete;
    /// Waits for the parse under way and drops what was not taken.
    ~XMLReadAhead();

    /// The read-ahead that XMLTree::ReadFile asks; null when there is none. Main thread only.
    [[nodiscard]] static XMLReadAhead* GetCurrent();

    /// Makes a read-ahead current for its lifetime.
    class Scope
    {
    public:
        explicit Scope(XMLReadAhead& readAhead);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        XMLReadAhead* m_previous;
    };

    /// Queues path, to be parsed as an XMLTree pruned by PruneNested(pruneName, pruneDepth)
    /// parses it. Files are parsed in the order they were added, a few ahead of the last taken.
    void Add(const NFilePath& path, const NTagName& pruneName, int pruneDepth);
    /// The tree parsed for path with that pruning, and in text the text it was parsed from;
    /// waits for it. Null when there is none, it did not parse or the file changed since.
    std::unique_ptr<XMLTree> Take(const NFilePath& path, const NHashString& pruneKey,
                                  int pruneDepth, NBigString& text);

private:
    struct Job;
    /// A worker: parses the next job while it lies within reach of the last taken.
    void Work();

    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;  // the next job to parse
    std::size_t m_taken = 0; // one past the last job taken
    bool m_stopping = false;
};
