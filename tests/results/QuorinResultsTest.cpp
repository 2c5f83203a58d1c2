/*
 * Runs tables of identifications through the whole chain: text is written to a temporary file,
 * read into rows, turned into labelled annotations on a small image, and finally a label's text is
 * turned into a web link. The fixture builds the category registry, the annotation model and the
 * image for each test, so changes a test makes to categories or annotations end with it. Questions
 * and errors go to a MessageRecorder, which must exist before the call that asks and which plays
 * back its queued answers in order. Numbers are compared with strtod and link escaping with
 * Python's urllib, so the expected values don't come from the code under test.
 */
#include "results/QuorinResults.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "annotation/LabelLink.h"
#include "base/NFilePath.h"
#include "base/NTaskDialogPresenter.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"

#include "MessageRecorder.h"
#include "RecordingOpener.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Copies by length and not up to a terminator, so a zero byte inside the text would survive into
// the comparison.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// origin + step * index for index 0 ... size - 1, in unit; no pixel elsewhere.
class LinearAxis : public ImageAxes::Axis
{
public:
    LinearAxis(double origin, double step, int size, int unit)
        : m_origin(origin), m_step(step), m_size(size)
    {
        // The unit belongs to the base class, so it can't stand in the initializer list and is set
        // here.
        m_unit = unit;
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        // Adding 0.5 before the cut to int picks the nearest pixel, and also absorbs the rounding
        // error of dividing by 0.1. With origin 400 and step 0.1, both 402.0 (20.5) and 402.02
        // (20.7) give pixel 20, while 900.0 gives 5000.5, which is beyond 64 columns and so
        // kNoPixel.
        const double i = (value - m_origin) / m_step + 0.5;
        // The range is tested on the double, before the conversion: a value too large for int must
        // not reach the cast, and a slightly negative one would be cut to pixel 0.
        return i >= 0 && i < m_size ? int(i) : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<LinearAxis>(m_origin, m_step, m_size, m_unit);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};

// Handed to the reader by the tests, which then expect it as the title of the messages.
constexpr const char* kTitle = "Import Quorin MS/MS identifications";
// Ends with the question mark on purpose: the link test expects the query to follow directly here,
// and repeats the check with an address that lacks it.
constexpr const char* kEngine = "https://quorin.example.org/show?";

/// An MS-Run of 64 m/z columns (400 + 0.1 x) and 200 rows of retention time in minutes
/// (0.5 y), the annotation model installed.
class QuorinWorld : public ::testing::Test
{
protected:
    QuorinWorld()
    {
        InitCategoryRegistry(NStr(kEngine));
        InstallAnnotationModel(nullptr);
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((folder / "run.ims").c_str())),
                            gel);
        auto axes = std::make_unique<MSImageAxes>();
        // Columns 0 to 63 stand for m/z 400.0 to 406.3, and rows 0 to 199 for 0 to 99.5 minutes.
        // The tables give times in seconds, so 90 s is 1.5 minutes and lands on row 3.
        axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.1, 64, kAxisMz));
        axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 0.5, 200, kAxisMinutes));
        gel->SetAxes(std::move(axes));
        manager = gel->GetAnnotationManager();
    }
    ~QuorinWorld() override
    {
        // Members are destroyed after this body has run, so without the explicit release the gel
        // would let go of its annotations and labels only after the category registry is gone.
        gel.Release();
        DestroyCategoryRegistry();
    }

    // Writes body to a new file of the temporary folder and returns its path. The counter goes up
    // first, so the files are table1.txt, table2.txt and so on, and a test that reads several
    // tables never overwrites an earlier one.
    std::string Write(const std::string& body)
    {
        const std::string path = folder / ("table" + std::to_string(++m_files) + ".txt");
        TempFolder::WriteBytes(path, body);
        return path;
    }

    // Passes on the reader's own result: false means the table was refused, and the reason is then
    // in the recorded messages.
    bool Read(Quorin::Results& reader, const std::string& body)
    {
        return ReadQuorinResults(reader, NFilePath(NFilePath::Empty(), NStr(Write(body).c_str())));
    }

    /// Pixel -> the identification label's text of every annotation.
    std::map<std::pair<int, int>, std::string> Labels() const
    {
        // The key is the left top pixel, so two annotations on one pixel would fall together into
        // one entry. A test that must rule out duplicates has to check the container's count as
        // well.
        std::map<std::pair<int, int>, std::string> labels;
        const AnnotationContainer& container = manager->GetContainer();
        for (int i = 0; i < container.GetCount(); ++i)
        {
            const Annotation* annotation = container[i];
            const AnnotationLabel* label = annotation->FindLabel(NStr(Quorin::kCategoryName));
            labels[{annotation->GetRect().left, annotation->GetRect().top}] =
                label != nullptr ? Std(label->GetValueText()) : "<none>";
        }
        return labels;
    }

    TempFolder folder;
    Ptr<Gel> gel;
    // Borrowed from gel, and valid only as long as gel is held.
    AnnotationManager* manager = nullptr;

