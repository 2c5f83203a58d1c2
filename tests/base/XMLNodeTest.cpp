/*
 * Pins down how XMLNode reads, builds, copies and writes elements on top of the Xerces DOM. Most
 * tests parse a small text, act on the node through XMLNode, and compare either the written text
 * or the child names with what is expected; some also look at the DOM links directly. XMLNode has
 * a writer of its own beside the one of the library, and the last test holds the two to the same
 * bytes. Parsed trees are kept by the fixture until the test ends, since the nodes handed out
 * refer into them.
 */
#include "base/XMLNode.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "base/XMLTree.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    // Copies by length and not up to a terminator, so a wrong length or a stray zero byte shows in
    // the comparison.
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

/// Names of the node's children in order, "#" for a node that is no element.
std::string ChildNames(const XMLNode& node)
{
    std::string names;
    XMLNode child;
    // The result of GetFirstChild is taken only once; after that the loop ends when
    // GetNextSibling, which steps child in place, leaves it empty.
    for (bool more = node.GetFirstChild(child); more && !child.IsEmpty();
         child.GetNextSibling(child))
    {
        NString name;
        // The blank follows each name, the last one too, so expected strings end in a blank and a
        // node without children gives an empty string.
        names += child.GetName(name) ? Std(name) : std::string("#");
        names += ' ';
    }
    return names;
}

class XMLNodeTest : public ::testing::Test
{
protected:
    /// The root of text, parsed into a tree that lives as long as the test.
    XMLNode Parse(const std::string& text)
    {
        m_trees.push_back(std::make_unique<XMLTree>());
        // A text that does not parse marks the test as failed but does not stop it; the root is
        // still asked for.
        EXPECT_TRUE(m_trees.back()->ReadText(NStr(text.c_str()), NTagName(), false, NStr()));
        return m_trees.back()->GetRoot();
    }

    static std::string Written(const XMLNode& node)
    {
        // With the first two strings empty, the output begins with the element itself, so tests
        // can compare against the bare markup.
        NBigString out;
        EXPECT_TRUE(node.WriteToString(NStr(), NStr(), out));
        return Std(out);
    }

private:
    // Held by pointer, so a further Parse may grow the vector without moving the trees that
    // earlier nodes refer to.
    std::vector<std::unique_ptr<XMLTree>> m_trees;
};

// One text read as three types. The value fields count after a refused read too: they then hold
// what the read must leave in its output.
struct NumberCase
{
    const char* name;
    const char* content; // inside <v>...</v>
    bool intRead;
    int intValue;
    bool doubleRead;
    double doubleValue;
    bool boolRead;
    bool boolValue;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of NumberCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the fixture to the parameter interface, so that the TEST_P below can use Parse.
class XMLNodeNumbers : public XMLNodeTest, public ::testing::WithParamInterface<NumberCase>
{
};
} // namespace

TEST_P(XMLNodeNumbers, ReadOnlyWholeNumbers)
{
    const NumberCase& c = GetParam();
    const XMLNode v = Parse(std::string("<v>") + c.content + "</v>");
    // The starting values differ from what a refused read leaves (INT_MAX, DBL_MAX and false), so
    // a read that fails without touching its output is noticed.
    int i = 0;
    double d = 0;
    bool b = true;
    EXPECT_EQ(v.GetTextInt(i), c.intRead);
    EXPECT_EQ(i, c.intValue);
    EXPECT_EQ(v.GetTextDouble(d), c.doubleRead);
    EXPECT_EQ(d, c.doubleValue);
    EXPECT_EQ(v.GetTextBool(b), c.boolRead);
    EXPECT_EQ(b, c.boolValue);
}

