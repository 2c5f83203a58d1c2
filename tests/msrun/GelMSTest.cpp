/*
 * Exercises GelMS through a minimal subclass: opening image and spectra files, reading and writing
 * its stored texts, sharing a base run and building display images by mass step. Texts travel in
 * TagParts: a test puts a character buffer into a slot, a TestGel reads it, and the text or values
 * it then gives are compared with the input. Data files are first written into a scratch folder
 * and opened by EnsureImage. The display mass step and the current detector are process-wide, so a
 * test that changes one sets it back before it ends.
 */
#include "msrun/GelMS.h"

#include "BoundGelID.h"
#include "ScansFiles.h"
#include "base/NException.h"
#include "base/NString.h"
#include "base/QRect.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"
#include "msrun/NGelProperties.h"
#include "msrun/TagParts.h"
#include "numeric/MappingImageToPixmap.h"
#include "prefs/UserParameterInformation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace spectra_test;

namespace
{

/// The least MS-Run over the layer: what Gel supplies is not needed here.
class TestGel : public GelMS
{
public:
    explicit TestGel(const GelID& id) : GelMS(id) {}
    void RefreshPanes() override {}
    MappingImageToPixmap* GetContrastMapping() override { return &GetOwnContrast(); }
    SpotsManager* GetSpotsManager() override { return nullptr; }
    AnnotationManager* GetAnnotationManager() override { return nullptr; }
    bool Save(int) override { return false; }
};

GelID IdOf(const std::string& path)
{
    GlobalID identifier;
    identifier.Generate();
    return BoundGelID(path.c_str(), identifier, 1);
}

// The buffer comes from new[] and includes the terminating zero, hence size() + 1 bytes. Callers
// pass it straight to TagParts::Set, in the same way as a released unique_ptr<char[]> further
// down, and do not free it themselves.
char* Copy(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

/// A 4 x 3 MS image: x origin 400, step 0.5; rows of unknown step; values 7 .. 7 + 110.
void WriteImage(const std::string& path)
{
    MSImageFile::Writer writer;
    // A failed ASSERT leaves only this helper; the test that called it goes on and fails at its
    // own checks.
    ASSERT_TRUE(writer.Open(PathOf(path), QPoint(4, 3), 400.0, 0.5, -1.0, -1.0));
    for (int y = 0; y < 3; ++y)
    {
        std::vector<std::int32_t> row;
        // Each row goes on where the last one ended: (3, 0) holds 37, (0, 1) holds 47, and the
        // last pixel (3, 2) holds 7 + 10 * 11 = 117.
        for (int x = 0; x < 4; ++x)
            row.push_back(7 + 10 * (x + 4 * y));
        ASSERT_TRUE(writer.AddRow(row));
    }
    ASSERT_TRUE(writer.Close());
}

// The literals are split because a hex escape takes every hex digit that follows: "\x08" directly
// before "8 1" would be read as the single character 0x88. The first part, "8 1", carries no X
// values. In the second, the 3 is followed by the three row values 1.5, 2.5 and 3.5, and after it
// come the scans 10, 12 and 14, one per row.
const std::string kAxesText =
    std::string("\x08") + "8 1\x07\x08" + "6 1 3 1.5 2.5 3.5\x07" + "10\x07" + "12\x07" + "14\x07";

std::vector<double> Values(const ImageAxes::Axis& axis)
{
    // Copied into a vector so that one EXPECT_EQ compares the length and all values. The expected
    // numbers are whole or end in .5, which a double holds exactly, so no tolerance is needed.
    std::vector<double> out;
    for (int i = 0; i < axis.GetSize(); ++i)
        out.push_back(axis.GetValue(i));
    return out;
}

// Gives a constant step to whoever asks. SetDisplayMassStep takes only a pointer, so an object of
// this type must stay alive until the pointer is replaced.
class FixedMassStep : public DisplayMassStep
{
public:
    explicit FixedMassStep(double step) : m_step(step) {}
    double GetActiveMassStep() const override { return m_step; }

private:
    double m_step;
};

} // namespace

TEST(GelMS, OverAnMSImageHoldsItsSizeRangeAndAxes)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.ims");
    WriteImage(path);
    TestGel gel(IdOf(path));
    // Constructing the run does not open the file; there is no size to give until EnsureImage has
    // succeeded.
    EXPECT_EQ(gel.GetImageSize(), nullptr);
    ASSERT_TRUE(gel.EnsureImage());
    const GelImageInfo* info = gel.GetImageSize();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->width, 4);
    EXPECT_EQ(info->height, 3);
    EXPECT_EQ(info->minimum, 7);
    EXPECT_EQ(info->maximum, 117);
    EXPECT_EQ(info->pixelWidth, 5000.0f);
    EXPECT_FALSE(gel.HasSpectraFile());
    // The contrast runs over the image's range.
    EXPECT_EQ(gel.GetOwnContrast().minGray, 7);
    EXPECT_EQ(gel.GetOwnContrast().maxGray, 117);

    TagParts parts;
    parts.Set(GelMS::kAxesSlot, Copy(kAxesText));
    EXPECT_TRUE(gel.ReadAxesText(parts));
    // The text has no X values, so these come from the image file: origin 400 plus 0.5 per column,
    // up to 400 + 3 * 0.5 = 401.5.
    EXPECT_EQ(Values(*gel.GetAxes()->GetXAxis()), (std::vector<double>{400, 400.5, 401, 401.5}));
    EXPECT_EQ(Values(*gel.GetAxes()->GetYAxis()), (std::vector<double>{1.5, 2.5, 3.5}));
    // No row is labelled 13. The answer is row 1, labelled 12, and not row 2, labelled 14.
    EXPECT_EQ(gel.FindRowOfScan(13), 1);
    EXPECT_DOUBLE_EQ(gel.GetMzStepPerPixel(), 0.5);
    // Written back, the text is the same.
    EXPECT_STREQ(gel.GetAxesText().get(), kAxesText.c_str());

    // A text that does not read keeps the axes.
    TagParts broken;
    // Ten characters reach just past "6 1 ", before the number of rows, so the Y axis cannot be
    // read. The call nevertheless answers true, which means its result does not tell whether the
    // axes were replaced.
    broken.Set(GelMS::kAxesSlot, Copy(kAxesText.substr(0, 10)));
    EXPECT_TRUE(gel.ReadAxesText(broken));
    EXPECT_EQ(Values(*gel.GetAxes()->GetYAxis()), (std::vector<double>{1.5, 2.5, 3.5}));
    // Its text is what a save writes back, until new axes replace it.
    EXPECT_EQ(std::string(gel.GetAxesText().get()), kAxesText.substr(0, 10));
    // SetAxes takes ownership, so the run cannot be handed the axes it already holds. A clone has
    // the same values but counts as new axes, which is enough to drop the kept text and have it
    // built from the axes again.
    gel.SetAxes(gel.GetAxes()->Clone());
    EXPECT_STREQ(gel.GetAxesText().get(), kAxesText.c_str());

    // Reopened, the contrast runs from 0 to a tenth of the maximum.
    ASSERT_TRUE(gel.ReopenImage(PathOf(path)));
    EXPECT_EQ(gel.GetOwnContrast().minGray, 0);
    // A tenth of 117 is 11.7, which is cut to 11 and not rounded up.
    EXPECT_EQ(gel.GetOwnContrast().maxGray, 11);
}

