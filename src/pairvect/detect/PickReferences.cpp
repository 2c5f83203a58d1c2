/*
 * Finds two bright circles of one common radius, one in each half of a summed image.
 * DetectPickReferences drives the work: smoothed derivatives in both directions, their squared
 * magnitude, thinned edge pixels, edge curves, and circle candidates from point pairs on each
 * curve. The candidates of two curves at a time then vote for a radius and two centres, and
 * FitCirclePair refines the best vote. TestDiameterPair and EdgeFlux rely on the sign of the
 * derivative kernel: flipping it alone would make the search look for dark circles.
 */
#include "pairvect/detect/PickReferences.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

/// Convolution along rows (alongRows) or columns; taps outside the image are left out.
template <typename T>
void Convolve(const CRawImg<T>& source, CRawImg<float>& destination, const float* kernel,
              int length, int centre, float bias, bool alongRows)
{
    // Computes out[j] = bias + the sum of kernel[k] * in[j + centre - k] on each line. Source and
    // destination must be separate images, since the destination is resized and written while the
    // source is still being read.
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    destination.Resize(height, width);
    const T* in = source.Pixels();
    float* out = destination.Pixels();
    const int lines = alongRows ? height : width;
    const int size = alongRows ? width : height;
    const std::size_t stride = alongRows ? 1 : std::size_t(width);
    for (int line = 0; line < lines; ++line)
    {
        const std::size_t start = alongRows ? std::size_t(line) * width : std::size_t(line);
        for (int j = 0; j < size; ++j)
        {
            // Taps k with 0 <= j + centre - k <= size - 1.
            const int first = std::max(0, j + centre - (size - 1));
            // With 100 pixels, 21 taps and centre 10, j = 3 uses taps 0 to 13, which read pixels
            // 13 down to 0. The remaining taps are not rescaled, so smoothing weights near the
            // border sum to less than 1.
            const int last = std::min(length - 1, j + centre);
            float sum = 0.0f;
            for (int k = first; k <= last; ++k)
                sum += kernel[k] * float(in[start + std::size_t(j + centre - k) * stride]);
            out[start + std::size_t(j) * stride] = bias + sum;
        }
    }
}

float At(const CRawImg<float>& image, int x, int y)
{
    return image.Pixels()[std::size_t(y) * image.GetWidth() + x];
}

/// Linear on the four triangles that the diagonals cut from the cell at (x, y); a sample on the
/// last column or row uses the cell before it, so nothing outside the image is read.
double Interpolate(const CRawImg<float>& image, double x, double y)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    int i = int(x);
    int j = int(y);
    double fx = x - i;
    double fy = y - j;
    if (width < 2 || height < 2)
        return At(image, std::clamp(i, 0, width - 1), std::clamp(j, 0, height - 1));
    if (i >= width - 1)
    {
        i = width - 2;
        fx = 1.0;
    }
    if (j >= height - 1)
    {
        j = height - 2;
        fy = 1.0;
    }
    const double e = At(image, i, j);
    const double g = At(image, i + 1, j);
    const double f = At(image, i, j + 1);
    const double h = At(image, i + 1, j + 1);
    // The cell centre takes the mean of the corners and is the shared tip of the triangles; fx >
    // fy and fx + fy < 1 pick the top, right, left or bottom one. With e = 0, g = 4, f = 8, h = 12
    // the centre is 6, and fx = 0.5, fy = 0.25 lies in the top triangle: 2 + 0 + 0.5 * (6 - 2) =
    // 4.
    const double m = (e + f + g + h) / 4.0;
    if (fx > fy)
    {
        if (fy < 1.0 - fx)
        {
            const double s = (e + g) / 2.0;
            return s + (g - e) * (fx - 0.5) + 2.0 * fy * (m - s);
        }
        const double s = (g + h) / 2.0;
        return s + (h - g) * (fy - 0.5) + 2.0 * (1.0 - fx) * (m - s);
    }
    if (fy < 1.0 - fx)
    {
        const double s = (e + f) / 2.0;
        return s + (f - e) * (fy - 0.5) + 2.0 * fx * (m - s);
    }
    const double s = (f + h) / 2.0;
    return s + (h - f) * (fx - 0.5) + 2.0 * (1.0 - fy) * (m - s);
}

