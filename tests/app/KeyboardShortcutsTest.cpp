/*
 * Checks the table that maps key combinations to command numbers, from the naming and parsing of
 * keys to the dialog functions that edit and save it. An edit goes through Assign or Remove, Save
 * writes the table as one text value, "Shortcuts" under "CommandBars", and Load reads it back
 * while testing each pair. That text is the mark "1|" followed by modifiers,key,number triples
 * parted by semicolons. Tests that load stored pairs use the CustomizeKeyboard fixture, because a
 * pair whose command is not registered is dropped on loading. The tests build their own
 * KeyboardShortcuts objects, so no edit passes from one test to the next.
 */
#include "app/KeyboardShortcuts.h"

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "app/CommandTable.h"
#include "app/CustomizeDialog.h"
#include "base/NString.h"
#include "command/NCommandManager.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"
#include "resources/AcceleratorResources.h"
#include "ui/ToolBarOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kShift = AcceleratorEntry::kShift;
constexpr int kCtrl = AcceleratorEntry::kCtrl;
constexpr int kAlt = AcceleratorEntry::kAlt;
constexpr int kCustomize = 41044;
constexpr int kOpenFile = 4401;     // Ctrl+O
constexpr int kShowProfile = 40624; // Ctrl+P

// Makes a path from plain text by resolving it against the empty base path.
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

// Names the keys of a command in the order GetKeys returns them, so the comparisons below check
// the order as well as the set of keys.
std::vector<std::string> KeyTexts(const KeyboardShortcuts& shortcuts, int number)
{
    std::vector<std::string> texts;
    for (const AcceleratorEntry& entry : shortcuts.GetKeys(number))
        texts.push_back(AcceleratorResources::KeyText(entry.modifiers, entry.key));
    return texts;
}

// True only for the same entries in the same order. The four-iterator form of std::equal also
// compares the lengths, so a shorter table is unequal and is never read past its end.
bool SameTable(const std::vector<AcceleratorEntry>& a, const std::vector<AcceleratorEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AcceleratorEntry& x, const AcceleratorEntry& y) {
                          return x.modifiers == y.modifiers && x.key == y.key &&
                                 x.number == y.number;
                      });
}

/// The command table, as the program has it.
class CustomizeKeyboard : public ::testing::Test
{
protected:
    CustomizeKeyboard()
    {
        // The command manager is one instance for the whole process, so commands left by another
        // test are cleared before the table is built, and the destructor clears them again for the
        // tests that follow.
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
    }
    ~CustomizeKeyboard() override { NCommandManager::Instance().DeleteAllCommands(); }
};
} // namespace

// Each case is checked in both directions: the pair must give the text, and the text must give the
// same pair again.
TEST(AcceleratorKeyText, NamesKeysAsTheMenusWriteThemAndReadsThemBack)
{
    struct Case
    {
        int modifiers;
        int key;
        const char* text;
    };
    const Case cases[] = {
        {kCtrl | kShift, 'A', "Ctrl+Shift+A"},
        {kAlt | kShift, 'Z', "Alt+Shift+Z"},
        {kShift, '1', "Shift+1"},
        {0, 34, "PgDn"},
        {0, 116, "F5"},
        {kCtrl, 40, "Ctrl+Down"},
        {kCtrl, 99, "Ctrl+KP_3"},
        {kCtrl | kAlt, 187, "Ctrl+Alt+="},
        {kCtrl, 46, "Ctrl+Delete"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AcceleratorResources::KeyText(c.modifiers, c.key), c.text);
        // The start value -1 shows that parsing writes both results, also where the right
        // modifiers value is 0, as for "PgDn".
        int modifiers = -1;
        int key = -1;
        ASSERT_TRUE(AcceleratorResources::ParseKeyText(c.text, modifiers, key));
        EXPECT_EQ(modifiers, c.modifiers);
        EXPECT_EQ(key, c.key);
    }
    // Modifiers alone and unknown keys have no name; unknown texts do not read.
    EXPECT_EQ(AcceleratorResources::KeyText(kCtrl, 17), "");
    EXPECT_EQ(AcceleratorResources::KeyText(0, 255), "");
    // Parsing needs a complete, exactly written name: an empty text, modifiers without a key, an
    // unknown modifier or key, and a lower-case letter are all refused.
    for (const char* bad : {"", "Ctrl+", "Hyper+A", "Ctrl+Nothing", "a", "Ctrl+Shift"})
    {
        SCOPED_TRACE(bad);
        // A refused text must leave both outputs as they were, so a caller's earlier values
        // survive a failed parse.
        int modifiers = 7;
        int key = 7;
        EXPECT_FALSE(AcceleratorResources::ParseKeyText(bad, modifiers, key));
        EXPECT_EQ(modifiers, 7);
        EXPECT_EQ(key, 7);
    }
}