TEST(GelMS, OverASpectraFileReadsAnMzAxis)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra = WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 256, 3,
                                          [](int i, int n)
                                          {
                                              // Spectrum i starts with 5 + i and is 1 elsewhere.
                                              // Over the three spectra the first values are 5, 6
                                              // and 7, which gives the range 1 to 7 expected
                                              // below.
                                              std::vector<std::int32_t> s(std::size_t(n), 1);
                                              s[0] = 5 + i;
                                              return s;
                                          });
    TestGel gel(IdOf(path));
    ASSERT_TRUE(gel.EnsureImage());
    ASSERT_TRUE(gel.HasSpectraFile());
    const GelImageInfo* info = gel.GetImageSize();
    EXPECT_EQ(info->width, int(spectra[0].size()));
    EXPECT_EQ(info->height, 3);
    EXPECT_EQ(info->minimum, 1);
    EXPECT_EQ(info->maximum, 7);

    TagParts parts;
    parts.Set(GelMS::kAxesSlot, Copy(std::string("\x08") + "8 1\x07\x08" + "6 1 3 1 2 3\x07"));
    EXPECT_TRUE(gel.ReadAxesText(parts));
    // The X part of the text is the same "8 1" as for the image file, yet the axis has to be an
    // MzAxis here: the kind of data file decides. The cast gives null for another type, so the
    // ASSERT guards the uses of mz below.
    const auto* mz = dynamic_cast<const MzAxis*>(gel.GetAxes()->GetXAxis());
    ASSERT_NE(mz, nullptr);
    EXPECT_EQ(mz->GetSize(), info->width);
    const MSFile::MassScale& scale = gel.GetDataAccess()->GetSpectraFile()->GetMassScale();
    EXPECT_EQ(mz->GetValue(5), scale.FromBin(5));
}

