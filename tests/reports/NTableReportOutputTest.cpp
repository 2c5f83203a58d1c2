#include "reports/NTableReport.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NIOFeedback.h"
#include "base/NTagName.h"
#include "command/CommandContext.h"
#include "command/NAction.h"
#include "command/NParameter.h"
#include "command/NUndoList.h"
#include "platform/NShellOpener.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "tables/NDescription.h"
#include "tables/TableExport.h"
#include "tables/TableFileReader.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFileDialog.h"
#include "ui/QIOFeedback.h"
#include "ui/QOutputServices.h"
#include "ui/WindowCommand.h"

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// What a table report saves, prints and copies: the rows the user chose, the columns shown (all
// of them for XML), through the save dialog, the print templates and the clipboard hook.
namespace
{
namespace fs = std::filesystem;

/// Four rows: a name (a text with a quote before a tab in row 1), a real and an integer.
class Samples : public NTable
{
public:
    // The order fixes the column indices used in GetItemValue and throughout the tests: 0 Name, 1
    // Vol, 2 Count.
    Samples()
    {
        m_columns.emplace_back(3, true, NStr("Name"));
        m_columns.emplace_back(36, true, NStr("Vol"));
        m_columns.emplace_back(5, true, NStr("Count"));
    }
    NString GetName() const override { return NString("Samples"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    int GetRowCount() const override { return 4; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        // Indexed by row without a check, so the number of names must match GetRowCount.
        static const char* const names[] = {"alpha", "say \"\thi", "gamma", "delta"};
        switch (column)
        {
        case 0:
            out.SetText(NStr(names[row]));
            break;
        case 1:
            // Gives 0, 1.5, 3 and 4.5 for the four rows.
            out.SetNumber(1.5 * row, ItemValue::kReal);
            break;
        default:
            out.SetInt(10 + row);
            break;
        }
    }
};

/// A free table report (no sheet) over the samples.
class SampleReport : public NTableReport
{
public:
    SampleReport() : NTableReport(nullptr, NStr("Samples"), std::make_unique<Samples>()) {}
};

/// Answers save dialogs with a path and a filter entry; none: cancelled.
class SaveDialogs : public QFileDialog::Presenter
{
public:
    SaveDialogs() : m_previous(QFileDialog::Install(this)) {}
    ~SaveDialogs() override { (void)QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        // Recorded before the answer is looked at, so a cancelled dialog leaves its title too. An
        // empty list therefore means that no dialog was opened.
        titles.push_back(Std(request.title));
        // Replaced at each call, unlike the titles, which pile up until a test clears them.
        types.assign(request.types.begin(), request.types.end());
        if (answer.empty())
            return false;
        path = NFilePath(NFilePath::Empty(), NStr(answer.c_str()));
        typeIndex = answerIndex;
        return true;
    }
    // Refuses, as if the user had cancelled.
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }

    std::string answer;
    // Position in the list of types offered, not a type number. It keeps its value from one save
    // to the next.
    int answerIndex = 0;
    std::vector<std::string> titles;
    std::vector<NFileType::Type> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// Keeps what goes to the clipboard; refuses when told to.
struct ClipboardRecorder
{
    // The copier is a static function and has no recorder object to write to, so the texts live in
    // a static list that has to be emptied for each new recorder.
    ClipboardRecorder() : previous(InstallTextCopier(&Copy)) { texts().clear(); }
    ~ClipboardRecorder() { (void)InstallTextCopier(previous); }
    static bool Copy(const NBaseString& text)
    {
        // Stored before the refusal is decided, so a refused copy is in the list as well.
        texts().push_back(Std(text));
        return !refuse();
    }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }
    // The constructor does not reset this flag. A test that sets it has to set it back, or later
    // copies in the same process are refused too.
    static bool& refuse()
    {
        static bool r = false;
        return r;
    }
    TextCopier previous;
};

/// Records every opening in place of the desktop.
class RecordingLauncher : public NShellOpener
{
public:
    RecordingLauncher() : m_previous(Install(this)) {}
    ~RecordingLauncher() override { (void)Install(m_previous); }
    Result Open(const NBaseString& target) override
    {
        targets.push_back(Std(target));
        return Result::Opened;
    }
    std::vector<std::string> targets;

private:
    NShellOpener* m_previous;
};

using Rows = std::vector<std::vector<std::string>>;

// Reads text and XML files alike. The labels are replaced, not appended to, so one vector can
// serve several calls.
Rows ReadBack(const std::string& path, std::vector<std::string>& labels)
{
    TableFileReader reader;
    EXPECT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false));
    labels.clear();
    for (int i = 0; i < reader.GetLabels().GetCount(); ++i)
        labels.push_back(Std(*reader.GetLabels()[i]));
    Rows rows;
    // Holds pointers and is filled anew for each row, so the texts are copied out before the next
    // GetRow.
    std::vector<const NString*> cells;
    for (int r = 0; r < reader.GetRowCount(); ++r)
    {
        reader.GetRow(r, cells);
        rows.emplace_back();
        for (const NString* cell : cells)
            rows.back().push_back(Std(*cell));
    }
    return rows;
}

