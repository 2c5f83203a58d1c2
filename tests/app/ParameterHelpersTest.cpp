/*
 * Runs four small commands through the command manager, checking that the path, identifier, move
 * and zoom helpers give a command its parameters and leave them in its history record.
 * Interactively, the path and identifier come from scripted dialog presenters and the points and
 * zooms from a struct the test fills. The resulting undo stack is written as XML and compared with
 * a fixed script, which is then run with the dialogs left unanswered. The replay must give the
 * same values and write the same XML again. Other tests cover cancelled dialogs and the identifier
 * validator on its own.
 */
#include "app/FilePathParam.h"
#include "app/IdParam.h"
#include "display/MoveGelParam.h"
#include "display/ZoomGelParam.h"

#include "FakeCommandHost.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/QPoint.h"
#include "command/BatchUndo.h"
#include "command/Cmd.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// Answers the load-file dialog with the queued path, or cancels.
class FileDialogs : public FilePathParam::Presenter
{
public:
    // Install hands back the presenter that was active, and the destructor puts it back so that
    // the next test does not call a destroyed object.
    FileDialogs() : m_previous(FilePathParam::Install(this)) {}
    ~FileDialogs() override { FilePathParam::Install(m_previous); }

    void RunLoadFileDialog(const NBaseString& title, const NDynamicArray<NFileType::Type>&,
                           NFilePathArray& chosen) override
    {
        // Logged even when the dialog is cancelled, so an empty list proves that no dialog was
        // opened at all.
        titles.emplace_back(title.GetText());
        // With an empty answer `chosen` stays as it came, which is how this presenter signals a
        // cancel.
        if (!answer.empty())
            (void)chosen.Add(NFilePath(NFilePath::Empty(), NStr(answer.c_str())));
    }

    std::string answer;
    std::vector<std::string> titles;

private:
    FilePathParam::Presenter* m_previous;
};

/// Answers the identifier dialog with the queued texts, offering each to the validator until
/// one is accepted; cancels when they run out.
class IdDialogs : public IdParam::Presenter
{
public:
    IdDialogs() : m_previous(IdParam::Install(this)) {}
    ~IdDialogs() override { IdParam::Install(m_previous); }

