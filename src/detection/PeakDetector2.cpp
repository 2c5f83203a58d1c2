/*
 * Finds peaks in a region row by row. Each row is read into a ring of slots, smoothed and cut into
 * stretches around its local maxima; a stretch continues a chain that ended in an earlier row of
 * the ring or starts a new one. A chain that can no longer be continued has its profile over the
 * rows split into ranges, each giving at most one Isotope. Rows must come in order from 0, and the
 * slot after the current one must be finished before the next row overwrites it. Columns and rows
 * count from the region's corner until MakePeak converts them to image pixels.
 */
#include "detection/PeakDetector2.h"

#include "base/QBusyState.h"
#include "detection/RowExtractManager.h"
#include "detection/SegmentationProgress.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSDataAccess.h"
#include "numeric/ExtremaFilter1D.h"
#include "numeric/MaxMinFilter.h"
#include "prefs/MSDetectionParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
/// One stretch of a row.
struct DetectedX
{
    // The columns first and last are inclusive. peakColumn is the top of the smoothed row and
    // rawPeakColumn that of the raw row, so the two can differ.
    int row = 0;
    int first = 0;
    int last = 0;
    int peakColumn = 0;
    int rawPeakColumn = 0;
    float peakValue = 0.0f;
    float rawPeakValue = 0.0f;
};

/// The stretches that follow one m/z position through successive rows.
struct DetectedXChain
{
    // The extremes start at opposite ends of the float range so that the first Append sets both.
    void Reset()
    {
        entries.clear();
        minPeakValue = std::numeric_limits<float>::max();
        maxPeakValue = std::numeric_limits<float>::lowest();
        lastRow = -1;
    }
    void Append(const DetectedX& entry)
    {
        entries.push_back(entry);
        minPeakValue = std::min(minPeakValue, entry.peakValue);
        maxPeakValue = std::max(maxPeakValue, entry.peakValue);
        lastRow = entry.row;
    }

    // Rows follow each other without gaps, since Record fills missing rows before it appends; a
    // difference of indexes is therefore also a difference of rows.
    std::vector<DetectedX> entries;
    float minPeakValue = 0.0f;
    float maxPeakValue = 0.0f;
    int lastRow = -1;
};

struct SortedLocalMaxima
{
    int value = 0;
    int index = 0;
};

/// One row of the ring: the row as read and smoothed, and the chains that ended on it by column.
struct RingSlot
{
    NVector<std::int32_t> raw;
    NVector<std::int32_t> smooth;
    // Indexed by top column and null where no chain ends; columns lists the places that were set,
    // so that FinishSlot need not walk the whole width.
    std::vector<DetectedXChain*> columnMap;
    std::vector<int> columns;
};

class Detector
{
public:
    // The ring holds yMaxDist + 1 rows: the current one and those whose chains it may still
    // continue. A negative distance counts as 0, which leaves one slot. values and peaks are kept
    // by reference and must outlive the detector.
    Detector(const MSDetectionValues2& values, const QRect& region, double threshold,
             int halfWindow, float columnScale, int width, NDynamicArray<BaseSpot*>& peaks)
        : m_values(values), m_region(region), m_threshold(threshold),
          m_strongLevel(25.0 * threshold), m_halfWindow(halfWindow), m_coordinates(columnScale),
          m_width(width), m_peaks(peaks), m_dilate(values.dilateValue, true),
          m_close(values.dilateValue + values.erodeValue, false), m_erode(values.erodeValue, true),
          m_ring(std::size_t(std::max(values.yMaxDist, 0)) + 1)
    {
        for (RingSlot& slot : m_ring)
        {
            if (!slot.raw.SetCount(width) || !slot.smooth.SetCount(width))
                throw QMemoryException();
            slot.columnMap.assign(std::size_t(width), nullptr);
            slot.columns.reserve(64);
        }
    }
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    [[nodiscard]] int SlotCount() const { return int(m_ring.size()); }
    RingSlot& Slot(int index) { return m_ring[std::size_t(index)]; }

    /// Smooths, scans and links row r held by slot s.
    void ProcessRow(int r, int s)
    {
        RingSlot& slot = Slot(s);
        std::copy(slot.raw.GetElements(), slot.raw.GetElements() + m_width,
                  slot.smooth.GetElements());
        Smooth(slot.smooth);
        ScanRow(r, s);
    }

