#pragma once

class Menu;

/// The image stacks' two menus: the layout menu and the pane selection menu.
struct StackMenus
{
    Menu& layout;
    Menu& selection;
};

/// The stack menus, both built on the first call and kept until the process ends.
[[nodiscard]] StackMenus GetStackMenus();

// The history window's item menus, built before the program's main code runs and kept until the
// process ends.

/// A parameter item: "Modify".
[[nodiscard]] Menu& GetParameterItemMenu();
/// An action script item: "Set User Action", then the clipboard commands.
[[nodiscard]] Menu& GetActionScriptItemMenu();
/// An action item: "Copy".
[[nodiscard]] Menu& GetActionItemMenu();
