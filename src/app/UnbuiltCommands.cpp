#include "app/UnbuiltCommands.h"

namespace
{
constexpr int kUnbuilt[] = {
    // Peak detection and peak editing
    5956,
    // Statistics and plot reports
    40559,
    // 3D view
    40373,
};
} // namespace

std::span<const int> GetUnbuiltCommands()
{
    return kUnbuilt;
}
