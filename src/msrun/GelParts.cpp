// The saved parts of an MS-Run: opening, the load sequence, the part readers and writers, saving.

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "base/WriteFailures.h"
#include "msrun/BaseSpot.h"
#include "msrun/CNumericScope.h"
#include "msrun/Charge.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GelHost.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelImage.h"
#include "msrun/GelInfo.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/NewMSRunFile.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/PlainXML.h"
#include "msrun/SelectionBoxParam.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "msrun/SpotsSetParam.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "numeric/MappingImageToPixmap.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr std::int32_t kMSRunKind = 1;
// Room for the text of WriteContrastText: three ints of up to 11 characters, a one-digit flag, a
// float in %f of up to 47 characters, four tabs and the closing zero need 86 bytes.
constexpr int kContrastTextSize = 255;
constexpr int kPeaksTextCapacity = 10000;
constexpr int kSmallTextCapacity = 1024;
constexpr char kSelectionBoxRoot[] = "RegionOfInterest";
constexpr char kSpotsSetsRoot[] = "Spots Set";

// Slots this program never writes: kept as they were read and stored back.
constexpr int kForeignSlots[] = {0, 2, 3, 4, 6, 9, 13, 14, 16, 17, 19};

// length leaves out the closing zero, which is added here so that the copy can be used as a C
// string. The array is on the heap because callers hand it to TagParts::Set with release().
std::unique_ptr<char[]> CopyText(const char* text, std::size_t length)
{
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

std::unique_ptr<char[]> CopyText(const NBaseString& text)
{
    // An empty text becomes null, so its slot is set to null and not to an empty string.
    if (text.GetLength() == 0)
        return nullptr;
    return CopyText(text.GetText(), std::size_t(text.GetLength()));
}

void AddError(NBigString* errors, const char* line)
{
    if (errors != nullptr)
        (void)errors->Append(NStr(line));
}

/// Reads the store of path into parts; a damaged store reads as none.
bool ReadStoreOnce(TagParts& parts, const NFilePath& path)
{
    try
    {
        return ReadTagParts(parts, path);
    }
    catch (const NIOException&)
    {
        return false;
    }
}

/// Copies the kept texts into the slots of parts.
void PutSlots(TagParts& parts, const MSRunRecordCache::Slots& slots)
{
    // A slot without a kept text is skipped, so parts keeps what it already holds there.
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const std::optional<std::string>& text = slots[std::size_t(slot)])
            (void)parts.Set(slot, CopyText(text->data(), text->size()).release());
}

/// Copies the slots of from into to, and into slots when not null.
void TakeSlots(TagParts& from, TagParts& to, MSRunRecordCache::Slots* slots)
{
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const char* text = from.Get(slot))
        {
            if (slots != nullptr)
                (*slots)[std::size_t(slot)].emplace(text);
            (void)to.Set(slot, CopyText(text, std::strlen(text)).release());
        }
}

/// ReadStoreOnce, answered from the current record cache when it read path at its stamp.
bool ReadStore(TagParts& parts, const NFilePath& path)
{
    MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
    if (cache == nullptr)
        return ReadStoreOnce(parts, path);
    // The stamp is taken before the file is read. If the file changes during the read, the texts
    // are kept under the earlier stamp, and a lookup with the new one does not take them for
    // current.
    const NFile::Stamp stamp = NFile::Stamp::Of(path);
    if (const std::shared_ptr<const MSRunRecordCache::Slots> kept = cache->FindStore(path, stamp))
    {
        PutSlots(parts, *kept);
        return true;
    }
    // A store that fails part way leaves the parts read before, as without the cache.
    TagParts read;
    auto slots = std::make_shared<MSRunRecordCache::Slots>();
    const bool done = ReadStoreOnce(read, path);
    TakeSlots(read, parts, slots.get());
    // Only a complete read is kept; a store that failed is read again at the next call.
    if (done)
        cache->KeepStore(path, stamp, std::move(slots));
    return done;
}

/// Whether path is a data file, read into data and its image reference; answered from the
/// current record cache when it read path at its stamp.
bool ReadDataFile(const NFilePath& path, TagParts& data, NFilePath& imagePath,
                  GlobalID& imageIdentifier, std::int32_t& imageKind)
{
    MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
    if (cache == nullptr)
        return LooksLikeMSRunDataFile(path) &&
               ReadMSRunDataFile(path, data, imagePath, imageIdentifier, imageKind, false);
    const NFile::Stamp stamp = NFile::Stamp::Of(path);
    std::shared_ptr<const MSRunRecordCache::DataFile> file;
    bool isDataFile = false;
    if (!cache->FindDataFile(path, stamp, file, isDataFile))
    {
        TagParts read;
        auto made = std::make_shared<MSRunRecordCache::DataFile>();
        isDataFile = LooksLikeMSRunDataFile(path) &&
                     ReadMSRunDataFile(path, read, made->imagePath, made->imageIdentifier,
                                       made->imageKind, false);
        if (isDataFile)
        {
            TakeSlots(read, data, &made->slots);
            file = made;
        }
        // file is still null when path is no data file. That answer is kept too, so the next call
        // at the same stamp returns false without looking into the file again.
        cache->KeepDataFile(path, stamp, file);
        if (!isDataFile)
            return false;
    }
    else
    {
        if (!isDataFile)
            return false;
        PutSlots(data, file->slots);
    }
    // Both branches reach this point with file set: the miss has just made it, the hit got it from
    // the cache. The outputs are therefore written only for a real data file.
    imagePath = file->imagePath;
    imageIdentifier = file->imageIdentifier;
    imageKind = file->imageKind;
    return true;
}

