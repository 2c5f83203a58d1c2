/*
 * Turns a mouse click or a rectangle into a labelled annotation, and gives selected labels a new
 * text. A click is resolved first to an annotation, then to a category and text, and last to a
 * label that is selected in the pane. The choice confirmed in the dialog stays in one static
 * object shared by later clicks, which lets a repeated click skip the dialog. A new annotation is
 * recorded for undo before it gets its label. Editing takes another path: it hands the text to
 * NCopyLabels, which applies it to the collected selection.
 */
#include "annotation/LabelClicks.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryParams.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/NCopyLabels.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NHashString.h"
#include "base/NSharedString.h"
#include "base/NString.h"
#include "base/NStringManager.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "view/NVisualObject.h"

#include <memory>

namespace
{
/// The category and text chosen last through the dialog; user-interface thread only. The
/// category's name is held in the program's string manager.
struct ClickChoice
{
    NSharedString category{NStringManager::Instance()};
    NString text;
};
ClickChoice& Remembered()
{
    // Built on the first call, and with it comes the request for the string manager's instance; an
    // object at namespace scope would make that request during static initialisation.
    static ClickChoice choice;
    return choice;
}

constexpr int kSelectEvent = 4;
constexpr int kUnselectEvent = 5;

bool InSheetOfKind3(GelPane& pane)
{
    Sheet* sheet = pane.GetSheet();
    return sheet != nullptr && CommandHost::Get().GetSheetKind(*sheet) == 3;
}

/// The label's overlay and its annotation's overlay in the pane are selected.
void SelectLabelOverlay(GelPane& pane, const Annotation& annotation, const AnnotationLabel& label)
{
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    if (layer == nullptr || layer->GetContainer() == nullptr)
        return;
    OverlayAnnotation* overlay = layer->GetContainer()->GetOverlay(annotation.GetIndex());
    if (overlay == nullptr)
        return;
    // The label may have no overlay in this pane; the annotation's overlay is selected all the
    // same.
    if (OverlayAnnotationLabel* labelOverlay =
            overlay->FindLabelOfCategory(label.GetCategory().GetName()))
        labelOverlay->ChangeState(kSelectEvent);
    overlay->ChangeState(kSelectEvent);
}
} // namespace

void ResetClickChoice()
{
    // AnnotateByClick takes an empty key as "nothing chosen yet", so the next repeated click opens
    // the dialog.
    Remembered().category.SetEmpty();
    Remembered().text = NString();
}

void AnnotateByClick(GelPane& pane, Annotation* annotation, const QPoint& point, bool repeatLast)
{
    if (InSheetOfKind3(pane))
        return;
    Gel& gel = pane.GetGel();
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return;
    BaseSpot* peak = nullptr;
    if (annotation == nullptr)
    {
        SpotsManager* peaks = gel.GetSpotsManager();
        peak = peaks != nullptr ? peaks->FindSpotAt(point) : nullptr;
        // Just one linked annotation is a clear target. With none, or with two, annotation stays
        // null and a new one is created below, with the peak passed along.
        if (peak != nullptr && peak->GetLinkedAnnotations().size() == 1)
            annotation = peak->GetLinkedAnnotations().front();
    }
    // Picked after the peak lookup, because a click on a peak with one annotation adds a label to
    // it and creates nothing. The command's name is also the title of the dialog.
    NCmd& command = GetClickCommand(annotation != nullptr ? ClickAction::AddLabelByClick
                                                          : ClickAction::CreateAnnotationByClick);
    const NCommandManager::Record record(&command);

    CategoryData* definition = nullptr;
    NString text;
    if (repeatLast && !Remembered().category.GetKey().IsEmpty())
    {
        // A remembered name that is no longer found leaves definition null, so the dialog below
        // asks after all.
        definition = SharedCategoryData::Find(Remembered().category.GetKey().GetText());
        text = Remembered().text;
    }
    if (definition == nullptr)
    {
        if (!ChooseCategoryAndLabelForRun(SetLabelParam::Get(), definition, text,
                                          command.GetName().GetName(), *manager, annotation))
            return;
        (void)Remembered().category.Set(NHashString(definition->GetName()));
        // Reached only after a confirmed dialog: a cancelled one leaves the earlier choice and the
        // pane's selection as they were.
        Remembered().text = text;
        pane.GetAnnotationOverlays().SetAnnotationsState(kUnselectEvent);
    }

    AnnotationsUndoCreator undo(&command);
    AnnotationLabel* label = nullptr;
    if (annotation != nullptr)
    {
        undo.Record(*annotation);
        label = annotation->SetLabel(definition->GetName(), text);
    }
    else
    {
        // Both corners are the clicked point: a click at (120, 45) gives the rectangle 120, 45,
        // 120, 45.
        annotation = Annotation::CreateAt(*manager, QRect(point.x, point.y, point.x, point.y),
                                          peak);
        if (annotation == nullptr)
            return;
        // Recorded while the annotation has no label yet, so the entry holds the state before
        // SetLabel.
        undo.Record(*annotation);
        label = annotation->SetLabel(definition->GetName(), text);
        if (label == nullptr)
        {
            // A refused text must not leave an empty annotation behind.
            (void)annotation->DeleteLabel(nullptr, true);
            return;
        }
    }
    // An existing annotation can refuse the text too; it is kept then, and nothing is selected.
    if (label != nullptr)
        SelectLabelOverlay(pane, *annotation, *label);
}

