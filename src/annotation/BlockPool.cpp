#include "annotation/BlockPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace
{
constexpr std::size_t kChunkSize = std::size_t(256) << 10; // a power of two: chunks align to it
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kKeptEmpty = 8; // empty chunks kept: 2 MiB

/// kChunkSize bytes aligned to kChunkSize, every page provided; null when refused.
void* MapChunk()
{
    // Twice the size, then the unaligned ends go back.
    void* mapped = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kChunkSize - 1) & ~(kChunkSize - 1);
    if (aligned > begin)
        (void)munmap(mapped, aligned - begin);
    const std::uintptr_t end = begin + 2 * kChunkSize;
    if (end > aligned + kChunkSize)
        (void)munmap(reinterpret_cast<void*>(aligned + kChunkSize), end - aligned - kChunkSize);
    void* chunk = reinterpret_cast<void*>(aligned);
#if defined(MADV_POPULATE_WRITE)
    // One call instead of a fault per page; a refusal leaves the faults.
    (void)madvise(chunk, kChunkSize, MADV_POPULATE_WRITE);
#endif
    return chunk;
}
} // namespace

struct BlockPool::Chunk
{
    Chunk* next = nullptr; // in m_open
    Chunk* previous = nullptr;
    void* free = nullptr;     // blocks given back
    std::size_t unused;       // offset of the first block never handed out
    std::size_t live = 0;     // blocks handed out
    bool open = true;         // in m_open

    Chunk() : unused(kHeaderSize) {}
};

BlockPool::BlockPool(std::size_t blockSize) : m_blockSize((blockSize + 15) & ~std::size_t(15))
{
    static_assert(sizeof(Chunk) <= kHeaderSize);
}

void* BlockPool::Take()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    Chunk* chunk = m_open;
    if (chunk == nullptr)
    {
        void* memory = MapChunk();
        if (memory == nullptr)
            throw std::bad_alloc();
        chunk = new (memory) Chunk();
        m_open = chunk;
        ++m_chunks;
    }
    if (chunk->live == 0 && m_empty > 0 && chunk->unused > kHeaderSize)
        --m_empty;
    void* block = chunk->free;
    if (block != nullptr)
        chunk->free = *static_cast<void**>(block);
    else
    {
        block = reinterpret_cast<std::byte*>(chunk) + chunk->unused;
        chunk->unused += m_blockSize;
    }
    ++chunk->live;
    if (chunk->free == nullptr && chunk->unused + m_blockSize > kChunkSize)
    {
        // Full: out of the open list.
        m_open = chunk->next;
        if (m_open != nullptr)
            m_open->previous = nullptr;
        chunk->next = nullptr;
        chunk->open = false;
    }
    return block;
}

void BlockPool::Give(void* block) noexcept
{
    auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                           ~(kChunkSize - 1));
    const std::lock_guard<std::mutex> lock(m_lock);
    *static_cast<void**>(block) = chunk->free;
    chunk->free = block;
    --chunk->live;
    if (!chunk->open)
    {
        chunk->open = true;
        chunk->previous = nullptr;
        chunk->next = m_open;
        if (m_open != nullptr)
            m_open->previous = chunk;
        m_open = chunk;
    }
    // Empty chunks serve the next objects; past a few they go back.
    if (chunk->live == 0 && ++m_empty > kKeptEmpty)
    {
        --m_empty;
        Release(*chunk);
    }
}

void BlockPool::Release(Chunk& chunk) noexcept
{
    if (chunk.previous != nullptr)
        chunk.previous->next = chunk.next;
    else
        m_open = chunk.next;
    if (chunk.next != nullptr)
        chunk.next->previous = chunk.previous;
    --m_chunks;
    (void)munmap(&chunk, kChunkSize);
}

std::size_t BlockPool::GetChunkCount()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_chunks;
}
