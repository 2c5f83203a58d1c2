/*
 * Runs the dialog in which the user changes shortcut keys and toolbar options, and keeps the
 * result in the settings store. The keyboard page edits a working copy of the shortcuts that
 * replaces the caller's on OK, while the options page changes the global ToolBarOptions at once,
 * so Cancel has to set the earlier values back. On the keyboard page a choice flows downwards: the
 * category fills the command list, the command fills the key list, and both the key list and the
 * key field decide which buttons are enabled. List rows serve as indexes into the page's vectors,
 * so the two must be filled in the same order.
 */
#include "app/CustomizeDialog.h"

#include "app/Application.h"
#include "app/CommandExecutes.h"
#include "app/KeyboardShortcuts.h"
#include "app/MainFrameGalvora.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"
#include "resources/MenuResources.h"
#include "ui/QApplication.h"
#include "ui/QMenuBar.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QTabDialog.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int kDialogResource = 10640;
constexpr int kDialogWidth = 450;
constexpr int kDialogHeight = 450;
constexpr int kMainMenu = 104;
constexpr int kNoSheetMenu = 441;
constexpr const char* kTitle = "Customize";
constexpr const char* kStoreKey = "CommandBars";

// The keyboard page's controls.
constexpr int kCategories = 1350;
constexpr int kCommands = 1100;
constexpr int kKeys = 1101;
constexpr int kKeyField = 1300;
constexpr int kHolder = 1001;
constexpr int kAssign = 4;
constexpr int kRemove = 5;
constexpr int kResetAll = 6;
// The options page's check boxes.
constexpr int kShowTips = 1600;
constexpr int kShortcutsInTips = 1601;
constexpr int kLargeIcons = 1602;

/// The options as kept: value name and member.
struct StoredOption
{
    const char* name;
    bool ToolBarOptions::*member;
};
// Loading and saving both walk this table, so an option is kept by adding a row here. Renaming a
// value makes the program miss what users have already stored under the old name.
constexpr StoredOption kStoredOptions[] = {
    {"ShowTips", &ToolBarOptions::showTips},
    {"ShortcutsInTips", &ToolBarOptions::showShortcutsInTips},
    {"LargeIcons", &ToolBarOptions::largeIcons},
};

// A number without a registered command gives an empty text, so callers can build messages and
// lists without testing for null.
std::string CommandName(int number)
{
    const NCmd* command = NCommandManager::Instance().FindCommand(number);
    return command != nullptr ? command->GetName().GetName().GetText() : std::string();
}

/// The menu text without its access-letter marks ("&&" stays one '&').
std::string WithoutAmpersands(const char* text)
{
    std::string out;
    for (const char* c = text; *c != 0; ++c)
    {
        // For example "&File" becomes "File" and "Cut && Paste" becomes "Cut & Paste". A single
        // '&' at the very end is dropped too, because the character after it is the terminating
        // zero.
        if (*c == '&')
        {
            if (c[1] != '&')
                continue;
            ++c;
        }
        out += *c;
    }
    return out;
}

// Walks the entries depth first, so the commands of submenus land flat in numbers, in menu order.
// A command is taken when it is registered, is present on the shown menu bar (null skips this
// test) and is not in numbers yet; a repeated command therefore keeps its first place.
void AddCommands(const std::vector<MenuEntry>& entries, const QMenuBar* shown,
                 std::vector<int>& numbers)
{
    for (const MenuEntry& entry : entries)
    {
        if (entry.kind == MenuEntry::Kind::Popup)
            AddCommands(entry.entries, shown, numbers);
        else if (entry.kind == MenuEntry::Kind::Command &&
                 NCommandManager::Instance().FindCommand(entry.number) != nullptr &&
                 (shown == nullptr || shown->FindControl(entry.number) != nullptr) &&
                 std::find(numbers.begin(), numbers.end(), entry.number) == numbers.end())
            numbers.push_back(entry.number);
    }
}

void SetText(QControlsSupervisor& window, int identifier, const std::string& text)
{
    if (QTextControl* control = window.GetTextControl(identifier))
        control->SetText(NStr(text.c_str()));
}

void SetChecked(QControlsSupervisor& window, int identifier, bool checked)
{
    if (QToggleControl* control = window.GetToggleControl(identifier))
        control->SetChecked(checked);
}

