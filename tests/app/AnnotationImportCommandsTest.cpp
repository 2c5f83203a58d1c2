// The table imports through the command table over a match-set sheet of two MS-Runs.
#include "app/AnnotationImportCommands.h"

#include "app/ActionLists.h"
#include "command/ActionHistory.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/Isotope.h"
#include "ui/AskDescriptionText.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationImport.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "app/FilePathParam.h"
#include "app/UnbuiltCommands.h"
#include "base/NFilePathArray.h"
#include "base/NModificationNotifier.h"
#include "command/ClickCmd.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "numeric/NImage.h"
#include "prefs/SharedCategoryData.h"
#include "project/NPopulationLeaf.h"
#include "project/PopulationLoader.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "BoundedAxis.h"
#include "GelWorld.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
class ProgramHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
    Sheet* GetCurrentSheet() override
    {
        return current != nullptr ? current : SheetsCommandHost::GetCurrentSheet();
    }
    Sheet* current = nullptr; // the sheet commands run over, when set
};

class MatchingGelHost : public PaneGelHost
{
public:
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override
    {
        PushMatchSetUndoOfSheet(&command, sheet);
    }
    void ClearMatchTable(Sheet& sheet) override { ClearMatchTableOfSheet(sheet); }
};

/// Answers the file dialog with one path; counts the dialogs.
class FileAnswer : public FilePathParam::Presenter
{
public:
    FileAnswer() : m_previous(FilePathParam::Install(this)) {}
    ~FileAnswer() override { (void)FilePathParam::Install(m_previous); }
    void RunLoadFileDialog(const NBaseString& title, const NDynamicArray<NFileType::Type>& types,
                           NFilePathArray& chosen) override
    {
        ++shown;
        titles.emplace_back(title.GetText());
        offered = types.GetCount();
        if (!path.empty())
            (void)chosen.Add(NFilePath(NFilePath::Empty(), NStr(path.c_str())));
    }
    std::string path;
    int shown = 0;
    int offered = 0;
    std::vector<std::string> titles;

private:
    FilePathParam::Presenter* m_previous;
};

bool NoDialog(const NBaseString&, CategoryData&)
{
    ADD_FAILURE() << "a category dialog opened";
    return false;
}

/// Match set "A" of MS-Runs a and b (30 x 20 pixels, m/z 400 + 0.1 x, retention time 10 + y)
/// in its sheet, the command table built, the annotation model installed.
class AnnotationImportCommands : public ::testing::Test
{
protected:
    AnnotationImportCommands()
    {
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        m_previousHost = CommandHost::Install(&m_host);
        GelPane::InstallFactory();
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        m_previousAsker = InstallImportCategoryAsker(&NoDialog);
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            auto axes = std::make_unique<MSImageAxes>();
            axes->SetXAxis(std::make_unique<BoundedAxis>(400.0, 0.1, 30));
            axes->SetYAxis(std::make_unique<BoundedAxis>(10.0, 1.0, 20));
            pane->GetGel().SetAxes(std::move(axes));
        }
        sheet->SelectPanes(panes, true);
        Pump();
    }
    ~AnnotationImportCommands() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        NCommandManager::Instance().DeleteAllCommands();
        (void)InstallImportCategoryAsker(m_previousAsker);
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
        (void)CommandHost::Install(m_previousHost);
        (void)GelHost::Install(m_previousGelHost);
        (void)LoadedMatches::Install(m_previousMaker);
    }

    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    Gel& Run(const std::string& name)
    {
        for (GelPane* pane : panes)
            if (pane->GetGel().GetLeaf() == leaves.at(name))
                return pane->GetGel();
        throw std::out_of_range(name);
    }

    std::string Table(const std::string& text)
    {
        const std::string path = files.RawImages() + "/../table.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    bool Execute(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        if (command == nullptr)
            return false;
        NUndoList::OpenBatch();
        context.Update(sheet);
        const bool result = command->Execute(context);
        Pump();
        return result;
    }

    std::vector<std::string> Texts(std::size_t from) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = from; i < boxes.Messages().size(); ++i)
            texts.push_back(boxes.Messages()[i].text);
        return texts;
    }

    MatchingGelHost m_gelHost;
    ProgramHost m_host;
    GelHost* m_previousGelHost = nullptr;
    CommandHost* m_previousHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    ImportCategoryAsker m_previousAsker = nullptr;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    MessageRecorder boxes;
    FileAnswer file;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    MatchSetSheet* sheet = nullptr;
    NDynamicArray<GelPane*> panes;
    CommandContext context;
};
} // namespace

