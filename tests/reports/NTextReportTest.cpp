/*
 * Checks what a text report shows, saves and prints, using a fake multi-line edit in place of a
 * real window. The fixture builds the report and attaches the edit by its id, while recorders
 * stand in for the message boxes, the save dialog, the print dialog and the printer. A test sets
 * the answers first, then calls the report and compares the recorded questions, file bytes or
 * printed text. Line ends matter throughout: the caller's text has LF, the edit and the saved
 * files have CR LF.
 */
#include "reports/NTextReport.h"

#include "base/NIOFeedback.h"
#include "base/NTaskDialogPresenter.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFileDialog.h"
#include "ui/QIOFeedback.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "ui/QResource.h"
#include "ui/QTextEdit.h"

#include "FakeListPeers.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The text report over a fake multi-line edit: the character limit, and what Save and Print take.
namespace
{
namespace fs = std::filesystem;

// Answers count from the first listed button. A question with two buttons that also allows
// cancelling takes kCancel for that, but where "Cancel" is itself the second button, kNo is the
// answer that picks it.
constexpr int kYes = NTaskDialogPresenter::kFirstButton;
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;
constexpr int kCancel = NTaskDialogPresenter::kFirstButton + 2;

/// Answers save dialogs with a path (none: cancelled), keeping what was asked.
class SaveDialogs : public QFileDialog::Presenter
{
public:
    SaveDialogs() : m_previous(QFileDialog::Install(this)) {}
    ~SaveDialogs() override { (void)QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        // Titles and names pile up over several dialogs, so a comparison with a one-element list
        // also proves that a single dialog was opened. The types are replaced by those of the
        // latest request.
        titles.push_back(Std(request.title));
        names.push_back(Std(request.defaultName));
        types.assign(request.types.begin(), request.types.end());
        if (answer.empty())
            return false;
        // The answer is a full path, so it is put on an empty base.
        path = NFilePath(NFilePath::Empty(), NStr(answer.c_str()));
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }

    std::string answer;
    std::vector<std::string> titles;
    std::vector<std::string> names;
    std::vector<NFileType::Type> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// The print dialog and printer: what was printed under which name.
struct PrintRecorder
{
    // The installed functions are static and carry no object, so what they record lives in one
    // shared state. It is reset here, which gives each recorder a confirming dialog, a working
    // printer and empty lists.
    PrintRecorder()
        : previousDialog(InstallPrintDialogRunner(&Dialog)),
          previousPrinter(InstallTextPrinter(&Print))
    {
        State() = {};
    }
    ~PrintRecorder()
    {
        (void)InstallPrintDialogRunner(previousDialog);
        (void)InstallTextPrinter(previousPrinter);
    }
    struct Shared
    {
        bool confirm = true;
        bool succeed = true;
        int dialogs = 0;
        bool pageRange = false;
        std::vector<std::pair<std::string, std::string>> printed; // text, document name
    };
    static Shared& State()
    {
        static Shared state;
        return state;
    }
    static bool Dialog(QBaseWindow*, int* first, int* last)
    {
        ++State().dialogs;
        // A pointer to receive a page number means that the caller offers a page range; one of the
        // two is enough to count.
        State().pageRange = first != nullptr || last != nullptr;
        return State().confirm;
    }
    static bool Print(const NBaseString& text, const NBaseString& name)
    {
        // Recorded before the result is given, so an attempt that is made to fail still appears in
        // the list.
        State().printed.emplace_back(Std(text), Std(name));
        return State().succeed;
    }
    PrintDialogRunner previousDialog;
    TextPrinter previousPrinter;
};

/// count characters of numbered lines.
std::string Lines(int count)
{
    std::string text;
    for (int i = 0; text.size() < std::size_t(count); ++i)
        text += "line " + std::to_string(i) + "\n";
    text.resize(std::size_t(count));
    return text;
}

/// What the file layer writes for text: CR LF line ends.
std::string InFile(const std::string& text)
{
    // "a\nb" becomes "a\r\nb". A CR already present is copied as it is, so the input should have
    // bare LF line ends.
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class TextReport : public ::testing::Test
{
protected:
    // The edit is found through kEditId, so it must be attached to the report before a test sets
    // text. Deleting the report takes the edit with it.
    TextReport() : m_previousFeedback(NIOFeedback::Install(&m_feedback))
    {
        report = new NTextReport(QWindowResource(NTextReport::kResourceId), NStr("Listing"),
                                 NStr("Imported files"));
        edit = new fake_list::TextEditPeer;
        (void)new QTextEdit(edit, report, NTextReport::kEditId);
    }
    ~TextReport() override
    {
        // The report goes while its feedback is still installed, and callbacks it left queued are
        // dropped so that they cannot reach it or the next test. The previous feedback returns
        // last, before m_feedback is destroyed.
        delete report;
        QDelayedCallbackManager::Get().DeleteAll();
        (void)NIOFeedback::Install(m_previousFeedback);
    }

    std::string Shown() const
    {
        NString text;
        report->GetText(text);
        return Std(text);
    }
    /// Selects characters [start, end) of the edit's own text.
    void Select(int start, int end)
    {
        edit->selectionStart = start;
        edit->selectionEnd = end;
    }
    /// The file at path holds the file form of text, as cmp sees it.
    void ExpectFileHolds(const std::string& path, const std::string& text)
    {
        // The expected bytes go to a folder of their own, apart from the files that the report
        // writes. cmp returns 0 for identical files, and what it prints otherwise becomes the
        // failure text.
        TempFolder::WriteBytes(scratch / "expected", InFile(text));
        std::string output;
        EXPECT_EQ(RunShell("cmp '" + path + "' '" + scratch / "expected" + "'", output), 0)
            << output;
    }

    FakePeerFactory m_windowPeers;
    QIOFeedback m_feedback;
    NIOFeedback* m_previousFeedback;
    TempFolder folder;
    TempFolder scratch;
    SaveDialogs dialogs;
    NTextReport* report = nullptr;
    fake_list::TextEditPeer* edit = nullptr; // owned by the report's controls
};
} // namespace

// The question comes from 32000 characters on, so a text of exactly that length is still shown
// whole although the user is asked. The saved file must hold the full 40000 characters, not the
// 32000 left in the edit.
TEST_F(TextReport, ShowsUpTo32000CharactersAndOffersToSaveALongerText)
{
    struct Case
    {
        int length;
        bool asked;
        int answer;
        int shown;
    };
    const Case cases[] = {
        {31999, false, kYes, 31999},
        {32000, true, kNo, 32000},
        {40000, true, kNo, 32000}, // "Cancel", the second button
        {40000, true, kYes, 32000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + (c.answer == kYes ? " Save..." : " Cancel"));
        MessageRecorder boxes;
        boxes.Answer(c.answer);
        // The same recorder serves all the cases, so titles from an earlier one have to go before
        // this one is judged.
        dialogs.titles.clear();
        dialogs.answer = folder / "full.txt";
        const std::string text = Lines(c.length);
        report->SetText(NStr(text.c_str()));
        EXPECT_EQ(Shown(), text.substr(0, std::size_t(c.shown)));
        ASSERT_EQ(boxes.Messages().size(), c.asked ? 1u : 0u);
        if (!c.asked)
            continue;
        const MessageRecorder::Message& question = boxes.Messages()[0];
        EXPECT_EQ(question.title, "Listing");
        EXPECT_EQ(question.text, "Do you want to store the full text in a file?");
        EXPECT_EQ(question.detail,
                  "The report is too long to fit in a scroll window. The text will be truncated.");
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Save...", "Cancel"}));
        if (c.answer == kYes)
        {
            ASSERT_EQ(dialogs.titles, std::vector<std::string>{"Save Listing"});
            ExpectFileHolds(folder / "full.txt", text);
        }
        else
            EXPECT_TRUE(dialogs.titles.empty());
    }
}

TEST_F(TextReport, SaveTakesTheSelectionOrTheWholeText)
{
    const std::string text = "first line\nsecond line\nthird";
    report->SetText(NStr(text.c_str()));
    {
        // Nothing selected: no question.
        MessageRecorder boxes;
        dialogs.answer = folder / "whole.txt";
        QMessage save(NTextReport::kSaveCommand);
        EXPECT_TRUE(report->DoCommand(save));
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_EQ(dialogs.names, std::vector<std::string>{"Report"});
        EXPECT_EQ(dialogs.types, std::vector<NFileType::Type>{11});
        ExpectFileHolds(folder / "whole.txt", text);
    }
    // "second line\r\n" in the edit.
    Select(12, 25);
    struct Case
    {
        const char* name;
        int answer;
        bool written;
        std::string expected;
    };
    const Case cases[] = {
        {"Yes", kYes, true, "second line\n"},
        {"No", kNo, true, text},
        {"Cancel", kCancel, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        boxes.Answer(c.answer);
        // A file name for each case keeps the check for a missing file independent of the files
        // saved before. The save dialog would accept the path, so its absence shows that the
        // cancelled question stopped the save.
        const std::string path = folder / (std::string(c.name) + ".txt");
        dialogs.answer = path;
        EXPECT_EQ(report->Save(), c.written);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text, "Save only selected text?");
        EXPECT_EQ(boxes.Messages()[0].detail, "Some text is selected in the report.");
        EXPECT_TRUE(boxes.Messages()[0].allowCancel);
        if (c.written)
            ExpectFileHolds(path, c.expected);
        else
            EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(TextReport, PrintsTheChosenTextUnderTheTitleAndTellsAFailure)
{
    PrintRecorder printer;
    const std::string text = "first line\nsecond line\nthird";
    report->SetText(NStr(text.c_str()));
    MessageRecorder boxes;
    EXPECT_TRUE(report->Print());
    EXPECT_EQ(PrintRecorder::State().dialogs, 1);
    EXPECT_FALSE(PrintRecorder::State().pageRange);
    ASSERT_EQ(PrintRecorder::State().printed.size(), 1u);
    EXPECT_EQ(PrintRecorder::State().printed[0], std::make_pair(text, std::string("Listing")));
    EXPECT_TRUE(boxes.Messages().empty());

    Select(12, 25);
    boxes.Answer(kYes);
    PrintRecorder::State().succeed = false;
    EXPECT_FALSE(report->Print());
    ASSERT_EQ(PrintRecorder::State().printed.size(), 2u);
    // The selection holds CR LF in the edit but reaches the printer with a bare LF, like the whole
    // text above.
    EXPECT_EQ(PrintRecorder::State().printed[1].first, "second line\n");
    // The recorder has been kept since the start of the test, where no message came, so these two
    // are the question and then the error.
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].text, "Print only selected text?");
    EXPECT_EQ(boxes.Messages()[1].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[1].title, "Listing");
    EXPECT_EQ(boxes.Messages()[1].text, "An error has occured during the printing.");

    // The print dialog cancelled, or the question: nothing printed.
    PrintRecorder::State().confirm = false;
    // The question comes before the print dialog. Answering "No" goes on to the dialog, which is
    // cancelled and makes the count 3; cancelling the question stops earlier and leaves it at 3.
    // Both return false, just as a failed print does.
    boxes.Answer(kNo);
    EXPECT_FALSE(report->Print());
    boxes.Answer(kCancel);
    EXPECT_FALSE(report->Print());
    EXPECT_EQ(PrintRecorder::State().dialogs, 3);
    EXPECT_EQ(PrintRecorder::State().printed.size(), 2u);
}
