#include "Version.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/MainFrameGalvora.h"
#include "app/ProgramVersion.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NString.h"
#include "base/NTaskDialogPresenter.h"
#include "base/QTmpManager.h"
#include "base/Vocabulary.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/InfoDialog.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "msrun/SpotsManager.h"
#include "native/XApplication.h"
#include "native/XDockingManager.h"
#include "native/XDragMotions.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "native/XMainStatusBar.h"
#include "native/XNestedRuns.h"
#include "native/XOffscreenRender.h"
#include "native/XRects.h"
#include "native/XRootPane.h"
#include "native/XSplashScreen.h"
#include "native/XStatusBarProgress.h"
#include "native/XToolBar.h"
#include "native/XTaskDialog.h"
#include "native/XWindowPeer.h"
#include "native/XTreeCtrl.h"
#include "platform/CInstanceChecker.h"
#include "platform/SystemServices.h"
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/Plot1dHooks.h"
#include "reports/PaneWithGrid.h"
#include "ui/ModalPopUpContext.h"
#include "ui/NDialogSelector.h"
#include "ui/QRadioText.h"
#include "ui/QApplication.h"
#include "ui/QTabCtrl.h"
#include "ui/QTabDialog.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleText.h"
#include "prefs/NUserPreferences.h"
#include "app/RequestUpdate.h"
#include "app/UndoDialog.h"
#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/NTableReport.h"
#include "reports/PagesCtrlContainer.h"
#include "sheets/DesktopState.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/ScrollImageDialog.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/SheetsTabCtrl.h"
#include "sheets/StackControlPane.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "native/XPrinting.h"
#include "ui/DragAndDrop.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QControl.h"
#include "ui/QDialog.h"
#include "ui/QRadioControl.h"
#include "ui/QControlPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QDialog.h"
#include "ui/QDockingManager.h"
#include "ui/QEditField.h"
#include "ui/QTrackBar.h"
#include "ui/QFileDialog.h"
#include "ui/QMessage.h"
#include "importwin/ParsingListDialogNew.h"
#include "base/NFilePathArray.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QStaticText.h"
#include "ui/QTableControl.h"
#include "view/NGridPane.h"
#include "view/RangeControl.h"
#include "view/QMouseTrack.h"
#include "view/RangeControlWithTextRootView.h"
#include "ui/QToolBar.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/Gel3DReport.h"
#include "view3d/RenderImage3D_Image.h"
#include "statistics/StatisticsStartup.h"
#include "project/ProjectDialogsPresenter.h"
#include "ui/DelayedCallback.h"
#include "ui/UpdatePopup.h"
#include "ui/QDockingManager_HiddenDockingState.h"
#include "ui/QProgressWindow.h"
#include "ui/QWindowContainer.h"
#include "ui/QTreeCtrl.h"
#include "ui/ShowProgress.h"
#include "workspace/NWorkspaceWindow.h"

#include <wx/aui/auibar.h>
#include <wx/cmndata.h>
#include <wx/generic/prntdlgg.h>
#include <wx/icon.h>
#include <wx/statusbr.h>
#include <wx/iconbndl.h>
#include <wx/aui/auibar.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// The single-instance key.
constexpr const char* kInstanceKey = "{FAE5407A-1C2C-43dc-BF49-F445EC217B66}";
constexpr int kSplashMs = 4000;
constexpr int kWorkAreaMargin = 80;
// The longest the start-up offer waits for the first frames of the runs named at start-up.
constexpr int kStartupOfferWaitMs = 5000;

/// The frame as the shell above the toolkit uses it.
class FrameAdapter : public MainFrameGalvora::Frame
{
public:
    explicit FrameAdapter(XMainFrame& frame) : m_frame(frame) {}

    bool LoadMenu(int identifier) override { return m_frame.LoadMenu(identifier); }
    std::unique_ptr<QToolBar::Peer> MakeToolBarPeer(const NBaseString& title, int barId) override
    {
        return std::make_unique<XToolBar>(
            m_frame, wxString::FromUTF8(title.GetText(), std::size_t(title.GetLength())), barId);
    }
    bool RestoreBarLayout() override { return m_frame.RestoreBarLayout(); }
    void DockToolBarsInRow() override { m_frame.DockToolBarsInRow(); }
    bool SaveBarLayout() override { return m_frame.SaveBarLayout(); }

private:
    XMainFrame& m_frame;
};

/// The main frame's place as the desktop state keeps it.
class FrameDesktopWindow : public DesktopWindow
{
public:
    explicit FrameDesktopWindow(XMainFrame& frame) : m_frame(frame) {}

    Placement GetPlacement() override
    {
        Placement placement;
        // Where Place puts it back.
        const wxRect rect = XRects::OuterRect(m_frame);
        placement.position = QPoint(rect.x, rect.y);
        placement.size = QPoint(rect.width, rect.height);
        placement.minimized = m_frame.IsIconized();
        placement.maximized = m_frame.IsMaximized();
        return placement;
    }
    void Maximize() override { m_frame.Maximize(true); }
    void Place(const QPoint& position, const QPoint& size) override
    {
        if (m_frame.IsMaximized())
            m_frame.Maximize(false);
        m_frame.SetSize(position.x, position.y, size.x, size.y);
    }

private:
    XMainFrame& m_frame;
};

/// A display of progress scopes that shows them on another display, the one inner answers when
/// first needed (the progress window is built on first use). Under the test hook the display's
/// showing, hiding and messages are told (see SetTeller).
class TellingProgressDisplay : public ProgressDisplayer
{
public:
    explicit TellingProgressDisplay(std::function<ProgressDisplayer&()> inner)
        : m_inner(std::move(inner))
    {
    }

    /// tell takes "progress show <title>" when the display comes up, "progress message <text>"
    /// for each message it shows and "progress hide" when it goes away.
    void SetTeller(std::function<void(const std::string&)> tell) { m_tell = std::move(tell); }

    void Show() override
    {
        if (GetScope() != nullptr)
            ProgressDisplayer::Attach(Inner(), *GetScope());
        Inner().Show();
        if (!m_shown && m_tell)
        {
            m_tell(std::string("progress show ") +
                   (GetScope() != nullptr ? GetScope()->GetTitle().GetText() : ""));
            if (GetScope() != nullptr && !GetScope()->GetMessage().IsEmpty())
                m_tell(std::string("progress message ") + GetScope()->GetMessage().GetText());
        }
        m_shown = true;
    }
    void Hide() override
    {
        Inner().Hide();
        if (m_shown && m_tell)
            m_tell("progress hide");
        m_shown = false;
    }
    void SetTitle(const NBaseString& text, bool now) override { Inner().SetTitle(text, now); }
    void SetMessage(const NBaseString& text, bool now) override
    {
        Inner().SetMessage(text, now);
        // Attach sets the message before Show tells it.
        if (m_shown && now && m_tell)
            m_tell(std::string("progress message ") + text.GetText());
    }
    void ShowEscapeHint(bool show, bool now) override { Inner().ShowEscapeHint(show, now); }
    void ShowCounter(bool show, bool now) override { Inner().ShowCounter(show, now); }
    void SetRange(int low, int high, bool now) override { Inner().SetRange(low, high, now); }
    void SetCyclic(bool cyclic) override { Inner().SetCyclic(cyclic); }
    void Refresh(bool timersOnly) override
    {
        if (GetScope() != nullptr && Inner().GetScope() != GetScope())
            ProgressDisplayer::Attach(Inner(), *GetScope());
        Inner().Refresh(timersOnly);
    }

private:
    ProgressDisplayer& Inner() const { return m_inner(); }

    std::function<ProgressDisplayer&()> m_inner;
    std::function<void(const std::string&)> m_tell;
    bool m_shown = false;
};

/// With $SPEXIA_TEST_HOOK naming a file, tests and the benchmark follow the program: it writes
/// "ready <monotonic ns> <process CPU ns>" at its first idle pass with the main frame shown, followed by the sheets
/// then open (DescribeSheets, with each sheet's table reports as "{name rows}", 1D plots as
/// "{title dock <kind> curves <count>}" and its other reports as "{name}", also written when the
/// frame is asked to close), and every message or question box as "box <main text>" (then
/// "boxcontent <text>" when it has a text under the main one), which it answers itself: "Yes"
/// with "Apply to all" ticked, or "No" when $SPEXIA_TEST_ANSWER is "no";
/// after a later start's hand-over, the sheet shown;
/// "drawn <monotonic ns> <process CPU ns>" once, when a paint first put the frame of an MS-Run
/// pane on screen;
/// "index <path>" when the row index of an open MS image file is complete (written from the
/// index's worker thread). With the hook, $SPEXIA_NO_ROW_INDEX=1 reads every file without one.
/// After "ready", "tree <file>" names the workspace tree's dump written beside the hook file,
/// and the program takes requests (HookRequests).
class TestHook : public NTaskDialogPresenter
{
public:
    explicit TestHook(const char* path) : m_path(path), m_file(std::fopen(path, "w")) {}
    TestHook(const TestHook&) = delete;
    TestHook& operator=(const TestHook&) = delete;
    ~TestHook() override
    {
        if (m_file != nullptr)
            (void)std::fclose(m_file);
    }

    void Write(const std::string& line)
    {
        const std::scoped_lock lock(m_lock);
        if (m_file == nullptr)
            return;
        (void)std::fprintf(m_file, "%s\n", line.c_str());
        (void)std::fflush(m_file);
    }
    int RunTaskDialog(const Dialog& dialog) override
    {
        Write(std::string("box ") + dialog.mainText.GetText());
        if (dialog.content.GetLength() > 0)
        {
            std::string content = dialog.content.GetText();
            std::replace(content.begin(), content.end(), '\n', ' ');
            Write("boxcontent " + content);
        }
        std::string queued;
        if (TakeAnswer(dialog.mainText.GetText(), queued))
            for (int i = 0; i < dialog.buttons.GetCount(); ++i)
                if (queued == dialog.buttons[i]->GetText())
                    return (kFirstButton + i) | (dialog.flags & kApplyToAll);
        const char* answer = std::getenv("SPEXIA_TEST_ANSWER");
        const bool no = answer != nullptr && std::string(answer) == "no";
        return (no && dialog.buttons.GetCount() > 1 ? kFirstButton + 1 : kFirstButton) |
               (dialog.flags & kApplyToAll);
    }

    /// The next dialog titled key, or box whose main text is key, takes text (see HookRequests).
    void QueueAnswer(const std::string& key, const std::string& text)
    {
        m_answers.emplace_back(key, text);
    }
    [[nodiscard]] bool HasAnswer(const std::string& key) const
    {
        return std::any_of(m_answers.begin(), m_answers.end(),
                           [&key](const auto& answer) { return answer.first == key; });
    }
    /// The first answer queued for key, taken out of the queue; false when none.
    bool TakeAnswer(const std::string& key, std::string& text)
    {
        for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
            if (it->first == key)
            {
                text = it->second;
                (void)m_answers.erase(it);
                return true;
            }
        return false;
    }

    [[nodiscard]] const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    std::mutex m_lock; // lines come from the index workers too
    std::FILE* m_file;
    std::deque<std::pair<std::string, std::string>> m_answers; // user-interface thread only
};

/// Under the test hook each update popup is told as "popup <its first line>" before it shows.
class HookUpdatePopup : public UpdatePopupPresenter
{
public:
    explicit HookUpdatePopup(TestHook& hook) : m_hook(hook), m_previous(Install(this)) {}
    ~HookUpdatePopup() override { (void)Install(m_previous); }
    void ShowUpdatePopup(QBaseWindow* parent, const NBaseString& text, bool animate,
                         int transparency) override
    {
        const std::string all(text.GetText());
        m_hook.Write("popup " + all.substr(0, all.find('\n')));
        if (m_previous != nullptr)
            m_previous->ShowUpdatePopup(parent, text, animate, transparency);
    }

private:
    TestHook& m_hook;
    UpdatePopupPresenter* m_previous;
};

