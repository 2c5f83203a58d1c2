/*
 * Checks the order in which nested modal scopes disable and enable windows and give the focus
 * back. A log installed as the scopes' window layer turns the calls into short strings, and Take
 * empties it between steps, so an expected list holds just the calls since the last Take. Dialogs
 * that are running are imitated by entries in the shared list of modal dialogs. The log is
 * declared before the scopes, because they still call it when they end.
 */
#include "ui/ModalPopUpContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Logs what the scope does to the windows, in order.
class WindowsLog : public ModalPopUpContext::Windows
{
public:
    // Keeps its own copy of the name, so a later change of focusName does not alter what an open
    // scope restores.
    class Focus : public ModalPopUpContext::Focus
    {
    public:
        Focus(WindowsLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
        void Restore() override { m_log.events.push_back("focus " + m_name); }

    private:
        WindowsLog& m_log;
        std::string m_name;
    };

    // Keeps what was installed before, for the destructor to put back; several logs would have to
    // end in the reverse order of their creation.
    WindowsLog() : m_previous(ModalPopUpContext::Install(this)) {}
    ~WindowsLog() override { ModalPopUpContext::Install(m_previous); }

    std::unique_ptr<ModalPopUpContext::Focus> GetFocus() override
    {
        if (focusName.empty())
            return nullptr;
        return std::make_unique<Focus>(*this, focusName);
    }
    void EnableMainFrame(bool enable) override { Note("frame", enable); }
    void EnableAllWindows(bool enable) override { Note("windows", enable); }
    void EnableDialog(QDialog& dialog, bool enable) override
    {
        // A dialog here is really the address of s_d or s_e, so its first byte tells which one it
        // is; no QDialog member may be used on it.
        Note(*reinterpret_cast<const char*>(&dialog) == 'D' ? "D" : "E", enable);
    }

    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::string focusName = "main";
    std::vector<std::string> events;

private:
    void Note(const std::string& what, bool enable)
    {
        events.push_back(what + (enable ? " on" : " off"));
    }

    ModalPopUpContext::Windows* m_previous;
};

using Events = std::vector<std::string>;

/// Stands for a dialog whose modal run is in progress: listed while it lives.
class Running
{
public:
    explicit Running(char& name) : m_dialog(reinterpret_cast<QDialog*>(&name))
    {
        ModalPopUpContext::GetModalDialogs().Add(m_dialog);
    }
    ~Running() { ModalPopUpContext::GetModalDialogs().Remove(m_dialog); }

private:
    QDialog* m_dialog;
};

char s_d = 'D';
char s_e = 'E';

TEST(ModalPopUpContext, MessageBoxWithoutDialogDisablesTheWindowsUntilItCloses)
{
    WindowsLog log;
    {
        ModalPopUpContext box;
        EXPECT_EQ(log.Take(), (Events{"frame off", "windows off"}));
    }
    EXPECT_EQ(log.Take(), (Events{"windows on", "frame on", "focus main"}));
}

TEST(ModalPopUpContext, BoxFromARunningDialogGivesControlBackToThatDialog)
{
    WindowsLog log;
    {
        ModalPopUpContext run; // the dialog's own run
        // Listed only after its own run has begun; otherwise that scope would find D already
        // running and turn it off, as the box does below.
        Running dialog(s_d);
        log.Take();
        // The outer scope has already remembered "main"; the box must go back to the window that
        // has the focus now.
        log.focusName = "D";
        {
            ModalPopUpContext box;
            EXPECT_EQ(log.Take(), (Events{"frame off", "windows off", "D off"}));
        }
        // The main frame stays off until the dialog's own run ends.
        EXPECT_EQ(log.Take(), (Events{"D on", "focus D"}));
    }
    // Locals end in reverse order: D leaves the list first, so the run finds no dialog and enables
    // the windows and the frame.
    EXPECT_EQ(log.Take(), (Events{"windows on", "frame on", "focus main"}));
}

TEST(ModalPopUpContext, NestedDialogsEnableOnlyTheInnermostOnTheWayOut)
{
    WindowsLog log;
    ModalPopUpContext outerRun;
    Running outer(s_d);
    {
        ModalPopUpContext innerRun;
        Running inner(s_e);
        {
            ModalPopUpContext box;
            // The entries of both runs are still in the log, so only the last one is compared.
            EXPECT_EQ(log.Take().back(), "E off");
        }
        EXPECT_EQ(log.Take(), (Events{"E on", "focus main"}));
    }
    // E left the list before its run ended, which makes D the innermost dialog again.
    EXPECT_EQ(log.Take(), (Events{"D on", "focus main"}));
}

TEST(ModalPopUpContext, InnerScopeWithoutDialogLeavesTheOuterScopesWindowsDisabled)
{
    WindowsLog log;
    {
        ModalPopUpContext outer;
        {
            ModalPopUpContext inner;
        }
        // The inner scope disables everything again on entry but only restores the focus on exit;
        // enabling is left to the outermost scope.
        EXPECT_EQ(log.Take(),
                  (Events{"frame off", "windows off", "frame off", "windows off", "focus main"}));
    }
    EXPECT_EQ(log.Take(), (Events{"windows on", "frame on", "focus main"}));
}

TEST(ModalPopUpContext, ExceptionLeavingTheScopeEnablesTheWindowsAgain)
{
    WindowsLog log;
    log.focusName.clear(); // nothing had the focus
    EXPECT_THROW(
        {
            ModalPopUpContext box;
            throw std::runtime_error("box failed");
        },
        std::runtime_error);
    // Stack unwinding ends the scope and so enables the windows; as no focus was found, no focus
    // entry follows.
    EXPECT_EQ(log.Take(), (Events{"frame off", "windows off", "windows on", "frame on"}));
}
} // namespace
