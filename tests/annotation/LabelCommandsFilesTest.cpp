// The label commands run with answered dialogs over two MS-Runs, their history written, and the
// history replayed by a second process from copies of the original files without any dialog.
#include "AnnotationCommandWorld.h"

#include "annotation/CopyPasteManager.h"
#include "annotation/LabelClicks.h"
#include "command/ActionHistory.h"
#include "command/NAction.h"
#include "msrun/GelAnnotationText.h"

#include "LabelAnswers.h"
#include "RunXmllint.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr char kReplayFolder[] = "SPX_LABEL_REPLAY";

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Writes slot 7 of each MS image file as it is stored, into the output folder under the file's
/// name. The file: u16 0xDCBA at 0, the store's offset as u32 at 12; the store: u16 N, N entries
/// of (u16 slot, u16 type, u32 length, u32 offset from the store's start), then the texts.
constexpr char kExtractSlot[] = R"(import os, struct, sys
out = sys.argv[1]
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    (magic,) = struct.unpack_from('<H', data, 0)
    assert magic == 0xDCBA, hex(magic)
    (store,) = struct.unpack_from('<I', data, 12)
    (count,) = struct.unpack_from('<H', data, store)
    assert count <= 100, count
    text = b''
    for i in range(count):
        tag, kind, length, offset = struct.unpack_from('<HHII', data, store + 2 + 12 * i)
        if tag == 7:
            text = data[store + offset:store + offset + length]
    open(os.path.join(out, os.path.basename(path) + '.slot7'), 'wb').write(text)
)";

/// Prints each command of the history with its parameters as path=value, and writes each
/// command as a script of its own (step0.xml, ...) into the folder.
constexpr char kReadHistory[] = R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for k, command in enumerate(root):
    values = []
    for item in command.iter():
        if item is not command and len(item) == 0:
            values.append(item.tag + '=' + (item.text or ''))
    print(command.tag, ' '.join(values))
    open(sys.argv[2] + '/step%d.xml' % k, 'wb').write(
        b'<?xml version="1.0" encoding="UTF-8"?><Script>' + ET.tostring(command) + b'</Script>')
)";

/// Runs args as a process of its own with extra environment entries; its exit status (-1: not
/// run) and standard output.
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
          std::string& output)
{
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (char** e = environ; *e != nullptr; ++e)
        entries.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t pid = 0;
    const bool started =
        posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    output.clear();
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, std::size_t(n));
    close(ends[0]);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Two MS-Runs in the image pool (the test's folder), each in a stack of its own, with the
/// program's copy buffer.
class LabelCommandFiles : public AnnotationCommandWorld
{
protected:
    static constexpr int kSteps = 6; // the recorded commands that a script can replay

    LabelCommandFiles() : m_pool(NFilePath::Empty(), NStr(folder.Path().c_str()))
    {
        GelAnnotationText::SetImportedFilesFolder(&m_pool);
        (void)CopyPasteManager::Install(&copyPaste);
        m_previousAsker = InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask);
        DefinitionAnswer::name.clear();
    }
    ~LabelCommandFiles() override
    {
        (void)InstallCategoryDefinitionAsker(m_previousAsker);
        (void)CopyPasteManager::Install(nullptr);
        GelAnnotationText::SetImportedFilesFolder(nullptr);
    }

    std::string PathOfRun(int r) const { return folder / ("run" + std::to_string(r) + ".ims"); }
    Annotation& At(int run, int index) { return *Manager(run).GetContainer()[index]; }

    /// The annotation and only its label of category selected in the pane.
    static void SelectLabel(GelPane& pane, const Annotation& a, const char* category)
    {
        OverlayAnnotation& overlay = Overlay(pane, a);
        overlay.ChangeState(NVisualObject::kSetSelected);
        for (int l = 0; l < overlay.GetLabelCount(); ++l)
            overlay.GetLabel(l)->ChangeState(
                overlay.GetLabel(l)->GetLabel().GetCategory().GetName().IsEqual(NStr(category))
                    ? NVisualObject::kSetSelected
                    : NVisualObject::kClearSelected);
    }

    /// The selection each step runs over, the same in both processes.
    void Prepare(int step)
    {
        for (GelPane* pane : panes)
            pane->UnselectAllObjects();
        switch (step)
        {
        case 0: // "Add Labels": two annotations of one MS-Run, one of the other
            SelectPanes({0, 1});
            Select(*panes[0], At(0, 0));
            Select(*panes[0], At(0, 1));
            Select(*panes[1], At(1, 0));
            break;
        case 1: // "Copy Annotations and Labels"
            SelectPanes({0});
            Select(*panes[0], At(0, 0));
            break;
        case 2: // "Paste Labels"
            SelectPanes({1});
            Select(*panes[1], At(1, 0));
            Select(*panes[1], At(1, 1));
            break;
        case 3: // "Duplicate Labels" of the "Comment" labels
            SelectPanes({0, 1});
            for (int r = 0; r < 2; ++r)
                for (int i = 0; i < 2; ++i)
                    SelectLabel(*panes[std::size_t(r)], At(r, i), "Comment");
            break;
        case 4: // "Edit Labels" of one "Tissue" value
            SelectPanes({0});
            SelectLabel(*panes[0], At(0, 0), "Tissue");
            SelectLabel(*panes[0], At(0, 1), "Tissue");
            break;
        default: // "Add Annotation from Box"
            SelectPanes({0});
            panes[0]->SetSelectionBox(QRect(120, 40, 150, 70), QPoint(120, 40));
            break;
        }
    }

    void Save()
    {
        for (int r = 0; r < 2; ++r)
            ASSERT_TRUE(runs[std::size_t(r)]->Save(Gel::kDefaultParts)) << r;
    }
    /// Slot 7 of the saved files, extracted into the folder out.
    void Extract(const std::string& out)
    {
        std::filesystem::create_directories(out);
        const std::string script = folder / "extract.py";
        TempFolder::WriteBytes(script, kExtractSlot);
        std::string output;
        ASSERT_EQ(Spawn({"/usr/bin/python3", script, out, PathOfRun(0), PathOfRun(1)}, {}, output),
                  0)
            << output;
    }

    CopyPasteManager copyPaste;
    TypedTexts texts;
    NFilePath m_pool;
    CategoryDefinitionAsker m_previousAsker = nullptr;
};