/// Under the test hook the project dialogs of the start-up offer are cancelled, each told as
/// "dialog <title>".
class HookProjectDialogs : public ProjectDialogsPresenter
{
public:
    explicit HookProjectDialogs(TestHook& hook) : m_hook(hook) {}
    bool CreateProject(const NBaseString& title, const NFolder& /*location*/, NString& /*name*/,
                       NString& /*comment*/, NFilePath& /*path*/) override
    {
        m_hook.Write(std::string("dialog ") + title.GetText());
        return false;
    }
    bool ChooseProjects(const NBaseString& title, const NBaseString& /*buttonText*/,
                        bool /*several*/, NFilePathArray& /*out*/) override
    {
        m_hook.Write(std::string("dialog ") + title.GetText());
        return false;
    }

private:
    TestHook& m_hook;
};

/// The workspace tree's items in tree order: label, kind, normal and selected image, bold, text
/// colour ("-" when none) and depth, tab-separated under a title line. False without the tree.
bool WriteWorkspaceTree(const std::string& path)
{
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    QTreeCtrl* tree = window != nullptr ? window->GetTree() : nullptr;
    auto* peer = tree != nullptr ? dynamic_cast<XTreeCtrl*>(tree->GetTreePeer()) : nullptr;
    std::FILE* file = peer != nullptr ? std::fopen(path.c_str(), "w") : nullptr;
    if (file == nullptr)
        return false;
    wxTreeCtrl& native = *peer->GetWidget();
    (void)std::fprintf(file, "label\tkind\timage\tselected\tbold\tcolour\tdepth\n");
    const auto walk = [&](const auto& self, QTreeCtrlPeer::Handle parent, int depth) -> void
    {
        for (QTreeCtrlPeer::Handle h = peer->GetChildItem(parent); h != nullptr;
             h = peer->GetNextSiblingItem(h))
        {
            const wxTreeItemId id(h);
            const wxColour colour = native.GetItemTextColour(id);
            const std::string rgb = colour.IsOk() ? std::to_string(colour.Red()) + "," +
                                                        std::to_string(colour.Green()) + "," +
                                                        std::to_string(colour.Blue())
                                                  : "-";
            (void)std::fprintf(file, "%s\t%d\t%d\t%d\t%d\t%s\t%d\n",
                               native.GetItemText(id).utf8_string().c_str(),
                               peer->GetItemObject(h)->GetType(),
                               native.GetItemImage(id, wxTreeItemIcon_Normal),
                               native.GetItemImage(id, wxTreeItemIcon_Selected),
                               native.IsBold(id) ? 1 : 0, rgb.c_str(), depth);
            self(self, h, depth + 1);
        }
    };
    walk(walk, nullptr, 0);
    return std::fclose(file) == 0;
}

/// Answers every box of an exit asked for by a termination (a log-out) with its first button
/// (the exit, saving what a question offers to save) unseen, and notes it on standard error:
/// nobody is there to answer, and the desktop waits for the program to end.
class SessionEndAnswers : public NTaskDialogPresenter
{
public:
    int RunTaskDialog(const Dialog& dialog) override
    {
        std::fprintf(stderr, "%s: ending with the session: \"%s\" answered \"%s\"\n",
                     GetProductName().GetText(), dialog.mainText.GetText(),
                     dialog.buttons.GetCount() > 0 ? dialog.buttons[0]->GetText() : "OK");
        return kFirstButton;
    }
};

/// Ends the program through its exit sequence when it is asked to terminate: a thread waits
/// for the signal and hands the close to the user-interface thread, where no box asks.
class TerminationWatch
{
public:
    /// Blocks the signals in this thread and in every thread started after.
    TerminationWatch()
    {
        sigset_t signals;
        Signals(signals);
        (void)pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    }
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;
    ~TerminationWatch()
    {
        if (m_thread.joinable())
        {
            (void)pthread_kill(m_thread.native_handle(), SIGUSR2);
            m_thread.join();
        }
    }

    void Start()
    {
        m_thread = std::thread(
            []
            {
                sigset_t signals;
                Signals(signals);
                for (;;)
                {
                    int signal = 0;
                    if (sigwait(&signals, &signal) != 0 || signal == SIGUSR2)
                        return;
                    if (wxTheApp != nullptr)
                        wxTheApp->CallAfter([] { Terminate(); });
                }
            });
    }

private:
    /// Closes the main frame, not from inside a dialog run or a pop-up menu, whose windows the
    /// close destroys: those are cancelled first. Whether or not one was open, the exit asks
    /// nothing: a session manager that terminates the program kills it soon after.
    static void Terminate()
    {
        XNestedRuns::RunAtTopLevel(
            []
            {
                static SessionEndAnswers answers;
                // Only for this exit: a refused one leaves the program as it was.
                NTaskDialogPresenter* previous = NTaskDialogPresenter::Install(&answers);
                if (XMainFrame* frame = XMainFrame::Get())
                    (void)frame->Close();
                (void)NTaskDialogPresenter::Install(previous);
            });
    }

    static void Signals(sigset_t& signals)
    {
        (void)sigemptyset(&signals);
        (void)sigaddset(&signals, SIGTERM);
        (void)sigaddset(&signals, SIGUSR2);
    }

    std::thread m_thread;
};

std::uint64_t Nanoseconds(clockid_t clock)
{
    timespec now{};
    (void)clock_gettime(clock, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

std::uint64_t MonotonicNanoseconds()
{
    return Nanoseconds(CLOCK_MONOTONIC);
}

/// The processor time of the process so far, all its threads.
std::uint64_t ProcessCpuNanoseconds()
{
    return Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

/// True while an MS-Run pane of the current sheet has no frame to show yet.
bool AwaitsRunFrame()
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return false;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
        if (auto* pane = dynamic_cast<GelPaneMS*>(panes[i]);
            pane != nullptr && pane->GetDisplayImage() == nullptr)
            return true;
    return false;
}

/// True when root holds an MS-Run pane of the current sheet that has a frame to show.
bool ShowsRunFrame(QRootPane& root)
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return false;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
        if (auto* pane = dynamic_cast<GelPaneMS*>(panes[i]);
            pane != nullptr && pane->GetDisplayImage() != nullptr && pane->GetRootPane() == &root)
            return true;
    return false;
}

/// The program: its start-up sequence, and the objects that live as long as its loop.
/// "sheets" and per sheet in tab order " | <title> <kind> <current 0/1>", then per stack
/// " [<name>" and per pane " <file name> <zoom x> <zoom y> <origin x> <origin y>" and "]",
/// followed by "#<colour in six hex digits>" for a coloured stack; a sheet showing a match set
/// ends with " ref <file name>" of its display reference.
std::string DescribeSheets()
{
    std::string line = "sheets";
    SheetsManager* manager = GetSheetsManager();
    if (manager == nullptr)
        return line;
    NDynamicArray<Sheet*> sheets;
    manager->GetSheets(sheets);
    for (Sheet* sheet : sheets)
    {
        line += std::string(" | ") + sheet->GetTitle().GetText() + " " +
                std::to_string(sheet->GetKind()) + " " +
                (sheet == manager->GetCurrentSheet() ? "1" : "0");
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        for (GelStackPane* stack : stacks)
        {
            line += std::string(" [") + stack->GetTitle().GetText();
            NDynamicArray<GelPane*> panes;
            stack->GetPanes(panes);
            for (GelPane* pane : panes)
            {
                NString name;
                pane->GetGel().GetId().GetPath().GetBaseNameAndExtension(name);
                char view[128];
                std::snprintf(view, sizeof view, " %s %.4g %.4g %d %d", name.GetText(),
                              double(pane->GetPaneZoom().x), double(pane->GetPaneZoom().y),
                              pane->GetOffset().x, pane->GetOffset().y);
                line += view;
            }
            line += "]";
            if (const std::uint32_t colour = stack->GetColour(); colour != 0)
            {
                char hex[16];
                std::snprintf(hex, sizeof hex, "#%06x", unsigned(colour & 0xFFFFFFu));
                line += hex;
            }
        }
        // The reports of the sheet: tables with their row counts, the others by name.
        NDynamicArray<SheetReport*> reports;
        sheet->GetReports(reports);
        for (SheetReport* report : reports)
            if (auto* table = dynamic_cast<NTableReport*>(report))
                line += std::string(" {") + table->GetReportName().GetText() + " " +
                        std::to_string(table->GetItemCount()) + "}";
            else if (auto* plot = dynamic_cast<Data1dPlotReport*>(report))
            {
                // A 1D plot: its title, docking kind and number of curves.
                NString title;
                plot->GetTitle(title);
                line += std::string(" {") + title.GetText() + " dock " +
                        std::to_string(plot->GetDockingKind()) + " curves " +
                        std::to_string(plot->GetCurves() != nullptr
                                           ? plot->GetCurves()->GetCount()
                                           : 0) +
                        "}";
            }
            else if (auto* other = dynamic_cast<NBaseReport*>(report))
                line += std::string(" {") + other->GetReportName().GetText() + "}";
        if (GelPane* reference = sheet->GetReference(); reference != nullptr &&
                                                        sheet->ShowsMatchSet())
        {
            NString name;
            reference->GetGel().GetId().GetPath().GetBaseNameAndExtension(name);
            line += std::string(" ref ") + name.GetText();
        }
    }
    return line;
}

/// "x y w h" of an inclusive rectangle.
std::string RectText(const QRect& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right - rect.left + 1) + " " +
           std::to_string(rect.bottom - rect.top + 1);
}

std::string RectText(const wxRect& rect)
{
    return std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
           std::to_string(rect.width) + " " + std::to_string(rect.height);
}

std::string FileName(const GelPane& pane)
{
    NString name;
    pane.GetGel().GetId().GetPath().GetBaseNameAndExtension(name);
    return name.GetText();
}

std::string FieldText(QEditField* field)
{
    NString text;
    if (field != nullptr)
        field->GetText(text);
    return text.GetText();
}

/// The screen rectangle of a control's native window; "0 0 0 0" without one.
std::string ControlRect(QControl* control)
{
    QControlPeer* peer = control != nullptr ? control->GetPeer() : nullptr;
    auto* window = peer != nullptr ? static_cast<wxWindow*>(peer->GetNativeWindow()) : nullptr;
    return window != nullptr ? RectText(window->GetScreenRect()) : std::string("0 0 0 0");
}

std::string StaticText(QStaticText* text)
{
    NString out;
    if (text != nullptr)
        text->GetText(out);
    return out.GetText();
}

/// The screen rectangle of the tool of that command number on a tool bar of window's native
/// window; "0 0 0 0" when none has it.
std::string ToolRect(const QBaseWindow* window, int number)
{
    const int id = XCommandIds::GetId(number);
    const auto find = [id](const auto& self, wxWindow* parent) -> std::string
    {
        for (wxWindow* child : parent->GetChildren())
        {
            if (auto* bar = dynamic_cast<wxAuiToolBar*>(child); bar != nullptr &&
                                                                bar->FindTool(id) != nullptr)
            {
                const wxRect rect = bar->GetToolRect(id);
                return RectText(wxRect(bar->ClientToScreen(rect.GetPosition()), rect.GetSize()));
            }
            if (std::string found = self(self, child); !found.empty())
                return found;
        }
        return std::string();
    };
    // The toolbar lies in the client panel, which a docked window's pane takes from its frame.
    auto* peer = window != nullptr ? dynamic_cast<XWindowPeer*>(window->GetPeer()) : nullptr;
    wxWindow* panel = peer != nullptr ? peer->GetClientPanel() : nullptr;
    const std::string found = panel != nullptr ? find(find, panel) : std::string();
    return found.empty() ? std::string("0 0 0 0") : found;
}

/// Under the test hook the save dialogs take the paths a test queued, each told as "save
/// <title>"; the filter entry is the one of the path's extension. The next open dialog takes
/// the files a test queued for it, told as "open <title>". Without queued paths the dialogs
/// show as usual.
class HookSaveDialogs : public QFileDialog::Presenter
{
public:
    explicit HookSaveDialogs(TestHook& hook) : m_hook(hook), m_previous(QFileDialog::Install(this))
    {
    }
    ~HookSaveDialogs() override { (void)QFileDialog::Install(m_previous); }
    HookSaveDialogs(const HookSaveDialogs&) = delete;
    HookSaveDialogs& operator=(const HookSaveDialogs&) = delete;

