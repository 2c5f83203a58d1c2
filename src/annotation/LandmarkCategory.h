#pragma once

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"

/// A label of the "Landmark" category: the landmarks (installed by the matching library) follow
/// its annotation's moves and its deletion.
class LandmarkLabel : public AnnotationLabel
{
public:
    /// What the landmarks do when the annotation of a landmark label moves or the label goes.
    using Hook = void (*)(Annotation& annotation);
    static void InstallHooks(Hook moved, Hook destroyed)
    {
        s_moved = moved;
        s_destroyed = destroyed;
    }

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
    ~LandmarkLabel() override
    {
        if (s_destroyed != nullptr)
            s_destroyed(GetAnnotation());
    }
    LandmarkLabel(const LandmarkLabel&) = delete;
    LandmarkLabel& operator=(const LandmarkLabel&) = delete;

    void OnAnnotationMoved() override
    {
        if (s_moved != nullptr)
            s_moved(GetAnnotation());
    }

private:
    static inline Hook s_moved = nullptr;
    static inline Hook s_destroyed = nullptr;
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