TEST_F(AnnotationImportCommands, TheFiveCommandsAreBuilt)
{
    for (const int number : {40209, 41069, 41068, 40630, 40650})
    {
        SCOPED_TRACE(number);
        EXPECT_NE(CommandExecutes::Find(number), nullptr);
        const std::span<const int> unbuilt = GetUnbuiltCommands();
        EXPECT_EQ(std::find(unbuilt.begin(), unbuilt.end(), number), unbuilt.end());
    }
}

// Equal labels on the two MS-Runs get new peaks at the strongest pixel of their rectangles
// grown by 5 pixels; after "Yes" one match joins the two new peaks. The file comes from the
// dialog, offered as text and XML tables.
TEST_F(AnnotationImportCommands, ImportAndCreatePeaksMatchesEqualLabels)
{
    (void)SharedCategoryData::FindOrCreate(NStr("Comment"));
    file.path = Table("Real X\tReal Y\tFileName\tComment\n"
                      "401.0\t15\ta\tA\n400.5\t12\tb\tA\n402.0\t18\ta\tB\n");
    const std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Execute(41069));
    EXPECT_EQ(file.titles, std::vector<std::string>{"Import Annotation and create peak"});
    EXPECT_EQ(file.offered, 2);
    EXPECT_EQ(Texts(from),
              (std::vector<std::string>{
                  "Do you want to import 2 labels in a ?", "Do you want to import 1 labels in b ?",
                  "3 labels were imported.", "Do you want to create match between annotations ?"}));

    std::map<std::string, BaseSpot*> peakOf; // "a:A" -> peak
    for (const char* name : {"a", "b"})
    {
        Gel& gel = Run(name);
        const AnnotationContainer& container = gel.GetAnnotationManager()->GetContainer();
        for (int i = 0; i < container.GetCount(); ++i)
        {
            const Annotation& annotation = *container[i];
            BaseSpot* peak = annotation.GetLinkedPeak();
            ASSERT_NE(peak, nullptr);
            EXPECT_EQ(gel.GetSpotsManager()->FindSpot(peak->GetId()), peak);
            peakOf[std::string(name) + ":" + annotation.GetLabel(0)->GetValueText().GetText()] =
                peak;
        }
    }
    ASSERT_EQ(peakOf.size(), 3u);
    // a's "A" at pixel (10, 5): the strongest pixel of (5, 0) - (15, 10).
    NImage<std::int32_t> region;
    ASSERT_TRUE(
        Run("a").GetDataAccess()->ReadRegion(5, 0, 15, 10, QPoint(11, 11), region, nullptr));
    std::int32_t best = -1;
    QPoint at;
    for (int x = 0; x < region.GetWidth(); ++x)
        for (int y = 0; y < region.GetHeight(); ++y)
            if (region[y][x] > best)
            {
                best = region[y][x];
                at = QPoint(5 + x, y);
            }
    EXPECT_EQ(peakOf["a:A"]->GetPosition().x, at.x);
    EXPECT_EQ(peakOf["a:A"]->GetPosition().y, at.y);

    BasePairTable& table = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
    (void)table.UpdateAllMatches(false);
    ASSERT_EQ(table.GetPairCount(), 1);
    std::vector<BaseSpot*> match;
    table.GetPairPeaks(0, match);
    std::sort(match.begin(), match.end());
    std::vector<BaseSpot*> expected = {peakOf["a:A"], peakOf["b:A"]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(match, expected);
}

