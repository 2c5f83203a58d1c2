#pragma once

#include <cstddef>
#include <mutex>

/// Blocks of one size carved from chunks that the system provides whole, each in one step: the
/// objects of an import made by the ten thousand neither fault in page by page nor take a heap
/// call each. Empty chunks serve the next blocks; past 2 MiB of them, a chunk goes back to
/// the system when its last block is given back. Thread-safe.
class BlockPool
{
public:
    /// Block sizes are rounded up to 16 bytes; at most kMaxBlockSize.
    static constexpr std::size_t kMaxBlockSize = 1024;

    explicit BlockPool(std::size_t blockSize);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    /// Chunks still holding blocks stay allocated (their objects may outlive the pool).
    ~BlockPool() = default;

    /// An uninitialised block; throws std::bad_alloc when none can be had.
    [[nodiscard]] void* Take();
    /// A block from Take, of this pool.
    void Give(void* block) noexcept;

    [[nodiscard]] std::size_t GetBlockSize() const { return m_blockSize; }
    /// Chunks held now, for tests.
    [[nodiscard]] std::size_t GetChunkCount();

    /// The pool of blocks of Size bytes, one per size, living to the end of the process.
    template <std::size_t Size> static BlockPool& Of()
    {
        static_assert(Size <= kMaxBlockSize);
        static BlockPool* pool = new BlockPool(Size);
        return *pool;
    }

private:
    struct Chunk;

    void Release(Chunk& chunk) noexcept;

    std::mutex m_lock;
    const std::size_t m_blockSize;
    Chunk* m_open = nullptr; // chunks with free blocks, most recently refilled first
    std::size_t m_chunks = 0;
    std::size_t m_empty = 0; // chunks without live blocks that handed some out before
};

/// A base giving T class-level operator new and delete over BlockPool::Of<sizeof(T)>(); a
/// derived class of another size goes to the heap.
template <class T> class BlockPooled
{
public:
    static void* operator new(std::size_t size)
    {
        return size == sizeof(T) ? BlockPool::Of<sizeof(T)>().Take() : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        if (block == nullptr)
            return;
        if (size == sizeof(T))
            BlockPool::Of<sizeof(T)>().Give(block);
        else
            ::operator delete(block);
    }
};
