/*
 * Keeps a 16-bit pixel block with its size and display settings, filled either from a client's
 * record by copying or from a database component by taking over the block it delivers. Both routes
 * end in one owning pointer whose deleter uses the task allocator. Public methods that touch
 * fields take the image's lock, and loading holds it from start to end, so a reader sees the image
 * before or after a load, not halfway. Loading also takes a lock shared by all images, and takes
 * it second.
 */
#include "pairvect/module/CCoImage.h"

#include "pairvect/DefaultSettings.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/McomStrings.h"
#include "pairvect/module/PairvectPaths.h"

#include <cstring>
#include <new>

namespace {

// Settings keys for the display values of an image created without a record; a later database load
// leaves both values as they are.
constexpr int kBrightnessSetting = 4;
constexpr int kContrastSetting = 5;

/// Serialises the image sequences on the database components: the component answers for the
/// image opened last.
std::mutex s_componentLock;

/// Frees the component's pixel array on every path where the image does not keep it.
struct TaskMemory
{
    // Receives the component's block; it goes back to null once an image has taken the block over,
    // and freeing null does nothing.
    USHORT* data = nullptr;
    ~TaskMemory() { CoTaskMemFree(data); }
};

} // namespace

// Has to match CoTaskMemAlloc in the record constructor as well as the component's blocks, because
// m_pixels may hold either kind.
void CCoImage::TaskMemoryFree::operator()(std::uint16_t* pixels) const
{
    CoTaskMemFree(pixels);
}

CCoImage::CCoImage()
{
    const CDefaultSettings settings;
    m_contrast = float(settings.GetReal(kContrastSetting));
    m_brightness = float(settings.GetReal(kBrightnessSetting));
}

// m_fileName is derived from m_path, so m_path must stay declared before it in the class: members
// are initialised in declaration order. The size is stored even when no pixels come with the
// record.
CCoImage::CCoImage(const AlgSpotMap& record, const std::uint16_t* pixels)
    : m_path(BstrToUtf8(record.sImagePath)),
      m_fileName(PathFileName(m_path)),
      m_height(record.nImageHeight),
      m_width(record.nImageWidth),
      m_contrast(record.fContrast),
      m_brightness(record.fBrightness),
      m_maxDynamics(record.nMaxDynamics),
      m_minDynamics(record.nMinDynamics)
{
    if (pixels && m_width > 0 && m_height > 0)
    {
        // Widened before multiplying, because the product may not fit an int: 50000 x 50000 is
        // 2,500,000,000, above 2,147,483,647.
        const std::size_t count = std::size_t(m_width) * std::size_t(m_height);
        m_pixels.reset(static_cast<std::uint16_t*>(CoTaskMemAlloc(count * sizeof(std::uint16_t))));
        if (!m_pixels)
            throw std::bad_alloc();
        std::memcpy(m_pixels.get(), pixels, count * sizeof(std::uint16_t));
        m_pixelCount = count;
    }
}

std::string CCoImage::GetPath() const
{
    std::scoped_lock lock(m_lock);
    return m_path;
}

std::string CCoImage::GetFileName() const
{
    std::scoped_lock lock(m_lock);
    return m_fileName;
}

std::string CCoImage::GetRelativePath(const std::string& baseFile) const
{
    std::scoped_lock lock(m_lock);
    return RelativeFilePath(baseFile, m_fileName);
}

int CCoImage::GetHeight() const
{
    std::scoped_lock lock(m_lock);
    return m_height;
}

int CCoImage::GetWidth() const
{
    std::scoped_lock lock(m_lock);
    return m_width;
}

float CCoImage::GetContrast() const
{
    std::scoped_lock lock(m_lock);
    return m_contrast;
}

float CCoImage::GetBrightness() const
{
    std::scoped_lock lock(m_lock);
    return m_brightness;
}

LONG CCoImage::GetMaxDynamics() const
{
    std::scoped_lock lock(m_lock);
    return m_maxDynamics;
}

LONG CCoImage::GetMinDynamics() const
{
    std::scoped_lock lock(m_lock);
    return m_minDynamics;
}

