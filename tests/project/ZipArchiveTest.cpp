/*
 * Checks the writing and restoring of password-protected zip archives, by round trips and with
 * outside tools as referees. Archives come from the project's own writer, from Info-ZIP, from
 * Python scripts or from patching single bytes of a finished archive; they are then restored into
 * a temporary folder and judged by file bytes, tree fingerprints, recorded messages and leftover
 * work files. The fixture installs its own settings store before a test and puts the former one
 * back afterwards, so the password in use is known. The host must have python3 at /usr/bin, and
 * zip, unzip and diff on the path.
 */
#include "project/CUnzipper.h"
#include "project/CZipper.h"

#include "base/NFilePath.h"
#include "platform/NSettingsStore.h"

#include "HostileZip.h"
#include "MessageRecorder.h"
#include "NamedPipe.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Has to equal the password the writer uses when no setting is stored: the tests give it to unzip
// and Python for archives written by the project, and expect it at the end of the list of read
// passwords.
constexpr char kDefaultPassword[] = "3B9E0D51-6C8A-4f7e-9D13-5E60C2A7F948";

/// Keeps the archive password at its default: the user's own settings are never read.
class ZipArchiveTest : public ::testing::Test
{
protected:
    ZipArchiveTest() : m_previous(NSettingsStore::Install(&m_store)) {}
    // The destructor body runs before the members are destroyed, so the former store is back in
    // place while m_store still exists.
    ~ZipArchiveTest() override { (void)NSettingsStore::Install(m_previous); }

    /// Writes the files (absolute paths) into a new archive with the archive password.
    static void WriteArchive(const std::string& archive, const std::vector<std::string>& files)
    {
        // A failed ASSERT returns from this helper only, and the calling test runs on. A broken
        // write therefore shows up here first and then again in the caller's own checks.
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(archive);
        ASSERT_NE(zip, nullptr);
        std::vector<std::string> failed;
        zip->AddFiles(files, &failed, nullptr);
        EXPECT_TRUE(failed.empty());
        ASSERT_TRUE(zip->Publish());
    }

    // Runs the script from a file, not from the command line, because the scripts contain single
    // quotes that would end the shell's quoting. Returns the status of the run; output receives
    // what the shell call collected and is streamed into the failure messages.
    static int Python(const std::string& script, std::string& output)
    {
        // The process number keeps test programs running side by side from overwriting each
        // other's script. Within one process the name is reused, which works because each run ends
        // before the next one starts.
        const std::string file = std::filesystem::temp_directory_path() /
                                 ("spx-zip-" + std::to_string(getpid()) + ".py");
        TempFolder::WriteBytes(file, script);
        const int status = RunShell("/usr/bin/python3 '" + file + "'", output);
        std::filesystem::remove(file);
        return status;
    }

    // Searches the whole tree below folder for work files of a restore, known by the start of
    // their names. Tests expect an empty result after success and after failure alike. The folder
    // must exist, since the iterator throws otherwise.
    static std::vector<std::string> LeftTemporaries(const std::string& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".spx-restore-"))
                found.push_back(entry.path());
        return found;
    }

    // Must stay declared before m_previous: members are built in declaration order, and the
    // initializer of m_previous already passes on the address of this store.
    NSettingsStore m_store{NFilePath()};
    // The store that was active before the test, kept only to be installed again by the
    // destructor.
    NSettingsStore* m_previous;
    TempFolder m_folder;
};

/// A small project-like tree: names with a space and a non-ASCII one, one incompressible file.
std::vector<std::string> MakeSources(const TempFolder& folder)
{
    std::string noise;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i)
    {
        // The multiplication wraps at 32 bits by design. The top byte is used because the low bits
        // of such a generator repeat after a short period. The first step turns 12345 into
        // 3554416254, whose top byte is 0xD3.
        x = x * 1103515245u + 12345u;
        noise.push_back(char(x >> 24));
    }
    // The order is part of the contract. Tests pick files by index: 0 is the project file, 1 the
    // match set, 2 an empty file and 3 the incompressible one with a space and a non-ASCII letter.
    // The expected list of targets in the restore test follows the same order.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"P1/P1.prj", "<Project>\n" + std::string(5000, 'p') + "</Project>\n"},
        {"P1/MatchSet/M1/M1.mda", std::string(3000, 'm')},
        {"P1/Raw Images/R1.gda", ""},
        {"P1/Raw Images/Gél 2.ims", noise},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files)
    {
        TempFolder::WriteBytes(folder / ("src/" + name), bytes);
        paths.push_back(folder / ("src/" + name));
    }
    return paths;
}

TEST_F(ZipArchiveTest, ExportIsReadByInfoZipAndPythonAndRefusedWithAnotherPassword)
{
    // The outside tools act as independent readers here: a mistake made alike in the project's
    // writer and reader would pass a plain round trip but not this test.
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "Export.pex";
    WriteArchive(archive, sources);

    // Builds the items of a Python list; the comma left after the last one is legal there. The
    // script then asserts that the entry names are the full source paths in the order they were
    // added.
    std::string names;
    for (const std::string& path : sources)
        names += "'" + path + "',";
    std::string output;
    ASSERT_EQ(
        Python("import zipfile\n"
               "z = zipfile.ZipFile('" +
                   archive +
                   "')\n"
                   "for i in z.infolist():\n"
                   "    print(i.filename, i.compress_type, i.flag_bits & 0x801, i.create_system,"
                   " hex(i.external_attr), len(i.extra), len(i.comment))\n"
                   "assert [i.filename for i in z.infolist()] == [" +
                   names + "]\n",
               output),
        0)
        << output;
    // Deflated, encrypted, archive attribute, no extra field or comment; the UTF-8 flag and the
    // NTFS host (which Info-ZIP reads as UTF-8) only on the non-ASCII name.
    EXPECT_NE(output.find("P1.prj 8 1 0 0x20 0 0"), std::string::npos) << output;
    // The mask 0x801 keeps the encryption bit (1) and the UTF-8 name bit (0x800). 2049 is both
    // together, while the plain ASCII name above shows 1 alone.
    EXPECT_NE(output.find("Gél 2.ims 8 2049 11 0x20 0 0"), std::string::npos) << output;

    // Info-ZIP warns about the leading '/' it strips (status 1) and restores the files.
    const int status = RunShell("cd '" + m_folder.Path() + "' && unzip -P '" +
                                    std::string(kDefaultPassword) + "' -d X '" + archive + "'",
                                output);
    EXPECT_TRUE(status == 0 || status == 1) << output;
    // The entries carry absolute paths, so the tools rebuild the whole path below their target.
    // With a temporary folder /tmp/t, the file /tmp/t/src/P1/P1.prj comes out as
    // /tmp/t/X/tmp/t/src/P1/P1.prj, and that is why the folder's path appears twice.
    EXPECT_EQ(RunShell("diff -r '" + (m_folder / "src") + "' '" + m_folder.Path() + "/X" +
                           m_folder.Path() + "/src'",
                       output),
              0)
        << output;
    // Python's extraction checks the CRC of each entry while reading, so a status of 0 also
    // vouches for the checksums stored in the archive.
    ASSERT_EQ(Python("import zipfile\n"
                     "zipfile.ZipFile('" +
                         archive + "').extractall('" + (m_folder / "Y") + "', pwd=b'" +
                         kDefaultPassword + "')\n",
                     output),
              0)
        << output;
    EXPECT_EQ(RunShell("diff -r '" + (m_folder / "src") + "' '" + m_folder.Path() + "/Y" +
                           m_folder.Path() + "/src'",
                       output),
              0)
        << output;

    EXPECT_NE(
        RunShell("cd '" + m_folder.Path() + "' && unzip -P wrong -d W '" + archive + "'", output),
        0);
    // The source path starts with a slash, so appending it to W gives the place where unzip would
    // have put the file.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/W" + sources[3]));
    EXPECT_NE(Python("import zipfile\n"
                     "zipfile.ZipFile('" +
                         archive + "').extractall('" + (m_folder / "V") + "', pwd=b'wrong')\n",
                     output),
              0);
}