    bool RunIdDialog(const NBaseString& title, const NBaseString& message,
                     IdParam::Validator validate, NString& text) override
    {
        // Logged once per dialog, not once per attempt, so a refused entry followed by a good one
        // still gives a single line.
        shown.emplace_back(std::string(title.GetText()) + " / " + message.GetText());
        while (!answers.empty())
        {
            NStringArray texts;
            (void)texts.Add(NStr(answers.front().c_str()));
            // The answer leaves the queue before it is judged, so a refused one is never offered
            // again. With "0" and "12" queued, the first pass drops "0" and the second returns
            // "12".
            answers.erase(answers.begin());
            if (validate(texts))
            {
                text = *texts[0];
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> answers;
    std::vector<std::string> shown;

private:
    IdParam::Presenter* m_previous;
};

/// What the helper commands obtained on their last run.
struct Obtained
{
    std::string path;
    int id = 0;
    QPoint image;
    QPoint screen;
    float zoomX = 0;
    float zoomY = 0;
};

/// The four test commands, one per helper; each leaves a record so that its run is in the
/// history. Interactive moves and zooms record the values the test sets in `mouse`.
class ImportCmd : public Cmd<31201>
{
public:
    explicit ImportCmd(Obtained& o)
        : Cmd<31201>(NStr("Import Test File"), 16, 128, 15, -1, true), m_o(o)
    {
    }
    bool Execute(CommandContext&) override
    {
        NDynamicArray<NFileType::Type> types;
        (void)types.Add(NFileType::kAllFiles);
        NFilePath path;
        // The command's own name becomes the dialog title. On a cancel the method returns before
        // the undo record is created, so the history stays empty.
        if (!FilePathParam::GetPath(path, GetName().GetName(), types))
            return false;
        m_o.path = path.GetString().GetText();
        EmptyUndo::Create(this);
        return true;
    }

private:
    Obtained& m_o;
};

class SelectIdCmd : public Cmd<31202>
{
public:
    explicit SelectIdCmd(Obtained& o)
        : Cmd<31202>(NStr("Select Test by Id"), 1, 128, 15, -1, true), m_o(o)
    {
    }
    bool Execute(CommandContext&) override
    {
        // The helper writes straight into the shared result, and a false return skips the undo
        // record just as in the import command.
        if (!IdParam::GetId(m_o.id, GetName().GetName(), NStr("Enter the peak identifier.")))
            return false;
        EmptyUndo::Create(this);
        return true;
    }

private:
    Obtained& m_o;
};

class MoveCmd : public Cmd<31203>
{
public:
    MoveCmd(Obtained& o, const Obtained& mouse)
        : Cmd<31203>(NStr("Move Test Image"), 4, 128, 15, -1, true), m_o(o), m_mouse(mouse)
    {
    }
    bool Execute(CommandContext&) override
    {
        // A false return means that no script supplies the points, so the simulated mouse values
        // are used. Only that branch calls Record; the test still expects a replayed move to write
        // the same XML.
        if (!MoveGelParam::GetFromScript(m_o.image, m_o.screen))
        {
            m_o.image = m_mouse.image;
            m_o.screen = m_mouse.screen;
            MoveGelParam::Record(m_o.image, m_o.screen);
        }
        EmptyUndo::Create(this);
        return true;
    }

private:
    Obtained& m_o;
    const Obtained& m_mouse;
};

class ZoomCmd : public Cmd<31204>
{
public:
    ZoomCmd(Obtained& o, const Obtained& mouse)
        : Cmd<31204>(NStr("Zoom Test Image"), 4, 128, 15, -1, true), m_o(o), m_mouse(mouse)
    {
    }
    bool Execute(CommandContext&) override
    {
        if (!ZoomGelParam::GetFromScript(m_o.image, m_o.screen, m_o.zoomX, m_o.zoomY))
        {
            // Copies the whole struct, so an interactive zoom also resets the path and identifier
            // obtained earlier. The test therefore checks those two only after the replay, where
            // this branch is not taken.
            m_o = m_mouse;
            ZoomGelParam::Record(m_o.image, m_o.screen, m_o.zoomX, m_o.zoomY);
        }
        EmptyUndo::Create(this);
        return true;
    }

private:
    Obtained& m_o;
    const Obtained& m_mouse;
};

// Compared byte for byte with the written history, so spacing and line ends matter: there is no
// break after the XML declaration, CRLF between the other lines and none at the end. Element names
// are the command names with underscores for spaces, as in "Move Test Image" and Move_Test_Image.
const std::string kScript = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<Script>\r\n"
                            "  <Import_Test_File>\r\n"
                            "    <File_Path>/data/run 1.ims</File_Path>\r\n"
                            "  </Import_Test_File>\r\n"
                            "  <Select_Test_by_Id>\r\n"
                            "    <Id>12</Id>\r\n"
                            "  </Select_Test_by_Id>\r\n"
                            "  <Move_Test_Image>\r\n"
                            "    <Move>\r\n"
                            "      <Image_X>-40</Image_X>\r\n"
                            "      <Image_Y>300</Image_Y>\r\n"
                            "      <Screen_X>15</Screen_X>\r\n"
                            "      <Screen_Y>20</Screen_Y>\r\n"
                            "    </Move>\r\n"
                            "  </Move_Test_Image>\r\n"
                            "  <Zoom_Test_Image>\r\n"
                            "    <Move>\r\n"
                            "      <Image_X>7</Image_X>\r\n"
                            "      <Image_Y>8</Image_Y>\r\n"
                            "      <Screen_X>9</Screen_X>\r\n"
                            "      <Screen_Y>10</Screen_Y>\r\n"
                            "    </Move>\r\n"
                            "    <Zoom_X>2</Zoom_X>\r\n"
                            "    <Zoom_Y>0.5</Zoom_Y>\r\n"
                            "  </Zoom_Test_Image>\r\n"
                            "</Script>";

class ParameterHelpers : public ::testing::Test
{
protected:
    ParameterHelpers()
        : importCmd(obtained), selectCmd(obtained), moveCmd(obtained, mouse),
          zoomCmd(obtained, mouse)
    {
        NUndoList::GetGlobal().Clear();
    }
    // The body runs before the members are destroyed, so the undo records, which were created from
    // the commands, go while the commands still exist.
    ~ParameterHelpers() override { NUndoList::GetGlobal().Clear(); }

    /// The actions as a script file; its content.
    std::string Write(const std::vector<NAction*>& actions, const std::string& name)
    {
        NOutputXML out(NTagName(NStr("Script")));
        for (const NAction* action : actions)
            action->WriteXML(out);
        const std::string path = folder / name;
        EXPECT_TRUE(out.Save(NFilePath(NFilePath::Empty(), NStr(path.c_str()))));
        EXPECT_EQ(RunXmllint(path), 0);
        // Returns the saved file's bytes rather than the in-memory output, so the comparison
        // covers what was really written.
        return TempFolder::ReadBytes(path);
    }

    FakeCommandHost host;
    MessageRecorder boxes;
    FileDialogs files;
    IdDialogs ids;
    TempFolder folder;
    // The commands keep references to these two structs, so both must stay declared ahead of them:
    // built first, destroyed last.
    Obtained obtained;
    Obtained mouse;
    ImportCmd importCmd;
    SelectIdCmd selectCmd;
    MoveCmd moveCmd;
    ZoomCmd zoomCmd;
};

// Interactive runs ask (the identifier dialog refusing bad entries) and record what they used;
// their history is the script, and the script replays without asking, recording the same.
TEST_F(ParameterHelpers, InteractiveRunsRecordWhatAScriptReplaysWithoutAsking)
{
    files.answer = "/data/run 1.ims";
    ids.answers = {"0", "12"};
    mouse.image = QPoint(-40, 300);
    mouse.screen = QPoint(15, 20);
    NCommandManager& manager = NCommandManager::Instance();
    ASSERT_TRUE(manager.RunCommand(31201));
    ASSERT_TRUE(manager.RunCommand(31202));
    ASSERT_TRUE(manager.RunCommand(31203));
    // Changed between the move and the zoom so that their records carry different points, (-40,
    // 300) against (7, 8), and a mix-up would show in the XML.
    mouse = {"", 0, QPoint(7, 8), QPoint(9, 10), 2.0f, 0.5f};
    ASSERT_TRUE(manager.RunCommand(31204));
    EXPECT_EQ(files.titles, std::vector<std::string>{"Import Test File"});
    EXPECT_EQ(ids.shown, std::vector<std::string>{"Select Test by Id / Enter the peak identifier."});
    ASSERT_EQ(boxes.Messages().size(), 1u); // "0" refused
    EXPECT_EQ(boxes.Messages()[0].title, "Error");
    EXPECT_EQ(boxes.Messages()[0].text, "Invalide number");
    EXPECT_EQ(boxes.Messages()[0].detail, "Please enter a valid number.");

    const NDynamicArray<NAction*>& undo = NUndoList::GetGlobal().GetUndoStack();
    EXPECT_EQ(Write(std::vector<NAction*>(undo.begin(), undo.end()), "history.srt"), kScript);

    // Leaves only the replay's records in the list. The path answer is cleared and the identifier
    // queue is already used up, so a dialog opened by mistake would cancel and also show in the
    // logs.
    NUndoList::GetGlobal().Clear();
    obtained = {};
    files.answer.clear();
    files.titles.clear();
    ids.shown.clear();
    manager.RunScript(NStr("Replay"), NStr(kScript.c_str()));
    EXPECT_TRUE(files.titles.empty());
    EXPECT_TRUE(ids.shown.empty());
    EXPECT_EQ(obtained.path, "/data/run 1.ims");
    EXPECT_EQ(obtained.id, 12);
    // The move runs first and the zoom then overwrites the same fields, so these are the zoom's
    // points. The move's replayed values are checked only through the XML below.
    EXPECT_EQ(obtained.image, QPoint(7, 8));
    EXPECT_EQ(obtained.screen, QPoint(9, 10));
    EXPECT_EQ(obtained.zoomX, 2.0f);
    EXPECT_EQ(obtained.zoomY, 0.5f);

    // The replay is expected as one batch entry, whose children are the records of the single
    // commands in script order.
    auto* folded = dynamic_cast<BatchUndo*>(NUndoList::GetGlobal().GetLast());
    ASSERT_NE(folded, nullptr);
    const NDynamicArray<NUndo*>& children = folded->GetChildren();
    EXPECT_EQ(Write(std::vector<NAction*>(children.begin(), children.end()), "again.srt"),
              kScript);
}

// A cancelled dialog leaves the command unfinished and records nothing.
TEST_F(ParameterHelpers, CancelledDialogsRecordNothing)
{
    NCommandManager& manager = NCommandManager::Instance();
    // RunCommand returns true even though Execute returns false here, so its result does not tell
    // whether the command finished; the empty records and undo stack do.
    ASSERT_TRUE(manager.RunCommand(31201));
    ASSERT_TRUE(manager.RunCommand(31202));
    EXPECT_EQ(importCmd.GetRecordedParameters().GetCount(), 0);
    EXPECT_EQ(selectCmd.GetRecordedParameters().GetCount(), 0);
    EXPECT_EQ(NUndoList::GetGlobal().GetUndoStack().GetCount(), 0);
}

TEST(IdParam, ValidateIdAcceptsOnlyNumbersAboveZero)
{
    MessageRecorder boxes;
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // The last two cases sit on either side of the largest 32-bit signed value, and "12abc" shows
    // that a leading number is not enough.
    for (const Case& c : {Case{"0", false}, Case{"-3", false}, Case{"abc", false},
                          Case{"12", true}, Case{"12abc", false}, Case{"", false},
                          Case{"2147483648", false}, Case{"2147483647", true}})
    {
        NStringArray texts;
        (void)texts.Add(NStr(c.text));
        EXPECT_EQ(IdParam::ValidateId(texts), c.accepted) << c.text;
    }
    // Six of the eight cases are refused with one message each; the two accepted ones add none.
    EXPECT_EQ(boxes.Messages().size(), 6u);
}
} // namespace
