/*
 * Tests the registry that tracks files by path and identifier, mostly with real files in temporary
 * folders. A typical test registers an identity, then moves, rewrites or removes its file and
 * checks what Locate, LocateMovedFile or ResolveAmbiguousIdentifier make of it. GelID works on MS
 * image files, while TextFileID reads a one-line text file, so a test can choose the kind and
 * count the reads. MessageRecorder and FolderDialogs take the user's place and keep the wording
 * shown. The registry is shared between tests, so entry numbers are compared with each other, not
 * with fixed values. The remaining tests cover kept identifier records and the XML form of a path
 * and identifier pair.
 */
#include "msrun/FileIDManager.h"

#include "BoundGelID.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "msrun/FileID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelID.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/MSImageFile.h"
#include "msrun/MSRunIdentifierRecord.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "ui/QSetFolderDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace msimage_test;

namespace
{
// A new identifier for each use keeps lookups by identifier from matching entries that other tests
// registered.
GlobalID NewId()
{
    GlobalID id;
    id.Generate();
    return id;
}

/// Runs a command of the system on the given paths (outside the program).
void Shell(const std::string& command)
{
    // A fatal assertion leaves only this function, so after a failed command the calling test
    // still runs on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

/// An MS image file at path; with an identifier stored among its saved parts unless it is nil.
void MakeMSRunFile(const std::string& path, const GlobalID& identifier)
{
    // Lets callers name files in folders that don't exist yet, such as sub/deeper/lost.ims.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteImage(path, RandomImage(4, 3, 7, false)));
    if (identifier.IsNil())
        return;
    // Runs after the image is written, because the record is stored into the existing file.
    StoreIdentifierRecord(PathOf(path), identifier);
}

/// An identity whose file is a text file holding "identifier kind"; counts the reads.
class TextFileID : public FileID
{
public:
    explicit TextFileID(std::int32_t kind, std::int32_t searchMode = kSearchOwnFolder)
        : FileID(searchMode, false), m_kind(kind)
    {
    }
    // Carries over the kind and search mode; the entry is not copied here.
    std::unique_ptr<FileID> Clone() const override
    {
        return std::make_unique<TextFileID>(m_kind, GetSearchMode());
    }
    // Answers with the kind given at construction, whatever entry the identity refers to. The kind
    // checks in EdgeCases rely on this to create a mismatch.
    std::int32_t GetKind() const override { return m_kind; }
    // Returns false for a missing file or a text without a blank, leaving identifier and kind
    // untouched. Text before the blank that is no identifier does not make the read fail.
    bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                              std::int32_t& kind) const override
    {
        // Counted before the file is looked at, so failed reads count too.
        ++reads;
        if (!path.Exists())
            return false;
        const std::string text = TempFolder::ReadBytes(path.GetText());
        const std::size_t blank = text.find(' ');
        // This is how the content "garbage" becomes an unreadable file in
        // InvalidFileQuestionNamesTheReason.
        if (blank == std::string::npos)
            return false;
        (void)identifier.FromString(NStr(text.substr(0, blank).c_str()));
        // Takes the number after the first blank; atoi yields 0 where no number follows.
        kind = std::atoi(text.c_str() + blank + 1);
        return true;
    }
    // Shared by all instances, so a test has to set it to zero before it counts.
    static inline int reads = 0;

private:
    std::int32_t m_kind;
};

// Writes the form that ReadStoredIdentifier parses: the identifier's text, one blank and the kind
// in decimal.
void WriteTextFile(const std::string& path, const GlobalID& identifier, int kind)
{
    TempFolder::WriteBytes(path, std::string(identifier.GetText().GetText()) + " " +
                                     std::to_string(kind));
}

/// Answers folder dialogs with a queued folder (none: cancel) and records the requests.
class FolderDialogs : public QSetFolderDialog::Presenter
{
public:
    // Installs itself for its own lifetime and puts the earlier presenter back at the end, so
    // nested instances have to be destroyed in reverse order.
    FolderDialogs() : m_previous(QSetFolderDialog::Install(this)) {}
    ~FolderDialogs() override { QSetFolderDialog::Install(m_previous); }
    // Records the request before deciding, so cancelled dialogs are seen as well. On cancel,
    // folder is left as it was.
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        requests.push_back({request.title.GetText(), request.prompt.GetText(),
                            request.folder.GetText()});
        if (answer.empty())
            return false;
        folder = PathOf(answer);
        return true;
    }
    // Holds the texts as copies, so they can be compared after the dialog's request is gone.
    struct Seen
    {
        std::string title;
        std::string prompt;
        std::string folder;
    };
    std::vector<Seen> requests;
    // Not used up by a dialog: the same folder answers later ones until a test changes it.
    std::string answer;

private:
    // Not owned; it has to outlive this object, which reinstalls it.
    QSetFolderDialog::Presenter* m_previous;
};