    void Queue(const std::string& path) { m_paths.push_back(path); }
    void QueueOpen(std::vector<std::string> files) { m_open = std::move(files); }

    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        if (m_paths.empty())
            return m_previous != nullptr && m_previous->RunSaveFileDialog(request, path, typeIndex);
        m_hook.Write(std::string("save ") + request.title.GetText());
        const std::string chosen = m_paths.front();
        m_paths.pop_front();
        path.Set(NFilePath::Empty(), NString(chosen.c_str()));
        const std::string extension = chosen.substr(chosen.rfind('.') + 1);
        typeIndex = 0;
        for (int i = 0; i < request.types.GetCount(); ++i)
            if (strcasecmp(NFileType::GetInfo(request.types[i]).extension.GetText(),
                           extension.c_str()) == 0)
                typeIndex = i;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        if (m_open.empty())
            return m_previous != nullptr &&
                   m_previous->RunLoadFileDialog(request, paths, typeIndex);
        m_hook.Write(std::string("open ") + request.title.GetText());
        for (const std::string& file : m_open)
            (void)paths.Add(NFilePath(NFilePath::Empty(), NString(file.c_str())));
        m_open.clear();
        typeIndex = request.typeIndex;
        return true;
    }

private:
    TestHook& m_hook;
    QFileDialog::Presenter* m_previous;
    std::deque<std::string> m_paths;
    std::vector<std::string> m_open;
};

/// Under the test hook a print dialog that a test announced is answered OK unseen, told as
/// "print dialog"; its printer prints into the announced PDF file.
class HookPrintDialogs : public wxModalDialogHook
{
public:
    explicit HookPrintDialogs(TestHook& hook) : m_hook(hook) { Register(); }
    ~HookPrintDialogs() override { Unregister(); }
    HookPrintDialogs(const HookPrintDialogs&) = delete;
    HookPrintDialogs& operator=(const HookPrintDialogs&) = delete;

    /// first and last 0: the pages the dialog offers.
    void PrintInto(const std::string& pdf, int first = 0, int last = 0)
    {
        GetChosenPrintData().SetPrintMode(wxPRINT_MODE_FILE);
        GetChosenPrintData().SetFilename(wxString::FromUTF8(pdf));
        m_pending = true;
        m_first = first;
        m_last = last;
    }

    int Enter(wxDialog* dialog) override
    {
        auto* print = dynamic_cast<wxGenericPrintDialog*>(dialog);
        if (!m_pending || print == nullptr)
            return wxID_NONE;
        m_pending = false;
        if (m_first > 0 && m_last >= m_first)
        {
            print->GetPrintDialogData().SetAllPages(false);
            print->GetPrintDialogData().SetFromPage(m_first);
            print->GetPrintDialogData().SetToPage(m_last);
        }
        m_hook.Write("print dialog");
        return wxID_OK;
    }
    void Exit(wxDialog* /*dialog*/) override {}

private:
    TestHook& m_hook;
    bool m_pending = false;
    int m_first = 0;
    int m_last = 0;
};

/// Under the test hook a test drives the running program through requests written to
/// "<hook>.req" (written whole elsewhere, then renamed there): one per line, tab-separated, a
/// token first, then the verb and its arguments. Each request's answer lines start with
/// "<token> "; "done <token>" follows them. Verbs:
///   menu N                  the command N as if chosen from its menu
///   sheets                  DescribeSheets
///   rawsheet NAME (STACK FILE)...   a raw-data sheet of those MS-Run files, made current
///   layout                  "splash <0|1>" (the splash picture shows), screen rectangles
///                           ("x y w h"): "frame ... <maximised>", "focus" (the
///                           window with the keyboard focus, when one has it), "area" (the
///                           image area), "sheet", "tab <index> ... <current> <caption>",
///                           "stack <title> names ... pages ...", "page <stack> <index> ...
///                           <file>" per page-strip name, "pane <file> cell ... label ...
///                           [hbar ... <start> <end> corner ...] at ..." (the pane itself,
///                           which a scroll drag moves), "panestate <file> reading <0|1>
///                           selected <0|1>" per pane (reading: its frame is still being read,
///                           it shows a preview)
///   capture                 "capture <0|1> [<x> <y>]": whether the pointer is held (a drag
///                           has begun, past the wait for a double click), with the screen
///                           point of the running mouse task's last step once it took one
///   dnd                     "dnd <running 0|1> <motions> <x> <y>": whether a drag and drop of
///                           the program's objects runs, how many of the toolkit's drag motions
///                           reached a window that takes drops, and the last one's screen point
///   undo                    "undo <file> <records> <last command>" per pane of the sheet
///   status                  "status <index> <text>" per field of the status bar
///   tool CAPTION            "tool x y w h checked <0|1> enabled <0|1>": the screen rectangle
///                           of a toolbar button, whether it shows pressed and whether it is
///                           enabled
///   cursorinfo              "cursorinfo <shown> <docked>" and "row <property>\t<value>" per
///                           row of the cursor information window
///   views3d                 "view3d <title>\t<mode> combo <0|1> runs <count> <command>:<e|d>[c]
///                           ... docked <0|1> shown <0|1>" per "3D View" window of the current
///                           sheet
///   selectionbox            a selection box over the middle of each pane's image (half its
///                           width and height) in the current sheet
///   boxes                   "box <file> <x y w h>" per pane of the current sheet with a
///                           selection box: where its corner pixels are drawn on the screen
///   plate3d                 each "3D View" window of the current sheet seen straight from the
///                           top: "plate3d <index> <x y w h>" per run, where the corners of its
///                           plane fall in the pane
///   pane3d                  "pane3d <x y w h>" per "3D View" window of the current sheet: its
///                           drawing area on the screen
///   image3d PATH            the first "3D View" window's pane as a PNG at PATH: "image <width>
///                           <height>", or "image none"
///   runs3d                  "run3d <index> <pane name> current <0|1> reference <0|1>" per run
///                           of each "3D View" window of the current sheet
///   front3d                 "front3d <0|1>" per "3D View" window of the current sheet: docked,
///                           its tab selected in its group and shown on screen
///   autohide3d              the "3D View" windows of the current sheet go into the frame's
///                           auto-hide bar
///   dialog                  the visible-area window: "dialog <shown> <unit> <apply enabled>",
///                           "axis <index> <from> <to> <bar start> <bar end> from ... to ...",
///                           "limits <index> <lower> <upper> lower ... upper ..." (the texts
///                           over the fields)
///   histograms              per analysis histograms window of the current sheet: "histograms
///                           <0 MS-Runs|1 classes> items <n> cells <n> pages <n> sorted <0|1>
///                           labels <0|1> plots ... table ... <table shown> save ... settings
///                           ...\t<title>\t<page text>\t<empty text, lines joined by |>"
///   treeitem LABEL...       the workspace tree's item at that label path, scrolled into view:
///                           "treeitem ..." (its label's screen rectangle) or "treeitem none"
///   saveas PATH             the next save dialog chooses PATH
///   printpdf PATH [FROM TO] the next print dialog prints into the PDF file PATH (pages FROM
///                           to TO when given)
///   key NAME [MODIFIERS]    the key (an arrow, PageUp, PageDown or a letter; MODIFIERS ctrl,
///                           alt, shift joined by '+') as the toolkit hands it on: to the
///                           frame's shortcuts first, else to the window with the focus;
///                           "key shortcut" or "key focus"
///   openfiles PATH...       the next open dialog chooses those files
///   sheet TITLE             the sheet of that title made current: "sheet current" or "sheet none"
///   report NAME             the report window NAME of the current sheet: "report <w> <h> rows
///                           <count> selected <records in row order>", "title <title>",
///                           "columns <visible captions>", "hidden <hidden captions>" (each
///                           after a tab), "choice <entries>" of its "Displayed
///                           value" list with the current one in brackets, "split <plot> <table>"
///                           (0 or 1: the pane is in a split window), "docked <0|1>"; "report
///                           none" without it
///   select NAME RECORD...   those records of the report NAME selected
///   choose NAME TEXT        its "Displayed value" entry TEXT chosen as the user chooses it
///   command NAME N          the report NAME's command N, as its tool bar button sends it
///   history                 "history <command numbers>" of the global history, oldest first
///   modal ID                in the innermost dialog run, the control ID pressed (a radio is
///                           checked): "modal pressed" or "modal none"; also taken while an
///                           earlier request waits for that dialog
///   importstart             "Start" in the import window: "import started" or "import none";
///                           "imported" when the window's import has ended
///   answer KEY TEXT         queues an answer: the next box whose main text is KEY presses the
///                           button named TEXT; the next modal dialog titled KEY (or, with none
///                           running, a shown window of the current sheet, else of the
///                           application, so titled) takes TEXT
///                           (a selector its row of that first-column text, other dialogs their
///                           radio button captioned TEXT is checked or check box switched, else
///                           their first text field takes it) and is confirmed with OK, told as
///                           "answered KEY"; each modal dialog is told once as "modal <title>"
///   plots                   per open 1D plot "plot <window class> dock <kind> docked <0|1>
///                           horizontal <0|1> pane ... curves <count>\t<title>", per curve
///                           "curve <index> colour <r> <g> <b> function <f> kind <k> annotation
///                           <id> max <x> <y> at <data> <intensity>" (the screen pixel and
///                           values of its highest point, then "view <x> <y>": that pixel in
///                           the plot's grid view as plotimage writes it; "max none" without
///                           points), then "massstep <refreshes of the plots for the display
///                           mass step since the start>"
///   plotimage INDEX PATH    the grid view of the INDEX-th open 1D plot (in the order of plots)
///                           as a PNG at PATH: "image <width> <height>", or "image none"
///   peaks                   "peaks <file> <count>" per pane of the current sheet
///   annotations             per annotation of the current sheet's panes "annotation <file> <id>
///                           <left> <top> <right> <bottom> selected <0|1>", per label "label
///                           <file> <id> <category> <screen rect or none>\t<value>"
///   imagerect FILE L T R B  "rect ..." on the screen of that image rectangle in the current
///                           sheet's pane of FILE; "rect none" without such a pane
class HookRequests : public wxTimer
{
public:
    HookRequests(TestHook& hook, XMainFrame& frame)
        : m_hook(hook), m_frame(frame), m_saves(hook), m_prints(hook)
    {
        s_plotsMassStepRefresh = Sheet::InstallMassStepRefresh(&CountMassStepRefresh);
        (void)Start(50);
        (void)m_answerTicks.Start(50);
    }
    ~HookRequests() override { (void)Sheet::InstallMassStepRefresh(s_plotsMassStepRefresh); }
    HookRequests(const HookRequests&) = delete;
    HookRequests& operator=(const HookRequests&) = delete;

    void Notify() override
    {
        // The toolkit does not run this timer again inside its own tick, where a modal dialog
        // that a request shows runs its loop: "answer" dialogs are answered from a timer of
        // their own, and a "command" request runs after the tick, so that "modal" requests
        // answer its dialog meanwhile. Only those run while a request is running.
        if (!m_busy && m_importing && !ParsingListDialogNew::IsImportRunning())
        {
            m_importing = false;
            m_hook.Write("imported");
        }
        const std::string path = m_hook.GetPath() + ".req";
        std::ifstream in(path);
        if (!in)
            return;
        std::vector<std::vector<std::string>> requests;
        bool deferred = false;
        bool modal = true;
        for (std::string line; std::getline(in, line);)
        {
            std::vector<std::string> fields;
            std::istringstream words(line);
            for (std::string field; std::getline(words, field, '\t');)
                fields.push_back(field);
            if (fields.size() < 2)
                continue;
            deferred = deferred || fields[1] == "command";
            modal = modal && fields[1] == "modal";
            requests.push_back(std::move(fields));
        }
        in.close();
        if (m_busy && !modal)
            return;
        (void)std::remove(path.c_str());
        const bool outer = !m_busy;
        m_busy = true;
        const auto run = [this, outer](const std::vector<std::vector<std::string>>& batch)
        {
            for (const std::vector<std::string>& fields : batch)
            {
                Run(fields);
                m_hook.Write("done " + fields[0]);
            }
            if (outer)
                m_busy = false;
        };
        if (deferred && outer && wxTheApp != nullptr)
            wxTheApp->CallAfter([run, requests] { run(requests); });
        else
            run(requests);
    }

private:
    void Answer(const std::string& token, const std::string& text)
    {
        m_hook.Write(token + " " + text);
    }

