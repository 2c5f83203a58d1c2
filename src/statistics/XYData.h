#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <span>

/// Points (x, y) with axis titles and ranges.
class XYData
{
public:
    virtual ~XYData() = default;

    /// The stored x and y of point index.
    virtual void GetPoint(int index, float& x, float& y) const;

    /// Copies both arrays; the count becomes the number of x values.
    void SetValues(std::span<const float> x, std::span<const float> y);
    /// The horizontal range, or the vertical one.
    void SetRange(float minimum, float maximum, bool horizontal);
    void SetTitles(const NBaseString& xTitle, const NBaseString& yTitle);

    [[nodiscard]] int GetCount() const { return m_count; }
    [[nodiscard]] const NDynamicArray<float>& GetX() const { return m_x; }
    [[nodiscard]] const NDynamicArray<float>& GetY() const { return m_y; }
    [[nodiscard]] const NString& GetXTitle() const { return m_xTitle; }
    [[nodiscard]] const NString& GetYTitle() const { return m_yTitle; }
    [[nodiscard]] float GetXMin() const { return m_xMin; }
    [[nodiscard]] float GetXMax() const { return m_xMax; }
    [[nodiscard]] float GetYMin() const { return m_yMin; }
    [[nodiscard]] float GetYMax() const { return m_yMax; }

protected:
    NDynamicArray<float> m_x;
    NDynamicArray<float> m_y;
    int m_count = 0;
    NString m_xTitle;
    NString m_yTitle;
    float m_xMin = 0.0f;
    float m_xMax = 1.0f;
    float m_yMin = 0.0f;
    float m_yMax = 1.0f;
};
