#pragma once

#include "base/NDynamicArray.h"
#include "base/NException.h"
#include "base/QRect.h"
#include "numeric/Lifo.h"
#include "numeric/NSubImage.h"
#include "numeric/NVector.h"
#include "numeric/ValueRange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Raster of one element type that owns its pixel buffer: (height + 2 x margin) rows of
/// stride = width + 2 x margin elements. Pixels are copied only by the copy operations.
template <class T>
class NImage : public NSubImage<T>
{
public:
    NImage() = default;
    ~NImage() override = default;

    /// Gives the image the size and margin. False, with the image unchanged, for a negative
    /// size or margin or when the buffer with its margins would exceed kMaxElements; false,
    /// with the image emptied, when the storage cannot be had. With keep the old elements
    /// survive in buffer order (not per pixel); otherwise the pixels are not initialised.
    [[nodiscard]] virtual bool Allocate(const QPoint& size, int margin, bool keep)
    {
        std::int64_t stride = 0;
        std::int64_t rowCount = 0;
        if (!CheckSize(size.x, size.y, margin, stride, rowCount))
            return false;
        if (!this->m_rows.SetCount(int(rowCount), false)
            || !SetPixelCount(int(rowCount * stride), keep))
        {
            Free();
            return false;
        }
        this->m_margin = margin;
        this->m_stride = int(stride);
        this->m_width = size.x;
        this->m_height = size.y;
        SetRowPointers();
        return true;
    }

    /// Copies rect of source (cut to the source; an empty rect means the whole source) into
    /// this image, which takes its size and keeps its own margin. copied, when given, receives
    /// the rectangle used.
    [[nodiscard]] virtual bool CopyRegion(const NSubImage<T>& source, const QRect& rect,
                                          QRect* copied)
    {
        const QRect whole(0, 0, source.GetWidth() - 1, source.GetHeight() - 1);
        const QRect used = rect.IsEmpty() ? whole : QRect::Intersected(rect, whole);
        if (copied != nullptr)
            *copied = used;
        NSubImage<T> view;
        if (!view.SetToRegion(source, QPoint(used.left, used.top), used.GetSize()))
            return false;
        return CopyFrom(view, false);
    }

    /// Takes the source's size and copies its pixels: with withMargin also its margin and whole
    /// margin ring; without, keeping this image's margin (whose content is then undefined).
    /// The source may look into this image's own pixels.
    [[nodiscard]] virtual bool CopyFrom(const NSubImage<T>& source, bool withMargin)
    {
        if (&source == static_cast<const NSubImage<T>*>(this))
            return true;
        const int margin = withMargin ? source.GetMargin() : this->m_margin;
        if (!SharesPixels(source))
            return CopyPixels(source, margin, withMargin);
        // Reallocating would free the pixels being read: copy aside first.
        NImage copy;
        if (!copy.CopyPixels(source, margin, withMargin))
            return false;
        Swap(copy);
        return true;
    }

    /// Grows the margin to at least margin, keeping every pixel at its (x, y); the new margin
    /// is undefined until filled. False, with the image unchanged, when it cannot grow.
    [[nodiscard]] bool EnlargeMargin(int margin)
    {
        if (this->m_margin >= margin)
            return true;
        const int width = this->m_width;
        const int height = this->m_height;
        std::int64_t stride = 0;
        std::int64_t rowCount = 0;
        if (!CheckSize(width, height, margin, stride, rowCount))
            return false;
        // Reserve first, keeping: a failure then leaves the image as it was.
        const int total = int(rowCount * stride);
        if (!ReserveExact(this->m_rows, int(rowCount)))
            return false;
        if (!ReserveExact(m_pixels, total))
            return false;
        SetRowPointers(); // the buffer may have moved
        T* buffer = m_pixels.GetItems();
        // Pack: rows to the start of the buffer, reading forward (each goes to or before its
        // old place).
        if (this->m_margin > 0)
        {
            for (int y = 0; y < height; ++y)
            {
                const T* row = (*this)[y];
                std::copy(row, row + width, buffer + std::int64_t(y) * width);
            }
        }
        (void)this->m_rows.SetCount(int(rowCount), true);
        (void)m_pixels.SetCount(total, true);
        this->m_margin = margin;
        this->m_stride = int(stride);
        // Unpack backwards: each row goes to or after its packed place.
        for (int y = height - 1; y >= 0; --y)
        {
            const T* packed = buffer + std::int64_t(y) * width;
            T* target = buffer + (std::int64_t(y) + margin) * stride + margin;
            std::copy_backward(packed, packed + width, target + width);
        }
        SetRowPointers();
        return true;
    }

