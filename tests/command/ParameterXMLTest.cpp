/*
 * Checks that parameter trees survive a trip through XML: what text a tree is written as, what a
 * tree holds after reading, and which notices a failed read raises. The tests build a tree from a
 * definition, pass it through Write or Read, and compare the text, a Dump of the tree or the
 * recorded notices. The fixture installs a recorder in place of the dialogs, so a failed read ends
 * in an inspectable list instead of waiting for a user. Tests with several cases clear that list
 * at the start of a round where they count its entries.
 */
#include "command/ParameterXML.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTagName.h"
#include "base/NTaskDialogPresenter.h"
#include "command/BaseWindowParam.h"
#include "command/NParameterList.h"

#include "SettingsDef.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of environ to the program; it is passed on so that the spawned tool
// inherits this process's environment.
extern char** environ;

namespace
{
// No line break follows the declaration: the writer is expected to put the root element directly
// behind it, and both the inputs and the expected texts are built from this constant.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Holds its own strings, so a notice can still be compared after the Dialog it came from is gone.
struct Notice
{
    int icon;
    std::string title;
    std::string text;
    std::string detail;
};

/// Collects the notices instead of showing them; none is silenced.
class NoticeRecorder : public NTaskDialogPresenter
{
public:
    // Install returns the presenter that was active before, which is kept for the destructor.
    // Clearing the stored answers keeps an earlier answer from suppressing a notice that a test
    // expects.
    NoticeRecorder() : m_previous(Install(this)) { NPopUpDialogManager::Get().ClearAnswers(); }
    // Puts the earlier presenter back, so that no pointer to a destroyed recorder stays installed
    // after the test.
    ~NoticeRecorder() override { Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        // Masking leaves only the icon bits of the flags, so the tests can compare with kErrorIcon
        // whatever other flags are set.
        notices.push_back({dialog.flags & kIconMask, dialog.title.GetText(),
                           dialog.mainText.GetText(), dialog.content.GetText()});
        // Answers at once as if the first button had been pressed, so the code that raised the
        // dialog carries on.
        return kFirstButton;
    }

