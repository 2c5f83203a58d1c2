/*
 * Turns an interval of axis values into a pixel range of the image, has the curve extract its
 * profile there, and keeps the last result beside the inputs it is compared by. Extract answers
 * from that copy while those inputs stay the same, and Prepare in the header discards it.
 */
#include "plots1d/DiskDataExtractor.h"

#include "annotation/Annotation.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "plots1d/Data1d.h"

#include <algorithm>
#include <cmath>

// The new extractor starts without the kept read, since that read belongs to the old owner's
// object.
std::unique_ptr<DataExtractor> DiskDataExtractor::Clone(Data1d& newOwner) const
{
    return std::make_unique<DiskDataExtractor>(newOwner);
}

void DiskDataExtractor::Extract(double from, double to, int pixelCount, std::vector<double>& x,
                                std::vector<double>& y)
{
    const Gel* run = m_owner.GetMSRun();
    const Annotation* annotation = m_owner.GetAnnotation();
    if (run == nullptr || annotation == nullptr)
        return;
    const bool chromatogram = m_owner.GetKind() == Data1d::kChromatogram;
    const QRect image = run->GetImageRect();
    const int size = chromatogram ? image.bottom + 1 : image.right + 1;
    auto toPixel = [&](double value)
    {
        const double pair[2] = {chromatogram ? 0.0 : value, chromatogram ? value : 0.0};
        const QPoint p = run->ValueToPixel(pair);
        const int pixel = chromatogram ? p.y : p.x;
        if (pixel == kNoPixel)
        {
            // Outside the image: the end on the value's side.
            const bool nearLow =
                std::fabs(value - m_owner.GetFullLow()) <= std::fabs(value - m_owner.GetFullHigh());
            // A value below the full range gives pixel 0 and one above it the last pixel, so an
            // interval wider than the image reads the whole image.
            return nearLow ? 0 : std::max(size - 1, 0);
        }
        return std::clamp(pixel, 0, std::max(size - 1, 0));
    };
    const int low = toPixel(from);
    const int high = toPixel(to);
    const QRect object = annotation->GetRect();
    const QRect region = chromatogram ? QRect(object.left, low, object.right, high)
                                      : QRect(low, object.top, high, object.bottom);
    const double massStep = GelMS::GetActiveDisplayMassStep();
    // The region includes the object's own lines, so a moved annotation misses here even at the
    // same interval.
    if (m_kept && region == m_region && pixelCount == m_count &&
        m_owner.GetFunction() == m_function && massStep == m_massStep)
    {
        x = m_x;
        y = m_y;
        return;
    }
    // A failed read leaves the kept one in place, still paired with its own inputs.
    if (!m_owner.ExtractProfile(low, high, pixelCount, x, y))
        return;
    m_kept = true;
    m_region = region;
    m_count = pixelCount;
    m_function = m_owner.GetFunction();
    m_massStep = massStep;
    m_x = x;
    m_y = y;
}
