/*
 * Keeps the one set of toolbar options and two installed callbacks, one told of changes and one
 * supplying shortcut texts.
 */
#include "ui/ToolBarOptions.h"

#include <utility>

namespace
{
ToolBarOptions s_options;
std::function<void()> s_listener;
std::function<std::string(int)> s_shortcutText;
} // namespace

const ToolBarOptions& ToolBarOptions::Get()
{
    return s_options;
}

void ToolBarOptions::Set(const ToolBarOptions& options)
{
    if (options == s_options)
        return;
    // Stored before the listener runs, so a listener that calls Get reads the new values.
    s_options = options;
    if (s_listener)
        s_listener();
}

std::function<void()> ToolBarOptions::InstallListener(std::function<void()> listener)
{
    return std::exchange(s_listener, std::move(listener));
}

void ToolBarOptions::InstallShortcutText(std::function<std::string(int number)> text)
{
    s_shortcutText = std::move(text);
}

std::string ToolBarOptions::GetShortcutText(int number)
{
    return s_shortcutText ? s_shortcutText(number) : std::string();
}