TEST_F(ZipArchiveTest, OwnArchiveRestoresFlatAndWithPaths)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "Export.pex";
    WriteArchive(archive, sources);

    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // A null list of wanted paths asks for every entry. The last argument chooses the layout: with
    // 0 each file goes straight into the destination under its bare name, with 1 the folders below
    // the common folder of the names are kept.
    ASSERT_TRUE(RestoreArchiveFiles(archive, m_folder / "flat", nullptr, names, targets, 0));
    for (const std::string& source : sources)
        EXPECT_EQ(TempFolder::ReadBytes(
                      m_folder / ("flat/" + std::filesystem::path(source).filename().string())),
                  TempFolder::ReadBytes(source));

    // Emptied so that the comparisons below see the results of the second restore alone.
    names.clear();
    targets.clear();
    ASSERT_TRUE(RestoreArchiveFiles(archive, m_folder / "kept", nullptr, names, targets, 1));
    // The common folder of the entry names is src/P1, and it is taken off each name. The
    // destination therefore holds the contents of P1 and no folder called P1.
    EXPECT_EQ(TreeFingerprint(m_folder / "kept"), TreeFingerprint(m_folder / "src/P1"));
    // Folders made for a file come before it, so deleting from the last to the first undoes all.
    const std::vector<std::string> expected = {m_folder / "kept/P1.prj",
                                               m_folder / "kept/MatchSet",
                                               m_folder / "kept/MatchSet/M1",
                                               m_folder / "kept/MatchSet/M1/M1.mda",
                                               m_folder / "kept/Raw Images",
                                               m_folder / "kept/Raw Images/R1.gda",
                                               m_folder / "kept/Raw Images/Gél 2.ims"};
    EXPECT_EQ(targets, expected);
    // The names report the entries as the archive spells them, here full source paths, while the
    // targets report where something was created.
    EXPECT_EQ(names.front(), sources.front());

    // The last-write time comes from the entry (DOS time: two-second steps).
    struct stat restored
    {
    };
    struct stat original
    {
    };
    ASSERT_EQ(stat((m_folder / "kept/P1.prj").c_str(), &restored), 0);
    ASSERT_EQ(stat(sources.front().c_str(), &original), 0);
    EXPECT_LE(std::abs(restored.st_mtim.tv_sec - original.st_mtim.tv_sec), 2);
    EXPECT_TRUE(messages.Messages().empty());
    // A finished restore must have renamed or removed its work files, not merely have produced the
    // right results beside them.
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());
}

TEST_F(ZipArchiveTest, WantedPathsPickEntriesExactlyOrByTheOnlyCaseMatch)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "Export.pex";
    WriteArchive(archive, sources);
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    std::string upper = sources[1];
    // The 6 is the length of M1.mda. The folder M1 earlier in the path is followed by a slash, so
    // the search can only stop at the file name.
    upper.replace(upper.find("M1.mda"), 6, "m1.MDA");
    // One path differs from its entry in case only, the other matches exactly, so a single call
    // covers both ways of picking an entry.
    const std::vector<std::string> wanted = {upper, sources[3]};
    ASSERT_TRUE(RestoreArchiveFiles(archive, m_folder / "d", &wanted, names, targets, 1));
    // Common folder of the wanted paths: src/P1.
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/MatchSet/M1/M1.mda"),
              TempFolder::ReadBytes(sources[1]));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/Raw Images/Gél 2.ims"),
              TempFolder::ReadBytes(sources[3]));
    // An entry that was not asked for must stay in the archive even though it lies in the same
    // common folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "d/P1.prj"));
}

TEST_F(ZipArchiveTest, InfoZipArchiveRestoresInBothModes)
{
    MakeSources(m_folder);
    std::string output;
    // Run from inside src, so the names are relative and start with P1. With -r, zip also stores
    // entries for the folders themselves, and neither mode below may fail on those.
    ASSERT_EQ(RunShell("cd '" + (m_folder / "src") + "' && zip -r -P secret ../iz.zip P1", output),
              0)
        << output;
    CUnzipper reader;
    ASSERT_TRUE(reader.OpenZip(m_folder / "iz.zip", "secret"));
    std::vector<std::string> names;
    std::vector<std::string> targets;
    std::vector<std::string> failed;
    // The third argument is the root taken off the names: P1/P1.prj lands at kept/P1.prj. Failed
    // entries are collected in the last list, whose first item is printed if the call fails.
    EXPECT_TRUE(reader.UnzipAll(m_folder / "kept", true, "P1", nullptr, names, targets, failed))
        << (failed.empty() ? "" : failed.front());
    EXPECT_EQ(TreeFingerprint(m_folder / "kept"), TreeFingerprint(m_folder / "src/P1"));
    EXPECT_TRUE(reader.UnzipAll(m_folder / "flat", false, "", nullptr, names, targets, failed));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "flat/Gél 2.ims"),
              TempFolder::ReadBytes(m_folder / "src/P1/Raw Images/Gél 2.ims"));

    // Another password: nothing is written.
    CUnzipper wrong;
    // Opening succeeds with the wrong password, because only the extraction of the encrypted
    // entries brings the mismatch to light.
    ASSERT_TRUE(wrong.OpenZip(m_folder / "iz.zip", "other"));
    failed.clear();
    EXPECT_FALSE(wrong.UnzipAll(m_folder / "kept", true, "P1", nullptr, names, targets, failed));
    // The folder still holds the files of the good run. An unchanged fingerprint shows that a
    // failed restore neither truncates nor replaces files that are already there.
    EXPECT_EQ(TreeFingerprint(m_folder / "kept"), TreeFingerprint(m_folder / "src/P1"));
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());
}