/// The thinning masks, rows from the top: '1' set, '0' clear, '.' ignored.
constexpr const char* kThinMasks[8] = {
    ".00" "110" ".1.", ".1." "011" "00.", "00." "011" ".1.", ".1." "110" ".00",
    "000" ".1." "111", "111" ".1." "000", "1.0" "110" "1.0", "0.1" "011" "0.1"};

} // namespace

// Gaussian weights exp(-j * j / 20) for j from -10 to 10, divided by their sum so that a flat area
// keeps its level. The table is built at the first call and shared by later ones.
const std::vector<float>& PickRefSmoothingKernel()
{
    static const std::vector<float> kernel = [] {
        double sum = 0.0;
        for (int j = -10; j <= 10; ++j)
            sum += std::exp(-double(j * j) / 20.0);
        std::vector<float> values(21);
        for (int k = 0; k < 21; ++k)
            values[std::size_t(k)] = float(std::exp(-double((k - 10) * (k - 10)) / 20.0) / sum);
        return values;
    }();
    return kernel;
}

// The taps are odd in sign around a centre of 0: tap 19 is +0.032782 and tap 21 is -0.032782.
// Convolve reads pixel j + 1 through tap 19 and j - 1 through tap 21, so the result is positive
// where the image rises along the line, and a flat area cancels out.
const std::vector<float>& PickRefDerivativeKernel()
{
    static const std::vector<float> kernel = [] {
        static constexpr float d[21] = {0.0f,      0.032782f,  0.062367f,  0.086071f,
                                        0.10212f,  0.10987f,   0.10976f,   0.10311f,
                                        0.091774f, 0.077772f,  0.062959f,  0.048803f,
                                        0.036287f, 0.025915f,  0.017796f,  0.011759f,
                                        0.0074818f, 0.0045864f, 0.0027099f, 0.0015439f,
                                        0.00084842f};
        std::vector<float> values(41);
        for (int k = 0; k < 41; ++k)
        {
            const int x = 20 - k;
            values[std::size_t(k)] = x >= 0 ? d[x] : -d[-x];
        }
        return values;
    }();
    return kernel;
}

void ConvolveRows(const CRawImg<int>& source, CRawImg<float>& destination, const float* kernel,
                  int length, int centre, float bias)
{
    Convolve(source, destination, kernel, length, centre, bias, true);
}

void ConvolveRows(const CRawImg<float>& source, CRawImg<float>& destination,
                  const float* kernel, int length, int centre, float bias)
{
    Convolve(source, destination, kernel, length, centre, bias, true);
}

void ConvolveColumns(const CRawImg<int>& source, CRawImg<float>& destination,
                     const float* kernel, int length, int centre, float bias)
{
    Convolve(source, destination, kernel, length, centre, bias, false);
}

void ConvolveColumns(const CRawImg<float>& source, CRawImg<float>& destination,
                     const float* kernel, int length, int centre, float bias)
{
    Convolve(source, destination, kernel, length, centre, bias, false);
}

// No root is taken, so a threshold on the result works on squared strength; PairEdgePoints takes
// the root itself. b must have the size of a, whose pixel count drives the loop.
void GradientEnergy(const CRawImg<float>& a, const CRawImg<float>& b, CRawImg<float>& destination)
{
    destination.Resize(a.GetHeight(), a.GetWidth());
    const float* pa = a.Pixels();
    const float* pb = b.Pixels();
    float* out = destination.Pixels();
    for (std::size_t i = 0; i < a.PixelCount(); ++i)
        out[i] = pa[i] * pa[i] + pb[i] * pb[i];
}

