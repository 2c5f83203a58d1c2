#pragma once

#include "project/NPopulation.h"

#include <vector>

class BaseSpot;

/// A sub match set whose children are the channel images of one DIGE gel: their peaks
/// correspond one to one by identifier. The reference is the child chosen last, kept apart from
/// the children's order; the first child until one is chosen or when the chosen one left.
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

    /// Chooses child (null: none chosen) and marks the node modified; the order stays. A node
    /// that is not a child changes nothing else.
    void SetReference(NPopulation* child) override;
    [[nodiscard]] NPopulation* GetReference() const override;
    void DeleteChildren() override;

    /// node's parent when it is a Dige, else none.
    [[nodiscard]] static Dige* GetParentDige(const NPopulation* node);
    /// Whether gel's leaf is the reference (the internal standard) of a Dige parent.
    [[nodiscard]] static bool IsReferenceMSRun(const Gel* gel);
    /// One entry per child (the fusion leaf left out): spot itself for the child whose MS-Run
    /// owns it, the peak of the same identifier in every other child's open MS-Run, or null.
    static void GetCorrespondingPeaks(const NPopulation& node, BaseSpot& spot,
                                      std::vector<BaseSpot*>& out);

private:
    NPopulation* m_reference = nullptr; // a child, or null; compared only, never followed
};
