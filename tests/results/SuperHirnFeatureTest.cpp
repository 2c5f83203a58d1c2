/*
 * Checks the way from a superHirn result file to peaks on a gel in three stages: reading the XML
 * into features, turning one feature into a charge peak with an isotope, and adding such peaks
 * under free identifiers. The reading tests build their XML from small text helpers and pass it
 * through a real file. The peak tests give the gel linear axes, so that each expected pixel can be
 * worked out by hand.
 */
#include "results/SuperHirnFeature.h"

#include "base/NFilePath.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Only the identifiers vary; the other values are fixed and are the ones the reading test expects.
// The extra text lands inside the start tag and so has to begin with a blank, while inner follows
// "LC_INFO". With info false that element is missing, which makes the feature unreadable.
std::string Feature(int id, int run, const std::string& extra = "", const std::string& inner = "",
                    bool info = true)
{
    return "<MS1_FEATURE m_z=\"500.25\" m_z_Original=\"500.3\" charge_state=\"2\" Tr=\"12\" "
           "Tr_Apex=\"12.5\" Tr_Start=\"12\" Tr_End=\"13\" Feature_ID=\"" +
           std::to_string(id) + "\" LC_MS_ID=\"" + std::to_string(run) + "\"" + extra + ">" +
           (info ? "<LC_INFO apex=\"40\" start=\"35\" end=\"47\" AREA=\"1000.5\" "
                   "apex_intensity=\"77\"/>"
                 : "") +
           inner + "</MS1_FEATURE>";
}

const std::string kChildren = "<CHILD_LC_MS_RUNS><LC_MS_CHILD name=\"A1\" ID=\"0\"/>"
                              "<LC_MS_CHILD name=\"A2\" ID=\"1\"/></CHILD_LC_MS_RUNS>";

// The head always says 3 features, however many are passed, so featureCount is checked as the
// attribute's value and not as a count. An empty children text drops the list of child runs.
std::string Result(const std::string& features, const std::string& children = kChildren)
{
    return "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\" "
           "number_of_features=\"3\">" +
           children + "<LC_MS_FEATURES>" + features + "</LC_MS_FEATURES></LC_MS_RUN>"
                                                      "</MASTER_RUN_SUMMARY>\n";
}

struct Read
{
    bool ok = false;
    SuperHirn::ResultHead head;
    std::vector<std::unique_ptr<SuperHirn::Feature>> features;
    // Starts at -1, so that a count the reader never set differs from a count of 0.
    int unreadable = -1;
};

// The folder object ends with this call, so what is returned must not depend on the file any more.
Read ReadText(const std::string& text, bool singleRun = false)
{
    TempFolder folder;
    const std::string path = folder / "result.xml";
    TempFolder::WriteBytes(path, text);
    Read read;
    read.ok = SuperHirn::ReadSuperHirnResult(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                            singleRun, read.head, read.features, read.unreadable);
    return read;
}
} // namespace