class TableReportOutput : public ::testing::Test
{
protected:
    // Uses m_feedback while the members are still being set up, which works because m_feedback is
    // declared before m_previousFeedback.
    TableReportOutput() : m_previousFeedback(NIOFeedback::Install(&m_feedback))
    {
        // Made in the constructor body, when the peer factories declared below already exist.
        report = new SampleReport;
        // "Count" hidden: the text leaves it out, the XML keeps it.
        NColumnArray columns = report->GetTable()->GetColumns();
        // Index 2 is Count. The change is made on a copy of the columns and takes effect through
        // SetColumns.
        columns[2].visible = false;
        report->SetColumns(columns);
    }
    ~TableReportOutput() override
    {
        // The report goes first, while the factories and the feedback are still there. Then the
        // delayed callbacks are dropped, so that none is left for the next test, and only then
        // does the old feedback return.
        delete report;
        QDelayedCallbackManager::Get().DeleteAll();
        (void)NIOFeedback::Install(m_previousFeedback);
    }

    // Builds the expected text with the same TableToText, so the tests that use it check the
    // choice of rows and columns, not the format. The arguments are records, then columns, while
    // TableToText takes the columns first.
    std::string Text(const std::vector<int>& records, const std::vector<int>& columns)
    {
        NBigString text;
        EXPECT_TRUE(TableToText(*report->GetTable(), columns, records, text));
        return Std(text);
    }

    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    QIOFeedback m_feedback;
    NIOFeedback* m_previousFeedback;
    TempFolder folder;
    SaveDialogs dialogs;
    SampleReport* report = nullptr;
};

// The values as they come back from a text file. Row 1 has a space between the quote and the tab
// which the model does not have; the XML file brings the name back unchanged.
const Rows kShownRows = {{"alpha", "0"}, {"say \" \thi", "1.5"}, {"gamma", "3"}, {"delta", "4.5"}};
} // namespace

TEST_F(TableReportOutput, SaveWritesTheShownColumnsAsTextAndAllAsXml)
{
    MessageRecorder boxes;
    dialogs.answer = folder / "table.txt";
    ASSERT_TRUE(report->SaveTable());
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Table"});
    // The index given by the dialog counts into this list: the default 0 made the text file, and 2
    // is used for the XML file below.
    EXPECT_EQ(dialogs.types, (std::vector<NFileType::Type>{11, 23, 12}));
    std::vector<std::string> labels;
    EXPECT_EQ(ReadBack(folder / "table.txt", labels), kShownRows);
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Vol"}));
    // The file layer writes its texts with CR LF line ends.
    EXPECT_TRUE(
        NFile::HoldsText(NFilePath(NFilePath::Empty(), NStr((folder / "table.txt").c_str())),
                         NStr(Text({0, 1, 2, 3}, {0, 1}).c_str())));

    dialogs.answer = folder / "table.xml";
    dialogs.answerIndex = 2;
    ASSERT_TRUE(report->SaveTable());
    // xmllint ends with 0 when it could parse the document.
    EXPECT_EQ(RunXmllint(folder / "table.xml"), 0);
    // XML keeps the text as it is.
    EXPECT_EQ(ReadBack(folder / "table.xml", labels), (Rows{{"alpha", "0", "10"},
                                                            {"say \"\thi", "1.5", "11"},
                                                            {"gamma", "3", "12"},
                                                            {"delta", "4.5", "13"}}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Vol", "Count"}));
    // With no row selected both saves take all four rows and ask nothing.
    EXPECT_TRUE(boxes.Messages().empty());

    // The description: the report's properties and the file information with a fresh export id.
    TableFileReader reader;
    ASSERT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), NStr((folder / "table.xml").c_str())),
                                false));
    const NDescription& description = reader.GetDescription();
    // A missing entry fails with its group and key in the message, and the text returned is then
    // whatever the string held.
    const auto text = [&](const char* group, const char* key)
    {
        NString out;
        EXPECT_TRUE(description.GetText(NTagName(NStr(group)), NTagName(NStr(key)), out))
            << group << "/" << key;
        return Std(out);
    };
    EXPECT_EQ(text("Properties", "Title"), "Samples");
    EXPECT_EQ(text("Properties", "Report Id"), NTableReport::kReportGuid);
    EXPECT_EQ(text("Fileinfo", "Type"), "Report");
    EXPECT_EQ(text("Fileinfo", "Version"), "1.0");
    // The id differs from export to export, so only its length is checked: 32 hexadecimal digits
    // and 4 hyphens make 36.
    EXPECT_EQ(text("Fileinfo", "Export Id").size(), 36u);
    const std::string xml = TempFolder::ReadBytes(folder / "table.xml");
    // Looked up in the raw bytes because the reader hands out values and not the markup around
    // them.
    EXPECT_NE(xml.find("<Report_Property Name=\"Table\">"), std::string::npos);
}