// Works on one table from start to end, so each step builds on the edits before it until ResetAll
// undoes them together.
TEST(KeyboardShortcuts, AssignMovesTheKeyAndResetAllGivesTheTableBack)
{
    // A new object holds the built-in table without any Load.
    KeyboardShortcuts shortcuts;
    ASSERT_TRUE(shortcuts.IsBuiltIn());
    EXPECT_EQ(KeyTexts(shortcuts, kOpenFile), std::vector<std::string>{"Ctrl+O"});
    // Ctrl+Shift+A is listed for 5434 and then 5401: only the first runs, so 5401 has no key.
    EXPECT_EQ(KeyTexts(shortcuts, 5401), std::vector<std::string>{});
    EXPECT_EQ(KeyTexts(shortcuts, 40259), (std::vector<std::string>{"Ctrl+Y", "Ctrl+Shift+Z"}));

    ASSERT_TRUE(shortcuts.Assign(kCtrl, 'K', kCustomize));
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'K'), kCustomize);
    // A key already held moves: its old command loses it.
    ASSERT_TRUE(shortcuts.Assign(kCtrl, 'O', kCustomize));
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'O'), kCustomize);
    EXPECT_TRUE(shortcuts.GetKeys(kOpenFile).empty());
    // A key that moves is listed after the keys the command already had. GetKeyText then gives
    // just the first of them, here "Ctrl+K".
    EXPECT_EQ(KeyTexts(shortcuts, kCustomize), (std::vector<std::string>{"Ctrl+K", "Ctrl+O"}));
    EXPECT_EQ(shortcuts.GetKeyText(kCustomize), "Ctrl+K");
    // A second assignment of the same key to the same command changes nothing.
    EXPECT_FALSE(shortcuts.Assign(kCtrl, 'K', kCustomize));
    // The hidden pair of Ctrl+Shift+A goes with the key.
    ASSERT_TRUE(shortcuts.Assign(kCtrl | kShift, 'A', kCustomize));
    // The built-in table has two entries for this combination, for 5434 and 5401. Assigning must
    // take out both and add one; an old entry left behind could come back to life once the new one
    // is removed.
    EXPECT_EQ(std::count_if(shortcuts.GetEntries().begin(), shortcuts.GetEntries().end(),
                            [](const AcceleratorEntry& e)
                            { return e.modifiers == (kCtrl | kShift) && e.key == 'A'; }),
              1);

    EXPECT_TRUE(shortcuts.Remove(kCtrl, 'K', kCustomize));
    // Remove reports whether it took something away, so the second call for the same pair returns
    // false. FindCommand answers -1 for a key that runs nothing.
    EXPECT_FALSE(shortcuts.Remove(kCtrl, 'K', kCustomize));
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'K'), -1);
    EXPECT_FALSE(shortcuts.IsBuiltIn());

    shortcuts.ResetAll();
    EXPECT_TRUE(shortcuts.IsBuiltIn());
    // Table 283 is the built-in one. The comparison includes order, which matters because the
    // first of two entries for a key is the one that runs.
    const auto table = AcceleratorResources::Find(283);
    EXPECT_TRUE(SameTable(shortcuts.GetEntries(), {table.begin(), table.end()}));
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'O'), kOpenFile);
}

