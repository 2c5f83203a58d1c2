// The landmark tool in two panes of a root match set: a click starts a landmark, a double click
// on the shown prediction confirms it (labels "1" and a "Create Landmark" record), a short drag
// changes nothing, and a right click on an annotated anchor deletes the landmark after asking.
#include "annotation/LandmarkTool.h"

#include "../match/LandmarkWorld.h"
#include "../msrun/GelWorld.h"
#include "AnnotationWorld.h"
#include "GelPaneWorld.h"
#include "MessageRecorder.h"
#include "PaneMouseScript.h"
#include "annotation/LandmarkCategory.h"
#include "command/NAction.h"
#include "command/NUndoList.h"
#include "project/LoadedMatches.h"
#include "project/MatchSet.h"
#include "sheets/SheetPaneHost.h"
#include "view/NMouseEvent.h"

#include <gtest/gtest.h>

#include <string>

using landmark_test::LandmarkWorld;

namespace
{
// The whole run fits a pane's clip view at zoom 1.0, so a point of the image is also a pixel of
// the pane. Presses and drag ends have to stay below these limits: the longest drag ends at y 50
// of 60.
constexpr int kWidth = 20;
constexpr int kHeight = 60;

// Stands in for the loaded matches of the match set so that landmark records have an undo list to
// go to; the match updates do nothing, which leaves the record counts in the tests to the
// landmarks alone.
class UndoListOnly : public LoadedMatches
{
public:
    void UpdatePairTable(NPopulation*) override {}
    void CopyLeafMatches(NPopulationLeaf&, NPopulationLeaf&) override {}
    void ClearAndScheduleUpdate() override {}
    void UpdateAllMatches() override {}
    NUndoList& GetUndoList() override { return list; }
    NUndoList list{nullptr, nullptr};
};

// The length comes from the string itself, so the copy does not depend on a terminating zero.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

class LandmarkToolTest : public ::testing::Test
{
protected:
    // Each run is written, opened and registered under its identifier before world.Open(), and the
    // match set exists before the first press, because UndoList() goes through it.
    LandmarkToolTest()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallLandmarkTool();
        for (const char* name : {"a", "b"})
        {
            const std::string path = m_folder / (std::string(name) + ".ims");
            WriteIms(path, kWidth, kHeight);
            Ptr<Gel> gel = OpenRun(path);
            SetContrast(*gel, 0, 6000, 1.0f, 0);
            // The file ID manager is handed a plain pointer while world.gels keeps the run alive,
            // so the destructor clears each entry before that map goes.
            GetFileIDManager().SetObject(gel->GetId(), gel.Get());
            world.gels[name] = gel;
            world.AddLeaf(world.root, name);
        }
        world.Open();
        world.manager->SetVisible(true);
        // The stub maker is installed just around the construction of the MatchSet and the former
        // maker is put back at once, so later match sets do not get the stub.
        const LoadedMatches::Maker previous =
            LoadedMatches::Install([](MatchSet&) -> std::unique_ptr<LoadedMatches>
                                   { return std::make_unique<UndoListOnly>(); });
        world.root->GetRootData()->SetMatchSet(std::make_unique<MatchSet>(*world.root));
        (void)LoadedMatches::Install(previous);
        a = ShowPane(*world.gels["a"], m_clipA, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        b = ShowPane(*world.gels["b"], m_clipB, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_host.state.sheet = FakeSheet();
        // These are plain pointers; the panes belong to the members a and b, so the list must not
        // be used once those are reset.
        m_host.sheetPanes = {a.get(), b.get()};
    }
    ~LandmarkToolTest() override
    {
        // The match set goes first, while the tree and the panes still exist, and the undo list
        // goes with it. The panes follow before their runs lose their registration, and the hooks,
        // which are shared by the whole program, are taken out last so that the next test starts
        // without them.
        world.root->GetRootData()->SetMatchSet(nullptr);
        a.reset();
        b.reset();
        for (auto& [name, gel] : world.gels)
            GetFileIDManager().ClearObject(gel->GetId());
        (void)LandmarkManager::InstallLabelHooks({});
        LandmarkLabel::InstallHooks(nullptr, nullptr);
        SheetPaneHost::InstallLandmarkHooks(nullptr, nullptr);
    }

    /// A press of button at image point of pane, through the manager as the pane hands it on.
    bool Press(GelPane& pane, const QPoint& image, int button, bool doubleClick = false)
    {
        // The image point is turned into a view point and then shifted by the pane's origin, the
        // form the event carries. The result tells whether the landmarks took the press; false
        // leaves it to other tools.
        const QPoint inView = pane.ModelToViewPoint(image);
        const NMouseEvent event(inView + pane.GetOrigin(), 0, &pane, button, doubleClick);
        return world.manager->RunMouseTask(event, pane);
    }

    // The list belongs to the match set's loaded matches, so the reference is good until the
    // destructor drops the match set.
    NUndoList& UndoList()
    {
        return world.root->GetRootData()->GetMatchSet()->GetLoaded()->GetUndoList();
    }

    /// The "Landmark" label text of the anchor of name in row, or "" without one.
    std::string LabelOf(const LandmarkManager::Row& row, const std::string& name)
    {
        // The text is read from the annotation, not from the row, so it shows what the run itself
        // holds; between a confirmation and the next Update() that can differ from the row's
        // number.
        const Annotation* annotation = row.anchors[std::size_t(world.Column(name))].annotation;
        const AnnotationLabel* label =
            annotation != nullptr ? annotation->FindLabel(NStr("Landmark")) : nullptr;
        return label != nullptr ? Text(label->GetValueText()) : "";
    }

    /// The scheduled update, as the idle work runs it.
    void Update() { ASSERT_TRUE(world.manager->UpdateAll(false)); }

    // Members are destroyed from the last to the first, so the panes must stay below the clip
    // views and the pump they were shown with.
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    OverlayRecorder m_overlays;
    LandmarkWorld world;
    ClipView m_clipA{QPoint(kWidth, kHeight)};
    ClipView m_clipB{QPoint(kWidth, kHeight)};
    TestSheetHost m_host;
    // Records the message boxes and supplies the answers, so a test that expects a question sets
    // its answer before the press.
    MessageRecorder m_answers;
    std::unique_ptr<GelPane> a;
    std::unique_ptr<GelPane> b;
};
} // namespace

TEST_F(LandmarkToolTest, AClickStartsALandmarkAndADoubleClickOnThePredictionConfirmsIt)
{
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    LandmarkManager::Row* row = world.manager->GetCurrentRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->index, -1) << "not listed before a second anchor";
    EXPECT_EQ(world.manager->GetRowCount(), 0);
    // Both references point into the row and are read again after later presses, so they show the
    // new state only as long as the row stays the same object, which the comparison with GetRow(0)
    // confirms below.
    const auto& inA = row->anchors[std::size_t(world.Column("a"))];
    const auto& inB = row->anchors[std::size_t(world.Column("b"))];
    EXPECT_EQ(inA.state, LandmarkManager::Placed);
    EXPECT_EQ(QPoint(inA.x, inA.y), QPoint(5, 30));
    ASSERT_EQ(inB.state, LandmarkManager::Predicted);
    EXPECT_TRUE(inB.shown);

