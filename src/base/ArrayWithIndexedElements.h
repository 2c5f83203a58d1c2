#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

/// An array of pointers to objects that store their own position in it (GetIndex/SetIndex; -1
/// outside any array). Removal re-indexes the later elements. Not owning.
template <class E> class ArrayWithIndexedElements
{
public:
    /// Appends element unless its stored index is already set; true when appended.
    bool Add(E* element)
    {
        if (element->GetIndex() >= 0)
            return false;
        element->SetIndex(int(m_items.size()));
        m_items.push_back(element);
        return true;
    }
    /// The element sits at the index it stores.
    [[nodiscard]] bool Contains(const E* element) const
    {
        const int index = element->GetIndex();
        return index >= 0 && index < GetCount() && m_items[std::size_t(index)] == element;
    }
    /// Later elements move down one place and take their new index; the removed element's index
    /// is the caller's to clear.
    void RemoveAt(int index)
    {
        assert(index >= 0 && index < GetCount());
        m_items.erase(m_items.begin() + index);
        for (std::size_t i = std::size_t(index); i < m_items.size(); ++i)
            m_items[i]->SetIndex(int(i));
    }
    /// The element at from moves to index to; those in between shift one place and take their
    /// new index.
    void Move(int from, int to)
    {
        assert(from >= 0 && from < GetCount() && to >= 0 && to < GetCount());
        const auto first = m_items.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else if (to < from)
            std::rotate(first + to, first + from, first + from + 1);
        for (int i = std::min(from, to); i <= std::max(from, to); ++i)
            m_items[std::size_t(i)]->SetIndex(i);
    }
    /// Rearranges the elements: the one at from[i] goes to index i (from lists every index
    /// once) and takes its new index.
    void Arrange(const std::vector<int>& from)
    {
        assert(int(from.size()) == GetCount());
        std::vector<E*> items(m_items.size());
        for (std::size_t i = 0; i < from.size(); ++i)
        {
            items[i] = m_items[std::size_t(from[i])];
            items[i]->SetIndex(int(i));
        }
        m_items.swap(items);
    }
    /// Removes every element for which drop(element) is true in one pass; the others keep their
    /// order and take their new index. The removed ones are not touched (they may be gone).
    /// Answers the count removed.
    template <class Drop> int RemoveIf(Drop drop)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i)
        {
            E* element = m_items[i];
            if (drop(element))
                continue;
            if (kept != i)
                element->SetIndex(int(kept));
            m_items[kept++] = element;
        }
        const int removed = int(m_items.size() - kept);
        m_items.resize(kept);
        return removed;
    }

    [[nodiscard]] int GetCount() const { return int(m_items.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_items.empty(); }
    [[nodiscard]] E* operator[](int index) const { return m_items[std::size_t(index)]; }
    [[nodiscard]] E* GetLast() const { return m_items.back(); }
    void Reserve(int count) { m_items.reserve(std::size_t(count)); }

private:
    std::vector<E*> m_items;
};