/// Calls line with each line of a part text, zero-terminated in one copy of the text: each ends
/// at "\n"; a blank last line without it is none.
template <class F> bool ForEachLine(const char* text, F&& line)
{
    // The copy is needed because each "\n" is overwritten with a zero. "a\n\nb" gives three calls,
    // with "a", "" and "b"; "a\n  " gives one, since the blank rest has no "\n". A "\r" before the
    // "\n" stays in the line. The first call that answers false ends the walk, and the result is
    // then false.
    std::string lines(text);
    char* at = lines.data();
    while (*at != '\0')
    {
        char* end = std::strchr(at, '\n');
        if (end == nullptr && at[std::strspn(at, " \t\r")] == '\0')
            break;
        if (end != nullptr)
            *end = '\0';
        if (!line(static_cast<const char*>(at)))
            return false;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return true;
}

/// The peak kind of a row's code: 2 a charge, 3 a grouped isotope, 4 a lone one; 0 otherwise.
int KindOfCode(std::int32_t code)
{
    switch (code)
    {
    case 2:
        return BaseSpot::kCharge;
    case 3:
        return BaseSpot::kGroupedIsotope;
    case 4:
        return BaseSpot::kLoneIsotope;
    default:
        // ReadSpots passes this 0 to CreateSpot and rejects the whole text when no spot comes
        // back.
        return 0;
    }
}

/// Whether the text opens as an XML document (after blanks).
bool LooksLikeXML(const char* text)
{
    // ReadNormalization uses this to choose between its two text forms: " <a>" counts as XML,
    // "1.5\t-20" does not.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return *text == '<';
}

const QuestionKey& LoadFailureKey()
{
    static const QuestionKey key;
    return key;
}

const QuestionKey& WrongKindKey()
{
    static const QuestionKey key;
    return key;
}

/// The base image file that a data file names.
struct BaseImage
{
    NFilePath path;
    GlobalID identifier;
    std::int32_t kind = 0;
    // Set once a data file has given the reference, even if the store of the base image then fails
    // to read. ReadTagTables binds the base id only when it is set.
    bool named = false;
};

/// The two tables of the file at path: a data file fills data and names its base image (whose
/// store fills image when requireImageTags); an image file fills image and copies every slot
/// into data. False, with "  - image tag", when a needed store does not read.
bool ReadTables(const NFilePath& path, NPopulationLeaf* leaf, TagParts& image, TagParts& data,
                BaseImage& base, bool requireImageTags, NBigString* errors)
{
    if (ReadDataFile(path, data, base.path, base.identifier, base.kind))
    {
        // Where the host knows an image path for the leaf, that path wins over the one stored in
        // the data file. Callers without a leaf, such as ReadPart, use the stored one.
        NFilePath leafImage;
        if (leaf != nullptr && GelHost::Get().GetLeafImagePath(*leaf, leafImage) &&
            !leafImage.IsEqual(base.path))
            base.path = leafImage;
        NString baseName;
        NString baseExtension;
        NString dataName;
        base.path.GetBaseNameAndExtension(baseName, &baseExtension);
        path.GetBaseNameAndExtension(dataName);
        // The base image must carry the base name of the data file. If they differ, the name is
        // replaced while folder and extension stay: a data file "run7" that refers to
        // "images/run3.img" leads to "images/run7.img".
        if (!baseName.IsEqual(dataName))
        {
            NFilePath folder;
            base.path.GetFolder(folder);
            base.path = NFilePath(folder, NString(dataName, NStr("."), baseExtension));
        }
        base.named = true;
        if (requireImageTags && !ReadStore(image, base.path))
        {
            AddError(errors, "  - image tag\n");
            return false;
        }
        return true;
    }
    if (!ReadStore(image, path))
    {
        AddError(errors, "  - image tag\n");
        return false;
    }
    // For an image file both tables end up with the same texts, so a caller can look into data
    // without asking which sort of file it was.
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const char* text = image.Get(slot))
            data.Set(slot, CopyText(text, std::strlen(text)).release());
    return true;
}

/// The slot of the data table of the file at path (null when empty); false when the tables do
/// not read.
bool ReadPart(const NFilePath& path, int slot, bool requireImageTags, std::unique_ptr<char[]>& text)
{
    // Without a leaf and without an error list, the read depends on the file alone and stays
    // silent. text is left untouched when the slot is empty, so a caller passes in a null pointer
    // to tell the cases apart.
    TagParts image;
    TagParts data;
    BaseImage base;
    if (!ReadTables(path, nullptr, image, data, base, requireImageTags, nullptr))
        return false;
    if (const char* part = data.Get(slot))
        text = CopyText(part, std::strlen(part));
    return true;
}

/// An MS image or spectra file whose store would begin at its end: saved never, read as one
/// without identifiers.
bool IsNeverSaved(const NFilePath& path)
{
    // The directory offset is compared with the file size: 4096 in a file of 4096 bytes points
    // just past the last byte, where no directory can be. An offset of 0, a smaller one or a file
    // that does not open answers false.
    NFile file(path);
    std::int64_t directory = 0;
    try
    {
        return file.OpenExisting(NFile::kRead, false) &&
               MSImageFile::GetTagDirectoryOffset(file, directory) && directory > 0 &&
               directory == NFile::GetSize(path);
    }
    catch (const NIOException&)
    {
        return false;
    }
}

/// "The MS-Run <what> could not be saved.", naming path and the reason of error (errno; 0 for
/// none) in its detail; a batch of saves tells it with its other failures.
void ShowCouldNotSave(const NBaseString& what, const NFilePath& path, int error)
{
    WriteFailures::Tell(NStr("Save"),
                        NString(NStr("The MS-Run "), what, NStr(" could not be saved.")), path,
                        error);
}
} // namespace

// Opening.

bool CheckFileKind(const NBaseString& title, std::int32_t kind, const NFilePath& path)
{
    // Any other kind is refused with a message to the user, so a caller has nothing more to tell
    // when this returns false.
    if (kind == kMSRunKind)
        return true;
    NString name;
    path.GetBaseNameAndExtension(name);
    ShowMessage(nullptr, NMessageKind::Error, title,
                NString(NString(NStr("The file '"), name, NStr("' is not an 'Spexia' file.\n")),
                        NStr("It can not be opened.")),
                NStr(""), WrongKindKey().GetNumber());
    return false;
}

bool OpenGel(const GelID& id, Ptr<Gel>& out)
{
    FileIDManager& files = GetFileIDManager();
    // An id with an entry may belong to an object that is already open. That object is shared, so
    // two callers work on the same MS-Run and not on two copies of it.
    if (id.GetEntry() != 0)
        if (Gel* open = static_cast<Gel*>(files.GetObject(id)))
        {
            out = open;
            return true;
        }
    out.Release();
    // Locating works on a copy, so the caller's id stays as it was when the file is not found.
    GelID located(id);
    if (!located.Locate(false))
        return false;
    const NFilePath& path = located.GetPath();
    if (!CheckFileKind(NStr("Open File"), ReadFileKind(path), path))
        return false;
    auto gel = std::make_unique<Gel>(located);
    // Registered before loading, so that a request for the same entry made during Load finds this
    // object and does not create a second one. A failed load has to take the registration back, or
    // the table would point to a deleted object.
    files.SetObject(located, gel.get());
    if (!gel->Load())
    {
        files.ClearObject(located);
        return false; // deleted with its count still 0
    }
    out = gel.release();
    return true;
}

bool ReadPartText(const NFilePath& path, int slot, bool requireImageTags, NString& out)
{
    std::unique_ptr<char[]> text;
    // The result is false both for a file that does not read and for an empty slot; out changes
    // only when there is a text.
    if (!ReadPart(path, slot, requireImageTags, text) || text == nullptr)
        return false;
    out = NStr(text.get());
    return true;
}

bool ReadFileIdentifiers(const NFilePath& path, GlobalID& identifier, std::int32_t& kind,
                         GelInfo& info)
{
    std::unique_ptr<char[]> text;
    MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
    // The stamp is needed only for the cache, so the file is not asked for it when there is none.
    const NFile::Stamp stamp = cache != nullptr ? NFile::Stamp::Of(path) : NFile::Stamp();
    bool readable = false;
    bool hasText = false;
    std::string kept;
    if (cache != nullptr && cache->FindText(path, stamp, readable, hasText, kept))
    {
        if (hasText)
            text = CopyText(kept.data(), kept.size());
    }
    else
    {
        // A file that was never saved has no store to read but still counts as readable, with a
        // null text. The outcome is kept in the cache whether it is readable or not, together with
        // whether there was a text.
        readable = ReadPart(path, kIdentifiersSlot, false, text) || IsNeverSaved(path);
        if (cache != nullptr)
            cache->KeepText(path, stamp, readable, text.get());
    }
    if (!readable)
    {
        kind = -1;
        return false;
    }
    // Parsing goes into locals, and the outputs are assigned only at the end. On failure
    // identifier and info keep the caller's values, and only kind changes, to -1.
    GlobalID readIdentifier;
    std::int32_t readKind = kMSRunKind; // a file without identifiers is an MS-Run of old
    GelInfo readInfo(info);
    // Quiet: the display refresh thread reads them to see whether its file is current.
    if (!ParseIdentifiers(text.get(), readIdentifier, readKind, readInfo, nullptr, false))
    {
        kind = -1;
        return false;
    }
    identifier = readIdentifier;
    kind = readKind;
    info = readInfo;
    return true;
}

