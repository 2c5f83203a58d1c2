/*
 * Builds sheets of MS-Run panes for a match-set node or a list of classes and keeps them bound to
 * the match table of the node's root. The two Open functions at the end have the sheets manager
 * create an empty sheet, let it queue its MS-Runs in a LoadPaneManager, and delete it again when
 * that fails. Both kinds of sheet go through BindMatchSet, which loads the panes first, then the
 * root's matches, and last attaches the listener that refreshes the match labels. A sheet unloads
 * only a root it loaded itself, and its listener goes before that unload.
 */
#include "sheets/MatchSetSheet.h"

#include "base/QBusyState.h"
#include "command/CommandHost.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/RootPaneFocus.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/// cls and every class below it.
void CollectClassTree(NClass* cls, std::vector<NClass*>& out)
{
    // Appends without clearing out, parents first: for A with children B and C it adds A, B, C.
    out.push_back(cls);
    for (NClass* child : cls->GetChildren())
        CollectClassTree(child, out);
}

void FocusSheets(void* /*data*/)
{
    // The manager is looked up when the callback runs, since it may be gone by then.
    if (SheetsManager* manager = GetSheetsManager())
        RootPaneFocus::Take(*manager);
}

/// The sheets take the keyboard focus once the event that opened a sheet is over: a double
/// click in the workspace tree leaves it in the tree until then.
void FocusSheetsLater()
{
    QDelayedCallbackManager::Get().Schedule(0.0, FocusSheets, nullptr);
}
} // namespace

const NRuntimeInfo MatchSetSheet::s_runtimeInfo("MatchSetSheet");

int MatchSetSheet::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* MatchSetSheet::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& MatchSetSheet::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void MatchSetSheet::MatchSetListener::OnNotify()
{
    // The match identifiers of the panes come with the peak labels; a table that goes leaves
    // the sheet unbound from it.
    if (GetObject() == nullptr)
        m_sheet.m_matchSet = nullptr;
    m_sheet.RefreshMatchIds();
}

MatchSetSheet::MatchSetSheet(SheetsManager* manager, const NBaseString& name)
    : MatchSetSheet(manager, name, kMatchSetSheet)
{
}

MatchSetSheet::MatchSetSheet(SheetsManager* manager, const NBaseString& name, int kind)
    : Sheet(manager, name, kind)
{
}

MatchSetSheet::~MatchSetSheet()
{
    // The listener goes before the unload; otherwise the table's last notification would make
    // OnNotify walk the panes of a sheet that is being destroyed.
    m_listener.reset();
    m_matchSet = nullptr;
    // Only a load of this sheet is given back: another sheet may hold the same matches.
    if (m_loadedRoot != nullptr)
        m_loadedRoot->Unload();
    m_loadedRoot = nullptr;
}

bool MatchSetSheet::OpenMatchSet(NPopulation* node)
{
    if (node == nullptr || node->GetReferenceLeaf() == nullptr)
        return false;
    if (const NPopulation::RootData* data = node->GetTreeRootData())
        StoreDisplayMassStep(data->massStep);
    std::vector<NPopulationLeaf*> leaves;
    node->CollectAllLeaves(leaves, true);
    LoadPaneManager loader;
    for (NPopulationLeaf* leaf : leaves)
        loader.AddLeaf(leaf);
    return BindMatchSet(node, loader);
}

bool MatchSetSheet::BindMatchSet(NPopulation* node, LoadPaneManager& loader)
{
    m_population = node;
    if (node == nullptr || !loader.LoadAll(*this, false, true))
        return false;
    // The opened panes are the selection, so that the sheet's commands work on them at once.
    SelectPanes(loader.GetPanes(), true);
    // A sheet bound earlier gives up its old root here in the destructor's order: the listener,
    // the pointer to the table, then the load itself.
    if (m_loadedRoot != nullptr)
    {
        m_listener.reset();
        m_matchSet = nullptr;
        m_loadedRoot->Unload();
        m_loadedRoot = nullptr;
    }
    NPopulation* root = node->GetRoot();
    if (!root->Load())
        return false;
    // Noted as soon as the load succeeds, so that the destructor gives it back even when the root
    // turns out to have no match set.
    m_loadedRoot = root;
    m_matchSet = root->GetRootData()->GetMatchSet();
    if (m_matchSet == nullptr)
        return false;
    m_listener = std::make_unique<MatchSetListener>(*this);
    m_listener->Attach(m_matchSet);
    RefreshMatchIds();
    ResetReference();
    // The new panes take the cursor of the mouse mode.
    CommandHost& host = CommandHost::Get();
    host.SetMouseMode(host.GetMouseMode(), host.GetMouseModeKind());
    return true;
}