TEST(SuperHirnResult, FeaturesWithTheirMatchedFeatures)
{
    const std::string matched =
        "<MATCHED_FEATURES>" + Feature(8, 1) + Feature(9, 1, "", "", false) + "</MATCHED_FEATURES>";
    // Taken in pairs, this gives (1, 2) and (3.5, 4), hence 4 in profileSecond[1].
    const std::string profile = "<LC_ELUTION_PROFILE mono_peak=\"1,2,3.5,4,5\"/>";
    // Feature 1 has a profile and matches, feature 2 is plain and feature 3 lacks "LC_INFO": two
    // are kept and one is counted as unreadable.
    const Read read = ReadText(Result(Feature(1, 0, "", profile + matched) + Feature(2, 0) +
                                      Feature(3, 0, "", "", false)));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(Std(read.head.name), "P");
    EXPECT_EQ(read.head.featureCount, 3);
    ASSERT_EQ(read.head.children.size(), 2u);
    EXPECT_EQ(Std(read.head.children[1].first), "A2");
    EXPECT_EQ(read.head.children[1].second, 1);
    EXPECT_EQ(read.unreadable, 1);
    ASSERT_EQ(read.features.size(), 2u);
    const SuperHirn::Feature& first = *read.features[0];
    // The helper writes 500.3 as "m_z_Original" and 12 as "Tr", so these checks also tell that
    // "m_z" and "Tr_Apex" are the attributes used.
    EXPECT_FLOAT_EQ(first.mz, 500.25f);
    EXPECT_EQ(first.chargeState, 2);
    EXPECT_FLOAT_EQ(first.apexTime, 12.5f);
    EXPECT_EQ(first.featureNumber, 1);
    EXPECT_EQ(first.runNumber, 0);
    EXPECT_EQ(first.apexScan, 40);
    EXPECT_EQ(first.startScan, 35);
    EXPECT_EQ(first.endScan, 47);
    EXPECT_FLOAT_EQ(first.area, 1000.5f);
    EXPECT_FLOAT_EQ(first.apexIntensity, 77.0f);
    // Two complete pairs; the lone fifth number ends the reading.
    ASSERT_EQ(first.profileFirst.GetCount(), 2);
    EXPECT_FLOAT_EQ(first.profileSecond[1], 4.0f);
    // The matched feature without "LC_INFO" is left out silently.
    ASSERT_EQ(first.matched.GetCount(), 1);
    EXPECT_EQ(first.matched[0]->featureNumber, 8);
    EXPECT_EQ(first.matched[0]->runNumber, 1);

    // The text still lists two child runs; reading it as a single run succeeds and leaves them out
    // of the head.
    const Read single = ReadText(Result(Feature(2, 0)), true);
    ASSERT_TRUE(single.ok);
    EXPECT_TRUE(single.head.children.empty());
}

TEST(SuperHirnResult, DamagedOrHostileFilesAreRefused)
{
    // Matched features inside matched features: two elements a level.
    const auto nested = [](int levels) {
        std::string open;
        std::string close;
        for (int i = 0; i < levels; ++i)
        {
            const std::string feature = Feature(i + 10, 1);
            // Cuts off the 14 characters of "</MS1_FEATURE>", so that the next level opens inside
            // this feature. The closing tags gather in a second string, one pair a level, and are
            // appended at the end.
            open += "<MATCHED_FEATURES>" + feature.substr(0, feature.size() - 14);
            close += "</MS1_FEATURE></MATCHED_FEATURES>";
        }
        return open + close;
    };
    // 600 levels make 1200 nested elements and must be refused, while the 400 levels below make
    // 800 and must be read; the reader's bound lies between.
    const std::string deep = nested(600);
    const Read bounded = ReadText(Result(Feature(1, 0, "", nested(400))));
    ASSERT_TRUE(bounded.ok);
    ASSERT_EQ(bounded.features.size(), 1u);
    const SuperHirn::Feature* last = bounded.features[0].get();
    int levels = 0;
    // Follows the single match of each level down; the innermost feature has none and ends the
    // walk.
    for (; last->matched.GetCount() == 1; last = last->matched[0])
        ++levels;
    EXPECT_EQ(levels, 400);
    // In the two entity cases substr(22) drops the XML declaration and its line feed, 21 + 1
    // characters, because a new declaration with a DOCTYPE goes in front. The entity is never
    // used, so declaring it is enough for a refusal. The 300 characters of the cut-off case end
    // inside the feature's start tag.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"other root", "<SUMMARY><LC_MS_RUN/></SUMMARY>"},
        {"no run", "<MASTER_RUN_SUMMARY/>"},
        {"no child runs", Result(Feature(1, 0), "")},
        {"no feature list",
         "<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\">" + kChildren + "</LC_MS_RUN></MASTER_RUN_SUMMARY>"},
        {"cut off", Result(Feature(1, 0)).substr(0, 300)},
        {"entity declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE MASTER_RUN_SUMMARY [<!ENTITY e \"x\">]>" +
             Result(Feature(1, 0)).substr(22)},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE MASTER_RUN_SUMMARY [<!ENTITY e "
                            "SYSTEM \"/etc/passwd\">]>" +
                                Result(Feature(1, 0)).substr(22)},
        {"nesting beyond the bound", Result(Feature(1, 0, "", deep))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(c.text);
        // A refused file must also hand over no features, even where a complete one stands before
        // the fault is known.
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.features.empty());
    }
}

