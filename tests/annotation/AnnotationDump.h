#pragma once

// A canonical text of an MS-Run's annotations, categories and description values: two
// processes that hold the same annotations write the same text. Landmarks are left out.

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "msrun/Gel.h"
#include "msrun/NGelProperties.h"
#include "prefs/CategoryData.h"

#include <algorithm>
#include <string>
#include <vector>

namespace annotation_dump
{
inline std::string Str(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Per annotation (in order) its rectangle, linked peak and labels in order; per category (by
/// name) its name, stored name and definition; the description values in order.
inline std::string Describe(Gel& gel)
{
    const NStr landmark("Landmark");
    std::string out;
    const AnnotationManager& manager = *gel.GetAnnotationManager();
    const AnnotationContainer& container = manager.GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const Annotation& a = *container[i];
        std::string labels;
        for (int k = 0; k < a.GetLabelCount(); ++k)
        {
            const AnnotationLabel& label = *a.GetLabel(k);
            if (!label.GetCategory().HasName(landmark))
                labels += " [" + Str(label.GetCategory().GetName()) + "=" +
                          Str(label.GetValueText()) + "]";
        }
        if (labels.empty())
            continue;
        const QRect r = a.GetRect();
        out += "annotation " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + " peak " +
               std::to_string(a.GetLinkedPeakId()) + labels + "\n";
    }
    std::vector<std::string> categories;
    for (int i = 0; i < manager.GetCategoryCount(); ++i)
    {
        const AnnotationCategory& category = *manager.GetCategory(i);
        if (category.HasName(landmark))
            continue;
        const CategoryData& d = category.GetDefinition();
        categories.push_back(
            "category " + Str(d.GetName()) + " stored " + Str(d.GetStoredName()) + " type " +
            std::to_string(d.GetType()) + " persistent " + std::to_string(d.IsPersistent()) +
            " color " + std::to_string(d.color.red) + "/" + std::to_string(d.color.green) + "/" +
            std::to_string(d.color.blue) + " hidden " + std::to_string(d.hiddenByDefault) +
            " unique " + std::to_string(d.unique) + " engine " + Str(d.externalEngine) + "\n");
    }
    std::sort(categories.begin(), categories.end());
    for (const std::string& line : categories)
        out += line;
    const CategoryArray<CategoryDataValue>& values = gel.GetProperties().GetValues();
    for (int i = 0; i < values.GetCount(); ++i)
        out += "description " + Str(values[i].GetName()) + " = " + Str(values[i].GetValue()) +
               "\n";
    return out;
}
} // namespace annotation_dump
