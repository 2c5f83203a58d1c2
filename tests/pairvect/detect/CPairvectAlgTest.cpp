/*
 * Tests the whole detection on synthetic groups of gel images, from BuildChain through Run to
 * RetrieveSpotSets, and the debug pictures written on the way. Detect runs these three calls on a
 * new CPairvectAlg, and the tests compare its spot sets with the known spots, with those of a
 * reused object, or with the expected empty result. TestJob records the progress messages, whose
 * counts show which steps ran, and can ask for a stop from within one. The DebugImage tests depend
 * on an environment variable that names the output folder.
 */
#include "pairvect/detect/CPairvectAlg.h"
#include "PairvectTestSupport.h"
#include "SyntheticGelGroup.h"
#include "TestJob.h"
#include "pairvect/detect/CdisplayGelImgDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{

// The returned entries point into the group's pixel vectors, so the group must outlive them.
// Height comes before width in each entry.
std::vector<DetectionImage> ImagesOf(const SyntheticGelGroup& group)
{
    std::vector<DetectionImage> images;
    for (const auto& pixels : group.images)
        images.push_back({group.height, group.width, pixels.data()});
    return images;
}

struct Detection
{
    // A value of -1 means that the stage was not reached; 0 is the success that lets the next
    // stage start.
    int build = -1;
    int run = -1;
    std::vector<DetectedSpotSet> spotSets;
};

// Each stage runs only if the one before returned 0, so after a failure spotSets stays empty and
// build or run tells where it ended.
Detection Detect(const std::vector<DetectionImage>& images, short estimate, TestJob& job)
{
    CPairvectAlg alg;
    Detection detection;
    detection.build = alg.BuildChain(images, &job, estimate);
    if (detection.build == 0)
        detection.run = alg.Run();
    if (detection.run == 0)
        alg.RetrieveSpotSets(detection.spotSets);
    return detection;
}

std::vector<SyntheticSpot> PositionsOf(const std::vector<DetectedSpotSet>& spotSets)
{
    std::vector<SyntheticSpot> positions;
    for (const DetectedSpotSet& spotSet : spotSets)
        positions.push_back({double(spotSet.x), double(spotSet.y)});
    return positions;
}

/// Twice the area enclosed by a crack code from the contour start's corner (shoelace formula).
long long ShoelaceArea(const std::string& compressed, int startX, int startY)
{
    long long twice = 0;
    long long x = startX;
    long long y = startY;
    // Each round reads one optional count and one letter, then walks that many unit steps along
    // the pixel edges, with y growing downwards.
    for (std::size_t at = 0; at < compressed.size();)
    {
        int run = 0;
        while (at < compressed.size() && compressed[at] >= '0' && compressed[at] <= '9')
            run = run * 10 + (compressed[at++] - '0');
        const char letter = compressed[at++];
        // A letter without digits stands for one step, so "RR" is read as two runs of one and "3R"
        // as one run of three.
        if (run == 0)
            run = 1;
        for (int i = 0; i < run; ++i)
        {
            const long long nx = x + (letter == 'R') - (letter == 'L');
            const long long ny = y + (letter == 'D') - (letter == 'U');
            twice += x * ny - nx * y;
            x = nx;
            y = ny;
        }
    }
    // The shoelace sum is an area only for a closed path, so the walk must end at the corner where
    // it began.
    EXPECT_EQ(x, startX);
    EXPECT_EQ(y, startY);
    // For a block two pixels wide and one high, "RRDLLU" from (0, 0) adds 0, 0, 2, 1, 1 and 0;
    // half of that 4 is its 2 pixels. The sum is positive because the path runs clockwise on the
    // screen.
    return twice / 2;
}

struct GroupCase
{
    const char* name;
    int images;
    int size;
    // Serves both as the number of spots drawn and as the estimate given to the detection.
    int spots;
};

class DetectSyntheticGroup : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(DetectSyntheticGroup, FindsTheSpotsJointly)
{
    const GroupCase& c = GetParam();
    const SyntheticGelGroup group = MakeSyntheticGelGroup(c.images, c.size, c.size, c.spots);
    TestJob job;
    const Detection detection = Detect(ImagesOf(group), short(c.spots), job);
    ASSERT_EQ(detection.build, 0);
    ASSERT_EQ(detection.run, 0);
    const DetectionScore score = ScoreDetection(group.spots, PositionsOf(detection.spotSets));
    EXPECT_GE(score.recall, 0.95);
    EXPECT_GE(score.precision, 0.90);

