/*
 * Checks the tools that join several MS-Runs into one: merging them value by value, stacking their
 * rows, collecting the spectra of an interval, and building one image from a folder of subfolders.
 * The tests make small runs from formulas, pass them mostly as lists of Gel pointers, and read the
 * written file back as plain values. Helper objects answer the folder and save dialogs and provide
 * a workspace; they undo this when they end, so they must live as long as the call under test.
 * Where no destination path is given, the reference run comes from the host object.
 */
#include "import/ImageCombine.h"

#include "numeric/IntervalFunctions.h"

#include "base/NFolder.h"
#include "msrun/GelNewMSRunFactory.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "ui/QFileDialog.h"
#include "ui/QSetFolderDialog.h"

#include "ImageToolRuns.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// The list holds bare pointers; the Ptr<Gel> objects of the caller must outlive it.
NDynamicArray<Gel*> ListOf(std::initializer_list<Gel*> gels)
{
    NDynamicArray<Gel*> list;
    for (Gel* gel : gels)
        (void)list.Add(gel);
    return list;
}

/// width x height values f(x, y).
template <class F> RunValues RunOf(int width, int height, F f)
{
    // Values lie row after row, so (x, y) is at y * width + x; Row depends on this order.
    RunValues run{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            run.values.push_back(f(x, y));
    return run;
}

// Copies row y, which must lie from 0 to height - 1. The offset is computed as std::ptrdiff_t, so
// a large run does not overflow int.
std::vector<std::int32_t> Row(const RunValues& run, int y)
{
    return std::vector<std::int32_t>(run.values.begin() + std::ptrdiff_t(y) * run.width,
                                     run.values.begin() + std::ptrdiff_t(y + 1) * run.width);
}

/// Writes values as a saved MS-Run (parts and axes in the file) at path.
void SaveToolRun(const std::string& path, const RunValues& run)
{
    NImage<std::int32_t> image;
    // ASSERT_TRUE returns from this function only, so the caller goes on after a failure here; it
    // also needs the return type void.
    ASSERT_TRUE(image.Allocate(QPoint(run.width, run.height), 0, false));
    for (int y = 0; y < run.height; ++y)
        for (int x = 0; x < run.width; ++x)
            image[y][x] = run.At(x, y);
    // Column x stands for m/z 400 + 0.25 x and row y for 10 + 0.5 y minutes.
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, run.width, 400.0, 0.25);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, run.height, 10.0, 0.5);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    GelNewMSRunFactory factory(std::move(axes), true);
    ASSERT_TRUE(WriteImageAsNewMSRun(image, ToolPath(path), factory, nullptr, nullptr,
                                     kIntensityNotGiven, kIntensityNotGiven));
}

// Answers the folder dialog with a fixed folder. The constructor puts the object in as presenter
// and keeps the one it displaced; the destructor puts that one back, so nested presenters must end
// in reverse order, as locals do.
class FolderAnswer : public QSetFolderDialog::Presenter
{
public:
    explicit FolderAnswer(std::string folder)
        : m_folder(std::move(folder)), m_previous(QSetFolderDialog::Install(this))
    {
    }
    ~FolderAnswer() override { QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        title = MessageRecorder::Std(request.title);
        folder = ToolPath(m_folder);
        return true;
    }
    std::string title;

private:
    std::string m_folder;
    QSetFolderDialog::Presenter* m_previous;
};

// Accepts the save dialog with a fixed path and keeps what the request proposed, so a test can
// check title, default name and overwrite prompt afterwards. It follows the same install and
// restore scheme as FolderAnswer.
class SaveAnswer : public QFileDialog::Presenter
{
public:
    explicit SaveAnswer(std::string path)
        : m_path(std::move(path)), m_previous(QFileDialog::Install(this))
    {
    }
    ~SaveAnswer() override { QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        title = MessageRecorder::Std(request.title);
        proposed = MessageRecorder::Std(request.defaultName);
        overwritePrompt = request.overwritePrompt;
        path = ToolPath(m_path);
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }
    std::string title;
    std::string proposed;
    bool overwritePrompt = false;

private:
    std::string m_path;
    QFileDialog::Presenter* m_previous;
};

/// An installed workspace over a temporary folder, for the imported-files list.
class ToolWorkspace
{
public:
    explicit ToolWorkspace(const TempFolder& temp) : workspace(projects, Locations(temp))
    {
        InstallWorkspace(&workspace);
    }
    // Uninstalls before the members are destroyed, so the installed pointer does not outlast the
    // workspace.
    ~ToolWorkspace() { InstallWorkspace(nullptr); }

