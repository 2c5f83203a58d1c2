#pragma once

#include "base/NFilePath.h"
#include "prefs/NPreferenceInterface.h"

/// The user preferences of MS data: import folders, file types and mass step, the orientation of
/// the MS display, the initial display mass step of new sheets and the end-of-import message.
/// Written as "LCMS Preferences".
class NLCMSPreferences : public NPreferenceInterface
{
public:
    /// The paths empty; the owner resets.
    NLCMSPreferences() = default;

    /// The folders start at "Spexia" in the user's documents folder (empty when there is none);
    /// mass steps and precisions 0.05, precision mode 1, end message and display mass step on.
    void ResetToDefaults() override;
    /// Items 12 to 14 of the list have no member: they keep their defaults.
    void ExchangeParameters(NParameter& list, bool toList) override;
    void Write(NOutputXML& writer) const override;
    bool Read(NInputXML& reader) override;

    bool operator==(const NLCMSPreferences& other) const;

    bool axisInverted = false;
    bool endImportMessage = true;
    NFilePath msInputFolder;
    NFilePath msOutputFolder;
    /// 1: binning on the mass step.
    int precisionMode = 1;
    /// The m/z bin width of imports.
    float importMassStep = 0.05f;
    float absolutePrecision = 0.05f;
    float displayMassStep = 0.05f;
    bool useDisplayMassStep = true;
    int msFileType = 0;
    NFilePath msmsInputFolder;
    NFilePath msmsOutputFolder;
    float msmsMassStep = 0.05f;
    int msmsFileType = 0;
};
