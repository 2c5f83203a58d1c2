// Detection on realistic gel groups, as labs run it and in the detection library alone:
// recall and precision by height band, spot sets per second, wall and CPU time, peak memory and
// the client-to-library CPU ratio. Each group is written as 16-bit TIFFs and imported into a gel
// image database with the gelimagedb tool; each measurement runs in a child process of its own.
//   pairvect_group_bench [--small] [--case <index>] [--no-analysis | --analysis-only]
// The analysis: the losses of strong spots by cause and the operating points. With
// PAIRVECT_BENCH_PHASES set, the client's events are listed with their times.
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "RealisticGelGroup.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeBusseFilter.h"
#include "pairvect/detect/CpeCheckNoOfSpots.h"
#include "pairvect/detect/CpeCoJoinMaxImages.h"
#include "pairvect/detect/CpeGaussianFilter.h"
#include "pairvect/detect/CpeLableSegments.h"
#include "pairvect/detect/CpeThreshold.h"
#include "pairvect/detect/IPairvectJob.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/Pairvect.h"

#include <tiffio.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// What a child process reports to its parent. InChild sends the scalar fields as an array of
// doubles and then found element by element, so a new field must be added to both the writing and
// the reading half.
struct Measurement
{
    bool ok = false;
    double wall = 0;        // seconds
    double cpu = 0;         // seconds, all threads
    double peakMegabytes = 0; // above the process's size at its start
    // Stays 0 where no separate cold run was made, and PrintMeasurement then leaves out that line.
    double firstWall = 0;     // of a first, cold run where the measured one is warm
    double firstCpu = 0;
    std::vector<FoundGelSpot> found;
};

// User plus system time of the whole process since it started. Callers take the difference of two
// readings within the same process.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The steady clock is not moved by changes to the system time, but its starting point is
// arbitrary, so only differences between readings mean anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The second number in statm is the count of resident pages: 25600 pages of 4096 bytes make 100
// MB. If the file cannot be read, the result is 0 and the caller's peak then includes the size at
// the start.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    status >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

/// Runs measure in a child process and gives back what it measured.
template <typename F>
Measurement InChild(F measure)
{
    // A process's ru_maxrss is a high-water mark that does not fall again, so each measurement
    // needs a fresh process to have a peak of its own. If no pipe can be made, the default result
    // with ok false goes back.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    // Text still buffered here would be copied into the child by fork and printed a second time
    // when the child flushes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(pipeEnds[0]);
        const double before = ResidentMegabytes();
        Measurement result = measure();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kilobytes. Subtracting the size at the start leaves out what
        // was inherited from the parent, such as the group's images: a peak of 512000 KB with 120
        // MB at the start gives 380 MB.
        result.peakMegabytes = double(usage.ru_maxrss) / 1024.0 - before;
        // The order must match the reads from head in the parent. The last entry is the number of
        // spots that follow.
        const double head[7] = {result.ok ? 1.0 : 0.0, result.wall,         result.cpu,
                                result.peakMegabytes,  result.firstWall,    result.firstCpu,
                                double(result.found.size())};
        bool written = write(pipeEnds[1], head, sizeof head) == sizeof head;
        // The spots travel as raw bytes, which works because both ends are the same program;
        // FoundGelSpot must therefore stay free of pointers and owning members.
        for (const FoundGelSpot& spot : result.found)
            written = written && write(pipeEnds[1], &spot, sizeof spot) == sizeof spot;
        // _exit does not flush stdio, so text the measurement printed, such as the event list, has
        // to go out here.
        std::fflush(nullptr);
        // _exit neither unwinds the stack nor runs exit handlers. Objects inherited from main,
        // such as the registry and the temporary folder, are thus destroyed only in the parent,
        // which still needs them.
        _exit(written ? 0 : 1);
    }
    // While the parent held its own copy of the write end, read would never report the end of the
    // data, and a child that died early would leave the parent waiting forever.
    close(pipeEnds[1]);
    Measurement result;
    // A read from a pipe may return fewer bytes than asked for, so this repeats until the buffer
    // is full. End of data or an error before that gives false.
    const auto readAll = [&](void* buffer, std::size_t size) {
        auto* bytes = static_cast<char*>(buffer);
        while (size > 0)
        {
            const ssize_t got = read(pipeEnds[0], bytes, size);
            if (got <= 0)
                return false;
            bytes += got;
            size -= std::size_t(got);
        }
        return true;
    };
    double head[7] = {};
    if (readAll(head, sizeof head))
    {
        result.ok = head[0] != 0;
        result.wall = head[1];
        result.cpu = head[2];
        result.peakMegabytes = head[3];
        result.firstWall = head[4];
        result.firstCpu = head[5];
        result.found.resize(std::size_t(head[6]));
        for (FoundGelSpot& spot : result.found)
            result.ok = result.ok && readAll(&spot, sizeof spot);
    }
    close(pipeEnds[0]);
    int status = 0;
    // The pipe is drained before this wait. In the opposite order, a child with more spots than
    // the pipe can hold would block in write while the parent waited for it to end.
    waitpid(pid, &status, 0);
    // Complete data is not enough: a child that ended by a signal or with a nonzero code counts as
    // failed.
    result.ok = result.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "the measuring process ended by signal %d\n", WTERMSIG(status));
    return result;
}