    static WorkspaceLocations Locations(const TempFolder& temp)
    {
        WorkspaceLocations locations;
        locations.projectsFolder = NFolder(ToolPath(temp.Path()), NStr("Projects"));
        locations.defaultWorkspace = ToolPath(temp / "Projects/Experiment3.mws");
        locations.importedFiles = NFolder(ToolPath(temp.Path()), NStr("Imported"));
        return locations;
    }

    // Declared before workspace, which is constructed from it; members are initialised in this
    // order whatever the initialiser list says.
    ProjectsManager projects;
    NWorkspace workspace;
};

} // namespace

// The merge sums 64 bits wide and saturates; a missing row counts as zeros.
TEST(ImageCombine, RowsCombineWithoutWrapping)
{
    // The two large values sum to 4000000000, beyond INT32_MAX, so the sum stops there, while the
    // mean of the same pair still fits and must be exact.
    const std::int32_t big[2] = {2000000000, -7};
    const std::int32_t also[2] = {2000000000, 3};
    std::int32_t out[2];
    CombineRowsSaturated({big, also}, 2, IntervalFunction::kSum, out);
    EXPECT_EQ(out[0], INT32_MAX);
    EXPECT_EQ(out[1], -4);
    CombineRowsSaturated({big, also}, 2, IntervalFunction::kMean, out);
    EXPECT_EQ(out[0], 2000000000);
    EXPECT_EQ(out[1], -2);
    // The missing row takes part in the median: -7, 0 and 3 give 0. Left out, only -7 and 3 would
    // remain to choose from.
    CombineRowsSaturated({big, nullptr, also}, 2, IntervalFunction::kMedian, out);
    EXPECT_EQ(out[0], 2000000000);
    EXPECT_EQ(out[1], 0);
    // Without rows the output is still written, with zeros over the previous result.
    CombineRowsSaturated({}, 2, IntervalFunction::kSum, out);
    EXPECT_EQ(out[0], 0);
}

// Merging two runs of the same axes is numpy's sum, and concatenating them numpy's vstack.
TEST(ImageCombine, MergeAndConcatenationAgreeWithNumpy)
{
    TempFolder folder;
    const RunValues a = RunOf(300, 60, [](int x, int y) { return (x * 31 + y * 17) % 9000; });
    const RunValues b = RunOf(300, 60, [](int x, int y) { return (x * 7 + y * 101) % 20000; });
    Ptr<Gel> first = MakeToolRun(folder / "a.ims", a);
    Ptr<Gel> second = MakeToolRun(folder / "b.ims", b);
    for (const auto& [name, run] : {std::pair{"a", &a}, std::pair{"b", &b}})
    {
        std::ofstream table(folder / (std::string(name) + ".tsv"));
        for (int y = 0; y < run->height; ++y)
            for (int x = 0; x < run->width; ++x)
                table << run->At(x, y) << (x + 1 < run->width ? '\t' : '\n');
    }
    // Prints two lines, first the sum and then the stack, each with its row count followed by the
    // values row by row. The reading loop below relies on this order.
    std::ofstream(folder / "combine.py")
        << "import sys\n"
           "import numpy as np\n"
           "a = np.loadtxt(sys.argv[1], dtype=np.int64, delimiter='\\t')\n"
           "b = np.loadtxt(sys.argv[2], dtype=np.int64, delimiter='\\t')\n"
           "for m in (a + b, np.vstack((a, b))):\n"
           "    print(m.shape[0], ' '.join(str(v) for v in m.ravel()))\n";
    std::string output;
    // Needs python3 with numpy on the machine; a nonzero exit fails the test and shows the output.
    ASSERT_EQ(RunShell("/usr/bin/python3 " + folder / "combine.py" + " " + folder / "a.tsv" + " " +
                           folder / "b.tsv",
                       output),
              0)
        << output;
    std::istringstream lines(output);
    std::vector<std::vector<std::int32_t>> expected(2);
    std::vector<int> heights(2);
    for (int k = 0; k < 2; ++k)
    {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream numbers(line);
        numbers >> heights[std::size_t(k)];
        // Reading stops at the end of the line's numbers. The values stay below 29000, even in the
        // sum, so narrowing to 32 bits loses nothing.
        for (std::int64_t v = 0; numbers >> v;)
            expected[std::size_t(k)].push_back(std::int32_t(v));
    }

    const NDynamicArray<Gel*> gels = ListOf({first.Get(), second.Get()});
    NFilePath merged = ToolPath(folder / "out/merged.ims");
    ASSERT_TRUE(MergeImagesToFile(gels, &merged));
    const RunValues sum = ReadToolRun(folder / "out/merged.ims");
    EXPECT_EQ(sum.height, heights[0]);
    EXPECT_EQ(sum.values, expected[0]);
    NFilePath stacked = ToolPath(folder / "out/stacked.ims");
    ASSERT_TRUE(ConcatenateImagesToFile(gels, &stacked));
    const RunValues rows = ReadToolRun(folder / "out/stacked.ims");
    EXPECT_EQ(rows.height, heights[1]);
    EXPECT_EQ(rows.values, expected[1]);
}

