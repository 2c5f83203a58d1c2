/*
 * Reads and writes the identifiers part of an MS-Run file: its own identity, its info and the
 * history of its sources. ParseIdentifiers accepts the XML form and an older blank-separated text,
 * reads into locals and hands the results over only when all checks have passed. IdentifiersText
 * writes the XML form. For a copied file, RewriteIdentifiers parses the stored part, lets
 * MakeCopyIdentifiers add the source to the history under a new identifier, and puts the new text
 * into the slot.
 */
#include "msrun/GelIdentifiers.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "msrun/FileID.h"
#include "msrun/GelID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelHistoryParam.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/PlainXML.h"
#include "msrun/TagParts.h"

#include <memory>

namespace
{
// Reading and writing share this root name; a changed name would make parts already stored
// unreadable as XML.
constexpr char kRootName[] = "Gel History";

/// The version stamped on a record read from no part, and from an older part.
constexpr std::int32_t kNoPartVersion = 30;
constexpr std::int32_t kOlderPartVersion = 35;
/// From this data version on, every record names its kind.
constexpr std::int32_t kLastVersionWithoutKind = 69;
/// The version of a copy's record.
constexpr std::int32_t kCopyVersion = 73;

const NTagName& RootTag()
{
    static const NTagName tag{NStr(kRootName)};
    return tag;
}

/// The whole part as XML: the own identity, kind, info and history.
bool ParseXML(const NBaseString& text, GlobalID& identifier, std::int32_t& kind, GelInfo& info,
              GelHistoryArray& history, bool report)
{
    // A text as this program writes it is read without building a document.
    {
        const std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
        // Once the plain reader accepts the text its result is final: an empty "Gels" then gives
        // false without a try by the full reader.
        if (ReadPlainParameters(TextView(text), RootTag(), *list))
            return GelHistoryParam::Read(*list, &identifier, &kind, &info, &history);
    }
    NInputXML reader;
    if (!reader.OpenText(text, RootTag(), NStr("Read Identifiers"), report))
        return false;
    // Starts from a new list, because the plain attempt may have filled part of the first one
    // before it gave up.
    const std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    return GelHistoryParam::Read(*list, &identifier, &kind, &info, &history);
}

/// The next integer from position, which then stands after it.
bool ReadInt(const NBaseString& text, int& position, int& value)
{
    TRange<int> read;
    if (!text.ToInt(position, value, &read))
        return false;
    // For "42 7" read from 0, the last character used is at 1, so the next read starts at 2.
    position = read.last + 1;
    return true;
}

/// The older blank-separated form: counters and identifier into info and identifier.
bool ParseOlderText(const NBaseString& text, GlobalID& identifier, GelInfo& info)
{
    // The form version decides which numbers come before the identifier. "30 12 X" gives peak
    // counter 12 and identifier text X; "70 12 4 0 X" also gives annotation counter 4, and its
    // fourth number is read only to get past it.
    int position = 0;
    int formVersion = 0;
    int peakCounter = 0;
    if (!ReadInt(text, position, formVersion) || !ReadInt(text, position, peakCounter))
        return false;
    // Versions up to 35 carry no annotation counter, so the value already in info is kept.
    int annotationCounter = info.annotationIdCounter;
    if (formVersion > 35 && !ReadInt(text, position, annotationCounter))
        return false;
    int unused = 0;
    if (formVersion > 69 && !ReadInt(text, position, unused))
        return false;
    const int start = text.SkipWhitespace(position);
    int end = start;
    while (end < text.GetLength() && text[end] != 0 && !CharIsSpace(text[end]))
        ++end;
    // A text that ends after the numbers is refused, unlike one whose last word is merely no
    // identifier.
    if (end == start)
        return false;
    // A word that is no identifier gives the nil identifier.
    (void)identifier.FromString(NStr(text.GetText() + start, end - start));
    // A negative peak counter is raised to 0; the annotation counter is taken as read.
    info.peakIdCounter = peakCounter < 0 ? 0 : peakCounter;
    info.annotationIdCounter = annotationCounter;
    return true;
}
} // namespace

NString IdentifiersText(const FileID& file, const GelInfo& info,
                        const GelHistoryArray& history)
{
    // Stamps a copy, so the caller's info stays unchanged, and passes its own data version so that
    // the version is kept.
    GelInfo own(info);
    own.Stamp(info.dataVersion);
    const std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    GelHistoryParam::Write(file, own, history, *list);
    std::string plain;
    // The plain writer is tried first; the general XML writer takes over for a list it declines.
    if (WritePlainParameters(RootTag(), *list, plain))
        return NString(NStr(plain.data(), int(plain.size())));
    NOutputXML writer{RootTag()};
    writer.WriteParameters(*list);
    NBigString text(1024);
    if (!writer.WriteToString(text))
        throw NXMLException(NStr("The identifiers of the MS-Run cannot be written as XML."));
    return NString(text);
}

