/*
 * Implements a window that holds no pixels: each access adds the window's offsets and goes on to
 * the parent, so nested windows add up until an image with pixels answers. Without a parent, reads
 * give 0.0, the extremes -1.0, and writes do nothing. The parent is a plain pointer and must
 * outlive its windows.
 */
#include "pairvect/detect/CBaseImg.h"

#include "pairvect/detect/CdisplayGelImgDlg.h"

#include <algorithm>
#include <vector>

CBaseImg::CBaseImg(int height, int width, int yOffset, int xOffset, CBaseImg* parent, int readOnly)
    : m_parent(parent), m_yOffset(yOffset), m_xOffset(xOffset), m_width(width), m_height(height),
      m_readOnly(readOnly)
{
}

void CBaseImg::Display(const std::string& caption) const
{
    CdisplayGelImgDlg(*this, caption).DoModal();
}

std::unique_ptr<CBaseImg> CBaseImg::CreateSubImage(int x, int y, int width, int height)
{
    // The constructor takes height before width and y before x, the reverse of this method's
    // order.
    return std::make_unique<CBaseImg>(height, width, y, x, this, m_readOnly);
}

double CBaseImg::GetPixel(int x, int y) const
{
    // With a window at (10, 5) inside a window at (100, 50), pixel (2, 3) becomes (12, 8) and then
    // (112, 58).
    return m_parent ? m_parent->GetPixel(x + m_xOffset, y + m_yOffset) : 0.0;
}

void CBaseImg::SetPixel(int x, int y, double value)
{
    if (m_parent)
        m_parent->SetPixel(x + m_xOffset, y + m_yOffset, value);
}

void* CBaseImg::GetData()
{
    return m_parent ? m_parent->GetData() : nullptr;
}

int CBaseImg::Paste(const CBaseImg& source, int x, int y)
{
    if (m_readOnly)
        return 0;
    // Checked before anything is copied, so a source that does not fit leaves the image unchanged.
    if (x + source.GetWidth() > GetWidth() || y + source.GetHeight() > GetHeight() || x < 0 ||
        y < 0)
        return 0;
    // Rows pass through doubles, so source and target may have different pixel types.
    std::vector<double> row(static_cast<std::size_t>(source.GetWidth()));
    for (int i = 0; i < source.GetHeight(); ++i)
    {
        source.ReadRow(i, 0, row.data(), source.GetWidth());
        WriteRow(y + i, x, row.data(), source.GetWidth());
    }
    return 1;
}

double CBaseImg::GetMax() const
{
    // The parent's own figure, not one limited to the window's part.
    return m_parent ? m_parent->GetMax() : -1.0;
}

double CBaseImg::GetMin() const
{
    return m_parent ? m_parent->GetMin() : -1.0;
}

void CBaseImg::UpdateMinMax()
{
    if (m_parent)
        m_parent->UpdateMinMax();
}

void CBaseImg::ReadRow(int y, int x, double* values, int count) const
{
    if (m_parent)
        m_parent->ReadRow(y + m_yOffset, x + m_xOffset, values, count);
    else
        std::fill(values, values + count, 0.0);
}

void CBaseImg::WriteRow(int y, int x, const double* values, int count)
{
    if (m_parent)
        m_parent->WriteRow(y + m_yOffset, x + m_xOffset, values, count);
}
