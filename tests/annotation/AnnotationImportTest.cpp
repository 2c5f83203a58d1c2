#include "annotation/AnnotationImport.h"
#include "annotation/DescriptionDialogs.h"
#include "annotation/GelPropertyUndo.h"
#include "base/NFile.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/NGelProperties.h"
#include "numeric/NImage.h"
#include "tables/TableFileReader.h"
#include "ui/AskDescriptionText.h"

#include "AnnotationCommandWorld.h"
#include "BoundedAxis.h"
#include "GelWorld.h"

#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NFilePath StoredPath(const char* text)
{
    NFilePath path;
    path.SetStoredText(NStr(text));
    return path;
}

/// name=value pairs of gel's descriptions in order, joined by "|".
std::string Descriptions(const Gel& gel)
{
    std::string out;
    const auto& values = gel.GetProperties().GetValues();
    for (int i = 0; i < values.GetCount(); ++i)
        out += (i > 0 ? "|" : "") + S(values[i].GetName()) + "=" + S(values[i].GetValue());
    return out;
}

struct CountingListener : NModificationNotifier::Listener
{
    using Listener::Listener;
    void OnNotify() override { ++count; }
    int count = 0;
};
} // namespace

TEST(RunNameRules, TableNamesAreMatchedToStoredPaths)
{
    struct Case
    {
        const char* name;
        const char* path; // as stored
        bool namesRun;    // rule A
        bool recordGoes;  // rule B
        bool description; // rule C
    };
    const Case cases[] = {
        {"run1", "C:\\data\\run1.ims", true, true, true},
        {"RUN1.IMS", "C:\\data\\run1.ims", true, true, false},
        {"run1", "C:\\data\\run12.ims", false, false, false},
        {"C:\\data\\run1.ims", "C:\\data\\run1.ims", true, true, true},
        {"other/run1.ims", "/data/run1.ims", true, true, false},
        {"run1.x", "/data/run1.x.ims", false, true, true},
        {"", "/data/run1.ims", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.path);
        const NFilePath path = StoredPath(c.path);
        EXPECT_EQ(TableNamesRun(NStr(c.name), path), c.namesRun);
        EXPECT_EQ(RecordGoesToRun(NStr(c.name), path), c.recordGoes);
        EXPECT_EQ(DescriptionGoesToRun(NStr(c.name), path), c.description);
    }
}

