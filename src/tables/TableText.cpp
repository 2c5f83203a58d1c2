#include "tables/TableText.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/SystemHelpers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr unsigned char kCtrlZ = 0x1A;

/// Where a decoder stands: lines and columns from 1, columns in characters.
struct Position
{
    int line = 1;
    int column = 1;
};

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

void Refuse(NString& why, const Position& at, const char* encoding, const std::string& fault)
{
    const std::string text = "line " + std::to_string(at.line) + " is not " + encoding + " text (" +
                             fault + " at column " + std::to_string(at.column) +
                             "); save the table as UTF-8";
    why = NStr(text.c_str(), int(text.size()));
}

/// Whether a code point may follow the Ctrl-Z that ends a text: old files end with Ctrl-Z and
/// line ends only.
bool EndsText(std::uint32_t c)
{
    return c == kCtrlZ || c == '\r' || c == '\n';
}

/// The length of the UTF-8 sequence at s (n bytes left) when it is a well-formed one of at
/// least two bytes, else 0.
int SequenceLength(const unsigned char* s, int n)
{
    const unsigned char c = s[0];
    int length = 0;
    // The second byte's bounds exclude overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || n < length || s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

/// UTF-8 from offset from on, in place.
bool DecodeUtf8(NBigString& text, int from, NString& why)
{
    auto* s = reinterpret_cast<unsigned char*>(text.GetBuffer());
    const int n = text.GetLength();
    Position at;
    int w = 0;
    int r = from;
    while (r < n)
    {
        const unsigned char c = s[r];
        if (c >= 0x80)
        {
            const int length = SequenceLength(s + r, n - r);
            if (length == 0)
            {
                Refuse(why, at, "UTF-8", "byte " + Hex(c, 2));
                return false;
            }
            for (int i = 0; i < length; ++i)
                s[w++] = s[r++];
            ++at.column;
            continue;
        }
        if (c == '\r' || c == '\n')
        {
            s[w++] = '\n';
            r += c == '\r' && r + 1 < n && s[r + 1] == '\n' ? 2 : 1;
            ++at.line;
            at.column = 1;
            continue;
        }
        if (c == kCtrlZ && std::all_of(s + r, s + n, [](unsigned char b) { return EndsText(b); }))
            break;
        if (c == 0 || c == kCtrlZ)
        {
            Refuse(why, at, "UTF-8", "byte " + Hex(c, 2));
            return false;
        }
        s[w++] = c;
        ++r;
        ++at.column;
    }
    (void)text.SetLength(w, true);
    return true;
}

/// Code points of UTF-16 text: units of two bytes in the given order from offset from on.
class Utf16Reader
{
public:
    Utf16Reader(const NBigString& text, int from, bool bigEndian)
        : m_bytes(reinterpret_cast<const unsigned char*>(text.GetText())),
          m_length(text.GetLength()), m_at(from), m_bigEndian(bigEndian)
    {
    }

    /// The next code point into c; false at the end or at a fault (told in why).
    bool Next(std::uint32_t& c, const Position& at, NString& why)
    {
        if (m_at >= m_length)
            return false;
        if (m_length - m_at < 2)
            return Fail(why, at, "byte " + Hex(m_bytes[m_at], 2) + " alone");
        const std::uint32_t unit = Unit();
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return Fail(why, at, "unpaired surrogate " + Hex(unit, 4));
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (m_length - m_at < 2 || PeekUnit() < 0xDC00 || PeekUnit() > 0xDFFF)
                return Fail(why, at, "unpaired surrogate " + Hex(unit, 4));
            c = 0x10000 + ((unit - 0xD800) << 10) + (Unit() - 0xDC00);
            return true;
        }
        if (unit == 0)
            return Fail(why, at, "character " + Hex(unit, 4));
        c = unit;
        return true;
    }

    /// Whether nothing but Ctrl-Z and line ends is left (a whole number of units).
    [[nodiscard]] bool OnlyEndLeft() const
    {
        if ((m_length - m_at) % 2 != 0)
            return false;
        for (int at = m_at; at < m_length; at += 2)
        {
            const unsigned a = m_bytes[at];
            const unsigned b = m_bytes[at + 1];
            if (!EndsText(m_bigEndian ? (a << 8 | b) : (b << 8 | a)))
                return false;
        }
        return true;
    }

    /// Whether the code point read last was the end of the text rather than a fault.
    [[nodiscard]] bool Failed() const { return m_failed; }
    /// Whether the next code point is a line feed (which then is skipped).
    bool SkipLineFeed()
    {
        if (m_length - m_at < 2 || PeekUnit() != '\n')
            return false;
        m_at += 2;
        return true;
    }

private:
    [[nodiscard]] std::uint32_t PeekUnit() const
    {
        const unsigned a = m_bytes[m_at];
        const unsigned b = m_bytes[m_at + 1];
        return m_bigEndian ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t Unit()
    {
        const std::uint32_t unit = PeekUnit();
        m_at += 2;
        return unit;
    }
    bool Fail(NString& why, const Position& at, const std::string& fault)
    {
        Refuse(why, at, "UTF-16", fault);
        m_failed = true;
        return false;
    }

    const unsigned char* m_bytes;
    int m_length;
    int m_at;
    bool m_bigEndian;
    bool m_failed = false;
};

/// The UTF-8 bytes of a code point into out (at least 4 bytes); answers how many.
int PutUtf8(std::uint32_t c, char* out)
{
    if (c < 0x80)
    {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800)
    {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

/// Runs put(bytes, count) over the UTF-8 of the UTF-16 text, line ends made LF; false at a fault.
template <class Put> bool WalkUtf16(const NBigString& text, bool bigEndian, NString& why, Put put)
{
    Utf16Reader reader(text, 2, bigEndian);
    Position at;
    std::uint32_t c = 0;
    char bytes[4];
    while (reader.Next(c, at, why))
    {
        if (c == kCtrlZ)
        {
            if (reader.OnlyEndLeft())
                return true;
            Refuse(why, at, "UTF-16", "character " + Hex(c, 4));
            return false;
        }
        if (c == '\r' || c == '\n')
        {
            if (c == '\r')
                (void)reader.SkipLineFeed();
            bytes[0] = '\n';
            put(bytes, 1);
            ++at.line;
            at.column = 1;
            continue;
        }
        put(bytes, PutUtf8(c, bytes));
        ++at.column;
    }
    return !reader.Failed();
}

/// UTF-16 after its byte-order mark: measured first, so that the UTF-8 takes one exact buffer.
bool DecodeUtf16(NBigString& text, bool bigEndian, NString& why)
{
    std::int64_t size = 0;
    if (!WalkUtf16(text, bigEndian, why, [&size](const char*, int n) { size += n; }))
        return false;
    NBigString decoded;
    if (size >= INT_MAX || !decoded.SetCapacity(int(size), false))
    {
        why = std::strerror(ENOMEM);
        return false;
    }
    (void)WalkUtf16(text, bigEndian, why,
                    [&decoded](const char* bytes, int n) { (void)decoded.Append(NStr(bytes, n)); });
    text = std::move(decoded);
    return true;
}

void SetReason(NString& why, int error)
{
    char buffer[256];
    why = DescribeOpenError(error, buffer, sizeof buffer);
}
} // namespace

bool TableText::Decode(NBigString& text, NString& why)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.GetText());
    const int n = text.GetLength();
    bool done = false;
    if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE)
        done = DecodeUtf16(text, false, why);
    else if (n >= 2 && s[0] == 0xFE && s[1] == 0xFF)
        done = DecodeUtf16(text, true, why);
    else
    {
        const bool marked = n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
        done = DecodeUtf8(text, marked ? 3 : 0, why);
    }
    if (!done)
        text.Clear();
    return done;
}

