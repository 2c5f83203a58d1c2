// Deleting landmark labels: "Delete Labels" and "Delete Annotations" record the landmark undo of
// a root match set before anything goes; "Delete All Landmarks" deletes only where that undo
// can be recorded.
#include "AnnotationCommandWorld.h"

#include "command/NUndo.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
/// The landmarks of a match-set tree as far as the annotation commands see them: each PushUndo
/// notes how many "Landmark" labels the MS-Runs still had, and pushes one record on the global
/// list whose Apply is counted.
class RecordingLandmarks : public LandmarkModel
{
public:
    class Record : public NUndo
    {
    public:
        Record(NCmd* command, RecordingLandmarks& owner) : NUndo(command), m_owner(owner) {}
        void Apply() override { ++m_owner.applied; }
        void SaveState() override {}

    private:
        RecordingLandmarks& m_owner;
    };

    void SyncWithMatchSet() override {}
    bool UpdateAll(bool) override { return true; }
    void ForgetNode() override {}
    bool Read(const XMLNode&) override { return true; }
    bool Write(XMLNode&) override { return true; }
    void CropGel(const Gel&, const QRect&) override {}
    void CopyAnchors(NPopulationLeaf&, NPopulationLeaf&) override {}
    void RelinkFilePaths() override {}
    bool PushUndo(NCmd* command) override
    {
        labelsAtPush.push_back(count());
        if (!holdsUndo)
            return false;
        NUndoList::GetGlobal().Push(std::make_unique<Record>(command, *this));
        return true;
    }

    std::function<int()> count;
    std::vector<int> labelsAtPush;
    int applied = 0;
    bool holdsUndo = true;
};

enum class Shown
{
    RootMatchSet,
    SubMatchSet,
    NoMatchSet,
};

/// A raw-data sheet standing for a sheet of a match-set node.
class NodeSheet : public RawDataSheet
{
public:
    NodeSheet() : RawDataSheet(nullptr, NStr("Runs")) {}
    NPopulation* GetPopulation() override { return node; }
    NPopulation* node = nullptr;
};

/// Two MS-Runs in a sheet that shows a match-set root, one of its sub-sets or no match set; the
/// root's landmarks are recorded.
class LandmarkDeletion : public AnnotationCommandWorld
{
protected:
    LandmarkDeletion()
    {
        root->CreateRootData();
        (void)root->AddChild(child, Tree<NPopulation>::kLast);
        root->GetRootData()->landmarkManager = &landmarks;
        landmarks.count = [this] { return LandmarkLabels(0) + LandmarkLabels(1); };
    }
    ~LandmarkDeletion() override
    {
        root->GetRootData()->landmarkManager = nullptr;
        delete root;
    }

    Sheet* NewSheet() override
    {
        auto* made = new NodeSheet();
        made->node = shown == Shown::RootMatchSet  ? root
                     : shown == Shown::SubMatchSet ? child
                                                   : nullptr;
        return made;
    }

    /// Whether the MS-Run has an annotation with the "Gene" label text.
    bool HasGene(int run, const std::string& text)
    {
        const AnnotationContainer& container = Manager(run).GetContainer();
        for (int i = 0; i < container.GetCount(); ++i)
            if (const AnnotationLabel* label = container[i]->FindLabel(NStr("Gene")))
                if (std::string(label->GetValueText().GetText()) == text)
                    return true;
        return false;
    }

    /// The "Landmark" labels of the MS-Run.
    int LandmarkLabels(int run)
    {
        int count = 0;
        const AnnotationContainer& container = Manager(run).GetContainer();
        for (int i = 0; i < container.GetCount(); ++i)
            count += container[i]->FindLabel(NStr("Landmark")) != nullptr ? 1 : 0;
        return count;
    }

    Shown shown = Shown::RootMatchSet;
    NPopulation* root = new NPopulation(nullptr);
    NPopulation* child = new NPopulation(nullptr);
    RecordingLandmarks landmarks;
};

struct SelectedCase
{
    const char* name;
    int command;
    Shown shown;
    bool selectLandmark;
    std::vector<int> labelsAtPush; // the landmark labels still there at each landmark record
};

void PrintTo(const SelectedCase& c, std::ostream* out)
{
    *out << c.name;
}

class SelectedLandmarkDeletion : public LandmarkDeletion,
                                 public ::testing::WithParamInterface<SelectedCase>
{
};
} // namespace