    void Run(const std::vector<std::string>& fields)
    {
        const std::string& token = fields[0];
        const std::string& verb = fields[1];
        if (verb == "menu" && fields.size() > 2)
            m_frame.SendCommandNumber(std::atoi(fields[2].c_str()));
        else if (verb == "sheets")
            Answer(token, DescribeSheets());
        else if (verb == "rawsheet" && fields.size() > 2)
            MakeRawSheet(token, fields);
        else if (verb == "layout")
            WriteLayout(token);
        else if (verb == "undo")
            WriteUndo(token);
        else if (verb == "status")
            WriteStatus(token);
        else if (verb == "capture")
            WriteCapture(token);
        else if (verb == "dnd")
            Answer(token,
                   "dnd " +
                       std::string(DragAndDrop::DropTarget::GetOfferedObjects() != nullptr ? "1 "
                                                                                           : "0 ") +
                       std::to_string(m_dragMotions.motions) + " " +
                       std::to_string(m_dragMotions.x) + " " + std::to_string(m_dragMotions.y));
        else if (verb == "cursorinfo")
            WriteCursorInformation(token);
        else if (verb == "tool" && fields.size() > 2)
            WriteTool(token, &m_frame, wxString::FromUTF8(fields[2]));
        else if (verb == "views3d")
            Write3DViews(token);
        else if (verb == "selectionbox")
            SetSelectionBoxes();
        else if (verb == "boxes")
            WriteSelectionBoxes(token);
        else if (verb == "plate3d")
            Write3DPlates(token);
        else if (verb == "pane3d")
            Write3DPanes(token);
        else if (verb == "image3d" && fields.size() > 2)
            Write3DImage(token, fields[2]);
        else if (verb == "runs3d")
            Write3DRuns(token);
        else if (verb == "front3d")
            Write3DFront(token);
        else if (verb == "autohide3d")
            AutoHide3DViews();
        else if (verb == "dialog")
            WriteDialog(token);
        else if (verb == "histograms")
            WriteHistograms(token);
        else if (verb == "treeitem")
            WriteTreeItem(token, std::vector<std::string>(fields.begin() + 2, fields.end()));
        else if (verb == "saveas" && fields.size() > 2)
            m_saves.Queue(fields[2]);
        else if (verb == "printpdf" && fields.size() > 4)
            m_prints.PrintInto(fields[2], std::atoi(fields[3].c_str()),
                               std::atoi(fields[4].c_str()));
        else if (verb == "printpdf" && fields.size() > 2)
            m_prints.PrintInto(fields[2]);
        else if (verb == "openfiles" && fields.size() > 2)
            m_saves.QueueOpen(std::vector<std::string>(fields.begin() + 2, fields.end()));
        else if (verb == "importstart")
            StartImport(token);
        else if (verb == "sheet" && fields.size() > 2)
            MakeSheetCurrent(token, fields[2]);
        else if (verb == "report" && fields.size() > 2)
            DescribeReport(token, fields[2]);
        else if (verb == "select" && fields.size() > 2)
            SelectRecords(fields);
        else if (verb == "choose" && fields.size() > 3)
            ChooseDisplayedValue(fields[2], fields[3]);
        else if (verb == "command" && fields.size() > 3)
        {
            if (NBaseReport* report = FindReport(fields[2]))
            {
                QMessage message(std::atoi(fields[3].c_str()));
                (void)report->DoCommand(message);
            }
        }
        else if (verb == "history")
            WriteHistory(token);
        else if (verb == "modal" && fields.size() > 2)
            PressInDialog(token, std::atoi(fields[2].c_str()));
        else if (verb == "answer" && fields.size() > 3)
            m_hook.QueueAnswer(fields[2], fields[3]);
        else if (verb == "plots")
            WritePlots(token);
        else if (verb == "plotimage" && fields.size() > 3)
            WritePlotImage(token, std::atoi(fields[2].c_str()), fields[3]);
        else if (verb == "peaks")
            WritePeaks(token);
        else if (verb == "annotations")
            WriteAnnotations(token);
        else if (verb == "imagerect" && fields.size() > 6)
            WriteImageRect(token, fields);
        else if (verb == "menulater" && fields.size() > 2)
            PostCommand(std::atoi(fields[2].c_str()));
        else if (verb == "controls")
            WriteControls(token, fields);
        else if (verb == "keylater" && fields.size() > 2)
        {
            // Pressed from the event loop, so that a dialog it opens leaves requests open; told
            // as "later key ...".
            const std::string name = fields[2];
            const std::string modifiers = fields.size() > 3 ? fields[3] : std::string();
            wxTheApp->CallAfter([this, name, modifiers] { PressKey("later", name, modifiers); });
        }
        else if (verb == "key" && fields.size() > 2)
            PressKey(token, fields[2], fields.size() > 3 ? fields[3] : std::string());
        else
            Answer(token, "unknown");
    }

    static void CountMassStepRefresh(void* data)
    {
        ++s_massStepRefreshes;
        if (s_plotsMassStepRefresh != nullptr)
            s_plotsMassStepRefresh(data);
    }

    /// The innermost modal dialog, else a shown window of the current sheet, that an answer
    /// was queued for takes it.
    void AnswerShownDialog()
    {
        if (m_answering)
            return;
        QBaseWindow* window = nullptr;
        NDynamicArray<QDialog*>& dialogs = ModalPopUpContext::GetModalDialogs();
        if (dialogs.GetCount() > 0)
            window = dialogs.GetLast();
        else
        {
            m_toldDialog = nullptr; // a later dialog may take the same place
            // The current sheet's windows first, then the application's (the "Detect Peaks"
            // window).
            std::vector<QWindowContainer*> containers;
            if (Sheet* sheet = GetCurrentSheet())
                containers.push_back(&sheet->GetWindows());
            if (QWindowContainer* application = QWindowContainer::GetApplicationContainer())
                containers.push_back(application);
            for (QWindowContainer* container : containers)
                for (QBaseWindow* shown : container->GetWindows())
                {
                    NString title;
                    shown->GetTitle(title);
                    if (window == nullptr && shown->IsVisible() &&
                        m_hook.HasAnswer(title.GetText()))
                        window = shown;
                }
        }
        if (window == nullptr || !window->IsVisible())
            return;
        NString title;
        window->GetTitle(title);
        if (window != m_toldDialog && dialogs.GetCount() > 0)
        {
            m_toldDialog = window;
            m_hook.Write(std::string("modal ") + title.GetText());
        }
        std::string text;
        if (!m_hook.TakeAnswer(title.GetText(), text))
            return;
        m_answering = true;
        const NString wanted(text.c_str());
        if (auto* selector = dynamic_cast<NDialogSelector*>(window))
        {
            selector->ClearSelection();
            selector->SetRowSelected(selector->FindRow(wanted), true);
        }
        else if (!ClickCaptioned(*window, wanted))
            for (int i = 0; i < window->GetControlCount(); ++i)
            {
                QControl* control = window->GetControlAt(i);
                if (auto* field = dynamic_cast<QEditField*>(control))
                    field->SetText(wanted);
                else if (auto* edit = dynamic_cast<QTextEdit*>(control))
                    edit->SetText(wanted);
                else
                    continue;
                break;
            }
        m_hook.Write(std::string("answered ") + title.GetText());
        if (QPushText* ok = window->GetPushText(QDialog::OkId()))
            ok->Click();
        m_toldDialog = nullptr; // it ends: the next run may take its place
        m_answering = false;
    }

    /// Checks the radio button, or switches the check box, captioned caption, in the window or
    /// one of its tab pages; false when none is.
    static bool ClickCaptioned(QBaseWindow& window, const NString& caption)
    {
        std::vector<QBaseWindow*> parts = {&window};
        if (auto* tabbed = dynamic_cast<QTabDialog*>(&window);
            tabbed != nullptr && tabbed->GetTabCtrl() != nullptr)
            for (int i = 0; i < tabbed->GetTabCtrl()->GetPageCount(); ++i)
                parts.push_back(tabbed->GetTabCtrl()->GetPage(i));
        for (QBaseWindow* part : parts)
            for (int i = 0; i < part->GetControlCount(); ++i)
            {
                QControl* control = part->GetControlAt(i);
                NString text;
                if (auto* radio = dynamic_cast<QRadioText*>(control))
                {
                    radio->GetText(text);
                    if (text.IsEqual(caption))
                    {
                        radio->Check(true);
                        return true;
                    }
                }
                else if (auto* toggle = dynamic_cast<QToggleText*>(control))
                {
                    toggle->GetText(text);
                    if (text.IsEqual(caption))
                    {
                        toggle->SetChecked(!toggle->IsChecked());
                        return true;
                    }
                }
            }
        return false;
    }

    void WritePlots(const std::string& token)
    {
        NDynamicArray<Data1dPlotReport*> plots;
        GetOpenPlotWindows(plots);
        for (Data1dPlotReport* plot : plots)
        {
            NString title;
            plot->GetTitle(title);
            Data1dPlotPlotter* plotter = plot->GetPlotter();
            PaneWithGrid* pane = plot->GetPane();
            Data1dManager* curves = plot->GetCurves();
            const int count = curves != nullptr ? curves->GetCount() : 0;
            Answer(token,
                   std::string("plot ") +
                       (dynamic_cast<ChromatogramPlotReport*>(plot) != nullptr   ? "Chromatogram"
                        : dynamic_cast<MassSpectrumPlotReport*>(plot) != nullptr ? "MassSpectrum"
                                                                                 : "other") +
                       " dock " + std::to_string(plot->GetDockingKind()) + " docked " +
                       (plot->IsDocked() ? "1" : "0") + " horizontal " +
                       (plotter != nullptr && plotter->IsDataHorizontal() ? "1" : "0") + " pane " +
                       (pane != nullptr ? RectText(pane->MapRectToScreen(pane->GetLocalBounds()))
                                        : std::string("0 0 0 0")) +
                       " curves " + std::to_string(count) + " tool " +
                       std::to_string(plot->GetTool()) + " points " +
                       (plot->DrawsPoints() ? "1" : "0") + " zoomtool " + ToolRect(plot, 39301) +
                       " options " + ToolRect(plot, 39105) + "\t" + title.GetText());
            const Data1dOverlayManager* layers = plot->GetLayers();
            for (int i = 0; i < count; ++i)
            {
                const Data1d& curve = curves->GetCurve(i);
                const Annotation* annotation = curve.GetAnnotation();
                std::string line = "curve " + std::to_string(i) + " colour " +
                                   std::to_string(curve.GetColor().red) + " " +
                                   std::to_string(curve.GetColor().green) + " " +
                                   std::to_string(curve.GetColor().blue) + " function " +
                                   std::to_string(curve.GetFunction()) + " kind " +
                                   std::to_string(curve.GetKind()) + " annotation " +
                                   std::to_string(annotation != nullptr ? annotation->GetId() : -1);
                const Data1dOverlay* points = nullptr;
                if (layers != nullptr)
                    for (int k = 0; k < layers->GetCount() && points == nullptr; ++k)
                        if (&layers->GetOverlay(k).GetCurve() == &curve)
                            points = &layers->GetOverlay(k);
                if (points != nullptr && !points->GetY().empty() && plotter != nullptr &&
                    plotter->GetDataAxis() != nullptr && plotter->GetIntensityAxis() != nullptr)
                {
                    const auto top = std::max_element(points->GetY().begin(), points->GetY().end());
                    const QPoint pixel = points->PointPixel(
                        int(top - points->GetY().begin()), *plotter->GetDataAxis(),
                        *plotter->GetIntensityAxis(), plot->sameScale || plot->fixedScale);
                    const QPoint screen = plotter->MapToScreen(pixel);
                    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
                    const QRect plotArea =
                        grid != nullptr ? plotter->GetRectIn(grid) : QRect(0, 0, 0, 0);
                    const QPoint inGrid(plotArea.left + pixel.x, plotArea.top + pixel.y);
                    char value[64];
                    std::snprintf(value, sizeof value, " at %.6g %.6g",
                                  points->GetX()[std::size_t(top - points->GetY().begin())], *top);
                    line += " max " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                            value + " view " + std::to_string(inGrid.x) + " " +
                            std::to_string(inGrid.y);
                }
                else
                    line += " max none";
                Answer(token, line);
            }
        }
        Answer(token, "massstep " + std::to_string(s_massStepRefreshes));
    }

