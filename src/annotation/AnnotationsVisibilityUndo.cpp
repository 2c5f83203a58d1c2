/*
 * Keeps display states for undo at two levels: colour, visibility and text offset of single
 * overlays in a pane, and the visibility of whole categories in a sheet. Overlays are found again
 * by annotation identifier and categories by name, so no record holds a pointer to what it
 * describes. Both restores walk their records from the last, save the current state, apply the
 * held one and keep the saved states for the next run. Recording must therefore come before the
 * change.
 */
#include "annotation/AnnotationsVisibilityUndo.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStringArray.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "sheets/Sheet.h"

#include <memory>

AnnotationVisibilitySnapShot::AnnotationVisibilitySnapShot(const OverlayAnnotation& overlay)
    : id(overlay.GetAnnotation().GetId()), color(overlay.GetColor()),
      visible(overlay.IsVisible()), textOffsetX(overlay.GetTextOffset().x),
      textOffsetY(overlay.GetTextOffset().y), selected(overlay.IsSelected())
{
}

// Each property is compared first, so an overlay already in the recorded state gets no calls.
// Visibility and selection are changed through set and clear events, not by passing the value.
void AnnotationVisibilitySnapShot::ApplyTo(OverlayAnnotation& overlay, bool withSelection) const
{
    if (overlay.GetColor() != color)
        overlay.SetColor(color);
    if (overlay.IsVisible() != visible)
        overlay.ChangeState(visible ? NVisualObject::kSetVisible : NVisualObject::kClearVisible);
    if (overlay.GetTextOffset() != QPoint(textOffsetX, textOffsetY))
        overlay.SetTextOffset(textOffsetX, textOffsetY);
    if (withSelection && overlay.IsSelected() != selected)
        overlay.ChangeState(selected ? NVisualObject::kSetSelected : NVisualObject::kClearSelected);
}

void AnnotationsVisibilitySnapShot::Restore(GelPane& pane, bool withSelection)
{
    // Comes before the states are saved, so the saved ones describe a pane without selection.
    // Selected flags from the original recording take effect only with withSelection.
    pane.UnselectAllObjects();
    std::vector<AnnotationVisibilitySnapShot> current;
    current.reserve(m_records.size());
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    OverlayAnnotationContainer* container = layer != nullptr ? layer->GetContainer() : nullptr;
    // From the last record, so an overlay recorded twice ends in its oldest state. With red and
    // then blue held and green current, it turns blue and then red, and green and blue are held
    // afterwards.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
    {
        OverlayAnnotation* overlay =
            container != nullptr ? container->FindOverlayOfAnnotation(it->id) : nullptr;
        // Without a layer or container no overlay is found, and the swap below leaves no records
        // at all.
        if (overlay == nullptr)
            continue;
        current.emplace_back(*overlay);
        it->ApplyTo(*overlay, withSelection);
    }
    m_records.swap(current);
}

void AnnotationsVisibilityUndo::Apply()
{
    if (GelPane* pane = GetOwner())
        m_snapShot.Restore(*pane, false);
}

void AnnotationsVisibilityUndoCreator::Undo::Add(const OverlayAnnotation& overlay)
{
    m_snapShot.Add(overlay);
    SetObjectCount(m_snapShot.GetCount());
}

// The entry is pushed empty at the first call and filled through m_undo afterwards. That pointer
// is good only while the list of the pane keeps the entry.
void AnnotationsVisibilityUndoCreator::Record(const OverlayAnnotation& overlay)
{
    if (m_undo == nullptr)
    {
        auto undo = std::make_unique<Undo>(m_command);
        m_undo = undo.get();
        m_pane.GetUndoList().Push(std::move(undo));
    }
    m_undo->Add(overlay);
}

// ---------------------------------------------------------------------------------------------

namespace
{
bool SameName(const NHashString& a, const NHashString& b)
{
    return a.IsEqual(b);
}

void SheetPanes(Sheet& sheet, NDynamicArray<GelPane*>& panes)
{
    GelPaneHost::Get().GetSheetPanes(sheet, panes);
}
} // namespace

