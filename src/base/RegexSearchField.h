#pragma once

#include "base/NString.h"
#include "base/RegularExpression.h"
#include "base/TRange.h"

/// A search text that is a plain word or a case-insensitive regular expression, and the first
/// word of a label that it matches. The dialog that asks for it belongs to the window layer
/// (RegexSearchDialog).
class RegexSearchField
{
public:
    /// Stores both, then Prepare.
    bool Set(const NBaseString& text, bool isRegex);
    /// Compiles the text ignoring case when it is an expression; false when it does not compile.
    bool Prepare();

    /// The first word of range in string that matches: in plain mode the text occurs inside it
    /// ignoring case; as an expression, a match within the word covers all of it. False, out
    /// unchanged, when no word matches.
    bool FindIn(const NBaseString& string, TRange<int>& out,
                const TRange<int>& range = TRange<int>::All()) const;

    [[nodiscard]] const NString& GetText() const { return m_text; }
    [[nodiscard]] bool IsRegex() const { return m_isRegex; }

private:
    NString m_text;
    bool m_isRegex = false;
    RegularExpression m_regex; // compiled from the text when it is an expression
};
