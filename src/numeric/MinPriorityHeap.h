#pragma once

#include "base/NDynamicArray.h"
#include "base/NException.h"

#include <cfloat>
#include <new>

/// Binary min-heap of elements with a double `key`, stored in a pool that grows in blocks.
/// Index 0 holds a sentinel with the lowest key, which stops every climb at index 1.
/// Init keeps the pool's blocks, so that a heap reused for many runs allocates only while
/// it grows.
template <class T>
class MinPriorityHeap
{
public:
    MinPriorityHeap() = default;
    MinPriorityHeap(const MinPriorityHeap&) = delete;
    MinPriorityHeap& operator=(const MinPriorityHeap&) = delete;
    ~MinPriorityHeap()
    {
        for (Node* block : m_blocks)
            delete[] block;
    }

    /// Empties the heap and makes room for n elements. Throws QMemoryException when not even
    /// the sentinel's entry can be had.
    void Init(int n)
    {
        m_size = 0;
        m_free = nullptr;
        for (int b = 0; b < m_blocks.GetCount(); ++b)
            LinkFree(m_blocks[b], m_blockSizes[b]);
        (void)Reserve(n);
        if (m_items.GetCount() == 0 && !m_items.SetCount(1))
            throw QMemoryException();
        m_sentinel.item.key = -DBL_MAX;
        m_items[0] = &m_sentinel;
    }

    /// The stored element, or null when no storage can be had (nothing is stored then).
    T* Push(const T& e)
    {
        if (m_free == nullptr && !Reserve(m_capacity > 0 ? Twice(m_capacity) : 1))
            return nullptr;
        Node* node = m_free;
        m_free = node->next;
        node->item = e;
        int i = ++m_size;
        while (e.key < m_items[i / 2]->item.key)
        {
            m_items[i] = m_items[i / 2];
            i /= 2;
        }
        m_items[i] = node;
        return &node->item;
    }

    /// Takes the element with the smallest key (of equal keys, the left child's); false when
    /// the heap is empty.
    [[nodiscard]] bool PopMin(T& out)
    {
        if (m_size < 1)
            return false;
        Node* root = m_items[1];
        Node* x = m_items[m_size];
        int i = 1;
        while ((m_size - 1) / 2 >= i)
        {
            int c = 2 * i;
            if (m_items[c]->item.key > m_items[c + 1]->item.key)
                ++c;
            if (x->item.key <= m_items[c]->item.key)
                break;
            m_items[i] = m_items[c];
            i = c;
        }
        m_items[i] = x;
        --m_size;
        out = root->item;
        root->next = m_free;
        m_free = root;
        return true;
    }

    [[nodiscard]] int GetSize() const { return m_size; }

private:
    struct Node
    {
        T item{};
        Node* next = nullptr;
    };

    static int Twice(int n) { return n > INT_MAX / 2 - 1 ? INT_MAX - 1 : 2 * n; }

    // Room for n elements: the pool grows by the difference, the item table to n + 1 entries.
    bool Reserve(int n)
    {
        if (n <= m_capacity)
            return true;
        const int grow = n - m_capacity;
        if (!m_items.SetCount(n + 1, true) || !m_blocks.Reserve(m_blocks.GetCount() + 1)
            || !m_blockSizes.Reserve(m_blockSizes.GetCount() + 1))
            return false;
        Node* block = new (std::nothrow) Node[grow];
        if (block == nullptr)
            return false;
        m_blocks.Add(block);
        m_blockSizes.Add(grow);
        LinkFree(block, grow);
        m_capacity = n;
        return true;
    }

    // Links the nodes in order in front of the free list.
    void LinkFree(Node* nodes, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            nodes[i].next = m_free;
            m_free = &nodes[i];
        }
    }

    NDynamicArray<Node*> m_items; // heap from index 1; index 0 is the sentinel
    int m_size = 0;
    int m_capacity = 0; // elements of the pool
    Node m_sentinel;
    Node* m_free = nullptr;
    NDynamicArray<Node*> m_blocks{8}; // owned, array new
    NDynamicArray<int> m_blockSizes{8};
};
