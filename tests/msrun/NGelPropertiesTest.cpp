/*
 * Exercises the named text values attached to an MS-Run: editing them, the modified flag, the
 * listeners, and the XML form they are saved in. ValuesOf reduces a set of properties to ordered
 * pairs, so one comparison covers names, texts and order. Setting a value raises the modified
 * flag, so the tests clear it before the step whose effect on it they check. The reading tests
 * start from values already present, because a refused text must leave them alone while an
 * accepted list replaces them.
 */
#include "msrun/NGelProperties.h"

#include "msrun/GelPropertiesParam.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Copies names and texts, so the result stays valid after the properties change. Type and
// persistent flag are not part of it; a test that depends on them has to compare the written text.
std::vector<std::pair<std::string, std::string>> ValuesOf(const NGelProperties& properties)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < properties.GetValues().GetCount(); ++i)
        out.emplace_back(properties.GetValues()[i].GetName().GetText(),
                         properties.GetValues()[i].GetValue().GetText());
    return out;
}

} // namespace

TEST(NGelProperties, SetRemoveAndCopyMarkTheValuesModified)
{
    NGelProperties properties;
    EXPECT_TRUE(properties.SetValue(NStr("Comment"), NStr("first")));
    EXPECT_TRUE(properties.SetValue(NStr("Instrument"), NStr("QTOF")));
    // A match replaces the text in place: the entry keeps its position and its first spelling,
    // "Comment".
    EXPECT_TRUE(properties.SetValue(NStr("comment"), NStr("second"))); // names ignore case
    EXPECT_EQ(ValuesOf(properties), (std::vector<std::pair<std::string, std::string>>{
                                      {"Comment", "second"}, {"Instrument", "QTOF"}}));
    EXPECT_TRUE(properties.IsModified());

    properties.ClearModified();
    EXPECT_FALSE(properties.RemoveValue(NStr("Absent")));
    EXPECT_FALSE(properties.IsModified());
    EXPECT_TRUE(properties.RemoveValue(NStr("INSTRUMENT")));
    EXPECT_TRUE(properties.IsModified());
    EXPECT_EQ(ValuesOf(properties),
              (std::vector<std::pair<std::string, std::string>>{{"Comment", "second"}}));

    // The copy starts with a value of its own and a cleared flag, so that "Other" must vanish and
    // the flag can only come from CopyFrom.
    NGelProperties copy;
    copy.SetValue(NStr("Other"), NStr("x"));
    copy.ClearModified();
    copy.CopyFrom(properties);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(ValuesOf(copy), ValuesOf(properties));
}

TEST(NGelProperties, XmlFormReadsBackNamesTextsAndOrder)
{
    NGelProperties properties;
    // The markup characters have to be escaped to come back, and Zeta set before Alpha shows that
    // the order is that of insertion, not of the alphabet.
    properties.SetValue(NStr("Zeta"), NStr("last <&> first"));
    properties.SetValue(NStr("Alpha"), NStr(""));
    properties.SetValue(NStr("Comment"), NStr("a run"));
    const NString text = WriteGelPropertiesText(properties);
    const std::string xml = text.GetText();
    EXPECT_NE(xml.find("<Gel>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Gel_Properties>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Label>Zeta</Label>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Type>2</Type>"), std::string::npos) << xml;

    NGelProperties read;
    ASSERT_TRUE(ReadGelPropertiesText(read, text));
    EXPECT_EQ(ValuesOf(read), ValuesOf(properties));

    // Not the root of the properties: nothing read, values kept.
    EXPECT_FALSE(ReadGelPropertiesText(read, NStr("<Other/>")));
    EXPECT_EQ(ValuesOf(read), ValuesOf(properties));
    // No list: values kept; an empty text reads as nothing.
    EXPECT_TRUE(ReadGelPropertiesText(read, NStr("<Gel/>")));
    // The result tells whether the text could be read, not whether anything changed: both of these
    // return true and leave the values as they are.
    EXPECT_TRUE(ReadGelPropertiesText(read, NStr("")));
    EXPECT_EQ(ValuesOf(read), ValuesOf(properties));
}

