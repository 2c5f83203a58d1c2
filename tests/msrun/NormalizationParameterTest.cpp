/*
 * Turns normalization settings into XML text and back, and checks that what comes back equals what
 * went in and that incomplete texts are refused. A set travels through ToXMLText and FromXMLText,
 * while slope and offset go beside it as separate arguments, so they are handed over and checked
 * on their own. The tests compare whole documents, then values after a round trip, then the
 * results of failed reads.
 */
#include "msrun/NormalizationParameter.h"

#include "NoticeRecorder.h"
#include "base/NBigString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Text(const NormalizationParameter& set, float slope, float offset)
{
    NBigString text;
    set.ToXMLText(slope, offset, text);
    return text.GetText();
}
} // namespace

TEST(NormalizationParameter, WritesTheSettingsOnlyForTheComputedKind)
{
    NormalizationParameter byHand(0);
    byHand.referenceId = NStr("01234567-89ab-4cde-8f01-23456789abcd");
    // The XML library writes attributes in name order; their order carries no meaning.
    EXPECT_EQ(Text(byHand, 1.25f, -0.5f),
              std::string(kDeclaration) +
                  "<Normalization Offset=\"-0.5\" "
                  "Reference_ID=\"01234567-89ab-4cde-8f01-23456789abcd\" Slope=\"1.25\" "
                  "Type=\"0\"/>");

    // Type 2 brings the Parameters element that type 0 above leaves out. Fields not set here
    // appear with their defaults, such as ValueType 0 and StandardDeviationScale 1, so a changed
    // default fails this test too.
    NormalizationParameter computed(2);
    computed.filterOutSmallestValue = true;
    computed.filterOutSmallestValuePercent = 15;
    // 0.05 has no exact binary form; the expected text asks for the short 0.05 and not a long row
    // of digits.
    computed.histogramStep = 0.05;
    EXPECT_EQ(Text(computed, 2.0f, 0.0f),
              std::string(kDeclaration) +
                  "<Normalization Offset=\"0\" Reference_ID=\"\" "
                  "Slope=\"2\" Type=\"2\">\n"
                  "  <Parameters>\n"
                  "    <ValueType>0</ValueType>\n"
                  "    <FilterOutSmallestValue>1</FilterOutSmallestValue>\n"
                  "    <FilterOutSmallestValueType>0</FilterOutSmallestValueType>\n"
                  "    <FilterOutSmallestValuePercent>15</FilterOutSmallestValuePercent>\n"
                  "    <FilterOutSaturedValue>0</FilterOutSaturedValue>\n"
                  "    <StandardDeviationScale>1</StandardDeviationScale>\n"
                  "    <HistogramStep>0.05</HistogramStep>\n"
                  "  </Parameters>\n"
                  "</Normalization>");
}

TEST(NormalizationParameter, ReadsBackWhatItWrote)
{
    NormalizationParameter computed(2);
    computed.referenceId = NStr("ref");
    computed.valueType = 2;
    computed.filterOutSaturedValue = true;
    computed.standardDeviationScale = 1.5;
    float slope = 0.0f;
    float offset = 0.0f;
    const std::string text = Text(computed, 0.75f, 3.5f);
    const auto back = NormalizationParameter::FromXMLText(NStr(text.c_str()), slope, offset);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, 2);
    EXPECT_STREQ(back->referenceId.GetText(), "ref");
    EXPECT_EQ(back->valueType, 2);
    EXPECT_TRUE(back->filterOutSaturedValue);
    // Never set above, so 10 is the default after a trip through the text.
    EXPECT_EQ(back->filterOutSmallestValuePercent, 10);
    EXPECT_DOUBLE_EQ(back->standardDeviationScale, 1.5);
    EXPECT_FLOAT_EQ(slope, 0.75f);
    EXPECT_FLOAT_EQ(offset, 3.5f);
    // Writing the read set again also covers the fields not checked one by one, such as
    // histogramStep.
    EXPECT_EQ(Text(*back, slope, offset), text);
}

TEST(NormalizationParameter, KeepsEveryDigitAndReadsShorterTexts)
{
    struct Case
    {
        const char* name;
        float slope;
        float offset;
        double step;
    };
    // Values that lose digits when written too short: 1234567 cut to six digits would come back as
    // 1234570, and 1.0 / 3.0 needs far more digits than a float holds.
    const Case cases[] = {
        {"LargeSlope", 1234567.0f, 0.0f, 0.02},
        {"SevenDigits", 1.2345678f, -98765.43f, 0.1},
        {"Tiny", 3.0e-7f, 1.17549435e-38f, 1.0 / 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NormalizationParameter set(2);
        set.histogramStep = c.step;
        set.standardDeviationScale = 2.0 / 3.0;
        float slope = 0.0f;
        float offset = 0.0f;
        const auto back =
            NormalizationParameter::FromXMLText(NStr(Text(set, c.slope, c.offset).c_str()), slope,
                                                offset);
        ASSERT_TRUE(back);
        // Exact comparison on purpose: EXPECT_FLOAT_EQ would let the last digits drift.
        EXPECT_EQ(slope, c.slope);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(back->histogramStep, c.step);
        EXPECT_EQ(back->standardDeviationScale, 2.0 / 3.0);
    }
    // A text of six digits, as older files hold, still reads.
    float slope = 0.0f;
    float offset = 0.0f;
    ASSERT_TRUE(NormalizationParameter::FromXMLText(
        NStr("<Normalization Type=\"1\" Slope=\"1.23457e+06\" Offset=\"-2.5\"/>"), slope,
        offset));
    // 1.23457e+06 is 1234570, a whole number that a float holds exactly, so equality is fair here.
    EXPECT_EQ(slope, 1234570.0f);
    EXPECT_EQ(offset, -2.5f);
}

TEST(NormalizationParameter, IncompleteTextsGiveNoSet)
{
    // Must live through all the reads below, so that a notice raised by a bad text is recorded
    // instead of opening a message box.
    NoticeRecorder notices;
    const char* texts[] = {
        "<Normalization Type=\"1\" Slope=\"1\"/>",              // no offset
        "<Normalization Slope=\"1\" Offset=\"0\"/>",            // no type
        "<Normalization Type=\"2\" Slope=\"1\" Offset=\"0\"/>", // no settings
        "<Normalization Type=\"2\" Slope=\"1\" Offset=\"0\"><Parameters>"
        "<ValueType>0</ValueType></Parameters></Normalization>", // settings cut short
        "<Other Type=\"1\" Slope=\"1\" Offset=\"0\"/>",          // another document
        "<Normalization Type=\"1\"",                             // cut
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // 9 occurs in none of the texts. The first text has a valid slope but no offset, and the
        // slope must still be 9 afterwards: it may be handed out only once the whole text has been
        // read.
        float slope = 9.0f;
        float offset = 9.0f;
        EXPECT_FALSE(NormalizationParameter::FromXMLText(NStr(text), slope, offset));
        EXPECT_EQ(slope, 9.0f);
    }
    // The counterpart to the failures: type 1 needs neither a Parameters element nor a
    // Reference_ID, and the missing reference becomes an empty string.
    float slope = 0.0f;
    float offset = 0.0f;
    const auto byHand = NormalizationParameter::FromXMLText(
        NStr("<Normalization Type=\"1\" Slope=\"2\" Offset=\"1\"/>"), slope, offset);
    ASSERT_TRUE(byHand);
    EXPECT_EQ(byHand->referenceId.GetLength(), 0);
    EXPECT_EQ(slope, 2.0f);
}
