/*
 * Checks how named column and statistics templates are stored per type, applied, listed and
 * reserved, and how a recorded choice survives a script replay. The first three tests call
 * PreferenceTemplates directly and compare the container or settings it filled with what was
 * stored. The last one goes through a command: it runs the command, turns the undo stack into
 * script text, changes the templates and replays that text. That test relies on the global undo
 * list and command manager, so it clears the list before recording, before the replay and at its
 * end.
 */
#include "prefs/PreferenceTemplates.h"

#include "FakeCommandHost.h"
#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "command/Cmd.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Caption and identifier are built from the property name, so "Vol" gives the identifier "id-Vol"
// and two columns made for different names differ in more than the property.
NColumn Column(const char* name, bool visible)
{
    return NColumn(FindPropertyByName(NStr(name)), visible,
                   NString(NStr(name), NStr(" caption")), NStr(name),
                   NString(NStr("id-"), NStr(name)));
}

// Copies the texts out, so that a vector comparison covers order as well as content and a failure
// prints readable names.
std::vector<std::string> Strings(const NStringArray& names)
{
    std::vector<std::string> out;
    for (const NString* name : names)
        out.emplace_back(name->GetText());
    return out;
}

/// Applies the column template "Mine" of the peak report and the statistics template "Mine" of
/// the classes statistics, keeping what it obtained.
class ApplyTemplatesCmd : public Cmd<31301>
{
public:
    explicit ApplyTemplatesCmd(PreferenceTemplates& templates)
        : Cmd<31301>(NStr("Apply Test Templates"), 16, 128, 15, -1, true), m_templates(templates)
    {
    }
    bool Execute(CommandContext&) override
    {
        // The statistics are applied only if the columns were found; if either fails, the command
        // returns false and leaves no undo action.
        if (!m_templates.ApplyReportColumnsTemplate(0, NStr("Mine"), columns) ||
            !m_templates.ApplyStatisticsTemplate(1, NStr("Mine"), settings))
            return false;
        // The replay test writes its script from the actions on the undo stack, so a successful
        // run has to leave one there even though it changes nothing that could be undone.
        EmptyUndo::Create(this);
        return true;
    }

    // Public and kept between runs, so that the test can empty both results and see what the
    // replay alone puts back.
    NColumnArray columns;
    StatisticSettings settings;

private:
    // Held by reference: the templates must outlive the command, hence their earlier declaration
    // in the test.
    PreferenceTemplates& m_templates;
};
} // namespace

TEST(PreferenceTemplates, AppliesStoredAndBuiltInTemplates)
{
    PreferenceTemplates templates;
    templates.Reset();
    const NColumnArray mine = {Column("Real X", true), Column("Vol", false)};
    templates.StoreReportColumnsTemplate(0, NStr("Mine"), mine);
    // Nothing below reads type 9 back; storing under it only must not disturb the "Mine" of type
    // 0.
    templates.StoreReportColumnsTemplate(9, NStr("Ignored"), mine);

    // The stale column shows that applying replaces the target's content instead of appending to
    // it.
    NColumnArray columns = {Column("Stale", true)};
    EXPECT_TRUE(templates.ApplyReportColumnsTemplate(0, NStr("Mine"), columns));
    EXPECT_EQ(columns, mine);
    // "default" in lower case is no built-in name, and no stored one: nothing changes.
    EXPECT_FALSE(templates.ApplyReportColumnsTemplate(0, NStr("default"), columns));
    EXPECT_EQ(columns, mine);
    // Templates belong to one type: "Mine" is stored for type 0, so asking for type 8 fails.
    EXPECT_FALSE(templates.ApplyReportColumnsTemplate(8, NStr("Mine"), columns));
    // A built-in name gives the type's default set (empty until the report tables give theirs).
    EXPECT_TRUE(templates.ApplyReportColumnsTemplate(1, NStr("Calibration"), columns));
    EXPECT_TRUE(columns.empty());

    StatisticSettings pairs;
    pairs.dispersion = 2;
    pairs.class1 = "A";
    templates.StoreStatisticsTemplate(1, NStr("Pairs"), pairs);
    StatisticSettings settings;
    EXPECT_TRUE(templates.ApplyStatisticsTemplate(1, NStr("Pairs"), settings));
    EXPECT_EQ(settings, pairs);
    // The settings still hold the "Pairs" values here, so equality with a fresh object proves that
    // "Default" overwrites them.
    EXPECT_TRUE(templates.ApplyStatisticsTemplate(1, NStr("Default"), settings));
    EXPECT_EQ(settings, StatisticSettings());
    EXPECT_FALSE(templates.ApplyStatisticsTemplate(2, NStr("Pairs"), settings));
}

