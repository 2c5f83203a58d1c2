// The detection controller's operations on the spot model: images in, spots and spot sets out.

#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotSet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

/// value truncated towards zero, saturated at LONG's range (a spot's volume can exceed it).
LONG TruncatedToLong(double value)
{
    // A NaN compares false with both bounds and would reach the cast, whose result is then
    // undefined, so it is answered with 0 first.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (value <= double(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    // The range is checked by now, so the cast just drops the fraction: 12.9 becomes 12 and -12.9
    // becomes -12.
    return LONG(value);
}

} // namespace

// Collects the image of each spot map in number order, 1 to count, and passes the sizes with null
// pixel pointers; BuildChainFrom gets the pixels through the callback, where sources[i] belongs to
// sizes[i]. Returns 2 for a missing map or image, 1 when memory runs out here, otherwise
// BuildChainFrom's answer.
int CPairvectAlg::BuildChain(CCoSpotMapGroup& group, IPairvectJob* owner, short estimate)
{
    const SHORT count = group.GetSpotMapCount();
    std::vector<const CCoImage*> sources;
    std::vector<DetectionImage> sizes;
    try
    {
        for (SHORT number = 1; number <= count; ++number)
        {
            const CCoSpotMap* map = group.GetSpotMap(number);
            const CCoImage* image = map ? map->GetImage() : nullptr;
            if (!image)
            {
                ReleaseImages(true);
                m_owner = owner;
                return 2;
            }
            sources.push_back(image);
            sizes.push_back({image->GetHeight(), image->GetWidth(), nullptr});
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory, nothing is kept for a next run.
        ReleaseImages(true);
        DropSpareImages();
        m_owner = owner;
        return 1;
    }
    // Straight into the input images; an image without pixels leaves its copy at 0.
    return BuildChainFrom(
        sizes,
        [&sources](std::size_t i, CRawImg<unsigned short>& input) {
            sources[i]->CopyPixels(input.PixelCount() * sizeof(std::uint16_t), input.Pixels());
        },
        owner, estimate);
}

// Turns the detected sets into CCoSpot and CCoSpotSet objects. Returns 0 on success, 1 for lack of
// memory or a spot its map refuses, 8 when a set refuses a spot or the group refuses the set. What
// was added before a failure is not taken back here.
int CPairvectAlg::RetrieveSpots(CCoSpotMapGroup& group)
{
    std::vector<DetectedSpotSet> spotSets;
    try
    {
        RetrieveSpotSets(spotSets);
        for (const DetectedSpotSet& detected : spotSets)
        {
            std::vector<CCoSpot*> spots;
            for (std::size_t i = 0; i < detected.spots.size(); ++i)
            {
                auto spot = std::make_unique<CCoSpot>();
                spot->SetPeakHeight(TruncatedToLong(detected.spots[i].peakHeight));
                spot->SetVolume(TruncatedToLong(detected.spots[i].volume));
                spot->SetIdentifier(detected.spots[i].identifier);
                // Detected spots count from 0 and spot maps from 1: spots[0] goes to map 1.
                CCoSpotMap* map = group.GetSpotMap(SHORT(i + 1));
                if (!map || !map->AddSpot(spot.get()))
                    return 1;
                // The map owns the spot once AddSpot has accepted it; before that the unique_ptr
                // frees it on the early return.
                spots.push_back(spot.release());
            }
            auto spotSet = std::make_unique<CCoSpotSet>();
            spotSet->SetXPosition(detected.x);
            spotSet->SetYPosition(detected.y);
            spotSet->SetArea(TruncatedToLong(detected.area));
            spotSet->SetSpotNumber(detected.spotNumber);
            spotSet->SetRadius(detected.radius);
            spotSet->SetContour(std::make_unique<CCoContour>(
                detected.contourStartX, detected.contourStartY, detected.chainCode));
            for (std::size_t i = 0; i < spots.size(); ++i)
            {
                if (!spotSet->SetSpot(SHORT(i + 1), spots[i]))
                    return 8;
            }
            if (!group.AddSpotSet(spotSet.get()))
                return 8;
            spotSet.release();
        }
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    return 0;
}