TEST_F(ZipArchiveTest, CommonFolderAndTargetComponents)
{
    struct Case
    {
        std::vector<std::string> paths;
        std::string folder;
    };
    // Folders are compared by whole components, so /d/xy and /d/x share only /d. Case is ignored
    // and the spelling of the first path wins, which gives /d/X. Backslashes come out as slashes,
    // and paths on different drives have no common folder.
    const std::vector<Case> folders = {
        {{}, ""},
        {{"/d/x/a.ims"}, "/d/x"},
        {{"/d/x/a.ims", "/d/x/S/b.gda"}, "/d/x"},
        {{"/d/X/a.ims", "/d/x/S/b.gda"}, "/d/X"},
        {{"/d/xy/a.ims", "/d/x/b.gda"}, "/d"},
        {{"/a.prj", "/b/c.prj"}, "/"},
        {{"C:\\Data\\P1\\P1.prj", "C:\\Data\\P1\\M\\M.mda"}, "C:/Data/P1"},
        {{"C:\\P1\\P1.prj", "D:\\P1\\M.mda"}, ""},
    };
    for (const Case& c : folders)
        EXPECT_EQ(CommonFolderOfPaths(c.paths), c.folder) << c.paths.size();

    // An empty list of components means that the name is refused or has no file to write; a caller
    // must not take it for the destination itself.
    struct Target
    {
        std::string name;
        std::string root;
        bool keepPaths;
        std::vector<std::string> components;
    };
    // With root /d/x, the name /d/x/S/b.gda gives S and b.gda, also when the name spells the
    // folder X. A drive or the leading slashes are dropped when there is no root. A name outside
    // the root, one with an empty, dot or dot-dot component, one with a drive in the middle or one
    // ending in a slash gives nothing. The flat mode refuses ../../x as well, although its last
    // part alone would be an ordinary name.
    const std::vector<Target> targets = {
        {"/d/x/a.ims", "", false, {"a.ims"}},
        {"/d/x/S/b.gda", "/d/x", true, {"S", "b.gda"}},
        {"/d/X/S/b.gda", "/d/x", true, {"S", "b.gda"}},
        {"C:/Data/P1/P1.prj", "C:/Data/P1", true, {"P1.prj"}},
        {"\\\\server\\folder\\p.prj", "", true, {"server", "folder", "p.prj"}},
        {"C:\\p.prj", "", true, {"p.prj"}},
        {"/d/x", "/d/x/longer", true, {}},
        {"/etc/x", "/d/x", true, {}},
        {"/d/xy/a", "/d/x", true, {}},
        {"../../x", "", true, {}},
        {"../../x", "", false, {}},
        {"/d/x/../../etc/x", "/d/x", true, {}},
        {"C:\\..\\x", "", true, {}},
        {"a/./b", "", true, {}},
        {"a//b", "", true, {}},
        {"a/C:/b", "", true, {}},
        {"/d/x/", "/d", true, {}},
        {"", "", false, {}},
    };
    for (const Target& t : targets)
        EXPECT_EQ(MakeTargetComponents(t.name, t.root, t.keepPaths), t.components) << t.name;
}

/// Builds an archive with python's zipfile from a script body that has z (the ZipFile) and
/// zipfile in scope.
void PythonArchive(const std::string& archive, const std::string& body)
{
    std::string output;
    const std::string script = "import zipfile\n"
                               "z = zipfile.ZipFile('" +
                               archive + "', 'w', zipfile.ZIP_DEFLATED)\n" + body + "z.close()\n";
    // The script stays beside the archive. A test that compares fingerprints of the folder has to
    // take the first one after this call, or the script would count as a change.
    const std::string file = archive + ".py";
    TempFolder::WriteBytes(file, script);
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + file + "'", output), 0) << output;
}