// The superHirn results of a match set never analysed here: the file asked for becomes peaks on
// the sheet's MS-Runs, and a matched group a match between them.
TEST_F(AnnotationImportCommands, SuperHirnResultsBecomePeaksAndMatchesOfTheSheet)
{
    const auto feature = [](int id, int run, double mz, const std::string& inner) {
        // Minutes 0.2 to 0.3 are rows 2 to 8 of seconds 10 + y.
        return "<MS1_FEATURE m_z=\"" + std::to_string(mz) +
               "\" m_z_Original=\"0\" charge_state=\"2\" Tr=\"0.25\" Tr_Apex=\"0.25\" "
               "Tr_Start=\"0.2\" Tr_End=\"0.3\" Feature_ID=\"" +
               std::to_string(id) + "\" LC_MS_ID=\"" + std::to_string(run) +
               "\"><LC_INFO apex=\"5\" start=\"2\" end=\"8\" AREA=\"5\" "
               "apex_intensity=\"9\"/>" +
               inner + "</MS1_FEATURE>";
    };
    file.path = Table(
        "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"A\" "
        "number_of_features=\"3\"><CHILD_LC_MS_RUNS><LC_MS_CHILD name=\"a\" ID=\"0\"/>"
        "<LC_MS_CHILD name=\"b\" ID=\"1\"/></CHILD_LC_MS_RUNS><LC_MS_FEATURES>" +
        feature(1, 0, 401.0,
                "<MATCHED_FEATURES>" + feature(2, 1, 401.0, "") + "</MATCHED_FEATURES>") +
        feature(3, 1, 402.2, "") + "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n");
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // import
    const std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Execute(41075));

    ASSERT_EQ(file.titles.size(), 1u);
    EXPECT_EQ(file.titles[0], "Choose superHirn results file to import");
    const std::vector<std::string> texts = Texts(from);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Do you want to import 3 peaks in 2 MS-Runs");
    EXPECT_EQ(texts[1], "3 peaks have been added to 2 MS-Runs.");
    // Charge peaks with their isotopes.
    EXPECT_EQ(Run("a").GetSpotsManager()->GetCount(), 2);
    EXPECT_EQ(Run("b").GetSpotsManager()->GetCount(), 4);
    BasePairTable& table = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
    (void)table.UpdateAllMatches(false);
    ASSERT_EQ(table.GetPairCount(), 1);
    std::vector<BaseSpot*> match;
    table.GetPairPeaks(0, match);
    ASSERT_EQ(match.size(), 2u);
    EXPECT_NE(match[0]->GetGel(), match[1]->GetGel());
}

// A row shorter than its header is told and nothing of the file is imported, so no later row
// lands on another row's cells.
TEST_F(AnnotationImportCommands, AShortRowIsToldAndImportsNothing)
{
    (void)SharedCategoryData::FindOrCreate(NStr("Comment"));
    file.path = Table("Real X\tReal Y\tFileName\tComment\n401\t15\ta\tx\n402\t16\ta\n"
                      "403\t17\ta\tz\n");
    const std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Execute(40209));
    const std::vector<std::string> texts = Texts(from);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(boxes.Messages().back().title, "Import Annotations");
    EXPECT_EQ(boxes.Messages().back().detail,
              "Row 2 does not have the 4 fields of the header line.");
    EXPECT_EQ(Run("a").GetAnnotationManager()->GetContainer().GetCount(), 0);
}

// The recorded "File Path" replays the import without the dialog; the description commands
// replay their recorded choices.
TEST_F(AnnotationImportCommands, ScriptsGiveTheFileWithoutADialog)
{
    (void)SharedCategoryData::FindOrCreate(NStr("Comment"));
    const std::string path = Table("FileName\tComment\na\tfrom a\nb\tfrom b\n");
    boxes.Answer(NTaskDialogPresenter::kFirstButton); // the script's own question
    NCommandManager::Instance().SetWithConfirmation(false);
    NCommandManager::Instance().RunScript(
        NStr("Replay"),
        NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Import_MS-Run_Description>"
              "<File_Path>" +
              path + "</File_Path></Import_MS-Run_Description></Script>")
                 .c_str()));
    NCommandManager::Instance().SetWithConfirmation(true);
    Pump();
    EXPECT_EQ(file.shown, 0);
    EXPECT_STREQ(Run("a").GetProperties().FindValue(NStr("Comment"))->GetText(), "from a");
    EXPECT_STREQ(Run("b").GetProperties().FindValue(NStr("Comment"))->GetText(), "from b");
}

namespace
{
/// Writes the same rows as a tab-separated table of the csv module and as the report table's
/// XML; then a description table. Arguments: text path, XML path, description table path.
constexpr char kWriteTables[] = R"(import csv, sys
import xml.etree.ElementTree as ET
header = ["Real X", "Real Y", "PeakID", "FileName", "Comment", "Dose"]
rows = [["401", "15", "1", "a", "on the peak", "5"],
        ["402.5", "16", "", "B.IMS", "a & b < c", "-"],
        ["401.5", "12", "", "a", "off the peak", "7"]]
def text(path, header, rows):
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, delimiter="\t", lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
text(sys.argv[1], header, rows)
report = ET.Element("Report")
table = ET.SubElement(report, "Report_Property", Name="Annotations")
ET.SubElement(ET.SubElement(ET.SubElement(table, "Description"), "Properties"), "Title").text = "Annotations"
columns = ET.SubElement(table, "ColumnSet")
names = ["C%d" % i for i in range(len(header))]
for caption, name in zip(header, names):
    ET.SubElement(columns, "Column", Label=caption, InternalName=name, Type="String")
rowset = ET.SubElement(table, "RowSet")
for number, row in enumerate(rows, 1):
    element = ET.SubElement(rowset, "Row", Num=str(number))
    for name, cell in zip(names, row):
        ET.SubElement(element, name).text = cell
ET.ElementTree(report).write(sys.argv[2], encoding="UTF-8", xml_declaration=True)
text(sys.argv[3], ["FileName", "Comment", "Instrument"],
     [["a", "sample a", "tof"], ["b.ims", "sample b", "-"]])
)";

