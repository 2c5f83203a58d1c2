/*
 * Checks how sets of peaks are stored as XML: a parameter list is written to text, compared with
 * the expected document, read back and written again. Write and Read use the same root tag, so the
 * text of one can be opened by the other, while OneSet builds a small document around a chosen
 * peak count. The lists come from NewList of one shared definition, and notices recorded on the
 * way are printed when a check fails.
 */
#include "msrun/SpotsSetParam.h"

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

std::string Write(const NParameter& list)
{
    NOutputXML writer{NTagName(NStr("Document"))};
    writer.WriteParameters(list);
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

// False means that either the opening or the reading failed: && stops at the first failure, so no
// parameters are read from a text that did not open.
bool Read(const std::string& text, NParameterList& list)
{
    NInputXML reader;
    return reader.OpenText(NStr(text.c_str()), NTagName(NStr("Document")), NStr("test"), true) &&
           reader.ReadParameters(list);
}

// The count is pasted in as text, so a case can hold a number that reading refuses. It need not
// match the single identifier: 2147483647 beside the one id 3 is expected to read.
std::string OneSet(const std::string& spotsNb)
{
    return std::string(kDeclaration) +
           "<Document>\n"
           "  <Template>\n"
           "    <Name>up</Name>\n"
           "    <SpotsNb>" +
           spotsNb +
           "</SpotsNb>\n"
           "    <SpotsId>3</SpotsId>\n"
           "  </Template>\n"
           "</Document>";
}
} // namespace

TEST(SpotsSetParam, WritesOneTemplatePerSetAndReadsThemBack)
{
    NoticeRecorder notices;
    const std::unique_ptr<NParameterList> sets = GetSpotsSetParam().NewList();
    NParameter& templates = *sets->GetAt(0);
    NParameter& up = *templates.AddNew();
    up.Get(NStr("Name"))->SetString(NStr("up regulated"));
    up.Get(NStr("SpotsNb"))->SetInt(3);
    up.Get(NStr("SpotsId"))->SetString(NStr("12 7 40"));
    NParameter& fresh = *templates.AddNew(); // defaults: no count yet
    fresh.Get(NStr("Name"))->SetString(NStr(""));
    fresh.Get(NStr("SpotsId"))->SetString(NStr("1"));

    const std::string text = Write(*sets);
    EXPECT_EQ(text, std::string(kDeclaration) + "<Document>\n"
                                                "  <Template>\n"
                                                "    <Name>up regulated</Name>\n"
                                                "    <SpotsNb>3</SpotsNb>\n"
                                                "    <SpotsId>12 7 40</SpotsId>\n"
                                                "  </Template>\n"
                                                "  <Template>\n"
                                                "    <Name></Name>\n"
                                                "    <SpotsNb>-1</SpotsNb>\n"
                                                "    <SpotsId>1</SpotsId>\n"
                                                "  </Template>\n"
                                                "</Document>");

    const std::unique_ptr<NParameterList> read = GetSpotsSetParam().NewList();
    ASSERT_TRUE(Read(text, *read)) << notices.Describe();
    ASSERT_EQ(read->GetAt(0)->GetCount(), 2);
    EXPECT_STREQ(read->GetAt(0)->GetAt(0)->Get(NStr("SpotsId"))->GetString().GetText(), "12 7 40");
    // The count never set on the second item was written as -1 and has to come back as -1, not as
    // 0, which would state an empty set.
    EXPECT_EQ(read->GetAt(0)->GetAt(1)->Get(NStr("SpotsNb"))->GetInt(), -1);
    EXPECT_EQ(Write(*read), text);
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

TEST(SpotsSetParam, PeakCountTakesMinusOneAndTheSignedRange)
{
    struct Case
    {
        const char* spotsNb;
        bool reads;
    };
    // The range is symmetric: -2147483647 reads, while -2147483648, the least 32-bit integer, is
    // refused.
    const Case cases[] = {
        {"-1", true},           {"0", true}, {"-2147483647", true}, {"2147483647", true},
        {"-2147483648", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spotsNb);
        NoticeRecorder notices;
        const std::unique_ptr<NParameterList> sets = GetSpotsSetParam().NewList();
        EXPECT_EQ(Read(OneSet(c.spotsNb), *sets), c.reads) << notices.Describe();
        // The value is looked up only where reading should succeed; after a refusal the test
        // expects nothing of the list's items.
        if (c.reads)
        {
            EXPECT_EQ(sets->GetAt(0)->GetAt(0)->Get(NStr("SpotsNb"))->GetInt(),
                      std::stoi(c.spotsNb));
        }
    }
}

TEST(SpotsSetParam, SharedDefinitionIsOneObject)
{
    EXPECT_EQ(&GetSpotsSetParam(), &GetSpotsSetParam());
}
