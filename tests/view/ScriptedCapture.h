#pragma once

#include "ui/QMouseCapture.h"
#include "view/QInputDevice.h"

#include <cstddef>
#include <vector>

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
