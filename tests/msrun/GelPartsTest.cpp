/*
 * Checks that the parts of an MS-Run survive the way from memory to disk and back. Small runs are
 * built on image or spectra files in a temporary folder, then saved, copied or cropped, and read
 * again from the file. Image parts go to a tag store behind the image, while peaks, pairs, sets
 * and normalisation go to a data file that names its base image. A run that is still held is
 * shared by OpenGel rather than read, so tests let go of it before they reopen it. Damaged parts,
 * short disk space and swapped files test that stored bytes stay as they were.
 */
#include "FileSizeLimit.h"
#include "GelWorld.h"
#include "MSImageReference.h"
#include "MSRunDump.h"
#include "NoticeRecorder.h"
#include "ProgramRun.h"
#include "RunXmllint.h"
#include "SavedFileCompare.h"
#include "ShellRun.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "msrun/Charge.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelImage.h"
#include "msrun/GelInfo.h"
#include "msrun/GelNewMSRunFactory.h"
#include "msrun/Isotope.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/ScansFile.h"
#include "msrun/SpotsSet.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "numeric/MappingImageToPixmap.h"
#include "prefs/MSMatchingParameters.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace msimage_test;

namespace
{
/// A saved MS-Run on a real MS image file of 60 x 40 pixels.
Ptr<Gel> MakeSavedRun(const std::string& path)
{
    // The same four arguments give the same pixels again, so the crop tests rebuild the source
    // image for comparison instead of keeping a copy. The size also fixes the whole-image box as
    // 0, 0, 59, 39, because the right and bottom edges of a box are inclusive.
    EXPECT_TRUE(WriteImage(path, RandomImage(60, 40, 11, false)));
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    // Save is left to the caller, so that a test can change parts first or choose what reaches the
    // store. The image has to be there before that, since the selection box is bounded by its
    // size.
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

// TagParts::Set takes a plain pointer that it keeps, so callers pass on the result of release(). A
// literal or the buffer of a temporary string would not do: it needs a heap array of its own.
std::unique_ptr<char[]> Copy(const char* text)
{
    // One more than strlen counts, for the terminating zero that strcpy also writes: the text "x"
    // needs 2 bytes.
    auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
    std::strcpy(copy.get(), text);
    return copy;
}

/// Three isotopes of a charge, a lone isotope, their values.
void AddPeaks(Gel& gel)
{
    // In a run without peaks the order of this array decides the ids: 1 to 3 for the isotopes at x
    // 10, 15 and 20, 4 for the charge and 5 for the lone isotope. Tests look peaks up by these
    // numbers, so a peak put in front would shift them all.
    NDynamicArray<BaseSpot*> spots;
    for (int k = 0; k < 3; ++k)
        spots.Add(MakeIsotope(10 + 5 * k, 20, 1, 100.0f + k));
    auto* charge = new Charge();
    charge->SetCharge(2);
    // The members are linked to the charge first and travel with it in one AddSpots call, so the
    // run receives four isotopes and one charge, five peaks together.
    for (int k = 0; k < 3; ++k)
        charge->AddChild(spots[k]);
    spots.Add(charge);
    spots.Add(MakeIsotope(40, 30, 2, 55.0f));
    gel.AddSpots(nullptr, spots, true, true);
}

/// The tag store of path as slot texts.
std::vector<std::string> Store(const std::string& path)
{
    TagParts parts;
    EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
    std::vector<std::string> out;
    // A slot without a text becomes "(none)", which keeps it apart from a slot that holds an empty
    // text when two stores are compared.
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        out.push_back(parts.Get(slot) != nullptr ? parts.Get(slot) : "(none)");
    return out;
}

/// A saved MS-Run on a real MS image file at path (see MakeSavedRun); its identity.
GelID SaveRun(const std::string& path)
{
    // The run goes out of scope on return, so a later OpenGel with the identity returned has to
    // read the file.
    Ptr<Gel> gel = MakeSavedRun(path);
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return gel->GetId();
}

/// Replaces the text of slot in the store of the MS-Run file at path.
void SetStoredPart(const std::string& path, int slot, const char* text)
{
    // The whole store is read and written back, so that one slot changes and the others keep their
    // texts. A failed ASSERT leaves this helper but not the calling test. Call it while no run on
    // the file is open, or the test would go on with the texts already in memory.
    TagParts parts;
    ASSERT_TRUE(ReadTagParts(parts, PathOf(path)));
    parts.Set(slot, Copy(text).release());
    ASSERT_TRUE(WriteTagParts(parts, PathOf(path)));
}

/// A match set's data file for the MS-Run of the image at imagePath, named like the image: the
/// parts of gel with the data file's own identifiers.
GelID WriteDataFile(Gel& gel, const std::string& dataPath, TagParts& data)
{
    // The data file gets an identity apart from that of its image. The registry entry ties it to
    // dataPath and yields the id by which OpenGel finds the file later.
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, PathOf(dataPath), 1, id);
    // Fills data from gel. The identifiers slot is set after this call, so that the data file's
    // own identifiers are what ends up in it.
    EXPECT_TRUE(gel.WriteMSRunDataParts(data, false, false));
    // Works on a copy: setting the version here must not alter the info of gel itself.
    GelInfo info(gel.GetInfo());
    info.dataVersion = Gel::kDataVersion;
    data.Set(kIdentifiersSlot,
             Copy(IdentifiersText(id, info, gel.GetHistory()).GetText()).release());
    // The path and identifier of gel go in as the base image, which opening follows to reach the
    // pixels. Afterwards data still holds the texts that were written, and callers compare against
    // them or change one slot and write again.
    EXPECT_TRUE(WriteMSRunDataFile(PathOf(dataPath), gel.GetId().GetPath(),
                                   gel.GetId().GetIdentifier(), 1, data));
    return id;
}
} // namespace

TEST(GelParts, SavedImagePartsOpenAgainUnchanged)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    GelID id;
    std::vector<std::string> first;
    {
        // The block ends the life of this run before the file is opened again. With the run still
        // held, OpenGel would return the same object and no stored part would be read.
        Ptr<Gel> gel = MakeSavedRun(path);
        MappingImageToPixmap mapping;
        mapping.SetMapping(ColorMapping(100, 2000, 0.5f, 3, true));
        ASSERT_TRUE(gel->SetContrastMapping(mapping, false));
        gel->SetSelectionBox(QRect(2, 3, 10, 12));
        ASSERT_TRUE(gel->SetProperty(NStr("Sample"), NStr("liver")));
        gel->SetIntensityScale(2.5f, 1.0f);
        gel->SetKeptPart(Gel::kAnnotationsSlot, "<Annotations/>");
        // This text belongs to no part that the test sets elsewhere. It stands for content the
        // program does not interpret, which a save has to carry along unchanged.
        gel->SetKeptPart(3, "foreign");
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        EXPECT_FALSE(gel->IsModified());
        id = gel->GetId();
        first = Store(path);
    }
    // The store puts the upper bound first although ColorMapping takes the lower one first: 100
    // and 2000 become 2000, then 100. The exponent is written with six decimals and the inversion
    // as 1.
    EXPECT_EQ(first[Gel::kContrastSlot], "2000\t100\t0.500000\t3\t1");
    EXPECT_EQ(first[3], "foreign");

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    const MappingImageToPixmap& contrast = *gel->GetContrastMapping();
    EXPECT_EQ(contrast.maxGray, 2000);
    EXPECT_EQ(contrast.minGray, 100);
    EXPECT_EQ(contrast.colorTable, 3);
    EXPECT_TRUE(contrast.invert);
    EXPECT_EQ(gel->GetSelectionBox(), QRect(2, 3, 10, 12));
    EXPECT_EQ(gel->GetIntensityFactor(), 2.5f);
    ASSERT_EQ(gel->GetProperties().GetValues().GetCount(), 1);
    EXPECT_STREQ(gel->GetProperties().GetValues()[0].GetValue().GetText(), "liver");
    EXPECT_EQ(gel->GetDataVersion(), Gel::kDataVersion);
    EXPECT_FALSE(gel->IsModified());

    // Opening again shares the open MS-Run.
    Ptr<Gel> again;
    ASSERT_TRUE(OpenGel(id, again));
    EXPECT_EQ(again.Get(), gel.Get());

    // Saved again: the same store but for the stamp of the identifiers.
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    std::vector<std::string> second = Store(path);
    first[kIdentifiersSlot] = second[kIdentifiersSlot] = "";
    EXPECT_EQ(second, first);
}

