#pragma once

#include "FakeCommandHost.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTaskDialogPresenter.h"
#include "base/QuestionKey.h"
#include "command/BatchUndo.h"
#include "command/Cmd.h"
#include "command/CmdToggle.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "command/NUndo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small world for running, recording and scripting commands: a sheet with two panes on two
// MS-Runs, each MS-Run with a level, a grid flag and a number of marks, and three commands that
// change the selected MS-Runs and push their undo records on those MS-Runs' lists.

/// Collects the boxes shown while it lives and answers each with the next queued result, else
/// with the first button. No answer is remembered when it starts or ends.
class BoxRecorder : public NTaskDialogPresenter
{
public:
    struct Box
    {
        int icon;
        std::string title;
        std::string text;
        std::vector<std::string> buttons;
        int checkBox;
    };

    BoxRecorder() : m_previous(Install(this)) { NPopUpDialogManager::Get().ClearAnswers(); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;
    ~BoxRecorder() override
    {
        Install(m_previous);
        NPopUpDialogManager::Get().ClearAnswers();
    }

    int RunTaskDialog(const Dialog& dialog) override
    {
        std::vector<std::string> buttons;
        for (const NString* button : dialog.buttons)
            buttons.push_back(Std(*button));
        boxes.push_back({dialog.flags & kIconMask, Std(dialog.title), Std(dialog.mainText), buttons,
                         dialog.flags & kCheckBoxFlags});
        if (results.empty())
            return kFirstButton;
        const int result = results.front();
        results.pop_front();
        return result;
    }

    static std::string Std(const NBaseString& s)
    {
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }

    std::vector<Box> boxes;
    std::deque<int> results; // of the next boxes
private:
    NTaskDialogPresenter* m_previous;
};

/// What one MS-Run holds in this world.
struct GelState
{
    int level = 0;
    int grid = 0;
    int marks = 5;

    bool operator==(const GelState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GelState& s)
{
    return out << "{level " << s.level << ", grid " << s.grid << ", marks " << s.marks << "}";
}

/// Exchanges one number with the value it held when the record was pushed.
class SwapUndo : public NUndo
{
public:
    SwapUndo(NCmd* command, int& target) : NUndo(command), m_target(target) {}

    void SaveState() override { m_saved = m_target; }
    void Apply() override { std::swap(m_saved, m_target); }

private:
    int& m_target;
    int m_saved = 0;
};

/// "Level": the whole number "Value".
class LevelParam : public NParameterList::Def
{
public:
    LevelParam()
    {
        SetName(NStr("Level"));
        AddInt(NStr("Value"), 0, 0, 1000);
    }
    static const LevelParam& Get()
    {
        static const LevelParam s_def;
        return s_def;
    }
};

/// "Grid": the whole number "Shown", 0 or 1.
class GridParam : public NParameterList::Def
{
public:
    GridParam()
    {
        SetName(NStr("Grid"));
        AddInt(NStr("Shown"), 0, 0, 1);
    }
    static const GridParam& Get()
    {
        static const GridParam s_def;
        return s_def;
    }
};

class ScriptWorld;

/// Sets the level of the selected MS-Runs to the value of the script, else of its "dialog"
/// (dialogValue; a negative one cancels, and the command does not complete).
class SetLevelCmd : public Cmd<31001>
{
public:
    explicit SetLevelCmd(ScriptWorld& world)
        : Cmd<31001>(NStr("Set Level"), 16, CommandContext::kPaneSelected, 15, -1, true),
          m_world(world)
    {
    }
    bool Execute(CommandContext& context) override;

    int dialogValue = 0;
    std::vector<bool> interactiveSeen;

private:
    ScriptWorld& m_world;
};

/// Shows or hides the grid of the selected MS-Runs: the script's "Grid", else the toggle state.
class ShowGridCmd : public CmdToggle<31002>
{
public:
    explicit ShowGridCmd(ScriptWorld& world)
        : CmdToggle<31002>(NStr("Show Grid"), 8, CommandContext::kPaneSelected, 15, -1, true),
          m_world(world)
    {
    }
    [[nodiscard]] bool IsChecked() const override;
    bool Execute(CommandContext& context) override;

private:
    ScriptWorld& m_world;
};

/// Deletes the marks of the selected MS-Runs; the named question "Delete locked marks" decides
/// whether the two locked ones go too.
class DeleteMarksCmd : public Cmd<31003>
{
public:
    explicit DeleteMarksCmd(ScriptWorld& world)
        : Cmd<31003>(NStr("Delete Marks"), 16, CommandContext::kPaneSelected, 15, -1, true),
          m_world(world)
    {
    }
    bool Execute(CommandContext& context) override;

