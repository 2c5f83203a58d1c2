#pragma once

#include "annotation/AnnotationCategory.h"

/// The category kind of the 1D plots' marks ("Plot1d"): written like ordinary categories. The
/// plots give it its own values and links when they exist; until then it is the base kind.
class Data1dPlotAnnotationManager : public AnnotationCategory
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotAnnotationManager, AnnotationCategory>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    Data1dPlotAnnotationManager(CategoryData& definition, AnnotationManager& manager)
        : AnnotationCategory(definition, manager, kSaveOrdinary)
    {
    }
};
