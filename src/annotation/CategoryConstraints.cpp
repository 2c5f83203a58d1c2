/*
 * Finds category values that break their definition and reports how many there are.
 * CheckCategoryConstraints goes through the distinct MS-Runs and hands each category to
 * CheckCategoryLabels, which appends to two shared lists, one for wrong types and one for missing
 * uniqueness. Uniqueness is judged within one category of one run, never across runs. The values
 * themselves are not changed.
 */
#include "annotation/CategoryConstraints.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "msrun/Gel.h"
#include "prefs/CategoryData.h"
#include "prefs/ParseNumber.h"

#include <unordered_set>

namespace
{
constexpr double kValueTolerance = 1e-8;

// A set value must be one of the definition's names, a text value must not be empty, and a
// numerical value must have a number. Other types accept anything.
bool HasWrongType(const CategoryLabel& value, const CategoryData& definition)
{
    switch (definition.GetType())
    {
    case CategoryDataBase::kSet:
        return !definition.HasName(value.GetText());
    case CategoryDataBase::kText:
        return value.GetText().GetLength() == 0;
    case CategoryDataBase::kAutoNumbering:
    case CategoryDataBase::kNumber:
        return value.GetNumber() == kNoNumber;
    default:
        return false;
    }
}

// Two labels on the same annotation do not count, so the annotations are compared by address with
// that of the first user.
bool CarriedByMoreThanOne(const CategoryLabel& value)
{
    if (value.GetUserCount() < 2)
        return false;
    std::vector<AnnotationLabel*> users;
    value.GetUsers(users);
    for (const AnnotationLabel* user : users)
        if (&user->GetAnnotation() != &users.front()->GetAnnotation())
            return true;
    return false;
}
} // namespace

void CheckCategoryLabels(AnnotationCategory& category, std::vector<CategoryLabel*>& wrongType,
                         std::vector<CategoryLabel*>& notUnique)
{
    const CategoryData& definition = category.GetDefinition();
    const std::vector<CategoryLabel*>& values = category.GetValues();
    for (CategoryLabel* value : values)
        if (HasWrongType(*value, definition))
            wrongType.push_back(value);
    if (!definition.unique)
        return;
    // Shared by both uniqueness tests, so a value failing both is listed once.
    std::unordered_set<const CategoryLabel*> listed;
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (CarriedByMoreThanOne(**it) && listed.insert(*it).second)
            notUnique.push_back(*it);
    if (!definition.IsNumerical())
        return;
    const std::vector<CategoryLabel*>& sorted = category.GetSortedValues();
    // The test comes before the decrement: three values give the pairs (2, 1) and (1, 0), while
    // none or one give no pair.
    for (std::size_t i = sorted.size(); i-- > 1;)
    {
        CategoryLabel* later = sorted[i];
        CategoryLabel* earlier = sorted[i - 1];
        // Values with different texts can still have equal numbers, as "5" and "5.0" do. Values
        // without a number are no duplicates of one another.
        if (later->GetNumber() == kNoNumber || earlier->GetNumber() == kNoNumber ||
            CompareWithTolerance(later->GetNumber(), earlier->GetNumber(), kValueTolerance) != 0)
            continue;
        if (listed.insert(later).second)
            notUnique.push_back(later);
        if (listed.insert(earlier).second)
            notUnique.push_back(earlier);
    }
}

void CheckCategoryConstraints(const std::vector<Gel*>& gels, bool show)
{
    std::vector<CategoryLabel*> wrongType;
    std::vector<CategoryLabel*> notUnique;
    std::unordered_set<const Gel*> seen;
    for (Gel* gel : gels)
    {
        // A run given twice would otherwise have its violations counted twice.
        if (gel == nullptr || !seen.insert(gel).second)
            continue;
        AnnotationManager* manager = gel->GetAnnotationManager();
        if (manager == nullptr)
            continue;
        for (int i = 0; i < manager->GetCategoryCount(); ++i)
            CheckCategoryLabels(*manager->GetCategory(i), wrongType, notUnique);
    }
    ReportConstraintViolations(int(wrongType.size()), int(notUnique.size()), show);
}
