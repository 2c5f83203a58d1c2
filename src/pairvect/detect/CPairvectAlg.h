#pragma once
// The detection controller: chains the steps over a group's images and runs them.

#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCoSpotMapGroup;
class CprocessEvent;
class CpeQuantifySpots;
class CpeSpot;
class IPairvectJob;

/// One gel image of the group: its size and 16-bit pixels, row 0 first, or none (then its copy
/// stays 0).
struct DetectionImage
{
    int height = 0;
    int width = 0;
    const std::uint16_t* pixels = nullptr;
};

/// A detected spot on one image.
struct DetectedSpot
{
    float peakHeight = 0;
    double volume = 0;
    int identifier = 0; // k x n + i for spot set k of n images, image i
};

/// A detected spot: its position (the volume-weighted centroid over the images, truncated), its
/// segment's area, label and equivalent radius, its contour, and one spot per image.
struct DetectedSpotSet
{
    int x = 0;
    int y = 0;
    double area = 0;
    unsigned short spotNumber = 0;
    float radius = 0;
    short contourStartX = 0;
    short contourStartY = 0;
    std::string chainCode;
    std::vector<DetectedSpot> spots;
};

/// Finds the spots of a group of images jointly: each image is smoothed and Laplace-filtered on a
/// worker of its own; the maximum of the filtered images gives the seeds, whose number is brought
/// near the estimate; the seeds grow into spot regions on the smoothed mean image; each region
/// is then measured on every image, again one worker per image. Results are 0 for success,
/// 1 no memory, 2 no image, 5 a filter worker or the joint chain failed, 8 images of different
/// sizes, a thread that cannot be started or a failure while building, 9 a quantification worker
/// failed, 10 stopped. Every started worker is joined before Run returns.
class CPairvectAlg
{
public:
    CPairvectAlg();
    ~CPairvectAlg();
    CPairvectAlg(const CPairvectAlg&) = delete;
    CPairvectAlg& operator=(const CPairvectAlg&) = delete;

    /// Releases a previous run, copies the images and builds every chain; an estimate of 0 makes
    /// every local maximum a seed.
    int BuildChain(const std::vector<DetectionImage>& images, IPairvectJob* owner, short estimate);
    /// The same over the images of spot maps 1 .. n of group (their height gives the rows, their
    /// width the columns; an image without pixels is read as 0); 2 also for a missing map. The
    /// module defines the operations on its spot model.
    int BuildChain(CCoSpotMapGroup& group, IPairvectJob* owner, short estimate);
    /// Filters per image in parallel, runs the joint chain, quantifies per image in parallel,
    /// then releases what the spots no longer need.
    int Run();
    /// The spot sets of the last run in label order (labels without pixels give none), then
    /// releases everything; returns 0.
    int RetrieveSpotSets(std::vector<DetectedSpotSet>& spotSets);
    /// Hands the spot sets of the last run to group: spot set k's spot of image i goes to spot
    /// map i + 1 (identifier k x n + i), then the set to the group. 1 when a spot, spot set or
    /// contour cannot be allocated or a map is missing or refuses a spot; 8 when the set or the
    /// group refuses. What was added before a failure stays.
    int RetrieveSpots(CCoSpotMapGroup& group);
    /// Releases the chains and puts the working images aside for the next run; with all also
    /// the records, the input copies and the spot segments.
    void ReleaseImages(bool all);
    /// Frees the working images put aside for the next run.
    void DropSpareImages();

    /// The spot segments after Run (label = the spot set's spot number), or null.
    CSegImg* GetSpotSegments() const { return m_seedImage.get(); }

private:
    /// Copies image i's pixels into its input image (rows x columns, zero at the start).
    using PixelCopy = std::function<void(std::size_t i, CRawImg<unsigned short>& input)>;
    /// BuildChain over images of the given sizes, each input image filled by copy.
    int BuildChainFrom(const std::vector<DetectionImage>& sizes, const PixelCopy& copy,
                       IPairvectJob* owner, short estimate);
    /// A zeroed rows x columns image, one put aside by an earlier run where one fits.
    std::unique_ptr<CRawImg<unsigned short>> TakeShortImage(int rows, int columns);
    std::unique_ptr<CRawImg<float>> TakeFloatImage(int rows, int columns);
    int RunPhase(const std::vector<CprocessEvent*>& steps);
    void Work(CprocessEvent* step);
    bool StopRequested() const;

    std::mutex m_lock;
    bool m_workerFailed = false;
    IPairvectJob* m_owner = nullptr;
    std::vector<std::unique_ptr<CRawImg<unsigned short>>> m_inputImages;
    std::vector<std::unique_ptr<CRawImg<unsigned short>>> m_smoothedImages;
    std::vector<std::unique_ptr<CRawImg<float>>> m_edgeImages;
    std::vector<std::unique_ptr<CprocessEvent>> m_imageChains;
    std::vector<std::unique_ptr<CpeQuantifySpots>> m_quantifySteps;
    std::vector<std::unique_ptr<CpeSpot>> m_spotLists;
    std::unique_ptr<CprocessEvent> m_jointChain;
    std::unique_ptr<CRawImg<float>> m_smoothedMaxImage; // of a single image only
    std::unique_ptr<CRawImg<unsigned short>> m_seedStore;
    std::unique_ptr<CSegImg> m_seedImage;
    // The label, mean and smoothed mean images where the smoothed images do not suffice.
    std::unique_ptr<CRawImg<unsigned short>> m_labelStore;
    std::unique_ptr<CSegImg> m_labelImage;
    std::unique_ptr<CRawImg<unsigned short>> m_meanImage;
    std::unique_ptr<CRawImg<unsigned short>> m_smoothedMeanImage;
    // The working images of the last run, kept for the next one: fresh memory costs a page
    // fault and a clearing by the system for every page, a kept image only the clearing. What
    // a build does not take again is freed.
    std::vector<std::unique_ptr<CRawImg<unsigned short>>> m_spareShortImages;
    std::vector<std::unique_ptr<CRawImg<float>>> m_spareFloatImages;
};