// A job that never asks for a stop and drops progress texts, so that neither disturbs the timing.
// Its one setting is the algorithm number handed back to the detection code.
class BenchJob : public IPairvectJob
{
public:
    explicit BenchJob(int algorithm) : m_algorithm(algorithm) {}
    bool IsStopRequested() const override { return false; }
    void ReportProgress(const std::string&) override {}
    int GetAlgorithmNumber() const override { return m_algorithm; }

private:
    int m_algorithm;
};

/// The detection library alone, warm: a first, cold run, then the measured one.
Measurement InLibrary(const RealisticGelGroup& group, int estimate, int algorithm)
{
    // Capturing by reference is sound because InChild runs the lambda before it returns. The child
    // sees the parent's group through the memory it inherits at fork.
    return InChild([&] {
        std::vector<DetectionImage> images;
        for (const auto& pixels : group.images)
            images.push_back({group.height, group.width, pixels.data()});
        Measurement result;
        std::vector<DetectedSpotSet> spotSets;
        // Each run builds its own job and chain, so the second profits only from what the process
        // keeps, such as a warm heap. The second run also overwrites ok, so ok tells how the warm
        // run went.
        for (int run = 0; run < 2; ++run)
        {
            const double wall = Now();
            const double cpu = CpuSeconds();
            BenchJob job(algorithm);
            CPairvectAlg alg;
            // The && order matters: the chain runs only once it is built, and spot sets are
            // fetched only after a successful run. The estimate has to fit into a short; the
            // largest ones used here are around 4000.
            result.ok = alg.BuildChain(images, &job, short(estimate)) == 0 && alg.Run() == 0 &&
                        alg.RetrieveSpotSets(spotSets) == 0;
            // The clocks are read while alg is still alive, so the time to destroy it is not
            // counted.
            if (run == 0)
            {
                result.firstWall = Now() - wall;
                result.firstCpu = CpuSeconds() - cpu;
            }
            else
            {
                result.wall = Now() - wall;
                result.cpu = CpuSeconds() - cpu;
            }
        }
        for (const DetectedSpotSet& spotSet : spotSets)
        {
            // Averages the peak height over the set's spots. Dividing inside the loop gives 0 for
            // an empty set without a division by zero; heights of 300 and 500 add 150 and 250 and
            // give 400.
            double height = 0;
            for (const DetectedSpot& spot : spotSet.spots)
                height += spot.peakHeight / double(spotSet.spots.size());
            result.found.push_back({double(spotSet.x), double(spotSet.y), height});
        }
        return result;
    });
}