// Loading.

bool Gel::Load()
{
    NBigString errors(256);
    const bool read = ReadParts(kDefaultParts, &errors);
    if (!read)
        ShowMessage(nullptr, NMessageKind::Error, NStr("Open MS-Run"),
                    NString(NStr("Problem while opening file '"), m_name, NStr("'")),
                    NString(NStr("The following data could not be read:\n"), errors),
                    LoadFailureKey().GetNumber());
    // Success depends on the image, not on read. If only the peaks are damaged, the user sees the
    // message and the MS-Run still opens; without an image size there is nothing to show, and
    // OpenGel drops the object.
    return GetImageSize() != nullptr;
}

bool Gel::ReadTagTables(const GelID& id, NPopulationLeaf* leaf, TagParts& image, TagParts& data,
                        GelID& baseId, bool& hasBase, bool requireImageTags, NBigString* errors)
{
    BaseImage base;
    const bool read = ReadTables(id.GetPath(), leaf, image, data, base, requireImageTags, errors);
    // The base is handed out even when read is false, because the data file may have named it
    // before the image store failed.
    if (base.named)
    {
        hasBase = true;
        baseId.Bind(base.identifier, base.path, base.kind);
    }
    return read;
}

// Makes sure that the file still holds the MS-Run this object stands for: identifier and kind must
// both match the id. Info and history are parsed into locals and taken over only after the match,
// so a mismatch changes neither.
bool Gel::CheckIdentifiers(const TagParts& data, NBigString* errors)
{
    GlobalID identifier;
    std::int32_t kind = -1;
    GelInfo info(GetInfo());
    GelHistoryArray history;
    if (!ParseIdentifiers(data.Get(kIdentifiersSlot), identifier, kind, info, &history) ||
        !(identifier == GetId().GetIdentifier()) || kind != GetId().GetKind())
    {
        AddError(errors, "  - identifiers\n");
        return false;
    }
    GetInfo() = info;
    GetHistory().Assign(history);
    return true;
}

// Works in a fixed order: tables, base, identifiers, image, then the single parts. A failure in
// the first four returns at once, since the later steps build on them. From the contrast to the
// peaks, a damaged part only adds its line to errors and clears read, so the others are still
// loaded.
bool Gel::ReadParts(int mask, NBigString* errors)
{
    TagParts image;
    TagParts data;
    // A copy, so the stored base id changes only after the base has opened.
    GelID baseId(GetBaseId());
    bool hasBase = false;
    if (!ReadTagTables(GetId(), m_leaf, image, data, baseId, hasBase, true, errors))
        return false;
    // A base is opened once and kept for later reads. An MS-Run whose base has its own entry is
    // not opened through itself, which would make it hold a reference to itself.
    if (hasBase && baseId.GetEntry() != GetId().GetEntry() && m_base.Get() == nullptr)
    {
        if (!OpenGel(baseId, m_base))
            return false;
        SetBaseId(baseId);
        ShareBase(m_base.Get());
    }
    const bool withBase = m_base.Get() != nullptr;
    // Has to come before version is read below, because it fills in the info of the file. An
    // object that already has a positive version skips the check when parts are read again.
    if (GetDataVersion() <= 0 && !CheckIdentifiers(data, errors))
        return false;
    if (GetImageHolder() == nullptr)
    {
        try
        {
            (void)EnsureImage();
        }
        catch (const NIOException&)
        {
            // A damaged image file: no image.
        }
        if (GetImageHolder() == nullptr)
        {
            AddError(errors, "  - image\n");
            return false;
        }
    }
    // With a base, the parts that belong to this MS-Run come from its data file; without one, from
    // the image store.
    const TagParts& own = withBase ? data : image;
    // Done whatever the mask says, since a save writes these slots back from the kept texts. An
    // empty slot is passed on as null, so no text of an earlier read stays behind.
    for (int slot : kForeignSlots)
        SetKeptPart(slot, own.Get(slot));
    bool read = true;
    const std::int32_t version = GetDataVersion();
    if ((mask & kPartAxes) != 0)
        (void)ReadAxesText(image);
    // Peaks are read only for an MS-Run with a base; an image on its own has no peaks part to
    // fail.
    if ((mask & kPartPeaks) != 0 && withBase && !ReadPeaksPart(data, version))
    {
        read = false;
        AddError(errors, "  - peaks\n");
    }
    if ((mask & kPartAnnotations) != 0)
    {
        const GelAnnotationText* annotations = GelAnnotationText::Get();
        AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr;
        // Emptied first, so that a text found here after the read can only come from this read and
        // marks it as damaged.
        SetKeptPart(kAnnotationsSlot, nullptr);
        if (manager == nullptr)
        {
            // Kept as stored while no annotation model is installed.
            SetKeptPart(kAnnotationsSlot, own.Get(kAnnotationsSlot));
            m_annotationsModified = false;
        }
        else
        {
            // The order matters: the manager is emptied, then filled from the base, and only then
            // the own text is loaded on top. Clearing later would lose what came from the base.
            annotations->clear(*manager);
            if (withBase)
                CopyImageAnnotationsFromBase();
            const char* failure = withBase ? "  - MS-Run annotations\n" : "  - image annotations\n";
            // Both readers put a text that does not load into the kept part. ReadMSRunAnnotations
            // answers true even then, which is why the condition below looks at the kept part as
            // well as at the result.
            const bool annotationsRead = version < 73
                                             ? ReadOldMSRunAnnotations(own)
                                             : ReadMSRunAnnotations(own);
            // A damaged text is told, and kept to be written back instead of an empty one.
            if (!annotationsRead || GetKeptPart(kAnnotationsSlot) != nullptr)
            {
                read = false;
                AddError(errors, failure);
            }
        }
    }
    if ((mask & kPartProperties) != 0 && !withBase && !ReadProperties(image.Get(kPropertiesSlot)))
    {
        read = false;
        AddError(errors, "  - properties\n");
    }
    if ((mask & kPartContrast) != 0 && !ReadContrast(own.Get(kContrastSlot)))
    {
        read = false;
        AddError(errors, "  - contrast mapping\n");
    }
    if ((mask & kPartGrayNormalization) != 0 && !ReadIntensityScaleText(image))
    {
        // The unread text is kept, so WriteStore can write it back as long as the scale is not
        // modified.
        SetKeptPart(kIntensityScaleSlot, image.Get(kIntensityScaleSlot));
        read = false;
        AddError(errors, "  - gray normalization\n");
    }
    (void)ReadGrayLevelsText(image);
    // The selection box and the peak sets are read for every mask, and a text that does not read
    // is not reported as an error.
    ReadSelectionBox(image.Get(kSelectionBoxSlot));
    ReadSpotsSets(data.Get(kSpotsSetsSlot));
    // The file time moves on only after a read without failures; otherwise it stays at its earlier
    // value.
    if (read)
        RefreshFileTime();
    return read;
}

