#include "msrun/NGelProperties.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::vector<std::pair<std::string, std::string>> Values(const NGelProperties& properties)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const NGelProperties::Value& v : properties.GetValues())
        out.emplace_back(v.name.GetText(), v.text.GetText());
    return out;
}

} // namespace

TEST(NGelProperties, SetRemoveAndCopyMarkTheValuesModified)
{
    NGelProperties properties;
    EXPECT_TRUE(properties.SetValue(NStr("Comment"), NStr("first")));
    EXPECT_TRUE(properties.SetValue(NStr("Instrument"), NStr("QTOF")));
    EXPECT_TRUE(properties.SetValue(NStr("comment"), NStr("second"))); // names ignore case
    EXPECT_EQ(Values(properties), (std::vector<std::pair<std::string, std::string>>{
                                      {"Comment", "second"}, {"Instrument", "QTOF"}}));
    EXPECT_TRUE(properties.IsModified());

    properties.ClearModified();
    EXPECT_FALSE(properties.RemoveValue(NStr("Absent")));
    EXPECT_FALSE(properties.IsModified());
    EXPECT_TRUE(properties.RemoveValue(NStr("INSTRUMENT")));
    EXPECT_TRUE(properties.IsModified());
    EXPECT_EQ(Values(properties),
              (std::vector<std::pair<std::string, std::string>>{{"Comment", "second"}}));

    NGelProperties copy;
    copy.SetValue(NStr("Other"), NStr("x"));
    copy.ClearModified();
    copy.CopyFrom(properties);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(Values(copy), Values(properties));
}

TEST(NGelProperties, XmlFormReadsBackNamesTextsAndOrder)
{
    NGelProperties properties;
    properties.SetValue(NStr("Zeta"), NStr("last <&> first"));
    properties.SetValue(NStr("Alpha"), NStr(""));
    properties.SetValue(NStr("Comment"), NStr("a run"));
    const NString text = properties.WriteText();
    const std::string xml = text.GetText();
    EXPECT_NE(xml.find("<Gel>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Gel_Properties>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Label>Zeta</Label>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Type>2</Type>"), std::string::npos) << xml;

    NGelProperties read;
    ASSERT_TRUE(read.ReadText(text));
    EXPECT_EQ(Values(read), Values(properties));

    // Not the root of the properties: nothing read, values kept.
    EXPECT_FALSE(read.ReadText(NStr("<Other/>")));
    EXPECT_EQ(Values(read), Values(properties));
    // No list: values kept; an empty text reads as nothing.
    EXPECT_TRUE(read.ReadText(NStr("<Gel/>")));
    EXPECT_TRUE(read.ReadText(NStr("")));
    EXPECT_EQ(Values(read), Values(properties));
}

namespace
{
std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(std::string(SPX_TEST_DATA_DIR) + "/msrun/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

// The properties text of an MS-Run keeps the bytes earlier versions wrote: values made here, and
// values read with another type and the persistent flag, which are written back as read.
TEST(NGelProperties, TextKeepsItsBytes)
{
    const std::string expected = ReadDataFile("GelProperties.xml");
    ASSERT_FALSE(expected.empty());

    NGelProperties properties;
    ASSERT_TRUE(properties.ReadText(NStr(
        "<Gel><Gel_Properties><Category><Label>Operator</Label><Type>3</Type>"
        "<Is_Persistent>1</Is_Persistent><Value>42</Value></Category></Gel_Properties></Gel>")));
    properties.SetValue(NStr("Comment"), NStr("run <3> & \"quotes\" 'here'"));
    properties.SetValue(NStr("Instrument"), NStr("Masse \xC3\xA9tendue"));
    properties.SetValue(NStr("Empty"), NStr(""));
    properties.SetValue(NStr("Lines"), NStr("one\ntwo"));
    EXPECT_EQ(std::string(properties.WriteText().GetText()), expected);

    NGelProperties read;
    ASSERT_TRUE(read.ReadText(NStr(expected.c_str())));
    EXPECT_EQ(std::string(read.WriteText().GetText()), expected);
}