    // The double click goes to the coordinates the prediction reports, so the test does not depend
    // on where exactly the prediction falls.
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    EXPECT_EQ(world.manager->GetRow(0), row);
    EXPECT_EQ(inB.state, LandmarkManager::Placed);
    // The click and the double click leave one record between them: a started landmark adds
    // nothing to the undo list until it is confirmed.
    ASSERT_EQ(UndoList().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(Text(UndoList().GetUndoStack()[0]->GetCommand()->GetName().GetName()),
              "Create Landmark");
    // Confirming creates the label at once but with "?" as its text; the number is written by the
    // scheduled update, so a test has to call Update() before it compares numbers.
    EXPECT_EQ(LabelOf(*row, "a"), "?");
    Update();
    EXPECT_EQ(LabelOf(*row, "a"), "1");
    EXPECT_EQ(LabelOf(*row, "b"), "1");

    // The same anchor, annotated now: its undo record is named "Move Landmark".
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    // Nothing moved here, yet a second record is pushed: its name depends on the anchor already
    // having an annotation, not on a changed position.
    ASSERT_EQ(UndoList().GetUndoStack().GetCount(), 2);
    EXPECT_EQ(Text(UndoList().GetUndoStack()[1]->GetCommand()->GetName().GetName()),
              "Move Landmark");
}

TEST_F(LandmarkToolTest, ThePaneHostFindsTheRunsNearestLandmark)
{
    // A host made on the spot is enough, since the landmark hooks are static and shared by all
    // hosts; nothing here comes from m_host.
    SheetPaneHost host;
    QPoint found(-1, -1);
    EXPECT_FALSE(host.FindNearestLandmark(*a, QPoint(10, 30), found)) << "no landmark yet";
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    LandmarkManager::Row* row = world.manager->GetCurrentRow();
    ASSERT_NE(row, nullptr);
    const auto& inB = row->anchors[std::size_t(world.Column("b"))];
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    Update();
    ASSERT_EQ(LabelOf(*row, "a"), "1");
    // The point asked about is 11 rows below the landmark at row 30 and 7 columns to its right.
    // Only the row is replaced, so (12, 41) gives (12, 30).
    ASSERT_TRUE(host.FindNearestLandmark(*a, QPoint(12, 41), found));
    // Landmarks place rows: the point keeps the column asked about.
    EXPECT_EQ(found, QPoint(12, 30));
}

TEST_F(LandmarkToolTest, AClickElsewhereDiscardsAStartedLandmark)
{
    // The second press is a single click away from the prediction, so it starts a new landmark in
    // b instead of confirming the old one. The anchor in a, placed by the first press, is then
    // only predicted.
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    ASSERT_TRUE(Press(*b, QPoint(15, 5), NMouseEvent::kLeft));
    const LandmarkManager::Row* row = world.manager->GetCurrentRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->anchors[std::size_t(world.Column("b"))].state, LandmarkManager::Placed);
    EXPECT_EQ(row->anchors[std::size_t(world.Column("a"))].state, LandmarkManager::Predicted);
    EXPECT_EQ(world.manager->GetRowCount(), 0);