    const int n = c.images;
    // Identifiers run through the images of one set before going on to the next: with four images,
    // set 2 holds 8 to 11.
    for (std::size_t k = 0; k < detection.spotSets.size(); ++k)
    {
        const DetectedSpotSet& spotSet = detection.spotSets[k];
        SCOPED_TRACE(k);
        // Stops the test before the loop below could index past the end of spots.
        ASSERT_EQ(spotSet.spots.size(), std::size_t(n));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(spotSet.spots[std::size_t(i)].identifier, int(k) * n + i);
        // The contour, decoded on its own, encloses exactly the segment's pixels.
        EXPECT_EQ(ShoelaceArea(spotSet.chainCode, spotSet.contourStartX, spotSet.contourStartY),
                  static_cast<long long>(spotSet.area));
    }
    // Filter reports grow with the group, 10 for four images and 4 for one, while the seed and
    // grass fire reports come once however many images there are. Quantification reports once per
    // image.
    EXPECT_EQ(job.Count("Filtering image"), 2 * n + 2);
    EXPECT_EQ(job.Count("Determined appropriate number of spot seeds."), 1);
    EXPECT_EQ(job.Count("Grass fire algorithm finished"), 1);
    EXPECT_EQ(job.Count("Spots quantified"), n);
}

INSTANTIATE_TEST_SUITE_P(Groups, DetectSyntheticGroup,
                         ::testing::Values(GroupCase{"FourImages600", 4, 600, 144},
                                           GroupCase{"TwoImages512", 2, 512, 100},
                                           GroupCase{"OneImage512", 1, 512, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values are compared exactly, without a tolerance, since the same input must give the same result
// on a reused object. The size checks are assertions because the loops index both lists.
void ExpectSameSpotSets(const std::vector<DetectedSpotSet>& found,
                        const std::vector<DetectedSpotSet>& expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t k = 0; k < found.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(found[k].x, expected[k].x);
        EXPECT_EQ(found[k].y, expected[k].y);
        EXPECT_EQ(found[k].area, expected[k].area);
        EXPECT_EQ(found[k].chainCode, expected[k].chainCode);
        ASSERT_EQ(found[k].spots.size(), expected[k].spots.size());
        for (std::size_t i = 0; i < found[k].spots.size(); ++i)
        {
            EXPECT_EQ(found[k].spots[i].peakHeight, expected[k].spots[i].peakHeight);
            EXPECT_EQ(found[k].spots[i].volume, expected[k].spots[i].volume);
        }
    }
}

// One detection runs group after group on the working images of the runs before: nothing of an
// earlier group (its pixels, seeds or labels) reaches a later one, whatever the sizes, and an
// image without pixels is read as 0, not as the last group's image.
TEST(CPairvectAlg, RunAfterRunFindsWhatAFreshDetectionFinds)
{
    const SyntheticGelGroup first = MakeSyntheticGelGroup(3, 400, 400, 64, 11);
    const SyntheticGelGroup second = MakeSyntheticGelGroup(3, 400, 400, 36, 12);
    const SyntheticGelGroup other = MakeSyntheticGelGroup(2, 360, 260, 16, 13);
    // Still points at the pixels of second, apart from the middle image.
    std::vector<DetectionImage> withoutPixels = ImagesOf(second);
    withoutPixels[1].pixels = nullptr;
    // The order matters: 36 spots follow 64 at the same size, so leftovers would show as extra
    // spots. A smaller group of two images then changes both size and count, and the run with a
    // null image directly follows the same group with all its pixels.
    const std::vector<std::pair<const char*, std::vector<DetectionImage>>> runs = {
        {"first", ImagesOf(first)},
        {"second", ImagesOf(second)},
        {"other size", ImagesOf(other)},
        {"second again", ImagesOf(second)},
        {"one image without pixels", withoutPixels},
        {"first again", ImagesOf(first)}};
    TestJob job;
    CPairvectAlg alg;
    for (const auto& [name, images] : runs)
    {
        SCOPED_TRACE(name);
        const short estimate = short(images.size() == 2 ? 16 : 50);
        std::vector<DetectedSpotSet> reused;
        ASSERT_EQ(alg.BuildChain(images, &job, estimate), 0);
        ASSERT_EQ(alg.Run(), 0);
        ASSERT_EQ(alg.RetrieveSpotSets(reused), 0);
        const Detection fresh = Detect(images, estimate, job);
        ASSERT_EQ(fresh.run, 0);
        // Two empty results would compare equal and prove nothing.
        EXPECT_FALSE(fresh.spotSets.empty());
        ExpectSameSpotSets(reused, fresh.spotSets);
    }
}

// Return code 2 stands for an empty group and 8 for images of unequal size.
TEST(CPairvectAlg, RefusesAnEmptyGroupAndImagesOfDifferentSizes)
{
    CPairvectAlg alg;
    TestJob job;
    EXPECT_EQ(alg.BuildChain({}, &job, 10), 2);
    // The sizes are checked before any pixel is read: the first image's buffer is far too
    // short, which the address sanitizer would report.
    const std::vector<std::uint16_t> one(1, 7);
    // 400 values fill a 20 x 20 image. The 20 x 21 entry below shares them and differs in width
    // alone, so that both dimensions are covered.
    const std::vector<std::uint16_t> large(400, 7);
    EXPECT_EQ(alg.BuildChain({{10, 10, one.data()}, {20, 20, large.data()}}, &job, 10), 8);
    EXPECT_EQ(alg.BuildChain({{20, 20, large.data()}, {20, 21, large.data()}}, &job, 10), 8);
    EXPECT_EQ(alg.GetSpotSegments(), nullptr);
}

// A detection without any spot yields no spot set, not one at (0, 0) with area 0; blank images
// with an estimate end the seed adjustment within its bound.
TEST(CPairvectAlg, BlankGroupYieldsNoSpotSet)
{
    const std::vector<std::uint16_t> blank(64 * 48, 0);
    TestJob job;
    const Detection detection = Detect({{48, 64, blank.data()}, {48, 64, blank.data()}}, 100, job);
    EXPECT_EQ(detection.build, 0);
    EXPECT_EQ(detection.run, 0);
    EXPECT_TRUE(detection.spotSets.empty());
    // Quantification still runs, and reports for both images, although there is no spot to
    // measure.
    EXPECT_EQ(job.Count("Spots quantified"), 2);
}

TEST(CPairvectAlg, StopDuringFilteringEndsAfterEveryWorkerWithoutTheJointChain)
{
    const SyntheticGelGroup group = MakeSyntheticGelGroup(4, 300, 300, 25);
    TestJob job;
    job.OnProgress(
        [&job](const std::string& text)
        {
            if (text == "Filtering image")
                job.RequestStop(); // on a worker thread
        });
    // Held by pointer so that the test can destroy the detection before its last checks, while job
    // lives on.
    auto alg = std::make_unique<CPairvectAlg>();
    ASSERT_EQ(alg->BuildChain(ImagesOf(group), &job, 25), 0);
    EXPECT_EQ(alg->Run(), 10);
    // Taken after Run has returned; the same count after the reset shows that no worker was still
    // reporting.
    const std::size_t reported = job.Progress().size();
    alg.reset(); // frees every image: a worker still running would use freed memory
    EXPECT_EQ(job.Progress().size(), reported);
    EXPECT_GE(job.Count("Filtering image"), 1);
    EXPECT_LE(job.Count("Filtering image"), 4); // each chain ends after its first filter
    EXPECT_EQ(job.Count("Determined appropriate number of spot seeds."), 0);
    EXPECT_EQ(job.Count("Spots quantified"), 0);
}

// Points the debug output at the test folder for the length of one test. The variable belongs to
// the whole process, so the destructor removes it before other tests run.
class DebugImage : public ::testing::Test
{
protected:
    DebugImage()
    {
        std::filesystem::create_directories(m_folder);
        setenv("PAIRVECT_DEBUG_IMAGE_DIR", m_folder.c_str(), 1);
    }
    ~DebugImage() override { unsetenv("PAIRVECT_DEBUG_IMAGE_DIR"); }

    const std::string m_folder = SPX_TEST_OUTPUT_DIR "/pairvect";
};

TEST_F(DebugImage, DisplayWritesAnEightBitGreyPicture)
{
    CRawImg<float> image(20, 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image.SetPixel(x, y, x * 10.0 - 50.0);
    // The grey scale needs the image's range, here from -50 at column 0 to 240 at column 29, a
    // span of 290.
    image.UpdateMinMax();
    const std::unique_ptr<CBaseImg> window = image.CreateSubImage(0, 0, 30, 20);
    window->Display("smoothed max image");
    const std::string path = m_folder + "/smoothed max image.pgm";
    // An independent program reads the file, so the format is not judged by the code that wrote
    // it.
    const CommandResult identified =
        RunCommand({"/usr/bin/identify", "-format", "%m %w %h %z %[colorspace]", path});
    EXPECT_EQ(identified.exitCode, 0) << identified.errors;
    EXPECT_EQ(identified.output, "PGM 30 20 8 Gray");
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    const std::string header = "P5\n30 20\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 600);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(header.size())), header);
    EXPECT_EQ(bytes[header.size()], 255);           // the minimum is white
    EXPECT_EQ(bytes[header.size() + 29], 0);        // the maximum black
    // Skips one row of 30 and 10 columns: the value there is 50, which lies 100 above the minimum.
    EXPECT_EQ(bytes[header.size() + 30 + 10], 167); // 255 - 100 x 255 / 290, truncated
}

TEST_F(DebugImage, FlatImageIsAllWhiteAndNothingIsWrittenWithoutAFolder)
{
    CRawImg<unsigned short> flat(4, 5);
    flat.Fill(300);
    flat.UpdateMinMax();
    const CdisplayGelImgDlg picture(flat, "flat");
    // Minimum and maximum are both 300, so there is no span to scale by; all 20 pixels take the
    // white of the minimum.
    EXPECT_EQ(picture.Picture(), std::vector<std::uint8_t>(20, 255));
    unsetenv("PAIRVECT_DEBUG_IMAGE_DIR");
    // A file left by an earlier run would make the check below fail.
    std::filesystem::remove(m_folder + "/flat.pgm");
    flat.Display("flat");
    EXPECT_FALSE(FileExists(m_folder + "/flat.pgm"));
    // The slash in the title becomes an underscore, so the picture stays directly in the given
    // folder.
    EXPECT_EQ(CdisplayGelImgDlg(flat, "a/b").FilePath("/x"), "/x/a_b.pgm");
}

} // namespace
