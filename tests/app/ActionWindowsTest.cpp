// The History and Script windows and their items over fake native controls: the saved history
// document, the listed runs, the items' texts and drops, and the Script window's edits and runs.

#include "ActionWindowWorld.h"
#include "RunXmllint.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "ui/QOutputServices.h"
#include "ui/SharedMenus.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

// Each window test fills a window through AddActionItem or LoadText, selects lines, sends a
// QMessage through DoCommand, and then compares the lines, the clipboard, the recorded message
// boxes and the asked file dialogs. The fixture names are aliases of ActionWindowWorld, which
// supplies the commands, folder, dialogs and boxes shared by the tests. Answers to dialogs and
// boxes are queued before the command that asks for them. Saved and printed files are also read by
// separate processes, so python3 and xsltproc must exist under /usr/bin.
extern char** environ;

namespace
{
// Returns the exit code of the program, or -1 when it can't be started, can't be waited for or
// ends by a signal. The first argument must be a path, because posix_spawn does not search PATH.
int Spawn(const std::vector<std::string>& args)
{
    // posix_spawn wants writable char pointers, so argv points into this copy. The copy must stay
    // alive and unchanged until the child has been started.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    // The argument array has to end with a null pointer, which is how the callee finds its length.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // An error comes back as a nonzero return value. The two null arguments let the child inherit
    // the open descriptors, so its stderr appears in the test output.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child killed by a signal has no exit status. Reporting -1 keeps such an end from passing
    // as the 0 the callers expect.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Exits 0 when the history file reads as expected; prints what differs.
const char* const kCheckHistory = R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
errors = []
def check(what, got, expected):
    if got != expected:
        errors.append("%s: %r != %r" % (what, got, expected))
check("root", root.tag, "History")
info = root[0]
check("first child", info.tag, "Fileinfo")
check("entries", [e.tag for e in info], ["Type", "Version", "User", "Date", "Application_Name",
      "Application_Version", "Organisation"])
check("type", info.findtext("Type"), "History")
check("version", info.findtext("Version"), "1.0")
check("name", info.findtext("Application_Name"), "Spexia")
check("application version has no comma", "," in (info.findtext("Application_Version") or ""),
      False)
actions = list(root)[1:]
check("actions", [a.tag for a in actions], ["Set_Level", "Show_Grid", "Pick_Point"])
check("stops", [a.get("Stop") for a in actions], [None, "1", None])
check("level value", actions[0].findtext("Level/Value"), "5")
check("undefined step", actions[0].find("Level/Step"), None)
check("grid", actions[1].findtext("Grid/Shown"), "1")
if errors:
    print("\n".join(errors), file=sys.stderr)
    sys.exit(1)
)";

// The names are copied into std::string, so EXPECT_EQ compares them by value and prints them on a
// mismatch.
std::vector<std::string> Texts(const std::vector<const NAction*>& actions)
{
    std::vector<std::string> out;
    for (const NAction* action : actions)
        out.emplace_back(action->GetCommandName().GetText());
    return out;
}

/// Children of item as "label|type|image", depth-first, indented by two blanks per level.
void Dump(QTreeItem& item, int depth, std::vector<std::string>& out)
{
    QTreeItemArray children;
    item.GetChildren(children, 0, 0);
    for (QTreeItem* child : children)
    {
        NString text;
        child->GetText(text);
        // A child at depth 2 with the text "Value : '5'", type 16 and image 4 becomes "    Value :
        // '5'|16|4".
        out.push_back(std::string(std::size_t(depth * 2), ' ') + text.GetText() + "|" +
                      std::to_string(child->GetType()) + "|" +
                      std::to_string(child->GetShownImage()));
        // Descending right after the item's own line puts its children before its next sibling.
        Dump(*child, depth + 1, out);
    }
}

// The item itself gets no line. Its direct children are at depth 0 and so have no indent.
std::vector<std::string> Dump(QTreeItem& item)
{
    std::vector<std::string> out;
    Dump(item, 0, out);
    return out;
}

// RecordCopy is a free function with no object to write to, so the text passes through this
// static. It keeps its value until the next copy.
std::string& CopiedText()
{
    static std::string text;
    return text;
}

// Assigning rather than appending means that only the latest copy can be inspected.
bool RecordCopy(const NBaseString& text)
{
    CopiedText() = text.GetText();
    return true;
}
} // namespace

