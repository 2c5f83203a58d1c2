#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"

#include <vector>

/// Failed writes told to the user. Alone, each is an error box of its own; while a WriteFailures
/// lives on the thread, the failures are kept for one box of the whole piece of work (a batch of
/// saves), shown when it ends.
class WriteFailures
{
public:
    struct Failure
    {
        NString title;
        NString text;
        NFilePath path;
        int error = 0; // errno; 0: no reason of the system's
    };

    /// Collects the failures told on this thread from now until it ends.
    WriteFailures();
    /// Hands what it holds to the collection it was made in, if any, else shows it (Show).
    ~WriteFailures();
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;

    /// A write of path failed for error (errno; 0 for none): the error box titled title with
    /// text, the path and the reason in its detail; kept instead while a collection lives.
    static void Tell(const NBaseString& title, const NBaseString& text, const NFilePath& path,
                     int error);

    [[nodiscard]] bool IsEmpty() const { return m_failures.empty(); }
    [[nodiscard]] const std::vector<Failure>& Get() const { return m_failures; }
    /// The failures, which this collection forgets.
    [[nodiscard]] std::vector<Failure> Take();
    /// Each reason followed by its files, one a line ("The disk is full:\n/a/b.ims\n...").
    [[nodiscard]] NString Describe() const;
    /// One error box for all (none when there is none), then forgets them: a single failure as
    /// Tell shows it alone; several under the first's title, their count as the text and
    /// Describe as the detail.
    void Show();

private:
    std::vector<Failure> m_failures;
    WriteFailures* m_outer;
};