/// Both files' slot 7 extracted into the folders a and b compare equal with cmp.
bool SameSlots(const std::string& a, const std::string& b)
{
    for (const char* name : {"run0.ims.slot7", "run1.ims.slot7"})
    {
        std::string output;
        if (Spawn({"cmp", a + "/" + name, b + "/" + name}, {}, output) != 0)
            return false;
    }
    return true;
}
} // namespace

// Process A runs the label commands with their dialogs answered: "Add Labels" into a category
// the dialogs create, "Copy Annotations and Labels", "Paste Labels" answered "Replace" for all,
// "Duplicate Labels" into a new category, "Edit Labels", "Add Annotation from Box" and an
// annotation by click; it saves and writes the history, which xmllint accepts and in which each
// command carries its parameters under their script names. Process B replays the history from
// copies of the original files without any dialog and saves the same annotation texts (the
// click, which scripts cannot repeat, aside); undoing every command in A gives back the
// original texts byte for byte.
TEST_F(LabelCommandFiles, ReplayedHistorySavesTheSameLabels)
{
    MakeSheet(2);
    (void)Labelled(0, 20, 20, "Comment", "one");
    (void)Labelled(0, 60, 20, "Comment", "two");
    (void)Labelled(1, 20, 20, "Comment", "three");
    (void)Labelled(1, 60, 20, "Comment", "four");
    Save();
    std::filesystem::create_directories(folder / "original");
    for (int r = 0; r < 2; ++r)
        std::filesystem::copy_file(PathOfRun(r),
                                   folder / ("original/run" + std::to_string(r) + ".ims"));
    Extract(folder / "a0");

    struct Step
    {
        int command;
        const char* category; // defined through the dialogs; null: none asked
        const char* text;     // typed into the label dialog; null: none asked
        std::vector<int> answers;
    };
    constexpr int kYes = MessageRecorder::kFirstButton;
    constexpr int kReplaceAll =
        (MessageRecorder::kFirstButton + 1) | NTaskDialogPresenter::kApplyToAll;
    const std::vector<Step> steps = {
        {41048, "Tissue", "liver", {kYes}},
        {40120, nullptr, nullptr, {}},
        {40148, nullptr, nullptr, {kYes, kReplaceAll}},
        {40187, nullptr, nullptr, {kYes}},
        {40083, nullptr, "kidney", {kYes, kReplaceAll}},
        {40992, "Region", "boxed", {}},
    };
    choices.typed = "Comment copy";
    for (std::size_t k = 0; k < steps.size(); ++k)
    {
        const Step& step = steps[k];
        SCOPED_TRACE(step.command);
        Prepare(int(k));
        DefinitionAnswer::name = step.category != nullptr ? step.category : "";
        texts.shown.clear();
        texts.typed.clear();
        if (step.text != nullptr)
            texts.typed = {step.text};
        boxes.ForgetAnswers();
        for (const int answer : step.answers)
            boxes.Answer(answer);
        const std::size_t from = boxes.Messages().size();
        EXPECT_TRUE(Run(step.command));
        EXPECT_EQ(texts.shown.size(), step.text != nullptr ? 1u : 0u);
        EXPECT_EQ(boxes.Messages().size() - from, step.answers.size());
    }
    EXPECT_EQ(Std(At(1, 0).FindLabel(NStr("Comment"))->GetValueText()), "one");
    EXPECT_EQ(Std(At(0, 1).FindLabel(NStr("Tissue"))->GetValueText()), "kidney");
    ASSERT_NE(At(1, 1).FindLabel(NStr("Comment copy")), nullptr);
    Save();
    Extract(folder / "a");

    // The click: recorded under its click command, which no script repeats.
    for (GelPane* pane : panes)
        pane->UnselectAllObjects();
    DefinitionAnswer::name = "Region";
    texts.typed = {"clicked"};
    AnnotateAtPoint(*panes[1], QPoint(150, 90), false);
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), 3);

    // The history, oldest first, one element per command run.
    std::string written;
    {
        NOutputXML out(NTagName(NStr("Script")));
        NDynamicArray<GelPane*> shown;
        sheet->GetAllPanes(shown);
        const ActionHistory history(false, sheet, shown, false, true);
        ASSERT_EQ(history.GetGroupCount(), kSteps + 1);
        for (int g = history.GetGroupCount() - 1; g >= 0; --g)
            history.GetGroup(g)[0]->WriteXML(out);
        NBigString text;
        ASSERT_TRUE(out.WriteToString(text));
        written.assign(text.GetText(), std::size_t(text.GetLength()));
    }
    const std::string historyPath = folder / "history.xml";
    TempFolder::WriteBytes(historyPath, written);
    EXPECT_EQ(RunXmllint(historyPath), 0);
    TempFolder::WriteBytes(folder / "history.py", kReadHistory);
    std::string commands;
    ASSERT_EQ(Spawn({"/usr/bin/python3", folder / "history.py", historyPath, folder.Path()}, {},
                    commands),
              0)
        << commands;
    EXPECT_EQ(commands, "Add_Labels Category=Tissue Label=liver\n"
                        "Copy_Annotations_and_Labels \n"
                        "Paste_Labels Keep_existing_label=0 Keep_Existing_Labels=0\n"
                        "Duplicate_Labels Category=Comment copy\n"
                        "Edit_Labels Category=Tissue Label=kidney Keep_existing_label=0 "
                        "Keep_Existing_Labels=0\n"
                        "Add_Annotation_from_Box Category=Region Label=boxed\n"
                        "Create_Annotation_by_Click Category=Region Label=clicked\n");

    // Process B: this program again, running only the replay below.
    std::string replayed;
    const int status = Spawn({"/proc/self/exe",
                              "--gtest_filter=LabelCommandFiles.DISABLED_ReplayOfTheHistory",
                              "--gtest_also_run_disabled_tests"},
                             {std::string(kReplayFolder) + "=" + folder.Path()}, replayed);
    ASSERT_EQ(status, 0) << replayed;
    EXPECT_TRUE(SameSlots(folder / "a", folder / "b"));

    for (int k = 0; k <= kSteps; ++k)
        Undo();
    Save();
    Extract(folder / "a-undone");
    EXPECT_TRUE(SameSlots(folder / "a0", folder / "a-undone"));
}

