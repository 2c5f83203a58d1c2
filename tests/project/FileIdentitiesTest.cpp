/*
 * Checks how project and match set files yield their stored identifier and kind number, and what
 * happens when an identifier is already registered under another kind. The first test writes small
 * XML files and reads them through the common FileID interface. The second uses the global file ID
 * manager, where the entry of an MS-Run must exist before the project is bound to the same
 * identifier and path.
 */
#include "project/PopulationFileID.h"
#include "project/ProjectID.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

const char kId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
} // namespace

TEST(FileIdentities, ProjectAndMatchSetFilesGiveTheirStoredIdentifiers)
{
    TempFolder tree;
    struct Case
    {
        const char* name;
        std::string content;
        bool project; // ProjectID, else PopulationFileID
        bool read;
        std::int32_t kind;
        bool nil;
    };
    // Appended rather than concatenated: g++ 12 warns falsely on inlined rvalue concatenations.
    const auto around = [](const char* before, const char* after)
    {
        std::string text(before);
        text.append(kId).append(after);
        return text;
    };
    // A wrong root element fails the read in both slots, while root names match regardless of
    // case. A match set without an Id still reads successfully, with kind -1 and a nil identifier;
    // an Id whose text is no identifier gives kind 22, also nil. A project without its properties
    // is a failure instead.
    const Case cases[] = {
        {"Project",
         around("<Project><Properties><Name>P</Name><Id>", "</Id></Properties></Project>"), true,
         true, 21, false},
        {"ProjectWithoutProperties", "<Project><Version>17</Version></Project>", true, false, -1,
         true},
        {"MatchSetInProjectSlot", "<Match_Set><Id>x</Id></Match_Set>", true, false, -1, true},
        {"MatchSet", around("<match_set><ID>", "</ID></match_set>"), false, true, 22, false},
        {"MatchSetWithoutId", "<Match_Set/>", false, true, -1, true},
        {"MatchSetIdNoIdentifier", "<Match_Set><Id>x</Id></Match_Set>", false, true, 22, true},
        {"ProjectInMatchSetSlot", "<Project/>", false, false, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        const std::string path = tree / (std::string(c.name) + ".xml");
        TempFolder::WriteBytes(path, c.content);
        ProjectID project;
        PopulationFileID matchSet;
        // The cast gives both branches of the conditional a common base type, so that one
        // reference can stand for either object.
        const FileID& identity = c.project ? static_cast<const FileID&>(project) : matchSet;
        GlobalID identifier;
        // A value no case expects, so a successful read that failed to set the kind would show up.
        std::int32_t kind = 99;
        EXPECT_EQ(identity.ReadStoredIdentifier(PathOf(path), identifier, kind), c.read);
        // After a failed read the two outputs are not examined, so the table's last two values
        // matter only for successful cases.
        if (c.read)
        {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(identifier.IsNil(), c.nil);
        }
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(FileIdentities, ProjectBoundToAnMSRunEntryFailsTheKindCheck)
{
    MessageRecorder boxes;
    const GlobalID id{NStr(kId)};
    GelID run;
    // Registers the identifier and path with kind 1, the entry the project collides with below.
    GetFileIDManager().AddEntry(id, PathOf("/p/shared.name"), 1, run);
    ProjectID project;
    EXPECT_EQ(project.GetSearchMode(), FileID::kAskFirst);
    EXPECT_EQ(project.GetFlag(0), 1);
    PopulationFileID matchSet;
    EXPECT_EQ(matchSet.GetSearchMode(), FileID::kSearchChosenFolder);
    EXPECT_EQ(GelID().GetSearchMode(), FileID::kSearchOwnFolder);
    // Same identifier and path, but kind 21 against the registered 1: the mismatch is reported
    // once, and the project gets an entry of its own instead of sharing the run's.
    project.Bind(id, PathOf("/p/shared.name"), 21);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Data Corruption");
    EXPECT_NE(project.GetEntry(), run.GetEntry());
    EXPECT_EQ(GetFileIDManager().GetElem(project.GetEntry()).kind, 21);
}