using HistoryDocument = ActionWindowWorld;

TEST_F(HistoryDocument, SavedHistoryPassesXmllintAndReadsAsWritten)
{
    HistoryWindow window({});
    window.ResetTree();
    // The true given to showGrid shows up in the file as Stop="1". The other two actions must have
    // no Stop attribute at all, for which the check script expects None.
    const std::unique_ptr<NAction> actions[] = {Action(setLevel, 5), Action(showGrid, 1, true),
                                                Action(pickPoint, 0)};
    for (const auto& action : actions)
        (void)AddActionItem(window.GetRoot(), *action, nullptr);
    const std::string path = folder / "run.hst";
    // Queued first, because SaveActions asks for the path during the call.
    dialogs.answerPaths = {path};
    NFilePath chosen;
    ASSERT_TRUE(window.SaveActions(chosen, true));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Save History");
    EXPECT_EQ(dialogs.asked[0].defaultName, "History");
    EXPECT_EQ(RunXmllint(path), 0);
    TempFolder::WriteBytes(folder / "check.py", kCheckHistory);
    // The script gets the history path as sys.argv[1]. A file that ElementTree can't parse fails
    // here too, since an uncaught Python exception ends with exit code 1.
    EXPECT_EQ(Spawn({"/usr/bin/python3", folder / "check.py", path}), 0);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(HistoryDocument, WithoutCurrentSheetTheWindowStaysEmptyAndSavesNothing)
{
    HistoryWindow window({});
    // The root exists only after ResetTree, which the other history tests call first. The title
    // does not depend on it.
    EXPECT_EQ(window.GetRoot(), nullptr);
    NString title;
    window.GetTitle(title);
    EXPECT_STREQ(title.GetText(), "History");
    NFilePath path;
    // Refused before any path is asked for, as the empty list of asked dialogs shows.
    EXPECT_FALSE(window.SaveActions(path, true));
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(HistoryDocument, CopyWithNothingSelectedLeavesAnEmptyScriptOnBothClipboards)
{
    // The previous copier is kept so that it can be put back at the end. The replacement would
    // otherwise stay installed for later tests.
    const TextCopier previous = InstallTextCopier(RecordCopy);
    HistoryWindow window({});
    window.ResetTree();
    const std::unique_ptr<NAction> action = Action(setLevel, 5);
    (void)AddActionItem(window.GetRoot(), *action, nullptr);
    QMessage copy(NActionReport::kCopyCommand);
    EXPECT_TRUE(window.DoCommand(copy));
    // A copy of nothing is not the same as an empty clipboard: IsEmpty is false although GetNodes
    // delivers no nodes. Paste after Clear, in a later test, meets the other state.
    EXPECT_FALSE(ActionClipboard::IsEmpty());
    std::vector<XMLNode> nodes;
    ActionClipboard::GetNodes(nodes);
    EXPECT_TRUE(nodes.empty());
    EXPECT_NE(CopiedText().find("<Script"), std::string::npos) << CopiedText();
    EXPECT_EQ(CopiedText().find("Set_Level"), std::string::npos) << CopiedText();
    // Selected, the scriptable action goes to both.
    Select(window, {0});
    EXPECT_TRUE(window.DoCommand(copy));
    ActionClipboard::GetNodes(nodes);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NE(CopiedText().find("<Set_Level>"), std::string::npos) << CopiedText();
    // The copied text is a script without the Fileinfo header that saved history files carry.
    EXPECT_EQ(CopiedText().find("Fileinfo"), std::string::npos) << CopiedText();
    (void)InstallTextCopier(previous);
}

TEST_F(HistoryDocument, CreateScriptNeedsScriptableActionsAndMakesAScriptOfThem)
{
    HistoryWindow window({});
    window.ResetTree();
    const std::unique_ptr<NAction> actions[] = {Action(pickPoint, 0), Action(setLevel, 7)};
    for (const auto& action : actions)
        (void)AddActionItem(window.GetRoot(), *action, nullptr);
    Select(window, {0});
    QMessage create(HistoryWindow::kCreateScriptCommand);
    // DoCommand returns true here although the command is refused with a message. The result
    // therefore does not tell whether a script was made.
    EXPECT_TRUE(window.DoCommand(create));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Script");
    EXPECT_EQ(boxes.Messages()[0].text, "Not possible to create script");
    EXPECT_EQ(boxes.Messages()[0].detail, "Please select scriptable actions.");

    Select(window, {0, 1});
    EXPECT_TRUE(window.DoCommand(create));
    // The command hands back no pointer to the new window, so it is looked up by type among all
    // open windows.
    ScriptWindow* script = nullptr;
    for (QWindow* open : QWindow::GetAllWindows())
        if (auto* found = dynamic_cast<ScriptWindow*>(open))
            script = found;
    ASSERT_NE(script, nullptr);
    // Both lines were selected, but Pick Point is dropped without failing the command, as long as
    // one scriptable action remains.
    EXPECT_EQ(Lines(*script), std::vector<std::string>{"Set Level"});
    NString rootName;
    (void)script->GetDocument().GetRoot().GetName(rootName);
    EXPECT_STREQ(rootName.GetText(), "Script");
    XMLNode info;
    XMLNode type;
    // The made script has a root named Script while the Type in its Fileinfo reads History. Code
    // that tells the two kinds of document apart can't rely on Type.
    ASSERT_TRUE(script->GetDocument().GetRoot().FindChild(NTagName(NStr("Fileinfo")), info));
    ASSERT_TRUE(info.FindChild(NTagName(NStr("Type")), type));
    NString typeText;
    (void)type.GetText(typeText);
    EXPECT_STREQ(typeText.GetText(), "History");
    // The new window outlives both the command and the pointer search, so the test has to destroy
    // it.
    delete script;
}

using HistoryRuns = ActionWindowWorld;

TEST_F(HistoryRuns, ListOneLinePerRunFromTheLastClearOldestFirst)
{
    auto* clear = new TestCommand("Clear History", kClearHistoryCommand, 0, true);
    auto* zoom = new TestCommand("Zoom Image", 31004, 4, true);
    // Each run: the names of its actions.
    struct Case
    {
        const char* name;
        std::vector<std::vector<TestCommand*>> groups; // newest first
        int filter;
        std::vector<std::string> listed;
    };
    // Groups are given newest first and listed in reverse. In StartsAtTheNewestClear the newest
    // clear is group 2, so groups 2, 1 and 0 are listed and the older Show Grid, clear and zoom
    // are left out. In ClearHiddenByOnlyEdit the filter drops the clear's own line, yet the clear
    // still bounds the list: only the newer Set Level remains.
    const Case cases[] = {
        {"OnlyEditHidesViewRuns", {{showGrid}, {zoom}, {pickPoint}}, kFilterOnlyEdit, {}},
        {"AllListsOldestFirst", {{showGrid}, {zoom}, {setLevel}}, kFilterAll,
         {"Set Level", "Zoom Image", "Show Grid"}},
        {"StartsAtTheNewestClear", {{setLevel}, {setLevel}, {clear}, {showGrid}, {clear}, {zoom}},
         kFilterAll, {"Clear History", "Set Level", "Set Level"}},
        {"ClearHiddenByOnlyEdit", {{setLevel}, {clear}, {setLevel}}, kFilterOnlyEdit,
         {"Set Level"}},
        {"AGroupShowsItsLastAction", {{zoom, zoom, setLevel}}, kFilterAll, {"Set Level"}},
        {"EmptyGroupsAreSkipped", {{}, {setLevel}, {}}, kFilterAll, {"Set Level"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The groups and the listed result hold raw pointers. This vector keeps the actions alive
        // through the comparison, and its growth moves the unique_ptrs but not the actions.
        std::vector<std::unique_ptr<NAction>> owned;
        std::vector<NDynamicArray<NAction*>> groups(c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g)
            for (TestCommand* command : c.groups[g])
            {
                owned.push_back(std::make_unique<NAction>(command));
                (void)groups[g].Add(owned.back().get());
            }
        std::vector<const NAction*> listed;
        // The lambda spells out its return type because it would otherwise return a copy of the
        // group. The reference stays valid since groups is sized up front and not resized.
        ListHistoryActions(
            int(groups.size()),
            [&groups](int i) -> const NDynamicArray<NAction*>& { return groups[std::size_t(i)]; },
            c.filter, listed);
        EXPECT_EQ(Texts(listed), c.listed);
    }
}

using ActionItems = ActionWindowWorld;

TEST_F(ActionItems, RecordedActionsShowTheirParametersTypesAndImages)
{
    // An unnamed list puts its values straight under the action.
    class IdDef : public NParameterList::Def
    {
    public:
        IdDef() { (void)AddInt(NStr("Id"), 0, 0, 100); }
    } idDef;
    auto* select = new TestCommand("Select Peak", 31005, 1, true);
    // The command holds a pointer to the local idDef. Being declared before the window and the
    // actions, idDef is destroyed after them.
    select->definition = &idDef;
    HistoryWindow window({});
    window.ResetTree();
    const std::unique_ptr<NAction> actions[] = {Action(select, 12), Action(setLevel, 5),
                                                Action(pickPoint, 0)};
    for (const auto& action : actions)
        (void)AddActionItem(window.GetRoot(), *action, nullptr);
    // Set Level has a named list, so a Level line of type 32 stands between the action and its
    // values, while the Id of Select Peak sits directly below the action. The undefined Step still
    // gets a line, with empty quotes. Pick Point, not scriptable, has its own type 2 and image 1.
    const std::vector<std::string> expected = {
        "Select Peak|4|2",
        "  Id : '12'|16|4",
        "Set Level|4|2",
        "  Level|32|5",
        "    Value : '5'|16|4",
        "    Step : ''|16|4",
        "Pick Point|2|1",
    };
    EXPECT_EQ(Dump(*window.GetRoot()), expected);
}

// Recorded actions, script actions and script values show the shared history-tree menus.
TEST_F(ActionItems, ItemsShowTheSharedMenus)
{
    HistoryWindow history({});
    history.ResetTree();
    const std::unique_ptr<NAction> recorded = Action(setLevel, 5);
    ActionItem* action = AddActionItem(history.GetRoot(), *recorded, nullptr);
    ASSERT_NE(action, nullptr);
    // Comparing addresses demands the one shared menu object. An equal copy would fail.
    EXPECT_EQ(action->GetMenu(), &GetActionItemMenu());

    ScriptWindow script;
    // The value lies two levels below the action, under List, which is why the children are
    // fetched three times from the root down.
    ASSERT_TRUE(script.LoadText(NStr("<Script><Set_Level><List><Id>3</Id></List></Set_Level>"
                                     "</Script>")));
    QTreeItemArray actions;
    script.GetRoot()->GetChildren(actions, 0, 0);
    ASSERT_EQ(actions.GetCount(), 1);
    EXPECT_EQ(actions[0]->GetMenu(), &GetActionScriptItemMenu());
    QTreeItemArray lists;
    actions[0]->GetChildren(lists, 0, 0);
    ASSERT_EQ(lists.GetCount(), 1);
    QTreeItemArray values;
    lists[0]->GetChildren(values, 0, 0);
    ASSERT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values[0]->GetMenu(), &GetParameterItemMenu());
}

TEST_F(ActionItems, ScriptActionsFollowTheirElements)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level><List><Id>3</Id></List></Set_Level>"
                                     "<Unknown_Step Stop=\"1\"/></Script>")));
    // A known element shows the command's name, "Set Level", whereas Unknown_Step keeps its
    // element name and gets image 3 instead of 2. The middle line reads List, as in the text, and
    // not Level as for a recorded action: script items take their parameters from the elements.
    const std::vector<std::string> expected = {
        "Set Level|4|2",
        "  List|32|5",
        "    Id : '3'|16|4",
        "Unknown_Step|4|3",
    };
    EXPECT_EQ(Dump(*window.GetRoot()), expected);
}