bool IsChecked(const QControlsSupervisor& window, int identifier)
{
    QToggleControl* control = window.GetToggleControl(identifier);
    return control != nullptr && control->IsChecked();
}

void SetEnabled(QControlsSupervisor& window, int identifier, bool enabled)
{
    if (QControl* control = window.FindControl(identifier))
        control->SetState(enabled ? 2 : 3);
}

// The handler is a template argument, so the lambda needs no capture: it finds the page again by
// casting the supervisor it is called with. A control that the resource lacks is skipped.
template <class Page, void (Page::*handler)()> void OnControl(QControl* control)
{
    if (control == nullptr)
        return;
    control->SetActionCallback(
        [](QControlsSupervisor* supervisor, QControl*)
        {
            if (auto* page = dynamic_cast<Page*>(supervisor))
                (page->*handler)();
        });
}
} // namespace

ShortcutAssignment AssignShortcut(KeyboardShortcuts& shortcuts, int modifiers, int key, int number,
                                  QBaseWindow* parent)
{
    const std::string keyText = AcceleratorResources::KeyText(modifiers, key);
    // A combination without a text is refused like a reserved one, since neither the question
    // below nor the key list could name it.
    if (KeyboardShortcuts::IsReserved(modifiers, key) || keyText.empty())
    {
        ShowMessage(parent, NMessageKind::Information, NStr(kTitle),
                    NStr(("The key " + keyText + " cannot be assigned.").c_str()),
                    NStr("The program needs this key for its own work."), -1);
        return ShortcutAssignment::Reserved;
    }
    const int holder = shortcuts.FindCommand(modifiers, key);
    // Tested before the question, so the user is not asked to move a key from a command to itself.
    if (holder == number)
        return ShortcutAssignment::Unchanged;
    // A key of a number that is no command runs nothing: it moves without a question.
    if (holder >= 0 && NCommandManager::Instance().FindCommand(holder) != nullptr &&
        !AskQuestion(parent, QuestionKey::NoKey, NStr(kTitle),
                     NStr(("The key " + keyText + " is assigned to \"" + CommandName(holder) +
                           "\". Do you want to assign it to \"" + CommandName(number) + "\"?")
                              .c_str()),
                     NString::Empty(), NString::Empty(), false, NStr("Yes"), NStr("No"), false,
                     false))
        return ShortcutAssignment::Declined;
    return shortcuts.Assign(modifiers, key, number) ? ShortcutAssignment::Assigned
                                                    : ShortcutAssignment::Unchanged;
}

std::vector<CommandCategory> GetCommandCategories(int menuId)
{
    std::vector<CommandCategory> categories;
    QApplication* application = QApplication::Get();
    // A menu bar without a peer counts as absent; the categories then take the registered commands
    // of the menu resource unfiltered.
    const QMenuBar* shown = application != nullptr && application->GetMenuBar().GetPeer() != nullptr
                                ? &application->GetMenuBar()
                                : nullptr;
    if (const MenuTemplate* menu = MenuResources::Find(menuId))
        for (const MenuEntry& top : menu->entries)
        {
            if (top.kind != MenuEntry::Kind::Popup)
                continue;
            CommandCategory category{WithoutAmpersands(top.text), {}};
            AddCommands(top.entries, shown, category.numbers);
            // A menu whose commands are all unregistered or gone from the menu bar gives no
            // category, so the user does not meet an empty one.
            if (!category.numbers.empty())
                categories.push_back(std::move(category));
        }
    CommandCategory all{"All Commands", {}};
    for (const NCmd* command : NCommandManager::Instance().GetCommands())
        all.numbers.push_back(command->GetId());
    // The comparison is by character code, so "Zoom" sorts before "about". Commands with equal
    // names keep the order in which the manager lists them.
    std::stable_sort(all.numbers.begin(), all.numbers.end(),
                     [](int a, int b) { return CommandName(a) < CommandName(b); });
    categories.push_back(std::move(all));
    CommandCategory builtIn{"Built-in Menus", {}};
    // Passing null for the menu bar lets commands that were taken off it still be found here. Both
    // menus fill the same vector, so a command that is in both appears once.
    for (const int id : {kMainMenu, kNoSheetMenu})
        if (const MenuTemplate* menu = MenuResources::Find(id))
            AddCommands(menu->entries, nullptr, builtIn.numbers);
    categories.push_back(std::move(builtIn));
    return categories;
}

