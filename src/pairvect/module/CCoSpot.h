#pragma once

#include "pairvect/module/Pairvect.h"

#include <mutex>

class CCoImage;
template <typename T> class CRawImg;

/// One spot in one gel image; each field access takes the spot's lock.
class CCoSpot
{
public:
    CCoSpot() = default;
    /// Volume, peak height, normalised volume and slope of record (defaults without one).
    explicit CCoSpot(const Spot* record);
    CCoSpot(const CCoSpot&) = delete;
    CCoSpot& operator=(const CCoSpot&) = delete;

    LONG GetVolume() const;
    void SetVolume(LONG volume);
    LONG GetPeakHeight() const;
    /// A negative height is stored as 0.
    void SetPeakHeight(LONG peakHeight);
    float GetNormVolume() const;
    float GetSlope() const;
    void SetSlope(float slope);
    void SetNormVolume(float volume);
    LONG GetIdentifier() const;
    void SetIdentifier(LONG identifier);
    LONG GetBackground() const;
    void SetBackground(LONG background);
    /// The background: the intensity at the tenth percentile of the gel pixels under canvas
    /// pixels above 0 (canvas pixel (i, j) over gel pixel (x0 + i, y0 + j); pixels outside the
    /// image count as absent); 0 when there are none.
    void MeasureBackground(const CRawImg<int>* canvas, const CCoImage* image, int x0, int y0);
    /// Volume (over canvas pixels above 0) and peak height (at x, y) above the background;
    /// normalised volume and slope 0.
    void Quantify(const CRawImg<int>* canvas, const CCoImage* image, int x0, int y0, int x,
                  int y);
    /// The record's four values.
    Spot GetRecord() const;

private:
    mutable std::mutex m_lock;
    LONG m_volume = 0;
    LONG m_peakHeight = 0;
    float m_normVolume = 0.0f;
    float m_slope = 0.0f;
    LONG m_identifier = 0;
    LONG m_background = 0;
};
