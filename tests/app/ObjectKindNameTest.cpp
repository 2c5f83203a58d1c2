/*
 * Checks the name given to each object kind and the way the user manual is found and opened. The
 * manual tests point HOME and XDG_CONFIG_HOME at a temporary folder, then replace the system
 * opener and the message box with recorders, so nothing is really launched or shown. A call to
 * OpenUserManual() therefore ends either as a target in the opener or as a message in the
 * recorder. The last test works on the built manual itself and compares the page with the guide's
 * Markdown.
 */
#include "app/ObjectKindName.h"

#include "MessageRecorder.h"
#include "PlatformFixtures.h"
#include "RecordingOpener.h"
#include "prefs/ApplicationPreferences.h"

#include "base/NFilePath.h"
#include "base/NStr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(ObjectKindName, NamesEachKindBitAndNothingElse)
{
    // Besides the four single bits the table holds no bit (0), two bits at once (3 is 1 + 2, 6 is
    // 2 + 4), the next higher bit (16) and all bits set (-1). These five give "-".
    const std::vector<std::pair<int, std::string>> table = {
        {1, "Peptide"}, {2, "Isotope"}, {4, "Peak"}, {8, "Spot"},
        {0, "-"},       {3, "-"},       {6, "-"},    {16, "-"}, {-1, "-"}};
    for (const auto& [kind, name] : table)
        EXPECT_STREQ(ObjectKindName(kind).GetText(), name.c_str()) << kind;
}

TEST(OpenUserManual, OpensHelpInTheDataFolderAndTellsWhenItCannot)
{
    TempFolder home;
    // The overrides come before the preferences, so that these find the temporary home and not the
    // user's own.
    EnvironmentOverride homeVariable("HOME", home.Path());
    EnvironmentOverride configVariable("XDG_CONFIG_HOME", home / "config");
    ApplicationPreferences preferences;
    TempFolder::WriteBytes(home / "Spexia/Help/help.html", "<html></html>");
    RecordingOpener opener;
    MessageRecorder boxes;
    OpenUserManual(preferences);
    EXPECT_EQ(opener.targets, std::vector<std::string>{home / "Spexia/Help/help.html"});
    EXPECT_TRUE(boxes.Messages().empty());

    // The file is still there; only the opener now reports a failure. The first call left no
    // message, so the single box below belongs to this second call.
    opener.result = NShellOpener::Result::NotFound;
    OpenUserManual(preferences);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Open User manual");
    EXPECT_NE(boxes.Messages()[0].text.find("User manual"), std::string::npos);
}

TEST(OpenUserManual, FallsBackOnTheManualBesideTheProgram)
{
    struct Case
    {
        const char* name;
        bool inData;
        bool besideProgram;
        const char* opened; // relative to the home; null: none, the error box instead
    };
    // The first case has both manuals and shows that the data folder wins. The second has only the
    // one beside the program, the third has none.
    const Case cases[] = {
        {"DataFolderFirst", true, true, "Spexia/Help/help.html"},
        {"BuiltManual", false, true, "program/Help/help.html"},
        {"NoneAnywhere", false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new home, so a manual written for one case cannot be found by the next.
        TempFolder home;
        EnvironmentOverride homeVariable("HOME", home.Path());
        EnvironmentOverride configVariable("XDG_CONFIG_HOME", home / "config");
        ApplicationPreferences preferences;
        preferences.SetProgramFolder(
            NFilePath(NFilePath::Empty(), NStr((home / "program").c_str())));
        if (c.inData)
            TempFolder::WriteBytes(home / "Spexia/Help/help.html", "<html></html>");
        if (c.besideProgram)
            TempFolder::WriteBytes(home / "program/Help/help.html", "<html></html>");
        RecordingOpener opener;
        MessageRecorder boxes;
        OpenUserManual(preferences);
        if (c.opened == nullptr)
        {
            // With no manual the opener is not even asked.
            EXPECT_TRUE(opener.targets.empty());
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages()[0].text, "User manual not found");
            continue;
        }
        EXPECT_EQ(opener.targets, std::vector<std::string>{home / c.opened});
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

// The build makes the manual from the guide: every heading of the guide's copy is in the page.
TEST(OpenUserManual, TheBuiltManualHoldsEveryHeadingOfTheGuide)
{
    const std::string folder = SPX_MANUAL_DIR;
    std::ifstream guide(folder + "/user-guide.md");
    ASSERT_TRUE(guide) << folder;
    std::ifstream page(folder + "/help.html");
    ASSERT_TRUE(page) << folder;
    std::stringstream html;
    html << page.rdbuf();
    const std::string text = html.str();
    int headings = 0;
    for (std::string line; std::getline(guide, line);)
    {
        // A match of rfind at position 0 tests how the line starts. Deeper headings such as "### "
        // are passed over, because both patterns need a space after their last hash.
        if (line.rfind("# ", 0) != 0 && line.rfind("## ", 0) != 0)
            continue;
        const int level = line[1] == '#' ? 2 : 1;
        // Skips the hashes and the space: "## Menus" has level 2, so the text from index 3 on is
        // "Menus".
        const std::string heading = line.substr(std::size_t(level) + 1);
        ++headings;
        const std::string open = "<h" + std::to_string(level);
        // For "## Menus" this finds ">Menus</h2>". The opening tag is searched backwards from
        // there as "<h2" without its bracket, so it may carry attributes.
        const std::size_t at = text.find(">" + heading + "</h" + std::to_string(level) + ">");
        ASSERT_NE(at, std::string::npos) << heading;
        EXPECT_NE(text.rfind(open, at), std::string::npos) << heading;
    }
    // Keeps the test from passing on a guide in which no headings were found.
    EXPECT_GT(headings, 1);
    // The pictures it shows lie beside it.
    for (std::size_t at = text.find("<img src=\""); at != std::string::npos;
         at = text.find("<img src=\"", at + 1))
    {
        // 10 is the length of the searched text up to and including the opening quote, so start is
        // the first character of the picture's name.
        const std::size_t start = at + 10;
        const std::string picture = text.substr(start, text.find('"', start) - start);
        EXPECT_TRUE(std::ifstream(folder + "/" + picture).good()) << picture;
    }
}