    /// Ends the chains of slot s.
    void FinishSlot(int s)
    {
        RingSlot& slot = Slot(s);
        for (auto it = slot.columns.rbegin(); it != slot.columns.rend(); ++it)
        {
            DetectedXChain*& entry = slot.columnMap[std::size_t(*it)];
            DetectedXChain* chain = entry;
            // A null entry means that a later row took the chain over; it lives on in that row's
            // slot and must not be finished here.
            if (chain == nullptr)
                continue;
            entry = nullptr;
            // The size counts filled rows too. The smoothed peak must also vary along the chain:
            // with a threshold of 100, a steady 500 in every row differs by 0 and gives no peak.
            if (int(chain->entries.size()) >= m_values.yMinSize &&
                double(chain->maxPeakValue) - double(chain->minPeakValue) > m_threshold)
                MakePeaks(*chain);
            Release(chain);
        }
        slot.columns.clear();
    }

    /// Clears the slots without making peaks.
    void DropAll()
    {
        for (RingSlot& slot : m_ring)
        {
            for (int column : slot.columns)
            {
                DetectedXChain*& entry = slot.columnMap[std::size_t(column)];
                if (entry != nullptr)
                    Release(entry);
                entry = nullptr;
            }
            slot.columns.clear();
        }
    }

private:
    void Smooth(NVector<std::int32_t>& row)
    {
        const int dilate = m_values.dilateValue;
        const int erode = m_values.erodeValue;
        // The middle pass has the summed length of the other two and the opposite flag: values of
        // 2 and 1 give lengths 2, 3 and 1. A row no wider than that sum stays unsmoothed.
        if (std::int64_t(dilate) + erode >= m_width)
            return;
        if (dilate > 0)
            m_dilate.Apply(row, row);
        if (dilate + erode > 0)
            m_close.Apply(row, row);
        if (erode > 0)
            m_erode.Apply(row, row);
    }

    // Follows a climb and then a fall; the next climb closes the stretch. With a threshold of 3,
    // the row 0 5 9 9 4 1 6 first gives columns 0 to 4 with the top 9 at column 2, the left end of
    // the flat top. The valley at column 5 belongs to no stretch, and the 6 starts the next one
    // with base 1.
    void ScanRow(int r, int s)
    {
        const std::int32_t* row = Slot(s).smooth.GetElements();
        int start = 0;
        int end = -1;
        int top = 0;
        std::int32_t topValue = row[0];
        std::int32_t base = row[0];
        for (int j = 1; j <= m_width; ++j)
        {
            const std::int32_t prev = row[j - 1];
            const bool atEnd = j == m_width;
            const std::int32_t cur = atEnd ? prev : row[j];
            // end lies before start until the stretch has fallen, so start <= end tells a climb
            // after a fall from the first climb. One step past the last column closes the final
            // stretch without reading row[m_width].
            if (atEnd || (prev < cur && start <= end))
            {
                if (atEnd)
                    end = m_width - 1;
                // base is the lowest level on either side: a top of 9 between valleys of 2 and 6
                // has the height 7, not 3. The subtraction is done in double because it could
                // overflow 32 bits.
                if (double(topValue) - double(base) > m_threshold)
                    Record(r, s, start, end, top, topValue);
                if (atEnd)
                    break;
                start = j;
                base = prev;
                top = j;
                topValue = cur;
            }
            else if (prev < cur)
            {
                top = j;
                topValue = cur;
            }
            else if (prev > cur)
            {
                end = j - 1;
                base = std::min(base, cur);
            }
        }
    }

    /// The slot of the row distance rows before the row of slot s.
    [[nodiscard]] int SlotBefore(int s, int distance) const
    {
        const int n = SlotCount();
        // The remainder of a negative number is negative, so n is added: slot 1 less 3 in a ring
        // of 4 gives -2 and then 2.
        return ((s - distance) % n + n) % n;
    }

    void Record(int r, int s, int start, int end, int top, std::int32_t topValue)
    {
        RingSlot& slot = Slot(s);
        const std::int32_t* raw = slot.raw.GetElements();
        int rawColumn = end;
        for (int c = end - 1; c >= start; --c)
            if (raw[c] > raw[rawColumn])
                rawColumn = c;
        const DetectedX entry{r, start, end, top, rawColumn, float(topValue), float(raw[rawColumn])};

        DetectedXChain* chain = FindChain(r, s, top);
        if (chain != nullptr)
        {
            const DetectedX& lastEntry = chain->entries.back();
            // Both columns are taken before the loop, since Append may move the entries and leave
            // lastEntry dangling.
            const int lo = std::min(lastEntry.peakColumn, top);
            const int hi = std::max(lastEntry.peakColumn, top);
            // A chain last seen in row 10 and continued by row 13 gets entries for rows 11 and 12.
            // Their slots are still in the ring because FindChain looks back at most yMaxDist
            // rows.
            for (int g = chain->lastRow + 1; g < r; ++g)
                chain->Append(Filled(g, SlotBefore(s, r - g), lo, hi));
        }
        else
            chain = NewChain();
        chain->Append(entry);
        slot.columnMap[std::size_t(top)] = chain;
        slot.columns.push_back(top);
    }

