#include "annotation/LabelImport.h"
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "base/NHashString.h"
#include "base/NModificationNotifier.h"
#include "base/NStringArray.h"
#include "command/NUndoList.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "tables/LabelData.h"
#include "tables/TableFileReader.h"

#include "BoundedAxis.h"
#include "GelPaneWorld.h"
#include "GelWorld.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

constexpr int kYes = NTaskDialogPresenter::kFirstButton;
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;

/// A 64 x 48 MS-Run with m/z 400 + 0.1 x along x and retention time 10 + y along y, the
/// annotation model installed, no pane.
class LabelImportWorld : public ::testing::Test
{
protected:
    LabelImportWorld()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        WriteIms(folder / "run.ims", 64, 48);
        gel = OpenRun(folder / "run.ims");
        // Undo records find their MS-Run through its file's entry.
        GetFileIDManager().SetObject(gel->GetId(), gel.Get());
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<BoundedAxis>(400.0, 0.1, 64));
        axes->SetYAxis(std::make_unique<BoundedAxis>(10.0, 1.0, 48));
        gel->SetAxes(std::move(axes));
        manager = gel->GetAnnotationManager();
        (void)SharedCategoryData::FindOrCreate(NStr("Set:Good"));
        SharedCategoryData::FindOrCreate(NStr("Done"))
            .SetNameAndType(NStr("Done"), CategoryDataBase::kSet);
        SharedCategoryData::FindOrCreate(NStr("Mass"))
            .SetNameAndType(NStr("Mass"), CategoryDataBase::kNumber);
    }
    ~LabelImportWorld() override
    {
        gel.Release();
        DestroyCategoryRegistry();
    }

    /// A peak of identifier id at point with a 5 x 5 box.
    void AddPeak(int id, const QPoint& point)
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(point, QRect(point.x - 2, point.y - 2, point.x + 2, point.y + 2));
        peak->SetId(id);
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, true);
    }

    /// Each annotation in container order: its peak or its rectangle, then its labels.
    std::string State() const
    {
        std::ostringstream out;
        const AnnotationContainer& container = manager->GetContainer();
        for (int i = 0; i < container.GetCount(); ++i)
        {
            const Annotation& a = *container[i];
            if (a.GetLinkedPeak() != nullptr)
                out << "peak " << a.GetLinkedPeakId();
            else
                out << "(" << a.GetRect().left << "," << a.GetRect().top << "," << a.GetRect().right
                    << "," << a.GetRect().bottom << ")";
            for (int k = 0; k < a.GetLabelCount(); ++k)
                out << " " << S(a.GetLabel(k)->GetCategory().GetName()) << "="
                    << S(a.GetLabel(k)->GetValueText());
            out << "\n";
        }
        return out.str();
    }

    static std::string Joined(const NStringArray& list)
    {
        std::string all;
        for (const NString* s : list)
            all += (all.empty() ? "" : "|") + S(*s);
        return all;
    }

    TempFolder folder;
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
};

/// The records of a table as text: name, x, y, width, height, peak, category=value.
std::string Records(const std::vector<LabelData>& labels)
{
    std::ostringstream out;
    for (const LabelData& l : labels)
    {
        out << "[" << S(l.text) << "] " << l.x << " " << l.y << " " << l.width << " " << l.height
            << " " << l.peakId << " " << S(l.category.GetText()) << "=" << S(l.value.GetText())
            << "\n";
    }
    return out.str();
}

/// The same for the records of a whole table.
std::string Records(const LabelRecords& labels)
{
    std::ostringstream out;
    for (const LabelRecord& l : labels.records)
    {
        out << "[" << S(*labels.names[l.name]) << "] " << l.x << " " << l.y << " " << l.width << " "
            << l.height << " " << l.peakId << " "
            << S(labels.categories[std::size_t(l.category)].GetText()) << "="
            << S(labels.ValueOf(l)) << "\n";
    }
    return out.str();
}

