/*
 * Detects spots common to a group of equally sized images and measures them in each image.
 * BuildChain or BuildChainFrom allocates the images and links the steps, Run executes them, and
 * RetrieveSpotSets turns the resulting lists into spot sets and releases everything. Run filters
 * the images in parallel, then finds the spots on their joint image in the calling thread, then
 * quantifies in parallel. Steps hold plain pointers to images this class owns, so they must go
 * before the images do. Released images become spares for the next build, and m_lock guards the
 * spares and the workers' failure flag.
 */
#include "pairvect/detect/CPairvectAlg.h"

#include "pairvect/detect/CpeBusseFilter.h"
#include "pairvect/detect/CpeCheckNoOfSpots.h"
#include "pairvect/detect/CpeCoJoinImages.h"
#include "pairvect/detect/CpeCoJoinMaxImages.h"
#include "pairvect/detect/CpeGaussianFilter.h"
#include "pairvect/detect/CpeGrassFire.h"
#include "pairvect/detect/CpeLableSegments.h"
#include "pairvect/detect/CpeQuantifySpots.h"
#include "pairvect/detect/CpeSpot.h"
#include "pairvect/detect/CpeThreshold.h"
#include "pairvect/detect/IPairvectJob.h"

#include <algorithm>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

CPairvectAlg::CPairvectAlg() = default;

CPairvectAlg::~CPairvectAlg()
{
    ReleaseImages(true);
}

bool CPairvectAlg::StopRequested() const
{
    // Without an owner nothing can ask for a stop.
    return m_owner && m_owner->IsStopRequested();
}

namespace
{

template <typename T>
void PutAside(std::vector<std::unique_ptr<CRawImg<T>>>& spares, std::unique_ptr<CRawImg<T>>& image)
{
    // Null is skipped because several images are made only for small groups. The move leaves the
    // member null, so releasing twice adds nothing.
    if (image)
        spares.push_back(std::move(image));
}

template <typename T>
void PutAside(std::vector<std::unique_ptr<CRawImg<T>>>& spares,
              std::vector<std::unique_ptr<CRawImg<T>>>& images)
{
    for (auto& image : images)
        PutAside(spares, image);
    images.clear();
}

/// A spare of rows x columns pixels, cleared, or a fresh image.
template <typename T>
std::unique_ptr<CRawImg<T>> TakeFrom(std::vector<std::unique_ptr<CRawImg<T>>>& spares, int rows,
                                     int columns)
{
    // Only the pixel count has to match: a spare of 100 x 200 also serves 200 x 100. Negative
    // sizes count as 0.
    const std::size_t count = std::size_t(std::max(rows, 0)) * std::size_t(std::max(columns, 0));
    for (auto spare = spares.rbegin(); spare != spares.rend(); ++spare)
    {
        if ((*spare)->PixelCount() != count)
            continue;
        std::unique_ptr<CRawImg<T>> image = std::move(*spare);
        // A reverse iterator's base() lies one element after the one it refers to, hence the next.
        // With three spares and a match on the last, base() is position 3 and the next one's base
        // is 2, the element itself. The erase invalidates the iterators, so the loop must end
        // here.
        spares.erase(std::next(spare).base());
        image->Resize(rows, columns); // keeps the buffer
        image->Fill(T(0));
        return image;
    }
    return std::make_unique<CRawImg<T>>(rows, columns);
}

} // namespace

void CPairvectAlg::ReleaseImages(bool all)
{
    std::scoped_lock lock(m_lock);
    // The steps go first, as they point into the images put aside below.
    m_imageChains.clear();
    m_jointChain.reset();
    PutAside(m_spareShortImages, m_smoothedImages);
    PutAside(m_spareFloatImages, m_edgeImages);
    PutAside(m_spareFloatImages, m_smoothedMaxImage);
    // A view onto a raw image, dropped before its store. The store is null when the labels lie
    // over a smoothed image.
    m_labelImage.reset();
    PutAside(m_spareShortImages, m_labelStore);
    PutAside(m_spareShortImages, m_meanImage);
    PutAside(m_spareShortImages, m_smoothedMeanImage);
    // The spot lists, the input images and the seed image stay after Run, because RetrieveSpotSets
    // still walks records made with pointers to them.
    if (!all)
        return;
    // Each quantification step points to a spot list, so the steps are cleared before the lists.
    m_quantifySteps.clear();
    m_spotLists.clear();
    PutAside(m_spareShortImages, m_inputImages);
    m_seedImage.reset();
    PutAside(m_spareShortImages, m_seedStore);
}

