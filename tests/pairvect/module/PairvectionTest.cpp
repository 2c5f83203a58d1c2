/*
 * Tests the job as its clients see it: events to sinks, filter limits, the fold scale, a detection
 * driven step by step, and the getters for finished results. The base fixture creates and releases
 * one job. The finished fixture fills such a job with maps, then spot sets, then identifiers,
 * ratios and a histogram, and sets the status last. No run takes place in these tests, so the
 * status is set by hand through an access struct. Arrays and strings that the getters hand out
 * belong to the test, which frees them.
 */
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "SyntheticGelGroup.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/CPairvection.h"

#include <gtest/gtest.h>

#include <algorithm>


namespace {

// Holds one job for the length of a test. The destructor's body releases the job before the
// members are destroyed, so m_registry outlives it.
class Pairvection : public ::testing::Test
{
protected:
    Pairvection() : m_job(new CPairvection) { EXPECT_EQ(m_job->FinalConstruct(), S_OK); }
    ~Pairvection() override { static_cast<IVasp70*>(m_job)->Release(); }

    // Calls one of the job's setters that take a single value, chosen by a member pointer, and
    // returns what it answered. The start value -1 is neither of the answers 0 and 1 that the
    // tests expect, so a setter that leaves the answer unwritten is noticed.
    LONG Answer(HRESULT (CPairvection::*method)(FLOAT, LONG*), float value)
    {
        LONG answer = -1;
        EXPECT_EQ((m_job->*method)(value, &answer), S_OK);
        return answer;
    }

    ScopedRegistry m_registry;
    CPairvection* m_job;
};

TEST_F(Pairvection, ReportsProgressToAdvisedSinksOnly)
{
    RecordingSink first(DIID__IPairvectionEvents);
    RecordingSink second(DIID__IPairvectionEvents);
    DWORD firstCookie = 0;
    DWORD secondCookie = 0;
    ASSERT_EQ(m_job->Advise(&first, &firstCookie), S_OK);
    ASSERT_EQ(m_job->Advise(&second, &secondCookie), S_OK);
    m_job->ReportProgress("Detection algorithm finished.");
    VARIANT gel;
    VariantInit(&gel);
    // A 16 bit integer argument; the sink records it as the text #3.
    gel.vt = VT_I2;
    gel.iVal = 3;
    m_job->FireEvent(kFailedToImportEvent, &gel, 1);
    // From here on only the second sink is advised, so the success event must be missing from the
    // first one's list.
    ASSERT_EQ(m_job->Unadvise(firstCookie), S_OK);
    m_job->FireEvent(kAlgorithmSucceededEvent, nullptr, 0);
    const std::vector<std::pair<DISPID, std::string>> both = {
        {kProgressEvent, "Detection algorithm finished."}, {kFailedToImportEvent, "#3"}};
    EXPECT_EQ(first.Received(), both);
    auto all = both;
    all.emplace_back(kAlgorithmSucceededEvent, "");
    EXPECT_EQ(second.Received(), all);
    EXPECT_EQ(first.References(), 1u); // the table let go of it too
    // The sinks live on the stack and end before the fixture releases the job, so the second one
    // has to be unadvised here as well.
    ASSERT_EQ(m_job->Unadvise(secondCookie), S_OK);
}

TEST_F(Pairvection, PeakHeightLimitsKeepAnUpperBoundForOneLimitClients)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->SetNoOfGelImages(2, &answer), S_OK);
    const CCoExcludeFilter& filter = m_job->GetExcludeFilter();
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 0.0f);
    // The upper limit is still 0, which would lie below the new lower limit of 500. The setter for
    // clients that know one limit therefore raises it to 36535 and switches the criterion on.
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLimit, 500.0f), 1);
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 36535.0f);
    EXPECT_TRUE(filter.GetIncludePeakHeight());
    // The upper limit is set first, so that the lower limit that follows meets an upper limit
    // other than 0 and has to leave it at 1000.
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightHighLimit, 1000.0f), 1);
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLowLimit, 600.0f), 1);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 1000.0f); // an upper limit set stays
    // A limit of 0 switches the criterion off and still counts as accepted.
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLimit, 0.0f), 1);
    EXPECT_FALSE(filter.GetIncludePeakHeight());
    // A negative limit is refused with 0, and the refusal must not switch the volume criterion on.
    EXPECT_EQ(Answer(&CPairvection::SetFilterVolumeLimit, -1.0f), 0);
    EXPECT_FALSE(filter.GetIncludeVolume());
}

