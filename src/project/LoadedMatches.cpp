#include "project/LoadedMatches.h"

namespace
{
LoadedMatches::Maker s_maker = nullptr;
} // namespace

LoadedMatches::Maker LoadedMatches::Install(Maker maker)
{
    const Maker previous = s_maker;
    s_maker = maker;
    return previous;
}

LoadedMatches::Maker LoadedMatches::Get()
{
    return s_maker;
}
