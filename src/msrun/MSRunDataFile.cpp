#include "msrun/MSRunDataFile.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFile.h"
#include "base/NFileBatch.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/SystemHelpers.h"
#include "base/WriteFailures.h"
#include "msrun/FileID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/PlainXML.h"
#include "msrun/TagParts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace
{
/// The element and attribute names of the file.
struct Names
{
    NTagName file{NStr("File")};
    NTagName image{NStr("Image")};
    NTagName type{NStr("Type")};
    NTagName tags{NStr("Tags")};
    NTagName tag{NStr("Tag")};
    NTagName id{NStr("Id")};
};

const Names& Name()
{
    static const Names names;
    return names;
}

using Slots = std::array<std::unique_ptr<char[]>, TagParts::kSlotCount>;

/// Whether text reads back from the file as written: printable ASCII, tabs and line ends (the
/// XML layer drops other controls).
bool ReadsBack(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
    });
}

/// Keeps the data file just written at path in the current record cache when every text reads
/// back as written.
void KeepWritten(const NFilePath& path, const NFilePath& imagePath,
                 const GlobalID& imageIdentifier, std::int32_t imageKind, const TagParts& tags)
{
    MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
    if (cache == nullptr)
        return;
    NFilePath universal;
    (void)ToUniversalPath(imagePath, universal);
    const NString identifierText = imageIdentifier.GetText();
    const std::string_view pathText(universal.GetText());
    const std::string_view identifier(identifierText.GetText());
    // A path or identifier with line ends would not read back alike.
    if (pathText.empty() || !ReadsBack(pathText) || !ReadsBack(identifier) ||
        pathText.find_first_of("\r\n") != std::string_view::npos ||
        identifier.find_first_of("\r\n") != std::string_view::npos)
        return;
    auto file = std::make_shared<MSRunRecordCache::DataFile>();
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const char* text = tags.Get(slot))
        {
            if (!ReadsBack(text))
                return;
            file->slots[std::size_t(slot)].emplace(text);
        }
    file->imagePath.SetStoredText(universal.GetString());
    (void)file->imageIdentifier.FromString(identifierText);
    file->imageKind = imageKind;
    cache->KeepDataFile(path, NFile::Stamp::Of(path), std::move(file));
}

/// The file's text without a document, when every name and text is plain.
bool WritePlain(const NFilePath& imagePath, const GlobalID& imageIdentifier,
                std::int32_t imageKind, const TagParts& tags, std::string& out)
{
    const Names& names = Name();
    NFilePath universal;
    (void)ToUniversalPath(imagePath, universal);
    PlainXMLWriter writer(TagText(names.file));
    writer.Begin(TagText(names.image));
    writer.Element("Path", TextView(universal.GetString()));
    writer.Element(TagText(names.id), TextView(imageIdentifier.GetText()));
    writer.Element(TagText(names.type), std::to_string(imageKind));
    writer.End();
    writer.Begin(TagText(names.tags));
    const std::string_view tag = TagText(names.tag);
    const std::string_view type = TagText(names.type);
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const char* text = tags.Get(slot))
            writer.Element(tag, text, type, std::to_string(slot));
    writer.End();
    return writer.Finish(out);
}

