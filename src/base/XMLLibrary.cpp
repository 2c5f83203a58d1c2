#include "base/XMLLibrary.h"

#include "base/NString.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

using namespace xercesc;

static_assert(std::is_same_v<XMLCh, char16_t>,
              "our headers name the library's characters char16_t");

namespace
{
constexpr const char* kEncoding = "UTF-8";

/// Initialise and Terminate of the library, once per process.
class LibraryLifetime
{
public:
    LibraryLifetime()
    {
        try
        {
            XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
        }
        catch (const XMLException&)
        {
            // Nothing to fall back on: later XML operations fail on their own.
        }
    }
    ~LibraryLifetime()
    {
        try
        {
            XMLPlatformUtils::Terminate();
        }
        catch (const XMLException&)
        {
            // At exit there is no one left to tell.
        }
    }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

/// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
int SequenceLength(const std::uint8_t* text, int i, int length)
{
    const std::uint8_t lead = text[i];
    if (lead < 0x80)
        return 1;
    int count = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        count = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        count = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        count = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    else
        return 0;
    if (count > length - i)
        return 0;
    if (text[i + 1] < low || text[i + 1] > high)
        return 0;
    for (int k = 2; k < count; ++k)
        if (text[i + k] < 0x80 || text[i + k] > 0xBF)
            return 0;
    return count;
}

/// text with every byte that begins no well-formed sequence replaced by U+FFFD.
std::string ReplaceMalformed(const NBaseString& text)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.GetText());
    const int length = text.GetLength();
    std::string out;
    out.reserve(std::size_t(length) + 16);
    for (int i = 0; i < length;)
    {
        const int n = SequenceLength(bytes, i, length);
        if (n == 0)
        {
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(text.GetText() + i, std::size_t(n));
        i += n;
    }
    return out;
}

std::u16string Transcode(const char* bytes, int length)
{
    TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(bytes), XMLSize_t(length), kEncoding);
    return std::u16string(wide.str(), wide.length());
}
} // namespace

void XMLLibrary::Use()
{
    static LibraryLifetime lifetime;
}

std::u16string XMLLibrary::ToXML(const NBaseString& text)
{
    Use();
    if (text.IsEmpty())
        return std::u16string();
    // Most texts are ASCII, whose characters are their own code units.
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    int ascii = 0;
    while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == length)
        return std::u16string(bytes, bytes + length);
    try
    {
        return Transcode(text.GetText(), text.GetLength());
    }
    catch (const XMLException&)
    {
        // Malformed UTF-8 (bytes of another code page): keep what can be kept.
        const std::string repaired = ReplaceMalformed(text);
        return Transcode(repaired.data(), int(repaired.size()));
    }
}

std::u16string XMLLibrary::ToXMLText(const NBaseString& text)
{
    // Most texts are ASCII without control characters: widened as they are, in one pass.
    const int length = text.GetLength();
    if (length > 0)
    {
        Use();
        const char* bytes = text.GetText();
        std::u16string plain(std::size_t(length), u'\0');
        int i = 0;
        // Eight bytes at a time while none is 0x80 or above or below 0x20; a block holding one
        // goes byte by byte, where tab and line ends pass.
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        constexpr std::uint64_t kBlanks = 0x2020202020202020u;
        bool plainSoFar = true;
        while (plainSoFar && i < length)
        {
            if (i + 8 <= length)
            {
                std::uint64_t block = 0;
                std::memcpy(&block, bytes + i, sizeof block);
                if ((block & kHigh) == 0 && ((block - kBlanks) & ~block & kHigh) == 0)
                {
                    char16_t* out = plain.data() + i;
                    const auto* in = reinterpret_cast<const unsigned char*>(bytes + i);
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = in[3];
                    out[4] = in[4];
                    out[5] = in[5];
                    out[6] = in[6];
                    out[7] = in[7];
                    i += 8;
                    continue;
                }
            }
            for (const int stop = std::min(i + 8, length); i < stop; ++i)
            {
                const auto c = static_cast<unsigned char>(bytes[i]);
                if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0x80)
                {
                    plainSoFar = false;
                    break;
                }
                plain[std::size_t(i)] = char16_t(c);
            }
        }
        if (i == length)
            return plain;
    }
    std::u16string value = ToXML(text);
    // Surrogates lie below U+FFFE: unit by unit is character by character here.
    std::erase_if(value, [](char16_t c)
                  { return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c >= 0xFFFE; });
    return value;
}

void XMLLibrary::FromXML(const char16_t* text, NString& out)
{
    Use();
    if (text == nullptr || *text == 0)
    {
        out.Clear();
        return;
    }
    const char16_t* end = text;
    while (*end != 0 && *end < 0x80)
        ++end;
    if (*end == 0)
    {
        // Short texts are narrowed on the stack.
        constexpr std::size_t kOnStack = 256;
        const std::size_t length = std::size_t(end - text);
        char onStack[kOnStack];
        std::string onHeap;
        char* ascii = onStack;
        if (length > kOnStack)
        {
            onHeap.resize(length);
            ascii = onHeap.data();
        }
        for (std::size_t i = 0; i < length; ++i)
            ascii[i] = char(text[i]);
        out.SetText(ascii, int(length));
        return;
    }
    try
    {
        TranscodeToStr bytes(text, kEncoding);
        out.SetText(reinterpret_cast<const char*>(bytes.str()), int(bytes.length()));
    }
    catch (const XMLException&)
    {
        // Only an unpaired surrogate fails here, which no parsed or built text holds.
        out.Clear();
    }
}
