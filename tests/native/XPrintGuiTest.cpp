#include "native/XPrinting.h"

#include "TestViews.h"
#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/XImagePane.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ModalDialogDriver.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/generic/prntdlgg.h>
#include <wx/modalhook.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
/// Answers every modal dialog (OK unless told otherwise) without showing it, and counts them.
/// With pressOk the dialog is shown and its OK button pressed once it runs.
class AcceptDialogs : public wxModalDialogHook
{
public:
    AcceptDialogs() { Register(); }
    ~AcceptDialogs() override { Unregister(); }
    AcceptDialogs(const AcceptDialogs&) = delete;
    AcceptDialogs& operator=(const AcceptDialogs&) = delete;

    int Enter(wxDialog* dialog) override
    {
        ++shown;
        if (!pressOk)
            return answer;
        dialog->CallAfter(
            [dialog]
            {
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(dialog);
                dialog->GetEventHandler()->ProcessEvent(click);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog* /*dialog*/) override {}

    int answer = wxID_OK;
    bool pressOk = false;
    int shown = 0;
};

/// The standard output of a command of the outside tools.
std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

/// The pages of a PDF as pdftotext reads them, blanks kept on each line (pages end with a form
/// feed).
std::vector<std::string> PdfPages(const std::string& path)
{
    const std::string text = RunTool("pdftotext -layout '" + path + "' -");
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed = text.find('\f'); feed != std::string::npos;
         feed = text.find('\f', start))
    {
        pages.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}

struct Word
{
    int page;
    double yMin;
    double yMax;
    std::string text;
};

/// The words of a PDF with their boxes in points, and the page height.
std::vector<Word> PdfWords(const std::string& path, double& pageHeight)
{
    const std::string html = RunTool("pdftotext -bbox '" + path + "' -");
    std::vector<Word> words;
    int page = 0;
    const std::regex pageTag(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    const std::regex wordTag(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::size_t position = 0;
    while (true)
    {
        const std::size_t nextPage = html.find("<page ", position);
        const std::size_t nextWord = html.find("<word ", position);
        if (nextWord == std::string::npos)
            break;
        std::smatch match;
        if (nextPage != std::string::npos && nextPage < nextWord)
        {
            const std::string tag = html.substr(nextPage, html.find('>', nextPage) - nextPage + 1);
            if (std::regex_search(tag, match, pageTag))
                pageHeight = std::stod(match[2]);
            ++page;
            position = nextPage + 1;
            continue;
        }
        const std::string tag =
            html.substr(nextWord, html.find("</word>", nextWord) + 7 - nextWord);
        if (std::regex_search(tag, match, wordTag))
            words.push_back({page, std::stod(match[1]), std::stod(match[2]), match[3]});
        position = nextWord + 1;
    }
    return words;
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    std::strftime(buffer, sizeof buffer, "%A, %d %B %Y", &local);
    return buffer;
}

/// A tile at the root of its tree, shown as a root pane is.
class RootTile : public Tile
{
public:
    RootTile(const QPoint& size, const QColor& color) : Tile(nullptr, size, color)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(NVisualObject::kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    void AddChild(NVisualObject* child) override { (void)m_children.AddUnique(child); }
    void RemoveChild(NVisualObject* child) override { (void)m_children.Remove(child); }

private:
    NDynamicArray<NVisualObject*> m_children{4};
};

class Pane : public XImagePane
{
public:
    Pane(const char* name, const QPoint& size, bool hasBox, const QRect& box)
        : m_view(size, QColor(0, 0, 255)), m_name(name), m_hasBox(hasBox), m_box(box)
    {
    }
    NBaseView& GetView() override { return m_view; }
    void GetName(NString& out) const override { out = m_name.c_str(); }
    void GetRunFileName(NString& out) const override { out = (m_name + ".ims").c_str(); }
    bool GetSelectionBox(QRect& box) const override
    {
        box = m_box;
        return m_hasBox;
    }

private:
    RootTile m_view;
    std::string m_name;
    bool m_hasBox;
    QRect m_box;
};

/// The chosen printer prints into a PDF file of a fresh folder; print dialogs answer OK.
class XPrint : public ::testing::Test
{
protected:
    XPrint() : saved(GetChosenPrintData())
    {
        GetChosenPrintData().SetPrintMode(wxPRINT_MODE_FILE);
        GetChosenPrintData().SetFilename(pdf);
    }
    ~XPrint() override { GetChosenPrintData() = saved; }

    ShownApplication shown;
    TempFolder folder;
    std::string pdf = folder / "printed.pdf";
    AcceptDialogs accept;
    wxPrintData saved;
};
} // namespace

TEST_F(XPrint, PageRangeKeptOnTheSelectionGivesLastPageZero)
{
    for (const bool shownDialog : {false, true})
    {
        SCOPED_TRACE(shownDialog ? "shown and OK pressed" : "answered OK unseen");
        accept.pressOk = shownDialog;
        int first = 3;
        int last = 5;
        ASSERT_TRUE(RunPrintDialog(nullptr, &first, &last));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 0);
    }
    EXPECT_EQ(accept.shown, 2);
}

TEST_F(XPrint, TextPrintsEveryLineOncePageByPageUnderItsHeader)
{
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "Line" + std::to_string(1000 + i) + "\n";
    ASSERT_TRUE(RunPrintDialog(nullptr));
    ASSERT_TRUE(PrintText(NStr(text.c_str()), NStr("report.txt")));

    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 2u);
    int next = 1001;
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::regex header("report\\.txt +Spexia: " + Today() +
                                " [0-9]{2}:[0-9]{2} +Page: " + std::to_string(i + 1) + "\n");
        EXPECT_TRUE(std::regex_search(pages[i], header)) << pages[i].substr(0, 200);
        for (std::size_t at = pages[i].find("Line"); at != std::string::npos;
             at = pages[i].find("Line", at + 1))
            EXPECT_EQ(pages[i].substr(at, 8), "Line" + std::to_string(next++));
    }
    EXPECT_EQ(next, 1151);

    // Every line of a full page lies above the footer reserve of 5 lines, the line pitch
    // being read from the PDF itself.
    double pageHeight = 0;
    std::vector<Word> lines;
    for (const Word& word : PdfWords(pdf, pageHeight))
        if (word.page == 1 && word.text.rfind("Line", 0) == 0)
            lines.push_back(word);
    ASSERT_GE(lines.size(), 2u);
    // The text is 10-point monospace: its boxes are ascent + descent, 1.132 em of the Liberation
    // Mono face, high.
    EXPECT_NEAR(lines[0].yMax - lines[0].yMin, 11.32, 0.3);
    const double pitch = lines[1].yMin - lines[0].yMin;
    ASSERT_GT(pitch, 0);
    EXPECT_LE(lines.back().yMax, pageHeight - 5 * pitch + 0.5);
    // And the page is full: one more line would cross it.
    EXPECT_GT(lines.back().yMax + pitch, pageHeight - 5 * pitch - 0.5);
}

TEST_F(XPrint, ViewPrintsAsOneImagePageWithItsFooter)
{
    RootTile scene(QPoint(40, 30), QColor(0, 0, 255));
    ASSERT_TRUE(RunPrintDialog(nullptr));
    ASSERT_TRUE(PrintViewArea(scene, NStr("scene.ims"), NStr("Lane 2"), QRect(0, 0, -1, -1)));

    EXPECT_TRUE(std::regex_search(RunTool("pdfinfo '" + pdf + "'"), std::regex("Pages: +1\n")));
    // At its screen size: the image's resolution on paper is the screen's.
    const std::string ppi = std::to_string(wxGetDisplayPPI().x);
    const std::string images = RunTool("pdfimages -list '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s*1\s+0\s+image\s+40\s+30\s.*\s)" + ppi +
                                                     R"(\s+)" + ppi + R"(\s)")))
        << images;
    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // The footer: label, then the subtitle on the next line.
    const std::regex footer("Spexia: scene\\.ims +" + Today() + " [0-9]{2}:[0-9]{2}\n +Lane 2\n");
    EXPECT_TRUE(std::regex_search(pages[0], footer)) << pages[0];
}

