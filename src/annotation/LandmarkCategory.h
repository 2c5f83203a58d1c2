#pragma once

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"

/// A label of the "Landmark" category; the warping code follows its annotation's moves.
class LandmarkLabel : public AnnotationLabel
{
public:
    using RuntimeClass = TRuntimeClass<LandmarkLabel, AnnotationLabel>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    LandmarkLabel(Annotation& annotation, CategoryLabel& value) : AnnotationLabel(annotation, value)
    {
    }

    /// Nothing while the landmarks of the matching are not kept.
    void OnAnnotationMoved() override {}
};

/// The category kind of landmarks: never written to an annotation file, its labels are
/// LandmarkLabels.
class LandmarkCategory : public AnnotationCategory
{
public:
    using RuntimeClass = TRuntimeClass<LandmarkCategory, AnnotationCategory>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    LandmarkCategory(CategoryData& definition, AnnotationManager& manager)
        : AnnotationCategory(definition, manager, kSaveNever)
    {
    }

    AnnotationLabel* CreateAnnotationLabel(Annotation& annotation, CategoryLabel& value) override
    {
        return new LandmarkLabel(annotation, value);
    }
};
