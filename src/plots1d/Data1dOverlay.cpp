#include "plots1d/Data1dOverlay.h"

#include "msrun/Gel.h"
#include "numeric/SortedSearch.h"
#include "plots1d/Data1d.h"
#include "plots1d/DataExtractor.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kCrossHalfSize = 3;
constexpr double kEndTolerance = 0.0001;
} // namespace

Data1dOverlay::Data1dOverlay(Data1d& curve) : m_curve(curve) {}

Data1dOverlay::~Data1dOverlay() = default;

bool Data1dOverlay::Update(double from, double to, int pixelCount)
{
    if (!m_dirty)
        return false;
    if (from != m_from || to != m_to || pixelCount != m_pixelCount)
    {
        m_from = from;
        m_to = to;
        m_pixelCount = pixelCount;
        m_x.clear();
        m_y.clear();
        if (DataExtractor* extractor = m_curve.GetExtractor())
            extractor->Extract(from, to, pixelCount, m_x, m_y);
        const int count = int(std::min(m_x.size(), m_y.size()));
        m_first = std::max(0, FindInsertPosition(m_x.data(), count, from) - 1);
        if (count > 0 && m_first < count && to >= m_x[std::size_t(m_first)])
        {
            m_low = std::numeric_limits<double>::max();
            m_high = -std::numeric_limits<double>::max();
            for (int i = m_first; i < count && m_x[std::size_t(i)] <= to; ++i)
            {
                m_low = std::min(m_low, m_y[std::size_t(i)]);
                m_high = std::max(m_high, m_y[std::size_t(i)]);
            }
        }
        else
        {
            m_low = 0;
            m_high = 0;
        }
    }
    m_dirty = false;
    return true;
}

int Data1dOverlay::Stretch(int pixel, const NPlotterAxe& intensityAxis, bool common) const
{
    if (common)
        return pixel;
    // The intensity axis runs along y exactly when the data axis is horizontal.
    const bool horizontalData = !intensityAxis.IsHorizontal();
    const long long e1 = intensityAxis.ValueToPixel(intensityAxis.GetRangeStart());
    const long long e2 = intensityAxis.ValueToPixel(intensityAxis.GetRangeEnd());
    const long long b = intensityAxis.ValueToPixel(horizontalData ? m_low : m_high);
    const long long c = intensityAxis.ValueToPixel(horizontalData ? m_high : m_low);
    if (c == b)
        return int(e2);
    return int(e2 + (pixel - b) * (e1 - e2) / (c - b));
}

QPoint Data1dOverlay::PointPixel(int i, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common) const
{
    const int along = dataAxis.ValueToPixel(m_x[std::size_t(i)]);
    const int across =
        Stretch(intensityAxis.ValueToPixel(m_y[std::size_t(i)]), intensityAxis, common);
    return dataAxis.IsHorizontal() ? QPoint(along, across) : QPoint(across, along);
}

void Data1dOverlay::Draw(QDrawContext& context, const QRect& /*updateRect*/,
                         const NPlotterAxe& dataAxis, const NPlotterAxe& intensityAxis, bool common,
                         bool drawPoints) const
{
    if (m_curve.GetObject() == nullptr)
        return;
    const int count = int(std::min(m_x.size(), m_y.size()));
    if (m_first >= count)
        return;
    const bool horizontalData = dataAxis.IsHorizontal();
    const Gel* run = m_curve.GetMSRun();
    const bool step = run != nullptr && run->HasSpectraFile() && horizontalData;
    context.SetPenRGB(m_curve.GetColor(), 1);
    QPoint previous = PointPixel(m_first, dataAxis, intensityAxis, common);
    for (int i = m_first + 1; i < count; ++i)
    {
        const QPoint point = PointPixel(i, dataAxis, intensityAxis, common);
        if (step && point.y != previous.y)
        {
            // The flat parts run at the lower intensity (the larger y): a rise goes across at the
            // previous level, a fall goes down first.
            const QPoint corner =
                point.y < previous.y ? QPoint(point.x, previous.y) : QPoint(previous.x, point.y);
            context.DrawLine(previous, corner);
            context.DrawLine(corner, point);
        }
        else
            context.DrawLine(previous, point);
        if (drawPoints)
            context.DrawCross(previous, kCrossHalfSize);
        // The first point at or past the interval's end is the last one drawn.
        if (m_x[std::size_t(i)] >= m_to)
            break;
        previous = point;
    }
    if (step)
    {
        const int zero = intensityAxis.ValueToPixel(0.0);
        context.DrawLine(previous, QPoint(previous.x, zero));
    }
    if (drawPoints)
        context.DrawCross(previous, kCrossHalfSize);
}

void Data1dOverlay::NearestPoint(const QPoint& point, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common, QPoint& pixel) const
{
    pixel = QPoint(kNoPixel, kNoPixel);
    long long best = std::numeric_limits<long long>::max();
    const bool horizontalData = dataAxis.IsHorizontal();
    for (int i = int(std::min(m_x.size(), m_y.size())) - 1; i >= 0; --i)
    {
        const QPoint xy = PointPixel(i, dataAxis, intensityAxis, common);
        const QPoint candidate = horizontalData ? xy : QPoint(xy.y, xy.x);
        const long long dx = candidate.x - point.x;
        const long long dy = candidate.y - point.y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            pixel = candidate;
        }
    }
}

double Data1dOverlay::SnapValue(double value) const
{
    const int count = int(m_x.size());
    if (count == 0)
        return kNoValue;
    const int index = FindNearestIndex(m_x.data(), count, value);
    if (index >= 0 && index < count)
        return m_x[std::size_t(index)];
    if (std::fabs(value - m_x.front()) <= kEndTolerance)
        return m_x.front();
    if (std::fabs(value - m_x.back()) <= kEndTolerance)
        return m_x.back();
    return kNoValue;
}
