/*
 * Builds small XML documents through the writer's chained calls and compares the exact text or
 * file bytes. The writer keeps a cursor: BeginNode appends an element and goes into it, EndNode
 * goes back up, and the Write calls add a child where the cursor stands. The same sample document
 * serves the text test and the round trip, in which a reader loads the saved file and a second
 * writer must produce identical bytes. The other tests cover empty and refused names and a save
 * that fails.
 */
#include "base/NOutputXML.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// No line break follows the declaration in the expected texts: the root element starts right after
// it.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

NFilePath PathOf(const std::string& path)
{
    return NFilePath(NFilePath::Empty(), NStr(path.c_str()));
}

// Takes the writer as const: producing the text does not use up the document.
std::string Written(const NOutputXML& writer)
{
    NBigString out;
    EXPECT_TRUE(writer.WriteToString(out));
    return MessageRecorder::Std(out);
}

/// A project document as the program writes one: version, nested parts, numbers and texts.
void WriteProject(NOutputXML& writer)
{
    // Each call returns the writer, so the chain order is the document order. The two Peak
    // elements share a name on purpose: a repeated tag must append a sibling and not replace the
    // first.
    writer.WriteInt(Tag("Version"), 3)
        .BeginNode(Tag("Run Info"))
        .WriteText(Tag("Name"), NStr("Probe \xC3\xA4 <1>"))
        .WriteDouble(Tag("Scale"), 0.000012345)
        .EndNode()
        .BeginNode(Tag("Peak"))
        .WriteInt(Tag("Id"), 1)
        .EndNode()
        .BeginNode(Tag("Peak"))
        .WriteInt(Tag("Id"), 2)
        .EndNode();
}
} // namespace

// Shows the conversions on the way out: the space in "Run Info" becomes an underscore, angle
// brackets are escaped, the UTF-8 bytes stay as they are, and 0.000012345 is written as 1.2345e-5.
TEST(NOutputXML, WritesElementsInCallOrder)
{
    NOutputXML writer(Tag("Project"));
    WriteProject(writer);
    EXPECT_EQ(Written(writer), kDeclaration + "<Project>\n"
                                              "  <Version>3</Version>\n"
                                              "  <Run_Info>\n"
                                              "    <Name>Probe \xC3\xA4 &lt;1&gt;</Name>\n"
                                              "    <Scale>1.2345e-5</Scale>\n"
                                              "  </Run_Info>\n"
                                              "  <Peak>\n"
                                              "    <Id>1</Id>\n"
                                              "  </Peak>\n"
                                              "  <Peak>\n"
                                              "    <Id>2</Id>\n"
                                              "  </Peak>\n"
                                              "</Project>");
}

TEST(NOutputXML, EmptyTagAppendsNothingAndEndGoesUp)
{
    NOutputXML writer(Tag("Root"));
    // The empty tag leaves the cursor on Outer, so the single EndNode closes Outer and not a
    // nameless child.
    writer.BeginNode(Tag("Outer")).BeginNode(NTagName()).EndNode();
    // The cursor is back on the root: the next element is a sibling of Outer.
    writer.WriteInt(Tag("Next"), 1);
    EXPECT_EQ(Written(writer), kDeclaration + "<Root>\n  <Outer/>\n  <Next>1</Next>\n</Root>");
}

TEST(NOutputXML, NameThatXmlRefusesThrowsInsteadOfDroppingTheSubtree)
{
    NOutputXML writer(Tag("Root"));
    // The throw must leave both the tree and the cursor as they were: Kept, written afterwards, is
    // the sole child of Root.
    EXPECT_THROW(writer.BeginNode(Tag("m<z window")), NXMLException);
    // An XML name cannot start with a digit.
    EXPECT_THROW(writer.WriteInt(Tag("2nd"), 1), NXMLException);
    writer.WriteInt(Tag("Kept"), 1);
    EXPECT_EQ(Written(writer), kDeclaration + "<Root>\n  <Kept>1</Kept>\n</Root>");
}

TEST(NOutputXML, SaveReadSaveGivesIdenticalFiles)
{
    TempFolder folder;
    // The folders new and sub do not exist yet, so Save has to make them.
    const std::string first = folder / "new/sub/project.xml";
    const std::string second = folder / "again.xml";
    NOutputXML writer(Tag("Project"));
    WriteProject(writer);
    ASSERT_TRUE(writer.Save(PathOf(first)));
    const std::string bytes = TempFolder::ReadBytes(first);
    // 9 is the length of "<Project>": the check covers the declaration and the root tag behind it.
    EXPECT_EQ(bytes.substr(0, kDeclaration.size() + 9), kDeclaration + "<Project>");

    NInputXML reader;
    ASSERT_TRUE(reader.Open(PathOf(first), Tag("Project"), true, true));
    int version = 0;
    EXPECT_TRUE(reader.ReadInt(Tag("Version"), version, true));
    EXPECT_EQ(version, 3);
    // Name and Scale are children of Run Info, so the reader has to enter that element before it
    // can read them.
    ASSERT_TRUE(reader.EnterNode(Tag("Run Info"), true));
    NString name;
    EXPECT_TRUE(reader.ReadText(Tag("Name"), name, true));
    EXPECT_EQ(MessageRecorder::Std(name), "Probe \xC3\xA4 <1>");
    double scale = 0;
    EXPECT_TRUE(reader.ReadDouble(Tag("Scale"), scale, true));
    // Exact equality is meant: the shortened text must lead back to the same double, or the second
    // file could differ.
    EXPECT_EQ(scale, 1.2345e-5);
    reader.LeaveNode();

    // A second writer fed from what was read writes the same bytes.
    NOutputXML copy(Tag("Project"));
    copy.WriteInt(Tag("Version"), version)
        .BeginNode(Tag("Run Info"))
        .WriteText(Tag("Name"), name)
        .WriteDouble(Tag("Scale"), scale)
        .EndNode();
    // The reader did not visit the peaks, so their ids are repeated here as WriteProject writes
    // them.
    for (const int id : {1, 2})
        copy.BeginNode(Tag("Peak")).WriteInt(Tag("Id"), id).EndNode();
    ASSERT_TRUE(copy.Save(PathOf(second)));
    EXPECT_EQ(TempFolder::ReadBytes(second), bytes);
}

TEST(NOutputXML, FailedSaveNamesTheFileAndKeepsTheOldOne)
{
    TempFolder folder;
    // A file where the folder should be: the folder cannot be made.
    TempFolder::WriteBytes(folder / "blocker", "x");
    const std::string path = folder / "blocker/project.xml";
    // Has to exist before Save runs, since it collects the message that the failed save shows.
    MessageRecorder messages;
    NOutputXML writer(Tag("Project"));
    writer.WriteInt(Tag("Version"), 3);
    EXPECT_FALSE(writer.Save(PathOf(path)));
    // Stops the test here if there is no message, because the next line reads element 0.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& m = messages.Messages()[0];
    EXPECT_EQ(m.kind, NMessageKind::Error);
    EXPECT_EQ(m.title, "Save");
    EXPECT_EQ(m.text, "An error has occured when writing the file:\nproject.xml.");
    // The text shown names just the file; the full path and the system's reason go into the
    // detail.
    EXPECT_EQ(m.detail, path + "\nFile exists");
    EXPECT_EQ(m.checkBox, 0); // no key: always shown
    EXPECT_EQ(TempFolder::ReadBytes(folder / "blocker"), "x");
}
