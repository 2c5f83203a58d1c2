/*
 * Drives the Customize dialog through its keyboard and options pages and checks what OK and Cancel
 * leave in the shortcuts, the toolbar options and the settings store. Each test hands lambdas to a
 * DialogSteps object before it calls ShowCustomizeDialog; they act on the running dialog and copy
 * what they see into locals, which are checked after the call returns. The settings store, the
 * command table and the toolbar options are process-wide, so the fixture sets them up for each
 * test and clears or restores them afterwards.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "app/CommandTable.h"
#include "app/CustomizeDialog.h"
#include "app/KeyboardShortcuts.h"
#include "base/NString.h"
#include "command/NCommandManager.h"
#include "platform/NSettingsStore.h"
#include "ui/QPushText.h"
#include "ui/QScrollList.h"
#include "ui/QTabCtrl.h"
#include "ui/QTabDialog.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"
#include "ui/ToolBarOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr int kCtrl = AcceleratorEntry::kCtrl;
constexpr int kCustomize = 41044;
constexpr int kOpenFiles = 4401;

template <class Page> Page* PageAt(QDialog& dialog, int index)
{
    // The dialog must be a QTabDialog, as that cast is unchecked; a page of another type than Page
    // gives null.
    return dynamic_cast<Page*>(static_cast<QTabDialog&>(dialog).GetTabCtrl()->GetPage(index));
}

std::string TextOfControl(const QControlsSupervisor& window, int identifier)
{
    NString text;
    // An identifier without a text control leaves the text empty, so a wrong number fails a
    // comparison instead of crashing.
    if (QTextControl* control = window.GetTextControl(identifier))
        control->GetText(text);
    return text.GetText();
}

std::vector<std::string> ListItems(const QControlsSupervisor& window, int identifier)
{
    std::vector<std::string> items;
    QScrollList* list = window.GetScrollList(identifier);
    // A missing list gives the same empty result as a list without rows.
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
    {
        NString text;
        list->GetItemText(i, text);
        items.emplace_back(text.GetText());
    }
    return items;
}

/// A key pressed in the page's key field, as the toolkit delivers it.
void PressInKeyField(const QBaseWindow& page, int key, bool control)
{
    wxTextCtrl* field = TextOf(page, 1300);
    // A failed assertion leaves this helper only; the calling step goes on.
    ASSERT_NE(field, nullptr);
    // ProcessEvent runs the handlers before it returns, so a step can read the page's texts and
    // button states straight after the key.
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_controlDown = control;
    event.SetEventObject(field);
    (void)field->GetEventHandler()->ProcessEvent(event);
}

class CustomizeDialogGuiTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, so store exists before its address is
    // installed, and m_previousStore then takes the store that was installed before.
    CustomizeDialogGuiTest() : m_previousStore(NSettingsStore::Install(&store))
    {
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
        ToolBarOptions::Set(ToolBarOptions{});
    }
    // The body runs before the members are destroyed: the earlier store is back in place while
    // store still exists, so no pointer to a dead store stays installed.
    ~CustomizeDialogGuiTest() override
    {
        ToolBarOptions::Set(ToolBarOptions{});
        NCommandManager::Instance().DeleteAllCommands();
        (void)NSettingsStore::Install(m_previousStore);
    }

    TempFolder home;
    // The file lies in home, so home has to stay declared above: it is built first and removed
    // last.
    NSettingsStore store{NFilePath(NFilePath::Empty(), NStr((home / "Registry.xml").c_str()))};
    ShownApplication shown;
    MessageRecorder boxes;

private:
    NSettingsStore* m_previousStore;
};
} // namespace

// The first step gives Ctrl+O to "Customize", the second resets all keys, assigns it again and
// turns large icons off, and the third presses OK.
TEST_F(CustomizeDialogGuiTest, AKeyPressedInTheFieldIsAssignedAfterTheQuestionAndKeptOnOK)
{
    KeyboardShortcuts shortcuts;
    std::vector<std::string> titles;
    std::string freeHolder;
    std::string takenHolder;
    std::vector<std::string> keysAfterAssign;
    std::vector<std::string> keysAfterReset;
    bool smallIconsAtOnce = false;
    // The flags start as the opposite of what is expected, so a step that never runs fails the
    // test.
    bool assignEnabledEmpty = true;
    bool assignEnabled = false;
    int shots = 0;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            QTabCtrl& tabs = *static_cast<QTabDialog&>(dialog).GetTabCtrl();
            for (int i = 0; i < tabs.GetPageCount(); ++i)
            {
                NString title;
                tabs.GetPage(i)->GetTitle(title);
                titles.emplace_back(title.GetText());
            }
            auto* keyboard = PageAt<CustomizeKeyboardPage>(dialog, 0);
            ASSERT_NE(keyboard, nullptr);
            // "Tools" of the menu without a sheet: "Options", then "Customize".
            keyboard->SelectCategory(4);
            keyboard->SelectCommand(1);
            // Everything below relies on this selection; the second step keeps using it without
            // choosing the command again.
            ASSERT_EQ(keyboard->GetCommand(), kCustomize);
            assignEnabledEmpty = PeerOf(*keyboard).FindNativeControl(4)->IsEnabled();
            PressInKeyField(*keyboard, 'K', true);
            freeHolder = TextOfControl(*keyboard, 1001);
            assignEnabled = PeerOf(*keyboard).FindNativeControl(4)->IsEnabled();
            // Replaces Ctrl+K in the field before it was assigned, which is why the command's list
            // later holds Ctrl+O alone.
            PressInKeyField(*keyboard, 'O', true);
            takenHolder = TextOfControl(*keyboard, 1001);
            ASSERT_EQ(TextOfControl(*keyboard, 1300), "Ctrl+O");
            keyboard->GetPushText(4)->Click(); // "Assign", answered "Yes"
            keysAfterAssign = ListItems(*keyboard, 1101);
            // Gives the dialog time to draw before its picture is taken.
            RunLoopFor(150ms);
            shots += SaveScreenshot(dialog, "customize-keyboard.png") ? 1 : 0;
        },
        [&](QDialog& dialog)
        {
            auto* keyboard = PageAt<CustomizeKeyboardPage>(dialog, 0);
            // Reset All and back: the table's keys, then Ctrl+O once more.
            keyboard->GetPushText(6)->Click();
            // "Customize" has no key in the built-in table, so its list is empty after the reset.
            keysAfterReset = ListItems(*keyboard, 1101);
            PressInKeyField(*keyboard, 'O', true);
            keyboard->GetPushText(4)->Click();
            auto* options = PageAt<CustomizeOptionsPage>(dialog, 1);
            ASSERT_NE(options, nullptr);
            static_cast<QTabDialog&>(dialog).GetTabCtrl()->SelectPage(1);
            options->GetToggleControl(1602)->SetChecked(false);
            // Puts the page's toggles into ToolBarOptions while the dialog is still open; the next
            // line reads the change before OK is pressed.
            options->Apply();
            smallIconsAtOnce = !ToolBarOptions::Get().largeIcons;
            RunLoopFor(150ms);
            shots += SaveScreenshot(dialog, "customize-options.png") ? 1 : 0;
        },
        [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); },
    });
    ASSERT_TRUE(ShowCustomizeDialog(shortcuts, 441));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(titles, (std::vector<std::string>{"Keyboard", "Options"}));
    EXPECT_EQ(freeHolder, "Currently assigned to: [Unassigned]");
    // "Assign" waits for a key.
    EXPECT_FALSE(assignEnabledEmpty);
    EXPECT_TRUE(assignEnabled);
    EXPECT_EQ(takenHolder, "Currently assigned to: Open Files");
    EXPECT_EQ(keysAfterAssign, std::vector<std::string>{"Ctrl+O"});
    EXPECT_EQ(keysAfterReset, std::vector<std::string>{});
    EXPECT_TRUE(smallIconsAtOnce);
    EXPECT_EQ(shots, 2);
    // Two questions: one per move of Ctrl+O away from "Open Files".
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_NE(boxes.Messages()[0].text.find("\"Open Files\""), std::string::npos);

    // OK hands the keys back and keeps them with the options for the next start.
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'O'), kCustomize);
    // A fresh object loaded from the same store plays the next start: it finds the key only if OK
    // wrote it, not merely handed it back in shortcuts.
    KeyboardShortcuts next;
    next.Load(store);
    EXPECT_EQ(next.FindCommand(kCtrl, 'O'), kCustomize);
    EXPECT_FALSE(LoadToolBarOptions(store).largeIcons);
}

// One step makes a valid key change, tries a reserved key and hides the tips, then presses Cancel,
// so there are real changes to drop.
TEST_F(CustomizeDialogGuiTest, CancelChangesNeitherTheKeysNorTheOptions)
{
    KeyboardShortcuts shortcuts;
    bool changedAtOnce = false;
    std::string reservedHolder;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            auto* keyboard = PageAt<CustomizeKeyboardPage>(dialog, 0);
            keyboard->SelectCategory(4);
            keyboard->SelectCommand(1);
            PressInKeyField(*keyboard, 'K', true);
            keyboard->GetPushText(4)->Click();
            // Esc, even with Ctrl, stays the program's: refused with a message.
            PressInKeyField(*keyboard, WXK_ESCAPE, true);
            reservedHolder = TextOfControl(*keyboard, 1001);
            keyboard->GetPushText(4)->Click();
            auto* options = PageAt<CustomizeOptionsPage>(dialog, 1);
            options->GetToggleControl(1600)->SetChecked(false);
            options->Apply();
            // Shows that the option did change while the dialog ran; showTips being true again
            // afterwards is then the work of Cancel.
            changedAtOnce = !ToolBarOptions::Get().showTips;
            dialog.GetPushText(2)->Click();
        },
    });
    EXPECT_FALSE(ShowCustomizeDialog(shortcuts, 104));
    EXPECT_TRUE(changedAtOnce);
    EXPECT_EQ(reservedHolder, "Reserved by the program");
    // Ctrl+K is free and raises no question, so the only box is the refusal of Ctrl+Esc.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "The key Ctrl+Esc cannot be assigned.");
    EXPECT_TRUE(ToolBarOptions::Get().showTips);
    // The Ctrl+K assigned on the page has not reached the caller's shortcuts.
    EXPECT_TRUE(shortcuts.IsBuiltIn());
    NString kept;
    // After Cancel there is no Shortcuts value in the store at all, not even one with the
    // unchanged keys.
    EXPECT_FALSE(store.GetValue(1, NStr("CommandBars"), NStr("Shortcuts"), kept));
}
