/*
 * Stores two kinds of detection parameters, one with three values and one with eight, as XML, and
 * compares, copies and describes them. Each kind has its own schema, and overloaded ToList and
 * FromList helpers move its values to and from a list by index. Parameter sets write their base
 * information first and then the list, and must be read in that order. The record functions use
 * the same lists under a tag of the caller's choice, without the base information.
 */
#include "prefs/MSDetectionParameters.h"

#include "base/NInputXML.h"
#include "base/NNumberStr.h"
#include "base/NOutputXML.h"
#include "prefs/PreferenceSchemas.h"

#include <string>

namespace
{
// Hands back the item with its own type, so it can wrap an AddInt or AddFloat call directly.
template <class T> T* Optional(T* item)
{
    item->SetOptional(true);
    return item;
}

// The indexes are the order in which the ParameterList constructor adds the items. Inserting an
// item there shifts the later ones, so ToList and FromList must follow.
std::unique_ptr<NParameterList> ToList(const MSDetectionValues& values)
{
    std::unique_ptr<NParameterList> list = MSDetectionParameters::ParameterList::Instance().NewList();
    list->GetAt(0)->SetFloat(values.massInDa);
    list->GetAt(1)->SetInt(values.timeMin);
    list->GetAt(2)->SetInt(values.contrast);
    return list;
}

void FromList(NParameterList& list, MSDetectionValues& values)
{
    values.massInDa = list.GetAt(0)->GetFloat();
    values.timeMin = list.GetAt(1)->GetInt();
    values.contrast = list.GetAt(2)->GetInt();
}

// Chosen by the type of the values, this overload uses the schema of the second kind, whose items
// run from 0 to 7.
std::unique_ptr<NParameterList> ToList(const MSDetectionValues2& values)
{
    std::unique_ptr<NParameterList> list =
        MSDetectionParameters2::ParameterList::Instance().NewList();
    list->GetAt(0)->SetInt(values.dilateValue);
    list->GetAt(1)->SetInt(values.erodeValue);
    list->GetAt(2)->SetFloat(values.intensityThresholdPercent);
    list->GetAt(3)->SetInt(values.xMaxDist);
    list->GetAt(4)->SetInt(values.yMaxDist);
    list->GetAt(5)->SetInt(values.yMinSize);
    list->GetAt(6)->SetFloat(values.maxElutionDuration);
    list->GetAt(7)->SetFloat(values.maxPeakWidth);
    return list;
}

void FromList(NParameterList& list, MSDetectionValues2& values)
{
    values.dilateValue = list.GetAt(0)->GetInt();
    values.erodeValue = list.GetAt(1)->GetInt();
    values.intensityThresholdPercent = list.GetAt(2)->GetFloat();
    values.xMaxDist = list.GetAt(3)->GetInt();
    values.yMaxDist = list.GetAt(4)->GetInt();
    values.yMinSize = list.GetAt(5)->GetInt();
    values.maxElutionDuration = list.GetAt(6)->GetFloat();
    values.maxPeakWidth = list.GetAt(7)->GetFloat();
}

/// The values of a set's element: from the defaults, the list read from the cursor's element.
template <class Values, class Schema> bool ReadSetValues(NInputXML& reader, Values& values)
{
    // Schema must be the one belonging to Values, because the FromList overload is picked by
    // Values alone and reads by index.
    std::unique_ptr<NParameterList> list = Schema::Instance().NewList();
    // On failure values stay as the caller prepared them, so the ReadXML methods set their
    // defaults before calling.
    if (!reader.ReadParameters(*list))
        return false;
    FromList(*list, values);
    return true;
}
} // namespace

void MSDetectionValues::SetDefaultsForMassStep(double step)
{
    // The mass width is three steps: a step of 0.01 gives 0.03. The product is formed in double
    // and narrowed to float once, at the end.
    massInDa = float(3.0 * step);
    timeMin = 1;
    contrast = 50;
}

MSDetectionParameters::ParameterList::ParameterList()
{
    // Default, minimum and maximum follow the name. The order of these three calls fixes the
    // indexes 0 to 2 used by ToList and FromList.
    Optional(AddFloat(NStr("MassInDa"), 0.05, 0.0f, 30.0f));
    Optional(AddInt(NStr("TimeMin"), 1, 0, 30));
    Optional(AddInt(NStr("Contrast"), 50, 1, 100));
}