bool ParseIdentifiers(const char* text, GlobalID& identifier, std::int32_t& kind, GelInfo& info,
                      GelHistoryArray* history, bool report)
{
    if (text == nullptr)
    {
        // A missing part counts as success: only info is stamped, while identifier, kind and
        // history keep the caller's values. A caller that needs an identifier must check for it.
        info.Stamp(kNoPartVersion);
        return true;
    }
    const NStr part(text);
    // Everything is read into locals, so each false below leaves the caller's values untouched.
    GlobalID readIdentifier = identifier;
    std::int32_t readKind = -1;
    GelInfo readInfo(info);
    GelHistoryArray readHistory;
    // The first character selects the form; an empty text goes the way of the older one.
    const bool isXml = part.GetLength() > 0 && part[0] == '<';
    if (isXml)
    {
        // What an XML record reads into depends on its text alone.
        MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
        const std::string_view key(text, std::size_t(part.GetLength()));
        // The history is asked of the cache only when the caller wants it; a miss parses it in any
        // case, so that the kept record is complete.
        if (cache == nullptr || !cache->FindParsed(key, readIdentifier, readKind, readInfo,
                                                   history != nullptr ? &readHistory : nullptr))
        {
            if (!ParseXML(part, readIdentifier, readKind, readInfo, readHistory, report))
                return false;
            // Kept before the kind is checked, so a record without a kind is stored with -1 and
            // the test below also runs on cache hits.
            if (cache != nullptr)
                cache->KeepParsed(key, readIdentifier, readKind, readInfo, readHistory);
        }
    }
    else
    {
        readInfo.Stamp(kOlderPartVersion);
        if (!ParseOlderText(part, readIdentifier, readInfo))
            return false;
    }
    // Without a kind, data version 69 is accepted as kind 1 and 70 is refused. The older text
    // never gives a kind; its stamped version 35 passes here.
    if (readKind == -1)
    {
        if (readInfo.dataVersion > kLastVersionWithoutKind)
            return false;
        readKind = 1;
    }
    identifier = readIdentifier;
    kind = readKind;
    info = readInfo;
    // The older text holds no history, so the caller's array is then left alone rather than
    // emptied.
    if (history != nullptr && isXml)
    {
        history->DeleteAll();
        history->Swap(readHistory);
    }
    return true;
}

NString MakeCopyIdentifiers(const NFilePath& targetPath, const FileID& source,
                            const GelInfo& sourceInfo, const GelHistoryArray& sourceHistory,
                            GlobalID* identifier)
{
    GelHistoryArray history;
    // The source becomes the newest history record, with its own info as it was before the new
    // stamp below.
    history.AssignFromSource(sourceHistory, source, sourceInfo);
    GlobalID newIdentifier;
    newIdentifier.Generate();
    GelID target;
    // IdentifiersText takes path, identifier and kind from a FileID, so the target is bound first;
    // it inherits the kind of the source.
    target.Bind(newIdentifier, targetPath, source.GetKind());
    if (identifier != nullptr)
        *identifier = newIdentifier;
    GelInfo stamped(sourceInfo);
    stamped.Stamp(kCopyVersion);
    return IdentifiersText(target, stamped, history);
}

bool RewriteIdentifiers(TagParts& parts, const FileID& file, const NFilePath& targetPath,
                        GlobalID* identifier)
{
    GlobalID readIdentifier;
    std::int32_t kind = -1;
    GelInfo info;
    GelHistoryArray history;
    // The stored identifier must be that of file, otherwise the part describes another MS-Run and
    // stays as it is. For an empty slot the parse succeeds with a nil identifier, which matches
    // only a file whose identifier is nil too.
    if (!ParseIdentifiers(parts.Get(kIdentifiersSlot), readIdentifier, kind, info, &history) ||
        readIdentifier != file.GetIdentifier())
        return false;
    // The whole text is made before the slot is touched, so an exception on the way leaves the old
    // part in place.
    const NString text = MakeCopyIdentifiers(targetPath, file, info, history, identifier);
    char* copy = text.Duplicate();
    // An empty slot would lose the identifiers for good.
    if (copy == nullptr)
        throw QMemoryException();
    (void)parts.Set(kIdentifiersSlot, copy);
    return true;
}
