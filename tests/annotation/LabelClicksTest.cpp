#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/LabelClicks.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NString.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/SheetsCommandHost.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "GelPaneWorld.h"
#include "LabelAnswers.h"
#include "MessageRecorder.h"
#include "PaneMouseScript.h"
#include "PaneRaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The ramp run in one pane with the real annotation layer; dialogs answered by the test.
class LabelClicks : public ::testing::Test
{
protected:
    LabelClicks() : m_previousAsker(InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask))
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        ResetClickChoice();
        DefinitionAnswer::name = "Tag";
        DefinitionAnswer::type = CategoryDataBase::kText;
        gel = OpenRampRun(folder);
        manager = gel->GetAnnotationManager();
        pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    }
    ~LabelClicks() override
    {
        (void)InstallCategoryDefinitionAsker(m_previousAsker);
        NUndoList::GetGlobal().Clear();
        pane.reset();
        gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
    }

    BaseSpot* AddPeak(const QPoint& point)
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(point, QRect(point.x - 2, point.y - 1, point.x + 2, point.y + 1));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    }
    int Count() const { return manager->GetContainer().GetCount(); }
    Annotation& Last() const { return *manager->GetContainer()[Count() - 1]; }

    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    ClipView clip{QPoint(64, 48)};
    std::unique_ptr<GelPane> pane;
    TypedTexts texts;
    MessageRecorder boxes;

private:
    CategoryDefinitionAsker m_previousAsker;
};
} // namespace

// Where the click lands decides which annotation gets the label.
TEST_F(LabelClicks, ClickTargets)
{
    // Empty image: a new one-pixel annotation without peak, labelled and selected.
    texts.typed = {"a"};
    AnnotateAtPoint(*pane, QPoint(10, 12), false);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Last().GetRect(), QRect(10, 12, 10, 12));
    EXPECT_EQ(Last().GetLinkedPeak(), nullptr);
    ASSERT_NE(Last().FindLabel(NStr("Tag")), nullptr);
    EXPECT_EQ(Std(Last().FindLabel(NStr("Tag"))->GetValueText()), "a");
    EXPECT_TRUE(pane->GetAnnotationOverlays().HasSelectedAnnotations());

    // A peak with exactly one annotation: that annotation takes the label, none is made.
    BaseSpot* peak = AddPeak(QPoint(30, 20));
    AnnotateAtPoint(*pane, QPoint(30, 20), true);
    ASSERT_EQ(Count(), 2);
    Annotation& onPeak = Last();
    EXPECT_EQ(onPeak.GetLinkedPeak(), peak);
    texts.typed = {"b"};
    CategoryData* other = &SharedCategoryData::FindOrCreate(NStr("Note"));
    DefinitionAnswer::name = "Note";
    (void)other;
    AnnotateAtPoint(*pane, QPoint(30, 20), false);
    EXPECT_EQ(Count(), 2);
    ASSERT_NE(onPeak.FindLabel(NStr("Note")), nullptr);

    // A peak with two annotations: a third one is made and linked.
    (void)Annotation::CreateAt(*manager, QRect(30, 20, 30, 20), peak);
    ASSERT_EQ(peak->GetLinkedAnnotations().size(), 2u);
    AnnotateAtPoint(*pane, QPoint(30, 20), true);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(peak->GetLinkedAnnotations().size(), 3u);
}

// The repeat-last form asks like the plain one before any choice; cancelling changes nothing.
TEST_F(LabelClicks, RepeatLastBeforeAnyChoiceAsks)
{
    AnnotateAtPoint(*pane, QPoint(5, 5), true); // no text typed: cancelled
    EXPECT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(Count(), 0);
    texts.typed = {"x"};
    AnnotateAtPoint(*pane, QPoint(5, 5), true);
    EXPECT_EQ(texts.shown.size(), 2u);
    EXPECT_EQ(Count(), 1);
    AnnotateAtPoint(*pane, QPoint(6, 6), true);
    EXPECT_EQ(texts.shown.size(), 2u); // remembered now
    EXPECT_EQ(Count(), 2);
}

/// A category that refuses every value while `refusing` is set.
class StrictCategory : public AnnotationCategory
{
public:
    StrictCategory(CategoryData& definition, AnnotationManager& manager)
        : AnnotationCategory(definition, manager, kSaveOrdinary)
    {
    }
    bool CheckLabelText(const NBaseString& text, NString& normalised) override
    {
        return !refusing && AnnotationCategory::CheckLabelText(text, normalised);
    }
    static AnnotationCategory* Make(CategoryData& definition, AnnotationManager& manager)
    {
        return new StrictCategory(definition, manager);
    }
    static inline bool refusing = false;
};