double CCoImage::GetPixel(int x, int y) const
{
    std::scoped_lock lock(m_lock);
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0.0;
    // Rows lie one after another, so in an image 10 wide the pixel at x = 2, y = 3 is value 2 + 3
    // x 10 = 32.
    return m_pixels[std::size_t(x) + std::size_t(y) * std::size_t(m_width)];
}

// Computed from the size, not from the stored block: a 100 x 50 record without pixels gives 5000
// here while HasPixels is false and CopyPixels returns 0.
std::size_t CCoImage::GetPixelCount() const
{
    std::scoped_lock lock(m_lock);
    return m_width > 0 && m_height > 0 ? std::size_t(m_width) * std::size_t(m_height) : 0;
}

bool CCoImage::HasPixels() const
{
    std::scoped_lock lock(m_lock);
    return m_pixels != nullptr;
}

int CCoImage::CopyPixels(std::size_t bufferSize, void* buffer) const
{
    std::scoped_lock lock(m_lock);
    const std::size_t bytes = m_pixelCount * sizeof(std::uint16_t);
    if (!m_pixels || !buffer || bufferSize < bytes)
        return 0;
    std::memcpy(buffer, m_pixels.get(), bytes);
    return 1;
}

int CCoImage::LoadFromFile(const std::string&)
{
    return 0;
}

// Expects the caller to hold m_lock; locking the non-recursive mutex again here would deadlock.
// Path, file name, contrast and brightness survive.
void CCoImage::Clear()
{
    m_height = 0;
    m_width = 0;
    m_minDynamics = 0;
    m_maxDynamics = 0;
    m_pixels.reset();
    m_pixelCount = 0;
}

int CCoImage::LoadFromDatabase(IGelImageDatabase* component, LONGLONG fileKey)
{
    std::scoped_lock lock(m_lock);
    if (!component)
        return 0;
    std::scoped_lock turn(s_componentLock);
    LONG found = 0;
    // Leaving here keeps the previous image untouched; from the next step on, its pixels are gone
    // and a failure has to clear the size too.
    if (FAILED(component->OpenImage(fileKey, 1, &found)) || !found)
        return 0;
    m_pixels.reset();
    m_pixelCount = 0;
    LONG count = 0;
    LONG ok = 0;
    TaskMemory delivered;
    SHORT height = 0;
    SHORT width = 0;
    LONG minDynamics = 0;
    LONG maxDynamics = 0;
    LONG heightOk = 0;
    LONG widthOk = 0;
    LONG minOk = 0;
    LONG maxOk = 0;
    // The chain stops at the first call that fails, leaving the later flags at 0, so the check
    // below rejects the image whichever step broke off.
    const bool answered = SUCCEEDED(component->GetImagePixels(&count, &delivered.data, &ok))
                          && ok && delivered.data
                          && SUCCEEDED(component->GetHeight(&height, &heightOk))
                          && SUCCEEDED(component->GetWidth(&width, &widthOk))
                          && SUCCEEDED(component->GetMinDynamics(&minDynamics, &minOk))
                          && SUCCEEDED(component->GetMaxDynamics(&maxDynamics, &maxOk));
    // Fewer values than the size promises would be read past the delivered array.
    if (!answered || !heightOk || !widthOk || !minOk || !maxOk || height <= 0 || width <= 0
        || std::size_t(count < 0 ? 0 : count) < std::size_t(width) * std::size_t(height))
    {
        Clear();
        return 0;
    }
    // The delivered block is kept as it is (values past width x height go unused).
    m_pixels.reset(delivered.data);
    // Ownership has moved to m_pixels; without this the destructor of delivered would free the
    // block a second time.
    delivered.data = nullptr;
    // Counts the image's values, not the delivered ones: 5100 values for a 100 x 50 image give
    // 5000, so CopyPixels asks for and copies 10000 bytes.
    m_pixelCount = std::size_t(width) * std::size_t(height);
    m_height = height;
    m_width = width;
    m_minDynamics = minDynamics;
    m_maxDynamics = maxDynamics;
    return 1;
}
