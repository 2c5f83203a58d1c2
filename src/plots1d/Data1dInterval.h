#pragma once

/// The whole data range of a plot window's curves and the interval it shows, as the range bar
/// under the plot keeps them. A first full range shows all of it.
class Data1dInterval
{
public:
    /// A new full range; the shown interval is kept inside it, all of it when none was shown.
    void SetFullRange(double low, double high);
    /// Clamped into the full range.
    void SetShown(double low, double high);
    /// (0, 0) when cleared.
    void GetInterval(double& low, double& high) const;
    void GetFullRange(double& low, double& high) const;
    /// No range, nothing shown.
    void Clear();
    [[nodiscard]] bool IsEmpty() const { return !m_set; }

private:
    bool m_set = false;
    double m_fullLow = 0;
    double m_fullHigh = 0;
    double m_low = 0;
    double m_high = 0;
};