void AddLabelByClick(GelPane& pane, Annotation& annotation, bool repeatLast)
{
    // The point is not read: with an annotation given, both the peak lookup and CreateAt are
    // skipped.
    AnnotateByClick(pane, &annotation, QPoint(0, 0), repeatLast);
}

void AnnotateAtPoint(GelPane& pane, const QPoint& point, bool repeatLast)
{
    AnnotateByClick(pane, nullptr, point, repeatLast);
}

Annotation* CreateAnnotationWithLabel(GelPane& pane, const CategoryData& definition,
                                      const NBaseString& text, const QRect& rect,
                                      AnnotationsUndoCreator* undo)
{
    // Done before the checks, so the old selection is gone even when null is returned.
    pane.GetAnnotationOverlays().SetAnnotationsState(kUnselectEvent);
    AnnotationManager* manager = pane.GetGel().GetAnnotationManager();
    if (manager == nullptr)
        return nullptr;
    Annotation* annotation = Annotation::CreateAt(*manager, rect, nullptr);
    if (annotation == nullptr)
        return nullptr;
    if (undo != nullptr)
        undo->Record(*annotation);
    AnnotationLabel* label = annotation->SetLabel(definition.GetName(), text);
    if (label == nullptr)
    {
        (void)annotation->DeleteLabel(nullptr, true);
        return nullptr;
    }
    SelectLabelOverlay(pane, *annotation, *label);
    return annotation;
}

bool EditLabel(AnnotationLabel* label, const NDynamicArray<GelPane*>& panes, bool askReplace)
{
    NCopyLabels copy;
    copy.CollectSelection(panes, false);
    if (copy.GetSelections().empty() || label == nullptr)
        return false;
    AnnotationCategory& category = label->GetCategory();
    const CategoryData& definition = category.GetDefinition();
    const int type = definition.GetType();
    // The bit alone is not enough: labels of set and auto-numbering categories are refused even
    // where it is set.
    if (!definition.HasAttribute(1u << 4) || type == CategoryDataBase::kSet ||
        type == CategoryDataBase::kAutoNumbering)
    {
        ShowMessage(nullptr, NMessageKind::Information, NStr("Edit Label"),
                    NStr("Not possible to edit label"),
                    NString(NStr("Editing label from category '"), category.GetName(),
                            NStr("' is not allowed.")),
                    -1);
        return false;
    }
    Annotation& annotation = label->GetAnnotation();
    NString text;
    // A script or the history gives the text the dialog gave when the edit was recorded.
    const std::unique_ptr<NParameterList> list = SetLabelParam::Get().NewList();
    NCommandManager& commands = NCommandManager::Instance();
    // Parameter 0 is the category's name and parameter 1 the text. Only the text is read back,
    // since the category is that of label.
    if (commands.GetScriptParameters(*list))
        text = list->GetAt(1)->GetString();
    else
    {
        if (!annotation.GetManager().AskLabelText(NStr("Edit Label"), &annotation, definition,
                                                  text))
            return false;
        // Stored once the dialog is confirmed, at the positions read above; a cancelled edit
        // records nothing.
        list->GetAt(0)->SetString(category.GetName());
        list->GetAt(1)->SetString(text);
        commands.RecordParameters(*list);
    }
    // Apply gets the address of this entry, so it must live until that call is over. The mode is 1
    // here when asking, where the commands in LabelCommands.cpp pass 2.
    const PasteLabelStruct entry(category.GetName(), text);
    (void)copy.Apply(askReplace ? 1 : 0, NCommandManager::Instance().FindCommand(40083), {&entry},
                     NStr("edit"));
    // True means that the edit was handed to Apply, whose own result is dropped.
    return true;
}
