/*
 * Checks NSettingsStore as an XML file of keys and values under numbered roots, and RegistryKey as
 * the handle that works on the installed store. Several tests change one store and then open a
 * second on the same path, so that what they read comes from the file and not from the first
 * store's memory. The fixture gives each test a scratch folder and keeps its store installed while
 * the test runs. Refused changes and damaged files are checked from both sides: what the caller is
 * told and what is left on disk.
 */
#include "platform/NSettingsStore.h"

#include "base/NString.h"
#include "platform/RegistryKey.h"

#include "PlatformFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string Text(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

// Tells GetValue's result and its output apart: <missing> means it returned false, while unchanged
// would mean it returned true without setting the text. An empty value comes back as the empty
// string.
std::string Read(NSettingsStore& store, int root, const char* key, const char* name)
{
    NString out("unchanged");
    if (!store.GetValue(root, NStr(key), NStr(name), out))
        return "<missing>";
    return std::string(out.GetText(), std::size_t(out.GetLength()));
}

/// A store over a file of its own, installed as the one RegistryKey uses.
class StoreFixture : public ::testing::Test
{
protected:
    // Members are built in the order they are declared: scratch, file, store, then m_previous, so
    // the store exists by the time it is installed.
    StoreFixture() : m_previous(NSettingsStore::Install(&store)) {}
    // Puts the previous store back while this one still exists, as members are destroyed after the
    // destructor's body.
    ~StoreFixture() override { NSettingsStore::Install(m_previous); }

    TempFolder scratch;
    const std::string file = scratch / "config/Spexia/Registry.xml";
    NSettingsStore store{P(file)};

private:
    NSettingsStore* m_previous;
};
} // namespace

TEST_F(StoreFixture, ValuesRoundTripThroughTheFile)
{
    struct Case
    {
        const char* name;
        int root;
        const char* key;
        const char* value;
        std::string text;
    };
    // DefaultValue and OtherRoot share key and name and differ only in root, so neither may
    // overwrite the other. Blanks needs its line break, tab and outer blanks kept, and Empty must
    // be found as a value, not reported missing.
    const Case cases[] = {
        {"DefaultValue", 1, "Software\\Spexia\\Viewer", "", "C:\\tools\\viewer.exe"},
        {"Markup", 1, "Software\\Spexia\\Viewer", "Markup", "<a href=\"x\">&amp;</a> 'q'"},
        {"Blanks", 1, "Software\\Spexia\\Viewer", "Blanks", "  two  lines\n\tand a tab  "},
        {"Empty", 1, "Software\\Spexia\\Viewer", "Empty", ""},
        {"NonAscii", 0, "CLSID\\{A}", "Name \xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac \xc3\xbc"},
        {"OtherRoot", 2, "Software\\Spexia\\Viewer", "", "machine"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.SetValue(c.root, NStr(c.key), NStr(c.value),
                                   NStr(c.text.c_str(), int(c.text.size()))));
    }
    // No flush or close comes before this: SetValue has written the file by the time it returns.
    ASSERT_TRUE(std::filesystem::exists(file));

    NSettingsStore reread(P(file));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(reread, c.root, c.key, c.value), c.text);
    }
    // The roots are apart: the same path under the users' root holds nothing.
    EXPECT_EQ(Read(reread, 3, "Software\\Spexia\\Viewer", ""), "<missing>");
}

TEST_F(StoreFixture, KeysAndNamesCompareIgnoringCase)
{
    ASSERT_TRUE(store.SetValue(1, NStr("Software\\Spexia"), NStr("Color"), NStr("red")));
    EXPECT_EQ(Read(store, 1, "SOFTWARE\\spexia\\", "COLOR"), "red");
    // A separator at either end of the path does not count, so this replaces red instead of adding
    // a second value.
    ASSERT_TRUE(store.SetValue(1, NStr("\\software\\SPEXIA"), NStr("color"), NStr("blue")));
    EXPECT_EQ(Read(store, 1, "Software\\Spexia", "Color"), "blue");

    // A key exists when a key below it does; a sibling with a longer name does not count.
    ASSERT_TRUE(store.CreateKey(1, NStr("Software\\Other\\Deep\\Key")));
    EXPECT_TRUE(store.HasKey(1, NStr("software\\other")));
    EXPECT_TRUE(store.HasKey(1, NStr("Software\\Other\\Deep\\Key")));
    ASSERT_TRUE(store.CreateKey(1, NStr("Software\\Spexia2")));
    // As plain text this path is the start of both Spexia and Spexia2, so a match must end at a
    // separator.
    EXPECT_FALSE(store.HasKey(1, NStr("Software\\Spex")));
    EXPECT_FALSE(store.HasKey(2, NStr("Software\\Other")));
    EXPECT_FALSE(store.HasKey(4, NStr("Software")));
}

