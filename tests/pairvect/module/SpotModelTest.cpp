/*
 * Exercises the spot data model from single spots up to a group of maps: a spot set's round trip
 * from and to its record, its flags and ratio slots, a map's dye label, and what the lists answer
 * for null or unknown entries. Objects are built from records in memory and then asked for their
 * values. The map tests share a fixture that keeps registry settings per test, because a map's dye
 * tags come from the user's DyeTags value. BSTR texts in the records belong to the test, which
 * frees them itself.
 */
#include "PairvectTestSupport.h"
#include "pairvect/DefaultSettings.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A record with a distinct value in every field; its texts are freed with it.
struct FilledSpotSet
{
    // The list goes by position, so a field added to or moved in SpotSet40 must change here too.
    // Numbers, flags and texts are nonzero or non-empty, so a field that a copy skips differs from
    // a zeroed record. The é shows a text that lost its non-ASCII characters on the way.
    FilledSpotSet()
    {
        record = SpotSet40{1,
                           2,
                           3,
                           4,
                           SPOT_EXCLUDED35,
                           SPOT_INCLUDED35,
                           1,
                           1,
                           1,
                           SysAllocString(u"comment"),
                           SysAllocString(u"T-7"),
                           45000,
                           6.5f,
                           CALIBRATION_STATUS_MANUAL,
                           CALIBRATION_STATUS_TEMPLATE,
                           SysAllocString(u"P12345"),
                           SysAllocString(u"Actin \u00e9"),
                           7.25f,
                           FUNCTION_PROTEIN_OF_INTEREST35,
                           SysAllocString(u"match"),
                           MATCH_CONFIRMED35,
                           AUTO_235,
                           0.75f};
    }
    ~FilledSpotSet() { FreeTexts(record); }
    // Static, so that a test can also free a record that FillRecord filled. The pointers are not
    // cleared, so call it once per record.
    static void FreeTexts(SpotSet40& r)
    {
        // Must name each BSTR field of the record; one left out here would leak.
        for (BSTR text : {r.sTemplComment, r.sTemplID, r.sTemplAC, r.sTemplName, r.sMatchComment})
            SysFreeString(text);
    }
    SpotSet40 record;
};

