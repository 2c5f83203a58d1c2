/*
 * Builds the parameter list definitions with which category commands describe their arguments. The
 * constructors add items in a fixed order, and that order matters because values can be read by
 * index, as GetFirstStringParameter does. Get hands out one shared constant instance, while Create
 * makes a fresh one that another list can nest.
 */
#include "annotation/CategoryParams.h"

#include "base/NString.h"

#include <new>

SetCategoryParam::SetCategoryParam()
{
    AddString(NStr("Category"), NString(), true);
}

const SetCategoryParam& SetCategoryParam::Get()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const SetCategoryParam instance;
    return instance;
}

std::unique_ptr<NParameter::Def> SetCategoryParam::Create()
{
    // If the memory cannot be had, the caller receives an empty pointer instead of an exception
    // from the allocation.
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) SetCategoryParam());
}

SetCategoriesParam::SetCategoriesParam()
{
    SetName(NStr("Categories"));
    AddStringValues(NStr("Category"), NString(), true);
}

const SetCategoriesParam& SetCategoriesParam::Get()
{
    static const SetCategoriesParam instance;
    return instance;
}

std::unique_ptr<NParameter::Def> SetCategoriesParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) SetCategoriesParam());
}

CategoryStateParam::CategoryStateParam()
{
    SetName(NStr("Category"));
    AddString(NStr("Name"), NString(), true);
    AddInt(NStr("State"), 0, 0, 1);
}

std::unique_ptr<NParameter::Def> CategoryStateParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) CategoryStateParam());
}

SetCheckCategoriesParam::SetCheckCategoriesParam()
{
    SetName(NStr("Categories"));
    // The function itself is passed, not a finished definition.
    AddValuesDef(CategoryStateParam::Create);
}

const SetCheckCategoriesParam& SetCheckCategoriesParam::Get()
{
    static const SetCheckCategoriesParam instance;
    return instance;
}

SelectLabelByContentParam::PatternParam::PatternParam()
{
    SetName(NStr("Regular Expression"));
    AddString(NStr("Pattern"), NString(), true);
    AddInt(NStr("Is Regex"), 0, 0, 1);
}

std::unique_ptr<NParameter::Def> SelectLabelByContentParam::PatternParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) PatternParam());
}

SelectLabelByContentParam::SelectLabelByContentParam()
{
    // This order fixes the indexes: categories at 0, pattern at 1.
    AddDef(SetCategoriesParam::Create);
    AddDef(PatternParam::Create);
}

const SelectLabelByContentParam& SelectLabelByContentParam::Get()
{
    static const SelectLabelByContentParam instance;
    return instance;
}

SetLabelParam::SetLabelParam()
{
    AddString(NStr("Category"), NString(), true);
    AddString(NStr("Label"), NString(), true);
}

const SetLabelParam& SetLabelParam::Get()
{
    static const SetLabelParam instance;
    return instance;
}

void GetFirstStringParameter(NParameterList& list, NString& out)
{
    // An empty list leaves out as it was, so the caller's initial value serves as the default.
    if (NParameter* first = list.GetAt(0))
        out = first->GetString();
}