// The peaks, pairs, sets and normalisation exist only in the data file here. Opening it has to
// bring up the base image as well and lay these parts over it, without marking the run as changed.
TEST(GelParts, MatchSetPartsOpenOverTheirBaseImage)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string imagePath = folder / "run.ims";
    const std::string dataPath = folder / "run.gda";
    GelID dataId;
    TagParts written;
    {
        Ptr<Gel> gel = MakeSavedRun(imagePath);
        // Saved before the peaks are added, so the image's own store is settled and what follows
        // reaches the disk through the data file alone.
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        AddPeaks(*gel);
        SpotsManager& manager = *gel->GetSpotsManager();
        // Three isotopes, their charge and the lone isotope, in the id order that AddPeaks gives.
        // Index 0 is id 1 and index 4 is id 5, so the pair and the set "up" join ids 1 and 5, and
        // "down" holds id 3.
        BaseSpot* spots[] = {manager.FindSpot(1), manager.FindSpot(2), manager.FindSpot(3),
                             manager.FindSpot(4), manager.FindSpot(5)};
        manager.AddPair(spots[0], spots[4]);
        gel->SetNormalization(1.5f, -2.0f, std::make_unique<NormalizationParameter>(1));
        NDynamicArray<BaseSpot*> up;
        up.Add(spots[0]);
        up.Add(spots[4]);
        gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("up"), up);
        NDynamicArray<BaseSpot*> down;
        down.Add(spots[2]);
        gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("down"), down);
        gel->SetKeptPart(Gel::kAnnotationsSlot, "<Annotations/>");
        dataId = WriteDataFile(*gel, dataPath, written);
    }
    // Without peaks in the first writing, the comparison at the end would have nothing to show.
    ASSERT_NE(written.Get(Gel::kPeaksSlot), nullptr);

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(dataId, gel)) << notices.Describe();
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    ASSERT_NE(gel->GetBase(), nullptr);
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 5);
    EXPECT_FALSE(gel->IsModified());
    float slope = 0.0f;
    float offset = 0.0f;
    gel->GetSpotsManager()->GetNormalization(slope, offset);
    EXPECT_EQ(slope, 1.5f);
    EXPECT_EQ(offset, -2.0f);
    EXPECT_EQ(gel->GetSpotsSetManager().GetCount(), 2);

    // Writing the reopened run once more tests reader and writer together: a value lost in reading
    // would be missing from the second text. The identifiers are not in the list, because
    // WriteDataFile replaced them with those of the data file.
    TagParts again;
    ASSERT_TRUE(gel->WriteMSRunDataParts(again, false, false));
    for (int slot : {Gel::kPeaksSlot, Gel::kPeakValuesSlot, Gel::kPairsSlot,
                     Gel::kNormalizationSlot, Gel::kSpotsSetsSlot, Gel::kContrastSlot,
                     Gel::kAnnotationsSlot})
    {
        SCOPED_TRACE(slot);
        ASSERT_NE(again.Get(slot), nullptr);
        EXPECT_STREQ(again.Get(slot), written.Get(slot));
    }
}

// A part that does not read must not stop the run from opening and must not be lost on the next
// save. Depending on the part, the user gets a summary line, a notice from the parameter reader or
// no notice, but in each case the stored text comes out again as it was.
TEST(GelParts, ADamagedPartIsToldAndWrittenBackAsStored)
{
    struct Case
    {
        const char* name;
        int slot;
        const char* text;
        // The line for this part in the summary notice, or null when the summary does not mention
        // it.
        const char* line;
        const char* parseError = nullptr; // the parameter reader's own notice
    };
    const Case cases[] = {
        {"PeakKind5", Gel::kPeaksSlot, "5 1 10 20 0 \n", "  - peaks\n"},
        {"ContrastOf4Fields", Gel::kContrastSlot, "2000\t100\t0.5\t3", "  - contrast mapping\n"},
        // A parameter set has no line of its own: kept untold.
        {"DetectionOfOtherRoot", Gel::kDetectionSlot, "<Other/>", nullptr},
        {"DeisotopeNotXML", Gel::kDeisotopeSlot, "not XML", nullptr},
        {"MatchingNotXML", Gel::kMatchingSlot, "not XML", nullptr},
        {"MatchingWithoutTolerances", Gel::kMatchingSlot,
         "<Matching_Parameters User=\"bob\"><Tolerance>0.5</Tolerance></Matching_Parameters>",
         nullptr, "The node 'Matching_Parameters->Box_X' was not found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCommandHost commands;
        NoticeRecorder notices;
        TempFolder folder;
        const std::string imagePath = folder / "run.ims";
        const std::string dataPath = folder / "run.gda";
        GelID dataId;
        {
            Ptr<Gel> gel = MakeSavedRun(imagePath);
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            AddPeaks(*gel);
            TagParts data;
            data.Set(c.slot, Copy(c.text).release());
            dataId = WriteDataFile(*gel, dataPath, data);
            // The damaged text replaces what the writer made.
            data.Set(c.slot, Copy(c.text).release());
            // The identifiers that WriteDataFile put into data are still there, so this second
            // write to the same path keeps dataId valid. Only the slot under test differs from the
            // first writing.
            ASSERT_TRUE(WriteMSRunDataFile(PathOf(dataPath), gel->GetId().GetPath(),
                                           gel->GetId().GetIdentifier(), 1, data));
        }
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(dataId, gel));
        // Three outcomes, with the reader's own notice tested first: such a case has a null line
        // too and would otherwise be taken for one without a notice.
        if (c.parseError != nullptr)
        {
            ASSERT_EQ(notices.notices.size(), 1u) << notices.Describe();
            EXPECT_EQ(notices.notices[0].detail, c.parseError);
        }
        else if (c.line == nullptr)
        {
            EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
        }
        else
        {
            ASSERT_EQ(notices.notices.size(), 1u);
            EXPECT_EQ(notices.notices[0].title, "Open MS-Run");
            EXPECT_EQ(notices.notices[0].text, "Problem while opening file 'run'");
            EXPECT_EQ(notices.notices[0].detail,
                      std::string("The following data could not be read:\n") + c.line);
        }
        TagParts again;
        ASSERT_TRUE(gel->WriteMSRunDataParts(again, false, false));
        // The text itself is compared, not its meaning. Writing the values that the run fell back
        // to would replace what was stored with something the user never chose.
        EXPECT_STREQ(again.Get(c.slot), c.text);
    }
}

// The unread text stays with the run until a new scale is set. A save before that writes the text
// back, and a save after SetIntensityScale writes the new value in its place.
TEST(GelParts, AnIntensityScaleThatDoesNotReadIsKeptInTheStore)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    const GelID id = SaveRun(path);
    SetStoredPart(path, GelMS::kIntensityScaleSlot, "x");

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].detail,
              "The following data could not be read:\n  - gray normalization\n");
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    EXPECT_EQ(Store(path)[GelMS::kIntensityScaleSlot], "x");
    // Replaced by the user, the scale is written.
    gel->SetIntensityScale(2.0f, 0.0f);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    // Only the factor and the tab behind it are compared: the scale 2.0 starts with "2\t", where
    // the damaged store had "x".
    EXPECT_EQ(Store(path)[GelMS::kIntensityScaleSlot].substr(0, 2), "2\t");
}

// An axes text that does not read is not told (the axes stay as they were) but written back.
TEST(GelParts, AnAxesTextThatDoesNotReadIsKeptUntold)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    const GelID id = SaveRun(path);
    SetStoredPart(path, GelMS::kAxesSlot, "not axes");

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    EXPECT_EQ(Store(path)[GelMS::kAxesSlot], "not axes");
}

// Opened through a match set's data file, the run and its base image both read the scale.
TEST(GelParts, AnIntensityScaleThatDoesNotReadIsKeptUnderADataFile)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    GelID dataId;
    {
        Ptr<Gel> gel = MakeSavedRun(path);
        gel->SetIntensityScale(2.0f, 3.0f);
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        AddPeaks(*gel);
        TagParts data;
        dataId = WriteDataFile(*gel, folder / "run.gda", data);
    }
    // The data file was written while the scale was still valid. The text is swapped afterwards in
    // the image's store, so the data file itself is intact and both loads meet the same damage.
    SetStoredPart(path, GelMS::kIntensityScaleSlot, "x");

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(dataId, gel));
    ASSERT_NE(gel->GetBase(), nullptr);
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 5);
    // The base image's own load and the run's each tell it.
    ASSERT_EQ(notices.notices.size(), 2u) << notices.Describe();
    for (const NoticeRecorder::Notice& notice : notices.notices)
        EXPECT_EQ(notice.detail, "The following data could not be read:\n  - gray normalization\n");
    // The run is saved first, then its base. Neither save may put the scale it fell back to over
    // the stored text.
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    ASSERT_TRUE(gel->GetBase()->Save(Gel::kDefaultParts));
    EXPECT_EQ(Store(path)[GelMS::kIntensityScaleSlot], "x");
}