/// The document of a data file.
void BuildDocument(NOutputXML& writer, const NFilePath& imagePath,
                   const GlobalID& imageIdentifier, std::int32_t imageKind,
                   const TagParts& tags)
{
    writer.BeginNode(Name().image);
    FileID::WriteIdentifier(writer, imagePath, imageIdentifier);
    writer.WriteInt(Name().type, imageKind);
    writer.EndNode();
    writer.BeginNode(Name().tags);
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        if (const char* text = tags.Get(slot))
        {
            XMLNode element = writer.GetNode().AddElementWithText(Name().tag, NStr(text));
            (void)element.SetAttributeInt(Name().type, slot);
        }
    }
    writer.EndNode();
}
/// The file's bytes as its reader takes them (CR LF as LF), when they are all plain: printable
/// ASCII, tabs and line ends. false for anything else.
bool ReadPlainBytes(const NFilePath& path, std::string& out)
{
    NFile file(path);
    const std::int64_t size = NFile::GetSize(path);
    // Failures are answered, not thrown: the library reads the file again and tells.
    const NExceptionManager quiet(false);
    if (size <= 0 || size > (std::int64_t(1) << 26) || !file.OpenExisting(NFile::kRead, false))
        return false;
    std::string bytes(std::size_t(size), '\0');
    int count = 0;
    if (!file.ReadAt(0, bytes.data(), int(size), count) || count != int(size))
        return false;
    out.clear();
    out.reserve(bytes.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n')
            continue;
        if (c != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            return false;
        out.append(bytes, start, i - start);
        start = i + 1;
    }
    out.append(bytes, start, std::string::npos);
    return true;
}

/// The text of the element name at or after from in text, its escapes undone; at then points
/// after its end tag. false when there is none or it holds an escape the writer does not make.
bool TakeElementText(std::string_view text, std::string_view start, std::string_view end,
                     std::size_t& at, std::string& out)
{
    const std::size_t open = text.find(start, at);
    if (open == std::string_view::npos)
        return false;
    const std::size_t first = open + start.size();
    const std::size_t close = text.find(end, first);
    if (close == std::string_view::npos)
        return false;
    out.clear();
    for (std::size_t i = first; i < close; ++i)
    {
        if (text[i] != '&')
        {
            const std::size_t escape = std::min(text.find('&', i), close);
            out.append(text.substr(i, escape - i));
            i = escape - 1;
            continue;
        }
        static constexpr std::pair<std::string_view, char> kEscapes[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
        bool known = false;
        for (const auto& [escape, c] : kEscapes)
            if (text.substr(i, escape.size()) == escape)
            {
                out += c;
                i += escape.size() - 1;
                known = true;
                break;
            }
        if (!known)
            return false;
    }
    at = close + end.size();
    return true;
}

/// What Read gives, taken without the XML library from a file that is exactly what WritePlain
/// writes for it (so the library would read the same); false for any other file.
bool ReadPlain(const NFilePath& path, Slots* slots, NFilePath& imagePath, GlobalID& imageIdentifier,
               std::int32_t& imageKind)
{
    std::string text;
    if (!ReadPlainBytes(path, text))
        return false;
    const std::string_view view(text);
    std::size_t at = view.find("<Image>");
    std::string pathText;
    std::string identifierText;
    std::string kindText;
    if (at == std::string_view::npos || !TakeElementText(view, "<Path>", "</Path>", at, pathText) ||
        !TakeElementText(view, "<Id>", "</Id>", at, identifierText) ||
        !TakeElementText(view, "<Type>", "</Type>", at, kindText) || pathText.empty() ||
        kindText.empty() || kindText.size() > 9 ||
        kindText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    NFilePath readPath;
    readPath.SetStoredText(NStr(pathText.c_str()));
    GlobalID readIdentifier;
    (void)readIdentifier.FromString(NStr(identifierText.c_str()));
    const std::int32_t readKind = std::stoi(kindText);
    TagParts tags;
    at = view.find("<Tags>", at);
    if (at == std::string_view::npos)
        return false;
    constexpr std::string_view kTag = "<Tag Type=\"";
    for (std::size_t next = view.find(kTag, at); next != std::string_view::npos;
         next = view.find(kTag, at))
    {
        const std::size_t digits = next + kTag.size();
        const std::size_t quote = view.find("\">", digits);
        if (quote == std::string_view::npos || quote == digits || quote - digits > 2 ||
            view.substr(digits, quote - digits).find_first_not_of("0123456789") !=
                std::string_view::npos)
            return false;
        const int slot = std::stoi(std::string(view.substr(digits, quote - digits)));
        std::string slotText;
        at = quote;
        // A file with an empty text goes through the library.
        if (slot >= TagParts::kSlotCount || tags.Get(slot) != nullptr ||
            !TakeElementText(view, "\">", "</Tag>", at, slotText) || slotText.empty())
            return false;
        auto copy = std::make_unique<char[]>(slotText.size() + 1);
        std::memcpy(copy.get(), slotText.c_str(), slotText.size() + 1);
        (void)tags.Set(slot, copy.release());
    }
    std::string written;
    if (!WritePlain(readPath, readIdentifier, readKind, tags, written) || written != text)
        return false;
    if (slots != nullptr)
        for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
            if (const char* part = tags.Get(slot))
            {
                const std::size_t length = std::strlen(part);
                auto copy = std::make_unique<char[]>(length + 1);
                std::memcpy(copy.get(), part, length + 1);
                (*slots)[std::size_t(slot)] = std::move(copy);
            }
    imagePath = readPath;
    imageIdentifier = readIdentifier;
    imageKind = readKind;
    return true;
}

/// The reader, the image reference and, when slots is not null, the tags.
bool Read(const NFilePath& path, Slots* slots, NFilePath& imagePath, GlobalID& imageIdentifier,
          std::int32_t& imageKind, bool report)
{
    // A file as this program writes it is taken without the library.
    if (ReadPlain(path, slots, imagePath, imageIdentifier, imageKind))
        return true;
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, Name().file, report, false) || !reader.EnterNode(Name().image, report))
        return false;
    NFilePath readPath;
    GlobalID readIdentifier;
    int readKind = 0;
    if (!FileID::ReadIdentifier(reader.GetNode(), readPath, readIdentifier) ||
        !reader.ReadInt(Name().type, readKind, report))
        return false;
    reader.LeaveNode();
    if (slots != nullptr)
    {
        if (!reader.EnterNode(Name().tags, report))
            return false;
        XMLNode child;
        if (reader.GetNode().GetFirstChild(child))
        {
            for (; !child.IsEmpty(); child.GetNextSibling(child))
            {
                int slot = -1;
                NBigString text;
                // Only the store's own slots: a slot number from a file indexes the parts.
                if (!HasNameIgnoringCase(child, Name().tag) ||
                    !child.GetAttributeInt(Name().type, slot) || slot < 0 ||
                    slot >= TagParts::kSlotCount || !child.GetLongText(text))
                    continue;
                const std::size_t length = std::size_t(text.GetLength());
                auto copy = std::make_unique<char[]>(length + 1);
                std::memcpy(copy.get(), text.GetText(), length);
                copy[length] = 0;
                (*slots)[std::size_t(slot)] = std::move(copy);
            }
        }
    }
    imagePath = readPath;
    imageIdentifier = readIdentifier;
    imageKind = readKind;
    return true;
}
} // namespace

