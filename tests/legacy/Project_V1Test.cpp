/*
 * Reads version 12 project files into a Project_V1 and checks the sets, the mapped paths and the
 * state after a failed read. Each test creates a MessageRecorder before it reads, so that the
 * boxes are collected, then a Workspace_V1 and a Project_V1 that is given its address. The first
 * test compares a dump of the whole project with a stored text, and the others look at single
 * entries and counts.
 */
#include "LegacyFixtures.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "legacy/Project_V1.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Binary mode keeps line ends as stored, so texts are compared byte for byte. A path that cannot
// be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Project_V1, ReadsSetsNestedThreeLevels)
{
    MessageRecorder boxes;
    Workspace_V1 workspace;
    Project_V1 project(&workspace);
    ASSERT_TRUE(project.Read(PathOf(LegacyDataDir() + "/v12.xml")));
    EXPECT_EQ(LegacyDump("").Of(project), ReadText(LegacyDataDir() + "/v12.expected"));
    // The "Control" set has no "Comment": told, and the reading goes on.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Parsing Error");
    EXPECT_EQ(boxes.Messages()[0].text, "XML node not found");
}

TEST(Project_V1, MapperMovesEveryEntryButThePlaceholder)
{
    MessageRecorder boxes;
    Workspace_V1 workspace;
    Project_V1 project(&workspace);
    const DriveMapper mapper("/moved");
    // Has to come before Read, and the mapper has to live through it, because the project is given
    // only its address.
    project.SetPathMapper(&mapper);
    ASSERT_TRUE(project.Read(PathOf(LegacyDataDir() + "/v12.xml")));
    const NSet& treated = *project.GetGels().GetChild(0);
    ASSERT_EQ(treated.GetFileSet().GetCount(), 2);
    EXPECT_STREQ(treated.GetFileSet().GetAt(0).GetPath().GetText(),
                 "/moved/Studies/Liver/Runs/run3.gel");
    // The placeholder none.gel keeps its drive, although run3.gel in the same set is moved.
    EXPECT_STREQ(treated.GetFileSet().GetAt(1).GetPath().GetText(),
                 "C:/Studies/Liver/Runs/none.gel");
    EXPECT_STREQ(project.GetReports().GetFileSet().GetAt(0).GetPath().GetText(),
                 "/moved/Studies/Liver/Reports/spots.txt");
    // Goes down three levels of sets, to show that nested entries are moved like those at the top.
    EXPECT_STREQ(project.GetGels().GetChild(0)->GetChild(0)->GetChild(0)->GetFileSet().GetAt(0)
                     .GetPath().GetText(),
                 "/moved/Studies/Liver/Runs/run4.gel");
}

TEST(Project_V1, FilesThatCannotBeRead)
{
    const std::string good = ReadText(LegacyDataDir() + "/v12.xml");
    // Works on a fresh copy of the good file and changes the first occurrence only. The text has
    // to occur, because std::string::replace throws when it is given npos.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case
    {
        const char* name;
        std::string text; // empty: the bad-gels fixture
        const char* box;  // title of the one box, or null
    };
    // NoReports swaps one letter in the start tag, so the text keeps its length and the offset of
    // the end tag, found in the good text, still fits. The 10 characters there are replaced by 10
    // others, which keeps the XML well-formed.
    const Case cases[] = {
        {"BadFileInGels", "", nullptr},
        {"NoReports", replaced("<Reports>", "<Reportz>").replace(good.find("</Reports>"), 10,
                                                               "</Reportz>"),
         "Parsing Error"},
        {"SetWithoutName", replaced("<Set Name=\"Documents\">", "<Set>"), nullptr},
        {"NoSetInGels", replaced("<Set Name=\"All runs\">", "<Sets Name=\"All runs\">")
                            .replace(good.rfind("</Set>"), 6, "</Sets>"),
         "Parsing Error"},
        {"OtherRoot", replaced("<Project>", "<Projekt>").replace(good.rfind("</Project>"), 10,
                                                                "</Projekt>"),
         "Read XML"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        std::string path = LegacyDataDir() + "/v12-bad-gels.xml";
        // Only BadFileInGels has no text and reads the stored fixture in place.
        if (!c.text.empty())
        {
            path = temp / "project.xml";
            TempFolder::WriteBytes(path, c.text);
        }
        MessageRecorder boxes;
        Workspace_V1 workspace;
        Project_V1 project(&workspace);
        EXPECT_FALSE(project.Read(PathOf(path)));
        // Reset: the sets are empty and named again; the version is 12.
        EXPECT_EQ(project.GetGels().GetFileSet().GetCount(), 0);
        EXPECT_EQ(project.GetGels().GetChildCount(), 0);
        EXPECT_EQ(project.GetReports().GetFileSet().GetCount(), 0);
        EXPECT_STREQ(project.GetGels().GetName().GetText(), "Gels");
        EXPECT_EQ(project.GetVersion(), 12);
        // One box with the expected title is enough, wherever it stands in the list. A case with a
        // null title leaves this false.
        bool told = false;
        for (const auto& box : boxes.Messages())
            told = told || (c.box != nullptr && box.title == c.box);
        EXPECT_EQ(told, c.box != nullptr);
    }
}
