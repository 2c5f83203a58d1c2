#include "annotation/LabelLink.h"

#include "MessageRecorder.h"
#include "PlatformFixtures.h"
#include "RecordingOpener.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
constexpr int kYes = NTaskDialogPresenter::kFirstButton;
// Buttons are numbered upwards from kFirstButton, so the second one, which refuses, is one more.
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;

NFilePath Path(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

// Targets are compared as exact strings, so expected paths need their symbolic links resolved too;
// the temporary folder may itself lie behind one. canonical throws when the path does not exist,
// so the file must be created first.
std::string Canonical(const std::string& path)
{
    return std::filesystem::canonical(path).string();
}

/// An annotations folder with a note, a spectrum, things that would run when opened, and
/// links that stay inside or lead out.
class LabelLinks : public ::testing::Test
{
protected:
    LabelLinks()
    {
        std::filesystem::create_directories(folder / "Annotations/notes");
        TempFolder::WriteBytes(folder / "Annotations/notes/run1.txt", "run 1\n");
        TempFolder::WriteBytes(folder / "Annotations/spectrum.txt", "1 2\n");
        TempFolder::WriteBytes(folder / "Annotations/script.sh", "#!/bin/sh\n");
        TempFolder::WriteBytes(folder / "Annotations/entry.desktop", "[Desktop Entry]\n");
        // Has no extension, so the execute bits set by chmod are what mark it as something that
        // runs.
        TempFolder::WriteBytes(folder / "Annotations/tool", "#!/bin/sh\n");
        chmod((folder / "Annotations/tool").c_str(), 0755);
        // Lies beside the annotations folder, not in it, so the link out.txt has an inside path
        // but an outside destination, while in.txt stays inside on both counts.
        TempFolder::WriteBytes(folder / "outside.txt", "secret\n");
        std::filesystem::create_symlink(folder / "outside.txt", folder / "Annotations/out.txt");
        std::filesystem::create_symlink(folder / "Annotations/spectrum.txt",
                                        folder / "Annotations/in.txt");
        // Consent is remembered outside the fixture. One left over from an earlier test would
        // suppress a box that a test here expects.
        ForgetApprovedEngines();
    }
    ~LabelLinks() override { ForgetApprovedEngines(); }

    [[nodiscard]] std::string Annotations() const { return folder / "Annotations"; }

    TempFolder folder;
    RecordingOpener opener;
    MessageRecorder boxes;
};

struct LinkCase
{
    const char* name;
    std::string text;
    // Button answers queued before the call. They may stay unused: "AbsoluteExecutable" has a yes
    // ready, yet no box may appear.
    std::vector<int> answers;
    // True means the label was handled, not that something was opened: a refused question and a
    // shown text also give true.
    bool result;
    std::vector<std::string> targets; // what reached the desktop's opener
    std::vector<std::string> titles;  // the boxes shown
};
} // namespace

// Label texts without an engine: web links only over http and https, files only inside the
// annotations folder or after the user confirms, nothing that would run.
TEST_F(LabelLinks, OpensOnlySafeTargets)
{
    const std::string root = Annotations();
    const std::string outside = Canonical(folder / "outside.txt");
    const std::vector<LinkCase> cases = {
        {"WebLinkAfterName", "Albumin http://example.org/p?id=1", {}, true,
         {"http://example.org/p?id=1"}, {}},
        {"WebLinkWithoutSlashes", "http:example.org", {}, true, {"http://example.org"}, {}},
        {"WebLinkBlanksAndSlashes", "http:  //example.org/a", {}, true, {"http://example.org/a"}, {}},
        {"JavascriptScheme", "http: javascript://x", {}, false, {}, {}},
        {"FileSchemeInWebLink", "http:file:///etc/passwd", {}, false, {}, {}},
        {"SmbScheme", "http:smb://h/s", {}, false, {}, {}},
        {"UserInformation", "http://user@evil.example/", {}, false, {}, {}},
        {"RelativeFile", "file:notes\\run1.txt", {}, true, {Canonical(root + "/notes/run1.txt")}, {}},
        {"LinkInside", "see file:in.txt", {}, true, {Canonical(root + "/spectrum.txt")}, {}},
        {"AbsoluteInside", "file:" + root + "/spectrum.txt", {}, true,
         {Canonical(root + "/spectrum.txt")}, {}},
        {"EscapesFolder", "file:../../etc/passwd", {}, false, {}, {}},
        {"LinkLeadsOut", "file:out.txt", {}, false, {}, {}},
        {"AbsoluteOutsideRefused", "file:" + outside, {kNo}, true, {}, {"Open File"}},
        {"AbsoluteOutsideConfirmed", "file:" + outside, {kYes}, true, {outside}, {"Open File"}},
        {"Script", "file:script.sh", {}, false, {}, {}},
        {"DesktopEntry", "file:entry.desktop", {}, false, {}, {}},
        {"ExecutableFile", "file:tool", {}, false, {}, {}},
        {"AbsoluteExecutable", "file:/bin/sh", {kYes}, false, {}, {}},
        {"Shortcut", "file:notes/run1.lnk", {}, false, {}, {}},
        {"TextLink", "text:some notes", {}, true, {}, {"Show Label"}},
        {"NoLink", "Albumin", {}, false, {}, {}},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes over from the fixture's recorder for one case, so that neither answers nor
        // messages carry over to the next.
        MessageRecorder caseBoxes;
        for (int answer : c.answers)
            caseBoxes.Answer(answer);
        opener.targets.clear();
        const CategoryData plain;
        EXPECT_EQ(OpenCategoryValue(NStr(c.text.c_str()), plain, Path(root)), c.result);
        EXPECT_EQ(opener.targets, c.targets);
        std::vector<std::string> titles;
        for (const MessageRecorder::Message& box : caseBoxes.Messages())
            titles.push_back(box.title);
        EXPECT_EQ(titles, c.titles);
        // The conversion to std::string compares the characters; two const char pointers would be
        // compared by address.
        if (c.name == std::string("AbsoluteOutsideRefused"))
        {
            EXPECT_NE(caseBoxes.Messages()[0].detail.find(outside), std::string::npos);
        }
    }
}