    // A right click on its single placed anchor discards it without asking.
    ASSERT_TRUE(Press(*b, QPoint(15, 5), NMouseEvent::kRight));
    // No row, no message and no undo record: a landmark with one placed anchor was never listed,
    // so there is nothing to ask about or to bring back.
    EXPECT_EQ(world.manager->GetCurrentRow(), nullptr);
    EXPECT_TRUE(m_answers.Messages().empty());
    EXPECT_TRUE(UndoList().GetUndoStack().GetCount() == 0);
}

TEST_F(LandmarkToolTest, ARightClickOnALandmarkAsksAndYesRemovesBothLabels)
{
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    const auto& inB = world.manager->GetCurrentRow()->anchors[std::size_t(world.Column("b"))];
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 1);

    // Answers count from kFirstButton in the order of the buttons, so plus one means "No" here and
    // kFirstButton itself means "Yes". The answer must be set before the press, which opens the
    // box and returns after it.
    m_answers.Answer(NTaskDialogPresenter::kFirstButton + 1);
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kRight));
    ASSERT_EQ(m_answers.Messages().size(), 1u);
    EXPECT_EQ(m_answers.Messages()[0].title, "Delete Landmark");
    EXPECT_EQ(m_answers.Messages()[0].text, "Do you really want to delete this landmark?");
    EXPECT_EQ(m_answers.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    // The update runs after "No" as well, so that a removal left to the idle work would show up in
    // the row count.
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 1) << "No keeps it";

    m_answers.Answer(NTaskDialogPresenter::kFirstButton);
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kRight));
    Update();
    EXPECT_EQ(world.manager->GetRowCount(), 0);
    // The annotations carried nothing but the landmark label, so they go with it and both
    // containers end up empty.
    for (const char* name : {"a", "b"})
    {
        const AnnotationManager* annotations = world.gels[name]->GetAnnotationManager();
        EXPECT_EQ(annotations->GetContainer().GetCount(), 0) << name << ": the labels went";
    }
}

TEST_F(LandmarkToolTest, HiddenLandmarksLeaveThePressToTheOtherTools)
{
    // The fixture makes the landmarks visible, so this is the one thing that differs from a press
    // that starts a landmark.
    world.manager->SetVisible(false);
    EXPECT_FALSE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    EXPECT_EQ(world.manager->GetCurrentRow(), nullptr);
}