// A single run merged onto itself is copied; a first run that is not the reference and has
// fewer scans still gives full reference rows, summed with the others.
TEST(ImageCombine, MergeTakesTheReferenceGrid)
{
    TempFolder folder;
    RecordingToolsHost host;
    const RunValues tall = RunOf(6, 5, [](int x, int y) { return 10 * y + x; });
    const RunValues shortRun = RunOf(6, 2, [](int x, int) { return 100 + x; });
    Ptr<Gel> reference = MakeToolRun(folder / "tall.ims", tall);
    Ptr<Gel> other = MakeToolRun(folder / "short.ims", shortRun);
    host.reference = reference.Get();

    // Without a destination the result is written as mergedImage.ims in the folder of the run and
    // shown by the host. No warp is expected, as the only run is the reference itself.
    ASSERT_TRUE(MergeImagesToFile(ListOf({reference.Get()}), nullptr));
    ASSERT_EQ(host.shown, (std::vector<std::string>{folder / "mergedImage.ims"}));
    EXPECT_EQ(ReadToolRun(folder / "mergedImage.ims").values, tall.values);
    EXPECT_EQ(host.warps, 0);

    NFilePath path = ToolPath(folder / "second.ims");
    // The short run stands first, which makes it the reference only when a path is given.
    NDynamicArray<Gel*> gels = ListOf({other.Get(), reference.Get()});
    // With a destination the first is the reference: the result has its two rows.
    ASSERT_TRUE(MergeImagesToFile(gels, &path));
    EXPECT_EQ(ReadToolRun(folder / "second.ims").height, 2);
    // Chosen as the display reference, the tall run gives five full rows.
    ASSERT_TRUE(MergeImagesToFile(gels, nullptr));
    EXPECT_EQ(host.warps, 2); // the other run of each merge
    const RunValues merged = ReadToolRun(folder / "mergedImage.ims");
    ASSERT_EQ(merged.width, 6);
    ASSERT_EQ(merged.height, 5);
    // The short run has rows 0 and 1 only, so (3, 1) gives 13 + 103 = 116 while (3, 2) stays 23.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(merged.At(x, y), tall.At(x, y) + (y < 2 ? 100 + x : 0)) << x << "," << y;
}

