#include "app/CommandTable.h"

#include "AppCommandWorld.h"
#include "MessageRecorder.h"
#include "command/ClickCmd.h"
#include "app/ClickCommandsGelHost.h"
#include "app/UnbuiltCommands.h"
#include "base/NHashString.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace
{
constexpr int kTableRows = 214;
constexpr int kGlobalClickCommands = 22;

std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NCmd* FindByName(const char* name)
{
    return NCommandManager::Instance().FindCommandByName(
        NTagName::ForElement(NStr(name)).GetKey());
}

std::string ClassOf(const NCmd& command)
{
    std::string letter = command.IsToggle() ? "T" : "C";
    if (GetOwnEnableTest(command) != 0)
        letter += "2";
    return letter;
}

class CommandTable : public AppCommandWorld
{
};

// The registry as start-up leaves it, written out so that it can be compared with the table's
// description from outside: one line per command in registration order.
TEST_F(CommandTable, RegistersEveryRowOnceAfterTheClickCommands)
{
    std::map<int, int> icons;
    for (const auto& [number, icon] : host.icons)
        EXPECT_TRUE(icons.emplace(number, icon).second) << "icon set twice for " << number;

    const NDynamicArray<NCmd*>& commands = NCommandManager::Instance().GetCommands();
    ASSERT_EQ(commands.GetCount(), kGlobalClickCommands + kTableRows);
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/command-table.tsv");
    std::set<int> numbers;
    for (int i = 0; i < commands.GetCount(); ++i)
    {
        const NCmd& command = *commands[i];
        const bool click = i < kGlobalClickCommands;
        EXPECT_EQ(command.GetId() == -1, click) << i;
        EXPECT_EQ(command.IsScriptable(), !click) << i;
        if (click)
        {
            EXPECT_EQ(command.GetEnableMask(), 128u);
            EXPECT_EQ(command.GetMenuMask(), 15);
        }
        else
        {
            EXPECT_TRUE(numbers.insert(command.GetId()).second) << "twice: " << command.GetId();
            EXPECT_EQ(NCommandManager::Instance().FindCommand(command.GetId()), &command);
        }
        const auto icon = icons.find(command.GetId());
        const char test = GetOwnEnableTest(command);
        tsv << command.GetId() << '\t' << Text(command.GetName().GetName()) << '\t'
            << ClassOf(command) << '\t' << command.GetKind() << '\t' << command.GetEnableMask()
            << '\t' << command.GetMenuMask() << '\t'
            << (icon == icons.end() ? std::string("-") : std::to_string(icon->second)) << '\t'
            << (command.IsScriptable() ? 1 : 0) << '\t' << (test != 0 ? std::string(1, test) : "-")
            << '\n';
    }
    EXPECT_TRUE(tsv.good());
    // Icons of the table only, never for a click command.
    EXPECT_EQ(icons.count(-1), 0u);
}

// Every name names one scriptable command, so that a script replays what was recorded; the old
// shared names read as the command that kept them.
TEST_F(CommandTable, NamesFindTheirOwnCommand)
{
    std::set<std::string> keys;
    for (NCmd* command : NCommandManager::Instance().GetCommands())
    {
        if (!command->IsScriptable())
            continue;
        std::string key = Text(command->GetName().GetKey().GetText());
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(keys.insert(key).second)
            << Text(command->GetName().GetName());
        EXPECT_EQ(FindByName(command->GetName().GetName().GetText()), command);
    }
    struct Case
    {
        const char* name;
        int number;
    };
    for (const Case& c : {Case{"Sheet Settings", 40611}, Case{"Normalise image using TIC", 40893},
                          Case{"Sheet Settings Stacked", 40608},
                          Case{"Create Image from Subfolders", 40894}})
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(FindByName(c.name), nullptr);
        EXPECT_EQ(FindByName(c.name)->GetId(), c.number);
    }
}

// The isotope tools make their click commands on first use, under the names of the menu
// commands; scripts still find the menu commands, and the click command is made once.
TEST_F(CommandTable, ClickCommandsDoNotTakeTheMenuCommandsNames)
{
    NCmd& add = GetClickCommand(ClickAction::AddIsotopes);
    EXPECT_EQ(&GetClickCommand(ClickAction::AddIsotopes), &add);
    (void)GetClickCommand(ClickAction::RemoveIsotopes);
    EXPECT_EQ(add.GetKind(), 16);
    EXPECT_EQ(FindByName("Add Isotopes")->GetId(), 20015);
    EXPECT_EQ(FindByName("Remove Isotopes")->GetId(), 20016);
    EXPECT_EQ(NCommandManager::Instance().GetCommands().GetCount(),
              kGlobalClickCommands + kTableRows + 2);
    EXPECT_EQ(FindByName("Move - Zoom MS-Run"), &GetClickCommand(ClickAction::MoveZoomMSRun));
}

