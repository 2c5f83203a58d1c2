#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <memory>
#include <string>

/// Drag and drop of the program's own objects (MS-Runs between image stacks, panes and the
/// workspace tree). What travels through the toolkit is a token naming the running drag, never
/// an address: a target takes the dragged collection from this process only when the token is
/// the running drag's, so drags work within one running program and a drop from another program
/// yields nothing. User-interface thread only.
namespace DragAndDrop
{
/// Drop effects.
constexpr int kEffectNone = 0;
constexpr int kEffectCopy = 1;
constexpr int kEffectMove = 2;

/// The objects of one drag, in the order added, with the OR of their kinds.
class Objects
{
public:
    /// One dragged object; kind is a set of flags chosen by the source, read by the targets.
    class Object
    {
    public:
        Object(void* object, int kind) : m_object(object), m_kind(kind) {}
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;
        virtual ~Object() = default;

        [[nodiscard]] void* GetObject() const { return m_object; }
        [[nodiscard]] int GetKind() const { return m_kind; }

    private:
        void* m_object; // not owned
        int m_kind;
    };

    /// Empty, kinds 0. source is the context the drag starts from (not owned); mode is the
    /// source's, read by the targets.
    Objects(void* source, int mode) : m_source(source), m_mode(mode) {}
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    /// Deletes the entries, the last first.
    virtual ~Objects();

    /// Appends a new entry and ORs its kind into the kinds.
    void Add(void* object, int kind);

    [[nodiscard]] void* GetSource() const { return m_source; }
    [[nodiscard]] int GetMode() const { return m_mode; }
    [[nodiscard]] int GetKinds() const { return m_kinds; }
    [[nodiscard]] int GetCount() const { return m_objects.GetCount(); }
    [[nodiscard]] const Object& GetAt(int index) const { return *m_objects[index]; }

private:
    void* m_source; // not owned
    NDynamicArray<Object*> m_objects; // owned
    int m_kinds = 0;
    int m_mode;
};

class DropTarget;

/// The toolkit's side of drags; the native layer installs one, tests a scripted one.
class Driver
{
public:
    /// What the pointer does while a press waits to become a drag.
    enum class Gesture
    {
        Move,          // the pointer moved (to the screen point given)
        ButtonChanged, // a button was pressed or released, or the pointer capture was lost
        Escape,        // Esc was pressed
    };

    /// Receives the gestures of WaitForDragStart.
    class StartWatcher
    {
    public:
        virtual ~StartWatcher() = default;
        /// True ends the wait.
        virtual bool OnGesture(Gesture gesture, const QPoint& screen) = 0;
        /// The wait ended: called once, after the pointer was released from the capture and
        /// still within the handling of the ending gesture, where the toolkit lets a drag begin.
        virtual void OnWaitEnded() = 0;
    };

    virtual ~Driver() = default;

    /// Captures the pointer and runs a nested loop, in which timers and repaints go on, handing
    /// each gesture to watcher until it answers true; then OnWaitEnded.
    virtual void WaitForDragStart(StartWatcher& watcher) = 0;
    /// Runs the toolkit's drag of payload in the program's own data format, offering copy and
    /// move; answers the drop's effect (kEffectNone when nothing took it). Called from
    /// StartWatcher::OnWaitEnded.
    virtual int RunDrag(const std::string& payload) = 0;
    /// Makes the native window a drop target whose drags go to target; false when it cannot.
    virtual bool RegisterTarget(void* nativeWindow, DropTarget& target) = 0;
    /// The target's window is no drop target any more; nothing when it is not registered.
    virtual void RevokeTarget(DropTarget& target) = 0;

    /// Installs driver (null: none) and answers the one it replaces; not owned.
    static Driver* Install(Driver* driver);
    /// Null when none is installed.
    [[nodiscard]] static Driver* Get();
};

/// Where a drag of the program's objects starts: a source derives from it and builds the
/// collection for what lies under the pointer.
class DragSource
{
public:
    DragSource() = default;
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;
    virtual ~DragSource() = default;

    /// Called when a button goes down on something draggable: CreateDragObjects, then DoDrag
    /// with them (deleted when the drag has ended). True when a drag took place (the press is
    /// no click); false for a click, a cancelled gesture or nothing to drag.
    bool StartDrag(const QRect& startRect, const QPoint& point, void* context);
    /// Waits until the pointer leaves startRect (screen, inclusive): Esc or a button change
    /// first ends it with false and no drag. Then runs the toolkit's drag of objects. True when
    /// the drop had an effect or a target saw the pointer outside startRect. point is the press.
    bool DoDrag(Objects& objects, const QRect& startRect, const QPoint& point);
    /// The collection for what lies under point; null in the base (nothing to drag).
    [[nodiscard]] virtual std::unique_ptr<Objects> CreateDragObjects(const QPoint& point,
                                                                     void* context);
};

/// A native window that takes drops of the program's objects: the toolkit's drag events reach
/// the handlers below once Register made it a target.
class DropTarget
{
public:
    DropTarget() = default;
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;
    /// Revokes.
    virtual ~DropTarget();

    /// Revokes any earlier registration, then makes the native window a target; false without
    /// a driver or when the toolkit refuses.
    bool Register(void* nativeWindow);
    void Revoke();

    /// The running drag's collection when payload is its token; null for any other payload
    /// (another program's data, a finished drag) and while no drag runs.
    [[nodiscard]] static Objects* GetDraggedObjects(const std::string& payload);
    /// The running drag's collection, for a target that sees the program's data format offered
    /// while the toolkit gives the data itself only at the drop; null while no drag runs.
    [[nodiscard]] static Objects* GetOfferedObjects();
    /// Whether the screen point lies in the running drag's start rectangle; when it does not,
    /// the drag is marked as having left it.
    static bool IsInStartRect(const QPoint& screen);
    /// Whether a target saw the running drag's pointer outside its start rectangle.
    [[nodiscard]] static bool HasLeftStartRect();

    /// A drag over the window (screen point); objects is null for data the program cannot
    /// read. The effect to show; none in the base.
    virtual int OnDragOver(Objects* objects, const QPoint& screen);
    /// The drop; true when it was taken. False in the base.
    virtual bool OnDrop(Objects* objects, const QPoint& screen);
    /// The drag left the window; nothing in the base.
    virtual void OnDragLeave();

private:
    bool m_registered = false;
};
} // namespace DragAndDrop