ToolBarOptions LoadToolBarOptions(NSettingsStore& store)
{
    ToolBarOptions options;
    for (const auto& [name, member] : kStoredOptions)
    {
        NString value;
        // A value that is missing leaves the member at its default. Any stored text other than "0"
        // switches the option on, so "1" and "yes" read alike.
        if (store.GetValue(RegistryKey::kCurrentUser, NStr(kStoreKey), NStr(name), value))
            options.*member = !value.IsEqual(NStr("0"));
    }
    return options;
}

bool SaveToolBarOptions(NSettingsStore& store, const ToolBarOptions& options)
{
    bool saved = true;
    // SetValue stands to the left of &&, so a failure does not stop the later options from being
    // written. If the second of three is refused, the third is still tried and the answer is
    // false.
    for (const auto& [name, member] : kStoredOptions)
        saved = store.SetValue(RegistryKey::kCurrentUser, NStr(kStoreKey), NStr(name),
                               NStr(options.*member ? "1" : "0")) &&
                saved;
    return saved;
}

bool SaveCustomization(const KeyboardShortcuts& shortcuts, const ToolBarOptions& options,
                       NSettingsStore& store)
{
    // Both are tried: the store may take one and refuse the other.
    const bool keysSaved = shortcuts.Save(store);
    // The reason is taken before the options are saved, because that save may replace the store's
    // last failure. When both fail, the message gives the reason for the keys.
    NString failure = keysSaved ? NString() : store.GetLastFailure();
    const bool optionsSaved = SaveToolBarOptions(store, options);
    if (keysSaved && optionsSaved)
        return true;
    if (keysSaved)
        failure = store.GetLastFailure();
    ShowMessage(nullptr, NMessageKind::Error, NStr(kTitle),
                NStr("The customization cannot be kept for the next start."),
                NString(failure, NStr("\nIt holds until the program ends.")), -1);
    return false;
}

CustomizeKeyboardPage::CustomizeKeyboardPage(KeyboardShortcuts& shortcuts,
                                             std::vector<CommandCategory> categories)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_shortcuts(shortcuts), m_categories(std::move(categories))
{
    SetTitle(NStr("Keyboard"));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::OnCategoryChosen>(
        FindControl(kCategories));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::OnCommandChosen>(
        FindControl(kCommands));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::UpdateButtons>(FindControl(kKeys));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::OnKeyField>(FindControl(kKeyField));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::AssignKey>(FindControl(kAssign));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::RemoveKey>(FindControl(kRemove));
    OnControl<CustomizeKeyboardPage, &CustomizeKeyboardPage::ResetAll>(FindControl(kResetAll));
    // The names go in in the order of m_categories, because OnCategoryChosen uses the selected row
    // as an index into it.
    if (QPopUpList* list = GetPopUpList(kCategories))
        for (const CommandCategory& category : m_categories)
            list->InsertItem(NStr(category.name.c_str()), -1);
    // Comes last, as it needs the filled category list; it also fills the command and key lists
    // and sets the buttons for the first time.
    SelectCategory(0);
}

void CustomizeKeyboardPage::OnCategoryChosen()
{
    QPopUpList* list = GetPopUpList(kCategories);
    SelectCategory(list != nullptr ? list->GetSelection() : -1);
}

void CustomizeKeyboardPage::OnCommandChosen()
{
    FillKeys();
    OnKeyField();
}

// Shows the commands of the category at index and selects the first. An index outside the
// categories empties the command list, which leaves no command chosen. m_commands and the list are
// refilled together, since GetCommand translates a row of one into a number of the other.
void CustomizeKeyboardPage::SelectCategory(int index)
{
    m_commands.clear();
    if (index >= 0 && index < int(m_categories.size()))
        m_commands = m_categories[std::size_t(index)].numbers;
    if (QPopUpList* list = GetPopUpList(kCategories); list != nullptr && index >= 0)
        list->SetSelection(index);
    if (QScrollList* list = GetScrollList(kCommands))
    {
        list->Clear();
        for (const int number : m_commands)
            list->InsertItem(NStr(CommandName(number).c_str()), -1);
    }
    // An empty category passes -1, which selects nothing but still clears the keys of the previous
    // command.
    SelectCommand(m_commands.empty() ? -1 : 0);
}

