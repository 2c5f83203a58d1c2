#include "ui/DragAndDrop.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <random>
#include <unistd.h>

namespace DragAndDrop
{
namespace
{
Driver* s_driver = nullptr;

/// The drag that runs now, shared by the source and the targets of this process.
struct RunningDrag
{
    Objects* objects = nullptr; // not owned; null while no drag runs
    std::string token;
    QRect startRect{0, 0, -1, -1};
    bool leftStart = false;
};

RunningDrag& Running()
{
    static RunningDrag drag;
    return drag;
}

/// The process's id and a random number: another program cannot guess it, and a finished
/// drag's token names no drag of this one.
std::string NewToken()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char text[64];
    (void)std::snprintf(text, sizeof text, "spexia3-drag:%ld:%016" PRIx64, long(getpid()),
                        std::uint64_t(generator()));
    return text;
}

/// Publishes objects as the running drag while it lives.
class RunningScope
{
public:
    RunningScope(Objects& objects, const QRect& startRect)
    {
        RunningDrag& drag = Running();
        drag.objects = &objects;
        drag.token = NewToken();
        drag.startRect = startRect;
        drag.leftStart = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    ~RunningScope()
    {
        RunningDrag& drag = Running();
        drag.objects = nullptr;
        drag.token.clear();
    }
};

/// Ends the wait for a drag: a move out of the start rectangle starts the drag of the objects,
/// Esc or a button change cancels it.
class StartRectWatcher : public Driver::StartWatcher
{
public:
    StartRectWatcher(Driver& driver, Objects& objects, const QRect& startRect)
        : m_driver(driver), m_objects(objects), m_startRect(startRect)
    {
    }

    bool OnGesture(Driver::Gesture gesture, const QPoint& screen) override
    {
        if (gesture != Driver::Gesture::Move)
            return true;
        m_left = !m_startRect.Contains(screen);
        return m_left;
    }

    void OnWaitEnded() override
    {
        if (!m_left || m_dragged)
            return;
        m_dragged = true;
        const RunningScope scope(m_objects, m_startRect);
        m_effect = m_driver.RunDrag(Running().token);
        m_leftStart = DropTarget::HasLeftStartRect();
    }

    /// Whether a drag took place that was dropped or left the start rectangle.
    [[nodiscard]] bool Counts() const
    {
        return m_dragged && (m_effect != kEffectNone || m_leftStart);
    }

private:
    Driver& m_driver;
    Objects& m_objects;
    QRect m_startRect;
    bool m_left = false;
    bool m_dragged = false;
    int m_effect = kEffectNone;
    bool m_leftStart = false;
};
} // namespace

Objects::~Objects()
{
    m_objects.DeleteAll();
}

void Objects::Add(void* object, int kind)
{
    auto entry = std::make_unique<Object>(object, kind);
    if (!m_objects.Add(entry.get()))
        throw std::bad_alloc();
    (void)entry.release();
    m_kinds |= kind;
}

Driver* Driver::Install(Driver* driver)
{
    Driver* previous = s_driver;
    s_driver = driver;
    return previous;
}

Driver* Driver::Get()
{
    return s_driver;
}

bool DragSource::StartDrag(const QRect& startRect, const QPoint& point, void* context)
{
    std::unique_ptr<Objects> objects = CreateDragObjects(point, context);
    if (objects == nullptr)
        return false;
    return DoDrag(*objects, startRect, point);
}

bool DragSource::DoDrag(Objects& objects, const QRect& startRect, const QPoint&)
{
    Driver* driver = Driver::Get();
    // A drag inside another drag would replace the running one under its targets.
    if (driver == nullptr || Running().objects != nullptr)
        return false;
    StartRectWatcher watcher(*driver, objects, startRect);
    driver->WaitForDragStart(watcher);
    return watcher.Counts();
}

std::unique_ptr<Objects> DragSource::CreateDragObjects(const QPoint&, void*)
{
    return nullptr;
}

DropTarget::~DropTarget()
{
    Revoke();
}

bool DropTarget::Register(void* nativeWindow)
{
    Revoke();
    Driver* driver = Driver::Get();
    if (driver == nullptr || nativeWindow == nullptr)
        return false;
    m_registered = driver->RegisterTarget(nativeWindow, *this);
    return m_registered;
}

void DropTarget::Revoke()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (Driver* driver = Driver::Get())
        driver->RevokeTarget(*this);
}

Objects* DropTarget::GetDraggedObjects(const std::string& payload)
{
    const RunningDrag& drag = Running();
    if (drag.objects == nullptr || payload != drag.token)
        return nullptr;
    return drag.objects;
}

Objects* DropTarget::GetOfferedObjects()
{
    return Running().objects;
}

bool DropTarget::IsInStartRect(const QPoint& screen)
{
    RunningDrag& drag = Running();
    if (drag.startRect.Contains(screen))
        return true;
    drag.leftStart = true;
    return false;
}

bool DropTarget::HasLeftStartRect()
{
    return Running().leftStart;
}

int DropTarget::OnDragOver(Objects*, const QPoint&)
{
    return kEffectNone;
}

bool DropTarget::OnDrop(Objects*, const QPoint&)
{
    return false;
}

void DropTarget::OnDragLeave() {}
} // namespace DragAndDrop