namespace
{
/// origin + step * index for index 0 ... size - 1; no pixel elsewhere.
class LinearAxis : public ImageAxes::Axis
{
public:
    LinearAxis(double origin, double step, int size) : m_origin(origin), m_step(step), m_size(size)
    {
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        // Rounds to the nearest pixel. The range is tested before the cast, since int() cuts
        // towards zero and would turn -0.3 into pixel 0. With origin 400 and step 0.1, 500.5 gives
        // 1005 and 900 gives 5000, which is kNoPixel for 2000 pixels.
        const double i = (value - m_origin) / m_step + 0.5;
        return i >= 0 && i < m_size ? int(i) : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<LinearAxis>(m_origin, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};
} // namespace

TEST(SuperHirnPeak, ChargeBoxSpansTheIsotopeEnvelopeAndRefusesCoveredPeaks)
{
    TempFolder folder;
    Ptr<Gel> gel;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((folder / "run.ims").c_str())), gel);
    auto axes = std::make_unique<MSImageAxes>();
    // m/z 400 + 0.1 x, seconds along y.
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.1, 2000));
    axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 300));
    gel->SetAxes(std::move(axes));

    SuperHirn::Feature feature;
    feature.mz = 500;
    // The box is 1 / charge wide in m/z, here 0.5; charge 1 would make it reach 501.
    feature.chargeState = 2;
    // Times are in minutes while the axis counts seconds, so 0.9, 1.0 and 1.1 become pixels 54, 60
    // and 66.
    feature.apexTime = 1.0f;
    feature.startTime = 0.9f;
    feature.endTime = 1.1f;
    feature.featureNumber = 17;
    feature.apexIntensity = 50;
    feature.area = 900;
    NDynamicArray<BaseSpot*> charges;
    NDynamicArray<BaseSpot*> isotopes;
    // Makes the peak and appends to both arrays, but does not add it to the gel; AddSpots below
    // does that.
    ASSERT_TRUE(MakeSuperHirnPeak(*gel, feature, charges, isotopes));
    ASSERT_EQ(charges.GetCount(), 1);
    ASSERT_EQ(isotopes.GetCount(), 1);
    ASSERT_EQ(feature.peak, charges[0]);
    EXPECT_EQ(static_cast<Charge*>(feature.peak)->GetCharge(), 2);
    EXPECT_EQ(feature.peak->GetId(), 17);
    // m/z 500 to 500.5 (pixels 1000 to 1005), widened by 3; 54 s to 66 s.
    const QRect box = isotopes[0]->GetBounds();
    // Only the m/z side is widened; the time side keeps its 54 to 66.
    EXPECT_EQ(box, QRect(997, 54, 1008, 66));
    EXPECT_EQ(isotopes[0]->GetPosition(), QPoint(1000, 60));
    EXPECT_EQ(feature.peak->GetBounds(), box);
    gel->GetSpotsManager()->AddSpots(charges, true);

    // A feature whose box covers that peak gets none; one outside the m/z axis neither.
    SuperHirn::Feature covering;
    // Spans m/z 499.8 to 500.8, pixels 998 to 1008 and 995 to 1011 once widened, and 57 s to 63 s.
    // That holds the first peak's position (1000, 60), though not its whole box.
    covering.mz = 499.8f;
    covering.chargeState = 1;
    covering.apexTime = covering.startTime = 0.95f;
    covering.endTime = 1.05f;
    SuperHirn::Feature outside;
    // The axis ends at 599.9, so this m/z has no pixel.
    outside.mz = 900;
    outside.chargeState = 1;
    for (SuperHirn::Feature* refused : {&covering, &outside})
    {
        NDynamicArray<BaseSpot*> moreCharges;
        NDynamicArray<BaseSpot*> moreIsotopes;
        EXPECT_FALSE(MakeSuperHirnPeak(*gel, *refused, moreCharges, moreIsotopes));
        EXPECT_EQ(refused->peak, nullptr);
        EXPECT_EQ(moreCharges.GetCount(), 0);
    }
    gel.Release();
}

