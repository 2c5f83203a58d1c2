/*
 * Turns normalization settings and their transform into XML text and back. Slope and offset are
 * not fields of the set: the caller passes them in for writing and receives them from reading. The
 * settings under "Parameters" are written, and required, only for type 2, so both directions must
 * keep the same tags and the same condition.
 */
#include "msrun/NormalizationParameter.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NNumberStr.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "base/XMLNode.h"

#include <charconv>
#include <system_error>

namespace
{
constexpr char kRoot[] = "Normalization";
constexpr char kParameters[] = "Parameters";
constexpr std::int32_t kComputedType = 2;
// Significant digits that bring a float back unchanged.
constexpr int kFloatDigits = 9;

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

/// value with 15 significant digits when they read back as value, else with 17, which always
/// do: 0.05 stays "0.05".
NNumberStr ExactText(double value)
{
    NNumberStr text(value, 15, 3);
    double back = 0.0;
    const char* end = text.GetText() + text.GetLength();
    const std::from_chars_result read = std::from_chars(text.GetText(), end, back);
    // The whole text must be consumed as well. The double 0.1 + 0.2 rounds to 0.3 at 15 digits,
    // which reads back as a different double, so it gets 17 digits: 0.30000000000000004.
    if (read.ec != std::errc() || read.ptr != end || back != value)
        text.SetDouble(value, 17, 3);
    return text;
}
} // namespace

NormalizationParameter::NormalizationParameter(std::int32_t type) : type(type) {}

NormalizationParameter::~NormalizationParameter() = default;

void NormalizationParameter::SetDefaults()
{
    *this = NormalizationParameter(1);
}

void NormalizationParameter::CopySettings(const NormalizationParameter& other)
{
    *this = other;
}

void NormalizationParameter::ToXMLText(float slope, float offset, NBigString& out) const
{
    NOutputXML writer{Tag(kRoot)};
    XMLNode& root = writer.GetNode();
    root.SetAttribute(Tag("Reference ID"), referenceId);
    root.SetAttributeInt(Tag("Type"), type);
    // The float 0.1f widens to about 0.10000000149; its nine digits, 0.100000001, are enough to
    // get the same float back.
    root.SetAttribute(Tag("Slope"), NNumberStr(double(slope), kFloatDigits, 3));
    root.SetAttribute(Tag("Offset"), NNumberStr(double(offset), kFloatDigits, 3));
    // For other types the settings are not stored: a percent of 25 under type 1 comes back as the
    // default 10.
    if (type == kComputedType)
    {
        writer.BeginNode(Tag(kParameters));
        writer.WriteInt(Tag("ValueType"), valueType);
        writer.WriteInt(Tag("FilterOutSmallestValue"), filterOutSmallestValue ? 1 : 0);
        writer.WriteInt(Tag("FilterOutSmallestValueType"), filterOutSmallestValueType);
        writer.WriteInt(Tag("FilterOutSmallestValuePercent"), filterOutSmallestValuePercent);
        // The spelling of this tag is part of the stored form; FromXMLText looks for exactly the
        // same one.
        writer.WriteInt(Tag("FilterOutSaturedValue"), filterOutSaturedValue ? 1 : 0);
        writer.WriteText(Tag("StandardDeviationScale"), ExactText(standardDeviationScale));
        writer.WriteText(Tag("HistogramStep"), ExactText(histogramStep));
        writer.EndNode();
    }
    if (!writer.WriteToString(out))
        throw NXMLException(NStr("The normalization of the MS-Run cannot be written as XML."));
}

std::unique_ptr<NormalizationParameter>
NormalizationParameter::FromXMLText(const NBaseString& text, float& slope, float& offset)
{
    NInputXML reader;
    if (!reader.OpenText(text, Tag(kRoot), NStr("Normalization Parameter"), false))
        return nullptr;
    const XMLNode& root = reader.GetNode();
    int type = 0;
    double readSlope = 0.0;
    double readOffset = 0.0;
    if (!root.GetAttributeInt(Tag("Type"), type) ||
        !root.GetAttributeDouble(Tag("Slope"), readSlope) ||
        !root.GetAttributeDouble(Tag("Offset"), readOffset))
        return nullptr;
    auto set = std::make_unique<NormalizationParameter>(type);
    // Unlike the three attributes above, a missing reference is accepted and becomes an empty one.
    if (!root.GetAttribute(Tag("Reference ID"), set->referenceId))
        set->referenceId = NStr("");
    if (type == kComputedType)
    {
        if (!reader.EnterNode(Tag(kParameters), false))
            return nullptr;
        int valueType = 0;
        bool smallest = false;
        int smallestType = 0;
        int percent = 0;
        bool satured = false;
        double scale = 0.0;
        double step = 0.0;
        // One setting that cannot be read rejects the whole text, instead of leaving that field at
        // its default.
        if (!reader.ReadInt(Tag("ValueType"), valueType, false) ||
            !reader.ReadBool(Tag("FilterOutSmallestValue"), smallest, false) ||
            !reader.ReadInt(Tag("FilterOutSmallestValueType"), smallestType, false) ||
            !reader.ReadInt(Tag("FilterOutSmallestValuePercent"), percent, false) ||
            !reader.ReadBool(Tag("FilterOutSaturedValue"), satured, false) ||
            !reader.ReadDouble(Tag("StandardDeviationScale"), scale, false) ||
            !reader.ReadDouble(Tag("HistogramStep"), step, false))
            return nullptr;
        set->valueType = valueType;
        set->filterOutSmallestValue = smallest;
        set->filterOutSmallestValueType = smallestType;
        set->filterOutSmallestValuePercent = percent;
        set->filterOutSaturedValue = satured;
        set->standardDeviationScale = scale;
        set->histogramStep = step;
    }
    // Assigned only now, so a rejected text leaves the caller's slope and offset as they were.
    // Both were written from floats, so narrowing the doubles gives those floats back.
    slope = float(readSlope);
    offset = float(readOffset);
    return set;
}
