/*
 * Builds a reproducible group of synthetic gel images with known spots and scores a detection
 * against that list. MakeRealisticGelGroup first places the spots through PlacementGrid, then
 * draws their heights and the streaks, and then renders each image as background, streaks, spots
 * and finally noise. One random generator feeds all these stages, so the order of the draws is
 * part of the result. The truth's positions and heights are summed up while the images are
 * rendered and are complete only after the last one. ScoreGelGroup pairs such a truth list with
 * found spots and counts both by height band, and FormatGelGroupScore turns the counts into text.
 */
#include "RealisticGelGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <tuple>

namespace
{

constexpr double kPi = 3.14159265358979323846;
// Divides out the other way for the truth's radius. A half width of 12.5 becomes a sigma of about
// 10.6.
constexpr double kHalfWidthToSigma = 0.8493218; // 1 / sqrt(2 ln 2)
constexpr double kReadNoise = 30;
constexpr double kMatchReach = 3.0;

// The nominal spot. Rendering derives each image's shifted centre from it and leaves it unchanged,
// so the shifts do not add up from image to image.
struct Placed
{
    double x = 0;
    double y = 0;
    double sigma = 0;
};

/// Spots kept in a coarse grid for the distance checks of the placement.
class PlacementGrid
{
public:
    PlacementGrid(int width, int height) : m_columns(width / kCell + 1), m_rows(height / kCell + 1)
    {
        m_cells.resize(std::size_t(m_columns) * m_rows);
    }
    void Add(const Placed& spot, std::size_t index)
    {
        m_cells[Cell(spot.x, spot.y)].push_back(index);
    }
    /// True when spot keeps from every placed one at least factor x (its sigma + the other's)
    /// and 7 pixels.
    bool Fits(const Placed& spot, const std::vector<Placed>& placed, double factor) const
    {
        // The spot must already lie inside the image, since Cell does no range check. The callers
        // test inside first and rely on || to skip this call otherwise.
        const int cx = int(spot.x) / kCell;
        const int cy = int(spot.y) / kCell;
        for (int y = std::max(0, cy - 1); y <= std::min(m_rows - 1, cy + 1); ++y)
        {
            for (int x = std::max(0, cx - 1); x <= std::min(m_columns - 1, cx + 1); ++x)
            {
                for (const std::size_t index : m_cells[std::size_t(y) * m_columns + x])
                {
                    const Placed& other = placed[index];
                    // The floor of 7 is more than twice kMatchReach, so a found spot can be within
                    // reach of only one of the generated true spots.
                    const double need = std::max(7.0, factor * (spot.sigma + other.sigma));
                    const double dx = spot.x - other.x;
                    const double dy = spot.y - other.y;
                    if (dx * dx + dy * dy < need * need)
                        return false;
                }
            }
        }
        return true;
    }

private:
    // Fits looks only at the spot's own cell and its eight neighbours, which is complete only
    // while no required distance exceeds one cell. The default largest radius gives 2.5 x (10.6 +
    // 10.6), about 53; a radius above about 15 would need larger cells.
    static constexpr int kCell = 64; // above the largest distance asked for
    std::size_t Cell(double x, double y) const
    {
        return std::size_t(int(y) / kCell) * m_columns + std::size_t(int(x) / kCell);
    }
    int m_columns;
    int m_rows;
    std::vector<std::vector<std::size_t>> m_cells;
};

// Equal ratios are equally likely: between 1 and 12.5 half of the draws fall below 3.5, the
// geometric mean. Both bounds must be positive.
double LogUniform(std::mt19937& random, double from, double to)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    return from * std::exp(std::log(to / from) * unit(random));
}

} // namespace

