#include "app/ObjectKindName.h"

#include "MessageRecorder.h"
#include "PlatformFixtures.h"
#include "RecordingOpener.h"
#include "prefs/ApplicationPreferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ObjectKindName, NamesEachKindBitAndNothingElse)
{
    const std::vector<std::pair<int, std::string>> table = {
        {1, "Peptide"}, {2, "Isotope"}, {4, "Peak"}, {8, "Spot"},
        {0, "-"},       {3, "-"},       {6, "-"},    {16, "-"}, {-1, "-"}};
    for (const auto& [kind, name] : table)
        EXPECT_STREQ(ObjectKindName(kind).GetText(), name.c_str()) << kind;
}

TEST(OpenUserManual, OpensHelpInTheDataFolderAndTellsWhenItCannot)
{
    TempFolder home;
    EnvironmentOverride homeVariable("HOME", home.Path());
    EnvironmentOverride configVariable("XDG_CONFIG_HOME", home / "config");
    ApplicationPreferences preferences;
    TempFolder::WriteBytes(home / "Spexia/Help/help.html", "<html></html>");
    RecordingOpener opener;
    MessageRecorder boxes;
    OpenUserManual(preferences);
    EXPECT_EQ(opener.targets, std::vector<std::string>{home / "Spexia/Help/help.html"});
    EXPECT_TRUE(boxes.Messages().empty());

    opener.result = NShellOpener::Result::NotFound;
    OpenUserManual(preferences);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Open User manual");
    EXPECT_NE(boxes.Messages()[0].text.find("User manual"), std::string::npos);
}