// The pages of a plot report printed into one document: one PDF of two pages, the message line
// under the first page only; without a page the document prints nothing.
TEST_F(XPrint, PagesOfOneDocumentPrintAsOneJob)
{
    RootTile scene(QPoint(40, 30), QColor(0, 0, 255));
    ASSERT_TRUE(RunPrintDialog(nullptr));
    ASSERT_TRUE(PrintDocumentPages(true));
    ASSERT_TRUE(PrintViewArea(scene, NStr("plot"), NStr("Message line"), QRect(0, 0, -1, -1)));
    ASSERT_TRUE(PrintViewArea(scene, NStr("plot"), NStr(""), QRect(0, 0, -1, -1)));
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "nothing printed before the document closes";
    ASSERT_TRUE(PrintDocumentPages(false));

    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Message line"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[1].find("Message line"), std::string::npos) << pages[1];
    EXPECT_NE(pages[1].find("Spexia: plot"), std::string::npos) << pages[1];

    std::filesystem::remove(pdf);
    ASSERT_TRUE(PrintDocumentPages(true));
    EXPECT_FALSE(PrintDocumentPages(false));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(XPrint, AreaOfSixteenMillionPixelsIsRefused)
{
    RecordingPresenter presenter;
    RootTile scene(QPoint(4000, 4000), QColor(0, 0, 255));
    ASSERT_TRUE(RunPrintDialog(nullptr));
    EXPECT_FALSE(PrintViewArea(scene, NStr("big.ims"), NStr(""), QRect(0, 0, -1, -1)));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Print Error");
    EXPECT_EQ(presenter.boxes[0].mainText, "The image could not be printed");
    EXPECT_EQ(presenter.boxes[0].content, "Its size is too big. Please reduce the zoom factor or "
                                          "select a smaller part of the image.");
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// The last selected pane prints first; a pane that cannot be printed asks whether to go on.
TEST_F(XPrint, PaneImagesAskForTheAreaAndWhetherToContinue)
{
    RecordingPresenter presenter;
    Pane withBox("gel A", QPoint(40, 30), true, QRect(5, 5, 24, 19));
    Pane empty("gel B", QPoint(0, 0), false, QRect());
    PrintPaneImages({&withBox, &empty});

    EXPECT_EQ(accept.shown, 1);
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[0].title, "Print MS-Run");
    EXPECT_EQ(presenter.boxes[0].mainText, "Continue to print?");
    EXPECT_EQ(presenter.boxes[0].content, "The MS-Run gel B could not be printed.");
    EXPECT_EQ(presenter.boxes[1].title, "Print MS-Run: gel A");
    EXPECT_EQ(presenter.boxes[1].mainText, "Print only selected area?");
    EXPECT_EQ(presenter.boxes[1].content, "An area is drawn.");

    // "Yes": the selection box without its outline, 18 x 13 pixels.
    const std::string images = RunTool("pdfimages -list '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s*1\s+0\s+image\s+18\s+13\s)")))
        << images;
    // Without subtitle the footer is one line.
    const std::regex footer("Spexia: gel A\\.ims +" + Today() + " [0-9]{2}:[0-9]{2}\n\\s*$");
    EXPECT_TRUE(std::regex_search(PdfPages(pdf).at(0), footer)) << PdfPages(pdf).at(0);
}

