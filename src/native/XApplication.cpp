#include "native/XApplication.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NString.h"
#include "native/TextRaster.h"
#include "native/XClipboard.h"
#include "native/XCursorDevice.h"
#include "native/XDesktop.h"
#include "native/XDragAndDrop.h"
#include "native/XExportImage.h"
#include "native/XInputDevice.h"
#include "native/XKeyboardFocus.h"
#include "native/XModalLoop.h"
#include "native/XModalWindows.h"
#include "native/XNestedRuns.h"
#include "native/XMouseCapture.h"
#include "native/XPopUpMenu.h"
#include "native/XPrinting.h"
#include "native/XProgressInput.h"
#include "native/XRootPane.h"
#include "native/XSaveFileDialog.h"
#include "native/XSetFolderDialog.h"
#include "native/XSplitter.h"
#include "native/XTabCtrl.h"
#include "native/XTableControl.h"
#include "native/XTaskDialog.h"
#include "native/XTaskDialogPresenter.h"
#include "native/XTimerSource.h"
#include "native/XToolkitFunction.h"
#include "native/XUpdatePopup.h"
#include "native/XWindowPeer.h"
#include "ui/DelayedCallback.h"
#include "ui/DesktopText.h"
#include "ui/DialogLook.h"
#include "ui/QApplication.h"
#include "ui/QFont.h"
#include "ui/QIOFeedback.h"
#include "ui/QOutputServices.h"
#include "view/QViewServices.h"
#include "view/RootPaneFocus.h"

#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
/// The event by which a worker's post wakes the loop; its arrival is enough.
wxDEFINE_EVENT(EVT_WORKER_POSTED, wxThreadEvent);

/// Menu entries show their command's picture whatever the desktop's default: GTK hides the
/// pictures of menus unless its setting asks for them.
void ShowMenuPictures()
{
    using GetDefault = void* (*)();
    using SetProperties = void (*)(void* object, const char* first, ...);
    static const auto settings = ToolkitFunction<GetDefault>("gtk_settings_get_default");
    static const auto set = ToolkitFunction<SetProperties>("g_object_set");
    if (settings == nullptr || set == nullptr)
        return;
    if (void* all = settings(); all != nullptr)
        set(all, "gtk-menu-images", 1, nullptr);
}

void TakeRootPaneFocus(QRootPane& pane)
{
    auto* peer = dynamic_cast<XRootPane*>(pane.GetPeer());
    if (wxWindow* window = peer != nullptr ? peer->GetWindow() : nullptr)
        XKeyboardFocus::Take(*window);
}

void ShowError(const NBaseString& title, const NBaseString& text, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, title, text, detail, -1);
}

/// The line height of the toolkit's default font, in which the tables draw their cells.
int MeasureDesktopTextHeight()
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord width = 0, height = 0;
    dc.GetTextExtent("Xg", &width, &height);
    return height;
}
} // namespace