    /// The chain to continue at column top, taken out of its map; null when none.
    DetectedXChain* FindChain(int r, int s, int top)
    {
        const int depth = std::min(m_values.yMaxDist, r);
        for (int k = 0; k <= 2 * m_values.xMaxDist; ++k)
        {
            // k = 0, 1, 2, 3, 4 gives the offsets 0, -1, +1, -2, +2, so the nearest column wins,
            // left before right. All rows back are tried for one column before the next: a chain
            // three rows back in the same column beats one in the previous row a column aside.
            const int offset = (k + 1) / 2 * (k % 2 == 1 ? -1 : 1);
            const int c = top + offset;
            if (c < 0 || c >= m_width)
                continue;
            for (int d = 1; d <= depth; ++d)
            {
                DetectedXChain*& entry = Slot(SlotBefore(s, d)).columnMap[std::size_t(c)];
                if (entry != nullptr)
                {
                    DetectedXChain* chain = entry;
                    // Once taken out, the chain cannot be joined by a second stretch of the same
                    // row, nor ended when its old slot is finished.
                    entry = nullptr;
                    return chain;
                }
            }
        }
        return nullptr;
    }

    /// The entry of a missing row g between columns lo and hi.
    DetectedX Filled(int g, int s, int lo, int hi)
    {
        const RingSlot& slot = Slot(s);
        const std::int32_t* smooth = slot.smooth.GetElements();
        const std::int32_t* raw = slot.raw.GetElements();
        int peak = lo;
        int rawPeak = lo;
        for (int c = lo + 1; c <= hi; ++c)
        {
            if (smooth[c] > smooth[peak])
                peak = c;
            if (raw[c] > raw[rawPeak])
                rawPeak = c;
        }
        return DetectedX{g, lo, hi, peak, rawPeak, float(smooth[peak]), float(raw[rawPeak])};
    }

    void MakePeaks(const DetectedXChain& chain)
    {
        const std::vector<DetectedX>& entries = chain.entries;
        const int count = int(entries.size());
        // Local maxima, walking from the last entry to the first.
        m_maxima.clear();
        double previous = 0.0;
        bool rising = false;
        // The walk starts from a level of 0, so a positive last entry counts as a climb. The
        // profile 2 7 7 3 5 gives 5 at index 4 and 7 at index 1: a flat top is placed at its
        // earliest row.
        for (int i = count - 1; i >= 0; --i)
        {
            const double v = entries[std::size_t(i)].peakValue;
            if (v > previous)
                rising = true;
            else if (v < previous && rising)
            {
                m_maxima.push_back(SortedLocalMaxima{int(previous), i + 1});
                rising = false;
            }
            previous = v;
        }
        if (rising)
            m_maxima.push_back(SortedLocalMaxima{int(entries[0].peakValue), 0});
        std::sort(m_maxima.begin(), m_maxima.end(),
                  [](const SortedLocalMaxima& a, const SortedLocalMaxima& b)
                  { return a.value < b.value; });

        // Elution ranges of the profile.
        if (!m_profile.SetCount(count) || !m_work.SetCount(count, 1))
            throw QMemoryException();
        // The filter is given m_work, so m_profile keeps the plain values along which MakePeak
        // widens its box.
        for (int i = 0; i < count; ++i)
            m_profile[i] = m_work[i] = entries[std::size_t(i)].peakValue;
        m_filter.Run(19, m_work, m_strongLevel, m_filtered);
        m_ranges.clear();
        const NDynamicArray<ExtremaFilter1D::Region*>& results = m_filter.GetResults();
        // The borders of a region are left out: left 4 and right 12 give the range 5 to 11.
        for (int i = results.GetCount() - 1; i >= 0; --i)
            if (results[i]->state == 1)
                m_ranges.emplace_back(results[i]->left + 1, results[i]->right - 1);
        m_points.clear();

        // The maxima are sorted upwards, so the reverse walk takes the strongest first. Its range
        // is then erased, which keeps a weaker maximum from using the same range again.
        for (auto maximum = m_maxima.rbegin(); maximum != m_maxima.rend() && !m_ranges.empty();
             ++maximum)
        {
            const int m = maximum->index;
            int found = -1;
            for (int k = int(m_ranges.size()) - 1; k >= 0; --k)
                if (m_ranges[std::size_t(k)].first <= m && m <= m_ranges[std::size_t(k)].second)
                {
                    found = k;
                    break;
                }
            if (found < 0)
                continue;
            int x = m_ranges[std::size_t(found)].first;
            int y = m_ranges[std::size_t(found)].second;
            m_ranges.erase(m_ranges.begin() + found);
            MakePeak(entries, x, y);
        }
    }

