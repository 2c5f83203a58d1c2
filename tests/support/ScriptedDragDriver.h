#pragma once

#include "ui/DragAndDrop.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// Drags without a toolkit, installed while it lives: the wait for a drag hands the watcher the
/// scripted gestures until it answers true (or they run out, as a lost capture would end it), and the drag itself runs onDrag with the payload,
/// whose answer is the drop's effect (none when onDrag is empty).
class ScriptedDragDriver : public DragAndDrop::Driver
{
public:
    using Step = std::pair<Gesture, QPoint>;

    ScriptedDragDriver() : m_previous(Install(this)) {}
    ScriptedDragDriver(const ScriptedDragDriver&) = delete;
    ScriptedDragDriver& operator=(const ScriptedDragDriver&) = delete;
    ~ScriptedDragDriver() override { Install(m_previous); }

    void WaitForDragStart(StartWatcher& watcher) override
    {
        ++waits;
        for (const Step& step : gestures)
        {
            ++gesturesTaken;
            if (watcher.OnGesture(step.first, step.second))
                break;
        }
        watcher.OnWaitEnded();
    }
    int RunDrag(const std::string& payload) override
    {
        payloads.push_back(payload);
        return onDrag ? onDrag(payload) : DragAndDrop::kEffectNone;
    }
    bool RegisterTarget(void* nativeWindow, DragAndDrop::DropTarget& target) override
    {
        log.push_back("register " + std::to_string(reinterpret_cast<std::uintptr_t>(nativeWindow)));
        registered = &target;
        return !refuseRegistration;
    }
    void RevokeTarget(DragAndDrop::DropTarget& target) override
    {
        log.push_back(&target == registered ? "revoke" : "revoke another");
        registered = nullptr;
    }

    std::vector<Step> gestures;
    std::function<int(const std::string&)> onDrag;
    bool refuseRegistration = false;
    int waits = 0;
    int gesturesTaken = 0;
    std::vector<std::string> payloads;
    std::vector<std::string> log;
    DragAndDrop::DropTarget* registered = nullptr;

private:
    DragAndDrop::Driver* m_previous;
};