TEST_F(ZipArchiveTest, HostileArchivesWriteNothingOutsideTheDestination)
{
    // An empty list of refused names means that the restore has to succeed. Otherwise it has to
    // fail, and one message has to contain each of the listed names.
    struct Case
    {
        const char* label;
        std::string body; // python lines adding entries to z
        int mode;
        std::vector<std::string> refused; // substrings expected in the report
    };
    // The first entry is marked as made on Unix, with file mode 0o120777 in the upper half of its
    // attributes, which declares a symbolic link whose target is the entry's data. The second
    // entry lies below that name and would be written through the link if the link were ever
    // created.
    const std::string link = "i = zipfile.ZipInfo('a/link')\ni.create_system = 3\n"
                             "i.external_attr = 0o120777 << 16\n"
                             "z.writestr(i, '" +
                             (m_folder / "sentinel") +
                             "')\n"
                             "z.writestr(zipfile.ZipInfo('a/link/x'), 'through')\n";
    // The bodies pass through two levels of escaping: four backslashes here are two in the script
    // and one in the entry name. Expected names are given as the message prints them, with slashes
    // for backslashes and a question mark for a control byte. The case with two names under /d/p
    // succeeds, because their common folder is removed and only a and b remain.
    const std::vector<Case> cases = {
        {"dotdot", "z.writestr(zipfile.ZipInfo('../../x'), 'x')\n", 1, {"../../x"}},
        {"outside root",
         "z.writestr(zipfile.ZipInfo('/d/p/a'), 'a')\n"
         "z.writestr(zipfile.ZipInfo('/d/p/b'), 'b')\n",
         1,
         {}},
        {"drive dotdot", "z.writestr(zipfile.ZipInfo('C:\\\\..\\\\x'), 'x')\n", 1, {"C:/../x"}},
        {"dot", "z.writestr(zipfile.ZipInfo('a/./b'), 'x')\n", 1, {"a/./b"}},
        {"empty component", "z.writestr(zipfile.ZipInfo('a//b'), 'x')\n", 1, {"a//b"}},
        {"link", link, 1, {"a/link"}},
        {"dotdot flat", "z.writestr(zipfile.ZipInfo('../../x'), 'x')\n", 0, {"../../x"}},
        // The file system reads a name up to its NUL: "..<NUL>" is "..".
        {"nul dotdot",
         "z.writestr(zipfile.ZipInfo('a/ok'), 'ok')\n"
         "z.writestr(zipfile.ZipInfo('a/..\\x7f/..\\x7f/x'), 'x')\n",
         1,
         {"a/..?/..?/x"}},
        {"nul dotdot flat", "z.writestr(zipfile.ZipInfo('a/..\\x7f'), 'x')\n", 0, {"a/..?"}},
        {"control byte", "z.writestr(zipfile.ZipInfo('a/b\\x01c'), 'x')\n", 1, {"a/b?c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        TempFolder::WriteBytes(folder / "sentinel", "keep");
        // Seen from deep/dest, the name ../../x points at this very file, so an escape from the
        // destination would show as changed content.
        TempFolder::WriteBytes(folder / "x", "keep");
        const std::string archive = folder / "a.zip";
        PythonArchive(archive, c.body);
        // Python's ZipInfo cuts a name at a NUL byte, so the cases write 0x7F in its place and the
        // finished archive is changed here. This has to come before the first fingerprint, which
        // includes the archive.
        HostileZip::DotDotDelToNul(archive);
        const std::string before = TreeFingerprint(folder.Path());
        MessageRecorder messages;
        std::vector<std::string> names;
        std::vector<std::string> targets;
        const bool ok =
            RestoreArchiveFiles(archive, folder / "deep/dest", nullptr, names, targets, c.mode);
        // Refusing a single entry makes the whole call report failure, even where another entry,
        // such as a/ok, is acceptable.
        EXPECT_EQ(ok, c.refused.empty());
        for (const std::string& refused : c.refused)
        {
            // The message count is checked before the first message is read, since indexing an
            // empty list would be undefined. All refusals of one restore have to share a single
            // message.
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].title, "Restore Files");
            EXPECT_NE(messages.Messages()[0].detail.find(refused), std::string::npos)
                << messages.Messages()[0].detail;
        }
        // Everything outside the destination is as it was.
        std::string after = TreeFingerprint(folder.Path());
        // Drops the lines for files below the destination and puts back the newline that getline
        // removed, so that the rest can be compared with the earlier text byte for byte. The
        // comparison would break if the fingerprint listed folders too, because the new folder
        // deep would then appear.
        std::string kept;
        std::istringstream lines(after);
        for (std::string line; std::getline(lines, line);)
            if (line.find("./deep/dest/") == std::string::npos)
                kept += line + "\n";
        EXPECT_EQ(kept, before);
        // The slash at the end of the prefix matters: without it a sibling such as
        // deep/destination would pass as well.
        for (const std::string& target : targets)
            EXPECT_TRUE(target.starts_with(folder / "deep/dest/")) << target;
        EXPECT_TRUE(LeftTemporaries(folder.Path()).empty());
        struct stat st
        {
        };
        // lstat examines the path itself and does not follow a link, so a link is detected even if
        // its target does not exist. A path that is absent passes too.
        EXPECT_NE(lstat((folder / "deep/dest/a/link").c_str(), &st) == 0 && S_ISLNK(st.st_mode),
                  true);
    }
}

// Whatever the names become, no component that is empty, ".", ".." or holds '/' or NUL ever
// reaches the file system.
TEST_F(ZipArchiveTest, ExtractionTakesOnlyPlainComponents)
{
    const std::string archive = m_folder / "a.zip";
    // The only entry has a harmless name and index 0. The components are handed in by the test, so
    // a refusal below can only come from the check inside the extraction.
    PythonArchive(archive, "z.writestr('/p/r.ims', 'data')\n");
    TempFolder::WriteBytes(m_folder / "x", "keep");
    // Two levels deep, so that two dot-dot components would reach the file x in the temporary
    // folder, whose content is part of the fingerprint.
    std::filesystem::create_directories(m_folder / "d/e");
    CUnzipper reader;
    ASSERT_TRUE(reader.OpenZip(archive, ""));
    const int folder = open((m_folder / "d/e").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string before = TreeFingerprint(m_folder.Path());
    // The strings with a NUL are built with an explicit length, since a plain literal would end at
    // that byte. The file system would read the last name as r, and the component with slashes
    // would climb out in one step.
    const std::vector<std::vector<std::string>> refused = {
        {"..", "..", "x"},  {std::string("..\0", 3), std::string("..\0", 3), "x"},
        {".", "x"},         {"", "x"},
        {"s/../../..", "x"}, {"x", std::string("r\0.ims", 6)},
    };
    for (const std::vector<std::string>& components : refused)
    {
        SCOPED_TRACE(components.front() + "|" + components.back());
        std::vector<std::string> created;
        EXPECT_FALSE(reader.ExtractEntry(0, folder, components, &created));
        // The list has to stay empty also for the last case, whose first component is an ordinary
        // folder name. The components must all be checked before the first folder is made.
        EXPECT_TRUE(created.empty());
    }
    EXPECT_EQ(TreeFingerprint(m_folder.Path()), before);
    // The same entry and the same descriptor work once the components are plain, which shows that
    // nothing else caused the refusals. The folder s is made on the way, and the list of created
    // paths may be null.
    EXPECT_TRUE(reader.ExtractEntry(0, folder, {"s", "r.ims"}, nullptr));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/e/s/r.ims"), "data");
    close(folder);
}

// Entries that share their data restore it once each: a small archive would fill the disk.
TEST_F(ZipArchiveTest, OverlappingEntriesRefuseTheArchiveBeforeAnythingIsWritten)
{
    const std::string archive = m_folder / "bomb.zip";
    // 200 entries share one block of data that unpacks to 1 MiB, so restoring them would write 200
    // MiB from a file that the next check holds under 20 KiB.
    ASSERT_TRUE(HostileZip::WriteOverlapping(archive, 200, 1024 * 1024));
    ASSERT_LT(std::filesystem::file_size(archive), 20u * 1024);
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_FALSE(RestoreArchiveFiles(archive, m_folder / "d", nullptr, names, targets, 1));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "d"));
    EXPECT_TRUE(targets.empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].detail.find("overlap"), std::string::npos)
        << messages.Messages()[0].detail;
    // Starts as true so that the check below proves the call cleared it. The flag separates an
    // archive that cannot be used from one that opens but lists no entries.
    bool opened = true;
    EXPECT_FALSE(ListArchiveEntries(archive, names, opened));
    EXPECT_FALSE(opened);

    // One entry alone is a sound archive.
    ASSERT_TRUE(HostileZip::WriteOverlapping(archive, 1, 1024 * 1024));
    EXPECT_TRUE(RestoreArchiveFiles(archive, m_folder / "d", nullptr, names, targets, 1));
    // A single entry with the same size and compression is accepted, so the refusal above comes
    // from the sharing of data and not from the high compression ratio.
    EXPECT_EQ(std::filesystem::file_size(m_folder / "d/r0.ims"), 1024u * 1024);
}