TEST(KeyboardShortcuts, KeysTheProgramNeedsCannotBeAssigned)
{
    struct Case
    {
        const char* name;
        int modifiers;
        int key;
        bool reserved;
    };
    // A key without modifiers is free only if it is no typing or editing key, such as F9 (120) or
    // PgDn (34). Shift alone does not free Space or punctuation, though it does free letters and
    // arrows. Ctrl+1 and Ctrl+6 belong to the mouse modes, while Ctrl+7 and Ctrl+Shift+1 can be
    // assigned.
    const Case cases[] = {
        {"Esc", 0, 27, true},
        {"CtrlEsc", kCtrl, 27, true},
        {"ShiftAlone", kShift, 16, true},
        {"PlainLetter", 0, 'A', true},
        {"PlainDigit", 0, '5', true},
        {"PlainArrow", 0, 37, true},
        {"PlainDelete", 0, 46, true},
        {"ShiftSpace", kShift, 32, true},
        {"ShiftPunctuation", kShift, 186, true},
        {"CtrlLetter", kCtrl, 'K', false},
        {"ShiftLetter", kShift, 'A', false},
        {"ShiftArrow", kShift, 38, false},
        {"FunctionKey", 0, 120, false},
        {"PageDown", 0, 34, false},
        {"AltDigit", kAlt, '7', false},
        {"CtrlOneMouseMode", kCtrl, '1', true},
        {"CtrlSixMouseMode", kCtrl, '6', true},
        {"CtrlSeven", kCtrl, '7', false},
        {"CtrlShiftOne", kCtrl | kShift, '1', false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyboardShortcuts::IsReserved(c.modifiers, c.key), c.reserved);
        // A fresh table for each case keeps an earlier assignment from changing the result of a
        // later one.
        KeyboardShortcuts shortcuts;
        EXPECT_EQ(shortcuts.Assign(c.modifiers, c.key, kCustomize), !c.reserved);
        // Compared with the new command and not with -1, since a reserved key may already run a
        // command of its own: Ctrl+1 runs 20001.
        EXPECT_EQ(shortcuts.FindCommand(c.modifiers, c.key) == kCustomize, !c.reserved);
    }
}

TEST_F(CustomizeKeyboard, TheUsersTableSurvivesInTheStoreAndDamagedPairsAreSkipped)
{
    TempFolder home;
    const std::string file = home / "Registry.xml";
    KeyboardShortcuts edited;
    ASSERT_TRUE(edited.Assign(kCtrl, 'K', kCustomize));
    ASSERT_TRUE(edited.Remove(kCtrl, 'P', kShowProfile));
    {
        // The block ends this store's life before the next one opens the same file, so the table
        // is read back through a new object.
        NSettingsStore store(P(file));
        ASSERT_TRUE(edited.Save(store));
    }
    {
        NSettingsStore store(P(file));
        KeyboardShortcuts loaded;
        loaded.Load(store);
        EXPECT_TRUE(SameTable(loaded.GetEntries(), edited.GetEntries()));
        EXPECT_EQ(loaded.FindCommand(kCtrl, 'K'), kCustomize);
        // A removed built-in key stays removed after loading. Built-in keys are filled in only
        // when a stored pair had to be dropped, and here every pair is good.
        EXPECT_EQ(loaded.FindCommand(kCtrl, 'P'), -1);
        // Back to the built-in table: nothing of the user's is kept.
        loaded.ResetAll();
        ASSERT_TRUE(loaded.Save(store));
        // The start text shows that GetValue really wrote the result: the value exists and is
        // empty, which stands for the built-in table.
        NString value("unchanged");
        ASSERT_TRUE(store.GetValue(RegistryKey::kCurrentUser, NStr("CommandBars"),
                                   NStr("Shortcuts"), value));
        EXPECT_STREQ(value.GetText(), "");
    }
    NSettingsStore store(P(file));
    KeyboardShortcuts reset;
    // An edit made before Load must not survive it: the empty stored value replaces the whole
    // table with the built-in one.
    ASSERT_TRUE(reset.Assign(kCtrl, 'K', kCustomize));
    reset.Load(store);
    EXPECT_TRUE(reset.IsBuiltIn());

    // An emptied table stays empty; damaged pairs are dropped, the good ones kept, and the
    // built-in keys they leave free come back.
    ASSERT_TRUE(store.SetValue(RegistryKey::kCurrentUser, NStr("CommandBars"), NStr("Shortcuts"),
                               NStr("1|")));
    // The mark with no pairs after it means that the user removed every key, unlike an entirely
    // empty value, which means the built-in table.
    reset.Load(store);
    EXPECT_TRUE(reset.GetEntries().empty());
    ASSERT_TRUE(store.SetValue(RegistryKey::kCurrentUser, NStr("CommandBars"), NStr("Shortcuts"),
                               NStr("1|2,75,41044;x;9,75,1;2,255,5;2,76;0,120,70000;;2,77,5203")));
    // Two of the pieces are good: 2,75,41044 is Ctrl+K for the customize command and 2,77,5203 is
    // Ctrl+M. The others, among them the empty piece and the one with two numbers, are dropped
    // without stopping the reading of those behind them.
    reset.Load(store);
    const auto table = AcceleratorResources::Find(283);
    // The two good pairs plus the complete built-in table, since neither Ctrl+K nor Ctrl+M takes a
    // key from it.
    ASSERT_EQ(reset.GetEntries().size(), 2u + table.size());
    EXPECT_EQ(reset.FindCommand(kCtrl, 'K'), kCustomize);
    EXPECT_EQ(reset.FindCommand(kCtrl, 'M'), 5203);
    EXPECT_EQ(reset.FindCommand(kCtrl, 'O'), kOpenFile);
    // A value without the mark is no table of ours.
    ASSERT_TRUE(store.SetValue(RegistryKey::kCurrentUser, NStr("CommandBars"), NStr("Shortcuts"),
                               NStr("2,75,41044;")));
    // Without the mark the pair is not used, although it would be good in itself, and the pairs of
    // the previous load are gone too.
    reset.Load(store);
    EXPECT_TRUE(reset.IsBuiltIn());
}