    /// Every margin pixel takes value; image pixels are untouched.
    void FillMargin(T value)
    {
        const int m = this->m_margin;
        if (m == 0)
            return;
        const int width = this->m_width;
        for (int y = 0; y < this->m_height; ++y)
        {
            T* row = (*this)[y];
            std::fill(row - m, row, value);
            std::fill(row + width, row + width + m, value);
        }
        for (int j = 0; j < m; ++j)
        {
            FillRow(-m + j, value);
            FillRow(this->m_height + j, value);
        }
    }

    /// Left margins take column 0, right margins column width - 1, then the rows above take
    /// row 0 and the rows below row height - 1, margins included.
    void ReplicateMargin()
    {
        const int m = this->m_margin;
        const int width = this->m_width;
        const int height = this->m_height;
        if (m == 0 || width == 0 || height == 0)
            return;
        for (int y = 0; y < height; ++y)
        {
            T* row = (*this)[y];
            std::fill(row - m, row, row[0]);
            std::fill(row + width, row + width + m, row[width - 1]);
        }
        const int stride = this->m_stride;
        const T* first = (*this)[0] - m;
        const T* last = (*this)[height - 1] - m;
        for (int j = 1; j <= m; ++j)
        {
            std::copy(first, first + stride, (*this)[-j] - m);
            std::copy(last, last + stride, (*this)[height - 1 + j] - m);
        }
    }

    /// Every pixel takes value; with withMargin the margin ring too.
    void Fill(T value, bool withMargin)
    {
        if (withMargin)
        {
            std::fill(m_pixels.begin(), m_pixels.end(), value);
            return;
        }
        for (int y = 0; y < this->m_height; ++y)
        {
            T* row = (*this)[y];
            std::fill(row, row + this->m_width, value);
        }
    }

    /// Row y into out: columns 0 .. width - 1, or with withMargin columns -margin ..
    /// width + margin - 1 into out's elements of the same index (out's margins become the
    /// image margin). False when out cannot be sized.
    [[nodiscard]] bool GetRow(int y, NVector<T>& out, bool withMargin) const
    {
        const int m = withMargin ? this->m_margin : 0;
        if (withMargin ? !out.SetCount(this->m_width, m) : !out.SetCount(this->m_width))
            return false;
        const T* row = (*this)[y];
        std::copy(row - m, row + this->m_width + m, out.GetElements() - m);
        return true;
    }

    /// Column x into out, as GetRow.
    [[nodiscard]] bool GetColumn(int x, NVector<T>& out, bool withMargin) const
    {
        const int m = withMargin ? this->m_margin : 0;
        if (withMargin ? !out.SetCount(this->m_height, m) : !out.SetCount(this->m_height))
            return false;
        const int stride = this->m_stride;
        const T* in = (*this)[-m] + x;
        T* target = out.GetElements() - m;
        for (int n = this->m_height + 2 * m; n > 0; --n, in += stride)
            *target++ = *in;
        return true;
    }

    /// Writes n = min(width, in count) elements into row y, columns 0 .. n - 1; with
    /// withMargin also min(margin, in left) elements before them and min(margin, in right)
    /// elements after them.
    void SetRow(int y, const NVector<T>& in, bool withMargin)
    {
        const int n = std::min(this->m_width, in.GetCount());
        const int left = withMargin ? std::min(this->m_margin, in.GetLeft()) : 0;
        const int right = withMargin ? std::min(this->m_margin, in.GetRight()) : 0;
        const T* source = in.GetElements();
        if (source == nullptr)
            return;
        std::copy(source - left, source + n + right, (*this)[y] - left);
    }

    /// Column x from in, as SetRow.
    void SetColumn(int x, const NVector<T>& in, bool withMargin)
    {
        const int n = std::min(this->m_height, in.GetCount());
        const int left = withMargin ? std::min(this->m_margin, in.GetLeft()) : 0;
        const int right = withMargin ? std::min(this->m_margin, in.GetRight()) : 0;
        const T* source = in.GetElements();
        if (source == nullptr)
            return;
        const int stride = this->m_stride;
        T* target = (*this)[-left] + x;
        for (const T* p = source - left; p < source + n + right; ++p, target += stride)
            *target = *p;
    }

    /// Elements in the pixel buffer, margins included.
    [[nodiscard]] int GetBufferCount() const { return m_pixels.GetCount(); }

    /// Empties the image and releases its storage.
    void Free()
    {
        this->m_width = this->m_height = this->m_margin = this->m_stride = 0;
        (void)this->m_rows.SetCapacity(0, false);
        (void)m_pixels.SetCapacity(0, false);
    }