TEST_F(ZipArchiveTest, UnflaggedNamesThatAreNotUtf8AreReadAsWindows1252)
{
    const std::string archive = m_folder / "a.zip";
    PythonArchive(
        archive,
        "z.writestr('/p/Gxl.ims', 'windows')\nz.writestr('/p/d\u00e9j\u00e0.gda', 'utf8')\n");
    // Byte 0xE9 in place of 'x' in both headers: an é of Windows-1252, flag clear.
    std::string bytes = TempFolder::ReadBytes(archive);
    // The x is the fifth byte of the match, hence the offset 4. Each replacement destroys its own
    // match, so searching again from the same position moves on to the next header. The length
    // stays the same and no offset in the archive changes.
    for (std::size_t at = bytes.find("/p/Gxl"); at != std::string::npos;
         at = bytes.find("/p/Gxl", at))
        bytes[at + 4] = char(0xE9);
    TempFolder::WriteBytes(archive, bytes);
    CUnzipper reader;
    ASSERT_TRUE(reader.OpenZip(archive, ""));
    std::vector<std::string> names;
    ASSERT_TRUE(reader.ListFiles(names));
    // Python flags the name with accents as UTF-8 and leaves the ASCII one unflagged, so the list
    // proves that both kinds are decoded correctly within one archive.
    EXPECT_EQ(names, (std::vector<std::string>{"/p/Gél.ims", "/p/déjà.gda"}));
}

TEST_F(ZipArchiveTest, NamesDifferingInCaseAreTwoFiles)
{
    const std::string archive = m_folder / "a.zip";
    PythonArchive(archive, "z.writestr('/p/A.gda', 'upper')\nz.writestr('/p/a.gda', 'lower')\n");
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // Both files can only exist side by side where the file system distinguishes case, so the
    // temporary folder has to be on such a file system.
    ASSERT_TRUE(RestoreArchiveFiles(archive, m_folder / "d", nullptr, names, targets, 1));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/A.gda"), "upper");
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/a.gda"), "lower");
    // A wanted path that matches both ignoring case picks neither.
    const std::vector<std::string> wanted = {"/p/a.GDA"};
    EXPECT_FALSE(RestoreArchiveFiles(archive, m_folder / "e", &wanted, names, targets, 1));
}

TEST_F(ZipArchiveTest, LinksInTheDestinationAreNeverWrittenThrough)
{
    const std::string archive = m_folder / "a.zip";
    // The common folder /p is removed, so the targets are d/P1.prj and d/S/b.gda, exactly the two
    // paths that the links below occupy.
    PythonArchive(archive, "z.writestr('/p/P1.prj', 'new')\nz.writestr('/p/S/b.gda', 'new')\n");
    TempFolder::WriteBytes(m_folder / "outside/P1.prj", "outside");
    TempFolder::WriteBytes(m_folder / "outside/b.gda", "outside");
    std::filesystem::create_directories(m_folder / "d");
    // The two links test different steps: this one stands in place of the file itself, the next
    // one in place of a folder on the way to a file.
    std::filesystem::create_symlink(m_folder / "outside/P1.prj", m_folder / "d/P1.prj");
    std::filesystem::create_directory_symlink(m_folder / "outside", m_folder / "d/S");
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_FALSE(RestoreArchiveFiles(archive, m_folder / "d", nullptr, names, targets, 1));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "outside/P1.prj"), "outside");
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "outside/b.gda"), "outside");
    // The link has to survive as a link. Replacing it with a regular file would leave the outside
    // file intact but still alter the destination.
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "d/P1.prj"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].detail.find(m_folder / "d/P1.prj"), std::string::npos);
    EXPECT_NE(messages.Messages()[0].detail.find(m_folder / "d/S/b.gda"), std::string::npos);
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());
}

/// Patches the uncompressed size of the only entry, in its local and central headers.
void PatchDeclaredSize(const std::string& archive, std::uint32_t size)
{
    // The size is written as four bytes with the lowest first, so 1024 becomes 00 04 00 00. The
    // local header of the only entry starts at byte 0 and holds the size at 22; the central header
    // holds it 24 bytes after its signature. Both are changed so that the two headers still agree.
    std::string bytes = TempFolder::ReadBytes(archive);
    auto put = [&](std::size_t at)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = char((size >> (8 * i)) & 0xff);
    };
    put(22);
    put(bytes.find("PK\x01\x02") + 24);
    TempFolder::WriteBytes(archive, bytes);
}

// Replaces the query for free space and answers 20 MiB for any path, so the outcome does not
// depend on the disk of the test machine.
std::uint64_t TinyFreeSpace(const std::string&)
{
    return 20u * 1024 * 1024;
}

