#pragma once
// Gel groups as labs scan them, with a truth list, and the score of a detection against it.

#include <cstdint>
#include <string>
#include <vector>

/// One true spot: its mean position and height over the images of the group.
struct GelSpotTruth
{
    double x = 0;      // column
    double y = 0;      // row
    double height = 0; // above the background, in counts
    double radius = 0; // half width at half height, pixels
    bool flatTop = false;
    bool crowded = false; // placed touching a neighbour
};

struct GelGroupOptions
{
    int imageCount = 4;
    int width = 2000;
    int height = 2000;
    int spotCount = 2000;
    double margin = 30;         // pixels between the image edges and the nearest spot centre
    double smallestRadius = 1.0; // half widths at half height are log-uniform between these
    double largestRadius = 12.5;
    double crowdedShare = 0.25; // spots placed in touching clusters
    double flatTopShare = 0.15; // spots with a saturated, flattened top
    double noise = 100;         // the noise's standard deviation at a background of 2000
    double lowestHeight = 300;  // spot heights are log-uniform from here
    double highestHeight = 30000;
    std::uint32_t seed = 20261214;
};

struct RealisticGelGroup
{
    int width = 0;
    int height = 0;
    double noise = 0;
    std::vector<std::vector<std::uint16_t>> images; // row 0 first
    std::vector<GelSpotTruth> spots;
};

/// Spots as 2D Gaussians (some with flattened tops) of half widths 1 to 12.5 pixels (log-uniform)
/// unless the options say otherwise,
/// at random places at least the margin from the edges, part of them in clusters where they
/// touch; vertical and horizontal streaks; a curved background of 1500 to 3300; Poisson noise
/// (scaled to the options' noise at a background of 2000) and a read noise of 30; per image a
/// shift of up to a pixel, a scale change of up to 0.05 %, an abundance factor of 0.8 to 1.25 and
/// per spot a ratio of about 15 %. The truth gives positions and heights averaged over the
/// images. The same options give the same group; throws std::invalid_argument when the spots do
/// not fit.
RealisticGelGroup MakeRealisticGelGroup(const GelGroupOptions& options);

/// A detected spot: position and height (the mean peak height over the images).
struct FoundGelSpot
{
    double x = 0;
    double y = 0;
    double height = 0;
};

struct GelScoreBand
{
    double from = 0; // heights in multiples of the noise, from inclusive
    double to = 0;   // to exclusive; 0 for no bound
    int truth = 0;
    int found = 0;
    int matchedTruth = 0; // true spots of the band found
    int matchedFound = 0; // found spots of the band (by their measured height) that are true
    double Recall() const { return truth ? double(matchedTruth) / truth : 1.0; }
    double Precision() const { return found ? double(matchedFound) / found : 1.0; }
};

struct GelGroupScore
{
    int matched = 0;
    double recall = 0;
    double precision = 0;
    std::vector<GelScoreBand> bands; // 3-10, 10-30, 30-100, 100- noise, then 10- noise
    std::vector<int> foundOfTruth;   // per true spot the index of its found spot, or -1
};

/// Matches found spots one to one to true ones within 3 pixels, nearest pairs first. True spots
/// fall into bands by their height, found ones by their measured height, both over noise.
GelGroupScore ScoreGelGroup(const std::vector<GelSpotTruth>& truth,
                            const std::vector<FoundGelSpot>& found, double noise);

/// One line per band: "label recall precision truth found".
std::string FormatGelGroupScore(const GelGroupScore& score);