// The text holds maximum, minimum, bending, colour table and inversion, with the maximum first.
// Without a text the mapping spans the grey values of the image; without an image size either, the
// read fails and the present mapping stays.
bool Gel::ReadContrast(const char* text)
{
    ColorMapping mapping(0, 65535, 1.0f, 0, false);
    if (text != nullptr)
    {
        int maxGray = 0;
        int minGray = 0;
        float bending = 0.0f;
        int colors = 0;
        int invert = 0;
        int fields = 0;
        char rest = 0;
        {
            // sscanf takes its decimal point from the C locale in force; the scope covers just
            // this call, so the setting is not changed for longer than needed.
            const CNumericScope cLocale;
            // The last %c finds anything after the fifth number: "65535\t0\t1.0\t2\t0 x" gives 6
            // fields and is refused. Line ends and blanks are skipped by the space before it and
            // do not count. Three fields leave colour table and inversion at 0 and false; four are
            // refused.
            fields = std::sscanf(text, "%d\t%d\t%f\t%d\t%d %c", &maxGray, &minGray, &bending,
                                 &colors, &invert, &rest);
        }
        if ((fields != 3 && fields != 5) || !std::isfinite(bending))
        {
            // The text goes back into the file unchanged until the user changes the contrast. The
            // mapping in use is not touched.
            SetKeptPart(kContrastSlot, text);
            return false;
        }
        mapping.maxGray = maxGray;
        mapping.minGray = minGray;
        mapping.bending = bending;
        if (fields == 5)
        {
            // A number naming no colour table shows the grey one.
            mapping.colorTable = ColorMapping::ValidTable(colors);
            mapping.invert = invert > 0;
        }
    }
    else if (const GelImageInfo* size = GetImageSize())
    {
        mapping.minGray = size->minimum;
        mapping.maxGray = size->maximum;
    }
    else
    {
        return false;
    }
    MappingImageToPixmap installed;
    installed.SetMapping(mapping);
    (void)SetContrastMapping(installed, true);
    SetKeptPart(kContrastSlot, nullptr);
    // Cleared after the mapping is installed, so that loading does not count as a change by the
    // user.
    m_contrastModified = false;
    return true;
}

bool Gel::ReadProperties(const char* text)
{
    // Without a text the properties stay as they are, and this is no failure.
    if (text == nullptr)
        return true;
    if (!ReadGelPropertiesText(GetProperties(), NStr(text)))
    {
        SetKeptPart(kPropertiesSlot, text);
        return false;
    }
    SetKeptPart(kPropertiesSlot, nullptr);
    // Filling the properties must not count as an edit, or the next save would write them anew.
    GetProperties().ClearModified();
    return true;
}

void Gel::ReadSelectionBox(const char* text)
{
    const QRect image = GetImageRect();
    if (text != nullptr)
    {
        // The numbers depend on the text alone; a record cache keeps them.
        MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
        bool read = false;
        std::array<std::int64_t, 4> box{};
        // A text that failed to parse is kept in the cache with read false, so it is not parsed
        // again either.
        if (cache == nullptr || !cache->FindSelectionBox(text, read, box))
        {
            const std::unique_ptr<NParameterList> list = GetSelectionBoxParam().NewList();
            NInputXML reader;
            read = reader.OpenText(NStr(text), NTagName(NStr(kSelectionBoxRoot)), m_name, false) &&
                   reader.ReadParameters(*list);
            if (read)
                box = {list->Get(NStr("left"))->GetInt(), list->Get(NStr("top"))->GetInt(),
                       list->Get(NStr("width"))->GetInt(), list->Get(NStr("height"))->GetInt()};
            if (cache != nullptr)
                cache->KeepSelectionBox(text, read, box);
        }
        if (read)
        {
            // Right and bottom are included, hence the - 1. In an image with right 999, left 900
            // and width 500 give 1399, which is cut to 999. A width of 0 gives right = left - 1,
            // the empty box that WriteSelectionBoxText stores as 0. A corner outside the image,
            // apart from one pixel past the end, leaves the box unset.
            const auto [left, top, width, height] = box;
            // Clamped to the image before the far corner is formed (no overflow).
            if (left >= 0 && top >= 0 && left <= image.right + 1 && top <= image.bottom + 1)
                SetSelectionBox(QRect(int(left), int(top),
                                      int(std::min<std::int64_t>(left + width - 1, image.right)),
                                      int(std::min<std::int64_t>(top + height - 1, image.bottom))));
        }
    }
    // The box (0, 0, 0, 0) stands for none chosen and is replaced by the whole image. A box set
    // earlier and not replaced by the text stays.
    if (GetSelectionBox() == QRect(0, 0, 0, 0))
        SetSelectionBox(image);
}

// Builds the peaks in two passes: first one spot for each row, then the links from parents to
// members, since a row may name a member that comes later. On success the caller gets the spots in
// row order; on failure the spots made so far are deleted and out is empty.
bool Gel::ReadSpots(const char* text, NDynamicArray<BaseSpot*>& out)
{
    out.RemoveLast(out.GetCount());
    if (text == nullptr)
        return true;
    struct Read
    {
        BaseSpot* spot;
        std::unique_ptr<NDynamicArray<int>> members;
    };
    std::vector<Read> read;
    // Identifiers must not exceed the counter of the file: with a counter of 12, a row with
    // identifier 13 makes the whole text unreadable.
    const std::int32_t counter = GetInfo().peakIdCounter;
    const bool rowsRead = ForEachLine(text, [&](const char* line) {
        SpotTextReader reader(line);
        std::int32_t code = 0;
        if (!reader.ReadInt(code))
            return false;
        BaseSpot* spot = GelMS::CreateSpot(KindOfCode(code));
        if (spot == nullptr)
            return false;
        spot->SetGel(this);
        // Stored before its row is read, so that the clean-up below also deletes a spot whose own
        // row fails.
        read.push_back({spot, nullptr});
        return read.back().spot->ReadRow(reader, read.back().members) && spot->GetId() <= counter;
    });
    if (!rowsRead)
    {
        for (Read& r : read)
            r.spot->Delete();
        return false;
    }
    // Children by identifier: one sort, then binary searches.
    std::vector<BaseSpot*> byId;
    byId.reserve(read.size());
    for (const Read& r : read)
        byId.push_back(r.spot);
    // The sort is stable, and the search takes the first match, so of two rows with the same
    // identifier the one earlier in the text becomes the child.
    std::stable_sort(byId.begin(), byId.end(),
                     [](const BaseSpot* a, const BaseSpot* b) { return a->GetId() < b->GetId(); });
    const auto find = [&](int id) -> BaseSpot* {
        const auto it = std::lower_bound(byId.begin(), byId.end(), id,
                                         [](const BaseSpot* s, int v) { return s->GetId() < v; });
        return it != byId.end() && (*it)->GetId() == id ? *it : nullptr;
    };
    std::vector<bool> dropped(read.size(), false);
    for (std::size_t i = read.size(); i-- > 0;)
    {
        if (read[i].members == nullptr)
            continue;
        bool missing = false;
        for (int member : *read[i].members)
            if (BaseSpot* child = find(member))
                read[i].spot->AddChild(child);
            else
                missing = true;
        // A parent that lost members stays only if at least two children remain. With members 4, 5
        // and 6, a missing 6 leaves two and the parent stays; if 5 and 6 are missing it is
        // dropped. A parent whose members were all found is never dropped, even with a single one.
        if (missing && read[i].spot->GetChildren().GetCount() <= 1)
            dropped[i] = true;
    }
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        // A dropped parent is deleted here and never reaches out, so the caller does not have to
        // know of it.
        if (dropped[i])
        {
            read[i].spot->Delete();
            continue;
        }
        if (!out.Add(read[i].spot))
            throw QMemoryException();
    }
    return true;
}