TEST(GelMS, FileKindAndImageFileTests)
{
    ScratchFolder folder;
    const std::string image = folder.File("run.ims");
    WriteImage(image);
    const std::string spectra = folder.File("run.spx");
    (void)WriteSpectraFile(spectra, kSmallMasses, kSmallResolutions, 256, 1,
                           [](int, int n) { return std::vector<std::int32_t>(std::size_t(n), 1); });
    EXPECT_TRUE(IsMSImageFile(PathOf(image)));
    EXPECT_FALSE(IsMSImageFile(PathOf(spectra)));
    EXPECT_FALSE(IsMSImageFile(PathOf(folder.File("gone.ims"))));
    // An MS image file without saved identifiers counts as an MS-Run file.
    EXPECT_EQ(ReadFileKind(PathOf(image)), 1);
    // A file that cannot be opened gives -1 and no exception, so callers have to tell it from the
    // valid kinds.
    EXPECT_EQ(ReadFileKind(PathOf(folder.File("gone.ims"))), -1);

    // A new holder, and one whose data access is dropped.
    GelImage_big holder;
    EXPECT_EQ(holder.GetInfo().width, 0);
    EXPECT_EQ(holder.GetInfo().pixelHeight, 5000.0f);
    auto access = std::make_unique<MSDataAccess>();
    ASSERT_TRUE(access->Open(PathOf(image)));
    (void)holder.SetDataAccess(std::move(access));
    // Dropping the access must not clear what was learned from it: the returned info still has the
    // width 4 and the maximum 117 of the image.
    const GelImageInfo& info = holder.SetDataAccess(nullptr);
    EXPECT_EQ(holder.GetDataAccess(), nullptr);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.maximum, 117);
}

TEST(GelMS, TakesItsRegistryEntryAsAnMSRun)
{
    GlobalID identifier;
    identifier.Generate();
    // Bound with -1, where IdOf passes 1, so the kind of 1 found below has to come from
    // constructing the TestGel.
    const GelID id = BoundGelID("/nowhere/kind.ims", identifier, -1);
    const TestGel gel(id);
    EXPECT_EQ(GetFileIDManager().GetElem(id.GetEntry()).kind, 1);
}

TEST(GelMS, MissingOrDamagedDataFile)
{
    ScratchFolder folder;
    TestGel missing(IdOf(folder.File("gone.ims")));
    EXPECT_FALSE(missing.EnsureImage());
    EXPECT_EQ(missing.GetImageSize(), nullptr);

    const std::string path = folder.File("run.ims");
    WriteImage(path);
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    bytes.resize(bytes.size() - 20); // the row table runs past the end
    WriteBytes(path, bytes);
    TestGel damaged(IdOf(path));
    // Unlike the absent file above, for which EnsureImage answers false, a file that is there but
    // contradicts itself raises an exception.
    EXPECT_THROW((void)damaged.EnsureImage(), NException);
}

