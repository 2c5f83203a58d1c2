#include "GuiLoop.h"
#include "ToolkitCriticals.h"
#include "native/XApplication.h"

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/init.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace
{
/// After each test the toolkit runs once more: windows closed with Destroy go and the display
/// server learns of every window that went, so that a later test of the same process (or a
/// program it starts) counting the windows on the display sees none of this one. A window still
/// open then was left behind by the test, which fails the run.
class LeaveNoWindow : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // Windows closed with Destroy go at an idle time, which may take a few passes to come.
        (void)RunLoopUntil([] { return wxTopLevelWindows.empty(); },
                           std::chrono::milliseconds(1000));
        RunLoopFor(std::chrono::milliseconds(20));
        for (wxWindow* window : wxTopLevelWindows)
        {
            std::fprintf(stderr, "%s.%s left a window: \"%s\"%s\n", test.test_suite_name(),
                         test.name(), window->GetLabel().utf8_string().c_str(),
                         window->IsShown() ? "" : " (hidden)");
            ++left;
        }
    }

    int left = 0;
};

/// Tests give the program a home of their own by setting HOME and XDG_CONFIG_HOME while the
/// toolkit's threads run. Adding a variable may move the environment under a thread reading
/// it; replacing a value does not. So both exist before the toolkit starts, with the values the
/// program would take without them.
void DefineHomeVariables()
{
    if (std::getenv("HOME") == nullptr)
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            (void)setenv("HOME", entry->pw_dir, 0);
    if (const char* home = std::getenv("HOME"); home != nullptr)
        (void)setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 0);
    // The data folder (imported runs) follows a test's home as ~/.local/share.
    (void)unsetenv("XDG_DATA_HOME");
}

/// The toolkit reads the font configuration in a thread of its own, which reads the
/// environment; measuring a text waits until it is done.
void WaitForFonts()
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    (void)dc.GetTextExtent("M");
}
} // namespace

/// Starts the toolkit through the program's application object around the display tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests at build time, where no display may exist.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    DefineHomeVariables();
    ToolkitCriticals::Install();
    wxApp::SetInstance(new XApplication);
    if (!wxEntryStart(argc, argv))
    {
        std::fputs("The toolkit did not start; display tests run under xvfb-run.\n", stderr);
        return 1;
    }
    WaitForFonts();
    auto* windows = new LeaveNoWindow; // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(windows);
    int result = 1;
    if (wxTheApp->CallOnInit())
    {
        result = RUN_ALL_TESTS();
        if (windows->left > 0 || ToolkitCriticals::OutsideTests() > 0)
            result = 1;
        (void)wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
