/*
 * Turns label text into numbers independently of the process's locale, and supplies a tolerant
 * comparison and a UTF-8 cut. ParseNumber isolates one run of characters, tries the quick
 * conversion, and falls back to the C library for what that does not take whole. Its value and its
 * result are separate answers: a number may be delivered although the result is false.
 */
#include "prefs/ParseNumber.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
constexpr std::size_t kMaxRun = 100;

// The blanks of isspace in the "C" locale.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Created once and kept for the life of the process, since creating a locale for each number would
// be costly.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
} // namespace

bool ParseNumber(std::string_view text, double& value)
{
    value = kNoNumber;
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && end - begin < kMaxRun && !IsBlank(text[end]) && text[end] != '\0')
        ++end;
    if (end == begin)
        return false;
    // A plain decimal run that converts whole reads here as strtod reads it (both round
    // correctly); signs, hexadecimals, infinities, not-numbers and partial runs go to strtod.
    if (text[begin] != '+')
    {
        double fast = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + end;
        const auto [stop, error] = std::from_chars(first, last, fast, std::chars_format::general);
        if (error == std::errc() && stop == last && std::isfinite(fast))
        {
            value = fast;
            // A run cut at 100 characters also fails here, because the next character is not
            // blank.
            for (std::size_t i = end; i < text.size(); ++i)
                if (!IsBlank(text[i]))
                    return false;
            return true;
        }
    }
    // The copy supplies the terminating zero that strtod_l needs. For "1.5kg" it converts 1.5 and
    // stops at "k", so value is 1.5 and the result false.
    const std::string run(text.substr(begin, end - begin));
    char* stop = nullptr;
    const double converted = strtod_l(run.c_str(), &stop, CLocale());
    if (stop == run.c_str())
        return false;
    value = converted;
    for (std::size_t i = begin + std::size_t(stop - run.c_str()); i < text.size(); ++i)
        if (!IsBlank(text[i]))
            return false;
    return true;
}

// When an operand is not a number both comparisons are false and the answer is 0.
int CompareWithTolerance(double a, double b, double tolerance)
{
    if (a > b + tolerance)
        return 1;
    if (a < b - tolerance)
        return -1;
    return 0;
}

// With 2 characters, "aéb" gives the 3 bytes of "aé". A negative count is never reached, so the
// whole text is returned.
std::string_view Utf8Prefix(std::string_view text, int characters)
{
    std::size_t i = 0;
    for (int count = 0; i < text.size(); ++count)
    {
        if (count == characters)
            break;
        ++i;
        // Continuation bytes belong to the character before them.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}
