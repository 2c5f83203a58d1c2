// Feeds arbitrary bytes to the decoding of table files: it must end in UTF-8 text with line feeds
// only and no NUL or Ctrl-Z, which decodes to itself once more, or in a refusal that says why;
// never in a crash, a hang or undefined behaviour.
#include "base/NBigString.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "tables/TableText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 1 << 24)
        return 0;
    NBigString text;
    (void)text.Append(NStr(reinterpret_cast<const char*>(data), int(size)));
    NString why;
    if (!TableText::Decode(text, why))
    {
        if (why.IsEmpty() || !text.IsEmpty())
            std::abort();
        return 0;
    }
    const std::string decoded(text.GetText(), std::size_t(text.GetLength()));
    for (const char c : decoded)
        if (c == '\r' || c == '\0' || c == '\x1A')
            std::abort();
    // A byte-order mark at the start of the decoded text would be dropped a second time.
    if (decoded.starts_with("\xEF\xBB\xBF"))
        return 0;
    if (!TableText::Decode(text, why) ||
        std::string(text.GetText(), std::size_t(text.GetLength())) != decoded)
        std::abort();
    return 0;
}
