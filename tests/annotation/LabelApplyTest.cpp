/*
 * Drives the label commands on one run shown in two panes and compares the resulting annotations,
 * labels and message texts with exact expectations. The fixture sets up the category registry and
 * annotation layer, opens the run and shows the panes; its helpers then add peaks and annotations
 * and select them through each pane's overlays. Typed texts and recorded message boxes replace the
 * dialogs, so a test queues its answers before the call that asks. The tests cover collecting and
 * applying labels, copying, pasting, editing, the confirmation of label operations, duplicating
 * and annotating from boxes.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/LabelClicks.h"
#include "annotation/LabelCommands.h"
#include "annotation/CategoryCommandRoutines.h"
#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/NCommandManager.h"
#include "prefs/CategoryFilter.h"
#include "annotation/NCopyLabels.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NPopUpDialogManager.h"
#include "base/NString.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/SheetsCommandHost.h"
#include "view/GlobalColorTable.h"
#include "GelPaneWorld.h"
#include "LabelAnswers.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The ramp run shown in two panes with the real annotation layer.
class LabelApply : public ::testing::Test
{
protected:
    // The registry, annotation model and overlay layer are installed before the run is opened and
    // shown, since the helpers expect both panes to have an annotation layer. The peak host goes
    // in last, and the one it replaces is kept for the destructor.
    LabelApply()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        gel = OpenRampRun(folder);
        manager = gel->GetAnnotationManager();
        first = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        second = ShowPane(*gel, clip2, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        (void)panes.Add(first.get());
        (void)panes.Add(second.get());
        previousGelHost = GelHost::Install(&peakLayers);
    }
    // Teardown runs against the order of setup: the former host returns, the undo list is cleared
    // while the run still exists, the panes go before the run they show, and the registry goes
    // last. The cancelled flag is process-wide state, so it is reset here to keep it from reaching
    // the next test.
    ~LabelApply() override
    {
        (void)GelHost::Install(previousGelHost);
        NPopUpDialogManager::Get().SetQuestionCancelled(false);
        NUndoList::GetGlobal().Clear();
        first.reset();
        second.reset();
        gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
    }

    // The box reaches 2 pixels to each side and 1 up and down: a peak at (30, 20) gets the box
    // (28, 19) to (32, 21). The new peak is handed to the run's spots manager, and the fixture
    // does not delete it.
    BaseSpot* AddPeak(const QPoint& point)
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(point, QRect(point.x - 2, point.y - 1, point.x + 2, point.y + 1));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    }
    // Both corners of the rectangle are the same point, and the null argument means that no peak
    // is linked. The label is set directly on the annotation, so no dialog is involved.
    Annotation* Labelled(int x, int y, const char* category, const char* text)
    {
        Annotation* a = Annotation::CreateAt(*manager, QRect(x, y, x, y), nullptr);
        (void)a->SetLabel(NStr(category), NStr(text));
        return a;
    }
    // The overlay is looked up by the annotation's current index in the run, so the annotation
    // must still be in the container and the pane must have its layer; neither is checked here.
    static OverlayAnnotation& Overlay(GelPane& pane, const Annotation& a)
    {
        return *OverlayAnnotationManager::Of(pane)->GetContainer()->GetOverlay(a.GetIndex());
    }
    /// The annotation and all its labels selected in pane.
    static void Select(GelPane& pane, const Annotation& a)
    {
        OverlayAnnotation& overlay = Overlay(pane, a);
        overlay.ChangeState(4);
        // Labels have a state of their own, apart from the annotation's, so each one is set as
        // well.
        for (int l = 0; l < overlay.GetLabelCount(); ++l)
            overlay.GetLabel(l)->ChangeState(4);
    }
    static void SelectPeak(GelPane& pane, const BaseSpot& peak)
    {
        pane.GetSpotOverlays().GetOverlayOf(peak)->ChangeState(4);
    }
    int Count() const { return manager->GetContainer().GetCount(); }

    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    PaneGelHost peakLayers; // keeps the panes' peak layers in step with the run
    GelHost* previousGelHost = nullptr;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    ClipView clip{QPoint(64, 48)};
    ClipView clip2{QPoint(64, 48)};
    std::unique_ptr<GelPane> first;
    std::unique_ptr<GelPane> second;
    // Borrowed pointers, in the order first, second; the unique pointers above own the panes.
    NDynamicArray<GelPane*> panes;
    TypedTexts texts;
    MessageRecorder boxes;
};
} // namespace

// The confirmation's detail, word for word, with a long text cut on whole characters.
TEST(NCopyLabelsMessage, CountsAndEntriesWordForWord)
{
    std::string longText;
    for (int i = 0; i < 99; ++i)
        longText += "a";
    // The text is 99 + 4 = 103 bytes long. The expected message keeps substr(0, 101), which is the
    // 99 letters and both bytes of the first accented character, so 100 characters. A cut after
    // 100 bytes would split that character in two.
    longText += "\xC3\xA9\xC3\xA9"; // two two-byte characters: 101 characters
    const PasteLabelStruct entry(NStr("Gene"), NStr("abc"));
    const PasteLabelStruct cut(NStr("Note"), NStr(longText.c_str()));
    struct Case
    {
        const char* name;
        int annotations;
        int peaks;
        std::vector<const PasteLabelStruct*> entries;
        std::string expected;
    };
    // The part about peak annotations appears only when the peak count is not 0, and the wording
    // stays plural for a count of 1.
    const std::vector<Case> cases{
        {"AnnotationsOnly", 2, 0, {&entry},
         "The following labels will be added to the 2 selected annotations in 1 MS-Runs:\n"
         "   \"abc\" for the category 'Gene'"},
        {"PeaksToo", 1, 3, {&entry},
         "The following labels will be added to the 1 selected annotations and 3 peak "
         "annotations will be created in 1 MS-Runs:\n   \"abc\" for the category 'Gene'"},
        {"CutOnAWholeCharacter", 1, 0, {&cut},
         "The following labels will be added to the 1 selected annotations in 1 MS-Runs:\n   \"" +
             longText.substr(0, 101) + "\" for the category 'Note'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NCopyLabels::BuildMessage(c.annotations, c.peaks, 1, c.entries), c.expected);
    }
}

// Two panes of one MS-Run make one record: an annotation selected in both is labelled and
// counted once, a selected peak without annotation gets one new annotation (not two).
TEST_F(LabelApply, PanesOfOneRunMakeOneRecord)
{
    // The same annotation and the same peak are selected in both panes, so a collection that went
    // pane by pane would find each of them twice.
    Annotation* a = Labelled(5, 5, "Comment", "c");
    BaseSpot* peak = AddPeak(QPoint(30, 20));
    Select(*first, *a);
    Select(*second, *a);
    SelectPeak(*first, *peak);
    SelectPeak(*second, *peak);
    (void)SharedCategoryData::FindOrCreate(NStr("Gene"));
    NCopyLabels copy;
    copy.CollectSelection(panes, true);
    ASSERT_EQ(copy.GetSelections().size(), 1u);
    EXPECT_EQ(copy.GetSelections()[0]->annotations.size(), 1u);
    EXPECT_EQ(copy.GetSelections()[0]->peaks.size(), 1u);
    const PasteLabelStruct entry(NStr("Gene"), NStr("abc"));
    ASSERT_TRUE(copy.Apply(1, nullptr, {&entry}, NStr("add")));
    // No answer was queued, yet the labels are applied, so the recorder's default reply lets this
    // confirmation pass.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Are you sure you want to add labels?");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "The following labels will be added to the 1 selected annotations and 1 peak "
              "annotations will be created in 1 MS-Runs:\n   \"abc\" for the category 'Gene'");
    // The count goes from 1 to 2: the existing annotation is labelled in place, and the peak adds
    // one.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(peak->GetLinkedAnnotations().size(), 1u);
    ASSERT_NE(a->FindLabel(NStr("Gene")), nullptr);
}

// A selected peak whose single annotation is not selected labels that annotation; a peak
// annotation whose every entry is refused goes again.
TEST_F(LabelApply, PeaksLabelTheirAnnotationOrLeaveNothingEmpty)
{
    BaseSpot* linked = AddPeak(QPoint(30, 20));
    Annotation* onPeak = Annotation::CreateAt(*manager, QRect(30, 20, 30, 20), linked);
    (void)onPeak->SetLabel(NStr("Comment"), NStr("p"));
    BaseSpot* bare = AddPeak(QPoint(10, 40));
    SelectPeak(*first, *linked);
    SelectPeak(*first, *bare);
    // With unique set, a text that one annotation already has in this category is refused for
    // another. The next line uses up "taken", so the entry pasted below fails on both peaks.
    SharedCategoryData::FindOrCreate(NStr("Gene")).unique = true;
    Labelled(2, 2, "Gene", "taken");
    // This is 2: the annotation on the linked peak and the one that holds "taken".
    const int before = Count();
    NCopyLabels copy;
    NDynamicArray<GelPane*> one;
    (void)one.Add(first.get());
    copy.CollectSelection(one, true);
    const PasteLabelStruct refused(NStr("Gene"), NStr("taken"));
    // Apply still returns true although its only entry is refused everywhere; what shows the
    // refusal is the unchanged count and the bare peak without annotation.
    ASSERT_TRUE(copy.Apply(0, nullptr, {&refused}, NStr("add")));
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(bare->GetLinkedAnnotations().empty());

    (void)SharedCategoryData::FindOrCreate(NStr("Note"));
    const PasteLabelStruct entry(NStr("Note"), NStr("fresh"));
    SelectPeak(*first, *bare);
    // The same object collects a second time. It must end with one record holding one peak, not
    // with both collections added up.
    copy.CollectSelection(one, true);
    ASSERT_EQ(copy.GetSelections().size(), 1u);
    // The one peak is the bare one. The linked peak is represented by its annotation, which is why
    // that annotation receives "Note" below and no second one is made for it.
    EXPECT_EQ(copy.GetSelections()[0]->peaks.size(), 1u);
    ASSERT_TRUE(copy.Apply(0, nullptr, {&entry}, NStr("add")));
    ASSERT_NE(onPeak->FindLabel(NStr("Note")), nullptr);
    EXPECT_EQ(bare->GetLinkedAnnotations().size(), 1u);
}

// The copy buffer: one entry per category ignoring case; two texts of one category copy
// nothing and say so.
TEST_F(LabelApply, CopyTakesOneTextPerCategory)
{
    CopyPasteManager copyPaste;
    Annotation* a = Labelled(5, 5, "Gene", "abc");
    Annotation* b = Labelled(9, 9, "Gene", "ABC");
    Select(*first, *a);
    Select(*first, *b);
    copyPaste.Copy(*first);
    // "abc" and "ABC" differ only in case, so they count as one text and there is no conflict to
    // report.
    ASSERT_EQ(copyPaste.GetBuffer().size(), 1u);
    EXPECT_TRUE(boxes.Messages().empty());

    Annotation* c = Labelled(13, 13, "Gene", "xyz");
    // The first two annotations are still selected, so the selection now holds "abc", "ABC" and
    // "xyz": two different texts for 'Gene'.
    Select(*first, *c);
    copyPaste.Copy(*first);
    // The entry from the first copy is gone too: a failed copy empties the buffer and does not
    // leave the old content to be pasted.
    EXPECT_TRUE(copyPaste.GetBuffer().empty());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Copy");
    EXPECT_EQ(boxes.Messages()[0].text, "Problem while copying labels");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "Selecting several label for the same category is not allowed. The following "
              "categories have more than one selected label:\n   'Gene'");
}

// Pasting keeps or replaces as answered; the same text or a "Set" label never changes.
TEST_F(LabelApply, PasteAsksBeforeReplacing)
{
    Annotation* a = Labelled(5, 5, "Gene", "abc");
    const PasteLabelStruct same(NStr("Gene"), NStr("ABC"));
    // False means that the annotation was not changed. "ABC" equals the existing "abc" when case
    // is ignored, so the question is not even asked.
    EXPECT_FALSE(same.PasteTo(*a, nullptr, nullptr, true));
    EXPECT_TRUE(boxes.Messages().empty());

    const PasteLabelStruct other(NStr("Gene"), NStr("xyz"));
    // The answer has to be queued first, because the question is put and answered inside PasteTo.
    boxes.Answer(MessageRecorder::kFirstButton); // "Keep"
    EXPECT_FALSE(other.PasteTo(*a, nullptr, nullptr, true));
    EXPECT_EQ(Std(a->FindLabel(NStr("Gene"))->GetValueText()), "abc");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Do you want to replace the existing labels?");
    EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Keep", "Replace"}));
    EXPECT_EQ(boxes.Messages()[0].detail,
              "All selected labels of the category 'Gene' will be replaced with xyz");
    // Buttons are numbered from kFirstButton in the order they are shown, so the next number is
    // "Replace".
    boxes.Answer(MessageRecorder::kFirstButton + 1); // "Replace"
    EXPECT_TRUE(other.PasteTo(*a, nullptr, nullptr, true));
    EXPECT_EQ(Std(a->FindLabel(NStr("Gene"))->GetValueText()), "xyz");
}

// Editing a label gives the new text to the category's labels of every selected annotation.
TEST_F(LabelApply, EditLabelAppliesToTheSelection)
{
    Annotation* a = Labelled(5, 5, "Comment", "one");
    Annotation* b = Labelled(9, 9, "Comment", "two");
    Select(*first, *a);
    Select(*first, *b);
    // Only one text is queued for two annotations. If the command asked once per annotation, the
    // second question would find the queue empty and be cancelled.
    texts.typed = {"both"};
    NDynamicArray<GelPane*> one;
    (void)one.Add(first.get());
    ASSERT_TRUE(EditLabel(a->FindLabel(NStr("Comment")), one, false));
    EXPECT_EQ(texts.shown.size(), 1u);
    // A shown entry reads "title / message / text", so "/ one" proves that the dialog opened with
    // the text of the label being edited and not with "two" from the other annotation.
    EXPECT_NE(texts.shown[0].find("/ one"), std::string::npos);
    EXPECT_EQ(Std(a->FindLabel(NStr("Comment"))->GetValueText()), "both");
    EXPECT_EQ(Std(b->FindLabel(NStr("Comment"))->GetValueText()), "both");
}

namespace
{
/// A stand-in for a label command of the table, for its name and undo records.
class LabelCmd : public Cmd<31291>
{
public:
    explicit LabelCmd(const char* name) : Cmd<31291>(NStr(name), 16, CommandContext::kAlways, 15, -1, true) {}
    // Does nothing, because the tests call the command functions themselves and pass this object
    // along.
    bool Execute(CommandContext&) override { return true; }
};

/// Answers the choice dialogs with a typed name.
class TypedCategory : public CategoryChoicePresenter
{
public:
    // Installed for as long as the object lives; the destructor puts the former presenter back.
    TypedCategory() : m_previous(Install(this)) {}
    ~TypedCategory() override { (void)Install(m_previous); }
    bool SelectOneCategory(const NBaseString&, const NBaseString&, const std::vector<CategoryData*>&,
                           NString& out) override
    {
        // The offered list is ignored, so a test can also return a name that is not in it or that
        // the category rules refuse.
        out = NStr(name.c_str());
        return true;
    }
    bool SelectOrTypeCategory(const NBaseString&, const NBaseString&,
                              const std::vector<CategoryData*>&, NString& out) override
    {
        out = NStr(name.c_str());
        return true;
    }
    bool SelectCategories(const NBaseString&, const NBaseString&, const NStringArray&,
                          NStringArray&) override
    {
        // False reports a cancelled dialog, so only the two single-category questions above get a
        // real answer.
        return false;
    }
    bool RunCheckList(const NBaseString&, const NStringArray&, const NDynamicArray<bool>&,
                      NStringArray&, NDynamicArray<bool>&) override
    {
        return false;
    }
    bool SetupSearchField(RegexSearchField&, const NBaseString&) override { return false; }
    std::string name;

private:
    CategoryChoicePresenter* m_previous;
};
} // namespace

// The confirmation of an operation on selected labels names counts word for word.
TEST_F(LabelApply, ConfirmationCountsLabelsCategoriesRunsAndEmptiedAnnotations)
{
    Annotation* a = Labelled(5, 5, "Gene", "g1");
    Annotation* b = Labelled(9, 9, "Gene", "g2");
    Annotation* c = Labelled(13, 13, "Gene", "g3");
    (void)b->SetLabel(NStr("Comment"), NStr("keep"));
    (void)c->SetLabel(NStr("Comment"), NStr("keep too"));
    for (Annotation* x : {a, b, c})
    {
        OverlayAnnotation& overlay = Overlay(*first, *x);
        overlay.ChangeState(4);
        // Only the 'Gene' labels get the state that Select uses; the "Comment" labels get another
        // one and must stay out of the counts. That leaves 3 labels of 1 category.
        for (int l = 0; l < overlay.GetLabelCount(); ++l)
            overlay.GetLabel(l)->ChangeState(
                overlay.GetLabel(l)->GetLabel().GetCategory().GetName().IsEqual(NStr("Gene")) ? 4
                                                                                             : 5);
    }
    NDynamicArray<GelPane*> one;
    (void)one.Add(first.get());
    CategoryFilter all;
    ASSERT_TRUE(ConfirmLabelOperation(one, NStr("Delete Labels"), NStr("delete"), true, all));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Are you sure you want to delete 3 labels?");
    // The one annotation in brackets is the first, whose only label is 'Gene'. The other two keep
    // their "Comment" label and so are not emptied.
    EXPECT_EQ(boxes.Messages()[0].detail,
              "3 labels of 1 categories on 1 MS-Runs will be deleted (1 annotations).");

    CategoryFilter none;
    // 'Gene' does not meet this requirement, so all 3 selected labels drop out. With nothing left
    // to delete, the call returns false and shows only the problem message, which makes 2 messages
    // in all.
    none.Require(0x101, true);
    EXPECT_FALSE(ConfirmLabelOperation(one, NStr("Delete Labels"), NStr("delete"), true, none));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].text, "Problem with some labels");
    EXPECT_EQ(boxes.Messages()[1].detail,
              "3 labels among 3 selected were ignored because following categories do not "
              "allowed to delete labels:\n           'Gene'");
}

// "Duplicate Labels" into an existing definition keeps its type; into a new name it makes a
// "Text" category; a name the category rules refuse changes nothing.
TEST_F(LabelApply, DuplicateLabelsKeepsTypesAndChecksNames)
{
    // The text "42" can be held by a text category and by a number category, so the same label
    // serves both successful cases below.
    Annotation* a = Labelled(5, 5, "Gene", "42");
    Select(*first, *a);
    LabelCmd command("Duplicate Labels");
    TypedCategory choice;
    struct Case
    {
        const char* name;
        const char* output;
        bool result;
        int type; // -1: no definition afterwards
    };
    // The cases run in turn on the same annotation, so labels and definitions made by an earlier
    // one are still there for the next.
    const std::vector<Case> cases{
        {"NewName", "Gene copy", true, CategoryDataBase::kText},
        {"ExistingNumber", "MS/MS", true, CategoryDataBase::kNumber},
        {"RefusedName", "Bad[name]", false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        choice.name = c.output;
        NDynamicArray<GelPane*> selected;
        (void)selected.Add(first.get());
        boxes.Answer(MessageRecorder::kFirstButton);
        EXPECT_EQ(DuplicateLabels(command, selected), c.result);
        // Find is used here because FindOrCreate would make the very definition whose absence the
        // refused case checks.
        const CategoryData* definition = SharedCategoryData::Find(NStr(c.output));
        if (c.type < 0)
            EXPECT_EQ(definition, nullptr);
        else
        {
            ASSERT_NE(definition, nullptr);
            EXPECT_EQ(definition->GetType(), c.type);
            ASSERT_NE(a->FindLabel(NStr(c.output)), nullptr);
        }
    }
}

// "Add Annotation from Box" makes one annotation per boxed pane and records each before its
// label, so that the command's undo takes them away.
TEST_F(LabelApply, AnnotationsFromBoxesAreUndone)
{
    // Each pane has a box of its own, and the two differ in place and size, so the rectangles
    // below tell which pane an annotation came from.
    first->SetSelectionBox(QRect(4, 4, 20, 16), QPoint(4, 4));
    second->SetSelectionBox(QRect(30, 20, 40, 30), QPoint(30, 20));
    LabelCmd command("Add Annotation from Box");
    DefinitionAnswer::name = "Comment";
    CategoryDefinitionAsker previous = InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask);
    texts.typed = {"boxed"};
    {
        // The record covers just this block. It has to be closed before the undo stack is read
        // below, so the braces matter.
        const NCommandManager::Record record(&command);
        ASSERT_TRUE(AddAnnotationFromBox(command, panes));
    }
    (void)InstallCategoryDefinitionAsker(previous);
    ASSERT_EQ(Count(), 2);
    // The second pane's box comes first in the container, although the panes were passed as first,
    // second. Code that relies on the index must not assume pane order.
    EXPECT_EQ(manager->GetContainer()[0]->GetRect(), QRect(30, 20, 40, 30));
    EXPECT_EQ(manager->GetContainer()[1]->GetRect(), QRect(4, 4, 20, 16));
    const NDynamicArray<NAction*>& stack = gel->GetUndoList().GetUndoStack();
    // Both annotations share a single undo step, so one undo takes back the whole command. The
    // stack holds base pointers, hence the cast to reach the object count.
    ASSERT_EQ(stack.GetCount(), 1);
    auto* undo = dynamic_cast<AnnotationsUndo*>(stack[0]);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->GetObjectCount(), 2);
}
