/*
 * Checks how links, documents, the user manual and applications are opened, and which error box
 * the user sees when that fails. The fixture gives each test a scratch folder, an opener that
 * notes its targets and returns a chosen result, and a recorder for task dialogs. A test sets the
 * opener's result, calls the service, then compares the targets and the one box. Table-driven
 * tests share these recorders between their cases, so they clear them before each case.
 */
#include "ui/ShellServices.h"

#include "base/NStringArray.h"
#include "base/NTaskDialogPresenter.h"
#include "base/QBusyState.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"

#include "PlatformFixtures.h"
#include "RecordingOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Result = NShellOpener::Result;

NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string S(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// Collects the boxes shown while it lives.
class BoxRecorder : public NTaskDialogPresenter
{
public:
    struct Box
    {
        std::string title;
        std::string text;
        std::string detail;
        int icon;
    };

    // Install hands back the presenter that was active before, and the destructor reinstates it.
    BoxRecorder() : m_previous(Install(this)) {}
    ~BoxRecorder() override { Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        // The flags carry more than the icon, so the mask keeps just the icon bits for the later
        // comparison.
        boxes.push_back(
            {S(dialog.title), S(dialog.mainText), S(dialog.content), dialog.flags & kIconMask});
        // Answering with the first button lets the calling code go on without a user.
        return kFirstButton;
    }

    std::vector<Box> boxes;

private:
    NTaskDialogPresenter* m_previous;
};

class ShellServices : public ::testing::Test
{
protected:
    /// The one error box shown, as "title|text|detail"; "" when none was.
    std::string OnlyBox() const
    {
        // No box is a valid outcome and gives an empty string, which the success cases compare
        // against.
        if (boxes.boxes.empty())
            return "";
        // A second box fails the test here but does not stop it; the last box is still returned,
        // so the caller's comparison shows its text.
        EXPECT_EQ(boxes.boxes.size(), 1u);
        const BoxRecorder::Box& box = boxes.boxes.back();
        EXPECT_EQ(box.icon, NTaskDialogPresenter::kErrorIcon);
        // The bars stay even when a part is empty, so a box without detail text ends in a bar, as
        // in "Call Browser|...|".
        return box.title + "|" + box.text + "|" + box.detail;
    }

    TempFolder scratch;
    RecordingOpener opener;
    BoxRecorder boxes;
};
} // namespace