void CPairvectAlg::DropSpareImages()
{
    std::scoped_lock lock(m_lock);
    m_spareShortImages.clear();
    m_spareFloatImages.clear();
}

std::unique_ptr<CRawImg<unsigned short>> CPairvectAlg::TakeShortImage(int rows, int columns)
{
    std::scoped_lock lock(m_lock);
    return TakeFrom(m_spareShortImages, rows, columns);
}

std::unique_ptr<CRawImg<float>> CPairvectAlg::TakeFloatImage(int rows, int columns)
{
    std::scoped_lock lock(m_lock);
    return TakeFrom(m_spareFloatImages, rows, columns);
}

int CPairvectAlg::BuildChain(const std::vector<DetectionImage>& images, IPairvectJob* owner,
                             short estimate)
{
    return BuildChainFrom(
        images,
        [&images](std::size_t i, CRawImg<unsigned short>& input) {
            // The source must hold height x width values without gaps between rows. An image with
            // null pixels is not copied into.
            if (images[i].pixels)
                std::copy(images[i].pixels, images[i].pixels + input.PixelCount(), input.Pixels());
        },
        owner, estimate);
}

int CPairvectAlg::BuildChainFrom(const std::vector<DetectionImage>& images, const PixelCopy& copy,
                                 IPairvectJob* owner, short estimate)
{
    // Must precede the allocations: it turns the images of the previous build into spares that
    // this one can take.
    ReleaseImages(true);
    // Spares this build leaves are of another size or beyond the group's needs.
    struct DropSpares
    {
        CPairvectAlg& alg;
        ~DropSpares() { alg.DropSpareImages(); }
    } dropSpares{*this};
    m_owner = owner;
    const std::size_t count = images.size();
    if (count < 1)
        return 2;
    // One size for the group, checked before any pixel is read.
    for (const DetectionImage& image : images)
    {
        if (image.height != images.back().height || image.width != images.back().width ||
            image.height < 0 || image.width < 0)
            return 8;
    }
    const int rows = images.back().height;
    const int columns = images.back().width;
    try
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const DetectionImage& image = images[i];
            auto input = TakeShortImage(image.height, image.width);
            copy(i, *input);
            auto smoothed = TakeShortImage(image.height, image.width);
            auto edges = TakeFloatImage(image.height, image.width);
            // A filter step that cannot be made is 8, unlike the other allocations.
            std::unique_ptr<CprocessEvent> chain;
            try
            {
                // The plain pointers stay valid when the unique_ptrs are moved into the members
                // below, since the images themselves do not move.
                chain = std::make_unique<CpeGaussianFilter>(input.get(), smoothed.get(), owner);
                chain->Append(std::make_unique<CpeBusseFilter>(smoothed.get(), edges.get(), owner));
            }
            catch (const std::bad_alloc&)
            {
                return 8;
            }
            m_inputImages.push_back(std::move(input));
            m_smoothedImages.push_back(std::move(smoothed));
            m_edgeImages.push_back(std::move(edges));
            m_imageChains.push_back(std::move(chain));
            if (StopRequested())
                return 10;
        }

        // The maximum is taken row by row over the first edge image and smoothed into the
        // second: no edge image is read again once the maximum is taken.
        CRawImg<float>* maxImage = m_edgeImages[0].get();
        // A single image has no second edge image to smooth into, so it needs one of its own.
        if (count < 2)
            m_smoothedMaxImage = TakeFloatImage(rows, columns);
        CRawImg<float>* smoothedMaxImage =
            count < 2 ? m_smoothedMaxImage.get() : m_edgeImages[1].get();
        // Likewise the smoothed images once the edges are made (the quantification keeps but
        // never reads them): the labels, the mean and the smoothed mean, which their steps
        // clear or write whole, go over them as far as there are enough.
        std::size_t overwritten = 0;
        // Hands out the smoothed images in turn, then allocates. With one image, the labels reuse
        // it and both means get their own; with two, only the smoothed mean does; from three on,
        // none does.
        const auto overSmoothed = [&](std::unique_ptr<CRawImg<unsigned short>>& own) {
            if (overwritten < count)
                return m_smoothedImages[overwritten++].get();
            own = TakeShortImage(rows, columns);
            return own.get();
        };
        // Gets its own store instead of a smoothed image: the spot lists keep using the seed image
        // after Run has put the smoothed images aside.
        m_seedStore = TakeShortImage(rows, columns);
        m_seedImage = std::make_unique<CSegImg>(rows, columns, 0, 0, m_seedStore.get(), 0);
        CRawImg<unsigned short>* labelStore = overSmoothed(m_labelStore);
        m_labelImage = std::make_unique<CSegImg>(rows, columns, 0, 0, labelStore, 0);
        CRawImg<unsigned short>* meanImage = overSmoothed(m_meanImage);
        CRawImg<unsigned short>* smoothedMeanImage = overSmoothed(m_smoothedMeanImage);

        std::vector<CBaseImg*> edges;
        std::vector<CBaseImg*> inputs;
        for (std::size_t i = 0; i < count; ++i)
        {
            edges.push_back(m_edgeImages[i].get());
            inputs.push_back(m_inputImages[i].get());
        }
        // The order matters, since each step works on what earlier ones left: join the edge
        // images, smooth, threshold into the seed image, label, check the spot count, join the
        // inputs, smooth them, and run CpeGrassFire over both smoothed images.
        m_jointChain = std::make_unique<CpeCoJoinMaxImages>(edges, maxImage);
        m_jointChain->Append(
            std::make_unique<CpeGaussianFilter>(maxImage, smoothedMaxImage, owner));
        auto threshold = std::make_unique<CpeThreshold>(smoothedMaxImage, m_seedImage.get(),
                                                        estimate == 0);
        // Taken before the move empties the unique_ptr; two later steps need the threshold step,
        // which the chain owns from then on.
        CpeThreshold* thresholdStep = threshold.get();
        m_jointChain->Append(std::move(threshold));
        m_jointChain->Append(
            std::make_unique<CpeLableSegments>(m_seedImage.get(), m_labelImage.get()));
        m_jointChain->Append(std::make_unique<CpeCheckNoOfSpots>(
            m_labelImage.get(), static_cast<unsigned short>(estimate), thresholdStep, owner));
        m_jointChain->Append(std::make_unique<CpeCoJoinImages>(inputs, meanImage, owner));
        m_jointChain->Append(
            std::make_unique<CpeGaussianFilter>(meanImage, smoothedMeanImage, owner));
        m_jointChain->Append(std::make_unique<CpeGrassFire>(
            smoothedMeanImage, smoothedMaxImage, m_seedImage.get(),
            m_labelImage.get(), thresholdStep, owner));

        for (std::size_t i = 0; i < count; ++i)
        {
            auto spots = std::make_unique<CpeSpot>(
                m_inputImages[i].get(), m_smoothedImages[i].get(), m_seedImage.get(), 1, owner);
            // The step only borrows the list; m_spotLists owns it and keeps it for
            // RetrieveSpotSets.
            m_quantifySteps.push_back(std::make_unique<CpeQuantifySpots>(spots.get(), owner));
            m_spotLists.push_back(std::move(spots));
        }
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    catch (...)
    {
        return 8;
    }
    return StopRequested() ? 10 : 0;
}

