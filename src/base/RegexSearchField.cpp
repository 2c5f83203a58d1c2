/*
 * Searches a label word by word, testing each word by plain text or by the expression that Prepare
 * compiled. Set must succeed before an expression can match.
 */
#include "base/RegexSearchField.h"

bool RegexSearchField::Set(const NBaseString& text, bool isRegex)
{
    m_text = text;
    m_isRegex = isRegex;
    return Prepare();
}

bool RegexSearchField::Prepare()
{
    if (!m_isRegex)
        return true;
    return CompileIgnoringCase(m_text, m_regex);
}

bool RegexSearchField::FindIn(const NBaseString& string, TRange<int>& out,
                              const TRange<int>& range) const
{
    const TRange<int> clamped = string.ClampRange(range);
    TRange<int> word;
    for (int start = clamped.first;
         start <= clamped.last && string.GetFirstWord(word, TRange<int>(start, clamped.last));
         start = word.last + 1)
    {
        TRange<int> found;
        // Comparing with the whole word rejects partial matches: the expression "cat" finds only
        // the first three letters of "cats", so that word is passed over.
        const bool matches = m_isRegex
                                 ? m_regex.Search(string, found, word) && found == word
                                 : string.Find(m_text, found, false, word);
        if (matches)
        {
            out = word;
            return true;
        }
    }
    return false;
}
