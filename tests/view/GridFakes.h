#pragma once

#include "ViewFakes.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "ScriptedCapture.h"
#include "view/QInputDevice.h"
#include "view/QViewServices.h"

#include <memory>
#include <string>
#include <vector>

// Grids for the tests: named cells, selectable content, a grid that counts its layouts and
// activations, and view services that log what the framework asks of the layers above it.

/// A cell with a name; empty while told so, or while its content grid has no cells.
class NamedCell : public NGridCell
{
public:
    NamedCell(std::string cellName, int key = 0, bool framed = true)
        : NGridCell(key, framed), name(std::move(cellName))
    {
    }

    bool IsEmpty() const override
    {
        if (innerGrid != nullptr)
            return innerGrid->GetCount() == 0;
        return empty;
    }

    std::string name;
    bool empty = false;
    NGridPane* innerGrid = nullptr; // the content, when it is a grid
};

/// A content view that takes part in click selection; its children are listed.
class SelectableView : public WithChildren<NView>
{
public:
    SelectableView() : WithChildren<NView>(nullptr) {}
    bool IsSelectable() const override { return true; }
};

/// A grid that counts its layouts and logs its activations.
class CountingGrid : public NGridPane
{
public:
    explicit CountingGrid(NBaseView* parent) : NGridPane(parent, nullptr) {}
    void Layout() override
    {
        ++layouts;
        NGridPane::Layout();
    }
    void OnCellsActivated(const NDynamicArray<int>& indices) override
    {
        for (int index : indices)
            activated.push_back(index);
    }

    int layouts = 0;
    std::vector<int> activated;
};

/// The names of the grid's cells in order, "ABC".
inline std::string Order(const NGridPane& grid)
{
    std::string order;
    for (int i = 0; i < grid.GetCount(); ++i)
        order += static_cast<NamedCell*>(grid.GetCell(i))->name;
    return order;
}

/// Logs the cursors and copies asked for; answers the preferences it is given. Installed while
/// it lives, with a copier that logs into it.
class FakeViewServices : public QViewServices
{
public:
    FakeViewServices()
        : m_previous(QViewServices::Install(this)), m_previousCopier(InstallPaneAreaCopier(Copy))
    {
    }
    FakeViewServices(const FakeViewServices&) = delete;
    FakeViewServices& operator=(const FakeViewServices&) = delete;
    ~FakeViewServices() override
    {
        (void)InstallPaneAreaCopier(m_previousCopier);
        QViewServices::Install(m_previous);
    }

    QCursor::State SetTableCursor(int entry) override
    {
        cursors.push_back(entry);
        return QCursor::State{};
    }
    bool IsSelectionOutlinerOn() override { return outliner; }
    bool AreMassSpectraVertical() override { return verticalSpectra; }
    void OnGridRelaidOut(NGridPane&) override { ++relayouts; }
    bool MaySwitchLastMove(NGridPane&) override { return maySwitch; }

    std::vector<int> cursors;
    std::vector<QRect> copies;
    int relayouts = 0;
    bool outliner = true;
    bool verticalSpectra = false;
    bool maySwitch = true;

private:
    static bool Copy(NBaseView&, const QRect& area)
    {
        static_cast<FakeViewServices*>(QViewServices::Get())->copies.push_back(area);
        return true;
    }

    QViewServices* m_previous;
    PaneAreaCopier m_previousCopier;
};

