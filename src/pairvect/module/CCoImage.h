#pragma once

#include "pairvect/module/Pairvect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct IGelImageDatabase;

/// The 16-bit gel image of one spot map with its size, display settings and origin; every
/// operation takes the image's own lock, since several workers read one image at once.
class CCoImage
{
public:
    /// An empty image with the display settings of the module's defaults.
    CCoImage();
    /// The image of a client's record; pixels (width x height values, or none) are copied.
    CCoImage(const AlgSpotMap& record, const std::uint16_t* pixels);
    CCoImage(const CCoImage&) = delete;
    CCoImage& operator=(const CCoImage&) = delete;

    std::string GetPath() const;
    std::string GetFileName() const;
    /// The file name relative to baseFile; empty when no relative path exists (the file name
    /// has no folder).
    std::string GetRelativePath(const std::string& baseFile) const;
    int GetHeight() const;
    int GetWidth() const;
    float GetContrast() const;
    float GetBrightness() const;
    LONG GetMaxDynamics() const;
    LONG GetMinDynamics() const;
    /// The pixel at column x, row y; 0 outside the image.
    double GetPixel(int x, int y) const;
    std::size_t GetPixelCount() const;
    /// Whether the image holds its width x height pixels.
    bool HasPixels() const;
    /// 1 when there are pixels and bufferSize (bytes) holds them all: copies them; else 0.
    int CopyPixels(std::size_t bufferSize, void* buffer) const;
    /// Gives read(pixels, width, height) under the image's lock and returns what it returns; the
    /// pixels (width x height, row 0 first) are null when there are none. read must not call
    /// the image.
    template <typename F>
    decltype(auto) ReadPixels(F&& read) const
    {
        std::scoped_lock lock(m_lock);
        return read(static_cast<const std::uint16_t*>(m_pixels.get()), m_width, m_height);
    }
    /// Reads nothing: an image given by file name is never loaded. Always 0.
    int LoadFromFile(const std::string& path);
    /// 1 when the component delivered the image of fileKey with at least width x height values;
    /// else 0, and a failure after the image was found leaves the image empty (0 x 0). One
    /// image's sequence of calls runs at a time on a component.
    int LoadFromDatabase(IGelImageDatabase* component, LONGLONG fileKey);

private:
    /// Frees pixels of the task allocator, the one the database components deliver them in.
    struct TaskMemoryFree
    {
        void operator()(std::uint16_t* pixels) const;
    };

    void Clear();

    mutable std::mutex m_lock;
    std::string m_path;
    std::string m_fileName;
    int m_height = 0;
    int m_width = 0;
    float m_contrast = 0.0f;
    float m_brightness = 0.0f;
    LONG m_maxDynamics = 0;
    LONG m_minDynamics = 0;
    // height x width, row 0 first, or none; a database image keeps the block it came in.
    std::unique_ptr<std::uint16_t[], TaskMemoryFree> m_pixels;
    std::size_t m_pixelCount = 0;
};
