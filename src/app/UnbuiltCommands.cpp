#include "app/UnbuiltCommands.h"

namespace
{
constexpr int kUnbuilt[] = {
    // Sheets
    40395,
    // Peak detection and peak editing
    5956, 5954, 5955, 40135,
    40136,
    // Workspace window
    41063, 41065,
    // Statistics and plot reports
    39114, 39108, 39115, 40559,
    // 3D view
    40373,
    // 1D plots
    40699, 40700, 40701, 40696, 40697, 40698,
    // Identification and quantitation results
    40861, 41074, 41075,
    // MS image tools
    40889, 40890, 40891, 40892, 40893, 40894, 40895, 41056, 41057,
};
} // namespace

std::span<const int> GetUnbuiltCommands()
{
    return kUnbuilt;
}
