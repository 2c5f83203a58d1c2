/*
 * Turns labelled seeds into cleaned spot regions by passing pixels back and forth between two
 * label images. Grow extends the seeds in both images, Select removes unfit regions, Erode writes
 * the shrunken regions from the growth image to the label image, KeepLargestParts thins them out
 * there, and Dilate writes the result back to the growth image. The target image has to be cleared
 * before Erode and before Dilate, because neither writes every pixel. The seeds in the label image
 * are therefore used up by a run. The per-label counts in m_grown link the phases: Grow fills
 * them, Select zeroes those of dropped regions, and Execute adds segments for the rest.
 */
#include "pairvect/detect/CpeGrassFire.h"

#include "pairvect/detect/CSegImg.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

CpeGrassFire::CpeGrassFire(CRawImg<unsigned short>* intensity, CRawImg<float>* response,
                           CSegImg* growth, CSegImg* labels, CpeThreshold* thresholdStep,
                           IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_intensity(intensity), m_response(response), m_growth(growth),
      m_labels(labels), m_thresholdStep(thresholdStep)
{
}

CprocessEvent::Outcome CpeGrassFire::Execute()
{
    m_rows = m_labels->GetHeight();
    m_columns = m_labels->GetWidth();
    const auto sameSize = [this](const CBaseImg& image)
    { return image.GetHeight() == m_rows && image.GetWidth() == m_columns; };
    // The phases index all four pixel arrays directly as y * columns + x, so images of another
    // size would give wrong pixels or reads past the end.
    if (!m_labels->WholeLabels() || !m_growth->WholeLabels() || !sameSize(*m_growth) ||
        !sameSize(*m_intensity) || !sameSize(*m_response))
        throw std::invalid_argument("grass fire images must cover stores of one size");

    m_toleranceFactor = 0.001;
    m_growth->Clear();
    // Collected before the loop below asks each segment for its pixel coordinates.
    m_labels->CollectSegmentPixels();
    m_intensityRange = m_intensity->GetMax() - m_intensity->GetMin();
    const int seedCount = static_cast<unsigned short>(m_labels->GetSegmentCount());
    // Sized for every 16-bit label, so that no pixel value indexes outside.
    m_grown.assign(65536, 0);
    m_touchesBorder.assign(65536, 0);
    m_seedPixels.clear();
    unsigned short* growth = m_growth->WholeLabels();
    const unsigned short* labels = m_labels->WholeLabels();
    for (int k = 1; k <= seedCount; ++k)
    {
        const std::vector<unsigned>* xs = m_labels->GetSegmentXs(static_cast<unsigned short>(k));
        const std::vector<unsigned>* ys = m_labels->GetSegmentYs(static_cast<unsigned short>(k));
        // A label without a segment contributes no seed pixels, and its pixels are not copied to
        // the growth image.
        if (!xs || !ys)
            continue;
        for (std::size_t p = 0; p < xs->size(); ++p)
        {
            const int at = int((*ys)[p]) * m_columns + int((*xs)[p]);
            growth[at] = labels[at];
            m_seedPixels.push_back(at);
        }
    }

    // From here a stop skips the remaining phases, but the clearing still runs, so a stopped run
    // leaves the growth image cleared.
    bool stop = !Grow();
    // Copied before Select sets the counts of dropped regions to 0, so GetGrown still tells how
    // far those regions had grown.
    m_grownAtEnd = m_grown;
    if (!stop)
        Select(seedCount);
    stop = stop || StopRequested();
    m_labels->Clear();
    if (!stop)
        Erode();
    stop = stop || StopRequested();
    m_growth->Clear();
    if (!stop)
        KeepLargestParts(seedCount);
    m_growth->Clear();
    if (stop)
        return Finish(1);
    Dilate();
    // Select zeroed the counts of dropped seeds, so this test passes exactly the regions it kept.
    // Labels are not renumbered: if seed 2 of 3 was dropped, segments 1 and 3 remain.
    for (int k = 1; k <= seedCount; ++k)
    {
        if (m_grown[std::size_t(k)] > 30)
            m_growth->AddSegment(static_cast<unsigned short>(k));
    }
    m_growth->CollectSegmentPixels();
    m_growth->UpdateMinMax();
    Report("Grass fire algorithm finished");
    return Continue();
}

// Each round has two stages. Claims are written to the growth image only, while the tests of the
// sweep read the label image; after the sweep the claims are merged into the labels. A pixel
// claimed in this round therefore cannot claim others until the next, which keeps all regions
// growing at one layer per round. The first claim on a pixel wins, so the order of the visits
// decides between competing regions.
bool CpeGrassFire::Grow()
{
    const int rows = m_rows;
    const int columns = m_columns;
    unsigned short* growth = m_growth->WholeLabels();
    unsigned short* labels = m_labels->WholeLabels();
    const unsigned short* intensity = m_intensity->Pixels();
    const float* response = m_response->Pixels();
    const double tolerance = m_intensityRange * m_toleranceFactor;
    // Neighbours up, right, down, left; the pixel opposite each is at minus the step.
    const int step[4] = {-columns, 1, columns, -1};
    // A sweep acts only at region pixels with a 4-neighbour outside every region. Regions only
    // grow and what a pixel may claim is fixed, so a swept pixel claims nothing later: each sweep
    // visits the pixels labelled since the last one, in raster order, instead of the whole image,
    // in the same order and with the same effect.
    std::vector<int> frontier;
    // The outermost rows and columns are left out, so the four neighbours of every frontier pixel
    // lie inside the image.
    for (int r = 1; r < rows - 1; ++r)
    {
        for (int c = 1; c < columns - 1; ++c)
        {
            if (labels[r * columns + c] != 0)
                frontier.push_back(r * columns + c);
        }
    }
    std::vector<int> claimed; // pixels given to a region since the last merge
    for (int n = 0;;)
    {
        if (StopRequested())
            return false;
        bool changed = false;
        // Rounds 1 to 3 claim pixels at distance n (row plus column offset) from every seed pixel
        // without testing intensity or response. For n = 2 the offsets (x, y) are (-2, 0), (2, 0),
        // (-1, -1), (1, -1), (-1, 1) and (1, 1). Setting changed keeps the loop going even if
        // nothing was free; a round 0 that claims nothing ends the growth before this.
        if (n >= 1 && n <= 3)
        {
            changed = true;
            for (const int at : m_seedPixels)
            {
                const int x = at % columns;
                const int y = at / columns;
                const unsigned short w = labels[at];
                for (int t = 0; t < n; ++t)
                {
                    const int visits[4][2] = {{x - n + t, y - t},
                                              {x + n - t, y - t},
                                              {x - n + t, y + t},
                                              {x + n - t, y + t}};
                    for (const auto& v : visits)
                    {
                        if (v[0] <= 0 || v[0] >= columns - 1 || v[1] <= 0 || v[1] >= rows - 1)
                            continue;
                        const int q = v[1] * columns + v[0];
                        if (growth[q] == 0)
                        {
                            // Counted at the claim, so m_grown holds grown pixels only and leaves
                            // out those of the seed itself.
                            growth[q] = w;
                            ++m_grown[w];
                            claimed.push_back(q);
                        }
                    }
                }
            }
        }
        ++n;
        for (const int p : frontier)
        {
            const unsigned short w = labels[p];
            if (labels[p - columns] && labels[p + 1] && labels[p + columns] && labels[p - 1])
                continue; // inside its region for good
            const int r = p / columns;
            const int c = p % columns;
            // With 100 columns the band is columns 0 to 3 and 97 to 99. A region pixel there with
            // an unlabelled neighbour marks its region for Select and claims nothing, which also
            // keeps the accesses at p plus or minus a step inside the image.
            if (c <= 3 || c >= columns - 3 || r <= 3 || r >= rows - 3)
            {
                m_touchesBorder[w] = 1;
                continue;
            }
            for (int k = 0; k < 4; ++k)
            {
                const int q = p + step[k];
                const int o = p - step[k];
                if (labels[q] != 0 || growth[q] != 0)
                    continue;
                // The fall is measured across p, from the pixel opposite to the candidate. With an
                // intensity range of 4000 the tolerance is 4: 105 down to 100 falls by 5 and is
                // claimed, 103 down to 100 is not, unless the response at the candidate is lower
                // than at p.
                const int fall = int(intensity[o]) - int(intensity[q]);
                if (double(fall) > tolerance || response[q] < response[p])
                {
                    growth[q] = w;
                    ++m_grown[w];
                    changed = true;
                    claimed.push_back(q);
                }
            }
        }
        // Every neighbour a swept pixel may claim is claimed now, and stays so.
        frontier.clear();
        if (!changed)
            return true;
        for (const int q : claimed)
        {
            // A pixel that already carries a label keeps it and does not enter the frontier again.
            if (labels[q] == 0)
            {
                labels[q] = growth[q];
                frontier.push_back(q);
            }
        }
        claimed.clear();
        // Claims were gathered neighbour by neighbour; sorting the indexes restores raster order,
        // on which the outcome between competing regions depends.
        std::sort(frontier.begin(), frontier.end());
    }
}

// Drops a region with 30 or fewer grown pixels or a border mark: 31 grown pixels pass, 30 do not.
// Its count becomes 0, which later keeps Execute from adding a segment for it.
void CpeGrassFire::Select(int seedCount)
{
    std::vector<char> dropped(std::size_t(seedCount) + 1, 0);
    bool any = false;
    for (int k = 1; k <= seedCount; ++k)
    {
        if (m_grown[std::size_t(k)] > 30 && !m_touchesBorder[std::size_t(k)])
            continue;
        m_grown[std::size_t(k)] = 0;
        dropped[std::size_t(k)] = 1;
        any = true;
    }
    if (!any)
        return;
    unsigned short* growth = m_growth->WholeLabels();
    unsigned short* labels = m_labels->WholeLabels();
    for (int r = 1; r < m_rows - 1; ++r)
    {
        for (int c = 1; c < m_columns - 1; ++c)
        {
            const int p = r * m_columns + c;
            // The comparison with seedCount guards the index into dropped, which has no entry for
            // higher labels.
            if (growth[p] != 0 && growth[p] <= seedCount && dropped[growth[p]])
            {
                growth[p] = 0;
                labels[p] = 0;
            }
        }
    }
}

// Keeps a pixel only if all eight neighbours carry the same label, so a 3 x 3 square shrinks to
// its centre and parts narrower than three pixels vanish. Reading one image and writing the other
// makes each test see the uneroded region. Only kept pixels are written, so the label image must
// be cleared beforehand.
void CpeGrassFire::Erode()
{
    const int columns = m_columns;
    const unsigned short* growth = m_growth->WholeLabels();
    unsigned short* labels = m_labels->WholeLabels();
    const int around[8] = {-columns - 1, -columns, -columns + 1, -1, 1,
                           columns - 1,  columns,  columns + 1};
    for (int r = 1; r < m_rows - 1; ++r)
    {
        for (int c = 1; c < columns - 1; ++c)
        {
            const int p = r * columns + c;
            const unsigned short g = growth[p];
            if (g == 0)
                continue;
            bool inside = true;
            for (const int d : around)
                inside = inside && growth[p + d] == g;
            if (inside)
                labels[p] = g;
        }
    }
}

// Labels the connected parts in one raster scan, noting which provisional labels meet, then merges
// their counts and erases all but the largest part of each seed. Joining does not compare seed
// labels: a pixel survives Erode only if its neighbours share its label, so touching survivors
// always belong to the same seed.
void CpeGrassFire::KeepLargestParts(int seedCount)
{
    const int rows = m_rows;
    const int columns = m_columns;
    unsigned short* labels = m_labels->WholeLabels();
    // Provisional labels from 1; each with its seed label, class and pixel count.
    // Every pixel is written in the scan below before it is read: no clearing pass.
    const std::unique_ptr<int[]> provisional(
        new int[std::max(std::size_t(rows) * std::size_t(columns), std::size_t(1))]);
    const std::size_t pixels = std::size_t(rows) * std::size_t(columns);
    // Entry 0 of the three lists is a placeholder for background, so a provisional label is also
    // its index.
    std::vector<unsigned short> seedOf(1, 0);
    std::vector<int> classOf(1, 0);
    std::vector<long long> count(1, 0);
    // classOf links each label towards its class's representative (a label linking to itself).
    const auto classOfLabel = [&](int label)
    {
        // Each step relinks a label to the one two links up, which shortens later walks: with 5 to
        // 3 to 2, label 5 then links straight to 2.
        while (classOf[std::size_t(label)] != label)
        {
            const int up = classOf[std::size_t(label)];
            classOf[std::size_t(label)] = classOf[std::size_t(up)];
            label = up;
        }
        return label;
    };
    const auto create = [&](unsigned short seed)
    {
        seedOf.push_back(seed);
        classOf.push_back(int(classOf.size()));
        count.push_back(0);
        return int(seedOf.size()) - 1;
    };
    for (int y = 0; y < rows; ++y)
    {
        int run = 0; // provisional label of the previous pixel, 0 after a zero pixel
        unsigned short previousValue = 0;
        for (int x = 0; x < columns; ++x)
        {
            const int p = y * columns + x;
            const unsigned short value = labels[p];
            if (value == 0)
            {
                run = 0;
                previousValue = 0;
                provisional[std::size_t(p)] = 0;
                continue;
            }
            if (y == 0)
            {
                if (run == 0 || value != previousValue)
                    run = create(value);
            }
            else
            {
                const int above = provisional[std::size_t(p - columns)];
                if (run == 0)
                {
                    // A run starting under a labelled pixel takes over that label; if the run
                    // already has one, the two classes are linked instead, as happens at the
                    // bottom of a U shape.
                    run = above != 0 ? above : create(value);
                }
                else if (above != 0)
                {
                    // Above's class joins run's, whose representative stays.
                    const int from = classOfLabel(above);
                    const int to = classOfLabel(run);
                    if (from != to)
                        classOf[std::size_t(from)] = to;
                }
            }
            previousValue = value;
            provisional[std::size_t(p)] = run;
            ++count[std::size_t(run)];
        }
    }
    const std::size_t total = seedOf.size();
    // Every label must point directly at its representative before the counts are added, or a
    // count could end up at a label in mid-chain.
    for (std::size_t l = 1; l < total; ++l)
        classOf[l] = classOfLabel(int(l));
    for (std::size_t l = 1; l < total; ++l)
    {
        if (classOf[l] != int(l))
            count[std::size_t(classOf[l])] += count[l];
    }
    std::vector<int> chosen(std::size_t(seedCount) + 1, 0);
    std::vector<long long> best(std::size_t(seedCount) + 1, -1);
    for (std::size_t l = 1; l < total; ++l)
    {
        const unsigned short seed = seedOf[l];
        if (classOf[l] != int(l) || seed > seedCount)
            continue;
        // The strict comparison lets the lower representative win a tie: parts of 12, 20 and 20
        // pixels keep the first one with 20.
        if (count[l] > best[seed])
        {
            best[seed] = count[l];
            chosen[seed] = int(l);
        }
    }
    for (std::size_t p = 0; p < pixels; ++p)
    {
        const int l = provisional[p];
        if (l == 0)
            continue;
        const unsigned short seed = seedOf[std::size_t(l)];
        labels[p] = seed <= seedCount && classOf[std::size_t(l)] == chosen[seed] ? seed : 0;
    }
}

// Gives each empty pixel the first label found among its eight neighbours, which undoes the
// one-pixel shrinking of Erode: the centre left of a 3 x 3 square becomes the full square again.
// Labelled pixels keep their value. The result goes to the other image, so a new pixel cannot
// spread further. Between two regions the order of the neighbours decides.
void CpeGrassFire::Dilate()
{
    const int columns = m_columns;
    unsigned short* growth = m_growth->WholeLabels();
    const unsigned short* labels = m_labels->WholeLabels();
    // Up-left, left, down-left, down, down-right, right, up-right, up.
    const int around[8] = {-columns - 1, -1, columns - 1,  columns,
                           columns + 1,  1,  -columns + 1, -columns};
    for (int r = 1; r < m_rows - 1; ++r)
    {
        for (int c = 1; c < columns - 1; ++c)
        {
            const int p = r * columns + c;
            unsigned short value = labels[p];
            for (int k = 0; k < 8 && value == 0; ++k)
                value = labels[p + around[k]];
            growth[p] = value;
        }
    }
}