TEST_F(ShellServices, OpensOnlyWebAddressesAndFilesInsideTheFolder)
{
    const std::string folder = scratch / "project";
    // The blank in the name lets the address case prove that %20 is decoded before the file is
    // opened.
    TempFolder::WriteBytes(folder + "/report two.pdf", "%PDF");
    TempFolder::WriteBytes(folder + "/sub/notes.txt", "n");
    TempFolder::WriteBytes(scratch / "outside.pdf", "%PDF");
    // The link lies inside the folder but its target does not. The escape.pdf case expects a
    // refusal, so the check has to follow links instead of comparing path text.
    std::filesystem::create_symlink(scratch / "outside.pdf", folder + "/escape.pdf");
    struct Case
    {
        const char* name;
        std::string address;
        std::string opened; // "" when refused
    };
    // The opened column holds the exact target the opener must get. Web addresses arrive
    // unchanged, including the upper-case scheme, while file addresses and paths arrive as plain
    // normalised paths: "/sub/../sub/notes.txt" becomes "/sub/notes.txt".
    const Case cases[] = {
        {"Https", "https://example.org/a?b=c&d", "https://example.org/a?b=c&d"},
        {"HttpAnyCase", "HTTP://example.org/", "HTTP://example.org/"},
        {"RelativeFile", "report two.pdf", folder + "/report two.pdf"},
        {"FileAddress", "file://" + folder + "/report%20two.pdf", folder + "/report two.pdf"},
        {"LocalhostAddress", "file://localhost" + folder + "/sub/notes.txt",
         folder + "/sub/notes.txt"},
        {"AbsoluteInside", folder + "/sub/../sub/notes.txt", folder + "/sub/notes.txt"},
        {"DotDotOutside", "../outside.pdf", ""},
        {"AbsoluteOutside", scratch / "outside.pdf", ""},
        {"LinkOutside", "escape.pdf", ""},
        {"FileAddressOutside", "file:///etc/passwd", ""},
        {"OtherHost", "file://server/share/report.pdf", ""},
        {"FolderItself", folder, ""},
        {"MissingFile", "missing.pdf", ""},
        {"Ftp", "ftp://example.org/x", ""},
        {"Mail", "mailto:someone@example.org", ""},
        {"Script", "javascript:alert(1)", ""},
        {"NoScheme", "www.example.org", ""},
        {"Option", "--help", ""},
        {"LineBreak", "https://example.org/\nfile:///etc/passwd", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Targets and boxes pile up over the loop; without clearing, OnlyBox would count the boxes
        // of earlier cases.
        opener.targets.clear();
        boxes.boxes.clear();
        const bool expected = !c.opened.empty();
        EXPECT_EQ(OpenLink(NStr(c.address.c_str()), P(folder)), expected);
        EXPECT_EQ(opener.targets,
                  expected ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        // A refused link is quoted in the box exactly as it was given, even the address that
        // contains a line break.
        EXPECT_EQ(OnlyBox(), expected ? ""
                                      : "Call Browser|An error has occurred while trying to open "
                                        "the link " +
                                            c.address + ".|");
    }

    // Without a folder no file opens at all.
    opener.targets.clear();
    // This is the file that opened above when the folder was passed, so the refusal comes from the
    // missing folder alone.
    EXPECT_FALSE(OpenLink(NStr((folder + "/report two.pdf").c_str())));
    EXPECT_TRUE(opener.targets.empty());
}

TEST_F(ShellServices, ALinkTheBrowserCannotOpenIsReported)
{
    // The address itself is acceptable here, so the failure comes from the opener's result. The
    // user gets the same text as for a refused link.
    opener.result = Result::NoAssociation;
    EXPECT_FALSE(OpenLink(NStr("https://example.org/")));
    EXPECT_EQ(OnlyBox(), "Call Browser|An error has occurred while trying to open the link "
                         "https://example.org/.|");
}

TEST_F(ShellServices, OpenDocumentTellsWhyItFailed)
{
    const std::string document = scratch / "run 1.pdf";
    TempFolder::WriteBytes(document, "%PDF");
    struct Case
    {
        const char* name;
        std::string path;
        Result result;
        bool reachesOpener;
        std::string box;
    };
    // "Missing" scripts a successful opener to show that the absent file is noticed before the
    // opener is called. "NotFoundButThere" is the opposite: the file exists, the opener answers
    // NotFound, and no box is expected.
    const Case cases[] = {
        {"Opened", document, Result::Opened, true, ""},
        {"Missing", scratch / "gone.pdf", Result::Opened, false,
         "Open File|The following file doesn't exist :\n" + scratch / "gone.pdf|"},
        {"NotFoundButThere", document, Result::NotFound, true, ""},
        {"NoAssociation", document, Result::NoAssociation, true,
         "Open File|There is no application associated with the following file :\n" + document +
             "|"},
        {"Failed", document, Result::Failed, true,
         "Open File|The following file cannot be open :\n" + document + "|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        opener.targets.clear();
        // The flag would otherwise keep the value of the previous case, and "Missing" expects it
        // to stay false.
        opener.busyWhileOpening = false;
        boxes.boxes.clear();
        opener.result = c.result;
        OpenDocument(P(c.path));
        EXPECT_EQ(opener.targets.size(), c.reachesOpener ? 1u : 0u);
        // The busy state has to be on while the opener runs; the check after the loop makes sure
        // it was released again, also after failures.
        EXPECT_EQ(opener.busyWhileOpening, c.reachesOpener);
        EXPECT_EQ(OnlyBox(), c.box);
    }
    EXPECT_FALSE(QBusyState::IsBusy());
}

TEST_F(ShellServices, RelativeDocumentsReachTheOpenerAsAbsolutePaths)
{
    // A relative name with a leading dash could be read as an option by the program that receives
    // it. The absolute path begins with a slash, which rules that out.
    TempFolder::WriteBytes(scratch / "-rf.pdf", "%PDF");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
    // This is an expectation, not an assertion, so a failure still reaches the line that restores
    // the process-wide current folder.
    EXPECT_TRUE(ShellOpenAndWait(P("-rf.pdf")));
    std::filesystem::current_path(previous);
    EXPECT_EQ(opener.targets, std::vector<std::string>{scratch / "-rf.pdf"});
}

TEST_F(ShellServices, UserManualErrors)
{
    // The page has not been written yet, so the opener is never asked, but the last result must
    // still read NotFound.
    OpenUserManual(P(scratch / "manual.html"));
    EXPECT_TRUE(opener.targets.empty());
    EXPECT_EQ(GetLastOpenResult(), Result::NotFound);
    const std::string manual = scratch / "manual.html";
    EXPECT_EQ(OnlyBox(), "Open User manual|User manual not found|Please install it.\n" + manual);

    struct Case
    {
        const char* name;
        Result result;
        std::string text;
    };
    const Case cases[] = {
        {"SharingViolation", Result::SharingViolation, "Sharing violation error"},
        {"NoAssociation", Result::NoAssociation, "No file association with User manual"},
        {"NotEnoughMemory", Result::NotEnoughMemory, "Not enough memory to open User manual"},
        {"AccessDenied", Result::AccessDenied, "Access denied to User manual"},
        {"Failed", Result::Failed, "Impossible to open User manual"},
    };
    // From here on the page exists, so the opener is reached and its scripted result selects the
    // text.
    TempFolder::WriteBytes(scratch / "manual.html", "<html/>");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This also drops the "not found" box from the first part of the test.
        boxes.boxes.clear();
        opener.result = c.result;
        OpenUserManual(P(scratch / "manual.html"));
        EXPECT_EQ(GetLastOpenResult(), c.result);
        // Only "not found" carries the advice; every box names the page, which the user may
        // open by hand.
        EXPECT_EQ(OnlyBox(), "Open User manual|" + c.text + "|" + manual);
    }
}

TEST_F(ShellServices, RunApplicationPassesArgumentsWithoutAShell)
{
    NSettingsStore store(P(scratch / "Registry.xml"));
    // Application lookups now read the scratch store. The store is a local object, so the previous
    // one has to be installed again before the test returns.
    NSettingsStore* previous = NSettingsStore::Install(&store);
    StandInProgram registered(scratch / "Stand In/stand in.exe", 0);
    // The program path is quoted because it contains blanks. The trailing "%1" must not reach the
    // program, whose arguments are compared with the expected list alone. The key is lower case
    // while the test runs StandIn.exe, so the lookup has to ignore case.
    ASSERT_TRUE(
        store.SetValue(RegistryKey::kLocalMachine,
                       NStr("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\standin.exe"),
                       NStr(""), NStr(("\"" + registered.Path() + "\" \"%1\"").c_str())));
    StandInProgram byPath(scratch / "other tool", 0);
    const std::string marker = scratch / "injected";
    // The marker path goes into the arguments and must not exist after both runs; a file there
    // would mean that an argument was executed rather than passed on.
    const std::vector<std::string> expected = HostileArguments(marker);
    NStringArray arguments;
    for (const std::string& argument : expected)
        ASSERT_TRUE(arguments.Add(NStr(argument.c_str())));

    // Registered under its name, and given as a path.
    EXPECT_TRUE(RunApplication(NStr("StandIn.exe"), arguments));
    EXPECT_EQ(registered.ReadLines(), expected);
    EXPECT_TRUE(RunApplication(NStr(byPath.Path().c_str()), arguments));
    EXPECT_EQ(byPath.ReadLines(), expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(OnlyBox(), "");
    NSettingsStore::Install(previous);
}

TEST_F(ShellServices, RunApplicationReportsAProgramThatCannotStart)
{
    NStringArray arguments;
    ASSERT_TRUE(arguments.Add(NStr("label value")));
    ASSERT_TRUE(arguments.Add(NStr("b")));
    const std::string missing = scratch / "no tool";
    EXPECT_FALSE(RunApplication(NStr(missing.c_str()), arguments));
    // The message joins the program and its arguments with single blanks and adds no quotes, so
    // "label value" and "b" read as "label value b".
    EXPECT_EQ(OnlyBox(),
              "Query Error|The command \"" + missing + " label value b\" could not be execute.|");
}