TEST_F(LandmarkToolTest, UndoBringsALandmarkBackWithItsAnnotationIdentifiers)
{
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    const auto& inB = world.manager->GetCurrentRow()->anchors[std::size_t(world.Column("b"))];
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    Update();
    // Row 0 is looked up on every call, because the landmark is deleted and brought back between
    // the calls and a kept reference could point to the row that went. There must be a row when it
    // is called; -1 means the anchor has no annotation.
    const auto idOf = [&](const char* name)
    {
        const auto& anchor = world.manager->GetRow(0)->anchors[std::size_t(world.Column(name))];
        return anchor.annotation != nullptr ? anchor.annotation->GetId() : -1;
    };
    const int idA = idOf("a");
    const int idB = idOf("b");
    ASSERT_GE(idA, 0);
    ASSERT_GE(idB, 0);
    // The confirmed anchor again: its record holds the landmark with its annotations.
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    // Index 1 is the record of the press just made; index 0 is the creation, from before the
    // annotations were there. It is applied directly further down, so the result does not depend
    // on what the deletion adds to the list.
    NAction* record = UndoList().GetUndoStack()[1];

    m_answers.Answer(NTaskDialogPresenter::kFirstButton);
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kRight));
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 0);

    // Apply brings the landmark back and the update after it completes the labels. Equal
    // identifiers show that the annotations return as the former ones and not as new ones with the
    // same text.
    record->Apply();
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    EXPECT_EQ(idOf("a"), idA);
    EXPECT_EQ(idOf("b"), idB);
    EXPECT_EQ(LabelOf(*world.manager->GetRow(0), "a"), "1");
    EXPECT_EQ(LabelOf(*world.manager->GetRow(0), "b"), "1");
}

TEST_F(LandmarkToolTest, ADragFollowsThePointerOnlyPastTwelvePixels)
{
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    const auto& inB = world.manager->GetCurrentRow()->anchors[std::size_t(world.Column("b"))];
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    Update();
    const auto& inA = world.manager->GetRow(0)->anchors[std::size_t(world.Column("a"))];
    // The scripted pointer works in the coordinates of the clip view, so the anchor's image point
    // is mapped from the pane to it.
    const QPoint start = a->MapPointTo(a->ModelToViewPoint(QPoint(5, 30)), &m_clipA);

    // The script is laid down before the press, because the press runs the whole drag before it
    // returns. Neither step exceeds 12 pixels along an axis, although the second is about 17 away
    // in a straight line, so the limit is not a straight-line distance.
    input.Drag(start, {start + QPoint(5, 12), start + QPoint(-12, 12)});
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    EXPECT_EQ(QPoint(inA.x, inA.y), QPoint(5, 30));
    EXPECT_EQ(inA.state, LandmarkManager::Placed) << "its state comes back after the drag";
    // Still only the creation: a drag that stays within the limit adds no record.
    EXPECT_EQ(UndoList().GetUndoStack().GetCount(), 1);

    // Thirteen pixels is the first distance past the limit. The anchor then follows the pointer
    // fully, without taking the limit off: 30 + 20 gives row 50 at zoom 1.0.
    input.Drag(start, {start + QPoint(0, 13), start + QPoint(0, 20)});
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    EXPECT_EQ(QPoint(inA.x, inA.y), QPoint(5, 50));
    // Two pointer steps make one record, so a single undo takes back the whole drag.
    ASSERT_EQ(UndoList().GetUndoStack().GetCount(), 2);
    EXPECT_EQ(Text(UndoList().GetUndoStack()[1]->GetCommand()->GetName().GetName()),
              "Move Landmark");
    Update();
    EXPECT_EQ(LabelOf(*world.manager->GetRow(0), "a"), "1");
}