const MSDetectionParameters::ParameterList& MSDetectionParameters::ParameterList::Instance()
{
    static const ParameterList instance;
    return instance;
}

std::unique_ptr<MSDetectionParameters> MSDetectionParameters::Create(
    const MSDetectionValues& values)
{
    auto set = std::make_unique<MSDetectionParameters>();
    set->values = values;
    // The set is marked as defined because IsSameAs answers false for an undefined one, whatever
    // its values.
    set->SetDefined(true);
    set->Stamp();
    return set;
}

bool MSDetectionParameters::ReadXML(NInputXML& reader)
{
    (void)UserParameterInformation::ReadXML(reader);
    // A step of 0 gives a mass width of 0, a minimum time of 1 and a contrast of 50; these remain
    // if the list cannot be read. A successful read overwrites all three.
    values.SetDefaultsForMassStep(0.0);
    if (!ReadSetValues<MSDetectionValues, ParameterList>(reader, values))
        return false;
    // Comes after the list on purpose: a failed read returns earlier and does not mark the set as
    // defined here.
    SetDefined(true);
    return true;
}

bool MSDetectionParameters::WriteXML(NOutputXML& writer) const
{
    // The base part must come before the list, because ReadXML moves through the element in the
    // same order.
    UserParameterInformation::WriteXML(writer);
    writer.WriteParameters(*ToList(values));
    return true;
}

MSDetectionParameters2::ParameterList::ParameterList()
{
    // These names, with their spaces, are what the XML uses; AppendText spells them with
    // underscores. The order of the eight calls fixes the indexes 0 to 7.
    Optional(AddInt(NStr("Dilate Value"), 1, 0, kSchemaIntMax));
    Optional(AddInt(NStr("Erode Value"), 1, 0, kSchemaIntMax));
    Optional(AddFloat(NStr("Intensity Threshold Percent"), 0.001, 0.0f, kSchemaFloatMax));
    Optional(AddInt(NStr("X Max Dist"), 4, 0, kSchemaIntMax));
    Optional(AddInt(NStr("Y Max Dist"), 2, 0, kSchemaIntMax));
    Optional(AddInt(NStr("Y Min Size"), 1, 0, kSchemaIntMax));
    Optional(AddFloat(NStr("Max Elution Duration"), 200.0, 0.0f, float(kSchemaIntMax)));
    Optional(AddFloat(NStr("Max Peak Width"), 1.0, 0.0f, kSchemaFloatMax));
}

const MSDetectionParameters2::ParameterList& MSDetectionParameters2::ParameterList::Instance()
{
    static const ParameterList instance;
    return instance;
}

std::unique_ptr<MSDetectionParameters2> MSDetectionParameters2::Create(
    const MSDetectionValues2& values)
{
    auto set = std::make_unique<MSDetectionParameters2>();
    set->values = values;
    set->SetDefined(true);
    set->Stamp();
    return set;
}

bool MSDetectionParameters2::ReadXML(NInputXML& reader)
{
    (void)UserParameterInformation::ReadXML(reader);
    // Clears values of an earlier read, so a failed read leaves the defaults and not a stale set.
    InitDetection2Record(values);
    if (!ReadSetValues<MSDetectionValues2, ParameterList>(reader, values))
        return false;
    SetDefined(true);
    return true;
}

bool MSDetectionParameters2::WriteXML(NOutputXML& writer) const
{
    UserParameterInformation::WriteXML(writer);
    writer.WriteParameters(*ToList(values));
    return true;
}

// Copies every member, then stamps the copy anew as Create does, so the stamp is not simply the
// one taken over from this set.
std::unique_ptr<DetectionParameters> MSDetectionParameters::Clone() const
{
    auto set = std::make_unique<MSDetectionParameters>(*this);
    set->Stamp();
    return set;
}

bool MSDetectionParameters::IsSameAs(const DetectionParameters& other) const
{
    // The pointer form of the cast gives null for the other kind of detection parameters, which
    // then counts as different instead of raising an exception.
    const auto* that = dynamic_cast<const MSDetectionParameters*>(&other);
    if (that == nullptr || !IsDefined() || !that->IsDefined())
        return false;
    const MSDetectionValues& a = values;
    const MSDetectionValues& b = that->values;
    // The real goes through SameStoredReal instead of ==, while the integers must match exactly.
    return SameStoredReal(a.massInDa, b.massInDa) && a.timeMin == b.timeMin &&
           a.contrast == b.contrast;
}