TEST_F(StoreFixture, RefusesWhatTheFileCouldNotGiveBack)
{
    ASSERT_TRUE(store.SetValue(1, NStr("Software\\Spexia"), NStr("Kept"), NStr("yes")));
    const std::string before = TempFolder::ReadBytes(file);
    struct Case
    {
        const char* name;
        const char* key;
        const char* value;
        std::string text;
    };
    // XML 1.0 cannot hold character 7, not even escaped; a lone E9 byte is not UTF-8; and a path
    // of one backslash names no key below the root.
    const Case cases[] = {
        {"ControlCharacter", "Software\\Spexia", "Bell", "a\x07"},
        {"NotUtf8", "Software\\Spexia", "Latin1", "caf\xe9"},
        {"LineBreakInName", "Software\\Spexia", "two\nlines", "x"},
        {"RootOnly", "\\", "Name", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(store.SetValue(1, NStr(c.key), NStr(c.value),
                                    NStr(c.text.c_str(), int(c.text.size()))));
    }
    EXPECT_EQ(TempFolder::ReadBytes(file), before);
    // The refused value must not linger in memory either.
    EXPECT_EQ(Read(store, 1, "Software\\Spexia", "Bell"), "<missing>");
    EXPECT_EQ(Read(store, 1, "Software\\Spexia", "Kept"), "yes");
}

TEST_F(StoreFixture, NeverWritesOverADamagedFile)
{
    const std::string damaged = "<?xml version=\"1.0\"?>\n<Registry><Key Root=\"1\" Path=\"A\">";
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"CutShort", damaged},
        {"OtherRoot", "<?xml version=\"1.0\"?><Settings/>"},
        {"RootOutOfRange", "<Registry><Key Root=\"9\" Path=\"A\"/></Registry>"},
        {"ValueWithoutName",
         "<Registry><Key Root=\"1\" Path=\"A\"><Value>x</Value></Key></Registry>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the kept copy and the fresh file of the case before, so each case starts with the
        // damaged file alone.
        std::filesystem::remove_all(std::filesystem::path(file).parent_path());
        TempFolder::WriteBytes(file, c.text);
        // The damaged file goes aside, once, and a fresh store takes changes in its place.
        NSettingsStore reread(P(file));
        EXPECT_EQ(Read(reread, 1, "A", ""), "<missing>");
        EXPECT_TRUE(reread.SetValue(1, NStr("A"), NStr("B"), NStr("c")));
        EXPECT_TRUE(reread.CreateKey(1, NStr("A\\B")));
        DamagedFile told;
        ASSERT_TRUE(reread.TakeDamagedFile(told));
        EXPECT_FALSE(reread.TakeDamagedFile(told));
        EXPECT_EQ(std::string(told.path.GetText()), file);
        const std::string kept = told.kept.GetText();
        EXPECT_EQ(std::filesystem::path(kept).parent_path(),
                  std::filesystem::path(file).parent_path());
        EXPECT_EQ(TempFolder::ReadBytes(kept), c.text);
        // The replacement is a sound file: it reads back and reports no damage.
        NSettingsStore again(P(file));
        EXPECT_EQ(Read(again, 1, "A", "B"), "c");
        EXPECT_FALSE(again.TakeDamagedFile(told));
    }
}

TEST_F(StoreFixture, ARefusedChangeNamesTheFileAndTheReason)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::string reason;
    };
    const std::string folder = std::filesystem::path(file).parent_path();
    // "File exists" and "Is a directory" are the system's texts for EEXIST and EISDIR, compared
    // word for word.
    const Case cases[] = {
        {"FolderIsAFile",
         [&] { TempFolder::WriteBytes(folder, "a file where the folder belongs"); }, "File exists"},
        // Neither read nor moved aside: it stays, and the store takes nothing.
        {"FileIsAFolder", [&] { std::filesystem::create_directories(file + "/inside"); },
         "the file cannot be read, nor kept under another name (Is a directory)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        c.prepare();
        NSettingsStore refusing(P(file));
        EXPECT_FALSE(refusing.SetValue(1, NStr("A"), NStr("B"), NStr("c")));
        EXPECT_EQ(Text(refusing.GetLastFailure()), "'" + file + "': " + c.reason);
        EXPECT_FALSE(refusing.CreateKey(1, NStr("A\\C")));
        EXPECT_EQ(Text(refusing.GetLastFailure()), "'" + file + "': " + c.reason);
    }
    std::filesystem::remove_all(folder);
    // With the obstacle gone, the fixture's own store can create the folder and the file, and it
    // has no failure to tell.
    ASSERT_TRUE(store.SetValue(1, NStr("A"), NStr("B"), NStr("c")));
    EXPECT_EQ(Text(store.GetLastFailure()), "");
}

TEST_F(StoreFixture, RegistryKeysOpenAsTheRegistrysDo)
{
    RegistryKey key;
    // Opening for reading must not create the key, which HasKey confirms; opening for writing
    // below does.
    EXPECT_FALSE(
        key.Open(RegistryKey::kCurrentUser, NStr("Software\\Spexia"), RegistryKey::Access::Read));
    EXPECT_FALSE(store.HasKey(RegistryKey::kCurrentUser, NStr("Software\\Spexia")));

    ASSERT_TRUE(
        key.Open(RegistryKey::kCurrentUser, NStr("Software\\Spexia"), RegistryKey::Access::Write));
    ASSERT_TRUE(key.SetText(NStr(""), NStr("default")));
    ASSERT_TRUE(key.SetText(NStr("Name"), NStr("value")));

    RegistryKey reader;
    ASSERT_TRUE(reader.Open(RegistryKey::kCurrentUser, NStr("software\\spexia"),
                            RegistryKey::Access::Read));
    NString text;
    ASSERT_TRUE(reader.GetText(NStr(""), text));
    EXPECT_STREQ(text.GetText(), "default");
    ASSERT_TRUE(reader.GetText(NStr("name"), text));
    EXPECT_STREQ(text.GetText(), "value");
    EXPECT_FALSE(reader.GetText(NStr("Other"), text));
    // A failed GetText leaves the output as it was.
    EXPECT_STREQ(text.GetText(), "value");
    // A key opened for reading refuses changes, so the file still holds "value" at the end.
    EXPECT_FALSE(reader.SetText(NStr("Name"), NStr("changed")));

    reader.Close();
    EXPECT_FALSE(reader.GetText(NStr("Name"), text));
    NSettingsStore reread(P(file));
    EXPECT_EQ(Read(reread, RegistryKey::kCurrentUser, "Software\\Spexia", "Name"), "value");
}
