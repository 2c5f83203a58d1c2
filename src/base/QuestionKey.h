#pragma once

#include "base/NString.h"

/// The key under which the answer of a notice or question is remembered. Callers keep theirs in a
/// function-local static, so each place of use numbers its key once.
class QuestionKey
{
public:
    /// The next number of the process-wide key counter (0, 1, ...), no name.
    QuestionKey();
    /// A numbered key whose name makes its question answerable from a running script.
    explicit QuestionKey(const NBaseString& name);

    /// -1 for NoKey.
    [[nodiscard]] int GetNumber() const { return m_number; }
    [[nodiscard]] const NString& GetName() const { return m_name; }

    /// Number -1, no name: an answer under it is never remembered and no check box is offered.
    static const QuestionKey NoKey;

private:
    struct Unnumbered
    {
    };
    explicit QuestionKey(Unnumbered);

    int m_number;
    NString m_name;
};
