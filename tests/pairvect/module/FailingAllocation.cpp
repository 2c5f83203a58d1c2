/*
 * Replaces the program's global new and delete with malloc and free, so that a test can make one
 * chosen allocation fail. A test arms its own thread with a size and a count; matching requests
 * then count down in Allocate, which returns null once and disarms itself. The throwing forms turn
 * that null into std::bad_alloc, the nothrow forms hand it on.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

// The test program's global allocation, plain malloc and free, with a failure on demand.

namespace {

thread_local std::size_t t_failSize = 0;
thread_local int t_succeedFirst = 0;

void* Allocate(std::size_t size)
{
    // The && order keeps the countdown to requests of the armed size: with succeedFirst 2 the
    // count is seen as 2, then 1, and the third request finds 0 and fails.
    if (t_failSize != 0 && size == t_failSize && t_succeedFirst-- <= 0)
    {
        t_failSize = 0;
        return nullptr;
    }
    // malloc(0) may return null, which the callers would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void FailAllocationOfSize(std::size_t size, int succeedFirst)
{
    t_failSize = size;
    t_succeedFirst = succeedFirst;
}

void* operator new(std::size_t size)
{
    if (void* memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

