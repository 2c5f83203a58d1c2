#pragma once

#include "base/NString.h"

class NStringArray;

// The peak value types: numbers naming the measures a peak can be quantified by.

/// The number of a user-defined value, named by its own text.
constexpr int kUserDefinedValueType = 16;

/// "Intensity" (0), "Area", "Vol", "%Vol", "Saliency", "Vol Ratio", "Slope", "RawOd",
/// "RawMeanOd", "RawBackgroundOd" (9), "X" (11), "Y", "RealValX", "RealValY" (14); the empty
/// text for 10, 15, 16 and any other number.
[[nodiscard]] const NString& GetValueTypeName(int type);
/// The number whose name equals text ignoring case ("Od" is a second name of 0); 16 for any other
/// text.
[[nodiscard]] int GetValueTypeFromName(const NBaseString& text);
/// Empties names, then appends 0, 1, 2, 3 and 5 with fullList (else 0 and 2), then 11 to 14 with
/// coordinates.
void FillValueTypeNames(NStringArray& names, bool coordinates, bool fullList);
/// The sum for "Area", "Vol" and "%Vol" (1, 2, 3); the larger value for every other type.
[[nodiscard]] double CombineValueTypeValues(int type, double a, double b);

/// A chosen value type: a number, and a text used only for the user-defined number 16.
class ValueTypeChoice
{
public:
    ValueTypeChoice() = default;
    ValueTypeChoice(int type, const NBaseString& text) { Set(type, text); }

    /// The text is kept only for 16; it is emptied for any other number.
    void Set(int type, const NBaseString& text);
    /// Its own text for 16, else GetValueTypeName of the number.
    [[nodiscard]] const NString& GetName() const;
    [[nodiscard]] int GetType() const { return m_type; }

    bool operator==(const ValueTypeChoice& other) const
    {
        return m_type == other.m_type && m_text.IsEqual(other.m_text);
    }

private:
    int m_type = 0;
    NString m_text;
};
