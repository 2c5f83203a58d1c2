/*
 * Stores and compares category definitions and checks labels against them. A definition travels
 * through a parameter list by fixed item positions. CheckConstraint works on labels one at a time:
 * LoadLabel records those already present, and CheckText tests a candidate against the type and
 * then, for unique categories, against the recorded ones. CheckText records nothing itself, so an
 * accepted label counts for later tests once it has been loaded. Reset empties the record for a
 * new pass, and ReportConstraintViolations sums up the counts of a batch check in one message.
 */
#include "prefs/CategoryData.h"

#include "base/MessageBox.h"
#include "base/QuestionKey.h"
#include "command/NParameter.h"
#include "prefs/ParseNumber.h"
#include "prefs/PreferenceSchemas.h"
#include "view/GlobalColorTable.h"

#include <cmath>
#include <iterator>

#include <strings.h>

namespace
{
// Read, Write and SaveToParameters share these positions, so they must change together with the
// schema's item order.
constexpr int kColorItem = 3;
constexpr int kHiddenItem = 4;
constexpr int kUniqueItem = 5;
constexpr int kEngineItem = 6;

constexpr int kNewCategoryColor = 17;
constexpr int kQuotedCharacters = 100;
constexpr double kValueTolerance = 1e-8;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::string Folded(const NBaseString& s)
{
    std::string folded = Std(s);
    // Bytes outside A to Z pass unchanged, so the bytes of a multi-byte UTF-8 character stay
    // intact.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

void ShowParsingError(const std::string& text)
{
    // One key for every refusal: silencing one silences all.
    static const QuestionKey key;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Parsing Error"), NStr(text.c_str()),
                NString::Empty(), key.GetNumber());
}
} // namespace

const NRuntimeInfo CategoryData::s_runtimeInfo("CategoryData");

CategoryData::CategoryData() : color(GlobalColorTable::Get(kNewCategoryColor)) {}

std::unique_ptr<CategoryDataBase> CategoryData::Clone() const
{
    return std::make_unique<CategoryData>(*this);
}

void CategoryData::SaveToParameters(NParameter& entries) const
{
    // Unlike Write, this appends a new entry and does not set the colour and hidden items itself.
    NParameter& list = *entries.AddNew();
    WriteBase(list);
    list.GetAt(kUniqueItem)->SetInt(unique ? 1 : 0);
    list.GetAt(kEngineItem)->SetString(externalEngine);
}

void CategoryData::AssignKeepingAttributes(const CategoryData& other)
{
    // The assignment overwrites the attributes, so they are saved first. Persistence is set last
    // so that it follows other rather than the restored attributes.
    const std::uint32_t attributes = GetAttributes();
    *this = other;
    RestoreAttributes(attributes);
    SetPersistent(other.IsPersistent());
}

bool CategoryData::Differs(const CategoryData& other) const
{
    // The length test comes first because strncasecmp stops after the first text's length: Abc
    // against abcd would pass as equal.
    const bool sameEngine =
        externalEngine.GetLength() == other.externalEngine.GetLength() &&
        strncasecmp(externalEngine.GetText(), other.externalEngine.GetText(),
                    std::size_t(externalEngine.GetLength())) == 0;
    return unique != other.unique || !sameEngine || !(color == other.color) ||
           hiddenByDefault != other.hiddenByDefault;
}

void CategoryData::Write(NParameter& list) const
{
    WriteBase(list);
    SetColorParameters(color, *list.GetAt(kColorItem));
    list.GetAt(kHiddenItem)->SetInt(hiddenByDefault ? 1 : 0);
    list.GetAt(kUniqueItem)->SetInt(unique ? 1 : 0);
    list.GetAt(kEngineItem)->SetString(externalEngine);
}

void CategoryData::Read(NParameter& list)
{
    ReadBase(list);
    GetColorFromParameters(*list.GetAt(kColorItem), color);
    hiddenByDefault = list.GetAt(kHiddenItem)->GetInt() != 0;
    unique = list.GetAt(kUniqueItem)->GetInt() != 0;
    externalEngine = list.GetAt(kEngineItem)->GetString();
}

void CategoryData::CheckConstraint::Reset()
{
    m_seenTexts.clear();
    m_seenValues.clear();
    m_seenNotANumber = false;
}

