/*
 * Works on path texts alone, without asking the file system, and takes '/' and '\' alike as
 * separators. PathTitle and PathExtension cut the name PathFileName returns at its last dot.
 * RelativeFilePath splits both paths with Components and compares the parts from the root on.
 */
#include "pairvect/module/PairvectPaths.h"

#include <vector>

namespace {

constexpr std::size_t kMaxPath = 259;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

/// The folders of an absolute file path ("/a/b/f" or "C:\a\f"): root first, file name last;
/// empty for a path without root.
std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> parts;
    std::string root;
    if (!path.empty() && IsSeparator(path.front()))
        root = "/";
    else if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]))
        root = std::string(path.substr(0, 2));
    else
        return parts;
    parts.push_back(root);
    std::string part;
    // Starts behind "/" or "C:\" and runs one step past the end, so that the last part is stored
    // too.
    for (std::size_t i = root == "/" ? 1 : 3; i <= path.size(); ++i)
    {
        if (i == path.size() || IsSeparator(path[i]))
        {
            // Doubled separators and "." vanish: "/a//./b" gives "/", "a", "b". A ".." stays as an
            // ordinary part.
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        }
        else
            part += path[i];
    }
    return parts;
}

} // namespace

std::string PathFileName(std::string_view path)
{
    path = path.substr(0, kMaxPath);
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    return std::string(path.substr(start));
}

std::string PathTitle(std::string_view path)
{
    std::string name = PathFileName(path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string PathExtension(std::string_view path)
{
    const std::string name = PathFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string RelativeFilePath(std::string_view base, std::string_view target)
{
    const std::vector<std::string> from = Components(base);
    const std::vector<std::string> to = Components(target);
    // The comparison is by exact text, so "C:" and "c:" count as different roots.
    if (from.size() < 2 || to.size() < 2 || from.front() != to.front())
        return {};
    // Both end in a file: compare folders only.
    std::size_t common = 0;
    while (common < from.size() - 1 && common < to.size() - 1 && from[common] == to[common])
        ++common;
    std::string result;
    // Base "/p/x/r.xml" and target "/p/y/b.tif" share "/" and "p", so common is 2; one base folder
    // is left, which gives "../y/b.tif".
    if (common == from.size() - 1)
        result = "./";
    else
        for (std::size_t i = common; i < from.size() - 1; ++i)
            result += "../";
    for (std::size_t i = common; i < to.size(); ++i)
        result += to[i] + (i + 1 < to.size() ? "/" : "");
    return result;
}
