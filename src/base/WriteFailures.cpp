/*
 * Gathers failed file writes so that one piece of work ends in one error box. The living
 * collections of a thread form a stack: a constructor makes its object the current one and
 * remembers the one below, and the destructor puts that one back, then passes its failures down
 * through Tell or, at the bottom, shows them. Collections must therefore end in the reverse order
 * of their making, on the thread that made them.
 */
#include "base/WriteFailures.h"

#include "base/MessageBox.h"
#include "base/SystemReason.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
thread_local WriteFailures* t_current = nullptr;

NString DetailOf(const WriteFailures::Failure& failure)
{
    if (failure.error == 0)
        return NString(failure.path.GetString());
    return NString(failure.path.GetString(), NStr("\n"), SystemReason(failure.error));
}

bool SameFailure(const WriteFailures::Failure& a, const WriteFailures::Failure& b)
{
    // Title and text do not count, so the wording of the first telling is the one kept.
    return a.error == b.error && a.path.IsEqual(b.path);
}
} // namespace

WriteFailures::WriteFailures() : m_outer(t_current)
{
    t_current = this;
}

WriteFailures::~WriteFailures()
{
    // Must come before the calls of Tell below: with this collection still current, each failure
    // would match itself there and be dropped as a duplicate.
    t_current = m_outer;
    if (m_outer == nullptr)
    {
        Show();
        return;
    }
    for (Failure& failure : m_failures)
        Tell(failure.title, failure.text, failure.path, failure.error);
}

void WriteFailures::Tell(const NBaseString& title, const NBaseString& text, const NFilePath& path,
                         int error)
{
    Failure failure{NString(title), NString(text), path, error};
    if (WriteFailures* current = t_current)
    {
        // A file told twice (by a writer and its caller) counts once.
        for (const Failure& kept : current->m_failures)
            if (SameFailure(kept, failure))
                return;
        current->m_failures.push_back(std::move(failure));
        return;
    }
    ShowMessage(nullptr, NMessageKind::Error, failure.title, failure.text, DetailOf(failure), -1);
}

std::vector<WriteFailures::Failure> WriteFailures::Take()
{
    return std::exchange(m_failures, {});
}

NString WriteFailures::Describe() const
{
    // The files without a reason first, then each reason in the order it first came, with its
    // files.
    std::vector<std::string> reasons{std::string()};
    std::vector<std::string> ofFailure;
    for (const Failure& failure : m_failures)
    {
        ofFailure.push_back(failure.error != 0 ? SystemReason(failure.error).GetText() : "");
        if (std::find(reasons.begin(), reasons.end(), ofFailure.back()) == reasons.end())
            reasons.push_back(ofFailure.back());
    }
    std::string out;
    // Failures a for reason R, b for none and c for R give "b\nR:\na\nc".
    for (const std::string& reason : reasons)
    {
        if (!reason.empty())
            out += (out.empty() ? "" : "\n") + reason + ":";
        for (std::size_t i = 0; i < m_failures.size(); ++i)
            if (ofFailure[i] == reason)
                out += (out.empty() ? "" : "\n") + std::string(m_failures[i].path.GetText());
    }
    return NString(out.c_str());
}

void WriteFailures::Show()
{
    if (m_failures.empty())
        return;
    if (m_failures.size() == 1)
    {
        const Failure& failure = m_failures.front();
        ShowMessage(nullptr, NMessageKind::Error, failure.title, failure.text, DetailOf(failure),
                    -1);
    }
    else
    {
        const std::string count = std::to_string(m_failures.size()) + " files could not be saved.";
        ShowMessage(nullptr, NMessageKind::Error, m_failures.front().title, NStr(count.c_str()),
                    Describe(), -1);
    }
    // Forgotten once shown, so that the destructor does not show them a second time.
    m_failures.clear();
}