TEST(ReadDescriptionTable, ReadsTheTriplesOfEachTable)
{
    struct Case
    {
        const char* name;
        const char* table;
        bool result;
        const char* triples; // name:category=value, from the last row
    };
    const Case cases[] = {
        {"without \"FileName\" nothing", "Comment\tInstrument\nx\ty\n", false, ""},
        {"rows from the last, columns from the first",
         "Comment\tFileName\tInstrument\nc1\trun1\ti1\nc2\trun2\ti2\n", true,
         "run2:Comment=c2 run2:Instrument=i2 run1:Comment=c1 run1:Instrument=i1 "},
        {"dash and empty cells give nothing", "FileName\tComment\tInstrument\nrun1\t-\t\n", false,
         ""},
        {"reserved captions are no descriptions, \"Label\" is",
         "FileName\tPeakID\tIntensity\tLabel\t\nrun1\t3\t9\tl\te\n", true, "run1:Label=l "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        TableFileReader table;
        (void)table.Parse(NStr(c.table), false);
        NStringArray names;
        NStringArray categories;
        NStringArray values;
        EXPECT_EQ(ReadDescriptionTable(table, names, categories, values), c.result);
        std::string triples;
        for (int i = 0; i < values.GetCount(); ++i)
            triples += S(*names[i]) + ":" + S(*categories[i]) + "=" + S(*values[i]) + " ";
        EXPECT_EQ(triples, c.triples);
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

namespace
{
/// One MS-Run outside any sheet whose undo records find it.
class DescriptionUndoWorld : public ::testing::Test
{
protected:
    DescriptionUndoWorld()
    {
        WriteIms(folder / "run.ims", 8, 8);
        gel = OpenRun(folder / "run.ims");
        GetFileIDManager().SetObject(gel->GetId(), gel.Get());
    }
    ~DescriptionUndoWorld() override { gel.Release(); }

    void Set(const char* values)
    {
        gel->GetProperties().RemoveAll();
        std::istringstream in(values);
        std::string pair;
        while (in >> pair)
        {
            const std::size_t eq = pair.find('=');
            (void)gel->SetProperty(NStr(pair.substr(0, eq).c_str()),
                                   NStr(pair.substr(eq + 1).c_str()));
        }
        gel->GetProperties().ClearModified();
    }
    void UndoRedo(bool undo) { gel->GetUndoList().UndoRedoBatch(undo, -1); }

    TestCommandHost commands; // finds the MS-Run of the undo records
    TempFolder folder;
    Ptr<Gel> gel;
    TestClickCmd command{"Add MS-Run Description"};
};
} // namespace

// Each apply exchanges the values: undo gives back those of before, redo those of after, in
// their order and with their texts.
TEST_F(DescriptionUndoWorld, OneEntryUndoesAndRedoesEachChange)
{
    struct Case
    {
        const char* name;
        const char* before;
        const char* change; // "+name=text" sets, "-name" removes
        const char* after;
    };
    const Case cases[] = {
        {"a value added to none", "", "+Comment=new", "Comment=new"},
        {"one of three deleted", "Comment=a Instrument=b Dose=c", "-Instrument",
         "Comment=a|Dose=c"},
        {"a value replaced", "Comment=a Dose=c", "+comment=z", "Comment=z|Dose=c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gel->GetUndoList().Clear();
        Set(c.before);
        const std::string before = Descriptions(*gel);
        NUndoList::OpenBatch();
        GelPropertyUndo::Record(*gel, &command);
        const std::string change = c.change;
        if (change[0] == '+')
        {
            const std::size_t eq = change.find('=');
            (void)gel->SetProperty(NStr(change.substr(1, eq - 1).c_str()),
                                   NStr(change.substr(eq + 1).c_str()));
        }
        else
            (void)gel->RemoveProperty(NStr(change.substr(1).c_str()));
        EXPECT_EQ(Descriptions(*gel), c.after);
        ASSERT_EQ(gel->GetUndoList().GetUndoStack().GetCount(), 1);
        UndoRedo(true);
        EXPECT_EQ(Descriptions(*gel), before);
        UndoRedo(false);
        EXPECT_EQ(Descriptions(*gel), c.after);
        UndoRedo(true);
        EXPECT_EQ(Descriptions(*gel), before);
    }
}

// Restoring values marks the properties modified and notifies, even with equal values; an empty
// set restored over values does so too (so that a save keeps the undo), over none it does not.
TEST_F(DescriptionUndoWorld, RestoringMarksModifiedAndNotifies)
{
    struct Case
    {
        const char* name;
        const char* held;
        const char* current;
        bool changed;
    };
    const Case cases[] = {
        {"equal values", "Comment=a", "Comment=a", true},
        {"an empty set over values", "", "Comment=a", true},
        {"an empty set over none", "", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Set(c.held);
        GelPropertiesSnapShot snapshot;
        snapshot.TakeFrom(gel->GetProperties());
        Set(c.current);
        CountingListener listener(&gel->GetProperties().GetNotifier());
        snapshot.RestoreTo(*gel);
        EXPECT_EQ(gel->GetProperties().IsModified(), c.changed);
        EXPECT_EQ(listener.count > 0, c.changed);
        EXPECT_EQ(Descriptions(*gel), S(NStr(c.held)).empty() ? "" : "Comment=a");
    }
}

// The push takes the values again only when the entry was made over none.
TEST_F(DescriptionUndoWorld, CaptureOnlyFillsAnEmptySnapshot)
{
    Set("Comment=a");
    GelPropertyUndo kept(*gel, &command);
    (void)gel->SetProperty(NStr("Comment"), NStr("b"));
    kept.SaveState();
    ASSERT_EQ(kept.GetSnapShot().GetValues().size(), 1u);
    EXPECT_EQ(S(kept.GetSnapShot().GetValues()[0].value.GetText()), "a");
}

namespace
{
/// Answers the "Create Category" dialog of a missing category: a "Number" definition, or cancel.
struct CategoryDialogAnswer
{
    static bool Define(const NBaseString& name, CategoryData& record)
    {
        asked.push_back(S(name));
        if (!accept)
            return false;
        record.SetNameAndType(name, CategoryDataBase::kNumber);
        record.SetAttributes(0);
        return true;
    }
    static inline std::vector<std::string> asked;
    static inline bool accept = true;
};

/// The file the import commands read.
NFilePath s_table;

bool ImportCommand(NCmd& command, CommandContext& context)
{
    std::vector<AnnotationLabel*> imported;
    (void)ImportAnnotations(command, s_table, context.GetAllGels(), context.GetSelectedGels(),
                            imported);
    return true;
}

bool ImportAndCreatePeaksCommand(NCmd& command, CommandContext& context)
{
    std::vector<AnnotationLabel*> imported;
    (void)ImportAnnotations(command, s_table, context.GetAllGels(), context.GetSelectedGels(),
                            imported);
    return CreatePeaksOfImportedLabels(command, context.GetSheet(), imported);
}

bool ImportDescriptionCommand(NCmd& command, CommandContext& context)
{
    return ImportDescriptions(command, s_table, context.GetSelectedGels());
}

/// Three MS-Runs run0 ... run2 of 200 x 120 pixels with m/z 400 + 0.1 x and retention time
/// 10 + y, each in a pane of a raw-data sheet, and the import and description commands.
class ImportWorld : public AnnotationCommandWorld
{
protected:
    ImportWorld() : m_previousAsker(InstallImportCategoryAsker(&CategoryDialogAnswer::Define))
    {
        CategoryDialogAnswer::asked.clear();
        CategoryDialogAnswer::accept = true;
        (void)new TableCommand(40209, "Import Annotations", 16, 1, ImportCommand);
        (void)new TableCommand(41069, "Import Annotation and create peak", 16, 1,
                               ImportAndCreatePeaksCommand);
        (void)new TableCommand(41068, "Import MS-Run Description", 16, 1, ImportDescriptionCommand);
        (void)new TableCommand(40630, "Add MS-Run Description", 16, 1, AddDescriptionCommand);
        (void)new TableCommand(40650, "Delete MS-Run Description", 16, 1, DeleteDescriptionCommand);
        MakeSheet(3);
        for (Ptr<Gel>& gel : runs)
        {
            auto axes = std::make_unique<MSImageAxes>();
            axes->SetXAxis(std::make_unique<BoundedAxis>(400.0, 0.1, kWidth));
            axes->SetYAxis(std::make_unique<BoundedAxis>(10.0, 1.0, kHeight));
            gel->SetAxes(std::move(axes));
        }
    }
    ~ImportWorld() override { (void)InstallImportCategoryAsker(m_previousAsker); }

    void Table(const std::string& text)
    {
        const std::string path = folder / "table.txt";
        std::ofstream(path, std::ios::binary) << text;
        s_table.Set(NFilePath::Empty(), NStr(path.c_str()));
    }

    /// Each MS-Run's annotations: rectangle or peak, then the labels; runs separated by "/".
    std::string Labels() const
    {
        std::ostringstream out;
        for (const Ptr<Gel>& gel : runs)
        {
            const AnnotationContainer& container = gel->GetAnnotationManager()->GetContainer();
            for (int i = 0; i < container.GetCount(); ++i)
            {
                const Annotation& a = *container[i];
                if (a.GetLinkedPeak() != nullptr)
                    out << "peak";
                else
                    out << "(" << a.GetRect().left << "," << a.GetRect().top << ")";
                for (int k = 0; k < a.GetLabelCount(); ++k)
                    out << " " << S(a.GetLabel(k)->GetCategory().GetName()) << "="
                        << S(a.GetLabel(k)->GetValueText());
                out << ";";
            }
            out << "/";
        }
        return out.str();
    }
    std::vector<std::string> Texts(std::size_t from) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = from; i < boxes.Messages().size(); ++i)
            texts.push_back(boxes.Messages()[i].text);
        return texts;
    }

private:
    ImportCategoryAsker m_previousAsker;
};

constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;
} // namespace

// Which MS-Runs take the records: those the file names (rule B) whatever the selection, else
// every selected one; unknown names are told once.
TEST_F(ImportWorld, RecordsGoToTheNamedRunsElseToTheSelectedOnes)
{
    struct Case
    {
        const char* name;
        const char* table;
        std::vector<int> selected;
        const char* labels;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"two named runs, another selected",
         "Real X\tReal Y\tFileName\tComment\n401\t15\trun0\ta\n402\t16\tRUN2.IMS\tb\n",
         {1},
         "(10,5) Comment=a;//(20,6) Comment=b;/",
         {"Do you want to import 1 labels in run0 ?", "Do you want to import 1 labels in run2 ?"}},
        {"no name of the sheet: every record on each selected run",
         "Real X\tReal Y\tFileName\tComment\n401\t15\tother\ta\n402\t16\t\tb\n",
         {0, 2},
         "(10,5) Comment=a;(20,6) Comment=b;//(10,5) Comment=a;(20,6) Comment=b;/",
         {"Do you want to import 2 labels from 2 MS-Runs in run0 ?",
          "Do you want to import 2 labels from 2 MS-Runs in run2 ?"}},
        {"a name of the sheet and an unknown one",
         "Real X\tReal Y\tFileName\tComment\n401\t15\trun1\ta\n402\t16\tghost\tb\n",
         {0},
         "/(10,5) Comment=a;//",
         {"Do you want to import 1 labels in run1 ?",
          "Some MS-Runs can not be found. Some labels can not be imported."}},
        {"without \"PeakID\" and with \"-\" cells, \"Label\" a category, \"Category\" not",
         "Real X\tReal Y\tLabel\tCategory\tComment\n401\t15\t3\tc\t-\n",
         {1},
         "/(10,5) Label=3;//",
         {"Do you want to import 1 labels from 1 MS-Runs in run1 ?"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (Ptr<Gel>& gel : runs)
            gel->GetAnnotationManager()->GetContainer().DeleteAll();
        SelectPanes(c.selected);
        Table(c.table);
        const std::size_t from = boxes.Messages().size();
        EXPECT_TRUE(Run(40209));
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(Texts(from), c.boxes);
    }
}

// A missing category is defined in the dialog, keeping the new definition's attribute word; a
// cancelled dialog imports nothing and asks nothing more.
TEST_F(ImportWorld, MissingCategoriesAreDefinedOrEndTheImport)
{
    SelectPanes({0});
    Table("Real X\tReal Y\tDose\tComment\n401\t15\t5\ta\n402\t16\t7\tb\n");
    CategoryDialogAnswer::accept = false;
    std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Run(40209));
    EXPECT_EQ(CategoryDialogAnswer::asked, std::vector<std::string>{"Dose"});
    EXPECT_EQ(SharedCategoryData::Find(NStr("Dose")), nullptr);
    EXPECT_TRUE(Texts(from).empty());
    EXPECT_EQ(Labels(), "///");

    CategoryDialogAnswer::accept = true;
    from = boxes.Messages().size();
    EXPECT_TRUE(Run(40209));
    EXPECT_EQ(CategoryDialogAnswer::asked, (std::vector<std::string>{"Dose", "Dose"}));
    const CategoryData* dose = SharedCategoryData::Find(NStr("Dose"));
    ASSERT_NE(dose, nullptr);
    EXPECT_EQ(dose->GetType(), CategoryDataBase::kNumber);
    EXPECT_NE(dose->GetAttributes(), 0u);
    EXPECT_EQ(Labels(), "(10,5) Comment=a Dose=5;(20,6) Comment=b Dose=7;///");
    EXPECT_EQ(Texts(from),
              std::vector<std::string>{"Do you want to import 4 labels from 1 MS-Runs in run0 ?"});
}

// The refused categories are told once; a "0" of a set is no refusal and is not named.
TEST_F(ImportWorld, RefusedCategoriesAreToldWithoutDroppedSetValues)
{
    (void)SharedCategoryData::FindOrCreate(NStr("Set:Good"));
    SelectPanes({0});
    Table("Real X\tReal Y\tLandmark\tSet:Good\tComment\n401\t15\tL\t0\ta\n402\t16\t-\t1\t-\n");
    const std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Run(40209));
    EXPECT_EQ(Texts(from),
              (std::vector<std::string>{"Do you want to import 3 labels from 1 MS-Runs in run0 ?",
                                        "Some labels already exist or were not imported for the "
                                        "following categories:\n - Landmark\n"}));
    EXPECT_EQ(Labels(), "(10,5) Comment=a;(20,6) Set:Good=Set:Good;///");
}

// One undo takes back the labels of every MS-Run of the import; declining one run's question
// leaves that run as it was.
TEST_F(ImportWorld, OneUndoTakesTheImportBack)
{
    (void)Labelled(1, 10, 5, "Comment", "kept");
    SelectPanes({0, 1, 2});
    Table("Real X\tReal Y\tFileName\tComment\tBookmark\n401\t15\trun1\tnew\tk\n"
          "401\t15\trun0\ta\t-\n402\t16\trun2\tb\t-\n");
    const std::string before = Labels();
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    boxes.Answer(kNo);
    EXPECT_TRUE(Run(40209));
    EXPECT_EQ(Labels(), "(10,5) Comment=a;/(10,5) Comment=kept Bookmark=k;(10,5) Comment=new;//");
    Undo();
    EXPECT_EQ(Labels(), before);
    Undo(false);
    EXPECT_EQ(Labels(), "(10,5) Comment=a;/(10,5) Comment=kept Bookmark=k;(10,5) Comment=new;//");
}

// New peaks sit at the strongest pixel of the label's rectangle grown by 5 pixels; the count is
// told. An import that makes no peak, labels onto existing peaks only or no file, fails.
TEST_F(ImportWorld, CreatePeaksUnderTheImportedLabels)
{
    SelectPanes({0});
    Table("Real X\tReal Y\tReal width\tReal height\tComment\n401\t15\t0.3\t2\ta\n");
    std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(Run(41069));
    EXPECT_EQ(Texts(from),
              (std::vector<std::string>{"Do you want to import 1 labels from 1 MS-Runs in run0 ?",
                                        "1 labels were imported."}));
    const AnnotationContainer& container = Manager(0).GetContainer();
    ASSERT_EQ(container.GetCount(), 1);
    const BaseSpot* peak = container[0]->GetLinkedPeak();
    ASSERT_NE(peak, nullptr);
    EXPECT_GE(peak->GetId(), 1);
    EXPECT_EQ(runs[0]->GetSpotsManager()->FindSpot(peak->GetId()), peak);
    // The rectangle (10, 5) - (13, 7) grown by 5.
    NImage<std::int32_t> region;
    ASSERT_TRUE(
        runs[0]->GetDataAccess()->ReadRegion(5, 0, 18, 12, QPoint(14, 13), region, nullptr));
    std::int32_t best = 0;
    QPoint at;
    for (int y = 0; y < region.GetHeight(); ++y)
        for (int x = 0; x < region.GetWidth(); ++x)
            if (region[y][x] > best)
            {
                best = region[y][x];
                at = QPoint(5 + x, y);
            }
    EXPECT_EQ(peak->GetPosition().x, at.x);
    EXPECT_EQ(peak->GetPosition().y, at.y);

    // Onto the peak just made: imported, but no peak made.
    Table(std::string("Real X\tReal Y\tPeakID\tBookmark\n") + std::to_string(400.0 + 0.1 * at.x) +
          "\t" + std::to_string(10.0 + at.y) + "\t" + std::to_string(peak->GetId()) + "\tk\n");
    from = boxes.Messages().size();
    EXPECT_FALSE(Run(41069));
    EXPECT_EQ(container.GetCount(), 1);
    EXPECT_EQ(Texts(from),
              std::vector<std::string>{"Do you want to import 1 labels from 1 MS-Runs in run0 ?"});

    s_table.Set(NFilePath::Empty(), NStr((folder / "missing.txt").c_str()));
    EXPECT_FALSE(Run(41069));
}

// Descriptions of the table go to the selected MS-Runs that rule C finds; one undo entry per
// MS-Run, one undo for all; a table without "FileName" changes nothing.
TEST_F(ImportWorld, DescriptionsImportOntoTheSelectedRunsAndUndo)
{
    SelectPanes({0, 1});
    (void)runs[1]->SetProperty(NStr("Comment"), NStr("old"));
    Table("FileName\tComment\tInstrument\nrun0\tc0\ti0\nrun1\tc1\t-\nrun2\tc2\ti2\n");
    EXPECT_TRUE(Run(41068));
    // The triples from the last: the row's last column first.
    EXPECT_EQ(Descriptions(*runs[0]), "Instrument=i0|Comment=c0");
    EXPECT_EQ(Descriptions(*runs[1]), "Comment=c1");
    EXPECT_EQ(Descriptions(*runs[2]), "");
    EXPECT_EQ(runs[0]->GetUndoList().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(runs[1]->GetUndoList().GetUndoStack().GetCount(), 1);
    Undo();
    EXPECT_EQ(Descriptions(*runs[0]), "");
    EXPECT_EQ(Descriptions(*runs[1]), "Comment=old");

    Table("Comment\tInstrument\nc0\ti0\n");
    EXPECT_FALSE(Run(41068));
    EXPECT_EQ(Descriptions(*runs[0]), "");
}

// The description commands from a script need no dialog; what they record replays them.
TEST_F(ImportWorld, DescriptionCommandsReplayTheirRecordedChoices)
{
    SelectPanes({0, 1, 2});
    (void)runs[1]->SetProperty(NStr("Comment"), NStr("x"));
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40630, "<Add_MS-Run_Description><Category>Comment</Category>"
                                 "<Text>all</Text></Add_MS-Run_Description>"));
    for (const Ptr<Gel>& gel : runs)
        EXPECT_EQ(Descriptions(*gel), "Comment=all");
    EXPECT_EQ(S(RememberedDescriptionCategory()), "Comment");
    Undo();
    EXPECT_EQ(Descriptions(*runs[1]), "Comment=x");
    EXPECT_EQ(Descriptions(*runs[0]), "");

    for (const Ptr<Gel>& gel : runs)
    {
        (void)gel->SetProperty(NStr("Comment"), NStr("c"));
        (void)gel->SetProperty(NStr("Instrument"), NStr("i"));
        (void)gel->SetProperty(NStr("Dose"), NStr("d"));
    }
    SelectPanes({0, 2});
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40650, "<Delete_MS-Run_Description><Categories>"
                                 "<Category>comment</Category><Category>Dose</Category>"
                                 "</Categories></Delete_MS-Run_Description>"));
    EXPECT_EQ(Descriptions(*runs[0]), "Instrument=i");
    EXPECT_EQ(Descriptions(*runs[1]), "Comment=c|Instrument=i|Dose=d");
    EXPECT_EQ(Descriptions(*runs[2]), "Instrument=i");
    Undo();
    EXPECT_EQ(Descriptions(*runs[0]), "Comment=c|Instrument=i|Dose=d");
    EXPECT_EQ(Descriptions(*runs[2]), "Comment=c|Instrument=i|Dose=d");
}

