#include "base/NModificationNotifier.h"

#include "base/NException.h"
#include "base/NString.h"

#include <exception>

namespace NModificationNotifier
{
namespace
{
// Empty when it links to itself; the object queued last comes first.
SingleRingNode& PendingList()
{
    static SingleRingNode head;
    return head;
}

} // namespace

/// One walk over an object's listeners, registered with the object while it runs.
struct Object::Walk
{
    explicit Walk(Object& walked) : object(walked), outer(walked.m_walks) { object.m_walks = this; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        if (!objectGone)
            object.m_walks = outer;
    }

    Object& object;
    Walk* outer;
    SingleRingNode* following = nullptr; // the node visited after the current listener
    bool objectGone = false;             // a listener destroyed the object
};

Object::Object(const Object&) : SingleRingNode(), m_listeners() {}

Object& Object::operator=(const Object&)
{
    return *this;
}

Object::~Object()
{
    for (Walk* walk = m_walks; walk != nullptr; walk = walk->outer)
        walk->objectGone = true;
    // Each listener leaves the ring before it is told, so it may destroy itself or the others.
    while (m_listeners.next != &m_listeners)
    {
        Listener* listener = static_cast<Listener*>(m_listeners.next);
        SingleRingNode* link = listener;
        m_listeners.next = link->next;
        link->next = link;
        listener->m_object = nullptr;
        listener->OnNotify();
    }
    SingleRing::Unlink(this);
}

bool Object::AllListenersAgree()
{
    return ForEachListener([](Listener& listener) { return listener.Agrees(); });
}

void Object::Changed()
{
    const SingleRingNode* link = this;
    if (m_listeners.next == &m_listeners || link->next != link)
        return;
    SingleRing::InsertFront(&PendingList(), this);
}

void Object::Notify()
{
    ForEachListener(
        [](Listener& listener)
        {
            listener.OnNotify();
            return true;
        });
}

void Object::NotifyKind(int kind)
{
    ForEachListener(
        [kind](Listener& listener)
        {
            listener.OnNotifyKind(kind);
            return true;
        });
}

// Visits the listeners until call answers false; false also when a listener destroyed the
// object, which ends the walk without touching it again.
template <class Call> bool Object::ForEachListener(Call call)
{
    Walk walk(*this);
    SingleRingNode* node = m_listeners.next;
    while (node != &m_listeners)
    {
        // Listener::Unlink moves this on when the following listener leaves during the call.
        walk.following = node->next;
        const bool goOn = call(*static_cast<Listener*>(node));
        if (walk.objectGone || !goOn)
            return false;
        node = walk.following;
    }
    return true;
}

Listener::Listener(Object* object)
{
    if (object != nullptr)
        Attach(object);
}

Listener::~Listener()
{
    Unlink();
}

void Listener::OnNotifyKind(int) {}

void Listener::OnNotify() {}

bool Listener::Agrees()
{
    return true;
}

void Listener::Attach(Object* object)
{
    Unlink();
    if (object == nullptr)
        return;
    SingleRing::InsertFront(&object->m_listeners, this);
    m_object = object;
}

void Listener::Unlink()
{
    if (m_object == nullptr)
        return;
    SingleRingNode* link = this;
    for (Object::Walk* walk = m_object->m_walks; walk != nullptr; walk = walk->outer)
    {
        if (walk->following == link)
            walk->following = link->next;
    }
    SingleRing::Unlink(link);
    m_object = nullptr;
}

void DeliverPending()
{
    SingleRingNode& pending = PendingList();
    if (pending.next == &pending)
        return;
    // The pass takes the pending objects into a ring of its own: an object changed by a
    // listener is queued on the pending list again, for the next pass, and an object destroyed
    // meanwhile simply leaves this ring.
    SingleRingNode pass;
    SingleRing::InsertFront(&pending, &pass);
    SingleRing::Unlink(&pending);

    std::exception_ptr firstShown;
    std::exception_ptr firstOther;
    while (pass.next != &pass)
    {
        SingleRingNode* link = pass.next;
        pass.next = link->next;
        link->next = link;
        try
        {
            static_cast<Object*>(link)->Notify();
        }
        catch (const NException&)
        {
            // Shown once the pass is over, so the other objects still hear of their changes.
            if (!firstShown)
                firstShown = std::current_exception();
        }
        catch (...)
        {
            if (!firstOther)
                firstOther = std::current_exception();
        }
    }

    if (firstShown)
    {
        try
        {
            std::rethrow_exception(firstShown);
        }
        catch (const NException& exception)
        {
            NException::Show(exception);
        }
    }
    if (firstOther)
        std::rethrow_exception(firstOther);
}
} // namespace NModificationNotifier
