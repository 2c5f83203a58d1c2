#pragma once

#include "MessageRecorder.h"
#include "PlatformFixtures.h"
#include "TempFolder.h"
#include "base/NFilePath.h"
#include "platform/NSettingsStore.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "prefs/NUserPreferences.h"
#include "prefs/UserParameterInformation.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

#include <string>

inline NFilePath Path(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

inline std::string Text(const NBaseString& s)
{
    return MessageRecorder::Std(s);
}

/// A temporary HOME and XDG_CONFIG_HOME, an in-memory settings store, the boxes shown, and the
/// program-wide state the preferences touch put back to its start: no shared categories, the
/// second detector current, colour-table entry 0 black.
class PreferencesFixture : public ::testing::Test
{
protected:
    PreferencesFixture()
    {
        SharedCategoryData::Clear();
        SetCurrentDetector(1);
        GlobalColorTable::Set(0, QColor(0, 0, 0));
        application.InitializeLocations();
        application.SetProgramFolder(Path(home / "program"));
    }
    ~PreferencesFixture() override
    {
        NSettingsStore::Install(m_previousStore);
        SharedCategoryData::Clear();
        SetCurrentDetector(1);
    }


    /// The user file's place under the temporary configuration folder.
    [[nodiscard]] std::string UserFile() const { return home / "config/Spexia/UserSpexia30.xml"; }
    [[nodiscard]] std::string ApplicationFile() const { return home / "config/Spexia/Spexia3.xml"; }

    TempFolder home;
    EnvironmentOverride homeVariable{"HOME", home.Path()};
    EnvironmentOverride configVariable{"XDG_CONFIG_HOME", home / "config"};
    NSettingsStore store{NFilePath()};
    NSettingsStore* m_previousStore = NSettingsStore::Install(&store);
    MessageRecorder boxes;
    ApplicationPreferences application;
};
