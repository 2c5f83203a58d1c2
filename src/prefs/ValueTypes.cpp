/*
 * Maps value type numbers to names and back, a type's number being its position in kNames.
 * ValueTypeChoice keeps the text of a user-defined type itself and looks up the other names.
 */
#include "prefs/ValueTypes.h"

#include "base/NStringArray.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace
{
// The order is the numbering: "Vol" is 2 and "X" is 11, so entries must not move. The empty slot
// 10 keeps the coordinates at 11 to 14.
constexpr std::array<const char*, 15> kNames = {
    "Intensity", "Area", "Vol",       "%Vol", "Saliency", "Vol Ratio", "Slope",   "RawOd",
    "RawMeanOd", "RawBackgroundOd", "", "X",    "Y",        "RealValX",  "RealValY"};

const std::array<NString, 15>& Names()
{
    // Built once, so that GetValueTypeName can return references that stay valid.
    static const std::array<NString, 15> names = []
    {
        std::array<NString, 15> built;
        for (std::size_t i = 0; i < kNames.size(); ++i)
            built[i] = kNames[i];
        return built;
    }();
    return names;
}

bool EqualsIgnoringCase(const NBaseString& text, const char* name)
{
    const std::size_t length = std::strlen(name);
    return std::size_t(text.GetLength()) == length &&
           strncasecmp(text.GetText(), name, length) == 0;
}
} // namespace

const NString& GetValueTypeName(int type)
{
    if (type < 0 || type >= int(kNames.size()))
        return NString::Empty();
    return Names()[std::size_t(type)];
}

int GetValueTypeFromName(const NBaseString& text)
{
    if (EqualsIgnoringCase(text, "Od"))
        return 0;
    // Empty names are skipped, so empty text falls through to the user-defined result.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (*kNames[i] != '\0' && EqualsIgnoringCase(text, kNames[i]))
            return int(i);
    return kUserDefinedValueType;
}

void FillValueTypeNames(NStringArray& names, bool coordinates, bool fullList)
{
    names.DeleteAll();
    // The short list keeps 0 and 2, "Intensity" and "Vol"; the full list adds 1, 3 and 5.
    for (int type : {0, 1, 2, 3, 5})
        if (fullList || type == 0 || type == 2)
            names.Add(GetValueTypeName(type));
    if (coordinates)
        for (int type = 11; type <= 14; ++type)
            names.Add(GetValueTypeName(type));
}

double CombineValueTypeValues(int type, double a, double b)
{
    // Area, Vol and %Vol add up, so 2 and 3 give 5; other types keep the larger value, 3.
    if (type >= 1 && type <= 3)
        return a + b;
    return std::max(a, b);
}

void ValueTypeChoice::Set(int type, const NBaseString& text)
{
    m_type = type;
    // Text given with another type is dropped, and any earlier user text is cleared.
    if (type == kUserDefinedValueType)
        m_text = text;
    else
        m_text = NString::Empty();
}

const NString& ValueTypeChoice::GetName() const
{
    if (m_type == kUserDefinedValueType)
        return m_text;
    return GetValueTypeName(m_type);
}