// Each case damages the files after their run is closed, takes a fingerprint of the folder and
// then loads. A load that gives up has to leave names and contents as they were and tell, in a
// single notice, which step it stopped at.
TEST(GelParts, ALoadThatStopsChangesNoFile)
{
    enum class Damage
    {
        OtherIdentifiers,
        StoreCutShort,
        ImageThatDoesNotOpen,
        MissingBaseImage
    };
    struct Case
    {
        const char* name;
        Damage damage;
        const char* line;
    };
    const Case cases[] = {
        {"OtherIdentifiers", Damage::OtherIdentifiers, "  - identifiers\n"},
        {"StoreCutShort", Damage::StoreCutShort, "  - image tag\n"},
        {"ImageThatDoesNotOpen", Damage::ImageThatDoesNotOpen, "  - image\n"},
        {"MissingBaseImage", Damage::MissingBaseImage, "  - image tag\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCommandHost commands;
        NoticeRecorder notices;
        TempFolder folder;
        const std::string path = folder / "run.ims";
        const std::string other = folder / "other.ims";
        GelID id;
        {
            Ptr<Gel> gel = MakeSavedRun(path);
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            id = gel->GetId();
            // Here the run is reached through a data file, because the loss of a base image can
            // only show where something refers to it. The other cases keep the identity of the
            // image file itself.
            if (c.damage == Damage::MissingBaseImage)
            {
                AddPeaks(*gel);
                TagParts data;
                id = WriteDataFile(*gel, folder / "run.gda", data);
            }
        }
        std::string bytes = ReadBytes(path);
        switch (c.damage)
        {
        case Damage::OtherIdentifiers:
        {
            // The identifiers of another MS-Run file, under the same identifier record slot.
            {
                Ptr<Gel> gel = MakeSavedRun(other);
                ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            }
            // Only the identifiers slot is taken over, and the rest of the store stays. The file
            // then names an identity other than the one in id, and the load has to stop rather
            // than take the file for the run asked for.
            TagParts parts;
            ASSERT_TRUE(ReadTagParts(parts, PathOf(other)));
            TagParts own;
            ASSERT_TRUE(ReadTagParts(own, PathOf(path)));
            own.Set(kIdentifiersSlot, Copy(parts.Get(kIdentifiersSlot)).release());
            ASSERT_TRUE(WriteTagParts(own, PathOf(path)));
            break;
        }
        case Damage::StoreCutShort:
            // The store lies behind the image, so losing the last 20 bytes cuts into the store and
            // leaves the pixels whole. That is why the notice names the image tag and not the
            // image.
            bytes.resize(bytes.size() - 20);
            WriteBytes(path, bytes);
            break;
        case Damage::ImageThatDoesNotOpen:
            bytes[2] = bytes[3] = '\xFF'; // a format version no reader knows; the store reads
            WriteBytes(path, bytes);
            break;
        case Damage::MissingBaseImage:
            std::filesystem::remove(path);
            break;
        }
        const std::string before = TreeFingerprint(folder.Path());
        // Proves that the fingerprint lists the file under test, as two empty listings would be
        // equal as well. The pattern stops at the dot to fit both run.ims and run.gda, the latter
        // being what remains once the image is removed.
        EXPECT_NE(before.find("./run."), std::string::npos) << before;
        Gel probe(id); // the load sequence itself, without the registry's own check
        EXPECT_FALSE(probe.Load());
        ASSERT_EQ(notices.notices.size(), 1u) << notices.Describe();
        EXPECT_EQ(notices.notices[0].title, "Open MS-Run");
        EXPECT_EQ(notices.notices[0].detail,
                  std::string("The following data could not be read:\n") + c.line);
        EXPECT_EQ(TreeFingerprint(folder.Path()), before);
    }
}

// Peak values and the normalisation keep every digit of their floats through a save: a volume
// of 1234567 is not written as 1.23457e+06.
TEST(GelParts, StoredValuesAndNormalizationKeepTheirFloats)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string imagePath = folder / "run.ims";
    const std::string dataPath = folder / "run.gda";
    // Six significant digits are not enough for these values. 1234567 is below 2 to the power 24,
    // which is 16777216, so a float holds it exactly and its text has to show all seven digits.
    constexpr float kVolume = 1234567.0f;
    constexpr float kIntensity = 98765.4321f;
    constexpr float kBackground = 0.123456789f;
    constexpr float kSlope = 1234567.0f;
    constexpr float kOffset = -0.000987654321f;
    GelID dataId;
    TagParts written;
    {
        Ptr<Gel> gel = MakeSavedRun(imagePath);
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        Isotope* peak = MakeIsotope(30, 20, 0); // one pixel: the volume is the mean
        peak->SetMeasures(kIntensity, kVolume, kBackground, 0.0f);
        NDynamicArray<BaseSpot*> spots;
        spots.Add(peak);
        gel->AddSpots(nullptr, spots, true, true);
        gel->SetNormalization(kSlope, kOffset, std::make_unique<NormalizationParameter>(1));
        dataId = WriteDataFile(*gel, dataPath, written);
    }
    ASSERT_NE(written.Get(Gel::kPeakValuesSlot), nullptr);
    // The tabs on both sides make the match cover a whole field, so 1234567 inside a longer number
    // would not count.
    EXPECT_NE(std::string(written.Get(Gel::kPeakValuesSlot)).find("\t1234567\t"),
              std::string::npos)
        << written.Get(Gel::kPeakValuesSlot);

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(dataId, gel)) << notices.Describe();
    ASSERT_EQ(gel->GetSpotsManager()->GetCount(), 1);
    const BaseSpot& back = *gel->GetSpotsManager()->GetSpots()[0];
    // Exact equality is meant: both sides are the same float, one of them after a trip through
    // text. A tolerance would hide the very loss of digits that is tested.
    EXPECT_EQ(back.GetValue(SpotValue::kIntensity), kIntensity);
    EXPECT_EQ(back.GetValue(SpotValue::kRawMeanOd), kVolume);
    EXPECT_EQ(back.GetValue(SpotValue::kRawBackgroundOd), kBackground);
    float slope = 0.0f;
    float offset = 0.0f;
    gel->GetSpotsManager()->GetNormalization(slope, offset);
    EXPECT_EQ(slope, kSlope);
    EXPECT_EQ(offset, kOffset);

    // Another process reads the same floats from the file.
    const std::string described = folder / "second.txt";
    // The run is still open here, but the driver is a separate process that shares none of its
    // objects, so its output can only come from the files.
    ProgramRun driver(SPX_MSRUN_DRIVER, folder.Path());
    const pid_t pid = driver.Start({dataPath, described}, 1);
    // Without a positive process id there is no child to wait for, so the test ends here.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(ProgramRun::WaitForExit(pid, std::chrono::seconds(60)), 0)
        << ReadBytes(driver.ErrorPath(1));
    const std::string expected = "normalization " + msrun_dump::Real(kSlope) + " " +
                                 msrun_dump::Real(kOffset) + " record 1\n";
    EXPECT_NE(ReadBytes(described).find(expected), std::string::npos)
        << expected << "in\n" << ReadBytes(described);
    EXPECT_NE(ReadBytes(described).find(" value " + msrun_dump::Real(kIntensity) + " "),
              std::string::npos)
        << ReadBytes(described);
}

// In a charge's row, which starts with 2, the id comes second, the member count fourth and the
// member ids last: "2 9 2 3 1 2 8" is charge 9 with members 1, 2 and 8. As 8 has no row, two
// members remain and the charge stays, giving 3 peaks. With one member left the charge is dropped
// and only the isotope counts.
TEST(GelParts, PeaksReadBackWithTheirLinks)
{
    struct Case
    {
        const char* name;
        const char* rows;
        int count;
    };
    // A charge whose members are all missing goes; one keeping two stays.
    const Case cases[] = {
        {"AllMembersMissing", "2 9 2 2 7 8 \n4 1 10 20 0 \n", 1},
        {"TwoOfThreeMembers", "2 9 2 3 1 2 8 \n3 1 10 20 0 \n3 2 12 20 0 \n", 3},
        {"OneOfTwoMembers", "2 9 2 2 1 8 \n3 1 10 20 0 \n", 1},
        {"NoText", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCommandHost commands;
        Ptr<Gel> gel = MakeGel("peaks");
        // Ids up to this counter are accepted, so 9 passes while 21 is refused further down. A new
        // run starts without peaks, and the counter must be raised before rows are read.
        gel->GetInfo().peakIdCounter = 20;
        NDynamicArray<BaseSpot*> spots;
        ASSERT_TRUE(gel->ReadSpots(c.rows, spots));
        EXPECT_EQ(spots.GetCount(), c.count);
        // The array holds plain pointers to peaks that were not given to the run, so the test has
        // to release them itself.
        for (BaseSpot* spot : spots)
            spot->Release();
    }
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("bad");
    gel->GetInfo().peakIdCounter = 20;
    NDynamicArray<BaseSpot*> spots;
    // The first row is valid and the second has the unknown kind 5. The text is refused as a
    // whole, and the count of 0 below shows that the peak of the first row is not left for the
    // caller to release.
    EXPECT_FALSE(gel->ReadSpots("4 1 10 20 0 \n5 2 10 20 0 \n", spots));
    EXPECT_FALSE(gel->ReadSpots("4 21 10 20 0 \n", spots)); // above the counter
    EXPECT_FALSE(gel->ReadSpots("x\n", spots));
    EXPECT_EQ(spots.GetCount(), 0);
}

TEST(GelParts, ContrastAndSelectionBoxEdges)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    Ptr<Gel> gel = MakeSavedRun(folder / "run.ims");
    // Three or five fields are accepted, four or six are not. A text of three leaves out the
    // colour table and the inversion, which then are 0 and false.
    EXPECT_TRUE(gel->ReadContrast("2000\t100\t0.5"));
    EXPECT_EQ(gel->GetContrastMapping()->colorTable, 0);
    EXPECT_FALSE(gel->GetContrastMapping()->invert);
    EXPECT_FALSE(gel->ReadContrast("2000\t100\t0.5\t2"));
    // A colour table number outside 0 to 26 falls back to the grey table 0.
    for (const auto& [text, table] :
         {std::pair{"2000\t100\t0.5\t26\t0", 26}, std::pair{"2000\t100\t0.5\t27\t0", 0},
          std::pair{"2000\t100\t0.5\t-1\t1", 0}, std::pair{"2000\t100\t0.5\t2147483647\t0", 0}})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(gel->ReadContrast(text));
        EXPECT_EQ(gel->GetContrastMapping()->colorTable, table);
    }
    EXPECT_FALSE(gel->ReadContrast("2000\t100\t0.5\t2\t1\t7"));

    // The part stores a width and a height, whereas QRect holds inclusive corners: left 5 and
    // width 10 give right 5 + 10 - 1 = 14. A width of 0 gives -1. For the largest width, 50 +
    // 2147483647 does not fit an int, and the expected box ends at the image's edge, 59. A single
    // pixel at the origin counts as no box and gives the whole image.
    struct Box
    {
        const char* name;
        int left, top, width, height;
        QRect expected;
    };
    const QRect whole(0, 0, 59, 39);
    const Box boxes[] = {
        {"OnePixelAtOrigin", 0, 0, 1, 1, whole},
        {"Empty", 0, 0, 0, 0, QRect(0, 0, -1, -1)},
        {"Inside", 5, 6, 10, 4, QRect(5, 6, 14, 9)},
        {"BeyondTheImage", 50, 30, 2147483647, 2147483647, QRect(50, 30, 59, 39)},
    };
    // Without a record cache, then twice under one (read, then kept).
    std::optional<MSRunRecordCache> cache;
    // The cache is declared outside this loop so that the one made in round 1 is still in force in
    // round 2. In round 0 the optional is empty.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1)
            cache.emplace();
        for (const Box& b : boxes)
        {
            SCOPED_TRACE(b.name);
            // Starts from a one-pixel box that none of the cases expects, so a read that changed
            // nothing would be noticed.
            gel->SetSelectionBox(QRect(0, 0, 0, 0));
            const std::string text = "<RegionOfInterest><box><left>" + std::to_string(b.left) +
                                     "</left><top>" + std::to_string(b.top) + "</top><width>" +
                                     std::to_string(b.width) + "</width><height>" +
                                     std::to_string(b.height) + "</height></box></RegionOfInterest>";
            gel->ReadSelectionBox(text.c_str());
            EXPECT_EQ(gel->GetSelectionBox(), b.expected);
            // The whole image and an empty box both count as no selection. Of the four boxes, only
            // "Inside" and "BeyondTheImage" give true.
            EXPECT_EQ(gel->HasSelectionBox(), b.expected != whole && b.width > 0);
        }
        // A part that does not read gives the whole image.
        gel->SetSelectionBox(QRect(0, 0, 0, 0));
        // The XML breaks off after the first value, so the 5 that could be read must not end up in
        // the box.
        gel->ReadSelectionBox("<RegionOfInterest><box><left>5</left>");
        EXPECT_EQ(gel->GetSelectionBox(), whole);
    }
}

