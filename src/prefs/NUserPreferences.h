#pragma once

#include "base/NFolder.h"
#include "base/QColor.h"
#include "prefs/AnnotationCategoryDataManager.h"
#include "prefs/Database.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/GelDescriptionCategoryManager.h"
#include "prefs/GridLineSettings.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/NLCMSPreferences.h"
#include "prefs/NPreferencesBase.h"
#include "prefs/PreferenceTemplates.h"
#include "prefs/ValueTypes.h"

class ApplicationPreferences;
class NParameter;

/// The per-user preferences: display choices and colours, the last workspace, folder and file
/// type, the LC-MS group, permanent categories, report and statistics templates, parameter sets
/// and the database login. Read at start, written at exit to "UserSpexia30.xml" in the product
/// folder "Spexia" of the application-data folder. Other subsystems read and set the members
/// directly. User-interface thread only.
class NUserPreferences : public NPreferencesBase
{
public:
    /// The version written.
    static constexpr int kVersion = 10;
    /// The file type of a reset, and of a file without "Last open folder".
    static constexpr int kResetFileType = 51;
    static constexpr int kAbsentFolderFileType = 49;
    /// The colour-table entries of the six display colours, in the order of "Display Colors".
    static constexpr int kDisplayColorEntries[6] = {2, 3, 4, 5, 6, 64};

    /// application gives the default places; it must outlive the preferences.
    explicit NUserPreferences(const ApplicationPreferences& application);

    void ResetToDefaults() override;
    void Write(NOutputXML& writer) override;
    bool Read(NInputXML& reader) override;

    [[nodiscard]] const ApplicationPreferences& GetApplicationPreferences() const
    {
        return m_application;
    }

    /// The last workspace when set and existing, else the application's default workspace.
    void GetStartupWorkspacePath(NFilePath& out) const;
    /// The last open folder when set, else the application's data folder.
    void GetLastFolder(NFolder& out) const;
    [[nodiscard]] int GetLastFileType() const { return lastFileType; }
    /// Folder and file type as above; index := the position of the file type in types (searched
    /// from the end), 0 when it is not there.
    void GetLastOpenFolder(const int* types, int typeCount, int& index, NFolder& folder,
                           int& fileType) const;

    /// The six display colours back to their defaults.
    static void ResetDisplayColors();
    /// The default of a display-colour entry; entry 64's is entry 0's colour now.
    [[nodiscard]] static QColor GetDefaultDisplayColor(int entry);

    [[nodiscard]] StatisticsPreferencesForType* GetStatisticsForType(int kind)
    {
        return templates.GetStatisticsForType(kind);
    }

    int defaultPeakShape = 3;
    bool defaultPeakVisible = true;
    ValueTypeChoice defaultValueType;
    /// Set at construction only; not stored.
    ValueTypeChoice digeValueType;
    NFilePath lastWorkspace;
    NFolder lastOpenFolder;
    int lastFileType = kResetFileType;
    NLCMSPreferences lcms;
    int version = kVersion;
    /// 0 "m/z and Time", 1 "Pixels", 2 "m/z and SpectrumID".
    int displayedUnit = 0;
    int dualColor = 1;
    bool selectionOutliner = true;
    bool checkUpdateAtStartup = true;
    PreferenceTemplates templates;
    bool areaInMm = true;
    NFilePath annotationLinkFolder;
    AnnotationCategoryDataManager categories;
    GelDescriptionCategoryManager gelCategories;
    GridLineSettings grid;
    Database database;
    MSDetectionParameters detection;
    MSDetectionParameters2 detection2;
    DeisotopeParameters deisotope;

private:
    /// toList: members into a "User Preferences" list; else the list into the members.
    void ExchangeUserParameters(NParameter& list, bool toList);
    void WriteDisplayColors(NOutputXML& writer) const;
    void ReadDisplayColors(NInputXML& reader);
    void WriteCategories(NOutputXML& writer);
    bool ReadCategories(NInputXML& reader);
    void ReadGelCategories(NInputXML& reader);
    /// "Comment" and "Instrument", persistent, unless the list holds them already.
    void AddPermanentGelCategories();
    void ResetParameterSets();
    void WriteParameterSets(NOutputXML& writer) const;
    void ReadParameterSets(NInputXML& reader);

    const ApplicationPreferences& m_application;
};