void CustomizeKeyboardPage::SelectCommand(int index)
{
    if (QScrollList* list = GetScrollList(kCommands); list != nullptr && index >= 0)
        list->SetSelected(index, true);
    // Called directly rather than left to the list's callback, so the page is also brought up to
    // date when index is -1 and no row gets selected.
    OnCommandChosen();
}

int CustomizeKeyboardPage::GetCommand() const
{
    QScrollList* list = GetScrollList(kCommands);
    const int index = list != nullptr ? list->GetValue() : -1;
    // The row is checked against m_commands, so a missing list, no selection and a row beyond the
    // end all give -1.
    return index >= 0 && index < int(m_commands.size()) ? m_commands[std::size_t(index)] : -1;
}

void CustomizeKeyboardPage::FillKeys()
{
    QScrollList* list = GetScrollList(kKeys);
    if (list == nullptr)
        return;
    list->Clear();
    // The rows follow the order of GetKeys; RemoveKey relies on this to get from the selected row
    // back to the key.
    for (const AcceleratorEntry& entry : m_shortcuts.GetKeys(GetCommand()))
        list->InsertItem(NStr(AcceleratorResources::KeyText(entry.modifiers, entry.key).c_str()),
                         -1);
    if (list->GetCount() > 0)
        list->SetSelected(0, true);
    // Needed after every refill, because "Remove" depends on whether a key is selected now.
    UpdateButtons();
}

// Modifiers and key are to be used only when the answer is true.
bool CustomizeKeyboardPage::ReadKeyField(int& modifiers, int& key) const
{
    QTextControl* field = GetTextControl(kKeyField);
    if (field == nullptr)
        return false;
    NString text;
    field->GetText(text);
    return AcceleratorResources::ParseKeyText(text.GetText(), modifiers, key);
}

void CustomizeKeyboardPage::OnKeyField()
{
    int modifiers = 0;
    int key = 0;
    std::string holder;
    if (ReadKeyField(modifiers, key))
    {
        // Looks in the working copy, so a key assigned or removed since the dialog opened already
        // shows its new state.
        const int number = m_shortcuts.FindCommand(modifiers, key);
        // Reserved is tested first, so such a key is reported as reserved even if a command is
        // listed for it. A field that names no key leaves the holder text empty.
        if (KeyboardShortcuts::IsReserved(modifiers, key))
            holder = "Reserved by the program";
        else if (number < 0 || NCommandManager::Instance().FindCommand(number) == nullptr)
            holder = "Currently assigned to: [Unassigned]";
        else
            holder = "Currently assigned to: " + CommandName(number);
    }
    SetText(*this, kHolder, holder);
    UpdateButtons();
}

void CustomizeKeyboardPage::UpdateButtons()
{
    int modifiers = 0;
    int key = 0;
    // What counts is whether the field names a key; the values read are dropped. A reserved key
    // still enables "Assign", and AssignShortcut then explains the refusal.
    SetEnabled(*this, kAssign, GetCommand() >= 0 && ReadKeyField(modifiers, key));
    QScrollList* keys = GetScrollList(kKeys);
    SetEnabled(*this, kRemove, keys != nullptr && keys->GetValue() >= 0);
}

void CustomizeKeyboardPage::AssignKey()
{
    int modifiers = 0;
    int key = 0;
    const int number = GetCommand();
    if (number < 0 || !ReadKeyField(modifiers, key))
        return;
    // The field is emptied when the key was really given to the command. After a refusal or a "No"
    // the typed key stays, so the user can change it or choose another command.
    if (AssignShortcut(m_shortcuts, modifiers, key, number, this) == ShortcutAssignment::Assigned)
    {
        SetText(*this, kKeyField, "");
        SetText(*this, kHolder, "");
    }
    // Follows the clearing above, because it ends in UpdateButtons, which reads the key field
    // again.
    FillKeys();
}

void CustomizeKeyboardPage::RemoveKey()
{
    QScrollList* list = GetScrollList(kKeys);
    const int index = list != nullptr ? list->GetValue() : -1;
    // This is a copy, so the entry taken from it stays valid while Remove changes the shortcuts.
    const std::vector<AcceleratorEntry> keys = m_shortcuts.GetKeys(GetCommand());
    if (index < 0 || index >= int(keys.size()))
        return;
    const AcceleratorEntry& entry = keys[std::size_t(index)];
    (void)m_shortcuts.Remove(entry.modifiers, entry.key, entry.number);
    FillKeys();
    // The removed key may be the one named in the key field, whose holder text would otherwise
    // still show the old command.
    OnKeyField();
}

