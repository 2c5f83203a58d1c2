#pragma once

#include "base/NStr.h"

// The program's own words for its product and its runs, used in messages, titles, print labels
// and the files it writes. The run terms come in two pairs so that each use can be worded on its
// own; today both pairs give the same texts.

/// "Spexia".
[[nodiscard]] NStr GetProductName();
/// "Spexia": the name written into the program's files.
[[nodiscard]] NStr GetProductNameForFiles();
/// "MS-Run", in the messages of commands and reports.
[[nodiscard]] NStr GetRunTerm();
/// "MS-Runs".
[[nodiscard]] NStr GetRunsTerm();
/// "MS-Run", in tree items, MS-Run names and print titles.
[[nodiscard]] NStr GetRunTermForItems();
/// "MS-Runs".
[[nodiscard]] NStr GetRunsTermForItems();
/// "&About Spexia 3.0.2": the about entry of the menus, with A as its access letter.
[[nodiscard]] const NBaseString& GetAboutMenuText();
/// "UserSpexia30": the name of the per-user profile and preference files.
[[nodiscard]] NStr GetUserFolderName();
/// "Spexia3.xml": the application preferences file.
[[nodiscard]] NStr GetPreferenceFileName();