// The first answer carries the do-not-notify flag, which covers the message as a whole and not one
// label: "def" therefore shows no box, and the single recorded box is the one for "abc".
TEST_F(LabelLinks, InvalidLinkBoxesShareOneKey)
{
    boxes.Answer(NTaskDialogPresenter::kFirstButton | NTaskDialogPresenter::kDoNotNotify);
    ShowInvalidLink(NStr("abc"));
    ShowInvalidLink(NStr("def"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Open link");
    EXPECT_EQ(boxes.Messages()[0].text, "Invalid link");
    EXPECT_EQ(boxes.Messages()[0].detail, "The label 'abc' is not a valid link.");
}

// A program engine gets the label as one argument, byte for byte, after one confirmation per
// engine; an engine that came with a data file runs only when the user approves it each time.
TEST_F(LabelLinks, ProgramEngineRunsWithOneArgumentAfterConsent)
{
    // A shell would split this text at the blanks and the semicolon, and expand $(x) and the
    // backquotes. The last two bytes are one UTF-8 character, which must also arrive unchanged.
    const std::string label = "a b; rm -rf ~ $(x) \"q\" 'r' `s` \xC3\xA9";
    // The blank in the program's name checks that the path, too, is passed on whole.
    StandInProgram engine(folder / "engine tool", 0);
    CategoryData settings;
    settings.SetNameAndType(NStr("Peptide"), 2);
    settings.externalEngine = engine.Path().c_str();
    // Marks the engine as the user's own setting, for which one consent is enough.
    settings.engineFromSettings = true;

    // One answer serves both calls below; the second must run the program without asking.
    boxes.Answer(kYes);
    EXPECT_TRUE(OpenCategoryValue(NStr(label.c_str()), settings, Path(Annotations())));
    EXPECT_TRUE(OpenCategoryValue(NStr(label.c_str()), settings, Path(Annotations())));
    EXPECT_EQ(engine.ReadLines(), (std::vector<std::string>{label, label}));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "External Engine");
    EXPECT_EQ(boxes.Messages()[0].detail, "Program: " + engine.Path() + "\nArgument: " + label);
}

TEST_F(LabelLinks, EngineFromDataNeedsApprovalEveryTime)
{
    StandInProgram engine(folder / "engine tool", 0);
    // Shared categories live for the whole process. Clearing them first makes
    // FindOrCreateSharedCategory start from a new "Peptide" entry.
    SharedCategoryData::Clear();
    CategoryData fromFile;
    fromFile.SetNameAndType(NStr("Peptide"), 2);
    fromFile.externalEngine = engine.Path().c_str();
    CategoryData& shared = FindOrCreateSharedCategory(NStr("Peptide"));
    shared.AssignKeepingAttributes(fromFile);

    // The answers no, yes, no belong to "x", "y" and "z". Only "y" reaches the program, and the
    // box for "z" shows that the yes before it was not remembered.
    boxes.Answer(kNo);
    EXPECT_TRUE(OpenCategoryValue(NStr("x"), shared, Path(Annotations())));
    boxes.Answer(kYes);
    EXPECT_TRUE(OpenCategoryValue(NStr("y"), shared, Path(Annotations())));
    boxes.Answer(kNo);
    EXPECT_TRUE(OpenCategoryValue(NStr("z"), shared, Path(Annotations())));
    EXPECT_EQ(engine.ReadLines(), std::vector<std::string>{"y"});
    EXPECT_EQ(boxes.Messages().size(), 3u);

    // An engine that is a web address needs the same approval when it does not come from the
    // settings; after a no, the opener receives nothing.
    CategoryData webFromFile;
    webFromFile.SetNameAndType(NStr("Protein"), 2);
    webFromFile.externalEngine = "www.engine.example/find?q=";
    boxes.Answer(kNo);
    EXPECT_TRUE(OpenCategoryValue(NStr("P1"), webFromFile, Path(Annotations())));
    EXPECT_TRUE(opener.targets.empty());
    SharedCategoryData::Clear();
}

// Engine addresses append the label percent-encoded as python's urllib quotes it, and every
// address handed on has the scheme and host that urllib.parse.urlsplit reads.
TEST_F(LabelLinks, EngineAddressesEncodeTheLabel)
{
    struct EngineCase
    {
        std::string engine;
        std::string label;
        std::string prefix;
        std::string host;
    };
    // The first label must become a%20b%26c%3Dd%23e%2Bf. Left as they are, "&" and "#" would end
    // the query value early.
    const std::vector<EngineCase> cases = {
        {"www.engine.example/find?q=", "a b&c=d#e+f", "http://www.engine.example/find?q=",
         "www.engine.example"},
        {"http://engine.example/?id=", "P12345:x/y%z", "http://engine.example/?id=",
         "engine.example"},
        {"https://engine.example/s?w=", "\xC3\xA9t\xC3\xA9 ~-._", "https://engine.example/s?w=",
         "engine.example"},
        {"http://engine.example/?id=", "@evil.example", "http://engine.example/?id=",
         "engine.example"},
    };
    TempFolder scratch;
    std::string words;
    for (const EngineCase& c : cases)
    {
        // Labels travel to python as hex digits, one label per line, so that no blank or special
        // byte is lost to the line reading or strip().
        std::string hex;
        char byte[3];
        // The unsigned type keeps bytes from 0x80 up positive: 0xC3 gives "c3". A negative char
        // would print as "ffffffc3", cut to "ff" by the three-byte buffer.
        for (unsigned char ch : c.label)
        {
            std::snprintf(byte, sizeof byte, "%02x", ch);
            hex += byte;
        }
        words += hex + "\n";
    }
    TempFolder::WriteBytes(scratch / "words", words);
    // Passing safe replaces quote's default, which spares "/", so "x/y%z" becomes x%2Fy%25z.
    TempFolder::WriteBytes(scratch / "quote.py",
                           "import sys, urllib.parse\n"
                           "for line in open(sys.argv[1]):\n"
                           "    print(urllib.parse.quote(bytes.fromhex(line.strip()), "
                           "safe='-._~'))\n");
    std::string quoted;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + scratch / "quote.py" + " " + scratch / "words", quoted),
              0);
    std::istringstream quotedLines(quoted);

    std::string addresses;
    for (const EngineCase& c : cases)
    {
        SCOPED_TRACE(c.engine);
        std::string expected;
        ASSERT_TRUE(std::getline(quotedLines, expected));
        CategoryData definition;
        definition.SetNameAndType(NStr("Protein"), 2);
        definition.externalEngine = c.engine.c_str();
        definition.engineFromSettings = true;
        opener.targets.clear();
        EXPECT_TRUE(OpenCategoryValue(NStr(c.label.c_str()), definition, Path(Annotations())));
        ASSERT_EQ(opener.targets.size(), 1u);
        EXPECT_EQ(opener.targets[0], c.prefix + expected);
        // Collected one per line, in case order, for the second python script, whose output is
        // matched to the cases by position.
        addresses += opener.targets[0] + "\n";
    }
    // An address from the settings opens without any question, unlike a program.
    EXPECT_TRUE(boxes.Messages().empty());

    TempFolder::WriteBytes(scratch / "addresses", addresses);
    TempFolder::WriteBytes(scratch / "split.py",
                           "import sys, urllib.parse\n"
                           "for line in open(sys.argv[1]):\n"
                           "    s = urllib.parse.urlsplit(line.strip())\n"
                           "    print(s.scheme, s.hostname)\n");
    std::string split;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + scratch / "split.py" + " " + scratch / "addresses",
                       split),
              0);
    std::istringstream splitLines(split);
    for (const EngineCase& c : cases)
    {
        std::string scheme;
        std::string host;
        ASSERT_TRUE(splitLines >> scheme >> host);
        EXPECT_EQ(scheme, c.prefix.substr(0, c.prefix.find(':')));
        EXPECT_EQ(host, c.host);
    }
}
