#pragma once

class NBaseString;
class NFilePathArray;
class NLCMSPreferences;
class ParsingListDialogNew;

/// Routes files by their file type: MS-Run files (type 10) and MS data files (37 to 46, or
/// any file of no other kind when the type is 49, 50 or 51) go to the import window, which
/// copies MS-Run files into the imported-files folder and opens them in the image pool, and
/// queues MS data files for import. Projects, match sets and their archives cannot be opened
/// this way yet: each is named on stderr. Runs under the wait cursor. User-interface thread
/// only.
void OpenFilesByType(const NBaseString& title, const NFilePathArray& paths, int fileType);

/// The image area's "Open Files" dialog without project files: the MS data types, the MS-Run
/// type and "All Files", starting in the user's last open folder with the last type; the chosen
/// files go to OpenFilesByType with the chosen type, and their folder and type are kept in the
/// user preferences. False when cancelled.
bool OpenMSDataFiles();

/// The import window takes its mass step and end message from preferences, keeps the output
/// folder chosen in it there, and opens its finished files in the image pool; null: the
/// defaults, nothing kept and nothing opened.
void ConnectImportWindow(NLCMSPreferences* preferences);
/// The import window ("Import MS-Datas"), the one window, made on first use.
[[nodiscard]] ParsingListDialogNew& GetImportWindow();
