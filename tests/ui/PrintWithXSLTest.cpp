/*
 * Runs PrintXMLWithXSL on a small peak report with none, one or several templates in a folder and
 * checks the question asked, the files written and the page opened. Message boxes, file dialogs
 * and the desktop's opener are replaced by recorders, so nothing appears on the screen. The
 * document, the copied template and the finished page all land in the program's temporary folder.
 * That folder outlives a single test, which is why tests compare its listing from before the call
 * with the one after it.
 */
#include "ui/PrintWithXSL.h"

#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ScriptedFileDialogs.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/SystemHelpers.h"
#include "platform/NShellOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/// Records every opening in place of the desktop.
class RecordingLauncher : public NShellOpener
{
public:
    // Install hands back the opener that was active, and the destructor reinstates it. Launchers
    // must therefore be destroyed in the reverse order of their creation.
    RecordingLauncher() : m_previous(Install(this)) {}
    ~RecordingLauncher() override { Install(m_previous); }
    Result Open(const NBaseString& target) override
    {
        targets.push_back(MessageRecorder::Std(target));
        return Result::Opened;
    }
    std::vector<std::string> targets;

private:
    NShellOpener* m_previous;
};

// The text starts directly after the opening parenthesis because an XML declaration must be the
// very first thing in a document. The root match on Report and the path Peak/Name have to agree
// with the tags the fixture writes.
const char* const kTemplate = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/Report"><html><body><h1>Peaks</h1><ul>
<xsl:for-each select="Peak"><li><xsl:value-of select="Name"/></li></xsl:for-each>
</ul></body></html></xsl:template>
</xsl:stylesheet>
)";

/// The program's private temporary folder.
std::string TemporaryFolder()
{
    // The folder is learned by requesting a temporary file and keeping the parent of its path, so
    // the tests need no knowledge of where it lies.
    NFilePath probe;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
    // a string does not allow.
    EXPECT_TRUE(CreateTmpFile(NStr("probe"), NStr("txt"), probe));
    return fs::path(MessageRecorder::Std(probe.GetString())).parent_path().string();
}

// Gives bare names without the folder, and does not descend into subfolders. As a set it can be
// compared whole or searched by name.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class PrintWithXSLTest : public ::testing::Test
{
protected:
    // The second name carries characters that XML must escape: "Spot <7> & more" has to come out
    // as "Spot &lt;7&gt; &amp; more" in the page.
    PrintWithXSLTest() : writer(NTagName(NStr("Report")))
    {
        for (const char* name : {"Peptide 12", "Spot <7> & more"})
        {
            writer.BeginNode(NTagName(NStr("Peak")));
            writer.WriteText(NTagName(NStr("Name")), NStr(name));
            writer.EndNode();
        }
    }

    NFilePath Folder() const { return NFilePath(NFilePath::Empty(), NStr(templates.Path().c_str())); }

    TempFolder templates;
    NOutputXML writer;
    MessageRecorder messages;
    ScriptedFileDialogs dialogs;
    RecordingLauncher launcher;
    const std::string temporary = TemporaryFolder();
};