TEST(SuperHirnPeak, NewPeaksNeverTakeAnIdentifierInUse)
{
    for (const bool replace : {false, true})
    {
        SCOPED_TRACE(replace ? "replace" : "keep");
        TempFolder folder;
        Ptr<Gel> gel;
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((folder / "run.ims").c_str())),
                            gel);
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.1, 2000));
        axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 300));
        gel->SetAxes(std::move(axes));
        // Kept peaks 1 and 40, the counter behind them at 3.
        NDynamicArray<BaseSpot*> kept;
        for (const int id : {1, 40})
        {
            BaseSpot* peak = GelMS::CreateSpot(2);
            // Columns 1 and 40 lie far from the new peaks at m/z 502 and 540, pixels 1020 and
            // 1400, so neither feature is refused for covering a kept peak.
            static_cast<Isotope*>(peak)->SetPositionAndBox(QPoint(id, 10), QRect(id, 9, id, 11));
            peak->SetId(id);
            (void)kept.Add(peak);
        }
        gel->GetSpotsManager()->AddSpots(kept, true);
        NDynamicArray<BaseSpot*> counterPeaks;
        // The list is empty although the gel holds peaks 1 and 40, which leaves the counter below
        // them; numbers drawn from there would in time meet 40.
        gel->UpdateNextIdentifier(counterPeaks, true);
        for (int i = 0; i < 3; ++i)
            (void)gel->NextPeakIdentifier();

        NDynamicArray<BaseSpot*> charges;
        NDynamicArray<BaseSpot*> isotopes;
        // Number 2 is free on the gel and 40 is taken, so both cases are met.
        for (const int number : {2, 40})
        {
            // The feature is gone before the peaks are added, so AddSuperHirnPeaks has to work
            // from the two arrays alone.
            SuperHirn::Feature feature;
            feature.mz = float(500 + number);
            feature.chargeState = 1;
            feature.apexTime = 1.0f;
            feature.startTime = 0.9f;
            feature.endTime = 1.1f;
            feature.featureNumber = number;
            ASSERT_TRUE(MakeSuperHirnPeak(*gel, feature, charges, isotopes));
        }
        // Two features bring two charges and two isotopes. When keeping, even feature 2 gives up
        // its number and the four become 41 to 44; when replacing, the charges hold 2 and 40 and
        // the isotopes get 41 and 42.
        AddSuperHirnPeaks(*gel, charges, isotopes, replace);
        std::vector<int> ids;
        for (const BaseSpot* peak : gel->GetSpotsManager()->GetSpots())
            ids.push_back(peak->GetId());
        // Sorted so that the check does not depend on the order in which the manager holds its
        // spots.
        std::sort(ids.begin(), ids.end());
        // Replacing: the feature numbers, then the isotopes above them; keeping: all above 40.
        const std::vector<int> expected =
            replace ? std::vector<int>{2, 40, 41, 42} : std::vector<int>{1, 40, 41, 42, 43, 44};
        EXPECT_EQ(ids, expected);
        // The counter ends one above the highest identifier, 42 when replacing and 44 when
        // keeping.
        EXPECT_EQ(gel->NextPeakIdentifier(), replace ? 43 : 45);
        gel.Release();
    }
}