/// The native services, installed while the toolkit runs.
struct XApplication::Services
{
    Services()
    {
        previousTimers = XCallbackTimer::Install(&timers);
        previousCursors = QCursor::Install(&cursors);
        previousDesktop = NDesktop::Install(&desktop);
        previousPresenter = NTaskDialogPresenter::Install(&presenter);
        previousWindows = ModalPopUpContext::Install(&windows);
        previousInput = ShowProgress::InstallInput(&input);
        previousPeers = QWindowPeer::Install(&peers);
        previousInputDevice = QInputDevice::Install(&inputDevice);
        previousCapture = QMouseCapture::Install(&capture);
        previousPanes = QRootPane::InstallPeerFactory(&panes);
        previousFocus = RootPaneFocus::Install(&TakeRootPaneFocus);
        previousWaiter = NMouseEvent::InstallDoubleClickWaiter(&waiter);
        // Dialog runs fall idle without the toolkit's idle event, which ends the dropping of
        // the clicks made during an operation.
        modalLoop.SetIdleListener([this] { input.OnLoopIdle(); });
        previousLoop = QModalLoop::Install(&modalLoop);
        previousSaveDialogs = QSaveFileDialog::Install(&saveDialogs);
        previousFolderDialogs = QSetFolderDialog::Install(&folderDialogs);
        previousFeedback = NIOFeedback::Install(&feedback);
        previousTables = QTableControl::InstallPeerFactory(&tables);
        previousTabs = QTabCtrl::InstallPeerFactory(&tabs);
        previousPopUps = PopUpMenu::Install(&popUps);
        previousDrags = DragAndDrop::Driver::Install(&drags);
        previousSplitters = SplitterWindow::Install(&splitters);
        previousControlSplitters = QSplitter::Install(&controlSplitters);
        previousCopier = InstallPaneAreaCopier(&CopyPaneAreaToClipboard);
        // Reports print, export and copy through these, never through this layer directly.
        previousViewPrinter = InstallViewAreaPrinter(&PrintViewArea);
        previousPrintDocument = InstallPrintDocumentBracket(&PrintDocumentPages);
        previousExporter = InstallViewImageExporter(&ExportImage);
        previousPrintDialog = InstallPrintDialogRunner(&RunPrintDialog);
        previousTextPrinter = InstallTextPrinter(&PrintText);
        previousTextCopier = InstallTextCopier(&CopyTextToClipboard);
        previousUpdatePopup = UpdatePopupPresenter::Install(&updatePopup);
        previousLook = InstallDialogLook(&ApplyNativeNoticeLook);
        previousContexts = QDrawContext::Install(&contexts);
        // Views that lay out text (strips, labels, axes) measure it as it will be drawn.
        previousMetrics = QFont::GetTextMetrics();
        QFont::SetTextMetrics(&textMetrics);
        // The 3D view's bitmap text comes from the same faces.
        previousGlyphs = QGlyphRaster::Install(&textMetrics);
        previousDesktopTextHeight = GetDesktopTextHeight();
        SetDesktopTextHeight(MeasureDesktopTextHeight());
        DelayedCallback::SetWakeHook(
            []
            {
                if (wxTheApp != nullptr)
                    wxQueueEvent(wxTheApp, new wxThreadEvent(EVT_WORKER_POSTED));
            });
    }
    ~Services()
    {
        DelayedCallback::SetWakeHook({});
        QFont::SetTextMetrics(previousMetrics);
        SetDesktopTextHeight(previousDesktopTextHeight);
        (void)QGlyphRaster::Install(previousGlyphs);
        (void)QDrawContext::Install(previousContexts);
        (void)InstallDialogLook(previousLook);
        (void)UpdatePopupPresenter::Install(previousUpdatePopup);
        (void)InstallTextCopier(previousTextCopier);
        (void)InstallTextPrinter(previousTextPrinter);
        (void)InstallPrintDialogRunner(previousPrintDialog);
        (void)InstallViewImageExporter(previousExporter);
        (void)InstallViewAreaPrinter(previousViewPrinter);
        (void)InstallPrintDocumentBracket(previousPrintDocument);
        (void)InstallPaneAreaCopier(previousCopier);
        (void)QTabCtrl::InstallPeerFactory(previousTabs);
        (void)QSplitter::Install(previousControlSplitters);
        (void)SplitterWindow::Install(previousSplitters);
        (void)DragAndDrop::Driver::Install(previousDrags);
        (void)QTableControl::InstallPeerFactory(previousTables);
        (void)PopUpMenu::Install(previousPopUps);
        (void)NIOFeedback::Install(previousFeedback);
        (void)QSetFolderDialog::Install(previousFolderDialogs);
        (void)QSaveFileDialog::Install(previousSaveDialogs);
        (void)QModalLoop::Install(previousLoop);
        (void)NMouseEvent::InstallDoubleClickWaiter(previousWaiter);
        (void)RootPaneFocus::Install(previousFocus);
        (void)QRootPane::InstallPeerFactory(previousPanes);
        (void)QMouseCapture::Install(previousCapture);
        (void)QInputDevice::Install(previousInputDevice);
        (void)QWindowPeer::Install(previousPeers);
        (void)ShowProgress::InstallInput(previousInput);
        (void)ModalPopUpContext::Install(previousWindows);
        (void)NTaskDialogPresenter::Install(previousPresenter);
        (void)NDesktop::Install(previousDesktop);
        (void)QCursor::Install(previousCursors);
        (void)XCallbackTimer::Install(previousTimers);
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    XTimerSource timers;
    XCursorDevice cursors;
    XDesktop desktop;
    XTaskDialogPresenter presenter;
    XModalWindows windows;
    XProgressInput input;
    XWindowPeer::Factory peers;
    XInputDevice inputDevice;
    XMouseCapture capture;
    XRootPane::Factory panes;
    XRootPane::DoubleClickWaiter waiter;
    XModalLoop modalLoop;
    XNestedRuns nestedRuns;
    XSaveFileDialog saveDialogs;
    XSetFolderDialog folderDialogs;
    QIOFeedback feedback;
    XTableControl::Factory tables;
    XTabCtrl::Factory tabs;
    XPopUpMenu::Factory popUps;
    XDragAndDrop drags;
    XSplitter::Factory splitters;
    XSplitter::ControlFactory controlSplitters;
    XRootPane::ContextFactory contexts;
    TextRaster textMetrics;
    XCallbackTimer::Source* previousTimers;
    QCursor::Device* previousCursors;
    NDesktop* previousDesktop;
    NTaskDialogPresenter* previousPresenter;
    ModalPopUpContext::Windows* previousWindows;
    ShowProgress::Input* previousInput;
    QWindowPeer::Factory* previousPeers;
    QInputDevice* previousInputDevice;
    QMouseCapture* previousCapture;
    QRootPane::PeerFactory* previousPanes;
    RootPaneFocus::Taker previousFocus;
    NMouseEvent::DoubleClickWaiter* previousWaiter;
    QModalLoop* previousLoop;
    QTableControlPeer::Factory* previousTables;
    QTabCtrlPeer::Factory* previousTabs;
    QSaveFileDialog::Presenter* previousSaveDialogs;
    QSetFolderDialog::Presenter* previousFolderDialogs;
    NIOFeedback* previousFeedback;
    PopUpMenu::Factory* previousPopUps;
    DragAndDrop::Driver* previousDrags;
    SplitterWindow::Factory* previousSplitters;
    QSplitter::Factory* previousControlSplitters;
    PaneAreaCopier previousCopier;
    ViewAreaPrinter previousViewPrinter;
    PrintDocumentBracket previousPrintDocument;
    ViewImageExporter previousExporter;
    PrintDialogRunner previousPrintDialog;
    TextPrinter previousTextPrinter;
    TextCopier previousTextCopier;
    XUpdatePopup updatePopup;
    UpdatePopupPresenter* previousUpdatePopup;
    DialogLook previousLook;
    QDrawContext::Factory* previousContexts;
    QTextMetrics* previousMetrics;
    QGlyphRaster* previousGlyphs;
    int previousDesktopTextHeight;
};

XApplication::XApplication()
{
    // Before the toolkit starts; a backend chosen by the user stays.
    (void)setenv("GDK_BACKEND", "x11", 0);
    // GTK's own OpenGL check loads the GL drivers at start-up, though nothing of GTK draws with
    // OpenGL here: the 3D canvas sets up its GL visual and context itself when the first opens.
    m_glCheckSkipped = std::getenv("GDK_GL") == nullptr && setenv("GDK_GL", "disable", 0) == 0;
    Bind(wxEVT_IDLE, &XApplication::OnIdle, this);
    Bind(EVT_WORKER_POSTED, [](wxThreadEvent&) {});
}

XApplication::~XApplication() = default;

bool XApplication::Initialize(int& argc, wxChar** argv)
{
    const bool started = wxApp::Initialize(argc, argv);
    // Read once by the toolkit; programs started from here do not inherit it.
    if (m_glCheckSkipped)
        (void)unsetenv("GDK_GL");
    if (!started)
        return false;
    // The toolkit took the user's locale; numbers are written and read with a decimal point.
    (void)std::setlocale(LC_NUMERIC, "C");
    ShowMenuPictures();
#ifdef NDEBUG
    // The toolkit's own debug messages (focus changes and the like) stay out of a release
    // build's error stream.
    wxLog::SetLogLevel(wxLOG_Info);
    // A failed check of the toolkit is written to the error stream, not put to the user in a
    // box asking to stop the program.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& function, const wxString& condition,
           const wxString& message)
        {
            std::fprintf(stderr, "toolkit check failed: %s(%d) %s: %s %s\n",
                         static_cast<const char*>(file.utf8_str()), line,
                         static_cast<const char*>(function.utf8_str()),
                         static_cast<const char*>(condition.utf8_str()),
                         static_cast<const char*>(message.utf8_str()));
        });