// A number must fill the whole text, apart from white space around it. The bool follows the int:
// 2.5 and 1.5e3 are refused as int and so as bool, although 1.5e3 is the whole number 1500, and
// the word "true" is no bool either. A value too large for a double counts as a failed read and
// not as infinity. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, XMLNodeNumbers,
    ::testing::Values(
        NumberCase{"Whole", "42", true, 42, true, 42.0, true, true},
        NumberCase{"WhiteSpaceAround", "\n  -7 \t", true, -7, true, -7.0, true, true},
        NumberCase{"Zero", "0", true, 0, true, 0.0, true, false},
        NumberCase{"Real", "2.5", false, INT_MAX, true, 2.5, false, false},
        NumberCase{"Exponent", "1.5e3", false, INT_MAX, true, 1500.0, false, false},
        NumberCase{"Letters", "abc", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"TrailingLetters", "12abc", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"TwoNumbers", "1 2", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"Word", "true", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"NoText", "", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"BeyondDoubles", "1e999", false, INT_MAX, false, DBL_MAX, false, false},
        NumberCase{"FirstChildElement", "<x>1</x>", false, INT_MAX, false, DBL_MAX, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XMLNodeTest, AttributeNumbersFallBackWhenMissingOrBad)
{
    const XMLNode v = Parse("<v good=\" 5 \" bad=\"5x\" real=\"-0.25\"/>");
    struct Case
    {
        const char* attribute;
        bool intRead;
        int intValue;
        bool doubleRead;
        double doubleValue;
    };
    // A failed double read leaves a different value here than for element texts: one that a float
    // can hold, where DBL_MAX would not fit. That lets the same column serve the float check
    // below. The blanks in " 5 " are accepted, the letter in "5x" is not.
    const Case cases[] = {{"good", true, 5, true, 5.0},
                          {"real", false, INT_MAX, true, -0.25},
                          {"bad", false, INT_MAX, false, -3.4028234663852886e38},
                          {"missing", false, INT_MAX, false, -3.4028234663852886e38}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        int i = 0;
        double d = 0;
        float f = 0;
        bool b = true;
        EXPECT_EQ(v.GetAttributeInt(Tag(c.attribute), i), c.intRead);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(v.GetAttributeDouble(Tag(c.attribute), d), c.doubleRead);
        EXPECT_EQ(d, c.doubleValue);
        EXPECT_EQ(v.GetAttributeFloat(Tag(c.attribute), f), c.doubleRead);
        EXPECT_EQ(f, float(c.doubleValue));
        // The bool is expected from the int columns: "real" holds -0.25, which is not zero, yet it
        // reads as false because it is no int.
        EXPECT_EQ(v.GetAttributeBool(Tag(c.attribute), b), c.intRead);
        EXPECT_EQ(b, c.intRead && c.intValue != 0);
    }
}

// An attribute reads as the same number as an element text holding the same characters: short
// plain numbers and everything around their limits, parsed or set.
TEST_F(XMLNodeTest, AttributeIntegersReadAsTextIntegers)
{
    // Around the int limits, 2147483647 and -2147483648 are the last that fit, and one step
    // further no longer does. Ten digits alone do not decide it, since 1234567890 and 0000000001
    // have as many. The values go unescaped into markup below, so none may hold a quote, an
    // ampersand or a less-than sign.
    const char* const values[] = {"0",          "7",           "-7",          "007",
                                  "-0",         "123456789",   "-123456789",  "1234567890",
                                  "2147483647", "2147483648",  "-2147483648", "-2147483649",
                                  "+5",         "-",           "",            "5-",
                                  " 12",        "12 ",         "1 2",         "\xd9\xa3",
                                  "--1",        "0000000001",  "99999999999"};
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(Tag("R")));
    XMLNode root = tree.GetRoot();
    for (const char* value : values)
    {
        SCOPED_TRACE(std::string("\"") + value + "\"");
        const XMLNode text = root.AddElementWithText(Tag("t"), NStr(value));
        int expected = 0;
        // The text read supplies the expectation, so this test only shows that both ways agree;
        // which number is right is for the number tests above to say.
        const bool read = text.GetTextInt(expected);
        XMLNode set = root.AddElement(Tag("s"));
        ASSERT_TRUE(set.SetAttribute(Tag("v"), NStr(value)));
        const XMLNode parsed = Parse("<p v=\"" + std::string(value) + "\"/>");
        for (const XMLNode& element : {static_cast<const XMLNode&>(set), parsed})
        {
            // Starts at 1 where expected started at 0, so two reads that both failed and left
            // their outputs alone would not pass as equal.
            int got = 1;
            EXPECT_EQ(element.GetAttributeInt(Tag("v"), got), read);
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(XMLNodeTest, NumbersAreWrittenWithSixDigits)
{
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(Tag("R")));
    XMLNode root = tree.GetRoot();
    root.AddElementWithInt(Tag("i"), -12);
    root.AddElementWithDouble(Tag("d"), 1234.5678);
    root.AddElement(Tag("f")).SetTextFloat(0.1f);
    root.AddElement(Tag("e")).SetTextDouble(0.0001234);
    root.SetAttributeFloat(Tag("a"), 2.5f);
    root.SetAttributeBool(Tag("on"), true);
    root.SetAttributeBool(Tag("off"), false);
    root.SetAttributeInt(Tag("n"), 2147483647);
    // INT_MIN has no positive counterpart in an int, so a writer that simply negated the number
    // before taking its digits would overflow.
    root.SetAttributeInt(Tag("m"), INT_MIN);
    root.SetAttributeInt(Tag("z"), 0);
    root.SetAttributeInt(Tag("k"), -7);
    EXPECT_FALSE(XMLNode().SetAttributeInt(Tag("n"), 1));
    // Six significant digits turn 1234.5678 into 1234.57 and hide the rounding error of 0.1f.
    // 0.0001234 comes out as 1.234e-4, with no padding in the exponent, unlike printf. The
    // attributes stand in the order of their names, not in the order they were set, while the
    // elements keep the order in which they were added.
    EXPECT_EQ(Written(root), "<R a=\"2.5\" k=\"-7\" m=\"-2147483648\" n=\"2147483647\" off=\"0\" "
                             "on=\"1\" z=\"0\">\n"
                             "  <i>-12</i>\n"
                             "  <d>1234.57</d>\n"
                             "  <f>0.1</f>\n"
                             "  <e>1.234e-4</e>\n"
                             "</R>");
}

TEST_F(XMLNodeTest, TextIsTheFirstChild)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool read;
        const char* value; // what a string holding "keep" becomes
        bool longRead;
        const char* longValue;
    };
    // Only the first child counts: "a<x/>b" reads as "a", and a CDATA section in that place is not
    // taken for text. No child at all is a successful read of an empty text. When the read fails
    // the two methods differ: GetText leaves the string as it was, GetLongText empties it.
    const Case cases[] = {
        {"NoChild", "<v/>", true, "", true, ""},
        {"Text", "<v>a &amp; b</v>", true, "a & b", true, "a & b"},
        {"TextBeforeElement", "<v>a<x/>b</v>", true, "a", true, "a"},
        {"ElementFirst", "<v><x/>b</v>", false, "keep", false, ""},
        {"CdataFirst", "<v><![CDATA[c]]></v>", false, "keep", false, ""},
        {"NotAscii", "<v>caf\xC3\xA9 &lt;1&gt;</v>", true, "caf\xC3\xA9 <1>", true,
         "caf\xC3\xA9 <1>"},
        {"Long", "<v>0123456789012345678901234567890123456789</v>", true,
         "0123456789012345678901234567890123456789", true,
         "0123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const XMLNode v = Parse(c.text);
        NString text("keep");
        EXPECT_EQ(v.GetText(text), c.read);
        EXPECT_EQ(Std(text), c.value);
        NBigString longText;
        ASSERT_TRUE(longText.Append(NStr("keep")));
        EXPECT_EQ(v.GetLongText(longText), c.longRead);
        EXPECT_EQ(Std(longText), c.longValue);
    }
    // One string read again and again holds each text alone, ended where it ends.
    NBigString reused;
    // The long text comes first, so that anything left over from it would show behind the shorter
    // ones.
    for (const char* text : {"<v>a long first text</v>", "<v>xy</v>", "<v/>", "<v>\xC3\xA9</v>",
                             "<v>z</v>"})
    {
        SCOPED_TRACE(text);
        const XMLNode v = Parse(text);
        NString expected;
        ASSERT_TRUE(v.GetText(expected));
        ASSERT_TRUE(v.GetLongText(reused));
        EXPECT_EQ(Std(reused), Std(expected));
        // The terminator has to move with the text: after the 17 characters of the first one, "xy"
        // must end at index 2.
        EXPECT_EQ(std::strlen(reused.GetText()), std::size_t(reused.GetLength()));
    }
}

TEST_F(XMLNodeTest, CdataIsTheFirstSectionAmongTheChildren)
{
    struct Case
    {
        const char* text;
        bool read;
        const char* value;
    };
    // Unlike GetText, this looks past other children: the text "a" is skipped and the first of the
    // two sections is taken. An element without children reads as empty with success, one with
    // children but no section fails, and both drop the old "keep".
    const Case cases[] = {{"<v/>", true, ""},
                          {"<v>a<![CDATA[x < y]]><![CDATA[z]]></v>", true, "x < y"},
                          {"<v>a</v>", false, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        NBigString out;
        ASSERT_TRUE(out.Append(NStr("keep")));
        EXPECT_EQ(Parse(c.text).GetCDATA(out), c.read);
        EXPECT_EQ(Std(out), c.value);
    }
}

TEST_F(XMLNodeTest, ChildrenAreFoundByExactName)
{
    // The tree holds a text, a Peak in other case and a Peak one level down, so a search that is
    // too loose or too deep gives a wrong count.
    const XMLNode root =
        Parse("<R>t<Peak id=\"1\"/><peak/><Group><Peak id=\"3\"/></Group><Peak id=\"4\"/>"
              "<Match_Set/></R>");
    XMLNode found;
    ASSERT_TRUE(root.FindChild(Tag("Peak"), found));
    int id = 0;
    EXPECT_TRUE(found.GetAttributeInt(Tag("id"), id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(root.FindChild(Tag("PEAK"), found));
    // A failed search empties the output, so the Peak found before does not linger in it.
    EXPECT_TRUE(found.IsEmpty());
    // The blank in the tag matches the underscore in the document.
    EXPECT_TRUE(root.FindChild(Tag("Match Set"), found));

    NDynamicArray<XMLNode*> list;
    // The flag chooses the depth: false gives the direct children 1 and 4, true adds the nested 3
    // in document order. The list is filled anew by each call, or the second count would be 5.
    root.GetChildrenNamed(Tag("Peak"), false, list);
    EXPECT_EQ(list.GetCount(), 2);
    root.GetChildrenNamed(Tag("Peak"), true, list);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list[1]->GetAttributeInt(Tag("id"), id));
    EXPECT_EQ(id, 3);
    root.GetChildren(list);
    // Peak, peak, Group, Peak and Match_Set; the leading text is not among them.
    EXPECT_EQ(list.GetCount(), 5);
    list.DeleteAll();

    // As handles: the direct children of that exact name alone, in order; the list is emptied.
    std::vector<XMLNode> handles{root};
    // The vector starts with root in it. Had it not been emptied, root, which has no id, would
    // show up as a leading -1.
    root.GetChildrenNamed(Tag("Peak"), handles);
    std::vector<int> ids;
    for (const XMLNode& handle : handles)
        ids.push_back(handle.GetAttributeInt(Tag("id"), id) ? id : -1);
    EXPECT_EQ(ids, (std::vector<int>{1, 4}));
    XMLNode text;
    ASSERT_TRUE(root.GetFirstChild(text));
    // Asked of a text node, the search finds nothing but must still clear the two handles of the
    // last call.
    text.GetChildrenNamed(Tag("Peak"), handles);
    EXPECT_TRUE(handles.empty());
}

TEST_F(XMLNodeTest, ElementsAddedAfterADeepSearchAreFoundByTheNextOne)
{
    XMLNode root = Parse("<R><Group/><Tail><Peak id=\"1\"/></Tail></R>");
    XMLNode group;
    ASSERT_TRUE(root.FindChild(Tag("Group"), group));
    NDynamicArray<XMLNode*> list;
    // This first deep search matters: whatever it leaves behind must not hide the elements that
    // are added next.
    root.GetChildrenNamed(Tag("Peak"), true, list);
    EXPECT_EQ(list.GetCount(), 1);

    // Added before the element the last search ended on, and below an element made just now:
    // in document order, linked both ways.
    XMLNode added = group.AddElementWithText(Tag("Peak"), NStr("two"));
    XMLNode inner = group.AddElement(Tag("Inner"));
    (void)inner.AddElement(Tag("Peak"));
    root.GetChildrenNamed(Tag("Peak"), true, list);
    ASSERT_EQ(list.GetCount(), 3);
    // Nodes are handles, so identity is checked on the DOM nodes below them. The new Peak stands
    // in Group, before Tail, and so comes ahead of the one found earlier.
    EXPECT_EQ(list[0]->GetDOMNode(), added.GetDOMNode());
    EXPECT_EQ(ChildNames(group), "Peak Inner ");
    XMLNode parent;
    added.GetParent(parent);
    EXPECT_EQ(parent.GetDOMNode(), group.GetDOMNode());
    NString text;
    EXPECT_TRUE(added.GetText(text));
    EXPECT_EQ(Std(text), "two");
    EXPECT_NE(Written(root).find("<Peak>two</Peak>"), std::string::npos) << Written(root);
    list.DeleteAll();
}

// New elements are linked after whatever the element already holds, in both directions.
TEST_F(XMLNodeTest, AddedElementsFollowEveryKindOfChild)
{
    // The last child is in turn absent, a text, an element, a comment, a CDATA section and a
    // processing instruction, since the new element must be linked behind each of them.
    const char* texts[] = {"<R/>",
                           "<R>t</R>",
                           "<R><a/></R>",
                           "<R><!--c--></R>",
                           "<R><a/><![CDATA[x<]]></R>",
                           "<R><?pi d?><a/></R>",
                           "<R><!--c-->t<a/><?pi d?></R>"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        XMLNode root = Parse(text);
        xercesc::DOMNode* dom = root.GetDOMNode();
        // Taken before anything is added; for "<R/>" it is null, and then N must have no previous
        // sibling.
        xercesc::DOMNode* oldLast = dom->getLastChild();
        const std::string before = ChildNames(root);
        const XMLNode n = root.AddElement(Tag("N"));
        const XMLNode m = root.AddElementWithText(Tag("M"), NStr("v"));
        EXPECT_EQ(ChildNames(root), before + "N M ");
        EXPECT_EQ(dom->getLastChild(), m.GetDOMNode());
        EXPECT_EQ(m.GetDOMNode()->getPreviousSibling(), n.GetDOMNode());
        EXPECT_EQ(n.GetDOMNode()->getPreviousSibling(), oldLast);
        EXPECT_EQ(n.GetDOMNode()->getNextSibling(), m.GetDOMNode());
        EXPECT_EQ(m.GetDOMNode()->getNextSibling(), nullptr);
        EXPECT_EQ(m.GetDOMNode()->getParentNode(), dom);
        // Only in an empty element does N also become the first child.
        if (oldLast == nullptr)
        {
            EXPECT_EQ(dom->getFirstChild(), n.GetDOMNode());
        }
        EXPECT_NE(Written(root).find("<N/>"), std::string::npos) << Written(root);
        EXPECT_NE(Written(root).find("<M>v</M>"), std::string::npos) << Written(root);
        // Taken out again, the element leaves the others linked.
        EXPECT_TRUE(root.RemoveChild(n));
        // M must now follow the old children directly, with no gap where N was.
        EXPECT_EQ(ChildNames(root), before + "M ");
    }
}

// Attributes read and write as the library keeps them: by name, one value each.
TEST_F(XMLNodeTest, AttributesSetInAnyOrderAreKeptByName)
{
    XMLNode root = Parse("<R><P z=\"0\"/></R>");
    XMLNode e = root.AddElement(Tag("E"));
    EXPECT_TRUE(e.SetAttributeInt(Tag("b"), 2));
    EXPECT_TRUE(e.SetAttribute(Tag("a"), NStr("1 & <2>")));
    EXPECT_TRUE(e.SetAttribute(Tag("c"), NStr("")));
    EXPECT_TRUE(e.SetAttributeInt(Tag("a"), 9));
    XMLNode p;
    ASSERT_TRUE(root.FindChild(Tag("P"), p));
    EXPECT_TRUE(p.SetAttributeInt(Tag("y"), 5));
    // Setting "a" a second time replaces its value and adds no second attribute. The order is by
    // name although b was set first, and y goes ahead of the z that came from the parser.
    EXPECT_EQ(Written(e), "<E a=\"9\" b=\"2\" c=\"\"/>");
    EXPECT_EQ(Written(p), "<P y=\"5\" z=\"0\"/>");
    NString value;
    ASSERT_TRUE(e.GetAttribute(Tag("b"), value));
    EXPECT_EQ(Std(value), "2");
    auto* element = static_cast<xercesc::DOMElement*>(e.GetDOMNode());
    // The attribute must also look right to the library itself: owned by its element, marked as
    // specified, and holding its value as a single text child that points back to it.
    xercesc::DOMAttr* b = element->getAttributeNode(u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getOwnerElement(), element);
    EXPECT_TRUE(b->getSpecified());
    ASSERT_NE(b->getFirstChild(), nullptr);
    EXPECT_EQ(b->getFirstChild(), b->getLastChild());
    EXPECT_EQ(b->getFirstChild()->getParentNode(), b);
    // The library's own change of a value made here replaces its text.
    b->setValue(u"3");
    EXPECT_EQ(Written(e), "<E a=\"9\" b=\"3\" c=\"\"/>");
    // Still three: neither the second value of "a" nor the change through the library has left an
    // extra attribute behind.
    EXPECT_EQ(element->getAttributes()->getLength(), 3u);
}

// A copy, into another document or its own, writes as its source writes and is its own.
TEST_F(XMLNodeTest, ACopyWritesAsItsSourceWrites)
{
    const char* texts[] = {
        "<L a=\"1\" b=\"x&amp;y &lt; &quot;z&quot;\"><r c=\"2\">t&lt;1</r><!--note-->"
        "<![CDATA[raw<]]><?pi data?><e/>tail</L>",
        "<L>\n  <r>\n    <s k=\"\"/>\n  </r>\n  mixed <b>bold</b> text\n</L>",
        "<L/>"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const XMLNode source = Parse(text);
        XMLNode other = Parse("<Other><first/></Other>");
        XMLNode copy = other.AppendCopy(source);
        ASSERT_FALSE(copy.IsEmpty());
        EXPECT_EQ(Written(copy), Written(source));
        EXPECT_EQ(ChildNames(other), "first L ");
        XMLNode own = Parse(text);
        // The element is copied into itself. The copy must hold what the element held before the
        // call, or it would contain itself; source is a separate parse of the same text and serves
        // as the measure.
        const XMLNode again = own.AppendCopy(own);
        EXPECT_EQ(Written(again), Written(source));
        (void)copy.SetAttributeInt(Tag("a"), 7);
        // The copy has just been given a new value for "a", so a source that shared attributes
        // with it would now differ from a fresh parse.
        EXPECT_EQ(Written(XMLNode(source.GetDOMNode())), Written(Parse(text)));
    }
}

TEST_F(XMLNodeTest, InsertCopyAfterPlacesBeforeAFollowingElementOnly)
{
    struct Case
    {
        const char* name;
        int after; // index of the child to insert after; -1 none
        const char* expected;
    };
    // The copy goes in between only if the sibling that follows is an element. Behind b comes a
    // text, so the copy is appended and lands after that text, not directly after b. An empty
    // "after" node appends too.
    const Case cases[] = {{"NoAfterAppends", -1, "a b # s "},
                          {"BeforeFollowingElement", 0, "a s b # "},
                          {"FollowedByTextAppends", 1, "a b # s "},
                          {"AfterLastAppends", 2, "a b # s "}};
    const XMLNode source = Parse("<s><inner/></s>");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XMLNode root = Parse("<R><a/><b/>text</R>");
        XMLNode after;
        if (c.after >= 0)
        {
            root.GetFirstChild(after);
            for (int i = 0; i < c.after; ++i)
                after.GetNextSibling(after);
        }
        const XMLNode copy = root.InsertCopyAfter(source, after);
        EXPECT_EQ(ChildNames(root), c.expected);
        // The copy is deep: the child of the source comes along.
        EXPECT_EQ(ChildNames(copy), "inner ");
    }
}

TEST_F(XMLNodeTest, SetTextReplacesTheFirstChildOrAddsText)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // An element as first child is neither replaced nor joined by a text: the call changes nothing
    // there.
    const Case cases[] = {
        {"<v/>", "<v>new</v>"}, {"<v>old</v>", "<v>new</v>"}, {"<v><x/></v>", "<v>\n  <x/>\n</v>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        XMLNode v = Parse(c.text);
        v.SetText(NStr("new"));
        EXPECT_EQ(Written(v), c.expected);
    }
    // A text set on an element built just now is linked both ways, as the library links it.
    XMLNode root = Parse("<R><a/></R>");
    XMLNode path = root.AddElement(Tag("P"));
    path.SetText(NStr("p"));
    (void)root.AddElement(Tag("Q"));
    xercesc::DOMNode* element = path.GetDOMNode();
    xercesc::DOMNode* text = element->getFirstChild();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(element->getLastChild(), text);
    EXPECT_EQ(text->getParentNode(), element);
    EXPECT_EQ(text->getPreviousSibling(), nullptr);
    EXPECT_EQ(text->getNextSibling(), nullptr);
    NBigString byLibrary;
    // Writing through the library follows its own view of the links, so a text that was linked
    // wrongly would make the two outputs differ.
    EXPECT_TRUE(root.WriteToStringByLibrary(NStr(), NStr(), byLibrary));
    EXPECT_EQ(Std(byLibrary), Written(root));
    EXPECT_EQ(Written(root), "<R>\n  <a/>\n  <P>p</P>\n  <Q/>\n</R>");
    // A text set by SetText is replaced by the next call like a parsed one.
    path.SetText(NStr("q"));
    EXPECT_EQ(Written(path), "<P>q</P>");
}

TEST_F(XMLNodeTest, BuildingRefusesNamesXmlDoesNotAllow)
{
    XMLNode root = Parse("<R/>");
    // There are two ways to refuse: an empty name, or a parent that is empty, gives back an empty
    // node, while a name with a character that XML forbids in that place throws.
    EXPECT_TRUE(root.AddElement(NTagName()).IsEmpty());
    EXPECT_THROW(root.AddElement(Tag("m<z")), NXMLException);
    EXPECT_THROW(root.AddElementWithText(Tag("2nd"), NStr("x")), NXMLException);
    EXPECT_TRUE(XMLNode().AddElement(Tag("a")).IsEmpty());
    EXPECT_THROW(root.SetAttribute(Tag("m<z"), NStr("1")), NXMLException);
    EXPECT_THROW(root.SetAttributeInt(Tag("m<z"), 1), NXMLException);
    // The refused calls have left no half-built element or attribute in the tree.
    EXPECT_EQ(Written(root), "<R/>");
}

TEST_F(XMLNodeTest, PathElementsReadBackAndConvertSeparators)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool read;
        const char* path;
    };
    // A missing Path element is no error; it reads as the empty path. An element inside Path is
    // one, but the path is emptied all the same. Backslashes come back as forward slashes.
    const Case cases[] = {
        {"NoPathElement", "<R/>", true, ""},
        {"EmptyPathElement", "<R><Path/></R>", true, ""},
        {"Plain", "<R><Path>/data/run 1.raw</Path></R>", true, "/data/run 1.raw"},
        {"StoredWithBackslashes", "<R><Path>C:\\data\\run.raw</Path></R>", true, "C:/data/run.raw"},
        {"ElementInside", "<R><Path><x/></Path></R>", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a path, so that a read that leaves the old one in place is noticed.
        NFilePath path(NFilePath::Empty(), NStr("/previous"));
        EXPECT_EQ(ReadPathElement(Parse(c.text), path), c.read);
        EXPECT_EQ(Std(path.GetString()), c.path);
    }

    XMLNode root = Parse("<R/>");
    WritePathElement(root, NFilePath(NFilePath::Empty(), NStr("/a/b c.raw")));
    EXPECT_EQ(Written(root), "<R>\n  <Path>/a/b c.raw</Path>\n</R>");
}

TEST_F(XMLNodeTest, AttributesAreFoundIgnoringCase)
{
    const XMLNode root = Parse("<R mass_STEP=\"0.5\" b=\"\"/>");
    NString value;
    // Two things are bridged here: the case, and the blank of the tag against the underscore of
    // the attribute.
    EXPECT_TRUE(root.GetAttributeIgnoringCase(Tag("Mass Step"), value));
    EXPECT_EQ(Std(value), "0.5");
    EXPECT_TRUE(root.GetAttributeIgnoringCase(Tag("B"), value));
    // An attribute with an empty value is found, which tells it apart from a missing one.
    EXPECT_EQ(Std(value), "");
    EXPECT_FALSE(root.GetAttributeIgnoringCase(Tag("c"), value));
    EXPECT_FALSE(XMLNode().GetAttributeIgnoringCase(Tag("b"), value));
    // Values read as the library gives them: escapes undone, built and replaced ones too.
    XMLNode other = Parse("<R A=\"x &amp; &lt;y&gt;&#x9;z\" e=\"caf\xC3\xA9\"/>");
    EXPECT_TRUE(other.GetAttributeIgnoringCase(Tag("a"), value));
    // The tab is kept because the markup gives it as a character reference; a plain tab in an
    // attribute value would be parsed as a blank.
    EXPECT_EQ(Std(value), "x & <y>\tz");
    EXPECT_TRUE(other.GetAttributeIgnoringCase(Tag("E"), value));
    EXPECT_EQ(Std(value), "caf\xC3\xA9");
    EXPECT_TRUE(other.SetAttribute(Tag("n"), NStr("1")));
    EXPECT_TRUE(other.GetAttributeIgnoringCase(Tag("N"), value));
    EXPECT_EQ(Std(value), "1");
    EXPECT_TRUE(other.SetAttribute(Tag("n"), NStr("2")));
    EXPECT_TRUE(other.SetAttribute(Tag("A"), NStr("3")));
    // Both lookups come after a replacement, one of a value set here and one of a parsed value, so
    // a value remembered from an earlier lookup would show.
    EXPECT_TRUE(other.GetAttributeIgnoringCase(Tag("N"), value));
    EXPECT_EQ(Std(value), "2");
    EXPECT_TRUE(other.GetAttributeIgnoringCase(Tag("a"), value));
    EXPECT_EQ(Std(value), "3");
}

TEST_F(XMLNodeTest, RemovingIndentationKeepsTextsOfLeaves)
{
    XMLNode root = Parse("<R>\n  <A> spaced </A>\n  <B>\n    <C>  </C>\n  </B>\n  tail\n</R>");
    root.RemoveIndentation();
    // Texts of white space alone are gone where elements stand beside them. The one "#" left is
    // the text around "tail", which holds more than white space.
    EXPECT_EQ(ChildNames(root), "A B # ");
    XMLNode a;
    ASSERT_TRUE(root.FindChild(Tag("A"), a));
    NString text;
    ASSERT_TRUE(a.GetText(text));
    EXPECT_EQ(Std(text), " spaced ");
    XMLNode b;
    ASSERT_TRUE(root.FindChild(Tag("B"), b));
    XMLNode c;
    ASSERT_TRUE(b.FindChild(Tag("C"), c));
    ASSERT_TRUE(c.GetText(text));
    // C has no elements, so its two blanks are its content and stay.
    EXPECT_EQ(Std(text), "  ");
    // Written, read and written again: the pretty printer adds nothing.
    XMLNode first = Parse("<R>\n  <A> spaced </A>\n  <B>\n    <C>  </C>\n  </B>\n</R>");
    first.RemoveIndentation();
    const std::string once = Written(first);
    XMLNode again = Parse(once);
    again.RemoveIndentation();
    // Indentation that the writer added is removed again after reading, so repeated saving does
    // not make the file grow.
    EXPECT_EQ(Written(again), once);
}

// Trees of plain names and texts are written without the library: every byte as it writes them.
TEST_F(XMLNodeTest, TreesAreWrittenAsTheLibraryWritesThem)
{
    const auto byLibrary = [](const XMLNode& node)
    {
        NBigString out;
        // The reference: both helpers pass the same two leading strings, so what is written ahead
        // of the element is compared as well.
        EXPECT_TRUE(node.WriteToStringByLibrary(NStr("<?d?>"), NStr("<?s?>"), out));
        return Std(out);
    };
    const auto written = [](const XMLNode& node)
    {
        NBigString out;
        EXPECT_TRUE(node.WriteToString(NStr("<?d?>"), NStr("<?s?>"), out));
        return Std(out);
    };
    const char* texts[] = {
        "<R/>",
        "<R>t</R>",
        "<R a=\"1\"/>",
        "<R a=\"\" b=\"x\"><s c=\"\"></s></R>",
        "<R b=\"x &amp; &lt;y&gt; &quot;q&quot; 'a'\" a=\"&#x9;&#xA;\">&amp;&lt;&gt;\"'\tz\n</R>",
        "<R><a/><b>v</b><c k=\"1\"><d><e/></d></c></R>",
        "<R x=\"1\"><a.b-c_d1>9</a.b-c_d1></R>",
        "<R><a> </a><b>\n\t</b><c/></R>",
        "<R><a>x </a><b><c>t\n</c></b><d>\r</d></R>",
        // Anything else is the library's: comments, sections, mixed content, others' names.
        "<R><!--c--><a/></R>",
        "<R><![CDATA[x<]]></R>",
        "<R>t<a/></R>",
        "<R><a/>t</R>",
        "<R>\n  <a/>\n</R>",
        "<R><?pi d?></R>",
        "<R>caf\xC3\xA9</R>",
        "<R a=\"\xC3\xA9\"/>",
        "<R>a&#xD;b</R>",
        "<p:R xmlns:p=\"urn:x\"><p:a/></p:R>",
        "<R xmlns=\"urn:x\"><a/></R>",
        "<R:a/>"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const XMLNode root = Parse(text);
        // No expected text is spelled out, so a new case needs only its markup. An output that is
        // wrong in the same way in both writers would pass.
        EXPECT_EQ(written(root), byLibrary(root));
    }

    // Built through the nodes: empty texts and values, every plain character, nesting.
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(Tag("Top")));
    XMLNode top = tree.GetRoot();
    // Together with the loop this gives 97 characters: tab, line feed and the 95 from blank to
    // tilde, among them the ones that markup has to escape.
    std::string all = "\t\n";
    for (int c = 0x20; c < 0x7F; ++c)
        all += char(c);
    (void)top.AddElement(Tag("None")).SetAttribute(Tag("v"), NStr(""));
    (void)top.AddElementWithText(Tag("Empty"), NStr(""));
    // A fixed seed builds the same tree on every run, so a failure can be repeated.
    unsigned seed = 7;
    XMLNode at = top;
    for (int i = 0; i < 300; ++i)
    {
        // The product is meant to wrap, which is well defined for unsigned numbers. With 32 bits
        // the first step gives 3429651764: from becomes 19 and the length 2, so piece is "12", and
        // the choice below is 2, which adds an Item with a="0" and b="12".
        seed = seed * 1103515245u + 12345u;
        const std::size_t from = (seed >> 8) % all.size();
        // One to nine characters; substr cuts the piece short when it starts near the end.
        const std::string piece = all.substr(from, 1 + (seed >> 4) % 9);
        const NTagName name(NStr(i % 3 == 0 ? "Item" : i % 3 == 1 ? "x-y.z" : "_n"));
        // One value in four goes a level deeper, and at never climbs back, so later elements
        // gather further down. One in four adds a text, the other two an element with attributes,
        // set as b before a so that the writer must give them in name order.
        if ((seed >> 20) % 4 == 0)
            at = at.AddElement(name); // deeper
        else if ((seed >> 20) % 4 == 1)
            (void)at.AddElementWithText(name, NStr(piece.c_str(), int(piece.size())));
        else
        {
            XMLNode e = at.AddElement(name);
            (void)e.SetAttribute(Tag("b"), NStr(piece.c_str(), int(piece.size())));
            (void)e.SetAttributeInt(Tag("a"), i);
        }
        SCOPED_TRACE(i);
        // Compared after each step, so that the trace names the first addition on which the
        // writers part.
        EXPECT_EQ(written(top), byLibrary(top));
    }
    // A text of plain characters only, then one that is not.
    XMLNode plain = top.AddElementWithText(Tag("Plain"), NStr("a\tb\nc &<>\"'"));
    EXPECT_EQ(written(top), byLibrary(top));
    // In element text the quotes stay as they are; only the ampersand and the angle brackets are
    // escaped.
    EXPECT_NE(written(top).find("<Plain>a\tb\nc &amp;&lt;&gt;\"'</Plain>"), std::string::npos);
    // Changes a node that has been written as plain already, so nothing concluded about the tree
    // at the last writing may be relied on now.
    plain.SetText(NStr("a\rb"));
    EXPECT_EQ(written(top), byLibrary(top));
}