void CategoryData::CheckConstraint::LoadLabel(const NBaseString& text, double value)
{
    // A value of kNoNumber is recorded as 0 and so clashes with a later label 0. Texts are folded,
    // so Peak A and peak a count as the same label.
    if (m_definition.IsNumerical())
    {
        // A NaN would break the set's order; it equals every value within the tolerance test.
        if (std::isnan(value))
            m_seenNotANumber = true;
        else
            m_seenValues.insert(value == kNoNumber ? 0.0 : value);
    }
    else if (m_definition.GetType() == kText)
        m_seenTexts.insert(Folded(text));
}

bool CategoryData::CheckConstraint::CheckText(const NBaseString& text, bool interactive)
{
    // Only a refusal shown to the user needs the quoted texts.
    const auto quoted = [&text] { return std::string(Utf8Prefix(Std(text), kQuotedCharacters)); };
    const auto name = [this] { return Std(m_definition.GetName()); };
    const int type = m_definition.GetType();
    double value = kNoNumber;
    switch (type)
    {
    // Accepted labels of a set match its name, so this case returns before the uniqueness test.
    case kSet:
        if (!m_definition.HasName(text))
        {
            if (interactive)
                ShowParsingError("The label '" + quoted() +
                                 "' should be equal to the category name.\nBecause its category '" +
                                 name() + "' is a Set.");
            return false;
        }
        return true;
    case kText:
        if (text.GetLength() == 0)
        {
            if (interactive)
                ShowParsingError("The label of '" + name() + "' can not be empty.");
            return false;
        }
        break;
    case kAutoNumbering:
    case kNumber:
        if (!ParseNumber(Std(text), value))
        {
            if (interactive)
                ShowParsingError("The label '" + quoted() + "' is not a number.\nThe category '" +
                                 name() + "' is numerical.");
            return false;
        }
        break;
    // Another type is refused without a message, even when interactive.
    default:
        return false;
    }
    if (!m_definition.unique)
        return true;
    // When m_seen is set, it is asked instead of the sets filled by LoadLabel.
    if (type == kText &&
        (m_seen != nullptr ? m_seen->HasText(Folded(text)) : m_seenTexts.contains(Folded(text))))
    {
        if (interactive)
            ShowParsingError("The label '" + quoted() + "' already exists.\nThe category '" + name() +
                             "' does not allow identical labels.");
        return false;
    }
    // Auto-numbered labels only have to parse; the test for identical values applies to kNumber.
    if (type == kNumber)
    {
        // The nearest seen values on either side decide whether any lies within the tolerance.
        const bool anySeen = m_seenNotANumber || !m_seenValues.empty();
        // A candidate that is not a number clashes with whatever has been recorded, and a recorded
        // one clashes with each candidate.
        const bool nearNotANumber = m_seenNotANumber || (std::isnan(value) && anySeen);
        // lower_bound gives the first recorded value not below the candidate, so an equal one
        // shows up here. With 1 and 5 recorded, 3 is compared with 5 and with the 1 before it and
        // passes, while 5 finds itself and is refused. A candidate that is not a number skips the
        // search, as it has no place in the order.
        const auto above = std::isnan(value) ? m_seenValues.end() : m_seenValues.lower_bound(value);
        const bool nearAbove =
            above != m_seenValues.end() && CompareWithTolerance(value, *above, kValueTolerance) == 0;
        const bool nearBelow = !std::isnan(value) && above != m_seenValues.begin() &&
                               CompareWithTolerance(value, *std::prev(above), kValueTolerance) == 0;
        if (m_seen != nullptr ? m_seen->HasValueNear(value)
                              : (nearNotANumber || nearAbove || nearBelow))
        {
            if (interactive)
                ShowParsingError("The value '" + quoted() + "' already exists.\nThe category '" +
                                 name() + "' does not allow identical values.");
            return false;
        }
    }
    return true;
}

void ReportConstraintViolations(int wrongTypeCount, int notUniqueCount, bool show)
{
    // Counts of zero or less mean nothing to report: 3 and 0 give a message with the wrong-type
    // line alone.
    if (!show || (wrongTypeCount <= 0 && notUniqueCount <= 0))
        return;
    std::string detail = "The following categories constraints are not verified:\n";
    if (wrongTypeCount > 0)
        detail += "  - " + std::to_string(wrongTypeCount) + " labels have not the right type\n";
    if (notUniqueCount > 0)
        detail += "  - " + std::to_string(notUniqueCount) + " labels are not unique\n";
    ShowMessage(nullptr, NMessageKind::Error, NStr("Categories constraints"),
                NStr("Unverified categories constraints"), NStr(detail.c_str()), -1);
}
