// The annotation commands run from scripts over three MS-Runs, saved, and the saved annotation
// texts read back by a second process straight from the tag stores of the MS image files.
#include "AnnotationCommandWorld.h"

#include "msrun/GelAnnotationText.h"
#include "msrun/TagParts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
/// Prints, per MS image file, the category names of its annotation part (slot 7) and each
/// annotation's labels with its peak identifier. Reads the store from its little-endian
/// header: u16 0xDCBA at 0, the store's offset as u32 at 12; the store: u16 N, N entries of
/// (u16 slot, u16 type, u32 length, u32 offset from the store's start), then the texts.
constexpr char kReadStores[] = R"(import struct, sys, xml.etree.ElementTree as ET
def slot(path, wanted):
    data = open(path, 'rb').read()
    (magic,) = struct.unpack_from('<H', data, 0)
    assert magic == 0xDCBA, hex(magic)
    (store,) = struct.unpack_from('<I', data, 12)
    (count,) = struct.unpack_from('<H', data, store)
    assert count <= 100, count
    found = None
    for i in range(count):
        tag, kind, length, offset = struct.unpack_from('<HHII', data, store + 2 + 12 * i)
        if tag == wanted:
            found = data[store + offset:store + offset + length].decode('latin-1')
    return found
for path in sys.argv[1:]:
    text = slot(path, 7)
    if text is None:
        print('no slot 7')
        continue
    root = ET.fromstring(text)
    names = sorted(c.find('Label').text for c in root.find('Categories'))
    items = []
    for a in root.find('Annotations'):
        labels = ','.join(l.get('Category') + '=' + l.get('Value') for l in a.findall('Label'))
        items.append(labels + ('@' + a.get('Spot_Id') if a.get('Spot_Id') else ''))
    print(' '.join(names), '|', ' '.join(sorted(items)))
)";

/// Runs args as a process of its own; its exit status and standard output.
int SpawnAndRead(const std::vector<std::string>& args, const std::string& outputPath,
                 std::string& output)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WEXITSTATUS(status);
}

/// The MS-Runs in the image pool (the test's folder), whose files keep ordinary annotations.
class AnnotationCommandFiles : public AnnotationCommandWorld
{
protected:
    AnnotationCommandFiles() : m_pool(NFilePath::Empty(), NStr(folder.Path().c_str()))
    {
        GelAnnotationText::SetImportedFilesFolder(&m_pool);
    }
    ~AnnotationCommandFiles() override { GelAnnotationText::SetImportedFilesFolder(nullptr); }

    std::string PathOfRun(int r) const { return folder / ("run" + std::to_string(r) + ".ims"); }

    /// The annotation parts the three MS-Runs would save now.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int r = 0; r < 3; ++r)
        {
            NFilePath path;
            path.Set(NFilePath::Empty(), NStr(PathOfRun(r).c_str()));
            std::unique_ptr<char[]> text = runs[std::size_t(r)]->WriteAnnotationsText(
                GelAnnotationText::ImageSelectionFor(path));
            texts.emplace_back(text ? text.get() : "");
        }
        return texts;
    }

    NFilePath m_pool;
};