// Answers whether the values match the peak list, not just whether they parse: ReadPeaksPart marks
// the peaks as modified when it is false.
bool Gel::ReadSpotValues(const char* text, std::int32_t version)
{
    // With no peaks there is nothing to match, so the text is not looked at.
    if (m_spots->GetCount() == 0)
        return true;
    bool mismatch = false;
    int lines = 0;
    // A null text counts as read with no lines. The derived values are still updated, and the
    // count at the end then makes the result false.
    const bool read = text == nullptr || ForEachLine(text, [&](const char* line) {
        SpotTextReader reader(line);
        std::int32_t id = 0;
        if (!reader.ReadInt(id))
            return false;
        // Lines for unknown peaks are counted too. Such a line sets mismatch but does not stop the
        // rest from being read.
        ++lines;
        if (BaseSpot* spot = m_spots->FindSpot(id))
            (void)spot->ReadValues(reader, version);
        else
            mismatch = true;
        return true;
    });
    if (!read)
        return false;
    UpdateSpotValues();
    // Charges come after the loop over all lines and after UpdateSpotValues, because they are
    // computed from their isotopes, whose values may stand in later lines.
    for (BaseSpot* spot : m_spots->GetSpots())
        if (spot->GetKind() == BaseSpot::kCharge)
            CheckedRuntimeCast<Charge>(spot)->UpdateFromIsotopes();
    // Three peaks with two lines give false, and so do three lines of which one names a peak that
    // is not in the list.
    return !mismatch && lines == m_spots->GetCount();
}

// There are three cases: no text gives slope 1, offset 0 and no record; XML gives the record with
// both numbers; two plain numbers such as "1.5\t-20" give slope 1.5, offset -20 and a new record.
// On failure the normalization in use is not changed.
bool Gel::ReadNormalization(const char* text)
{
    float slope = 1.0f;
    float offset = 0.0f;
    std::unique_ptr<NormalizationParameter> record;
    if (text != nullptr)
    {
        if (LooksLikeXML(text))
        {
            record = NormalizationParameter::FromXMLText(NStr(text), slope, offset);
            if (record == nullptr)
                return false;
        }
        else
        {
            int fields = 0;
            {
                const CNumericScope cLocale;
                fields = std::sscanf(text, "%f\t%f", &slope, &offset);
            }
            if (fields != 2 || !std::isfinite(slope) || !std::isfinite(offset))
                return false;
            record = std::make_unique<NormalizationParameter>(0);
        }
    }
    // Reached only when the text was read in full. A null record is passed on as well, and
    // WriteNormalizationText then writes no text.
    SetNormalization(slope, offset, std::move(record));
    m_normModified = false;
    return true;
}

void Gel::ReadSpotsSets(const char* text)
{
    if (text != nullptr)
    {
        const NTagName root{NStr(kSpotsSetsRoot)};
        std::unique_ptr<NParameterList> list = GetSpotsSetParam().NewList();
        // A text as this program writes it is read without building a document.
        bool read = ReadPlainParameters(text, root, *list);
        if (!read)
        {
            // The first attempt may have filled part of the list before it gave up, so the second
            // one starts with a new list.
            list = GetSpotsSetParam().NewList();
            NInputXML reader;
            read = reader.OpenText(NStr(text), root, m_name, false) && reader.ReadParameters(*list);
        }
        // An empty list leaves the present sets as they are.
        if (read && list->GetAt(0)->GetCount() > 0)
            m_spotsSets->ReadSets(*list);
    }
    m_spotsSets->SetModified(false);
}

int Gel::PeakValuesSlotOf(const TagParts& data) const
{
    // The own slot wins whenever it has a text. With both slots empty the answer is the own slot,
    // so the caller gets a null text from it.
    const int own = IsDige() ? kDigePeakValuesSlot : kPeakValuesSlot;
    const int other = IsDige() ? kPeakValuesSlot : kDigePeakValuesSlot;
    // A match set writes the values of an MS-Run of a DIGE node into slot 18 although the
    // MS-Run itself is no DIGE run: they must read back all the same.
    return data.Get(own) == nullptr && data.Get(other) != nullptr ? other : own;
}

void Gel::KeepPeaksTexts(const TagParts& data)
{
    // The texts are kept together because values and pairs refer to the peaks of the list that did
    // not read.
    for (int slot : {kPeaksSlot, PeakValuesSlotOf(data), kNormalizationSlot, kPairsSlot})
        SetKeptPart(slot, data.Get(slot));
}

// Only an unreadable peak list makes this fail, and then the peaks in memory stay in place.
// Damaged normalization or pairs are kept as texts, and missing values are dealt with at the end,
// all with the result true.
bool Gel::ReadPeaksPart(const TagParts& data, std::int32_t version)
{
    if (version >= 72)
        ReadParameterSets(data);
    NDynamicArray<BaseSpot*> spots;
    const bool wasModified = m_spots->IsModified();
    if (!ReadSpots(data.Get(kPeaksSlot), spots))
    {
        m_spots->SetModified(wasModified); // the peaks read and dropped were never the list
        KeepPeaksTexts(data);
        return false;
    }
    // From here on the peaks in memory replace the stored texts, so texts kept by an earlier
    // failed read must go, or a later save would write them in place of the peaks.
    for (int slot : {kPeaksSlot, kPeakValuesSlot, kDigePeakValuesSlot, kNormalizationSlot,
                     kPairsSlot})
        SetKeptPart(slot, nullptr);
    // The stored peaks take their enabled states from the stored peak sets, not from the read.
    const bool enabledChanged = m_spots->IsEnabledChanged();
    m_spots->DeleteAll();
    m_spots->ReplaceSpots(spots);
    m_spots->SetEnabledChanged(enabledChanged);
    StampPeaksChange();
    // Files below version 31 count as modified at once, so their peaks are written anew at the
    // next save.
    m_peaksModified = version < 31;
    m_spots->SetModified(m_peaksModified);
    m_peaksPresent =
        ReadSpotValues(data.Get(PeakValuesSlotOf(data)), version);
    if (!ReadNormalization(data.Get(kNormalizationSlot)))
        SetKeptPart(kNormalizationSlot, data.Get(kNormalizationSlot));
    if (const char* pairs = data.Get(kPairsSlot))
        if (!m_spots->ReadPairs(pairs))
            SetKeptPart(kPairsSlot, pairs);
    // Values are missing or do not match, for example two lines for three peaks. The peaks count
    // as present if there are any, and as modified, so that a save writes a matching set of texts.
    if (!m_peaksPresent)
    {
        m_peaksPresent = m_spots->GetCount() > 0;
        m_peaksModified = true;
    }
    return true;
}

// Writing.