FileIDManager& Registry()
{
    return GetFileIDManager();
}
} // namespace

// ---- A moved, copied and replaced MS-Run file in a real tree ----

TEST(FileIDManager, FollowsAMovedFileAndTellsCopiesAndReplacementsApart)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID id = NewId();
    MakeMSRunFile(tree / "run.ims", id);

    GelID run;
    ASSERT_TRUE(run.Register(PathOf(tree / "run.ims")));
    const std::int32_t entry = run.GetEntry();
    EXPECT_EQ(run.GetIdentifier(), id);
    EXPECT_EQ(run.GetKind(), 1);
    const GelID holder = run; // another model object holding the same file

    // Moved outside the program: found in the registered folder's tree without a question.
    Shell("mkdir -p " + tree / "sub" + " && mv " + tree / "run.ims" + " " + tree / "sub/run.ims");
    // The argument forces a real check instead of relying on an earlier one.
    EXPECT_TRUE(run.Locate(true));
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(run.GetEntry(), entry);
    // The holder was copied before the move and never located anything itself. It sees the new
    // path because the path belongs to the shared entry, not to the identity object.
    EXPECT_STREQ(holder.GetPath().GetText(), (tree / "sub/run.ims").c_str());

    // A copy registers as an entry of its own with the same identifier, found first.
    Shell("cp " + tree / "sub/run.ims" + " " + tree / "copy.ims");
    GelID copy;
    ASSERT_TRUE(copy.Register(PathOf(tree / "copy.ims")));
    EXPECT_NE(copy.GetEntry(), entry);
    EXPECT_EQ(copy.GetIdentifier(), id);
    std::int32_t found = 0;
    ASSERT_TRUE(Registry().FindByIdentifier(id, found));
    // Both entries carry the identifier now, and the lookup answers with the one registered later.
    EXPECT_EQ(found, copy.GetEntry());

    // A document recording another identifier for the copy's path: warned, not opened.
    GelID recorded;
    // The new identifier was never stored in copy.ims, so it contradicts what the file holds.
    EXPECT_FALSE(Registry().ResolveAmbiguousIdentifier(NewId(), PathOf(tree / "copy.ims"), 1,
                                                       recorded));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Warning);
    EXPECT_EQ(boxes.Messages()[0].title, "Ambiguous Identificator");
    EXPECT_EQ(boxes.Messages()[0].text, "File cannot be open");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "The universal identificator of MS-Run file copy.ims were modified.");
    // The identifier it does store is accepted.
    EXPECT_TRUE(Registry().ResolveAmbiguousIdentifier(id, PathOf(tree / "copy.ims"), 1, recorded));
    // The path is already registered, so its entry is reused instead of a new one being made.
    EXPECT_EQ(recorded.GetEntry(), copy.GetEntry());
}

