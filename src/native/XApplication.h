#pragma once

#include <wx/app.h>

#include <memory>

/// The wx application that hosts the toolkit-neutral application (QApplication): it starts the
/// toolkit on the X11 backend with numbers in the C locale, installs the native services (timers,
/// cursors, desktop, message boxes, save-file dialogs, modal scopes and dialog runs, window peers,
/// pointer and mouse capture, the drawing of views outside paint, the progress scopes' input,
/// the wake-up of worker posts), runs the application's idle work when the loop falls idle
/// outside modal runs, message boxes and mouse tasks, and reports every exception that reaches
/// the loop, which then goes on. The program's main frame is an XMainFrame.
class XApplication : public wxApp
{
public:
    /// GDK_BACKEND becomes "x11" unless it is set: pointer polling and client drawing need X11.
    XApplication();
    XApplication(const XApplication&) = delete;
    XApplication& operator=(const XApplication&) = delete;
    ~XApplication() override;

    /// Starts the toolkit, sets LC_NUMERIC back to "C" and installs the native services.
    bool Initialize(int& argc, wxChar** argv) override;
    /// Removes the native services, then stops the toolkit.
    void CleanUp() override;
    /// The program reads its own command line: nothing to do here.
    bool OnInit() override;
    /// Reports the exception; the loop goes on.
    bool OnExceptionInMainLoop() override;

    /// Tells the user about the exception being handled; call it inside a catch block. An
    /// assertion was told when raised; NException shows itself; a failed allocation shows
    /// "Memory failure"; anything else says that something strange has occurred.
    static void ReportCurrentException();

private:
    struct Services;

    void OnIdle(wxIdleEvent& event);

    std::unique_ptr<Services> m_services;
    bool m_glCheckSkipped = false; // GDK_GL set here, taken away once the toolkit started
};
