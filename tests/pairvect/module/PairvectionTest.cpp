#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CPairvection.h"

#include <gtest/gtest.h>


namespace {

class Pairvection : public ::testing::Test
{
protected:
    Pairvection() : m_job(new CPairvection) { EXPECT_EQ(m_job->FinalConstruct(), S_OK); }
    ~Pairvection() override { static_cast<IVasp70*>(m_job)->Release(); }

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
    gel.vt = VT_I2;
    gel.iVal = 3;
    m_job->FireEvent(kFailedToImportEvent, &gel, 1);
    ASSERT_EQ(m_job->Unadvise(firstCookie), S_OK);
    m_job->FireEvent(kAlgorithmSucceededEvent, nullptr, 0);
    const std::vector<std::pair<DISPID, std::string>> both = {
        {kProgressEvent, "Detection algorithm finished."}, {kFailedToImportEvent, "#3"}};
    EXPECT_EQ(first.Received(), both);
    auto all = both;
    all.emplace_back(kAlgorithmSucceededEvent, "");
    EXPECT_EQ(second.Received(), all);
    EXPECT_EQ(first.References(), 1u); // the table let go of it too
    ASSERT_EQ(m_job->Unadvise(secondCookie), S_OK);
}

TEST_F(Pairvection, PeakHeightLimitsKeepAnUpperBoundForOneLimitClients)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->SetNoOfGelImages(2, &answer), S_OK);
    const CCoExcludeFilter& filter = m_job->GetExcludeFilter();
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 0.0f);
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLimit, 500.0f), 1);
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 36535.0f);
    EXPECT_TRUE(filter.GetIncludePeakHeight());
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightHighLimit, 1000.0f), 1);
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLowLimit, 600.0f), 1);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 1000.0f); // an upper limit set stays
    EXPECT_EQ(Answer(&CPairvection::SetFilterPeakHeightLimit, 0.0f), 1);
    EXPECT_FALSE(filter.GetIncludePeakHeight());
    EXPECT_EQ(Answer(&CPairvection::SetFilterVolumeLimit, -1.0f), 0);
    EXPECT_FALSE(filter.GetIncludeVolume());
}

TEST_F(Pairvection, FilterRecordsApplyEveryCriterionInRange)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->SetNoOfGelImages(2, &answer), S_OK);
    const CCoExcludeFilter& filter = m_job->GetExcludeFilter();
    ExcludeFilter single{1000.0f, 500.0f, 20.0f, 0.5f, 0.25f, 1, 1, 1, 1, 1, 0};
    ASSERT_EQ(m_job->SetExcludeFilterParameters(&single, &answer), S_OK);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetPeakHeightUpperLimit(), 36535.0f);
    EXPECT_EQ(filter.GetSlopeHighMassLimit(), 0.25f);
    EXPECT_FALSE(filter.GetFilterOnlyUnconfirmed());

    ExcludeFilter2 record{5.0f, 10.0f, 2e10f, -3.0f, 2.0f, 3.0f, 1, 1, 1, 1, 0, 1};
    ASSERT_EQ(m_job->SetExcludeFilterParameters2(&record, &answer), S_OK);
    EXPECT_EQ(answer, 0);                            // upper limit and area out of range ...
    EXPECT_EQ(filter.GetAreaLimit(), 20.0f);         // ... keep the earlier limits
    EXPECT_EQ(filter.GetPeakHeightLowerLimit(), 500.0f);
    EXPECT_EQ(filter.GetVolumeLimit(), 5.0f);        // the others still apply
    EXPECT_EQ(filter.GetSlopeLowMassLimit(), 2.0f);
    EXPECT_FALSE(filter.GetIncludeHiMass());
    EXPECT_EQ(filter.GetSlopeHighMassLimit(), 0.25f);
    EXPECT_TRUE(filter.GetFilterOnlyUnconfirmed());
}

TEST(ThresholdScale, ConvertsFoldChangesBothWays)
{
    EXPECT_FLOAT_EQ(FoldToUnitScale(1.5), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(FoldToUnitScale(-2.0), -0.5f);
    EXPECT_FLOAT_EQ(FoldToUnitScale(2.0), 0.5f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(0.5), 2.0f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(-0.5), -2.0f);
    EXPECT_FLOAT_EQ(UnitScaleToFold(FoldToUnitScale(1.5)), 1.5f);
    EXPECT_EQ(UnitScaleToFold(1.0), 100000.0f);
    EXPECT_EQ(UnitScaleToFold(-1.0), -100000.0f);
}

} // namespace