TEST(GelMS, IntensityScaleTextSurvivesASave)
{
    struct Case
    {
        float factor;
        float offset;
    };
    // With six fixed decimals, as in the older text further down, 1.25e-7 would be written as
    // 0.000000. It survives only if the text keeps significant digits.
    for (const Case& c : {Case{2.0f, -5.0f}, Case{1.25e-7f, -3.5f}, Case{1.0f, 0.0f}})
    {
        // The braces matter: with GelID() this line would declare a function instead of an object.
        TestGel source(GelID{});
        source.SetIntensityScale(c.factor, c.offset);
        EXPECT_TRUE(source.IsIntensityScaleModified());
        TagParts parts;
        parts.Set(GelMS::kIntensityScaleSlot, source.GetIntensityScaleText().release());
        TestGel read(GelID{});
        // Starting from 9 and 9 shows that both numbers are really read. Without it the third case
        // would prove little, as 1 and 0 are also what an empty slot gives. It also sets the
        // modified flag, which reading has to clear.
        read.SetIntensityScale(9.0f, 9.0f);
        ASSERT_TRUE(read.ReadIntensityScaleText(parts)) << parts.Get(GelMS::kIntensityScaleSlot);
        EXPECT_FLOAT_EQ(read.GetIntensityFactor(), c.factor);
        EXPECT_FLOAT_EQ(read.GetIntensityOffset(), c.offset);
        EXPECT_FALSE(read.IsIntensityScaleModified());
    }

    TestGel gel(GelID{});
    TagParts parts;
    parts.Set(GelMS::kIntensityScaleSlot, Copy("2.000000\t-5.000000")); // an older file
    ASSERT_TRUE(gel.ReadIntensityScaleText(parts));
    // The intensity is stored * factor + offset: 10 * 2 - 5 = 15. The way back is (15 + 5) / 2 =
    // 10.
    EXPECT_EQ(gel.GetIntensity(10), 15.0f);
    EXPECT_EQ(gel.GetStoredValue(15.0f), 10.0f);

    parts.Set(GelMS::kIntensityScaleSlot, Copy("none"));
    EXPECT_FALSE(gel.ReadIntensityScaleText(parts));
    EXPECT_EQ(gel.GetIntensityFactor(), 2.0f); // unchanged

    TagParts empty;
    // An empty slot is not an error, unlike the unreadable text above: it is accepted and resets
    // the scale to 1 and 0 instead of keeping the 2 and -5 read before.
    EXPECT_TRUE(gel.ReadIntensityScaleText(empty));
    EXPECT_EQ(gel.GetIntensityFactor(), 1.0f);
    EXPECT_EQ(gel.GetIntensityOffset(), 0.0f);

    gel.SetIntensityScale(0.0f, 3.0f);
    // A factor of 0 has no inverse, as (15 - 3) / 0 would be infinite. The stored value is defined
    // as 0 instead.
    EXPECT_EQ(gel.GetStoredValue(15.0f), 0.0f);
}

