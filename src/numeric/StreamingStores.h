#pragma once

// Stores that go around the cache, for buffers written once in a pass over far more memory
// than the cache holds: the processor then need not read each line before writing it. After a
// pass, StreamFence orders them before the stores that follow.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace streaming
{
/// Bytes a pass writes from which streaming pays: twice the largest per-core cache here, so
/// that a buffer a pass writes and the next one reads at once stays in the cache.
constexpr std::size_t kMinBytes = std::size_t(1) << 20;

/// Whether a pass writing bytes should stream them.
[[nodiscard]] inline bool Pays(std::size_t bytes)
{
#if defined(__SSE2__)
    return bytes >= kMinBytes;
#else
    return false;
#endif
}

/// Whether p lies on a 16-byte boundary, where a streamed store of four values starts.
[[nodiscard]] inline bool Aligned(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

/// Four 32-bit values to a 16-byte aligned place, around the cache.
inline void Store4(std::uint32_t* to, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                   std::uint32_t d)
{
#if defined(__SSE2__)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to),
                     _mm_set_epi32(int(d), int(c), int(b), int(a)));
#else
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
#endif
}

/// Sixteen bytes from from to a 16-byte aligned place, around the cache.
inline void Store16(void* to, const void* from)
{
#if defined(__SSE2__)
    _mm_stream_si128(static_cast<__m128i*>(to),
                     _mm_loadu_si128(static_cast<const __m128i*>(from)));
#else
    std::memcpy(to, from, 16);
#endif
}

/// Copies bytes from from to to, around the cache 64 bytes at a time from the first 16-byte
/// boundary of to; the bytes before it and after the last 64 as memcpy. StreamFence after the
/// pass.
inline void Copy(void* to, const void* from, std::size_t bytes)
{
    auto* out = static_cast<std::uint8_t*>(to);
    const auto* in = static_cast<const std::uint8_t*>(from);
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(out) & 15;
    std::size_t i = std::min<std::size_t>(bytes, (16 - misaligned) & 15);
    std::memcpy(out, in, i);
    for (; i + 64 <= bytes; i += 64)
    {
        Store16(out + i, in + i);
        Store16(out + i + 16, in + i + 16);
        Store16(out + i + 32, in + i + 32);
        Store16(out + i + 48, in + i + 48);
    }
    std::memcpy(out + i, in + i, bytes - i);
}

/// Orders the streamed stores before those that follow; once after every streaming pass.
inline void StreamFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
} // namespace streaming
