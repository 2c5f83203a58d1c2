#pragma once
// Grows the seeds of a group jointly into spot regions.

#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CprocessEvent.h"

#include <vector>

class CpeThreshold;
class CSegImg;

/// Grows every labelled seed, one pixel layer per iteration and all seeds together, downhill on
/// the intensity image or where the response falls; drops regions of 30 grown pixels or fewer
/// and regions that reach the border band, then erodes each region, keeps its largest
/// 4-connected part and dilates it. The growth image then holds one segment per spot, labelled
/// with its seed's label. All four images have one size and cover their stores.
class CpeGrassFire : public CprocessEvent
{
public:
    CpeGrassFire(CRawImg<unsigned short>* intensity, CRawImg<float>* response, CSegImg* growth,
                 CSegImg* labels, CpeThreshold* thresholdStep, IPairvectJob* owner);

    /// Pixels grown by each label (index = label) when the last run's growth ended.
    const std::vector<unsigned>& GetGrown() const { return m_grownAtEnd; }

protected:
    Outcome Execute() override;

private:
    /// Ends the growth; false when stopped.
    bool Grow();
    void Select(int seedCount);
    void Erode();
    void KeepLargestParts(int seedCount);
    void Dilate();

    CRawImg<unsigned short>* m_intensity; // J
    CRawImg<float>* m_response;           // R
    CSegImg* m_growth;                    // G
    CSegImg* m_labels;                    // L
    CpeThreshold* m_thresholdStep;        // kept, not used by the growth
    double m_toleranceFactor = 0.001;
    double m_intensityRange = 0.0;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<unsigned> m_grown;
    std::vector<unsigned> m_grownAtEnd;
    std::vector<char> m_touchesBorder;
    std::vector<int> m_seedPixels; // pixel indexes, label by label
};
