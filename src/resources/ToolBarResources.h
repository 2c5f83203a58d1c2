#pragma once

#include <span>

/// One of the main frame's toolbars: its title, the number its saved layout knows it by, and
/// its command numbers in order (-1 makes the next button start a group).
struct ToolBarTemplate
{
    const char* title;
    int barId;
    std::span<const int> numbers;
};

/// The main frame's four toolbars, in the order the frame builds them.
[[nodiscard]] std::span<const ToolBarTemplate> GetMainToolBars();
