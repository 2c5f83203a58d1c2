/*
 * Pins down what XMLTree reads, writes and refuses, mostly by passing whole documents through it
 * and comparing exact text. BuildSample supplies the tree for the writing and file tests,
 * TempFolder holds the files, and a MessageRecorder created before a read collects the boxes that
 * read shows. The damaged documents run as a parameterised suite that checks the false answer, the
 * single notice and the empty tree together. Later tests bound memory and nesting depth and check
 * that a tree can be reused after a refusal.
 */
#include "base/XMLTree.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NTagName.h"
#include "base/XMLLibrary.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

extern char** environ;

namespace
{
// No line break follows the declaration when a tree is written, so expected texts append the root
// tag directly to it.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

std::string Std(const NBaseString& s)
{
    return MessageRecorder::Std(s);
}

NFilePath PathOf(const std::string& path)
{
    return NFilePath(NFilePath::Empty(), NStr(path.c_str()));
}

/// xmllint's full path from $PATH; empty when it is not installed.
std::string FindXmllint()
{
    const char* search = std::getenv("PATH");
    std::stringstream folders(search != nullptr ? search : "/usr/bin:/bin");
    std::string folder;
    // An empty entry is skipped, because it would turn into "/xmllint" in the root folder:
    // "/usr/bin::/bin" yields "/usr/bin", "" and "/bin".
    while (std::getline(folders, folder, ':'))
    {
        const std::string candidate = folder + "/xmllint";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

/// xmllint --noout's exit status for path; -1 when it could not be run.
int RunXmllint(const std::string& xmllint, const std::string& path)
{
    // The argument list takes pointers to writable characters, so each argument gets a local
    // string that outlives the spawn.
    std::string noout = "--noout";
    std::string file = path;
    std::string program = xmllint;
    char* argv[] = {program.data(), noout.data(), file.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn does not search $PATH, which is why the full path is needed, and it returns the
    // error number itself, so anything but 0 means that no child was started.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status. It is reported as -1 like a failed start, so
    // it cannot pass for a 0.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Root "Match Set" with nested elements, numbers, attributes and text that needs escaping.
void BuildSample(XMLTree& tree)
{
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Match Set"))));
    XMLNode root = tree.GetRoot();
    root.AddElementWithInt(NTagName(NStr("Version")), 3);
    XMLNode info = root.AddElement(NTagName(NStr("Run Info")));
    info.SetAttribute(NTagName(NStr("kind")), NStr("raw"));
    info.AddElementWithText(NTagName(NStr("Name")), NStr("a < b & \"c\""));
    info.AddElementWithDouble(NTagName(NStr("Scale")), 0.5);
    root.AddElement(NTagName(NStr("Empty")));
}
} // namespace

TEST(XMLTree, WritesTheStoredFormExactly)
{
    XMLTree tree;
    BuildSample(tree);
    NBigString text;
    ASSERT_TRUE(tree.WriteToString(text));
    // Shows the stored form in full: a blank in a display name becomes an underscore, each level
    // is indented by two spaces, an element without content is closed in its own tag, and no line
    // break follows the root. In text, < and & are escaped while double quotes stay as they are.
    EXPECT_EQ(Std(text), kDeclaration + "<Match_Set>\n"
                                        "  <Version>3</Version>\n"
                                        "  <Run_Info kind=\"raw\">\n"
                                        "    <Name>a &lt; b &amp; \"c\"</Name>\n"
                                        "    <Scale>0.5</Scale>\n"
                                        "  </Run_Info>\n"
                                        "  <Empty/>\n"
                                        "</Match_Set>");
}

TEST(XMLTree, WriteReadWriteGivesIdenticalText)
{
    XMLTree first;
    BuildSample(first);
    XMLNode extra = first.GetRoot().AddElement(NTagName(NStr("Notes")));
    // The literal is split before the e because a hex escape takes in every hex digit after it:
    // "\x9Fe" would be read as one escape. The bytes cover two-byte and three-byte UTF-8
    // sequences.
    extra.AddElementWithText(NTagName(NStr("Unit")),
                             NStr("\xC2\xB5m \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F"
                                  "e \xE6\x97\xA5\xE6\x9C\xAC"));
    // This section stands beside child elements, so the second writing must neither escape its <
    // and && nor move it.
    extra.AddCDATASection(NStr("x < y && z"));
    // The line break, the tab and the trailing blank are content. A reader or writer that trimmed
    // or re-indented text would show up as a difference in the second text.
    extra.AddElementWithText(NTagName(NStr("Lines")), NStr("one\ntwo\t three "));
    NBigString written;
    ASSERT_TRUE(first.WriteToString(written));

    XMLTree second;
    ASSERT_TRUE(second.ReadText(written, NTagName(NStr("Match Set")), true, NStr("test")));
    NBigString rewritten;
    ASSERT_TRUE(second.WriteToString(rewritten));
    EXPECT_EQ(Std(rewritten), Std(written));
}

TEST(XMLTree, FileRoundTripIsIdenticalAndWellFormed)
{
    TempFolder folder;
    const std::string firstPath = folder / "deep/folder/first.xml";
    const std::string secondPath = folder / "second.xml";
    XMLTree first;
    BuildSample(first);
    ASSERT_TRUE(first.WriteFile(PathOf(firstPath)));

    const std::string bytes = TempFolder::ReadBytes(firstPath);
    // 11 is the length of "<Match_Set>", so this compares the declaration and the root tag with
    // nothing between them.
    EXPECT_EQ(bytes.substr(0, kDeclaration.size() + 11), kDeclaration + "<Match_Set>");
    // Text files end their lines with CR LF on disk.
    EXPECT_NE(bytes.find("<Match_Set>\r\n  <Version>3</Version>\r\n"), std::string::npos);

    XMLTree second;
    ASSERT_TRUE(second.ReadFile(PathOf(firstPath), NTagName(NStr("Match Set")), true, true));
    ASSERT_TRUE(second.WriteFile(PathOf(secondPath)));
    // Equal bytes mean that indentation and line ends neither pile up nor get lost: a CR that
    // survived the read as content would make the second file differ.
    EXPECT_EQ(TempFolder::ReadBytes(secondPath), bytes);

    // Comes last, since skipping ends the test: without xmllint the checks above have still run,
    // and only the second opinion on well-formedness is left out.
    const std::string xmllint = FindXmllint();
    if (xmllint.empty())
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(RunXmllint(xmllint, firstPath), 0);
}

TEST(XMLTree, NonAsciiTextAndNamesRoundTrip)
{
    // Mixes sequences of two, three and four bytes. The last character lies beyond U+FFFF and
    // takes a surrogate pair in the parser's UTF-16 strings, so a conversion that handles single
    // units only would break it.
    const std::string text = "Fl\xC3\xA4"
                             "che \xE2\x82\xAC 10 \xF0\x9F\x94\xAC";
    const std::string name = "Gr\xC3\xB6\xC3\x9F"
                             "e";
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Root"))));
    XMLNode root = tree.GetRoot();
    // The element name is non-ASCII too, so the name conversion is tested in both directions: here
    // on writing, and by FindChild after the read.
    XMLNode element = root.AddElementWithText(NTagName(NStr(name.c_str())), NStr(text.c_str()));
    element.SetAttribute(NTagName(NStr("note")), NStr(text.c_str()));
    NBigString written;
    ASSERT_TRUE(tree.WriteToString(written));
    // Stored as the UTF-8 bytes themselves, not as character references.
    EXPECT_NE(Std(written).find(text), std::string::npos);

    XMLTree read;
    ASSERT_TRUE(read.ReadText(written, NTagName(NStr("Root")), true, NStr()));
    XMLNode found;
    ASSERT_TRUE(read.GetRoot().FindChild(NTagName(NStr(name.c_str())), found));
    NString value;
    EXPECT_TRUE(found.GetText(value));
    EXPECT_EQ(Std(value), text);
    EXPECT_TRUE(found.GetAttribute(NTagName(NStr("note")), value));
    EXPECT_EQ(Std(value), text);
}

TEST(XMLTree, ReadsTextsInTheirDeclaredEncoding)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The three texts hold the same word. The lone byte E9 of the Latin-1 text is not valid UTF-8,
    // so that row passes only if the declaration is obeyed, and the value comes out as C3 A9 in
    // every row.
    const Case cases[] = {
        {"NoDeclarationIsUtf8", "<Root>caf\xC3\xA9</Root>"},
        {"DeclaredLatin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Root>caf\xE9</Root>"},
        {"DeclaredUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root>caf\xC3\xA9</Root>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XMLTree tree;
        // A default NTagName puts no condition on the root's name.
        ASSERT_TRUE(tree.ReadText(NStr(c.text.c_str()), NTagName(), true, NStr()));
        NString value;
        EXPECT_TRUE(tree.GetRoot().GetText(value));
        EXPECT_EQ(Std(value), "caf\xC3\xA9");
    }
}

TEST(XMLTree, CreatedRootHasNoParentAndIsWritten)
{
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Script"))));
    // Starts out as the root itself rather than empty, so that the check below proves GetParent
    // cleared it.
    XMLNode parent(tree.GetRoot());
    tree.GetRoot().GetParent(parent);
    EXPECT_TRUE(parent.IsEmpty());
    NBigString text;
    ASSERT_TRUE(tree.WriteToString(text));
    EXPECT_EQ(Std(text), kDeclaration + "<Script/>");
}

TEST(XMLTree, ChecksTheRootNameIgnoringCase)
{
    const NTagName expected(NStr("Match Set"));
    {
        // The inner block ends this recorder before the next one is created, so each counts the
        // boxes of its own read only.
        MessageRecorder messages;
        XMLTree tree;
        // The expected name is compared in its stored form: "Match Set" becomes "Match_Set", which
        // equals "match_set" once case is ignored.
        EXPECT_TRUE(tree.ReadText(NStr("<match_set/>"), expected, true, NStr("a.xml")));
        EXPECT_TRUE(messages.Messages().empty());
    }
    MessageRecorder messages;
    XMLTree tree;
    EXPECT_FALSE(tree.ReadText(NStr("<Project/>"), expected, true, NStr("a.xml")));
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& m = messages.Messages()[0];
    EXPECT_EQ(m.kind, NMessageKind::Error);
    EXPECT_EQ(m.title, "Read XML");
    EXPECT_EQ(m.text, "Bad data format");
    // The notice quotes the name found as it stands in the text, the expected name in its stored
    // form, and puts the source name given to ReadText on a line of its own.
    EXPECT_EQ(m.detail,
              "The data format corresponds to a 'Project' instead of 'Match_Set'.\na.xml");
    EXPECT_EQ(m.checkBox, 0); // no key: always shown
}

TEST(XMLTree, ReadFileReportsFilesItCannotUse)
{
    TempFolder folder;
    const std::string plain = folder / "plain.xml";
    const std::string capital = folder / "capital.xml";
    TempFolder::WriteBytes(plain, "<Root>1</Root>");
    TempFolder::WriteBytes(capital, "<?XML version=\"1.0\"?><Root>1</Root>");
    const std::string missing = folder / "missing.xml";
    struct Case
    {
        const char* name;
        std::string path;
        bool declarationRequired;
        bool expected;
        std::string detail;
    };
    // The rows fail at successive stages, each with its own text: opening the file, looking for
    // the declaration, parsing. The declaration is looked for only when the caller requires it, so
    // the same plain file is refused in one row and read in the next.
    const Case cases[] = {
        {"Missing", missing, false, false, "The file '" + missing + "' cannot be opened."},
        {"NoDeclarationRefused", plain, true, false, "The file '" + plain + "' is not a XML file."},
        {"NoDeclarationAllowed", plain, false, true, ""},
        // "<?XML" counts as a declaration, but the parser takes it for a reserved instruction.
        {"CapitalDeclaration", capital, true, false, "The XML text can not be parsed.\n" + capital},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        XMLTree tree;
        EXPECT_EQ(
            tree.ReadFile(PathOf(c.path), NTagName(NStr("Root")), true, c.declarationRequired),
            c.expected);
        if (c.expected)
        {
            // A successful read must be silent as well. Accepted rows stop here because the checks
            // below expect exactly one message.
            EXPECT_TRUE(messages.Messages().empty());
            continue;
        }
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].detail, c.detail);
    }
}

TEST(XMLTree, ReadFileHeadStopsBeforeTheNamedChild)
{
    TempFolder folder;
    const std::string path = folder / "head.xml";
    struct Case
    {
        const char* name;
        std::string text;
        bool expected;
        const char* children; // the root's child elements read, by name
    };
    // Only a direct child of the root stops the reading, with case ignored. In StopsThere, A and B
    // are kept and D is never reached; in WithoutItWhole the name occurs inside B, so the document
    // is read to its end. Up to the stop, the text must be well-formed and the root must have the
    // expected name.
    const Case cases[] = {
        {"StopsThere", "<Root><A>1</A><B/><match_set><C/></match_set><D/></Root>", true, "A,B"},
        // Nothing from the named child on is parsed: damage there goes unnoticed.
        {"DamageAfterIgnored", "<Root><A>1</A><Match_Set><C></Root", true, "A"},
        {"DamageBeforeRefused", "<Root><A>1</B><Match_Set/></Root>", false, ""},
        {"WithoutItWhole", "<Root><A/><B><Match_Set/></B></Root>", true, "A,B"},
        {"CutBeforeIt", "<Root><A>1</A><B", false, ""},
        {"WrongRoot", "<Other><A/><Match_Set/></Other>", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder::WriteBytes(path, c.text);
        XMLTree tree;
        ASSERT_EQ(tree.ReadFileHead(PathOf(path), NTagName(NStr("Root")),
                                    NTagName(NStr("Match Set")), false),
                  c.expected);
        if (!c.expected)
            continue;
        std::string names;
        XMLNode child;
        // The node is advanced in place: GetNextSibling writes its result into the node it is
        // called with, and leaves it empty after the last sibling, which ends the loop.
        if (tree.GetRoot().GetFirstChild(child))
            for (; !child.IsEmpty(); child.GetNextSibling(child))
            {
                NString name;
                // A child without a name adds nothing to the list. The continue still runs the
                // loop's step to the next sibling.
                if (!child.GetName(name))
                    continue;
                names += (names.empty() ? "" : ",") + std::string(name.GetText());
            }
        EXPECT_EQ(names, c.children);
    }
}

/// The element names of node's tree, each with its children in brackets.
std::string Outline(const XMLNode& node)
{
    NString name;
    if (!node.GetName(name))
        return "";
    std::string children;
    XMLNode child;
    if (node.GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
        {
            // An empty outline stands for a node without a name. Dropping it here keeps stray
            // commas out of the result.
            const std::string inner = Outline(child);
            if (!inner.empty())
                children += (children.empty() ? "" : ",") + inner;
        }
    // For example, <m><P/><Q>t</Q></m> gives "m(P,Q)": the text t leaves no trace, and an element
    // without child elements gets no brackets.
    return std::string(name.GetText()) + (children.empty() ? "" : "(" + children + ")");
}

TEST(XMLTree, PruneNestedLeavesOutDeepElementsButChecksThem)
{
    TempFolder folder;
    const std::string path = folder / "pruned.xml";
    struct Case
    {
        const char* name;
        const char* prune; // the display name of the elements left out
        std::string text;
        bool expected;
        const char* outline;
    };
    // Each of the two entries on the second level of m holds one m on the third level, beside
    // children of other names.
    const std::string whole = "<R><m><m><P/><m><P/><m/></m><Q>t</Q></m><m><P/><m/></m></m><I/></R>";
    // With depth 3, the third m counted from the outside goes, together with all it holds, while
    // the P and Q next to it stay. Only elements of the pruned name count as levels: in
    // OtherNamesDeepStay the m inside P and Q is the third m and goes, but P and Q remain however
    // deep they lie. The last two rows show that text being left out is still parsed, so damage in
    // it refuses the file.
    const Case cases[] = {
        {"EntriesKeepTheirOwnChildren", "m", whole, true, "R(m(m(P,Q),m(P)),I)"},
        {"NameIgnoresCase", "M S", "<R><M_S><m_s><P/><M_s><P/></M_s></m_s></M_S></R>", true,
         "R(M_S(m_s(P)))"},
        {"EmptyPrunedElement", "x", "<R><x><x><x/><P/></x></x></R>", true, "R(x(x(P)))"},
        {"OtherNamesDeepStay", "m", "<R><m><m><P><Q><m/></Q></P></m></m></R>", true,
         "R(m(m(P(Q))))"},
        {"DamageInsidePrunedRefused", "m", "<R><m><m><m><P></m></m></m></R>", false, ""},
        {"CutInsidePrunedRefused", "m", "<R><m><m><m><P/>", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder::WriteBytes(path, c.text);
        XMLTree tree;
        // Pruning has to be set before the read, because it decides which elements that read
        // keeps.
        tree.PruneNested(NTagName(NStr(c.prune)), 3);
        MessageRecorder messages;
        ASSERT_EQ(tree.ReadFile(PathOf(path), NTagName(NStr("")), false, false), c.expected);
        if (!c.expected)
            continue;
        EXPECT_EQ(Outline(tree.GetRoot()), c.outline);
    }

    // The text read is kept: the whole document, as it was, for the reader that needs it.
    TempFolder::WriteBytes(path, whole);
    XMLTree pruned;
    pruned.PruneNested(NTagName(NStr("m")), 3);
    ASSERT_TRUE(pruned.ReadFile(PathOf(path), NTagName(NStr("R")), false, false));
    // The file now holds something else, so the full outline below can only come from text the
    // pruned tree kept in memory.
    TempFolder::WriteBytes(path, "<R/>");
    XMLTree unpruned;
    ASSERT_TRUE(pruned.ReadUnpruned(unpruned));
    EXPECT_EQ(Outline(unpruned.GetRoot()), "R(m(m(P,m(P,m),Q),m(P,m)),I)");
    XMLTree plain;
    ASSERT_TRUE(plain.ReadFile(PathOf(path), NTagName(NStr("R")), false, false));
    // A tree read without pruning has no kept text to offer, and ReadUnpruned answers false.
    EXPECT_FALSE(plain.ReadUnpruned(unpruned));
}

TEST(XMLTree, HasXMLDeclarationLooksAtFiveCharacters)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // The test is on the start of the text, with case ignored. A bare "<?XmL" is long enough at
    // five characters, "<?xm" is one short, and a single leading blank is enough to fail. It says
    // nothing about whether a parser accepts the declaration.
    const Case cases[] = {{"<?xml version=\"1.0\"?>", true},
                          {"<?XmL", true},
                          {"<?xm", false},
                          {" <?xml", false},
                          {"", false},
                          {"<Root/>", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HasXMLDeclaration(NStr(c.text)), c.expected);
    }
}

TEST(XMLTree, IsValidEncodingNameFollowsTheEncodingNameRule)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // A name starts with a letter and goes on with letters, digits, '.', '_' or '-'. So "2nd"
    // fails on its first character, "Peak Area" on the blank and "m/z" on the slash, and an empty
    // name has no first letter.
    const Case cases[] = {{"UTF-8", true}, {"ISO-8859-1", true}, {"Peak_Area.2", true},
                          {"2nd", false},  {"Peak Area", false}, {"m/z", false},
                          {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidEncodingName(NStr(c.text)), c.expected);
    }
}

TEST(XMLTree, UnwritableTextFailsAndKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "doc.xml";
    TempFolder::WriteBytes(path, "old content");
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Root"))));
    XMLNode root = tree.GetRoot();
    // Control characters cannot be stored in XML 1.0: a file holding one would never read back.
    // XMLNode drops them; put in through the library itself, one makes the document unwritable.
    XMLNode name = root.AddElement(NTagName(NStr("Name")));
    xercesc::DOMNode* node = name.GetDOMNode();
    // The text node must come from the element's own document, since the DOM refuses to append a
    // node created by another one. The z also ends the hex escape, which a letter from a to f
    // would have extended.
    node->appendChild(node->getOwnerDocument()->createTextNode(u"a\x01z"));
    NBigString text;
    EXPECT_FALSE(tree.WriteToString(text));
    // A failed writing hands back nothing, not the part produced before the bad character.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(tree.WriteFile(PathOf(path)));
    // The existing file must survive a failed save, so the document has to prove writable before
    // its target is replaced.
    EXPECT_EQ(TempFolder::ReadBytes(path), "old content");
}

// Damaged and hostile documents: each must fail with the notice, leave no tree to read or save,
// and never bring in the content of a file it names.
struct DamagedCase
{
    const char* name;
    std::string text; // {dir} stands for the test's folder
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class XMLTreeDamaged : public ::testing::TestWithParam<DamagedCase>
{
protected:
    static constexpr const char* kSecret = "SECRET-7f3a-CONTENT";

    // The named files really exist. Otherwise a parser that did follow the references would fail
    // on a missing file, and the tests would pass for the wrong reason.
    void SetUp() override
    {
        TempFolder::WriteBytes(m_folder / "secret.txt", kSecret);
        // Declares the entity that ExternalParameterEntity refers to, so that document would
        // become complete if this file were loaded.
        TempFolder::WriteBytes(m_folder / "secret.dtd",
                               std::string("<!ENTITY leak \"") + kSecret + "\">");
    }

    // The folder is filled in when the test runs, because the parameter texts are built before any
    // fixture, and thus any folder, exists.
    std::string Text() const
    {
        std::string text = GetParam().text;
        // Each pass replaces one five-character placeholder and searches again from the start,
        // until none is left.
        for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
            text.replace(at, 5, m_folder.Path());
        return text;
    }

    TempFolder m_folder;
};

TEST_P(XMLTreeDamaged, FailsWithTheNoticeAndKeepsNoTree)
{
    MessageRecorder messages;
    XMLTree tree;
    EXPECT_FALSE(
        tree.ReadText(NStr(Text().c_str()), NTagName(NStr("Project")), true, NStr("project.xml")));
    ASSERT_EQ(messages.Messages().size(), 1u);
    const MessageRecorder::Message& m = messages.Messages()[0];
    EXPECT_EQ(m.kind, NMessageKind::Error);
    EXPECT_EQ(m.title, "Read XML");
    EXPECT_EQ(m.text, "Bad data format");
    // The detail is the same for every damaged text and names only the source, so no content of
    // the document reaches the user through it.
    EXPECT_EQ(m.detail, "The XML text can not be parsed.\nproject.xml");
    EXPECT_EQ(m.detail.find(kSecret), std::string::npos);

    // After a refusal the tree has no root, and writing it must fail too: a partly read project
    // can then not be saved over the real one.
    EXPECT_TRUE(tree.GetRoot().IsEmpty());
    NBigString out;
    EXPECT_FALSE(tree.WriteToString(out));
    EXPECT_TRUE(out.IsEmpty());
}

// Beyond broken markup, these rows fix the rule for entities: a declaration inside the DOCTYPE is
// enough to refuse the text, even when it is harmless (InternalEntity) or never referenced
// (UnusedParameterEntity). In EntityExpansionBomb, a has 10 characters and each later entity is
// ten times the one before, so &f; would grow to 1,000,000 characters. The case names become test
// names, so they must be unique and contain letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Texts, XMLTreeDamaged,
    ::testing::Values(
        DamagedCase{"Empty", ""},
        DamagedCase{"DeclarationOnly", R"(<?xml version="1.0" encoding="UTF-8"?>)"},
        DamagedCase{"CutInsideRoot",
                    R"(<?xml version="1.0" encoding="UTF-8"?><Project><Version>3</Version><Na)"},
        DamagedCase{"CutInsideText", "<Project><Version>3</Version><Name>abc"},
        DamagedCase{"CutInsideAttribute", "<Project><Run kind=\"ra"},
        DamagedCase{"MismatchedEnd", "<Project><Version>3</Name></Project>"},
        DamagedCase{"ContentAfterRoot", "<Project/><Project/>"},
        DamagedCase{"UndeclaredEntity", "<Project>&leak;</Project>"},
        DamagedCase{"ExternalEntity",
                    "<!DOCTYPE Project [<!ENTITY leak SYSTEM \"{dir}/secret.txt\">]>"
                    "<Project>&leak;</Project>"},
        DamagedCase{"ExternalEntityUrl",
                    "<!DOCTYPE Project [<!ENTITY leak SYSTEM \"file://{dir}/secret.txt\">]>"
                    "<Project><Name>&leak;</Name></Project>"},
        DamagedCase{"ExternalEntityInAttribute",
                    "<!DOCTYPE Project [<!ENTITY leak SYSTEM \"{dir}/secret.txt\">]>"
                    "<Project name=\"&leak;\"/>"},
        DamagedCase{"ExternalParameterEntity",
                    "<!DOCTYPE Project [<!ENTITY % p SYSTEM \"{dir}/secret.dtd\"> %p;]>"
                    "<Project>&leak;</Project>"},
        DamagedCase{"InternalEntity", "<!DOCTYPE Project [<!ENTITY who \"lab 2\">]>"
                                      "<Project>&who;</Project>"},
        DamagedCase{"UnusedParameterEntity",
                    "<!DOCTYPE Project [<!ENTITY % p \"x\">]><Project/>"},
        DamagedCase{"EntityExpansionBomb",
                    "<!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                    "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                    "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><Project>&f;</Project>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLTree, NeverReadsAnExternalDtd)
{
    TempFolder folder;
    const std::string secret = "SECRET-5e1d-CONTENT";
    TempFolder::WriteBytes(folder / "secret.dtd", "<!ENTITY leak \"" + secret + "\">");
    // The DTD is named in the DOCTYPE, not declared inside it, so the text holds no entity
    // declaration of its own. That is what separates it from the refused cases above.
    const std::string text = "<!DOCTYPE Project SYSTEM \"" + (folder / "secret.dtd") +
                             "\"><Project><Name>&leak;</Name></Project>";
    XMLTree tree;
    // The document itself is well-formed; what the unread DTD would have declared stays out.
    ASSERT_TRUE(tree.ReadText(NStr(text.c_str()), NTagName(NStr("Project")), false, NStr()));
    NBigString written;
    ASSERT_TRUE(tree.WriteToString(written));
    // The unresolved reference leaves nothing behind, and Name is written as an empty element.
    EXPECT_EQ(Std(written), kDeclaration + "<Project>\n  <Name/>\n</Project>");
}

TEST(XMLTree, PredefinedEntitiesAndCharacterReferencesStillRead)
{
    XMLTree tree;
    // A DOCTYPE that declares no entities is accepted. The references need no declaration: the
    // named ones are built into XML, &#233; is the é stored as C3 A9, and &#x41; is the letter A.
    ASSERT_TRUE(tree.ReadText(NStr("<!DOCTYPE Project><Project a=\"&quot;&#233;\">"
                                   "&amp;&lt;&gt;&apos;&#233;&#x41;</Project>"),
                              NTagName(NStr("Project")), false, NStr()));
    NString text;
    EXPECT_TRUE(tree.GetRoot().GetText(text));
    // The literal is split because A is a hex digit and would be drawn into the escape before it.
    EXPECT_EQ(Std(text), "&<>'\xC3\xA9" "A");
    NString attribute;
    EXPECT_TRUE(tree.GetRoot().GetAttribute(NTagName(NStr("a")), attribute));
    EXPECT_EQ(Std(attribute), "\"\xC3\xA9");
}

namespace
{
/// The process's peak resident size so far, in bytes.
long PeakResidentBytes()
{
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes.
    return usage.ru_maxrss * 1024L;
}

std::string Nested(int depth)
{
    std::string text;
    // Each level takes seven characters, three for <a> and four for </a>; the rest leaves room for
    // the x. Nested(2) gives <a><a>x</a></a>.
    text.reserve(std::size_t(depth) * 7 + 16);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
} // namespace

TEST(XMLTree, RefusesAQuadraticEntityExpansionEarly)
{
    // One 100 kB entity referenced 9,000 times: a 0.9 GB text from a 145 kB file.
    std::string text = "<!DOCTYPE Project [<!ENTITY big \"" + std::string(100000, 'x') +
                       "\">]><Project>";
    // Each reference has five characters, so all of them add 45 kB to the 100 kB of the entity.
    for (int i = 0; i < 9000; ++i)
        text += "&big;";
    text += "</Project>";
    // Measured after the text is built, so the text itself is not charged to the read. The peak
    // never falls, so the difference is the growth beyond the highest use up to here.
    const long before = PeakResidentBytes();
    MessageRecorder messages;
    XMLTree tree;
    EXPECT_FALSE(tree.ReadText(NStr(text.c_str()), NTagName(NStr("Project")), true, NStr("p.xml")));
    // The limit of 100 MiB lies far below the 0.9 GB of the full text, so a parser that expanded
    // everything first and refused afterwards would not pass.
    EXPECT_LT(PeakResidentBytes() - before, 100L * 1024 * 1024);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Read XML");
    EXPECT_EQ(messages.Messages()[0].text, "Bad data format");
    EXPECT_TRUE(tree.GetRoot().IsEmpty());
}

TEST(XMLTree, RefusesNestingDeeperThanTheBound)
{
    XMLTree tree;
    // The string returned by Nested is a temporary that lives until the end of the full
    // expression, so its characters remain valid throughout the read.
    ASSERT_TRUE(tree.ReadText(NStr(Nested(XMLLibrary::kMaxDepth).c_str()), NTagName(NStr("a")),
                              false, NStr()));
    // What reads at the bound also writes.
    NBigString written;
    EXPECT_TRUE(tree.WriteToString(written));
    // The first depth checks that the bound is exact, the second that a far deeper text is refused
    // in the same orderly way. Both go into the tree that still holds the accepted document, so
    // the empty root below also shows that a refusal drops it.
    for (const int depth : {XMLLibrary::kMaxDepth + 1, 300000})
    {
        SCOPED_TRACE(depth);
        // 300,000 levels overflow the stack of the library's recursive normalisation.
        MessageRecorder messages;
        EXPECT_FALSE(tree.ReadText(NStr(Nested(depth).c_str()), NTagName(NStr("a")), true,
                                   NStr("deep.xml")));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, "Read XML");
        EXPECT_EQ(messages.Messages()[0].text, "Bad data format");
        EXPECT_EQ(messages.Messages()[0].detail, "The XML text can not be parsed.\ndeep.xml");
        EXPECT_TRUE(tree.GetRoot().IsEmpty());
    }
}

TEST(XMLTree, ReadsAfterARefusedDocument)
{
    XMLTree tree;
    EXPECT_FALSE(tree.ReadText(NStr("<!DOCTYPE A [<!ENTITY e \"v\">]><A>&e;</A>"), NTagName(),
                               false, NStr()));
    // Uses the same tree, so whatever the refusal set in motion must be undone by now. The
    // built-in &amp; also shows that only the declared entity was objected to.
    ASSERT_TRUE(tree.ReadText(NStr("<B>&amp;</B>"), NTagName(), false, NStr()));
    NString text;
    EXPECT_TRUE(tree.GetRoot().GetText(text));
    EXPECT_EQ(Std(text), "&");
}

TEST(XMLTree, TruncatedFileIsNotReadAndNotOverwritten)
{
    TempFolder folder;
    const std::string path = folder / "project.xml";
    XMLTree original;
    BuildSample(original);
    ASSERT_TRUE(original.WriteFile(PathOf(path)));
    const std::string whole = TempFolder::ReadBytes(path);
    // Half of the file still starts with the complete declaration but has lost the root's end tag.
    // The declaration check therefore passes, and it is the parser that refuses the text.
    const std::string cut = whole.substr(0, whole.size() / 2);
    TempFolder::WriteBytes(path, cut);

    MessageRecorder messages;
    XMLTree tree;
    EXPECT_FALSE(tree.ReadFile(PathOf(path), NTagName(NStr("Match Set")), true, true));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Bad data format");
    EXPECT_EQ(messages.Messages()[0].detail, "The XML text can not be parsed.\n" + path);
    // The failed read left no tree, so the save must fail before it touches the file. What remains
    // of the user's data stays on disk.
    EXPECT_FALSE(tree.WriteFile(PathOf(path)));
    EXPECT_EQ(TempFolder::ReadBytes(path), cut);
}

TEST(XMLTree, SecondReadReplacesTheFirst)
{
    XMLTree tree;
    ASSERT_TRUE(tree.ReadText(NStr("<A><x/></A>"), NTagName(), false, NStr()));
    ASSERT_TRUE(tree.ReadText(NStr("<B/>"), NTagName(), false, NStr()));
    NString name;
    EXPECT_TRUE(tree.GetRoot().GetName(name));
    EXPECT_EQ(Std(name), "B");
    // A failed read also removes the tree of the read before: neither B nor an unfinished C may
    // remain.
    EXPECT_FALSE(tree.ReadText(NStr("<C>"), NTagName(), false, NStr()));
    EXPECT_TRUE(tree.GetRoot().IsEmpty());
}