TEST(FileIDManager, MovedFileSearchTakesAFileWithoutIdentifierOnlyUnderItsName)
{
    TempFolder tree;
    MessageRecorder boxes;
    MakeMSRunFile(tree / "lost.ims", NewId());
    GelID lost;
    ASSERT_TRUE(lost.Register(PathOf(tree / "lost.ims")));
    // Removed only after registration, so the entry still knows the path and identifier to search
    // for.
    std::filesystem::remove(tree / "lost.ims");
    // Same extension, no identifier, another name: not the lost file.
    MakeMSRunFile(tree / "sub/other.ims", GlobalID());
    std::vector<std::unique_ptr<FileID>> notFound;
    EXPECT_FALSE(Registry().LocateMovedFile(lost, &notFound));
    // The list owns separate identity objects; they match the lost one by entry number.
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_EQ(notFound[0]->GetEntry(), lost.GetEntry());
    // This identity is searched for without a question, so the closing notice is the only message.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Information);
    EXPECT_EQ(boxes.Messages()[0].title, "Searching files");
    EXPECT_EQ(boxes.Messages()[0].text, "One file was not found");
    EXPECT_EQ(boxes.Messages()[0].detail, "The file 'lost.ims' was not found.");
    // A failed search leaves the registered path alone, which lets the next search use the same
    // name and folder.
    EXPECT_STREQ(lost.GetPath().GetText(), (tree / "lost.ims").c_str());

    // Under its own name a file that stores no identifier yet is taken.
    MakeMSRunFile(tree / "sub/deeper/lost.ims", GlobalID());
    // Found two folders down, past sub/other.ims, which still doesn't qualify. The list may be
    // null when the caller doesn't need it.
    EXPECT_TRUE(Registry().LocateMovedFile(lost, nullptr));
    EXPECT_STREQ(lost.GetPath().GetText(), (tree / "sub/deeper/lost.ims").c_str());
}

// Takes one moved file through three attempts: question refused, folder dialog cancelled, folder
// chosen. A second file then shows the mode that opens the dialog directly.
TEST(FileIDManager, MovedFileQuestionsAndFolderChoice)
{
    TempFolder tree;
    MessageRecorder boxes;
    FolderDialogs folders;
    const GlobalID id = NewId();
    WriteTextFile(tree / "a.txt", id, 21);
    // This mode puts a question to the user before any search.
    TextFileID asking(21, FileID::kAskFirst);
    ASSERT_TRUE(asking.Register(PathOf(tree / "a.txt")));
    // The division operator joins the paths and binds tighter than +, so each path is complete
    // before it is added to the command.
    Shell("mkdir -p " + tree / "moved" + " && mv " + tree / "a.txt " + tree / "moved/a.txt");

    // Asked first; "No" gives up.
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    std::vector<std::unique_ptr<FileID>> notFound;
    // The answer queued above presses the second button, "No", so no folder dialog may follow.
    EXPECT_FALSE(Registry().LocateMovedFile(asking, &notFound));
    EXPECT_EQ(notFound.size(), 1u);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "File not found");
    EXPECT_EQ(boxes.Messages()[0].text, "Do you want to search the file a.txt?");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "The project file a.txt with the ID '" + std::string(id.GetText().GetText()) +
                  "' was moved.");
    EXPECT_EQ(boxes.Messages()[0].checkBox, NTaskDialogPresenter::kApplyToAll);
    EXPECT_TRUE(folders.requests.empty());

    // "Yes", then a cancelled folder dialog that starts in the registered folder.
    EXPECT_FALSE(Registry().LocateMovedFile(asking, nullptr));
    // No new answer was queued, yet the dialog opened: the earlier "No" served for one question
    // only, and without a queued answer the search goes ahead.
    ASSERT_EQ(folders.requests.size(), 1u);
    EXPECT_EQ(folders.requests[0].title, "Search file a.txt");
    EXPECT_EQ(folders.requests[0].prompt, "Look in:");
    EXPECT_EQ(folders.requests[0].folder, tree.Path());

    // A chosen folder is searched and remembered for the next dialog.
    folders.answer = tree / "moved";
    // The two failed attempts did no harm to the entry, so the same identity can still be found.
    EXPECT_TRUE(Registry().LocateMovedFile(asking, nullptr));
    EXPECT_STREQ(asking.GetPath().GetText(), (tree / "moved/a.txt").c_str());
    TextFileID chosen(21, FileID::kSearchChosenFolder);
    WriteTextFile(tree / "b.txt", NewId(), 21);
    ASSERT_TRUE(chosen.Register(PathOf(tree / "b.txt")));
    std::filesystem::remove(tree / "b.txt");
    // Earlier questions are still in the recorder, so only the increase is compared.
    const std::size_t asked = boxes.Messages().size();
    // The dialog again answers with the moved folder, which holds only a.txt with a different
    // identifier, so nothing matches.
    EXPECT_FALSE(Registry().LocateMovedFile(chosen, nullptr));
    // The file was registered in the tree's top folder, but the dialog starts in the folder chosen
    // last.
    EXPECT_EQ(folders.requests.back().folder, tree / "moved");
    // Mode 2 asks no question before the dialog, only tells that nothing was found.
    ASSERT_EQ(boxes.Messages().size(), asked + 1);
    EXPECT_EQ(boxes.Messages().back().title, "Searching files");
}