TEST_F(XPrint, CancelledDialogLeavesNoPrinter)
{
    ASSERT_TRUE(RunPrintDialog(nullptr));
    accept.answer = wxID_CANCEL;
    int first = 3;
    int last = 5;
    EXPECT_FALSE(RunPrintDialog(nullptr, &first, &last));
    EXPECT_EQ(last, 5);
    EXPECT_FALSE(PrintText(NStr("text\n"), NStr("report.txt")));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(XPrint, FailedFileJobReportsFailureAndKeepsTheOldFile)
{
    GetChosenPrintData().SetFilename(folder / "missing/printed.pdf");
    ASSERT_TRUE(RunPrintDialog(nullptr));
    EXPECT_FALSE(PrintText(NStr("text\n"), NStr("report.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    // The job's part file cannot be made (a folder holds its name): the old file stays.
    TempFolder::WriteBytes(pdf, "old");
    std::filesystem::create_directory(pdf + ".part");
    GetChosenPrintData().SetFilename(pdf);
    ASSERT_TRUE(RunPrintDialog(nullptr));
    EXPECT_FALSE(PrintText(NStr("text\n"), NStr("report.txt")));
    EXPECT_TRUE(TempFolder::ReadBytes(pdf) == "old");
}

TEST_F(XPrint, PrinterSetupStartsFromTheChoiceAndKeepsItOnOk)
{
    GetChosenPrintData().SetOrientation(wxLANDSCAPE);
    accept.answer = wxID_CANCEL;
    EXPECT_FALSE(PrinterSetup());
    accept.answer = wxID_OK;
    EXPECT_TRUE(PrinterSetup());
    EXPECT_EQ(accept.shown, 2);
    EXPECT_EQ(GetChosenPrintData().GetOrientation(), wxLANDSCAPE);
}

namespace
{
/// "Print to File" ticked in the print dialog that shows, and its OK pressed.
void PrintToFile(wxGenericPrintDialog& dialog)
{
    ASSERT_NE(dialog.m_printToFileCheckBox, nullptr);
    dialog.m_printToFileCheckBox->SetValue(true);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(dialog.FindWindow(wxID_OK));
    dialog.GetEventHandler()->ProcessEvent(click);
}
} // namespace

// "Print to File" chooses its file as every save chooser does, among PDF and PostScript: a
// name typed without an extension gets the chosen type's, and the file holds the format its
// name says.
TEST(XPrintToFile, WritesTheFormatOfTheChosenTypeUnderItsExtension)
{
    ShownApplication shown;
    TempFolder folder;
    const wxPrintData saved = GetChosenPrintData();
    GetChosenPrintData().SetFilename(wxString::FromUTF8(folder / "printed"));
    struct Case
    {
        const char* name;
        const char* typed;
        int type; // the chooser's filter entry
        const char* file;
        const char* magic;
    };
    const Case cases[] = {
        {"PdfTyped", "sheet", 0, "sheet.pdf", "%PDF"},
        {"PostScriptTyped", "table", 1, "table.ps", "%!PS"},
        {"NamedByItsExtension", "plot.ps", 0, "plot.ps", "%!PS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> filters;
        ModalDialogDriver<wxGenericPrintDialog> print(&PrintToFile);
        ModalDialogDriver<wxFileDialog> chooser(
            [&](wxFileDialog& dialog)
            {
                wxArrayString descriptions;
                wxArrayString patterns;
                (void)wxParseCommonDialogsFilter(dialog.GetWildcard(), descriptions, patterns);
                for (const wxString& description : descriptions)
                    filters.emplace_back(description.utf8_str());
                dialog.SetFilterIndex(c.type);
                TypeIntoChooser(dialog, wxString::FromUTF8(folder / c.typed));
            });
        ASSERT_TRUE(RunPrintDialog(nullptr));
        EXPECT_TRUE(print.shown);
        EXPECT_TRUE(chooser.shown);
        EXPECT_EQ(filters,
                  (std::vector<std::string>{"PDF file (*.pdf)", "PostScript file (*.ps)"}));
        ASSERT_TRUE(PrintText(NStr("A line"), NStr("notes.txt")));
        EXPECT_EQ(TempFolder::ReadBytes(folder / c.file).substr(0, 4), c.magic);
        if (std::string(c.file) != c.typed)
        {
            EXPECT_FALSE(std::filesystem::exists(folder / c.typed)) << "the name as typed";
        }
    }
    GetChosenPrintData() = saved;
}
