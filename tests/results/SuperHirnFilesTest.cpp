/*
 * Checks reading a SuperHirn parameter file, building the program's arguments, and creating and
 * clearing the folders a run writes to. The parameter cases share one temporary file that is
 * overwritten for each case. The folder test points XDG_RUNTIME_DIR at a temporary root, so the
 * folders and links it makes stay below that root, and it judges a deletion by what survives as
 * well as by the returned flag.
 */
#include "results/SuperHirnFiles.h"

#include "base/NFilePath.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}
} // namespace

TEST(SuperHirnParameterFile, ValuesRunToTheirLineEnd)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool read;
        std::string project;
        std::string mzXml;
    };
    // No final line end here, so each case decides what follows root.def: LF, CR LF or the end of
    // the file.
    const std::string rest = "PEPXML DIRECTORY=/p\nROOT PARAMETER FILE=root.def";
    const std::vector<Case> cases = {
        {"LF", "MY PROJECT NAME=P\nMZXML DIRECTORY=/data/mz xml\n" + rest + "\n", true, "P",
         "/data/mz xml"},
        {"CR LF", "MY PROJECT NAME=Proj \r\nMZXML DIRECTORY=/d\r\n" + rest + "\r\n", true, "Proj ",
         "/d"},
        {"last line without line end", rest + "\nMZXML DIRECTORY=/d\nMY PROJECT NAME=Last", true,
         "Last", "/d"},
        {"empty value", "MY PROJECT NAME=\nMZXML DIRECTORY=\n" + rest, true, "", ""},
        {"missing key", "MY PROJECT NAME=P\n" + rest, false, "", ""},
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "param.def";
        TempFolder::WriteBytes(path, c.body);
        SuperHirn::ParameterFileInfo info;
        // A leftover value must not survive a failed read: the missing key case expects an empty
        // name although its file contains MY PROJECT NAME=P.
        info.projectName = NStr("stale");
        EXPECT_EQ(ReadSuperHirnParameterFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                             info),
                  c.read);
        EXPECT_EQ(Std(info.projectName), c.project);
        EXPECT_EQ(Std(info.mzXmlFolder), c.mzXml);
        EXPECT_EQ(Std(info.rootParameterFile), c.read ? "root.def" : "");
    }
    SuperHirn::ParameterFileInfo info;
    EXPECT_FALSE(ReadSuperHirnParameterFile(
        NFilePath(NFilePath::Empty(), NStr((folder / "absent.def").c_str())), info));
}

TEST(SuperHirnRun, ArgumentsStayWholeAndInOrder)
{
    // The space and the quotes must pass through unescaped, since each argument is its own vector
    // element.
    const std::string source = "/data/my \"runs\"";
    EXPECT_EQ(SuperHirn::MakeArguments(source, "/o", "/p.def", "/o/trace3.txt"),
              (std::vector<std::string>{"-FE", source, "-OU", "/o", "-PARAM", "/p.def", "-BT",
                                        "-CM", "-IN", "-TR", "/o/trace3.txt"}));
    // An empty path drops its option too; a lone -OU would have the next option where its value
    // belongs.
    EXPECT_EQ(SuperHirn::MakeArguments(source, "", "", ""),
              (std::vector<std::string>{"-FE", source, "-BT", "-CM", "-IN"}));
    EXPECT_EQ(SuperHirn::MakeCommandLineText("/x/superHirn", "/s", "/o", "/p.def"),
              "\"/x/superHirn\" -FE \"/s\" -OU \"/o\" -PARAM \"/p.def\"");
}

TEST(SuperHirnRun, OutputFolderIsPrivateAndAnalysisFoldersStayInside)
{
    TempFolder root;
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the text getenv returned; previous then serves only for
    // the null test.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_RUNTIME_DIR", root.Path().c_str(), 1);
    const std::string output = SuperHirn::MakeOutputFolder();
    const std::string second = SuperHirn::MakeOutputFolder();
    // Restored before the first ASSERT, which returns from the test on failure and would leave the
    // changed variable to later tests.
    if (previous != nullptr)
        setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(output.empty());
    EXPECT_NE(output, second);
    EXPECT_EQ(std::filesystem::path(output).parent_path(), root.Path());
    EXPECT_TRUE(std::filesystem::path(output).filename().string().starts_with("Spexia-"));
    struct stat status{};
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs"})
        EXPECT_EQ(SuperHirn::GetAnalysisFolder(output, name), "") << name;
    // Leading dots alone are no reason to refuse: ..x is a plain name that stays inside the output
    // folder.
    EXPECT_EQ(SuperHirn::GetAnalysisFolder(output, "..x"), output + "/ANALYSIS_..x");

    // A marker beside the run's folder, and a link inside the analysis folder pointing at it.
    const std::string marker = root / "marker";
    TempFolder::WriteBytes(marker, "keep");
    const std::string analysis = SuperHirn::GetAnalysisFolder(output, "P");
    std::filesystem::create_directories(analysis + "/LC_MS_RUNS");
    TempFolder::WriteBytes(analysis + "/LC_MS_RUNS/a.xml", "<x/>");
    std::filesystem::create_symlink(root.Path(), analysis + "/up");
    std::filesystem::create_symlink(marker, analysis + "/file");
    // The root holds the output folder instead of lying in it. The next path begins with the
    // output folder's text but resolves to the marker outside, so comparing prefixes would not be
    // enough.
    EXPECT_FALSE(SuperHirn::RemoveFolderInside(root.Path(), output));
    EXPECT_FALSE(SuperHirn::RemoveFolderInside(output + "/../marker", output));
    // The up link names the root that holds this very tree; following it would delete the marker
    // and the output folder checked below.
    EXPECT_TRUE(SuperHirn::RemoveFolderInside(analysis, output));
    EXPECT_FALSE(std::filesystem::exists(analysis));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(std::filesystem::exists(output));
    // An analysis folder that is itself a link: the link goes, not what it names.
    std::filesystem::create_symlink(root.Path(), analysis);
    EXPECT_TRUE(SuperHirn::RemoveFolderInside(analysis, output));
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove_all(second);
}
