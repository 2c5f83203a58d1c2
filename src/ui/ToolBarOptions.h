#pragma once

#include <functional>
#include <string>

/// How the main frame's toolbars show their tools: tips, the shortcut key in the tips, 24 or 16
/// pixel icons. Set applies them to the frame's bars at once (through the installed listener).
/// User-interface thread only.
struct ToolBarOptions
{
    bool showTips = true;
    bool showShortcutsInTips = true;
    bool largeIcons = true;

    [[nodiscard]] bool operator==(const ToolBarOptions&) const = default;

    [[nodiscard]] static const ToolBarOptions& Get();
    /// The options from now on; the listener runs when they changed.
    static void Set(const ToolBarOptions& options);
    /// What applies the options to the bars (the main frame); empty for none. Answers the one
    /// it replaces.
    static std::function<void()> InstallListener(std::function<void()> listener);
    /// The shortcut key of a command as the tips show it ("" for none); empty for none.
    static void InstallShortcutText(std::function<std::string(int number)> text);
    [[nodiscard]] static std::string GetShortcutText(int number);
};