// A run made in memory, its image opened from its file or handed to it, has no selection box
// before it is ever saved, as a run read from its file.
TEST(GelParts, ANewRunHasNoSelectionBoxInMemory)
{
    TestCommandHost commands;
    TempFolder folder;
    const Ptr<Gel> opened = MakeSavedRun(folder / "opened.ims");
    EXPECT_EQ(opened->GetSelectionBox(), QRect(0, 0, 59, 39));
    EXPECT_FALSE(opened->HasSelectionBox());

    const std::string path = folder / "given.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(30, 20, 5, false)));
    Ptr<Gel> given;
    CreateGelForNewFile(PathOf(path), given);
    auto access = std::make_unique<MSDataAccess>();
    ASSERT_TRUE(access->Open(PathOf(path)));
    // The holder takes over the data access and the run takes over the holder. Both are moved
    // from, so handing the image over a second time needs a new pair.
    auto holder = std::make_unique<GelImage_big>();
    (void)holder->SetDataAccess(std::move(access));
    const MappingImageToPixmap mapping(0, 100);
    given->SetImage(std::move(holder), &mapping);
    EXPECT_EQ(given->GetSelectionBox(), QRect(0, 0, 29, 19));
    EXPECT_FALSE(given->HasSelectionBox());
    // A box drawn stays when the image is handed over again.
    given->SetSelectionBox(QRect(2, 3, 9, 8));
    auto again = std::make_unique<MSDataAccess>();
    ASSERT_TRUE(again->Open(PathOf(path)));
    holder = std::make_unique<GelImage_big>();
    (void)holder->SetDataAccess(std::move(again));
    // This is the same 30 x 20 image again, so the drawn box still fits. Resetting it with each
    // new holder would lose the user's selection.
    given->SetImage(std::move(holder), &mapping);
    EXPECT_EQ(given->GetSelectionBox(), QRect(2, 3, 9, 8));
}

// A run that never had a box (as a new run is made), or whose box covers the image or nothing,
// opens without one.
TEST(GelParts, NoSelectionBoxSurvivesASaveAndARead)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    const QRect whole(0, 0, 59, 39);
    struct Case
    {
        const char* name;
        std::optional<QRect> box; // none: never set
        QRect expected;
    };
    const Case cases[] = {{"NeverSet", std::nullopt, whole},
                          {"WholeImage", whole, whole},
                          {"Empty", QRect(0, 0, -1, -1), QRect(0, 0, -1, -1)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        GelID id;
        {
            Ptr<Gel> gel = MakeSavedRun(folder / "run.ims");
            if (c.box)
                gel->SetSelectionBox(*c.box);
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            id = gel->GetId();
        }
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
        // The empty box keeps its -1 corners through the file, while the other two come back as
        // the whole image. HasSelectionBox is false for all three, so callers should ask it rather
        // than compare rectangles.
        EXPECT_EQ(gel->GetSelectionBox(), c.expected);
        EXPECT_FALSE(gel->HasSelectionBox());
    }
}

// Save takes a mask of the parts to write, here only the peaks. The contrast flag shows whether
// the mask was obeyed: it is cleared when the contrast is written and stays set when it is left
// out.
TEST(GelParts, SaveKeepsTheMaskOnlyForTheCurrentVersion)
{
    TestCommandHost commands;
    TempFolder folder;
    Ptr<Gel> gel = MakeSavedRun(folder / "run.ims");
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(900, 10, 1.0f, 0, false));
    // Has to be set before the first Save, which decides by this version whether to widen the
    // mask. That save also raises the version, so the second call with the same mask behaves
    // differently.
    gel->GetInfo().dataVersion = 72;
    ASSERT_TRUE(gel->SetContrastMapping(mapping, false));
    ASSERT_TRUE(gel->Save(Gel::kPartPeaks)); // becomes the default mask: contrast cleared
    EXPECT_FALSE(gel->IsContrastModified());
    // The upper bound moves from 900 to 800, so there is a change for the second save to leave
    // out.
    mapping.SetMapping(ColorMapping(800, 10, 1.0f, 0, false));
    ASSERT_TRUE(gel->SetContrastMapping(mapping, false));
    ASSERT_TRUE(gel->Save(Gel::kPartPeaks)); // version 73 now: the mask stays
    EXPECT_TRUE(gel->IsContrastModified());
}

TEST(GelParts, NoSaveOfTheMatchSetPartsDuringADetection)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    Ptr<Gel> gel = MakeGel("detect");
    NDynamicArray<BaseSpot*> provisional;
    provisional.Add(MakeIsotope(5, 5));
    // Temporary spots put the run into the state of a running detection. Its peaks are provisional
    // then, and a data file written now would store them as results.
    gel->InstallTemporarySpots(provisional, false);
    TagParts data;
    EXPECT_FALSE(gel->WriteMSRunDataParts(data, false, false));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].title, "Save Peaks");
    // The refusal comes before a slot is filled, so the caller is not left with a half-written set
    // of parts.
    EXPECT_EQ(data.Count(), 0);
}

TEST(GelParts, AWrittenImageBecomesARealMSRun)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    NImage<std::int32_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(30, 20), 0, false));
    // Values run from -500 at the origin to -500 + 2900 + 19 = 2419 at the last pixel.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image[y][x] = -500 + 100 * x + y; // below 0: shifted, with a scale giving it back
    const std::string path = folder / "new.ims";
    GelID id;
    {
        // The factory holds the new run. Ending the block lets go of it, so that OpenGel below
        // reads the file and does not return this object.
        GelNewMSRunFactory factory;
        ASSERT_TRUE(WriteImageAsNewMSRun(image, PathOf(path), factory, nullptr, nullptr,
                                         kIntensityNotGiven, kIntensityNotGiven));
        ASSERT_NE(factory.GetGel().Get(), nullptr);
        EXPECT_FALSE(factory.GetGel()->IsModified());
        id = factory.GetGel()->GetId();
    }
    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    ASSERT_NE(gel->GetImageSize(), nullptr);
    EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 29, 19));
    // The smallest value is shifted to 0 in the file, so the stored 0 has to map back to -500
    // through the scale written with it.
    EXPECT_EQ(gel->GetIntensity(0), -500.0f);
    EXPECT_FALSE(gel->HasSelectionBox());
}