// Here the file still lies at its registered path, but its content no longer fits the entry.
TEST(FileIDManager, InvalidFileQuestionNamesTheReason)
{
    TempFolder tree;
    const GlobalID id = NewId();
    const GlobalID other = NewId();
    struct Case
    {
        const char* name;
        std::string content; // of the registered file after registration
        std::string detail;
    };
    // The cases break one thing each: another identifier with the right kind, the right identifier
    // with another kind, and a text that can't be read at all.
    const Case cases[] = {
        {"OtherIdentifier", std::string(other.GetText().GetText()) + " 21",
         "File x.txt has not the ID '" + std::string(id.GetText().GetText()) + "'."},
        {"OtherKind", std::string(id.GetText().GetText()) + " 22",
         "File x.txt is not a project file."},
        {"Unreadable", "garbage", "File " + tree / "x.txt" + " cannot be read."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A recorder for each case starts the message count at zero.
        MessageRecorder boxes;
        WriteTextFile(tree / "x.txt", id, 21);
        TextFileID identity(21);
        ASSERT_TRUE(identity.Register(PathOf(tree / "x.txt")));
        // Overwritten after registration, so the entry keeps the old identifier and kind 21 to
        // compare with.
        TempFolder::WriteBytes(tree / "x.txt", c.content);
        // Presses the second button, which declines the search, so the question stays the only
        // message.
        boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
        EXPECT_FALSE(Registry().LocateMovedFile(identity, nullptr));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].title, "Invalid file");
        EXPECT_EQ(boxes.Messages()[0].detail, c.detail);
    }
}

// ---- The registry's answers ----

