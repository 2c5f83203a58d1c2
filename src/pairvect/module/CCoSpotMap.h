#pragma once

#include "pairvect/module/Pairvect.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCoImage;
class CCoSpot;
struct IGelImageDatabase;

/// The values of a spot map that the result document receives with it.
struct SpotMapRecord
{
    std::string name;
    std::string comment;
    LONG longValues[4] = {1, 0, 0, 0};
    SHORT shortValue = -1;
    float meanIncludedVolume = 0.0f;
    LONG dye = DYE_UNKNOWN;
};

/// One gel image of the group with its spots: spot k belongs to spot set k of the group. Every
/// field access takes the map's lock.
class CCoSpotMap
{
public:
    /// From record (defaults without one), with a new empty image.
    explicit CCoSpotMap(const SpotMapRecord* record);
    /// From a client's record (defaults without one) and its pixels (or none).
    CCoSpotMap(const AlgSpotMap* record, const std::uint16_t* pixels);
    ~CCoSpotMap();
    CCoSpotMap(const CCoSpotMap&) = delete;
    CCoSpotMap& operator=(const CCoSpotMap&) = delete;

    std::string GetName() const;
    std::string GetComment() const;
    /// index 1 to 4; 0 for another index.
    LONG GetLongValue(int index) const;
    SHORT GetShortValue() const;
    float GetMeanIncludedVolume() const;
    void SetMeanIncludedVolume(float volume);
    LONG GetDye() const;
    std::string GetDyeLabel() const;
    /// The dye names of the installation; never empty.
    std::vector<std::string> GetDyeTags() const;
    LONG GetDocumentId() const;
    void SetDocumentId(LONG identifier);

    SHORT GetSpotCount() const;
    /// Appends spot and takes it; true for none (nothing added); false when out of memory (the
    /// spot stays with the caller).
    bool AddSpot(CCoSpot* spot);
    /// Spot k, or none outside 0 .. count - 1.
    CCoSpot* GetSpot(SHORT k) const;
    /// The map's own image.
    CCoImage* GetImage() const;
    int LoadImageFromFile(const std::string& path);
    int LoadImageFromDatabase(IGelImageDatabase* component, LONGLONG fileKey);

private:
    void ReadDyeTags();

    mutable std::mutex m_lock;
    std::string m_name;
    std::string m_comment;
    std::string m_dyeLabel;
    LONG m_longValues[4] = {1, 0, 0, 0};
    SHORT m_shortValue = -1;
    float m_meanIncludedVolume = 0.0f;
    LONG m_dye = DYE_UNKNOWN;
    std::vector<std::unique_ptr<CCoSpot>> m_spots;
    std::vector<std::string> m_dyeTags;
    std::unique_ptr<CCoImage> m_image;
    LONG m_documentId = 0;
};