std::unique_ptr<char[]> Gel::KeptUnlessChanged(int slot, bool changed)
{
    // Lets a text that could not be read survive a save: it is returned as it was until the part
    // is changed. Null means that the caller has to make the text from the data in memory.
    const std::string* kept = GetKeptPart(slot);
    if (kept == nullptr)
        return nullptr;
    if (changed)
    {
        // Once the part has changed, the old text is dropped for good; later saves no longer find
        // it, even after the modified flag is cleared.
        SetKeptPart(slot, nullptr);
        return nullptr;
    }
    return CopyText(kept->c_str(), kept->size());
}

std::unique_ptr<char[]> Gel::WriteContrastText()
{
    if (auto kept = KeptUnlessChanged(kContrastSlot, m_contrastModified))
        return kept;
    const MappingImageToPixmap& mapping = GetOwnContrast();
    auto text = std::make_unique<char[]>(kContrastTextSize);
    const CNumericScope cLocale;
    // The order must match ReadContrast, maximum first. A maximum of 65535, minimum 0, bending 1
    // and the grey table without inversion give "65535\t0\t1.000000\t0\t0".
    std::snprintf(text.get(), kContrastTextSize, "%d\t%d\t%f\t%d\t%d", int(mapping.maxGray),
                  int(mapping.minGray), double(mapping.bending), int(mapping.colorTable),
                  mapping.invert ? 1 : 0);
    return text;
}

// selection is handed to the annotation model and decides what goes into the text:
// WriteMSRunDataParts passes 2, WriteStore passes what ImageSelectionFor answers. An empty result
// becomes null.
std::unique_ptr<char[]> Gel::WriteAnnotationsText(int selection)
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr;
    // Without a model the annotations could not have been changed, so the stored text is returned
    // whatever the modified flag says.
    if (manager == nullptr)
    {
        const std::string* kept = GetKeptPart(kAnnotationsSlot);
        if (kept == nullptr || kept->empty())
            return nullptr;
        return CopyText(kept->c_str(), kept->size());
    }
    if (auto kept = KeptUnlessChanged(kAnnotationsSlot, m_annotationsModified))
        return kept;
    std::string text;
    annotations->save(*manager, text, selection);
    if (text.empty())
        return nullptr;
    return CopyText(text.c_str(), text.size());
}

std::unique_ptr<char[]> Gel::WritePropertiesText()
{
    if (auto kept = KeptUnlessChanged(kPropertiesSlot, GetProperties().IsModified()))
        return kept;
    return CopyText(WriteGelPropertiesText(GetProperties()));
}

std::unique_ptr<char[]> Gel::WriteSelectionBoxText() const
{
    const QRect& box = GetSelectionBox();
    const std::unique_ptr<NParameterList> list = GetSelectionBoxParam().NewList();
    list->Get(NStr("left"))->SetInt(box.left);
    list->Get(NStr("top"))->SetInt(box.top);
    // Right and bottom are included, so a box from 10 to 19 has width 10. An empty box is stored
    // as 0, which ReadSelectionBox turns back into right = left - 1.
    list->Get(NStr("width"))->SetInt(box.right < box.left ? 0 : box.right - box.left + 1);
    list->Get(NStr("height"))->SetInt(box.bottom < box.top ? 0 : box.bottom - box.top + 1);
    NOutputXML writer{NTagName(NStr(kSelectionBoxRoot))};
    writer.WriteParameters(*list);
    NBigString text(kSmallTextCapacity);
    if (!writer.WriteToString(text))
        return nullptr;
    return CopyText(text);
}

std::unique_ptr<char[]> Gel::WriteDetectionParametersText() const
{
    const std::string* text = GetParameterSetText(kDetectionSlot);
    return text != nullptr && !text->empty() ? CopyText(text->c_str(), text->size()) : nullptr;
}

std::unique_ptr<char[]> Gel::WriteMatchingParametersText() const
{
    const std::string* text = GetParameterSetText(kMatchingSlot);
    return text != nullptr && !text->empty() ? CopyText(text->c_str(), text->size()) : nullptr;
}

std::unique_ptr<char[]> Gel::WriteSpotsText()
{
    // Either flag means that the list differs from the stored text. WriteSpotValuesText and
    // WritePairsText test the same two, so the three texts are kept or made anew together.
    if (auto kept = KeptUnlessChanged(kPeaksSlot, m_peaksModified || m_spots->IsModified()))
        return kept;
    m_spots->Reindex(); // identifier order: the same list writes the same text
    NBigString text(kPeaksTextCapacity);
    for (const BaseSpot* spot : m_spots->GetSpots())
        spot->WriteRow(text);
    return CopyText(text);
}

std::unique_ptr<char[]> Gel::WriteSpotValuesText()
{
    const int slot = IsDige() ? kDigePeakValuesSlot : kPeakValuesSlot;
    if (auto kept = KeptUnlessChanged(slot, m_peaksModified || m_spots->IsModified()))
        return kept;
    (void)UpdatePeaksPresentFlag();
    m_spots->Reindex(); // identifier order: the same list writes the same text
    NBigString text(kPeaksTextCapacity);
    for (const BaseSpot* spot : m_spots->GetSpots())
        spot->WriteValues(text);
    return CopyText(text);
}

std::unique_ptr<char[]> Gel::WriteNormalizationText()
{
    if (auto kept = KeptUnlessChanged(kNormalizationSlot, m_normModified))
        return kept;
    const NormalizationParameter* record = m_spots->GetNormalizationRecord();
    // Without a record there is nothing to store. This matches ReadNormalization, which sets no
    // record when the slot is empty.
    if (record == nullptr)
        return nullptr;
    float slope = 1.0f;
    float offset = 0.0f;
    m_spots->GetNormalization(slope, offset);
    NBigString text(kSmallTextCapacity);
    record->ToXMLText(slope, offset, text);
    return CopyText(text);
}

std::unique_ptr<char[]> Gel::WriteSpotsSetsText()
{
    const std::unique_ptr<NParameterList> list = GetSpotsSetParam().NewList();
    m_spotsSets->WriteSets(*list);
    const NTagName root{NStr(kSpotsSetsRoot)};
    std::unique_ptr<char[]> out;
    std::string plain;
    // The plain form is tried first, as in ReadSpotsSets; parameters that it cannot express go
    // through the XML writer.
    if (WritePlainParameters(root, *list, plain))
    {
        out = CopyText(plain.data(), plain.size());
    }
    else
    {
        NOutputXML writer{root};
        writer.WriteParameters(*list);
        NBigString text(kSmallTextCapacity);
        if (!writer.WriteToString(text))
            return nullptr;
        out = CopyText(text);
    }
    // Also clears the flags of the peaks, so the texts that ask m_spots->IsModified() have to be
    // made before this call. If the XML writer fails, the flags stay set.
    m_spotsSets->SetModified(false);
    m_spots->SetModified(false);
    m_spots->SetEnabledChanged(false);
    return out;
}

std::unique_ptr<char[]> Gel::WritePairsText()
{
    // Has to run while the modified flag of the peaks is still valid, that is before
    // WriteSpotsSetsText.
    if (auto kept = KeptUnlessChanged(kPairsSlot, m_peaksModified || m_spots->IsModified()))
        return kept;
    return m_spots->WritePairs();
}

