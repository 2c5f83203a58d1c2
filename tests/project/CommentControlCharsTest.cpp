/*
 * Writes a project and a match set whose comments contain a form feed, then reads both files back.
 * XML 1.0 does not permit that character, so writing it unchanged would produce a file a
 * conforming parser rejects. Both tests expect the character to be dropped without a space in its
 * place, and no message box to appear on the way.
 */
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "project/MatchSetFile.h"
#include "project/NPopulationContainer.h"
#include "project/ProjectDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A comment pasted with a form feed saves, and reads back without it.

TEST(CommentControlChars, AProjectCommentWithAFormFeedSavesAndReadsBack)
{
    TempFolder tree;
    const std::string file = tree / "Exp/Exp.prj";
    ProjectDescription written;
    written.SetName(NStr("Exp"));
    written.SetComment(NStr("page one\fpage two"));
    written.GetUserInfo().SetCreator(NStr("ann"));
    written.SetPath(PathOf(file));
    written.SetCurrentVersion(17);
    MessageRecorder boxes;
    NOutputXML writer{NTagName(NStr("Project"))};
    ASSERT_TRUE(written.Write(writer));
    ASSERT_TRUE(writer.Save(PathOf(file)));

    NInputXML reader;
    // A fresh reader and description are used, so the comment compared below can come only from
    // the file.
    ASSERT_TRUE(reader.Open(PathOf(file), NTagName(NStr("Project")), true, false));
    ProjectDescription read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_EQ(Str(read.GetComment()), "page onepage two");
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(CommentControlChars, AMatchSetCommentWithAFormFeedSavesAndReadsBack)
{
    MessageRecorder boxes;
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    root->SetComment(NStr("page one\fpage two"));
    (void)p.AddLeaf(root, "r1");
    ASSERT_TRUE(root->WriteFile());

    // The files are copied into a second project and read there, so the result does not depend on
    // objects the first project still holds.
    ProjectInFolder q;
    std::filesystem::copy(p.Folder(), q.Folder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    NPopulation* back =
        ReadMatchSetFile(PathOf(q.MatchSetFolder() + "/A/A.mda"), q.project.get(), nullptr);
    // A fatal check, because the pointer is used right after it.
    ASSERT_NE(back, nullptr);
    q.project->GetContainer().Append(back);
    EXPECT_EQ(Str(back->GetComment()), "page onepage two");
    EXPECT_TRUE(boxes.Messages().empty());
}
