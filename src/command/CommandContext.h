#pragma once

#include "base/NDynamicArray.h"

class Gel;
class GelPane;
class Sheet;
class SheetsManager;

/// The state commands are enabled against and run with: the sheet, its panes, the selected
/// panes, their distinct MS-Runs and the context flags. The arrays do not own what they hold.
class CommandContext
{
public:
    // Context flags: a command is enabled when its enable mask shares a bit with them.
    static constexpr unsigned kAlways = 128;
    static constexpr unsigned kSheet = 32;
    static constexpr unsigned kPaneSelected = 1;
    static constexpr unsigned kSelectionBox = 2;
    static constexpr unsigned kPeaksShown = 4;
    static constexpr unsigned kAnnotationsShown = 8;

    CommandContext() = default;
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    /// Rebuilds everything from sheet (null for none) through the command host.
    void Update(Sheet* sheet);
    /// True when there is a sheet of kind k.
    [[nodiscard]] bool IsSheetOfKind(int k) const;

    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }
    [[nodiscard]] SheetsManager* GetSheetsManager() const { return m_sheetsManager; }
    [[nodiscard]] const NDynamicArray<GelPane*>& GetAllPanes() const { return m_allPanes; }
    /// The distinct MS-Runs of all panes, in pane order.
    [[nodiscard]] const NDynamicArray<Gel*>& GetAllGels() const { return m_allGels; }
    [[nodiscard]] const NDynamicArray<GelPane*>& GetSelectedPanes() const
    {
        return m_selectedPanes;
    }
    /// The distinct MS-Runs of the selected panes, in pane order.
    [[nodiscard]] const NDynamicArray<Gel*>& GetSelectedGels() const { return m_selectedGels; }
    [[nodiscard]] unsigned GetFlags() const { return m_flags; }
    [[nodiscard]] bool SelectionShowsPeaks() const { return m_showsPeaks; }
    [[nodiscard]] bool SelectionShowsAnnotations() const { return m_showsAnnotations; }
    [[nodiscard]] bool HasSelectionBox() const { return m_selectionBox; }

private:
    Sheet* m_sheet = nullptr;
    SheetsManager* m_sheetsManager = nullptr;
    NDynamicArray<GelPane*> m_allPanes;
    NDynamicArray<Gel*> m_allGels;
    NDynamicArray<GelPane*> m_selectedPanes;
    NDynamicArray<Gel*> m_selectedGels;
    unsigned m_flags = kAlways;
    bool m_showsPeaks = false;
    bool m_showsAnnotations = false;
    bool m_selectionBox = false;
};

/// Appends the MS-Run of each pane, in pane order, skipping MS-Runs already in out.
void CollectDistinctGels(const NDynamicArray<GelPane*>& panes, NDynamicArray<Gel*>& out);
