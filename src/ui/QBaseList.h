#pragma once

/// A small doubly linked list of untyped pointers, circular through a sentinel node. The list
/// never owns its items. Positions are 0-based; operations that take a position clamp it to the
/// first or last node (the sentinel in an empty list).
class QBaseList
{
public:
    struct Node
    {
        void* item; // not owned; null in the sentinel
        Node* next;
        Node* previous;
    };

    QBaseList();
    QBaseList(const QBaseList&) = delete;
    QBaseList& operator=(const QBaseList&) = delete;
    /// Removes every node; the items are left alone.
    virtual ~QBaseList();

    /// Inserts before the node at the clamped position when position is below the count (so a
    /// negative position inserts first), else appends.
    void InsertAt(int position, void* item);
    /// Links a new node holding item just before node (before the sentinel: at the end).
    void InsertBefore(Node* node, void* item);
    /// Appends item unless it is in the list; false when it was.
    bool AddUnique(void* item);
    /// Unlinks and frees node; answers its item.
    virtual void* RemoveNode(Node* node);
    /// When 0 <= position < count, removes up to n nodes from position on (through RemoveNode)
    /// and answers the item that stood at position; otherwise removes nothing and answers null.
    void* RemoveRange(int position, int n);
    void RemoveAll();
    /// Removes the last node holding item; false when there is none.
    bool Remove(void* item);

    /// The item at the clamped position; null for an empty list.
    [[nodiscard]] void* GetAt(int position) const;
    /// Position of the last node holding item (compared as pointers); -1 when absent.
    [[nodiscard]] int IndexOf(const void* item) const;
    /// The node at the clamped position.
    [[nodiscard]] Node* NodeAt(int position) const;
    [[nodiscard]] int GetCount() const { return m_count; }
    /// The sentinel: its next is the first node, its previous the last.
    [[nodiscard]] Node* GetHead() const { return m_head; }

private:
    int m_count = 0;
    Node* m_head; // owned
};