// A new annotation whose text the category refuses goes again.
TEST_F(LabelClicks, RefusedTextLeavesNoEmptyAnnotation)
{
    static CategoryKind strict{"StrictCategory", AnnotationCategory::kSaveOrdinary,
                               &StrictCategory::Make};
    ASSERT_NE(SharedCategoryData::Create(NStr("Strict"), strict, QColor(1, 2, 3)), nullptr);
    DefinitionAnswer::name = "Strict";
    StrictCategory::refusing = false;
    texts.typed = {"words"};
    AnnotateAtPoint(*pane, QPoint(5, 5), false);
    ASSERT_EQ(Count(), 1);
    StrictCategory::refusing = true;
    AnnotateAtPoint(*pane, QPoint(9, 9), true);
    EXPECT_EQ(Count(), 1);
    StrictCategory::refusing = false;
}

// A double click on an annotation's point adds a label to it.
TEST_F(LabelClicks, DoubleClickOnTheAnchorAddsALabel)
{
    Annotation* a = Annotation::CreateAt(*manager, QRect(20, 20, 20, 20), nullptr);
    (void)a->SetLabel(NStr("Comment"), NStr("c"));
    OverlayAnnotation& overlay =
        *OverlayAnnotationManager::Of(*pane)->GetContainer()->GetOverlay(a->GetIndex());
    const QRect mapped = pane->ModelToViewRect(QRect(20, 20, 20, 20));
    const QPoint anchor(mapped.right, mapped.bottom);
    texts.typed = {"from click"};
    NMouseEvent event(anchor, 0, pane.get(), 1, true);
    EXPECT_TRUE(overlay.OnClicked(event));
    ASSERT_NE(a->FindLabel(NStr("Tag")), nullptr);
    EXPECT_EQ(Std(a->FindLabel(NStr("Tag"))->GetValueText()), "from click");
    EXPECT_EQ(Count(), 1);
}

// In the "Selection" mode a double click on the image makes a labelled annotation at the
// clicked pixel; on an annotation's point the annotation takes the press and gets the label
// instead; a band selects the annotations inside it and the right button's band removes them.
TEST_F(LabelClicks, SelectionModePressesReachTheAnnotations)
{
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    FixedDoubleClick doubleClick;
    const MouseMode mode(3);
    OverlayAnnotationManager& layer = *OverlayAnnotationManager::Of(*pane);
    // A double click runs no mouse task: nothing is queued for it.
    const auto press = [&](const QPoint& from, const QPoint& to, int button)
    {
        if (!doubleClick.answer)
            input.Drag(from, {to});
        EXPECT_TRUE(pane->OnMouseDown(NMouseEvent(from, 0, pane.get(), button, false)));
    };

    doubleClick.answer = true;
    texts.typed = {"made"};
    const QPoint at = pane->ModelToViewPoint(QPoint(10, 12));
    press(at, at, NMouseEvent::kLeft);
    ASSERT_EQ(Count(), 1);
    Annotation& made = Last();
    EXPECT_EQ(made.GetRect(), QRect(10, 12, 10, 12));
    ASSERT_NE(made.FindLabel(NStr("Tag")), nullptr);
    EXPECT_EQ(Std(made.FindLabel(NStr("Tag"))->GetValueText()), "made");
    EXPECT_TRUE(layer.HasSelectedAnnotations());

    const QRect mapped = pane->ModelToViewRect(made.GetRect());
    const QPoint anchor(mapped.right, mapped.bottom);
    DefinitionAnswer::name = "Note";
    texts.typed = {"second"};
    press(anchor, anchor, NMouseEvent::kLeft);
    EXPECT_EQ(Count(), 1) << "the annotation took the double click";
    ASSERT_NE(made.FindLabel(NStr("Note")), nullptr);
    EXPECT_EQ(Std(made.FindLabel(NStr("Note"))->GetValueText()), "second");

    // A band takes the annotations whose anchor was last drawn inside it.
    (void)DrawPane(*pane);
    doubleClick.answer = false;
    const QPoint empty(2, 45); // left of the label block
    press(empty, empty, NMouseEvent::kLeft);
    EXPECT_FALSE(layer.HasSelectedAnnotations()) << "a plain click elsewhere unselects";
    const QPoint from = pane->ModelToViewPoint(QPoint(2, 2));
    const QPoint to = pane->ModelToViewPoint(QPoint(30, 30));
    press(from, to, NMouseEvent::kLeft);
    EXPECT_TRUE(layer.HasSelectedAnnotations()) << "the band took the annotation inside";
    press(from, to, NMouseEvent::kRight);
    EXPECT_FALSE(layer.HasSelectedAnnotations()) << "the right button's band removed it";
}
