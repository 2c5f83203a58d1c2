#include "app/UnbuiltCommands.h"

namespace
{
constexpr int kUnbuilt[] = {
    // Sheets
    40395,
    // Peak detection and peak editing
    5955,
    40136,
    // Statistics and plot reports
    39114, 39115,
    // 3D view
    40373,
    // 1D plots
    40700, 40701, 40697, 40698,
    // Identification and quantitation results
    41074, 41075,
    // MS image tools ("Concatenate spectra" waits for the 1D plots' coordinate dialog)
    40891,
};
} // namespace

std::span<const int> GetUnbuiltCommands()
{
    return kUnbuilt;
}
