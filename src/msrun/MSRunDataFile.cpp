#include "msrun/MSRunDataFile.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "base/NFileBatch.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/SystemHelpers.h"
#include "msrun/FileID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/PlainXML.h"
#include "msrun/TagParts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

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

/// The reader, the image reference and, when slots is not null, the tags.
bool Read(const NFilePath& path, Slots* slots, NFilePath& imagePath, GlobalID& imageIdentifier,
          std::int32_t& imageKind, bool report)
{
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
