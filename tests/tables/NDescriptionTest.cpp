/*
 * Checks how an NDescription keeps texts under a group and a key, and how it travels to XML and
 * back. The helpers turn the program's own strings and nodes into std::string, so the tests
 * compare plain text: Written gives the whole document, TextOf a single lookup. The tests fill a
 * description with SetText and SetInt and then check either the markup or the values found. The
 * reading test goes the whole way, from a description through a tree and its text into a second
 * tree and a second description.
 */
#include "tables/NDescription.h"

#include "base/NBigString.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "tables/NSubDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

// Copies by the stored length, so a zero byte inside the text would not cut the result short.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The document "Report" with description written into it, without the declaration line.
std::string Written(const NDescription& description, bool inDescriptionElement)
{
    XMLTree tree;
    EXPECT_TRUE(tree.CreateDocument(Tag("Report")));
    XMLNode root = tree.GetRoot();
    // Must be true even when there is nothing to write, since the test of the empty description
    // passes through here as well.
    EXPECT_TRUE(description.WriteXml(root, inDescriptionElement));
    NBigString text;
    EXPECT_TRUE(root.WriteToString(NStr(), NStr(), text));
    return Std(text);
}

std::string TextOf(const NDescription& description, const char* group, const char* key)
{
    // The preset text shows what a failed lookup does to its output: "missing:" means it was
    // emptied, "missing:stale" would mean it was left alone.
    NString out("stale");
    return description.GetText(Tag(group), Tag(key), out) ? Std(out) : "missing:" + Std(out);
}
} // namespace

TEST(NDescription, SetTextReplacesAKeyAndGroupsKeepTheirFirstOrder)
{
    NDescription description;
    description.SetText(Tag("Properties"), Tag("Title"), NStr("first"));
    description.SetText(Tag("Fileinfo"), Tag("Type"), NStr("Report"));
    description.SetInt(Tag("Parameters"), Tag("Ratio Percentage"), -20);
    // Groups match ignoring case and keep their first name; keys are their tag form.
    description.SetText(Tag("PROPERTIES"), Tag("Title"), NStr("second"));
    // Joins the group made first, though two others were added since, so Report_Id is expected
    // right after Title and not at the end.
    description.SetText(Tag("Properties"), Tag("Report Id"), NStr("{42}"));

    EXPECT_EQ(Written(description, true), "<Report>\n"
                                          "  <Description>\n"
                                          "    <Properties>\n"
                                          "      <Title>second</Title>\n"
                                          "      <Report_Id>{42}</Report_Id>\n"
                                          "    </Properties>\n"
                                          "    <Fileinfo>\n"
                                          "      <Type>Report</Type>\n"
                                          "    </Fileinfo>\n"
                                          "    <Parameters>\n"
                                          "      <Ratio_Percentage>-20</Ratio_Percentage>\n"
                                          "    </Parameters>\n"
                                          "  </Description>\n"
                                          "</Report>");
}

TEST(NDescription, EmptyDescriptionWritesNoElement)
{
    NDescription description;
    EXPECT_EQ(Written(description, true), "<Report/>");
    EXPECT_EQ(Written(description, false), "<Report/>");
}

TEST(NDescription, LookupsMatchGroupsIgnoringCaseAndKeysExactly)
{
    NDescription description;
    description.SetText(Tag("Parameters"), Tag("Spot Value"), NStr("%Vol"));
    EXPECT_EQ(TextOf(description, "parameters", "Spot Value"), "%Vol");
    // The blank and the underscore have the same tag form, so this finds the key set as "Spot
    // Value"; a change of case in the next line does not.
    EXPECT_EQ(TextOf(description, "Parameters", "Spot_Value"), "%Vol");
    EXPECT_EQ(TextOf(description, "Parameters", "spot value"), "missing:");
    EXPECT_EQ(TextOf(description, "Statistics", "Spot Value"), "missing:");
    EXPECT_EQ(description.FindGroup(Tag("Statistics")), nullptr);
    // ASSERT and not EXPECT, because the next line follows the pointer.
    ASSERT_NE(description.FindGroup(Tag("PARAMETERS")), nullptr);
    EXPECT_EQ(Std(description.FindGroup(Tag("PARAMETERS"))->GetName().GetName()), "Parameters");
}

TEST(NDescription, ReadsBackWhatItWrote)
{
    NDescription written;
    written.SetText(Tag("Properties"), Tag("Title"), NStr("Peaks <of> \"run 1\" & more"));
    // A key with an empty text is still a key: it must read back as "" and not as "missing:".
    written.SetText(Tag("Properties"), Tag("Message"), NStr());
    written.SetText(Tag("Fileinfo"), Tag("Version"), NStr("1.0"));
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(Tag("Report")));
    XMLNode root = tree.GetRoot();
    ASSERT_TRUE(written.WriteXml(root, true));
    NBigString text;
    ASSERT_TRUE(tree.WriteToString(text));

    XMLTree parsed;
    ASSERT_TRUE(parsed.ReadText(text, Tag("Report"), false, NStr()));
    NDescription read;
    // Reading replaces what was there. If this group survived, the count below would be 3 instead
    // of 2.
    read.SetText(Tag("Old"), Tag("Key"), NStr("dropped by the reading"));
    ASSERT_TRUE(read.ReadXml(parsed.GetRoot(), true));
    ASSERT_EQ(read.GetGroupCount(), 2);
    EXPECT_EQ(TextOf(read, "Properties", "Title"), "Peaks <of> \"run 1\" & more");
    EXPECT_EQ(TextOf(read, "Properties", "Message"), "");
    EXPECT_EQ(TextOf(read, "Fileinfo", "Version"), "1.0");
    EXPECT_EQ(TextOf(read, "Old", "Key"), "missing:");

    // Without the element the source is the node itself; a node without one reads nothing.
    XMLNode inner;
    ASSERT_TRUE(parsed.GetRoot().FindChild(Tag("Description"), inner));
    NDescription direct;
    ASSERT_TRUE(direct.ReadXml(inner, false));
    // Comparing the written forms checks groups, keys, texts and their order in one step.
    EXPECT_EQ(Written(direct, true), Written(read, true));
    NDescription none;
    // The node is the Description element itself and has no such element inside, so asking for one
    // must fail.
    EXPECT_FALSE(none.ReadXml(inner, true));
}