    /// Replaces the 4- or 8-connected region of pixels equal to the seed's value by value.
    /// The region must be enclosed by pixels of another value (a margin of at least 1 whose
    /// pixels differ): the fill reads and writes one pixel beyond it without bounds checks.
    /// Throws QMemoryException when its work stack cannot grow.
    void FloodFill(const QPoint& seed, T value, bool eightConnected)
    {
        FloodFill(this->GetPixelOffset(seed), value, eightConnected);
    }

    /// As above, the seed given as its buffer offset from pixel (0, 0).
    void FloodFill(int seedOffset, T value, bool eightConnected)
    {
        if (this->m_rows.GetCount() <= this->m_margin)
            return;
        T* origin = (*this)[0];
        const T old = origin[seedOffset];
        if (old == value)
            return;
        const int stride = this->m_stride;
        Lifo<int> pending(128);
        pending.Push(seedOffset);
        // A pushed pixel carries value so that no other scan pushes it again.
        origin[seedOffset] = value;
        bool above = false;
        bool below = false;
        // One pixel per horizontal run above and below is pushed, the first met from the right.
        const auto check = [&](int q, bool& flag)
        {
            if (flag)
            {
                if (origin[q] != old)
                    flag = false;
            }
            else if (origin[q] == old)
            {
                flag = true;
                pending.Push(q);
                origin[q] = value;
            }
        };
        int p = 0;
        while (pending.Pop(p))
        {
            origin[p] = old; // for its own scan
            do
                ++p;
            while (origin[p] == old);
            above = false;
            below = false;
            if (eightConnected)
            {
                check(p - stride, above);
                check(p + stride, below);
            }
            for (--p; origin[p] == old; --p)
            {
                origin[p] = value;
                check(p - stride, above);
                check(p + stride, below);
            }
            if (eightConnected)
            {
                check(p - stride, above);
                check(p + stride, below);
            }
        }
    }

    /// Smallest and largest pixel in rect cut to the image (the whole image when that is
    /// empty); 65535 and 0 for an empty image.
    static void GetMinMax(const NImage<std::uint16_t>& image, const QRect& rect,
                          std::uint16_t& min, std::uint16_t& max)
        requires std::is_same_v<T, std::uint16_t>
    {
        if (image.GetWidth() < 1 || image.GetHeight() < 1)
        {
            min = 65535;
            max = 0;
            return;
        }
        const QRect whole(0, 0, image.GetWidth() - 1, image.GetHeight() - 1);
        QRect used = QRect::Intersected(rect, whole);
        if (used.IsEmpty())
            used = whole;
        min = max = image[used.top][used.left];
        for (int y = used.top; y <= used.bottom; ++y)
        {
            const std::uint16_t* row = image[y];
            for (int x = used.left; x <= used.right; ++x)
            {
                if (row[x] < min)
                    min = row[x];
                else if (row[x] > max)
                    max = row[x];
            }
        }
    }

    /// out[x] takes in[x] clamped to 0 .. 65535, for x from 0 to width - 1: a row as
    /// CopyTransposed copies it without transposing.
    static void ClampRow(const int* in, std::uint16_t* out, int width)
        requires std::is_same_v<T, int>
    {
        constexpr TRange<int> range = ValueRange<std::uint16_t>();
        // Eight values at a time (the compiler keeps this loop scalar).
        using Int4 = std::int32_t __attribute__((vector_size(16)));
        using Short8 = std::uint16_t __attribute__((vector_size(16)));
        int x = 0;
#if defined(__SSE2__)
        // Negatives to 0, then 0 .. 65535 shifted down by 32768 into the signed 16-bit range,
        // which the pack saturates to, and back up: the clamp in five steps.
        const __m128i half = _mm_set1_epi32(32768);
        const __m128i flip = _mm_set1_epi16(std::int16_t(-32768));
        for (; x + 8 <= width; x += 8)
        {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 4));
            a = _mm_sub_epi32(_mm_andnot_si128(_mm_srai_epi32(a, 31), a), half);
            b = _mm_sub_epi32(_mm_andnot_si128(_mm_srai_epi32(b, 31), b), half);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_xor_si128(_mm_packs_epi32(a, b), flip));
        }
