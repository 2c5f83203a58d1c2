#pragma once

#include "annotation/AnnotationCategory.h"

#include "annotation/CategoryLabel.h"

#include <vector>

/// The category kind of the 1D plots' marks ("Plot1d"): written like ordinary categories; its
/// values open, as links, a plot of the annotations that carry them, through the opener the 1D
/// plots install.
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

    /// Opens a plot of the annotations labelled with values.
    using LinkOpener = void (*)(const std::vector<CategoryLabel*>& values);

    Data1dPlotAnnotationManager(CategoryData& definition, AnnotationManager& manager)
        : AnnotationCategory(definition, manager, kSaveOrdinary)
    {
    }

    /// A Data1dPlotCategoryLabel.
    CategoryLabel* CreateCategoryLabel(const NBaseString& text) override;
    /// The installed opener's plot; the base behaviour without one.
    void OpenLink(const std::vector<CategoryLabel*>& values) override;

    /// The 1D plots install theirs at start-up (null: none); answers the one it replaces.
    static LinkOpener InstallLinkOpener(LinkOpener opener);
};

/// A value of "Plot1d": opening it opens the plot of its annotations.
class Data1dPlotCategoryLabel : public CategoryLabel
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotCategoryLabel, CategoryLabel>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    using CategoryLabel::CategoryLabel;

    /// Its category's OpenLink with this value alone; true.
    bool OpenLink() override;
};