/// Prints slots 7 and 12 of each MS image file (tag store: u16 0xDCBA at 0, the store's offset
/// as u32 at 12; the store: u16 N, N entries of (u16 slot, u16 type, u32 length, u32 offset
/// from the store's start)) and slot 7 of each data file ("File"/"Tags"/"Tag" with "Type"),
/// each text whole, then per annotation text its labels with their peak identifiers and per
/// description text its values.
constexpr char kExtractSlots[] = R"(import struct, sys, xml.etree.ElementTree as ET
def store_slot(data, wanted):
    (magic,) = struct.unpack_from('<H', data, 0)
    assert magic == 0xDCBA, hex(magic)
    (store,) = struct.unpack_from('<I', data, 12)
    (count,) = struct.unpack_from('<H', data, store)
    for i in range(count):
        tag, kind, length, offset = struct.unpack_from('<HHII', data, store + 2 + 12 * i)
        if tag == wanted:
            return data[store + offset:store + offset + length].rstrip(b'\0')
    return None
out = sys.stdout.buffer
labels = []
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    name = path.rsplit('/', 1)[1]
    if name.endswith('.gda'):
        tags = {t.get('Type'): (t.text or '') for t in ET.fromstring(data).iter('Tag')}
        slots = [(7, tags['7'].encode('utf-8') if '7' in tags else None)]
    else:
        slots = [(7, store_slot(data, 7)), (12, store_slot(data, 12))]
    for slot, text in slots:
        out.write(b'== %s %d\n' % (name.encode(), slot))
        out.write(b'(none)' if text is None else text)
        out.write(b'\n')
        if slot == 7 and text:
            items = []
            for a in ET.fromstring(text).iter('Annotation'):
                cells = ','.join(l.get('Category') + '=' + l.get('Value') for l in a.findall('Label'))
                items.append(cells + ('@' + a.get('Spot_Id') if a.get('Spot_Id') else ''))
            labels.append(name + ': ' + ' '.join(sorted(items)))
        if slot == 12 and text:
            values = [c.findtext('Label') + '=' + c.findtext('Value')
                      for c in ET.fromstring(text).iter('Category')]
            labels.append(name + ' descriptions: ' + ' '.join(values))
out.write(('\n'.join(labels) + '\n').encode('utf-8'))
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
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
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

/// Answers the description dialogs with one category and text, or the categories to delete;
/// counts them. Without answers every dialog is a failure.
struct DescriptionDialogs : DescriptionTextPresenter
{
    DescriptionDialogs()
        : m_previousText(DescriptionTextPresenter::Install(this)),
          m_previousChoices(InstallDescriptionChoices({&Category, &ToDelete}))
    {
        category.clear();
        text.clear();
        toDelete.clear();
        shown = 0;
    }
    ~DescriptionDialogs() override
    {
        (void)DescriptionTextPresenter::Install(m_previousText);
        (void)InstallDescriptionChoices(m_previousChoices);
    }
    bool AskDescriptionText(const NBaseString&, const NBaseString&, NString& typed,
                            const DescriptionCheck& accept) override
    {
        ++shown;
        EXPECT_FALSE(text.empty()) << "a description text dialog opened";
        if (text.empty() || !accept(NStr(text.c_str())))
            return false;
        typed = NStr(text.c_str());
        return true;
    }
    static bool Category(NString& name)
    {
        ++shown;
        EXPECT_FALSE(category.empty()) << "a description category dialog opened";
        name = NStr(category.c_str());
        return !category.empty();
    }
    static bool ToDelete(const NBaseString&, const NDynamicArray<Gel*>&, NStringArray& names)
    {
        ++shown;
        EXPECT_FALSE(toDelete.empty()) << "a description choice dialog opened";
        for (const std::string& name : toDelete)
            (void)names.Add(NStr(name.c_str()));
        return !toDelete.empty();
    }
    static inline std::string category;
    static inline std::string text;
    static inline std::vector<std::string> toDelete;
    static inline int shown = 0;

private:
    DescriptionTextPresenter* m_previousText;
    DescriptionChoices m_previousChoices;
};