#endif
        for (; x + 8 <= width; x += 8)
        {
            Int4 a;
            Int4 b;
            std::memcpy(&a, in + x, sizeof a);
            std::memcpy(&b, in + x + 4, sizeof b);
            a = a < range.first ? range.first : a;
            a = a > range.last ? range.last : a;
            b = b < range.first ? range.first : b;
            b = b > range.last ? range.last : b;
            const Short8 low =
                __builtin_shufflevector(Short8(a), Short8(b), 0, 2, 4, 6, 8, 10, 12, 14);
            std::memcpy(out + x, &low, sizeof low);
        }
        for (; x < width; ++x)
            out[x] = std::uint16_t(std::clamp(in[x], range.first, range.last));
    }

    /// Exchanges size, margin and pixels with other; neither is copied.
    void Swap(NImage& other)
    {
        std::swap(this->m_width, other.m_width);
        std::swap(this->m_height, other.m_height);
        std::swap(this->m_margin, other.m_margin);
        std::swap(this->m_stride, other.m_stride);
        this->m_rows.Swap(other.m_rows);
        m_pixels.Swap(other.m_pixels);
    }

    /// destination (keeping its margin) takes source's size, or the exchanged size with
    /// transpose, and each pixel source (x, y), or source (y, x), clamped to 0 .. 65535.
    /// Throws QMemoryException when destination cannot be allocated.
    static void CopyTransposed(const NImage<int>& source, NImage<std::uint16_t>& destination,
                               bool transpose)
        requires std::is_same_v<T, int>
    {
        const int width = source.GetWidth();
        const int height = source.GetHeight();
        const QPoint size = transpose ? QPoint(height, width) : QPoint(width, height);
        if (!destination.Allocate(size, destination.GetMargin(), false))
            throw QMemoryException();
        constexpr TRange<int> range = ValueRange<std::uint16_t>();
        const auto convert = [&](int v)
        {
            return std::uint16_t(std::clamp(v, range.first, range.last));
        };
        if (!transpose)
        {
            // Named through NImage<int>: clang 14 instantiates this body for every T.
            for (int y = 0; y < height; ++y)
                NImage<int>::ClampRow(source[y], destination[y], width);
            return;
        }
        // Tiles keep both the reads and the writes within the cache.
        constexpr int kTile = 64;
        for (int y0 = 0; y0 < height; y0 += kTile)
        {
            const int y1 = std::min(y0 + kTile, height);
            for (int x0 = 0; x0 < width; x0 += kTile)
            {
                const int x1 = std::min(x0 + kTile, width);
                for (int x = x0; x < x1; ++x)
                {
                    std::uint16_t* out = destination[x];
                    for (int y = y0; y < y1; ++y)
                        out[y] = convert(source[y][x]);
                }
            }
        }
    }

private:
    // Size checked in 64 bits with the margins counted; false for negative values or a buffer
    // (or row table) beyond kMaxElements.
    static bool CheckSize(std::int64_t width, std::int64_t height, std::int64_t margin,
                          std::int64_t& stride, std::int64_t& rowCount)
    {
        if (width < 0 || height < 0 || margin < 0)
            return false;
        stride = width + 2 * margin;
        rowCount = height + 2 * margin;
        const std::int64_t limit = NBaseImage::kMaxElements;
        if (rowCount > limit || stride > limit)
            return false;
        return rowCount * stride <= limit;
    }

    // Capacity of exactly n when it must grow, keeping the elements: image buffers are too
    // large for the doubling of the growable arrays.
    template <class E>
    static bool ReserveExact(NDynamicArray<E>& array, int n)
    {
        return array.GetCapacity() >= n || array.SetCapacity(n, true);
    }

    bool SetPixelCount(int n, bool keep)
    {
        if (m_pixels.GetCapacity() < n && !m_pixels.SetCapacity(n, keep))
            return false;
        return m_pixels.SetCount(n, keep);
    }

    void SetRowPointers()
    {
        const int rowCount = this->m_rows.GetCount();
        T* row = m_pixels.GetCount() > 0 ? m_pixels.GetItems() + this->m_margin : nullptr;
        for (int j = 0; j < rowCount; ++j)
        {
            this->m_rows[j] = row;
            if (row != nullptr)
                row += this->m_stride;
        }
    }

    void FillRow(int y, T value)
    {
        T* start = (*this)[y] - this->m_margin;
        std::fill(start, start + this->m_stride, value);
    }

    // Whether any pixel of source lies in this image's buffer.
    bool SharesPixels(const NSubImage<T>& source) const
    {
        const T* first = source.GetFirstRowStart();
        if (first == nullptr || m_pixels.GetCount() == 0)
            return false;
        const std::less<const T*> before;
        return !before(first, m_pixels.begin()) && before(first, m_pixels.end());
    }

    bool CopyPixels(const NSubImage<T>& source, int margin, bool withMargin)
    {
        if (!Allocate(source.GetSize(), margin, false))
            return false;
        const int m = withMargin ? margin : 0;
        const int width = source.GetWidth();
        for (int y = -m; y < source.GetHeight() + m; ++y)
        {
            const T* in = source[y];
            std::copy(in - m, in + width + m, (*this)[y] - m);
        }
        return true;
    }

    NDynamicArray<T> m_pixels; // (height + 2 x margin) x stride elements, row after row
};

extern template class NImage<std::uint8_t>;
extern template class NImage<std::uint16_t>;
extern template class NImage<int>;
extern template class NImage<float>;
