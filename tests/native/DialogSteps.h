#pragma once

#include "GuiLoop.h"
#include "GuiScreens.h"
#include "TestOutput.h"
#include "native/XImageWriters.h"
#include "native/XWindowPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QDialog.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// The innermost dialog in its modal run; null when none runs.
inline QDialog* RunningDialog()
{
    NDynamicArray<QDialog*>& dialogs = ModalPopUpContext::GetModalDialogs();
    return dialogs.GetCount() > 0 ? dialogs.GetLast() : nullptr;
}

/// Acts on the dialogs that run while it lives: every 50 ms the next step runs when a dialog
/// is running, with that dialog. After the last step, a dialog still running is cancelled, so
/// that a dialog that failed to end fails its test instead of hanging it.
class DialogSteps
{
public:
    using Step = std::function<void(QDialog& dialog)>;

    explicit DialogSteps(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Next(); });
        (void)m_timer.Start(50);
    }
    /// The steps run so far.
    [[nodiscard]] std::size_t GetDone() const { return m_next; }
    /// Whether a dialog was still running after the last step.
    [[nodiscard]] bool HadToCancel() const { return m_cancelled; }
    /// Called by a step that found the running dialog not yet the one it waits for: the same
    /// step runs again at the next tick.
    void Again()
    {
        if (m_next > 0)
            --m_next;
    }

private:
    void Next()
    {
        QDialog* dialog = RunningDialog();
        if (dialog == nullptr || m_running || !dialog->IsVisible())
            return;
        m_running = true;
        try
        {
            if (m_next < m_steps.size())
                m_steps[m_next++](*dialog);
            else
            {
                m_cancelled = true;
                dialog->EndDialog(QDialog::kCancelled);
            }
        }
        catch (const std::exception& error)
        {
            // A step that met another dialog than it expects fails its test, not hangs it.
            ADD_FAILURE() << "dialog step " << m_next << ": " << error.what();
            m_cancelled = true;
            dialog->EndDialog(QDialog::kCancelled);
        }
        m_running = false;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_running = false;
    bool m_cancelled = false;
    wxTimer m_timer;
};

/// The text control the binding made for the dialog's control of that identifier.
inline wxTextCtrl* TextOf(const QBaseWindow& window, int identifier)
{
    return dynamic_cast<wxTextCtrl*>(PeerOf(window).FindNativeControl(identifier));
}

/// Sends a key as the toolkit does before any control sees it.
inline void PressKeyOn(wxWindow* focus, int key)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(focus);
    (void)focus->ProcessWindowEvent(event);
}

/// Waits until the window's client panel shows, then has it paint what is due.
inline void ShowPainted(const QBaseWindow& window)
{
    wxWindow* panel = PeerOf(window).GetClientPanel();
    (void)RunLoopUntil([panel] { return panel->IsShownOnScreen(); });
    panel->Update();
}

/// Writes what the window's client panel shows as a PNG under the test output folder.
inline bool SaveScreenshot(const QBaseWindow& window, const std::string& name)
{
    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(PeerOf(window).GetClientPanel(), size);
    const std::string path = (OutputFolder() / name).string();
    return WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str());
}