/// Defines a missing category as a "Number" and records its name.
struct NumberCategoryDialog
{
    static bool Define(const NBaseString& name, CategoryData& record)
    {
        asked.emplace_back(name.GetText());
        record.SetNameAndType(name, CategoryDataBase::kNumber);
        return true;
    }
    static inline std::vector<std::string> asked;
};

constexpr char kReplayFolder[] = "SPX_IMPORT_REPLAY";

/// The match set's sheet and a raw-data sheet of the image pool showing the MS image files of
/// the same MS-Runs: the project's "Raw Images" folder is the imported-files folder, so that
/// those files keep every category. MS-Run a has a peak (identifier 1) at pixel (10, 5).
class AnnotationImportFiles : public AnnotationImportCommands
{
protected:
    AnnotationImportFiles() : m_pool(NFilePath::Empty(), NStr(files.RawImages().c_str()))
    {
        GelAnnotationText::SetImportedFilesFolder(&m_pool);
        (void)SharedCategoryData::FindOrCreate(NStr("Comment"));
        if (sheet == nullptr)
            return;
        auto* peak = new Isotope();
        peak->SetPositionAndBox(QPoint(10, 5), QRect(8, 4, 12, 6));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        Run("a").GetSpotsManager()->AddSpots(peaks, false);
        // A kept label of the tables' category: a category that an import makes stays,
        // emptied, after its undo, and the saved texts would list it.
        for (const char* name : {"a", "b"})
            for (Gel* gel : {&Run(name), Run(name).GetBase()})
                (void)Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(1, 1, 1, 1), nullptr)
                    ->SetLabel(NStr("Comment"), NStr("kept"));
        pool = NewSheetOfKind(nullptr, NStr("Pool"), 0);
        for (const char* name : {"a", "b"})
        {
            Gel& image = *Run(name).GetBase();
            auto axes = std::make_unique<MSImageAxes>();
            axes->SetXAxis(std::make_unique<BoundedAxis>(400.0, 0.1, 30));
            axes->SetYAxis(std::make_unique<BoundedAxis>(10.0, 1.0, 20));
            image.SetAxes(std::move(axes));
            (void)pool->AddPane(image, NStr(name), 0);
        }
        pool->GetAllPanes(poolPanes);
        pool->SelectPanes(poolPanes, true);
        Pump();
        SaveAll();
        Run("a").GetUndoList().Clear();
    }
    ~AnnotationImportFiles() override
    {
        delete pool;
        Pump();
        GelAnnotationText::SetImportedFilesFolder(nullptr);
    }

    /// Runs the command as the menu does over the sheet's selected MS-Runs.
    void RunOver(Sheet* where, int number)
    {
        Choose(where);
        ASSERT_TRUE(NCommandManager::Instance().RunCommand(number)) << number;
        Pump();
    }

    /// The sheet commands run over, all its panes selected.
    void Choose(Sheet* where)
    {
        m_host.current = where;
        NDynamicArray<GelPane*> shown;
        where->GetAllPanes(shown);
        where->SelectPanes(shown, true);
        Pump();
    }

    void SaveAll()
    {
        for (const char* name : {"a", "b"})
        {
            ASSERT_TRUE(NPopulationLeaf::SaveMSRun(*leaves.at(name))) << name;
            ASSERT_TRUE(Run(name).GetBase()->Save(Gel::kDefaultParts)) << name;
        }
    }

    /// The saved files, image files first.
    std::vector<std::string> SavedFiles() const
    {
        std::vector<std::string> paths;
        for (const char* name : {"a", "b"})
            paths.push_back(files.RawImages() + "/" + name + ".ims");
        for (const char* name : {"a", "b"})
            paths.emplace_back(
                static_cast<const Gel*>(GetFileIDManager().GetObject(leaves.at(name)->GetDataID()))
                    ->GetId()
                    .GetPath()
                    .GetText());
        return paths;
    }

    /// What the extraction script prints for the files.
    std::string Extract(const std::vector<std::string>& paths)
    {
        const std::string script = files.Folder() + "/../extract.py";
        TempFolder::WriteBytes(script, kExtractSlots);
        std::vector<std::string> args = {"/usr/bin/python3", script};
        args.insert(args.end(), paths.begin(), paths.end());
        std::string output;
        EXPECT_EQ(Spawn(args, {}, output), 0) << output;
        return output;
    }

    /// The newest command run over the sheet as a script.
    std::string LastCommandScript(Sheet* where)
    {
        NDynamicArray<GelPane*> shown;
        where->GetAllPanes(shown);
        ActionHistory history(false, where, shown, false, true);
        std::vector<const NAction*> actions;
        ListHistoryActions(
            history.GetGroupCount(),
            [&history](int index) -> const NDynamicArray<NAction*>&
            { return history.GetGroup(index); },
            kFilterAll, actions);
        if (actions.empty())
            return std::string();
        NBigString text(1024);
        EXPECT_TRUE(WriteActionList(NStr("Script"), {actions.back()}, text));
        return std::string(text.GetText(), std::size_t(text.GetLength()));
    }

    NFilePath m_pool;
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> poolPanes;
};
} // namespace