TEST_F(PrintWithXSLTest, FolderWithoutTemplateTellsAndAnswersFalse)
{
    // The folder is not empty, yet the template counts as missing: the extension is matched with
    // its case, so ".XSL" is not ".xsl".
    TempFolder::WriteBytes(templates / "T.XSL", kTemplate);
    EXPECT_FALSE(PrintXMLWithXSL(Folder(), writer));
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& box = messages.Messages()[0];
    EXPECT_EQ(box.kind, NMessageKind::Error);
    EXPECT_EQ(box.title, "Print");
    EXPECT_EQ(box.text, "XSL not found");
    EXPECT_EQ(box.detail, "No XSL Template is defined in folder:\n " + templates.Path() + ".");
    EXPECT_TRUE(launcher.targets.empty());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(PrintWithXSLTest, OneTemplateOpensThePageWithoutAsking)
{
    TempFolder::WriteBytes(templates / "peaks.xsl", kTemplate);
    ASSERT_TRUE(PrintXMLWithXSL(Folder(), writer));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(launcher.targets.size(), 1u);
    const fs::path page = launcher.targets[0];
    EXPECT_EQ(page.parent_path().string(), temporary) << "inside the private folder";
    EXPECT_EQ(page.extension(), ".html");
    // Masking with all drops the set-id and sticky bits. What remains must be exactly 0700, so
    // group and others have no access.
    EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all, fs::perms::owner_all);

    // The written document: well-formed, naming its template without a folder, which lies
    // beside it.
    std::string document;
    // The document's name is not known here, so it is found by its content. Empty files are passed
    // over before reading, since names may be reserved ahead of their content.
    for (const auto& entry : fs::directory_iterator(temporary))
        if (entry.path().extension() == ".xml" && entry.file_size() > 0 &&
            TempFolder::ReadBytes(entry.path().string()).find("Peptide 12") != std::string::npos)
            document = entry.path().string();
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(RunXmllint(document), 0);
    // The href has no folder, so it resolves next to the document; the copy checked below must
    // therefore lie there.
    EXPECT_NE(TempFolder::ReadBytes(document).find(
                  "<?xml-stylesheet type=\"text/xsl\" href=\"peaks.xsl\"?>"),
              std::string::npos);
    EXPECT_EQ(TempFolder::ReadBytes(temporary + "/peaks.xsl"), kTemplate);

    // The browser's view of the document is what xsltproc makes of it through its instruction.
    std::string expected;
    // The quotes keep the shell from splitting the path. The output goes into expected, which also
    // serves as the message if the command fails.
    ASSERT_EQ(RunShell("xsltproc '" + document + "'", expected), 0) << expected;
    EXPECT_EQ(TempFolder::ReadBytes(page.string()), expected);
    EXPECT_NE(expected.find("<li>Spot &lt;7&gt; &amp; more</li>"), std::string::npos);
}

TEST_F(PrintWithXSLTest, SeveralTemplatesAskAndCancelWritesNothing)
{
    TempFolder::WriteBytes(templates / "a.xsl", kTemplate);
    TempFolder::WriteBytes(templates / "b.xsl", kTemplate);
    dialogs.cancel = true;
    // Taken after the templates are in place and directly before the call, so a name that is new
    // afterwards comes from this call.
    const std::set<std::string> before = FilesIn(temporary);
    EXPECT_FALSE(PrintXMLWithXSL(Folder(), writer));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Print");
    EXPECT_EQ(dialogs.asked[0].folder, templates.Path());
    EXPECT_EQ(dialogs.asked[0].types, std::vector<NFileType::Type>{22});
    EXPECT_EQ(dialogs.asked[0].maximumCount, 1);
    EXPECT_TRUE(launcher.targets.empty());
    for (const std::string& name : FilesIn(temporary))
    {
        // Files that were there before belong to earlier work and say nothing about the cancelled
        // print.
        if (before.count(name) != 0)
            continue;
        // Only the document's reserved, still empty file.
        EXPECT_EQ(fs::path(name).extension(), ".xml") << name;
        EXPECT_EQ(fs::file_size(temporary + "/" + name), 0u) << name;
    }
}

TEST_F(PrintWithXSLTest, ChosenTemplateReplacesOnlyItsOwnCopy)
{
    TempFolder::WriteBytes(templates / "a.xsl", kTemplate);
    // The content differs from a.xsl, so copying the wrong template would show in the comparison
    // below.
    TempFolder::WriteBytes(templates / "b.xsl", "another template");
    // The older copy stands under the name the print needs. It has to be overwritten; keeping it
    // would style the page with stale content.
    TempFolder::WriteBytes(temporary + "/a.xsl", "an older copy");
    dialogs.answerPaths = {templates / "a.xsl"};
    const std::set<std::string> before = FilesIn(temporary);
    ASSERT_TRUE(PrintXMLWithXSL(Folder(), writer));
    EXPECT_EQ(TempFolder::ReadBytes(temporary + "/a.xsl"), kTemplate);
    EXPECT_EQ(FilesIn(templates.Path()), (std::set<std::string>{"a.xsl", "b.xsl"}))
        << "nothing written beside the templates";
    for (const std::string& name : FilesIn(temporary))
    {
        if (before.count(name) == 0)
        {
            // With a start position of 0, rfind can match at the very beginning and nowhere else,
            // so this is a prefix test. The replaced a.xsl is exempt because it was already in the
            // earlier listing.
            EXPECT_EQ(name.rfind("prt", 0), 0u) << name;
        }
    }
    ASSERT_EQ(launcher.targets.size(), 1u);
}
} // namespace
