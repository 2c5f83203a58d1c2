#pragma once

#include "base/NString.h"
#include "command/CommandHost.h"
#include "display/PaneStatusHost.h"
#include "ui/QMouseCapture.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"

#include "UiFakes.h"

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The scripted pointer, double clicks, status bar and mouse mode of the pane mouse tests.

/// The pointer, buttons and keys played from a script; time passes on the timeline before
/// each step, so that holds come due.
class ScriptedInput : public QInputDevice, public QMouseCapture
{
public:
    struct Step
    {
        double wait;
        QPoint screen;
        bool buttonDown;
        std::set<int> keysDown;
    };

    explicit ScriptedInput(FakeTimeline& timeline)
        : m_timeline(timeline), m_previousDevice(QInputDevice::Install(this)),
          m_previousCapture(QMouseCapture::Install(this))
    {
    }
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;
    ~ScriptedInput() override
    {
        QMouseCapture::Install(m_previousCapture);
        QInputDevice::Install(m_previousDevice);
    }

    /// A drag from the press (the button goes down there now) through the points, 0.02 s
    /// apart, released at the last.
    void Drag(const QPoint& press, const std::vector<QPoint>& points)
    {
        m_current = Step{0.0, press, true, {}};
        for (const QPoint& p : points)
            steps.push_back({0.02, p, true, {}});
        steps.push_back({0.02, points.back(), false, {}});
    }

    bool GetMouseState(QPoint& screen) override
    {
        screen = m_current.screen;
        return m_current.buttonDown;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int key) override { return m_current.keysDown.count(key) != 0; }

    void Run(Client& client) override
    {
        m_exit = false;
        while (!m_exit)
        {
            if (steps.empty())
            {
                m_current.buttonDown = false;
                client.OnPointer(PointerState{m_current.screen, false, keys});
                continue;
            }
            m_current = steps.front();
            steps.pop_front();
            m_timeline.Advance(m_current.wait);
            if (!m_exit)
                client.OnPointer(PointerState{m_current.screen, m_current.buttonDown, keys});
        }
    }
    void Exit() override { m_exit = true; }

    std::deque<Step> steps;
    int keys = 0;

private:
    FakeTimeline& m_timeline;
    Step m_current{0.0, QPoint(0, 0), false, {}};
    QInputDevice* m_previousDevice;
    QMouseCapture* m_previousCapture;
    bool m_exit = false;
};

/// Answers every double-click wait as told.
class FixedDoubleClick : public NMouseEvent::DoubleClickWaiter
{
public:
    FixedDoubleClick() : m_previous(NMouseEvent::InstallDoubleClickWaiter(this)) {}
    FixedDoubleClick(const FixedDoubleClick&) = delete;
    FixedDoubleClick& operator=(const FixedDoubleClick&) = delete;
    ~FixedDoubleClick() override { NMouseEvent::InstallDoubleClickWaiter(m_previous); }
    bool WaitForDoubleClick(const NMouseEvent&, int) override { return answer; }
    bool answer = false;

private:
    NMouseEvent::DoubleClickWaiter* m_previous;
};

/// The status bar's texts and the coordinate unit.
class StatusLog : public PaneStatusHost
{
public:
    StatusLog() : m_previous(Install(this)) {}
    StatusLog(const StatusLog&) = delete;
    StatusLog& operator=(const StatusLog&) = delete;
    ~StatusLog() override { Install(m_previous); }
    void SetStatusText(int index, const NBaseString& text) override
    {
        texts.emplace_back(index, std::string(text.GetText()));
    }
    int GetCoordinateUnit() override { return unit; }
    void ShowMouseModeCursor() override { ++cursorsShown; }
    void ShowTableCursor(int entry) override { tableCursors.push_back(entry); }

    std::vector<std::pair<int, std::string>> texts;
    int unit = 1;
    int cursorsShown = 0;
    std::vector<int> tableCursors;

private:
    PaneStatusHost* m_previous;
};

/// Sets the application's mouse mode while it lives.
class MouseMode
{
public:
    explicit MouseMode(int kind) { CommandHost::Get().SetMouseMode(20000 + kind, kind); }
    MouseMode(const MouseMode&) = delete;
    MouseMode& operator=(const MouseMode&) = delete;
    ~MouseMode() { CommandHost::Get().SetMouseMode(20001, 0); }
};