TEST_F(Pairvection, FilterRecordsApplyEveryCriterionInRange)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->SetNoOfGelImages(2, &answer), S_OK);
    const CCoExcludeFilter& filter = m_job->GetExcludeFilter();
    // Among the values are peak height 500, area 20 and the high mass slope 0.25; the last switch,
    // 0, leaves confirmed sets subject to the filter too. The record has no upper peak limit, so
    // the same 36535 is filled in as by the one-limit setter.
    ExcludeFilter single{1000.0f, 500.0f, 20.0f, 0.5f, 0.25f, 1, 1, 1, 1, 1, 0};
    ASSERT_EQ(m_job->SetExcludeFilterParameters(&single, &answer), S_OK);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 36535.0f);
    EXPECT_EQ(filter.GetSlopeHighMassLimit(), 0.25f);
    EXPECT_FALSE(filter.GetFilterOnlyUnconfirmed());

    // Here the lower and upper peak limits are 10 and 2e10, the area is -3 and the slopes are 2
    // and 3. The two peak limits stand or fall together: 10 alone would be acceptable, but with
    // 2e10 refused the lower limit stays at 500.
    ExcludeFilter2 record{5.0f, 10.0f, 2e10f, -3.0f, 2.0f, 3.0f, 1, 1, 1, 1, 0, 1};
    ASSERT_EQ(m_job->SetExcludeFilterParameters2(&record, &answer), S_OK);
    EXPECT_EQ(answer, 0);                            // upper limit and area out of range ...
    EXPECT_EQ(filter.GetAreaLimit(), 20.0f);         // ... keep the earlier limits
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetVolumeLimit(), 5.0f);        // the others still apply
    EXPECT_EQ(filter.GetSlopeLowMassLimit(), 2.0f);
    // The switch for the high mass slope is 0 in this record, so the criterion goes off and its
    // new limit of 3 is not taken over.
    EXPECT_FALSE(filter.GetIncludeHiMass());
    EXPECT_EQ(filter.GetSlopeHighMassLimit(), 0.25f);
    EXPECT_TRUE(filter.GetFilterOnlyUnconfirmed());
}

TEST(ThresholdScale, ConvertsFoldChangesBothWays)
{
    // A fold change f above 1 becomes 1 - 1/f, so 1.5 gives 1 - 2/3 = 1/3. A negative one is
    // mirrored: -2 gives -(1 - 1/2) = -0.5.
    EXPECT_FLOAT_EQ(FoldToUnitScale(1.5), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(FoldToUnitScale(-2.0), -0.5f);
    EXPECT_FLOAT_EQ(FoldToUnitScale(2.0), 0.5f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(0.5), 2.0f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(-0.5), -2.0f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(FoldToUnitScale(1.5)), 1.5f);
    // The way back is 1 / (1 - u), which has no finite value at 1 or -1. The result there is held
    // at 100000 with the sign kept.
    EXPECT_EQ(UnitScaleToFold(1.0), 100000.0f);
    EXPECT_EQ(UnitScaleToFold(-1.0), -100000.0f);
}

} // namespace

/// Sets the status that only a run's end sets.
struct CPairvectionTestAccess
{
    static void SetStatus(CPairvection& job, int status) { job.m_status = status; }
    static CPairvectAlg& Detection(CPairvection& job) { return *job.m_detection; }
};