// Process A imports tables written by python3 into the MS-Runs of a match set (the text table)
// and into their image files in the image pool (the same rows as report XML), imports a
// description table and runs the two description commands, saving after each step. Another
// process reads the saved slots: each label sits on the MS-Run its row names (else on each
// selected one), on the named peak, in the category the dialog defined. Process B replays A's
// recorded commands from the same files without any dialog and saves the same texts; in A one
// undo of each command gives back the texts of before, byte for byte.
TEST_F(AnnotationImportFiles, TwoProcessesSaveTheSameImportsAndUndoGivesBackTheFiles)
{
    ASSERT_NE(sheet, nullptr);
    const std::string folder = files.Folder() + "/..";
    const std::string text = folder + "/rows.txt";
    const std::string xml = folder + "/rows.xml";
    const std::string descriptions = folder + "/descriptions.txt";
    TempFolder::WriteBytes(folder + "/tables.py", kWriteTables);
    std::string output;
    ASSERT_EQ(
        Spawn({"/usr/bin/python3", folder + "/tables.py", text, xml, descriptions}, {}, output), 0);
    NumberCategoryDialog::asked.clear();
    (void)InstallImportCategoryAsker(&NumberCategoryDialog::Define);
    DescriptionDialogs dialogs;

    struct Step
    {
        const char* sheet; // "set" or "pool"
        int command;
        std::string file;
    };
    const std::vector<Step> steps = {
        {"set", 40209, text}, {"pool", 40209, xml}, {"set", 41068, descriptions},
        {"pool", 40630, ""},  {"set", 40650, ""},
    };
    std::vector<std::string> saved = {Extract(SavedFiles())};
    std::string history;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.command);
        file.path = step.file;
        DescriptionDialogs::category = "Instrument";
        DescriptionDialogs::text = "qtof";
        DescriptionDialogs::toDelete = {"Comment"};
        Sheet* where = std::string(step.sheet) == "set" ? static_cast<Sheet*>(sheet) : pool;
        RunOver(where, step.command);
        SaveAll();
        saved.push_back(Extract(SavedFiles()));
        EXPECT_NE(saved.back(), saved[saved.size() - 2]);
        const std::string script = LastCommandScript(where);
        EXPECT_NE(script.find("<Script"), std::string::npos) << script;
        TempFolder::WriteBytes(folder + "/step" + std::to_string(&step - steps.data()) + ".xml",
                               script);
        history += std::string(step.sheet) + "\n";
    }
    TempFolder::WriteBytes(folder + "/steps.txt", history);
    EXPECT_EQ(NumberCategoryDialog::asked, std::vector<std::string>{"Dose"});
    EXPECT_EQ(SharedCategoryData::Find(NStr("Dose"))->GetType(), CategoryDataBase::kNumber);
    const std::string& last = saved.back();
    // The text table on the match set's MS-Runs, the XML table on their image files: the rows
    // of a on a (at the peak only where the MS-Run has it), "B.IMS" on b. Descriptions: a's
    // row only ("b.ims" names no MS-Run for them), the added one on both, "Comment" deleted.
    EXPECT_EQ(last.substr(last.rfind("a.ims: ")),
              "a.ims: Comment=kept Dose=5,Comment=on the peak Dose=7,Comment=off the peak\n"
              "a.ims descriptions: Instrument=qtof\n"
              "b.ims: Comment=a & b < c Comment=kept\n"
              "b.ims descriptions: Instrument=qtof\n"
              "a.gda: Comment=kept Dose=5,Comment=on the peak@1 Dose=7,Comment=off the peak\n"
              "b.gda: Comment=a & b < c Comment=kept\n");
    EXPECT_NE(saved[3].find("a.ims descriptions: Instrument=tof Comment=sample a\n"
                            "b.ims: Comment=a & b < c Comment=kept\n"
                            "b.ims descriptions: \n"),
              std::string::npos);

    // Process B: this program again, running only the replay below.
    std::string replayed;
    const int status = Spawn(
        {"/proc/self/exe", "--gtest_filter=AnnotationImportFiles.DISABLED_ReplayOfRecordedCommands",
         "--gtest_also_run_disabled_tests"},
        {std::string(kReplayFolder) + "=" + folder}, replayed);
    ASSERT_EQ(status, 0) << replayed;
    EXPECT_EQ(TempFolder::ReadBytes(folder + "/b-before.txt"), saved.front());
    std::vector<std::string> copies;
    for (const std::string& path : SavedFiles())
        copies.push_back(folder + "/b/" + std::filesystem::path(path).filename().string());
    EXPECT_EQ(Extract(copies), last);

    for (std::size_t k = steps.size(); k > 0; --k)
    {
        SCOPED_TRACE(steps[k - 1].command);
        (void)UndoRedo(std::string(steps[k - 1].sheet) == "set" ? static_cast<Sheet*>(sheet) : pool,
                       true, 0xFF);
        Pump();
        SaveAll();
        EXPECT_EQ(Extract(SavedFiles()), saved[k - 1]);
    }
}

