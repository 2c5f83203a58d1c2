/*
 * Resets, compares and stores the MS import and display preferences. ExchangeParameters is the
 * single mapping between members and list items, and its flag sets the direction: Write fills a
 * new list from the members and hands it to the writer, Read fills a list from the reader and then
 * copies it into the members.
 */
#include "prefs/NLCMSPreferences.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "platform/SystemServices.h"
#include "prefs/ParameterExchange.h"
#include "prefs/PreferenceSchemas.h"

void NLCMSPreferences::ResetToDefaults()
{
    axisInverted = false;
    endImportMessage = true;
    // A failed lookup clears the path, so no earlier folder remains. This has to be settled first,
    // because the other three folders are copied from it, directly or through msmsInputFolder.
    if (!GetSpecialFolder(NStr("Spexia"), SpecialFolder::Documents, msInputFolder))
        msInputFolder = NFilePath();
    msOutputFolder = msInputFolder;
    precisionMode = 1;
    importMassStep = 0.05f;
    absolutePrecision = 0.05f;
    displayMassStep = 0.05f;
    useDisplayMassStep = true;
    msFileType = 0;
    msmsInputFolder = msInputFolder;
    msmsOutputFolder = msmsInputFolder;
    msmsMassStep = 0.05f;
    msmsFileType = 0;
}

void NLCMSPreferences::ExchangeParameters(NParameter& list, bool toList)
{
    // The positions must match the item order of LCMSPreferencesParam. A new member needs a line
    // here, or it is neither written nor read; one mapping for both directions keeps them in step.
    ExchangePath(*list.GetAt(0), msInputFolder, toList);
    ExchangePath(*list.GetAt(1), msOutputFolder, toList);
    ExchangeInt(*list.GetAt(2), msFileType, toList);
    ExchangeInt(*list.GetAt(3), precisionMode, toList);
    ExchangeFloat(*list.GetAt(4), importMassStep, toList);
    ExchangeFloat(*list.GetAt(5), absolutePrecision, toList);
    ExchangePath(*list.GetAt(6), msmsInputFolder, toList);
    ExchangePath(*list.GetAt(7), msmsOutputFolder, toList);
    ExchangeInt(*list.GetAt(8), msmsFileType, toList);
    ExchangeFloat(*list.GetAt(9), msmsMassStep, toList);
    ExchangeBool(*list.GetAt(10), axisInverted, toList);
    ExchangeBool(*list.GetAt(11), endImportMessage, toList);
    ExchangeFloat(*list.GetAt(15), displayMassStep, toList);
    ExchangeBool(*list.GetAt(16), useDisplayMassStep, toList);
}

void NLCMSPreferences::Write(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = LCMSPreferencesParam::Instance().NewList();
    // ExchangeParameters is not const, since it can also assign to the members, so this const
    // method runs it on a copy.
    NLCMSPreferences members(*this);
    members.ExchangeParameters(*list, true);
    writer.WriteParameters(*list);
}

bool NLCMSPreferences::Read(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = LCMSPreferencesParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    // Runs only after the whole list has read, so a failure changes no member.
    ExchangeParameters(*list, false);
    return true;
}

bool NLCMSPreferences::operator==(const NLCMSPreferences& other) const
{
    // Floats are compared exactly, with no tolerance.
    return axisInverted == other.axisInverted && endImportMessage == other.endImportMessage &&
           msInputFolder.IsEqual(other.msInputFolder) &&
           msOutputFolder.IsEqual(other.msOutputFolder) && precisionMode == other.precisionMode &&
           importMassStep == other.importMassStep &&
           absolutePrecision == other.absolutePrecision &&
           displayMassStep == other.displayMassStep &&
           useDisplayMassStep == other.useDisplayMassStep && msFileType == other.msFileType &&
           msmsInputFolder.IsEqual(other.msmsInputFolder) &&
           msmsOutputFolder.IsEqual(other.msmsOutputFolder) &&
           msmsMassStep == other.msmsMassStep && msmsFileType == other.msmsFileType;
}