RealisticGelGroup MakeRealisticGelGroup(const GelGroupOptions& options)
{
    const int width = options.width;
    const int height = options.height;
    const double edgeMargin = options.margin;
    if (width < 2 * edgeMargin + 10 || height < 2 * edgeMargin + 10 || options.imageCount < 1)
        throw std::invalid_argument("the gel images are too small");
    // Adding, removing or moving a draw changes everything drawn after it for the same seed. The
    // standard distributions may also give other sequences with another standard library.
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    // Placement: free spots keep apart by 2.5 (sum of sigmas); crowded ones grow clusters, each
    // new member 2.4 to 3.4 sigmas from one member (touching, with a saddle between).
    const int spotCount = options.spotCount;
    const int crowdedCount = int(std::lround(spotCount * options.crowdedShare));
    // The defaults give 500 crowded spots in 62 clusters, of eight or nine members each.
    const int clusterCount = crowdedCount > 0 ? std::max(1, crowdedCount / 8) : 0;
    std::vector<Placed> placed;
    std::vector<bool> crowded;
    PlacementGrid grid(width, height);
    const auto inside = [&](const Placed& spot) {
        // Two sigmas beyond the option's margin, so wide spots stay further from the edges than
        // narrow ones. The positions below are drawn from the wider range and rejected here.
        const double margin = edgeMargin + 2 * spot.sigma;
        return spot.x >= margin && spot.y >= margin && spot.x <= width - 1 - margin &&
               spot.y <= height - 1 - margin;
    };
    const auto sigma = [&] {
        return LogUniform(random, options.smallestRadius, options.largestRadius) * kHalfWidthToSigma;
    };
    std::vector<std::vector<std::size_t>> clusters(static_cast<std::size_t>(clusterCount));
    for (int i = 0; i < spotCount; ++i)
    {
        // Crowded spots come first, while there is still room to grow clusters. The free ones then
        // have to keep the larger distance from them as well.
        const bool inCluster = i < crowdedCount;
        bool done = false;
        for (int attempt = 0; attempt < 20000 && !done; ++attempt)
        {
            Placed spot;
            // The size is drawn anew with each attempt. Large spots are rejected more often, so a
            // densely filled image ends up with more small ones than the log-uniform draw alone
            // would give.
            spot.sigma = sigma();
            if (inCluster)
            {
                // Dealing the spots out in turn makes the first clusterCount spots the seeds, and
                // later ones join a cluster that already has a member.
                std::vector<std::size_t>& cluster = clusters[std::size_t(i % clusterCount)];
                if (cluster.empty())
                {
                    spot.x = edgeMargin + unit(random) * (width - 2 * edgeMargin);
                    spot.y = edgeMargin + unit(random) * (height - 2 * edgeMargin);
                }
                else
                {
                    const Placed& member =
                        placed[cluster[std::size_t(unit(random) * double(cluster.size()))]];
                    // This is 1.2 to 1.7 times the sum of the sigmas, which is why the check below
                    // uses the factor 1.2: a larger one would reject members next to their own
                    // neighbour. For small spots the 7 pixel floor decides instead.
                    const double distance = (2.4 + unit(random)) * (spot.sigma + member.sigma) / 2;
                    const double angle = unit(random) * 2 * kPi;
                    spot.x = member.x + distance * std::cos(angle);
                    spot.y = member.y + distance * std::sin(angle);
                }
                if (!inside(spot) || !grid.Fits(spot, placed, 1.2))
                    continue;
                // The index the spot is about to get, so this has to come before placed grows. The
                // grid's Add below relies on the same order.
                cluster.push_back(placed.size());
            }
            else
            {
                spot.x = edgeMargin + unit(random) * (width - 2 * edgeMargin);
                spot.y = edgeMargin + unit(random) * (height - 2 * edgeMargin);
                if (!inside(spot) || !grid.Fits(spot, placed, 2.5))
                    continue;
            }
            grid.Add(spot, placed.size());
            placed.push_back(spot);
            crowded.push_back(inCluster);
            done = true;
        }
        if (!done)
            throw std::invalid_argument("too many spots for the gel image");
    }

    RealisticGelGroup group;
    group.width = width;
    group.height = height;
    group.noise = options.noise;
    struct Profile
    {
        double height;
        double flatness; // 1 for a Gaussian; above 1 the top is cut at the height
    };
    std::vector<Profile> profiles;
    for (std::size_t s = 0; s < placed.size(); ++s)
    {
        Profile profile{LogUniform(random, options.lowestHeight, options.highestHeight), 1.0};
        // A flatness of 4 cuts the Gaussian off out to about 1.67 sigmas from the centre, one of
        // 1.5 out to about 0.9.
        if (unit(random) < options.flatTopShare)
            profile.flatness = 1.5 + 2.5 * unit(random);
        profiles.push_back(profile);
        GelSpotTruth truth;
        truth.radius = placed[s].sigma / kHalfWidthToSigma;
        truth.flatTop = profile.flatness > 1.0;
        truth.crowded = crowded[s];
        group.spots.push_back(truth);
    }

    struct Streak
    {
        bool vertical;
        double centre; // column of a vertical streak, row of a horizontal one
        double from;
        double to;
        double sigma;
        double amplitude;
    };
    std::vector<Streak> streaks;
    // The default 2000 x 2000 image gets five streaks; the third is horizontal and the other four
    // are vertical.
    const int streakCount = std::max(1, (width + height) / 800);
    for (int s = 0; s < streakCount; ++s)
    {
        Streak streak;
        streak.vertical = s % 3 != 2;
        const double across = streak.vertical ? width : height;
        const double along = streak.vertical ? height : width;
        streak.centre = across * (0.1 + 0.8 * unit(random));
        streak.from = along * 0.5 * unit(random);
        // Start and length can add up to 1.2 times the image's extent, so the drawing loop has to
        // test the far end.
        streak.to = streak.from + along * (0.2 + 0.5 * unit(random));
        streak.sigma = 1.5 + 3.0 * unit(random);
        streak.amplitude = 150 + 450 * unit(random);
        streaks.push_back(streak);
    }

    // Variance = gain x value + read noise squared, with the options' noise at 2000.
    const double gain = std::max(0.0, (options.noise * options.noise - kReadNoise * kReadNoise) /
                                          2000.0);
    // Drawn once, like the streaks, so the background is the same in all images of the group and
    // only spots and noise differ.
    const double phase = unit(random) * 2 * kPi;
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> values(std::size_t(width) * height);
    for (int image = 0; image < options.imageCount; ++image)
    {
        const double factor = std::exp(std::log(1.25) * (unit(random) * 2 - 1));
        const double shiftX = unit(random) * 2 - 1;
        const double shiftY = unit(random) * 2 - 1;
        // Scaling is about the image centre, so in an image 2000 wide it moves a spot near the
        // edge by at most half a pixel, on top of the shift.
        const double scale = 1 + (unit(random) * 2 - 1) * 0.0005;
        for (int y = 0; y < height; ++y)
        {
            const double v = (y - height / 2.0) / (height / 2.0);
            for (int x = 0; x < width; ++x)
            {
                const double u = (x - width / 2.0) / (width / 2.0);
                // Assigns where the later steps add, which clears the previous image from the
                // shared buffer.
                values[std::size_t(y) * width + x] =
                    1500 + 1000 * (u * u + 0.6 * v * v) + 200 * std::sin(2 * kPi * 1.3 * u + phase);
            }
        }
        for (const Streak& streak : streaks)
        {
            // At 4 sigmas the strongest streak, of 600 counts, is down to about 0.2 counts.
            const int reach = int(std::ceil(4 * streak.sigma));
            const int centre = int(streak.centre);
            for (int a = std::max(0, centre - reach);
                 a <= std::min((streak.vertical ? width : height) - 1, centre + reach); ++a)
            {
                const double d = (a - streak.centre) / streak.sigma;
                const double across = streak.amplitude * std::exp(-d * d / 2);
                for (int b = int(streak.from); b < int(streak.to); ++b)
                {
                    const int x = streak.vertical ? a : b;
                    const int y = streak.vertical ? b : a;
                    if (x < width && y < height)
                        values[std::size_t(y) * width + x] += across;
                }
            }
        }
        for (std::size_t s = 0; s < placed.size(); ++s)
        {
            // Drawn per spot and per image, so the spots' relative heights vary between images,
            // while factor scales all spots of one image alike.
            const double ratio = std::exp(0.15 * normal(random));
            const double peak = profiles[s].height * factor * ratio;
            const double flatness = profiles[s].flatness;
            const double sx = width / 2.0 + (placed[s].x - width / 2.0) * scale + shiftX;
            const double sy = height / 2.0 + (placed[s].y - height / 2.0) * scale + shiftY;
            const double spotSigma = placed[s].sigma;
            GelSpotTruth& truth = group.spots[s];
            // Adds this image's share of the mean, relying on the truth's fields starting at zero.
            truth.x += sx / options.imageCount;
            truth.y += sy / options.imageCount;
            truth.height += peak / options.imageCount;
            // At 4.5 sigmas a Gaussian is down to 0.00004 of its peak, about 1.2 counts for a
            // height of 30000. The extra pixel makes up for cutting the centre to an integer.
            const int reach = int(std::ceil(4.5 * spotSigma)) + 1;
            for (int y = std::max(0, int(sy) - reach); y <= std::min(height - 1, int(sy) + reach);
                 ++y)
            {
                for (int x = std::max(0, int(sx) - reach);
                     x <= std::min(width - 1, int(sx) + reach); ++x)
                {
                    const double r2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                    const double shape =
                        std::min(1.0, flatness * std::exp(-r2 / (2 * spotSigma * spotSigma)));
                    // Overlapping spots add up, so the summit of a crowded spot can stand higher
                    // than the height in its truth.
                    values[std::size_t(y) * width + x] += peak * shape;
                }
            }
        }
        std::vector<std::uint16_t> pixels(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // With the default noise of 100 the gain is (10000 - 900) / 2000 = 4.55, and a value
            // of 2000 gives sqrt(9100 + 900) = 100. For a noise option of 30 or less the gain is 0
            // and the read noise of 30 remains.
            const double spread = std::sqrt(gain * values[i] + kReadNoise * kReadNoise);
            // The clamp has to precede the cast, because converting a double outside the range of
            // uint16_t is undefined. Sums above 65535 saturate.
            pixels[i] =
                std::uint16_t(std::clamp(std::round(values[i] + spread * normal(random)), 0.0,
                                         65535.0));
        }
        group.images.push_back(std::move(pixels));
    }
    return group;
}

