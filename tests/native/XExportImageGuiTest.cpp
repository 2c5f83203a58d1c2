/*
 * Checks that an answer remembered for all later failures in a batch of prints does not answer the
 * question of a batch of exports, and the other way round. Both batches get panes that fail, so
 * each test first scripts a remembered "Yes" for one batch and then a plain "No" for the other.
 * The fixture answers modal dialogs and cancels save dialogs, so the tests run without a user.
 * What was asked is read from the message recorder, whose list grows through the whole test.
 */
#include "native/XExportImage.h"

#include "base/NFilePath.h"
#include "base/NString.h"
#include "native/XPrinting.h"
#include "ui/QSaveFileDialog.h"
#include "view/NView.h"
#include "view/XImagePane.h"

#include "GuiFixtures.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <string>
#include <vector>

namespace
{
constexpr int kYes = 23;
constexpr int kNo = 24;
// A flag or-ed onto an answer; it shares no bit with 23 or 24, so the answer stays readable beside
// it.
constexpr int kApplyToAll = 1 << 24;

/// Answers every modal dialog (the print dialog) with OK without showing it.
class AcceptDialogs : public wxModalDialogHook
{
public:
    AcceptDialogs() { Register(); }
    ~AcceptDialogs() override { Unregister(); }
    AcceptDialogs(const AcceptDialogs&) = delete;
    AcceptDialogs& operator=(const AcceptDialogs&) = delete;

    // wxWidgets shows the dialog only if this returns wxID_NONE; another value becomes the result
    // of ShowModal at once.
    int Enter(wxDialog* /*dialog*/) override { return wxID_OK; }
    void Exit(wxDialog* /*dialog*/) override {}
};

/// Cancels every save-file dialog: each export fails before anything is written.
class CancelSaveDialogs : public QSaveFileDialog::Presenter
{
public:
    CancelSaveDialogs() : m_previous(QSaveFileDialog::Install(this)) {}
    // Reinstalls the presenter that was active before, so later tests do not call into a destroyed
    // object.
    ~CancelSaveDialogs() override { QSaveFileDialog::Install(m_previous); }

    bool RunSaveFileDialog(const QSaveFileDialog::Request& /*request*/, NFilePath& /*path*/,
                           int& /*typeIndex*/) override
    {
        return false;
    }

    bool RunLoadFileDialog(const QSaveFileDialog::Request& /*request*/,
                           NFilePathArray& /*paths*/, int& /*typeIndex*/) override
    {
        ADD_FAILURE() << "an export asks for no file to open";
        return false;
    }

private:
    QSaveFileDialog::Presenter* m_previous;
};

/// An empty pane at the root of its tree: it can be neither printed nor exported.
class EmptyPane : public XImagePane
{
public:
    EmptyPane() : m_view(nullptr, QPoint(0, 0)) { m_view.SetRootPane(nullptr, kEmptyRect); }

    NBaseView& GetView() override { return m_view; }
    void GetName(NString& out) const override { out = "gel"; }
    void GetRunFileName(NString& out) const override { out = "gel.ims"; }
    bool GetSelectionBox(QRect& /*box*/) const override { return false; }

private:
    NView m_view;
};

std::vector<std::string> Texts(const std::vector<MessageRecorder::Message>& boxes)
{
    std::vector<std::string> texts;
    for (const MessageRecorder::Message& box : boxes)
        texts.push_back(box.text);
    return texts;
}

/// Three panes that fail, the print dialog accepted, save dialogs cancelled, boxes recorded.
class XExportPaneImages : public ::testing::Test
{
protected:
    // Declared first, so the application exists before the dialog hook and the panes and outlives
    // them.
    ShownApplication shown;
    AcceptDialogs accept;
    CancelSaveDialogs cancel;
    MessageRecorder boxes;
    EmptyPane a;
    EmptyPane b;
    EmptyPane c;
};
} // namespace

TEST_F(XExportPaneImages, RememberedPrintAnswerLeavesTheExportQuestion)
{
    boxes.Answer(kYes | kApplyToAll);
    PrintPaneImages({&a, &b});
    ASSERT_EQ(Texts(boxes.Messages()), std::vector<std::string>{"Continue to print?"})
        << "the second failure is answered from memory";

    boxes.Answer(kNo);
    ExportPaneImages({&a, &b});
    EXPECT_EQ(Texts(boxes.Messages()),
              (std::vector<std::string>{"Continue to print?", "Continue to export images?"}));
}

TEST_F(XExportPaneImages, RememberedExportAnswerLeavesThePrintQuestion)
{
    boxes.Answer(kYes | kApplyToAll);
    // Three panes are needed here: a failure of the last pane handled asks nothing, so with two
    // there would be no second question to answer from memory.
    ExportPaneImages({&a, &b, &c});
    ASSERT_EQ(Texts(boxes.Messages()), std::vector<std::string>{"Continue to export images?"})
        << "the second failure is answered from memory";

    boxes.Answer(kNo);
    PrintPaneImages({&a, &b});
    EXPECT_EQ(Texts(boxes.Messages()),
              (std::vector<std::string>{"Continue to export images?", "Continue to print?"}));
}