void CustomizeKeyboardPage::ResetAll()
{
    // Resets the working copy, so Cancel undoes this as well.
    m_shortcuts.ResetAll();
    FillKeys();
    OnKeyField();
}

CustomizeOptionsPage::CustomizeOptionsPage()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false)
{
    SetTitle(NStr("Options"));
    const ToolBarOptions& options = ToolBarOptions::Get();
    SetChecked(*this, kShowTips, options.showTips);
    SetChecked(*this, kShortcutsInTips, options.showShortcutsInTips);
    SetChecked(*this, kLargeIcons, options.largeIcons);
    SetEnabled(*this, kShortcutsInTips, options.showTips);
    // The callbacks are set after the boxes are filled, so filling cannot run Apply, which would
    // read boxes not yet set and make them the global options.
    for (const int identifier : {kShowTips, kShortcutsInTips, kLargeIcons})
        OnControl<CustomizeOptionsPage, &CustomizeOptionsPage::Apply>(FindControl(identifier));
}

ToolBarOptions CustomizeOptionsPage::GetValues() const
{
    ToolBarOptions options;
    // A check box that the resource lacks reads as off.
    options.showTips = IsChecked(*this, kShowTips);
    options.showShortcutsInTips = IsChecked(*this, kShortcutsInTips);
    options.largeIcons = IsChecked(*this, kLargeIcons);
    return options;
}

void CustomizeOptionsPage::Apply()
{
    const ToolBarOptions options = GetValues();
    // The box is disabled but keeps its check mark, so switching the tips off and on again brings
    // the earlier choice back.
    SetEnabled(*this, kShortcutsInTips, options.showTips);
    ToolBarOptions::Set(options);
}

namespace
{
void AcceptAction(QControlsSupervisor* supervisor, QControl*)
{
    if (auto* dialog = dynamic_cast<QTabDialog*>(supervisor))
        dialog->Accept();
}
} // namespace

bool ShowCustomizeDialog(KeyboardShortcuts& shortcuts, int menuId)
{
    static const QTabDialog::Button kButtons[] = {{"OK", &AcceptAction}, {"Cancel", nullptr}};
    // Must be a copy taken before the dialog runs, because the options page overwrites the global
    // options with each click.
    const ToolBarOptions before = ToolBarOptions::Get();
    // Declared before the dialog, so it is destroyed after it; the keyboard page holds a reference
    // to this copy.
    KeyboardShortcuts working = shortcuts;
    QTabDialog dialog(QWindowResource(kDialogResource), nullptr, NStr(kTitle), NString::Empty(),
                      kButtons, 2);
    // Sized to its pages, as the resource lays them out (262 by 246 dialog units).
    dialog.SetSize(QPoint(kDialogWidth, kDialogHeight));
    dialog.Center(true, true, nullptr);
    auto* keyboard = new CustomizeKeyboardPage(working, GetCommandCategories(menuId));
    auto* options = new CustomizeOptionsPage;
    NDynamicArray<QBaseWindow*> pages;
    (void)pages.Add(keyboard);
    (void)pages.Add(options);
    if (dialog.Run(pages) != QDialog::kAccepted)
    {
        // The shortcuts need no such step, since the working copy is simply dropped.
        ToolBarOptions::Set(before);
        return false;
    }
    // The new keys hold for this run even if saving fails. SaveCustomization tells the user about
    // that itself, so its answer does not change the result here.
    shortcuts = working;
    (void)SaveCustomization(shortcuts, ToolBarOptions::Get(), NSettingsStore::Get());
    return true;
}

void InstallCustomizeExecute()
{
    CommandExecutes::Set(41044,
                         [](NCmd&, CommandContext&)
                         {
                             MainFrameGalvora* frame = MainFrameGalvora::Get();
                             Application* application = Application::Get();
                             if (frame == nullptr || application == nullptr)
                                 return true;
                             const int menuId =
                                 application->GetApplicationMode() == 1 ? kNoSheetMenu : kMainMenu;
                             // After Cancel the frame is left alone, as the shortcuts and options
                             // are what they were before.
                             if (ShowCustomizeDialog(frame->GetShortcuts(), menuId))
                                 frame->ApplyCustomization();
                             return true;
                         });
}