    // Declared before m_previous and so constructed first: the vector already exists when the
    // constructor hands this object to Install.
    std::vector<Notice> notices;

private:
    NTaskDialogPresenter* m_previous;
};

/// The tree as "key=text" lines, depth shown by indentation; "key{" opens a list.
void Dump(const NParameter& p, int depth, std::string& out)
{
    // Two blanks for each level, so an item at depth 2 starts with four.
    const std::string indent(std::size_t(depth) * 2, ' ');
    const std::string key = p.GetDefinition().GetKey().GetText();
    if (p.IsList())
    {
        out += indent + key + "{\n";
        // The cast depends on the IsList() check above; items that are not lists take the text
        // branch below.
        const auto& list = static_cast<const NParameterList&>(p);
        for (int i = 0; i < list.GetCount(); ++i)
            Dump(*list.GetChild(i), depth + 1, out);
        out += indent + "}\n";
        return;
    }
    NBigString text;
    p.ToText(text);
    // The marker tells an undefined item from a defined one with the same text, so comparing two
    // dumps also compares the undefined state.
    out += indent + key + "=" + text.GetText() + (p.IsUndefined() ? " (undefined)\n" : "\n");
}

// Starts the recursion at depth 0 and gives one string, which lets EXPECT_EQ show the differing
// lines of two trees.
std::string Dump(const NParameter& p)
{
    std::string out;
    Dump(p, 0, out);
    return out;
}

// Writes p under a Document root, the same root name that Read expects, so the result can be
// passed straight to Read.
std::string Write(const NParameter& p)
{
    NOutputXML writer(NTagName(NStr("Document")));
    writer.WriteParameters(p);
    NBigString out;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(writer.WriteToString(out));
    return out.GetText();
}

/// Reads p from the root of document (p's element is looked up under it).
bool Read(const std::string& document, NParameter& p)
{
    NInputXML reader;
    // The length is passed explicitly and counts bytes, not characters, which matters for text
    // such as "µm".
    const NStr text(document.c_str(), int(document.size()));
    if (!reader.OpenText(text, NTagName(NStr("Document")), NStr("test"), true))
        return false;
    // False can thus mean either a document that did not open or a parameter that could not be
    // read; in the second case p may be partly filled.
    return reader.ReadParameters(p);
}

/// A document whose root holds body.
std::string Document(const std::string& body)
{
    return std::string(kDeclaration) + "<Document>" + body + "</Document>";
}

/// xmllint --noout on path: its exit status, or -1 when it cannot be started.
int RunXmllint(const std::string& path)
{
    std::vector<std::string> args = {"xmllint", "--noout", path};
    // Spawning needs an array of writable char pointers ended by a null. They point into args,
    // which therefore must stay alive and unchanged until the spawn call has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The p variant searches PATH for the program. It returns an error number directly, with 0 for
    // success.
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait with EINTR, which only means trying again; another error
    // gives up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal has no exit status, so this gives -1 too.
    if (!WIFEXITED(status))
        return -1;
    // 127: the child could not run the program.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// GoogleTest creates a new fixture object for each test, so the definition and the recorded
// notices start fresh every time.
class ParameterXML : public ::testing::Test
{
protected:
    /// A tree with every kind set, undefined optional items and both kinds of element list.
    void Fill(NParameterList& list)
    {
        list.Get(NStr("Count"))->SetInt(7);
        // An eighth is exact in binary floating point, so its text is "-0.125" with no rounding
        // digits.
        list.Get(NStr("Scale"))->SetFloat(-0.125f);
        // Combines a multi-byte character with markup characters: in element text &, < and > are
        // expected escaped, while the quotes stay as they are.
        list.Get(NStr("Image_X"))->SetString(NStr("µm & <ions> \"q\""));
        NParameterList& files = static_cast<NParameterList&>(*list.Get(NStr("Files")));
        files.AddNew()->SetString(NStr("a.txt"));
        files.AddNew()->SetString(NStr("b c.txt"));
        // The Tag list has no name of its own to pass to Get, so it is reached by its position.
        // Inserting an item before it in the definition would shift this index.
        list.GetAt(5)->AddNew()->SetString(NStr("red"));
        list.GetAt(5)->AddNew()->SetString(NStr("blue"));
        list.Get(NStr("Window"))->Get(NStr("Title"))->SetString(NStr("Zoom"));
        list.Get(NStr("Window"))->Get(NStr("Id"))->SetInt(12);
    }

    SettingsDef m_def;
    NoticeRecorder m_notices;
};

TEST_F(ParameterXML, WritesTheExactStoredForm)
{
    // Fill does not set Data_File, so the /d/a.raw expected below is the default from the
    // definition.
    std::unique_ptr<NParameterList> list = m_def.NewList();
    Fill(*list);
    // Keys as element names, texts as content, the unnamed Tag list inline, the undefined
    // optional Limit, Note, Extras and Alias left out.
    EXPECT_EQ(Write(*list), std::string(kDeclaration) +
                                "<Document>\n"
                                "  <Settings>\n"
                                "    <Count>7</Count>\n"
                                "    <Scale>-0.125</Scale>\n"
                                "    <Image_X>µm &amp; &lt;ions&gt; \"q\"</Image_X>\n"
                                "    <Data_File>/d/a.raw</Data_File>\n"
                                "    <Files>\n"
                                "      <File>a.txt</File>\n"
                                "      <File>b c.txt</File>\n"
                                "    </Files>\n"
                                "    <Tag>red</Tag>\n"
                                "    <Tag>blue</Tag>\n"
                                "    <Window>\n"
                                "      <Title>Zoom</Title>\n"
                                "      <Id>12</Id>\n"
                                "    </Window>\n"
                                "  </Settings>\n"
                                "</Document>");
    EXPECT_TRUE(m_notices.notices.empty());
}

TEST_F(ParameterXML, SavedTreeIsWellFormedAndReadsBackEqual)
{
    std::unique_ptr<NParameterList> list = m_def.NewList();
    Fill(*list);
    // The process id and the test name keep parallel runs out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ParameterXML-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Nothing here creates the folder again, so the Save below succeeds only if it creates missing
    // folders itself.
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "settings.xml").string();
    NOutputXML writer(NTagName(NStr("Document")));
    writer.WriteParameters(*list);
    ASSERT_TRUE(writer.Save(NFilePath(NFilePath::Empty(), NStr(path.c_str()))));

    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // A search limited to position 0 is a prefix test: it gives 0 only if the file begins with
    // this text, without a byte order mark or a line break in between.
    EXPECT_EQ(bytes.rfind(std::string(kDeclaration) + "<Document>", 0), 0u);

    // Reading goes into a new tree, so values that match the filled one must have come from the
    // file or from the shared defaults.
    std::unique_ptr<NParameterList> read = m_def.NewList();
    NInputXML reader;
    ASSERT_TRUE(reader.Open(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                            NTagName(NStr("Document")), true, true));
    ASSERT_TRUE(reader.ReadParameters(*read));
    EXPECT_EQ(Dump(*read), Dump(*list));
    EXPECT_TRUE(m_notices.notices.empty());

    // Saving the tree that was read must reproduce the first file byte for byte, which also
    // catches differences in layout that the dumps cannot show.
    const std::string againPath = (folder / "again.xml").string();
    NOutputXML again(NTagName(NStr("Document")));
    again.WriteParameters(*read);
    ASSERT_TRUE(again.Save(NFilePath(NFilePath::Empty(), NStr(againPath.c_str()))));
    std::ifstream againFile(againPath, std::ios::binary);
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(againFile)), std::istreambuf_iterator<char>()),
        bytes);

    const int lint = RunXmllint(path);
    // Cleaning up comes before the skip, because GTEST_SKIP returns from the test at once.
    std::filesystem::remove_all(folder);
    if (lint < 0)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(lint, 0);
}