TEST_F(ActionItems, SettingTheUserActionTwiceLeavesStopAtZeroAndTheTreeUnmodified)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level/></Script>")));
    QTreeItemArray items;
    window.GetRoot()->GetChildren(items, 0, 0);
    auto* action = dynamic_cast<ActionScriptItem*>(items[0]);
    ASSERT_NE(action, nullptr);
    action->ToggleUserAction();
    EXPECT_EQ(action->GetShownImage(), ActionItemImage::kUserAction);
    action->ToggleUserAction();
    NString stop;
    // The second toggle writes "0" rather than removing the attribute, so the element does not
    // return to its loaded form with no Stop.
    ASSERT_TRUE(action->GetElement().GetAttribute(NTagName(NStr("Stop")), stop));
    EXPECT_STREQ(stop.GetText(), "0");
    EXPECT_EQ(action->GetShownImage(), ActionItemImage::kScriptableAction);
    // The toggles changed the element but do not count as a modification, so CanClose succeeds
    // without asking to save.
    EXPECT_FALSE(window.GetTree()->IsModified());
    EXPECT_TRUE(window.CanClose());
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ActionItems, DropsReverseTheDraggedOrder)
{
    struct Case
    {
        const char* name;
        int target; // -1: the root
        std::vector<std::string> order;
    };
    // The result is as if each dragged item went directly behind the target, or to the front for
    // the root, one after the other. Zoom_In lands first and Set_Level then lands before it,
    // giving Set_Level, Zoom_In in both cases.
    const Case cases[] = {
        {"OntoAnAction", 2, {"Pick_Point", "Set_Level", "Zoom_In", "Show_Grid"}},
        {"OntoTheRoot", -1, {"Set_Level", "Zoom_In", "Pick_Point", "Show_Grid"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptWindow window;
        // A, B, X, Y; A and B are dragged: X, B, A, Y onto X; B, A, X, Y onto the root.
        ASSERT_TRUE(window.LoadText(
            NStr("<Script><Zoom_In/><Set_Level/><Pick_Point/><Show_Grid/></Script>")));
        QTreeItemArray items;
        window.GetRoot()->GetChildren(items, 0, 0);
        QTreeItemArray dragged;
        (void)dragged.Add(items[0]);
        (void)dragged.Add(items[1]);
        QTreeItem* target = c.target < 0 ? static_cast<QTreeItem*>(window.GetRoot()) : items[2];
        QTreeItemArray made;
        NString message;
        EXPECT_TRUE(target->DropItems(dragged, made, 0, message));
        EXPECT_EQ(made.GetCount(), 2);
        // The tree and the saved text agree.
        std::vector<std::string> tree;
        // The children are read again because items holds the order from before the drop.
        QTreeItemArray now;
        window.GetRoot()->GetChildren(now, 0, 0);
        for (QTreeItem* item : now)
        {
            NString name;
            (void)dynamic_cast<ActionScriptItem*>(item)->GetElement().GetName(name);
            tree.emplace_back(name.GetText());
        }
        EXPECT_EQ(tree, c.order);
        NBigString text;
        ASSERT_TRUE(window.WriteItems(NStr("Script"), now, text));
        const std::string saved(text.GetText());
        // Each search starts at the previous hit, so the names must occur in the expected order
        // and not merely somewhere. Once a name is missing, the later searches fail as well.
        std::size_t at = 0;
        for (const std::string& name : c.order)
        {
            at = saved.find("<" + name, at);
            EXPECT_NE(at, std::string::npos) << name;
        }
        EXPECT_TRUE(window.GetTree()->IsModified());
    }
}

using ScriptWindows = ActionWindowWorld;

TEST_F(ScriptWindows, ANewScriptIsEmptyAndProposesTheNameScript)
{
    ScriptWindow window;
    NString message;
    window.GetMessageText(message);
    EXPECT_EQ(Lines(window), std::vector<std::string>{});
    QMessage run(ScriptWindow::kRunCommand);
    // Running an empty script ends with this one message. There is no question about executing it.
    EXPECT_TRUE(window.DoCommand(run));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Run Script");
    EXPECT_EQ(boxes.Messages()[0].text, "The script is empty.");
    QMessage save(NActionReport::kSaveCommand);
    // No path is queued for this dialog. The test only needs the question to be asked with the
    // proposed name.
    EXPECT_TRUE(window.DoCommand(save));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].defaultName, "Script");
}