TEST(GelMS, GrayLevelsAndParameterSets)
{
    TestGel gel(GelID{});
    for (int level : {50, 10, 100})
        gel.AddGrayLevel(level, level * 2.0);
    std::vector<int> levels;
    for (const GrayLevel& g : gel.GetGrayLevels().GetLevels())
        levels.push_back(g.level);
    EXPECT_EQ(levels, (std::vector<int>{10, 50, 100}));

    // A stored set is read with who made it, and saved again from what was read; an absent one
    // is not made up.
    TagParts parts;
    const std::string set = "<Deisotope_Parameters User=\"alice\" Version=\"1\">"
                            "<MaxCharge>7</MaxCharge></Deisotope_Parameters>";
    parts.Set(GelMS::kDeisotopeSlot, Copy(set));
    gel.ReadParameterSets(parts);
    ASSERT_NE(gel.GetDeisotopeParameters(), nullptr);
    EXPECT_EQ(gel.GetParameterSetText(GelMS::kDetectionSlot), nullptr);
    TagParts none;
    // Reading from parts without any set does not remove the one read before, so the text checked
    // below still stems from the first read.
    gel.ReadParameterSets(none);
    ASSERT_NE(gel.GetParameterSetText(GelMS::kDeisotopeSlot), nullptr);
    const std::string saved = *gel.GetParameterSetText(GelMS::kDeisotopeSlot);
    // Only MaxCharge was in the stored text. MinCharge and NbIsotopeMin are filled in on reading
    // and then written out, so the saved text is longer than the one read. Searching for each
    // piece leaves the order of the elements open.
    for (const char* part : {"User=\"alice\"", "Version=\"1\"", "<MinCharge>1</MinCharge>",
                             "<MaxCharge>7</MaxCharge>", "<NbIsotopeMin>3</NbIsotopeMin>"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << " in " << saved;
    EXPECT_STREQ(gel.GetDeisotopeParametersText().get(), saved.c_str());

    // A new MS-Run has no deisotoping set; a text that is no such set is not kept, and the saved
    // text reads back as the same.
    TestGel fresh(GelID{});
    EXPECT_EQ(fresh.GetDeisotopeParametersText(), nullptr);
    EXPECT_FALSE(fresh.ReadDeisotopeParameters("<Other/>"));
    EXPECT_FALSE(fresh.ReadDeisotopeParameters("not XML"));
    EXPECT_EQ(fresh.GetDeisotopeParametersText(), nullptr);
    EXPECT_TRUE(fresh.ReadDeisotopeParameters(saved.c_str()));
    EXPECT_STREQ(fresh.GetDeisotopeParametersText().get(), saved.c_str());

    // The detection set takes the class of the current detector (the second at start); its
    // values become the "Detection" property.
    fresh.SetParameterSetText(GelMS::kDetectionSlot,
                              "<Detection_Parameters><X_Max_Dist>9</X_Max_Dist>"
                              "</Detection_Parameters>");
    ASSERT_NE(fresh.GetParameterSetText(GelMS::kDetectionSlot), nullptr);
    const std::string detection = *fresh.GetParameterSetText(GelMS::kDetectionSlot);
    for (const char* part : {"<X_Max_Dist>9</X_Max_Dist>", "<Dilate_Value>1</Dilate_Value>"})
        EXPECT_NE(detection.find(part), std::string::npos) << part << " in " << detection;
    // Looks the property up anew on each call, because the sets given below change it. The
    // lower-case name also shows that case does not matter when a property is looked up.
    const auto description = [&fresh]() -> std::string
    {
        const NString* text = fresh.GetProperties().FindValue(NStr("detection"));
        return text != nullptr ? text->GetText() : "(none)";
    };
    // Only X_Max_Dist=9 was in the text; the other five values are filled in by the set. The
    // separator stands between values, with none after the last.
    EXPECT_EQ(description(), "Dilate_Value=1 ;Erode_Value=1 ;Intensity_Threshold_Percent=0.001 "
                             ";X_Max_Dist=9 ;Y_Max_Dist=2 ;Y_Min_Size=1");
    // Read again, the same description changes nothing.
    fresh.GetProperties().ClearModified();
    fresh.SetParameterSetText(GelMS::kDetectionSlot, detection.c_str());
    EXPECT_FALSE(fresh.GetProperties().IsModified());
    // A text that is no set leaves the description.
    fresh.SetParameterSetText(GelMS::kDetectionSlot, "<Other/>");
    EXPECT_FALSE(fresh.GetProperties().IsModified());
    SetCurrentDetector(0);
    fresh.SetParameterSetText(GelMS::kDetectionSlot,
                              "<Detection_Parameters><MassInDa>0.125</MassInDa>"
                              "</Detection_Parameters>");
    // The detector matters only while the set is being read, so it can go back to its starting
    // value before the result is checked. The description keeps the values of the detector that
    // was current then.
    SetCurrentDetector(1);
    EXPECT_EQ(description(), "MassInDa=0.125 ;TimeMin=1 ;Contrast=50");
}

TEST(GelMS, GrayLevelsTextKeepsTheLevelsInOrder)
{
    TestGel gel(GelID{});
    gel.AddGrayLevel(50, 1200.0);
    gel.AddGrayLevel(10, 3.0);
    gel.AddGrayLevel(100, 65535.0);
    const std::unique_ptr<char[]> text = gel.GetGrayLevelsText();
    const std::string xml = text.get();
    // The closing tag belongs to the pattern, since "<Percent>10" alone would also match the start
    // of the level 100.
    const std::size_t at10 = xml.find("<Percent>10</Percent>");
    const std::size_t at50 = xml.find("<Percent>50</Percent>");
    const std::size_t at100 = xml.find("<Percent>100</Percent>");
    ASSERT_NE(at10, std::string::npos) << xml;
    EXPECT_LT(at10, at50) << xml;
    EXPECT_LT(at50, at100) << xml;
    EXPECT_NE(xml.find("<GrayLevels>"), std::string::npos) << xml;

    TagParts parts;
    parts.Set(GelMS::kGrayLevelsSlot, Copy(xml));
    TestGel read(GelID{});
    EXPECT_TRUE(read.ReadGrayLevelsText(parts));
    std::vector<std::pair<int, double>> levels;
    for (const GrayLevel& g : read.GetGrayLevels().GetLevels())
        levels.emplace_back(g.level, g.intensity);
    EXPECT_EQ(levels,
              (std::vector<std::pair<int, double>>{{10, 3.0}, {50, 1200.0}, {100, 65535.0}}));

    // The same levels in a text only the XML library reads (a comment before the end, blanks
    // between the elements) read alike, each once.
    const std::size_t end = xml.rfind("</GrayLevels>");
    ASSERT_NE(end, std::string::npos) << xml;
    std::string spaced = xml;
    // The inserted text no longer contains "><", so searching again from the same position finds
    // the next pair and the loop ends.
    for (std::size_t at = spaced.find("><"); at != std::string::npos; at = spaced.find("><", at))
        spaced.replace(at, 2, ">\n\t <");
    for (const std::string& variant : {xml.substr(0, end) + "<!-- c -->" + xml.substr(end), spaced})
    {
        SCOPED_TRACE(variant);
        TagParts stored;
        stored.Set(GelMS::kGrayLevelsSlot, Copy(variant));
        TestGel again(GelID{});
        EXPECT_TRUE(again.ReadGrayLevelsText(stored));
        std::vector<std::pair<int, double>> read;
        for (const GrayLevel& g : again.GetGrayLevels().GetLevels())
            read.emplace_back(g.level, g.intensity);
        EXPECT_EQ(read, levels);
    }

    TagParts other;
    other.Set(GelMS::kGrayLevelsSlot, Copy("<Other/>"));
    TestGel refused(GelID{});
    EXPECT_FALSE(refused.ReadGrayLevelsText(other));
    EXPECT_TRUE(refused.GetGrayLevels().GetLevels().empty());
}

TEST(GelMS, SharingABaseUsesItsAxesAndLevels)
{
    TestGel base(GelID{});
    base.AddGrayLevel(5, 1.0);
    auto axes = std::make_unique<MSImageAxes>();
    // A single label tells these axes from those in kAxesText, which have three rows. The count of
    // 1 checked at the end therefore shows that reading the text did not reach the base.
    axes->GetRowLabels().Add(NStr("7"));
    base.SetAxes(std::move(axes));
    {
        // The inner block destroys the sharing run before the base is looked at again, so a run
        // that deleted what it had only borrowed would be noticed.
        TestGel shared(GelID{});
        shared.ShareBase(&base);
        EXPECT_EQ(shared.GetAxes(), base.GetAxes());
        EXPECT_EQ(&shared.GetGrayLevels(), &base.GetGrayLevels());
        // The property goes to the base and not to the sharing run, as the check of the base's
        // properties below shows.
        EXPECT_TRUE(shared.SetProperty(NStr("Comment"), NStr("shared")));
        TagParts parts;
        parts.Set(GelMS::kAxesSlot, Copy(kAxesText));
        EXPECT_TRUE(shared.ReadAxesText(parts));
        EXPECT_EQ(shared.GetAxes(), base.GetAxes());
    }
    // The base's axes and levels outlive the MS-Run that shared them.
    EXPECT_EQ(base.GetAxes()->GetRowLabels().GetCount(), 1);
    EXPECT_EQ(base.GetGrayLevels().GetLevels().size(), 1u);
    ASSERT_EQ(base.GetProperties().GetValues().GetCount(), 1);
    EXPECT_STREQ(base.GetProperties().GetValues()[0].GetValue().GetText(), "shared");
    // Names are matched without regard to case: "comment" removes the property set as "Comment".
    // The second call finds nothing left and answers false.
    EXPECT_TRUE(base.RemoveProperty(NStr("comment")));
    EXPECT_FALSE(base.RemoveProperty(NStr("comment")));
}

TEST(GelMS, MassStepDisplayImageTakesTheLargestValuePerStep)
{
    MSImageAxes axes;
    auto x = std::make_unique<MSAxis>();
    for (double mz : {100.1, 100.3, 100.6, 100.9, 101.2})
        x->GetValues().Add(mz);
    x->SetUnit(kAxisMz);
    axes.SetXAxis(std::move(x));
    NImage<int> frame;
    ASSERT_TRUE(frame.Allocate(QPoint(5, 2), 0, false));
    // Both ends of the clamping are met: 70000 exceeds the 16-bit maximum of 65535, and the first
    // step of the second row holds only -5 and -1, whose largest value becomes 0.
    const int values[2][5] = {{3, 9, 4, 2, 70000}, {-5, -1, 6, 8, 1}};
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 5; ++i)
            frame.At(i, y) = values[y][i];

    struct Case
    {
        const char* name;
        bool perFramePixel;
        bool transposed;
        std::vector<std::vector<int>> rows; // of the untransposed output
    };
    // At a step of 0.5 the five masses fall into the steps 0, 0, 1, 1 and 2. The first row 3, 9 |
    // 4, 2 | 70000 thus gives 9, 4 and 65535. Per frame pixel, each pixel gets the largest value
    // of its step, so the width stays 5; otherwise there is one column per step and the width is
    // 3.
    const Case cases[] = {
        {"per frame pixel", true, false, {{9, 9, 4, 4, 65535}, {0, 0, 8, 8, 1}}},
        {"per frame pixel transposed", true, true, {{9, 9, 4, 4, 65535}, {0, 0, 8, 8, 1}}},
        {"one column per step", false, false, {{9, 4, 65535}, {0, 8, 1}}},
    };
    for (const Case& c : cases)
    {
        NImage<std::uint16_t> out;
        // The corners of a QRect are inclusive: (0, 0, 4, 1) covers five columns and two rows,
        // exactly the frame.
        ASSERT_TRUE(GelMS::BuildMassStepImage(axes, 0.5, QRect(0, 0, 4, 1), frame, c.perFramePixel,
                                              c.transposed, out))
            << c.name;
        const int width = int(c.rows[0].size());
        ASSERT_EQ(out.GetWidth(), c.transposed ? 2 : width) << c.name;
        ASSERT_EQ(out.GetHeight(), c.transposed ? width : 2) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < width; ++i)
                EXPECT_EQ(c.transposed ? out.At(y, i) : out.At(i, y), c.rows[y][i])
                    << c.name << " column " << i << " row " << y;
    }

    // A step so small that the columns would not fit an int: the plain copy instead.
    NImage<std::uint16_t> out;
    EXPECT_FALSE(GelMS::BuildMassStepImage(axes, 1e-9, QRect(0, 0, 4, 1), frame, true, false, out));
    // A frame narrower than the steps covered, for plots: the plain copy.
    NImage<int> narrow;
    // The masses cover three steps, but this frame is only two pixels wide.
    ASSERT_TRUE(narrow.Allocate(QPoint(2, 1), 0, false));
    EXPECT_FALSE(
        GelMS::BuildMassStepImage(axes, 0.5, QRect(0, 0, 4, 0), narrow, false, false, out));

    // Without a spectra file the display image is the frame, clamped.
    TestGel gel(GelID{});
    const FixedMassStep step(0.5);
    // The local step object is installed for this one call only and taken out before it goes out
    // of scope.
    GelMS::SetDisplayMassStep(&step);
    gel.BuildDisplayImage(QRect(0, 0, 4, 1), frame, true, false, out);
    GelMS::SetDisplayMassStep(nullptr);
    EXPECT_EQ(out.At(1, 0), 9);
    // Grouped by step this pixel would be 4, the larger of 4 and 2. The frame's own 2 shows that
    // the installed step was not applied.
    EXPECT_EQ(out.At(3, 0), 2);
    EXPECT_EQ(out.At(4, 0), 65535);
    EXPECT_EQ(out.At(0, 1), 0);
}

