/*
 * Checks the file type table behind NFileType, the path matching built on it and the default
 * folders kept per type. Table records are fetched by number through GetInfo and compared field by
 * field, while Matches is tried with one type and one path at a time. The folder tests point HOME
 * at a temporary folder before they build a DefaultFolderManager, since its starting folder is
 * derived from HOME and created on disk. ScopedEnv puts the old HOME back at the end of each such
 * test.
 */
#include "base/NFileType.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// Sets an environment variable for the life of the scope.
class ScopedEnv
{
public:
    // The name is kept as a bare pointer, so it must outlive the object, as a string literal does.
    // The value may be a temporary, because setenv copies it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // The old value is copied before setenv runs, because setenv may overwrite or free the
        // text that getenv returned.
        if (m_had)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is removed again, since setting it to an empty string
        // would still leave it defined.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};
} // namespace

TEST(NFileType, TableRecords)
{
    struct Case
    {
        int type;
        const char* description;
        const char* pattern;
        const char* extension;
    };
    // In these records the extension is that of the first pattern entry: "*.gsc;*.1sc" gives
    // "gsc", and the bare name "fid" gives none. A description need not list the whole pattern:
    // type 48 also matches *.tiff and *.1sc, which its text leaves out.
    const Case cases[] = {
        {0, "Spexia gel (*.galv)", "*.galv", "galv"},
        {6, "BioRad image (*.gsc; *.1sc)", "*.gsc;*.1sc", "gsc"},
        {10, "Spexia MS-Run (*.ims)", "*.ims", "ims"},
        {23, "Microsoft Excel Workbook (*.xlsx)", "*.xlsx", "xlsx"},
        {25, "CSV (Comma delemited)", "*.csv", "csv"},
        {44, "Bruker XMass (fid)", "fid", ""},
        {45, "Applied Biosystems (*.T2D)", "*.T2D", "T2D"},
        {47, "SuperHirn parameters file(*.def)", "*.def", "def"},
        {48, "All MS-Data Files ( *.ds; *.gel; *.tif; *.galv; *.img; *.gsc)",
         "*.ds;*.gel;*.tiff;*.tif;*.galv;*.img;*.gsc;*.1sc", "ds"},
        {49,
         "All MS-Data Files (*.mzxml; *.mzdata; *.txt; *.raw; *.yep; *.baf; fid; *.T2D; *.dat; "
         "*.mgf)",
         "*.mzxml;*.mzdata;*.txt;*.raw;*.yep;*.baf;fid;*.T2D;*.dat;*.mgf", "mzxml"},
        {50, "All Spexia Files (*.ims; *.gda; *.mda)", "*.ims;*.gda;*.mda", "ims"},
        {51, "All Files (*.*)", "*.*", "*"},
        {52, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const NFileType::Info& info = NFileType::GetInfo(c.type);
        EXPECT_STREQ(info.description.GetText(), c.description);
        EXPECT_STREQ(info.pattern.GetText(), c.pattern);
        EXPECT_STREQ(info.extension.GetText(), c.extension);
    }
    EXPECT_EQ(GetMSRunFileType(), 10);
}

TEST(NFileType, PatternsHaveNoEmptyOrPaddedEntries)
{
    for (int type = 0; type < NFileType::kCount; ++type)
    {
        SCOPED_TRACE(type);
        const std::string pattern = NFileType::GetInfo(type).pattern.GetText();
        // A doubled or trailing semicolon would produce an empty entry when the pattern is split.
        EXPECT_EQ(pattern.find(";;"), std::string::npos);
        EXPECT_EQ(pattern.find(' '), std::string::npos);
        EXPECT_TRUE(pattern.empty() || pattern.back() != ';');
    }
}

TEST(NFileType, MatchesTheExtensionOrTheBareNameIgnoringCase)
{
    struct Case
    {
        const char* name;
        int type;
        const char* path;
        bool matches;
    };
    // Only the last part of the path counts, so a folder named fid does not match. The pattern
    // "fid" demands a whole name without extension: "/run/FID" matches, "/run/fid.txt" and
    // "/run/x.fid" do not.
    const Case cases[] = {
        {"UpperCase", 10, "/d/run.IMS", true},
        {"OtherExtension", 10, "/d/run.ims.bak", false},
        {"AllFiles", 51, "/d/anything", true},
        {"BareName", 44, "/run/fid", true},
        {"BareNameInUpperCase", 44, "/run/FID", true},
        {"BareNameWithExtension", 44, "/run/fid.txt", false},
        {"OtherFileWithoutExtension", 44, "/run/ser", false},
        {"BareNameAsFolder", 44, "/fid/acqus", false},
        {"BareNameAsExtension", 44, "/run/x.fid", false},
        {"FirstOfSeveral", 6, "/d/x.GSC", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NFileType(c.type).Matches(P(c.path)), c.matches);
    }
}

TEST(NFileType, DefaultFolderManagerRemembersFoldersPerType)
{
    TempFolder home;
    // HOME has to be set before the manager is built. Destruction runs in reverse, so HOME is
    // restored before the temporary folder object goes away.
    const ScopedEnv env("HOME", home.Path());
    NFileType::DefaultFolderManager manager;
    // No Documents folder in this home: the product folder goes into the home itself.
    const std::string documents = home / "Spexia";
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    EXPECT_STREQ(manager.GetFolder(17).GetText(), documents.c_str());
    // Type 11 has an entry of its own from the start. Type 17 has none, so the folder it returned
    // above was a fallback.
    EXPECT_TRUE(manager.HasFolder(11));
    EXPECT_FALSE(manager.HasFolder(17));

    manager.SetFolder(17, P("/p"));
    EXPECT_STREQ(manager.GetFolder(17).GetText(), "/p");
    manager.SetFolder(17, P("/p2"));
    EXPECT_STREQ(manager.GetFolder(17).GetText(), "/p2");
    // After two calls for type 17 its entry is still at index 1, so the second call replaced the
    // path in place.
    EXPECT_EQ(manager.FindEntry(17), 1);

    // The folder of type 51, the "*.*" type, serves types without an entry: 18 now gets
    // "/general", while 11 keeps its own folder.
    manager.SetFolder(51, P("/general"));
    EXPECT_STREQ(manager.GetFolder(18).GetText(), "/general");
    EXPECT_STREQ(manager.GetFolder(11).GetText(), documents.c_str());

    // An empty path removes the entry. Type 17 then falls back to the folder of type 51, no longer
    // to the product folder.
    manager.SetFolder(17, NFilePath::Empty());
    EXPECT_FALSE(manager.HasFolder(17));
    EXPECT_EQ(manager.FindEntry(17), -1);
    EXPECT_STREQ(manager.GetFolder(17).GetText(), "/general");
}

TEST(NFileType, DefaultFolderIsInDocumentsWhenThereIsOne)
{
    TempFolder home;
    // Documents must exist before the manager is built, because only then is the product folder
    // placed inside it.
    std::filesystem::create_directory(home / "Documents");
    const ScopedEnv env("HOME", home.Path());
    NFileType::DefaultFolderManager manager;
    EXPECT_STREQ(manager.GetFolder(3).GetText(), (home / "Documents/Spexia").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(home / "Documents/Spexia"));
}
