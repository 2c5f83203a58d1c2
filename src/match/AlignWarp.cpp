/*
 * Gives the alignment commands a landmark-based warp: the maker fills the Warp1D inside an
 * adapter, whose Map forwards each point to it, and returns null when the landmarks yield no warp.
 */
#include "match/AlignWarp.h"

#include "base/QPoint.h"
#include "match/Warp1D.h"

namespace
{
class Warp1DAlignWarp : public BaseAlignCmd::Warp
{
public:
    QPoint Map(const QPoint& point) const override
    {
        QPoint out;
        m_warp.Map(point, out);
        return out;
    }

    Warp1D m_warp;
};
} // namespace

std::unique_ptr<BaseAlignCmd::Warp> MakeAlignWarp(Gel& source, Gel& target)
{
    auto warp = std::make_unique<Warp1DAlignWarp>();
    if (!ComputeWarp1DFromLandmarks(&source, &target, &warp->m_warp, nullptr, true, nullptr))
        return nullptr;
    return warp;
}

void InstallAlignWarp()
{
    (void)BaseAlignCmd::InstallWarpMaker(&MakeAlignWarp);
}