    void MakePeak(const std::vector<DetectedX>& entries, int x, int y)
    {
        // The raw values decide the peak's row. An earlier entry must be strictly greater to
        // replace the one at y.
        const DetectedX* best = &entries[std::size_t(y)];
        for (int i = x; i < y; ++i)
            if (std::trunc(entries[std::size_t(i)].rawPeakValue) > std::trunc(best->rawPeakValue))
                best = &entries[std::size_t(i)];
        const int peakRow = best->row;
        const int peakColumn = best->rawPeakColumn;
        const float value = std::trunc(best->rawPeakValue);
        // Peaks of one chain must lie more than yMaxDist rows apart. With a distance of 3 and a
        // peak at row 40, row 43 is dropped and row 44 kept.
        for (const auto& [column, row] : m_points)
            if (std::abs(peakRow - row) <= m_values.yMaxDist)
                return;

        std::int64_t widths = 0;
        for (int i = x; i <= y; ++i)
            widths += entries[std::size_t(i)].last - entries[std::size_t(i)].first + 1;
        // Half the mean width: 9, 11 and 13 columns give 33 / 3 / 2 = 5. The cap is applied last,
        // so a half window below 3 wins over the minimum of 3.
        int w = int(widths / (y - x + 1) / 2);
        w = std::min(std::max(w, 3), m_halfWindow);

        const int last = int(entries.size()) - 1;
        // The box grows outwards while the profile falls or stays flat, so it ends at a valley or
        // at the end of the chain. The width above still comes from the range before this growth.
        while (x > 0 && std::trunc(m_profile[x - 1] - m_profile[x]) <= 0)
            --x;
        while (y < last && std::trunc(m_profile[y] - m_profile[y + 1]) >= 0)
            ++y;
        const QRect box(peakColumn - w, entries[std::size_t(x)].row, peakColumn + w,
                        entries[std::size_t(y)].row);
        // Noted before the checks below, so a peak they reject still blocks weaker ones near it in
        // the same chain.
        m_points.emplace_back(peakColumn, peakRow);

        const QPoint position(m_region.left + m_coordinates.ToImageColumn(peakColumn),
                              m_region.top + peakRow);
        QRect imageBox = m_coordinates.ToImageBox(box);
        imageBox.left += m_region.left;
        imageBox.right += m_region.left;
        imageBox.top += m_region.top;
        imageBox.bottom += m_region.top;
        const int rows = imageBox.bottom < imageBox.top ? 0 : imageBox.bottom - imageBox.top + 1;
        // A box of exactly maxElutionDuration rows is already too long.
        if (!m_region.Contains(position) || !(double(m_values.maxElutionDuration) > rows))
            return;
        auto peak = std::make_unique<Isotope>();
        peak->SetMeasures(value, 0.0f, 0.0f, 0.0f);
        peak->SetPositionAndBox(position, imageBox);
        // Ownership passes to the list only after Add succeeds; if it fails, the unique_ptr
        // deletes the isotope.
        if (!m_peaks.Add(peak.get()))
            throw QMemoryException();
        (void)peak.release();
    }

    DetectedXChain* NewChain()
    {
        DetectedXChain* chain = nullptr;
        if (!m_free.empty())
        {
            chain = m_free.back();
            m_free.pop_back();
        }
        else
        {
            m_pool.push_back(std::make_unique<DetectedXChain>());
            chain = m_pool.back().get();
        }
        chain->Reset();
        return chain;
    }

    // The caller must also clear its map entry, or a reused chain would be reachable from two
    // slots.
    void Release(DetectedXChain* chain) { m_free.push_back(chain); }