TEST_F(LandmarkToolTest, DeletingTheFirstOfTwoLandmarksKeepsTheSecondRenumbered)
{
    for (const int y : {30, 50})
    {
        ASSERT_TRUE(Press(*a, QPoint(5, y), NMouseEvent::kLeft));
        const auto& inB = world.manager->GetCurrentRow()->anchors[std::size_t(world.Column("b"))];
        ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
        Update();
    }
    ASSERT_EQ(world.manager->GetRowCount(), 2);
    // The pointer is kept across the deletion to show that the second landmark moves up as the
    // same row and is not built anew.
    LandmarkManager::Row* second = world.manager->GetRow(1);
    EXPECT_EQ(LabelOf(*second, "b"), "2");

    // The row goes from the middle of the list while its labels are taken away.
    m_answers.Answer(NTaskDialogPresenter::kFirstButton);
    // The loop worked on the second landmark last, so the first is pressed before the right click
    // asks about it.
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kRight));
    ASSERT_EQ(m_answers.Messages().size(), 1u);
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    EXPECT_EQ(world.manager->GetRow(0), second);
    // This label read "2" before; the numbers follow the place in the list and are rewritten by
    // the update.
    EXPECT_EQ(LabelOf(*second, "a"), "1");
    EXPECT_EQ(LabelOf(*second, "b"), "1");
}

// Landmark labels deleted as "Delete Labels" deletes them (the landmark record first, then the
// labels, an emptied annotation with its label): the record brings both anchors back placed, on
// the annotations of their former identifiers, labelled again; the annotation that kept another
// label is not doubled.
TEST_F(LandmarkToolTest, TheLandmarkRecordBringsDeletedLandmarkLabelsBack)
{
    ASSERT_TRUE(Press(*a, QPoint(5, 30), NMouseEvent::kLeft));
    const auto& inB = world.manager->GetCurrentRow()->anchors[std::size_t(world.Column("b"))];
    ASSERT_TRUE(Press(*b, QPoint(inB.x, inB.y), NMouseEvent::kLeft, true));
    Update();
    // The return type is spelled out because a lambda would otherwise return a copy of the anchor.
    // Row 0 is looked up on each call, so it also works after the landmark has come back.
    const auto anchorOf = [&](const char* name) -> const LandmarkManager::LandmarkAnchor&
    { return world.manager->GetRow(0)->anchors[std::size_t(world.Column(name))]; };
    Annotation* onA = anchorOf("a").annotation;
    Annotation* onB = anchorOf("b").annotation;
    ASSERT_NE(onA, nullptr);
    ASSERT_NE(onB, nullptr);
    (void)onA->SetLabel(NStr("Comment"), NStr("kept"));
    // The identifiers are saved as numbers because the annotation in b is destroyed with its only
    // label, after which onB must not be used.
    const int idA = onA->GetId();
    const int idB = onB->GetId();

    TestClickCmd command("Delete Labels");
    // The record has to be made while the labels are still there, since it is what they are
    // restored from.
    ASSERT_TRUE(world.manager->PushUndo(&command));
    NAction* record = UndoList().GetUndoStack().GetLast();
    for (Annotation* annotation : {onB, onA})
        (void)annotation->DeleteLabel(annotation->FindLabel(NStr("Landmark")), true);
    Update();
    EXPECT_EQ(world.gels["b"]->GetAnnotationManager()->GetContainer().GetCount(), 0);
    ASSERT_EQ(world.gels["a"]->GetAnnotationManager()->GetContainer().GetCount(), 1);
    EXPECT_EQ(
        world.gels["a"]->GetAnnotationManager()->GetContainer()[0]->FindLabel(NStr("Landmark")),
        nullptr);

    // Only the landmark record is applied, without any record of the annotations, so it must
    // recreate the annotation in b by itself.
    record->Apply();
    Update();
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    // The first pair names its type so that the type of the list can be deduced; the second is
    // then converted to it.
    for (const auto& [name, id] : {std::pair<const char*, int>{"a", idA}, {"b", idB}})
    {
        SCOPED_TRACE(name);
        const AnnotationContainer& container =
            world.gels[name]->GetAnnotationManager()->GetContainer();
        // One annotation each: in b it was made again, while in a the one that kept its "Comment"
        // was found and reused.
        ASSERT_EQ(container.GetCount(), 1);
        EXPECT_EQ(anchorOf(name).state, LandmarkManager::Placed);
        EXPECT_EQ(anchorOf(name).annotation, container[0]);
        EXPECT_EQ(container[0]->GetId(), id);
        EXPECT_EQ(LabelOf(*world.manager->GetRow(0), name), "1");
    }
    EXPECT_NE(
        world.gels["a"]->GetAnnotationManager()->GetContainer()[0]->FindLabel(NStr("Comment")),
        nullptr);
}