GelGroupScore ScoreGelGroup(const std::vector<GelSpotTruth>& truth,
                            const std::vector<FoundGelSpot>& found, double noise)
{
    // Sorts indices rather than the spots, so that foundOfTruth refers to positions in the
    // caller's list.
    std::vector<std::size_t> order(found.size());
    for (std::size_t d = 0; d < found.size(); ++d)
        order[d] = d;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return found[a].x < found[b].x; });
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    for (std::size_t t = 0; t < truth.size(); ++t)
    {
        // The order by x limits the candidates to a strip of 3 pixels on either side; the circular
        // distance is tested inside it.
        auto first = std::lower_bound(order.begin(), order.end(), truth[t].x - kMatchReach,
                                      [&](std::size_t d, double x) { return found[d].x < x; });
        for (auto it = first; it != order.end() && found[*it].x <= truth[t].x + kMatchReach; ++it)
        {
            const double dx = truth[t].x - found[*it].x;
            const double dy = truth[t].y - found[*it].y;
            if (dx * dx + dy * dy <= kMatchReach * kMatchReach)
                pairs.emplace_back(dx * dx + dy * dy, t, *it);
        }
    }
    // Sorts by squared distance, then by true and found index, so ties are settled the same way
    // each time.
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> truthUsed(truth.size());
    std::vector<bool> foundUsed(found.size());
    GelGroupScore score;
    score.foundOfTruth.assign(truth.size(), -1);
    for (const auto& [distance, t, d] : pairs)
    {
        // Taking the nearest pair first does not always give the most matches. With true spots at
        // 0 and 4 and found ones at 1.9 and -2.5, the pair 0 and 1.9 wins and the other two stay
        // unmatched.
        if (truthUsed[t] || foundUsed[d])
            continue;
        score.foundOfTruth[t] = int(d);
        truthUsed[t] = true;
        foundUsed[d] = true;
        ++score.matched;
    }
    score.recall = truth.empty() ? 1.0 : double(score.matched) / double(truth.size());
    // No found spots give 0 here, while a band without found spots reports a precision of 1.
    score.precision = found.empty() ? 0.0 : double(score.matched) / double(found.size());
    // The last band overlaps the three before it, so the band counts do not add up to the totals.
    // A spot at 50 times the noise counts in 30-100 and again in the last.
    score.bands = {{3, 10}, {10, 30}, {30, 100}, {100, 0}, {10, 0}};
    const auto inBand = [](const GelScoreBand& band, double level, bool lowest) {
        return (level >= band.from || lowest) && (band.to == 0 || level < band.to);
    };
    for (std::size_t b = 0; b < score.bands.size(); ++b)
    {
        GelScoreBand& band = score.bands[b];
        const bool lowest = b == 0; // found spots below the lowest band count in it
        for (std::size_t t = 0; t < truth.size(); ++t)
        {
            // The lowest band also takes true spots below 3 times the noise, which occur when the
            // image factors pull the mean of a low spot down. The noise has to be positive for
            // these levels to make sense.
            if (!inBand(band, truth[t].height / noise, lowest))
                continue;
            ++band.truth;
            band.matchedTruth += truthUsed[t] ? 1 : 0;
        }
        for (std::size_t d = 0; d < found.size(); ++d)
        {
            // Uses the measured height, so the two sides of a match can fall into different bands:
            // a true 9.5 found as 10.5 counts for the recall of 3-10 and the precision of 10-30.
            if (!inBand(band, found[d].height / noise, lowest))
                continue;
            ++band.found;
            band.matchedFound += foundUsed[d] ? 1 : 0;
        }
    }
    return score;
}

// Writes the totals first and then the bands in their stored order. An empty band prints 1.000 for
// both rates, so they mean something only together with the counts at the end of the line.
std::string FormatGelGroupScore(const GelGroupScore& score)
{
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "  %-14s recall %.3f precision %.3f (%d matched)\n", "all",
                  score.recall, score.precision, score.matched);
    text += line;
    for (const GelScoreBand& band : score.bands)
    {
        // Gives labels such as "3-10x noise", or ">=100x noise" for a band whose upper bound of 0
        // means none.
        char label[64];
        if (band.to > 0)
            std::snprintf(label, sizeof label, "%g-%gx noise", band.from, band.to);
        else
            std::snprintf(label, sizeof label, ">=%gx noise", band.from);
        std::snprintf(line, sizeof line,
                      "  %-14s recall %.3f precision %.3f (true %d, found %d)\n", label,
                      band.Recall(), band.Precision(), band.truth, band.found);
        text += line;
    }
    return text;
}