namespace
{
// Inclusive corners: 39 - 10 + 1 = 30 columns and 29 - 5 + 1 = 25 rows. Cropped images are
// therefore expected to have the rectangle 0, 0, 29, 24.
const QRect kRegion(10, 5, 39, 29);

/// The pixels of the MS-Run file at path.
Image PixelsOf(const std::string& path)
{
    // Opens the file with an access of its own, so the result shows what is on disk even while a
    // run holds the same file. HeldPixels gives the view of the run instead.
    MSDataAccess access;
    EXPECT_TRUE(access.Open(PathOf(path)));
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    return ToImage(image);
}

/// A charge of three isotopes and a lone isotope inside kRegion, and a lone isotope whose box
/// touches its left border from outside.
void AddCropPeaks(Gel& gel)
{
    AddPeaks(gel); // charge members at x 10, 15, 20 (boxes from 9): outside
    NDynamicArray<BaseSpot*> spots;
    // These lie at 20, 10 and 25, 10, which become 10, 5 and 15, 5 in the region. With the charge
    // they bring the run to 8 peaks, the count that tests use to show that a source is untouched.
    for (int k = 0; k < 2; ++k)
        spots.Add(MakeIsotope(20 + 5 * k, 10, 1, 10.0f));
    auto* charge = new Charge();
    charge->SetCharge(1);
    for (int k = 0; k < 2; ++k)
        charge->AddChild(spots[k]);
    spots.Add(charge);
    gel.AddSpots(nullptr, spots, true, true);
}

/// Positions of the isotopes, ordered; each charge's box must hold its members'.
std::vector<std::pair<int, int>> Positions(Gel& gel)
{
    std::vector<std::pair<int, int>> out;
    for (BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
    {
        if (spot->GetKind() != BaseSpot::kCharge)
        {
            out.emplace_back(spot->GetX(), spot->GetY());
            continue;
        }
        // Two is the member count of the charge that AddCropPeaks makes, so this helper fits
        // cropped runs. The uncropped run has a charge of three and would fail here.
        EXPECT_EQ(spot->GetChildren().GetCount(), 2);
        // The intersection equals the member's own box exactly when that box lies inside the
        // charge's. It fails if the members were moved by the region's origin but the charge was
        // not.
        for (const BaseSpot* member : spot->GetChildren())
            EXPECT_EQ(QRect::Intersected(spot->GetBounds(), member->GetBounds()),
                      member->GetBounds());
    }
    // Sorted by x, then y, so the comparison does not depend on the order in which the manager
    // keeps its peaks.
    std::sort(out.begin(), out.end());
    return out;
}

/// The isotopes inside kRegion, moved by its origin: two members of the first charge (whose
/// third member and so the charge itself lie outside) and the second charge's two members.
const std::vector<std::pair<int, int>> kCroppedPositions{{5, 15}, {10, 5}, {10, 15}, {15, 5}};
} // namespace

// A crop into another file takes two calls: CropTo makes the new run with its image and parts, and
// CopyRegionTo then brings over the peaks. The source must come out of it with its pixels and its
// 8 peaks.
TEST(GelCrop, ANewMSRunHoldsTheRegionAndThePeaksInside)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    // Another file than run.ims, though the names differ only in case.
    const std::string cropped = folder / "Run.ims";
    Ptr<Gel> gel = MakeSavedRun(path);
    gel->SetIntensityScale(3.0f, 1.0f);
    ASSERT_TRUE(gel->SetProperty(NStr("Sample"), NStr("liver")));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    AddCropPeaks(*gel);
    GelID id;
    {
        // The new run is let go at the end of this block, so the checks on the reopened run
        // concern what was written to its file.
        Ptr<Gel> out;
        ASSERT_TRUE(gel->CropTo(kRegion, PathOf(cropped), out)) << notices.Describe();
        ASSERT_NE(out.Get(), gel.Get());
        gel->CopyRegionTo(kRegion, *out);
        EXPECT_EQ(Positions(*out), kCroppedPositions);
        ASSERT_EQ(out->GetHistory().GetCount(), 1);
        id = out->GetId();
    }
    Ptr<Gel> reopened;
    ASSERT_TRUE(OpenGel(id, reopened)) << notices.Describe();
    EXPECT_EQ(reopened->GetImageRect(), QRect(0, 0, 29, 24));
    EXPECT_EQ(reopened->GetIntensityFactor(), 3.0f);
    ASSERT_EQ(reopened->GetProperties().GetValues().GetCount(), 1);
    // The expected pixels are cut from a freshly made source image, not from the file, so an error
    // in reading files cannot cancel itself out.
    EXPECT_EQ(PixelsOf(cropped), Crop(RandomImage(60, 40, 11, false), 10, 5, 39, 29));
    // The source is untouched.
    EXPECT_EQ(PixelsOf(path), RandomImage(60, 40, 11, false));
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 8);
}

// When the target is the run's own file, CropTo returns the same run and moves the peaks itself.
// CopyRegionTo is not called here, unlike for a crop into a new file.
TEST(GelCrop, InPlaceTheFileAndThePeaksAreCut)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    Ptr<Gel> gel = MakeSavedRun(path);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    AddCropPeaks(*gel);
    Ptr<Gel> out;
    ASSERT_TRUE(gel->CropTo(kRegion, PathOf(path), out)) << notices.Describe();
    EXPECT_EQ(out.Get(), gel.Get());
    EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 29, 24));
    EXPECT_EQ(Positions(*gel), kCroppedPositions);
    EXPECT_EQ(PixelsOf(path), Crop(RandomImage(60, 40, 11, false), 10, 5, 39, 29));
    const GelID id = gel->GetId();
    // Two references point to the same run, as out and gel are equal. Both have to go before
    // OpenGel really reads the cut file.
    out.Release();
    gel.Release();
    ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
    EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 29, 24));
    EXPECT_FALSE(gel->HasSelectionBox());
}

// The first failure lies in the target path, the second in a part that cannot be moved with the
// image. In both cases the file, the peaks and the image rectangle must stay as they were.
TEST(GelCrop, ACropThatCannotBeMadeChangesNothing)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    Ptr<Gel> gel = MakeSavedRun(path);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    AddCropPeaks(*gel);
    const std::string before = ReadBytes(path);

    Ptr<Gel> out;
    // The folder does not exist and must not be created on the way. This failure adds no notice,
    // since the count of 1 further down is that of the refused crop alone.
    EXPECT_FALSE(gel->CropTo(kRegion, PathOf(folder / "missing/cropped.ims"), out));
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    // Annotations kept as unread text cannot follow the image: refused, told.
    gel->SetKeptPart(Gel::kAnnotationsSlot, "<Annotations/>");
    EXPECT_FALSE(gel->CropTo(kRegion, PathOf(path), out));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].title, "Crop");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(gel->GetSpotsManager()->GetCount(), 8);
    EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 59, 39));
}

// SaveFileCopy works from file to file, so the box has to be in the store before it is called. The
// run is closed by then.
TEST(GelCrop, AFileCopyTakesTheWholeImageOrItsSelectionBox)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    {
        Ptr<Gel> gel = MakeSavedRun(path);
        gel->SetSelectionBox(kRegion);
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    }
    struct Case
    {
        // Serves as the trace label and also as the name of the file written.
        const char* name;
        bool crop;
        QRect rect;
    };
    const Case cases[] = {
        {"whole.ims", false, QRect(0, 0, 59, 39)},
        {"box.ims", true, kRegion},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlobalID identifier;
        // The copy is a run of its own and gets a new identifier. It is handed back through the
        // pointer and has to be the one that the file itself names, which is read separately
        // below.
        ASSERT_TRUE(SaveFileCopy(PathOf(path), PathOf(folder / c.name), &identifier, c.crop))
            << notices.Describe();
        EXPECT_FALSE(identifier.IsNil());
        EXPECT_EQ(PixelsOf(folder / c.name), Crop(RandomImage(60, 40, 11, false), c.rect.left,
                                                  c.rect.top, c.rect.right, c.rect.bottom));
        GlobalID stored;
        ASSERT_TRUE(MSDataAccess::ReadFileIdentifier(PathOf(folder / c.name), stored));
        EXPECT_EQ(stored, identifier);
    }
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

namespace
{
/// Regular axes of the 60 x 40 pixels of MakeSavedRun, m/z and minutes, rows labelled 101, 103...
std::unique_ptr<MSImageAxes> MakeRowAxes()
{
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 60, 0.0, 1.0);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, 40, 0.0, 1.0);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    // Labels run from 101 in steps of 2 up to 101 + 2 * 39 = 179. They differ from the row
    // numbers, so a mix-up of the two would show. The count has to match the 40 rows of the image.
    for (int row = 0; row < 40; ++row)
        axes->GetRowLabels().Add(NStr(std::to_string(101 + 2 * row).c_str()));
    return axes;
}

