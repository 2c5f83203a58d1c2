/*
 * Holds the single maker pointer behind Make and HasMaker; InstallMaker swaps it and hands back
 * the old one, so a caller can restore it later.
 */
#include "display/WarpingManager.h"

namespace
{
// User-interface thread only.
WarpingManager::Maker s_maker = nullptr;
} // namespace

WarpingManager::Maker WarpingManager::InstallMaker(Maker maker)
{
    const Maker previous = s_maker;
    s_maker = maker;
    return previous;
}

std::unique_ptr<WarpingManager> WarpingManager::Make(WarpZoomPane& reference, WarpZoomPane& pane)
{
    return s_maker != nullptr ? s_maker(reference, pane) : nullptr;
}

bool WarpingManager::HasMaker()
{
    return s_maker != nullptr;
}
