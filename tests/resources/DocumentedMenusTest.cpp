#include "resources/MenuResources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Every menu path that the README and the user guide quote ("File > Import > MS-Data...") is a
// run of nested entries of the program's menu bars, so that a reader finds what the pages say.
namespace
{
/// An entry's text as the menu shows it: without the access letter's '&' and the key after a
/// tab.
std::string Shown(const char* text)
{
    std::string out;
    for (const char* c = text; *c != 0 && *c != '\t'; ++c)
        if (*c != '&')
            out += *c;
    return out;
}

/// Every path from a menu bar's pop-ups down to each entry, as lists of shown texts.
void CollectPaths(const std::vector<MenuEntry>& entries, std::vector<std::string>& prefix,
                  std::vector<std::vector<std::string>>& paths)
{
    for (const MenuEntry& entry : entries)
    {
        if (entry.kind == MenuEntry::Kind::Separator)
            continue;
        prefix.push_back(Shown(entry.text));
        paths.push_back(prefix);
        if (entry.kind == MenuEntry::Kind::Popup)
            CollectPaths(entry.entries, prefix, paths);
        prefix.pop_back();
    }
}

std::vector<std::vector<std::string>> MenuPaths()
{
    std::vector<std::vector<std::string>> paths;
    for (const int bar : {104, 441})
    {
        const MenuTemplate* menu = MenuResources::Find(bar);
        if (menu == nullptr)
            continue;
        std::vector<std::string> prefix;
        CollectPaths(menu->entries, prefix, paths);
    }
    return paths;
}

/// True when quoted, split at " > ", is the end of one of the paths.
bool EndsAPath(const std::vector<std::vector<std::string>>& paths,
               const std::vector<std::string>& quoted)
{
    for (const std::vector<std::string>& path : paths)
        if (path.size() >= quoted.size() &&
            std::equal(quoted.rbegin(), quoted.rend(), path.rbegin()))
            return true;
    return false;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(" > ", from)) != std::string::npos; from = at + 3)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}
} // namespace

TEST(DocumentedMenus, EveryQuotedMenuPathIsInTheMenus)
{
    const std::vector<std::vector<std::string>> paths = MenuPaths();
    ASSERT_GT(paths.size(), 100u);
    // A quoted path may run over a line break of the page.
    const std::regex quoted("\"([^\" ][^\"]* > [^\"]*[^\" ])\"");
    const std::regex space("\\s+");
    int checked = 0;
    for (const char* page : {"README.md", "docs/user-guide.md"})
    {
        std::ifstream in(std::string(SPX_SOURCE_DIR "/") + page);
        ASSERT_TRUE(in) << page;
        const std::string text = std::regex_replace(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            space, " ");
        std::set<std::string> seen;
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
        {
            const std::string path = (*it)[1];
            if (!seen.insert(path).second)
                continue;
            ++checked;
            EXPECT_TRUE(EndsAPath(paths, Split(path))) << page << ": \"" << path << "\"";
        }
    }
    EXPECT_GT(checked, 10);
}

TEST(DocumentedMenus, APathMustMatchWholeEntries)
{
    const std::vector<std::vector<std::string>> paths = MenuPaths();
    EXPECT_TRUE(EndsAPath(paths, Split("File > Import > MS-Data...")));
    EXPECT_TRUE(EndsAPath(paths, Split("Import > MS-Data...")));
    EXPECT_FALSE(EndsAPath(paths, Split("File > Import > MS-Data")));
    EXPECT_FALSE(EndsAPath(paths, Split("Import > File > MS-Data...")));
}