    const MSDetectionValues2& m_values;
    QRect m_region;
    double m_threshold;
    double m_strongLevel;
    int m_halfWindow;
    CoordinatesManager m_coordinates;
    int m_width;
    NDynamicArray<BaseSpot*>& m_peaks;
    MaxMinFilter<std::int32_t> m_dilate;
    MaxMinFilter<std::int32_t> m_close;
    MaxMinFilter<std::int32_t> m_erode;
    std::vector<RingSlot> m_ring;
    // Owns every chain; the ring and m_free hold plain pointers, which stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<DetectedXChain>> m_pool;
    std::vector<DetectedXChain*> m_free;
    ExtremaFilter1D m_filter;
    NVector<float> m_profile;
    NVector<float> m_work;
    NVector<float> m_filtered;
    std::vector<SortedLocalMaxima> m_maxima;
    std::vector<std::pair<int, int>> m_ranges;
    std::vector<std::pair<int, int>> m_points;
};

/// Deletes the peaks from index first on and shortens the list to first.
void DropPeaksFrom(NDynamicArray<BaseSpot*>& peaks, int first)
{
    for (int i = first; i < peaks.GetCount(); ++i)
        delete peaks[i];
    peaks.RemoveLast(peaks.GetCount() - first);
}
} // namespace

bool DetectPeaksByRowExtrema(Gel& msRun, const MSDetectionValues2& values, const QRect& region,
                             NDynamicArray<BaseSpot*>& peaks)
{
    RowExtractManager reader(msRun);
    return DetectPeaksByRowExtrema(msRun, values, region, reader, peaks);
}

bool DetectPeaksByRowExtrema(Gel& msRun, const MSDetectionValues2& values, const QRect& region,
                             RowExtractManager& reader, NDynamicArray<BaseSpot*>& peaks)
{
    QBusyState busy;
    const double massStep = msRun.GetMzStepPerPixel();
    const MSDataAccess* access = msRun.GetDataAccess();
    // Without an m/z axis no window width can be had.
    if (!(massStep > 0.0) || !std::isfinite(massStep) || access == nullptr)
        return false;
    const double imin = access->GetMinimum();
    const double imax = access->GetMaximum();
    // An intensity range of 0 to 10000 with 2 percent gives 200. The same threshold serves for the
    // height within a row and for the variation along a chain.
    const double threshold =
        imin + (imax - imin) * (double(values.intensityThresholdPercent) / 100.0);
    // A peak width of 0.5 at a step of 0.125 gives 4 columns and a half window of 2; the minimum
    // of 3 gives 1. The value is limited before the cast, since converting a double beyond the int
    // range is undefined.
    const double window = std::max(3.0, std::ceil(double(values.maxPeakWidth) / massStep));
    const int halfWindow = int(std::min(window, double(std::numeric_limits<int>::max()))) / 2;

    if (!reader.Prepare(region, massStep))
        return false;
    const int width = reader.GetTargetWidth();
    const int rows = region.IsEmpty() ? 0 : region.bottom - region.top + 1;
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    if (progress != nullptr)
        progress->BeginStep(NStr("Detecting..."), rows);
    if (width <= 0)
        return true;

    const int firstPeak = peaks.GetCount();
    Detector detector(values, region, threshold, halfWindow, reader.GetColumnScale(), width,
                      peaks);
    bool cancelled = false;
    int s = 0;
    try
    {
        for (int r = 0; r < rows; ++r)
        {
            s = r == 0 ? 0 : (s + 1) % detector.SlotCount();
            RingSlot& slot = detector.Slot(s);
            // A row that cannot be read counts as empty.
            if (!reader.GetRow(r, slot.raw))
                std::fill(slot.raw.GetElements(), slot.raw.GetElements() + width, 0);
            detector.ProcessRow(r, s);
            // The next slot holds row r - yMaxDist, the oldest that row r could still continue, so
            // it is finished only after ProcessRow. With yMaxDist 2, row 5 sits in slot 2, and
            // slot 0 with row 3 is finished before row 6 overwrites it.
            detector.FinishSlot((s + 1) % detector.SlotCount());
            if (progress != nullptr)
            {
                progress->SetSubPosition(r + 1);
                if (progress->IsCancelled())
                {
                    cancelled = true;
                    break;
                }
            }
        }
        // After the last row nothing can continue a chain, so all slots are finished, oldest
        // first. A cancelled run makes no more peaks.
        if (cancelled)
            detector.DropAll();
        else if (rows > 0)
            for (int k = 1; k <= detector.SlotCount(); ++k)
                detector.FinishSlot((s + k) % detector.SlotCount());
    }
    catch (...)
    {
        // The peaks added by this call are deleted before the exception goes on, so the caller
        // finds the list as it was.
        detector.DropAll();
        DropPeaksFrom(peaks, firstPeak);
        throw;
    }
    if (cancelled)
    {
        DropPeaksFrom(peaks, firstPeak);
        peaks.RemoveLast(peaks.GetCount());
        return false;
    }
    return true;
}