// One script step per command over three MS-Runs: a category hidden, labels found by content,
// linked, the shared category renamed from two of the three panes, labels and annotations
// deleted (the question answered while the script runs), another category deleted. The saved
// files read by another process hold the new name only, none of what was deleted, and the
// peak link; undoing step by step gives back every earlier annotation text byte for byte.
TEST_F(AnnotationCommandFiles, ScriptedCommandsSaveAndUndoStepByStep)
{
    MakeSheet(3);
    std::vector<Annotation*> linked;
    std::vector<Annotation*> doomed;
    for (int r = 0; r < 3; ++r)
    {
        (void)AddPeak(r, QPoint(50, 50));
        linked.push_back(Labelled(r, 50, 50, "Gene", "alpha"));
        (void)Labelled(r, 100, 60, "Gene", "beta")->SetLabel(NStr("Note"), NStr("drop"));
        (void)Labelled(r, 150, 80, "Zone", "zeta");
        doomed.push_back(Labelled(r, 20, 20, "Gene", "gamma"));
    }
    SelectPanes({0, 1, 2});

    struct Step
    {
        const char* what;
        int command;
        std::string script;
        bool answerYes;
        bool changes;
    };
    const std::vector<Step> steps = {
        {"hide", 40376,
         "<Set_Category_Visibility><Categories><Category><Name>Zone</Name><State>0</State>"
         "</Category></Categories></Set_Category_Visibility>",
         false, false},
        {"find alpha", 40121,
         "<Select_Labels_by_Content><Categories><Category>Gene</Category></Categories>"
         "<Regular_Expression><Pattern>alpha</Pattern><Is_Regex>0</Is_Regex>"
         "</Regular_Expression></Select_Labels_by_Content>",
         false, false},
        {"link", 40166, "<Link_Annotations_with_Peaks/>", false, true},
        {"rename", 40149,
         "<Rename_Category><Category>Gene</Category><New_name>Locus</New_name>"
         "</Rename_Category>",
         false, true},
        {"unselect", 5441, "<Unselect_All/>", false, false},
        {"find drop", 40121,
         "<Select_Labels_by_Content><Categories><Category>Note</Category></Categories>"
         "<Regular_Expression><Pattern>dr.p</Pattern><Is_Regex>1</Is_Regex>"
         "</Regular_Expression></Select_Labels_by_Content>",
         false, false},
        {"delete labels", 40084, "<Delete_Labels/>", false, true},
        {"delete annotations", 41047, "<Delete_Annotations/>", true, true},
        {"delete category", 41052, "<Delete_Category><Category>Zone</Category></Delete_Category>",
         false, true},
    };

    std::vector<std::vector<std::string>> kept = {Texts()};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.command == 41047)
        {
            // The annotations named "gamma" selected as a click selects them.
            (void)RunScript(5441, "<Unselect_All/>");
            kept.push_back(Texts());
            for (int r = 0; r < 3; ++r)
                Select(*panes[std::size_t(r)], *doomed[std::size_t(r)]);
        }
        const std::size_t asked = boxes.Messages().size();
        boxes.Answer(NTaskDialogPresenter::kFirstButton); // the script's own question
        if (step.answerYes)
            boxes.Answer(NTaskDialogPresenter::kFirstButton);
        // The rename reaches the MS-Run whose pane is not selected as well.
        if (step.command == 40149)
            SelectPanes({0, 1});
        EXPECT_TRUE(RunScript(step.command, step.script));
        SelectPanes({0, 1, 2});
        if (step.answerYes)
        {
            ASSERT_EQ(TitlesSince(asked),
                      (std::vector<std::string>{"Run Script", "Delete Annotations"}));
        }
        kept.push_back(Texts());
        EXPECT_EQ(kept.back() != kept[kept.size() - 2], step.changes);
    }
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        const std::string& text = kept.back()[std::size_t(r)];
        EXPECT_EQ(Manager(r).GetContainer().GetCount(), 2);
        EXPECT_NE(linked[std::size_t(r)]->GetLinkedPeak(), nullptr);
        EXPECT_NE(text.find("Spot_Id"), std::string::npos) << text;
    }

    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(runs[std::size_t(r)]->Save(Gel::kDefaultParts)) << r;
    TempFolder::WriteBytes(folder / "stores.py", kReadStores);
    std::string output;
    ASSERT_EQ(SpawnAndRead({"/usr/bin/python3", folder / "stores.py", PathOfRun(0), PathOfRun(1),
                            PathOfRun(2)},
                           folder / "stores.txt", output),
              0)
        << output;
    const std::string saved = "Locus | Locus=alpha@1 Locus=beta\n";
    EXPECT_EQ(output, saved + saved + saved);

    for (std::size_t i = kept.size() - 1; i > 0; --i)
    {
        SCOPED_TRACE(i);
        Undo();
        EXPECT_EQ(Texts(), kept[i - 1]);
    }
}
} // namespace
