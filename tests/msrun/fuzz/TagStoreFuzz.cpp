// Feeds arbitrary bytes to the tag store as the file that holds it, then writes a set of parts
// into it: a write that answers true must read back exactly those parts, and a write that is
// refused (false or an NException) must leave the file byte for byte as it was. Reading must end
// in a result or an NException, never in a crash, a hang or undefined behaviour.
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
/// The input as a file in a folder of its own: TIFFs are replaced by a copy beside them.
const std::string& InputPath()
{
    static const std::string path = []
    {
        const char* root = std::getenv("TMPDIR");
        std::string folder =
            std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/tagstore-fuzz-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/input.tif";
    }();
    return path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

char* Copy(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

/// One of three sets, so that stores shrink, grow and stay: none, two short parts, every slot.
void FillParts(TagParts& parts, std::size_t choice)
{
    if (choice % 3 == 1)
    {
        (void)parts.Set(3, Copy("ab"));
        (void)parts.Set(12, Copy("xyz"));
    }
    else if (choice % 3 == 2)
    {
        for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
            (void)parts.Set(slot, Copy(std::string(std::size_t(slot) * 7 + 1, char('a' + slot))));
    }
}

/// The store operation's answer; an NException (a damaged file: the clean failure) is false.
template <typename Operation>
bool Answer(Operation operation)
{
    try
    {
        return operation();
    }
    catch (const NException&)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& name = InputPath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << input;
        if (!out)
            return 0;
    }
    const NFilePath path(NFilePath::Empty(), NStr(name.c_str()));
    TagParts old;
    (void)Answer([&] { return ReadTagParts(old, path); });

    TagParts parts;
    FillParts(parts, size);
    if (!Answer([&] { return WriteTagParts(parts, path); }))
    {
        if (ReadBytes(name) != input)
            __builtin_trap(); // a refused write changed the file
        return 0;
    }
    TagParts read;
    if (!Answer([&] { return ReadTagParts(read, path); }))
        __builtin_trap(); // a write that answered true does not read back
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        const char* expected = parts.Get(slot);
        const char* got = read.Get(slot);
        if ((expected == nullptr) != (got == nullptr) ||
            (expected != nullptr && std::strcmp(expected, got) != 0))
            __builtin_trap(); // a part read back differs
    }
    return 0;
}
