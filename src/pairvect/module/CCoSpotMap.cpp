/*
 * Keeps one gel's descriptive values, its list of spots and its image, and owns both spots and
 * image. Either constructor copies what its record offers and then derives the dye tags and label
 * from the installation's settings. Accessors lock the map, but GetSpot and GetImage hand out
 * plain pointers whose targets rely on their own locks. Loading an image goes through the map's
 * lock first and the image's second, so code holding an image's lock must not call its map.
 */
#include "pairvect/module/CCoSpotMap.h"

#include "pairvect/DefaultSettings.h"
#include "pairvect/mcom/McomStrings.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoSpot.h"

#include <new>

namespace {

constexpr int kDyeTagsSetting = 52;

/// Splits at tabs; a tab at the very start ends the split with the whole rest as one tag.
std::vector<std::string> SplitDyeTags(std::string text)
{
    std::vector<std::string> tags;
    for (;;)
    {
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos || tab == 0)
        {
            tags.push_back(text);
            return tags;
        }
        tags.push_back(text.substr(0, tab));
        text.erase(0, tab + 1);
    }
}

std::string DyeLabel(LONG dye, const std::vector<std::string>& tags)
{
    switch (dye)
    {
    case DYE_CY2:
        return "Cy2";
    case DYE_CY3:
        return "Cy3";
    case DYE_CY5:
        return "Cy5";
    case DYE_CY7:
        return "Cy7";
    default:
        // A dye without a fixed name takes the last tag of the list; back() needs the list to be
        // non-empty.
        return tags.back();
    }
}

} // namespace

CCoSpotMap::CCoSpotMap(const SpotMapRecord* record) : m_image(std::make_unique<CCoImage>())
{
    if (record)
    {
        m_name = record->name;
        m_comment = record->comment;
        for (int i = 0; i < 4; ++i)
            m_longValues[i] = record->longValues[i];
        m_shortValue = record->shortValue;
        m_meanIncludedVolume = record->meanIncludedVolume;
        m_dye = record->dye;
    }
    ReadDyeTags();
}

// The long values, the short value and the mean included volume are not taken from this kind of
// record and keep their defaults. Without a record, pixels is ignored, since no size comes with
// it.
CCoSpotMap::CCoSpotMap(const AlgSpotMap* record, const std::uint16_t* pixels)
{
    if (record)
    {
        m_name = BstrToUtf8(record->sSpotMapName);
        m_comment = BstrToUtf8(record->sSpotMapComment);
        m_dye = record->dye;
        m_image = std::make_unique<CCoImage>(*record, pixels);
    }
    else
        m_image = std::make_unique<CCoImage>();
    ReadDyeTags();
}

// Defined here because the header only forward-declares CCoImage and CCoSpot, and the owning
// pointers need the complete types to delete them.
CCoSpotMap::~CCoSpotMap() = default;

// Runs at the end of both constructors, before the map is shared, hence without the lock. m_dye
// must already be set, and the tags must be read before the label is chosen from them.
void CCoSpotMap::ReadDyeTags()
{
    m_dyeTags = SplitDyeTags(CDefaultSettings().GetString(kDyeTagsSetting));
    m_dyeLabel = DyeLabel(m_dye, m_dyeTags);
    m_documentId = 0;
}

std::string CCoSpotMap::GetName() const
{
    std::scoped_lock lock(m_lock);
    return m_name;
}

std::string CCoSpotMap::GetComment() const
{
    std::scoped_lock lock(m_lock);
    return m_comment;
}

LONG CCoSpotMap::GetLongValue(int index) const
{
    std::scoped_lock lock(m_lock);
    // Callers count from 1: index 1 reads m_longValues[0] and index 4 reads m_longValues[3].
    return index >= 1 && index <= 4 ? m_longValues[index - 1] : 0;
}

SHORT CCoSpotMap::GetShortValue() const
{
    std::scoped_lock lock(m_lock);
    return m_shortValue;
}

float CCoSpotMap::GetMeanIncludedVolume() const
{
    std::scoped_lock lock(m_lock);
    return m_meanIncludedVolume;
}

void CCoSpotMap::SetMeanIncludedVolume(float volume)
{
    std::scoped_lock lock(m_lock);
    m_meanIncludedVolume = volume;
}

LONG CCoSpotMap::GetDye() const
{
    std::scoped_lock lock(m_lock);
    return m_dye;
}

std::string CCoSpotMap::GetDyeLabel() const
{
    std::scoped_lock lock(m_lock);
    return m_dyeLabel;
}

std::vector<std::string> CCoSpotMap::GetDyeTags() const
{
    std::scoped_lock lock(m_lock);
    return m_dyeTags;
}

LONG CCoSpotMap::GetDocumentId() const
{
    std::scoped_lock lock(m_lock);
    return m_documentId;
}

void CCoSpotMap::SetDocumentId(LONG identifier)
{
    std::scoped_lock lock(m_lock);
    m_documentId = identifier;
}

SHORT CCoSpotMap::GetSpotCount() const
{
    std::scoped_lock lock(m_lock);
    return SHORT(m_spots.size());
}

bool CCoSpotMap::AddSpot(CCoSpot* spot)
{
    if (!spot)
        return true;
    std::scoped_lock lock(m_lock);
    try
    {
        // Growing first confines the allocation failure to this step: emplace_back then has room
        // and cannot throw, so the spot is either taken or still the caller's, never lost in
        // between.
        m_spots.reserve(m_spots.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_spots.emplace_back(spot);
    return true;
}

// The map remains the owner, so the caller must not delete the spot. The pointer stays valid when
// spots are added, because a growing vector moves the owning pointers and not the spots.
CCoSpot* CCoSpotMap::GetSpot(SHORT k) const
{
    std::scoped_lock lock(m_lock);
    return k < 0 || std::size_t(k) >= m_spots.size() ? nullptr : m_spots[std::size_t(k)].get();
}

// The image is set in the constructors and not replaced afterwards, loads included, so the pointer
// is good for the life of the map.
CCoImage* CCoSpotMap::GetImage() const
{
    std::scoped_lock lock(m_lock);
    return m_image.get();
}

int CCoSpotMap::LoadImageFromFile(const std::string& path)
{
    std::scoped_lock lock(m_lock);
    return m_image ? m_image->LoadFromFile(path) : 0;
}

// The map stays locked while the component delivers, so its other accessors wait until the load
// has ended.
int CCoSpotMap::LoadImageFromDatabase(IGelImageDatabase* component, LONGLONG fileKey)
{
    std::scoped_lock lock(m_lock);
    return m_image ? m_image->LoadFromDatabase(component, fileKey) : 0;
}
