#pragma once
// A label image that keeps the pixel list of each of its labels.

#include "pairvect/detect/CBaseImg.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegment.h"

#include <memory>
#include <vector>

/// A window onto a 16-bit store whose pixel values are labels (0: background), with one segment
/// per label added. The image owns its segments, not its store, which must outlive it.
class CSegImg : public CBaseImg
{
public:
    CSegImg(int rows, int columns, int yOffset, int xOffset, CRawImg<unsigned short>* store,
            int readOnly);
    ~CSegImg() override;

    /// Every pixel 0, no segment; 0 when read-only.
    virtual int Clear();
    /// A new empty segment under label (replacing one held so far); returns 1.
    virtual int AddSegment(unsigned short label);

    /// Refills every segment from the pixels, in raster order; 0 when there is no segment.
    int CollectSegmentPixels();
    const std::vector<unsigned>* GetSegmentXs(unsigned short label) const;
    const std::vector<unsigned>* GetSegmentYs(unsigned short label) const;
    int GetSegmentSize(unsigned short label) const;
    /// The smallest label above label, up to GetMax, whose segment holds pixels; 0 when none.
    unsigned short NextSegmentLabel(unsigned short label) const;
    int GetSegmentCount() const { return m_segmentCount; }

    CRawImg<unsigned short>& Store() { return *m_store; }
    /// The labels when the window covers its whole store, else null (for the steps' loops).
    unsigned short* WholeLabels();

private:
    const CSegment* Find(unsigned short label) const;

    CRawImg<unsigned short>* m_store;
    std::vector<std::unique_ptr<CSegment>> m_segments; // by label, sized on first use
    int m_segmentCount = 0;
};
