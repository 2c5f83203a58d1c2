#pragma once

// A sheet of two MS-Runs in panes, current in a sheets manager of its own: run 0 holds a charge
// of two isotopes and a lone peak, run 1 two lone peaks (one disabled); the peak sets "Picked"
// (run 0) and "Checked" (run 1); the categories "Flag" (yes/no) and "Note" (text), each with a
// label linked to a peak.

#include "reports/NSpotTable.h"
#include "reports/ReportColumnSets.h"

#include "command/ClickCmd.h"
#include "msrun/Charge.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsSet.h"
#include "prefs/CategoryData.h"
#include "reports/DrawSpotPane.h"
#include "sheets/SheetsManager.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"

#include "AnnotationCommandWorld.h"
#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "TempFolder.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// Peak-set edits record their undo under the program's click command.
class ClickHost : public GelHost
{
public:
    ClickHost() : m_previous(Install(this)) {}
    ClickHost(const ClickHost&) = delete;
    ClickHost& operator=(const ClickHost&) = delete;
    ~ClickHost() override { (void)Install(m_previous); }
    NCmd* GetClickCommand(Click) override { return &::GetClickCommand(ClickAction::EditSpotsSet); }

private:
    GelHost* m_previous;
};

inline std::string Text(NTable& table, int row, int column)
{
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    NString text;
    value.ToString(text);
    return text.GetText();
}

inline std::vector<std::string> Captions(const NColumnArray& columns)
{
    std::vector<std::string> out;
    for (const NColumn& column : columns)
        out.emplace_back(column.caption.GetText());
    return out;
}

/// A native tool bar that shows nothing.
class SilentToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(QToolBar::Entry&) override {}
    void AddComboBox(QToolBar::Entry&, int) override {}
    void AddWindow(QToolBar::Entry&, QControl&) override {}
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    void RemoveTool(QToolBar::Entry&) override {}
    void RebuildTools(const std::vector<QToolBar::Entry*>&) override {}
    void SetComboItems(QToolBar::Entry&, const NStringArray&, int) override {}
    int FindComboItem(QToolBar::Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(QToolBar::Entry&, const NBaseString&) override { return 0; }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    int GetComboSelection(QToolBar::Entry&) override { return -1; }
    void SetComboSelection(QToolBar::Entry&, int) override {}
    NString GetComboItemText(QToolBar::Entry&, int) override { return NString(); }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}
};

/// Window peers whose windows get a real tool bar over a silent native one.
class BarPeer : public FakeWindowPeer
{
public:
    using FakeWindowPeer::FakeWindowPeer;
    std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override
    {
        return std::make_unique<QToolBar>(std::make_unique<SilentToolPeer>());
    }
};

class BarPeerFactory : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow&, const QWindowResource&, QBaseWindow*) override
    {
        auto peer = std::make_unique<BarPeer>(*this);
        peer->rect = initialRect;
        return peer;
    }
};

/// The annotation world's sheet, current in a sheets manager of its own.
class ManagedSheetWorld : public AnnotationCommandWorld
{
protected:
    ~ManagedSheetWorld() override
    {
        std::vector<GelPaneMS*> loading(panes.begin(), panes.end());
        pump.Pump();
        pump.WaitForWorker(loading);
        pump.Pump();
        panes.clear();
        delete sheet;
        sheet = nullptr;
        host.sheet = nullptr;
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }
    Sheet* NewSheet() override
    {
        Sheet* made = NewSheetOfKind(manager.get(), NStr("Runs"), kind);
        manager->AddSheet(made);
        EXPECT_TRUE(manager->SetCurrentSheet(made));
        return made;
    }

    FakeRootPanePeerFactory rootPeers;
    BarPeerFactory windowPeers;
    FakeTableFactory tables;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    int kind = Sheet::kRawDataSheet;
};

class PeakSheetWorld : public ManagedSheetWorld
{
protected:
    PeakSheetWorld()
    {
        // The tables' default columns become the "Current" templates, as at start-up.
        InstallObjectTableColumnSets();
        preferences->templates.Reset();
        DrawSpotPane::ClearCache();
        MakeSheet(2);
        // Run 0: a charge of two isotopes and a lone peak; run 1: two lone peaks, one disabled.
        charge = new Charge();
        charge->SetCharge(2);
        NDynamicArray<BaseSpot*> all;
        for (int k = 0; k < 2; ++k)
        {
            auto* isotope = new Isotope();
            const QPoint at(20 + 50 * k, 40);
            isotope->SetPositionAndBox(at, QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1));
            charge->AddChild(isotope);
            (void)all.Add(isotope);
            isotopes.push_back(isotope);
        }
        (void)all.Add(charge);
        runs[0]->GetSpotsManager()->AddSpots(all, false);
        charge->UpdateFromIsotopes();
        lone = AddPeak(0, QPoint(150, 90));
        other = AddPeak(1, QPoint(30, 30));
        BaseSpot* disabled = AddPeak(1, QPoint(60, 60));
        disabled->SetEnabled(false);

        NDynamicArray<BaseSpot*> members;
        (void)members.Add(lone);
        runs[0]->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Picked"), members);
        members.RemoveLast(members.GetCount());
        (void)members.Add(other);
        runs[1]->GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Checked"), members);

        Define("Flag", CategoryDataBase::kSet);
        Define("Note", CategoryDataBase::kText);
        Linked(*other, "Note", "first");
        Linked(*lone, "Flag", "Flag");
    }

    static void Define(const char* name, int type)
    {
        CategoryData& definition = FindOrCreateSharedCategory(NStr(name));
        definition.SetNameAndType(NStr(name), type);
        definition.SetAttributes(CategoryDataBase::kEditLabelsBit);
    }
    Annotation* Linked(BaseSpot& peak, const char* category, const char* text)
    {
        Gel& gel = *peak.GetGel();
        Annotation* a = Annotation::CreateAt(*gel.GetAnnotationManager(), peak.GetBounds(), &peak);
        (void)a->SetLabel(NStr(category), NStr(text));
        return a;
    }
    int Row(const NSpotTable& table, const BaseSpot* peak) const
    {
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (table.GetPeak(row) == peak)
                return row;
        return -1;
    }
    static bool InSet(BaseSpot& peak, const char* set)
    {
        NDynamicArray<BaseSpot*> members;
        peak.GetGel()->GetSpotsSetManager().GetSetPeaks(NStr(set), members);
        for (int i = 0; i < members.GetCount(); ++i)
            if (members[i] == &peak)
                return true;
        return false;
    }
    /// The idle time after an edit.
    static void Idle() { QDelayedCallbackManager::Get().FireDue(); }

    /// The category columns after the two peak-set columns.
    static constexpr int kFlag = 17;
    static constexpr int kNote = 18;

    ClickHost clicks;
    Charge* charge = nullptr;
    std::vector<BaseSpot*> isotopes;
    BaseSpot* lone = nullptr;
    BaseSpot* other = nullptr;
};
