/*
 * Checks the texts that CursorInformation produces from its plain fields, without a window or a
 * mouse. Each test fills a value object and perhaps a peak, asks Format for a list of property ids
 * and compares the strings in row order. The peak is held by plain pointer, so it has to live as
 * long as the information that refers to it.
 */
#include "display/CursorInformation.h"

#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The value texts of the cursor information window's rows.
namespace
{
// Converts the formatted values to std::string, so that gtest compares whole lists and prints them
// when they differ.
std::vector<std::string> Texts(const CursorInformation& information, const std::vector<int>& rows)
{
    std::vector<NString> values;
    information.Format(rows, values);
    std::vector<std::string> out;
    for (const NString& value : values)
        out.emplace_back(value.GetText());
    return out;
}

// Reduces the built-in columns to their property ids, the form in which Format takes its rows.
std::vector<int> DefaultRows()
{
    NColumnArray columns;
    CursorInformation::GetDefaultRows(columns);
    std::vector<int> rows;
    for (const NColumn& column : columns)
        rows.push_back(column.propertyId);
    return rows;
}
} // namespace

TEST(CursorInformationTest, TheBuiltInRowsAreTheTwelveOfTheWindow)
{
    NColumnArray columns;
    CursorInformation::GetDefaultRows(columns);
    // Ids and captions are joined into one string, so a single comparison covers number, order and
    // wording of the rows.
    std::string names;
    for (const NColumn& column : columns)
    {
        names += std::to_string(column.propertyId) + " " + column.caption.GetText() + ";";
        EXPECT_TRUE(column.visible);
    }
    EXPECT_EQ(names, "2 FileName;35 Pixel Intensity;31 Pixel X;32 Pixel Y;40 Real X;41 Real Y;"
                     "30 PeakID;50 Match ID;38 Area;39 Intensity;36 Vol;90 Spectrum ID;");
}

TEST(CursorInformationTest, EachRowShowsItsValueOrADashOutsideAndOverAPixel)
{
    BaseSpot peak;
    peak.SetId(17);
    // Shown as "1234": the text carries no decimals.
    peak.GetValues().Set(SpotValue::kIntensity, 1234.5f);
    peak.GetValues().Set(SpotValue::kArea, 40.0f);
    peak.GetValues().Set(SpotValue::kVol, 0.0f); // not above 0: "-"
    // Saliency, ratio and slope have no built-in row, so these three values must not turn up in
    // any expected text.
    peak.GetValues().Set(SpotValue::kSaliency, 2.5f);
    peak.GetValues().Set(SpotValue::kVolRatio, 3.0f);
    peak.GetValues().Set(SpotValue::kSlope, 4.0f);

    CursorInformation pixel;
    pixel.hasName = true;
    pixel.name = "run A";
    pixel.pixel = QPoint(12, 0);
    pixel.values[0] = 412.25;
    // A negative coordinate counts as unknown. The row shows "-" without the unit, although yUnit
    // is set, while 412.25 shows as "412.25 [m/z]".
    pixel.values[1] = -1.0;
    pixel.raw = 3455.0f;
    pixel.shown = 3455.0f;
    pixel.xUnit = "m/z";
    pixel.yUnit = "min";
    pixel.spectrumId = "scan=7";

    CursorInformation unloaded = pixel;
    // A negative raw value gives "unloaded", even though shown still holds 3455 from the copied
    // pixel.
    unloaded.raw = -1.0f;
    unloaded.peak = &peak;
    unloaded.matchIndex = 3;
    CursorInformation unmatched = unloaded;
    // With a peak present, -1 gives "-" in the match row; "no peak" is kept for having no peak at
    // all.
    unmatched.matchIndex = -1;

    struct Case
    {
        const char* name;
        const CursorInformation* information;
        std::vector<std::string> texts; // in the order of the built-in rows
    };
    // Left at its defaults: without hasName the first row reads "mouse outside MS-Run".
    const CursorInformation outside;
    const Case cases[] = {
        {"outside every pane", &outside,
         {"mouse outside MS-Run", "-", "-", "-", "-", "-", "no peak", "no peak", "-", "-", "-",
          "-"}},
        {"a pixel without a peak", &pixel,
         {"run A", "3455", "12", "0", "412.25 [m/z]", "-", "no peak", "no peak", "-", "-", "-",
          "scan=7"}},
        {"an unloaded pixel of a matched peak", &unloaded,
         {"run A", "unloaded", "12", "0", "412.25 [m/z]", "-", "17", "3", "40", "1234", "-",
          "scan=7"}},
        {"a peak without a match", &unmatched,
         {"run A", "unloaded", "12", "0", "412.25 [m/z]", "-", "17", "-", "40", "1234", "-",
          "scan=7"}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Texts(*k.information, DefaultRows()), k.texts);
    }
}

TEST(CursorInformationTest, OnlyTheFirstRowOfAPropertyAndThePeakKindsMeasuresAreFilled)
{
    BaseSpot peak; // of no DIGE MS-Run: saliency, no ratio nor slope
    peak.GetValues().Set(SpotValue::kSaliency, 2.5f);
    peak.GetValues().Set(SpotValue::kVolRatio, 3.0f);
    peak.GetValues().Set(SpotValue::kSlope, 4.0f);
    CursorInformation information;
    information.hasName = true;
    information.peak = &peak;
    // Saliency appears twice: the first row gets "2.5", the repeated one a single blank. The id 77
    // belongs to no known property and gives "-", as do the pixel, cm and inch rows, for which no
    // position was set.
    const std::vector<int> rows = {CursorInformation::kSaliency, CursorInformation::kVolRatio,
                                   CursorInformation::kSlope,    CursorInformation::kPixelX,
                                   CursorInformation::kSaliency, CursorInformation::kCmX,
                                   CursorInformation::kInchY,    77};
    EXPECT_EQ(Texts(information, rows),
              (std::vector<std::string>{"2.5", "-", "-", "-", " ", "-", "-", "-"}));
}

namespace
{
/// An MS-Run of a DIGE set.
class DigeRun : public Gel
{
public:
    DigeRun() : Gel(GelID()) {}
    bool IsDige() const override { return true; }
};
} // namespace

// The mirror image of the test before: the peak's run decides which measures show, so the same
// three properties now give "-", a ratio and a slope.
TEST(CursorInformationTest, APeakOfADigeRunFillsVolRatioAndSlopeButNotSaliency)
{
    Ptr<Gel> run(new DigeRun());
    BaseSpot peak;
    // This link makes the peak one of a DIGE set, since the peak itself carries no such mark.
    peak.SetGel(run.Get());
    peak.GetValues().Set(SpotValue::kSaliency, 2.5f);
    peak.GetValues().Set(SpotValue::kVolRatio, -3.0f); // a ratio below 0 still shows
    peak.GetValues().Set(SpotValue::kSlope, 4.0f);
    CursorInformation information;
    information.hasName = true;
    information.peak = &peak;
    const std::vector<int> rows = {CursorInformation::kSaliency, CursorInformation::kVolRatio,
                                   CursorInformation::kSlope};
    EXPECT_EQ(Texts(information, rows), (std::vector<std::string>{"-", "-3", "4"}));
    // Detaches the peak while the run still exists, before either of them is destroyed.
    peak.SetGel(nullptr);
}