bool Gel::WriteMSRunDataParts(TagParts& data, bool parametersOnly, bool dige)
{
    // While the detection has its temporary peaks installed, m_spots does not hold the peaks to be
    // saved. The save is refused before any slot of data is touched.
    if (m_tempSpotsInstalled)
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Save Peaks"),
                    NStr("Not able to save MS-Run"),
                    NString(NString(NStr("The MS-Run "), m_name,
                                    NStr(" cannot be saved during peak detection.\n")),
                            NStr("Please close the Detect Peaks window.")),
                    -1);
        return false;
    }
    data.Set(kIdentifiersSlot,
             CopyText(IdentifiersText(GetId(), GetInfo(), GetHistory())).release());
    data.Set(kDetectionSlot, WriteDetectionParametersText().release());
    // Set only when there is a text; otherwise the slot in data keeps what the caller put there.
    // The detection and matching slots are set in either case, to null if empty.
    if (GetParameterSetText(kDeisotopeSlot) != nullptr)
        data.Set(kDeisotopeSlot, GetDeisotopeParametersText().release());
    data.Set(kMatchingSlot, WriteMatchingParametersText().release());
    data.Set(kContrastSlot, WriteContrastText().release());
    if (!parametersOnly)
    {
        // The values go first: writing them settles the peaks-present flag; the peak sets
        // clear the peaks' modified flag, so the texts that depend on it are made before.
        std::unique_ptr<char[]> values = WriteSpotValuesText();
        std::unique_ptr<char[]> pairs = WritePairsText();
        data.Set(kPeaksSlot, WriteSpotsText().release());
        data.Set(dige ? kDigePeakValuesSlot : kPeakValuesSlot, values.release());
        data.Set(kAnnotationsSlot, WriteAnnotationsText(2).release());
        // Comes after the peaks, values and pairs have been made, because it clears the flags they
        // depend on.
        data.Set(kSpotsSetsSlot, WriteSpotsSetsText().release());
        data.Set(kPairsSlot, pairs.release());
    }
    data.Set(kNormalizationSlot, WriteNormalizationText().release());
    // Only with a base did ReadParts take these slots from the data file. Without one they belong
    // to the image store, and WriteStore writes them.
    if (m_base.Get() != nullptr)
        for (int slot : kForeignSlots)
            if (const std::string* kept = GetKeptPart(slot))
                data.Set(slot, CopyText(kept->c_str(), kept->size()).release());
    return true;
}

namespace
{
/// The parts a save writes: every default part unless all are asked for, or the file is
/// already of the current version.
int SavedParts(int mask, std::int32_t dataVersion)
{
    // An old file is brought to the current version as a whole: asking for one part at an older
    // version gives kDefaultParts, while at kDataVersion the mask is used as it is.
    if ((mask & Gel::kDefaultParts) != Gel::kDefaultParts && mask != Gel::kAllParts &&
        dataVersion != Gel::kDataVersion)
        return Gel::kDefaultParts;
    return mask;
}

/// Whether the file of id now holds another MS-Run: a save never writes into it.
bool HoldsAnotherMSRun(const GelID& id)
{
    GlobalID stored;
    // An identifier that cannot be read, for instance because the file is gone, does not block the
    // save.
    return MSDataAccess::ReadFileIdentifier(id.GetPath(), stored) &&
           !(stored == id.GetIdentifier());
}
} // namespace

bool Gel::Save(int mask)
{
    // The mask depends on the version the file had, so it is settled before the next line raises
    // that version.
    mask = SavedParts(mask, GetDataVersion());
    GetInfo().dataVersion = kDataVersion;
    if (m_base.Get() == nullptr)
        return WriteParts(mask, nullptr, nullptr);
    // Pushed before the base is asked whether it is modified, so that a change made by the push is
    // saved as well.
    PushImageCategoriesToBase();
    if (m_base->IsModified() && !m_base->Save(mask))
        return false;
    (void)ClearModified(mask);
    RefreshFileTime();
    return true;
}

bool Gel::SaveNew(int mask, const NFilePath& file)
{
    // Works only for an MS-Run without a base, whose parts all go into the one store.
    assert(m_base.Get() == nullptr);
    mask = SavedParts(mask, GetDataVersion());
    GetInfo().dataVersion = kDataVersion;
    // Writes straight into the given file, without the identifier check of WriteParts. On failure
    // the modified flags stay set.
    if (!WriteStore(file, nullptr, nullptr))
        return false;
    (void)ClearModified(mask);
    return true;
}

bool Gel::SaveReplacing(int mask, NewMSRunFile& file)
{
    assert(m_base.Get() == nullptr);
    const NFilePath& own = GetId().GetPath();
    if (HoldsAnotherMSRun(GetId()))
    {
        ShowCouldNotSave(own.GetString(), own, 0);
        return false;
    }
    // Taken before the version changes and before WriteStore stamps the info, so both failure
    // paths can restore what describes the file still on disk.
    const GelInfo info(GetInfo());
    mask = SavedParts(mask, GetDataVersion());
    GetInfo().dataVersion = kDataVersion;
    // WriteStore has already told the user of its failure, so only the info is put back here.
    if (!WriteStore(file.GetPath(), nullptr, nullptr))
    {
        GetInfo() = info;
        return false;
    }
    if (!file.Commit())
    {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        GetInfo() = info;
        ShowCouldNotSave(own.GetString(), own, error);
        return false;
    }
    (void)ClearModified(mask);
    RefreshFileTime();
    return true;
}

bool Gel::WriteParts(int mask, const NFilePath* target, GlobalID* identifier)
{
    const NFilePath& own = GetId().GetPath();
    // No target, or the own path, means a save in place. Any other path makes a copy, which needs
    // the image as well and its own identifiers.
    if (target == nullptr || target->IsEqual(own))
    {
        if (HoldsAnotherMSRun(GetId()))
        {
            ShowCouldNotSave(own.GetString(), own, 0);
            return false;
        }
        if (!WriteStore(own, nullptr, nullptr))
            return false;
        (void)ClearModified(mask);
        RefreshFileTime();
        return true;
    }
    NewMSRunFile file(*target);
    // If the new file did not open, errno gives the reason; it is read before another call can
    // overwrite it.
    int error = file.IsOpen() ? 0 : errno;
    bool exported = false;
    if (file.IsOpen() && GetImageSize() != nullptr)
    {
        // Cleared first, so that an export that fails without setting errno is not explained by an
        // older error.
        errno = 0;
        exported = ExportRegionOf(*this, GetImageRect(), file.GetPath(), true);
        error = errno;
    }
    if (!exported)
    {
        ShowCouldNotSave(m_name, *target, error);
        return false;
    }
    // The parts go into the new file after the image, and Commit comes last, so the target is not
    // replaced by a half-written copy. ClearModified is not called on this path: the own file
    // still lacks the changes.
    if (!WriteStore(file.GetPath(), target, identifier))
        return false;
    if (!file.Commit())
    {
        ShowCouldNotSave(target->GetString(), *target, errno);
        return false;
    }
    RefreshFileTime();
    return true;
}

