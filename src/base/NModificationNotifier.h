#pragma once

#include "base/NRing.h"

/// Change notification: model objects tell their listeners of changes, at once or batched until
/// the next delivery of pending notifications. User-interface thread only; nothing is locked.
namespace NModificationNotifier
{
class Listener;

/// Delivers the notifications pending when it is called: each pending object notifies its
/// listeners once, the object queued last first. Objects changed while it runs are queued for
/// the next call. A listener's exception does not stop the delivery: the first NException is
/// shown as a warning when all objects were notified, then the first other exception is
/// rethrown. The application's idle work calls it.
void DeliverPending();

/// A model object with listeners; model classes derive from it or embed it. A copy starts with
/// no listeners and not pending; assignment keeps the target's listeners.
class Object : private SingleRingNode // the object's link in the pending list
{
public:
    Object() = default;
    Object(const Object& other);
    Object& operator=(const Object& other);
    /// Tells every listener, attached last first, with the listener already detached and its
    /// object cleared; then leaves the pending list.
    virtual ~Object();

    /// Asks the listeners in list order; false at the first that refuses (the rest are not
    /// asked), true when all agree or there is none.
    virtual bool AllListenersAgree();

    /// Queues the object for the next delivery; nothing when it has no listener or is queued.
    void Changed();
    /// Calls every listener's OnNotify now, attached last first.
    void Notify();
    /// Calls every listener's OnNotifyKind(kind) now, attached last first.
    void NotifyKind(int kind);

private:
    friend class Listener;
    friend void DeliverPending();

    struct Walk;
    template <class Call> bool ForEachListener(Call call);

    SingleRingNode m_listeners; // ring head; the listener attached last comes first
    Walk* m_walks = nullptr;    // listener walks running on this object, innermost first
};

/// An observer of one Object, linked into the object's listener ring while attached.
class Listener : private SingleRingNode // the listener's link in its object's ring
{
public:
    /// Attached to object unless it is null.
    explicit Listener(Object* object = nullptr);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    virtual ~Listener();

    /// Told by Object::NotifyKind.
    virtual void OnNotifyKind(int kind);
    /// Told of a change of the object, and once more when the object is destroyed, then with
    /// GetObject() null.
    virtual void OnNotify();
    /// Whether the listener agrees to what the object is asked (Object::AllListenersAgree).
    virtual bool Agrees();

    /// Detaches the listener from any object, then links it first in object's ring (null only
    /// detaches).
    void Attach(Object* object);
    /// Detaches the listener from its object; a walk of the object's listeners that is running
    /// goes on with the listener after it.
    void Unlink();
    /// The object listened to, or null when detached or the object is gone.
    [[nodiscard]] Object* GetObject() const { return m_object; }

private:
    friend class Object;

    Object* m_object = nullptr; // not owned
};
} // namespace NModificationNotifier