// Process B of the test above: the same files, A's recorded steps run as scripts over their
// sheets without any dialog, the saved files copied into A's folder.
TEST_F(AnnotationImportFiles, DISABLED_ReplayOfRecordedCommands)
{
    const char* folder = std::getenv(kReplayFolder);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(sheet, nullptr);
    const std::string base = folder;
    TempFolder::WriteBytes(base + "/b-before.txt", Extract(SavedFiles()));
    // The category that A's dialog defined, as the preferences keep it.
    SharedCategoryData::FindOrCreate(NStr("Dose"))
        .SetNameAndType(NStr("Dose"), CategoryDataBase::kNumber);
    DescriptionDialogs dialogs; // without answers: any dialog fails
    std::istringstream lines(TempFolder::ReadBytes(base + "/steps.txt"));
    std::string which;
    for (int k = 0; std::getline(lines, which); ++k)
    {
        const std::string script =
            TempFolder::ReadBytes(base + "/step" + std::to_string(k) + ".xml");
        Choose(which == "set" ? static_cast<Sheet*>(sheet) : pool);
        const std::size_t from = boxes.Messages().size();
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(NStr("Replay"), NStr(script.c_str()));
        NCommandManager::Instance().SetWithConfirmation(true);
        Pump();
        for (std::size_t i = from; i < boxes.Messages().size(); ++i)
            EXPECT_EQ(boxes.Messages()[i].title, "Run Script") << boxes.Messages()[i].text;
    }
    EXPECT_EQ(file.shown, 0);
    EXPECT_EQ(DescriptionDialogs::shown, 0);
    SaveAll();
    std::filesystem::create_directories(base + "/b");
    for (const std::string& path : SavedFiles())
        std::filesystem::copy_file(path,
                                   base + "/b/" + std::filesystem::path(path).filename().string());
}

namespace
{
Annotation* LabelAt(Gel& gel, int x, int y, const char* category, const char* text)
{
    Annotation* a = Annotation::CreateAt(*gel.GetAnnotationManager(), QRect(x, y, x, y), nullptr);
    (void)a->SetLabel(NStr(category), NStr(text));
    // As the category dialogs make them: bit 9 follows the persistence flag.
    CategoryData& definition = *SharedCategoryData::Find(NStr(category));
    definition.SetPersistent(definition.IsPersistent());
    return a;
}

void SelectInPane(GelPane& pane, const Annotation& a)
{
    OverlayAnnotation& overlay =
        *OverlayAnnotationManager::Of(pane)->GetContainer()->GetOverlay(a.GetIndex());
    overlay.ChangeState(4);
    for (int l = 0; l < overlay.GetLabelCount(); ++l)
        overlay.GetLabel(l)->ChangeState(4);
}
} // namespace

