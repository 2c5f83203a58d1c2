#include "base/NNumberStr.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace
{
// A double carries 17 significant decimal digits; more are asked of the conversion only to reach
// the units digit, so that plain notation shows every integer digit exactly.
constexpr int kMaxSignificant = 17;

/// Switches this thread to the C locale while a real number is written, so that the decimal
/// point is '.' whatever locale the user or the toolkit set.
class CLocaleScope
{
public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale()
    {
        // Kept for the life of the program; "C" is built into the C library and cannot fail.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }

    locale_t m_previous;
};

bool FitsFixedNotation(int n, int e)
{
    if (e <= 0)
        return e >= -3;
    return e - 3 < n;
}

/// Rounds value (finite, >= 0) to count significant digits, stores them in digits (no
/// terminator) and returns the decimal exponent of the first one.
int RoundToSignificant(double value, int count, char* digits)
{
    // d.ddd...e-ddd with up to kMaxLength digits
    // As printf's "%.*e" in the C locale writes it, without switching locales.
    char text[NNumberStr::kMaxLength + 16];
    const std::to_chars_result written = std::to_chars(
        text, text + sizeof text - 1, value, std::chars_format::scientific, count - 1);
    if (written.ec == std::errc())
        *written.ptr = 0;
    else
    {
        const CLocaleScope cLocale;
        std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    }
    const char* p = text;
    int n = 0;
    while (n < count && *p != 'e')
    {
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
        ++p;
    }
    p = std::strchr(p, 'e');
    return p != nullptr ? int(std::strtol(p + 1, nullptr, 10)) : 0;
}

int ClampWidth(int width)
{
    return std::clamp(width, 0, NNumberStr::kMaxLength);
}
} // namespace

NNumberStr::NNumberStr()
{
    m_buffer[0] = 0;
    TakeBuffer(0);
}

NNumberStr::NNumberStr(int value, int width)
{
    SetInt(value, width);
}

NNumberStr::NNumberStr(double value, int digits, int mode)
{
    SetDouble(value, digits, mode);
}

NNumberStr::NNumberStr(const NNumberStr& other) : NStr()
{
    const int length = int(std::strlen(other.m_buffer));
    std::memcpy(m_buffer, other.m_buffer, size_t(length) + 1);
    TakeBuffer(length);
}

NNumberStr& NNumberStr::operator=(const NNumberStr& other)
{
    if (this != &other)
    {
        const int length = int(std::strlen(other.m_buffer));
        std::memcpy(m_buffer, other.m_buffer, size_t(length) + 1);
        TakeBuffer(length);
    }
    return *this;
}

int NNumberStr::SetInt(int value, int width)
{
    if (width <= 1)
        return SetInt64(value, width);
    // Integers without the ' flag are written the same in every locale.
    TakeBuffer(std::snprintf(m_buffer, sizeof m_buffer, "%0*d", ClampWidth(width), value));
    return m_length;
}

int NNumberStr::SetInt64(std::int64_t value, int width)
{
    if (width <= 1)
    {
        // No padding: the digits as printf writes them, without its cost (peak tables write
        // millions of these).
        const std::to_chars_result end =
            std::to_chars(m_buffer, m_buffer + kMaxLength, static_cast<long long>(value));
        *end.ptr = 0;
        TakeBuffer(int(end.ptr - m_buffer));
        return m_length;
    }
    TakeBuffer(std::snprintf(m_buffer, sizeof m_buffer, "%0*lld", ClampWidth(width),
                             static_cast<long long>(value)));
    return m_length;
}

void NNumberStr::SetDouble(double value, int digits, int mode)
{
    const bool resolution = mode == 0 && digits <= 0;
    if (resolution || !std::isfinite(value))
    {
        // Infinity and NaN get the C library's text in every mode.
        const int decimals = !resolution ? 0 : digits < -kMaxDecimals ? kMaxDecimals : -digits;
        const CLocaleScope cLocale;
        TakeBuffer(std::snprintf(m_buffer, sizeof m_buffer, "%.*f", decimals, value));
        return;
    }

    TakeBuffer(0);
    if (value < 0)
    {
        AppendChar('-');
        value = -value;
    }
    int e = value == 0 ? -9 : int(std::floor(std::log10(value)));
    const bool automatic = mode != 0 && mode != 1 && mode != 2;
    if (mode == 0)
        digits = digits <= e ? e + 1 - digits : 1;
    const bool fixed = mode == 1 || (mode != 2 && FitsFixedNotation(digits, e));
    if (fixed && digits < e + 1)
        digits = e + 1;

    const int count = std::max(std::min(digits, std::max(e + 1, kMaxSignificant)), 1);
    char significant[kMaxLength + 1];
    e = RoundToSignificant(value, count, significant);
    if (value == 0)
        e = 0;
    int n = count;
    while (n > 1 && significant[n - 1] == '0')
        --n;

    // Rounding may have carried into a new digit, or left only a few digits to show.
    const bool showFixed = automatic && e > 5 ? FitsFixedNotation(n, e) : fixed;
    if (showFixed)
        AppendFixedDigits(significant, n, e);
    else
        AppendScientific(significant, n, e);
    m_buffer[m_length] = 0;
}

void NNumberStr::AppendChar(char c)
{
    // The sizes of the buffers are worked out so that this cannot happen.
    assert(m_length < kMaxLength);
    m_buffer[m_length++] = c;
}

void NNumberStr::AppendFixedDigits(const char* digits, int count, int exponent)
{
    if (exponent < 0)
    {
        AppendChar('0');
        if (exponent < -1)
        {
            AppendChar('.');
            for (int i = 0; i < -exponent - 1; ++i)
                AppendChar('0');
        }
    }
    int written = 0;
    for (; written < count; ++written)
    {
        if (written == exponent + 1)
            AppendChar('.');
        AppendChar(digits[written]);
    }
    for (; written < exponent + 1; ++written)
        AppendChar('0');
}

void NNumberStr::AppendScientific(const char* digits, int count, int exponent)
{
    AppendChar(digits[0]);
    if (count > 1)
    {
        AppendChar('.');
        for (int i = 1; i < count; ++i)
            AppendChar(digits[i]);
    }
    if (exponent != 0)
    {
        AppendChar('e');
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%d", exponent);
        for (int i = 0; i < length; ++i)
            AppendChar(text[i]);
    }
}

void NNumberStr::TakeBuffer(int length)
{
    m_text = m_buffer;
    m_length = length;
}
