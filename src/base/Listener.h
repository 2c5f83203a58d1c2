#pragma once

#include <cassert>

/// Observing pointers: an observed object keeps the list of the pointers that observe it, and
/// clears them when it goes, so that an observer never reads a destroyed object.
namespace Listener
{
class Target;

/// One observing pointer, a node of its target's doubly linked list of observers.
class Node
{
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() { Unlink(); }

    /// The observed object, or null once it went (or was cleared).
    [[nodiscard]] Target* GetTarget() const { return m_target; }
    /// Observes target (null: nothing), leaving the previous target's list first.
    void Observe(Target* target);
    /// Leaves the list of the target it is linked to, and clears the pointer.
    void Unlink();

private:
    friend class Target;

    Node* m_previous = nullptr;
    Node* m_next = nullptr;
    Target* m_list = nullptr;   // whose list the node is linked into
    Target* m_target = nullptr; // what it answers; null while the target is detached
};

/// What an observed object derives from: the head of its observers' list.
class Target
{
public:
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    /// Clears and unlinks every observer.
    ~Target();

    /// Every observer answers null but stays linked (the object left its owner but lives on).
    void ClearObservers();
    /// Every linked observer answers this object again.
    void RestoreObservers();
    [[nodiscard]] int CountObservers() const;

private:
    friend class Node;

    Node* m_first = nullptr;
};

/// A typed observing pointer to a T that derives from Target.
template <class T> class Ptr : public Node
{
public:
    explicit Ptr(T* target = nullptr) { Observe(target); }

    void Set(T* target) { Observe(target); }
    [[nodiscard]] T* Get() const { return static_cast<T*>(GetTarget()); }
    T* operator->() const { return Get(); }
};
} // namespace Listener
