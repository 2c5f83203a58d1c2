/*
 * Lets command code run against plain objects whose public fields a test fills in. The test links
 * gels, panes and a sheet by raw pointers and sets current; FakeCommandHost then answers each
 * query by reading those fields. Nothing here owns the linked objects, so they have to outlive the
 * host's use of them. ProbeCmd and ToggleProbeCmd supply the other side: commands that count their
 * runs and do what the test gave them.
 */
#pragma once

#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Stand-ins for the model objects that the command library only knows by name. Some test
// programs also link the program's own classes of these names, so the stand-ins' constructors
// and destructors are always inlined: a call never reaches the program's symbols of the same
// names, whatever the optimisation.
#define SPX_STAND_IN [[gnu::always_inline]] inline

class Gel
{
public:
    SPX_STAND_IN explicit Gel(int fileIndex) { identity.index = fileIndex, identity.kind = 1; }
    SPX_STAND_IN ~Gel() {}

    NAction::GelIdentity identity;
    // Made with the gel and no pane, where a GelPane's list gets both and a Sheet's gets neither.
    NUndoList undoList{nullptr, this};
};

class GelPane
{
public:
    SPX_STAND_IN explicit GelPane(Gel& g) : gel(&g) {}
    SPX_STAND_IN ~GelPane() {}

    Gel* gel;
    // GetSelectedPanes goes by this flag alone. The fields below do not depend on it, so a test
    // sets each one it needs.
    bool selected = false;
    bool selectionBox = false;
    int peakOverlays = 0;
    int selectedPeaks = 0;
    bool annotations = false;
    int selectedAnnotations = 0;
    // Has to stay below gel: members are initialised in the order of declaration, and this one
    // reads gel.
    NUndoList undoList{this, gel};
};

class Sheet
{
public:
    SPX_STAND_IN Sheet() {}
    SPX_STAND_IN ~Sheet() {}

    int kind = 1;
    std::vector<GelPane*> panes;
    NUndoList undoList{nullptr, nullptr};
    // Not owned. While it is null, CollectSheetUndoLists gives out the sheet's own list alone.
    NUndoList* matchSetList = nullptr;
};

class SheetsManager
{
public:
    SPX_STAND_IN SheetsManager() {}
    SPX_STAND_IN ~SheetsManager() {}
};

#undef SPX_STAND_IN

/// A host over the stand-ins, installed for its lifetime.
class FakeCommandHost : public CommandHost
{
public:
    // The host that was in place is kept and put back by the destructor, so hosts may nest as long
    // as the last one made ends first.
    FakeCommandHost() : m_previous(Install(this)) {}
    FakeCommandHost(const FakeCommandHost&) = delete;
    FakeCommandHost& operator=(const FakeCommandHost&) = delete;
    ~FakeCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return mode; }
    void SetCommandIcon(int number, int icon) override
    {
        // Notes each call in order, repeats included, before the base class does its own part.
        icons.emplace_back(number, icon);
        CommandHost::SetCommandIcon(number, icon);
    }
    SheetsManager* GetSheetsManager() override { return &manager; }
    Sheet* GetCurrentSheet() override { return current; }
    int GetSheetKind(Sheet& sheet) override { return sheet.kind; }
    void GetSelectedPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override
    {
        // Emptied first, so that an array reused from an earlier call holds only the panes of this
        // one.
        out.RemoveLast(out.GetCount());
        for (GelPane* pane : sheet.panes)
            if (pane->selected)
                out.Add(pane);
    }
    void GetAllPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override
    {
        out.RemoveLast(out.GetCount());
        for (GelPane* pane : sheet.panes)
            out.Add(pane);
    }
    void CollectSheetUndoLists(Sheet& sheet, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
        out.Add(&sheet.undoList);
        if (sheet.matchSetList != nullptr)
            out.Add(sheet.matchSetList);
    }
    Gel* GetPaneGel(GelPane& pane) override { return pane.gel; }
    bool HasSelectionBox(GelPane& pane) override { return pane.selectionBox; }
    int GetPeakOverlayCount(GelPane& pane) override { return pane.peakOverlays; }
    // Adds up the panes it is given, selected or not: two panes with 2 and 3 selected peaks give
    // 5, an empty array gives 0.
    int CountSelectedPeaks(const NDynamicArray<GelPane*>& panes) override
    {
        int count = 0;
        for (GelPane* pane : panes)
            count += pane->selectedPeaks;
        return count;
    }
    int CountSelectedAnnotations(const NDynamicArray<GelPane*>& panes) override
    {
        int count = 0;
        for (GelPane* pane : panes)
            count += pane->selectedAnnotations;
        return count;
    }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>& panes) override
    {
        for (GelPane* pane : panes)
            if (pane->annotations)
                return true;
        return false;
    }
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.undoList; }
    void CollectPaneUndoLists(GelPane& pane, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
        out.Add(&pane.undoList);
    }
    NUndoList& GetGelUndoList(Gel& gel) override { return gel.undoList; }
    NAction::GelIdentity GetGelIdentity(Gel& gel) override { return gel.identity; }
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        // Compares the index alone, so gels that differ only in kind count as the same, and the
        // first match in openGels wins. Null means that the gel is not open.
        for (Gel* gel : openGels)
            if (gel->identity.index == identity.index)
                return gel;
        return nullptr;
    }

    int mode = 1;
    // Null until the test sets it, and GetCurrentSheet passes that null on.
    Sheet* current = nullptr;
    SheetsManager manager;
    std::vector<std::pair<int, int>> icons;
    std::vector<Gel*> openGels;

private:
    CommandHost* m_previous;
};

/// A command whose number, kind and masks are given at run time and whose Execute runs a
/// function (true when none).
class ProbeCmd : public NCmd
{
public:
    ProbeCmd(const char* name, int number, int kind = 16, unsigned enableMask = 128,
             int menuMask = 15, int icon = -1)
        : NCmd(NStr(name), kind, enableMask, menuMask, number, icon, true), m_number(number)
    {
    }

    int GetId() const override { return m_number; }
    bool Execute(CommandContext& context) override
    {
        // Counted before the action runs, so an action that reads runs finds its own call
        // included, and one that fails or throws is counted too.
        ++runs;
        return action ? action(context) : true;
    }

    std::function<bool(CommandContext&)> action;
    int runs = 0;

private:
    int m_number;
};

/// A toggle command whose toggle and check states are set from outside.
class ToggleProbeCmd : public ProbeCmd
{
public:
    ToggleProbeCmd(const char* name, int number, bool checked = false, unsigned enableMask = 128)
        : ProbeCmd(name, number, 16, enableMask), checked(checked)
    {
    }
    // Both state queries below read the same field, so they agree. Execute does not flip it; a
    // test that wants this does it in action.
    bool IsToggle() const override { return true; }
    bool GetToggleState() const override { return checked; }
    bool IsChecked() const override { return checked; }

    bool checked;
};
