/*
 * Maps displayed value types to their names, bracketed suffixes and tool bar choices, and finds
 * the type again from a text. The two name tables are indexed by type, so their order is the
 * numbering itself. Parsing searches for a name anywhere in the text, which lets it read back a
 * suffix such as "[Gap]" as class type 2; the empty short form of type 0 also comes back as 0.
 */
#include "statistics/DisplayedValueTypes.h"

#include "base/NStringArray.h"
#include "ui/QToolBar.h"

namespace
{
constexpr const char* kGroupNames[kGroupValueTypeCount] = {"Value", "Relative", "Ratio",
                                                           "Normalized"};
constexpr const char* kClassNames[kClassValueTypeCount] = {"Center", "Dispersion", "Gap", "Ratio",
                                                           "Normalized"};

// A type outside the range arrives with an empty name and gives "[]".
void Suffix(const char* name, int type, NString& text, bool shortForm)
{
    if (type == 0 && shortForm)
        text.Clear();
    else
        text.AssignConcat(NStr("["), NStr(name), NStr("]"));
}

int Parse(const NBaseString& text, const char* const* names, int count)
{
    // The lowest type wins when a text holds several names: "Ratio" and "Normalized" together give
    // 2 for groups and 3 for classes.
    for (int type = 0; type < count; ++type)
    {
        TRange<int> found;
        if (text.Find(NStr(names[type]), found))
            return type;
    }
    return 0;
}

void SetChoice(QToolBar& toolBar, int command, const NStringArray& names)
{
    // Refilling is tried first; the box is added only when that reports failure.
    if (!toolBar.SetComboItems(command, names, 0))
        toolBar.AddComboBox(command, names, NStr("Displayed value"), 0, 100);
}
} // namespace

const char* GetGroupValueTypeName(int type)
{
    return type >= 0 && type < kGroupValueTypeCount ? kGroupNames[type] : "";
}

const char* GetClassValueTypeName(int type)
{
    return type >= 0 && type < kClassValueTypeCount ? kClassNames[type] : "";
}

void GetGroupValueTypeSuffix(int type, NString& text, bool shortForm)
{
    Suffix(GetGroupValueTypeName(type), type, text, shortForm);
}

void GetClassValueTypeSuffix(int type, NString& text, bool shortForm)
{
    Suffix(GetClassValueTypeName(type), type, text, shortForm);
}

int ParseGroupValueType(const NBaseString& text)
{
    return Parse(text, kGroupNames, kGroupValueTypeCount);
}

int ParseClassValueType(const NBaseString& text)
{
    return Parse(text, kClassNames, kClassValueTypeCount);
}

void SetGroupValueTypeChoice(QToolBar& toolBar, int command, bool ratio)
{
    NStringArray names;
    // With ratio values the position in the list is no longer the type: "Ratio" stands second but
    // is type 2. ParseGroupValueType gets the type from the text.
    for (int type = 0; type < kGroupValueTypeCount; ++type)
        if (!ratio || type == 0 || type == 2)
            names.Add(NStr(kGroupNames[type]));
    SetChoice(toolBar, command, names);
}

void SetClassValueTypeChoice(QToolBar& toolBar, int command, bool ratio)
{
    NStringArray names;
    for (int type = 0; type < (ratio ? 1 : kClassValueTypeCount); ++type)
        names.Add(NStr(kClassNames[type]));
    SetChoice(toolBar, command, names);
}