/// Why true spots of at least 10 times the noise are lost, and what the found spots that match
/// nothing are, by the spots' kind (library, one run).
void PrintLosses(const RealisticGelGroup& group, int estimate, int algorithm)
{
    // The causes come from three lookups built below: labels leads from a pixel to its segment,
    // setOfLabel from a segment to its spot set, and truthOfFound from a spot set to the true spot
    // it matched. This runs in the calling process, as nothing is timed.
    std::vector<DetectionImage> images;
    for (const auto& pixels : group.images)
        images.push_back({group.height, group.width, pixels.data()});
    BenchJob job(algorithm);
    CPairvectAlg alg;
    std::vector<DetectedSpotSet> spotSets;
    if (alg.BuildChain(images, &job, short(estimate)) != 0 || alg.Run() != 0)
        return;
    std::vector<unsigned short> labels(std::size_t(group.width) * group.height);
    for (int y = 0; y < group.height; ++y)
        for (int x = 0; x < group.width; ++x)
            labels[std::size_t(y) * group.width + x] =
                (unsigned short)(alg.GetSpotSegments()->GetPixel(x, y));
    if (alg.RetrieveSpotSets(spotSets) != 0)
        return;
    std::vector<FoundGelSpot> found;
    // One entry for each value an unsigned short label can take; -1 marks a segment that has no
    // spot set.
    std::vector<int> setOfLabel(65536, -1);
    for (std::size_t d = 0; d < spotSets.size(); ++d)
    {
        double height = 0;
        for (const DetectedSpot& spot : spotSets[d].spots)
            height += spot.peakHeight / double(spotSets[d].spots.size());
        found.push_back({double(spotSets[d].x), double(spotSets[d].y), height});
        setOfLabel[spotSets[d].spotNumber] = int(d);
    }
    const GelGroupScore score = ScoreGelGroup(group.spots, found, group.noise);
    // Turns foundOfTruth around, so that a found spot leads to its true spot. Found spots that
    // matched nothing keep -1.
    std::vector<int> truthOfFound(found.size(), -1);
    for (std::size_t t = 0; t < group.spots.size(); ++t)
        if (score.foundOfTruth[t] >= 0)
            truthOfFound[std::size_t(score.foundOfTruth[t])] = int(t);

    // The positions of these names are the row and column indexes of table, so they must stay in
    // step with the numbers given to kind and cause below.
    const char* kinds[] = {"crowded", "flat top", "small (r<2)", "large (r>6)", "other"};
    const char* causes[] = {"kept", "no segment", "merged", "off >3 px"};
    int table[5][4] = {};
    for (std::size_t t = 0; t < group.spots.size(); ++t)
    {
        const GelSpotTruth& spot = group.spots[t];
        if (spot.height < 10 * group.noise)
            continue;
        // The first test that holds decides, so each spot is counted once: a crowded spot with a
        // flat top counts as crowded. Radii of exactly 2 or 6 fall under "other".
        const int kind = spot.crowded ? 0 : spot.flatTop ? 1 : spot.radius < 2 ? 2
                                                           : spot.radius > 6 ? 3 : 4;
        int cause = 0;
        if (score.foundOfTruth[t] < 0)
        {
            // Rounding can step just outside the image, so the result is clamped: in an image 600
            // wide, x = 599.7 rounds to 600 and is brought back to 599.
            const int x = std::clamp(int(std::lround(spot.x)), 0, group.width - 1);
            const int y = std::clamp(int(std::lround(spot.y)), 0, group.height - 1);
            const unsigned short label = labels[std::size_t(y) * group.width + x];
            const int set = label ? setOfLabel[label] : -1;
            // Looks at the pixel under the lost spot. No segment there, or one without a spot set,
            // gives 1; a set already matched to another true spot gives 2, as the two were merged;
            // a set that matched nothing gives 3, as it lies too far off to count.
            cause = set < 0 ? 1 : truthOfFound[std::size_t(set)] >= 0 ? 2 : 3;
        }
        ++table[kind][cause];
    }
    std::printf("\nlosses of true spots >= 10x noise (library, algorithm %d, estimate %d)\n  %-12s",
                algorithm, estimate, "");
    for (const char* cause : causes)
        std::printf(" %11s", cause);
    std::printf("\n");
    for (int kind = 0; kind < 5; ++kind)
    {
        std::printf("  %-12s", kinds[kind]);
        for (int cause = 0; cause < 4; ++cause)
            std::printf(" %11d", table[kind][cause]);
        std::printf("\n");
    }
    // Found spots of at least 10x noise matching nothing: near a true spot (a split or an
    // off-centre one) or not.
    int split = 0;
    int offCentre = 0;
    int spurious = 0;
    for (std::size_t d = 0; d < found.size(); ++d)
    {
        if (truthOfFound[d] >= 0 || found[d].height < 10 * group.noise)
            continue;
        // Searches all true spots by squared distance, which saves the square root; reach is
        // squared below to match.
        double nearest = 1e30;
        std::size_t closest = 0;
        for (std::size_t t = 0; t < group.spots.size(); ++t)
        {
            const double dx = group.spots[t].x - found[d].x;
            const double dy = group.spots[t].y - found[d].y;
            if (dx * dx + dy * dy < nearest)
            {
                nearest = dx * dx + dy * dy;
                closest = t;
            }
        }
        // A spot's surroundings reach two radii, but at least 6 pixels: radius 2 gives 6, radius 5
        // gives 10. Within reach, the found spot is a split if its true spot was matched by
        // another one, and off-centre if that true spot was lost.
        const double reach = std::max(6.0, 2 * group.spots[closest].radius);
        if (nearest > reach * reach)
            ++spurious;
        else if (score.foundOfTruth[closest] >= 0)
            ++split;
        else
            ++offCentre;
    }
    std::printf("  found >= 10x matching nothing: %d beside a found true spot, %d off a lost one, "
                "%d away from any\n",
                split, offCentre, spurious);
}