TEST_F(TableReportOutput, SaveOfSomeSelectedRowsAsksAndCancelsWriteNothing)
{
    // Two of the four rows. A partial selection is what makes SaveTable ask which rows to use.
    report->GetTableCtrl().SelectRecords({3, 1}, false);
    {
        MessageRecorder boxes; // "Selected rows"
        dialogs.answer = folder / "some.txt";
        ASSERT_TRUE(report->SaveTable());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text, "Which rows do you want to use?");
        std::vector<std::string> labels;
        // Selected as 3, 1 but written in row order, so row 1 comes first.
        EXPECT_EQ(ReadBack(folder / "some.txt", labels), (Rows{kShownRows[1], kShownRows[3]}));
    }
    {
        MessageRecorder boxes;
        // Buttons are counted from kFirstButton, so + 2 is the third one. The answer must be set
        // before SaveTable brings up the question.
        boxes.Answer(NTaskDialogPresenter::kFirstButton + 2); // the question cancelled
        dialogs.answer = folder / "none.txt";
        // Drops the title left by the save above, so that an entry can only come from this call.
        dialogs.titles.clear();
        EXPECT_FALSE(report->SaveTable());
        EXPECT_TRUE(dialogs.titles.empty()) << "no file asked for";
    }
    {
        MessageRecorder boxes;
        // Here the question is answered and the file dialog is cancelled instead; both ways out
        // give false.
        dialogs.answer.clear(); // the dialog cancelled
        EXPECT_FALSE(report->SaveTable());
    }
    EXPECT_FALSE(fs::exists(folder / "none.txt"));
}

