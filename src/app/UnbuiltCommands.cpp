#include "app/UnbuiltCommands.h"

namespace
{
constexpr int kUnbuilt[] = {
    // 3D view
    40373,
};
} // namespace

std::span<const int> GetUnbuiltCommands()
{
    return kUnbuilt;
}