/// The seeds the joint chain accepts at estimate (the chain's first half, built here from its
/// steps): how many, and how many lie within 15 pixels of an image edge, where no true spot is.
void PrintSeeds(const RealisticGelGroup& group, int estimate, int algorithm)
{
    BenchJob job(algorithm);
    const int rows = group.height;
    const int columns = group.width;
    // The vectors own the images through pointers, so the raw pointers handed to the filters and
    // to edgeImages stay valid when the vectors grow.
    std::vector<std::unique_ptr<CRawImg<unsigned short>>> inputs;
    std::vector<std::unique_ptr<CRawImg<unsigned short>>> smoothed;
    std::vector<std::unique_ptr<CRawImg<float>>> edges;
    std::vector<CBaseImg*> edgeImages;
    for (const auto& pixels : group.images)
    {
        inputs.push_back(std::make_unique<CRawImg<unsigned short>>(rows, columns));
        std::copy(pixels.begin(), pixels.end(), inputs.back()->Pixels());
        smoothed.push_back(std::make_unique<CRawImg<unsigned short>>(rows, columns));
        edges.push_back(std::make_unique<CRawImg<float>>(rows, columns));
        CpeGaussianFilter smoothing(inputs.back().get(), smoothed.back().get(), &job);
        CpeBusseFilter laplace(smoothed.back().get(), edges.back().get(), &job);
        // The order is fixed: laplace reads the smoothed image that this step fills.
        smoothing.Run();
        laplace.Run();
        edgeImages.push_back(edges.back().get());
    }
    CRawImg<float> maximum(rows, columns);
    CRawImg<float> smoothedMaximum(rows, columns);
    CRawImg<unsigned short> seedStore(rows, columns);
    CRawImg<unsigned short> labelStore(rows, columns);
    CSegImg seeds(rows, columns, 0, 0, &seedStore, 0);
    CSegImg labels(rows, columns, 0, 0, &labelStore, 0);
    // Declared after the images and the edge list it works on, so it is destroyed before them.
    // Steps are appended in the order of the data: joint maximum, smoothing, threshold, labelling,
    // check of the count.
    CpeCoJoinMaxImages chain(edgeImages, &maximum);
    chain.Append(std::make_unique<CpeGaussianFilter>(&maximum, &smoothedMaximum, &job));
    auto threshold = std::make_unique<CpeThreshold>(&smoothedMaximum, &seeds, estimate == 0);
    // The move below empties threshold, but CpeCheckNoOfSpots still needs the step, so its address
    // is kept first. The chain owns the step from then on.
    CpeThreshold* thresholdStep = threshold.get();
    chain.Append(std::move(threshold));
    chain.Append(std::make_unique<CpeLableSegments>(&seeds, &labels));
    chain.Append(std::make_unique<CpeCheckNoOfSpots>(&labels, (unsigned short)(estimate),
                                                     thresholdStep, &job));
    chain.Run();
    int nearEdge = 0;
    const int count = labels.GetSegmentCount();
    // Segment numbers start at 1, so the loop includes count.
    for (int k = 1; k <= count; ++k)
    {
        const std::vector<unsigned>* xs = labels.GetSegmentXs((unsigned short)(k));
        const std::vector<unsigned>* ys = labels.GetSegmentYs((unsigned short)(k));
        if (!xs || xs->empty())
            continue;
        // The segment's first pixel stands for the whole seed. With 600 columns, x from 0 to 14
        // and from 585 to 599 count as near an edge; a seed in a corner is still counted once.
        const int x = int((*xs)[0]);
        const int y = int((*ys)[0]);
        nearEdge += x < 15 || y < 15 || x >= columns - 15 || y >= rows - 15 ? 1 : 0;
    }
    std::printf("  algorithm %d, estimate %d: %d seeds, %d of them within 15 pixels of an edge\n",
                algorithm, estimate, count, nearEdge);
}