#endif
    // Images go to the clipboard as PNG.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    m_services = std::make_unique<Services>();
    return true;
}

void XApplication::CleanUp()
{
    m_services.reset();
    wxApp::CleanUp();
}

bool XApplication::OnInit()
{
    return true;
}

bool XApplication::OnExceptionInMainLoop()
{
    ReportCurrentException();
    return true;
}

void XApplication::ReportCurrentException()
{
    try
    {
        try
        {
            throw;
        }
        catch (const QAssertException&)
        {
            // Told when it was raised.
        }
        catch (const NException& exception)
        {
            NException::Show(exception);
        }
        catch (const std::bad_alloc&)
        {
            const QMemoryException memory;
            NString title;
            NString text;
            memory.GetTitle(title);
            memory.GetMessage(text);
            ShowError(title, text, NStr("Try to close other application."));
        }
        catch (...)
        {
            ShowError(NStr("Error"), NStr("Beware, something strange has occured"),
                      NStr("You would be well advised to save your work now (Not handled "
                           "Exception)."));
        }
    }
    catch (...)
    {
        // Telling failed as well (no memory left for the box): the error stream still works.
        std::fputs("An exception could not be reported.\n", stderr);
    }
}

void XApplication::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // Message boxes and mouse tasks hold the idle work back until they end; modal dialogs run
    // their own, and the Esc poll of a progress scope lets no idle time through. Under a
    // message box the panes still take their finished frames, so that they and their labels
    // are drawn complete.
    QApplication* application = QApplication::Get();
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (application == nullptr || loop == nullptr || loop->IsYielding() ||
        application->GetState() == QApplication::State::MouseTask)
        return;
    const bool box = XTaskDialog::IsRunning();
    if (!box && application->GetState() == QApplication::State::ModalDialog)
        return;
    try
    {
        if (box)
            application->ProcessDisplayWork();
        else
            application->HandleIdle();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}
