/*
 * Lets docking and splitter code run without a toolkit. A DockLayer registers itself with the
 * docking manager and hands out FakeDockPane objects; the layer's calls change the flags of those
 * panes, and the panes' getters report them back. SplitterLog takes the place of the splitter
 * factory in the same way, but records text lines instead of state. Both undo their installation
 * on destruction, so they have to outlive the code that works through them.
 */
#pragma once

#include "ui/QControl.h"
#include "ui/QDockingManager.h"
#include "ui/QSplitter.h"

#include <memory>
#include <string>
#include <vector>

/// A pane docked at a side that can be pinned to its edge, slid out and maximised.
class FakeDockPane : public QDockingManager::Pane
{
public:
    // The parameter hides the member, so side(side) stores the argument; a later DockPane changes
    // this member only.
    FakeDockPane(QBaseWindow& window, int side) : Pane(window, side), side(side) {}

    bool IsOpen() override { return open; }
    bool IsFloating() override { return false; }
    int GetSide() override { return side; }
    int GetGroupCount() override { return 1; }
    QRect GetScreenRect() override { return QRect(0, 0, 199, 299); }
    bool IsAutoHidden() override { return autoHidden; }
    // slidOut counts only while the pane is auto-hidden, and ToggleAutoHide leaves it alone: a
    // pane slid out, pinned and auto-hidden again reports true at once.
    bool IsSlidOut() override { return autoHidden && slidOut; }
    bool IsMaximized() override { return maximized; }
    QDockingManager::Pane* GetGroup(NDynamicArray<QDockingManager::Pane*>& out) override
    {
        (void)out.SetCount(0);
        (void)out.Add(this);
        return this;
    }
    void Show() override { open = true; }
    void Hide() override { open = false; }
    void SetTitle(const NBaseString&) override {}
    bool IsMinimized() override { return false; }
    void Minimize() override {}

    int side;
    bool open = true;
    bool autoHidden = false;
    bool slidOut = false;
    bool maximized = false;
};

/// The frame's panes without a toolkit, installed in the docking manager while it lives.
class DockLayer : public QDockingManager::Layer
{
public:
    DockLayer() { QDockingManager::GetDockingManager().SetLayer(this); }
    // A copy's destructor would uninstall the layer while the original still lives.
    DockLayer(const DockLayer&) = delete;
    DockLayer& operator=(const DockLayer&) = delete;
    // Installs none rather than the layer before it, so these do not nest as SplitterLog does.
    ~DockLayer() override { QDockingManager::GetDockingManager().SetLayer(nullptr); }

    QDockingManager::Pane* CreatePane(QBaseWindow& window, int side) override
    {
        panes.push_back(std::make_unique<FakeDockPane>(window, side));
        // The vector owns the pane; since it holds pointers, the address returned stays valid as
        // more panes are added.
        return panes.back().get();
    }
    void DockPane(QDockingManager::Pane& pane, int side, QDockingManager::Pane*, bool) override
    {
        // The cast is unchecked and relies on the pane coming from CreatePane.
        static_cast<FakeDockPane&>(pane).side = side;
    }
    void AttachPane(QDockingManager::Pane&, QDockingManager::Pane&) override {}
    void FloatPane(QDockingManager::Pane&, const QRect&) override {}
    void ToggleAutoHide(QDockingManager::Pane& pane) override
    {
        auto& fake = static_cast<FakeDockPane&>(pane);
        fake.autoHidden = !fake.autoHidden;
    }
    void ReleaseWindow(QDockingManager::Pane&, QBaseWindow&) override {}
    void DestroyPane(QDockingManager::Pane& pane) override
    {
        // Only marks the pane closed: the object stays in panes, so pointers to it hold until the
        // layer goes.
        static_cast<FakeDockPane&>(pane).open = false;
    }
    void FloatGroup(QDockingManager::Pane&) override {}
    void Redock(QDockingManager::Pane&) override {}
    void SlideOut(QDockingManager::Pane& pane) override
    {
        static_cast<FakeDockPane&>(pane).slidOut = true;
    }
    void SlideIn(QDockingManager::Pane& pane) override
    {
        static_cast<FakeDockPane&>(pane).slidOut = false;
    }
    void SetMaximized(QDockingManager::Pane& pane, bool maximize) override
    {
        static_cast<FakeDockPane&>(pane).maximized = maximize;
    }
    void Detach(QDockingManager::Pane& pane) override
    {
        static_cast<FakeDockPane&>(pane).open = false;
    }

    std::vector<std::unique_ptr<FakeDockPane>> panes;
};

/// Splitters without a toolkit: each one made is logged with its panes' identifiers and sizes,
/// and so is its end.
class SplitterLog : public QSplitter::Factory
{
public:
    SplitterLog() : m_previous(QSplitter::Install(this)) {}
    SplitterLog(const SplitterLog&) = delete;
    SplitterLog& operator=(const SplitterLog&) = delete;
    ~SplitterLog() override { (void)QSplitter::Install(m_previous); }

    class Splitter : public QSplitter
    {
    public:
        // Keeps a reference to the factory's log, so a splitter must end before its SplitterLog
        // does.
        explicit Splitter(std::vector<std::string>& log) : m_log(log) {}
        ~Splitter() override { m_log.push_back("end"); }
        void FitToOwner(const QPoint& size) override
        {
            m_log.push_back("fit " + std::to_string(size.x));
        }
        int GetPaneWidth(int) override { return 0; }

    private:
        std::vector<std::string>& m_log;
    };

    std::unique_ptr<QSplitter> CreateSideBySide(QBaseWindow&, QControl& first, QControl& second,
                                                int topOffset, const QPoint& firstSize,
                                                const QPoint& secondSize) override
    {
        // Widths only: identifiers 5 and 7, widths 200 and 300 and offset 20 give "split 5:200
        // 7:300 at 20".
        log.push_back("split " + std::to_string(first.GetIdentifier()) + ":" +
                      std::to_string(firstSize.x) + " " + std::to_string(second.GetIdentifier()) +
                      ":" + std::to_string(secondSize.x) + " at " + std::to_string(topOffset));
        return std::make_unique<Splitter>(log);
    }

    std::vector<std::string> log;

private:
    QSplitter::Factory* m_previous;
};