namespace {

TEST_F(Pairvection, DrivesItsDetectionControllerAsTheJobOfTheSteps)
{
    // The same 25 goes to the generator and to BuildChain. The test asks for at least 20 spot sets
    // later on, which leaves room for a few that the detection joins or loses.
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    LONG answer = 0;
    ASSERT_EQ(m_job->PrepareDetection(0, &answer), S_OK);
    for (const auto& pixels : gels.images)
    {
        AlgSpotMap record{};
        record.nImageWidth = SHORT(gels.width);
        record.nImageHeight = SHORT(gels.height);
        // AddSpotMap takes signed 16 bit pixels, so they are copied into a vector of that type;
        // its length counts values, not bytes.
        std::vector<SHORT> image(pixels.begin(), pixels.end());
        ASSERT_EQ(m_job->AddSpotMap(&record, image.data(), LONG(image.size()), &answer), S_OK);
        ASSERT_EQ(answer, 1);
    }
    // The sink joins after the maps were added, so it sees only what the steps below report.
    RecordingSink sink(DIID__IPairvectionEvents);
    DWORD cookie = 0;
    ASSERT_EQ(m_job->Advise(&sink, &cookie), S_OK);
    CPairvectAlg& detection = CPairvectionTestAccess::Detection(*m_job);
    CCoSpotMapGroup& group = *m_job->GetSpotMapGroup();

    // StartDetection is not called here, so the running status that belongs to these steps is set
    // by hand.
    CPairvectionTestAccess::SetStatus(*m_job, CPairvection::kRunning);
    // The three steps build on one another: the chain is made for the group, Run works through it,
    // and RetrieveSpots writes the spot sets into the group. Each answers 0 on success.
    ASSERT_EQ(detection.BuildChain(group, m_job, 25), 0);
    ASSERT_EQ(detection.Run(), 0);
    ASSERT_EQ(detection.RetrieveSpots(group), 0);
    EXPECT_GE(group.GetSpotSetCount(), 20);
    const auto events = sink.Received();
    auto count = [&events](const std::string& text) {
        // The whole pair is compared, so an equal text under another event does not count. The
        // cast gives the pair the same type as the recorded ones.
        return std::count(events.begin(), events.end(), std::make_pair(DISPID(kProgressEvent), text));
    };
    EXPECT_EQ(count("Filtering image"), 2 * 2 + 2); // per image twice, then the joint images
    EXPECT_EQ(count("Grass fire algorithm finished"), 1);
    EXPECT_EQ(count("Spots quantified"), 2);

    // The client's stop reaches the controller through the job.
    ASSERT_EQ(m_job->StopAlgorithm(&answer), S_OK);
    ASSERT_EQ(answer, 1);
    // The call is the same as the first one, which answered 0. Only the stop request lies between
    // them, so the 10 shows that the controller asks the job before it goes on.
    EXPECT_EQ(detection.BuildChain(group, m_job, 25), 10);
    // The sink is a local object and ends before the job does, so the job must let go of it here.
    ASSERT_EQ(m_job->Unadvise(cookie), S_OK);
}

/// A job whose detection ended: two 4 x 3 maps, two spot sets with a contour each, a volume
/// ratio between maps 1 and 2 in slot 1 of set 0, and one histogram (1, 2, volume).
class FinishedJob : public Pairvection
{
protected:
    // The order matters: spots are added to maps by number, so the maps come first, and the ratio
    // needs the spots of set 0. The status becomes done at the very end, after the last map and
    // set were added.
    FinishedJob()
    {
        LONG answer = 0;
        EXPECT_EQ(m_job->PrepareDetection(0, &answer), S_OK);
        AddMap();
        AddMap();
        for (LONG set = 0; set < 2; ++set)
            AddSet(set);
        CCoSpotMapGroup* group = m_job->GetSpotMapGroup();
        // An identifier is 100 x map + position, so it tells where a spot came from: 201 is the
        // second spot of map 2.
        for (SHORT map = 1; map <= 2; ++map)
            for (SHORT k = 0; k < 2; ++k)
                group->GetSpotMap(map)->GetSpot(k)->SetIdentifier(100 * map + k);
        CCoSpotSet* first = group->GetSpotSet(0);
        // Two slots are made and only slot 1 is filled, so a reader of the ratios has to skip an
        // empty slot 0.
        EXPECT_TRUE(first->ResizeRatios(2));
        auto ratio = std::make_unique<CCoSpotRatio>(first->GetSpot(1), first->GetSpot(2),
                                                    VOL_RATIO, 1, 2, -0.25f, 0.0f);
        EXPECT_TRUE(first->SetRatio(1, ratio));
        // Set 1 becomes the one excluded set that the counts expect, and it gets no ratio slots at
        // all.
        group->GetSpotSet(1)->SetAutoExcluded(true);
        // The histogram gets a model curve of three values but no data curve, which lets one test
        // ask for a filled curve and an empty one of the same pair.
        auto histogram = std::make_unique<CCoHistogram>();
        histogram->primaryNumber = 1;
        histogram->secondaryNumber = 2;
        histogram->model = {1.0, 2.0, 3.0};
        histogram->modelSigma = 0.125;
        m_job->GetHistograms().push_back(std::move(histogram));
        CPairvectionTestAccess::SetStatus(*m_job, CPairvection::kDone);
    }