void SuppressNonMaxima(const CRawImg<float>& energy, CRawImg<unsigned char>& mask,
                       float threshold)
{
    const int width = energy.GetWidth();
    const int height = energy.GetHeight();
    // No pixel has all eight neighbours here. The mask is left untouched, so the caller must have
    // given it a size beforehand.
    if (width < 3 || height < 3)
        return;
    mask.Resize(height, width);
    mask.Fill(0);
    static constexpr int kDirections[4][4] = {
        {-1, -1, 1, 1}, {1, -1, -1, 1}, {0, -1, 0, 1}, {-1, 0, 1, 0}};
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            const float v = At(energy, x, y);
            unsigned char set = 0;
            if (v >= threshold)
                for (const auto& d : kDirections)
                {
                    const float p = At(energy, x + d[0], y + d[1]);
                    const float q = At(energy, x + d[2], y + d[3]);
                    // A pixel stays when it is a ridge along at least one diagonal, the vertical
                    // or the horizontal. One side may be equal: 3 5 5 passes, 5 5 5 does not, so a
                    // flat area sets nothing.
                    if (p <= v && q <= v && (p < v || q < v))
                    {
                        set = 1;
                        break;
                    }
                }
            *mask.At(x, y) = set;
        }
}

// Applies the eight masks in turn until a whole round clears nothing. Each mask has '1' in the
// middle, so a match removes a set pixel and the loop must end. The outermost rows and columns are
// not tested; a pixel set there would stay.
void Thin(const CRawImg<unsigned char>& mask, CRawImg<unsigned char>& destination)
{
    const int width = mask.GetWidth();
    const int height = mask.GetHeight();
    destination.Resize(height, width);
    std::copy(mask.Pixels(), mask.Pixels() + mask.PixelCount(), destination.Pixels());
    std::vector<unsigned char> before(destination.PixelCount());
    bool cleared = true;
    while (cleared)
    {
        cleared = false;
        for (const char* pattern : kThinMasks)
        {
            // Each mask is matched against a copy taken before its pass, so pixels cleared in that
            // pass do not influence their neighbours' tests.
            std::copy(destination.Pixels(), destination.Pixels() + before.size(), before.begin());
            for (int y = 1; y < height - 1; ++y)
                for (int x = 1; x < width - 1; ++x)
                {
                    bool match = true;
                    for (int k = 0; k < 9 && match; ++k)
                    {
                        if (pattern[k] == '.')
                            continue;
                        const bool set =
                            before[std::size_t(y - 1 + k / 3) * width + (x - 1 + k % 3)] != 0;
                        match = set == (pattern[k] == '1');
                    }
                    if (match)
                    {
                        *destination.At(x, y) = 0;
                        cleared = true;
                    }
                }
        }
    }
}