// The peak operations of the MS-Run record under the application's click commands.
TEST_F(CommandTable, MSRunHostAnswersTheClickCommands)
{
    ClickCommandsGelHost host;
    GelHost* previous = GelHost::Install(&host);
    NCmd* deletePeak = GelHost::Get().GetClickCommand(GelHost::Click::DeletePeak);
    NCmd* editSets = GelHost::Get().GetClickCommand(GelHost::Click::EditSpotsSet);
    GelHost::Install(previous);
    EXPECT_EQ(deletePeak, &GetClickCommand(ClickAction::DeletePeak));
    EXPECT_EQ(editSets, &GetClickCommand(ClickAction::EditSpotsSet));
    EXPECT_STREQ(deletePeak->GetName().GetName().GetText(), "Delete Peak");
    EXPECT_STREQ(editSets->GetName().GetName().GetText(), "Edit SpotsSet");
}

// Each command either has its execute or waits in the one list of unbuilt commands.
TEST_F(CommandTable, EveryCommandIsBuiltOrListedAsUnbuilt)
{
    std::set<int> unbuilt;
    for (const int number : GetUnbuiltCommands())
    {
        EXPECT_TRUE(unbuilt.insert(number).second) << "listed twice: " << number;
        EXPECT_NE(NCommandManager::Instance().FindCommand(number), nullptr) << number;
        EXPECT_EQ(CommandExecutes::Find(number), nullptr) << number;
    }
    for (NCmd* command : NCommandManager::Instance().GetCommands())
    {
        const int number = command->GetId();
        if (number == -1 || number == 39014) // the window command is a class of its own
            continue;
        EXPECT_NE(unbuilt.count(number) == 1, CommandExecutes::Find(number) != nullptr) << number;
    }
}

// The mouse's moves and zooms replay only with the values they recorded: without them the
// script stops there.
TEST_F(CommandTable, MoveAndZoomImageStopAScriptThatGivesNoValues)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {"<Move_Image/>", "The script was stopped at the command: Move Image."},
        {"<Zoom_Image/>", "The script was stopped at the command: Zoom Image."},
    };
    Gel gel(1);
    GelPane pane(gel);
    pane.selected = true;
    Sheet sheet;
    sheet.panes = {&pane};
    host.current = &sheet;
    host.mode = 2;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.element);
        MessageRecorder boxes;
        NCommandManager::Instance().RunScript(
            NStr("Test"), NStr((std::string("<?xml version=\"1.0\"?><Script>") + k.element +
                                "</Script>")
                                   .c_str()));
        ASSERT_FALSE(boxes.Messages().empty());
        EXPECT_EQ(boxes.Messages().back().text, k.message);
    }
}

// An unbuilt command changes nothing and answers false, which stops a script there.
TEST_F(CommandTable, ScriptStopsAtAnUnbuiltCommand)
{
    NCmd* unbuilt = nullptr;
    for (int number : GetUnbuiltCommands())
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        // A key starting with a digit names no XML element ("3D View").
        if (command != nullptr && command->IsScriptable() &&
            std::isalpha(static_cast<unsigned char>(Text(command->GetName().GetKey().GetText())[0])))
        {
            unbuilt = command;
            break;
        }
    }
    if (unbuilt == nullptr)
        GTEST_SKIP() << "no unbuilt command can be named in a script";
    const std::string name = Text(unbuilt->GetName().GetName());
    const std::string tag = Text(unbuilt->GetName().GetKey().GetText());
    MessageRecorder boxes;
    Sheet sheet;
    host.current = &sheet;
    host.mode = 2;
    host.mouseMode = 20001;
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr(("<?xml version=\"1.0\"?><Script><Zoom/><" + tag + "/><Region/></Script>")
                               .c_str()));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].text, "The script was stopped at the command: " + name + ".");
    // "Zoom" ran before, "Region" never did.
    EXPECT_EQ(host.mouseMode, 20005);
    EXPECT_EQ(host.mouseKind, 1);
}
} // namespace
