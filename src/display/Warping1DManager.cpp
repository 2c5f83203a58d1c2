/*
 * Keeps one maker function for the whole program and builds warps through it; while none is
 * installed, Make answers null instead of calling through a null pointer.
 */
#include "display/Warping1DManager.h"

namespace
{
// User-interface thread only.
Warping1DManager::Maker s_maker = nullptr;
} // namespace

Warping1DManager::Maker Warping1DManager::InstallMaker(Maker maker)
{
    const Maker previous = s_maker;
    s_maker = maker;
    return previous;
}

std::unique_ptr<Warping1DManager> Warping1DManager::Make(WarpZoomPane& reference,
                                                         WarpZoomPane& pane)
{
    return s_maker != nullptr ? s_maker(reference, pane) : nullptr;
}

bool Warping1DManager::HasMaker()
{
    return s_maker != nullptr;
}