TEST_F(ZipArchiveTest, OversizeEntriesAndFullDisksAreRefusedBeforeDamage)
{
    TempFolder::WriteBytes(m_folder / "d/big.ims", "old");
    const std::string bomb = m_folder / "bomb.zip";
    PythonArchive(bomb, "z.writestr('/p/big.ims', bytes(100 * 1024 * 1024))\n");
    // The entry unpacks to 100 MiB but now declares 1024 bytes, so the excess can only be noticed
    // while unpacking. By then a work file may exist, which is why leftovers are checked as well.
    PatchDeclaredSize(bomb, 1024);
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_FALSE(RestoreArchiveFiles(bomb, m_folder / "d", nullptr, names, targets, 1));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/big.ims"), "old");
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());

    // Declared sizes past the free space: refused before anything is written.
    const std::string large = m_folder / "large.zip";
    // The 3 MiB and 2 MiB entries add up to the 5 MB named in the message. That is below the 20 MB
    // reported as free, so the expected refusal requires room beyond the size of the files
    // themselves.
    PythonArchive(large, "z.writestr('/p/a.ims', bytes(3 * 1024 * 1024))\n"
                         "z.writestr('/p/b.ims', bytes(2 * 1024 * 1024))\n");
    // The former query is put back straight after the restore and before any ASSERT, since leaving
    // the test early would otherwise keep the replacement active for later tests.
    const FreeSpaceQuery previous = InstallFreeSpaceQuery(TinyFreeSpace);
    EXPECT_FALSE(RestoreArchiveFiles(large, m_folder / "e", nullptr, names, targets, 1));
    (void)InstallFreeSpaceQuery(previous);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "e"));
    // The recorder has been active since the first restore, so the refusal for lack of space is
    // the second message, at index 1.
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_NE(messages.Messages()[1].detail.find(m_folder / "e/a.ims"), std::string::npos);
    // The refusal names what the files need and what is free.
    EXPECT_NE(messages.Messages()[1].detail.find("its files take 5 MB; 20 MB are free in"),
              std::string::npos)
        << messages.Messages()[1].detail;
}

TEST_F(ZipArchiveTest, DamagedDataLeavesTheExistingFileAsItWas)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "Export.pex";
    // Only the incompressible file goes in. Its data takes up nearly the whole archive, so the
    // middle byte changed below lies in the data and not in a header.
    WriteArchive(archive, {sources[3]});
    std::string bytes = TempFolder::ReadBytes(archive);
    // Flipping one bit keeps the length and both headers intact, so the damage has to be found
    // from the contents.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    TempFolder::WriteBytes(archive, bytes);
    TempFolder::WriteBytes(m_folder / "d/Gél 2.ims", "previous");
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_FALSE(RestoreArchiveFiles(archive, m_folder / "d", nullptr, names, targets, 0));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/Gél 2.ims"), "previous");
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());
}

TEST_F(ZipArchiveTest, NotAZipOpensNothing)
{
    TempFolder::WriteBytes(m_folder / "x.pex", "not an archive");
    bool opened = true;
    std::vector<std::string> entries;
    EXPECT_FALSE(ListArchiveEntries(m_folder / "x.pex", entries, opened));
    EXPECT_FALSE(opened);
    // A named pipe is no archive, and nothing waits for a writer.
    NamedPipe pipe(m_folder / "pipe.pex");
    ASSERT_TRUE(pipe.Made());
    opened = true;
    // Opening a pipe for reading normally blocks until a writer appears. The call therefore runs
    // through a helper that reports whether it came back, and the flag was set to true again so
    // that its change can be seen.
    EXPECT_TRUE(pipe.Returns([&] { (void)ListArchiveEntries(pipe.Path(), entries, opened); }));
    EXPECT_FALSE(opened);
}

// Stands in for the check of a written archive and rejects any file, which forces Publish to fail
// after the entries have been written.
bool FailingVerifier(const std::string&)
{
    return false;
}

TEST_F(ZipArchiveTest, FailedExportKeepsTheEarlierArchive)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "Backup.pex";
    WriteArchive(archive, {sources[0]});
    const std::string earlier = TempFolder::ReadBytes(archive);
    {
        // The verifier is shared by all writers, so the former one is kept and installed again at
        // the end of the block.
        const Zip::VerifyFunction previous = Zip::InstallVerifier(FailingVerifier);
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(archive);
        ASSERT_NE(zip, nullptr);
        zip->AddFiles(sources, nullptr, nullptr);
        EXPECT_FALSE(zip->Publish());
        (void)Zip::InstallVerifier(previous);
    }
    {
        // Abandoned without publishing.
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(archive);
        // Here nothing but the destructor at the end of the block ends the export. It has to
        // discard the unfinished archive without touching the earlier one.
        ASSERT_NE(zip, nullptr);
        zip->AddFiles(sources, nullptr, nullptr);
    }
    EXPECT_EQ(TempFolder::ReadBytes(archive), earlier);
    std::vector<std::string> left;
    // Looks at the top level only, where a leftover of either attempt would show up next to the
    // archive. The order of a directory listing is unspecified, so the names are sorted before the
    // comparison.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Backup.pex", "src"}));
}

TEST_F(ZipArchiveTest, ChangedPasswordWritesWithTheSettingAndStillReadsOlderArchives)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    // Written while the fixture's store is active, so this archive carries the default password.
    WriteArchive(m_folder / "old.pex", {sources[0]});
    NSettingsStore userStore(
        NFilePath(NFilePath::Empty(), NStr((m_folder / "Registry.xml").c_str())));
    (void)NSettingsStore::Install(&userStore);
    // The default is never written to the settings.
    EXPECT_EQ(GetArchiveReadPasswords(), std::vector<std::string>{kDefaultPassword});
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Registry.xml"));
    ASSERT_TRUE(SetArchivePassword("changed"));
    // The changed password comes first and the default stays in the list, which is what keeps
    // archives from before the change readable.
    EXPECT_EQ(GetArchiveReadPasswords(), (std::vector<std::string>{"changed", kDefaultPassword}));
    WriteArchive(m_folder / "new.pex", {sources[1]});

    std::string output;
    // Python knows nothing of the settings, so its success with the new password alone proves that
    // the writer used the setting and not the default.
    EXPECT_EQ(Python("import zipfile\n"
                     "zipfile.ZipFile('" +
                         (m_folder / "new.pex") + "').extractall('" + (m_folder / "py") +
                         "', pwd=b'changed')\n",
                     output),
              0)
        << output;
    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_TRUE(
        RestoreArchiveFiles(m_folder / "old.pex", m_folder / "d", nullptr, names, targets, 0));
    EXPECT_TRUE(
        RestoreArchiveFiles(m_folder / "new.pex", m_folder / "d", nullptr, names, targets, 0));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/P1.prj"), TempFolder::ReadBytes(sources[0]));
    EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/M1.mda"), TempFolder::ReadBytes(sources[1]));
    (void)NSettingsStore::Install(&m_store);
}