    void WritePlotImage(const std::string& token, int index, const std::string& path)
    {
        NDynamicArray<Data1dPlotReport*> plots;
        GetOpenPlotWindows(plots);
        PaneWithGrid* pane =
            index >= 0 && index < plots.GetCount() ? plots[index]->GetPane() : nullptr;
        NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
        if (grid == nullptr)
        {
            Answer(token, "image none");
            return;
        }
        const QPoint size = grid->GetSize();
        const bool written =
            ExportViewAsPNG(path.c_str(), *grid, QRect(0, 0, size.x - 1, size.y - 1));
        Answer(token, written ? "image " + std::to_string(size.x) + " " + std::to_string(size.y)
                              : std::string("image none"));
    }

    void WritePeaks(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            const SpotsManager* peaks = pane->GetGel().GetSpotsManager();
            Answer(token, "peaks " + FileName(*pane) + " " +
                              std::to_string(peaks != nullptr ? peaks->GetCount() : 0));
        }
    }

    void WriteAnnotations(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
            OverlayAnnotationContainer* overlays =
                layer != nullptr ? layer->GetContainer() : nullptr;
            if (overlays == nullptr)
                continue;
            const std::string file = FileName(*pane);
            for (int i = 0; i < overlays->GetCount(); ++i)
            {
                OverlayAnnotation* overlay = overlays->GetOverlay(i);
                if (overlay == nullptr)
                    continue;
                const Annotation& annotation = overlay->GetAnnotation();
                const QRect rect = annotation.GetRect();
                const std::string id = std::to_string(annotation.GetId());
                Answer(token, "annotation " + file + " " + id + " " + std::to_string(rect.left) +
                                  " " + std::to_string(rect.top) + " " +
                                  std::to_string(rect.right) + " " + std::to_string(rect.bottom) +
                                  " selected " + (overlay->IsSelected() ? "1" : "0"));
                for (int k = 0; k < annotation.GetLabelCount(); ++k)
                {
                    const AnnotationLabel& label = *annotation.GetLabel(k);
                    const NString& category = label.GetCategory().GetName();
                    OverlayAnnotationLabel* shown = overlay->FindLabelOfCategory(category);
                    Answer(token,
                           "label " + file + " " + id + " " + category.GetText() + " " +
                               (shown != nullptr && shown->IsVisible()
                                    ? RectText(pane->MapRectToScreen(shown->GetBoundsIn(*pane)))
                                    : std::string("none")) +
                               "\t" + label.GetValueText().GetText());
                }
            }
        }
    }

    void WriteImageRect(const std::string& token, const std::vector<std::string>& fields)
    {
        Sheet* current = GetCurrentSheet();
        NDynamicArray<GelPane*> panes;
        if (current != nullptr)
            current->GetAllPanes(panes);
        for (GelPane* pane : panes)
            if (FileName(*pane) == fields[2])
            {
                const QRect image(std::atoi(fields[3].c_str()), std::atoi(fields[4].c_str()),
                                  std::atoi(fields[5].c_str()), std::atoi(fields[6].c_str()));
                Answer(token,
                       "rect " + RectText(pane->MapRectToScreen(pane->ModelToViewArea(image))));
                return;
            }
        Answer(token, "rect none");
    }

    void MakeSheetCurrent(const std::string& token, const std::string& title)
    {
        SheetsManager* manager = GetSheetsManager();
        NDynamicArray<Sheet*> sheets;
        if (manager != nullptr)
            manager->GetSheets(sheets);
        for (Sheet* sheet : sheets)
            if (title == sheet->GetTitle().GetText())
            {
                (void)manager->SetCurrentSheet(sheet);
                Answer(token, "sheet current");
                return;
            }
        Answer(token, "sheet none");
    }

    /// The report window of the current sheet whose report name is name; null when none.
    static NBaseReport* FindReport(const std::string& name)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return nullptr;
        NDynamicArray<SheetReport*> reports;
        current->GetReports(reports);
        for (SheetReport* report : reports)
            if (auto* window = dynamic_cast<NBaseReport*>(report);
                window != nullptr && name == window->GetReportName().GetText())
                return window;
        return nullptr;
    }

    void DescribeReport(const std::string& token, const std::string& name)
    {
        NBaseReport* report = FindReport(name);
        if (report == nullptr)
        {
            Answer(token, "report none");
            return;
        }
        std::string line = "report " + std::to_string(report->GetSize().x) + " " +
                           std::to_string(report->GetSize().y) + " rows " +
                           std::to_string(report->GetItemCount()) + " selected";
        auto* table = dynamic_cast<NTableReport*>(report);
        if (table != nullptr)
        {
            std::vector<int> records;
            table->GetTableCtrl().GetSelectedRecords(records, true);
            for (const int record : records)
                line += " " + std::to_string(record);
        }
        Answer(token, line);
        Answer(token, std::string("docked ") + (report->IsDocked() ? "1" : "0"));
        NString title;
        report->GetTitle(title);
        Answer(token, std::string("title ") + title.GetText());
        if (table != nullptr)
        {
            std::string columns = "columns";
            std::string hidden = "hidden";
            const NColumnArray& model = table->GetTable()->GetColumns();
            for (const NColumn& column : table->GetAllColumns())
            {
                // The header's caption: the model's column keeps the suffix.
                const int index = table->FindColumn(column.caption);
                const NString caption = index >= 0 && index < int(model.size())
                                            ? model[std::size_t(index)].GetFullCaption()
                                            : column.GetFullCaption();
                (column.visible ? columns : hidden) += std::string("\t") + caption.GetText();
            }
            Answer(token, columns);
            Answer(token, hidden);
        }
        constexpr int kDisplayedValueCommand = 39108;
        if (auto* bar = dynamic_cast<QToolBar*>(report->GetToolBar());
            bar != nullptr && bar->HasButton(kDisplayedValueCommand))
        {
            std::string choice = "choice";
            const int current = bar->GetComboSelection(kDisplayedValueCommand);
            NString text;
            for (int i = 0; bar->GetComboItemText(kDisplayedValueCommand, i, text); ++i)
                choice += i == current ? std::string(" [") + text.GetText() + "]"
                                       : std::string(" ") + text.GetText();
            Answer(token, choice);
        }
        Sheet* current = GetCurrentSheet();
        NDynamicArray<QBaseWindow*> splitters;
        if (current != nullptr)
            current->GetWindows().FindWindows(FactorialProjectionSplitterWindow::s_runtimeInfo,
                                              splitters);
        for (QBaseWindow* window : splitters)
            if (auto* splitter = dynamic_cast<FactorialProjectionSplitterWindow*>(window))
                if (splitter->GetPlot() == report || splitter->GetTable() == report)
                    Answer(token, std::string("split ") +
                                      (splitter->GetPlot() != nullptr ? "1 " : "0 ") +
                                      (splitter->GetTable() != nullptr ? "1" : "0"));
    }

    static void SelectRecords(const std::vector<std::string>& fields)
    {
        auto* table = dynamic_cast<NTableReport*>(FindReport(fields[2]));
        if (table == nullptr)
            return;
        std::vector<int> records;
        for (std::size_t i = 3; i < fields.size(); ++i)
            records.push_back(std::atoi(fields[i].c_str()));
        table->GetTableCtrl().SelectRecords(records, false);
    }

    /// As the list's own choice does: the entry becomes current, then its command runs.
    static void ChooseDisplayedValue(const std::string& name, const std::string& entry)
    {
        constexpr int kDisplayedValueCommand = 39108;
        NBaseReport* report = FindReport(name);
        auto* bar = report != nullptr ? dynamic_cast<QToolBar*>(report->GetToolBar()) : nullptr;
        if (bar == nullptr)
            return;
        NString text;
        for (int i = 0; bar->GetComboItemText(kDisplayedValueCommand, i, text); ++i)
            if (entry == text.GetText())
            {
                bar->SetComboSelection(kDisplayedValueCommand, i);
                QMessage message(kDisplayedValueCommand);
                (void)report->DoCommand(message);
                return;
            }
    }

    void WriteHistory(const std::string& token)
    {
        std::string line = "history";
        for (const NAction* action : NUndoList::GetGlobal().GetUndoStack())
            line += " " + std::to_string(action->GetCommand() != nullptr
                                             ? action->GetCommand()->GetId()
                                             : 0);
        Answer(token, line);
    }

    void PressInDialog(const std::string& token, int identifier)
    {
        NDynamicArray<QDialog*>& runs = ModalPopUpContext::GetModalDialogs();
        QDialog* dialog = runs.GetCount() > 0 ? runs[runs.GetCount() - 1] : nullptr;
        QControl* control = dialog != nullptr ? dialog->FindControl(identifier) : nullptr;
        if (auto* radio = control != nullptr ? static_cast<QRadioControl*>(control->RuntimeCast(
                                                   QRadioControl::s_runtimeInfo))
                                             : nullptr)
            radio->Check(true);
        else if (auto* push = control != nullptr ? static_cast<QPushControl*>(control->RuntimeCast(
                                                       QPushControl::s_runtimeInfo))
                                                 : nullptr)
            push->Click();
        else
        {
            Answer(token, "modal none");
            return;
        }
        Answer(token, "modal pressed");
    }

    /// The command runs from the event loop, so that a dialog it shows leaves requests open.
    void PostCommand(int number)
    {
        XMainFrame* frame = &m_frame;
        wxTheApp->CallAfter([frame, number] { frame->SendCommandNumber(number); });
    }

    /// "dialog <title>" of the innermost running dialog, then "control <id> <screen rect>
    /// <checked or position> <text>" for each identifier asked; "dialog none" without one.
    void WriteControls(const std::string& token, const std::vector<std::string>& fields)
    {
        NDynamicArray<QDialog*>& dialogs = ModalPopUpContext::GetModalDialogs();
        QDialog* dialog = dialogs.GetCount() > 0 ? dialogs.GetLast() : nullptr;
        if (dialog == nullptr || !dialog->IsVisible())
        {
            Answer(token, "dialog none");
            return;
        }
        NString title;
        dialog->GetTitle(title);
        Answer(token, std::string("dialog ") + title.GetText());
        for (std::size_t i = 2; i < fields.size(); ++i)
        {
            QControl* control = dialog->FindControl(std::atoi(fields[i].c_str()));
            if (control == nullptr)
                continue;
            int state = control->GetValue();
            if (control->GetKind() == QControl::kTrackBar)
                state = control->AsTrackBar()->GetPosition();
            NString text;
            if (control->GetKind() == QControl::kEditField)
                control->AsEditField()->GetText(text);
            Answer(token, "control " + fields[i] + " " + ControlRect(control) + " " +
                              std::to_string(state) + " " + text.GetText());
        }
    }

    /// name: an arrow, "PageUp", "PageDown" or a letter; modifiers: "ctrl", "alt", "shift"
    /// joined by '+', or empty.
    void PressKey(const std::string& token, const std::string& name, const std::string& modifiers)
    {
        const bool control = modifiers.find("ctrl") != std::string::npos;
        const int code = name == "Left"       ? WXK_LEFT
                         : name == "Right"    ? WXK_RIGHT
                         : name == "Up"       ? WXK_UP
                         : name == "PageUp"   ? WXK_PAGEUP
                         : name == "PageDown" ? WXK_PAGEDOWN
                         : name.size() == 1   ? std::toupper(static_cast<unsigned char>(name[0]))
                                              : WXK_DOWN;
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = code;
        hook.m_controlDown = control;
        hook.m_altDown = modifiers.find("alt") != std::string::npos;
        hook.m_shiftDown = modifiers.find("shift") != std::string::npos;
        hook.SetEventObject(&m_frame);
        if (m_frame.GetEventHandler()->ProcessEvent(hook))
        {
            Answer(token, "key shortcut");
            return;
        }
        wxWindow* focus = wxWindow::FindFocus();
        if (focus == nullptr)
        {
            Answer(token, "key none");
            return;
        }
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_controlDown = control;
        down.SetEventObject(focus);
        (void)focus->GetEventHandler()->ProcessEvent(down);
        Answer(token, "key focus");
    }

    void StartImport(const std::string& token)
    {
        ParsingListDialogNew* window = ParsingListDialogNew::FindInstance();
        QMessage start(ParsingListDialogNew::kStartCommand);
        if (window == nullptr || !window->DoCommand(start))
        {
            Answer(token, "import none");
            return;
        }
        Answer(token, "import started");
        m_importing = true;
    }

    void MakeRawSheet(const std::string& token, const std::vector<std::string>& fields)
    {
        SheetsManager* manager = GetSheetsManager();
        Sheet* sheet = manager != nullptr ? manager->CreateSheet(NStr(fields[2].c_str()),
                                                                 Sheet::kRawDataSheet)
                                          : nullptr;
        if (sheet == nullptr)
        {
            Answer(token, "failed");
            return;
        }
        LoadPaneManager loader;
        for (std::size_t i = 3; i + 1 < fields.size(); i += 2)
        {
            NFilePath file;
            file.Set(NFilePath::Empty(), NStr(fields[i + 1].c_str()));
            loader.AddFile(file, NStr(fields[i].c_str()), NStr(""));
        }
        const bool loaded = loader.LoadAll(*sheet, false, true);
        (void)manager->SetCurrentSheet(sheet);
        Answer(token, loaded ? "made" : "failed");
    }

    void WriteLayout(const std::string& token)
    {
        Answer(token, "frame " + RectText(m_frame.GetScreenRect()) + " " +
                          (m_frame.IsMaximized() ? "1" : "0"));
        Answer(token, std::string("splash ") + (XSplashScreen::IsShown() ? "1" : "0"));
        if (const wxWindow* focus = wxWindow::FindFocus())
            Answer(token, "focus " + RectText(focus->GetScreenRect()));
        SheetsManager* manager = GetSheetsManager();
        if (manager == nullptr)
            return;
        Answer(token, "area " + RectText(manager->MapRectToScreen(manager->GetImageAreaRect())));
        Sheet* current = manager->GetCurrentSheet();
        if (SheetsTabCtrl* bar = manager->GetTabBar())
            for (int i = 0; i < bar->GetTabCount(); ++i)
                Answer(token, "tab " + std::to_string(i) + " " +
                                  RectText(bar->MapRectToScreen(bar->GetTabRect(i))) + " " +
                                  (bar->GetTabSheet(i) == current ? "1 " : "0 ") +
                                  bar->GetCaption(i).GetText());
        if (current == nullptr)
            return;
        const QRect bounds = current->GetLocalBounds();
        Answer(token, "sheet " + RectText(current->MapRectToScreen(bounds)));
        NDynamicArray<GelStackPane*> stacks;
        current->GetStacks(stacks);
        for (GelStackPane* stack : stacks)
        {
            const std::string title = stack->GetTitle().GetText();
            StackControlPane& names = stack->GetNameStrip();
            StackControlPane& pages = stack->GetPageStrip();
            Answer(token, "stack " + title + " names " +
                              RectText(names.MapRectToScreen(names.GetLocalBounds())) +
                              " pages " + RectText(pages.MapRectToScreen(pages.GetLocalBounds())));
            for (const StackControlPane::NameCtrl& name : names.GetNames())
                Answer(token, "name " + title + " " + std::to_string(name.index) + " " +
                                  RectText(names.MapRectToScreen(name.rect)));
            NGridPane& grid = stack->GetInnerGrid();
            for (const StackControlPane::NameCtrl& name : pages.GetNames())
            {
                auto* cell = dynamic_cast<GelGridCell*>(grid.GetCell(name.index));
                GelPane* pane = cell != nullptr ? cell->GetPane() : nullptr;
                Answer(token, "page " + title + " " + std::to_string(name.index) + " " +
                                  RectText(pages.MapRectToScreen(name.rect)) + " " +
                                  (pane != nullptr ? FileName(*pane) : std::string("-")));
            }
        }
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            GelGridCell* cell = pane->GetGridCell();
            if (cell == nullptr)
                continue;
            std::string line = "pane " + FileName(*pane) + " cell " +
                               RectText(cell->MapRectToScreen(cell->GetLocalBounds())) +
                               " label " + RectText(cell->MapRectToScreen(cell->GetLabel().GetBounds()));
            NView* bar = cell->GetScrollControl(GelGridCell::ScrollControl::Horizontal);
            NView* corner = cell->GetScrollControl(GelGridCell::ScrollControl::Corner);
            auto* range = bar != nullptr ? static_cast<RangeControl*>(
                                               bar->RuntimeCast(RangeControl::s_runtimeInfo))
                                         : nullptr;
            if (range != nullptr && corner != nullptr)
            {
                char ends[64];
                std::snprintf(ends, sizeof ends, " %.3f %.3f", range->GetStart(), range->GetEnd());
                line += " hbar " + RectText(bar->MapRectToScreen(bar->GetLocalBounds())) + ends +
                        " corner " + RectText(corner->MapRectToScreen(corner->GetLocalBounds()));
            }
            line += " at " + RectText(pane->MapRectToScreen(pane->GetLocalBounds()));
            Answer(token, line);
            Answer(token, "panestate " + FileName(*pane) + " reading " +
                              (pane->IsFrameExtractionPending() ? "1" : "0") + " selected " +
                              (pane->IsSelected() ? "1" : "0"));
        }
    }

    void WriteCapture(const std::string& token)
    {
        std::string line = wxWindow::GetCapture() != nullptr ? "capture 1" : "capture 0";
        QPoint point;
        if (const QApplication* application = QApplication::Get(); application != nullptr)
            if (const QMouseTrack* task = application->GetMouseTask();
                task != nullptr && task->GetTrackedScreenPoint(point))
                line += " " + std::to_string(point.x) + " " + std::to_string(point.y);
        Answer(token, line);
    }

    void WriteStatus(const std::string& token)
    {
        wxStatusBar* bar = m_frame.GetStatusBar();
        if (bar == nullptr)
            return;
        for (int i = 0; i < bar->GetFieldsCount(); ++i)
            Answer(token, "status " + std::to_string(i) + " " +
                              std::string(bar->GetStatusText(i).utf8_str()));
    }

    /// The first toolbar button under window whose tip is caption (shortcut aside).
    bool WriteTool(const std::string& token, wxWindow* window, const wxString& caption)
    {
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(window))
            for (std::size_t i = 0; i < bar->GetToolCount(); ++i)
            {
                const wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
                const wxString tip = tool != nullptr ? tool->GetShortHelp() : wxString();
                if (tip == caption || tip.StartsWith(caption + " ("))
                {
                    const wxRect rect = bar->GetToolRect(tool->GetId());
                    const bool checked = (tool->GetState() & wxAUI_BUTTON_STATE_CHECKED) != 0;
                    const bool enabled = bar->GetToolEnabled(tool->GetId());
                    Answer(token, "tool " +
                                      RectText(wxRect(bar->ClientToScreen(rect.GetPosition()),
                                                      rect.GetSize())) +
                                      " checked " + (checked ? "1" : "0") + " enabled " +
                                      (enabled ? "1" : "0"));
                    return true;
                }
            }
        for (wxWindow* child : window->GetChildren())
            if (WriteTool(token, child, caption))
                return true;
        return false;
    }

    void WriteCursorInformation(const std::string& token)
    {
        Application* application = Application::Get();
        InfoDialog* window =
            application != nullptr ? application->GetCursorInformationWindow() : nullptr;
        if (window == nullptr)
        {
            Answer(token, "cursorinfo none");
            return;
        }
        Answer(token, std::string("cursorinfo ") +
                          (application->IsCursorInformationShown() ? "1 " : "0 ") +
                          (QDockingManager::PaneOf(*window) != nullptr ? "1" : "0"));
        const QTableRowModel& rows = window->GetTable().GetRows();
        for (int i = 0; i < rows.GetRecordCount(); ++i)
        {
            const QTableCell* name = rows.GetRecord(i)->GetCell(0);
            const QTableCell* value = rows.GetRecord(i)->GetCell(1);
            Answer(token, std::string("row ") + (name != nullptr ? name->GetText().GetText() : "") +
                              "\t" + (value != nullptr ? value->GetText().GetText() : ""));
        }
    }

    void WriteUndo(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            const auto& stack = pane->GetUndoList().GetUndoStack();
            const int count = stack.GetCount();
            const NAction* last = count > 0 ? stack[count - 1] : nullptr;
            const int command =
                last != nullptr && last->GetCommand() != nullptr ? last->GetCommand()->GetId() : 0;
            Answer(token, "undo " + FileName(*pane) + " " + std::to_string(count) + " " +
                              std::to_string(command));
        }
    }

    void Write3DViews(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<QBaseWindow*> windows;
        current->GetWindows().FindWindows(Gel3DReport::s_runtimeInfo, windows);
        for (QBaseWindow* window : windows)
        {
            auto* report = dynamic_cast<Gel3DReport*>(window);
            auto* bar = dynamic_cast<QToolBar*>(window->GetToolBar());
            if (report == nullptr || bar == nullptr)
                continue;
            NString title;
            report->GetTitle(title);
            std::string states;
            for (const int number : {39202, 39239, 39249, 39204, 39206, 39242})
                states += std::string(" ") + std::to_string(number) + ":" +
                          (bar->IsButtonEnabled(number) ? "e" : "d") +
                          (bar->Find(number) != nullptr && bar->Find(number)->checked ? "c" : "");
            Answer(token, std::string("view3d ") + title.GetText() + "\t" +
                              std::to_string(report->GetSynchronizationMode()) + " combo " +
                              (bar->HasButton(39108) ? "1" : "0") + " runs " +
                              std::to_string(report->GetPane().GetRunCount()) + states +
                              " docked " + (report->IsDocked() ? "1" : "0") + " shown " +
                              (report->IsVisible() ? "1" : "0"));
        }
    }

    /// The "3D View" windows of the current sheet.
    static std::vector<Gel3DReport*> Find3DViews()
    {
        std::vector<Gel3DReport*> views;
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return views;
        NDynamicArray<QBaseWindow*> windows;
        current->GetWindows().FindWindows(Gel3DReport::s_runtimeInfo, windows);
        for (QBaseWindow* window : windows)
            if (auto* report = dynamic_cast<Gel3DReport*>(window))
                views.push_back(report);
        return views;
    }

    void Write3DRuns(const std::string& token)
    {
        for (Gel3DReport* report : Find3DViews())
        {
            const Gel3DPane& pane = report->GetPane();
            for (int i = 0; i < pane.GetRunCount(); ++i)
            {
                Gel3DPane_Gel* run = pane.GetRun(i);
                Answer(token, "run3d " + std::to_string(i) + " " + run->GetName().GetText() +
                                  " current " + (run == pane.GetCurrentRun() ? "1" : "0") +
                                  " reference " + (run == pane.GetReferenceRun() ? "1" : "0"));
            }
        }
    }

    void Write3DFront(const std::string& token)
    {
        for (Gel3DReport* report : Find3DViews())
        {
            auto* docked = dynamic_cast<XDockingManager_Window*>(QDockingManager::PaneOf(*report));
            NDynamicArray<QDockingManager::Pane*> group;
            const bool front = docked != nullptr && docked->GetGroup(group) == docked &&
                               docked->GetPage()->IsShownOnScreen();
            Answer(token, std::string("front3d ") + (front ? "1" : "0"));
        }
    }

    static void AutoHide3DViews()
    {
        for (Gel3DReport* report : Find3DViews())
            if (QDockingManager::Pane* docked = QDockingManager::PaneOf(*report);
                docked != nullptr && !docked->IsAutoHidden())
                report->Minimize();
    }

    void Write3DPlates(const std::string& token)
    {
        for (Gel3DReport* report : Find3DViews())
        {
            Gel3DPane& pane = report->GetPane();
            pane.SetViewAngles(0, 90);
            for (int i = 0; i < pane.GetRunCount(); ++i)
                Answer(token, "plate3d " + std::to_string(i) + " " +
                                  RectText(pane.GetRun(i)->GetImage()->ProjectPlane(
                                      pane.GetScene())));
        }
    }

    void WriteSelectionBoxes(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        NDynamicArray<GelPane*> panes;
        if (current != nullptr)
            current->GetAllPanes(panes);
        for (GelPane* pane : panes)
            if (pane->HasSelectionBox())
                Answer(token, "box " + FileName(*pane) + " " +
                                  RectText(pane->MapRectToScreen(
                                      pane->ModelToViewRect(pane->GetSelectionBox().GetRect()))));
    }

    void Write3DPanes(const std::string& token)
    {
        for (Gel3DReport* report : Find3DViews())
        {
            Gel3DPane& pane = report->GetPane();
            Answer(token, "pane3d " + RectText(pane.MapRectToScreen(pane.GetLocalBounds())));
        }
    }

    void Write3DImage(const std::string& token, const std::string& path)
    {
        const std::vector<Gel3DReport*> views = Find3DViews();
        if (views.empty())
        {
            Answer(token, "image none");
            return;
        }
        Gel3DPane& pane = views[0]->GetPane();
        const QPoint size = pane.GetSize();
        const bool written = size.x > 0 && size.y > 0 &&
                             ExportViewAsPNG(path.c_str(), pane, QRect(0, 0, size.x - 1, size.y - 1));
        Answer(token, written ? "image " + std::to_string(size.x) + " " + std::to_string(size.y)
                              : std::string("image none"));
    }

    static void SetSelectionBoxes()
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            const QRect image = pane->GetGel().GetImageRect();
            const int width = image.right - image.left + 1;
            const int height = image.bottom - image.top + 1;
            const QRect box(image.left + width / 4, image.top + height / 4,
                            image.left + 3 * width / 4, image.top + 3 * height / 4);
            pane->SetSelectionBox(box, QPoint(box.left, box.top));
        }
    }

    void WriteDialog(const std::string& token)
    {
        ScrollImageDialog* dialog = ScrollImageDialog::Find();
        if (dialog == nullptr)
        {
            Answer(token, "dialog none");
            return;
        }
        dialog->UpdateState();
        QPopUpList* units = dialog->GetPopUpList(ScrollImageDialog::kUnitListId);
        Answer(token, std::string("dialog ") + (ScrollImageDialog::IsShown() ? "1 " : "0 ") +
                          std::to_string(units != nullptr ? units->GetSelection() : -1) + " " +
                          (dialog->GetApplyButton()->IsActive() ? "1" : "0") + " units " +
                          ControlRect(units));
        int index = 0;
        for (ScrollImageWithTextRootView* axis : {&dialog->GetFirstView(), &dialog->GetSecondView()})
        {
            double s = 0.0;
            double e = 0.0;
            axis->GetControl().GetRange(s, e);
            char range[64];
            std::snprintf(range, sizeof range, " %.4f %.4f", s, e);
            Answer(token, "axis " + std::to_string(index++) + " " +
                              FieldText(axis->GetFromField()) + " " +
                              FieldText(axis->GetToField()) + range + " from " +
                              ControlRect(axis->GetFromField()) + " to " +
                              ControlRect(axis->GetToField()));
            Answer(token, "limits " + std::to_string(index - 1) + " " +
                              StaticText(axis->GetLowerText()) + " " +
                              StaticText(axis->GetUpperText()) + " lower " +
                              ControlRect(axis->GetLowerText()) + " upper " +
                              ControlRect(axis->GetUpperText()));
        }
    }

    void WriteHistograms(const std::string& token)
    {
        Sheet* current = GetCurrentSheet();
        if (current == nullptr)
            return;
        NDynamicArray<QBaseWindow*> windows;
        current->GetWindows().FindWindows(HistogramsReport::s_runtimeInfo, windows);
        for (QBaseWindow* window : windows)
        {
            auto* report = dynamic_cast<HistogramsReport*>(window);
            if (report == nullptr)
                continue;
            GroupHistogramsPane& pane = report->GetHistogramsPane();
            const GroupHistoGrid& grid = pane.GetHistoGrid();
            QTableControl* table = report->GetLabelTable();
            NString title;
            report->GetTitle(title);
            NString page;
            if (PagesCtrlContainer* browser = report->GetPageBrowser())
                browser->GetTextCtrl()->GetText(page);
            std::string empty = pane.GetEmptyText().GetText();
            std::replace(empty.begin(), empty.end(), '\n', '|');
            const QRect plots = pane.MapRectToScreen(pane.GetLocalBounds());
            Answer(token, "histograms " + std::string(report->IsMSRunKind() ? "0" : "1") +
                              " items " + std::to_string(report->GetItemCount()) + " cells " +
                              std::to_string(grid.GetCount()) + " pages " +
                              std::to_string(grid.GetPageCount()) + " sorted " +
                              (grid.IsSorted() ? "1" : "0") + " labels " +
                              (report->AreLabelsShown() ? "1" : "0") + " plots " +
                              std::to_string(plots.left) + " " + std::to_string(plots.top) + " " +
                              std::to_string(plots.right - plots.left + 1) + " " +
                              std::to_string(plots.bottom - plots.top + 1) + " table " +
                              ControlRect(table) + " " +
                              (table != nullptr && table->IsVisible() ? "1" : "0") + " save " +
                              ToolRect(report, 39002) + " settings " +
                              ToolRect(report, HistogramsReport::kSettingsCommand) + "\t" +
                              title.GetText() + "\t" + page.GetText() + "\t" + empty);
        }
    }

    void WriteTreeItem(const std::string& token, const std::vector<std::string>& labels)
    {
        NWorkspaceWindow* window = NWorkspaceWindow::Get();
        QTreeCtrl* tree = window != nullptr ? window->GetTree() : nullptr;
        auto* peer = tree != nullptr ? dynamic_cast<XTreeCtrl*>(tree->GetTreePeer()) : nullptr;
        QTreeItem* item = nullptr;
        for (const std::string& label : labels)
            if (tree == nullptr ||
                (item = tree->FindItem(item, NStr(label.c_str()), 0, 0)) == nullptr)
                break;
        wxRect rect;
        if (peer == nullptr || item == nullptr || labels.empty())
        {
            Answer(token, "treeitem none");
            return;
        }
        item->EnsureVisible();
        wxTreeCtrl& native = *peer->GetWidget();
        if (!native.GetBoundingRect(wxTreeItemId(item->GetHandle()), rect, true))
        {
            Answer(token, "treeitem none");
            return;
        }
        Answer(token, "treeitem " +
                          RectText(wxRect(native.ClientToScreen(rect.GetPosition()), rect.GetSize())));
    }

    TestHook& m_hook;
    XMainFrame& m_frame;
    HookSaveDialogs m_saves;
    HookPrintDialogs m_prints;
    XDragMotions m_dragMotions;
    bool m_busy = false;
    bool m_importing = false;
    /// Answers the dialogs every 50 ms, also inside a request's dialog run.
    class AnswerTicks : public wxTimer
    {
    public:
        explicit AnswerTicks(HookRequests& requests) : m_requests(requests) {}
        void Notify() override { m_requests.AnswerShownDialog(); }

    private:
        HookRequests& m_requests;
    };

    AnswerTicks m_answerTicks{*this};
    bool m_answering = false;
    const QBaseWindow* m_toldDialog = nullptr; // the last dialog told as "modal"
    static inline Sheet::MassStepRefresh s_plotsMassStepRefresh = nullptr;
    static inline int s_massStepRefreshes = 0;
};