TEST(FileIDManager, EdgeCases)
{
    TempFolder tree;
    MessageRecorder boxes;
    FileIDManager& registry = Registry();
    // Starts at -1 so that the 0 expected below proves that a failed lookup writes its result.
    std::int32_t entry = -1;

    SCOPED_TRACE("entry 0 is never found");
    EXPECT_FALSE(registry.FindByIdentifier(GlobalID(), entry));
    EXPECT_EQ(entry, 0);
    EXPECT_FALSE(registry.FindByPath(NFilePath(), entry));
    EXPECT_EQ(entry, 0);
    GelID unbound;
    // An identity without an entry has nothing to search for, so it fails without a message.
    EXPECT_FALSE(registry.LocateMovedFile(unbound, nullptr));
    EXPECT_TRUE(boxes.Messages().empty());

    {
        SCOPED_TRACE("two copies: two entries, the later one found");
        const GlobalID id = NewId();
        WriteTextFile(tree / "one.txt", id, 1);
        WriteTextFile(tree / "two.txt", id, 1);
        TextFileID first(1);
        TextFileID second(1);
        ASSERT_TRUE(first.Register(PathOf(tree / "one.txt")));
        ASSERT_TRUE(second.Register(PathOf(tree / "two.txt")));
        // A later registration gets a higher entry number.
        EXPECT_GT(second.GetEntry(), first.GetEntry());
        ASSERT_TRUE(registry.FindByIdentifier(id, entry));
        EXPECT_EQ(entry, second.GetEntry());
    }
    {
        SCOPED_TRACE("no stored identifier: one entry, a new identifier each time");
        WriteTextFile(tree / "none.txt", GlobalID(), 1);
        TextFileID identity(1);
        ASSERT_TRUE(identity.Register(PathOf(tree / "none.txt")));
        // Taken between the two registrations, to show that the second adds no entry.
        const std::int32_t before = registry.GetCount();
        // Kept as a copy, because registering the path again gives the entry another identifier.
        const GlobalID firstId = identity.GetIdentifier();
        EXPECT_FALSE(firstId.IsNil());
        TextFileID again(1);
        ASSERT_TRUE(again.Register(PathOf(tree / "none.txt")));
        EXPECT_EQ(again.GetEntry(), identity.GetEntry());
        EXPECT_EQ(registry.GetCount(), before);
        EXPECT_NE(again.GetIdentifier(), firstId);
        // The replaced identifier leads nowhere, although its entry still exists.
        EXPECT_FALSE(registry.FindByIdentifier(firstId, entry));
    }
    {
        SCOPED_TRACE("unreadable or empty path registers nothing");
        const std::int32_t before = registry.GetCount();
        TextFileID identity(1);
        EXPECT_FALSE(identity.Register(PathOf(tree / "missing.txt")));
        EXPECT_FALSE(identity.Register(NFilePath()));
        EXPECT_EQ(registry.GetCount(), before);
    }
    {
        SCOPED_TRACE("kind checks");
        const GelID run = BoundGelID((tree / "kinds.ims").c_str(), NewId(), 0);
        // CheckKind may reset the identity it is given, so it gets a copy and run stays usable
        // below.
        GelID gel = run;
        EXPECT_TRUE(registry.CheckKind(gel));
        TextFileID project(21);
        // Points a project identity of kind 21 at an MS-Run entry, the mismatch that CheckKind has
        // to detect.
        project.SetEntry(run.GetEntry());
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_FALSE(registry.CheckKind(project));
        // The mismatched identity is detached to entry 0, besides the error being shown.
        EXPECT_EQ(project.GetEntry(), 0);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(boxes.Messages()[0].title, "Data Corruption");
        EXPECT_EQ(boxes.Messages()[0].text, "The object '" +
                                                std::string(run.GetIdentifier().GetText().GetText()) +
                                                "' in the file kinds.ims has a bad type !!!");
        // Bind then gives the reference an entry of its own kind for the path.
        TextFileID bound(21);
        const GlobalID id = NewId();
        bound.Bind(id, run.GetPath(), 21);
        // The path already has an MS-Run entry, but the kind differs, so a second entry is made.
        // Lookups by path then answer with this newer one.
        EXPECT_NE(bound.GetEntry(), run.GetEntry());
        EXPECT_EQ(registry.GetElem(bound.GetEntry()).kind, 21);
        ASSERT_TRUE(registry.FindByPath(run.GetPath(), entry));
        EXPECT_EQ(entry, bound.GetEntry());
    }
    {
        SCOPED_TRACE("an unbound MS-Run identity reports the kind stored into entry 0");
        registry.SetUnboundKind(1);
        EXPECT_EQ(GelID().GetKind(), 1);
        registry.SetUnboundKind(0);
        EXPECT_EQ(GelID().GetKind(), 0);
        // The value lives in the shared registry, so the test ends on -1, which GetKindName calls
        // "Invalid", instead of leaving a real kind behind.
        registry.SetUnboundKind(-1);
    }
}