bool WriteMSRunDataFile(const NFilePath& path, const NFilePath& imagePath,
                        const GlobalID& imageIdentifier, std::int32_t imageKind,
                        const TagParts& tags)
{
    if (path.IsEqual(imagePath))
        return false;
    MSRunRecordCache::Forget(path);
    // Plain texts are written as the XML library would write them, without a document; a
    // failed write goes through the library again, which tells the user.
    std::string plain;
    if (WritePlain(imagePath, imageIdentifier, imageKind, tags, plain) &&
        NFile::WriteAll(path, NStr(plain.data(), int(plain.size())), NStr(), NStr()))
    {
        KeepWritten(path, imagePath, imageIdentifier, imageKind, tags);
        return true;
    }
    NOutputXML writer(Name().file);
    BuildDocument(writer, imagePath, imageIdentifier, imageKind, tags);
    if (!writer.Save(path))
        return false;
    KeepWritten(path, imagePath, imageIdentifier, imageKind, tags);
    return true;
}

bool StageMSRunDataFile(NFileBatch& batch, const NFilePath& path, const NFilePath& imagePath,
                        const GlobalID& imageIdentifier, std::int32_t imageKind,
                        const TagParts& tags)
{
    if (path.IsEqual(imagePath))
        return false;
    MSRunRecordCache::Forget(path);
    // Plain texts are staged as the XML library would write them, without a document; a text
    // that cannot be staged so goes through the library, which tells at the commit.
    std::string plain;
    if (WritePlain(imagePath, imageIdentifier, imageKind, tags, plain) &&
        batch.Stage(path, NStr(plain.data(), int(plain.size())),
                    [path](bool replaced)
                    {
                        if (replaced)
                            MSRunRecordCache::Forget(path);
                        else
                            WriteFailures::Tell(NStr("Save"),
                                                NString(NStr("An error has occured when "
                                                             "writing the file:\n"),
                                                        NStr(path.GetNamePointer()), NStr(".")),
                                                path, errno);
                    }))
        return true;
    NOutputXML writer(Name().file);
    BuildDocument(writer, imagePath, imageIdentifier, imageKind, tags);
    const NFileBatch::Scope scope(batch);
    // Whatever was kept of the old file while the batch ran is stale once it is replaced.
    return writer.SaveThen(path, [path] { MSRunRecordCache::Forget(path); });
}

bool ReadMSRunDataFile(const NFilePath& path, TagParts& tags, NFilePath& imagePath,
                       GlobalID& imageIdentifier, std::int32_t& imageKind, bool report)
{
    Slots slots;
    if (!Read(path, &slots, imagePath, imageIdentifier, imageKind, report))
        return false;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (slots[std::size_t(slot)] != nullptr)
            (void)tags.Set(slot, slots[std::size_t(slot)].release());
    return true;
}

bool ReadImageReference(const NFilePath& path, NFilePath& imagePath, GlobalID& imageIdentifier,
                        std::int32_t& imageKind, bool report)
{
    return Read(path, nullptr, imagePath, imageIdentifier, imageKind, report);
}

bool LooksLikeMSRunDataFile(const NFilePath& path)
{
    NFile file(path);
    if (!file.OpenExisting(NFile::kRead, false))
        return false;
    char head[64];
    int count = 0;
    if (!file.Read(head, int(sizeof head), count))
        return false;
    int i = 0;
    if (count >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    while (i < count && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < count && head[i] == '<';
}