std::unique_ptr<DetectionParameters> MSDetectionParameters2::Clone() const
{
    auto set = std::make_unique<MSDetectionParameters2>(*this);
    set->Stamp();
    return set;
}

bool MSDetectionParameters2::IsSameAs(const DetectionParameters& other) const
{
    const auto* that = dynamic_cast<const MSDetectionParameters2*>(&other);
    // Both sets must be defined; two undefined sets are different even when their values agree.
    if (that == nullptr || !IsDefined() || !that->IsDefined())
        return false;
    const MSDetectionValues2& a = values;
    const MSDetectionValues2& b = that->values;
    return a.dilateValue == b.dilateValue && a.erodeValue == b.erodeValue &&
           SameStoredReal(a.intensityThresholdPercent, b.intensityThresholdPercent) &&
           a.xMaxDist == b.xMaxDist && a.yMaxDist == b.yMaxDist && a.yMinSize == b.yMinSize &&
           SameStoredReal(a.maxElutionDuration, b.maxElutionDuration) &&
           SameStoredReal(a.maxPeakWidth, b.maxPeakWidth);
}

void InitDetection2Record(MSDetectionValues2& values)
{
    // The defaults are the member initialisers of the struct, so a new field with an initialiser
    // is covered without a change here.
    values = MSDetectionValues2();
}

bool WriteDetectionRecord(const MSDetectionValues& values, NOutputXML& writer,
                          const NTagName& tag)
{
    return WriteValuesElement(*ToList(values), writer, tag);
}

bool ReadDetectionRecord(MSDetectionValues& values, NInputXML& reader, const NTagName& tag)
{
    std::unique_ptr<NParameterList> list = MSDetectionParameters::ParameterList::Instance().NewList();
    // A failure returns before FromList, so the caller's values stay whole; ReadXML, in contrast,
    // leaves defaults.
    if (!ReadValuesElement(*list, reader, tag))
        return false;
    FromList(*list, values);
    return true;
}

bool WriteDetection2Record(const MSDetectionValues2& values, NOutputXML& writer,
                           const NTagName& tag)
{
    return WriteValuesElement(*ToList(values), writer, tag);
}

bool ReadDetection2Record(MSDetectionValues2& values, NInputXML& reader, const NTagName& tag)
{
    std::unique_ptr<NParameterList> list =
        MSDetectionParameters2::ParameterList::Instance().NewList();
    // As for the first kind, values change only once the element has been read, and then all eight
    // together.
    if (!ReadValuesElement(*list, reader, tag))
        return false;
    FromList(*list, values);
    return true;
}

namespace
{
/// The real as the descriptions write it: 6 significant digits, automatic notation.
std::string DescriptionReal(double value)
{
    return NNumberStr(value, 6, 3).GetText();
}
} // namespace

void MSDetectionParameters::AppendText(NString& text) const
{
    // Pairs are joined by a space and a semicolon, so time 1 and contrast 50 end the line with "
    // ;TimeMin=1 ;Contrast=50".
    const std::string line = "MassInDa=" + DescriptionReal(values.massInDa) +
                             " ;TimeMin=" + std::to_string(values.timeMin) +
                             " ;Contrast=" + std::to_string(values.contrast);
    // Assigns the line, so whatever text held before is replaced.
    text = NStr(line.c_str());
}

void MSDetectionParameters2::AppendText(NString& text) const
{
    // Integers go through std::to_string and the real through DescriptionReal, which limits its
    // digits. The line is built as a std::string and converted once at the end.
    const std::string line =
        "Dilate_Value=" + std::to_string(values.dilateValue) +
        " ;Erode_Value=" + std::to_string(values.erodeValue) +
        " ;Intensity_Threshold_Percent=" + DescriptionReal(values.intensityThresholdPercent) +
        " ;X_Max_Dist=" + std::to_string(values.xMaxDist) +
        " ;Y_Max_Dist=" + std::to_string(values.yMaxDist) +
        " ;Y_Min_Size=" + std::to_string(values.yMinSize);
    text = NStr(line.c_str());
}