TEST(FileIDManager, LocationCheckIsCachedUntilTheFileChanges)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID id = NewId();
    WriteTextFile(tree / "c.txt", id, 21);
    // Dated ten seconds back, so the time of writing is clearly earlier than the check that
    // follows; otherwise the cached answer might not be used.
    std::filesystem::last_write_time(tree / "c.txt", std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::seconds(10));
    TextFileID identity(21);
    ASSERT_TRUE(identity.Register(PathOf(tree / "c.txt")));

    // Reset after Register, whose own reading must not be counted.
    TextFileID::reads = 0;
    EXPECT_TRUE(identity.Locate(false)); // first check: reads
    EXPECT_EQ(TextFileID::reads, 1);
    EXPECT_TRUE(identity.Locate(false)); // unchanged: cached
    EXPECT_EQ(TextFileID::reads, 1);
    EXPECT_TRUE(identity.Locate(true)); // forced: reads
    EXPECT_EQ(TextFileID::reads, 2);
    // Rewritten with another identifier: read again, and no longer located once refused.
    WriteTextFile(tree / "c.txt", NewId(), 21);
    // Dated ahead, so the rewrite is later than the last check even when both happen within one
    // tick of the clock.
    std::filesystem::last_write_time(tree / "c.txt", std::filesystem::file_time_type::clock::now() +
                                                         std::chrono::seconds(10));
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(identity.Locate(false));
    EXPECT_EQ(TextFileID::reads, 3);
    // The file's time still lies ahead of the clock, so the refused check just made can't count as
    // newer than it.
    EXPECT_FALSE(identity.Locate(false)); // modified after the check: read again
}

// A file removed after its check is missed, though its time of writing was before the check.
TEST(FileIDManager, CachedLocationMissesARemovedFile)
{
    TempFolder tree;
    MessageRecorder boxes;
    WriteTextFile(tree / "d.txt", NewId(), 21);
    std::filesystem::last_write_time(tree / "d.txt", std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::seconds(10));
    TextFileID identity(21);
    ASSERT_TRUE(identity.Register(PathOf(tree / "d.txt")));
    ASSERT_TRUE(identity.Locate(false));
    // The second call leaves a cached result in use before the file disappears.
    ASSERT_TRUE(identity.Locate(false));
    std::filesystem::remove(tree / "d.txt");
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(identity.Locate(false));
}

TEST(FileIDManager, ResolveTakesTheStoredIdentifierForANilOne)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID id = NewId();
    WriteTextFile(tree / "p.txt", id, 21);
    TextFileID identity(21);
    // With a nil identifier there is nothing to contradict, so the file's own is taken over.
    EXPECT_TRUE(Registry().ResolveAmbiguousIdentifier(GlobalID(), PathOf(tree / "p.txt"), 21,
                                                      identity));
    EXPECT_EQ(identity.GetIdentifier(), id);
    TextFileID missing(21);
    // No q.txt was ever written, so there is no identifier to take and the call fails.
    EXPECT_FALSE(Registry().ResolveAmbiguousIdentifier(GlobalID(), PathOf(tree / "q.txt"), 21,
                                                       missing));
    // A recorded identifier of a file not yet registered: bound, then located.
    WriteTextFile(tree / "r.txt", id, 21);
    TextFileID recorded(21);
    EXPECT_TRUE(
        Registry().ResolveAmbiguousIdentifier(id, PathOf(tree / "r.txt"), 21, recorded));
    // Holds for the missing file as well: it is refused without a message.
    EXPECT_TRUE(boxes.Messages().empty());
}