// Writes one 16-bit grey channel, row by row. The pixels must hold at least width * height values,
// as the rows are addressed directly in the vector. Throws if the file cannot be opened or a row
// cannot be written.
void WriteTiff(const std::string& path, int width, int height,
               const std::vector<std::uint16_t>& pixels)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write " + path);
    // These fields describe the layout and have to be set before the first scanline is written.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, std::uint16_t(SAMPLEFORMAT_UINT));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(64));
    bool ok = true;
    // Stops at the first row that fails. The cast is there because TIFFWriteScanline takes a
    // pointer to non-const data.
    for (int row = 0; row < height && ok; ++row)
        ok = TIFFWriteScanline(tiff, const_cast<std::uint16_t*>(&pixels[std::size_t(row) * width]),
                               std::uint32_t(row), 0) == 1;
    // Closing before the check frees the handle on the failing path as well.
    TIFFClose(tiff);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

/// The group's images as TIFFs imported into a new database (keys 1 .. n, user alice, "pw").
std::string MakeDatabase(const RealisticGelGroup& group, const std::string& folder)
{
    const std::string database = folder + "/gels.sqlite";
    // Runs one tool command and turns a nonzero exit code into an exception with the tool's error
    // text, so a half-built database is never measured. The message uses argv[1], so each command
    // needs at least two parts.
    const auto run = [](const std::vector<std::string>& argv, const std::string& input = {}) {
        const CommandResult result = RunCommand(argv, input);
        if (result.exitCode != 0)
            throw std::runtime_error(argv[0] + " " + argv[1] + ": " + result.errors);
    };
    run({GELIMAGEDB_TOOL, "create", database});
    run({GELIMAGEDB_TOOL, "add-user", database, "alice"}, "pw\n");
    // Keys start at 1 and follow the order of the images. InClient relies on this when it passes
    // the gel number as the database key.
    for (std::size_t i = 0; i < group.images.size(); ++i)
    {
        const std::string file = folder + "/gel" + std::to_string(i + 1) + ".tif";
        WriteTiff(file, group.width, group.height, group.images[i]);
        run({GELIMAGEDB_TOOL, "import", database, std::to_string(i + 1), file, "--min", "0",
             "--max", "65535"});
    }
    return database;
}

/// Waits for the job's events.
class EventWaiter
{
public:
    // The callback counts each event under the lock and wakes WaitFor, so events may arrive on
    // another thread than the one waiting. It captures this, so the waiter must stay in place and
    // outlive its connection to the event source.
    EventWaiter()
    {
        m_sink.OnEvent([this](DISPID member) {
            // Both clocks are read before the lock is taken, so waiting for the lock does not
            // shift an event's time.
            const double wall = Now();
            const double cpu = CpuSeconds();
            std::scoped_lock lock(m_mutex);
            // Numbers outside 0 to 15 share slot 0; a negative one becomes a huge unsigned value
            // and lands there too. WaitFor and Count index without this check, so their callers
            // must pass members below 16.
            ++m_counts[std::size_t(member) < 16 ? std::size_t(member) : 0];
            m_times.push_back({wall, cpu});
            m_changed.notify_all();
        });
    }
    /// Each event so far with its text and the wall and CPU seconds from start when it came.
    void PrintPhases(double startWall, double startCpu)
    {
        const auto received = m_sink.Received();
        std::scoped_lock lock(m_mutex);
        // Texts and times are paired by position. An event may arrive between the two readings, so
        // the shorter list sets the end.
        for (std::size_t i = 0; i < received.size() && i < m_times.size(); ++i)
            std::printf("    %7.3f s %7.3f s CPU  %d %s\n", m_times[i].first - startWall,
                        m_times[i].second - startCpu, int(received[i].first),
                        received[i].second.c_str());
    }
    IDispatch& Sink() { return m_sink; }
    /// Waits (ten minutes at most) until one of members came count times in all.
    bool WaitFor(std::initializer_list<DISPID> members, int count)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first sleep and the counts are never reset, so events
        // that came before the call count as well. A timeout gives false unless the count was
        // reached by then.
        return m_changed.wait_for(lock, std::chrono::minutes(10), [&] {
            // Sums over all the members: with a count of 4, three finished imports and one failed
            // import end the wait.
            int seen = 0;
            for (const DISPID member : members)
                seen += m_counts[std::size_t(member)];
            return seen >= count;
        });
    }
    int Count(DISPID member)
    {
        std::scoped_lock lock(m_mutex);
        return m_counts[std::size_t(member)];
    }