private:
    int m_files = 0;
};

// Columns shuffled among extra ones; the header holds a comment before and after the job line.
const std::string kHeader = "Quorin export\njob 1234\n"
                            "#extra\tstatus\tprecursor.moz\tnote\tCompound_key\tzscore\tpmRefKey\t"
                            "precursor.acquTime\tlast\n";

// Makes one line whose fields follow the order of kHeader, not the order of the parameters'
// meaning in other tables. The fillers x, n and y sit under the extra columns and 1.5 under
// zscore; a change of kHeader's columns needs the same change here.
std::string Row(const std::string& status, const std::string& mz, const std::string& key,
                const std::string& peptide, const std::string& time)
{
    return "x\t" + status + "\t" + mz + "\tn\t" + key + "\t1.5\t" + peptide + "\t" + time + "\ty\n";
}
} // namespace

TEST_F(QuorinWorld, RowsBecomeLabelledAnnotationsByTheirWinningRow)
{
    const std::string body = kHeader +
                             Row("dbValid", "401.0", "C1", "P1", "PT90S") +                 // 4
                             Row("dbConflictRejected", "402.0", "C2", "P2", "PT1.5M") +     // 5
                             Row("dbConflictMultiWinner", "402.02", "C3", "P3", "90") +     // 6
                             Row("dbScoreRejected", "403.0", "C4", "P4", "PT1H30M") +       // 7
                             Row("dbValid", "900.0", "C5", "P5", "PT90S") +                 // 8
                             "\t\r\n" +                                                     // 9
                             Row("dbConflictWinner", "404.0", "C6", "P6", "PT600S") +       // 10
                             Row("dbConflictWinner", "404.0", "C7", "P7", "600");     // 11
    // No answer is queued here, and the creation is still expected to go ahead.
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    EXPECT_EQ(reader.GetJob(), 1234);
    // Eight lines follow the header; the blank one makes no row, while the one outside the image
    // does, since the reader knows nothing of the axes.
    ASSERT_EQ(reader.GetRows().GetCount(), 7);
    EXPECT_DOUBLE_EQ(reader.GetRows()[3]->time, 3600.0);
    ASSERT_TRUE(CreateQuorinAnnotations(reader, *gel));

    // The category keeps its values without their outer blanks.
    const std::map<std::pair<int, int>, std::string> expected = {
        {{10, 3}, "V\ntext:\n1234\nC1\nP1"},
        // Status 4 beats 1 on a shared pixel.
        {{20, 3}, "R [2]\ntext:\n1234\nC2\nP2"},
        {{30, 120}, "R\ntext:\n1234\nC4\nP4"},
        // Equal status: the row nearest the file's end; 600 s is 10 minutes.
        {{40, 20}, "V [2]\ntext:\n1234\nC7\nP7"},
    };
    EXPECT_EQ(Labels(), expected);
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].title, kTitle);
    EXPECT_EQ(messages.Messages()[0].text, "Create Annotations?");
    EXPECT_EQ(messages.Messages()[0].detail,
              "7 annotations will be created from the quorin job 1234.");
    EXPECT_EQ(messages.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(messages.Messages()[1].kind, NMessageKind::Error);
    EXPECT_EQ(messages.Messages()[1].text,
              "1 annotations could not be created because they are outside the image.");
}

