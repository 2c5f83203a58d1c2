#pragma once

#include "project/NPopulation.h"

#include <vector>

class BaseSpot;

/// A sub match set whose children are the channel images of one DIGE gel: their peaks
/// correspond one to one by identifier, and the first child is always the reference.
class Dige : public NPopulation
{
public:
    using RuntimeClass = TRuntimeClass<Dige, NPopulation>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    explicit Dige(NProject* project);

    /// Keeps the first child; only marks the node modified.
    void SetReference(NPopulation* child) override;

    /// node's parent when it is a Dige, else none.
    [[nodiscard]] static Dige* GetParentDige(const NPopulation* node);
    /// One entry per child (the fusion leaf left out): spot itself for the child whose MS-Run
    /// owns it, the peak of the same identifier in every other child's open MS-Run, or null.
    static void GetCorrespondingPeaks(const NPopulation& node, BaseSpot& spot,
                                      std::vector<BaseSpot*>& out);
};