// The annotation commands run from scripts over the two MS-Runs of the match set, while MS-Run
// a's image file is open in the image pool: each step saved and the data files (.gda) and image
// files (.ims) read by python3. The renamed category is in every file that used it under its new
// name only, what was deleted is gone, the linked annotation carries its peak; undoing the
// steps one by one gives back each earlier set of files byte for byte.
TEST_F(AnnotationImportFiles, CommandScriptsOverTheMatchSetSaveAndUndoStepByStep)
{
    ASSERT_NE(sheet, nullptr);
    std::vector<Annotation*> doomed;
    for (const char* name : {"a", "b"})
    {
        Gel& run = Run(name);
        (void)LabelAt(run, 10, 5, "Gene", "alpha"); // on a's peak
        (void)LabelAt(run, 20, 10, "Gene", "beta")->SetLabel(NStr("Note"), NStr("drop"));
        (void)LabelAt(run, 25, 15, "Zone", "zeta");
        doomed.push_back(LabelAt(run, 5, 15, "Gene", "gamma"));
    }
    (void)LabelAt(*Run("a").GetBase(), 3, 3, "Gene", "pool");
    SaveAll();
    for (const char* name : {"a", "b"})
        Run(name).GetUndoList().Clear();
    Choose(sheet);

    struct Step
    {
        const char* what;
        std::string script;
        bool answerYes;
    };
    const std::vector<Step> steps = {
        {"hide",
         "<Set_Category_Visibility><Categories><Category><Name>Zone</Name><State>0</State>"
         "</Category></Categories></Set_Category_Visibility>",
         false},
        {"find alpha",
         "<Select_Labels_by_Content><Categories><Category>Gene</Category></Categories>"
         "<Regular_Expression><Pattern>alpha</Pattern><Is_Regex>0</Is_Regex>"
         "</Regular_Expression></Select_Labels_by_Content>",
         false},
        {"link", "<Link_Annotations_with_Peaks/>", false},
        {"rename",
         "<Rename_Category><Category>Gene</Category><New_name>Locus</New_name>"
         "</Rename_Category>",
         false},
        {"unselect", "<Unselect_All/>", false},
        {"find drop",
         "<Select_Labels_by_Content><Categories><Category>Note</Category></Categories>"
         "<Regular_Expression><Pattern>dr.p</Pattern><Is_Regex>1</Is_Regex>"
         "</Regular_Expression></Select_Labels_by_Content>",
         false},
        {"delete labels", "<Delete_Labels/>", false},
        {"unselect", "<Unselect_All/>", false},
        {"delete annotations", "<Delete_Annotations/>", true},
        {"delete category", "<Delete_Category><Category>Zone</Category></Delete_Category>",
         false},
    };
    std::vector<std::string> saved = {Extract(SavedFiles())};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.answerYes)
        {
            for (int p = 0; p < panes.GetCount(); ++p)
                for (Annotation* a : doomed)
                    if (&panes[p]->GetGel() == a->GetGel())
                        SelectInPane(*panes[p], *a);
            boxes.Answer(NTaskDialogPresenter::kFirstButton); // the script's own question
            boxes.Answer(NTaskDialogPresenter::kFirstButton);
        }
        const std::size_t asked = boxes.Messages().size();
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(
            NStr("Steps"),
            NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>" + step.script +
                  "</Script>")
                     .c_str()));
        NCommandManager::Instance().SetWithConfirmation(true);
        Pump();
        if (step.answerYes)
        {
            // Asked also while the script runs, after the script's own question.
            std::vector<std::string> titles;
            for (std::size_t i = asked; i < boxes.Messages().size(); ++i)
                titles.push_back(boxes.Messages()[i].title);
            EXPECT_EQ(titles, (std::vector<std::string>{"Run Script", "Delete Annotations"}));
            EXPECT_EQ(boxes.Messages().back().text,
                      "Are you sure you want to delete 2 annotations ?");
        }
        SaveAll();
        saved.push_back(Extract(SavedFiles()));
    }
    const std::string& last = saved.back();
    EXPECT_EQ(last.substr(last.rfind("a.ims: ")),
              "a.ims: Comment=kept Locus=pool\n"
              "a.ims descriptions: \n"
              "b.ims: Comment=kept\n"
              "b.ims descriptions: \n"
              "a.gda: Comment=kept Locus=alpha@1 Locus=beta\n"
              "b.gda: Comment=kept Locus=alpha Locus=beta\n");
    EXPECT_EQ(last.find("Gene"), std::string::npos);
    EXPECT_EQ(last.find("Zone"), std::string::npos);

    for (std::size_t k = steps.size(); k > 0; --k)
    {
        SCOPED_TRACE(steps[k - 1].what);
        (void)UndoRedo(sheet, true, 0xFF);
        Pump();
        SaveAll();
        EXPECT_EQ(Extract(SavedFiles()), saved[k - 1]);
    }
}
