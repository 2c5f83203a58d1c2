/*
 * Lets a list change while iterators walk it. RemoveNode tells the registered iterators before the
 * base class frees the node, so one standing there can still read the link to the next node.
 * Either side may be destroyed first: an iterator unregisters itself, a list detaches its
 * iterators.
 */
#include "ui/QList.h"

QList::~QList()
{
    Node* head = m_iterators.GetHead();
    for (Node* node = head->next; node != head; node = node->next)
        static_cast<QListIterator*>(node->item)->Detach();
}

void QList::RegisterIterator(QListIterator* iterator)
{
    m_iterators.AddUnique(iterator);
}

void QList::UnregisterIterator(QListIterator* iterator)
{
    m_iterators.Remove(iterator);
}

void* QList::RemoveNode(Node* node)
{
    Node* head = m_iterators.GetHead();
    for (Node* it = head->next; it != head; it = it->next)
        static_cast<QListIterator*>(it->item)->NodeRemoved(node);
    return QBaseList::RemoveNode(node);
}

QListIterator::~QListIterator()
{
    if (m_list != nullptr)
        m_list->UnregisterIterator(this);
}

void QListIterator::Attach(QList* list, int position)
{
    if (m_list != nullptr)
        m_list->UnregisterIterator(this);
    m_list = list;
    if (m_list != nullptr)
        m_list->RegisterIterator(this);
    Reset(position);
}

void QListIterator::Reset(int position)
{
    m_current = m_list != nullptr && m_list->GetCount() > 0 ? m_list->NodeAt(position) : nullptr;
    m_removed = false;
}

bool QListIterator::Get(void*& item) const
{
    if (m_current == nullptr || m_removed)
    {
        item = nullptr;
        return false;
    }
    item = m_current->item;
    return true;
}

bool QListIterator::Next()
{
    if (m_current == nullptr)
        return false;
    // After a removal m_current already stands on the follower, so another step would skip an
    // item.
    if (!m_removed)
        m_current = m_current->next;
    m_removed = false;
    // The nodes form a ring through the head, so reaching it ends the walk.
    if (m_list == nullptr || m_current == m_list->GetHead())
    {
        m_current = nullptr;
        return false;
    }
    return true;
}

void QListIterator::NodeRemoved(QBaseList::Node* node)
{
    if (node == m_current)
    {
        // If the follower is removed too before Next, this matches again and moves on once more.
        m_current = node->next;
        m_removed = true;
    }
}

void QListIterator::Detach()
{
    m_list = nullptr;
    m_current = nullptr;
}