void MatchSetSheet::RefreshMatchIds()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
            if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
                overlay->RefreshLabel(BaseSpotOverlay::kMatchLabel);
    }
}

void MatchSetSheet::SetShowOnlyEnabledPeaks(bool on)
{
    if (on == m_onlyEnabledPeaks)
        return;
    // This sets the flag and asks for a redraw; the peaks change only when ApplyEnabledPeaksFilter
    // is called afterwards.
    m_onlyEnabledPeaks = on;
    Invalidate();
}

void MatchSetSheet::ApplyEnabledPeaksFilter()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    // Each pane is redrawn once, whatever the number of peaks changed.
    std::vector<std::unique_ptr<SpotOverlayManager::RedrawBatch>> batches;
    batches.reserve(std::size_t(panes.GetCount()));
    for (GelPane* pane : panes)
        batches.push_back(std::make_unique<SpotOverlayManager::RedrawBatch>(pane->GetSpotOverlays()));
    // Everything is shown first, so that peaks hidden by an earlier pass come back when they have
    // been enabled since or the flag is now off.
    SendEventToPeakLayers(panes, NVisualObject::kSetVisible);
    if (!m_onlyEnabledPeaks)
        return;
    NDynamicArray<Gel*> gels;
    GetAllGels(gels);
    bool anyEnabled = false;
    for (Gel* gel : gels)
    {
        const SpotsManager* spots = gel->GetSpotsManager();
        if (spots == nullptr)
            continue;
        // A peak has overlays only in the panes of its MS-Run; looking in the others would
        // scan their overlays for every peak.
        NDynamicArray<GelPane*> own;
        for (GelPane* pane : panes)
            if (&pane->GetGel() == gel)
                (void)own.Add(pane);
        for (BaseSpot* peak : spots->GetSpots())
        {
            if (peak->IsEnabled())
                anyEnabled = true;
            else
                peak->SetVisibleIn(own, NVisualObject::kClearVisible);
        }
    }
    // Without a single enabled peak, also when no MS-Run has a spots manager, the whole peak
    // layers are hidden. With 3 of 10 peaks enabled, the loop above has hidden the other 7 and
    // this step is skipped.
    if (!anyEnabled)
        SendEventToPeakLayers(panes, NVisualObject::kClearVisible);
}

bool MatchSetSheet::Save(const NDynamicArray<Gel*>& /*gels*/)
{
    NDynamicArray<Gel*> shown;
    GetAllGels(shown);
    // A sheet without MS-Runs counts as saved, even when it is not bound to a node.
    if (shown.GetCount() == 0)
        return true;
    NProject* project = m_population != nullptr ? m_population->GetProject() : nullptr;
    if (project == nullptr)
        return false;
    QBusyState busy;
    return project->Save();
}

bool MatchSetSheet::IsModified()
{
    // The root is asked for the absence of changes, hence the negation. Without a table only the
    // base class's check decides.
    if (m_matchSet != nullptr && !m_matchSet->GetRoot().NoPairTableModified())
        return true;
    return Sheet::IsModified();
}

bool MatchSetSheet::SetDisplayMassStep(double step, bool active)
{
    // The base class decides first; when it returns false, the root keeps its step and is not
    // marked as modified.
    if (!Sheet::SetDisplayMassStep(step, active))
        return false;
    if (m_population != nullptr)
    {
        NPopulation* root = m_population->GetRoot();
        if (NPopulation::RootData* data = root->GetRootData())
        {
            data->massStep = float(step);
            root->SetModified(true);
        }
    }
    return true;
}