// Run 0: "Gene" + "Landmark" on one annotation, a landmark-only annotation, a plain "Gene" one;
// run 1: a landmark never selected. Only a root match set records the landmark undo, once and
// before any label goes; the selected landmark labels go in every case, the other one stays,
// and one undo restores the annotations and applies the landmark record of the same run.
TEST_P(SelectedLandmarkDeletion, RecordsTheLandmarkUndoFirstOnlyForARootMatchSet)
{
    const SelectedCase& c = GetParam();
    shown = c.shown;
    MakeSheet(2);
    Annotation* both = Labelled(0, 10, 10, "Gene", "a");
    (void)both->SetLabel(NStr("Landmark"), NStr("1"));
    Annotation* landmarkOnly = Annotation::CreateAt(Manager(0), QRect(20, 10, 20, 10), nullptr);
    (void)landmarkOnly->SetLabel(NStr("Landmark"), NStr("2"));
    const Annotation* gene = Labelled(0, 30, 10, "Gene", "b");
    Annotation* other = Annotation::CreateAt(Manager(1), QRect(20, 10, 20, 10), nullptr);
    (void)other->SetLabel(NStr("Landmark"), NStr("1"));
    if (c.selectLandmark)
    {
        Select(*panes[0], *both);
        Select(*panes[0], *landmarkOnly);
    }
    Select(*panes[0], *gene);
    SelectPanes({0, 1});

    EXPECT_TRUE(Run(c.command));
    EXPECT_EQ(landmarks.labelsAtPush, c.labelsAtPush);
    EXPECT_EQ(LandmarkLabels(0), c.selectLandmark ? 0 : 2);
    EXPECT_EQ(LandmarkLabels(1), 1);
    EXPECT_EQ(HasGene(0, "a"), !c.selectLandmark);
    EXPECT_FALSE(HasGene(0, "b"));

    Undo();
    EXPECT_EQ(landmarks.applied, int(c.labelsAtPush.size()));
    EXPECT_TRUE(HasGene(0, "a"));
    EXPECT_TRUE(HasGene(0, "b"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedLandmarkDeletion,
    ::testing::Values(
        SelectedCase{"DeleteLabelsRoot", 40084, Shown::RootMatchSet, true, {3}},
        SelectedCase{"DeleteAnnotationsRoot", 41047, Shown::RootMatchSet, true, {3}},
        SelectedCase{"DeleteAnnotationsSubSet", 41047, Shown::SubMatchSet, true, {}},
        SelectedCase{"DeleteAnnotationsNoMatchSet", 41047, Shown::NoMatchSet, true, {}},
        SelectedCase{"NoLandmarkSelected", 41047, Shown::RootMatchSet, false, {}}),
    [](const ::testing::TestParamInfo<SelectedCase>& info) { return info.param.name; });

namespace
{
struct AllCase
{
    const char* name;
    Shown shown;
    bool holdsUndo;
    bool withLandmarks;
    bool deleted;
    std::vector<int> labelsAtPush;
};

void PrintTo(const AllCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeleteAllLandmarks : public LandmarkDeletion, public ::testing::WithParamInterface<AllCase>
{
};
} // namespace

// "Delete All Landmarks" records the landmark undo of the tree's root once (also from a sub-set)
// and empties the "Landmark" category of every MS-Run: landmark-only annotations go, others keep
// their other labels. Where no record can be made (no match set, or none holding the undo) and
// where there are no landmarks, nothing changes; the command answers true throughout.
TEST_P(DeleteAllLandmarks, DeletesOnlyUnderTheLandmarkUndo)
{
    const AllCase& c = GetParam();
    shown = c.shown;
    landmarks.holdsUndo = c.holdsUndo;
    MakeSheet(2);
    Annotation* both = Labelled(0, 10, 10, "Gene", "a");
    if (c.withLandmarks)
    {
        (void)both->SetLabel(NStr("Landmark"), NStr("1"));
        for (int run = 0; run < 2; ++run)
        {
            Annotation* a = Annotation::CreateAt(Manager(run), QRect(20, 10, 20, 10), nullptr);
            (void)a->SetLabel(NStr("Landmark"), NStr("2"));
        }
    }
    const int before0 = Manager(0).GetContainer().GetCount();
    const int before1 = Manager(1).GetContainer().GetCount();

    EXPECT_TRUE(RunScript(41025, "<Delete_All_Landmarks/>"));
    EXPECT_EQ(landmarks.labelsAtPush, c.labelsAtPush);
    if (c.deleted)
    {
        EXPECT_EQ(LandmarkLabels(0) + LandmarkLabels(1), 0);
        ASSERT_EQ(Manager(0).GetContainer().GetCount(), 1);
        EXPECT_EQ(Manager(0).GetContainer()[0], both);
        EXPECT_EQ(both->GetLabelCount(), 1);
        EXPECT_EQ(Manager(1).GetContainer().GetCount(), 0);
        Undo();
        EXPECT_EQ(landmarks.applied, 1);
    }
    else
    {
        EXPECT_EQ(Manager(0).GetContainer().GetCount(), before0);
        EXPECT_EQ(Manager(1).GetContainer().GetCount(), before1);
        EXPECT_EQ(LandmarkLabels(0) + LandmarkLabels(1), c.withLandmarks ? 3 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteAllLandmarks,
    ::testing::Values(AllCase{"RootMatchSet", Shown::RootMatchSet, true, true, true, {3}},
                      AllCase{"SubMatchSet", Shown::SubMatchSet, true, true, true, {3}},
                      AllCase{"NoMatchSet", Shown::NoMatchSet, true, true, false, {}},
                      AllCase{"UndoNotHeld", Shown::RootMatchSet, false, true, false, {3}},
                      AllCase{"NoLandmarks", Shown::RootMatchSet, true, false, false, {}}),
    [](const ::testing::TestParamInfo<AllCase>& info) { return info.param.name; });