TEST_F(ScriptWindows, PastePlacesTheClipboardAfterTheLastSelectedAction)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(
        NStr("<Script><A1/><A2/><A3/><A4/><A5/></Script>")));
    // The clipboard is shared by all windows and may still hold nodes of an earlier test. Clear
    // also produces the state that paste reports as empty, which a copy of nothing does not.
    ActionClipboard::Clear();
    QMessage paste(NActionReport::kPasteCommand);
    EXPECT_TRUE(window.DoCommand(paste));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Paste");
    EXPECT_EQ(boxes.Messages()[0].text, "The clipboard is empty.");

    ScriptWindow source;
    ASSERT_TRUE(source.LoadText(NStr("<Script><P1/><P2/><P3/></Script>")));
    Select(source, {0, 1, 2});
    QMessage copy(NActionReport::kCopyCommand);
    EXPECT_TRUE(source.DoCommand(copy));
    // Index 1 is A2, so the pasted lines go between A2 and A3. They keep their copied order,
    // unlike dropped items.
    Select(window, {1});
    EXPECT_TRUE(window.DoCommand(paste));
    const std::vector<std::string> expected = {"A1", "A2", "P1", "P2", "P3", "A3", "A4", "A5"};
    EXPECT_EQ(Lines(window), expected);
    // Nothing selected: at the end.
    Select(window, {});
    // Pasting does not use up the clipboard: the same three nodes go in again, and 8 lines become
    // 11.
    EXPECT_TRUE(window.DoCommand(paste));
    EXPECT_EQ(Lines(window).back(), "P3");
    EXPECT_EQ(Lines(window).size(), 11u);
}

