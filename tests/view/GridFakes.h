#pragma once

#include "ViewFakes.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "ui/QMouseCapture.h"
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

/// The pointer and the capture loop, played from a list of pointer states: Run hands them to
/// the client one by one until it exits. Installed while it lives.
class ScriptedCapture : public QInputDevice, public QMouseCapture
{
public:
    ScriptedCapture()
        : m_previousDevice(QInputDevice::Install(this)),
          m_previousCapture(QMouseCapture::Install(this))
    {
    }
    ScriptedCapture(const ScriptedCapture&) = delete;
    ScriptedCapture& operator=(const ScriptedCapture&) = delete;
    ~ScriptedCapture() override
    {
        QMouseCapture::Install(m_previousCapture);
        QInputDevice::Install(m_previousDevice);
    }

    void MoveTo(const QPoint& screen) { steps.push_back({screen, true, keys}); }
    void Release() { steps.push_back({current.screen, false, keys}); }

    bool GetMouseState(QPoint& screen) override
    {
        screen = current.screen;
        return current.buttonDown;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int) override { return false; }
    void Run(Client& client) override
    {
        ++runs;
        m_exit = false;
        std::size_t next = 0;
        while (!m_exit)
        {
            if (next < steps.size())
                current = steps[next++];
            else
                current.buttonDown = false; // the script ran out: the button goes up
            client.OnPointer(current);
        }
    }
    void Exit() override { m_exit = true; }

    PointerState current;
    std::vector<PointerState> steps;
    int keys = 0;
    int runs = 0;

private:
    QInputDevice* m_previousDevice;
    QMouseCapture* m_previousCapture;
    bool m_exit = false;
};