TEST_F(CustomizeKeyboard, ATakenKeyMovesOnlyAfterYesAndAReservedKeyIsRefused)
{
    // Records the message boxes and supplies the answers, so the test can count the questions and
    // read their text.
    MessageRecorder boxes;
    KeyboardShortcuts shortcuts;

    // "No": Ctrl+O stays with "Open File".
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    // Answers are numbered from kFirstButton in the order of the buttons, "Yes" then "No", so
    // kFirstButton + 1 declines.
    EXPECT_EQ(AssignShortcut(shortcuts, kCtrl, 'O', kCustomize, nullptr),
              ShortcutAssignment::Declined);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Customize");
    EXPECT_NE(boxes.Messages()[0].text.find("Ctrl+O"), std::string::npos);
    EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'O'), kOpenFile);

    // "Yes": the key moves.
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_EQ(AssignShortcut(shortcuts, kCtrl, 'O', kCustomize, nullptr),
              ShortcutAssignment::Assigned);
    EXPECT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 'O'), kCustomize);

    // A free key is given without a question; the command's own key changes nothing.
    EXPECT_EQ(AssignShortcut(shortcuts, kCtrl, 'K', kCustomize, nullptr),
              ShortcutAssignment::Assigned);
    // The command's own key has to be recognised before the question about taken keys, or the user
    // would be asked whether to take a key from the very command that gets it.
    EXPECT_EQ(AssignShortcut(shortcuts, kCtrl, 'K', kCustomize, nullptr),
              ShortcutAssignment::Unchanged);
    // Shift+E names 4601, no command: nothing to ask.
    EXPECT_EQ(AssignShortcut(shortcuts, kShift, 'E', kCustomize, nullptr),
              ShortcutAssignment::Assigned);
    // Still the two boxes from the "No" and "Yes" rounds, so none of the last three calls asked
    // anything.
    EXPECT_EQ(boxes.Messages().size(), 2u);

    // Esc is the program's: a message, no change.
    EXPECT_EQ(AssignShortcut(shortcuts, kCtrl, 27, kCustomize, nullptr),
              ShortcutAssignment::Reserved);
    ASSERT_EQ(boxes.Messages().size(), 3u);
    // A single button, because a reserved key leaves the user nothing to decide.
    EXPECT_EQ(boxes.Messages()[2].buttons.size(), 1u);
    EXPECT_EQ(shortcuts.FindCommand(kCtrl, 27), -1);
}