TEST_F(ScriptWindows, CutWithNothingSelectedEmptiesTheClipboardAndRemovesNothing)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><A1/><A2/></Script>")));
    QMessage cut(NActionReport::kCutCommand);
    EXPECT_TRUE(window.DoCommand(cut));
    // An empty cut replaces the clipboard content with an empty list, just as an empty copy does,
    // and still counts as not empty.
    EXPECT_FALSE(ActionClipboard::IsEmpty());
    std::vector<XMLNode> nodes;
    ActionClipboard::GetNodes(nodes);
    EXPECT_TRUE(nodes.empty());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(Lines(window), (std::vector<std::string>{"A1", "A2"}));
    Select(window, {0});
    EXPECT_TRUE(window.DoCommand(cut));
    EXPECT_EQ(Lines(window), std::vector<std::string>{"A2"});
    ActionClipboard::GetNodes(nodes);
    EXPECT_EQ(nodes.size(), 1u);
    // The element left the document too.
    NBigString text;
    QTreeItemArray none;
    // Lines shows what the tree holds. Writing the document checks the XML behind it, which must
    // lose the element in the same step.
    ASSERT_TRUE(window.GetDocument().WriteToString(text));
    EXPECT_EQ(std::string(text.GetText()).find("A1"), std::string::npos);
}