// Concatenation on the reference's columns: a narrower run is placed by its m/z and padded with
// zeros, a run beyond the reference's m/z span is left out, and the retention-time axis of the
// result is emptied to "YPixels" with no row texts.
TEST(ImageCombine, ConcatenationPlacesRunsByTheirMz)
{
    TempFolder folder;
    RecordingToolsHost host;
    const RunValues wide = RunOf(8, 2, [](int x, int y) { return 1 + x + 10 * y; });
    const RunValues narrow = RunOf(4, 1, [](int x, int) { return 50 + x; });
    const RunValues beyond = RunOf(4, 3, [](int, int) { return 9; });
    Ptr<Gel> reference = MakeToolRun(folder / "wide.ims", wide);
    Ptr<Gel> inside = MakeToolRun(folder / "narrow.ims", narrow, 400.0, 0.25);
    Ptr<Gel> outside = MakeToolRun(folder / "beyond.ims", beyond, 500.0, 0.25);
    host.reference = reference.Get();

    // The run that is left out stands in the middle, so its three rows must leave no gap: 2 + 0 +
    // 1 rows remain.
    ASSERT_TRUE(
        ConcatenateImagesToFile(ListOf({reference.Get(), outside.Get(), inside.Get()}), nullptr));
    ASSERT_EQ(host.shown, (std::vector<std::string>{folder / "concatenatedImage.ims"}));
    const RunValues out = ReadToolRun(folder / "concatenatedImage.ims");
    ASSERT_EQ(out.height, 3);
    EXPECT_EQ(Row(out, 0), Row(wide, 0));
    EXPECT_EQ(Row(out, 1), Row(wide, 1));
    EXPECT_EQ(Row(out, 2), (std::vector<std::int32_t>{50, 51, 52, 53, 0, 0, 0, 0}));

    // The values alone do not show the axes, so the file is opened again as a Gel through a
    // registered id.
    GelID id;
    ASSERT_TRUE(id.Register(ToolPath(folder / "concatenatedImage.ims")));
    Ptr<Gel> result;
    ASSERT_TRUE(OpenGel(id, result));
    const ImageAxes::Axis& rows = *result->GetAxes()->GetYAxis();
    EXPECT_EQ(rows.GetUnit(), int(kAxisYPixels));
    for (int y = 0; y < rows.GetSize(); ++y)
        EXPECT_EQ(rows.GetValue(y), y); // no retention time left
    EXPECT_EQ(result->GetAxes()->GetXAxis()->GetSize(), 8);
    EXPECT_EQ(result->GetAxes()->GetRowLabels().GetCount(), 0);
}

// Runs taller than the rows read at once: every row lands in its place, whole, the narrow run's
// followed by zeros.
TEST(ImageCombine, ConcatenationOfTallRunsKeepsEveryRowInPlace)
{
    TempFolder folder;
    RecordingToolsHost host;
    // No two values within a run are equal: a wide row spans 39, below the step of 100 to the next
    // row, and a narrow one 45, below 50. A row or column out of place therefore cannot pass.
    const RunValues wide = RunOf(40, 600, [](int x, int y) { return 1 + x + 100 * y; });
    const RunValues narrow = RunOf(16, 300, [](int x, int y) { return 7 + 3 * x + 50 * y; });
    Ptr<Gel> reference = MakeToolRun(folder / "wide.ims", wide);
    Ptr<Gel> inside = MakeToolRun(folder / "narrow.ims", narrow);
    host.reference = reference.Get();

    ASSERT_TRUE(ConcatenateImagesToFile(ListOf({reference.Get(), inside.Get()}), nullptr));
    const RunValues out = ReadToolRun(folder / "concatenatedImage.ims");
    ASSERT_EQ(out.width, 40);
    ASSERT_EQ(out.height, 900);
    for (int y = 0; y < 600; ++y)
        ASSERT_EQ(Row(out, y), Row(wide, y)) << "row " << y;
    for (int y = 0; y < 300; ++y)
    {
        // Starts as zeros and takes the 16 narrow values at the front, so columns 16 to 39 must be
        // zero. The narrow rows begin at 600, right after the wide run.
        std::vector<std::int32_t> expected(40, 0);
        const std::vector<std::int32_t> source = Row(narrow, y);
        std::copy(source.begin(), source.end(), expected.begin());
        ASSERT_EQ(Row(out, 600 + y), expected) << "row " << y << " of the narrow run";
    }
}

