#pragma once

#include "base/NFolder.h"
#include "base/NString.h"
#include "prefs/NPreferencesBase.h"

/// The settings of the installation rather than of a user: three web addresses, the peak
/// quantification height, the support contact, and the folders from which the rest of the
/// program derives its default places. Its file, "Spexia3.xml", lives in the user-writable
/// product folder "Spexia" of the application-data folder.
class ApplicationPreferences : public NPreferencesBase
{
public:
    ApplicationPreferences();

    /// Quantification height 0.75, the file path and the program folder.
    void InitializeLocations();

    void ResetToDefaults() override;
    /// "URL", "Quantification", "Support Information".
    void Write(NOutputXML& writer) override;
    /// Always true: a list that does not read leaves its members at their defaults.
    bool Read(NInputXML& reader) override;
    /// Writes the file only when it is missing or its content would change, so that an
    /// installation whose file the user cannot write is not told so at every exit. False when a
    /// needed save fails.
    bool WriteFileIfChanged();

    /// "Spexia" in the user's documents folder, created when missing; the program folder when
    /// there is no documents folder.
    void GetDataFolder(NFolder& out) const;
    /// The data folder's "Projects".
    void GetProjectsFolder(NFolder& out) const;
    /// "Experiment3.mws" in the projects folder.
    void GetDefaultWorkspacePath(NFilePath& out) const;
    /// The program folder's "Template", then "Report" (type 12), "History" (15) or "Script"
    /// (16); "Template" itself for any other type.
    void GetTemplateFolder(int fileType, NFilePath& out) const;

    [[nodiscard]] const NFolder& GetProgramFolder() const { return m_programFolder; }
    /// For tests and for the application when it knows better.
    void SetProgramFolder(const NFilePath& folder);

    NString varnetUrl;
    NString homeUrl;
    NString identificationEngineUrl;
    NString supportEmail;
    NString supportAddress;
    /// 0 to 1.
    float peakQuantificationHeight = 0.75f;

private:
    NFolder m_programFolder;
};