TEST_F(CustomizeKeyboard, CategoriesAreTheMenusThenAllCommandsAndTheBuiltInMenus)
{
    const std::vector<CommandCategory> categories = GetCommandCategories(441);
    std::vector<std::string> names;
    for (const CommandCategory& category : categories)
        names.push_back(category.name);
    // The menus come first in menu order and the two collected categories last. The indexes 4, 6
    // and 7 used below rely on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "View", "Reports", "Tools", "Help",
                                               "All Commands", "Built-in Menus"}));
    // "Tools" of menu 441: its two commands in menu order.
    EXPECT_EQ(categories[4].numbers, (std::vector<int>{40256, kCustomize}));
    // Every registered command, once, by name.
    const CommandCategory& all = categories[6];
    EXPECT_EQ(int(all.numbers.size()), NCommandManager::Instance().GetCommands().GetCount());
    // The built-in menus hold the commands of menu 104 too (its "Tools" ones among them), and
    // no entry without a command (6708 has none).
    const CommandCategory& builtIn = categories[7];
    EXPECT_NE(std::find(builtIn.numbers.begin(), builtIn.numbers.end(), 40861),
              builtIn.numbers.end());
    EXPECT_EQ(std::find(builtIn.numbers.begin(), builtIn.numbers.end(), 6708),
              builtIn.numbers.end());
}

TEST_F(CustomizeKeyboard, KeptPairsFollowTheDialogsRulesAndDamageKeepsTheBuiltInKeys)
{
    struct Lookup
    {
        int modifiers;
        int key;
        int number; // -1: the key runs nothing
    };
    // One stored text and what the table must answer after loading it.
    struct Case
    {
        const char* name;
        const char* kept;
        std::vector<Lookup> expected;
        bool builtIn; // the whole built-in table and nothing else
    };
    // The key numbers are character codes for letters and digits: 65 is A, 75 is K, 79 is O and 49
    // is 1. In the last case Ctrl+O is kept for the customize command and Esc is dropped. That
    // drop brings back the free built-in keys, such as Ctrl+P, but not Ctrl+O for 4401, so the
    // table is not the built-in one. Where every pair is dropped, the filling gives exactly the
    // built-in table.
    const Case cases[] = {
        {"EscIsReserved", "1|0,27,41044;", {{0, 27, -1}, {kCtrl, 'O', kOpenFile}}, true},
        {"CtrlEscIsReserved",
         "1|2,27,41044;2,75,41044;",
         {{kCtrl, 27, -1}, {kCtrl, 'K', kCustomize}, {kCtrl, 'O', kOpenFile}},
         false},
        {"PlainLetterIsReserved",
         "1|0,65,41044;",
         {{0, 'A', -1}, {kCtrl, 'P', kShowProfile}},
         true},
        {"MouseModeKeyStaysTheModes",
         "1|2,49,41044;",
         {{kCtrl, '1', 20001}, {kCtrl, 'O', kOpenFile}},
         true},
        {"UnknownCommand", "1|2,75,64999;", {{kCtrl, 'K', -1}, {kCtrl, 'O', kOpenFile}}, true},
        {"OnlyUnreadablePairs",
         "1|x;2,76;;9,75,1;2,255,5;0,120,70000",
         {{kCtrl, 'O', kOpenFile}, {kCtrl, 'P', kShowProfile}},
         true},
        // What the good pairs give stays theirs; the keys they leave free get the table's.
        {"GoodPairsKeepTheirKeys",
         "1|2,79,41044;0,27,41044;",
         {{kCtrl, 'O', kCustomize}, {kCtrl, 'P', kShowProfile}, {0, 27, -1}},
         false},
    };
    TempFolder home;
    // One store serves all cases, as each case overwrites the value before loading it into a new
    // table.
    NSettingsStore store(P(home / "Registry.xml"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.SetValue(RegistryKey::kCurrentUser, NStr("CommandBars"),
                                   NStr("Shortcuts"), NStr(c.kept)));
        KeyboardShortcuts loaded;
        loaded.Load(store);
        for (const Lookup& lookup : c.expected)
            EXPECT_EQ(loaded.FindCommand(lookup.modifiers, lookup.key), lookup.number)
                << AcceleratorResources::KeyText(lookup.modifiers, lookup.key);
        EXPECT_EQ(loaded.IsBuiltIn(), c.builtIn);
    }
}

