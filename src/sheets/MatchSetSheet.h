#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationListener.h"
#include "project/MatchSet.h"
#include "project/NClass.h"
#include "sheets/Sheet.h"

#include <memory>

class GelPane;
class LoadPaneManager;
class NClass;
class NPopulation;
class NPopulationLeaf;
class QRect;

/// A sheet of the MS-Runs of one match-set node, bound to the match table of the node's root
/// while it lives. Made empty by the sheets manager, bound once, deleted by its opener when the
/// opening fails. User-interface thread only.
class MatchSetSheet : public Sheet
{
public:
    using RuntimeClass = TRuntimeClass<MatchSetSheet, Sheet>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Follows the match table for its sheet; told after each change of the table and once
    /// more when the table goes.
    class MatchSetListener : public NModificationListener<MatchSet>
    {
    public:
        explicit MatchSetListener(MatchSetSheet& sheet) : m_sheet(sheet) {}
        void OnNotify() override;
        [[nodiscard]] bool Agrees() override { return true; }

    private:
        MatchSetSheet& m_sheet;
    };

    MatchSetSheet(SheetsManager* manager, const NBaseString& name);
    /// Unregisters the listener and releases the matches it loaded before the panes go.
    ~MatchSetSheet() override;

    /// Fills the fresh sheet with the MS-Runs of node's leaves (fusions left out), the root's
    /// mass step taken as the display mass step; false when node has no reference MS-Run or
    /// the binding fails.
    bool OpenMatchSet(NPopulation* node);
    /// Loads the queued MS-Runs into the sheet (the new panes selected, Esc not allowed) and
    /// binds it to the match table of node's root; false when nothing loaded or the matches
    /// cannot be loaded.
    bool BindMatchSet(NPopulation* node, LoadPaneManager& loader);

    /// True for no MS-Run; otherwise the project of the bound node is saved (false unbound).
    bool Save(const NDynamicArray<Gel*>& gels) override;
    /// Unsaved match changes in the bound tree, or a modified MS-Run shown.
    [[nodiscard]] bool IsModified() override;
    [[nodiscard]] MatchSet* GetMatchSet() override { return m_matchSet; }
    [[nodiscard]] NPopulation* GetPopulation() override { return m_population; }
    [[nodiscard]] bool ShowsClasses() const override { return false; }
    [[nodiscard]] bool ShowsMatchSet() const override { return true; }
    /// A change is kept as the mass step of the bound root, which becomes modified.
    bool SetDisplayMassStep(double step, bool active) override;

    /// Takes the match label of every peak overlay of the sheet's panes again.
    void RefreshMatchIds();

    /// Crops each pane's MS-Run to its selection box into a new file of the project's "Raw
    /// Images" folder, added as a leaf at the end of the source's match set, its peaks in the
    /// matches of the peaks they copy while the matches are loaded; panes of one DIGE set are
    /// cropped together with one box. Panes without a proper box are skipped.
    void CropMSRuns(const NDynamicArray<GelPane*>& panes);

    /// The "Show only Enabled Peaks" state of the sheet.
    [[nodiscard]] bool ShowsOnlyEnabledPeaks() const { return m_onlyEnabledPeaks; }
    /// A change redraws the sheet's panes.
    void SetShowOnlyEnabledPeaks(bool on);
    /// Shows every peak of the sheet's panes; then, with the flag on, hides the peaks of the
    /// sheet's MS-Runs that are not enabled, and every peak when none of them has an enabled one.
    void ApplyEnabledPeaksFilter();

protected:
    MatchSetSheet(SheetsManager* manager, const NBaseString& name, int kind);

private:
    /// Crops gel, the MS-Run of source, into a new leaf at the end of source's match set;
    /// false when nothing was added.
    bool CropLeaf(NPopulationLeaf& source, Gel& gel, const QRect& box);
    void CropDige(NPopulation& dige, const QRect& box);

    bool m_onlyEnabledPeaks = false;
    NPopulation* m_population = nullptr; // not owned; null until bound
    MatchSet* m_matchSet = nullptr;      // not owned; the root data's
    std::unique_ptr<MatchSetListener> m_listener;
    NPopulation* m_loadedRoot = nullptr; // the root whose matches this sheet loaded
};

/// A match-set sheet of the MS-Runs of a list of classes of one match set, one stack per class
/// in the class's colour for the sheet.
class AnalysisSetSheet : public MatchSetSheet
{
public:
    using RuntimeClass = TRuntimeClass<AnalysisSetSheet, MatchSetSheet>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    AnalysisSetSheet(SheetsManager* manager, const NBaseString& name);
    /// The classes and their sub-classes forget the sheet and its colours.
    ~AnalysisSetSheet() override;

    [[nodiscard]] bool ShowsClasses() const override { return true; }

    /// Shows the classes in the given order, each MS-Run entry once (also when classes
    /// overlap), the colour cycle restarted; false for an empty list or a failed binding.
    bool OpenClasses(const NDynamicArray<NClass*>& classes);
    /// The nearest of cls and its ancestors that the sheet shows; null when none.
    [[nodiscard]] NClass* FindShownClass(NClass* cls) const;
    [[nodiscard]] const NDynamicArray<NClass*>& GetClasses() const { return m_classes; }

private:
    NDynamicArray<NClass*> m_classes; // not owned
};

/// A new current sheet of node's MS-Runs named after node, its references chosen first
/// ("Open MatchSet"); null when the choice for node was cancelled or nothing was opened.
MatchSetSheet* OpenMatchSetSheet(NPopulation* node);
/// A new current sheet of the classes named name; null when nothing was opened.
AnalysisSetSheet* OpenAnalysisSetSheet(const NBaseString& name,
                                       const NDynamicArray<NClass*>& classes);
/// A match-set sheet of the nearest match set above the stored stacks' MS-Runs (the parent of
/// a lone leaf), named after it; null when no MS-Run is found in the workspace's projects.
MatchSetSheet* RestoreMatchSetSheet(const NBaseString& name,
                                    const NDynamicArray<Sheet::StackData*>& stacks);
/// An analysis-set sheet named name of the classes named as the stored stacks whose own
/// entries hold the stack's first MS-Run; null when nothing was opened.
AnalysisSetSheet* RestoreAnalysisSetSheet(const NBaseString& name,
                                          const NDynamicArray<Sheet::StackData*>& stacks);

/// True when the MS-Run of entry has the kind and identifier of the GelID at identity.
[[nodiscard]] bool ClassGelHasIdentity(const NClass::ClassGel& entry, const void* identity);
using ClassGelPredicate = bool (*)(const NClass::ClassGel& entry, const void* data);
/// The first MS-Run entry of cls (with recurse, of its sub-classes too) for which predicate
/// holds; null when none.
[[nodiscard]] NClass::ClassGel* FindClassGel(NClass& cls, bool recurse,
                                             ClassGelPredicate predicate, const void* data);
