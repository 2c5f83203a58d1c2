/*
 * Applies a peak detection to a gel that already has peaks and checks that one undo batch swaps
 * the whole state back and forth. PeaksText, Ids and SetText take snapshots of the gel before and
 * after the detection; after an undo or redo, fresh snapshots must equal the stored ones. The
 * hosts are declared ahead of the gel, so they outlive it. A second test applies a detection
 * without a command and expects an empty undo stack.
 */
#include "msrun/SpotsDetectionUndo.h"

#include "GelWorld.h"
#include "prefs/MSDetectionParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The base host's records; no click command is needed.
class BaseRecordsHost : public GelHost
{
public:
    // Install answers the host it replaces and the destructor puts that one back, so hosts nest
    // like scopes. A copy would put it back a second time, hence the deleted copy operations.
    BaseRecordsHost() : m_previous(Install(this)) {}
    BaseRecordsHost(const BaseRecordsHost&) = delete;
    BaseRecordsHost& operator=(const BaseRecordsHost&) = delete;
    ~BaseRecordsHost() override { Install(m_previous); }

private:
    GelHost* m_previous;
};

/// The peaks, their values and links as the MS-Run writes them.
std::string PeaksText(Gel& gel)
{
    std::string text;
    if (auto rows = gel.WriteSpotsText())
        text = rows.get();
    // The bar keeps the two texts apart; a null text from either writer adds nothing.
    text += "|";
    if (auto values = gel.WriteSpotValuesText())
        text += values.get();
    return text;
}

// The identifiers come in list order, so comparing two results also catches reordered peaks.
std::vector<int> Ids(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    return ids;
}

/// The detection set's values, stamp user and date.
std::string SetText(const Gel& gel)
{
    const auto* set = dynamic_cast<const MSDetectionParameters2*>(gel.GetDetectionParameters());
    if (set == nullptr)
        return "none";
    NString values;
    set->AppendText(values);
    return std::string(values.GetText()) + " by " + set->GetUser().GetText() + " at " +
           std::to_string(set->GetDate().GetFileTime());
}
} // namespace

TEST(SpotsDetectionUndo, UndoBringsBackTheFormerPeaksAndRedoTheDetectedOnes)
{
    TestCommandHost commands;
    BaseRecordsHost host;
    TestClickCmd detect("Detect Peaks");
    Ptr<Gel> gel = MakeGel("detected");
    // Former peaks: a charge of three isotopes and a flagged lone isotope, with a stamped set.
    auto* charge = new Charge();
    charge->SetCharge(2);
    NDynamicArray<BaseSpot*> former;
    for (int k = 0; k < 3; ++k)
    {
        BaseSpot* isotope = MakeIsotope(IsotopeX(1000, 2, k), 50, 1, 100.0f - k);
        charge->AddChild(isotope);
        former.Add(isotope);
    }
    former.Add(charge);
    BaseSpot* lone = MakeIsotope(3000, 70, 2, 5.0f);
    lone->SetFirstStatus(true);
    former.Add(lone);
    gel->AddSpots(nullptr, former, true, true);
    charge->UpdateFromIsotopes();
    MSDetectionValues2 formerValues;
    formerValues.dilateValue = 4;
    UserParameterInformation::SetStampUserName(NStr("earlier"));
    gel->SetDetectionParameters(MSDetectionParameters2::Create(formerValues));
    const std::string formerPeaks = PeaksText(*gel);
    const std::vector<int> formerIds = Ids(*gel);
    const std::string formerSet = SetText(*gel);

    NUndoList::OpenBatch();
    NDynamicArray<BaseSpot*> found;
    found.Add(MakeIsotope(500, 10, 1, 40.0f));
    found.Add(MakeIsotope(800, 20, 1, 30.0f));
    UserParameterInformation::SetStampUserName(NStr("later"));
    gel->ApplyDetection(&detect, found, MSDetectionParameters2::Create(MSDetectionValues2()));
    const std::string detectedPeaks = PeaksText(*gel);
    const std::vector<int> detectedIds = Ids(*gel);
    const std::string detectedSet = SetText(*gel);
    ASSERT_EQ(detectedIds.size(), 2u);
    // If the two sets read the same, the checks below could not tell whether undo and redo
    // exchange them.
    ASSERT_NE(detectedSet, formerSet);

    NUndoList& undo = gel->GetUndoList();
    ASSERT_EQ(undo.GetUndoStack().GetCount(), 1);
    // Three isotopes, their charge and the lone peak make 5 former peaks, plus 2 found: 7 items in
    // the one batch.
    EXPECT_EQ(undo.GetUndoStack()[0]->GetItemCount(), 5 + 2);

    // The second round shows that a redo leaves the batch fit to be undone again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        undo.UndoRedoBatch(true, 16);
        EXPECT_EQ(PeaksText(*gel), formerPeaks);
        EXPECT_EQ(Ids(*gel), formerIds);
        EXPECT_EQ(SetText(*gel), formerSet);
        // The identifier is read through the old pointer, so the Charge object must have outlived
        // its removal by the detection.
        const BaseSpot* group = gel->GetSpotsManager()->FindSpot(charge->GetId());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetChildren().GetCount(), 3);
        undo.UndoRedoBatch(false, 16);
        EXPECT_EQ(PeaksText(*gel), detectedPeaks);
        EXPECT_EQ(Ids(*gel), detectedIds);
        EXPECT_EQ(SetText(*gel), detectedSet);
    }
}

TEST(SpotsDetectionUndo, DetectionWithoutCommandRecordsNothing)
{
    TestCommandHost commands;
    BaseRecordsHost host;
    Ptr<Gel> gel = MakeGel("unrecorded");
    NDynamicArray<BaseSpot*> found;
    found.Add(MakeIsotope(500, 10));
    gel->ApplyDetection(nullptr, found, MSDetectionParameters2::Create(MSDetectionValues2()));
    EXPECT_EQ(gel->GetUndoList().GetUndoStack().GetCount(), 0);
    EXPECT_EQ(Ids(*gel).size(), 1u);
}
