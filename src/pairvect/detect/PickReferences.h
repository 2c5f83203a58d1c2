#pragma once
// Picking references: two round targets of one radius, one in each half of the summed gel image,
// found by Gaussian derivative edges, circle candidates from edge chords, voting and a fit.

#include "pairvect/detect/CRawImg.h"

#include <vector>

struct PickPoint
{
    int x = 0;
    int y = 0;
};

using PickCurve = std::vector<PickPoint>;

struct CircleCandidate
{
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    float score = 0.0f;
};

/// The two references of summed: centres (x1, y1) left and (x2, y2) right, common radius r and
/// count 2; count 0 and every value -1 when no pair is found.
void DetectPickReferences(const CRawImg<int>& summed, int& x1, int& y1, int& x2, int& y2, int& r,
                          int& count);

/// The smoothing kernel (21 taps) and the derivative kernel (41 taps) of the edge search.
const std::vector<float>& PickRefSmoothingKernel();
const std::vector<float>& PickRefDerivativeKernel();

// The image operations of the search; every image has the source's size.
void ConvolveRows(const CRawImg<int>& source, CRawImg<float>& destination,
                  const float* kernel, int length, int centre, float bias);
void ConvolveRows(const CRawImg<float>& source, CRawImg<float>& destination,
                  const float* kernel, int length, int centre, float bias);
void ConvolveColumns(const CRawImg<int>& source, CRawImg<float>& destination,
                     const float* kernel, int length, int centre, float bias);
void ConvolveColumns(const CRawImg<float>& source, CRawImg<float>& destination,
                     const float* kernel, int length, int centre, float bias);
void GradientEnergy(const CRawImg<float>& a, const CRawImg<float>& b,
                    CRawImg<float>& destination);
void SuppressNonMaxima(const CRawImg<float>& energy, CRawImg<unsigned char>& mask,
                       float threshold);
void Thin(const CRawImg<unsigned char>& mask, CRawImg<unsigned char>& destination);
void ExtractCurves(const CRawImg<unsigned char>& mask, std::vector<PickCurve>& curves);
void PairEdgePoints(std::vector<std::vector<CircleCandidate>>& candidates,
                    std::vector<PickCurve>& curves, const CRawImg<float>& dx,
                    const CRawImg<float>& dy, const CRawImg<float>& energy,
                    const CRawImg<int>& summed);
void TestDiameterPair(std::vector<CircleCandidate>& candidates, PickPoint p1, PickPoint p2,
                      const CRawImg<float>& dx, const CRawImg<float>& dy, float threshold);
/// The inward gradient flux through the two circles of radius r at (x1, y1) and (x2, y2).
double EdgeFlux(double r, double x1, double y1, double x2, double y2, const CRawImg<float>& dx,
                const CRawImg<float>& dy);
/// Hill-climbs record[5..9] = r, x1, y1, x2, y2 by steps of 1/3 to the largest flux, rounded.
void FitCirclePair(int record[12], const CRawImg<float>& energy, const CRawImg<float>& dx,
                   const CRawImg<float>& dy);
void GeometricSequence(std::vector<float>& values, float a, float b, float f);
float MidpointAt(const std::vector<float>& values, int i);
