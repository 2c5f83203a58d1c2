/*
 * Checks how typed values are read from XML text, how a cursor moves through the elements and
 * which messages appear when something is absent or can not be parsed. The fixture opens one small
 * document with the cursor on its root, while a recorder collects the messages. Tests then read
 * children of the current element by tag, enter and leave nested ones, and compare both the values
 * left behind and the messages recorded. The last two tests use readers of their own, on damaged
 * files and on unfinished text.
 */
#include "base/NInputXML.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace
{
// Name occurs twice, under the root and inside Nested, so the text read tells where the cursor
// stands.
const char* const kProject = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project>\n"
                             "  <Version>12</Version>\n"
                             "  <Bad>abc</Bad>\n"
                             "  <Half>12abc</Half>\n"
                             "  <Scale>0.25</Scale>\n"
                             "  <On>1</On>\n"
                             "  <Name>Run A</Name>\n"
                             "  <Nested><Name>Inner</Name></Nested>\n"
                             "</Project>";

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

class NInputXMLTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running on a reader without a document.
    void SetUp() override
    {
        ASSERT_TRUE(m_reader.OpenText(NStr(kProject), Tag("Project"), NStr("test"), true));
    }

    // Declared before the reader, so it is in place first and is destroyed last.
    MessageRecorder m_messages;
    NInputXML m_reader;
};
} // namespace

