#pragma once

#include "base/NString.h"

#include <string>
#include <vector>

class NBaseString;
class NFilePath;

namespace SuperHirn
{
/// What the program reads from a superHirn parameter file.
struct ParameterFileInfo
{
    NString projectName;      // "MY PROJECT NAME="
    NString mzXmlFolder;      // "MZXML DIRECTORY="
    NString pepXmlFolder;     // "PEPXML DIRECTORY="
    NString rootParameterFile; // "ROOT PARAMETER FILE="
};

/// The program's arguments after its path: "-FE" source, "-OU" output (when given), "-PARAM"
/// parameter file (when given), "-BT", "-CM", "-IN", then "-TR" trace (when given), each value
/// one argument as it stands.
[[nodiscard]] std::vector<std::string> MakeArguments(const std::string& sourceFolder,
                                                     const std::string& outputFolder,
                                                     const std::string& parameterFile,
                                                     const std::string& traceFile);
/// The same run as one line for messages: the program path in quotes, then the pieces before
/// "-BT" with their values in quotes.
[[nodiscard]] std::string MakeCommandLineText(const std::string& program,
                                              const std::string& sourceFolder,
                                              const std::string& outputFolder,
                                              const std::string& parameterFile);

/// A new folder of this user alone (mode 0700), "Spexia-XXXXXX" under $XDG_RUNTIME_DIR, else
/// $TMPDIR, else /tmp; empty when none could be made.
[[nodiscard]] std::string MakeOutputFolder();
/// The analysis folder of a project inside output: output + "/ANALYSIS_" + name. Empty when the
/// name is not one plain path component (empty, ".", "..", or holding '/' or a NUL).
[[nodiscard]] std::string GetAnalysisFolder(const std::string& outputFolder,
                                            const std::string& projectName);
/// Removes folder with what it holds, never following links, and only when it lies inside
/// parent (both resolved); true when it is gone.
bool RemoveFolderInside(const std::string& folder, const std::string& parent);
} // namespace SuperHirn

/// Reads the four keys of a parameter file into info: each value runs from after its key's "="
/// to the end of its line, without a final carriage return; the file's end ends the last line.
/// False, with info empty, when a key is missing or the file cannot be read.
bool ReadSuperHirnParameterFile(const NFilePath& path, SuperHirn::ParameterFileInfo& info);
