/*
 * Takes a snapshot of what a sheet shows, read through the command host, and condenses it into the
 * flag bits that enable masks are tested against. Update fills the pane arrays first, derives the
 * MS-Runs and the three booleans from them, and sets the flags last. Later changes to the sheet do
 * not show here until Update runs again.
 */
#include "command/CommandContext.h"

#include "base/NException.h"
#include "command/CommandHost.h"

namespace
{
template <class T> void Add(NDynamicArray<T*>& array, T* item)
{
    if (!array.Add(item))
        throw QMemoryException();
}
} // namespace

void CollectDistinctGels(const NDynamicArray<GelPane*>& panes, NDynamicArray<Gel*>& out)
{
    CommandHost& host = CommandHost::Get();
    for (GelPane* pane : panes)
    {
        Gel* gel = host.GetPaneGel(*pane);
        // Null is skipped because a pane may have no MS-Run. Panes showing runs A, B, A add A, B.
        if (gel != nullptr && out.IndexOf(gel) < 0)
            Add(out, gel);
    }
}

void CommandContext::Update(Sheet* sheet)
{
    CommandHost& host = CommandHost::Get();
    m_sheet = sheet;
    m_sheetsManager = host.GetSheetsManager();
    // The MS-Run arrays are emptied too: they would otherwise keep the MS-Runs of the previous
    // sheet, which may have been closed since.
    m_selectedPanes.RemoveLast(m_selectedPanes.GetCount());
    m_allPanes.RemoveLast(m_allPanes.GetCount());
    m_selectedGels.RemoveLast(m_selectedGels.GetCount());
    m_allGels.RemoveLast(m_allGels.GetCount());
    if (sheet != nullptr)
    {
        host.GetSelectedPanes(*sheet, m_selectedPanes);
        host.GetAllPanes(*sheet, m_allPanes);
    }
    // Both pane arrays must be filled by now. Without a sheet they are empty, and so are the
    // MS-Run arrays.
    CollectDistinctGels(m_allPanes, m_allGels);
    CollectDistinctGels(m_selectedPanes, m_selectedGels);

    m_showsAnnotations = host.AnyPaneHasAnnotations(m_selectedPanes);
    int peakOverlays = 0;
    for (GelPane* pane : m_selectedPanes)
        peakOverlays += host.GetPeakOverlayCount(*pane);
    m_showsPeaks = peakOverlays > 0;
    m_selectionBox = false;
    // One pane with a box is enough, so the search ends at the first one found.
    for (int i = m_selectedPanes.GetCount() - 1; i >= 0 && !m_selectionBox; --i)
        m_selectionBox = host.HasSelectionBox(*m_selectedPanes[i]);

    // A sheet with a selected pane that shows peaks, but no box or annotations, gives 128 + 32 + 1
    // + 4 = 165.
    m_flags = kAlways;
    if (sheet != nullptr)
        m_flags |= kSheet;
    if (m_selectedPanes.GetCount() > 0)
        m_flags |= kPaneSelected;
    if (m_selectionBox)
        m_flags |= kSelectionBox;
    if (m_showsPeaks)
        m_flags |= kPeaksShown;
    if (m_showsAnnotations)
        m_flags |= kAnnotationsShown;
}

bool CommandContext::IsSheetOfKind(int k) const
{
    return m_sheet != nullptr && CommandHost::Get().GetSheetKind(*m_sheet) == k;
}