TEST_F(NInputXMLTest, NumbersReadOnlyFromNumericText)
{
    // The whole text has to be numeric: "12abc" gives no 12. "0.25" is read as a double but
    // refused as an int, which leaves -1. Nested holds an element and no number of its own, so it
    // fails in all three reads.
    struct Case
    {
        const char* tag;
        bool intRead;
        int intValue;
        bool doubleRead;
        double doubleValue;
        bool boolRead;
        bool boolValue;
    };
    // A failed read leaves the caller's value (here -1, -1.5 and true) in place.
    const Case cases[] = {{"Version", true, 12, true, 12.0, true, true},
                          {"Scale", false, -1, true, 0.25, false, true},
                          {"Bad", false, -1, false, -1.5, false, true},
                          {"Half", false, -1, false, -1.5, false, true},
                          {"Name", false, -1, false, -1.5, false, true},
                          {"Nested", false, -1, false, -1.5, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // Set anew for each case, so that a value read in an earlier round can not pass for an
        // untouched one.
        int i = -1;
        double d = -1.5;
        bool b = true;
        EXPECT_EQ(m_reader.ReadInt(Tag(c.tag), i, true), c.intRead);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(m_reader.ReadDouble(Tag(c.tag), d, true), c.doubleRead);
        EXPECT_EQ(d, c.doubleValue);
        EXPECT_EQ(m_reader.ReadBool(Tag(c.tag), b, true), c.boolRead);
        EXPECT_EQ(b, c.boolValue);
    }
    // Present elements with bad text are no missing nodes: nothing is shown, the cursor stays.
    EXPECT_TRUE(m_messages.Messages().empty());
    EXPECT_TRUE(m_reader.EnterNode(Tag("Name"), false));
}

TEST_F(NInputXMLTest, MissingElementsAreToldOnlyWhenRequired)
{
    int version = 5;
    EXPECT_FALSE(m_reader.ReadInt(Tag("Missing"), version, false));
    EXPECT_EQ(version, 5);
    EXPECT_TRUE(m_messages.Messages().empty());

    // Letter case matters in element names.
    EXPECT_FALSE(m_reader.EnterNode(Tag("version"), true));
    // The space in the tag comes out as an underscore, "Run_Count", since an XML name can not
    // contain a space.
    EXPECT_FALSE(m_reader.ReadInt(Tag("Run Count"), version, true));
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    const MessageRecorder::Message& first = m_messages.Messages()[0];
    const MessageRecorder::Message& second = m_messages.Messages()[1];
    EXPECT_EQ(first.kind, NMessageKind::Error);
    EXPECT_EQ(first.title, "Parsing Error");
    EXPECT_EQ(first.text, "XML node not found");
    // The detail gives the path from the root to the element sought, joined with "->".
    EXPECT_EQ(first.detail, "The node 'Project->version' was not found.");
    EXPECT_EQ(second.detail, "The node 'Project->Run_Count' was not found.");
    // One key for the notice, whatever the element, so that the user can silence it.
    EXPECT_EQ(first.checkBox, NTaskDialogPresenter::kDoNotNotify);
    EXPECT_EQ(second.checkBox, NTaskDialogPresenter::kDoNotNotify);
    // The answer ticks the check box of the next message. "Gone" is therefore still shown, as the
    // third, while "Lost" stays silent although it is another element read by another method.
    m_messages.Answer(NTaskDialogPresenter::kFirstButton | NTaskDialogPresenter::kDoNotNotify);
    EXPECT_FALSE(m_reader.EnterNode(Tag("Gone"), true));
    EXPECT_FALSE(m_reader.ReadInt(Tag("Lost"), version, true));
    EXPECT_EQ(m_messages.Messages().size(), 3u);
}

TEST_F(NInputXMLTest, EnterAndLeaveWalkTheTree)
{
    NString name("unchanged");
    ASSERT_TRUE(m_reader.EnterNode(Tag("Nested"), true));
    EXPECT_TRUE(m_reader.ReadText(Tag("Name"), name, true));
    EXPECT_EQ(MessageRecorder::Std(name), "Inner");
    // Puts the cursor back on Project; without it the next read would find "Inner" again.
    m_reader.LeaveNode();
    EXPECT_TRUE(m_reader.ReadText(Tag("Name"), name, true));
    EXPECT_EQ(MessageRecorder::Std(name), "Run A");
    // A reader over a part of another reader's document.
    ASSERT_TRUE(m_reader.EnterNode(Tag("Nested"), true));
    // The new reader starts at the element m_reader has entered, so Name is looked up inside
    // Nested.
    NInputXML part(m_reader.GetNode());
    EXPECT_TRUE(part.ReadText(Tag("Name"), name, true));
    EXPECT_EQ(MessageRecorder::Std(name), "Inner");
}

TEST(NInputXML, DamagedFilesOpenNothing)
{
    TempFolder folder;
    const std::string secret = "SECRET-93c2-CONTENT";
    // The file really exists, so the refusal below can not come from an entity whose target is
    // absent.
    TempFolder::WriteBytes(folder / "secret.txt", secret);
    const std::string text(kProject);
    const std::string cut = folder / "cut.xml";
    const std::string external = folder / "external.xml";
    // The text ends before the root's Name: Version to On are complete, but Project is never
    // closed.
    TempFolder::WriteBytes(cut, text.substr(0, text.find("<Name>Run")));
    const std::string entity = "<!ENTITY leak SYSTEM \"" + (folder / "secret.txt") + "\">";
    TempFolder::WriteBytes(external, "<?xml version=\"1.0\"?><!DOCTYPE Project [" + entity +
                                         "]><Project><Name>&leak;</Name></Project>");
    for (const std::string& path : {cut, external})
    {
        SCOPED_TRACE(path);
        // Made for each path and before the reader, so the count starts at zero and catches the
        // message of this Open.
        MessageRecorder messages;
        NInputXML reader;
        EXPECT_FALSE(reader.Open(NFilePath(NFilePath::Empty(), NStr(path.c_str())), Tag("Project"),
                                 true, true));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, "Read XML");
        EXPECT_EQ(messages.Messages()[0].text, "Bad data format");
        // Comparing the whole detail also shows that no content of the files gets into the
        // message.
        EXPECT_EQ(messages.Messages()[0].detail, "The XML text can not be parsed.\n" + path);
        EXPECT_TRUE(reader.GetNode().IsEmpty());
        NString name("none");
        EXPECT_FALSE(reader.ReadText(Tag("Name"), name, false));
        EXPECT_EQ(MessageRecorder::Std(name), "none");
        reader.LeaveNode();
        // Version lies in the intact part of cut.xml, so finding it would mean that half a
        // document had been kept. The calls before it show that a reader without a document leaves
        // the caller's value alone and accepts LeaveNode.
        EXPECT_FALSE(reader.EnterNode(Tag("Version"), false));
    }
}

TEST(NInputXML, OpenTextToldWithItsContext)
{
    MessageRecorder messages;
    NInputXML reader;
    // For text without a file, the third argument stands where a path would be in the message.
    EXPECT_FALSE(reader.OpenText(NStr("<Script><Run>"), Tag("Script"), NStr("Script"), true));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].detail, "The XML text can not be parsed.\nScript");
    // The last argument false keeps the same failure silent: the answer is still false, but the
    // count stays at 1.
    EXPECT_FALSE(reader.OpenText(NStr("<Script><Run>"), Tag("Script"), NStr("Script"), false));
    EXPECT_EQ(messages.Messages().size(), 1u);
}