// A null BSTR reads as an empty text, so the two compare equal. The length comes from
// SysStringLen, not from a search for the first zero.
std::u16string Text(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

TEST(SpotModel, ASpotSetFillsBackTheRecordItWasBuiltFrom)
{
    const FilledSpotSet in;
    const CCoSpotSet set(in.record);
    SpotSet40 out{};
    set.FillRecord(&out);
    const SpotSet40& r = in.record;
    EXPECT_EQ(out.nSpotNo, r.nSpotNo);
    EXPECT_EQ(out.nArea, r.nArea);
    EXPECT_EQ(out.nXpos, r.nXpos);
    EXPECT_EQ(out.nYpos, r.nYpos);
    EXPECT_EQ(out.autoAssign, r.autoAssign);
    EXPECT_EQ(out.confirmStat, r.confirmStat);
    EXPECT_EQ(out.bIsExcluded, r.bIsExcluded);
    EXPECT_EQ(out.bIsConfirmed, r.bIsConfirmed);
    EXPECT_EQ(out.bTemplPicked, r.bTemplPicked);
    EXPECT_EQ(Text(out.sTemplComment), Text(r.sTemplComment));
    EXPECT_EQ(Text(out.sTemplID), Text(r.sTemplID));
    EXPECT_EQ(out.nTemplMW, r.nTemplMW);
    EXPECT_EQ(out.fTemplPI, r.fTemplPI);
    EXPECT_EQ(out.MWstatus, r.MWstatus);
    EXPECT_EQ(out.PIstatus, r.PIstatus);
    EXPECT_EQ(Text(out.sTemplAC), Text(r.sTemplAC));
    EXPECT_EQ(Text(out.sTemplName), Text(r.sTemplName));
    EXPECT_EQ(out.fRadius, r.fRadius);
    EXPECT_EQ(out.proteinFunction, r.proteinFunction);
    EXPECT_EQ(Text(out.sMatchComment), Text(r.sMatchComment));
    EXPECT_EQ(out.matchStatus, r.matchStatus);
    EXPECT_EQ(out.matchConf, r.matchConf);
    EXPECT_EQ(out.fSimilarity, r.fSimilarity);
    // Compares addresses, not characters. With a shared pointer, the call below would free the
    // text and in's destructor would free it again.
    EXPECT_NE(BSTR(out.sTemplName), BSTR(r.sTemplName)); // the caller's own copies
    FilledSpotSet::FreeTexts(out);
}

// The record starts as not included and with SPOT_EXCLUDED35 as its automatic assignment. Each
// setter must move its own state only: SetIncluded(true) flips the first, SetAutoExcluded(false)
// the second.
TEST(SpotModel, IncludingAndExcludingChangeTheirOwnFlags)
{
    const FilledSpotSet in;
    CCoSpotSet set(in.record);
    EXPECT_FALSE(set.IsIncluded());
    set.SetIncluded(true);
    EXPECT_TRUE(set.IsIncluded());
    EXPECT_EQ(set.GetAutoAssign(), SPOT_EXCLUDED35); // untouched by SetIncluded
    set.SetAutoExcluded(false);
    EXPECT_EQ(set.GetAutoAssign(), SPOT_INCLUDED35);
    // The record was filled with MANUAL and TEMPLATE as its calibration statuses, so this value is
    // not simply read back from it.
    EXPECT_EQ(set.GetPIStatus(), CALIBRATION_STATUS_CALCULATED);
}

TEST(SpotModel, FindsAndRemovesRatiosByPairAndTypeKeepingSlots)
{
    const FilledSpotSet in;
    CCoSpotSet set(in.record);
    // Slots 0 to 2. Filling 0 and 2 leaves a gap at 1 that a search has to step over rather than
    // stop at.
    ASSERT_TRUE(set.ResizeRatios(3));
    auto volume = std::make_unique<CCoSpotRatio>(nullptr, nullptr, VOL_RATIO, 1, 2, 0.5f, 0.0f);
    auto intensity = std::make_unique<CCoSpotRatio>(nullptr, nullptr, INT_RATIO, 1, 2, 0.7f, 0.0f);
    // Kept for comparing identity later, once the set has taken the ratio.
    CCoSpotRatio* intensityRatio = intensity.get();
    ASSERT_TRUE(set.SetRatio(0, volume));
    ASSERT_TRUE(set.SetRatio(2, intensity));
    auto outside = std::make_unique<CCoSpotRatio>(nullptr, nullptr, VOL_RATIO, 2, 1, 0.1f, 0.0f);
    // Index 3 is one past the last slot. SetRatio takes the unique_ptr by reference, so a refused
    // ratio can remain in the caller's variable.
    EXPECT_FALSE(set.SetRatio(3, outside));
    EXPECT_NE(outside, nullptr); // stays with the caller
    std::unique_ptr<CCoSpotRatio> none;
    // With no ratio to store, even an index beyond the slots counts as success.
    EXPECT_TRUE(set.SetRatio(5, none));

    EXPECT_EQ(set.FindRatio(1, 2, INT_RATIO), intensityRatio); // found past the empty slot
    EXPECT_EQ(set.FindRatio(1, 2, REG_RATIO), nullptr);        // also with the last slot filled
    // The order of the pair matters: (1, 2) is stored, (2, 1) was only in the refused ratio.
    EXPECT_EQ(set.FindRatio(2, 1, VOL_RATIO), nullptr);
    // Removal empties slot 0 without closing the gap: the repeat finds nothing, the count stays 3
    // and the intensity ratio is still at index 2.
    EXPECT_TRUE(set.RemoveRatio(1, 2, VOL_RATIO));
    EXPECT_FALSE(set.RemoveRatio(1, 2, VOL_RATIO));
    EXPECT_EQ(set.GetRatioCount(), 3);
    EXPECT_EQ(set.GetRatio(0), nullptr);
    EXPECT_EQ(set.GetRatio(2), intensityRatio);
}

// Volume and normalised volume come from the record, while identifier and background start at 0. A
// peak height of -5 is raised to 0 instead of being stored.
TEST(SpotModel, SpotsKeepTheirRecordAndNeverANegativePeakHeight)
{
    const Spot record{1000, 300, 1.5f, 0.25f};
    CCoSpot spot(&record);
    EXPECT_EQ(spot.GetIdentifier(), 0);
    EXPECT_EQ(spot.GetBackground(), 0);
    EXPECT_EQ(spot.GetVolume(), 1000);
    EXPECT_EQ(spot.GetNormVolume(), 1.5f);
    spot.SetPeakHeight(-5);
    EXPECT_EQ(spot.GetPeakHeight(), 0);
}

class SpotMaps : public ::testing::Test
{
protected:
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void SetDyeTags(const char* text)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, CDefaultSettings::kKeyPath, KEY_ALL_ACCESS,
                                 &key),
                  ERROR_SUCCESS);
        // The size counts the closing zero, as REG_SZ data does: "A\tB" is stored as 4 bytes.
        ASSERT_EQ(RegSetValueEx(key, "DyeTags", REG_SZ, reinterpret_cast<const BYTE*>(text),
                                DWORD(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    ScopedRegistry m_registry;
};

// Cases run in order against one registry folder, and nothing deletes a written value. The cases
// for the default setting therefore have to stay ahead of those that write tags.
TEST_F(SpotMaps, LabelTheirDyeFromTheDyeTags)
{
    struct Case
    {
        const char* tags; // null: the default setting
        LONG dye;
        std::vector<std::string> expectedTags;
        const char* label;
    };
    // Tabs separate tags, but one at the start of the text still to be split does not: "A\t\tB"
    // gives "A" and then "\tB", and "\tA\tB" stays whole. A tab at the end still opens a last tag.
    // DYE_UNKNOWN is labelled with the last tag, such as "Unassigned"; DYE_CY7 gets "Cy7" although
    // no tag says so.
    const Case cases[] = {
        {nullptr, DYE_CY5, {"Cy2", "Cy3", "Cy5", "Unassigned"}, "Cy5"},
        {nullptr, DYE_UNKNOWN, {"Cy2", "Cy3", "Cy5", "Unassigned"}, "Unassigned"},
        {"", DYE_UNKNOWN, {""}, ""},
        {"\tA\tB", DYE_UNKNOWN, {"\tA\tB"}, "\tA\tB"},
        {"A\t\tB", DYE_CY7, {"A", "\tB"}, "Cy7"},
        {"A\tB\t", 5, {"A", "B", ""}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags ? c.tags : "(default)");
        if (c.tags)
            SetDyeTags(c.tags);
        SpotMapRecord record;
        record.dye = c.dye;
        // Built anew for each case, after its tags are written.
        const CCoSpotMap map(&record);
        EXPECT_EQ(map.GetDyeTags(), c.expectedTags);
        EXPECT_EQ(map.GetDyeLabel(), c.label);
    }
}

TEST_F(SpotMaps, TakeTheClientsRecordAndImage)
{
    BSTR name = SysAllocString(u"gel 1");
    AlgSpotMap record{};
    record.nImageWidth = 2;
    record.nImageHeight = 2;
    record.sSpotMapName = name;
    record.dye = DYE_CY2;
    const std::uint16_t pixels[] = {1, 2, 3, 4};
    const CCoSpotMap map(&record, pixels);
    // Freed before the checks, so the name read below must be the map's own copy.
    SysFreeString(name);
    EXPECT_EQ(map.GetName(), "gel 1");
    EXPECT_EQ(map.GetDyeLabel(), "Cy2");
    EXPECT_EQ(map.GetLongValue(1), 1);
    EXPECT_EQ(map.GetShortValue(), -1);
    // In a 2 by 2 image, (1, 1) is the last of the four values whichever coordinate comes first.
    EXPECT_EQ(map.GetImage()->GetPixel(1, 1), 4.0);
}

TEST_F(SpotMaps, AnswerNoneOutsideTheirListsAndRefuseNoObjects)
{
    // The cast picks the constructor that the null pointer is meant for.
    CCoSpotMap map(static_cast<const SpotMapRecord*>(nullptr));
    // Adding a null spot reports success but leaves the list as it was; SetSpot on a spot set does
    // the same below.
    EXPECT_TRUE(map.AddSpot(nullptr));
    EXPECT_EQ(map.GetSpotCount(), 0);
    auto* spot = new CCoSpot;
    ASSERT_TRUE(map.AddSpot(spot));
    EXPECT_EQ(map.GetSpot(0), spot);
    EXPECT_EQ(map.GetSpot(-1), nullptr);
    EXPECT_EQ(map.GetSpot(1), nullptr);

    const FilledSpotSet in;
    CCoSpotSet set(in.record);
    EXPECT_TRUE(set.SetSpot(1, nullptr));
    EXPECT_EQ(set.GetSpotCount(), 0);
    // The same spot is now in the map and in the set, and the test deletes it in neither case.
    EXPECT_TRUE(set.SetSpot(1, spot));
    EXPECT_EQ(set.GetSpot(1), spot);
    EXPECT_EQ(set.GetSpot(2), nullptr);

    CCoSpotMapGroup group;
    // Unlike a map or a spot set, a group reports failure for null.
    EXPECT_FALSE(group.AddSpotSet(nullptr));
    EXPECT_FALSE(group.SetSpotMap(1, nullptr));
    EXPECT_EQ(group.GetSpotSet(0), nullptr);
    ASSERT_TRUE(group.SetSpotMap(2, new CCoSpotMap(static_cast<const SpotMapRecord*>(nullptr))));
    // Setting number 2 again keeps the count at 1: the number is a key, not a position, and key 1
    // stays without a map.
    ASSERT_TRUE(group.SetSpotMap(2, new CCoSpotMap(static_cast<const SpotMapRecord*>(nullptr))));
    EXPECT_EQ(group.GetSpotMapCount(), 1);
    EXPECT_EQ(group.GetSpotMap(1), nullptr);
    EXPECT_NE(group.GetSpotMap(2), nullptr);
}

} // namespace