// Without a sheet "Add MS-Run Description" tells that no MS-Run is selected and ends with true.
TEST_F(ImportWorld, AddDescriptionWithoutSelectionTellsSo)
{
    CommandContext none;
    none.Update(nullptr);
    const std::size_t from = boxes.Messages().size();
    EXPECT_TRUE(AddDescriptionCommand(*NCommandManager::Instance().FindCommand(40630), none));
    EXPECT_EQ(Texts(from), std::vector<std::string>{"No MS-Run selected"});
}

namespace
{
/// Runs /usr/bin/python3 with the script text and its arguments; true when it exits with 0.
bool RunPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"/usr/bin/python3", "-c", script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    (void)waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same rows as a tab-separated table of the csv module and as the report table's XML.
constexpr const char* kWriteTables = R"(
import csv, sys
import xml.etree.ElementTree as ET
header = ["Real X", "Real Y", "FileName", "Comment", "Bookmark", "Instrument"]
rows = [["401", "15", "run0", "first cell", "k1", "-"],
        ["402.5", "16", "run0", "a & b < c", "", "i"],
        ["410", "20", "RUN2.IMS", "third", "k3", ""]]
with open(sys.argv[1], "w", newline="") as out:
    writer = csv.writer(out, delimiter="\t", lineterminator="\n")
    writer.writerow(header)
    writer.writerows(rows)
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
)";
} // namespace

