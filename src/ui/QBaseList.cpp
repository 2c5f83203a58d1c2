/*
 * Keeps untyped pointers in a ring of nodes closed by a sentinel, so inserting and unlinking need
 * no special case for the ends or for an empty list. Insertions end in InsertBefore and removals
 * in RemoveNode, where the links and m_count change together. Searches run from the tail, so among
 * duplicates the last one is found.
 */
#include "ui/QBaseList.h"

QBaseList::QBaseList() : m_head(new Node)
{
    m_head->item = nullptr;
    m_head->next = m_head;
    m_head->previous = m_head;
}

QBaseList::~QBaseList()
{
    // During destruction the virtual call inside reaches this class's RemoveNode, not a derived
    // override.
    RemoveAll();
    delete m_head;
}

void QBaseList::InsertAt(int position, void* item)
{
    InsertBefore(position < m_count ? NodeAt(position) : m_head, item);
}

void QBaseList::InsertBefore(Node* node, void* item)
{
    Node* added = new Node{item, node, node->previous};
    node->previous->next = added;
    node->previous = added;
    ++m_count;
}

bool QBaseList::AddUnique(void* item)
{
    if (IndexOf(item) >= 0)
        return false;
    InsertBefore(m_head, item);
    return true;
}

void* QBaseList::RemoveNode(Node* node)
{
    void* item = node->item;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    delete node;
    --m_count;
    return item;
}

void* QBaseList::RemoveRange(int position, int n)
{
    if (position < 0 || position >= m_count)
        return nullptr;
    Node* node = NodeAt(position);
    void* first = node->item;
    for (int i = 0; i < n && node != m_head; ++i)
    {
        // Read before RemoveNode frees the node.
        Node* next = node->next;
        RemoveNode(node);
        node = next;
    }
    return first;
}

void QBaseList::RemoveAll()
{
    RemoveRange(0, m_count);
}

bool QBaseList::Remove(void* item)
{
    for (Node* node = m_head->previous; node != m_head; node = node->previous)
    {
        if (node->item == item)
        {
            RemoveNode(node);
            return true;
        }
    }
    return false;
}

void* QBaseList::GetAt(int position) const
{
    return NodeAt(position)->item;
}

int QBaseList::IndexOf(const void* item) const
{
    int position = m_count - 1;
    for (const Node* node = m_head->previous; node != m_head; node = node->previous, --position)
        if (node->item == item)
            return position;
    return -1;
}

QBaseList::Node* QBaseList::NodeAt(int position) const
{
    if (position <= 0)
        return m_head->next;
    // With four nodes, positions 3 and 9 both give the last node and -2 the first. In an empty
    // list both shortcuts land on the sentinel.
    if (position >= m_count - 1)
        return m_head->previous;
    Node* node = m_head->next;
    for (int i = 0; i < position; ++i)
        node = node->next;
    return node;
}
