#pragma once

#include "ui/QWindow.h"
#include "ui/ToolBarOptions.h"

#include <string>
#include <vector>

class KeyboardShortcuts;
class NSettingsStore;

/// What became of a key the user gave a command on the "Keyboard" page.
enum class ShortcutAssignment
{
    Assigned,
    Reserved,  // the program keeps the key for its own work; told in a message
    Declined,  // the key runs another command and the user kept it there
    Unchanged, // the command has the key already
};

/// Gives the key to number: a reserved key is refused with a message; a key that runs another
/// command moves only after the user agrees.
ShortcutAssignment AssignShortcut(KeyboardShortcuts& shortcuts, int modifiers, int key, int number,
                                  QBaseWindow* parent);

/// A command category of the "Keyboard" page and its registered commands, in menu order (by
/// name for "All Commands").
struct CommandCategory
{
    std::string name;
    std::vector<int> numbers;
};
/// The top-level menus of the menu resource menuId (titles without '&', only the commands the
/// application's menu bar still shows when it has one), then "All Commands" and "Built-in
/// Menus" (the commands of both menus of the frame).
[[nodiscard]] std::vector<CommandCategory> GetCommandCategories(int menuId);

/// The user's toolbar options, kept beside the toolbar layout; the defaults when none were kept.
[[nodiscard]] ToolBarOptions LoadToolBarOptions(NSettingsStore& store);
bool SaveToolBarOptions(NSettingsStore& store, const ToolBarOptions& options);
/// Keeps the keys and the toolbar options in store for the next start. When the store refuses,
/// the user is told, with the file and the store's reason, and false is answered.
bool SaveCustomization(const KeyboardShortcuts& shortcuts, const ToolBarOptions& options,
                       NSettingsStore& store);

/// "Keyboard" (resource 10641): a category's commands, the keys of the chosen one, the key
/// field with the command that holds its key, "Assign", "Remove" and "Reset All". Works on
/// shortcuts, which the dialog copies back on OK.
class CustomizeKeyboardPage : public QWindow
{
public:
    static constexpr int kResourceId = 10641;
    CustomizeKeyboardPage(KeyboardShortcuts& shortcuts, std::vector<CommandCategory> categories);

    void SelectCategory(int index);
    void SelectCommand(int index);
    /// The key field changed: what holds its key shows under it.
    void OnKeyField();
    void AssignKey();
    void RemoveKey();
    void ResetAll();
    void UpdateButtons();
    /// The chosen command; -1 when none.
    [[nodiscard]] int GetCommand() const;

private:
    void OnCategoryChosen();
    void OnCommandChosen();
    void FillKeys();
    /// The key of the key field; false when it names none.
    bool ReadKeyField(int& modifiers, int& key) const;

    KeyboardShortcuts& m_shortcuts;
    std::vector<CommandCategory> m_categories;
    std::vector<int> m_commands; // of the list, in its order
};

/// "Options" (resource 10642): the toolbar options, applied at once.
class CustomizeOptionsPage : public QWindow
{
public:
    static constexpr int kResourceId = 10642;
    CustomizeOptionsPage();
    /// The check boxes applied to the toolbars.
    void Apply();
    [[nodiscard]] ToolBarOptions GetValues() const;
};

/// The "Customize" dialog (resource 10640) over shortcuts with the categories of menuId; on OK
/// the keys and the toolbar options are kept for the user and true is answered; Cancel puts the
/// toolbar options back and changes nothing.
bool ShowCustomizeDialog(KeyboardShortcuts& shortcuts, int menuId);
/// The execute of "Customize" (41044) on the main frame: the dialog, then after OK the menu
/// edits, the keys in the menus and the toolbars' states again. Always reports success.
void InstallCustomizeExecute();
