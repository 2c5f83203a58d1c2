#pragma once

#include "GuiLoop.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <utility>

/// Acts once on the dialog of type Dialog that shows, from a timer of the dialog's own modal
/// loop. Native file and folder dialogs are no top-level windows of the toolkit's list: the
/// modal hook finds them.
template <class Dialog>
class ModalDialogDriver : public wxModalDialogHook
{
public:
    explicit ModalDialogDriver(std::function<void(Dialog&)> act) : m_act(std::move(act))
    {
        Register();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        (void)m_timer.Start(20);
    }
    ~ModalDialogDriver() override { Unregister(); }

    bool shown = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        m_dialog = dynamic_cast<Dialog*>(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_dialog = nullptr; }

private:
    void Look()
    {
        if (m_dialog == nullptr || !m_dialog->IsShown() || shown)
            return;
        shown = true;
        m_timer.Stop();
        m_act(*m_dialog);
    }

    std::function<void(Dialog&)> m_act;
    Dialog* m_dialog = nullptr; // the one in its modal run
    wxTimer m_timer;
};

/// Types path into a file chooser in its modal run and ends it with OK once the name holds.
/// The chooser may still be applying a filter, which can rename what is typed: the name goes
/// in only once it has settled.
inline void TypeIntoChooser(wxFileDialog& dialog, const wxString& path)
{
    RunLoopFor(std::chrono::milliseconds(300));
    dialog.SetPath(path);
    (void)RunLoopUntil([&] { return dialog.GetPath() == path; });
    RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(dialog.GetPath(), path);
    dialog.EndModal(wxID_OK);
}