TEST_F(ScriptWindows, OpenRefusesAHistoryFile)
{
    const std::string path = folder / "run.hst";
    // The file is well formed and its action is a known one, so the root name is what sets it
    // apart from a script.
    TempFolder::WriteBytes(path, "<?xml version=\"1.0\"?><History><Set_Level/></History>");
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><A1/></Script>")));
    dialogs.answerPaths = {path};
    QMessage open(NActionReport::kOpenCommand);
    EXPECT_TRUE(window.DoCommand(open));
    // A refused file must leave the loaded lines and the path as they were, so that a later save
    // can't go to the history file.
    EXPECT_EQ(Lines(window), std::vector<std::string>{"A1"});
    EXPECT_TRUE(window.GetPath().IsEmpty());
}

TEST_F(ScriptWindows, SavingOnlySelectedActionsKeepsJustThoseAndNamesTheFile)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level/><Show_Grid/><Pick_Point/></Script>")));
    Select(window, {0, 2});
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // "Yes"
    const std::string path = folder / "two.srt";
    dialogs.answerPaths = {path};
    QMessage save(NActionReport::kSaveCommand);
    EXPECT_TRUE(window.DoCommand(save));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Save only selected actions?");
    // Answering yes removes the unselected Show Grid from the window too, not just from the file.
    // Window and file then agree, and the tree counts as unmodified.
    EXPECT_EQ(Lines(window), (std::vector<std::string>{"Set Level", "Pick Point"}));
    NString message;
    window.GetMessageText(message);
    // The message names the file without its folder.
    EXPECT_STREQ(message.GetText(), "Actions list from file \"two.srt\".");
    EXPECT_FALSE(window.GetTree()->IsModified());
    EXPECT_EQ(RunXmllint(path), 0);
}

