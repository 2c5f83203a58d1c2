#pragma once

#include <cstdint>
#include <memory>

class MSDataAccess;
class NFilePath;

/// The size record of an MS-Run's image.
struct GelImageInfo
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    float pixelWidth = 5000.0f; // micrometres
    float pixelHeight = 5000.0f;
    std::int32_t maximum = 0; // highest intensity of the data
    std::int32_t minimum = 0; // lowest intensity
    std::int32_t reserved[2] = {0, 0};
};

/// Base of the image holders of MS-Runs.
class GelImage
{
public:
    virtual ~GelImage() = default;
};

/// The image holder of an MS-Run: its size record and its data access, which it owns.
class GelImage_big : public GelImage
{
public:
    GelImage_big();
    ~GelImage_big() override;
    GelImage_big(const GelImage_big&) = delete;
    GelImage_big& operator=(const GelImage_big&) = delete;

    /// Deletes the data access held and takes access (null allowed); a data access passes its
    /// size and intensity range into the size record, whose pixel sizes stay.
    const GelImageInfo& SetDataAccess(std::unique_ptr<MSDataAccess> access);
    [[nodiscard]] MSDataAccess* GetDataAccess() const { return m_access.get(); }
    [[nodiscard]] const GelImageInfo& GetInfo() const { return m_info; }
    [[nodiscard]] GelImageInfo& GetInfo() { return m_info; }

private:
    GelImageInfo m_info;
    std::unique_ptr<MSDataAccess> m_access;
};

/// The file kind recorded in the identifiers part of the file's saved parts; -1 when that part
/// cannot be read or parsed.
[[nodiscard]] std::int32_t ReadFileKind(const NFilePath& path);
/// Whether the file begins with the header of an MS image file.
[[nodiscard]] bool IsMSImageFile(const NFilePath& path);
