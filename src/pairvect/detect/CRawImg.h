#pragma once
// A raster image that holds its pixels, of one of four pixel types.

#include "pairvect/detect/CBaseImg.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace pairvect_detail
{
/// Frees an owned pixel buffer: a mapping of mapped bytes of its own, else one from calloc.
/// Either way fresh pages from the system are zero already and are first touched by the step
/// that writes them, not by a clearing pass.
struct FreePixels
{
    std::size_t mapped = 0;
    void operator()(void* pixels) const noexcept;
};
} // namespace pairvect_detail

/// Rows x columns pixels of T, row-major with the column count as stride. Instantiated for
/// unsigned char, unsigned short, int and float. SetPixel converts a double as the pixel type
/// asks: the integer types truncate towards zero and keep their low bits (70000.7 stores 4464 in
/// 16 bits, -1.5 stores 65535), float rounds to single precision.
template <typename T> class CRawImg : public CBaseImg
{
public:
    /// A 0 x 0 image without pixels.
    CRawImg();
    /// Without pixels: allocates rows x columns zero pixels that it owns. With pixels: borrows
    /// them (read-only, never freed here) and computes their range at once.
    CRawImg(int rows, int columns, T* pixels = nullptr);
    ~CRawImg() override = default;

    /// No parent, offsets 0, read-only flag 0, range unknown; keeps an owned buffer of the same
    /// element count, else allocates a new zeroed one.
    void Resize(int rows, int columns);
    void ResizeLike(const CBaseImg& other) { Resize(other.GetHeight(), other.GetWidth()); }
    void CopyFrom(const CRawImg& other);
    void Fill(T value);

    double GetPixel(int x, int y) const override
    {
        return static_cast<double>(m_pixels[x + std::size_t(y) * m_width]);
    }
    void SetPixel(int x, int y, double value) override
    {
        m_pixels[x + std::size_t(y) * m_width] = Convert(value);
    }
    void* GetData() override { return m_pixels; }
    double GetMax() const override { return m_max; }
    double GetMin() const override { return m_min; }
    void UpdateMinMax() override;
    void ReadRow(int y, int x, double* values, int count) const override;
    void WriteRow(int y, int x, const double* values, int count) override;

    T* Pixels() { return m_pixels; }
    const T* Pixels() const { return m_pixels; }
    T* RowStart(int y) { return m_pixels + std::size_t(y) * m_width; }
    T* RowEnd(int y) { return m_pixels + (std::size_t(y) + 1) * m_width - 1; }
    T* At(int x, int y) { return m_pixels + x + std::size_t(y) * m_width; }
    std::size_t PixelCount() const { return std::size_t(m_width) * std::size_t(m_height); }

    /// The stored form of a double.
    static T Convert(double value);

private:
    double m_min = -1.0;
    double m_max = -1.0;
    std::unique_ptr<T[], pairvect_detail::FreePixels> m_owned; // the buffer when owned
    T* m_pixels = nullptr;
};

namespace pairvect_detail
{
/// Truncation towards zero into 32 bits; NaN and values out of range give INT32_MIN, as the
/// processor's own conversion does.
inline std::int32_t TruncateToInt32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<std::int32_t>(value);
    return INT32_MIN;
}
} // namespace pairvect_detail

template <typename T> inline T CRawImg<T>::Convert(double value)
{
    if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(value);
    else
        return static_cast<T>(static_cast<std::uint32_t>(pairvect_detail::TruncateToInt32(value)));
}

extern template class CRawImg<unsigned char>;
extern template class CRawImg<unsigned short>;
extern template class CRawImg<int>;
extern template class CRawImg<float>;
