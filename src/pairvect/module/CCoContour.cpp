/*
 * Builds a contour from its start pixel and chain code, and replaces its polar profile so that
 * radii and angles stay equally long.
 */
#include "pairvect/module/CCoContour.h"

#include <new>
#include <utility>

CCoContour::CCoContour(int startX, int startY, std::string code)
    : m_startX(startX), m_startY(startY), m_code(std::move(code))
{
}

void CCoContour::SetProfile(const float* radii, const float* angles, int count)
{
    m_radii.clear();
    m_angles.clear();
    if (count <= 0 || !radii || !angles)
        return;
    try
    {
        m_radii.assign(radii, radii + count);
        m_angles.assign(angles, angles + count);
    }
    catch (const std::bad_alloc&)
    {
        // The second copy can fail after the first succeeded, so both arrays are emptied.
        m_radii.clear();
        m_angles.clear();
    }
}