// Tables written outside the program, as text by python3's csv module and as report XML by its
// xml.etree, import to the same labels; one undo of each import and description command gives
// back the saved annotation and description texts byte for byte.
TEST_F(ImportWorld, OutsideTablesImportAlikeAndUndoRestoresTheSavedTexts)
{
    const std::string text = folder / "outside.txt";
    const std::string xml = folder / "outside.xml";
    ASSERT_TRUE(RunPython(kWriteTables, {text, xml}));
    // The MS-Runs have the table's categories already: an undo leaves a category that the import
    // made in its MS-Run, and the saved text lists it.
    for (int r = 0; r < 3; ++r)
    {
        (void)Labelled(r, 50, 50, "Comment", "kept");
        (void)Labelled(r, 60, 60, "Bookmark", "b");
    }
    (void)runs[2]->SetProperty(NStr("Comment"), NStr("old"));
    SelectPanes({0, 1, 2});
    const auto saved = [this]
    {
        std::vector<std::string> texts;
        for (const Ptr<Gel>& gel : runs)
        {
            std::string annotations;
            gel->GetAnnotationManager()->Save(annotations, AnnotationManager::kSelectOrdinary);
            texts.push_back(annotations);
            texts.push_back(S(WriteGelPropertiesText(gel->GetProperties())));
        }
        return texts;
    };
    const std::vector<std::string> before = saved();

    std::vector<std::string> imported;
    for (const std::string& path : {text, xml})
    {
        SCOPED_TRACE(path);
        s_table.Set(NFilePath::Empty(), NStr(path.c_str()));
        EXPECT_TRUE(Run(40209));
        imported.push_back(Labels());
        EXPECT_NE(saved(), before);
        Undo();
        EXPECT_EQ(saved(), before);
    }
    EXPECT_EQ(imported[0], imported[1]);
    EXPECT_EQ(imported[0], "(50,50) Comment=kept;(60,60) Bookmark=b;(10,5) Bookmark=k1 "
                           "Comment=first cell;(25,6) Comment=a & b < c;/(50,50) Comment=kept;"
                           "(60,60) Bookmark=b;/(50,50) Comment=kept;(60,60) Bookmark=b;(100,10) "
                           "Bookmark=k3 Comment=third;/");

    s_table.Set(NFilePath::Empty(), NStr(xml.c_str()));
    EXPECT_TRUE(Run(41068));
    // The rows in file order: the later row's "Comment" of run0 wins.
    EXPECT_EQ(Descriptions(*runs[0]), "Bookmark=k1|Comment=a & b < c|Instrument=i");
    // Descriptions take the base name or the path only: "RUN2.IMS" names no MS-Run.
    EXPECT_EQ(Descriptions(*runs[2]), "Comment=old");
    Undo();
    EXPECT_EQ(saved(), before);
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40630, "<Add_MS-Run_Description><Category>Instrument</Category>"
                                 "<Text>qtof</Text></Add_MS-Run_Description>"));
    Undo();
    EXPECT_EQ(saved(), before);
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40650, "<Delete_MS-Run_Description><Categories>"
                                 "<Category>Comment</Category></Categories>"
                                 "</Delete_MS-Run_Description>"));
    EXPECT_EQ(Descriptions(*runs[2]), "");
    Undo();
    EXPECT_EQ(saved(), before);
}