// Changes one file in three ways, by writing in place, replacement and removal, and expects a kept
// record not to outlast any of them.
TEST(GelID, KeptRecordsAreReadAgainWhenTheirFileChanges)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID first = NewId();
    const GlobalID second = NewId();
    const GlobalID third = NewId();
    MakeMSRunFile(tree / "run.ims", first);
    MakeMSRunFile(tree / "other.ims", third);
    // Not handed to the reads, which use it on their own; the next test shows this through
    // FindStore.
    const MSRunRecordCache records;
    // Reads the same file in two ways, with the run's information or the identifier alone, since
    // both must notice a change.
    const auto read = [&](GlobalID& id, bool withInfo)
    {
        std::int32_t kind = -1;
        GelInfo info;
        return withInfo ? ReadMSRunIdentifierRecord(PathOf(tree / "run.ims"), id, kind, info)
                        : GelID().ReadStoredIdentifier(PathOf(tree / "run.ims"), id, kind);
    };
    for (const bool withInfo : {false, true})
    {
        SCOPED_TRACE(withInfo ? "with information" : "identifier alone");
        // The first round ends with the file removed, so each round writes it again.
        MakeMSRunFile(tree / "run.ims", first);
        GlobalID id;
        ASSERT_TRUE(read(id, withInfo));
        EXPECT_EQ(id, first);
        // Written in place by this program.
        StoreIdentifierRecord(PathOf(tree / "run.ims"), second);
        // Cleared so that a value left from the previous read can't pass for a new result.
        id = GlobalID();
        ASSERT_TRUE(read(id, withInfo));
        EXPECT_EQ(id, second);
        // Replaced by another file.
        std::filesystem::copy_file(tree / "other.ims", tree / "new.ims");
        // Renaming puts a different file under the old name without writing into the old one. It
        // also frees the name new.ims, which copy_file would refuse to overwrite in the second
        // round.
        std::filesystem::rename(tree / "new.ims", tree / "run.ims");
        id = GlobalID();
        ASSERT_TRUE(read(id, withInfo));
        EXPECT_EQ(id, third);
        // Gone.
        std::filesystem::remove(tree / "run.ims");
        // A record kept from the earlier reads must not answer for a file that is gone.
        EXPECT_FALSE(read(id, withInfo));
    }
}

