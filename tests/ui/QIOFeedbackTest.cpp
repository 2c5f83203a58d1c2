/*
 * Runs a folder search and an error report through QIOFeedback and checks what arrives at the
 * status bar and the message boxes. The helpers plug themselves into ShowProgress or NIOFeedback
 * on construction and put the previous object back on destruction. They are therefore kept as
 * locals, whose reverse destruction order unwinds nested installations correctly.
 */
#include "ui/QIOFeedback.h"

#include "ManualClock.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NFolder.h"
#include "ui/ProgressDisplayer.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string S(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// The status bar as a list of the titles and messages it was given.
class StatusBar : public ProgressDisplayer
{
public:
    StatusBar() : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this)) {}
    ~StatusBar() override { ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous); }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    void SetTitle(const NBaseString& text, bool) override { log.push_back("title " + S(text)); }
    void SetMessage(const NBaseString& text, bool) override { log.push_back(S(text)); }
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    std::vector<std::string> log;
    bool shown = false;

private:
    // Declared last, so log and shown are already initialised when the constructor hands out this.
    ProgressDisplayer* m_previous;
};

/// A keyboard on which Esc is always pressed, when asked to.
class Keyboard : public ShowProgress::Input
{
public:
    Keyboard() : m_previous(ShowProgress::InstallInput(this)) {}
    ~Keyboard() override { ShowProgress::InstallInput(m_previous); }
    // Reading does not clear the flag: Esc counts as pressed at every query until the test resets
    // it.
    bool TakeEscape() override { return escape; }
    void DropMouseClicks() override {}
    bool escape = false;

private:
    ShowProgress::Input* m_previous;
};

int AcceptAny(const NFilePath&, void*)
{
    return 1;
}

/// Installs feedback while it lives.
class Installed
{
public:
    explicit Installed(NIOFeedback& feedback) : m_previous(NIOFeedback::Install(&feedback)) {}
    ~Installed() { NIOFeedback::Install(m_previous); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    NIOFeedback* m_previous;
};
} // namespace

TEST(QIOFeedback, FolderSearchShowsItsProgressAndHearsEscape)
{
    TempFolder tree;
    TempFolder::WriteBytes(tree / "a/b/run.ims", "x");
    ManualClock clock;
    StatusBar bar;
    Keyboard keyboard;
    QIOFeedback feedback;
    // Declared after feedback, so the previous feedback is back in place before this one is
    // destroyed.
    const Installed installed(feedback);

    NFolder folder;
    static_cast<NFilePath&>(folder).Set(NFilePath::Empty(), NStr(tree.Path().c_str()));
    NFilePath found;
    ASSERT_TRUE(folder.FindFile(NStr("ims"), &AcceptAny, nullptr, &found));
    EXPECT_STREQ(found.GetText(), (tree / "a/b/run.ims").c_str());
    ASSERT_GE(bar.log.size(), 2u);
    EXPECT_EQ(bar.log[0], "title Search");
    EXPECT_EQ(bar.log[1], "Searching...");
    // The last message is the folder holding the match, relative to the start of the search:
    // tree/a/b is shown as "a/b".
    EXPECT_EQ(bar.log.back(), "a/b");
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);

    // Esc, once the scope looks at the keyboard, ends the search of the folder entered.
    keyboard.escape = true;
    // A scope opened by hand shows that Esc is heard once time has moved on. The search below then
    // runs on the same tree that yielded a/b/run.ims above, so its failure comes from Esc and not
    // from a missing file.
    feedback.BeginProgress(NStr("Search"), NStr("Searching..."));
    clock.Advance(1.0);
    EXPECT_TRUE(feedback.RefreshProgress());
    feedback.EndProgress();
    clock.Advance(1.0);
    EXPECT_FALSE(folder.FindFile(NStr("ims"), &AcceptAny, nullptr, &found));
}

TEST(QIOFeedback, ErrorsAreErrorBoxes)
{
    MessageRecorder boxes;
    QIOFeedback feedback;
    // Title, text and detail must arrive unchanged in their own fields, including the line break
    // inside the detail.
    feedback.ShowError(NStr("Save"), NStr("The file cannot be written."),
                       NStr("/d/a.txt\nThe disk is full"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].title, "Save");
    EXPECT_EQ(boxes.Messages()[0].text, "The file cannot be written.");
    EXPECT_EQ(boxes.Messages()[0].detail, "/d/a.txt\nThe disk is full");
}
