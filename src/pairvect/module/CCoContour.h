#pragma once

#include <string>
#include <vector>

/// The outline of one spot set: a start pixel with a chain-code text and, for a spot outlined by
/// a client, a polar profile. Used by one thread at a time; no lock.
class CCoContour
{
public:
    CCoContour() = default;
    CCoContour(int startX, int startY, std::string code);

    /// Replaces the profile by count radii and angles (radians); count <= 0 leaves no points.
    void SetProfile(const float* radii, const float* angles, int count);
    int GetStartX() const { return m_startX; }
    int GetStartY() const { return m_startY; }
    std::string GetCode() const { return m_code; }
    int GetNoOfPoints() const { return int(m_radii.size()); }
    /// The contour's own arrays; null without points.
    const float* GetRadii() const { return m_radii.empty() ? nullptr : m_radii.data(); }
    const float* GetAngles() const { return m_angles.empty() ? nullptr : m_angles.data(); }

private:
    int m_startX = 0;
    int m_startY = 0;
    std::string m_code;
    std::vector<float> m_radii;
    std::vector<float> m_angles;
};
