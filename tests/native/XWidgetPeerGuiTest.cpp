#include "native/XWidgetPeer.h"

#include "GuiFixtures.h"
#include "native/XModalLoop.h"
#include "native/XWindowPeer.h"
#include "resources/ResourceRegistry.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QDialog.h"
#include "ui/QModalLoop.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <stdexcept>

namespace
{
using enum ControlClass;
using namespace ControlFlag;

constexpr int kFocusDialogId = 7960;
constexpr int kOffFieldId = 1201;
constexpr int kNameFieldId = 1202;
constexpr int kNoteFieldId = 1203;

// clang-format off
/// The buttons come first in the template; of the fields, the first is disabled.
const DialogTemplate kFocusDialog{kFocusDialogId, "Focus", 8, "MS Sans Serif", 160, 70,
                                  DialogFlag::kSysMenu,
                                  {
                                      {Button, 1, kTabStop, 1, "OK", 50, 50, 50, 14},
                                      {Button, 0, kTabStop, 2, "Cancel", 105, 50, 50, 14},
                                      {Static, 0, 0, -1, "Name", 5, 7, 40, 10},
                                      {Edit, 0, kTabStop | kDisabled, kOffFieldId, "", 50, 5,
                                       105, 14},
                                      {Edit, 0, kTabStop, kNameFieldId, "", 50, 20, 105, 14},
                                      {Edit, 0, kTabStop, kNoteFieldId, "", 50, 35, 105, 14},
                                  }};
// clang-format on

/// The modal loop of the program, installed while it lives.
class InstalledModalLoop
{
public:
    InstalledModalLoop() : m_previous(QModalLoop::Install(&m_loop)) {}
    ~InstalledModalLoop() { (void)QModalLoop::Install(m_previous); }
    InstalledModalLoop(const InstalledModalLoop&) = delete;
    InstalledModalLoop& operator=(const InstalledModalLoop&) = delete;

private:
    XModalLoop m_loop;
    QModalLoop* m_previous;
};

wxWindow* NativeControl(const QBaseWindow& window, int identifier)
{
    auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer());
    if (peer == nullptr)
        throw std::runtime_error("the window has no native peer");
    return peer->FindNativeControl(identifier);
}

/// Runs the dialog modally; every 50 ms step is given the focused wx window until it answers
/// true or 2 s have passed, and then the run is cancelled. Whether a step answered true.
bool RunUntil(QDialog& dialog, const std::function<bool(wxWindow* focus)>& step)
{
    bool done = false;
    int polls = 0;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  // The activation arrives a little after the show.
                  done = done || step(wxWindow::FindFocus());
                  if (done || ++polls >= 40)
                      dialog.OnControlAction(QDialog::CancelId());
              });
    (void)poll.Start(50);
    EXPECT_FALSE(dialog.RunModal());
    return done;
}

TEST(XWidgetPeerGuiTest, EachModalRunStartsInTheFirstActiveField)
{
    const ShownApplication shown;
    const InstalledModalLoop loop;
    ResourceRegistry::AddDialog(&kFocusDialog);
    QDialog dialog(QWindowResource(kFocusDialogId), nullptr, QApplication::Get(), false, nullptr);
    ResourceRegistry::RemoveDialog(&kFocusDialog);
    wxWindow* name = NativeControl(dialog, kNameFieldId);
    wxWindow* note = NativeControl(dialog, kNoteFieldId);

    // The user moves on to the last field.
    EXPECT_TRUE(RunUntil(dialog,
                         [&](wxWindow* focus)
                         {
                             if (focus == name)
                                 dialog.FindControl(kNoteFieldId)->GetPeer()->SetFocus();
                             return focus == note;
                         }));
    // The next run starts in the first field again, not where the last one left off.
    EXPECT_TRUE(RunUntil(dialog, [&](wxWindow* focus) { return focus == name; }));
}
} // namespace
