/*
 * Checks that a selection box's parameters are written to XML and read back, and that negative
 * values are refused. Box supplies the document text, both as the expected output of the writer
 * and as input for Read, which parses it into a list made by GetSelectionBoxParam. A
 * NoticeRecorder set up before the reading shows whether a notice was raised.
 */
#include "msrun/SelectionBoxParam.h"

#include "NoticeRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The layout must match the writer's output character for character; top and height are fixed at
// 20 and 40, so a comparing test has to set those values.
std::string Box(const std::string& left, const std::string& width)
{
    return std::string(kDeclaration) +
           "<Document>\n"
           "  <box>\n"
           "    <left>" +
           left +
           "</left>\n"
           "    <top>20</top>\n"
           "    <width>" +
           width +
           "</width>\n"
           "    <height>40</height>\n"
           "  </box>\n"
           "</Document>";
}

bool Read(const std::string& text, NParameterList& list)
{
    NInputXML reader;
    return reader.OpenText(NStr(text.c_str()), NTagName(NStr("Document")), NStr("test"), true) &&
           reader.ReadParameters(list);
}
} // namespace

TEST(SelectionBoxParam, WritesAndReadsTheStoredForm)
{
    NoticeRecorder notices;
    const std::unique_ptr<NParameterList> box = GetSelectionBoxParam().NewList();
    box->Get(NStr("left"))->SetInt(10);
    box->Get(NStr("top"))->SetInt(20);
    box->Get(NStr("width"))->SetInt(300);
    box->Get(NStr("height"))->SetInt(40);
    NOutputXML writer{NTagName(NStr("Document"))};
    writer.WriteParameters(*box);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));
    EXPECT_EQ(std::string(text.GetText()), Box("10", "300"));

    const std::unique_ptr<NParameterList> read = GetSelectionBoxParam().NewList();
    ASSERT_TRUE(Read(text.GetText(), *read)) << notices.Describe();
    EXPECT_EQ(read->Get(NStr("left"))->GetInt(), 10);
    EXPECT_EQ(read->Get(NStr("width"))->GetInt(), 300);
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

TEST(SelectionBoxParam, PositionAndSizeMustNotBeNegative)
{
    struct Case
    {
        const char* name;
        const char* left;
        const char* width;
        bool reads;
    };
    // 2147483647 is the largest 32-bit signed value, so both ends of the accepted range are tried;
    // a negative case spoils one field and leaves the other valid.
    const Case cases[] = {
        {"Zero", "0", "0", true},
        {"Largest", "2147483647", "2147483647", true},
        {"NegativeLeft", "-1", "300", false},
        {"NegativeWidth", "10", "-300", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoticeRecorder notices;
        const std::unique_ptr<NParameterList> box = GetSelectionBoxParam().NewList();
        EXPECT_EQ(Read(Box(c.left, c.width), *box), c.reads);
        // A refusal must also raise a notice, and a good document none.
        EXPECT_EQ(notices.notices.empty(), c.reads) << notices.Describe();
    }
}

TEST(SelectionBoxParam, SharedDefinitionIsOneObject)
{
    // Addresses are compared, so an equal but separate definition would fail.
    EXPECT_EQ(&GetSelectionBoxParam(), &GetSelectionBoxParam());
}
