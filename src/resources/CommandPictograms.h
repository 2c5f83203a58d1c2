#pragma once

#include <span>
#include <string_view>

/// The program's own picture of a command icon: SVG text drawn on a 16 x 16 grid, with the name
/// of the desktop theme's icon that shows the same command where it has a standard meaning.
struct CommandPictogram
{
    int id = 0;
    std::string_view themeName; // empty for the program's own commands
    std::string_view svg;
};

/// The command icons by identifier (the identifiers the command table and the menus name).
class CommandPictograms
{
public:
    CommandPictograms() = delete;

    /// Every pictogram, by rising identifier.
    [[nodiscard]] static std::span<const CommandPictogram> All();
    /// The pictogram with that identifier; null when there is none.
    [[nodiscard]] static const CommandPictogram* Find(int id);
};