bool TableText::ReadFile(const NFilePath& path, NBigString& text, NString& why)
{
    text.Clear();
    int error = 0;
    const int descriptor = OpenExistingFile(path, O_RDONLY, error);
    if (descriptor < 0)
    {
        SetReason(why, error);
        return false;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (status.st_size >= INT_MAX)
        error = EFBIG;
    // The size the file has now in one block; whatever it gained since comes after.
    int length = 0;
    const int expected = error == 0 ? int(status.st_size) : 0;
    if (error == 0 && expected > 0 && !text.SetCapacity(expected, false))
        error = ENOMEM;
    char block[1 << 16];
    while (error == 0)
    {
        char* into = length < expected ? text.GetBuffer() + length : block;
        const std::size_t room = length < expected ? std::size_t(expected - length) : sizeof block;
        const ssize_t got = read(descriptor, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;
        else if (into != block)
        {
            length += int(got);
            (void)text.SetLength(length, true);
        }
        else if (!text.Append(NStr(block, int(got))))
            error = text.GetLength() > INT_MAX - int(got) - 1 ? EFBIG : ENOMEM;
        else
            length = text.GetLength();
    }
    (void)close(descriptor);
    if (error != 0)
    {
        text.Clear();
        SetReason(why, error);
        return false;
    }
    return Decode(text, why);
}