TEST_F(CustomizeKeyboard, ASettingsFileThatRefusesTheCustomizationIsTold)
{
    struct Case
    {
        const char* name;
        // Puts the obstacle in place at the path of the settings file before a store is opened on
        // it.
        std::function<void(const std::string& file)> prepare;
        const char* reason; // null: saved
        bool needsNonRoot = false;
    };
    // Some of the cases capture this lambda by reference, so it has to be declared before them and
    // outlive them.
    const auto folderOf = [](const std::string& file)
    { return std::filesystem::path(file).parent_path().string(); };
    // The first three cases hold unusable content, which must not hinder saving. In the others the
    // file system itself stands in the way, and the reason must reach the user.
    const Case cases[] = {
        {"Cut",
         [](const std::string& file)
         {
             TempFolder::WriteBytes(file, "<?xml version=\"1.0\"?>\n<Registry><Key Root=\"1\" "
                                          "Path=\"CommandBars\"><Value Name=\"ShowTips\">0</Va");
         },
         nullptr},
        {"OtherRoot", [](const std::string& file) { TempFolder::WriteBytes(file, "<Settings/>"); },
         nullptr},
        {"RootNine",
         [](const std::string& file)
         { TempFolder::WriteBytes(file, "<Registry><Key Root=\"9\" Path=\"A\"/></Registry>"); },
         nullptr},
        {"FolderIsAFile",
         [&](const std::string& file) { TempFolder::WriteBytes(folderOf(file), "not a folder"); },
         "File exists"},
        {"FileIsAFolder",
         [](const std::string& file) { std::filesystem::create_directories(file + "/inside"); },
         "the file cannot be read, nor kept under another name (Is a directory)"},
        // Root writes anyway: only another user sees the refusal.
        {"ReadOnlyFolder",
         [&](const std::string& file)
         {
             std::filesystem::create_directories(folderOf(file));
             // Read and search rights without write: the folder can be entered, but no file can be
             // created in it.
             std::filesystem::permissions(folderOf(file), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_exec);
         },
         "Permission denied", true},
    };
    KeyboardShortcuts shortcuts;
    ASSERT_TRUE(shortcuts.Assign(kCtrl, 'K', kCustomize));
    const ToolBarOptions options{false, true, false};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        TempFolder home;
        const std::string file = home / "config/Registry.xml";
        c.prepare(file);
        // Made anew for each case, so the message counts below start from zero.
        MessageRecorder boxes;
        // Opened only after prepare, so that the store meets the damaged file or blocked folder.
        NSettingsStore store(P(file));
        EXPECT_EQ(SaveCustomization(shortcuts, options, store), c.reason == nullptr);
        // The owner's rights come back before the assertions that can leave the test early, so no
        // read-only folder stays behind. The add option leaves the other permission bits alone.
        std::filesystem::permissions(folderOf(file), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        if (c.reason == nullptr)
        {
            EXPECT_TRUE(boxes.Messages().empty());
            // A second store on the same path shows that the customization can be read from the
            // file and not just from the store that saved it.
            NSettingsStore next(P(file));
            KeyboardShortcuts loaded;
            loaded.Load(next);
            EXPECT_EQ(loaded.FindCommand(kCtrl, 'K'), kCustomize);
            EXPECT_EQ(LoadToolBarOptions(next), options);
            continue;
        }
        // Shortcuts and tool bar options are saved together, and a failure gives one message for
        // both.
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(boxes.Messages()[0].title, "Customize");
        EXPECT_EQ(boxes.Messages()[0].text, "The customization cannot be kept for the next start.");
        // With start position 0, rfind finds the text only at the very beginning, so this is a
        // prefix test: the detail must open with the quoted path and the reason, for example "File
        // exists", and may go on after it.
        EXPECT_EQ(boxes.Messages()[0].detail.rfind("'" + file + "': " + c.reason, 0), 0u)
            << boxes.Messages()[0].detail;
    }
}

TEST(ToolBarOptionsStore, OptionsAreKeptPerUserWithTheDefaultsWhenNoneWereKept)
{
    TempFolder home;
    NSettingsStore store(P(home / "Registry.xml"));
    // No settings file exists yet, and loading then gives the default options instead of failing.
    EXPECT_EQ(LoadToolBarOptions(store), ToolBarOptions{});
    const ToolBarOptions changed{false, false, false};
    ASSERT_TRUE(SaveToolBarOptions(store, changed));
    // The first store is still open here, so the options must be readable from the file as soon as
    // saving returns, not only when that store is destroyed.
    NSettingsStore again(P(home / "Registry.xml"));
    EXPECT_EQ(LoadToolBarOptions(again), changed);
}