TEST(PreferenceTemplates, ListsNamesWithTheOfferedBuiltIns)
{
    PreferenceTemplates templates;
    templates.Reset();
    // An empty column set is enough, since the listing needs only the name.
    templates.StoreReportColumnsTemplate(1, NStr("Mine"), {});
    NStringArray names;
    int count = -1;
    // Built-in names come first and stored ones after them. "Calibration" can be applied for type
    // 1, as the first test shows, yet it is not offered here.
    templates.ListColumnsTemplateNames(1, true, true, names, &count);
    EXPECT_EQ(Strings(names),
              (std::vector<std::string>{"Properties", "Files", "Descriptions", "Mine"}));
    EXPECT_EQ(count, 4);
    // The same array is passed again: the four names of the previous call must be gone, leaving
    // two.
    templates.ListColumnsTemplateNames(3, false, true, names, &count);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"Default", "Current"}));
    templates.ListStatisticsTemplateNames(0, false, true, names, &count);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"Default", "Current"}));
    // Two names are listed but the count is 1, so the count must not be taken for the length of
    // the list.
    EXPECT_EQ(count, 1);
    templates.ListStatisticsTemplateNames(0, true, false, names, &count);
    EXPECT_TRUE(Strings(names).empty());
    EXPECT_EQ(count, 0);
    templates.RemoveColumnsTemplate(1, NStr("Mine"));
    // With the built-ins switched off, the removed "Mine" was the last name left. The count is
    // optional and may be null.
    templates.ListColumnsTemplateNames(1, true, false, names, nullptr);
    EXPECT_TRUE(Strings(names).empty());
}

TEST(PreferenceTemplates, ReservedNames)
{
    struct Case
    {
        int type;
        const char* name;
        bool isDefault;
        bool reserved;
    };
    // Default names depend on the type and match by exact case: "Files" counts for type 1 but not
    // for type 0, and "default" not at all. "Current" is reserved in any case without being a
    // default name, and only as a whole word, so "Currently" stays free.
    for (const Case& c : {Case{1, "Calibration", true, true}, Case{1, "Files", true, true},
                          Case{0, "Files", false, false}, Case{0, "Default", true, true},
                          Case{0, "default", false, false}, Case{4, "cURRENT", false, true},
                          Case{4, "Currently", false, false}})
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.type));
        EXPECT_EQ(PreferenceTemplates::IsDefaultColumnsTemplateName(c.type, NStr(c.name)),
                  c.isDefault);
        EXPECT_EQ(PreferenceTemplates::IsReservedColumnsTemplateName(c.type, NStr(c.name)),
                  c.reserved);
    }
    EXPECT_TRUE(PreferenceTemplates::IsReservedStatisticsTemplateName(0, NStr("CURRENT")));
    EXPECT_TRUE(PreferenceTemplates::IsReservedStatisticsTemplateName(1, NStr("Default")));
    EXPECT_FALSE(PreferenceTemplates::IsReservedStatisticsTemplateName(1, NStr("Files")));
}

// An application records the columns and statistics it used; a replayed script takes those,
// whatever the templates hold by then.
TEST(PreferenceTemplates, ScriptReplayTakesTheRecordedChoice)
{
    // The script is written from everything on this global list, so leftovers of another test
    // would be replayed too.
    NUndoList::GetGlobal().Clear();
    FakeCommandHost host;
    MessageRecorder boxes;
    PreferenceTemplates templates;
    const NColumnArray recorded = {Column("Real Y", true), Column("Area", false)};
    templates.StoreReportColumnsTemplate(0, NStr("Mine"), recorded);
    StatisticSettings classes;
    classes.location = 1;
    classes.locationPercentage = 70;
    classes.class1 = "Control";
    classes.class2 = "Treated";
    templates.StoreStatisticsTemplate(1, NStr("Mine"), classes);
    // The manager finds the command by its number, so the object has to exist before RunCommand.
    ApplyTemplatesCmd command(templates);
    NCommandManager& manager = NCommandManager::Instance();
    ASSERT_TRUE(manager.RunCommand(31301));

    NOutputXML script(NTagName(NStr("Script")));
    for (const NAction* action : NUndoList::GetGlobal().GetUndoStack())
        action->WriteXML(script);
    NBigString text;
    ASSERT_TRUE(script.WriteToString(text));
    NUndoList::GetGlobal().Clear();

    // Both templates now differ from the recorded choice; a replay that read them again would
    // yield "Other" and default settings.
    templates.StoreReportColumnsTemplate(0, NStr("Mine"), {Column("Other", true)});
    templates.StoreStatisticsTemplate(1, NStr("Mine"), StatisticSettings());
    // Emptied so that the values compared below can come only from the replay.
    command.columns.clear();
    command.settings = StatisticSettings();
    manager.RunScript(NStr("Replay"), text);
    EXPECT_EQ(command.columns, recorded);
    EXPECT_EQ(command.settings, classes);
    // The replay's confirmation only.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Run Script");
    NUndoList::GetGlobal().Clear();
}