// Groups touching pixels in a single raster pass. previous and current hold, per column, the index
// in found of the curve in the row above and in this row, -1 for none. Results are added behind
// whatever curves already holds.
void ExtractCurves(const CRawImg<unsigned char>& mask, std::vector<PickCurve>& curves)
{
    const int width = mask.GetWidth();
    const int height = mask.GetHeight();
    std::vector<PickCurve> found;
    std::vector<bool> removed;
    std::vector<int> previous(std::size_t(width), -1);
    std::vector<int> current(std::size_t(width), -1);
    const unsigned char* pixels = mask.Pixels();
    for (int y = 0; y < height; ++y)
    {
        std::fill(current.begin(), current.end(), -1);
        for (int x = 0; x < width; ++x)
        {
            if (!pixels[std::size_t(y) * width + x])
                continue;
            int upper = -1;
            if (x > 0 && previous[std::size_t(x - 1)] >= 0)
                upper = previous[std::size_t(x - 1)];
            else if (previous[std::size_t(x)] >= 0)
                upper = previous[std::size_t(x)];
            else if (x + 1 < width)
                upper = previous[std::size_t(x + 1)];
            int curve = -1;
            if (x > 0 && current[std::size_t(x - 1)] >= 0)
            {
                curve = current[std::size_t(x - 1)];
                // Two curves meet here, and the upper one is poured into the left one. Its slot
                // stays, empty and flagged, because erasing it would shift the indexes stored in
                // the two rows; those are rewritten to the surviving curve. The points are no
                // longer in raster order afterwards.
                if (upper >= 0 && upper != curve)
                {
                    PickCurve& into = found[std::size_t(curve)];
                    PickCurve& from = found[std::size_t(upper)];
                    into.insert(into.end(), from.begin(), from.end());
                    from.clear();
                    removed[std::size_t(upper)] = true;
                    for (std::vector<int>* row : {&previous, &current})
                        std::replace(row->begin(), row->end(), upper, curve);
                }
            }
            else if (upper >= 0)
                curve = upper;
            else
            {
                curve = int(found.size());
                found.emplace_back();
                removed.push_back(false);
            }
            found[std::size_t(curve)].push_back({x, y});
            current[std::size_t(x)] = curve;
        }
        previous.swap(current);
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!removed[i])
            curves.push_back(std::move(found[i]));
}

// Tests whether two edge points lie opposite each other on a bright circle. The unit vector runs
// from p2 to p1; the gradients on such a circle point inward, against it at p1 and along it at p2,
// so m is about -2 times the edge strength for a true diameter. The points must differ, or length
// is 0.
void TestDiameterPair(std::vector<CircleCandidate>& candidates, PickPoint p1, PickPoint p2,
                      const CRawImg<float>& dx, const CRawImg<float>& dy, float threshold)
{
    const float ux0 = float(p1.x - p2.x);
    const float uy0 = float(p1.y - p2.y);
    const float length = std::sqrt(ux0 * ux0 + uy0 * uy0);
    const float ux = ux0 / length;
    const float uy = uy0 / length;
    const float m = (At(dx, p1.x, p1.y) - At(dx, p2.x, p2.y)) * ux
                    + (At(dy, p1.x, p1.y) - At(dy, p2.x, p2.y)) * uy;
    // The direction factor is 0.25 at 45 degrees and 0 for horizontal or vertical pairs. Points
    // (28, 14) and (12, 26) give centre (20, 20), radius 10 and the factor 0.64 * 0.36 = 0.2304.
    if (m < -threshold)
        candidates.push_back({float(p1.x + p2.x) * 0.5f, float(p1.y + p2.y) * 0.5f,
                              length * 0.5f, -m * ux * ux * uy * uy});
}

