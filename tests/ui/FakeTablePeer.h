#pragma once

#include "base/NString.h"
#include "ui/QTableControlPeer.h"
#include "ui/QTableRowModel.h"

/// A native table that keeps its rows, counts redraws and remembers what it was asked.
class FakeTablePeer : public QTableControlPeer
{
public:
    QPoint GetPosition() override { return QPoint(rect.left, rect.top); }
    QPoint GetSize() override { return QPoint(rect.right - rect.left + 1, rect.bottom - rect.top + 1); }
    void Move(const QPoint& /*position*/, bool /*repaint*/) override {}
    void Resize(const QPoint& /*size*/) override {}
    void Show(bool /*show*/) override {}
    void Enable(bool /*enable*/) override {}
    bool IsShown() override { return true; }
    bool IsEnabled() override { return true; }
    void Repaint() override { ++redraws; }
    void GetText(NString& out) override { out = NString(); }
    void SetText(const NBaseString& /*text*/) override {}

    QTableRowModel& GetRows() override { return rows; }
    void Populate() override
    {
        rows.Populate();
        ++populates;
    }
    void Redraw() override { ++redraws; }
    int GetRowHeight() override { return rowHeight; }
    void SetFocusedRowKeepSelection(int position) override
    {
        rows.SetFocusedPosition(position);
        ++redraws;
    }
    void EnsureVisible(int position) override { shownRow = position; }
    void BestFitColumn(int item) override { fitted = item; }
    void BestFitAllColumns() override { ++fitAll; }
    void FitLastColumn(bool /*bestFit*/) override {}
    void FitColumnsToTitles() override {}
    int GetWidthForColumns() override
    {
        int width = 0;
        for (int i = 0; i < rows.GetColumnCount(); ++i)
            width += rows.GetColumn(i)->width;
        return width;
    }
    bool IsUserSized() override { return userSized; }
    void SetUserSized(bool on) override { userSized = on; }
    void ApplyOptions() override {}

    QTableRowModel rows;
    QRect rect;
    int rowHeight = 17;
    int redraws = 0;
    int populates = 0;
    int shownRow = -1;
    int fitted = -1;
    int fitAll = 0;
    bool userSized = true;
};

/// Makes FakeTablePeers while it lives; the last one made stays reachable.
class FakeTableFactory : public QTableControlPeer::Factory
{
public:
    FakeTableFactory() : m_previous(QTableControl::InstallPeerFactory(this)) {}
    ~FakeTableFactory() override { (void)QTableControl::InstallPeerFactory(m_previous); }
    QTableControlPeer* Create(QBaseWindow* /*window*/, const QRect& at, bool /*border*/) override
    {
        last = new FakeTablePeer;
        last->rect = at;
        return last;
    }

    FakeTablePeer* last = nullptr;

private:
    QTableControlPeer::Factory* m_previous;
};