/// The import window, when it shows, comes to the front above the main window that owns it.
/// remap: it was mapped before its owner, when the window manager could not yet stack it as the
/// owner's window; mapped again, it is kept above the owner from then on.
void RaiseImportWindow(bool remap)
{
    ParsingListDialogNew* imports = ParsingListDialogNew::FindInstance();
    if (imports == nullptr || !imports->IsVisible())
        return;
    if (remap)
        if (wxWindow* native = XWindowPeer::GetNativeWindow(imports))
        {
            (void)native->Hide();
            (void)native->Show();
        }
    imports->Show();
}

/// The start-up offer's dialogs, run from the idle work once the main loop runs.
class StartupOffer : public DelayedCallback
{
public:
    void Run() override
    {
        if (Application* running = Application::Get())
            running->OfferStartupProject();
        RaiseImportWindow(false);
    }
};

class SpexiaApp : public XApplication
{
public:
    SpexiaApp(CInstanceChecker& checker, NString commandLine)
        : m_checker(checker), m_commandLine(std::move(commandLine))
    {
    }

    bool OnInit() override;
    int OnExit() override;

private:
    void CreateFrame();
    /// Under the test hook, the status bar's progress is told: "progress show", "progress
    /// message" and "progress hide" as for the progress window, and once each drawing has gone
    /// to the display "progress drawn <title>\t<message>\t<Esc hint>\t<counter>\t<x y w h>"
    /// with the texts of the panes that show and the message pane's place on the screen.
    void TellStatusBarProgress();
    /// The window manager has taken the frame: the windows shown before it come above it, and
    /// the start-up offer may ask.
    void OnFrameMapped();
    /// Queues the start-up offer unless it was queued before; waits for the frame to map.
    void PostStartupOffer();
    void OnFrameIdle();
    /// A later instance's command line: the frame comes to the front and opens its files.
    void HandOver(const NString& commandLine);

