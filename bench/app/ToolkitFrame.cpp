// The toolkit's own floor for a main window: a bare wxWidgets frame with a menu bar and a status
// bar, started as the program starts its toolkit (X11 backend, GTK's GL check off). With
// $SPEXIA_TEST_HOOK naming a file it writes "ready <monotonic ns> <process CPU ns>" at its first
// idle pass with the frame shown, as the program does, and ends on SIGTERM.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
std::atomic<bool> s_terminated{false};

std::uint64_t Nanoseconds(clockid_t clock)
{
    timespec now{};
    (void)clock_gettime(clock, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

class ToolkitFrameApp : public wxApp
{
public:
    ToolkitFrameApp()
    {
        (void)setenv("GDK_BACKEND", "x11", 0);
        (void)setenv("GDK_GL", "disable", 0);
    }

    bool OnInit() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Toolkit frame", wxDefaultPosition,
                              wxSize(1024, 700));
        auto* bar = new wxMenuBar;
        for (const char* title : {"&File", "&Edit", "&View", "&Window", "&Help"})
        {
            auto* menu = new wxMenu;
            for (int item = 0; item < 8; ++item)
                (void)menu->Append(wxID_ANY, wxString::Format("%s item &%d", title + 1, item + 1));
            (void)bar->Append(menu, title);
        }
        m_frame->SetMenuBar(bar);
        (void)m_frame->CreateStatusBar(4);
        m_frame->Bind(wxEVT_CLOSE_WINDOW,
                      [this](wxCloseEvent&)
                      {
                          m_frame->Destroy();
                          ExitMainLoop();
                      });
        Bind(wxEVT_IDLE, &ToolkitFrameApp::OnIdle, this);
        m_endCheck.Bind(wxEVT_TIMER,
                        [this](wxTimerEvent&)
                        {
                            if (s_terminated)
                                (void)m_frame->Close(true);
                        });
        (void)m_endCheck.Start(20);
        (void)m_frame->Show();
        SetTopWindow(m_frame);
        return true;
    }

private:
    void OnIdle(wxIdleEvent& event)
    {
        event.Skip();
        if (m_told || !m_frame->IsShown())
            return;
        m_told = true;
        const char* hook = std::getenv("SPEXIA_TEST_HOOK");
        if (hook == nullptr || *hook == 0)
            return;
        if (std::FILE* file = std::fopen(hook, "w"))
        {
            std::fprintf(file, "ready %llu %llu\n",
                         static_cast<unsigned long long>(Nanoseconds(CLOCK_MONOTONIC)),
                         static_cast<unsigned long long>(Nanoseconds(CLOCK_PROCESS_CPUTIME_ID)));
            (void)std::fclose(file);
        }
    }

    wxFrame* m_frame = nullptr;
    wxTimer m_endCheck;
    bool m_told = false;
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(ToolkitFrameApp);

int main(int argc, char** argv)
{
    (void)std::signal(SIGTERM, [](int) { s_terminated = true; });
    return wxEntry(argc, argv);
}
