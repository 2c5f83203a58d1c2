#pragma once
// The debug picture of an image: without windows in the module, it is written as a PGM file.

#include <cstdint>
#include <string>
#include <vector>

class CBaseImg;

/// An image as an 8-bit grey picture, rows from the top: the image's maximum black, its minimum
/// white; a flat image is all white. DoModal writes it as a binary PGM named after the caption
/// into the folder that PAIRVECT_DEBUG_IMAGE_DIR names, and does nothing when that is unset.
class CdisplayGelImgDlg
{
public:
    CdisplayGelImgDlg(const CBaseImg& image, std::string caption);

    /// True when the picture was written.
    bool DoModal() const;
    /// The file DoModal writes into folder.
    std::string FilePath(const std::string& folder) const;
    const std::vector<std::uint8_t>& Picture() const { return m_picture; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_picture; // width x height, row 0 first
    std::string m_caption;
};