/// An MS-Run on a real MS image file with every part filled, saved, and its data file.
GelID MakeFullRun(const std::string& imagePath, const std::string& dataPath, std::string& dump)
{
    Ptr<Gel> gel = MakeSavedRun(imagePath);
    gel->SetAxes(MakeRowAxes());
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(100, 2000, 0.5f, 3, true));
    EXPECT_TRUE(gel->SetContrastMapping(mapping, false));
    gel->SetSelectionBox(QRect(2, 3, 10, 12));
    EXPECT_TRUE(gel->SetProperty(NStr("Sample"), NStr("liver")));
    gel->SetIntensityScale(2.5f, 1.0f);
    gel->AddGrayLevel(50, 1200.0);
    gel->AddGrayLevel(90, 3000.5);
    gel->SetParameterSetText(GelMS::kDetectionSlot,
                             "<Detection_Parameters User=\"alice\" Date=\"2024-05-06 07:08:09\" "
                             "Version=\"1\"><X_Max_Dist>9</X_Max_Dist></Detection_Parameters>");
    gel->SetParameterSetText(GelMS::kDeisotopeSlot,
                             "<Deisotope_Parameters User=\"alice\" Date=\"2024-05-06 07:08:09\" "
                             "Version=\"1\"><MinCharge>1</MinCharge><MaxCharge>7</MaxCharge>"
                             "</Deisotope_Parameters>");
    gel->SetMatchingParameters(*MSMatchingParameters::Create({0.1, 12.0, true}));
    gel->SetKeptPart(Gel::kAnnotationsSlot,
                     "<Annotations><Category Name=\"MS/MS\"/></Annotations>");
    // Whatever was set so far goes into the image's store. The peaks, pairs, normalisation and
    // sets that follow reach the disk only with the data file.
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));

    AddPeaks(*gel);
    SpotsManager& manager = *gel->GetSpotsManager();
    // The cast relies on the ids from AddPeaks, where 4 is the charge.
    static_cast<Charge*>(manager.FindSpot(4))->UpdateFromIsotopes(); // as a load derives it
    manager.AddPair(manager.FindSpot(1), manager.FindSpot(5));
    gel->SetNormalization(1.5f, -2.0f, std::make_unique<NormalizationParameter>(1));
    for (const auto& [name, ids] :
         {std::pair<const char*, std::vector<int>>{"up", {1, 5}}, {"down", {3}}})
    {
        NDynamicArray<BaseSpot*> members;
        for (int id : ids)
            members.Add(manager.FindSpot(id));
        gel->GetSpotsSetManager().SetSpotsSet(nullptr, NStr(name), members);
    }
    TagParts data;
    const GelID dataId = WriteDataFile(*gel, dataPath, data);
    // Describes the run in memory, not the files. The second process makes the same description
    // from the files, and the two texts are compared.
    dump = msrun_dump::Describe(*gel);
    return dataId;
}
} // namespace

// Saved by one process, opened and saved again by another: the same MS-Run, the same files.
TEST(GelParts, ASecondProcessOpensAndSavesTheSameMSRun)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string imagePath = folder / "run.ims";
    const std::string dataPath = folder / "run.gda";
    std::string first;
    (void)MakeFullRun(imagePath, dataPath, first);
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    // Looks for a piece of each part in the description before it is used as the reference. Two
    // descriptions that both lacked a part would be equal and prove nothing.
    for (const char* part :
         {"peak 4 kind 1", "children 1 2 3", "pairs: 1 5", "peak set up: 1 5", "peak set down: 3",
          "contrast 2000 100 0.5 3 1", "box 2 3 10 12", "record 1", "property Sample = liver",
          "X_Max_Dist", "MinCharge", "Box_X", "matching 1 0.10000000000000001 12\n",
          "labels: 101 103", "axes units 8 6", "gray level 90",
          "property Detection = Dilate_Value=1 ;"})
        EXPECT_NE(first.find(part), std::string::npos) << part << " in\n" << first;

    // Both files are kept as bytes now, because the second process saves over them.
    const std::string image = ReadBytes(imagePath);
    const std::string data = ReadBytes(dataPath);
    // xmllint accepts the data file and every XML part in it.
    EXPECT_EQ(RunXmllint(dataPath), 0);
    TagParts tags;
    NFilePath base;
    GlobalID baseIdentifier;
    std::int32_t baseKind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(PathOf(dataPath), tags, base, baseIdentifier, baseKind));
    TagParts store;
    ASSERT_TRUE(ReadTagParts(store, PathOf(imagePath)));
    int xmlParts = 0;
    // A text that starts with '<' is taken as XML and is also checked on its own. The data file
    // carries these texts inside it, so checking only the file would not show whether a part is
    // well-formed by itself.
    for (const TagParts* table : {&tags, &store})
        for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
            if (const char* text = table->Get(slot); text != nullptr && text[0] == '<')
            {
                SCOPED_TRACE(slot);
                const std::string part = folder / ("part" + std::to_string(slot) + ".xml");
                WriteBytes(part, text);
                EXPECT_EQ(RunXmllint(part), 0) << text;
                ++xmlParts;
            }
    EXPECT_EQ(xmlParts, 12); // 7, 10, 20, 21, 22, 25, 26 and 7, 10, 12, 23, 24

    const std::string described = folder / "second.txt";
    // The driver opens the data file, writes its description to second.txt and saves the run
    // again. An exit code other than 0 shows its error output here.
    ProgramRun driver(SPX_MSRUN_DRIVER, folder.Path());
    const pid_t pid = driver.Start({dataPath, described}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(ProgramRun::WaitForExit(pid, std::chrono::seconds(60)), 0)
        << ReadBytes(driver.ErrorPath(1));
    // The mass tolerance is stored as a float: the second process holds the float nearest 0.1.
    const std::string exact = "matching 1 0.10000000000000001 12\n";
    first.replace(first.find(exact), exact.size(), "matching 1 0.10000000149011612 12\n");
    EXPECT_EQ(ReadBytes(described), first);
    // An empty result from Cmp means no difference. The identifiers slot is masked on both sides,
    // because each save stamps it anew. The function called in place writes the earlier bytes back
    // to a file, since the masking works on a path.
    EXPECT_EQ(Cmp(folder, "image", MaskStoreSlot(folder / "run.ims", kIdentifiersSlot),
                  [&]
                  {
                      WriteBytes(folder / "first.ims", image);
                      return MaskStoreSlot(folder / "first.ims", kIdentifiersSlot);
                  }()),
              "");
    EXPECT_EQ(Cmp(folder, "data", MaskDataSlot(dataPath, kIdentifiersSlot),
                  [&]
                  {
                      WriteBytes(folder / "first.gda", data);
                      return MaskDataSlot(folder / "first.gda", kIdentifiersSlot);
                  }()),
              "");
    EXPECT_EQ(RunXmllint(dataPath), 0);
}

namespace
{
/// A saved MS-Run on a spectra file of 30 spectra over m/z 100 to 2000, with its m/z axis, a
/// time axis and a label per spectrum.
Ptr<Gel> MakeSpectraRun(const std::string& path)
{
    // The writer has to be closed before the run is made, as the run opens the finished file.
    MSFile::SpectraFile::Writer writer;
    EXPECT_TRUE(writer.Open(PathOf(path), {100.0, 2000.0}, {0.0, 1e-3}, 256));
    // The 30 spectra become the rows of the image, so the last row is 29, just the bottom of
    // kRegion. The crop region therefore reaches the last spectrum.
    for (int i = 0; i < 30; ++i)
    {
        std::vector<std::int32_t> spectrum(std::size_t(writer.GetBinCount()));
        // Every seventh bin has a value, and the pattern moves by one bin per spectrum: bin 7 of
        // spectrum 0 holds 119, bin 6 of spectrum 1 holds 102 + 131 = 233. A crop that is off by a
        // row or a column gives other pixels.
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] =
                (k + std::size_t(i)) % 7 == 0 ? std::int32_t((k * 17 + i * 131) % 1000) : 0;
        EXPECT_TRUE(writer.AddSpectrum(spectrum));
    }
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    // The m/z axis is made from the file's own mass scale and bin count, so it has one value for
    // each column of the image.
    const MSFile::SpectraFile& file = *gel->GetDataAccess()->GetSpectraFile();
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(
        std::make_unique<MzAxis>(file.GetMassScale().GetParams(), file.GetBinCount(), kAxisMz));
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, 30, 0.0, 1.0);
    axes->SetYAxis(std::move(y));
    for (int row = 0; row < 30; ++row)
        axes->GetRowLabels().Add(NStr(std::to_string(7 + row).c_str()));
    gel->SetAxes(std::move(axes));
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return gel;
}

/// The values of an axis from first on, count of them.
std::vector<double> AxisRun(const ImageAxes::Axis& axis, int first, int count)
{
    // Copies the values out, so they stay usable when the axis itself is cut or replaced by a
    // crop.
    std::vector<double> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(axis.GetValue(i));
    return out;
}
} // namespace

