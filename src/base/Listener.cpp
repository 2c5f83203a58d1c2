/*
 * Links observers into a list headed by their target. A node keeps its list apart from the target
 * it answers, so a target can be hidden and restored without relinking.
 */
#include "base/Listener.h"

namespace Listener
{

void Node::Observe(Target* target)
{
    Unlink();
    if (target == nullptr)
        return;
    m_list = target;
    m_target = target;
    m_next = target->m_first;
    if (m_next != nullptr)
        m_next->m_previous = this;
    target->m_first = this;
}

void Node::Unlink()
{
    if (m_list != nullptr)
    {
        // Without a previous node this one is the head, so the list's first pointer moves on.
        if (m_previous != nullptr)
            m_previous->m_next = m_next;
        else
            m_list->m_first = m_next;
        if (m_next != nullptr)
            m_next->m_previous = m_previous;
    }
    m_previous = nullptr;
    m_next = nullptr;
    m_list = nullptr;
    m_target = nullptr;
}

Target::~Target()
{
    // Unlink advances m_first, which ends the loop.
    while (m_first != nullptr)
        m_first->Unlink();
}

void Target::ClearObservers()
{
    // m_list stays set, so a hidden node can still unlink itself.
    for (Node* node = m_first; node != nullptr; node = node->m_next)
        node->m_target = nullptr;
}

void Target::RestoreObservers()
{
    for (Node* node = m_first; node != nullptr; node = node->m_next)
        node->m_target = this;
}

int Target::CountObservers() const
{
    int count = 0;
    for (const Node* node = m_first; node != nullptr; node = node->m_next)
        ++count;
    return count;
}

} // namespace Listener