TEST_F(TableReportOutput, AFailedWriteAnswersFalseWithTheBoxAndLeavesNoPartialFile)
{
    // A folder in the file's place cannot be replaced, even by the super-user.
    fs::create_directory(folder / "taken.txt");
    MessageRecorder boxes;
    dialogs.answer = folder / "taken.txt";
    EXPECT_FALSE(report->SaveTable());
    // One box only: the failure is told once.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].title, "Save Table");
    EXPECT_EQ(boxes.Messages()[0].text,
              "An error has occured when writing the file\n" + (folder / "taken.txt"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    // Lists the whole folder, so a temporary file left beside the target would show up as well.
    EXPECT_EQ(left, std::vector<std::string>{"taken.txt"});
    // The folder that blocked the write is still there and nothing was put into it.
    EXPECT_TRUE(fs::is_empty(folder / "taken.txt"));
}

TEST_F(TableReportOutput, CopyPutsTheTableTextOnTheClipboard)
{
    ClipboardRecorder clipboard;
    MessageRecorder boxes;
    // The history is global and may hold actions of earlier tests; GetLast below must find the one
    // from this copy.
    NUndoList::GetGlobal().Clear();
    // The recorded action refers to this local object by address, as checked below, so the history
    // has to be emptied before the object goes out of scope.
    const WindowCommand command{NStr("Window Command"), 2, CommandContext::kAlways, 15, -1, true};
    // Ctrl+C in the table copies through the report's command.
    report->GetTableCtrl().NotifyCopyKey();
    // No selection means all four rows, and the hidden Count column stays out.
    EXPECT_EQ(ClipboardRecorder::texts(), std::vector<std::string>{Text({0, 1, 2, 3}, {0, 1})});
    // The copy is in the history as the window's command.
    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &command);
    const NDynamicArray<NParameter*>& parameters = recorded->GetParameters();
    ASSERT_EQ(parameters.GetCount(), 3);
    EXPECT_EQ(parameters[1]->GetInt(), 39006);
    EXPECT_EQ(Std(parameters[2]->GetString()), "Copy to clipboard");
    NUndoList::GetGlobal().Clear();

    // Selected rows only, in row order, without a question.
    report->GetTableCtrl().SelectRecords({2, 0}, false);
    EXPECT_TRUE(report->Copy());
    ASSERT_EQ(ClipboardRecorder::texts().size(), 2u);
    // The recorder keeps the first copy at index 0, so this one is at 1.
    EXPECT_EQ(ClipboardRecorder::texts()[1], Text({0, 2}, {0, 1}));
    EXPECT_TRUE(boxes.Messages().empty());

    // Emptied again, so that a null GetLast after the refused copy proves that nothing was added.
    NUndoList::GetGlobal().Clear();
    ClipboardRecorder::refuse() = true;
    // Answers true although the copier refuses: the failure reaches the user through the box, not
    // through the return value.
    EXPECT_TRUE(report->CopyToClipboard());
    ClipboardRecorder::refuse() = false;
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(NUndoList::GetGlobal().GetLast(), nullptr) << "a failed copy is not recorded";
    EXPECT_EQ(boxes.Messages()[0].title, "Copy selection");
    EXPECT_EQ(boxes.Messages()[0].text, "Error while copying data to clipboard.");
    EXPECT_EQ(boxes.Messages()[0].detail, "");
}

TEST_F(TableReportOutput, PrintMakesThePageOfTheReportTemplateAsXsltprocDoes)
{
    // Copied into a string right away, because setenv may invalidate the pointer that getenv
    // returned.
    const char* const oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    TempFolder home;
    (void)setenv("HOME", home.Path().c_str(), 1);
    {
        // Created after HOME has been changed, so that the data folder lies in the temporary home,
        // and destroyed at the end of this block, before HOME is put back.
        ApplicationPreferences application;
        NUserPreferences preferences(application);
        Sheet::SetUserPreferences(&preferences);
        NFolder data;
        application.GetDataFolder(data);
        const std::string templates = Std(data.GetString()) + "/Template/Report";
        // Only the folder is made at first; the first Print has to run without a template in it.
        fs::create_directories(templates);
        RecordingLauncher launcher;
        MessageRecorder boxes;

        // Without a template the print layer tells it, then the report.
        EXPECT_TRUE(report->Print());
        // Print returned true here as well, so the two boxes are the only sign of the failure.
        ASSERT_EQ(boxes.Messages().size(), 2u);
        EXPECT_EQ(boxes.Messages()[0].text, "XSL not found");
        EXPECT_EQ(boxes.Messages()[1].title, "Samples");
        EXPECT_EQ(boxes.Messages()[1].text, "Print failed");
        EXPECT_EQ(boxes.Messages()[1].detail, "An error has occured during printing operation.");
        EXPECT_TRUE(launcher.targets.empty());

        // The page shows the title from the description, a heading for each column label and a
        // cell for each element of a row, so the checks below can see which columns and rows went
        // into the document.
        TempFolder::WriteBytes(templates + "/table.xsl", R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/Report"><html><body>
<h1><xsl:value-of select="Description/Properties/Title"/></h1><table>
<tr><xsl:for-each select="ColumnSet/Column"><th><xsl:value-of select="@Label"/></th></xsl:for-each></tr>
<xsl:for-each select="RowSet/Row"><tr><xsl:for-each select="*"><td><xsl:value-of select="."/></td></xsl:for-each></tr></xsl:for-each>
</table></body></html></xsl:template>
</xsl:stylesheet>
)");
        report->GetTableCtrl().SelectRecords({1, 3}, false);
        EXPECT_TRUE(report->Print());
        // Still the two boxes from before: printing a partial selection asks no question, unlike
        // saving it.
        EXPECT_EQ(boxes.Messages().size(), 2u);
        ASSERT_EQ(launcher.targets.size(), 1u);
        const fs::path page = launcher.targets[0];
        ASSERT_EQ(page.extension(), ".html");
        // The document written beside it: the newest of its folder's XML files.
        fs::path document;
        // The test for an empty path comes first because last_write_time throws for a path that
        // does not exist.
        for (const auto& entry : fs::directory_iterator(page.parent_path()))
            if (entry.path().extension() == ".xml" &&
                (document.empty() || entry.last_write_time() > fs::last_write_time(document)))
                document = entry.path();
        ASSERT_FALSE(document.empty());
        EXPECT_EQ(RunXmllint(document.string()), 0);
        std::string expected;
        // Only the document is named, so xsltproc has to find the stylesheet through the
        // instruction inside the document.
        ASSERT_EQ(RunShell("xsltproc '" + document.string() + "'", expected), 0) << expected;
        const std::string html = TempFolder::ReadBytes(page.string());
        EXPECT_EQ(html, expected);
        EXPECT_NE(html.find("<h1>Samples</h1>"), std::string::npos) << html;
        // The row ends right after Vol, so the hidden Count column is not printed.
        EXPECT_NE(html.find("<th>Name</th>\n<th>Vol</th>\n</tr>"), std::string::npos) << html;
        // Row 3, the second of the selected rows, with 1.5 * 3 as its value.
        EXPECT_NE(html.find("<td>delta</td>\n<td>4.5</td>"), std::string::npos) << html;
        EXPECT_EQ(html.find("gamma"), std::string::npos) << "only the selected rows";
        // The preferences are local to this block, so Sheet must let go of the pointer before they
        // are destroyed.
        Sheet::SetUserPreferences(nullptr);
    }
    (void)setenv("HOME", savedHome.c_str(), 1);
}
