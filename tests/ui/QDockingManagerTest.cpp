#include "ui/QDockingManager.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct KindRow
{
    const char* element; // the sub-list's element name
    int side;
    int state;
    bool attached;
};

// The kinds in table order with their saved names and defaults.
const KindRow kDefaults[QDockingManager::kKindCount] = {
    {"Workspace_Window", 1, 1, true},   {"Text_Report", 3, 1, true},
    {"Graphical_Report", 2, 1, true},   {"Adjust_Contrast", 1, 1, true},
    {"Chromatogram_Report", 2, 1, true}, {"Mass_Spectra_Report", 3, 1, true},
    {"Cursor_Information", 1, 1, true},
};

std::string SubList(const char* name, const std::string& values)
{
    return std::string("<") + name + ">" + values + "</" + name + ">";
}

std::string Values(int direction, int state, int attached)
{
    return "<Direction>" + std::to_string(direction) + "</Direction><State>" +
           std::to_string(state) + "</State><Is_Attached>" + std::to_string(attached) +
           "</Is_Attached>";
}

/// xmllint --xpath's answer for the file at path, without its line end; "" when it fails.
std::string XPath(const std::string& query, const std::string& path)
{
    std::string output;
    if (RunShell("xmllint --xpath \"" + query + "\" '" + path + "'", output) != 0)
        return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

/// Reads "<Preferences>" + body + "</Preferences>" into manager.
void Read(QDockingManager& manager, const std::string& body)
{
    NInputXML reader;
    const std::string text = "<Preferences>" + body + "</Preferences>";
    ASSERT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Preferences")), NStr("test"),
                                true));
    manager.ReadDockingState(reader);
    EXPECT_TRUE(HasNameIgnoringCase(reader.GetNode(), NTagName(NStr("Preferences"))));
}

void ExpectEntry(const QDockingManager& manager, int kind, int side, int state, bool attached)
{
    SCOPED_TRACE(QDockingManager::GetKindName(kind));
    EXPECT_EQ(manager.GetEntry(kind).side, side);
    EXPECT_EQ(manager.GetEntry(kind).state, state);
    EXPECT_EQ(manager.GetEntry(kind).attached, attached);
}
} // namespace

TEST(QDockingManager, WritesTheDockingListWithEveryKindsDefaults)
{
    TempFolder folder;
    const std::string path = folder / "prefs.xml";
    QDockingManager manager;
    NOutputXML writer(NTagName(NStr("Preferences")));
    manager.WriteDockingState(writer);
    ASSERT_TRUE(writer.Save(NFilePath(NFilePath::Empty(), NStr(path.c_str()))));

    const int lint = RunXmllint(path);
    if (lint < 0)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(lint, 0);

    EXPECT_EQ(XPath("count(/Preferences/Docking/*)", path), "7");
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
    {
        const KindRow& row = kDefaults[kind];
        SCOPED_TRACE(row.element);
        const std::string node = std::string("/Preferences/Docking/*[") +
                                 std::to_string(kind + 1) + "][name()='" + row.element + "']";
        const std::string expected = std::to_string(row.side) + "," + std::to_string(row.state) +
                                     "," + (row.attached ? "1" : "0");
        const std::string query = "concat(" + node + "/Direction, ',', " + node + "/State, ',', " +
                                  node + "/Is_Attached, ',', count(" + node + "/*))";
        EXPECT_EQ(XPath(query, path), expected + ",3");
    }
}

TEST(QDockingManager, ReadsAnOlderFileWithoutTheLaterKinds)
{
    QDockingManager manager;
    Read(manager, "<Docking>" + SubList("Workspace_Window", Values(1, 0, 0)) +
                      SubList("Text_Report", Values(0, 2, 1)) +
                      SubList("Graphical_Report", Values(3, 1, 0)) +
                      SubList("Adjust_Contrast", Values(1, 2, 1)) + "</Docking>");
    ExpectEntry(manager, 0, 1, 0, false);
    ExpectEntry(manager, 1, 0, 2, true);
    ExpectEntry(manager, 2, 3, 1, false);
    ExpectEntry(manager, 3, 1, 2, true);
    for (int kind = 4; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(manager, kind, kDefaults[kind].side, kDefaults[kind].state,
                    kDefaults[kind].attached);
}

TEST(QDockingManager, LeavesAnEntryWhoseSubListLacksAValue)
{
    struct Case
    {
        const char* name;
        std::string values;
    };
    const Case cases[] = {
        {"NoDirection", "<State>2</State><Is_Attached>0</Is_Attached>"},
        {"NoState", "<Direction>0</Direction><Is_Attached>0</Is_Attached>"},
        {"NoIsAttached", "<Direction>0</Direction><State>2</State>"},
        {"Empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        QDockingManager manager;
        Read(manager, "<Docking>" + SubList("Text_Report", c.values) +
                          SubList("Cursor_Information", Values(1, 0, 0)) + "</Docking>");
        ExpectEntry(manager, 1, 3, 1, true);
        // The entries after it still read.
        ExpectEntry(manager, 6, 1, 0, false);
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST(QDockingManager, KeepsTheTableWithoutADockingElement)
{
    QDockingManager manager;
    Read(manager, "<Other>" + SubList("Workspace_Window", Values(0, 2, 0)) + "</Other>");
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(manager, kind, kDefaults[kind].side, kDefaults[kind].state,
                    kDefaults[kind].attached);
}

TEST(QDockingManager, ReportsAValueOutOfRangeAndKeepsItsEntry)
{
    MessageRecorder messages;
    QDockingManager manager;
    Read(manager, "<Docking>" + SubList("Graphical_Report", Values(7, 1, 0)) + "</Docking>");
    ExpectEntry(manager, 2, 2, 1, true);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Parsing Error");
}

TEST(QDockingManager, WhatItWritesReadsBack)
{
    QDockingManager first;
    std::string body = "<Docking>";
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        body += SubList(kDefaults[kind].element, Values(kind % 4, kind % 3, kind % 2));
    Read(first, body + "</Docking>");

    NOutputXML writer(NTagName(NStr("Preferences")));
    first.WriteDockingState(writer);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));
    NInputXML reader;
    ASSERT_TRUE(reader.OpenText(text, NTagName(NStr("Preferences")), NStr("test"), true));
    QDockingManager second;
    second.ReadDockingState(reader);
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(second, kind, kind % 4, kind % 3, kind % 2 != 0);
}