private:
    RecordingSink m_sink{DIID__IPairvectionEvents};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_counts[16] = {};
    std::vector<std::pair<double, double>> m_times;
};

/// Through the client interface, cold: the module is loaded, the images are imported from the
/// database and the batch run writes its result document; the found spots are read afterwards.
Measurement InClient(const RealisticGelGroup& group, const std::string& database,
                     const std::string& folder, int estimate, int algorithm)
{
    return InChild([&] {
        Measurement result;
        const double wall = Now();
        const double cpu = CpuSeconds();
        CLSID clsid{};
        IVasp70* vasp = nullptr;
        IPairvect2* pairvect = nullptr;
        // The lookup by name works only after main has registered the library. Each step needs the
        // result of the one before, and the first failure returns with ok still false.
        if (CLSIDFromProgID(u"Marvent7.Pairvection", &clsid) != S_OK ||
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IVasp70,
                             reinterpret_cast<void**>(&vasp)) != S_OK ||
            vasp->QueryInterface(IID_IPairvect2, reinterpret_cast<void**>(&pairvect)) != S_OK)
            return result;
        EventWaiter waiter;
        Held<IConnectionPointContainer> container;
        IConnectionPoint* point = nullptr;
        DWORD cookie = 0;
        // The sink is connected before any import is started, so that no event of the run is
        // missed.
        if (vasp->QueryInterface(IID_IConnectionPointContainer, container.Out()) != S_OK ||
            container->FindConnectionPoint(DIID__IPairvectionEvents, &point) != S_OK ||
            point->Advise(&waiter.Sink(), &cookie) != S_OK)
            return result;
        LONG answer = 0;
        Text db(database), user("alice"), password("pw"), terminal("bench");
        pairvect->SetCurrentAlgorithm(SHORT(algorithm), &answer);
        pairvect->LoginInfo(db.b, user.b, password.b, terminal.b, 2, &answer);
        // The calls report success by setting answer to 1. From here on ok can only turn false,
        // and it stands first in each &&, so a failure skips the ten-minute waits that would
        // follow.
        bool ok = answer == 1;
        const SHORT count = SHORT(group.images.size());
        vasp->SetNoOfGelImages(count, &answer);
        ok = ok && answer == 1;
        for (SHORT gel = 1; gel <= count && ok; ++gel)
        {
            pairvect->SetGelImageDB(gel, gel, &answer);
            ok = answer == 1;
        }
        // SetGelImageDB only starts an import, and the events tell when it has ended. Waiting for
        // either outcome makes a failed import end the wait too; any failure then fails the run.
        ok = ok && waiter.WaitFor({kFinishedImportingEvent, kFailedToImportEvent}, count) &&
             waiter.Count(kFailedToImportEvent) == 0;
        Text path(folder + "/result.xml");
        vasp->SetResultPath(path.b, 1, &answer);
        ok = ok && answer == 1;
        vasp->SetEstNoOfSpots(SHORT(estimate), &answer);
        ok = ok && answer == 1;
        vasp->Start(&answer);
        ok = ok && answer == 1;
        // Start returns before the detection is done. Any of the three closing events ends the
        // wait, but only the success event lets ok stay true.
        ok = ok &&
             waiter.WaitFor({kAlgorithmSucceededEvent, kAlgorithmFailedEvent,
                             kAlgorithmStoppedEvent},
                            1) &&
             waiter.Count(kAlgorithmSucceededEvent) == 1;
        // The clocks stop before the spots are fetched, so reading the results back is not part of
        // the figures, while loading, login and import are.
        result.wall = Now() - wall;
        result.cpu = CpuSeconds() - cpu;
        if (std::getenv("PAIRVECT_BENCH_PHASES"))
            waiter.PrintPhases(wall, cpu);

        LONG sets = 0;
        SpotSet40* spotSets = nullptr;
        Contour* contours = nullptr;
        ok = ok && pairvect->GetSpotSetData(&sets, &spotSets, &contours, &answer) == S_OK &&
             answer == 1;
        // Has one entry per spot set, or none after a failure, when sets must not be relied on.
        std::vector<double> heights(std::size_t(ok ? sets : 0), 0.0);
        for (SHORT map = 1; map <= count && ok; ++map)
        {
            LONG spots = 0;
            Spot* data = nullptr;
            LONG* identifiers = nullptr;
            // Spots are joined to their sets by position, so an image with a different number of
            // spots than there are sets fails the run.
            ok = pairvect->GetSpotData(map, &spots, &data, &identifiers, &answer) == S_OK &&
                 answer == 1 && spots == sets;
            // Each image adds its share of the mean: heights of 100, 200, 300 and 400 in four
            // images add up to 250.
            for (LONG j = 0; ok && j < spots; ++j)
                heights[std::size_t(j)] += double(data[j].nPeakHeight) / count;
            CoTaskMemFree(data);
            CoTaskMemFree(identifiers);
        }
        for (LONG j = 0; ok && j < sets; ++j)
        {
            result.found.push_back(
                {double(spotSets[j].nXpos), double(spotSets[j].nYpos), heights[std::size_t(j)]});
            // The strings belong to the caller and must be freed before the arrays that hold their
            // pointers.
            for (BSTR text : {spotSets[j].sTemplComment, spotSets[j].sTemplID,
                              spotSets[j].sTemplAC, spotSets[j].sTemplName,
                              spotSets[j].sMatchComment, contours[j].sContour})
                SysFreeString(text);
        }
        CoTaskMemFree(spotSets);
        CoTaskMemFree(contours);
        // The connection has to end before waiter goes out of scope, or an event could still reach
        // a destroyed object.
        point->Unadvise(cookie);
        point->Release();
        pairvect->Release();
        vasp->Release();
        result.ok = ok;
        return result;
    });
}