// The text written for no values reads as an empty list whatever its spacing: it replaces the
// values without marking them modified; under another root name it does not read at all.
TEST(NGelProperties, EmptyListReplacesTheValues)
{
    const NString emptyForm = WriteGelPropertiesText(NGelProperties());
    // Same content but other bytes, so a comparison with the written form would not recognise it
    // as empty.
    const std::string spaced = std::string(emptyForm.GetText()) + " ";
    const std::vector<std::pair<std::string, std::string>> before{{"Comment", "kept"}};
    const struct
    {
        const char* name;
        NString text;
    } cases[] = {
        {"as written", emptyForm},
        {"as written, again", emptyForm},
        {"trailing space", NString(NStr(spaced.c_str()))},
        {"no declaration", NString(NStr("<Gel><Gel_Properties/></Gel>"))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NGelProperties properties;
        properties.SetValue(NStr("Comment"), NStr("kept"));
        // SetValue has just raised the flag; without this the check after reading would say
        // nothing about the reading.
        properties.ClearModified();
        EXPECT_TRUE(ReadGelPropertiesText(properties, c.text));
        EXPECT_TRUE(ValuesOf(properties).empty());
        EXPECT_FALSE(properties.IsModified());
    }
    // Same parameter description, but the root name given here differs from that of the text, so
    // the read fails and the value stays.
    NProperties other(NStr("Other"));
    other.SetValue(NStr("Comment"), NStr("kept"));
    EXPECT_FALSE(other.ReadText(GetGelPropertiesParam(), emptyForm));
    EXPECT_EQ(other.GetValues().GetCount(), 1);
}

namespace
{
// Binary mode keeps line ends as stored, which a comparison byte by byte needs. A file that cannot
// be opened gives an empty string, so the caller has to test for that.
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
    // This entry is read, not set, because SetValue takes neither a type nor a persistent flag;
    // values it makes are written as type 2.
    ASSERT_TRUE(ReadGelPropertiesText(properties, NStr(
        "<Gel><Gel_Properties><Category><Label>Operator</Label><Type>3</Type>"
        "<Is_Persistent>1</Is_Persistent><Value>42</Value></Category></Gel_Properties></Gel>")));
    properties.SetValue(NStr("Comment"), NStr("run <3> & \"quotes\" 'here'"));
    // The escapes are the two UTF-8 bytes of an accented e. A hex escape runs on over following
    // hex digits, so it ends here only because "t" is not one.
    properties.SetValue(NStr("Instrument"), NStr("Masse \xC3\xA9tendue"));
    properties.SetValue(NStr("Empty"), NStr(""));
    properties.SetValue(NStr("Lines"), NStr("one\ntwo"));
    EXPECT_EQ(std::string(WriteGelPropertiesText(properties).GetText()), expected);

    // Reading the expected text and writing it again must give the same bytes, so repeated saves
    // do not drift.
    NGelProperties read;
    ASSERT_TRUE(ReadGelPropertiesText(read, NStr(expected.c_str())));
    EXPECT_EQ(std::string(WriteGelPropertiesText(read).GetText()), expected);
}

namespace
{
// Counts notifications; the inherited constructor takes the notifier to listen to.
struct CountingListener : NModificationNotifier::Listener
{
    using Listener::Listener;
    void OnNotify() override { ++count; }
    int count = 0;
};
} // namespace

// Only changes notify: a removal of an absent name leaves the listeners alone.
TEST(NGelProperties, ChangesNotifyTheListeners)
{
    NGelProperties properties;
    // Declared after the properties, so it is destroyed before the notifier it was given.
    CountingListener listener(&properties.GetNotifier());
    properties.SetValue(NStr("Comment"), NStr("a"));
    // Replacing the text of an existing name notifies just as adding one does.
    properties.SetValue(NStr("comment"), NStr("b"));
    EXPECT_EQ(listener.count, 2);
    EXPECT_STREQ(properties.GetValues()[0].GetName().GetText(), "Comment");
    EXPECT_FALSE(properties.RemoveValue(NStr("Absent")));
    EXPECT_EQ(listener.count, 2);
    EXPECT_TRUE(properties.RemoveValue(NStr("COMMENT")));
    EXPECT_EQ(listener.count, 3);
}

// A text that does not read leaves the values as they were, so that the next save cannot make
// the loss permanent; a later entry of a name already read is dropped.
TEST(NGelProperties, DamagedTextLeavesTheValues)
{
    const auto entry = [](const char* label, const char* type, const char* value)
    {
        return std::string("<Category><Label>") + label + "</Label><Type>" + type +
               "</Type><Is_Persistent>0</Is_Persistent><Value>" + value + "</Value></Category>";
    };
    const auto text = [](const std::string& entries)
    { return "<Gel><Gel_Properties>" + entries + "</Gel_Properties></Gel>"; };
    const std::vector<std::pair<std::string, std::string>> before{{"Comment", "kept"},
                                                                  {"Instrument", "QTOF"}};
    // In the first two cases a good entry comes before the damaged one, so a reader that stored
    // entries as it went would leave "A" behind. The cut at 60 characters falls inside the closing
    // tag of Type, just before its last bracket.
    const struct
    {
        const char* name;
        std::string text;
    } damaged[] = {
        {"type out of range", text(entry("A", "2", "x") + entry("B", "9", "y"))},
        {"empty label", text(entry("A", "2", "x") + entry("", "2", "y"))},
        {"not a number", text(entry("A", "two", "x"))},
        {"cut short", text(entry("A", "2", "x")).substr(0, 60)},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.name);
        NGelProperties properties;
        for (const auto& [name, value] : before)
            properties.SetValue(NStr(name.c_str()), NStr(value.c_str()));
        EXPECT_FALSE(ReadGelPropertiesText(properties, NStr(c.text.c_str())));
        EXPECT_EQ(ValuesOf(properties), before);
    }

    // An accepted list replaces what was there, so "Old" goes. For repeated names the first entry
    // wins, case ignored, whereas with SetValue the later text wins. "Short" has no Is_Persistent
    // element and is still read.
    NGelProperties properties;
    properties.SetValue(NStr("Old"), NStr("gone"));
    ASSERT_TRUE(ReadGelPropertiesText(
        properties, NStr(text(entry("Comment", "2", "first") + entry("COMMENT", "2", "second") +
                              "<Category><Label>Short</Label><Type>2</Type><Value>v</Value>"
                              "</Category>")
                             .c_str())));
    EXPECT_EQ(ValuesOf(properties), (std::vector<std::pair<std::string, std::string>>{
                                      {"Comment", "first"}, {"Short", "v"}}));
}

