#include "native/XExportImage.h"

#include "TestViews.h"
#include "base/NFilePath.h"
#include "ui/QSaveFileDialog.h"
#include "ui/ShowProgress.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/XImagePane.h"

#include "MessageRecorder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The task dialog's answers.
constexpr int kYes = 23;
constexpr int kNo = 24;
constexpr int kCancel = 25;
// The same number as kYes: an OK on an error box and a "Yes" to a question cannot be told apart by
// value.
constexpr int kOk = 23;
// Not an answer: it is compared with the check box key of the error box.
constexpr int kDoNotNotify = 0x2000000;

// Copies by length, not up to a terminator, so a null character inside the text would be kept.
std::string Std(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

NFilePath Path(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // so the comparisons that follow fail instead of this helper.
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

/// Width and height from a BMP's information header.
std::pair<int, int> BmpSize(const std::string& bytes)
{
    // Reads four bytes, lowest first: E8 03 00 00 gives 232 + 3 * 256 = 1000. The step through
    // uint8_t keeps a byte such as E8 from being sign-extended where char is signed, and at()
    // throws if the data is too short.
    auto i32 = [&](std::size_t at)
    {
        return int(std::uint32_t(std::uint8_t(bytes.at(at))) |
                   std::uint32_t(std::uint8_t(bytes.at(at + 1))) << 8 |
                   std::uint32_t(std::uint8_t(bytes.at(at + 2))) << 16 |
                   std::uint32_t(std::uint8_t(bytes.at(at + 3))) << 24);
    };
    return {i32(18), i32(22)};
}

/// An image pane at the root of its tree shown at zoom 2: model coordinates are doubled. It
/// fills what it draws and notes the progress scope it is drawn under.
class ZoomedPane : public ZoomedRootView
{
public:
    using ZoomedRootView::ZoomedRootView;
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        context.FillRectRGB(rect, QColor(20, 40, 60));
        // Without a current scope the old text stays, so a test that draws more than once has to
        // clear it first. A scope that can be stopped by Escape adds "|Esc" as a fourth part.
        if (const ShowProgress* progress = ShowProgress::GetCurrent())
            drawnUnder = Std(progress->GetTitle()) + "|" + Std(progress->GetMessage()) + "|" +
                         std::to_string(progress->GetStepCount()) +
                         (progress->HasEscapeCheck() ? "|Esc" : "");
    }

    std::string drawnUnder; // title|message|steps of the progress scope, or empty
};

/// A selected image pane over a 40 x 30 zoomed pane; a box that is not empty is drawn.
class ImagePane : public XImagePane
{
public:
    explicit ImagePane(const char* name, const QRect& box = kEmptyRect,
                       const QPoint& size = QPoint(40, 30))
        : view(size), m_name(name), m_box(box)
    {
    }

    NBaseView& GetView() override { return view; }
    void GetName(NString& out) const override { out = m_name.c_str(); }
    void GetRunFileName(NString& out) const override { out = (m_name + ".ims").c_str(); }
    bool GetSelectionBox(QRect& box) const override
    {
        // The box is written even when it is empty; the return value tells whether an area is
        // drawn.
        box = m_box;
        return !m_box.IsEmpty();
    }

    ZoomedPane view;

private:
    std::string m_name;
    QRect m_box;
};

/// Answers the save-file dialog with a file of the temporary folder and a filter entry (none:
/// cancel), and keeps what it was asked.
class ScriptedSaveDialog : public QSaveFileDialog::Presenter
{
public:
    ScriptedSaveDialog() : m_previous(QSaveFileDialog::Install(this)) {}
    ~ScriptedSaveDialog() override { QSaveFileDialog::Install(m_previous); }

    bool RunSaveFileDialog(const QSaveFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        ++runs;
        title = Std(request.title);
        defaultName = Std(request.defaultName);
        defaultNames.push_back(defaultName);
        types.assign(request.types.begin(), request.types.end());
        overwritePrompt = request.overwritePrompt;
        // A queued entry replaces answer for good: once the queue is empty, further runs repeat
        // the last entry taken. A test that sets answer directly must therefore leave the queue
        // empty.
        if (!queued.empty())
        {
            answer = queued.front();
            queued.pop_front();
        }
        // On cancel, path and typeIndex stay as the caller passed them.
        if (!answer)
            return false;
        path = Path(*answer);
        typeIndex = answerIndex;
        return true;
    }

    std::optional<std::string> answer;
    std::deque<std::string> queued;        // the answers of the next runs, before answer
    std::vector<std::string> defaultNames; // of every run
    // Counts from 0 in the order of the filter entries: 0 writes PNG, 1 BMP and 2 TIFF.
    int answerIndex = 1;                   // BMP
    int runs = 0;
    std::string title;
    std::string defaultName;
    std::vector<NFileType::Type> types;
    bool overwritePrompt = false;

    bool RunLoadFileDialog(const QSaveFileDialog::Request& /*request*/,
                           NFilePathArray& /*paths*/, int& /*typeIndex*/) override
    {
        // Reaching the load dialog marks the running test as failed, but the call still returns as
        // a cancel so that the test can end.
        ADD_FAILURE() << "an export asks for no file to open";
        return false;
    }

private:
    QSaveFileDialog::Presenter* m_previous;
};

/// Puts back the folders the save dialog remembers for the image types and the general one.
class RememberedFolders
{
public:
    RememberedFolders() : m_general(Folders().GetFolder(NFileType::kAllFiles))
    {
        // A type without a folder of its own is not saved, so that the destructor can leave it
        // without one again.
        for (const NFileType::Type type : {3, 4, 5})
            if (Folders().HasFolder(type))
                m_saved.emplace_back(type, Folders().GetFolder(type));
    }
    ~RememberedFolders()
    {
        // All three types are removed first, because a test may have given a folder to a type that
        // had none. Putting back the saved pairs alone would leave that folder behind.
        for (const NFileType::Type type : {3, 4, 5})
            Folders().RemoveType(type);
        for (const auto& [type, folder] : m_saved)
            Folders().SetFolder(type, folder);
        // Written last, so the saved general folder stands whatever the calls above did to it.
        Folders().SetFolder(NFileType::kAllFiles, m_general);
    }
    RememberedFolders(const RememberedFolders&) = delete;
    RememberedFolders& operator=(const RememberedFolders&) = delete;

private:
    static NFileType::DefaultFolderManager& Folders()
    {
        return NFileType::DefaultFolderManager::Get();
    }

    NFilePath m_general;
    std::vector<std::pair<NFileType::Type, NFilePath>> m_saved;
};

/// A 40 x 30 pane, the save dialog and the message boxes scripted, a fresh folder.
class ExportImageTest : public ::testing::Test
{
protected:
    ExportImageTest() : pane(QPoint(40, 30)) {}

    /// Exports to name in the folder; the out path starts as "unset".
    bool Export(NBaseView& view, const std::string& name, const QRect& area, bool ask)
    {
        // Kept in the fixture so that a test can look for the file afterwards, also when the
        // export was refused.
        path = folder / name;
        dialog.answer = path;
        // A marker no export would choose: if it is still there afterwards, ExportImage did not
        // set the out path.
        outPath = Path("unset");
        return ExportImage(view, outPath, area, Path("/data/Sheet.png"), ask);
    }

    // The first member, so the folders are saved before a dialog can run and put back after the
    // other members are gone.
    RememberedFolders folders;
    TempFolder folder;
    ZoomedPane pane;
    ScriptedSaveDialog dialog;
    MessageRecorder boxes;
    std::string path;
    NFilePath outPath;
};

// No answer is scripted, so the save dialog cancels. That must end the export quietly: false is
// returned, the out path keeps its marker and no error box appears.
TEST_F(ExportImageTest, CancelInFileDialogWritesNothing)
{
    outPath = Path("unset");
    EXPECT_FALSE(ExportImage(pane, outPath, kEmptyRect, Path("/data/Sheet"), true));
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.title, "Export Image");
    EXPECT_EQ(dialog.defaultName, "Sheet");
    EXPECT_EQ(dialog.types, (std::vector<NFileType::Type>{4, 5, 3}));
    EXPECT_TRUE(dialog.overwritePrompt);
    EXPECT_EQ(Std(outPath.GetString()), "unset");
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ExportImageTest, ChosenFilterEntrySelectsTheWriter)
{
    struct Case
    {
        const char* name;
        int index;
        std::string magic;
    };
    // The TIFF mark holds a null byte, so its string is built with an explicit length of 4;
    // without it the text would end after "MM". "MM" stands for high byte first, and '*' is 42,
    // the TIFF number.
    for (const Case& c : {Case{"a.png", 0, "\x89PNG"}, Case{"a.bmp", 1, "BM"},
                          Case{"a.tif", 2, std::string("MM\0*", 4)}})
    {
        SCOPED_TRACE(c.name);
        dialog.answerIndex = c.index;
        // Cleared for each case, or the text from the case before could satisfy the check below.
        pane.drawnUnder.clear();
        ASSERT_TRUE(Export(pane, c.name, kEmptyRect, true));
        EXPECT_EQ(ReadFile(path).substr(0, c.magic.size()), c.magic);
        EXPECT_EQ(Std(outPath.GetString()), path);
        // One step and no "|Esc" at the end: the pane is drawn under a scope without an escape
        // check.
        EXPECT_EQ(pane.drawnUnder, "Export Image|Exporting image. Please wait...|1");
    }
    // An empty area stands for the whole pane. The size is that of the pane itself and is not
    // doubled by its zoom.
    EXPECT_EQ(BmpSize(ReadFile(folder / "a.bmp")), std::make_pair(40, 30)) << "the whole pane";
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ExportImageTest, DrawnAreaExportedAsTheUserAnswers)
{
    // Model (2, 3, 11, 9) lies at (4, 6, 22, 18) in the pane.
    struct Case
    {
        const char* name;
        bool ask;
        int answer;
        bool exported;
        int width;
        int height;
    };
    // Both corners belong to a rectangle, so the mapped area is 22 - 4 + 1 = 19 wide and 18 - 6 +
    // 1 = 13 high. "Yes" takes one pixel off each side, which gives 17 x 11; without the question
    // the outline stays in.
    const QRect area(2, 3, 11, 9);
    const Case cases[] = {
        {"YesLeavesOutTheOutline", true, kYes, true, 17, 11},
        {"NoExportsTheWholePane", true, kNo, true, 40, 30},
        {"CancelEndsTheExport", true, kCancel, false, 0, 0},
        {"NotAskedTakesTheMappedArea", false, 0, true, 19, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t shown = boxes.Messages().size();
        // An answer is scripted only where a box is expected; the 0 in the last case is never
        // handed out.
        if (c.ask)
            boxes.Answer(c.answer);
        const std::string name = std::string(c.name) + ".bmp";
        EXPECT_EQ(Export(pane, name, area, c.ask), c.exported);
        ASSERT_EQ(boxes.Messages().size(), shown + (c.ask ? 1 : 0));
        if (c.exported)
            EXPECT_EQ(BmpSize(ReadFile(path)), std::make_pair(c.width, c.height));
        else
            EXPECT_FALSE(std::filesystem::exists(path));
    }

    const MessageRecorder::Message& question = boxes.Messages().at(0);
    EXPECT_EQ(question.kind, NMessageKind::Question);
    EXPECT_EQ(question.title, "Export Image");
    EXPECT_EQ(question.text, "Export only selected area?");
    EXPECT_EQ(question.detail, "An area is drawn.");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(question.defaultIsFirst);
    EXPECT_TRUE(question.allowCancel);
    EXPECT_NE(question.checkBox, 0) << "its answer can be remembered";
}

// The limit itself counts as big: 1000 * 1000 = 1000000 is asked, 999 * 1001 = 999999 is not. "No"
// ends the export without a file.
TEST_F(ExportImageTest, BigImageAskedFromAMillionPixels)
{
    struct Case
    {
        const char* name;
        QPoint size;
        bool asked;
    };
    for (const Case& c : {Case{"ExactlyAMillion", QPoint(1000, 1000), true},
                          Case{"OneLess", QPoint(999, 1001), false}})
    {
        SCOPED_TRACE(c.name);
        ZoomedPane big(c.size);
        const std::size_t shown = boxes.Messages().size();
        boxes.Answer(kNo);
        const bool exported = Export(big, "big.bmp", kEmptyRect, true);
        EXPECT_EQ(boxes.Messages().size(), shown + (c.asked ? 1 : 0));
        EXPECT_EQ(exported, !c.asked);
        EXPECT_EQ(std::filesystem::exists(path), !c.asked);
        // After a "No" the out path is still unset, although a file had been chosen; it is set
        // only when the export goes on.
        EXPECT_EQ(Std(outPath.GetString()), c.asked ? "unset" : path);
        // Both cases use the same file name, so a file left here would upset the existence check
        // of a following case. Removing a file that does not exist is no error.
        std::filesystem::remove(path);
    }

    // Answered "No": one question, no error box.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& question = boxes.Messages()[0];
    EXPECT_EQ(question.kind, NMessageKind::Question);
    EXPECT_EQ(question.title, "Export Image");
    EXPECT_EQ(question.text, "Do you want to continue?");
    // The text names the file picked in the save dialog, so this question comes after that dialog.
    EXPECT_EQ(question.detail,
              "The generated image 'big.bmp' will have a big size of 1000x1000 pixels.");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(question.defaultIsFirst);
    EXPECT_FALSE(question.allowCancel);
}

// The folder "missing" is never made, so the write fails, and the export must not create the
// folder itself. The out path holds the chosen file all the same: it is set even though the write
// fails, so callers must go by the return value.
TEST_F(ExportImageTest, FailedWriteIsReportedUnderAKey)
{
    EXPECT_FALSE(Export(pane, "missing/a.bmp", kEmptyRect, true));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(Std(outPath.GetString()), path);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& error = boxes.Messages()[0];
    EXPECT_EQ(error.kind, NMessageKind::Error);
    EXPECT_EQ(error.title, "Export Image");
    EXPECT_EQ(error.text, "The image could not be exported.");
    EXPECT_EQ(error.detail, "");
    EXPECT_EQ(error.checkBox, kDoNotNotify) << "the user can silence it";
}

TEST_F(ExportImageTest, PanesExportFromTheLastSelectedToTheFirst)
{
    // Model (2, 3, 11, 9) lies at (4, 6, 22, 18); "Yes" leaves out its outline.
    ImagePane first("gel A");
    ImagePane second("gel B", QRect(2, 3, 11, 9));
    ImagePane third("gel C");
    // Queued in the order the export asks, from the last pane to the first. With another order the
    // b.bmp file would not get the size of the drawn area.
    dialog.queued = {folder / "c.bmp", folder / "b.bmp", folder / "a.bmp"};
    boxes.Answer(kYes);
    ExportPaneImages({&first, &second, &third});

    EXPECT_EQ(dialog.defaultNames, (std::vector<std::string>{"gel C", "gel B", "gel A"}));
    EXPECT_EQ(BmpSize(ReadFile(folder / "c.bmp")), std::make_pair(40, 30));
    EXPECT_EQ(BmpSize(ReadFile(folder / "b.bmp")), std::make_pair(17, 11));
    EXPECT_EQ(BmpSize(ReadFile(folder / "a.bmp")), std::make_pair(40, 30));
    // Only the second pane has a drawn area, so one answer is enough for the three exports.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Export Image");
    EXPECT_EQ(boxes.Messages()[0].text, "Export only selected area?");
}

TEST_F(ExportImageTest, FailedPaneExportAsksWhetherToGoOn)
{
    struct Case
    {
        const char* name;
        char failing;        // the pane whose file cannot be written
        int answer;          // to "Continue to export images?"; 0: not asked
        std::string written; // the panes exported
    };
    // Panes are exported as C, B, A. If C fails, two panes remain and the user is asked: "No"
    // writes nothing, "Yes" writes B and A. If A fails, C and B are already written and nothing
    // remains to go on with, so no question follows the error.
    const Case cases[] = {
        {"NoStops", 'C', kNo, ""},
        {"YesGoesOn", 'C', kYes, "BA"},
        {"FirstSelectedFailsLastAndAsksNothing", 'A', 0, "CB"},
    };
    std::vector<MessageRecorder::Message> questions;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImagePane a("gel A");
        ImagePane b("gel B");
        ImagePane cc("gel C");
        // The case name is part of the file name, for example "NoStopsB.bmp", so files of an
        // earlier case cannot be mistaken for those of this one.
        auto file = [&](char pane) { return folder / (std::string(c.name) + pane + ".bmp"); };
        // The case that stops after C leaves the entries for B and A unused; they would otherwise
        // answer the first dialogs of the next case.
        dialog.queued.clear();
        for (const char pane : std::string("CBA"))
            dialog.queued.push_back(pane == c.failing ? folder / "missing/x.bmp" : file(pane));
        const std::size_t shown = boxes.Messages().size();
        // The boxes come in this order: first the error, closed with OK, then the question if
        // there is one.
        boxes.Answer(kOk);
        if (c.answer != 0)
            boxes.Answer(c.answer);

        ExportPaneImages({&a, &b, &cc});

        // Must hold before the boxes are read by index: the error is at shown and the question, if
        // asked, at shown + 1.
        ASSERT_EQ(boxes.Messages().size(), shown + (c.answer != 0 ? 2 : 1));
        EXPECT_EQ(boxes.Messages()[shown].text, "The image could not be exported.");
        if (c.answer != 0)
            questions.push_back(boxes.Messages()[shown + 1]);
        for (const char pane : std::string("CBA"))
        {
            // The failing pane was sent to the missing folder, so its regular file name says
            // nothing about it.
            if (pane == c.failing)
                continue;
            EXPECT_EQ(std::filesystem::exists(file(pane)),
                      c.written.find(pane) != std::string::npos)
                << pane;
        }
    }

    // Two of the three cases ask; their questions must be the same whatever the answer was.
    ASSERT_EQ(questions.size(), 2u);
    for (const MessageRecorder::Message& question : questions)
    {
        EXPECT_EQ(question.kind, NMessageKind::Question);
        EXPECT_EQ(question.title, "Export Image as");
        EXPECT_EQ(question.text, "Continue to export images?");
        EXPECT_EQ(question.detail, "");
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_TRUE(question.defaultIsFirst);
        EXPECT_FALSE(question.allowCancel);
        EXPECT_NE(question.checkBox, 0) << "its answer can be remembered";
    }
}

