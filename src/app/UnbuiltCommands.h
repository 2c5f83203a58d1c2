#pragma once

#include <span>

/// The numbers of the table's commands whose execute operation is not built yet, by the
/// subsystem that will perform them. Until a subsystem installs its executes
/// (CommandExecutes::Set) and takes its numbers out of this list, those commands change nothing
/// and answer false, so that a script stops at them.
[[nodiscard]] std::span<const int> GetUnbuiltCommands();
