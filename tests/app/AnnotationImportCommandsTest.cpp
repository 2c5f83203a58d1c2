// The table imports through the command table over a match-set sheet of two MS-Runs.
#include "app/AnnotationImportCommands.h"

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

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ProgramHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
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
