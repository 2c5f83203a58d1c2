#pragma once

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsCommandHost.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPaneReport.h"
#include "view3d/Gel3DPane_Gel.h"

#include "SheetPanesWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the 3D pane tests share: the report the pane asks, the cursor table, the command host's
// current sheet, and a sheet of panes over one small MS image file.

inline std::string Str(const QRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

/// The native window of the pane: no toolkit, a fixed size, its client area at (1000, 500) on
/// the screen; optionally an OpenGL surface.
class FakePanePeer : public QRootPane::Peer
{
public:
    explicit FakePanePeer(const QPoint& size, QGLSurface* surface)
        : clientSize(size), glSurface(surface)
    {
    }

    QGLSurface* GetGLSurface() override { return glSurface; }
    QPoint GetClientSize() override { return clientSize; }
    void Invalidate(const QRect&) override { ++invalidations; }
    void Validate(const QRect&) override {}
    QPoint ClientToScreen(const QPoint& point) override { return point + kScreenOffset; }
    QPoint ScreenToClient(const QPoint& point) override { return point - kScreenOffset; }
    bool HasFocus() override { return focused; }
    bool ContainsScreenPoint(const QPoint& point) override
    {
        const QPoint client = point - kScreenOffset;
        return client.x >= 0 && client.y >= 0 && client.x < clientSize.x && client.y < clientSize.y;
    }
    QRect GetRectInParent() override { return QRect(0, 0, clientSize.x - 1, clientSize.y - 1); }
    void Place(const QRect& rect) override { clientSize = rect.GetSize(); }
    int GetScrollPosition(QRootPane::ScrollBar) override { return 0; }
    void SetScrollPosition(QRootPane::ScrollBar, int) override {}
    QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar) override { return {}; }
    void SetScrollRange(QRootPane::ScrollBar, const QRootPane::ScrollRange&) override {}
    void ScrollPixels(const QPoint&) override {}

    static constexpr QPoint kScreenOffset{1000, 500};
    QPoint clientSize;
    QGLSurface* glSurface;
    bool focused = false;
    int invalidations = 0;
};

/// Makes FakePanePeers of size, on surface; installed while it lives.
class FakePanePeerFactory : public QRootPane::PeerFactory
{
public:
    FakePanePeerFactory() : m_previous(QRootPane::InstallPeerFactory(this)) {}
    FakePanePeerFactory(const FakePanePeerFactory&) = delete;
    FakePanePeerFactory& operator=(const FakePanePeerFactory&) = delete;
    ~FakePanePeerFactory() override { QRootPane::InstallPeerFactory(m_previous); }

    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow*, bool, bool, const QPoint&,
                                            const QPoint&) override
    {
        auto peer = std::make_unique<FakePanePeer>(size, surface);
        last = peer.get();
        return peer;
    }

    QPoint size{600, 400};
    QGLSurface* surface = nullptr;
    FakePanePeer* last = nullptr; // owned by its pane

private:
    QRootPane::PeerFactory* m_previous;
};

/// The modifier keys; installed while it lives.
class FakeKeys : public QInputDevice
{
public:
    FakeKeys() : m_previous(QInputDevice::Install(this)) {}
    FakeKeys(const FakeKeys&) = delete;
    FakeKeys& operator=(const FakeKeys&) = delete;
    ~FakeKeys() override { QInputDevice::Install(m_previous); }

    bool GetMouseState(QPoint& point) override
    {
        point = QPoint(0, 0);
        return false;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int) override { return false; }

    int keys = 0;

private:
    QInputDevice* m_previous;
};

/// The report as the pane sees it; records the commands it is sent.
class FakeReport : public Gel3DPaneReport
{
public:
    Sheet* GetReportSheet() const override { return sheet; }
    int GetSynchronizationMode() const override { return mode; }
    bool HasHiddenViews() const override { return hidden; }
    bool IsSynchronizationSuspended() const override { return suspended; }
    QFont GetReportFont() const override { return QFont(); }
    bool HandlePaneCommand(QMessage& message) override
    {
        commands.push_back(message.number);
        propagated.push_back(message.propagate);
        return true;
    }
    void StopAnimations() override { ++stops; }