TEST_F(ScriptWindows, ClosingAModifiedScriptAsksAndTellsNoFromNoAnswer)
{
    struct Case
    {
        const char* name;
        int answer;
        bool closes;
    };
    // Both answers leave the script unsaved, but only an explicit No lets the window close.
    // Dismissing the box must keep it open, or the changes would be lost without a decision.
    const Case cases[] = {
        {"No", NTaskDialogPresenter::kFirstButton + 1, true},
        {"ClosedWithoutAnswer", NTaskDialogPresenter::kClosed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case makes the count of one message apply to that case alone.
        MessageRecorder recorder;
        ScriptWindow window;
        ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level/><Show_Grid/></Script>")));
        // Loading alone does not mark a script as modified, so a line is cut to make CanClose ask.
        Select(window, {0});
        QMessage cut(NActionReport::kCutCommand);
        EXPECT_TRUE(window.DoCommand(cut));
        recorder.Answer(c.answer);
        EXPECT_EQ(window.CanClose(), c.closes);
        ASSERT_EQ(recorder.Messages().size(), 1u);
        EXPECT_EQ(recorder.Messages()[0].title, "Script");
        // The script was never saved, so the question uses the default name Script.
        EXPECT_EQ(recorder.Messages()[0].text, "Do you want to save the script \"Script\"?");
        EXPECT_EQ(recorder.Messages()[0].detail, "The script \"Script\" was modified.");
    }
}

TEST_F(ScriptWindows, RunningSelectedActionsRunsOnlyThoseUnderTheWindowTitle)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level><Level><Value>1</Value></Level>"
                                     "</Set_Level><Show_Grid/><Set_Level><Level><Value>3</Value>"
                                     "</Level></Set_Level><Pick_Point/><Set_Level><Level><Value>5"
                                     "</Value></Level></Set_Level></Script>")));
    // The actions at 2 and 4 are the Set_Level elements with the values 3 and 5. The first one,
    // with value 1, must not run even though it is the same command.
    Select(window, {2, 4});
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // only the selected ones
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // run them
    QMessage run(ScriptWindow::kRunCommand);
    EXPECT_TRUE(window.DoCommand(run));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].text, "Run only selected actions?");
    EXPECT_EQ(boxes.Messages()[1].title, "Run Script");
    // The question lists element names, with underscores, one line per action, so a repeated
    // action appears twice.
    EXPECT_EQ(boxes.Messages()[1].text, "Do you want to execute:\nSet_Level\nSet_Level\n?");
    EXPECT_EQ(setLevel->values, (std::vector<int>{3, 5}));
    // Run counts don't go below zero, so a sum of 0 proves that neither command ran.
    EXPECT_EQ(showGrid->runs + pickPoint->runs, 0);
}

