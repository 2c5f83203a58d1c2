/*
 * Writes, reads and rewrites the application's preferences file and checks both the values and the
 * message boxes that result. A reader is made afresh, told its locations with InitializeLocations
 * and then asked to ReadFile, so what it holds comes from the defaults or the disk and not from
 * the writer. Damaged content falls back to the defaults, for one value or for the whole file. The
 * last test checks paths worked out from the data and program folders.
 */
#include "prefs/ApplicationPreferences.h"

#include "PreferencesFixture.h"
#include "RunXmllint.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// Returns 0 when stat fails. Two failures would compare equal, so the caller first asserts that
// the number is not 0.
ino_t InodeOf(const std::string& path)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A complete file except for the support section, which is left out so that its defaults can be
// checked. HEIGHT marks the place of the value that WithHeight fills in.
const std::string kApplicationFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Preferences>\n"
                                     "  <URL>\n"
                                     "    <VarnetURL>https://a.example/</VarnetURL>\n"
                                     "    <GalvoraHomeURL>https://b.example/</GalvoraHomeURL>\n"
                                     "    <DefaultAcEngineURL>https://c.example/?"
                                     "</DefaultAcEngineURL>\n"
                                     "  </URL>\n"
                                     "  <Quantification>\n"
                                     "    <Percent_Height_For_Peaks_Quantification>HEIGHT"
                                     "</Percent_Height_For_Peaks_Quantification>\n"
                                     "  </Quantification>\n"
                                     "</Preferences>\n";

// The search is case-sensitive, so it passes over "Height" in the element name and finds the
// content. 6 is the length of HEIGHT.
std::string WithHeight(const std::string& height)
{
    std::string text = kApplicationFile;
    text.replace(text.find("HEIGHT"), 6, height);
    return text;
}
} // namespace

using ApplicationPreferencesFile = PreferencesFixture;

TEST_F(ApplicationPreferencesFile, WrittenFileReadsBack)
{
    // Each value goes through XML and back, including a query mark in a URL and a line break in
    // the address. 0.5 has an exact binary form, so the float can be compared without a tolerance.
    application.varnetUrl = "https://gels.example/";
    application.homeUrl = "https://home.example/";
    application.identificationEngineUrl = "https://engine.example/find?";
    application.supportEmail = "help@lab.example";
    application.supportAddress = "Lab 4\nSome Street";
    application.peakQuantificationHeight = 0.5f;
    ASSERT_TRUE(application.WriteFile());
    // An outside parser judges the file first, so a writer and reader sharing the same mistake
    // would not pass. XPath counts from 1: Quantification must be the second child of the root.
    ASSERT_EQ(RunXmllint(ApplicationFile()), 0);
    EXPECT_EQ(RunXmllintXPath(ApplicationFile(), "name(/Preferences/*[2])"), "Quantification");

    ApplicationPreferences read;
    read.InitializeLocations();
    EXPECT_TRUE(read.ReadFile());
    EXPECT_EQ(Text(read.varnetUrl), "https://gels.example/");
    EXPECT_EQ(Text(read.homeUrl), "https://home.example/");
    EXPECT_EQ(Text(read.identificationEngineUrl), "https://engine.example/find?");
    EXPECT_EQ(Text(read.supportEmail), "help@lab.example");
    EXPECT_EQ(Text(read.supportAddress), "Lab 4\nSome Street");
    EXPECT_EQ(read.peakQuantificationHeight, 0.5f);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ApplicationPreferencesFile, HeightOutOfRangeKeepsTheDefaultWithOneNotice)
{
    // 1.5 is refused and the height stays at 0.75, yet ReadFile succeeds and the URL beside it is
    // taken: one bad value does not reject the file.
    TempFolder::WriteBytes(ApplicationFile(), WithHeight("1.5"));
    ApplicationPreferences read;
    read.InitializeLocations();
    EXPECT_TRUE(read.ReadFile());
    EXPECT_EQ(read.peakQuantificationHeight, 0.75f);
    EXPECT_EQ(Text(read.varnetUrl), "https://a.example/");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Parsing Error");
    // No "Support Information": its defaults.
    EXPECT_EQ(Text(read.supportEmail), Text(ApplicationPreferences().supportEmail));
}

TEST_F(ApplicationPreferencesFile, FileThatIsNotPreferencesKeepsTheDefaults)
{
    // The first text is no XML at all; the second is well-formed but has another root element.
    for (const char* content : {"{ not xml", "<?xml version=\"1.0\"?><Workspace/>"})
    {
        SCOPED_TRACE(content);
        TempFolder::WriteBytes(ApplicationFile(), content);
        // Made anew for each content, so that exactly one box is expected per pass.
        MessageRecorder recorder;
        ApplicationPreferences read;
        read.InitializeLocations();
        // Set away from the default beforehand: finding 0.75 afterwards shows that a failed read
        // restores the defaults and does not merely leave the object alone.
        read.peakQuantificationHeight = 0.1f;
        EXPECT_FALSE(read.ReadFile());
        EXPECT_EQ(read.peakQuantificationHeight, 0.75f);
        EXPECT_EQ(recorder.Messages().size(), 1u);
    }
}

// Nothing edits the file while the program runs: an unchanged file is not rewritten at exit.
TEST_F(ApplicationPreferencesFile, RewritesTheFileOnlyWhenItWouldChange)
{
    EXPECT_TRUE(application.WriteFileIfChanged());
    const ino_t first = InodeOf(ApplicationFile());
    ASSERT_NE(first, 0u);
    ApplicationPreferences read;
    read.InitializeLocations();
    ASSERT_TRUE(read.ReadFile());
    // The values are those just read, so success here means that nothing needed writing, and the
    // inode stays the same.
    EXPECT_TRUE(read.WriteFileIfChanged());
    EXPECT_EQ(InodeOf(ApplicationFile()), first);
    // One changed value is enough for a write; the check looks for it in the bytes on disk.
    read.homeUrl = "https://other.example/";
    EXPECT_TRUE(read.WriteFileIfChanged());
    EXPECT_NE(TempFolder::ReadBytes(ApplicationFile()).find("https://other.example/"),
              std::string::npos);
}

TEST_F(ApplicationPreferencesFile, DerivesTheFoldersFromDataAndProgramFolders)
{
    struct Case
    {
        int fileType;
        const char* folder;
    };
    // Types 12, 15 and 16 have folders of their own. The others tried, 0 and 17, get the common
    // template folder.
    for (const Case& c : {Case{12, "program/Template/Report"}, Case{15, "program/Template/History"},
                          Case{16, "program/Template/Script"}, Case{0, "program/Template"},
                          Case{17, "program/Template"}})
    {
        NFilePath folder;
        application.GetTemplateFolder(c.fileType, folder);
        EXPECT_EQ(Text(folder.GetString()), home / c.folder) << c.fileType;
    }
    // The default workspace lies inside the projects folder, so both paths change together if that
    // folder moves.
    NFolder projects;
    application.GetProjectsFolder(projects);
    EXPECT_EQ(Text(projects.GetString()), home / "Spexia/Projects");
    NFilePath workspace;
    application.GetDefaultWorkspacePath(workspace);
    EXPECT_EQ(Text(workspace.GetString()), home / "Spexia/Projects/Experiment3.mws");
}
