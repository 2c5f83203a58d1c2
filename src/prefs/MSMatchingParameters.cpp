/*
 * Keeps a pair of matching tolerances and moves them to and from XML and into a line of display
 * text. Reading and writing each use a fresh list made from one shared schema and reach its items
 * by position, so the order of the calls in the schema's constructor decides which tolerance is
 * which. Create and Clone both build a new set and stamp it.
 */
#include "prefs/MSMatchingParameters.h"

#include "base/MessageBox.h"
#include "base/NInputXML.h"
#include "base/NNumberStr.h"
#include "base/NOutputXML.h"

#include <limits>

MSMatchingParameters::ParameterList::ParameterList()
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    (void)AddFloat(NStr("Box X"), 0.0, 0.0f, kLargest);
    (void)AddFloat(NStr("Box Y"), 0.0, 0.0f, kLargest);
}

const MSMatchingParameters::ParameterList& MSMatchingParameters::ParameterList::Instance()
{
    static const ParameterList instance;
    return instance;
}

std::unique_ptr<MSMatchingParameters> MSMatchingParameters::Create(const MatchTolerances& values)
{
    auto set = std::make_unique<MSMatchingParameters>();
    set->tolerances = values;
    set->SetDefined(true);
    set->Stamp();
    return set;
}

bool MSMatchingParameters::ReadXML(NInputXML& reader)
{
    (void)UserParameterInformation::ReadXML(reader);
    std::unique_ptr<NParameterList> list = ParameterList::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    tolerances.massTolerance = double(list->GetAt(0)->GetFloat());
    tolerances.timeTolerance = double(list->GetAt(1)->GetFloat());
    SetDefined(true);
    return true;
}

bool MSMatchingParameters::WriteXML(NOutputXML& writer) const
{
    (void)UserParameterInformation::WriteXML(writer);
    std::unique_ptr<NParameterList> list = ParameterList::Instance().NewList();
    // Index 0 is "Box X" and index 1 "Box Y", as the schema adds them; ReadXML relies on the same
    // order.
    list->GetAt(0)->SetFloat(float(tolerances.massTolerance));
    list->GetAt(1)->SetFloat(float(tolerances.timeTolerance));
    writer.WriteParameters(*list);
    return true;
}

std::unique_ptr<MSMatchingParameters> MSMatchingParameters::Clone() const
{
    auto set = std::make_unique<MSMatchingParameters>();
    // Copies the whole struct, so resetPeptideModifications survives a clone although the XML does
    // not carry it.
    set->tolerances = tolerances;
    set->SetDefined(IsDefined());
    set->Stamp();
    return set;
}

bool MSMatchingParameters::IsSameAs(const MSMatchingParameters& other) const
{
    // Exact comparison: a tolerance of 0.1 differs from the same value once narrowed to float,
    // about 0.1000000015. Neither resetPeptideModifications nor the defined flag takes part.
    return tolerances.massTolerance == other.tolerances.massTolerance &&
           tolerances.timeTolerance == other.tolerances.timeTolerance;
}

NString MSMatchingParameters::GetShowText() const
{
    NString text;
    // The flag decides, not the values: a defined set with two zero tolerances still shows its
    // box.
    if (!IsDefined())
    {
        text.Assign(NStr("Not initialized."));
        return text;
    }
    text.AssignConcat(NStr("Box:"), NNumberStr(tolerances.massTolerance, 6, 3), NStr(","),
                      NNumberStr(tolerances.timeTolerance, 6, 3));
    AppendInfoText(text);
    return text;
}

bool MSMatchingParameters::Show() const
{
    ShowMessage(nullptr, NMessageKind::Error, NStr("MS Matching paramaters"), GetShowText(),
                NStr(""), -1);
    return true;
}