std::string Names(const NStringArray& names)
{
    std::string joined;
    for (int i = 0; i < names.GetCount(); ++i)
        joined += (i > 0 ? "|" : "") + S(*names[i]);
    return joined;
}
} // namespace

TEST(ReadLabelTable, ReadsTheRecordsOfEachTableForm)
{
    struct Case
    {
        const char* name;
        const char* table;
        const char* records; // from the last row to the first
        const char* names;
        int messages; // boxes shown
    };
    const Case cases[] = {
        {"required columns only: nothing to read", "Real X\tReal Y\n401\t15\n", "", "", 0},
        {"missing column told, nothing read", "Real X\tComment\n401\tx\n", "", "", 1},
        {"dash and empty cells are no labels",
         "Real X\tReal Y\tComment\tBookmark\n401\t15\t-\t\n402\t16\tb\t-\n",
         "[] 402 16 0 0 -1 Comment=b\n", "", 0},
        {"rows from the last; peak, extent and the file name wherever it stands",
         "Comment\tReal width\tReal Y\tFileName\tPeakID\tReal X\tReal height\n"
         "a\t0.5\t15\trun1\t7\t401\t-\n"
         "b\t\t16\t\t\t402\t2\n",
         "[] 402 16 0 2 -1 Comment=b\n[run1] 401 15 0.5 0 7 Comment=a\n", "|run1", 0},
        {"a position that is no number is the lowest float for both",
         "Real X\tReal Y\tComment\n401x\t15\ta\n",
         "[] -3.40282e+38 -3.40282e+38 0 0 -1 Comment=a\n", "", 0},
        {"reserved captions are no categories, \"Label\" is",
         "Real X\tReal Y\tCategory\tLabel\tIntensity\t\tLandmark\n401\t15\tc\tl\t9\te\tm\n",
         "[] 401 15 0 0 -1 Label=l\n[] 401 15 0 0 -1 Landmark=m\n", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        TableFileReader table;
        (void)table.Parse(NStr(c.table), false);
        NStringArray names;
        (void)names.Add(NStr("stale"));
        std::vector<LabelData> labels(1);
        EXPECT_TRUE(ReadLabelTable(table, names, labels));
        EXPECT_EQ(Records(labels), c.records);
        std::string joined;
        for (int i = 0; i < names.GetCount(); ++i)
            joined += (i > 0 ? "|" : "") + S(*names[i]);
        EXPECT_EQ(joined, c.names);
        EXPECT_EQ(int(boxes.Messages().size()), c.messages);

        // The records of a whole table say the same, sharing names, categories and texts.
        TableFileReader again;
        (void)again.Parse(NStr(c.table), false);
        LabelRecords records;
        (void)records.names.Add(NStr("stale"));
        records.records.resize(1);
        records.texts = "stale";
        EXPECT_TRUE(ReadLabelTable(again, records));
        EXPECT_EQ(Records(records), c.records);
        EXPECT_EQ(Names(records.names), c.names);
        EXPECT_EQ(int(boxes.Messages().size()), 2 * c.messages);
    }
}

TEST(ReadLabelTable, PositionsAreReadAsTheCLibraryReadsThem)
{
    struct Case
    {
        const char* cell;
        const char* read; // the text strtod reads to the position; null: no position
    };
    const Case cases[] = {
        {"401.25", "401.25"},
        {"-0.5", "-0.5"},
        {".5", ".5"},
        {"5.", "5."},
        {"-0", "-0"},
        {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
        {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
        {" 401.5 ", "401.5"},
        {"+401", "+401"},
        {"4.01e2", "4.01e2"},
        {"401.2.3", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"401x", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        TableFileReader table;
        ASSERT_TRUE(table.Parse(
            NStr(("Real X\tReal Y\tComment\n" + std::string(c.cell) + "\t15\ta\n").c_str()),
            false));
        NStringArray names;
        std::vector<LabelData> labels;
        ASSERT_TRUE(ReadLabelTable(table, names, labels));
        ASSERT_EQ(labels.size(), 1u);
        const double expected =
            c.read != nullptr ? std::strtod(c.read, nullptr) : LabelData::kNoPosition;
        EXPECT_EQ(std::memcmp(&labels[0].x, &expected, sizeof expected), 0)
            << labels[0].x << " against " << expected;
    }
}

TEST(ReadLabelTable, ManyPlainDecimalsAreReadAsTheCLibraryReadsThem)
{
    // Up to 17 digits, the point anywhere or nowhere, either sign: short ones and long ones.
    std::mt19937 random(85);
    std::vector<std::string> cells;
    for (int i = 0; i < 4000; ++i)
    {
        const int count = 1 + int(random() % 17);
        std::string digits;
        for (int d = 0; d < count; ++d)
            digits += char('0' + random() % 10);
        const int point = int(random() % std::uint32_t(count + 2)) - 1; // -1: none
        if (point >= 0)
            digits.insert(std::size_t(point), ".");
        if (digits == ".")
            digits = "0";
        cells.push_back((random() % 3 == 0 ? "-" : "") + digits);
    }
    std::string text = "Real X\tReal Y\tComment\n";
    for (const std::string& cell : cells)
        text += cell + "\t15\ta\n";
    TableFileReader table;
    ASSERT_TRUE(table.Parse(NStr(text.c_str()), false));
    NStringArray names;
    std::vector<LabelData> labels;
    ASSERT_TRUE(ReadLabelTable(table, names, labels));
    ASSERT_EQ(labels.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        // Rows are read from the last.
        const std::string& cell = cells[cells.size() - 1 - i];
        const double expected = std::strtod(cell.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&labels[i].x, &expected, sizeof expected), 0)
            << cell << ": " << labels[i].x << " against " << expected;
    }
}

TEST(ReadLabelTable, EachNamedMSRunIsListedOnceInTheOrderMet)
{
    TableFileReader table;
    ASSERT_TRUE(table.Parse(NStr("Real X\tReal Y\tFileName\tComment\tBookmark\n"
                                 "401\t15\trun1\ta\tb\n402\t15\trun2\tc\td\n"
                                 "403\t15\trun2\te\t-\n404\t15\t\tf\tg\n"
                                 "405\t15\trun1\th\ti\n"),
                            false));
    NStringArray names;
    std::vector<LabelData> labels;
    ASSERT_TRUE(ReadLabelTable(table, names, labels));
    EXPECT_EQ(Records(labels), "[run1] 405 15 0 0 -1 Comment=h\n[run1] 405 15 0 0 -1 Bookmark=i\n"
                               "[] 404 15 0 0 -1 Comment=f\n[] 404 15 0 0 -1 Bookmark=g\n"
                               "[run2] 403 15 0 0 -1 Comment=e\n"
                               "[run2] 402 15 0 0 -1 Comment=c\n[run2] 402 15 0 0 -1 Bookmark=d\n"
                               "[run1] 401 15 0 0 -1 Comment=a\n[run1] 401 15 0 0 -1 Bookmark=b\n");
    std::string joined;
    for (int i = 0; i < names.GetCount(); ++i)
        joined += (i > 0 ? "|" : "") + S(*names[i]);
    EXPECT_EQ(joined, "run1||run2");

    LabelRecords records;
    ASSERT_TRUE(ReadLabelTable(table, records));
    EXPECT_EQ(Records(records), Records(labels));
    EXPECT_EQ(Names(records.names), "run1||run2");
}

namespace
{
class LabelImportCases : public LabelImportWorld
{
protected:
    /// Imports each case's table as LabelData records or (whole) as the records of the whole
    /// table.
    void ImportEachCase(bool whole)
    {
        // Pixels: m/z 401 is x 10, m/z 402 x 20; retention time 15 is y 5, 16 y 6.
        struct Case
        {
            const char* name;
            const char* before; // a "Comment" label at (10, 5) first when set
            const char* table;
            int answer;           // the box's result
            const char* question; // "" when none is asked
            bool result;
            const char* rejected;
            const char* state;
        };
        const Case cases[] = {
            {"no category column: nothing asked", nullptr, "Real X\tReal Y\n401\t15\n", kYes, "",
             true, "", ""},
            {"dash and empty cells", nullptr,
             "Real X\tReal Y\tComment\tBookmark\n401\t15\t-\t\n402\t16\tb\t-\n", kYes,
             "Do you want to import 1 labels from 1 MS-Runs in run ?", true, "",
             "(20,6,20,6) Comment=b\n"},
            {"two labels of one category at one place: two annotations", nullptr,
             "Real X\tReal Y\tComment\n401\t15\ta\n401\t15\tb\n", kYes,
             "Do you want to import 2 labels from 1 MS-Runs in run ?", true, "",
             "(10,5,10,5) Comment=a\n(10,5,10,5) Comment=b\n"},
            {"an existing annotation takes a new category", "x",
             "Real X\tReal Y\tBookmark\tComment\n401\t15\tk\ty\n", kYes,
             "Do you want to import 2 labels from 1 MS-Runs in run ?", true, "",
             "(10,5,10,5) Comment=x\n(10,5,10,5) Comment=y Bookmark=k\n"},
            {"\"Landmark\" is never imported", nullptr,
             "Real X\tReal Y\tLandmark\tComment\n401\t15\tL\tc\n", kYes,
             "Do you want to import 1 labels from 1 MS-Runs in run ?", false, "Landmark",
             "(10,5,10,5) Comment=c\n"},
            {"sets: \"1\" is the name, \"0\" nothing and no failure", nullptr,
             "Real X\tReal Y\tSet:Good\tDone\n401\t15\t1\t1\n402\t16\t0\tDone\n", kYes,
             "Do you want to import 4 labels from 1 MS-Runs in run ?", true, "",
             "(10,5,10,5) Done=Done Set:Good=Set:Good\n(20,6,20,6) Done=Done\n"},
            {"declined: nothing changes", "x", "Real X\tReal Y\tComment\n402\t16\tb\n", kNo,
             "Do you want to import 1 labels from 1 MS-Runs in run ?", true, "",
             "(10,5,10,5) Comment=x\n"},
            {"outside the image without a peak", nullptr,
             "Real X\tReal Y\tComment\n401\t15\ta\n900\t15\tb\n-\t15\tc\n", kYes,
             "Do you want to import 3 labels from 1 MS-Runs in run ?", false, "Comment",
             "(10,5,10,5) Comment=a\n"},
            {"a category without definition is refused, its annotation goes", nullptr,
             "Real X\tReal Y\tUnknown\tComment\n401\t15\tu\tc\n402\t16\tv\t-\n", kYes,
             "Do you want to import 3 labels from 1 MS-Runs in run ?", false, "Unknown",
             "(10,5,10,5) Comment=c\n"},
            {"peaks: at the position, without position, elsewhere, unknown", nullptr,
             "Real X\tReal Y\tPeakID\tComment\n403\t30\t7\ton\n-\t-\t7\tnone\n401\t15\t7\tfar\n"
             "402\t16\t99\tunknown\n",
             kYes, "Do you want to import 4 labels from 1 MS-Runs in run ?", true, "",
             "peak 7 Comment=on\npeak 7 Comment=none\n(10,5,10,5) Comment=far\n"
             "(20,6,20,6) Comment=unknown\n"},
            {"a refused second annotation at a place leaves the first one found there", nullptr,
             "Real X\tReal Y\tComment\tMass\n401\t15\tc\theavy\n401\t15\t-\t5\n", kYes,
             "Do you want to import 3 labels from 1 MS-Runs in run ?", false, "Mass",
             "(10,5,10,5) Comment=c Mass=5\n"},
            {"the extent spans the rectangle", nullptr,
             "Real X\tReal Y\tReal width\tReal height\tComment\n401\t15\t0.5\t2\tw\n", kYes,
             "Do you want to import 1 labels from 1 MS-Runs in run ?", true, "",
             "(10,5,15,7) Comment=w\n"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            manager->GetContainer().DeleteAll();
            gel->GetSpotsManager()->DeleteAll();
            AddPeak(7, QPoint(30, 20));
            if (c.before != nullptr)
                (void)Annotation::CreateAt(*manager, QRect(10, 5, 10, 5), nullptr)
                    ->SetLabel(NStr("Comment"), NStr(c.before));
            const std::string before = State();

            MessageRecorder boxes;
            boxes.Answer(c.answer);
            TableFileReader table;
            ASSERT_TRUE(table.Parse(NStr(c.table), false));
            NStringArray names;
            std::vector<LabelData> labels;
            LabelRecords records;
            if (whole)
                ASSERT_TRUE(ReadLabelTable(table, records));
            else
                ASSERT_TRUE(ReadLabelTable(table, names, labels));
            NStringArray rejected;
            std::vector<AnnotationLabel*> created;
            EXPECT_EQ(whole ? ImportLabels(*gel, NStr("Import Annotations"), records.names, records,
                                           records.records, rejected, created, nullptr)
                            : gel->ImportLabels(NStr("Import Annotations"), names, labels, rejected,
                                                created, nullptr),
                      c.result);
            if (*c.question == 0)
            {
                EXPECT_TRUE(boxes.Messages().empty());
            }
            else
            {
                ASSERT_FALSE(boxes.Messages().empty());
                EXPECT_EQ(boxes.Messages()[0].title, "Import Annotations");
                EXPECT_EQ(boxes.Messages()[0].text, c.question);
                EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
            }
            EXPECT_EQ(Joined(rejected), c.rejected);
            EXPECT_EQ(State(), c.state);
            // Every label handed back is one of the MS-Run's.
            int labelCount = 0;
            for (int i = 0; i < manager->GetContainer().GetCount(); ++i)
                labelCount += manager->GetContainer()[i]->GetLabelCount();
            EXPECT_LE(int(created.size()), labelCount);
            if (c.answer == kNo)
            {
                EXPECT_EQ(State(), before);
            }
        }
    }
};
} // namespace

TEST_F(LabelImportCases, ImportsEachTableOntoTheRightAnnotations)
{
    ImportEachCase(false);
}

TEST_F(LabelImportCases, TheRecordsOfAWholeTableImportAlike)
{
    ImportEachCase(true);
}

TEST_F(LabelImportWorld, OneUndoTakesTheImportBack)
{
    AddPeak(7, QPoint(30, 20));
    (void)Annotation::CreateAt(*manager, QRect(10, 5, 10, 5), nullptr)
        ->SetLabel(NStr("Comment"), NStr("x"));
    const std::string before = State();
    TestCommandHost commands;
    TestClickCmd command{"Import Annotations"};
    MessageRecorder boxes;
    TableFileReader table;
    ASSERT_TRUE(table.Parse(NStr("Real X\tReal Y\tPeakID\tComment\tBookmark\tUnknown\n"
                                 "401\t15\t\ty\tk\tu\n403\t30\t7\tp\tq\t-\n"),
                            false));
    NStringArray names;
    std::vector<LabelData> labels;
    ASSERT_TRUE(ReadLabelTable(table, names, labels));
    NStringArray rejected;
    std::vector<AnnotationLabel*> created;
    NUndoList::OpenBatch();
    {
        AnnotationsUndoCreator undo(&command);
        EXPECT_FALSE(
            gel->ImportLabels(NStr("Import Annotations"), names, labels, rejected, created, &undo));
    }
    EXPECT_EQ(created.size(), 4u);
    const std::string after = State();
    EXPECT_EQ(after, "(10,5,10,5) Comment=x Bookmark=k\n(10,5,10,5) Comment=y\n"
                     "peak 7 Bookmark=q Comment=p\n");
    ASSERT_EQ(gel->GetUndoList().GetUndoStack().GetCount(), 1);
    gel->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(State(), before);
    gel->GetUndoList().UndoRedoBatch(false, -1);
    EXPECT_EQ(State(), after);
}

namespace
{
struct CountingListener : NModificationNotifier::Listener
{
    using Listener::Listener;
    void OnNotify() override { ++count; }
    int count = 0;
};
} // namespace

TEST_F(LabelImportWorld, AnImportTellsTheManagerAndEachCategoryItChangedOnce)
{
    (void)Annotation::CreateAt(*manager, QRect(10, 5, 10, 5), nullptr)
        ->SetLabel(NStr("Comment"), NStr("x"));
    AnnotationCategory* comment = manager->FindCategory(NStr("Comment"));
    ASSERT_NE(comment, nullptr);
    CountingListener toldManager(&manager->GetNotifier());
    CountingListener toldComment(&comment->GetNotifier());
    MessageRecorder boxes;
    TableFileReader table;
    ASSERT_TRUE(table.Parse(NStr("Real X\tReal Y\tComment\tBookmark\n401\t15\ta\tk\n"
                                 "402\t16\tb\t-\n403\t17\tc\tm\n"),
                            false));
    NStringArray names;
    std::vector<LabelData> labels;
    ASSERT_TRUE(ReadLabelTable(table, names, labels));
    NStringArray rejected;
    std::vector<AnnotationLabel*> created;
    EXPECT_TRUE(
        gel->ImportLabels(NStr("Import Annotations"), names, labels, rejected, created, nullptr));
    ASSERT_EQ(created.size(), 5u);
    EXPECT_EQ(toldManager.count, 1);
    EXPECT_EQ(toldComment.count, 1);
    EXPECT_FALSE(manager->IsBatchingTouches());
    EXPECT_TRUE(gel->AreAnnotationsModified());
}

namespace
{
/// The label states the model sends to the panes.
class LabelStates : public AnnotationOverlayHost
{
public:
    LabelStates() : m_previous(Install(this)) {}
    ~LabelStates() override { (void)Install(m_previous); }
    void SetLabelState(GelPane& pane, AnnotationLabel& label, int state) override
    {
        sent.push_back({&pane, &label, state});
    }
    struct Sent
    {
        GelPane* pane;
        AnnotationLabel* label;
        int state;
    };
    std::vector<Sent> sent;

private:
    AnnotationOverlayHost* m_previous;
};
} // namespace

TEST_F(LabelImportWorld, EachImportedLabelIsSelectedInEveryPane)
{
    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    LabelStates states;
    std::vector<std::unique_ptr<GelPane>> panes;
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    MessageRecorder boxes;
    TableFileReader table;
    ASSERT_TRUE(table.Parse(NStr("Real X\tReal Y\tComment\tUnknown\n401\t15\ta\tu\n"), false));
    NStringArray names;
    std::vector<LabelData> labels;
    ASSERT_TRUE(ReadLabelTable(table, names, labels));
    NStringArray rejected;
    std::vector<AnnotationLabel*> created;
    EXPECT_FALSE(
        gel->ImportLabels(NStr("Import Annotations"), names, labels, rejected, created, nullptr));
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(states.sent.size(), 2u);
    for (const LabelStates::Sent& sent : states.sent)
    {
        EXPECT_EQ(sent.label, created[0]);
        EXPECT_EQ(sent.state, NVisualObject::kSetSelected);
    }
    EXPECT_NE(states.sent[0].pane, states.sent[1].pane);
    panes.clear();
}

TEST(LabelImport, CategoryNamesCompareAsHashedNamesDo)
{
    const char* names[] = {"Score",       "score", "SCORE", "Scores", "Set:Checked",
                           "set:checked", "Gene",  "",      "Génè",   "gÉnè"};
    for (const char* a : names)
        for (const char* b : names)
        {
            SCOPED_TRACE(std::string(a) + " / " + b);
            const NHashString x{NStr(a)};
            const NHashString y{NStr(b)};
            EXPECT_EQ(SameCategoryName(x, y), x.IsEqual(y));
        }
}