TEST_F(ExportImageTest, ClipboardExportNeedsExactlyOnePane)
{
    ImagePane a("gel A");
    ImagePane b("gel B");
    // Both sides of the one allowed count: no pane and two panes give the same error.
    const std::vector<std::vector<XImagePane*>> selections = {{}, {&a, &b}};
    for (const std::vector<XImagePane*>& selected : selections)
    {
        SCOPED_TRACE(std::to_string(selected.size()) + " panes");
        const std::size_t shown = boxes.Messages().size();
        ExportToClipboard(selected);
        ASSERT_EQ(boxes.Messages().size(), shown + 1);
        const MessageRecorder::Message& error = boxes.Messages()[shown];
        EXPECT_EQ(error.kind, NMessageKind::Error);
        EXPECT_EQ(error.title, "Export to Clipboard");
        EXPECT_EQ(error.text, "Unable to export to clipboard");
        EXPECT_EQ(error.detail, "You need to have only one selected MS-Run.");
        EXPECT_EQ(error.buttons, (std::vector<std::string>{"OK"}));
        EXPECT_EQ(error.checkBox, 0) << "no key";
    }
}

// A single box is recorded, so a cancel is not followed by the error that a failed copy reports.
TEST_F(ExportImageTest, ClipboardExportOfADrawnAreaEndsOnCancel)
{
    ImagePane drawn("gel A", QRect(2, 3, 11, 9));
    boxes.Answer(kCancel);
    ExportToClipboard({&drawn});
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& question = boxes.Messages()[0];
    EXPECT_EQ(question.kind, NMessageKind::Question);
    EXPECT_EQ(question.title, "Export to Clipboard");
    EXPECT_EQ(question.text, "Export only selected area?");
    EXPECT_EQ(question.detail, "An area is drawn.");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(question.defaultIsFirst);
    EXPECT_TRUE(question.allowCancel);
    EXPECT_NE(question.checkBox, 0) << "its answer can be remembered";
}

TEST_F(ExportImageTest, FailedClipboardCopyIsReportedWithoutKey)
{
    // A pane of size 0 x 0 leaves nothing to copy, which makes the copy fail. Its empty box also
    // means that no area question comes before the error.
    ImagePane empty("gel A", kEmptyRect, QPoint(0, 0));
    ExportToClipboard({&empty});
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& error = boxes.Messages()[0];
    EXPECT_EQ(error.kind, NMessageKind::Error);
    EXPECT_EQ(error.title, "Export to Clipboard");
    EXPECT_EQ(error.text, "Error while copying data to clipboard.");
    EXPECT_EQ(error.detail, "");
    EXPECT_EQ(error.checkBox, 0) << "no key";
}
} // namespace
