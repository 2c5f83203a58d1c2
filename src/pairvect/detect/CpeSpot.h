#pragma once
// One spot's record on one image, and the list of an image's records.

#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CprocessEvent.h"

#include <string>

class CSegImg;

/// Measures one segment on one image: centroid, volume above the rim's background, peak height,
/// area, equivalent radius and the contour's start. Running the record measures it and appends
/// a record for the next non-empty label, so an image's list holds one record per non-empty
/// segment in label order; when no segment has pixels the head stays with all measures 0.
class CpeSpot : public CprocessEvent
{
public:
    CpeSpot(CRawImg<unsigned short>* image, CRawImg<unsigned short>* smoothedImage,
            CSegImg* segments, unsigned short label, IPairvectJob* owner);

    /// 1 measured, 0 the label has no pixels.
    virtual int Measure();
    /// The lower decile of the image along the segment's rim; also sets the contour start.
    double EstimateBackground();
    /// Traces and compresses the contour into the chain code.
    void BuildChainCode();
    /// The crack code around the label from the contour start, letters U, R, D and L.
    std::string TraceContour() const;
    /// Runs of 2 become the letter twice, longer runs the count and the letter.
    static std::string CompressChainCode(const std::string& code);

    float GetCentroidX() const { return m_centroidX; }
    float GetCentroidY() const { return m_centroidY; }
    double GetVolume() const { return m_volume; }
    float GetPeakHeight() const { return m_peakHeight; }
    double GetArea() const { return m_area; }
    float GetRadius() const { return m_radius; }
    unsigned short GetLabel() const { return m_label; }
    short GetContourStartX() const { return m_contourStartX; }
    short GetContourStartY() const { return m_contourStartY; }
    std::string GetChainCode() const { return m_chainCode; }
    CpeSpot* GetNextRecord() const { return static_cast<CpeSpot*>(GetNext()); }

protected:
    Outcome Execute() override;

private:
    void ClearMeasures();

    CRawImg<unsigned short>* m_image;
    CRawImg<unsigned short>* m_smoothedImage;
    CSegImg* m_segments;
    unsigned short m_label;
    float m_centroidX = 0;
    float m_centroidY = 0;
    double m_volume = 0;
    float m_peakHeight = 0;
    double m_area = 0;
    float m_radius = 0;
    std::string m_chainCode;
    short m_contourStartX = 0;
    short m_contourStartY = 0;
};
