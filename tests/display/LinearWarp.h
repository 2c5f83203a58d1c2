#pragma once

#include "display/WarpingManager.h"
#include "numeric/NImage.h"

/// A linear warp for tests: reference = image x factor + shift per axis (factors not 0),
/// inverted by truncation toward zero; the covered range is the image rectangle's.
class LinearWarp : public WarpingManager
{
public:
    LinearWarp(int factorX, int shiftX, int factorY, int shiftY, const QRect& image)
        : m_fx(factorX), m_sx(shiftX), m_fy(factorY), m_sy(shiftY), m_image(image)
    {
    }

    QPoint ImageToReference(const QPoint& p) const override
    {
        return QPoint(p.x * m_fx + m_sx, p.y * m_fy + m_sy);
    }
    QPoint ReferenceToImage(const QPoint& p) const override
    {
        return QPoint((p.x - m_sx) / m_fx, (p.y - m_sy) / m_fy);
    }
    QRect GetCoveredRange() const override
    {
        QRect range;
        range.SetFromPoints(ImageToReference(QPoint(m_image.left, m_image.top)),
                            ImageToReference(QPoint(m_image.right, m_image.bottom)));
        return range;
    }
    /// Only a shift keeps the frame's pixels as they are.
    bool WarpImage(const NImage<std::uint16_t>& frame, NImage<std::uint16_t>& out) override
    {
        return m_fx == 1 && m_fy == 1 && out.CopyFrom(frame, false);
    }

private:
    int m_fx;
    int m_sx;
    int m_fy;
    int m_sy;
    QRect m_image;
};