namespace
{
/// Answers the description choices and the text dialog: the queued texts are offered to the
/// dialog's check in turn, as "OK" would; the first accepted one closes it.
struct DescriptionAnswers : DescriptionTextPresenter
{
    DescriptionAnswers()
        : m_previousText(DescriptionTextPresenter::Install(this)),
          m_previousChoices(InstallDescriptionChoices({&Category, &ToDelete}))
    {
        category.clear();
        toDelete.clear();
        choices = 0;
    }
    ~DescriptionAnswers() override
    {
        (void)DescriptionTextPresenter::Install(m_previousText);
        (void)InstallDescriptionChoices(m_previousChoices);
    }
    bool AskDescriptionText(const NBaseString& title, const NBaseString& message, NString& text,
                            const DescriptionCheck& accept) override
    {
        asked.push_back(S(title) + "|" + S(message) + "|" + S(text));
        for (const std::string& typed : typing)
        {
            refused += accept(NStr(typed.c_str())) ? 0 : 1;
            if (accept(NStr(typed.c_str())))
            {
                text = NStr(typed.c_str());
                return true;
            }
        }
        return false;
    }
    static bool Category(NString& name)
    {
        ++choices;
        name = NStr(category.c_str());
        return !category.empty();
    }
    static bool ToDelete(const NBaseString&, const NDynamicArray<Gel*>&, NStringArray& names)
    {
        ++choices;
        for (const std::string& name : toDelete)
            (void)names.Add(NStr(name.c_str()));
        return !toDelete.empty();
    }

