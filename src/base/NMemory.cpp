/*
 * Small helpers over memmove and operator delete.
 */
#include "base/NMemory.h"

#include <cstring>

void MoveBytes(const void* source, void* destination, int length)
{
    // A negative length would become huge as size_t.
    if (source == destination || length <= 0)
        return;
    std::memmove(destination, source, static_cast<std::size_t>(length));
}

void FreeBlock(void* block)
{
    ::operator delete(block);
}