    void AddMap()
    {
        // The map is 4 x 3, so it takes 12 pixels, and the count passed on is that of values.
        std::vector<SHORT> pixels(12, 9);
        AlgSpotMap record{};
        record.nImageWidth = 4;
        record.nImageHeight = 3;
        LONG answer = 0;
        EXPECT_EQ(m_job->AddSpotMap(&record, pixels.data(), 12, &answer), S_OK);
        EXPECT_EQ(answer, 1);
    }

    void AddSet(LONG number)
    {
        SpotSet40 set{};
        // The number equals the set's position in the group, as the sets are added in ascending
        // order.
        set.nSpotNo = number;
        set.nXpos = 2;
        set.fRadius = 1.5f;
        // The contour record points to this string, so it has to live until AddSpotData has
        // returned.
        Text code("0707");
        Contour contour{1, 2, code.b};
        // A spot goes to the map named at the same position in maps, not to the one its own
        // position suggests. So map 2 gets the volumes 1000 + number and map 1 gets 2000 + number.
        Spot spots[2] = {{1000 + number, 50, 0.0f, 0.5f}, {2000 + number, 60, 0.0f, 0.25f}};
        SHORT maps[2] = {2, 1}; // the record of map 2 first
        LONG answer = 0;
        EXPECT_EQ(m_job->AddSpotData(&set, &contour, 2, spots, maps, &answer), S_OK);
        EXPECT_EQ(answer, 1);
    }
};

TEST_F(FinishedJob, HandsOutSpotsOfAMapByPosition)
{
    // A count of -1 is no possible result, which shows whether the call writes it.
    LONG count = -1;
    Spot* spots = nullptr;
    LONG* identifiers = nullptr;
    LONG answer = 0;
    ASSERT_EQ(m_job->GetSpotData(1, &count, &spots, &identifiers, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(count, 2);
    // Map 1 was fed by the second spot record of each set, hence 2000 and 2001 in the order of the
    // sets.
    EXPECT_EQ(spots[0].nVolume, 2000);
    EXPECT_EQ(spots[1].nVolume, 2001);
    EXPECT_EQ(spots[1].fSlope, 0.25f);
    EXPECT_EQ(identifiers[1], 101);
    // The two arrays are separate blocks from the COM allocator, and the caller frees them one by
    // one.
    CoTaskMemFree(spots);
    CoTaskMemFree(identifiers);

    ASSERT_EQ(m_job->GetSpotData(3, &count, &spots, &identifiers, &answer), S_OK);
    EXPECT_EQ(answer, 1); // no such map: nothing
    EXPECT_EQ(count, 0);
}

TEST_F(FinishedJob, AnswersNothingForAMapWithFewerSpotsThanSets)
{
    // The status goes back to ready while a map is added and then to done again for the getters,
    // as the fixture does its own adding before it sets done.
    CPairvectionTestAccess::SetStatus(*m_job, CPairvection::kReady);
    AddMap(); // map 3 comes after the spot sets and holds none of their spots
    CPairvectionTestAccess::SetStatus(*m_job, CPairvection::kDone);
    LONG count = -1;
    Spot* spots = nullptr;
    LONG* identifiers = nullptr;
    // It starts at 1 so that the refusal has to be written. A map that exists but lacks spots is
    // answered with 0, whereas a map number that does not exist gives 1 and a count of 0.
    LONG answer = 1;
    ASSERT_EQ(m_job->GetSpotData(3, &count, &spots, &identifiers, &answer), S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(spots, nullptr);
    SHORT similar = -1;
    // Similarity is counted from the ratio of two images; with three the call refuses, yet still
    // replaces the -1 with 0.
    ASSERT_EQ(m_job->GetNoOfSimilarSpots(&similar, &answer), S_OK);
    EXPECT_EQ(answer, 0); // three images
    EXPECT_EQ(similar, 0);
}

TEST_F(FinishedJob, HandsOutSpotSetsWithTheirContoursRatiosAndSpots)
{
    LONG count = 0;
    SpotSet40* sets = nullptr;
    Contour* contours = nullptr;
    LONG answer = 0;
    ASSERT_EQ(m_job->GetSpotSetData(&count, &sets, &contours, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sets[1].nSpotNo, 1);
    // The automatic exclusion of set 1 travels in this field of the record.
    EXPECT_EQ(sets[1].autoAssign, SPOT_EXCLUDED35);
    EXPECT_EQ(sets[0].fRadius, 1.5f);
    EXPECT_EQ(contours[1].nYpos, 2);
    EXPECT_EQ(BstrToUtf8(contours[1].sContour), "0707");
    for (LONG j = 0; j < count; ++j)
    {
        // Each record carries strings of its own. They must be freed before the arrays, since the
        // pointers to them are gone once the arrays are. SysFreeString accepts null, so unset
        // texts need no check.
        for (BSTR text : {sets[j].sTemplComment, sets[j].sTemplID, sets[j].sTemplAC,
                          sets[j].sTemplName, sets[j].sMatchComment, contours[j].sContour})
            SysFreeString(text);
    }
    CoTaskMemFree(sets);
    CoTaskMemFree(contours);

    SHORT ratios = 0;
    SpotRatio* ratio = nullptr;
    ASSERT_EQ(m_job->GetSpotRatioData(0, &ratios, &ratio, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(ratios, 1); // the empty slot is left out
    EXPECT_EQ(ratio[0].fRatio, -0.25f);
    // The references are the identifiers of the two spots in the ratio: the first spot of map 1 is
    // 100, that of map 2 is 200.
    EXPECT_EQ(ratio[0].nPriRef, 100);
    EXPECT_EQ(ratio[0].nSecRef, 200);
    CoTaskMemFree(ratio);
    // Set 1 has no ratio slots, so there is nothing to hand out and the answer is 0.
    ASSERT_EQ(m_job->GetSpotRatioData(1, &ratios, &ratio, &answer), S_OK);
    EXPECT_EQ(answer, 0);

    SHORT references = 0;
    LONG* identifiers = nullptr;
    ASSERT_EQ(m_job->GetSpotRefs(1, &references, &identifiers, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(references, 2);
    // The identifiers come in map order, although the set's spots were delivered with map 2 first.
    EXPECT_EQ(identifiers[0], 101);
    EXPECT_EQ(identifiers[1], 201);
    CoTaskMemFree(identifiers);
}

TEST_F(FinishedJob, CountsSpotsAndHandsOutHistograms)
{
    SHORT number = 0;
    LONG answer = 0;
    EXPECT_EQ(m_job->GetNoOfSpots(&number, &answer), S_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(m_job->GetNoOfExcludedSpots(&number, &answer), S_OK);
    EXPECT_EQ(number, 1);
    // |-0.25| lies below the default threshold value FoldToUnitScale(1.5) = 1/3.
    EXPECT_EQ(m_job->GetNoOfSimilarSpots(&number, &answer), S_OK);
    EXPECT_EQ(answer, 1);
    // Only set 0 counts; set 1 holds no ratio that could be compared with the threshold.
    EXPECT_EQ(number, 1);
    float fold = 0.0f;
    EXPECT_EQ(m_job->GetThresholdValue(&fold, &answer), S_OK);
    // The threshold is handed out as a fold change: 1 / (1 - 1/3) = 1.5.
    EXPECT_FLOAT_EQ(fold, 1.5f);
    EXPECT_EQ(m_job->GetDetectedNoOfPickRefs(&number, &answer), S_OK);
    // No search for picking references took place in this job, and -1 keeps that apart from a
    // search that found none.
    EXPECT_EQ(number, -1);

    DOUBLE* curve = nullptr;
    SHORT length = 0;
    ASSERT_EQ(m_job->GetModelHistogram(1, 2, VOL_RATIO, &curve, &length, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(curve[2], 3.0);
    CoTaskMemFree(curve);
    EXPECT_EQ(m_job->GetDataHistogram(1, 2, VOL_RATIO, &curve, &length, &answer), S_OK);
    EXPECT_EQ(answer, 0); // an empty curve
    EXPECT_EQ(m_job->GetXaxis(2, 1, VOL_RATIO, &curve, &length, &answer), S_OK);
    EXPECT_EQ(answer, 0); // another pair
    HistogramParameters parameters{};
    EXPECT_EQ(m_job->GetHistogramParameters(1, 2, VOL_RATIO, &parameters, &answer), S_OK);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(parameters.dModelSigma, 0.125);

    // With the status set to running by hand there is no thread that could react, so the stop
    // request stays visible in the job after the call.
    CPairvectionTestAccess::SetStatus(*m_job, CPairvection::kRunning);
    EXPECT_EQ(m_job->StopAlgorithm(&answer), S_OK);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(m_job->IsStopRequested());
}

} // namespace
