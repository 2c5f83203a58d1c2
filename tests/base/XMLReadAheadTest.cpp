/*
 * Checks that parsing XML files ahead of time changes nothing a reader can see. One helper
 * performs a complete read and packs its answer, message boxes and rewritten text into an Outcome;
 * the first two tests take such outcomes with no read-ahead in scope and compare them with reads
 * made under one. The order is fixed: files are queued with Add, then a Scope is opened on the
 * queue, then the reads run.
 */
#include "base/XMLReadAhead.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
NFilePath PathOf(const std::string& path)
{
    return NFilePath(NFilePath::Empty(), NStr(path.c_str()));
}

struct ReadCase
{
    const char* name;
    const char* content; // null: no file
    const char* root;
    bool declarationRequired;
    int pruneDepth; // of "m"
};

// The first test addresses entries 0, 1 and 3 by position and the second borrows the text of entry
// 1, so new cases belong at the end.
const ReadCase kCases[] = {
    {"Whole", "<?xml version=\"1.0\"?><r><a>1</a><m><m>x</m></m></r>", "r", true, 0},
    {"Pruned", "<?xml version=\"1.0\"?><r><a>1</a><m><m><m>deep</m></m></m></r>", "r", true, 2},
    {"Cut", "<?xml version=\"1.0\"?><r><a>1</a><m>", "r", false, 0},
    {"DamagedInsidePrunedPart", "<?xml version=\"1.0\"?><r><m><m><m>&bad;</m></m></m></r>", "r",
     false, 2},
    {"WrongRoot", "<?xml version=\"1.0\"?><other/>", "r", false, 0},
    {"NoDeclaration", "<r/>", "r", true, 0},
    {"Empty", "", "r", false, 0},
    {"Missing", nullptr, "r", false, 0},
};

/// What a read of a file gives: its answer, the boxes it showed, the tree written back and,
/// for a pruned read, the whole tree.
struct Outcome
{
    bool read = false;
    std::vector<std::string> boxes;
    std::string written;
    std::string unpruned;

    // Compares member by member, so a field added to Outcome takes part in the comparisons at
    // once.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome Read(const std::string& path, const ReadCase& c)
{
    MessageRecorder messages;
    Outcome outcome;
    XMLTree tree;
    // Depth 0 stands for an unpruned read. ReadUnpruned then answers false below and unpruned
    // stays empty.
    if (c.pruneDepth > 0)
        tree.PruneNested(NTagName(NStr("m")), c.pruneDepth);
    outcome.read = tree.ReadFile(PathOf(path), NTagName(NStr(c.root)), true, c.declarationRequired);
    for (const MessageRecorder::Message& message : messages.Messages())
        outcome.boxes.push_back(message.title + "|" + message.text + "|" + message.detail);
    NBigString text;
    if (outcome.read && tree.WriteToString(text))
        outcome.written = text.GetText();
    XMLTree whole;
    if (outcome.read && tree.ReadUnpruned(whole) && whole.WriteToString(text))
        outcome.unpruned = text.GetText();
    return outcome;
}
} // namespace

TEST(XMLReadAhead, ReadsGiveWhatTheyGiveWithoutIt)
{
    TempFolder temp;
    std::vector<std::string> paths;
    std::vector<Outcome> alone;
    for (const ReadCase& c : kCases)
    {
        paths.push_back(temp / (std::string(c.name) + ".xml"));
        // Missing still gets a path, which keeps paths, alone and kCases parallel, but no file is
        // written for it.
        if (c.content != nullptr)
            TempFolder::WriteBytes(paths.back(), c.content);
        // The baseline is taken before any XMLReadAhead exists.
        alone.push_back(Read(paths.back(), c));
    }
    // Equality alone would also hold if every read failed, so a few baselines are pinned to known
    // answers first.
    EXPECT_TRUE(alone[0].read);
    EXPECT_EQ(alone[1].unpruned.find("deep") != std::string::npos, true);
    EXPECT_FALSE(alone[3].read);

    // Queued in the order read, in the reverse order, and twice over: whether a file was
    // parsed ahead or not, each read gives the same.
    for (const bool reversed : {false, true})
    {
        XMLReadAhead readAhead;
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < paths.size(); ++i)
            {
                // With eight cases, the reversed order queues 7 first and 0 last while the reads
                // below still start at 0.
                const std::size_t at = reversed ? paths.size() - 1 - i : i;
                readAhead.Add(PathOf(paths[at]), NTagName(NStr("m")), kCases[at].pruneDepth);
            }
        const XMLReadAhead::Scope scope(readAhead);
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(Read(paths[i], kCases[i]), alone[i]) << kCases[i].name;
    }
}

TEST(XMLReadAhead, OnlyAReadWithTheSamePruningTakesTheDocument)
{
    TempFolder temp;
    const std::string path = temp / "f.xml";
    TempFolder::WriteBytes(path, kCases[1].content);
    const ReadCase whole{"Whole", kCases[1].content, "r", true, 0};
    const Outcome expected = Read(path, whole);
    XMLReadAhead readAhead;
    readAhead.Add(PathOf(path), NTagName(NStr("m")), 2);
    const XMLReadAhead::Scope scope(readAhead);
    EXPECT_EQ(Read(path, whole), expected);
    // The text sits in the third nested m, which a document pruned at depth 2 no longer has.
    EXPECT_NE(expected.written.find("deep"), std::string::npos);
}

TEST(XMLReadAhead, FileChangedAfterItWasQueuedIsReadAgain)
{
    TempFolder temp;
    const std::string path = temp / "f.xml";
    const ReadCase c{"f", nullptr, "r", true, 0};
    // Repeated because the file may or may not have been parsed before the rewrite, and that can
    // differ between attempts.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        TempFolder::WriteBytes(path, "<?xml version=\"1.0\"?><r>old</r>");
        XMLReadAhead readAhead;
        readAhead.Add(PathOf(path), NTagName(), 0);
        // The new text is two or three characters longer than the old one, so the file's size
        // changes along with its content.
        TempFolder::WriteBytes(path,
                               "<?xml version=\"1.0\"?><r>new " + std::to_string(attempt) + "</r>");
        const XMLReadAhead::Scope scope(readAhead);
        const Outcome outcome = Read(path, c);
        EXPECT_NE(outcome.written.find("new " + std::to_string(attempt)), std::string::npos)
            << outcome.written;
    }
}