void CPairvectAlg::Work(CprocessEvent* step)
{
    // The lowest priority: the client's own threads stay responsive.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    bool ok = false;
    // An exception that left a thread's function would end the process. Here it becomes a failure
    // flag, so even a failed allocation in a worker is reported as 5 or 9 by Run, not as 1.
    try
    {
        ok = step && step->Run() != 0;
    }
    catch (...)
    {
        ok = false;
    }
    if (!ok)
    {
        std::scoped_lock lock(m_lock);
        m_workerFailed = true;
    }
}

int CPairvectAlg::RunPhase(const std::vector<CprocessEvent*>& steps)
{
    std::vector<std::thread> workers;
    workers.reserve(steps.size());
    int result = 0;
    for (CprocessEvent* step : steps)
    {
        try
        {
            workers.emplace_back(&CPairvectAlg::Work, this, step);
        }
        catch (const std::system_error&)
        {
            // No further threads are started, but those already running are still joined below.
            result = 8;
            break;
        }
        if (StopRequested())
        {
            result = 10;
            break;
        }
    }
    // Joined on a failed start and on a stop too: the workers use images owned by this object, and
    // destroying a joinable std::thread ends the process.
    for (std::thread& worker : workers)
        worker.join();
    return result;
}

// Returns 0 on success, 1 when memory ran out, 5 when the filtering or the joint chain failed, 8
// when a thread could not be started, 9 when the quantification failed and 10 on a stop. A run
// that reaches its end releases the chains, so another Run needs a new build; without one it finds
// no joint chain and gives 5.
int CPairvectAlg::Run()
{
    try
    {
        {
            std::scoped_lock lock(m_lock);
            m_workerFailed = false;
        }
        std::vector<CprocessEvent*> steps;
        for (const auto& chain : m_imageChains)
            steps.push_back(chain.get());
        int result = RunPhase(steps);
        {
            std::scoped_lock lock(m_lock);
            // A failed worker replaces the result of RunPhase, and a stop in turn takes precedence
            // over both.
            if (m_workerFailed)
                result = 5;
        }
        if (StopRequested())
            return 10;
        if (result != 0)
            return result;
        bool jointOk = false;
        try
        {
            jointOk = m_jointChain && m_jointChain->Run() != 0;
        }
        catch (const std::bad_alloc&)
        {
            // Passed on to the outer handler, which returns 1; other exceptions count as a failed
            // chain.
            throw;
        }
        catch (...)
        {
            jointOk = false;
        }
        if (!jointOk)
            return 5;

        steps.clear();
        for (const auto& step : m_quantifySteps)
            steps.push_back(step.get());
        result = RunPhase(steps);
        {
            std::scoped_lock lock(m_lock);
            if (m_workerFailed)
                result = 9;
        }
        // No return here, unlike after the first phase, so that the images no longer needed are
        // released below in either case.
        if (StopRequested())
            result = 10;
        ReleaseImages(false);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
}

int CPairvectAlg::RetrieveSpotSets(std::vector<DetectedSpotSet>& spotSets)
{
    spotSets.clear();
    const std::size_t count = m_spotLists.size();
    std::vector<CpeSpot*> cursors(count, nullptr);
    int identifier = 0;
    // Walks all lists in step, one record from each per round, so that the records of a round
    // describe the same spot in each image. The first list to end stops the walk.
    for (bool first = true;; first = false)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            cursors[i] = first ? m_spotLists[i].get() : cursors[i]->GetNextRecord();
            if (!cursors[i])
            {
                // Destroys the lists the cursors point into, so the results can be fetched once; a
                // second call gives an empty result and 0.
                ReleaseImages(true);
                return 0;
            }
        }
        // The count is tested first because cursors[0] does not exist for an empty group.
        if (count == 0 || cursors[0]->GetArea() <= 0)
        {
            if (count == 0)
            {
                ReleaseImages(true);
                return 0;
            }
            continue; // a label without pixels is no spot
        }
        DetectedSpotSet spotSet;
        double volume = 0;
        double weightedX = 0;
        double weightedY = 0;
        for (CpeSpot* record : cursors)
        {
            // Numbers run on across images and spots: with two images the first set gets 0 and 1,
            // the next 2 and 3. Skipped labels use up none.
            spotSet.spots.push_back({record->GetPeakHeight(), record->GetVolume(), identifier++});
            volume += record->GetVolume();
            weightedX += record->GetVolume() * record->GetCentroidX();
            weightedY += record->GetVolume() * record->GetCentroidY();
        }
        CpeSpot& head = *cursors[0];
        // The centre is weighted by volume: volumes 30 and 10 at x = 12 and 16 give (360 + 160) /
        // 40 = 13. Without a positive total volume, the first image's centroid stands in and the
        // division is avoided.
        const double x = volume > 0 ? weightedX / volume : head.GetCentroidX();
        const double y = volume > 0 ? weightedY / volume : head.GetCentroidY();
        // The cast drops the fraction, so 12.9 becomes 12.
        spotSet.x = static_cast<int>(x);
        spotSet.y = static_cast<int>(y);
        // Area, label, radius and contour come from the first image's record alone; only volume,
        // peak height and identifier are kept per image.
        spotSet.area = head.GetArea();
        spotSet.spotNumber = head.GetLabel();
        spotSet.radius = head.GetRadius();
        head.BuildChainCode();
        spotSet.contourStartX = head.GetContourStartX();
        spotSet.contourStartY = head.GetContourStartY();
        spotSet.chainCode = head.GetChainCode();
        spotSets.push_back(std::move(spotSet));
    }
}