TEST(GelID, ACopyTakesWhatWasReadOfItsSourceUntilEitherFileChanges)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID first = NewId();
    const GlobalID second = NewId();
    MakeMSRunFile(tree / "run.ims", first);
    MSRunRecordCache records;
    const NFilePath source = PathOf(tree / "run.ims");
    // Gives a nil identifier when the read fails, so comparing with the expected identifier checks
    // both success and value.
    const auto read = [](const NFilePath& path) {
        GlobalID id;
        std::int32_t kind = -1;
        return GelID().ReadStoredIdentifier(path, id, kind) ? id : GlobalID();
    };
    // Copies the bytes only; the cache learns of the copy through KeepCopy.
    const auto copy = [&](const std::string& name) {
        std::filesystem::copy_file(tree / "run.ims", tree / name);
        return PathOf(tree / name);
    };
    ASSERT_EQ(read(source), first);
    // Describes the source as it was when read. Both KeepCopy calls below use this same stamp.
    const NFile::Stamp stamp = NFile::Stamp::Of(source);
    ASSERT_NE(records.FindStore(source, stamp), nullptr);

    const NFilePath taken = copy("copy.ims");
    records.KeepCopy(source, stamp, taken);
    // Has to come before the copy is read, since a read would fill the record by itself and hide
    // whether KeepCopy did.
    EXPECT_NE(records.FindStore(taken, NFile::Stamp::Of(taken)), nullptr);
    EXPECT_EQ(read(taken), first);
    // The copy written in place by this program is read again.
    StoreIdentifierRecord(taken, second);
    EXPECT_EQ(read(taken), second);

    // A source changed since it was read gives a later copy nothing.
    StoreIdentifierRecord(source, second);
    const NFilePath late = copy("late.ims");
    // The source was rewritten after the stamp was taken, so the kept record no longer describes
    // the bytes that were copied.
    records.KeepCopy(source, stamp, late);
    EXPECT_EQ(records.FindStore(late, NFile::Stamp::Of(late)), nullptr);
    // Without a kept record the identifier comes from the copy itself, which holds the second one.
    EXPECT_EQ(read(late), second);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(GelID, ReadsTheRecordOnlyFromMSRunFiles)
{
    TempFolder tree;
    MessageRecorder boxes;
    const GlobalID id = NewId();
    MakeMSRunFile(tree / "stored.ims", id);
    MakeMSRunFile(tree / "fresh.ims", GlobalID());
    TempFolder::WriteBytes(tree / "text.ims", "plain text, no MS-Run");
    TempFolder::WriteBytes(tree / "empty.ims", "");
    struct Case
    {
        const char* name;
        bool read;
        bool nil;
    };
    // Success and a nil identifier are separate results: fresh.ims is a valid MS-Run file that
    // stores no identifier yet, so the read succeeds and yields nil.
    const Case cases[] = {
        {"stored.ims", true, false}, {"fresh.ims", true, true},   {"text.ims", false, true},
        {"empty.ims", false, true},  {"missing.ims", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlobalID read;
        std::int32_t kind = -1;
        EXPECT_EQ(GelID().ReadStoredIdentifier(PathOf(tree / c.name), read, kind), c.read);
        EXPECT_EQ(read.IsNil(), c.nil);
        if (c.read)
        {
            // The kind is set even when the file stores no identifier.
            EXPECT_EQ(kind, 1);
        }
    }
    // Files of another format, empty or missing, are turned down without a message.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(FileIDManager, AreKnownAndKindNames)
{
    const GelID run = BoundGelID("/known/run.ims", NewId(), 1);
    std::vector<bool> known;
    // Answers come in the order of the questions. The nil identifier counts as unknown, just as
    // FindByIdentifier never finds it.
    GetFileIDManager().AreKnown({run.GetIdentifier(), NewId(), GlobalID()}, known);
    EXPECT_EQ(known, (std::vector<bool>{true, false, false}));
    // Kinds 0 and 1 share a name. 2 and 23 lie just beyond the named ranges, and -1 has a name of
    // its own.
    const std::pair<int, const char*> names[] = {{0, "MS-Run"},   {1, "MS-Run"},
                                                 {20, "report"},  {21, "project"},
                                                 {22, "MatchSet"}, {-1, "Invalid"},
                                                 {2, "Undefined"}, {23, "Undefined"}};
    for (const auto& [kind, name] : names)
        EXPECT_STREQ(FileIDManager::GetKindName(kind).GetText(), name) << kind;
}

// ---- Path and identifier pairs in documents ----

TEST(FileID, IdentifierElementsRoundTripAndReadLeniently)
{
    const GlobalID id = NewId();
    NOutputXML writer{NTagName(NStr("Ref"))};
    // The path contains a blank, which has to survive writing and reading.
    FileID::WriteIdentifier(writer, PathOf("/data/a b.ims"), id);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));

    struct Case
    {
        const char* name;
        std::string xml;
        bool read;
        std::string path;
        bool nilIdentifier;
    };
    // The first case reads back what WriteIdentifier produced; the others are written by hand.
    // Element names match in any case and backslashes become slashes. A bad identifier text still
    // reads, as nil, whereas an empty path or a missing element makes the read fail.
    const Case cases[] = {
        {"Written", std::string(text.GetText()), true, "/data/a b.ims", false},
        {"OtherCase",
         "<Ref><PATH>C:\\runs\\a.ims</PATH><id>" + std::string(id.GetText().GetText()) +
             "</id></Ref>",
         true, "C:/runs/a.ims", false},
        {"NoIdentifierText", "<Ref><Path>/a.ims</Path><Id>not an id</Id></Ref>", true, "/a.ims",
         true},
        {"EmptyPath", "<Ref><Path></Path><Id>" + std::string(id.GetText().GetText()) + "</Id></Ref>",
         false, "", true},
        {"NoId", "<Ref><Path>/a.ims</Path></Ref>", false, "", true},
        {"NoPath", "<Ref><Id>" + std::string(id.GetText().GetText()) + "</Id></Ref>", false, "",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NInputXML reader;
        ASSERT_TRUE(reader.OpenText(NStr(c.xml.c_str()), NTagName(NStr("Ref")), NStr(""), true));
        NFilePath path;
        GlobalID read;
        EXPECT_EQ(FileID::ReadIdentifier(reader.GetNode(), path, read), c.read);
        // After a failed read the path and identifier are not compared, so the test makes no
        // promise about them.
        if (c.read)
        {
            EXPECT_STREQ(path.GetText(), c.path.c_str());
            EXPECT_EQ(read.IsNil(), c.nilIdentifier);
            if (!c.nilIdentifier)
            {
                EXPECT_EQ(read, id);
            }
        }
    }
}
