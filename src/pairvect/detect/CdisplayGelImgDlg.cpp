/*
 * Renders an image into an inverted 8-bit grey picture in the constructor; DoModal later writes
 * that picture if the environment names a folder. The image itself is not kept, so it need not
 * outlive the object.
 */
#include "pairvect/detect/CdisplayGelImgDlg.h"

#include "pairvect/detect/CBaseImg.h"
#include "pairvect/detect/CRawImg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

CdisplayGelImgDlg::CdisplayGelImgDlg(const CBaseImg& image, std::string caption)
    : m_width(std::max(image.GetWidth(), 0)), m_height(std::max(image.GetHeight(), 0)),
      m_caption(std::move(caption))
{
    m_picture.assign(std::size_t(m_width) * std::size_t(m_height), 255);
    const double low = image.GetMin();
    const double high = image.GetMax();
    // Also taken for a NaN bound or a CRawImg range not yet computed (both -1); it keeps the
    // division below from dividing by zero.
    if (!(high > low))
        return;
    std::vector<double> row(static_cast<std::size_t>(m_width));
    for (int y = 0; y < m_height; ++y)
    {
        image.ReadRow(y, 0, row.data(), m_width);
        for (int x = 0; x < m_width; ++x)
        {
            // With low 100 and high 300, a pixel of 150 gives 255 - 63.75 = 191.25, stored as 191.
            // The range must enclose the pixels, as the cast wraps rather than clamps.
            const double grey = 255.0 - (row[std::size_t(x)] - low) * 255.0 / (high - low);
            m_picture[std::size_t(y) * m_width + x] = static_cast<std::uint8_t>(
                static_cast<std::uint32_t>(pairvect_detail::TruncateToInt32(grey)));
        }
    }
}

std::string CdisplayGelImgDlg::FilePath(const std::string& folder) const
{
    std::string name = m_caption.empty() ? std::string("image") : m_caption;
    std::replace(name.begin(), name.end(), '/', '_'); // the file stays inside the folder
    return folder + "/" + name + ".pgm";
}

bool CdisplayGelImgDlg::DoModal() const
{
    const char* folder = std::getenv("PAIRVECT_DEBUG_IMAGE_DIR");
    if (!folder || !*folder)
        return false;
    std::ofstream file(FilePath(folder), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << "P5\n" << m_width << ' ' << m_height << "\n255\n";
    file.write(reinterpret_cast<const char*>(m_picture.data()),
               static_cast<std::streamsize>(m_picture.size()));
    return bool(file);
}