    CInstanceChecker& m_checker;
    NString m_commandLine;
    XMainFrame* m_frame = nullptr; // destroys itself
    std::unique_ptr<FrameAdapter> m_adapter;
    std::unique_ptr<MainFrameGalvora> m_shell;
    std::unique_ptr<FrameDesktopWindow> m_desktopWindow;
    DesktopWindow* m_previousDesktopWindow = nullptr;
    // Kind 0 shows in the progress window; under the test hook kind 1 shows in the main frame's
    // status bar through a display that tells.
    TellingProgressDisplay m_progressWindow{[]() -> ProgressDisplayer&
                                            { return *QProgressWindow::GetInstance(); }};
    ProgressDisplayer* m_previousDisplay = nullptr;
    std::unique_ptr<TellingProgressDisplay> m_statusBarTeller;
    ProgressDisplayer* m_previousStatusBar = nullptr;
    std::shared_ptr<TestHook> m_testHook; // shared with the index listener
    NTaskDialogPresenter* m_previousPresenter = nullptr;
    std::unique_ptr<HookProjectDialogs> m_hookDialogs;
    std::unique_ptr<HookRequests> m_hookRequests;
    bool m_readyTold = false;
    bool m_updateCheckStarted = false;
    std::unique_ptr<StartupUpdateCheck> m_updateCheck;
    std::unique_ptr<UpdatePopupPresenter> m_hookPopup;
    StartupOffer m_startupOffer;
    bool m_startupOfferPosted = false;
    bool m_startupOfferDue = false;   // waits for the frame to map
    bool m_startupOfferWaits = false; // for the frames of the runs shown at start-up
    // The runs' index workers wait for the same frames, which they would compete with.
    std::optional<MSImageFile::RowIndexHold> m_rowIndexHold;
    wxTimer m_startupOfferTimer;      // posts the offer when a frame never comes
};

