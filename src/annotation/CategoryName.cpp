/*
 * Tests a proposed category name against its rules and, on request, shows the reason for a
 * refusal. The reasons share one string, so a later failing test overwrites the reason of an
 * earlier one.
 */
#include "annotation/CategoryName.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "prefs/SharedCategoryData.h"
#include "ui/PropertyCatalogue.h"

#include <string>
#include <strings.h>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}
} // namespace

bool CheckCategoryName(const NBaseString& title, const NBaseString& name, bool report)
{
    const std::string text = Std(name);
    std::string errors;
    if (text.empty())
        errors = "The category name cannot be empty.";
    else if (FindPropertyByName(name) != kLabelProperty)
        errors = "The category name '" + text + "' is a reserved word.";
    // A new name such as "a[1]" is refused, but passes when a definition of it already exists.
    if (SharedCategoryData::Find(name) == nullptr && text.find_first_of("[]") != std::string::npos)
        errors = "Category name cannot include '[]'.";
    if (errors.empty())
        return true;
    if (report)
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Please change category name"),
                    NStr(errors.c_str()), -1);
    return false;
}
