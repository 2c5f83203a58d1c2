#pragma once

#include "base/NDynamicArray.h"
#include "base/NException.h"

/// Stack over a growable array; the top element is the last one.
template <class T>
class Lifo : public NDynamicArray<T>
{
public:
    explicit Lifo(int initialCapacity = 0) : NDynamicArray<T>(initialCapacity) {}

    /// Throws QMemoryException when the stack cannot grow.
    void Push(const T& v)
    {
        if (!this->Reserve(this->m_count + 1, true))
            throw QMemoryException();
        this->m_items[this->m_count++] = v;
    }

    /// False when the stack is empty.
    [[nodiscard]] bool Pop(T& out)
    {
        if (this->m_count <= 0)
            return false;
        out = this->m_items[--this->m_count];
        return true;
    }

    /// Index of the top element, -1 when empty.
    [[nodiscard]] int GetTop() const { return this->m_count - 1; }
};
