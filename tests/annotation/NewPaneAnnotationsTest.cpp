// The annotation display a new pane takes from the current sheet.
#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// A visible sheets manager with the real annotation layers and one annotated MS-Run.
class NewPaneAnnotations : public ::testing::Test
{
protected:
    NewPaneAnnotations()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        GelPane::InstallFactory();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        WriteIms(folder / "run.ims", 40, 30);
        run = OpenRun(folder / "run.ims");
        Annotation* annotation =
            Annotation::CreateAt(*run->GetAnnotationManager(), QRect(5, 5, 5, 5), nullptr);
        (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    }
    ~NewPaneAnnotations() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        run.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
    }

    static bool Hidden(GelPane& pane) { return pane.GetAnnotationOverlays().AreAnnotationsHidden(); }
    static bool LabelShown(GelPane& pane)
    {
        OverlayAnnotationManager& layer = *OverlayAnnotationManager::Of(pane);
        return layer.GetContainer()->GetOverlay(0)->IsVisible();
    }

    FakeRootPanePeerFactory peers;
    TempFolder folder;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    Ptr<Gel> run;
};

// A new pane hides its annotations only when the current sheet already has panes and every one
// of them hides its own; a pane of a sheet that is not current follows nothing.
TEST_F(NewPaneAnnotations, HideThemWhenEveryPaneOfTheCurrentSheetDoes)
{
    const struct
    {
        const char* name;
        std::vector<bool> othersHidden;
        bool current;
        bool hidden;
    } cases[] = {
        {"NoOtherPane", {}, true, false},
        {"AllOthersHidden", {true, true}, true, true},
        {"OneOtherShown", {true, false}, true, false},
        {"OthersHiddenOnASheetNotCurrent", {true, true}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sheet* sheet = manager->CreateSheet(NStr(c.name), Sheet::kRawDataSheet);
        Sheet* other = manager->CreateSheet(NStr("Other"), Sheet::kRawDataSheet);
        ASSERT_TRUE(manager->SetCurrentSheet(c.current ? sheet : other));
        for (const bool hide : c.othersHidden)
        {
            GelPane* pane = sheet->AddPane(*run, NStr("S"), 0);
            ASSERT_NE(pane, nullptr);
            if (hide)
                pane->GetAnnotationOverlays().SetAnnotationsState(NVisualObject::kClearVisible);
        }
        GelPane* made = sheet->AddPane(*run, NStr("S"), 0);
        ASSERT_NE(made, nullptr);
        NDynamicArray<GelPane*> added;
        (void)added.Add(made);
        ApplyDisplayDefaultsToPanes(added);
        EXPECT_EQ(Hidden(*made), c.hidden);
        EXPECT_EQ(LabelShown(*made), !c.hidden);
        delete other;
        delete sheet;
        RunDelayedCallbacks();
    }
}
// The annotation layers of a pane are found as such only when the pane has the real ones.
TEST_F(NewPaneAnnotations, OnlyTheRealLayersAreFoundAsAnnotationOverlays)
{
    Sheet* sheet = manager->CreateSheet(NStr("Layers"), Sheet::kRawDataSheet);
    GelPane* real = sheet->AddPane(*run, NStr("S"), 0);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(static_cast<PaneAnnotationLayer*>(OverlayAnnotationManager::Of(*real)),
              &real->GetAnnotationOverlays());
    const PaneAnnotationLayer::Factory previous = PaneAnnotationLayer::InstallFactory(nullptr);
    GelPane* plain = sheet->AddPane(*run, NStr("S"), 0);
    (void)PaneAnnotationLayer::InstallFactory(previous);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(OverlayAnnotationManager::Of(*plain), nullptr);
    EXPECT_EQ(static_cast<PaneAnnotationLayer*>(OverlayAnnotationManager::Of(*real)),
              &real->GetAnnotationOverlays());
    delete sheet;
    RunDelayedCallbacks();
}
} // namespace