// The spectra of a row interval, typed as rows or as retention times; an interval that collects
// no row writes nothing and fails.
TEST(ImageCombine, SpectraOfAnInterval)
{
    TempFolder folder;
    RecordingToolsHost host;
    const RunValues a = RunOf(3, 6, [](int x, int y) { return 1 + x + 10 * y; });
    const RunValues b = RunOf(3, 3, [](int x, int y) { return 100 + x + 10 * y; });
    Ptr<Gel> first = MakeToolRun(folder / "a.ims", a);
    Ptr<Gel> second = MakeToolRun(folder / "b.ims", b);
    host.reference = first.Get();
    const NDynamicArray<Gel*> gels = ListOf({first.Get(), second.Get()});

    host.answerInterval = true;
    // Both runs are cut by the same interval: rows 2 to 4 exist in a, but b ends at row 2 and
    // gives just that one.
    host.first = 2;
    host.last = 4;
    ASSERT_TRUE(ConcatenateSpectra(gels, nullptr));
    EXPECT_EQ(host.intervalTitle, "Concatenate spectra");
    RunValues out = ReadToolRun(folder / "concatenatedSpectra.ims");
    ASSERT_EQ(out.height, 4); // rows 2 to 4 of a, row 2 of b
    EXPECT_EQ(Row(out, 0), Row(a, 2));
    EXPECT_EQ(Row(out, 2), Row(a, 4));
    EXPECT_EQ(Row(out, 3), Row(b, 2));

    // The limits now count as times. With row 1 at 10.5 minutes and row 2 at 11.0, each run gives
    // both rows, and the result again has four: two of a, then two of b.
    host.pixels = false;
    host.first = 10.5; // minutes: rows 1 and 2
    host.last = 11.0;
    ASSERT_TRUE(ConcatenateSpectra(gels, nullptr));
    out = ReadToolRun(folder / "concatenatedSpectra.ims");
    ASSERT_EQ(out.height, 4);
    EXPECT_EQ(Row(out, 0), Row(a, 1));
    EXPECT_EQ(Row(out, 3), Row(b, 2));

    // The file of the calls above is removed first; otherwise it would hide that the reversed
    // interval 4 to 3 writes nothing.
    std::filesystem::remove(folder / "concatenatedSpectra.ims");
    host.pixels = true;
    host.first = 4;
    host.last = 3;
    EXPECT_FALSE(ConcatenateSpectra(gels, nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder / "concatenatedSpectra.ims"));
    // Three more refusals follow: the interval question is not answered, no reference is set, and
    // the list is empty.
    host.answerInterval = false;
    EXPECT_FALSE(ConcatenateSpectra(gels, nullptr));
    host.reference = nullptr;
    EXPECT_FALSE(ConcatenateImagesToFile(gels, nullptr));
    EXPECT_FALSE(MergeImagesToFile(NDynamicArray<Gel*>(), nullptr));
}

// Subfolders and their ".ims" files are taken in name order, ignoring case; an extension in
// capitals is not taken.
TEST(ImageCombine, FoldersAndFilesInNameOrder)
{
    TempFolder folder;
    // Plain byte order would put capitals first, C before a and B.ims before a.ims, so these names
    // tell the two orders apart.
    for (const char* name : {"b", "C", "a"})
        std::filesystem::create_directories(folder / name);
    for (const char* name : {"z.ims", "B.ims", "a.ims", "c.IMS", "d.txt"})
        TempFolder::WriteBytes(folder / name, "x");
    std::vector<NString> names;
    ListSubfolders(ToolPath(folder.Path()), names);
    std::vector<std::string> texts;
    for (const NString& n : names)
        texts.emplace_back(n.GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "C"}));
    // The same vector is passed again; the second call must replace its entries, since the
    // expected list holds no subfolder names.
    ListImageFiles(ToolPath(folder.Path()), names);
    texts.clear();
    for (const NString& n : names)
        texts.emplace_back(n.GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"a.ims", "B.ims", "z.ims"}));
}

