/*
 * Sends wxWidgets key events to the native window behind a pane and checks that the pane receives
 * each press and each release once, in order, under a different numbering. The pane keeps presses
 * and releases in separate lists, which are compared after the last event.
 */
#include "native/XRootPane.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// A pane over the main frame that records the keys it is given.
class KeyPane : public QRootPane
{
public:
    KeyPane() : QRootPane(false, false) {}

    bool OnKeyDown(int key) override
    {
        downs.push_back(key);
        return true;
    }
    bool OnKeyUp(int key) override
    {
        ups.push_back(key);
        return true;
    }

    std::vector<int> downs;
    std::vector<int> ups;
};

TEST(XRootPaneKeysGuiTest, KeysReachTheViewsAsVirtualKeyNumbers)
{
    ShownApplication app;
    auto* pane = new KeyPane;
    wxWindow* panel = static_cast<XRootPane*>(pane->GetPeer())->GetWindow();
    panel->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return panel->HasFocus(); }, 2s));

    // The letter 'a' is 97 as a character but is expected as 65, the number of 'A': a letter is
    // reported by its key, not by its case.
    const struct
    {
        int wxKey;
        int virtualKey;
    } keys[] = {{WXK_ESCAPE, 27}, {WXK_DELETE, 46}, {WXK_NUMPAD_LEFT, 37}, {'a', 65}};
    for (const auto& k : keys)
    {
        for (const wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP})
        {
            wxKeyEvent event(type);
            event.m_keyCode = k.wxKey;
            event.SetEventObject(panel);
            (void)panel->ProcessWindowEvent(event);
        }
    }
    EXPECT_EQ(pane->downs, (std::vector<int>{27, 46, 37, 65}));
    EXPECT_EQ(pane->ups, (std::vector<int>{27, 46, 37, 65}));
    delete pane;
}
} // namespace
