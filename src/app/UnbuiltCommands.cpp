#include "app/UnbuiltCommands.h"

namespace
{
// Every command is built.
constexpr std::span<const int> kUnbuilt;
} // namespace

std::span<const int> GetUnbuiltCommands()
{
    return kUnbuilt;
}