// Over three subfolders: each one's runs lose their background into "<S>_noBackground", are
// merged into "merged_<S>.ims" beside them, and the merged runs, in name order, are concatenated
// into "<P>_notNormalised.ims" and normalised into P, listed among the imported files.
TEST(ImageCombine, ImageFromSubfolders)
{
    TempFolder temp;
    ToolWorkspace workspace(temp);
    RecordingToolsHost host;
    MessageRecorder messages;
    const std::string parent = temp / "F";
    // Different heights make each part recognisable: 3 + 4 + 5 gives the 12 rows expected below,
    // with the merged run of A in rows 0 to 2 and that of b from row 3.
    const int heights[3] = {3, 4, 5};
    const char* names[3] = {"A", "b", "c"};
    // Each run has a background of 5 + y and one peak in column 12 of height 400, 800 or 1200.
    // Merging two equal runs doubles the peak once the background is gone: 800 for A and 1600 for
    // b.
    for (int k = 0; k < 3; ++k)
        for (const char* file : {"r1.ims", "r2.ims"})
            SaveToolRun(parent + "/" + names[k] + "/" + file,
                        RunOf(30, heights[k],
                              [k](int x, int y) { return 5 + (x == 12 ? 400 * (k + 1) : 0) + y; }));
    // A folder inside a subfolder and a file with a capital extension must not disturb the result.
    std::filesystem::create_directories(parent + "/b/ignored");
    TempFolder::WriteBytes(parent + "/b/old.IMS", "not taken");

    FolderAnswer folderAnswer(parent);
    SaveAnswer saveAnswer(temp / "out/P.ims");
    std::filesystem::create_directories(temp / "out");
    ASSERT_TRUE(CreateImageFromSubfolders())
        << (messages.Messages().empty() ? std::string() : messages.Messages()[0].text);
    EXPECT_EQ(folderAnswer.title, "Select parent folder");
    EXPECT_EQ(saveAnswer.title, "Save file name");
    EXPECT_EQ(saveAnswer.proposed, "F");
    EXPECT_TRUE(saveAnswer.overwritePrompt);
    for (const char* name : names)
    {
        const std::string s(name);
        for (const char* file : {"r1.ims", "r2.ims"})
            EXPECT_TRUE(
                std::filesystem::exists(parent + "/" + s + "/" + s + "_noBackground/" + file))
                << s << " " << file;
        EXPECT_TRUE(std::filesystem::exists(parent + "/merged_" + s + ".ims")) << s;
    }
    const RunValues concatenated = ReadToolRun(temp / "out/P_notNormalised.ims");
    EXPECT_EQ(concatenated.height, 12);
    const RunValues mergedA = ReadToolRun(parent + "/merged_A.ims");
    // The merged values can be compared directly because P_notNormalised.ims is written before
    // normalising; of P.ims only the height is checked.
    EXPECT_EQ(Row(concatenated, 0), Row(mergedA, 0));
    EXPECT_EQ(Row(concatenated, 0)[12], 800); // the peak of "A" twice, the baseline gone
    EXPECT_EQ(Row(concatenated, 3)[12], 1600);
    EXPECT_EQ(ReadToolRun(temp / "out/P.ims").height, 12);
    FileContainer* files = workspace.workspace.GetImportFileManager().FindContainer(NStr("Files"));
    ASSERT_NE(files, nullptr);
    // The lookup by file must lead to the same container as the lookup by name, so the result is
    // listed under Files.
    FileContainer* holding = workspace.workspace.GetImportFileManager().FindContainerOfFile(
        ToolPath(temp / "out/P.ims"));
    EXPECT_EQ(holding, files);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(messages.Messages().empty());
}

// A concatenation that cannot be written, or a subfolder without runs, ends the creation
// without P; the files written before stay.
TEST(ImageCombine, ImageFromSubfoldersAborts)
{
    TempFolder temp;
    ToolWorkspace workspace(temp);
    RecordingToolsHost host;
    MessageRecorder messages;
    const std::string parent = temp / "F";
    // One subfolder with one run is enough to get through the merge, so the first failure comes
    // from the concatenation.
    SaveToolRun(parent + "/one/r.ims", RunOf(8, 2, [](int x, int) { return x; }));
    FolderAnswer folderAnswer(parent);
    SaveAnswer saveAnswer(temp / "P.ims");
    // A folder where the concatenation's file should go.
    std::filesystem::create_directories(temp / "P_notNormalised.ims");
    EXPECT_FALSE(CreateImageFromSubfolders());
    EXPECT_TRUE(std::filesystem::exists(parent + "/merged_one.ims"));
    EXPECT_FALSE(std::filesystem::exists(temp / "P.ims"));
    EXPECT_EQ(
        workspace.workspace.GetImportFileManager().FindContainerOfFile(ToolPath(temp / "P.ims")),
        nullptr);

    // The blocking folder is removed, so that the second failure comes from the subfolder two,
    // which holds no runs.
    std::filesystem::remove(temp / "P_notNormalised.ims");
    std::filesystem::create_directories(parent + "/two");
    EXPECT_FALSE(CreateImageFromSubfolders());
    EXPECT_FALSE(std::filesystem::exists(temp / "P.ims"));
}

// A result beyond the largest image is refused in one message naming its size.
TEST(ImageCombine, TooLargeAResultIsTold)
{
    TempFolder folder;
    MessageRecorder messages;
    Ptr<Gel> run = MakeToolRun(folder / "run.ims", RunOf(4, 2, [](int x, int) { return x; }));
    // The refusal depends on the axes asked for, not on the run of 4 x 2 values: 20000 x 7000 is
    // 140 million values. No large data has to exist for the test.
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 20000, 400.0, 0.01);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, 7000, 10.0, 0.5);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    NImage<std::int32_t> image;
    EXPECT_FALSE(MergeImages(*run, ListOf({run.Get()}), *axes, image, false));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Merge");
    EXPECT_NE(messages.Messages()[0].text.find("20000 x 7000"), std::string::npos);
}