// The same region goes first into a new file and last into the run's own file. The crop in place
// has to be last, because the source pixels and axes are the reference for the checks before it.
TEST(GelCrop, ASpectraRunCropsWithItsAxesAndPeaks)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.spx";
    Ptr<Gel> gel = MakeSpectraRun(path);
    ASSERT_TRUE(gel->HasSpectraFile());
    // Each row's spectrum identifier is its label; outside the rows there is none.
    for (const auto& [row, text] : std::vector<std::pair<int, std::string>>{
             {0, "7"}, {29, "36"}, {30, "-"}, {-1, "-"}})
    {
        NString id;
        gel->GetSpectrumIdText(row, id);
        EXPECT_EQ(std::string(id.GetText()), text) << row;
    }
    AddCropPeaks(*gel);
    const Image source = PixelsOf(path);
    // The region of the pixels as read from the file, since spectra have no generator to rebuild
    // them from as RandomImage does.
    const Image region = Crop(source, kRegion.left, kRegion.top, kRegion.right, kRegion.bottom);
    const MSImageAxes& axes = *gel->GetAxes();
    const int width = kRegion.right - kRegion.left + 1;
    const int height = kRegion.bottom - kRegion.top + 1;

    // Into a new MS-Run, opened again from its file.
    GelID id;
    {
        Ptr<Gel> out;
        ASSERT_TRUE(gel->CropTo(kRegion, PathOf(folder / "cropped.spx"), out))
            << notices.Describe();
        ASSERT_NE(out.Get(), nullptr);
        EXPECT_TRUE(out->HasSpectraFile());
        gel->CopyRegionTo(kRegion, *out);
        EXPECT_EQ(Positions(*out), kCroppedPositions);
        id = out->GetId();
    }
    EXPECT_EQ(PixelsOf(folder / "cropped.spx"), region);
    Ptr<Gel> cropped;
    ASSERT_TRUE(OpenGel(id, cropped)) << notices.Describe();
    EXPECT_EQ(cropped->GetImageRect(), QRect(0, 0, width - 1, height - 1));
    const MSImageAxes& cut = *cropped->GetAxes();
    ASSERT_EQ(cut.GetXAxis()->GetSize(), width);
    EXPECT_EQ(AxisRun(*cut.GetXAxis(), 0, width), AxisRun(*axes.GetXAxis(), kRegion.left, width));
    ASSERT_EQ(cut.GetYAxis()->GetSize(), height);
    EXPECT_EQ(AxisRun(*cut.GetYAxis(), 0, height), AxisRun(*axes.GetYAxis(), kRegion.top, height));
    NString label;
    cropped->GetRowLabel(0, label);
    // Row 0 of the crop was row 5 of the source, so its label is 7 + 5 = 12.
    EXPECT_STREQ(label.GetText(), std::to_string(7 + kRegion.top).c_str());
    EXPECT_EQ(cropped->GetHistory().GetCount(), 1);

    // A copy of the whole run is a spectra file of the same pixels.
    GlobalID copied;
    ASSERT_TRUE(SaveFileCopy(PathOf(path), PathOf(folder / "copy.spx"), &copied, false))
        << notices.Describe();
    EXPECT_EQ(PixelsOf(folder / "copy.spx"), source);

    // A spectra file that cannot be written leaves nothing behind.
    Ptr<Gel> none;
    const std::string before = TreeFingerprint(folder.Path());
    EXPECT_FALSE(gel->CropTo(kRegion, PathOf(folder / "missing/cropped.spx"), none));
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(TreeFingerprint(folder.Path()), before);

    // In place: the file, the axes and the peaks are cut.
    const std::vector<double> xValues = AxisRun(*axes.GetXAxis(), kRegion.left, width);
    Ptr<Gel> same;
    ASSERT_TRUE(gel->CropTo(kRegion, PathOf(path), same)) << notices.Describe();
    EXPECT_EQ(same.Get(), gel.Get());
    EXPECT_EQ(PixelsOf(path), region);
    EXPECT_EQ(Positions(*gel), kCroppedPositions);
    EXPECT_EQ(AxisRun(*gel->GetAxes()->GetXAxis(), 0, width), xValues);
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

// One reader gives every kind of MS-Run file's identifiers, for the registry and for opening.
TEST(GelParts, FileIdentifiersAndPartsOfEachKindOfFile)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    GlobalID imageIdentifier;
    GlobalID dataIdentifier;
    {
        // The image, its data file and a copy of that data file give three files with stored
        // identifiers. The others have none, are no MS-Run or do not exist.
        Ptr<Gel> gel = MakeSavedRun(folder / "run.ims");
        gel->SetSelectionBox(QRect(1, 2, 3, 4));
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        imageIdentifier = gel->GetId().GetIdentifier();
        TagParts data;
        dataIdentifier = WriteDataFile(*gel, folder / "run.gda", data).GetIdentifier();
    }
    // An image without a saved store still counts as an MS-Run file: it reads, with the nil
    // identifier and version 30.
    ASSERT_TRUE(WriteImage(folder / "fresh.ims", RandomImage(8, 8, 3, false)));
    WriteBytes(folder / "text.ims", "plain text, no MS-Run");
    // A data file still names its identifiers when its image is gone.
    std::filesystem::copy_file(folder / "run.gda", folder / "alone.gda");

    struct Case
    {
        const char* name;
        bool read;
        const GlobalID* identifier; // null: the nil identifier
        bool selectionBox;          // ReadPartText gives slot 23
    };
    const Case cases[] = {
        {"run.ims", true, &imageIdentifier, true},   {"run.gda", true, &dataIdentifier, false},
        {"alone.gda", true, &dataIdentifier, false}, {"fresh.ims", true, nullptr, false},
        {"text.ims", false, nullptr, false},         {"missing.ims", false, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlobalID identifier;
        // Starts at a value that no case expects, so the function has to set it in both outcomes:
        // 1 for a file that reads, -1 for one that does not.
        std::int32_t kind = 7;
        GelInfo info;
        EXPECT_EQ(ReadFileIdentifiers(PathOf(folder / c.name), identifier, kind, info), c.read);
        EXPECT_EQ(kind, c.read ? 1 : -1);
        if (c.identifier != nullptr)
        {
            EXPECT_EQ(identifier, *c.identifier);
        }
        else
        {
            EXPECT_TRUE(identifier.IsNil());
        }
        if (c.read)
        {
            EXPECT_EQ(info.dataVersion, c.identifier != nullptr ? Gel::kDataVersion : 30);
        }
        EXPECT_EQ(ReadFileKind(PathOf(folder / c.name)), c.read ? 1 : -1);
        NString box;
        // Only run.ims has the box. The data file was made from the same run, but a box belongs to
        // the image's store and is not found there.
        EXPECT_EQ(ReadPartText(PathOf(folder / c.name), Gel::kSelectionBoxSlot, false, box),
                  c.selectionBox);
    }
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

namespace
{
/// The names in folder, hidden ones too.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of a directory iterator is not defined, and lists taken at two times are compared
    // as a whole. A temporary file left behind makes them differ.
    std::sort(names.begin(), names.end());
    return names;
}

/// The bytes of the image of the MS image file at path: all before its tag store.
std::uint32_t ImageBytes(const std::string& path)
{
    MSImageFile::Header header;
    EXPECT_TRUE(MSImageFile::IsMSImageFile(PathOf(path), header));
    return header.endOffset;
}
} // namespace

