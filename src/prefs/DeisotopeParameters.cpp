/*
 * Stores the four deisotoping values as XML, either as a whole parameter set or as a bare record
 * under a given tag. Both routes share one schema and the ToList and FromList helpers, so they
 * write the same items. They differ on failure: reading a set leaves default values, reading a
 * record leaves the caller's values alone.
 */
#include "prefs/DeisotopeParameters.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"

namespace
{
// The indexes follow the order of the AddInt calls in the ParameterList constructor; a change
// there must be made here and in FromList too.
std::unique_ptr<NParameterList> ToList(const DeisotopeValues& values)
{
    std::unique_ptr<NParameterList> list = DeisotopeParameters::ParameterList::Instance().NewList();
    list->GetAt(0)->SetInt(values.minCharge);
    list->GetAt(1)->SetInt(values.maxCharge);
    list->GetAt(2)->SetInt(values.scanTolerance);
    list->GetAt(3)->SetInt(values.nbIsotopeMin);
    return list;
}

void FromList(NParameterList& list, DeisotopeValues& values)
{
    values.minCharge = list.GetAt(0)->GetInt();
    values.maxCharge = list.GetAt(1)->GetInt();
    values.scanTolerance = list.GetAt(2)->GetInt();
    values.nbIsotopeMin = list.GetAt(3)->GetInt();
}
} // namespace

DeisotopeParameters::ParameterList::ParameterList()
{
    // The arguments after the name are default, minimum and maximum. The defaults 1, 5, 2 and 3
    // repeat the initialisers of DeisotopeValues, so both places must change together.
    AddInt(NStr("MinCharge"), 1, 1, 30)->SetOptional(true);
    AddInt(NStr("MaxCharge"), 5, 1, 30)->SetOptional(true);
    AddInt(NStr("ScanTolerance"), 2, 0, 100)->SetOptional(true);
    AddInt(NStr("NbIsotopeMin"), 3, 1, 30)->SetOptional(true);
}

const DeisotopeParameters::ParameterList& DeisotopeParameters::ParameterList::Instance()
{
    // Built on the first call and shared from then on; each NewList works on a list of its own.
    static const ParameterList instance;
    return instance;
}

std::unique_ptr<DeisotopeParameters> DeisotopeParameters::Create(const DeisotopeValues& values)
{
    auto set = std::make_unique<DeisotopeParameters>();
    set->values = values;
    set->SetDefined(true);
    set->Stamp();
    return set;
}

bool DeisotopeParameters::ReadXML(NInputXML& reader)
{
    (void)UserParameterInformation::ReadXML(reader);
    // Resetting before the list is read keeps values of an earlier read from surviving a failure.
    InitDeisotopeRecord(values);
    std::unique_ptr<NParameterList> list = ParameterList::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    FromList(*list, values);
    // Reached only when the list was read, so a failed read does not mark the set as defined here.
    SetDefined(true);
    return true;
}

bool DeisotopeParameters::WriteXML(NOutputXML& writer) const
{
    UserParameterInformation::WriteXML(writer);
    writer.WriteParameters(*ToList(values));
    return true;
}

bool DeisotopeParameters::IsSameAs(const DeisotopeParameters& other) const
{
    // Two undefined sets are not the same, even with equal values.
    return IsDefined() && other.IsDefined() && values == other.values;
}

void InitDeisotopeRecord(DeisotopeValues& values)
{
    values = DeisotopeValues();
}

bool WriteDeisotopeRecord(const DeisotopeValues& values, NOutputXML& writer, const NTagName& tag)
{
    return WriteValuesElement(*ToList(values), writer, tag);
}

bool ReadDeisotopeRecord(DeisotopeValues& values, NInputXML& reader, const NTagName& tag)
{
    std::unique_ptr<NParameterList> list = DeisotopeParameters::ParameterList::Instance().NewList();
    // The caller's values are touched only after the whole element has been read.
    if (!ReadValuesElement(*list, reader, tag))
        return false;
    FromList(*list, values);
    return true;
}