TEST_F(ScriptWindows, ASavedUnmodifiedScriptRunsWhole)
{
    ScriptWindow window;
    ASSERT_TRUE(window.LoadText(NStr("<Script><Set_Level><Level><Value>2</Value></Level>"
                                     "</Set_Level><Pick_Point/></Script>")));
    dialogs.answerPaths = {folder / "whole.srt"};
    QMessage save(NActionReport::kSaveCommand);
    EXPECT_TRUE(window.DoCommand(save));
    ASSERT_FALSE(window.GetPath().IsEmpty());
    ASSERT_FALSE(window.GetTree()->IsModified());
    QMessage run(ScriptWindow::kRunCommand);
    EXPECT_TRUE(window.DoCommand(run));
    // The count covers the save and the run together. With nothing selected, neither asks about
    // selected actions, and only the run shows a box.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Run Script");
    EXPECT_EQ(setLevel->values, std::vector<int>{2});
    // Pick Point can't be turned into a script from the history, but its element runs when a
    // script contains it.
    EXPECT_EQ(pickPoint->runs, 1);
}

TEST_F(HistoryDocument, PrintedDocumentListsEveryActionThroughTheShippedTemplate)
{
    const std::unique_ptr<NAction> actions[] = {Action(setLevel, 5), Action(showGrid, 1, true),
                                                Action(pickPoint, 0)};
    const std::vector<const NAction*> listed = {actions[0].get(), actions[1].get(),
                                                actions[2].get()};
    // The print document is built directly from the listed actions, so no window or tree is
    // needed.
    const std::unique_ptr<NOutputXML> document = WriteActionsPrintDocument(NStr("History"), listed);
    // The document refers to the stylesheet by its bare name, which is resolved next to the XML
    // file. That is why the template is copied into the same folder below.
    document->GetTree().SetStyleSheet(NStr("Actions.xsl"));
    const std::string printed = folder / "print.xml";
    ASSERT_TRUE(document->GetTree().WriteFile(NFilePath(NFilePath::Empty(), NStr(printed.c_str()))));
    std::filesystem::copy_file(SPX_TEST_DATA_DIR "/../../src/app/Template/Script/Actions.xsl",
                               folder / "Actions.xsl");
    const std::string page = folder / "page.html";
    // No stylesheet is passed, so xsltproc uses the one the document names. A wrong or missing
    // reference therefore fails here.
    ASSERT_EQ(Spawn({"/usr/bin/xsltproc", "-o", page, printed}), 0);
    std::ifstream in(page);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The labels combine parameter name and value, so "Value: 5" shows that the recorded 5 passed
    // through both the document and the template.
    for (const char* expected : {"Set Level", "Show Grid", "Pick Point", "Value: 5", "Shown: 1"})
        EXPECT_NE(html.find(expected), std::string::npos) << expected;
    // The undefined optional value is left out.
    EXPECT_EQ(html.find("Step"), std::string::npos);
}