// Four ways to write a new run share one rule: the file at the target is replaced when the new one
// is complete, and not before. Each is first run without a limit to learn the size of its image,
// then with too little room over an existing run, then again with enough room.
TEST(GelParts, ANewMSRunReplacesAFileOnlyWhenComplete)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string source = folder / "source.ims";
    Ptr<Gel> gel = MakeSavedRun(source);
    gel->SetSelectionBox(kRegion);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    NImage<std::int32_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(30, 20), 0, false));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image[y][x] = 100 * x + y;
    struct Case
    {
        const char* name;
        // Refers to the image, the run and the source path above, which outlive the loop. The path
        // is the only thing that changes between calls.
        std::function<bool(const std::string&)> write; // a new MS-Run at the path
    };
    const Case cases[] = {
        {"image as a new MS-Run",
         [&](const std::string& path)
         {
             GelNewMSRunFactory factory;
             return WriteImageAsNewMSRun(image, PathOf(path), factory, nullptr, nullptr,
                                         kIntensityNotGiven, kIntensityNotGiven);
         }},
        {"crop into a new MS-Run",
         [&](const std::string& path)
         {
             Ptr<Gel> out;
             return gel->CropTo(kRegion, PathOf(path), out);
         }},
        {"copy of the file", [&](const std::string& path)
         { return SaveFileCopy(PathOf(source), PathOf(path), nullptr, false); }},
        {"copy of the selection box", [&](const std::string& path)
         { return SaveFileCopy(PathOf(source), PathOf(path), nullptr, true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder out;
        ASSERT_TRUE(c.write(out / "probe.ims")) << notices.Describe();
        const std::uint32_t imageBytes = ImageBytes(out / "probe.ims");
        const std::string target = out / "target.ims";
        // Puts a complete run of another content at the target, so that there is something to lose
        // when the write fails.
        SaveRun(target);
        const std::string before = ReadBytes(target);
        const std::vector<std::string> files = FilesIn(out.Path());
        {
            // Room for the new image and nothing behind it: a disk that fills up there.
            const FileSizeLimit limit(imageBytes);
            EXPECT_FALSE(c.write(target));
        }
        EXPECT_TRUE(ReadBytes(target) == before);
        EXPECT_EQ(FilesIn(out.Path()), files);

        ASSERT_TRUE(c.write(target)) << notices.Describe();
        EXPECT_EQ(FilesIn(out.Path()), files);
        EXPECT_EQ(ImageBytes(target), imageBytes);
        GlobalID identifier;
        std::int32_t kind = -1;
        GelInfo info;
        ASSERT_TRUE(ReadFileIdentifiers(PathOf(target), identifier, kind, info));
        GlobalID replaced;
        std::int32_t replacedKind = -1;
        ASSERT_TRUE(ReadFileIdentifiers(PathOf(source), replaced, replacedKind, info));
        // A new run must not take over the identity of the run it was made from, or the registry
        // could not tell the two files apart.
        EXPECT_FALSE(identifier == replaced);
        EXPECT_EQ(kind, 1);
    }
}

namespace
{
/// The pixels that the image holder of gel reads.
Image HeldPixels(Gel& gel)
{
    // Reads through the access that the run already has open. After a file was replaced, this
    // shows whether the run still looks at the old contents.
    MSDataAccess& access = *gel.GetDataAccess();
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    return ToImage(image);
}
} // namespace

// An in-place crop replaces a file that open runs are reading. If it fails, the file, the runs and
// their open access must be as before. If it succeeds, a run and a data file's run on the same
// image must both see the cut image.
TEST(GelCrop, InPlaceTheFileIsReplacedOnlyWhenComplete)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    struct Case
    {
        const char* name;
        const char* file;
        // The size comes from a trial export of the region: 1.0 leaves room for the image but not
        // for the store behind it, 0.5 breaks off within the pixels.
        double room;      // the file size limit, in parts of the cropped image's bytes
        bool throughData; // cropped through the MS-Run of a data file that shows the image
    };
    const Case cases[] = {
        {"image file, full behind its image", "run.ims", 1.0, false},
        {"image file, full within its image", "run.ims", 0.5, false},
        {"spectra file, full behind its image", "run.spx", 1.0, false},
        {"data file's MS-Run, full behind its image", "run.ims", 1.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / c.file;
        const bool spectra = std::string(c.file).ends_with(".spx");
        Ptr<Gel> gel;
        if (spectra)
        {
            gel = MakeSpectraRun(path);
        }
        else
        {
            gel = MakeSavedRun(path);
            gel->SetAxes(MakeRowAxes());
        }
        MappingImageToPixmap mapping;
        mapping.SetMapping(ColorMapping(100, 2000, 0.5f, 3, true));
        ASSERT_TRUE(gel->SetContrastMapping(mapping, false));
        gel->SetIntensityScale(2.5f, 1.0f);
        ASSERT_TRUE(gel->SetProperty(NStr("Sample"), NStr("liver")));
        gel->SetSelectionBox(kRegion);
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        // Opened from its file, as the MS-Runs of a session are.
        const GelID saved = gel->GetId();
        gel.Release();
        ASSERT_TRUE(OpenGel(saved, gel)) << notices.Describe();
        AddCropPeaks(*gel);
        // Without a data file this is a second reference to the same run, so the loops over both
        // below just check it twice. With one, it becomes the overlay run, whose base is gel.
        Ptr<Gel> cropped = gel;
        if (c.throughData)
        {
            TagParts data;
            const GelID dataId = WriteDataFile(*gel, folder / "run.gda", data);
            cropped.Release();
            ASSERT_TRUE(OpenGel(dataId, cropped)) << notices.Describe();
            ASSERT_EQ(cropped->GetBase(), gel.Get());
        }
        const Image source = PixelsOf(path);
        const Image region = Crop(source, kRegion.left, kRegion.top, kRegion.right, kRegion.bottom);
        const int width = kRegion.right - kRegion.left + 1;
        const int height = kRegion.bottom - kRegion.top + 1;
        // Axis values and the first label of the region are copied before the crop, as the run's
        // axes are cut by it.
        const std::vector<double> xValues =
            AxisRun(*gel->GetAxes()->GetXAxis(), kRegion.left, width);
        const std::vector<double> yValues =
            AxisRun(*gel->GetAxes()->GetYAxis(), kRegion.top, height);
        NString firstLabel;
        gel->GetRowLabel(kRegion.top, firstLabel);
        std::uintmax_t imageBytes = 0;
        {
            // Exports the region into a folder of its own, so the trial does not show up in the
            // list of files that is compared later.
            TempFolder probe;
            ASSERT_TRUE(ExportRegionOf(*gel, kRegion, PathOf(probe / c.file)));
            imageBytes = std::filesystem::file_size(probe / c.file);
        }

        const std::string before = ReadBytes(path);
        const std::vector<std::string> files = FilesIn(folder.Path());
        const std::string run = msrun_dump::Describe(*gel);
        const std::string shown = msrun_dump::Describe(*cropped);
        {
            const FileSizeLimit limit(rlim_t(c.room * double(imageBytes)));
            Ptr<Gel> out;
            // The path of the run's own file makes this a crop in place. For the overlay run that
            // is the path of the data file, although the pixels to cut lie in the image file.
            EXPECT_FALSE(cropped->CropTo(kRegion, cropped->GetId().GetPath(), out));
        }
        EXPECT_TRUE(ReadBytes(path) == before);
        EXPECT_EQ(FilesIn(folder.Path()), files);
        // The descriptions cover the parts in memory. They show that neither run was already
        // changed when the write failed.
        EXPECT_EQ(msrun_dump::Describe(*gel), run);
        EXPECT_EQ(msrun_dump::Describe(*cropped), shown);
        for (Gel* held : {gel.Get(), cropped.Get()})
        {
            EXPECT_TRUE(held->GetDataAccess()->GetPath().IsEqual(PathOf(path)));
            EXPECT_EQ(HeldPixels(*held), source);
        }

        // Drops what the failed attempt told, so that the check below concerns the second attempt
        // alone.
        notices.notices.clear();
        {
            Ptr<Gel> out;
            ASSERT_TRUE(cropped->CropTo(kRegion, cropped->GetId().GetPath(), out))
                << notices.Describe();
            EXPECT_EQ(out.Get(), cropped.Get());
        }
        EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
        EXPECT_EQ(FilesIn(folder.Path()), files);
        EXPECT_EQ(PixelsOf(path), region);
        EXPECT_EQ(Positions(*cropped), kCroppedPositions);
        for (Gel* held : {gel.Get(), cropped.Get()})
        {
            EXPECT_TRUE(held->GetDataAccess()->GetPath().IsEqual(PathOf(path)));
            EXPECT_EQ(HeldPixels(*held), region);
            // Compares pointers: the run and its base share one axes object, and the crop must not
            // leave them with two.
            EXPECT_EQ(held->GetAxes(), gel->GetAxes());
        }
        const GelID id = gel->GetId();
        // Both references go before the file is opened again. While either is held, OpenGel would
        // hand back the run in memory.
        cropped.Release();
        gel.Release();
        Ptr<Gel> reopened;
        ASSERT_TRUE(OpenGel(id, reopened)) << notices.Describe();
        GlobalID identifier;
        std::int32_t kind = -1;
        GelInfo info;
        ASSERT_TRUE(ReadFileIdentifiers(PathOf(path), identifier, kind, info));
        // Unlike a crop into a new file, one in place keeps the identity of the run.
        EXPECT_EQ(identifier, id.GetIdentifier());
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(reopened->GetImageRect(), QRect(0, 0, width - 1, height - 1));
        EXPECT_FALSE(reopened->HasSelectionBox());
        const MSImageAxes& axes = *reopened->GetAxes();
        ASSERT_EQ(axes.GetXAxis()->GetSize(), width);
        EXPECT_EQ(AxisRun(*axes.GetXAxis(), 0, width), xValues);
        ASSERT_EQ(axes.GetYAxis()->GetSize(), height);
        EXPECT_EQ(AxisRun(*axes.GetYAxis(), 0, height), yValues);
        NString label;
        reopened->GetRowLabel(0, label);
        EXPECT_STREQ(label.GetText(), firstLabel.GetText());
        EXPECT_EQ(reopened->GetIntensityFactor(), 2.5f);
        const std::string described = msrun_dump::Describe(*reopened);
        EXPECT_NE(described.find("property Sample = liver"), std::string::npos) << described;
    }
}

// The path alone does not tell whose file it is. Save has to compare identifiers, so that a run
// does not write its parts into another run's file that was put in its place.
TEST(GelParts, NoSaveIntoAFileThatHoldsAnotherMSRun)
{
    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
    const std::string path = folder / "run.ims";
    Ptr<Gel> gel = MakeSavedRun(path);
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    SaveRun(folder / "other.ims");
    struct Case
    {
        const char* name;
        std::string file; // what lies at the MS-Run's path when it is saved
        bool saved;
    };
    // Both contents are read here, before the loop starts to overwrite the path, so the second
    // case can put the run's own file back.
    const Case cases[] = {
        {"another MS-Run's file", ReadBytes(folder / "other.ims"), false},
        {"its own file", ReadBytes(path), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        notices.notices.clear();
        WriteBytes(path, c.file);
        // The value differs from case to case, so there is a change to save each time.
        ASSERT_TRUE(gel->SetProperty(NStr("Sample"), NStr(c.name)));
        EXPECT_EQ(gel->Save(Gel::kDefaultParts), c.saved);
        if (c.saved)
        {
            EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
            // Different bytes show that the new property really reached the file.
            EXPECT_NE(ReadBytes(path), c.file);
            continue;
        }
        EXPECT_TRUE(ReadBytes(path) == c.file);
        // The change is still pending after the refusal, so the second case can save it once the
        // right file is back.
        EXPECT_TRUE(gel->IsModified());
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_EQ(notices.notices[0].title, "Save");
        EXPECT_EQ(notices.notices[0].text, "The MS-Run " + path + " could not be saved.");
    }
}