TEST_F(ZipArchiveTest, MissingFilesAreListedAndTheOthersGoIn)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "E.pex";
    std::unique_ptr<Zip> zip = OpenArchiveForWriting(archive);
    ASSERT_NE(zip, nullptr);
    std::vector<std::string> failed;
    // A file that cannot be read is reported in the list and skipped. It stops neither the files
    // after it nor the publishing of the archive.
    zip->AddFiles({sources[0], m_folder / "gone.ims", sources[1]}, &failed, nullptr);
    ASSERT_TRUE(zip->Publish());
    EXPECT_EQ(failed, std::vector<std::string>{m_folder / "gone.ims"});
    bool opened = false;
    std::vector<std::string> entries;
    EXPECT_TRUE(ListArchiveEntries(archive, entries, opened));
    EXPECT_EQ(entries, (std::vector<std::string>{sources[0], sources[1]}));

    // No file at all still makes an archive without entries.
    std::unique_ptr<Zip> empty = OpenArchiveForWriting(m_folder / "Empty.pex");
    ASSERT_NE(empty, nullptr);
    empty->AddFiles({}, nullptr, nullptr);
    ASSERT_TRUE(empty->Publish());
    // An archive without entries yields false, just like a file that is no archive, and only the
    // flag tells the two apart. Callers have to look at both.
    EXPECT_FALSE(ListArchiveEntries(m_folder / "Empty.pex", entries, opened));
    EXPECT_TRUE(opened);
}
} // namespace

