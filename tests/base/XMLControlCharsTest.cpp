#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "base/XMLLibrary.h"
#include "base/XMLTree.h"

#include <gtest/gtest.h>

#include <string>

// Characters that XML 1.0 cannot hold never reach a written document: every way a text or an
// attribute value enters one drops them, and the document writes and reads back.
namespace
{
NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

struct CharCase
{
    const char* name;
    std::string text;
    std::string read; // as the document gives it back
};

const CharCase kCases[] = {
    {"FormFeed", "page one\fpage two", "page onepage two"},
    {"EveryOtherC0Control",
     std::string("a\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
                 "\x18\x19\x1a\x1b\x1c\x1d\x1e\x1fz"),
     "az"},
    {"NonCharactersFFFEAndFFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},
    {"TabAndLineFeedStay", "one\ttwo\nthree", "one\ttwo\nthree"},
    {"DeleteAndOtherCharactersStay", "\x7f \xC2\x85 \xEF\xBF\xBD \xF0\x9F\x98\x80 <&>",
     "\x7f \xC2\x85 \xEF\xBF\xBD \xF0\x9F\x98\x80 <&>"},
};

/// Writes text into a document in each way there is, writes the document as text and reads it
/// back; the values read, in the order written.
std::vector<std::string> RoundTrip(const std::string& text)
{
    NString value;
    value.SetText(text.data(), int(text.size()));
    NOutputXML writer(Tag("Doc"));
    writer.WriteText(Tag("Comment"), value);
    XMLNode& root = writer.GetNode();
    EXPECT_TRUE(root.SetAttribute(Tag("Note"), value));
    (void)root.AddElementWithText(Tag("Direct"), value);
    XMLNode section = root.AddElement(Tag("Section"));
    (void)section.AddCDATASection(value);
    XMLNode replaced = root.AddElementWithText(Tag("Replaced"), NStr("old"));
    replaced.SetText(value);

    NBigString written;
    if (!writer.WriteToString(written))
    {
        ADD_FAILURE() << "the document cannot be written";
        return {};
    }
    XMLTree tree;
    if (!tree.ReadText(written, Tag("Doc"), false, NStr("")))
    {
        ADD_FAILURE() << "the written document does not parse:\n" << Std(written);
        return {};
    }
    const XMLNode back = tree.GetRoot();
    std::vector<std::string> values;
    NString out;
    XMLNode child;
    for (const char* name : {"Comment", "Direct", "Replaced"})
    {
        EXPECT_TRUE(back.FindChild(Tag(name), child)) << name;
        EXPECT_TRUE(child.GetText(out)) << name;
        values.push_back(Std(out));
    }
    NBigString data;
    EXPECT_TRUE(back.FindChild(Tag("Section"), child));
    EXPECT_TRUE(child.GetCDATA(data));
    values.push_back(Std(data));
    EXPECT_TRUE(back.GetAttribute(Tag("Note"), out));
    values.push_back(Std(out));
    return values;
}
} // namespace

TEST(XMLControlChars, DocumentsDropWhatXMLCannotHold)
{
    for (const CharCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> values = RoundTrip(c.text);
        EXPECT_EQ(values, std::vector<std::string>(5, c.read));
    }
}

// A character is widened, dropped or decoded alike wherever it stands: at the start, inside
// or at the end of the first eight bytes, of the next eight, or of the short rest.
TEST(XMLControlChars, TextsConvertAlikeWhereverACharacterStands)
{
    struct Piece
    {
        const char* name;
        std::string bytes;
        std::u16string units; // what the library holds for it
    };
    const Piece pieces[] = {{"Tab", "\t", u"\t"},           {"CarriageReturn", "\r", u"\r"},
                            {"LineFeed", "\n", u"\n"},      {"Control01", "\x01", u""},
                            {"Control1F", "\x1f", u""},      {"Blank", " ", u" "},
                            {"Delete", "\x7f", u"\x7f"},    {"Tilde", "~", u"~"},
                            {"TwoBytes", "\xC3\xA9", u"\u00e9"}};
    constexpr std::size_t kLength = 19;
    for (const Piece& piece : pieces)
        for (std::size_t at = 0; at < kLength; ++at)
        {
            SCOPED_TRACE(std::string(piece.name) + " at " + std::to_string(at));
            const std::string text =
                std::string(at, 'a') + piece.bytes + std::string(kLength - 1 - at, 'b');
            const std::u16string expected =
                std::u16string(at, u'a') + piece.units + std::u16string(kLength - 1 - at, u'b');
            NString value;
            value.SetText(text.data(), int(text.size()));
            EXPECT_TRUE(XMLLibrary::ToXMLText(value) == expected);
            NString back;
            XMLLibrary::FromXML(expected.c_str(), back);
            const bool dropped = piece.units.empty();
            EXPECT_EQ(Std(back), dropped ? std::string(at, 'a') + std::string(kLength - 1 - at, 'b')
                                         : text);
        }
}