// Collects all slots of an image store in parts and writes them in one go; peaks and peak sets are
// not among them. copyTarget is null for a save of this MS-Run itself, and otherwise names the
// final place of the copy, while file is where the bytes go now.
bool Gel::WriteStore(const NFilePath& file, const NFilePath* copyTarget, GlobalID* identifier)
{
    TagParts parts;
    parts.Set(kAxesSlot, GetAxesText().release());
    std::unique_ptr<char[]> scale = KeptUnlessChanged(kIntensityScaleSlot,
                                                      IsIntensityScaleModified());
    // A scale text that could not be read goes back unchanged; otherwise the text is made from the
    // present scale.
    parts.Set(kIntensityScaleSlot, (scale ? std::move(scale) : GetIntensityScaleText()).release());
    parts.Set(kGrayLevelsSlot, GetGrayLevelsText().release());
    parts.Set(kContrastSlot, WriteContrastText().release());
    // The selection depends on the final path and not on file, which can be a temporary one in
    // another place.
    parts.Set(kAnnotationsSlot,
              WriteAnnotationsText(GelAnnotationText::ImageSelectionFor(
                                       copyTarget != nullptr ? *copyTarget : GetId().GetPath()))
                  .release());
    parts.Set(kPropertiesSlot, WritePropertiesText().release());
    parts.Set(kSelectionBoxSlot, WriteSelectionBoxText().release());
    if (IsDige())
        parts.Set(kDigeSlot, CopyText("Dige", 4).release());
    for (int slot : kForeignSlots)
        if (const std::string* kept = GetKeptPart(slot))
            parts.Set(slot, CopyText(kept->c_str(), kept->size()).release());
    if (copyTarget == nullptr)
    {
        // A save in place stamps the info and keeps the identifier. A copy leaves the info
        // unstamped and gets its identifiers from MakeCopyIdentifiers, since two files with one
        // identifier could not be told apart.
        GetInfo().Stamp(kDataVersion);
        parts.Set(kIdentifiersSlot,
                  CopyText(IdentifiersText(GetId(), GetInfo(), GetHistory())).release());
    }
    else
    {
        parts.Set(kIdentifiersSlot, CopyText(MakeCopyIdentifiers(*copyTarget, GetId(), GetInfo(),
                                                                 GetHistory(), identifier))
                                        .release());
    }
    if (!WriteTagParts(parts, file))
    {
        // The message names the file the user knows, not the temporary one.
        const NFilePath& named = copyTarget != nullptr ? *copyTarget : GetId().GetPath();
        ShowCouldNotSave(named.GetString(), named, errno);
        return false;
    }
    return true;
}

// Annotations.

namespace
{
// Returns a reference to the pointer, so Install can assign through it and Get can read it. It is
// null until something is installed, and callers have to test for that.
const GelAnnotationText*& InstalledAnnotationText()
{
    static const GelAnnotationText* text = nullptr;
    return text;
}

const NFilePath*& ImportedFilesFolder()
{
    static const NFilePath* folder = nullptr;
    return folder;
}

const NFilePath*& EarlierImportedFilesFolder()
{
    static const NFilePath* folder = nullptr;
    return folder;
}
} // namespace

void GelAnnotationText::Install(const GelAnnotationText* text)
{
    InstalledAnnotationText() = text;
}

const GelAnnotationText* GelAnnotationText::Get()
{
    return InstalledAnnotationText();
}

void GelAnnotationText::SetImportedFilesFolder(const NFilePath* folder, const NFilePath* earlier)
{
    // Only the pointers are stored, so both paths must live as long as they are installed. Null is
    // allowed and switches a folder off.
    ImportedFilesFolder() = folder;
    EarlierImportedFilesFolder() = earlier;
}

int GelAnnotationText::ImageSelectionFor(const NFilePath& path)
{
    // Files under either folder get selection 3, others 1. Null and empty folders are skipped,
    // since every path begins with an empty one.
    for (const NFilePath* folder : {ImportedFilesFolder(), EarlierImportedFilesFolder()})
        if (folder != nullptr && !folder->IsEmpty() && path.StartsWith(*folder))
            return 3;
    return 1;
}

bool Gel::ReadAnnotationsText(const char* text, std::int32_t version)
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr;
    // A null text also answers false, without being kept, so callers that accept a missing text
    // have to test for it first.
    if (manager == nullptr || text == nullptr)
        return false;
    if (!annotations->load(*manager, std::string(text), version))
    {
        // A text that does not read is written back as it was until the annotations change.
        SetKeptPart(kAnnotationsSlot, text);
        return false;
    }
    // The versions up to 35 are set to 30 after a successful load: 33 becomes 30, 36 stays.
    // Callers that need the version of the file must read it before this call.
    if (GetInfo().dataVersion <= 35)
        GetInfo().dataVersion = 30;
    // Done after the load, so landmarks that came with the text go as well.
    annotations->clearLandmarks(*manager);
    return true;
}

bool Gel::ReadMSRunAnnotations(const TagParts& table)
{
    // The result is ignored on purpose: a text that fails to load is in the kept part, and
    // ReadParts looks there. A missing text just means no annotations.
    if (const char* text = table.Get(kAnnotationsSlot))
        (void)ReadAnnotationsText(text, GetDataVersion());
    m_annotationsModified = false;
    return true;
}

bool Gel::ReadAnnotationsFromFile(const NFilePath& path)
{
    GlobalID identifier;
    std::int32_t kind = 0;
    GelInfo info;
    // Read first because the version in info decides below how the text is treated.
    if (!ReadFileIdentifiers(path, identifier, kind, info))
        return false;
    TagParts image;
    TagParts data;
    BaseImage base;
    if (!ReadTables(path, nullptr, image, data, base, true, nullptr))
        return false;
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr;
    if (manager == nullptr)
        return false;
    // Emptied only after the file has been read and a model found, so the failures above leave the
    // present annotations alone.
    annotations->clear(*manager);
    const char* text = image.Get(kAnnotationsSlot);
    // From version 73 on, a missing or damaged text is no failure and the result is true. Below it
    // the result is that of the load, so a file without annotations answers false.
    if (info.dataVersion >= 73)
    {
        (void)ReadAnnotationsText(text, GetDataVersion());
        m_annotationsModified = false;
        return true;
    }
    return ReadAnnotationsText(text, info.dataVersion);
}

bool Gel::ReadOldMSRunAnnotations(const TagParts& table)
{
    const char* text = table.Get(kAnnotationsSlot);
    if (text == nullptr)
    {
        m_annotationsModified = false;
        return true;
    }
    // Taken before the load, which may set the version in the info to 30; the test at the end
    // needs the version of the file.
    const std::int32_t version = GetDataVersion();
    if (!ReadAnnotationsText(text, version))
    {
        m_annotationsModified = false;
        return false;
    }
    // Up to version 35 the flag is left as it is, so a change noted during the load is not lost.
    if (version > 35)
        m_annotationsModified = false;
    return true;
}

void Gel::CopyImageAnnotationsFromBase()
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* own = annotations != nullptr ? GetAnnotationManager() : nullptr;
    // The base is asked only when the model and the own manager are there. If any of them is
    // missing, base stays null and nothing is copied.
    AnnotationManager* base =
        own != nullptr && m_base.Get() != nullptr ? m_base->GetAnnotationManager() : nullptr;
    if (base != nullptr)
        annotations->copyFromBase(*own, *base);
}

void Gel::PushImageCategoriesToBase()
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* own = annotations != nullptr ? GetAnnotationManager() : nullptr;
    AnnotationManager* base =
        own != nullptr && m_base.Get() != nullptr ? m_base->GetAnnotationManager() : nullptr;
    // The file time of the base goes along with both managers. Save calls this first, then decides
    // whether the base needs saving.
    if (base != nullptr)
        annotations->pushToBase(*own, *base, m_base->GetFileTime());
}