// Process B of the test above: copies of A's original files, each command of A's history run
// as a script over the selection A ran it over, without any dialog; slot 7 of the saved files
// extracted into A's folder b.
TEST_F(LabelCommandFiles, DISABLED_ReplayOfTheHistory)
{
    const char* from = std::getenv(kReplayFolder);
    ASSERT_NE(from, nullptr);
    const std::string base = from;
    MakeSheet(2, 1, base + "/original");
    ASSERT_EQ(Manager(0).GetContainer().GetCount(), 2);
    ASSERT_EQ(Manager(1).GetContainer().GetCount(), 2);
    for (int k = 0; k < kSteps; ++k)
    {
        SCOPED_TRACE(k);
        Prepare(k);
        const std::size_t asked = boxes.Messages().size();
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(
            NStr("Replay"),
            NStr(TempFolder::ReadBytes(base + "/step" + std::to_string(k) + ".xml").c_str()));
        NCommandManager::Instance().SetWithConfirmation(true);
        for (std::size_t i = asked; i < boxes.Messages().size(); ++i)
            EXPECT_EQ(boxes.Messages()[i].title, "Run Script") << boxes.Messages()[i].text;
    }
    EXPECT_TRUE(texts.shown.empty()) << texts.shown.front();
    EXPECT_EQ(DefinitionAnswer::offeredCount, -1);
    Save();
    Extract(base + "/b");
}
