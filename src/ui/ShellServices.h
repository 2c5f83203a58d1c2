#pragma once

#include "base/NFilePath.h"
#include "platform/NShellOpener.h"

class NBaseString;
class NStringArray;

// Opening documents, links and programs for the user, through the desktop's opener
// (NShellOpener) and NChildProcess. Failures are shown in error boxes, as each function says.

/// Opens the document with the desktop's program for it, under the busy cursor. On failure an
/// error box titled "Open File": "The following file doesn't exist :\n" and the path (shown
/// only when nothing exists at the path), "There is no application associated with the following
/// file :\n" and the path, or "The following file cannot be open :\n" and the path.
void OpenDocument(const NFilePath& path);

/// Opens an http or https address in the browser, or a file (a path or a file: address) that
/// lies inside folder once links and ".." are resolved; with an empty folder no file opens.
/// Anything else is refused. On failure or refusal an error box titled "Call Browser": "An error
/// has occurred while trying to open the link " followed by the address and "."; false.
bool OpenLink(const NBaseString& address, const NFilePath& folder = NFilePath());

/// Opens the document with the desktop's program for it; false when it cannot, with
/// GetLastOpenResult telling why. Shows nothing.
bool ShellOpenAndWait(const NFilePath& path);
/// The result of this thread's last ShellOpenAndWait.
[[nodiscard]] NShellOpener::Result GetLastOpenResult();

/// ShellOpenAndWait; on failure ShowOpenError("Open User manual", "User manual",
/// "Please install it.") naming path.
void OpenUserManual(const NFilePath& path);

/// The error box titled title for a failed opening of name, chosen by result: "Sharing
/// violation error", "No file association with " + name, "Not enough memory to open " + name,
/// name + " not found" (with detail), "Access denied to " + name, else "Impossible to open " +
/// name. A path given ends the box's detail text on a line of its own.
void ShowOpenError(const NBaseString& title, const NBaseString& name, const NBaseString& detail,
                   NShellOpener::Result result = GetLastOpenResult(),
                   const NFilePath& path = NFilePath());

/// Starts the application (its registered path, GetApplicationPath, else the name as given,
/// looked up in $PATH) with arguments, each passed as it is, never through a shell. When it
/// cannot start an error box titled "Query Error": "The command \"" + the command + "\" could
/// not be execute."; false.
bool RunApplication(const NBaseString& application, const NStringArray& arguments);