// One group to generate and the number of spots to ask the detection for. The two differ on
// purpose in one case, which asks for 4000 spots where 2000 are placed.
struct GroupCase
{
    const char* name;
    GelGroupOptions options;
    int estimate; // 0: the true count
};

// A time of 0, as after an early failure, gives a rate of 0 instead of a division by zero. For
// example, 2000 sets in 4 s of wall and 10 s of CPU time give 500 and 200 per second. The score is
// printed for failed runs too.
void PrintMeasurement(const char* path, const Measurement& m, const GelGroupScore& score)
{
    std::printf("  %-8s %s wall %.2f s, CPU %.2f s, peak +%.0f MB, %zu spot sets, %.0f spot "
                "sets/s, %.0f per CPU second\n",
                path, m.ok ? "ok" : "FAILED", m.wall, m.cpu, m.peakMegabytes, m.found.size(),
                m.wall > 0 ? double(m.found.size()) / m.wall : 0.0,
                m.cpu > 0 ? double(m.found.size()) / m.cpu : 0.0);
    if (m.firstWall > 0)
        std::printf("           first (cold) run: wall %.2f s, CPU %.2f s\n", m.firstWall,
                    m.firstCpu);
    std::printf("%s", FormatGelGroupScore(score).c_str());
}

} // namespace