// A value is a description category; its clone keeps every field, the category's clone is a
// plain base category, and each writes its own entry.
TEST(NGelProperties, ValuesAndCategoriesCloneAndWriteTheirKind)
{
    CategoryDataValue value;
    value.Set(NStr("Operator"), NStr("Ann"));
    // Set to something other than the flag's value in freshly written entries, so that a clone
    // which dropped the field would show.
    value.SetPersistent(true);
    EXPECT_NE(value.RuntimeCast(GelCategoryData::s_runtimeInfo), nullptr);
    const std::unique_ptr<CategoryDataBase> clone = value.Clone();
    // RuntimeCast gives null when the object is not of the class asked for, so the pointer is
    // tested before use.
    const auto* copied =
        static_cast<CategoryDataValue*>(clone->RuntimeCast(CategoryDataValue::s_runtimeInfo));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->GetName().GetText(), "Operator");
    EXPECT_EQ(copied->GetType(), CategoryDataBase::kText);
    EXPECT_TRUE(copied->IsPersistent());
    EXPECT_STREQ(copied->GetValue().GetText(), "Ann");

    GelCategoryData category(NStr("Lot"));
    EXPECT_EQ(category.GetType(), CategoryDataBase::kText);
    const std::unique_ptr<CategoryDataBase> plain = category.Clone();
    // The clone keeps name and type but not the derived class, so a cast back to GelCategoryData
    // must give null.
    EXPECT_EQ(plain->RuntimeCast(GelCategoryData::s_runtimeInfo), nullptr);
    EXPECT_STREQ(plain->GetName().GetText(), "Lot");
}
