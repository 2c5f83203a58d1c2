#pragma once
// Makes one allocation fail in the test program, to reach the code paths of exhausted memory.

#include <cstddef>

/// On this thread, the allocation of exactly size bytes fails (std::bad_alloc) after succeedFirst
/// such allocations succeeded, once; size 0 disarms.
void FailAllocationOfSize(std::size_t size, int succeedFirst);