void PairEdgePoints(std::vector<std::vector<CircleCandidate>>& candidates,
                    std::vector<PickCurve>& curves, const CRawImg<float>& dx,
                    const CRawImg<float>& dy, const CRawImg<float>& energy,
                    const CRawImg<int>&)
{
    for (PickCurve& curve : curves)
    {
        candidates.emplace_back();
        std::vector<CircleCandidate>& list = candidates.back();
        if (curve.empty())
            continue;
        float sum = 0.0f;
        for (const PickPoint& p : curve)
            sum += std::sqrt(At(energy, p.x, p.y));
        // The bar for a pair is the mean gradient magnitude of its own curve, so a faint circle is
        // not measured against a strong one.
        const float threshold = sum / float(curve.size());
        // The search below needs raster order: the next point with the same x is then the nearest
        // one further down, and points of one row stand together.
        std::sort(curve.begin(), curve.end(), [](const PickPoint& a, const PickPoint& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        const std::size_t n = curve.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const PickPoint p = curve[i];
            std::size_t j = i + 1;
            while (j < n && curve[j].x != p.x)
                ++j;
            if (j == n)
                continue;
            const PickPoint q = curve[j];
            // p and q share a column, so a point in the row of either makes a right angle there,
            // and on a circle the side opposite a right angle is a diameter. For p = (12, 14), q =
            // (12, 26) and the row mate (28, 14), the pair tested is (28, 14) and (12, 26). The
            // rows of p and q differ, so the tested points never coincide.
            if (i + 1 < n && curve[i + 1].y == p.y)
                TestDiameterPair(list, curve[i + 1], q, dx, dy, threshold);
            if (i >= 2 && curve[i - 2].y == p.y)
                TestDiameterPair(list, curve[i - 2], q, dx, dy, threshold);
            if (j + 1 < n && curve[j + 1].y == q.y)
                TestDiameterPair(list, p, curve[j + 1], dx, dy, threshold);
            if (j >= 2 && curve[j - 2].y == q.y)
                TestDiameterPair(list, p, curve[j - 2], dx, dy, threshold);
        }
    }
}

// Adds up the inward gradient at 128 points on each circle and scales by r, so that the value
// grows with the length of the edge.
double EdgeFlux(double r, double x1, double y1, double x2, double y2, const CRawImg<float>& dx,
                const CRawImg<float>& dy)
{
    const double right = dx.GetWidth() - 1;
    const double bottom = dx.GetHeight() - 1;
    const auto inside = [&](double x, double y) {
        return x >= 0.0 && x <= right && y >= 0.0 && y <= bottom;
    };
    // The inward fluxes at the two opposite points of one circle along n.
    const auto pair = [&](double cx, double cy, double c, double s) {
        const double ax = cx + r * c, ay = cy + r * s;
        const double bx = cx - r * c, by = cy - r * s;
        const bool aIn = inside(ax, ay);
        const bool bIn = inside(bx, by);
        double a = aIn ? -(Interpolate(dx, ax, ay) * c + Interpolate(dy, ax, ay) * s) : 0.0;
        double b = bIn ? Interpolate(dx, bx, by) * c + Interpolate(dy, bx, by) * s : 0.0;
        // A point outside the image borrows the value of its opposite point, so a circle cut by
        // the border is not marked down for the missing part. With both outside, the pair adds 0.
        if (!aIn)
            a = b;
        if (!bIn)
            b = a;
        return a + b;
    };
    const float pi = 3.14159265358979323846f;
    double sum = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        // Half a turn is enough because pair takes the opposite point too; i = 32 is the vertical
        // direction.
        const float theta = float(i) * pi / 64.0f;
        const double c = std::cos(double(theta));
        const double s = std::sin(double(theta));
        sum += pair(x1, y1, c, s) + pair(x2, y2, c, s);
    }
    return r * sum;
}

// Climbs from record[5] to record[9], read as r, x1, y1, x2, y2, to a local maximum of EdgeFlux
// and writes them back rounded. The other slots are not touched.
void FitCirclePair(int record[12], const CRawImg<float>&, const CRawImg<float>& dx,
                   const CRawImg<float>& dy)
{
    double p[5];
    for (int k = 0; k < 5; ++k)
        p[k] = record[5 + k];
    const auto flux = [&](const double* q) { return EdgeFlux(q[0], q[1], q[2], q[3], q[4], dx, dy); };
    double best = flux(p);
    constexpr double kStep = 0.3333333333333333;
    for (;;)
    {
        const double sweepStart = best;
        for (int k = 0; k < 5; ++k)
        {
            // A parameter moves at most a third of a pixel per sweep, with the plus step tried
            // first. Only a strictly larger flux is accepted, and the sweeps end once none of the
            // ten trials helps.
            for (const double step : {kStep, -kStep})
            {
                double trial[5];
                std::copy(p, p + 5, trial);
                trial[k] += step;
                const double value = flux(trial);
                if (value > best)
                {
                    best = value;
                    p[k] = trial[k];
                    break;
                }
            }
        }
        if (!(best > sweepStart))
            break;
    }
    for (int k = 0; k < 5; ++k)
        record[5 + k] = int(p[k] + 0.5);
}

