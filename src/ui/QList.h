#pragma once

#include "ui/QBaseList.h"

class QListIterator;

/// A QBaseList that keeps the iterators walking it on their feet: when a node is removed under
/// an iterator, the iterator moves on to the following node first, so a loop may remove or
/// delete the item it stands on (or any other) and goes on with the right node.
class QList : public QBaseList
{
public:
    QList() = default;
    /// Detaches every iterator still registered.
    ~QList() override;

    /// Registers iterator once.
    void RegisterIterator(QListIterator* iterator);
    void UnregisterIterator(QListIterator* iterator);

    /// Tells every registered iterator, then unlinks and frees node.
    void* RemoveNode(Node* node) override;

private:
    QBaseList m_iterators; // of QListIterator*, not owned
};

/// Walks a QList while it changes:
///
///     QListIterator it;
///     it.Attach(&list, 0);
///     void* item;
///     while (it.Get(item))
///     {
///         delete static_cast<QControl*>(item); // may remove itself from the list
///         it.Next();
///     }
class QListIterator
{
public:
    QListIterator() = default;
    QListIterator(const QListIterator&) = delete;
    QListIterator& operator=(const QListIterator&) = delete;
    /// Unregisters from its list when attached.
    virtual ~QListIterator();

    /// Leaves the list walked before, registers with list (null: detached), then Reset.
    void Attach(QList* list, int position);
    /// Stands on the node at the clamped position; none in an empty list or when detached.
    void Reset(int position);
    /// The current item; false with null when there is none, or when the node stood on was
    /// removed since the last step.
    bool Get(void*& item) const;
    /// Steps to the next node (or, after a removal, stays on the node that followed the removed
    /// one); false when the walk is over.
    bool Next();
    /// Called by the list before it frees node.
    void NodeRemoved(QBaseList::Node* node);
    /// Forgets the list without unregistering; called by a dying list.
    void Detach();

private:
    QList* m_list = nullptr;              // not owned
    QBaseList::Node* m_current = nullptr; // a node of m_list, its sentinel, or null
    bool m_removed = false;
};
