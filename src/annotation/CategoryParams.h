#pragma once

#include "command/NParameterList.h"

#include <memory>

/// One category: "Category", a string.
class SetCategoryParam : public NParameterList::Def
{
public:
    SetCategoryParam();
    [[nodiscard]] static const SetCategoryParam& Get();
    /// A new definition of the same list, for lists that start with it.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// Several categories: the list "Categories" of strings named "Category"; the single value
/// "ALL" stands for every category offered.
class SetCategoriesParam : public NParameterList::Def
{
public:
    SetCategoriesParam();
    [[nodiscard]] static const SetCategoriesParam& Get();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// One category's visibility: "Category" with "Name" and "State" (1 visible).
class CategoryStateParam : public NParameterList::Def
{
public:
    CategoryStateParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// The list "Categories" of CategoryStateParam elements.
class SetCheckCategoriesParam : public NParameterList::Def
{
public:
    SetCheckCategoriesParam();
    [[nodiscard]] static const SetCheckCategoriesParam& Get();
};

/// Categories and a search pattern: item 0 a SetCategoriesParam, item 1 the pattern.
class SelectLabelByContentParam : public NParameterList::Def
{
public:
    /// "Regular Expression" with "Pattern" and "Is Regex".
    class PatternParam : public NParameterList::Def
    {
    public:
        PatternParam();
        [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    };

    SelectLabelByContentParam();
    [[nodiscard]] static const SelectLabelByContentParam& Get();
};

/// A category and a label value: "Category" and "Label", strings.
class SetLabelParam : public NParameterList::Def
{
public:
    SetLabelParam();
    [[nodiscard]] static const SetLabelParam& Get();
};

/// The string value of the list's first item.
void GetFirstStringParameter(NParameterList& list, NString& out);
