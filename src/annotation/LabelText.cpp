/*
 * Works out the texts that labels show or carry: a shortened display text, the next automatic
 * number and a text without outer blanks. The functions keep no state and work on the bytes of
 * UTF-8 text, treating only ASCII blanks, digits and letters specially. MakeLabelDisplayText and
 * GetLabelLinkKind both search with FindIgnoringCase, so a link word that the one recognises is
 * also found by the other.
 */
#include "annotation/LabelText.h"

#include "annotation/LabelLink.h"
#include "prefs/ParseNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Number of UTF-8 characters in text.
int CountCharacters(std::string_view text)
{
    int count = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so the two bytes C3 A9
    // count once.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

constexpr std::int64_t kNoInteger = std::numeric_limits<std::int32_t>::min();

/// The decimal integer that leads text after blanks and a sign; kNoInteger when none or beyond
/// the int range.
std::int64_t LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return kNoInteger;
    std::int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        n = n * 10 + (text[i] - '0');
        // Tested at each digit, so n cannot overflow. The bound is 2147483648, one above the
        // largest int, to let the magnitude of the smallest int through until the sign is applied.
        if (n > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return kNoInteger;
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<std::int32_t>::max() || n < std::numeric_limits<std::int32_t>::min())
        return kNoInteger;
    return n;
}
} // namespace

std::size_t FindIgnoringCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    {
        std::size_t k = 0;
        // Only 'A' to 'Z' get the 0x20 bit: 'H', 0x48, becomes 0x68, 'h', while other bytes
        // compare unchanged.
        while (k < word.size() &&
               (text[i + k] | (text[i + k] >= 'A' && text[i + k] <= 'Z' ? 0x20 : 0)) == word[k])
            ++k;
        if (k == word.size())
            return i;
    }
    return std::string_view::npos;
}

std::string MakeLabelDisplayText(std::string_view text, int maximum)
{
    std::string_view range = text;
    const LabelLinkKind kind = GetLabelLinkKind(text);
    // Indexed by the value of LabelLinkKind, so the order must follow that enumeration.
    const char* const prefixes[] = {"", "text:", "http:", "file:"};
    const bool link = kind != LabelLinkKind::None;
    if (link)
        range = text.substr(0, FindIgnoringCase(text, prefixes[int(kind)]));
    if (CountCharacters(range) > maximum)
    {
        // One character more than maximum lets a word that ends exactly there stay whole: with 5,
        // "alpha beta" gives the head "alpha " and then "alpha".
        const std::string_view head = Utf8Prefix(range, maximum + 1);
        const std::size_t blank = head.find_last_of(" \t\n\v\f\r");
        range = blank == std::string_view::npos ? head : head.substr(0, blank);
    }
    while (!range.empty() && IsBlank(range.back()))
        range.remove_suffix(1);
    std::string display(range);
    if (link)
        display += "...";
    return display;
}

std::string NextAutoNumber(std::string_view text, std::span<const double> values)
{
    std::int64_t n = LeadingInteger(text);
    std::int64_t max = 0;
    for (const double value : values)
    {
        // Truncating a value beyond the int range is undefined: such values count as no number.
        if (value == kNoNumber || std::isnan(value) ||
            !(value > double(std::numeric_limits<std::int32_t>::min()) - 1.0 &&
              value < double(std::numeric_limits<std::int32_t>::max()) + 1.0))
            continue;
        const auto v = std::int64_t(value);
        // A number already in use is given up: for the text "5" and the values 2, 5 and 7 the
        // answer is 8, while for 2 and 7 it stays 5.
        if (v == n)
            n = kNoInteger;
        max = std::max(max, v);
    }
    if (n < 1)
        n = max + 1;
    return std::to_string(n);
}

std::string TrimLabelText(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}