// a = 10, b = 12 and f = 1.1 give 10, 11 and 12: the last step is cut at b. With a at or above b
// the list is b alone. Otherwise a must be above 0 and f above 1 for the loop to reach b.
void GeometricSequence(std::vector<float>& values, float a, float b, float f)
{
    for (float v = a; v < b; v = float(v * f))
        values.push_back(v);
    values.push_back(b);
}

float MidpointAt(const std::vector<float>& values, int i)
{
    return (values[std::size_t(i)] + values[std::size_t(i) + 1]) * 0.5f;
}

void DetectPickReferences(const CRawImg<int>& summed, int& x1, int& y1, int& x2, int& y2, int& r,
                          int& count)
{
    // Set first, so that each early return reports that nothing was found.
    x1 = y1 = x2 = y2 = r = -1;
    count = 0;
    const int width = summed.GetWidth();
    const int height = summed.GetHeight();
    if (width < 1 || height < 1)
        return;
    const std::vector<float>& smoothing = PickRefSmoothingKernel();
    const std::vector<float>& derivative = PickRefDerivativeKernel();
    CRawImg<float> between;
    CRawImg<float> gx;
    CRawImg<float> gy;
    CRawImg<float> energy;
    // Each gradient is smoothed across its own direction: along rows before the derivative down
    // the columns, and the reverse for gx. between is reused, so gy must be finished before the
    // second filling.
    ConvolveRows(summed, between, smoothing.data(), 21, 10, 0.0f);
    ConvolveColumns(between, gy, derivative.data(), 41, 20, 0.0f);
    ConvolveColumns(summed, between, smoothing.data(), 21, 10, 0.0f);
    ConvolveRows(between, gx, derivative.data(), 41, 20, 0.0f);
    GradientEnergy(gy, gx, energy);
    energy.UpdateMinMax();
    // An eighth of the way from the lowest to the highest energy: 0 and 800 give 100. As energy is
    // squared, that is about 35 percent of the strongest gradient when the lowest is 0.
    const float threshold =
        float(float(7.0f * float(energy.GetMin()) + float(energy.GetMax())) * 0.125f);
    CRawImg<unsigned char> mask(height, width);
    CRawImg<unsigned char> thinned;
    SuppressNonMaxima(energy, mask, threshold);
    Thin(mask, thinned);
    std::vector<PickCurve> curves;
    ExtractCurves(thinned, curves);
    std::vector<std::vector<CircleCandidate>> candidates;
    PairEdgePoints(candidates, curves, gx, gy, energy, summed);

    const int half = width / 2;
    const int largest = std::min(width, height) / 2;
    std::vector<float> edges;
    GeometricSequence(edges, 10.0f, float(largest), 1.1f);
    // The search below needs two neighbouring bins, so an image whose shorter side is under 24
    // pixels yields no circles.
    const int bins = int(edges.size()) - 1;
    const auto histogram = [&](const std::vector<CircleCandidate>& list) {
        std::vector<double> values(std::size_t(std::max(bins, 0)), 0.0);
        for (const CircleCandidate& c : list)
            for (int i = 0; i < bins; ++i)
                if (c.radius >= edges[std::size_t(i)] && c.radius < edges[std::size_t(i) + 1])
                {
                    values[std::size_t(i)] += c.score;
                    break;
                }
        return values;
    };
    // A centre exactly at half counts for neither side. A curve with centres on both sides passes
    // both tests and can be paired with itself.
    const auto hasSide = [half](const std::vector<CircleCandidate>& list, bool left) {
        return std::any_of(list.begin(), list.end(), [&](const CircleCandidate& c) {
            return left ? c.x < float(half) : c.x > float(half);
        });
    };
    double bestScore = -1.0;
    int kept[5] = {-1, -1, -1, -1, -1};
    std::vector<double> leftColumns(std::size_t(width), 0.0), leftRows(std::size_t(height), 0.0);
    std::vector<double> rightColumns(std::size_t(width), 0.0), rightRows(std::size_t(height), 0.0);
    std::vector<double> radii(std::size_t(std::max(largest, 0)));
    for (const auto& leftList : candidates)
    {
        if (!hasSide(leftList, true))
            continue;
        const std::vector<double> left = histogram(leftList);
        for (const auto& rightList : candidates)
        {
            if (!hasSide(rightList, false))
                continue;
            const std::vector<double> right = histogram(rightList);
            int chosen = -1;
            double bestSum = 0.0;
            // Two adjacent bins are summed so that a radius near a bin edge is not split. Both
            // sides must support it within a factor of 3: 10 against 29 passes, 10 against 30 does
            // not, and an empty side never does.
            for (int i = 0; i + 1 < bins; ++i)
            {
                const double a = left[std::size_t(i)] + left[std::size_t(i) + 1];
                const double b = right[std::size_t(i)] + right[std::size_t(i) + 1];
                if (b < 3.0 * a && a < 3.0 * b && a + b > bestSum)
                {
                    bestSum = a + b;
                    chosen = i;
                }
            }
            if (chosen < 0)
                continue;
            // Edges 10, 11 and 12.1 have midpoints 10.5 and 11.55, so rho is 11.025 and radii
            // between 8.82 and 13.23 may vote.
            const float rho = (MidpointAt(edges, chosen) + MidpointAt(edges, chosen + 1)) * 0.5f;
            const auto accepted = [rho](const CircleCandidate& c) {
                return c.radius > 0.8f * rho && c.radius < 1.2f * rho;
            };
            for (auto* table : {&leftColumns, &leftRows, &rightColumns, &rightRows, &radii})
                std::fill(table->begin(), table->end(), 0.0);
            // Column, row and radius are voted for separately, weighted by score. Both sides add
            // to the same radii table, which leads to one common radius.
            const auto vote = [&](const std::vector<CircleCandidate>& list, bool leftSide) {
                for (const CircleCandidate& c : list)
                {
                    if (!accepted(c))
                        continue;
                    const int x = int(c.x + 0.5f);
                    const int y = int(c.y + 0.5f);
                    const int q = int(c.radius + 0.5f);
                    const bool inSide = leftSide ? x >= 0 && x < half : x >= half && x < width;
                    if (!inSide || y < 0 || y >= height || q < 0 || q >= largest)
                        continue;
                    (leftSide ? leftColumns : rightColumns)[std::size_t(x)] += c.score;
                    (leftSide ? leftRows : rightRows)[std::size_t(y)] += c.score;
                    radii[std::size_t(q)] += c.score;
                }
            };
            vote(leftList, true);
            vote(rightList, false);
            double score = 0.0;
            int found[5];
            // The order is that of record[5] to record[9] in FitCirclePair; changing it would mix
            // up radius and centres.
            const std::vector<double>* tables[5] = {&radii, &leftColumns, &leftRows,
                                                    &rightColumns, &rightRows};
            for (int t = 0; t < 5; ++t)
            {
                double value = 0.0;
                int index = 0;
                for (std::size_t i = 0; i < tables[t]->size(); ++i)
                    if ((*tables[t])[i] > value)
                    {
                        value = (*tables[t])[i];
                        index = int(i);
                    }
                score += value;
                found[t] = index;
            }
            if (score > bestScore)
            {
                bestScore = score;
                std::copy(found, found + 5, kept);
            }
        }
    }
    // No two curves agreed on a radius, or no vote fell inside the tables; the outputs keep their
    // -1.
    if (!(bestScore > 0.0))
        return;
    int record[12] = {};
    std::copy(kept, kept + 5, record + 5);
    FitCirclePair(record, energy, gx, gy);
    r = record[5];
    x1 = record[6];
    y1 = record[7];
    x2 = record[8];
    y2 = record[9];
    count = 2;
}
