#include "pairvect/detect/CRawImg.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace
{

/// Zeroed memory for count pixels, with the bytes of its own mapping or 0 for calloc's.
template <typename T> std::pair<T*, std::size_t> ZeroedPixels(std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>, "pixels are raw memory");
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
#if !defined(__SANITIZE_ADDRESS__)
    // A large image gets a mapping of its own: calloc clears a block that the heap reuses in a
    // pass of its own, where fresh mapped pages come zero from the system. Under the address
    // sanitizer calloc stays, whose blocks it guards.
    constexpr std::size_t kOwnMapping = std::size_t(1) << 20;
    if (bytes >= kOwnMapping)
    {
        void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (pixels == MAP_FAILED)
            throw std::bad_alloc();
        // Large images fault in 2 MB pages where the system allows it: a fraction of the
        // faults. Advice only; a refusal changes nothing.
        constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pixels);
        const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t to = (start + bytes) & ~(kHuge - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        return {static_cast<T*>(pixels), bytes};
    }
#endif
    void* pixels = std::calloc(bytes / sizeof(T), sizeof(T));
    if (!pixels)
        throw std::bad_alloc();
    return {static_cast<T*>(pixels), 0};
}

} // namespace

void pairvect_detail::FreePixels::operator()(void* pixels) const noexcept
{
    if (mapped)
        munmap(pixels, mapped);
    else
        std::free(pixels);
}

template <typename T> CRawImg<T>::CRawImg() : CBaseImg(0, 0, 0, 0, nullptr, 0) {}

template <typename T>
CRawImg<T>::CRawImg(int rows, int columns, T* pixels)
    : CBaseImg(rows, columns, 0, 0, nullptr, pixels ? 1 : 0)
{
    if (pixels)
    {
        m_pixels = pixels;
        UpdateMinMax();
    }
    else
    {
        const auto [pixels, mapped] = ZeroedPixels<T>(PixelCount());
        m_owned.reset(pixels);
        m_owned.get_deleter().mapped = mapped;
        m_pixels = m_owned.get();
    }
}

template <typename T> void CRawImg<T>::Resize(int rows, int columns)
{
    const std::size_t count = std::size_t(std::max(rows, 0)) * std::size_t(std::max(columns, 0));
    // A borrowed buffer is never taken over: the image would free what it does not own.
    if (!m_owned || count != PixelCount())
    {
        const auto [pixels, mapped] = ZeroedPixels<T>(count);
        m_owned.reset(pixels);
        m_owned.get_deleter().mapped = mapped;
    }
    m_pixels = m_owned.get();
    m_parent = nullptr;
    m_xOffset = 0;
    m_yOffset = 0;
    m_height = rows;
    m_width = columns;
    m_min = -1.0;
    m_max = -1.0;
    m_readOnly = 0;
}

template <typename T> void CRawImg<T>::CopyFrom(const CRawImg& other)
{
    ResizeLike(other);
    std::copy(other.m_pixels, other.m_pixels + PixelCount(), m_pixels);
}

template <typename T> void CRawImg<T>::Fill(T value)
{
    std::fill(m_pixels, m_pixels + PixelCount(), value);
}

template <typename T> void CRawImg<T>::UpdateMinMax()
{
    const std::size_t count = PixelCount();
    if (!m_pixels || count == 0)
        return;
    T low = m_pixels[0];
    T high = m_pixels[0];
    for (std::size_t i = 1; i < count; ++i)
    {
        low = std::min(low, m_pixels[i]);
        high = std::max(high, m_pixels[i]);
    }
    m_min = static_cast<double>(low);
    m_max = static_cast<double>(high);
}

template <typename T> void CRawImg<T>::ReadRow(int y, int x, double* values, int count) const
{
    const T* row = m_pixels + std::size_t(y) * m_width + x;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<double>(row[i]);
}

template <typename T> void CRawImg<T>::WriteRow(int y, int x, const double* values, int count)
{
    T* row = m_pixels + std::size_t(y) * m_width + x;
    int i = 0;
#if defined(__x86_64__)
    // Two values a step: the processor's truncation gives INT32_MIN out of range and for NaN,
    // as Convert does.
    if constexpr (!std::is_same_v<T, float>)
    {
        for (; i + 2 <= count; i += 2)
        {
            alignas(16) std::int32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                            _mm_cvttpd_epi32(_mm_loadu_pd(values + i)));
            row[i] = static_cast<T>(static_cast<std::uint32_t>(lanes[0]));
            row[i + 1] = static_cast<T>(static_cast<std::uint32_t>(lanes[1]));
        }
    }
#endif
    for (; i < count; ++i)
        row[i] = Convert(values[i]);
}

template class CRawImg<unsigned char>;
template class CRawImg<unsigned short>;
template class CRawImg<int>;
template class CRawImg<float>;