    std::vector<std::string> typing;
    std::vector<std::string> asked;
    int refused = 0;
    static inline std::string category;
    static inline std::vector<std::string> toDelete;
    static inline int choices = 0;

private:
    DescriptionTextPresenter* m_previousText;
    DescriptionChoices m_previousChoices;
};
} // namespace

// Asked interactively, "Add MS-Run Description" starts from the last selected MS-Run's value,
// refuses an empty text and records category and text; the history replays it without any
// dialog. "Delete MS-Run Description" records its categories the same way.
TEST_F(ImportWorld, DescriptionCommandsRecordTheirChoices)
{
    DescriptionAnswers answers;
    SelectPanes({0, 1, 2});
    (void)runs[1]->SetProperty(NStr("Comment"), NStr("x"));
    DescriptionAnswers::category = "Comment";
    answers.typing = {"", "new"};
    EXPECT_TRUE(Run(40630));
    EXPECT_EQ(answers.asked,
              std::vector<std::string>{"Add MS-Run Description|Enter the text for description "
                                       "'Comment'.|x"});
    EXPECT_EQ(answers.refused, 1);
    for (const Ptr<Gel>& gel : runs)
        EXPECT_EQ(Descriptions(*gel), "Comment=new");
    // The history's layout aside.
    const auto compact = [](const std::string& text)
    {
        std::string out;
        bool indent = false;
        for (const char c : text)
        {
            indent = c == '\n' || (indent && c == ' ');
            if (!indent)
                out += c;
        }
        return out;
    };
    const std::string added = compact(History());
    EXPECT_EQ(added, "<Add_MS-Run_Description><Category>Comment</Category><Text>new</Text>"
                     "</Add_MS-Run_Description>");

    DescriptionAnswers::toDelete = {"Comment"};
    EXPECT_TRUE(Run(40650));
    const std::string deleted = compact(History());
    EXPECT_EQ(deleted, "<Delete_MS-Run_Description><Categories><Category>Comment</Category>"
                       "</Categories></Delete_MS-Run_Description>");
    for (const Ptr<Gel>& gel : runs)
        EXPECT_EQ(Descriptions(*gel), "");

    // A cancelled choice changes nothing and still answers true.
    DescriptionAnswers::category.clear();
    EXPECT_TRUE(Run(40630));

    const int choices = DescriptionAnswers::choices;
    const std::size_t asked = answers.asked.size();
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40630, added));
    EXPECT_EQ(Descriptions(*runs[0]), "Comment=new");
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40650, deleted));
    EXPECT_EQ(Descriptions(*runs[0]), "");
    EXPECT_EQ(DescriptionAnswers::choices, choices);
    EXPECT_EQ(answers.asked.size(), asked);
}