OverlayAnnotationCategory* FindSheetOverlayCategory(Sheet& sheet, const NBaseString& name)
{
    NDynamicArray<GelPane*> panes;
    SheetPanes(sheet, panes);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]))
            if (OverlayAnnotationCategory* category = layer->FindOverlayCategoryByName(name))
                return category;
    return nullptr;
}

// Appends to out without clearing it, and compares names only with those met in this call. A
// category present in several panes is represented by the one in the last of them.
void CollectSheetOverlayCategories(Sheet& sheet, std::vector<OverlayAnnotationCategory*>& out)
{
    NDynamicArray<GelPane*> panes;
    SheetPanes(sheet, panes);
    std::vector<NHashString> names;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
        if (layer == nullptr)
            continue;
        for (int c = layer->GetCategoryCount() - 1; c >= 0; --c)
        {
            OverlayAnnotationCategory& category = layer->GetCategory(c);
            const NHashString name(category.GetCategory().GetName());
            bool seen = false;
            for (const NHashString& known : names)
                seen = seen || SameName(known, name);
            if (seen)
                continue;
            names.push_back(name);
            out.push_back(&category);
        }
    }
}

// Visibility comes from the one category that represents each name, even where other panes differ.
// The reversed walk here and the one in Restore cancel out, so categories are restored in the
// order they were collected.
void CategoriesSnapShot::TakeAll(Sheet& sheet)
{
    m_records.clear();
    std::vector<OverlayAnnotationCategory*> categories;
    CollectSheetOverlayCategories(sheet, categories);
    for (auto it = categories.rbegin(); it != categories.rend(); ++it)
        m_records.push_back({NHashString((*it)->GetCategory().GetName()), (*it)->IsVisible()});
}

// Names that no pane knows are left out. The record takes the spelling of the category itself,
// which can differ in case from the given name.
void CategoriesSnapShot::TakeNamed(Sheet& sheet, const NStringArray& names)
{
    m_records.clear();
    for (int i = names.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationCategory* category = FindSheetOverlayCategory(sheet, *names[i]))
            m_records.push_back({NHashString(category->GetCategory().GetName()),
                                 category->IsVisible()});
}

void CategoriesSnapShot::Restore(Sheet& sheet)
{
    std::vector<CategorySnapShot> current;
    current.reserve(m_records.size());
    NDynamicArray<GelPane*> panes;
    SheetPanes(sheet, panes);
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
    {
        OverlayAnnotationCategory* found = FindSheetOverlayCategory(sheet, it->name.GetText());
        if (found == nullptr)
            continue;
        // Saved even when nothing has to change, so the record is still there for the next
        // restore.
        current.push_back({it->name, found->IsVisible()});
        if (found->IsVisible() == it->visible)
            continue;
        const int event = it->visible ? NVisualObject::kSetVisible : NVisualObject::kClearVisible;
        // The event goes to the category in each pane that has it, not just the one compared. With
        // shown recorded and the compared one hidden, they all receive kSetVisible.
        for (int i = panes.GetCount() - 1; i >= 0; --i)
            if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]))
                if (OverlayAnnotationCategory* category =
                        layer->FindOverlayCategory(it->name.GetText()))
                    category->SetState(event);
    }
    m_records.swap(current);
}

// The entry stores no sheet; it acts on whichever one is current when it is applied, and does
// nothing without one.
void CategoryUndo::Apply()
{
    if (Sheet* sheet = CommandHost::Get().GetCurrentSheet())
        m_snapShot.Restore(*sheet);
}

void CategoryUndo::RecordAll(Sheet& sheet, NCmd* command)
{
    auto undo = std::make_unique<CategoryUndo>(command);
    undo->m_snapShot.TakeAll(sheet);
    sheet.GetUndoList().Push(std::move(undo));
}

// The entry is pushed even when none of the names was found, and then holds no records.
void CategoryUndo::RecordNamed(Sheet& sheet, NCmd* command, const NStringArray& names)
{
    auto undo = std::make_unique<CategoryUndo>(command);
    undo->m_snapShot.TakeNamed(sheet, names);
    sheet.GetUndoList().Push(std::move(undo));
}
