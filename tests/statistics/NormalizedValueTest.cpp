#include "GelWorld.h"
#include "msrun/NormalizationParameter.h"

#include <gtest/gtest.h>

#include <memory>

// The value of a peak as the analyses read it: the run's normalisation over the calibrated
// measure (the intensity for kind 0, the mean times the area for the others).
TEST(NormalizedPeakValue, AppliesTheRunsSlopeAndOffset)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("normalized");
    Isotope* isotope = MakeIsotope(10, 10, 1, 6.0f); // intensity 6, mean 3
    isotope->SetArea(4);
    auto* charge = new Charge();
    charge->SetMeasures(5.0f, 2.0f, 1.0f, 0.0f);
    charge->SetArea(3);
    struct Case
    {
        BaseSpot* peak;
        int kind;
        float measure;
    };
    const Case cases[] = {
        {isotope, 0, 6.0f}, {isotope, 2, 12.0f}, {charge, 0, 5.0f}, {charge, 2, 6.0f}};
    for (const Case& c : cases)
    {
        c.peak->SetGel(&*gel);
        SCOPED_TRACE(c.kind);
        ASSERT_FLOAT_EQ(c.peak->GetCalibratedValue(c.kind), c.measure);
        EXPECT_FLOAT_EQ(c.peak->GetNormalizedValue(c.kind), c.measure);
    }
    gel->SetNormalization(2.0f, 1.0f, std::make_unique<NormalizationParameter>(2));
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.peak->GetNormalizedValue(c.kind), 2.0f * c.measure + 1.0f);
    gel->GetSpotsManager()->ResetNormalization();
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.peak->GetNormalizedValue(c.kind), c.measure);
    isotope->Release();
    charge->Release();
}
