/*
 * Swaps a saved copy of the shared category definitions with their live state, so one record
 * serves both undo and redo.
 */
#include "prefs/SharedCategoriesDataUndo.h"

#include "command/NUndoList.h"
#include "prefs/SharedCategoryData.h"

namespace
{
SharedCategoriesDataUndo::Redraw g_redraw = nullptr;
} // namespace

SharedCategoriesDataUndo* SharedCategoriesDataUndo::Record(NCmd* command)
{
    auto record = std::make_unique<SharedCategoriesDataUndo>(command);
    SharedCategoriesDataUndo* pushed = record.get();
    NUndoList::GetGlobal().Push(std::move(record));
    return pushed;
}

SharedCategoriesDataUndo::Redraw SharedCategoriesDataUndo::InstallRedraw(Redraw redraw)
{
    const Redraw previous = g_redraw;
    g_redraw = redraw;
    return previous;
}

void SharedCategoriesDataUndo::Capture()
{
    m_snapshot.clear();
    const auto& all = SharedCategoryData::GetAll();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        m_snapshot.push_back(**it);
}

void SharedCategoriesDataUndo::Apply()
{
    // The copies move out first because Capture clears m_snapshot and refills it with the state
    // that a redo needs.
    const std::vector<CategoryData> copies = std::move(m_snapshot);
    Capture();
    // Capture stored them last to first, so this reverse walk re-creates missing definitions in
    // their registry order.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it)
        FindOrCreateSharedCategory(it->GetName()).AssignKeepingAttributes(*it);
    if (g_redraw != nullptr)
        g_redraw();
}