namespace
{
/// What the files driver prints for the MS-Run files; empty when it fails.
std::string RunFilesDriver(const std::vector<std::string>& files)
{
    std::vector<std::string> words = {SPX_DESCRIPTION_FILES_DRIVER};
    words.insert(words.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, std::size_t(n));
    close(ends[0]);
    int status = 0;
    if (started)
        (void)waitpid(pid, &status, 0);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}
} // namespace

// The descriptions that the import and the description commands leave are saved with the
// MS-Runs: another process opening the files reads the same texts. (Without a data file an
// MS-Run stores no ordinary annotations, so the labels are checked in this process.)
TEST_F(ImportWorld, SavedDescriptionsReadTheSameInAnotherProcess)
{
    const std::string text = folder / "outside.txt";
    const std::string xml = folder / "outside.xml";
    ASSERT_TRUE(RunPython(kWriteTables, {text, xml}));
    SelectPanes({0, 1, 2});
    s_table.Set(NFilePath::Empty(), NStr(text.c_str()));
    EXPECT_TRUE(Run(40209));
    s_table.Set(NFilePath::Empty(), NStr(xml.c_str()));
    EXPECT_TRUE(Run(41068));
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40630, "<Add_MS-Run_Description><Category>Dose</Category>"
                                 "<Text>5 mg</Text></Add_MS-Run_Description>"));
    SelectPanes({0});
    boxes.Answer(NTaskDialogPresenter::kFirstButton);
    EXPECT_TRUE(RunScript(40650, "<Delete_MS-Run_Description><Categories>"
                                 "<Category>Instrument</Category></Categories>"
                                 "</Delete_MS-Run_Description>"));

    std::string expected;
    std::vector<std::string> files;
    for (const Ptr<Gel>& gel : runs)
    {
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        files.emplace_back(gel->GetId().GetPath().GetText());
        expected += S(WriteGelPropertiesText(gel->GetProperties())) + "\n--\n";
    }
    EXPECT_NE(Labels().find("first cell"), std::string::npos);
    EXPECT_NE(expected.find("<Value>a &amp; b &lt; c</Value>"), std::string::npos);
    EXPECT_NE(expected.find("<Value>5 mg</Value>"), std::string::npos);
    EXPECT_EQ(RunFilesDriver(files), expected);
}
