/*
 * Measures the segments of one image into a linked list of records that grows while it runs.
 * Execute measures its label and hangs a record for the next label behind itself, so Run meets
 * that record next. Measure calls EstimateBackground, which also leaves the contour start that
 * TraceContour walks from; BuildChainCode therefore needs a measured record. Pixel coordinates and
 * labels come from the segment image, brightness from the raw image, which must cover the same
 * coordinates.
 */
#include "pairvect/detect/CpeSpot.h"

#include "pairvect/detect/CSegImg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

CpeSpot::CpeSpot(CRawImg<unsigned short>* image, CRawImg<unsigned short>* smoothedImage,
                 CSegImg* segments, unsigned short label, IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_image(image), m_smoothedImage(smoothedImage),
      m_segments(segments), m_label(label)
{
}

// Leaves the label and the chain code as they are.
void CpeSpot::ClearMeasures()
{
    m_centroidX = 0;
    m_centroidY = 0;
    m_volume = 0;
    m_peakHeight = 0;
    m_area = 0;
    m_radius = 0;
    m_contourStartX = 0;
    m_contourStartY = 0;
}

CprocessEvent::Outcome CpeSpot::Execute()
{
    // A label without pixels makes no record of its own: this record takes over the following
    // label and tries again. If label 2 is empty and 3 follows, the same record ends up holding 3;
    // 0 means that no label follows.
    for (;;)
    {
        const int measured = Measure();
        const unsigned short following = m_segments->NextSegmentLabel(m_label);
        if (measured)
        {
            if (following != 0)
                SetNext(std::make_unique<CpeSpot>(m_image, m_smoothedImage, m_segments, following,
                                                  m_owner));
            return Continue();
        }
        ClearMeasures();
        if (following == 0)
            return Continue();
        m_label = following;
    }
}

int CpeSpot::Measure()
{
    const std::vector<unsigned>* xs = m_segments->GetSegmentXs(m_label);
    const std::vector<unsigned>* ys = m_segments->GetSegmentYs(m_label);
    if (!xs || !ys || xs->empty() || ys->empty())
        return 0;
    m_area = m_segments->GetSegmentSize(m_label);
    const double background = EstimateBackground();
    const unsigned short* pixels = m_image->Pixels();
    const std::size_t columns = std::size_t(m_image->GetWidth());
    double sum = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    unsigned lowX = unsigned(m_image->GetWidth());
    unsigned lowY = unsigned(m_image->GetHeight());
    unsigned highX = 0;
    unsigned highY = 0;
    m_volume = 0.0;
    for (std::size_t p = 0; p < xs->size(); ++p)
    {
        const unsigned x = (*xs)[p];
        const unsigned y = (*ys)[p];
        // Pixels darker than the background count as 0, so they neither lower the volume nor pull
        // the centroid. With a background of 100, values 90 and 130 add 0 and 30.
        const double v = std::max(double(pixels[x + y * columns]) - background, 0.0);
        m_volume += v;
        sum += v;
        sumX += x * v;
        sumY += y * v;
        lowX = std::min(lowX, x);
        lowY = std::min(lowY, y);
        highX = std::max(highX, x);
        highY = std::max(highY, y);
    }
    // With no pixel above the background the weighted mean would divide by 0, so the middle of the
    // bounding box is used: columns 10 to 13 give 11.5.
    if (m_volume > 0)
    {
        m_centroidX = static_cast<float>(sumX / sum);
        m_centroidY = static_cast<float>(sumY / sum);
    }
    else
    {
        m_centroidX = static_cast<float>((double(highX) - lowX) * 0.5 + lowX);
        m_centroidY = static_cast<float>((double(highY) - lowY) * 0.5 + lowY);
    }
    // The height is read at the centroid cut down to whole pixels, 12.7 becoming 12; no search for
    // the brightest pixel is made.
    const int peakX = static_cast<int>(m_centroidX);
    const int peakY = static_cast<int>(m_centroidY);
    m_peakHeight = static_cast<float>(std::max(
        double(pixels[std::size_t(peakX) + std::size_t(peakY) * columns]) - background, 0.0));
    // Radius of the circle with the same area: 314 pixels give about 10.
    m_radius = static_cast<float>(std::sqrt(m_area / 3.141592654));
    return 1;
}

double CpeSpot::EstimateBackground()
{
    const std::vector<unsigned>* segmentXs = m_segments->GetSegmentXs(m_label);
    const std::vector<unsigned>* segmentYs = m_segments->GetSegmentYs(m_label);
    if (!segmentXs || !segmentYs)
        return 0.0;
    const std::vector<unsigned>& xs = *segmentXs;
    const std::vector<unsigned>& ys = *segmentYs;
    const unsigned short* labels = m_segments->WholeLabels();
    const int rows = m_segments->GetHeight();
    const int columns = m_segments->GetWidth();
    const auto labelAt = [&](int x, int y)
    { return labels ? double(labels[x + y * columns]) : m_segments->GetPixel(x, y); };
    const unsigned short* pixels = m_image->Pixels();
    const std::size_t imageColumns = std::size_t(m_image->GetWidth());
    std::vector<unsigned short> rim;
    bool started = false;
    for (std::size_t p = 0; p < xs.size(); ++p)
    {
        const int x = int(xs[p]);
        const int y = int(ys[p]);
        const double own = labelAt(x, y);
        bool boundary = false;
        // One differing value among the 8 neighbours, diagonals included, puts a pixel on the rim.
        for (int dy = -1; dy <= 1 && !boundary; ++dy)
        {
            for (int dx = -1; dx <= 1 && !boundary; ++dx)
            {
                const int nx = x + dx;
                const int ny = y + dy;
                // Outside the image counts as another value; nothing there is read.
                boundary =
                    nx < 0 || ny < 0 || nx >= columns || ny >= rows || labelAt(nx, ny) != own;
            }
        }
        if (!boundary)
            continue;
        // The first rim pixel in the segment's coordinate order becomes the contour start, so that
        // order decides where the trace begins.
        if (!started)
        {
            m_contourStartX = static_cast<short>(x);
            m_contourStartY = static_cast<short>(y);
            started = true;
        }
        rim.push_back(pixels[std::size_t(x) + std::size_t(y) * imageColumns]);
    }
    if (rim.empty())
        return 0.0;
    std::sort(rim.begin(), rim.end());
    // Of 25 rim pixels this takes the third lowest, of fewer than 10 the lowest. The low rank
    // keeps a few bright rim pixels from raising the background.
    return rim[rim.size() / 10];
}

namespace
{
// Directions as indexes: 0 up, 1 right, 2 down, 3 left; a right turn adds 1.
constexpr char kLetter[4] = {'U', 'R', 'D', 'L'};
constexpr int kDx[4] = {0, 1, 0, -1};
// Rows grow downwards, so up is -1.
constexpr int kDy[4] = {-1, 0, 1, 0};
} // namespace

// Walks over the four direct neighbours, trying left first, so the outside stays on the left. Two
// pixels side by side give R, then RDL on turning back, then LU to close: RRDLLU, their six outer
// edges.
std::string CpeSpot::TraceContour() const
{
    const int rows = m_segments->GetHeight();
    const int columns = m_segments->GetWidth();
    const auto carries = [&](int x, int y)
    {
        return x >= 0 && y >= 0 && x < columns && y < rows &&
               m_segments->GetPixel(x, y) == double(m_label);
    };
    const int startX = m_contourStartX;
    const int startY = m_contourStartY;
    int x = startX;
    int y = startY;
    int heading = 1; // none counts as right
    std::string code;
    // Each (pixel, heading) is passed at most once before the start comes back.
    const long long limit = 4LL * std::max(m_segments->GetSegmentSize(m_label), 1) + 4;
    for (long long moves = 0; moves < limit; ++moves)
    {
        int direction = -1;
        for (const int turn : {3, 0, 1, 2}) // left, straight on, right, back
        {
            const int d = (heading + turn) % 4;
            if (carries(x + kDx[d], y + kDy[d]))
            {
                direction = d;
                break;
            }
        }
        // No direct neighbour carries the label, as with a single pixel, and the code is empty.
        if (direction < 0)
            return std::string();
        // Adds the pixel edges passed before leaving: none for a left turn, one straight on, two
        // for a right turn, three when going back.
        const int turn = (direction - heading + 4) % 4;
        if (turn == 0)
            code += kLetter[direction];
        else if (turn == 1)
            code += {kLetter[heading], kLetter[direction]};
        else if (turn == 2)
            code += {kLetter[heading], kLetter[(heading + 1) % 4], kLetter[direction]};
        x += kDx[direction];
        y += kDy[direction];
        heading = direction;
        if (x == startX && y == startY)
        {
            // The trace ends at the first return to the start pixel; the edges still missing up to
            // its top left corner depend on the direction of arrival.
            static const char* const kClose[4] = {"U", "", "DLU", "LU"};
            return code + kClose[direction];
        }
    }
    return code;
}

std::string CpeSpot::CompressChainCode(const std::string& code)
{
    std::string compressed;
    for (std::size_t at = 0; at < code.size();)
    {
        std::size_t end = at;
        while (end < code.size() && code[end] == code[at])
            ++end;
        // RRRDLLLU becomes 3RD3LU.
        const std::size_t run = end - at;
        if (run <= 2)
            compressed.append(run, code[at]);
        else
            compressed += std::to_string(run) + code[at];
        at = end;
    }
    return compressed;
}

void CpeSpot::BuildChainCode()
{
    m_chainCode = CompressChainCode(TraceContour());
}