// Statuses 0 and 3 give V, 4 and 5 give R, and the count shows in brackets only when it is above
// 1. The leading blank and the final line breaks are part of the made text; they are gone once the
// text is stored in a label, which is why the other tests expect it without them.
TEST(QuorinLabelText, PiecesInOrder)
{
    const struct
    {
        int status;
        int count;
        const char* text;
    } cases[] = {
        {0, 1, " V\ntext:\n1234\nC17\nP5\n\n"},
        {3, 2, " V [2]\ntext:\n1234\nC17\nP5\n\n"},
        {4, 2, " R [2]\ntext:\n1234\nC17\nP5\n\n"},
        {5, 12, " R [12]\ntext:\n1234\nC17\nP5\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Std(MakeQuorinLabelText(c.status, c.count, NStr("1234\nC17\nP5\n"))), c.text);
}

TEST_F(QuorinWorld, NoCreatesNothing)
{
    MessageRecorder messages;
    // The buttons are Yes and No in that order, so the one after the first is No.
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, kHeader + Row("dbValid", "401.0", "C1", "P1", "PT90S")));
    EXPECT_FALSE(CreateQuorinAnnotations(reader, *gel));
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
}

TEST_F(QuorinWorld, ExistingLabelsAreKeptReplacedOrTheCreationCancelled)
{
    const std::string old = "V\ntext:\n1\nOLD\nP";
    // Puts the old label on pixels 10 and 20 of row 3. Pixel 30 stays empty, so its row raises no
    // question and shows whether the creation ran to its end.
    const auto prepare = [&] {
        for (const int x : {10, 20})
        {
            Annotation* annotation = Annotation::CreateAt(*manager, QRect(x, 3, x, 3), nullptr);
            (void)annotation->SetLabel(NStr(Quorin::kCategoryName), NStr(old.c_str()));
        }
    };
    const std::string body = kHeader + Row("dbValid", "401.0", "C1", "P1", "PT90S") +
                             Row("dbValid", "402.0", "C2", "P2", "PT90S") +
                             Row("dbValid", "403.0", "C3", "P3", "PT90S");
    struct Case
    {
        const char* name;
        // Answers to the questions about existing labels, in the order of the rows. In the
        // "replace" case the first goes to pixel 10, which takes the new text, and the second to
        // pixel 20, which keeps the old one.
        std::vector<int> answers;
        std::string at10;
        std::string at20;
        bool created30;
    };
    const int keep = NTaskDialogPresenter::kFirstButton;
    const int replace = NTaskDialogPresenter::kFirstButton + 1;
    // Positions are asked from the first row's pixel: 10, then 20, then 30.
    const std::vector<Case> cases = {
        {"keep", {keep, keep}, old, old, true},
        {"replace", {replace, keep}, "V\ntext:\n1234\nC1\nP1", old, true},
        {"cancel", {NTaskDialogPresenter::kClosed}, old, old, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Deleting an annotation is expected to take it out of the container; the loop relies on
        // this to come to an end, and index 0 is then the next one.
        while (manager->GetContainer().GetCount() > 0)
            delete manager->GetContainer()[0];
        prepare();
        MessageRecorder messages;
        // Answers are used up in the order they are queued, so the one for the creation must come
        // before those for the labels.
        messages.Answer(NTaskDialogPresenter::kFirstButton); // "Create Annotations?"
        for (const int answer : c.answers)
            messages.Answer(answer);
        Quorin::Results reader{NStr(kTitle)};
        ASSERT_TRUE(Read(reader, body));
        (void)CreateQuorinAnnotations(reader, *gel);
        const auto labels = Labels();
        EXPECT_EQ(labels.at({10, 3}), c.at10);
        EXPECT_EQ(labels.at({20, 3}), c.at20);
        EXPECT_EQ(labels.contains({30, 3}), c.created30);
        ASSERT_GE(messages.Messages().size(), 2u);
        // Message 0 is the question whether to create at all, so the first one about a label is
        // message 1, in the "cancel" case too.
        const MessageRecorder::Message& question = messages.Messages()[1];
        EXPECT_EQ(question.text, "Do you want to keep the existing label?");
        EXPECT_EQ(question.detail, "The annotation already has a label from the category: "
                                   "Quorin Identification (V\ntext:\n1\nOLD\nP).");
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Keep", "Replace"}));
        EXPECT_EQ(question.checkBox, NTaskDialogPresenter::kApplyToAll);
    }
}

// More positions than the creation looks ahead, new ones between annotations that exist, with
// and without an identification label, kept and replaced: each pixel gets its own row's text.
TEST_F(QuorinWorld, EveryPositionOfALongTableGetsItsOwnRowsText)
{
    const std::string old = "V\ntext:\n1\nOLD\nP";
    constexpr int kRows = 40;
    // Each index has its own y, so no two rows share a pixel and no count in brackets appears. The
    // factor 7 scatters the columns: index 10 gives 70 % 64 = 6, so pixel (6, 11).
    const auto pixel = [](int i) { return std::pair<int, int>((i * 7) % 64, 1 + i); };
    std::string body = kHeader;
    for (int i = 0; i < kRows; ++i)
    {
        const auto [x, y] = pixel(i);
        char mz[32];
        std::snprintf(mz, sizeof mz, "%.1f", 400.0 + 0.1 * x);
        // A row of the image is 0.5 minutes, which is 30 s, so 30 * y seconds lead back to row y.
        body += Row(i % 3 == 0 ? "dbConflictRejected" : "dbValid", mz, "C" + std::to_string(i),
                    "P" + std::to_string(i), std::to_string(30 * y));
        // Of every five pixels, one gets an identification label, which must raise a question, and
        // one gets a label of another category, which must not. The remaining three have no
        // annotation yet.
        if (i % 5 == 2)
            (void)Annotation::CreateAt(*manager, QRect(x, y, x, y), nullptr)
                ->SetLabel(NStr(Quorin::kCategoryName), NStr(old.c_str()));
        else if (i % 5 == 4)
            (void)Annotation::CreateAt(*manager, QRect(x, y, x, y), nullptr)
                ->SetLabel(NStr("Other"), NStr("kept"));
    }
    MessageRecorder messages;
    messages.Answer(NTaskDialogPresenter::kFirstButton); // "Create Annotations?"
    // Asked in row order: keep the first existing label, replace the next, and so on.
    for (int i = 2, n = 0; i < kRows; i += 5, ++n)
        messages.Answer(NTaskDialogPresenter::kFirstButton + n % 2);
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    ASSERT_TRUE(CreateQuorinAnnotations(reader, *gel));

    std::map<std::pair<int, int>, std::string> expected;
    for (int i = 0, n = 0; i < kRows; ++i)
    {
        // n is raised only when the first condition holds, so it counts the existing
        // identification labels just as the answers above do: index 2 is kept, 7 replaced, 12
        // kept.
        const bool kept = i % 5 == 2 && n++ % 2 == 0;
        expected[pixel(i)] = kept ? old
                                  : std::string(i % 3 == 0 ? "R" : "V") + "\ntext:\n1234\nC" +
                                        std::to_string(i) + "\nP" + std::to_string(i);
    }
    EXPECT_EQ(Labels(), expected);
    // Labels() would hide a second annotation on the same pixel; the count of 40 shows that the
    // existing ones were used and not doubled.
    EXPECT_EQ(manager->GetContainer().GetCount(), kRows);
    // One question for the creation and one for each of the indexes 2, 7 ... 37: (40 + 2) / 5 = 8,
    // so 9 messages in all.
    EXPECT_EQ(messages.Messages().size(), 1u + (kRows + 2) / 5);
}

TEST_F(QuorinWorld, BadTablesNameTheirFault)
{
    const std::string columns = "job 7\n#Compound_key\tpmRefKey\tprecursor.moz\t"
                                "precursor.acquTime\tzscore\tstatus\n";
    const std::string good = "C\tP\t401\tPT90S\t1.5\tdbValid\n";
    const std::string long511(511, 'k');
    struct Case
    {
        const char* name;
        std::string body;
        std::string message; // empty: read
        // Compared only when the table is read; the 0 of a refused table is not looked at.
        int rows;
    };
    // The job is looked for in the first lines only: as the tenth line it comes too late. In the
    // last case substr(7) drops the job line and the '#', so the ninth line begins
    // "8Compound_key"; it must serve as the column line all the same, with the one row after it.
    const std::vector<Case> cases = {
        {"no job", "#Compound_key\tpmRefKey\n" + good, "The 'job' was not found.", 0},
        {"job too late", "a\nb\nc\nd\ne\nf\ng\nh\ni\njob 7\n", "The 'job' was not found.", 0},
        {"job as a longer word", "jobs 7\n#x\n", "The 'job' was not found.", 0},
        {"missing column",
         "job 7\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tstatus\n" + good,
         "The column 'zscore' was not found.", 0},
        {"column name in other case",
         "job 7\n#compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\tstatus\n",
         "The column 'Compound_key' was not found.", 0},
        {"empty field", columns + good + "C\t\t401\tPT90S\t1.5\tdbValid\n",
         "The row 4 could not be parsed.", 0},
        {"key of 512", columns + std::string(512, 'k') + "\tP\t401\t90\t1\tdbValid\n",
         "The row 3 could not be parsed.", 0},
        {"key of 511", columns + long511 + "\tP\t401\t90\t1\tdbValid\n", "", 1},
        {"status in lower case", columns + "C\tP\t401\t90\t1\tdbvalid\n",
         "The row 3 could not be parsed.", 0},
        {"PT alone", columns + "C\tP\t401\tPT\t1\tdbValid\n", "The row 3 could not be parsed.", 0},
        {"m/z not a number", columns + "C\tP\tabc\t90\t1\tdbValid\n",
         "The row 3 could not be parsed.", 0},
        {"m/z not finite", columns + "C\tP\tnan\t90\t1\tdbValid\n",
         "The row 3 could not be parsed.", 0},
        {"blank lines skipped, row numbers kept", columns + "\n\t\n" + good + "C\tP\t401\n",
         "The row 6 could not be parsed.", 0},
        // A line of 2000 characters is one row, whatever comes after its first kilobyte.
        {"long line", columns + "C\tP\t401\t90\t1\tdbValid\t" + std::string(1970, 'z') + "\n" +
                          "C\tP\t401\t90\t1\tbad\n",
         "The row 4 could not be parsed.", 0},
        {"long line read", columns + "C\tP\t401\t90\t1\tdbValid\t" + std::string(1970, 'z'), "",
         1},
        {"no column line within nine lines", "job 7\n1\n2\n3\n4\n5\n6\n7\n" + std::string("8") +
                                                 columns.substr(7) + good,
         "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        Quorin::Results reader{NStr(kTitle)};
        const bool read = Read(reader, c.body);
        // A table is read exactly when no message is expected, so a case can't pass by failing
        // silently.
        EXPECT_EQ(read, c.message.empty());
        if (c.message.empty())
        {
            EXPECT_TRUE(messages.Messages().empty());
            EXPECT_EQ(reader.GetRows().GetCount(), c.rows);
            continue;
        }
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(messages.Messages()[0].title, kTitle);
        EXPECT_EQ(messages.Messages()[0].text, c.message);
    }
}

// A file that isn't there gives false without a message, unlike a table that is there but faulty.
TEST_F(QuorinWorld, MissingFileReadsNothingSilently)
{
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    EXPECT_FALSE(ReadQuorinResults(reader, NFilePath(NFilePath::Empty(),
                                                     NStr((folder / "absent.txt").c_str()))));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(QuorinWorld, TimesReadAsSeconds)
{
    // The unit M multiplies by 60, so PT1.5M is 90; a number without a unit counts as seconds,
    // with or without PT, and text after the number is ignored.
    const std::vector<std::pair<std::string, double>> times = {
        {"PT90S", 90}, {"PT1.5M", 90}, {"90", 90}, {"PT1H30M", 3600}, {"PT2", 2}, {"12.5xyz", 12.5}};
    std::string body = "job 1\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\t"
                       "status\n";
    for (const auto& [text, seconds] : times)
        body += "C\tP\t401\t" + text + "\t0\tdbValid\n";
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    ASSERT_EQ(reader.GetRows().GetCount(), int(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_DOUBLE_EQ(reader.GetRows()[int(i)]->time, times[i].second) << times[i].first;
}

TEST_F(QuorinWorld, NumbersReadAsTheCLibraryReadsThem)
{
    // Each m/z text and the number strtod makes of it (the rest of the field ignored).
    const std::vector<std::string> texts = {"401",   "-2.5",    "1e2",     "1.5E-3x", " 7.25",
                                            "+4",    "0x10",    "-0X1p3",  "3.",      ".5",
                                            "1e-320", "12,5",   "0.1",     "123456789.123456789",
                                            "-0",    "-0.0",    "0x",      "7.5e",    "9007199254740993",
                                            "9007199254740992", "0.12345678901234567890123", "1.5X"};
    std::string body = "job 1\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\t"
                       "status\n";
    for (const std::string& text : texts)
        body += "C\tP\t" + text + "\t90\t0\tdbValid\n";
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    ASSERT_EQ(reader.GetRows().GetCount(), int(texts.size()));
    // Compared exactly, not within a tolerance: 9007199254740993, for one, has no double of its
    // own and must round to 9007199254740992 just as strtod does. Equality can't tell -0 from 0,
    // so the sign of zero is left to the test of random decimals.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reader.GetRows()[int(i)]->mz, std::strtod(texts[i].c_str(), nullptr))
            << texts[i];
    // Out of range or not finite: the row is refused.
    for (const char* text : {"1e400", "-1e400", "inf", "nan", "x1"})
    {
        SCOPED_TRACE(text);
        // A new reader for each text, while the recorder above stays in place to catch the error
        // messages.
        Quorin::Results refused{NStr(kTitle)};
        EXPECT_FALSE(Read(refused, "job 1\n#Compound_key\tpmRefKey\tprecursor.moz\t"
                                   "precursor.acquTime\tzscore\tstatus\nC\tP\t" +
                                       std::string(text) + "\t90\t0\tdbValid\n"));
    }
}

TEST_F(QuorinWorld, FieldsAreSplitOnlyAtTabsAndLineEnds)
{
    // Other control bytes and bytes above 127 belong to their field, before and after its
    // eighth byte; runs of separators are one.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"C\x01\x0b\x0ckey", "P"},
        {"Compound\x7f\xc3\xa9xy", "Pep"},
        {std::string("abcdefgh\x00ij", 11), "0123456789abcdef\x0e"},
        {"k", "\xff\x80\x8d\x89peptide\x08"},
    };
    std::string body = "job 1\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\t"
                       "status\r\n";
    // The separators are mixed on purpose: tabs with a carriage return between them, two tabs in a
    // row, and a carriage return before a tab must each count as one break, or the later fields
    // would shift into the wrong columns.
    for (const auto& [compound, peptide] : keys)
        body += compound + (compound.size() % 2 == 0 ? "\r" : "\t\r\t") + peptide +
                "\t\t401\r\t90\t0\tdbValid\r\n";
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    ASSERT_EQ(reader.GetRows().GetCount(), int(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const Quorin::Data& row = *reader.GetRows()[int(i)];
        // The whole key is compared, so one cut short at its zero byte would fail.
        EXPECT_EQ(std::string(row.compoundKey), keys[i].first) << i;
        EXPECT_EQ(std::string(row.peptideKey), keys[i].second) << i;
        EXPECT_EQ(row.mz, 401.0) << i;
    }
}

TEST_F(QuorinWorld, DecimalsReadAsTheCLibraryReadsThem)
{
    // Random digit strings with the point anywhere, up to 20 digits: short ones take a quicker
    // way than long ones, and both must give strtod's double.
    std::mt19937 random(98);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i)
    {
        const int digits = 1 + int(random() % 20);
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += char('0' + random() % 10);
        // Four of five texts get a point, 0 to digits places from the end. It can therefore stand
        // behind the last digit but never in front of the minus sign.
        if (random() % 5 != 0)
            text.insert(text.size() - random() % (std::size_t(digits) + 1) , ".");
        // Puts a zero before a leading point, so "-.12" becomes "-0.12".
        if (text.front() == '.' || text.starts_with("-."))
            text.insert(text.find('.'), "0");
        texts.push_back(text);
    }
    std::string body = "job 1\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\t"
                       "status\n";
    // The same text fills the m/z and the time, so both fields are checked against one expected
    // number.
    for (const std::string& text : texts)
        body += "C\tP\t" + text + "\t" + text + "\t0\tdbValid\n";
    MessageRecorder messages;
    Quorin::Results reader{NStr(kTitle)};
    ASSERT_TRUE(Read(reader, body));
    ASSERT_EQ(reader.GetRows().GetCount(), int(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        const double expected = std::strtod(texts[i].c_str(), nullptr);
        // Bit for bit: the sign of a zero counts too.
        EXPECT_EQ(std::signbit(reader.GetRows()[int(i)]->mz), std::signbit(expected)) << texts[i];
        EXPECT_EQ(reader.GetRows()[int(i)]->mz, expected) << texts[i];
        EXPECT_EQ(reader.GetRows()[int(i)]->time, expected) << texts[i];
    }
}

namespace
{
// Two hex digits for each byte. The cast keeps bytes above 127 from becoming negative, which would
// index outside the digits: 0xc3 gives "c3".
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes)
    {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}
} // namespace

TEST_F(QuorinWorld, LinksEscapeEveryValueAsAWebQuery)
{
    const std::vector<std::string> values = {"1234", "a&b=c#d?e:f%g/h+i", "P.5_~-x\xc3\xbc;,$!'()*@"};
    // Python escapes the values for comparison. They travel as hex because quotes, '&', '$' and
    // the like would otherwise be taken by the shell; safe='' makes quote escape the slash too,
    // which it leaves alone by default.
    std::string command = "/usr/bin/python3 -c \"import sys, urllib.parse\n"
                          "for a in sys.argv[1:]: print(urllib.parse.quote(bytes.fromhex(a), "
                          "safe=''))\"";
    for (const std::string& value : values)
        command += " " + Hex(value);
    std::string quoted;
    ASSERT_EQ(RunShell(command, quoted), 0) << quoted;
    std::vector<std::string> expected;
    std::size_t start = 0;
    // Takes one escaped value from each line that ends in a line break; a line break within a
    // value can't confuse this, as it would have been escaped.
    for (std::size_t end = quoted.find('\n'); end != std::string::npos;
         start = end + 1, end = quoted.find('\n', start))
        expected.push_back(quoted.substr(start, end - start));
    ASSERT_EQ(expected.size(), values.size());

    CategoryData* definition = SharedCategoryData::Find(NStr(Quorin::kCategoryName));
    ASSERT_NE(definition, nullptr);
    // The raw form of a label's text, with the blank in front and the count, so the link must find
    // the three values by the "text:" line and not by a fixed position.
    const std::string text = " R [3]\ntext:\n" + values[0] + "\n" + values[1] + "\n" + values[2] + "\n";
    std::string address;
    MakeQuorinLink(NStr(text.c_str()), *definition, address);
    const std::string query = "job_id=" + expected[0] + "&compound_key=" + expected[1] +
                              "&peptide_def_key=" + expected[2];
    EXPECT_EQ(address, std::string(kEngine) + query);

    // Without a question mark at its end the address must get one before the query.
    definition->externalEngine = NStr("https://quorin.example.org/show");
    MakeQuorinLink(NStr(text.c_str()), *definition, address);
    EXPECT_EQ(address, "https://quorin.example.org/show?" + query);

    // address still holds the previous link here, so the check also shows that it is emptied and
    // not just left alone.
    MakeQuorinLink(NStr(" V\n1234\nC\nP\n"), *definition, address);
    EXPECT_EQ(address, "") << "no text:";
    CategoryData& other = SharedCategoryData::FindOrCreate(NStr("Other"));
    other.externalEngine = NStr("https://quorin.example.org/show");
    MakeQuorinLink(NStr(text.c_str()), other, address);
    EXPECT_EQ(address, "") << "another category";
}

TEST_F(QuorinWorld, OpeningALabelOpensItsIdentificationPage)
{
    // Must come before the label is opened. The last statement of the test sets the address maker
    // to null again, so that it doesn't stay behind for later tests.
    InstallQuorinLinks();
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(1, 1, 1, 1), nullptr);
    AnnotationLabel* label =
        annotation->SetLabel(NStr(Quorin::kCategoryName), NStr(" V\ntext:\n12\nC&1\nP\n"));
    ASSERT_NE(label, nullptr);
    NString link;
    MakeQuorinLinkLabel(label->GetValue(), link);
    // Only the '&' of "C&1" is escaped, as %26, and the 1 follows it: C%261.
    EXPECT_EQ(Std(link), std::string(kEngine) + "job_id=12&compound_key=C%261&peptide_def_key=P");
    // In place before OpenLink, so that the address is recorded as a target for the comparison
    // below.
    RecordingOpener opener;
    MessageRecorder messages;
    EXPECT_TRUE(label->GetValue().OpenLink());
    EXPECT_EQ(opener.targets, (std::vector<std::string>{Std(link)}));
    (void)InstallIdentificationAddressMaker(nullptr);
}
