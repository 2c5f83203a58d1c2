/*
 * Allocates the memory and texts that pass between mcom objects and their clients, and converts
 * texts between UTF-8, UTF-16 and the GUID form. SysAllocString and SysAllocStringUtf8 settle the
 * length and leave the allocation to SysAllocStringLen, whose block layout BstrBase relies on when
 * a text is freed or measured. The two converters decode their input in one pass and encode
 * through the Append functions. CLSIDFromString goes through UTF-8 first, so GuidFromString is the
 * one GUID parser here.
 */
#include "pairvect/mcom/McomStrings.h"

#include "pairvect/mcom/McomHexDigit.h"

#include <cstdio>
#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size)
{
    // malloc(0) may return null, which a caller would take for a failure; one byte keeps null for
    // real failures.
    return std::malloc(size == 0 ? 1 : size);
}

void* CoTaskMemRealloc(void* memory, std::size_t size)
{
    // A size of 0 must not reach realloc, which may free the block and return null. When realloc
    // fails, the old block stays valid and still belongs to the caller.
    return std::realloc(memory, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

namespace {

constexpr std::size_t kBstrPrefix = 4;

std::uint8_t* BstrBase(BSTR text)
{
    // Valid only for a pointer that SysAllocStringLen returned: the block given to free, and the
    // byte count, start 4 bytes before the text.
    return reinterpret_cast<std::uint8_t*>(text) - kBstrPrefix;
}

} // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length)
{
    // The byte count has to fit 32 bits together with the prefix and the final zero. The largest
    // length let through is 2147483644, which makes 4294967288 bytes of text and a block of
    // 4294967294.
    if (length > (0xFFFFFFFFu - kBstrPrefix - 2) / 2)
        return nullptr;
    const std::uint32_t bytes = length * 2;
    auto* base = static_cast<std::uint8_t*>(std::malloc(kBstrPrefix + bytes + 2));
    if (!base)
        return nullptr;
    std::memcpy(base, &bytes, kBstrPrefix);
    auto* data = reinterpret_cast<OLECHAR*>(base + kBstrPrefix);
    if (text)
        std::memcpy(data, text, bytes);
    else
        std::memset(data, 0, bytes);
    // The final zero is not part of the stored count, so a text may hold zeros of its own and
    // still be readable as a zero-terminated string.
    data[length] = 0;
    return data;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(BstrBase(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, BstrBase(text), kBstrPrefix);
    return bytes;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / 2;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000)
    {
        // Takes off 0x10000 so that 20 bits remain, ten for each surrogate: U+1F600 leaves 0xF600,
        // which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
    else
    {
        out += char16_t(c);
    }
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += char(c);
    }
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: a sequence never gives more UTF-16 units than it has bytes,
    // four bytes giving two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = std::uint8_t(text[i]);
        int extra;
        char32_t c;
        char32_t minimum;
        if (lead < 0x80)
        {
            out += char16_t(lead);
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up only values
        // past U+10FFFF, so they fall to the last branch, as stray continuation bytes do.
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        else
        {
            out += char16_t(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Stops at the first byte that is not a continuation, leaving j on it. E2 82 AC runs
        // through and builds 0x20AC; E2 82 41 stops with j on 41, so the result is one U+FFFD
        // followed by "A".
        for (; j < text.size() && j <= i + extra; ++j)
        {
            const auto next = std::uint8_t(text[j]);
            if ((next & 0xC0) != 0x80)
                break;
            c = c << 6 | (next & 0x3F);
        }
        // Refuses cut-off sequences, overlong forms (c below the minimum for its length), values
        // past U+10FFFF and encoded surrogates.
        if (j != i + 1 + extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            // A broken sequence: one replacement, then go on after its valid bytes.
            out += char16_t(kReplacement);
            i = j;
            continue;
        }
        AppendUtf16(out, c);
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Room for the longest result at once: no copy of a password is left in freed memory.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF)
        {
            // Reverses the split in AppendUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The second unit is used up here, hence the extra step of i.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

BSTR SysAllocStringUtf8(std::string_view text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    // The length is passed on explicitly, so zeros inside the text survive.
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

std::string BstrToUtf8(BSTR text)
{
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

std::string GuidToString(REFGUID guid)
{
    // 38 characters and the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3),
                  guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    // Positions of the dashes in "{8-4-4-4-12}"; every other inner character is a digit.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    std::uint8_t bytes[16];
    int count = 0;
    // Digits are read in pairs. Each group has an even number of them, so a pair never straddles a
    // dash, and the 36 inner characters fill exactly 16 bytes.
    for (std::size_t i = 1; i < 37;)
    {
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[count++] = std::uint8_t(high << 4 | low);
        i += 2;
    }
    GUID guid;
    // The text shows the first three fields most significant digit first, so they are put together
    // by value and not copied: "00020400" gives Data1 0x00020400. The last eight bytes stand in
    // the text in memory order.
    guid.Data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16
                 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    guid.Data2 = std::uint16_t(bytes[4] << 8 | bytes[5]);
    guid.Data3 = std::uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    const std::string narrow = GuidToString(guid);
    // A size below 39 gives 0 and leaves text unwritten.
    if (!text || size < int(narrow.size()) + 1)
        return 0;
    for (std::size_t i = 0; i < narrow.size(); ++i)
        text[i] = OLECHAR(narrow[i]);
    text[narrow.size()] = 0;
    return int(narrow.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    // Reads text up to its first zero; *clsid is written only when the parse succeeds.
    const std::optional<GUID> guid = GuidFromString(Utf16ToUtf8(text));
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    return CLSIDFromString(text, iid);
}
