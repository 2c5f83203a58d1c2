#pragma once

#include <vector>

class AnnotationCategory;
class CategoryLabel;
class Gel;

/// Appends the category's values that break its definition: to wrongType those of the wrong
/// type; for a unique definition to notUnique those carried by more than one annotation and, for
/// the numerical types, sorted neighbours equal within 1e-8 (each value once).
void CheckCategoryLabels(AnnotationCategory& category, std::vector<CategoryLabel*>& wrongType,
                         std::vector<CategoryLabel*>& notUnique);

/// Scans every category of the MS-Runs and reports the counts (when show) in one box.
void CheckCategoryConstraints(const std::vector<Gel*>& gels, bool show);