TEST(GelMS, MassStepColumnsAndTheirImageColumns)
{
    TestGel gel(GelID{});
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (double mz : {100.1, 100.3, 100.6, 100.9, 101.2})
        x->GetValues().Add(mz);
    axes->SetXAxis(std::move(x));
    gel.SetAxes(std::move(axes));
    std::vector<int> columns;
    for (int c = 0; c < 5; ++c)
        columns.push_back(gel.GetMassStepColumn(c, 0.5));
    EXPECT_EQ(columns, (std::vector<int>{0, 0, 1, 1, 2}));
    // Both the column just past the last mass and a negative one are answered with kNoPixel, so
    // callers must check for it before using the result as an index.
    EXPECT_EQ(gel.GetMassStepColumn(5, 0.5), kNoPixel);
    EXPECT_EQ(gel.GetMassStepColumn(-1, 0.5), kNoPixel);
    struct Case
    {
        int d;
        int first;
        int last;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 2, 3}, Case{2, 4, 4}})
    {
        int first = 0;
        int middle = 0;
        int last = 0;
        gel.GetMassStepColumnRange(c.d, 0.5, first, middle, last);
        EXPECT_EQ(first, c.first) << c.d;
        EXPECT_EQ(last, c.last) << c.d;
        // Integer division puts the middle of an even group on its lower column: 0 and 1 give 0, 2
        // and 3 give 2.
        EXPECT_EQ(middle, (c.first + c.last) / 2) << c.d;
    }
}

