/*
 * Builds the command line for a superHirn run, makes and removes the folders it writes to, and
 * reads four values from its parameter file. The functions share no state and report failure
 * through an empty string or false, without a message. The project name read from the parameter
 * file is the piece that GetAnalysisFolder turns into a folder name, and RemoveFolderInside
 * deletes a folder only after its place has been checked against a parent.
 */
#include "results/SuperHirnFiles.h"

#include "base/NFilePath.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NString Ns(const std::string& s)
{
    return NString(NStr(s.c_str(), int(s.size())));
}

// Compares whole path components, so "/a/bc" is not inside "/a/b" although the text begins alike.
// A folder is not inside itself: the loop then uses up file, and the last test gives false. Both
// paths must be resolved beforehand, because links and ".." are not interpreted here.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *f != *d)
            return false;
    return f != file.end();
}
} // namespace

namespace SuperHirn
{
std::vector<std::string> MakeArguments(const std::string& sourceFolder,
                                       const std::string& outputFolder,
                                       const std::string& parameterFile,
                                       const std::string& traceFile)
{
    std::vector<std::string> arguments = {"-FE", sourceFolder};
    if (!outputFolder.empty())
        arguments.insert(arguments.end(), {"-OU", outputFolder});
    if (!parameterFile.empty())
        arguments.insert(arguments.end(), {"-PARAM", parameterFile});
    arguments.insert(arguments.end(), {"-BT", "-CM", "-IN"});
    if (!traceFile.empty())
        arguments.insert(arguments.end(), {"-TR", traceFile});
    return arguments;
}

std::string MakeCommandLineText(const std::string& program, const std::string& sourceFolder,
                                const std::string& outputFolder, const std::string& parameterFile)
{
    // The space after the source value is written even when no output folder follows, so the text
    // then has two spaces before -PARAM.
    std::string line = "\"" + program + "\" -FE \"" + sourceFolder + "\" ";
    if (!outputFolder.empty())
        line += "-OU \"" + outputFolder + "\"";
    if (!parameterFile.empty())
        line += " -PARAM \"" + parameterFile + "\"";
    return line;
}

std::string MakeOutputFolder()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* root = std::getenv(variable);
        if (root == nullptr || *root == 0)
            continue;
        // mkdtemp overwrites the six X in place, so each attempt needs a fresh pattern. When it
        // fails, for example because the root does not exist, the next variable is tried.
        std::string pattern = std::string(root) + "/Spexia-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            return pattern;
    }
    std::string pattern = "/tmp/Spexia-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string GetAnalysisFolder(const std::string& outputFolder, const std::string& projectName)
{
    if (outputFolder.empty() || projectName.empty() || projectName == "." ||
        projectName == ".." || projectName.find('/') != std::string::npos ||
        projectName.find('\0') != std::string::npos)
        return {};
    return outputFolder + "/ANALYSIS_" + projectName;
}

bool RemoveFolderInside(const std::string& folder, const std::string& parent)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(parent, error);
    if (error)
        return false;
    // The folder itself may be a link: its own name is not resolved, its parent is.
    const std::filesystem::path path(folder);
    const std::filesystem::path where =
        std::filesystem::canonical(path.parent_path(), error) / path.filename();
    if (error || !IsInside(where, base))
        return false;
    // remove_all removes links as entries and never follows them.
    (void)std::filesystem::remove_all(where, error);
    // A folder that was already gone also gives true, as remove_all does not count that as an
    // error. symlink_status looks at the entry itself, so a remaining link whose target is missing
    // still counts as present.
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(where));
}
} // namespace SuperHirn

bool ReadSuperHirnParameterFile(const NFilePath& path, SuperHirn::ParameterFileInfo& info)
{
    info = {};
    std::ifstream in(Std(path.GetString()), std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::array<const char*, 4> kKeys = {"MY PROJECT NAME=", "MZXML DIRECTORY=",
                                                     "PEPXML DIRECTORY=", "ROOT PARAMETER FILE="};
    // Values are collected here first, so that info stays empty when a later key turns out to be
    // missing.
    std::array<std::string, 4> values;
    for (std::size_t k = 0; k < kKeys.size(); ++k)
    {
        // The first occurrence of a key counts, and the keys may come in any order because each
        // search starts at the beginning of the text.
        const std::size_t at = text.find(kKeys[k]);
        if (at == std::string::npos)
            return false;
        const std::size_t start = at + std::string_view(kKeys[k]).size();
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Binary mode keeps carriage returns: "MZXML DIRECTORY=/data\r\n" must give "/data". A key
        // directly followed by the line end gives an empty value and still counts as found.
        if (end > start && text[end - 1] == '\r')
            --end;
        values[k] = text.substr(start, end - start);
    }
    info.projectName = Ns(values[0]);
    info.mzXmlFolder = Ns(values[1]);
    info.pepXmlFolder = Ns(values[2]);
    info.rootParameterFile = Ns(values[3]);
    return true;
}