    static const QuestionKey& Key()
    {
        static const QuestionKey s_key(NStr("Delete locked marks"));
        return s_key;
    }

private:
    ScriptWorld& m_world;
};

/// Runs the script file scriptPath on its own behalf, as the script window does.
class RunScriptFileCmd : public Cmd<31010>
{
public:
    RunScriptFileCmd() : Cmd<31010>(NStr("Run Script File"), 0, 128, 15, -1, false) {}
    bool Execute(CommandContext&) override
    {
        opened = NCommandManager::Instance().RunScriptFile(
            NFilePath(NFilePath::Empty(), NStr(scriptPath.c_str())), *this);
        return opened;
    }

    std::string scriptPath;
    bool opened = false;
};

/// The world: an open sheet with panes A and B (on MS-Runs A and B), both selected, the
/// commands, a box recorder and a temporary folder.
class ScriptWorld : public ::testing::Test
{
public:
    GelState& State(Gel* gel) { return states[gel]; }

    /// A file of the temporary folder with these bytes; its path.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    [[nodiscard]] std::string PathOf(const std::string& name) const
    {
        return m_folder + "/" + name;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// Runs the script file through the command "Run Script File"; whether it could be opened.
    bool RunFile(const std::string& path)
    {
        runFile->scriptPath = path;
        EXPECT_TRUE(NCommandManager::Instance().RunCommand(31010));
        return runFile->opened;
    }

    /// The states of A and B.
    std::pair<GelState, GelState> States() { return {State(&gelA), State(&gelB)}; }

    /// Undoes (or redoes) the most recent batch over the sheet's lists.
    int Undo() { return UndoRedo(&sheet, true, 31); }
    int Redo() { return UndoRedo(&sheet, false, 31); }

protected:
    ScriptWorld()
    {
        const char* root = std::getenv("TMPDIR");
        std::string pattern =
            std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-script-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        m_folder = pattern;
        sheet.panes = {&paneA, &paneB};
        paneA.selected = paneB.selected = true;
        host.current = &sheet;
        host.mode = 2;
        states[&gelA];
        states[&gelB];
    }
    ~ScriptWorld() override
    {
        NUndoList::GetGlobal().Clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

public:
    FakeCommandHost host;
    BoxRecorder boxes;
    Gel gelA{1};
    Gel gelB{2};
    GelPane paneA{gelA};
    GelPane paneB{gelB};
    Sheet sheet;
    std::map<Gel*, GelState> states;
    // Made with new, as commands are; they leave the manager when the test ends.
    std::unique_ptr<SetLevelCmd> setLevel = std::make_unique<SetLevelCmd>(*this);
    std::unique_ptr<ShowGridCmd> showGrid = std::make_unique<ShowGridCmd>(*this);
    std::unique_ptr<DeleteMarksCmd> deleteMarks = std::make_unique<DeleteMarksCmd>(*this);
    std::unique_ptr<RunScriptFileCmd> runFile = std::make_unique<RunScriptFileCmd>();

private:
    std::string m_folder;
};

/// Pushes a record for command on each selected MS-Run's list, then sets the field to value.
inline void ChangeSelected(ScriptWorld& world, CommandContext& context, NCmd* command,
                           int GelState::*field, int value)
{
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        int& target = world.State(gels[i]).*field;
        world.host.GetGelUndoList(*gels[i]).Push(std::make_unique<SwapUndo>(command, target));
        target = value;
    }
}

inline bool SetLevelCmd::Execute(CommandContext& context)
{
    NCommandManager& manager = NCommandManager::Instance();
    interactiveSeen.push_back(manager.IsInteractive());
    const std::unique_ptr<NParameterList> list = LevelParam::Get().NewList();
    if (!manager.GetScriptParameters(*list))
    {
        if (dialogValue < 0)
            return false;
        list->GetAt(0)->SetInt(dialogValue);
        manager.RecordParameters(*list);
    }
    ChangeSelected(m_world, context, this, &GelState::level, list->GetAt(0)->GetInt());
    return true;
}

inline bool ShowGridCmd::IsChecked() const
{
    const NDynamicArray<Gel*>& gels = NCommandManager::Instance().GetContext().GetSelectedGels();
    return gels.GetCount() > 0 && m_world.State(gels[0]).grid != 0;
}

inline bool ShowGridCmd::Execute(CommandContext& context)
{
    NCommandManager& manager = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = GridParam::Get().NewList();
    if (!manager.GetScriptParameters(*list))
    {
        list->GetAt(0)->SetInt(GetToggleState() ? 1 : 0);
        manager.RecordParameters(*list);
    }
    ChangeSelected(m_world, context, this, &GelState::grid, list->GetAt(0)->GetInt());
    return true;
}

inline bool DeleteMarksCmd::Execute(CommandContext& context)
{
    const bool all =
        AskQuestion(nullptr, Key(), NStr("Delete Marks"), NStr("Delete the locked marks too?"),
                    NString::Empty(), NString::Empty(), true, NStr("Yes"), NStr("No"), false, true);
    ChangeSelected(m_world, context, this, &GelState::marks, all ? 0 : 2);
    return true;
}