TEST(PeakDistance, WeighsEachDifferenceAndSkipsZeroWeights)
{
    struct Case
    {
        const char* name;
        PeakDistanceRecord a, b;
        long double wv, wx, wy;
        long double expected;
    };
    // Each absolute difference is divided by its weight, and the sum by 9. For AllTerms that is
    // |10 - 4| / 2 = 3, |1 - 4| / 3 = 1 and |2 - 0| / 4 = 0.5. A weight of zero drops its term
    // instead of dividing by zero, while the final divisor stays 9.
    const Case cases[] = {
        {"AllTerms", {10.0f, 1.0, 2.0}, {4.0f, 4.0, 0.0}, 2.0L, 3.0L, 4.0L, (3.0L + 1.0L + 0.5L) / 9},
        {"ZeroWeightsCountNothing", {10.0f, 1.0, 2.0}, {4.0f, 4.0, 0.0}, 0.0L, 3.0L, 0.0L, 1.0L / 9},
        {"Symmetric", {4.0f, 4.0, 0.0}, {10.0f, 1.0, 2.0}, 2.0L, 3.0L, 4.0L, (3.0L + 1.0L + 0.5L) / 9},
        // 16777215.5 is not a float: the value difference rounds in single precision.
        {"SinglePrecisionValues", {16777216.0f, 0.0, 0.0}, {0.5f, 0.0, 0.0}, 1.0L, 1.0L, 1.0L,
         16777216.0L / 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For the single-precision case the result is about 1.9 million, where neighbouring
        // doubles lie further apart than 1e-12, so that case has to match exactly.
        EXPECT_NEAR(double(PeakDistance(c.a, c.b, c.wv, c.wx, c.wy)), double(c.expected), 1e-12);
    }
}