bool SpexiaApp::OnInit()
{
    SetAppName(wxString::FromUTF8(GetProductName().GetText()));
    if (const char* hook = std::getenv("SPEXIA_TEST_HOOK"); hook != nullptr && *hook != 0)
    {
        m_testHook = std::make_shared<TestHook>(hook);
        m_previousPresenter = NTaskDialogPresenter::Install(m_testHook.get());
        m_hookDialogs = std::make_unique<HookProjectDialogs>(*m_testHook);
        (void)ProjectDialogsPresenter::Install(m_hookDialogs.get());
        if (const char* off = std::getenv("SPEXIA_NO_ROW_INDEX"); off != nullptr &&
                                                                   std::string(off) == "1")
            MSImageFile::SetRowIndexEnabled(false);
        MSImageFile::SetRowIndexCompleteListener(
            [hook = m_testHook](const NFilePath& path)
            { hook->Write(std::string("index ") + path.GetText()); });
        XRootPane::SetPaintListener(
            [hook = m_testHook, told = false](QRootPane& painted) mutable
            {
                if (told || !ShowsRunFrame(painted))
                    return;
                told = true;
                hook->Write("drawn " + std::to_string(MonotonicNanoseconds()) + " " +
                            std::to_string(ProcessCpuNanoseconds()));
            });
        m_progressWindow.SetTeller([hook = m_testHook](const std::string& line)
                                   { hook->Write(line); });
    }
    m_rowIndexHold.emplace();
    // Every command exists before any window does.
    BuildCommandTable();
    CreateFrame();
    if (m_testHook != nullptr)
        TellStatusBarProgress();
    if (!m_checker.TrackFirstInstanceRunning(
            [this](const NString& commandLine)
            { CallAfter([this, commandLine] { HandOver(commandLine); }); }))
        std::fprintf(stderr, "%s: later starts will open windows of their own\n",
                     GetProductName().GetText());

    // The frame refresh manager exists before the application whose idle work it joins.
    RefreshMSImageManager& refresh = RefreshMSImageManager::Get();
    m_shell->CreateApplication();
    Application& application = *m_shell->GetApplication();
    m_frame->AttachTo(application);
    QApplication::Hooks hooks = application.GetHooks();
    hooks.installFinishedFrames = [this, &refresh]
    {
        refresh.InstallFinishedFrames();
        // Under a message box only the frames go in; the offer waits for the box to close.
        if (m_startupOfferWaits && !XTaskDialog::IsRunning() && !AwaitsRunFrame())
        {
            // The runs shown at start-up are on screen before any question.
            if (m_frame != nullptr)
                m_frame->Update();
            PostStartupOffer();
        }
    };
    hooks.stopRefresh = [&refresh] { refresh.Shutdown(); };
    application.SetHooks(std::move(hooks));
    // New MS-Run panes take the user's orientation of the MS display.
    GelPaneMS::SetOrientationPreferences(&application.GetUserPreferences().lcms);
    // Hiding and showing all windows keeps the tab groups of the docked ones.
    if (QWindowContainer* windows = QWindowContainer::GetApplicationContainer())
        windows->SetDockingState(std::make_unique<QDockingManager_HiddenDockingState>(
            QDockingManager::GetDockingManager()));
    m_previousDisplay =
        ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, &m_progressWindow);
    (void)m_shell->UpdateSheetMode();
    application.OpenStartupWorkspace();
    application.OpenCommandLine(m_commandLine);
    m_frame->Show();
    m_frame->Update();
    SetTopWindow(m_frame);
    // A window manager keeps a window above its owner only when it took the owner first.
    m_frame->CallWhenMapped([this] { OnFrameMapped(); });
    // The sheets' window, which fills the image area, takes the keys.
    SheetsManager* sheets = application.GetSheetsManager();
    auto* sheetsPeer = sheets != nullptr ? dynamic_cast<XRootPane*>(sheets->GetPeer()) : nullptr;
    if (sheetsPeer != nullptr && sheetsPeer->GetWindow() != nullptr)
        sheetsPeer->GetWindow()->SetFocus();
    else
        m_frame->GetImageArea().SetFocus();
    application.SetState(QApplication::State::Normal);
    // "Undo" and "Redo" pick their steps in the undo dialog.
    InstallUndoDialogChooser();
    // The start-up offer's dialogs run once the main loop runs, after the first frames of the
    // runs the command line named, or after a while when they do not come.
    if (AwaitsRunFrame())
    {
        m_startupOfferWaits = true;
        m_startupOfferTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PostStartupOffer(); });
        (void)m_startupOfferTimer.StartOnce(kStartupOfferWaitMs);
    }
    else
        PostStartupOffer();
    return true;
}

void SpexiaApp::PostStartupOffer()
{
    m_startupOfferWaits = false;
    m_startupOfferTimer.Stop();
    m_rowIndexHold.reset();
    if (m_startupOfferPosted)
        return;
    // A question shown before the window manager took the frame ends up below it.
    if (!m_frame->IsMapped())
    {
        m_startupOfferDue = true;
        return;
    }
    m_startupOfferPosted = true;
    DelayedCallback::Post(&m_startupOffer);
}

void SpexiaApp::OnFrameMapped()
{
    // Files of the command line went to the import window, made before the frame showed.
    RaiseImportWindow(true);
    if (m_startupOfferDue)
        PostStartupOffer();
}

void SpexiaApp::TellStatusBarProgress()
{
    XStatusBarProgress& bar = m_frame->GetProgressDisplay();
    m_statusBarTeller =
        std::make_unique<TellingProgressDisplay>([&bar]() -> ProgressDisplayer& { return bar; });
    m_statusBarTeller->SetTeller([hook = m_testHook](const std::string& line)
                                 { hook->Write(line); });
    m_previousStatusBar =
        ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_statusBarTeller.get());
    bar.SetDrawnListener(
        [hook = m_testHook](const XStatusBarProgress::Drawn& drawn)
        {
            hook->Write("progress drawn " + drawn.title.utf8_string() + "\t" +
                        drawn.message.utf8_string() + "\t" + drawn.escapeHint.utf8_string() +
                        "\t" + drawn.counter.utf8_string() + "\t" +
                        RectText(drawn.messageRect));
        });
}

void SpexiaApp::CreateFrame()
{
    m_frame = new XMainFrame(wxString::FromUTF8(GetProductName().GetText()));
    wxIconBundle icons;
    for (const int side : {16, 32, 48})
    {
        wxIcon icon;
        icon.CopyFromBitmap(XSplashScreen::MakeProgramIcon(side));
        icons.AddIcon(icon);
    }
    m_frame->SetIcons(icons);
    XMainStatusBar& statusBar =
        m_frame->CreateMainStatusBar(StatusBarApplicationGalvora::kPaneCount);
    // The docking layer, with the image area as its centre pane, before any toolbar.
    (void)m_frame->GetImageArea();
    m_frame->DragAcceptFiles(true);
    // No menu bar yet: the sheet mode, set before the frame shows, loads the one it needs, and a
    // bar built here would be built, replaced and destroyed in vain.
    m_adapter = std::make_unique<FrameAdapter>(*m_frame);
    m_shell = std::make_unique<MainFrameGalvora>(*m_adapter, statusBar);
    (void)m_shell->CreateToolBars();

    XMainFrame::Handlers handlers;
    handlers.close = [this]
    {
        // The sheets as the desktop state is about to keep them.
        if (m_testHook != nullptr)
            m_testHook->Write(DescribeSheets());
        if (!m_shell->Close())
            return false;
        m_updateCheck.reset();
        // The preferences went with the application.
        GelPaneMS::SetOrientationPreferences(nullptr);
        m_hookRequests.reset();
        // The toolbars leave the frame before it goes; then the loop ends.
        m_shell.reset();
        if (m_statusBarTeller != nullptr)
        {
            (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previousStatusBar);
            m_statusBarTeller.reset();
        }
        (void)DesktopWindow::Install(m_previousDesktopWindow);
        m_desktopWindow.reset();
        ExitMainLoop();
        return true;
    };
    handlers.key = [this](int modifiers, int key)
    { return m_shell != nullptr && m_shell->RunAccelerator(modifiers, key); };
    handlers.dropFiles = [](const NFilePathArray& paths)
    {
        if (QApplication* application = QApplication::Get())
            application->OpenFiles(paths);
    };
    handlers.idle = [this] { OnFrameIdle(); };
    m_frame->SetHandlers(std::move(handlers));

    NString version;
    GetProgramVersion(version);
    XSplashScreen::ShowSplashScreen(
        m_frame, XSplashScreen::MakeSplashBitmap(wxString::FromUTF8(version.GetText())), kSplashMs);
    m_frame->PlaceOnWorkArea(kWorkAreaMargin);
    // The desktop state read with the start-up workspace places the frame again.
    m_desktopWindow = std::make_unique<FrameDesktopWindow>(*m_frame);
    m_previousDesktopWindow = DesktopWindow::Install(m_desktopWindow.get());
}

void SpexiaApp::OnFrameIdle()
{
    if (m_shell != nullptr)
        m_shell->GetStatusBar().UpdateIfStale();
    if (!m_readyTold && m_testHook != nullptr && m_frame->IsShown())
    {
        m_readyTold = true;
        // One write, so a reader that saw "ready" also sees the sheets.
        const std::string ready = "ready " + std::to_string(MonotonicNanoseconds()) + " " +
                                  std::to_string(ProcessCpuNanoseconds());
        m_testHook->Write(ready + "\n" + DescribeSheets());
        const std::string dump = m_testHook->GetPath() + ".tree.tsv";
        if (WriteWorkspaceTree(dump))
            m_testHook->Write("tree " + dump);
        m_hookRequests = std::make_unique<HookRequests>(*m_testHook, *m_frame);
    }
    // The silent update check starts once the frame shows; its worker never holds up the start.
    if (!m_updateCheckStarted && m_frame->IsShown())
    {
        m_updateCheckStarted = true;
        if (m_testHook != nullptr)
            m_hookPopup = std::make_unique<HookUpdatePopup>(*m_testHook);
        m_updateCheck = StartUpdateCheckAtStartup();
        if (m_testHook != nullptr)
            m_testHook->Write(m_updateCheck != nullptr && m_updateCheck->IsRunning()
                                  ? "update check " + GetUpdateAddress()
                                  : std::string("update check off"));
    }
}

void SpexiaApp::HandOver(const NString& commandLine)
{
    if (m_frame == nullptr || m_shell == nullptr || m_shell->GetApplication() == nullptr)
        return;
    if (m_frame->IsIconized())
        m_frame->Iconize(false);
    m_frame->Raise();
    m_frame->RequestUserAttention();
    m_shell->GetApplication()->OpenCommandLine(commandLine);
    if (m_testHook == nullptr)
        return;
    // "sheet <title> <MS-Runs shown>" of the sheet shown after the hand-over.
    std::string line = "sheet";
    if (Sheet* sheet = GetCurrentSheet())
    {
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        line += std::string(" ") + sheet->GetTitle().GetText() + " " +
                std::to_string(panes.GetCount());
    }
    m_testHook->Write(line);
}

int SpexiaApp::OnExit()
{
    m_checker.StopListening();
    m_hookRequests.reset();
    m_updateCheck.reset();
    m_hookPopup.reset();
    UninstallUndoDialogChooser();
    // However the frame closed, the refresh thread ends before the toolkit does.
    RefreshMSImageManager::Get().Shutdown();
    (void)ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, m_previousDisplay);
    if (m_testHook != nullptr)
    {
        MSImageFile::SetRowIndexCompleteListener(nullptr);
        XRootPane::SetPaintListener(nullptr);
        m_testHook->Write("exit");
        (void)ProjectDialogsPresenter::Install(nullptr);
        (void)NTaskDialogPresenter::Install(m_previousPresenter);
    }
    return XApplication::OnExit();
}
} // namespace

int main(int argc, char** argv)
{
    // GSL's own error handler would abort the process on a domain error.
    StartStatistics();
    // Before anything else is set up: a later instance hands its files to the first and ends.
    CInstanceChecker checker{NStr(kInstanceKey)};
    NString commandLine;
    QuoteArguments(argc - 1, argv + 1, commandLine);
    if (checker.PreviousInstanceRunning())
    {
        if (!checker.ActivatePreviousInstance(commandLine))
            std::fprintf(stderr, "%s runs already but did not take the files\n",
                         GetProductName().GetText());
        return 0;
    }
    SetProgramVersion(NStr(kProgramVersion));
    // Killed runs and imports leave their temporary folders behind.
    QTmpManager::RemoveStaleFolders();
    TerminationWatch termination;
    termination.Start();
    wxApp::SetInstance(new SpexiaApp(checker, commandLine));
    return wxEntry(argc, argv);
}