    Sheet* sheet = nullptr;
    int mode = kPeaks;
    bool hidden = false;
    bool suspended = false;
    std::vector<int> commands;
    std::vector<bool> propagated;
    int stops = 0;
};

/// The cursor-table entries made current, in order.
class CursorLog : public QViewServices
{
public:
    CursorLog() : m_previous(Install(this)) {}
    CursorLog(const CursorLog&) = delete;
    CursorLog& operator=(const CursorLog&) = delete;
    ~CursorLog() override { (void)Install(m_previous); }

    QCursor::State SetTableCursor(int entry) override
    {
        entries.push_back(entry);
        return {};
    }
    bool IsSelectionOutlinerOn() override { return true; }
    bool AreMassSpectraVertical() override { return false; }
    void OnGridRelaidOut(NGridPane&) override {}
    bool MaySwitchLastMove(NGridPane&) override { return true; }

    [[nodiscard]] int Last() const { return entries.empty() ? -1 : entries.back(); }

    std::vector<int> entries;

private:
    QViewServices* m_previous;
};

/// The sheets' command host with the test's current sheet.
class CurrentSheetHost : public SheetsCommandHost
{
public:
    CurrentSheetHost() : m_previous(Install(this)) {}
    CurrentSheetHost(const CurrentSheetHost&) = delete;
    CurrentSheetHost& operator=(const CurrentSheetHost&) = delete;
    ~CurrentSheetHost() override { (void)Install(m_previous); }
    int GetApplicationMode() override { return 0; }
    Sheet* GetCurrentSheet() override { return sheet; }

    Sheet* sheet = nullptr;

private:
    CommandHost* m_previous;
};

/// A width x height image rising from low (left) to high (right).
inline std::unique_ptr<NImage<std::uint16_t>> Ramp(int width, int height, int low, int high)
{
    auto image = std::make_unique<NImage<std::uint16_t>>();
    EXPECT_TRUE(image->Allocate(QPoint(width, height), 0, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->At(x, y) = std::uint16_t(width > 1 ? low + (high - low) * x / (width - 1) : low);
    return image;
}

/// A 3D pane of 600 x 400 pixels over fake native windows, with a sheet of panes of the
/// world's 16 x 12 MS-Run.
class Pane3DWorld : public SheetPanesWorld
{
protected:
    Pane3DWorld() = default;
    ~Pane3DWorld() override { delete m_pane; }

    /// A sheet of panes "stack:name"; it is the report's and the current sheet.
    Sheet* MakeSheet(const std::vector<std::string>& panes)
    {
        Sheet* sheet = AddSheet(0, panes);
        m_report.sheet = sheet;
        m_host.sheet = sheet;
        return sheet;
    }

    /// The pane (made once) of the report.
    Gel3DPane& Pane()
    {
        if (m_pane == nullptr)
            m_pane = new Gel3DPane(m_report);
        return *m_pane;
    }

    /// The pane is pane (made with new) from now on.
    void SetPane(Gel3DPane* pane)
    {
        delete m_pane;
        m_pane = pane;
    }

    /// A run of the named pane with a ramp image of width x height.
    void AddRampRun(const std::string& pane, int width, int height, int low = 100, int high = 1100)
    {
        ASSERT_TRUE(Pane().AddRun(m_panes.at(pane), QRect(0, 0, width - 1, height - 1),
                                  Ramp(width, height, low, high)));
    }

    /// Names of the runs' panes in order, "a b c".
    std::string RunNames()
    {
        std::string names;
        for (int i = 0; i < Pane().GetRunCount(); ++i)
            names += (i > 0 ? " " : "") + std::string(Pane().GetRun(i)->GetName().GetText());
        return names;
    }

    FakePanePeerFactory m_peers;
    FakeReport m_report;
    CursorLog m_cursors;
    CurrentSheetHost m_host;
    Gel3DPane* m_pane = nullptr; // deleted before the sheets
};