TEST_F(ParameterXML, WriteReadWriteGivesIdenticalBytes)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*fill)(NParameterList&);
    };
    const Case cases[] = {
        {"Defaults", [](NParameterList&) {}},
        {"RequiredUndefined",
         [](NParameterList& l)
         {
             l.Get(NStr("Image_X"))->SetUndefined();
             l.Get(NStr("Window"))->Get(NStr("Id"))->SetUndefined();
         }},
        {"OptionalSet",
         [](NParameterList& l)
         {
             l.Get(NStr("Limit"))->SetInt(100);
             // Leading, trailing and doubled blanks must all survive, so neither writing nor
             // reading may trim or collapse text.
             l.Get(NStr("Note"))->SetString(NStr(" two  blanks "));
             l.Get(NStr("Extras"))->AddNew()->SetString(NStr("e.txt"));
             l.GetAt(10)->AddNew()->SetString(NStr("alias"));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NParameterList> list = m_def.NewList();
        // Values common to all cases are set before the case's own changes, so a case could still
        // override them.
        list->Get(NStr("Window"))->Get(NStr("Title"))->SetString(NStr("W"));
        list->Get(NStr("Scale"))->SetFloat(0.75f);
        c.fill(*list);
        const std::string first = Write(*list);
        std::unique_ptr<NParameterList> read = m_def.NewList();
        EXPECT_TRUE(Read(first, *read));
        EXPECT_EQ(Dump(*read), Dump(*list));
        EXPECT_EQ(Write(*read), first);
    }
}

// Undefined is not preserved for optional items: they are left out of the text, and a missing
// optional item reads as its default.
TEST_F(ParameterXML, UndefinedOptionalItemsReadBackAsTheirDefaults)
{
    NParameterList::Def def;
    def.SetName(NStr("Settings"));
    def.AddInt(NStr("Level"), 4, 0, 9)->SetOptional(true);
    def.AddString(NStr("Label"), NStr("L"), true)->SetOptional(true);
    std::unique_ptr<NParameterList> list = def.NewList();
    list->Get(NStr("Level"))->SetUndefined();
    list->Get(NStr("Label"))->SetUndefined();
    const std::string written = Write(*list);
    EXPECT_EQ(written, std::string(kDeclaration) + "<Document>\n  <Settings/>\n</Document>");
    std::unique_ptr<NParameterList> read = def.NewList();
    // Starting from 1 shows that reading resets a missing item: the result must be the default 4,
    // not the value the tree held before.
    read->Get(NStr("Level"))->SetInt(1);
    ASSERT_TRUE(Read(written, *read));
    EXPECT_EQ(read->Get(NStr("Level"))->GetInt(), 4);
    EXPECT_STREQ(read->Get(NStr("Label"))->GetString().GetText(), "L");
}

TEST_F(ParameterXML, ReadsWhatIsPresentAndReportsWhatIsMissing)
{
    struct Case
    {
        const char* name;
        const char* body;
        bool result;
        const char* dump; // of Count, Scale and Files; the rest as written
        // Each entry is the main text and the detail joined by "|", in the order in which the
        // notices are raised.
        std::vector<std::string> notices;
    };
    // Supplies the remaining required items, so that only the part in body decides the outcome of
    // a case.
    const char* rest = "<Image_X/><Data_File>/x</Data_File><Window><Title>W</Title><Id>1</Id>"
                       "</Window>";
    // Items are read in definition order and the first failure ends the read: without Count, Scale
    // stays 0.5 although the document says 0.25, and Count shows 2147483647, the number of an
    // undefined integer. Of two Count elements the first wins. Item keys must match in case, but
    // the elements of a list need not: in Files, Note is skipped, FILE and file give a and b, and
    // Other ends the run, so c is not read.
    const Case cases[] = {
        {"OptionalItemsMissing",
         "<Count>4</Count><Scale>0.25</Scale><Files/>",
         true,
         "Count=4 Scale=0.25 Files[]",
         {}},
        {"RequiredItemMissing",
         "<Scale>0.25</Scale><Files/>",
         false,
         "Count=2147483647 Scale=0.5 Files[]",
         {"XML node not found|The node 'Settings->Count' was not found."}},
        {"UnknownElementsIgnored",
         "<Other>1</Other><Count>4</Count><Scale>0.25</Scale>"
         "<Count>9</Count><Files><x/><File>f</File></Files>",
         true,
         "Count=4 Scale=0.25 Files[f]",
         {}},
        {"KeyCaseDiffersForAnItem",
         "<count>4</count><Scale>0.25</Scale><Files/>",
         false,
         "Count=2147483647 Scale=0.5 Files[]",
         {"XML node not found|The node 'Settings->Count' was not found."}},
        {"ElementRunMatchesIgnoringCase",
         "<Count>4</Count><Scale>0.25</Scale><Files><Note/><FILE>a</FILE><file>b</file>"
         "<Other/><File>c</File></Files>",
         true,
         "Count=4 Scale=0.25 Files[a,b]",
         {}},
        {"RequiredValuesMissing",
         "<Count>4</Count><Scale>0.25</Scale>",
         false,
         "Count=4 Scale=0.25 Files[]",
         {"XML node not found|The node 'Settings->Files' was not found."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorder outlives the rounds of this loop, so notices from the previous case must go
        // first.
        m_notices.notices.clear();
        std::unique_ptr<NParameterList> list = m_def.NewList();
        const bool result =
            Read(Document(std::string("<Settings>") + c.body + rest + "</Settings>"), *list);
        EXPECT_EQ(result, c.result);
        std::string dump =
            "Count=" + std::to_string(list->Get(NStr("Count"))->GetInt()) + " Scale=";
        NBigString scale;
        // The parameter's own text gives "0.25", where std::to_string would give "0.250000".
        list->Get(NStr("Scale"))->ToText(scale);
        dump += std::string(scale.GetText()) + " Files[";
        NParameter& files = *list->Get(NStr("Files"));
        for (int i = 0; i < files.GetCount(); ++i)
            dump += std::string(i > 0 ? "," : "") + files.GetAt(i)->GetString().GetText();
        EXPECT_EQ(dump + "]", c.dump);
        std::vector<std::string> notices;
        for (const Notice& n : m_notices.notices)
        {
            EXPECT_EQ(n.icon, NTaskDialogPresenter::kErrorIcon);
            EXPECT_EQ(n.title, "Parsing Error");
            notices.push_back(n.text + "|" + n.detail);
        }
        // Comparing whole vectors checks the number and order of the notices too; an empty list
        // means that the read stayed silent.
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(ParameterXML, MissingOptionalListsReadAsEmptyOrDefaults)
{
    NParameterList::Def def;
    def.SetName(NStr("Holder"));
    def.AddNamedValuesDef(NStr("Files"), SettingsDef::FileDef)->SetOptional(true);
    // The inner definition sets no name of its own; the key View comes from this call.
    def.AddNamedDef(NStr("View"),
                    []
                    {
                        auto view = std::make_unique<NParameterList::Def>();
                        view->AddInt(NStr("Zoom"), 2, 1, 8);
                        return std::unique_ptr<NParameter::Def>(std::move(view));
                    })
        ->SetOptional(true);
    std::unique_ptr<NParameterList> list = def.NewList();
    // Both lists are moved away from their defaults first, so an untouched tree would fail: Files
    // must go from one entry to none and Zoom from 5 back to 2.
    list->Get(NStr("Files"))->AddNew();
    list->Get(NStr("View"))->Get(NStr("Zoom"))->SetInt(5);
    ASSERT_TRUE(Read(Document("<Holder></Holder>"), *list));
    EXPECT_EQ(list->Get(NStr("Files"))->GetCount(), 0);
    EXPECT_EQ(list->Get(NStr("View"))->Get(NStr("Zoom"))->GetInt(), 2);
    EXPECT_TRUE(m_notices.notices.empty());
}

TEST_F(ParameterXML, DamagedValuesAreReportedAndNeverBecomeNumbers)
{
    struct Case
    {
        const char* name;
        const char* count;
        const char* scale;
        const char* message;
    };
    // Text, emptiness and a child element all fail as integers, the last two with '' as the quoted
    // value. 2147483647 gets no special treatment as the undefined number and fails the range
    // [0,10] just as 11 does. 1e39 is well formed but exceeds the largest float, about 3.4e38, and
    // is reported as not being a real number.
    const Case cases[] = {
        {"Letters", "<Count>abc</Count>", "<Scale>0.5</Scale>",
         "The value for the parameter 'Count' :\n'abc'\nis not a integer number."},
        {"Empty", "<Count></Count>", "<Scale>0.5</Scale>",
         "The value for the parameter 'Count' :\n''\nis not a integer number."},
        {"ElementInsteadOfText", "<Count><n>4</n></Count>", "<Scale>0.5</Scale>",
         "The value for the parameter 'Count' :\n''\nis not a integer number."},
        {"OutOfRange", "<Count>11</Count>", "<Scale>0.5</Scale>",
         "The parameter 'Count' : 11\nis not in the range [0,10]."},
        {"UndefinedOutOfRange", "<Count>2147483647</Count>", "<Scale>0.5</Scale>",
         "The parameter 'Count' : 2147483647\nis not in the range [0,10]."},
        {"RealBeyondFloat", "<Count>4</Count>", "<Scale>1e39</Scale>",
         "The value for the parameter 'Scale' :\n'1e39'\nis not a real number."},
        {"RealLetters", "<Count>4</Count>", "<Scale>x0.5</Scale>",
         "The value for the parameter 'Scale' :\n'x0.5'\nis not a real number."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_notices.notices.clear();
        std::unique_ptr<NParameterList> list = m_def.NewList();
        const bool result = Read(Document(std::string("<Settings>") + c.count + c.scale +
                                          "<Image_X/><Data_File>d</Data_File><Files/><Window>"
                                          "<Title>W</Title><Id>1</Id></Window></Settings>"),
                                 *list);
        EXPECT_FALSE(result);
        // ASSERT, because the lines below index the first notice and must not run on an empty
        // list.
        ASSERT_EQ(m_notices.notices.size(), 1u);
        EXPECT_EQ(m_notices.notices[0].title, "Parsing Error");
        EXPECT_EQ(m_notices.notices[0].text, c.message);
        EXPECT_EQ(m_notices.notices[0].detail, "");
        // The failing item is undefined, not a number made from the damage; the items after
        // it keep their defaults.
        const bool countFailed = std::string(c.count) != "<Count>4</Count>";
        EXPECT_TRUE(list->Get(countFailed ? NStr("Count") : NStr("Scale"))->IsUndefined());
        // The document holds "d" here, so still finding the default proves that reading stopped
        // before this item.
        EXPECT_STREQ(list->Get(NStr("Data_File"))->GetFilePath().GetText(), "/d/a.raw");
    }
}

// The run 1, 2, x, 4 stops at x: the two values before it stay, the 4 is never reached, and the
// whole read returns false with a single notice.
TEST_F(ParameterXML, AFailedElementEndsTheRunAndKeepsWhatWasRead)
{
    Values::Def def(std::make_unique<IntValue::Def>(NStr("N"), 0, 0, 9));
    def.SetName(NStr("Numbers"));
    Values values(def);
    EXPECT_FALSE(Read(Document("<Numbers><N>1</N><N>2</N><N>x</N><N>4</N></Numbers>"), values));
    // ASSERT guards the access to index 1 below.
    ASSERT_EQ(values.GetCount(), 2);
    EXPECT_EQ(values.GetAt(1)->GetInt(), 2);
    EXPECT_EQ(m_notices.notices.size(), 1u);
}

TEST_F(ParameterXML, TellsWhetherAListIsPresent)
{
    struct Case
    {
        const char* name;
        const char* body;
        bool named;
        bool present;
    };
    // A named list is present if its own element is, with matching case. An unnamed list has no
    // element, so its items are looked for directly under the root: all must be there, though Id
    // may come before Title.
    const Case cases[] = {
        {"NamedPresent", "<Settings/>", true, true},
        {"NamedAbsent", "<settings/>", true, false},
        {"UnnamedAllItems", "<Id>1</Id><Title>t</Title>", false, true},
        {"UnnamedOneMissing", "<Title>t</Title>", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NParameterList::Def unnamed;
        unnamed.AddString(NStr("Title"), NStr(""), true);
        unnamed.AddInt(NStr("Id"), 0, 0, 1);
        // Binds to whichever definition the case needs through their common base type, without
        // copying it.
        const NParameterList::Def& def = c.named ? m_def : unnamed;
        NInputXML reader;
        // Kept in a local so that the pointer given to NStr stays valid for as long as the reader
        // is in use.
        const std::string document = Document(c.body);
        ASSERT_TRUE(reader.OpenText(NStr(document.c_str()), NTagName(NStr("Document")),
                                    NStr("test"), true));
        EXPECT_EQ(def.IsPresentIn(reader), c.present);
    }
    // Asking for presence is only a query: the absent cases must not raise the notice that reading
    // a missing node does.
    EXPECT_TRUE(m_notices.notices.empty());
}
} // namespace