// Registers the components, then measures each selected group in the library and through the
// client, and at last runs the analysis on a single group. Returns 1 only when a registration
// fails; a failed measurement is merely printed.
int main(int argc, char** argv)
{
    bool small = false;
    bool points = true;
    bool groups = true;
    int only = -1;
    for (int i = 1; i < argc; ++i)
    {
        // Takes the next argument as the index and steps over it; as the last argument, --case has
        // no effect. A value that is not a number reads as 0 and selects the first case.
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            only = std::atoi(argv[++i]);
        small = small || std::strcmp(argv[i], "--small") == 0;
        points = points && std::strcmp(argv[i], "--no-analysis") != 0;
        groups = groups && std::strcmp(argv[i], "--analysis-only") != 0;
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f on %ld cores\n", load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));

    // Must exist before the registrations below and last until the end, since the client runs look
    // the class up by name.
    ScopedRegistry registry;
    for (const char* library : {PAIRVECT_LIBRARY, GELIMAGEDB_COMPONENT, XMLRESULTWRITER_COMPONENT})
    {
        if (RunCommand({MCOM_REGSVR, library}).exitCode != 0)
        {
            std::fprintf(stderr, "cannot register %s\n", library);
            return 1;
        }
    }

    std::vector<GroupCase> cases;
    const GelGroupOptions large; // 4 x 2000 x 2000, 2000 spots
    GelGroupOptions crowded = large;
    crowded.spotCount = 4000;
    crowded.crowdedShare = 0.6;
    GelGroupOptions strong = large;
    strong.lowestHeight = 2000;
    // Starts from the default options rather than from large, and serves both as the last case and
    // as the analysis group under --small.
    GelGroupOptions little;
    little.imageCount = 2;
    little.width = 600;
    little.height = 500;
    little.spotCount = 150;
    if (!small)
    {
        cases.push_back({"4 x 2000 x 2000, 2000 spots", large, 0});
        cases.push_back({"4 x 2000 x 2000, 2000 spots, asked for 4000", large, 4000});
        cases.push_back({"4 x 2000 x 2000, crowded, 4000 spots", crowded, 0});
        cases.push_back({"4 x 2000 x 2000, 2000 spots of height >= 2000", strong, 0});
    }
    cases.push_back({"2 x 600 x 500, 150 spots", little, 0});

    // An index outside the list is ignored and all cases run. Positions depend on --small: the
    // small group has index 4 in the full list, but 0 when it is the only one.
    if (only >= 0 && only < int(cases.size()))
        cases = {cases[std::size_t(only)]};
    // With --analysis-only the loop runs over an empty vector. Either way it walks over a
    // temporary that lives until the loop ends.
    for (const GroupCase& groupCase : groups ? cases : std::vector<GroupCase>())
    {
        const RealisticGelGroup group = MakeRealisticGelGroup(groupCase.options);
        const int estimate = groupCase.estimate ? groupCase.estimate : int(group.spots.size());
        std::printf("\n%s (estimate %d, noise %.0f)\n", groupCase.name, estimate, group.noise);
        // Holds this group's TIFFs, database and result document. It lives for one round, and
        // InClient returns only after its child has ended, so nothing still uses the folder when
        // it goes.
        ScopedTempDir folder;
        const std::string database = MakeDatabase(group, folder.Path());
        const Measurement library = InLibrary(group, estimate, 60);
        PrintMeasurement("library", library, ScoreGelGroup(group.spots, library.found, group.noise));
        const Measurement client = InClient(group, database, folder.Path(), estimate, 60);
        PrintMeasurement("client", client, ScoreGelGroup(group.spots, client.found, group.noise));
        // The client's run is cold, so the ratio to the library's cold run compares like with
        // like; the first ratio sets it against the warm one.
        if (library.cpu > 0)
            std::printf("  client / library CPU %.2f (to its cold run %.2f)\n",
                        client.cpu / library.cpu, client.cpu / library.firstCpu);
    }

    if (points)
    {
        // One group serves all the analysis below, so differences between the rows come from the
        // algorithm and the estimate alone.
        const RealisticGelGroup group = MakeRealisticGelGroup(small ? little : large);
        const int estimate = int(group.spots.size());
        std::printf("\nseeds at the true estimate (no true spot lies within %.0f pixels of an "
                    "edge)\n",
                    (small ? little : large).margin);
        for (const int algorithm : {60, 50})
            PrintSeeds(group, estimate, algorithm);
        for (const int algorithm : {60, 50})
            PrintLosses(group, estimate, algorithm);
        // Operating points at a few documented settings: the estimate and the smoothing kernel.
        const int truth = int(group.spots.size());
        std::printf("\noperating points, %d true spots (library)\n", truth);
        std::printf("  %-10s %-9s %7s %9s %12s %14s\n", "algorithm", "estimate", "recall",
                    "precision", "recall>=10x", "precision>=10x");
        for (const int algorithm : {60, 50})
        {
            for (const double factor : {0.75, 1.0, 1.25, 1.5, 2.0})
            {
                // Fractions are cut off: 150 true spots at 1.25 give 187. With 2000 true spots the
                // estimates run from 1500 to 4000.
                const int estimate = int(truth * factor);
                // Only the found spots are used here, though each of the ten points still costs a
                // cold and a warm run.
                const Measurement m = InLibrary(group, estimate, algorithm);
                const GelGroupScore score = ScoreGelGroup(group.spots, m.found, group.noise);
                // The last height band supplies the two columns headed >=10x.
                std::printf("  %-10d %-9d %7.3f %9.3f %12.3f %14.3f\n", algorithm, estimate,
                            score.recall, score.precision, score.bands.back().Recall(),
                            score.bands.back().Precision());
            }
        }
    }
    return 0;
}