namespace
{
/// Python lines that write files (name, bytes) as a deflated archive at path whose sizes and
/// offsets all sit in zip64 blocks, ended by a zip64 end record and its locator.
std::string Zip64EverywhereScript(const std::string& path)
{
    // The 32-bit size and offset fields hold 0xffffffff, which sends the reader to the extra block
    // with id 1. That block holds the unpacked size, the packed size and, in the central header
    // only, the offset, 8 bytes each: 16 bytes locally and 24 centrally. The test of damaged
    // directories patches these fields by position, so a change of layout here must be followed
    // there. The path is placed between single quotes and must not contain one.
    return "import struct, zlib\n"
           "files = [('/p/P1/P1.prj', b'<Project/>' * 300), ('/p/P1/Raw Images/r.ims', b''),\n"
           "         ('/p/P1/MatchSet/M/M.mda', bytes(range(256)) * 40)]\n"
           "out = bytearray()\n"
           "central = bytearray()\n"
           "for name, data in files:\n"
           "    z = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
           "    packed = z.compress(data) + z.flush()\n"
           "    crc = zlib.crc32(data)\n"
           "    offset = len(out)\n"
           "    n = name.encode()\n"
           "    local = struct.pack('<HHQQ', 1, 16, len(data), len(packed))\n"
           "    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 8, 0, 0x21, crc,\n"
           "                       0xffffffff, 0xffffffff, len(n), len(local))\n"
           "    out += n + local + packed\n"
           "    extra = struct.pack('<HHQQQ', 1, 24, len(data), len(packed), offset)\n"
           "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 8, 0, 0x21,\n"
           "                           crc, 0xffffffff, 0xffffffff, len(n), len(extra), 0, 0,\n"
           "                           0, 0, 0xffffffff) + n + extra\n"
           "start = len(out)\n"
           "out += central\n"
           "end64 = len(out)\n"
           "out += struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, len(files),\n"
           "                   len(files), len(central), start)\n"
           "out += struct.pack('<IIQI', 0x07064b50, 0, end64, 1)\n"
           "out += struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xffff, 0xffff, 0xffffffff,\n"
           "                   0xffffffff, 0)\n"
           "open('" +
           path + "', 'wb').write(out)\n";
}

TEST_F(ZipArchiveTest, Zip64SizesAndOffsetsAreTakenFromTheirExtraBlock)
{
    MakeSources(m_folder);
    // Info-ZIP made to write zip64 blocks for small files; a hand-made archive with every size
    // and offset in them; a plain archive after a stub, whose offsets count from the stub's end.
    std::string output;
    // The option -fz makes zip write zip64 fields even though none of the sizes need them.
    ASSERT_EQ(RunShell("cd '" + (m_folder / "src") + "' && zip -q -r -fz ../iz64.zip P1", output),
              0)
        << output;
    ASSERT_EQ(Python(Zip64EverywhereScript(m_folder / "all64.zip"), output), 0) << output;
    // The stub is 17 bytes repeated 20 times, 340 in all. An offset of 0 recorded in the archive
    // therefore means byte 340 of the file, and the reader has to work out that shift.
    ASSERT_EQ(Python("import io, zipfile\n"
                     "b = io.BytesIO()\n"
                     "z = zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED)\n"
                     "z.writestr('/p/P1/P1.prj', b'<Project/>' * 300)\n"
                     "z.close()\n"
                     "open('" +
                         (m_folder / "stub.zip") +
                         "', 'wb').write(b'#!/bin/sh\\nexit 0\\n' * 20 + b.getvalue())\n",
                     output),
              0)
        << output;
    struct Case
    {
        const char* label;
        std::string archive;
        std::vector<std::pair<std::string, std::string>> files; // restored name, expected bytes
    };
    // Rebuilds the contents from the Python script: the bytes 0 to 255 repeated 40 times make
    // 10240 bytes, and the project text below is 10 characters repeated 300 times. Both must
    // change together with the script.
    std::string pattern;
    for (int i = 0; i < 256; ++i)
        pattern.push_back(char(i));
    std::string matchSet;
    for (int i = 0; i < 40; ++i)
        matchSet += pattern;
    std::string project;
    for (int i = 0; i < 300; ++i)
        project += "<Project/>";
    const std::vector<Case> cases = {
        {"Info-ZIP",
         m_folder / "iz64.zip",
         {{"P1.prj", TempFolder::ReadBytes(m_folder / "src/P1/P1.prj")},
          {"Gél 2.ims", TempFolder::ReadBytes(m_folder / "src/P1/Raw Images/Gél 2.ims")},
          {"R1.gda", ""}}},
        {"every field",
         m_folder / "all64.zip",
         {{"P1.prj", project}, {"r.ims", ""}, {"M.mda", matchSet}}},
        {"stub", m_folder / "stub.zip", {{"P1.prj", project}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CUnzipper reader;
        ASSERT_TRUE(reader.OpenZip(c.archive, ""));
        ZipEntryInfo info;
        for (int i = 0; i < reader.GetFileCount(); ++i)
        {
            ASSERT_TRUE(reader.GetFileInfoAt(i, info));
            // 0xffffffff is the marker for a value kept in the extra block. Any smaller number
            // shows that the real size was taken from there.
            EXPECT_LT(info.uncompressedSize, 0xffffffffu) << info.name;
            EXPECT_LT(info.compressedSize, 0xffffffffu) << info.name;
        }
        MessageRecorder messages;
        std::vector<std::string> names;
        std::vector<std::string> targets;
        // Each case has its own folder, because all three restore a P1.prj and a file left by one
        // case could hide a failure in the next.
        const std::string flat = m_folder / (std::string(c.label) + "-flat");
        EXPECT_TRUE(RestoreArchiveFiles(c.archive, flat, nullptr, names, targets, 0));
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(TempFolder::ReadBytes(flat + "/" + name), bytes) << name;
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST_F(ZipArchiveTest, CutOrInflatedDirectoriesAreRefusedWithoutDamage)
{
    std::string output;
    ASSERT_EQ(Python(Zip64EverywhereScript(m_folder / "all64.zip"), output), 0) << output;
    const std::string whole = TempFolder::ReadBytes(m_folder / "all64.zip");
    const std::size_t directory = whole.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // Takes the archive by value and returns the changed copy, so each case starts from the
    // undamaged bytes. The value is written with its lowest byte first.
    auto put64 = [](std::string bytes, std::size_t at, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    const std::size_t end64 = whole.find("PK\x06\x06");
    const std::size_t locator = whole.find("PK\x06\x07");
    // A central header has 46 fixed bytes followed by the name, here 12 bytes long, and then the
    // extra block.
    const std::size_t firstExtra = directory + 46 + std::string("/p/P1/P1.prj").size();
    struct Case
    {
        std::string label;
        std::string bytes;
    };
    // In the zip64 end record the total count of entries is at 32 and the start of the directory
    // at 48; the locator holds the position of that record at 8. In the extra block 4 bytes of id
    // and length come first, so the unpacked size is at 4, the packed size at 12 and the offset at
    // 20.
    std::vector<Case> cases = {
        {"count past the directory", put64(whole, end64 + 32, 1000000)},
        {"directory past its end record", put64(whole, end64 + 48, 1u << 30)},
        {"locator past the end", put64(whole, locator + 8, 1ull << 40)},
        {"offset past the end", put64(whole, firstExtra + 4 + 16, 1ull << 40)},
        {"size past the end", put64(whole, firstExtra + 4 + 8, 1ull << 40)},
        {"huge size", put64(whole, firstExtra + 4, ~0ull)},
    };
    std::string shortBlock = whole;
    // Changes the low byte of the block's length from 24 to 8, leaving room for the unpacked size
    // only, although the header still refers to the block for the packed size and the offset.
    shortBlock[firstExtra + 2] = 8; // the block holds the first of its three values only
    cases.push_back({"zip64 block cut", shortBlock});
    // Cut at every byte from the first central header on.
    for (std::size_t cut = directory; cut < whole.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
    TempFolder::WriteBytes(m_folder / "d/P1.prj", "kept");
    MessageRecorder messages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TempFolder::WriteBytes(m_folder / "bad.zip", c.bytes);
        CUnzipper reader;
        // Refusing to open the archive is one accepted outcome. If it does open, the extraction
        // has to report failure and leave the existing P1.prj alone.
        if (!reader.OpenZip(m_folder / "bad.zip", ""))
            continue;
        std::vector<std::string> names;
        std::vector<std::string> targets;
        std::vector<std::string> failed;
        EXPECT_FALSE(reader.UnzipAll(m_folder / "d", false, "", nullptr, names, targets, failed));
        EXPECT_EQ(TempFolder::ReadBytes(m_folder / "d/P1.prj"), "kept");
    }
    EXPECT_TRUE(LeftTemporaries(m_folder.Path()).empty());

    // Declared sizes whose sum passes 2^64 ask for more room than there is: nothing is written.
    TempFolder::WriteBytes(m_folder / "wrap.zip", put64(whole, firstExtra + 4, ~0ull - 1000));
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // The first size is 2^64 - 1001 and the match set adds 10240. A sum kept in 64 bits would wrap
    // to 9239 bytes and seem to fit on any disk, so the addition has to notice the overflow.
    EXPECT_FALSE(
        RestoreArchiveFiles(m_folder / "wrap.zip", m_folder / "w", nullptr, names, targets, 0));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "w"));
}

TEST_F(ZipArchiveTest, ReadBackChecksTheSizeAndCrcOfEveryEntry)
{
    const std::vector<std::string> sources = MakeSources(m_folder);
    const std::string archive = m_folder / "E.pex";
    WriteArchive(archive, {sources[0], sources[3]});
    // The expected size and CRC of the unpacked bytes, in the order in which the files were added.
    std::vector<ZipWrittenEntry> written;
    for (const std::string& source : {sources[0], sources[3]})
    {
        const std::string bytes = TempFolder::ReadBytes(source);
        written.push_back(
            {bytes.size(), std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                               uInt(bytes.size())))});
    }
    struct Case
    {
        const char* label;
        std::vector<ZipWrittenEntry> expected;
        bool same;
    };
    // Returns a copy with one entry altered and leaves the true values as they are; a difference
    // of 0 or a mask of 0 keeps that field unchanged.
    auto changed = [&](std::size_t i, std::uint64_t sizeDelta, std::uint32_t crcMask)
    {
        std::vector<ZipWrittenEntry> out = written;
        out[i].size += sizeDelta;
        out[i].crc ^= crcMask;
        return out;
    };
    // The size is off by exactly 2^32, so its lower 32 bits stay the same and a comparison cut to
    // 32 bits would miss it. The last two cases change only the number of expected entries, one
    // fewer and one more than the archive holds.
    const std::vector<Case> cases = {
        {"as written", written, true},
        {"another size", changed(1, std::uint64_t(1) << 32, 0), false},
        {"another CRC", changed(0, 0, 1), false},
        {"an entry missing", {written[0]}, false},
        {"an entry more", {written[0], written[1], written[1]}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveReadsBackAs(archive, c.expected), c.same) << c.label;
    // With nothing expected there is no entry that could differ, yet a file that does not exist
    // must not count as a match.
    EXPECT_FALSE(ArchiveReadsBackAs(m_folder / "none.pex", {}));
}
} // namespace