const NRuntimeInfo AnalysisSetSheet::s_runtimeInfo("AnalysisSetSheet");

int AnalysisSetSheet::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* AnalysisSetSheet::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& AnalysisSetSheet::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

AnalysisSetSheet::AnalysisSetSheet(SheetsManager* manager, const NBaseString& name)
    : MatchSetSheet(manager, name, kAnalysisSetSheet)
{
}

AnalysisSetSheet::~AnalysisSetSheet()
{
    // This body runs before the base destructor, so the classes forget the sheet while its panes
    // and its match table are still there.
    std::vector<NClass*> shown;
    for (NClass* cls : m_classes)
        CollectClassTree(cls, shown);
    for (NClass* cls : shown)
        cls->UnregisterSheet(this);
    m_classes.RemoveLast(m_classes.GetCount());
}

bool AnalysisSetSheet::OpenClasses(const NDynamicArray<NClass*>& classes)
{
    m_classes.RemoveLast(m_classes.GetCount());
    (void)m_classes.SetCapacity(classes.GetCount(), false);
    NClass::ResetPalette();
    LoadPaneManager loader;
    std::vector<NClass::ClassGel*> queued;
    for (NClass* cls : classes)
    {
        (void)m_classes.Add(cls);
        std::vector<NClass::ClassGel*> entries;
        cls->CollectGels(entries, true);
        // An entry reached through two classes is queued where it first appears: entries 1, 2 from
        // one class and 2, 3 from the next give 1, 2, 3.
        for (NClass::ClassGel* entry : entries)
            if (std::find(queued.begin(), queued.end(), entry) == queued.end())
            {
                queued.push_back(entry);
                loader.AddClassGel(entry);
            }
        cls->RegisterSheet(this);
    }
    if (classes.GetCount() == 0)
        return false;
    // The last class supplies the node to bind, which relies on the classes sharing one match set.
    // The test above keeps the index from becoming -1 for an empty list.
    return BindMatchSet(classes[classes.GetCount() - 1]->GetMatchSet(), loader);
}

NClass* AnalysisSetSheet::FindShownClass(NClass* cls) const
{
    // Walking outwards from cls makes the nearest shown class win, even when its parent is shown
    // too. A null cls gives null.
    for (NClass* node = cls; node != nullptr; node = node->GetParent())
        for (int i = m_classes.GetCount() - 1; i >= 0; --i)
            if (m_classes[i] == node)
                return node;
    return nullptr;
}

MatchSetSheet* OpenMatchSetSheet(NPopulation* node)
{
    SheetsManager* manager = GetSheetsManager();
    if (node == nullptr || manager == nullptr)
        return nullptr;
    if (!NPopulation::EnsureReferences(node, false, "Open MatchSet"))
        return nullptr;
    Sheet* sheet = manager->CreateSheet(node->GetName(), Sheet::kMatchSetSheet);
    if (sheet == nullptr)
        return nullptr;
    auto* opened = static_cast<MatchSetSheet*>(sheet->RuntimeCast(MatchSetSheet::s_runtimeInfo));
    if (opened == nullptr || !opened->OpenMatchSet(node))
    {
        // The destructor also undoes a half-finished binding: it drops the listener and unloads
        // the root if this sheet had loaded it.
        delete sheet;
        return nullptr;
    }
    FocusSheetsLater();
    return opened;
}

AnalysisSetSheet* OpenAnalysisSetSheet(const NBaseString& name,
                                       const NDynamicArray<NClass*>& classes)
{
    SheetsManager* manager = GetSheetsManager();
    if (manager == nullptr)
        return nullptr;
    Sheet* sheet = manager->CreateSheet(name, Sheet::kAnalysisSetSheet);
    if (sheet == nullptr)
        return nullptr;
    auto* opened =
        static_cast<AnalysisSetSheet*>(sheet->RuntimeCast(AnalysisSetSheet::s_runtimeInfo));
    if (opened == nullptr || !opened->OpenClasses(classes))
    {
        // OpenClasses may already have registered the sheet with its classes; the destructor takes
        // that back.
        delete sheet;
        return nullptr;
    }
    FocusSheetsLater();
    return opened;
}
