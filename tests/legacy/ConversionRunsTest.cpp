#include "OldProjectWorld.h"

#include "base/NFilePathArray.h"
#include "project/ImportFileManager.h"

namespace
{

/// Runs A (4 peaks) and B (3 peaks) written by this process and copied to where the old project
/// lists them: the copies are unknown to the file registry, as after a restart of the program.
/// The pairs of A and B lie under A's folder.
struct EarlierRuns
{
    explicit EarlierRuns(const std::string& old)
    {
        a = CopyUnregistered(WriteOldRun(old + "/Written/A.ims", 1, 4), old + "/Runs/A.ims");
        b = CopyUnregistered(WriteOldRun(old + "/Written/B.ims", 2, 3), old + "/Runs/B.ims");
        WritePairs(a, b, a, {{a.peaks[0], b.peaks[1]}});
    }
    OldRun a, b;
};

/// The old project of generation 1 or 2 listing a and b (one match set "S" in the second,
/// recorded with kind); its file.
std::string WriteOld(int generation, const std::string& old, const OldRun& a, const OldRun& b,
                     int kind = 1)
{
    if (generation == 1)
    {
        const std::string file = old + "/P/P.prj";
        WriteV1Project(file, "P", V1Set{"Gels", {&a, &b}, {}});
        return file;
    }
    std::vector<V2MatchSet> sets{V2MatchSet{"S", false, {&a, &b}, &a, &a, {}, ""}};
    return WriteV2Project(old + "/P", "P", {&a, &b}, sets, {}, kind);
}

bool Convert(int generation, const std::string& file, const std::string& dest, NFilePath& created)
{
    const auto convert = generation == 1 ? &ConvertProjectV1 : &ConvertProjectV2;
    return convert(NStr("Open Project"), PathOf(file), PathOf(dest), created, nullptr);
}

/// The names of the files that differ between two listings.
std::string ChangedFiles(const std::map<std::string, std::string>& a,
                         const std::map<std::string, std::string>& b)
{
    std::string out;
    for (const auto& [path, bytes] : a)
        if (!b.contains(path) || b.at(path) != bytes)
            out += path + "\n";
    for (const auto& [path, bytes] : b)
        if (!a.contains(path))
            out += path + " (new)\n";
    return out;
}

/// Every leaf of the project's match sets: its file name and peak count.
std::map<std::string, int> Leaves(NProject& project)
{
    std::vector<NPopulationLeaf*> leaves;
    for (int i = 0; i < project.GetContainer().GetCount(); ++i)
        project.GetContainer().GetAt(i)->CollectAllLeaves(leaves, true);
    std::map<std::string, int> out;
    for (NPopulationLeaf* leaf : leaves)
        out[NameOf(leaf)] = PeakCount(leaf);
    return out;
}

struct KindCase
{
    const char* name;
    int generation;
    int kind; // the kind the old project records; the files hold kind 1
};

class ConversionRunKinds : public ::testing::TestWithParam<KindCase>
{
};

} // namespace

// A first-generation project registers its runs as kind 0, and a second-generation one may
// record either kind: the files' own kind is taken, and every run arrives with its peaks.
TEST_P(ConversionRunKinds, RunsRecordedUnderTheOtherKindConvertWithTheirPeaks)
{
    const KindCase& c = GetParam();
    ConversionWorld w;
    EarlierRuns runs(w.Old());
    const std::string file = WriteOld(c.generation, w.Old(), runs.a, runs.b, c.kind);
    const auto before = OldFiles(w.Old());
    NFilePath created;
    ASSERT_TRUE(Convert(c.generation, file, w.Dest(), created)) << w.Told();
    for (const auto& m : w.messages.Messages())
        EXPECT_EQ(m.title, "Open Project") << "only the count box of the first generation\n"
                                           << w.Told();
    EXPECT_TRUE(OldFiles(w.Old()) == before) << ChangedFiles(before, OldFiles(w.Old()));
    NProject* project =
        w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr) << w.Told();
    EXPECT_EQ(Leaves(*project), (std::map<std::string, int>{{"A.ims", 4}, {"B.ims", 3}}));
}

INSTANTIATE_TEST_SUITE_P(Records, ConversionRunKinds,
                         ::testing::Values(KindCase{"FirstGeneration", 1, 0},
                                           KindCase{"SecondGenerationKind0", 2, 0},
                                           KindCase{"SecondGenerationKind1", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that is copied but whose old data cannot be opened ends in no match set: the conversion
// names it and fails, leaving nothing behind, instead of answering success without it.
TEST(ConversionRuns, ARunThatCannotBePlacedIsNamedAndFailsTheConversion)
{
    for (int generation : {1, 2})
    {
        SCOPED_TRACE("generation " + std::to_string(generation));
        ConversionWorld w;
        EarlierRuns runs(w.Old());
        // The old project records another identifier for B than its file holds.
        OldRun b = runs.b;
        GlobalID other;
        other.Generate();
        b.id = Str(other.GetText());
        const std::string file = WriteOld(generation, w.Old(), runs.a, b);
        const auto before = OldFiles(w.Old());
        NFilePath created;
        EXPECT_FALSE(Convert(generation, file, w.Dest(), created));
        EXPECT_TRUE(created.IsEmpty());
        bool named = false;
        for (const auto& m : w.messages.Messages())
            if (m.title == "Read File")
            {
                EXPECT_EQ(m.text, "The following files can not be read:\n -B.ims\n");
                named = true;
            }
        EXPECT_TRUE(named) << w.Told();
        EXPECT_FALSE(fs::exists(w.Dest() + "/P"));
        EXPECT_TRUE(OldFiles(w.Old()) == before) << ChangedFiles(before, OldFiles(w.Old()));
    }
}

namespace
{
struct NothingCase
{
    const char* name;
    int generation;
    bool runsMissing; // else the run files are no MS-Runs: copied, then failing part way
    bool matchSets;   // the second generation's project holds a match set
    bool destinationExists;
};

class ConversionOfNothing : public ::testing::TestWithParam<NothingCase>
{
};
} // namespace

// A conversion that brings no MS-Run over, or fails part way, answers failure and takes back
// what it wrote, and only that: no project, no imported files, no folder left in the workspace.
TEST_P(ConversionOfNothing, LeavesNothingBehind)
{
    const NothingCase& c = GetParam();
    ConversionWorld w;
    std::vector<OldRun> runs;
    for (const char* name : {"A", "B"})
    {
        GlobalID id;
        id.Generate();
        runs.push_back(OldRun{w.Old() + "/Runs/" + name + ".ims", Str(id.GetText()), {}});
        if (!c.runsMissing)
            TempFolder::WriteBytes(runs.back().path, "not an MS image");
    }
    std::string file;
    if (c.generation == 1)
    {
        file = w.Old() + "/Kidney/Kidney.prj";
        WriteV1Project(file, "Kidney", V1Set{"Gels", {&runs[0], &runs[1]}, {}});
    }
    else
    {
        std::vector<V2MatchSet> sets;
        if (c.matchSets)
            sets.push_back(V2MatchSet{"S", false, {&runs[0], &runs[1]}, &runs[0], nullptr, {}, ""});
        file = WriteV2Project(w.Old() + "/Kidney", "Kidney", {&runs[0], &runs[1]}, sets, {});
    }
    const std::string dest = c.destinationExists ? w.Dest() : w.Dest() + "/new/deeper";
    if (c.destinationExists)
        TempFolder::WriteBytes(w.Dest() + "/Other/keep.txt", "mine");
    const std::string pooled = w.ws.temp / "Imported/pool.ims";
    TempFolder::WriteBytes(pooled, "pooled");
    ImportFileManager& imports = w.ws.workspace.GetImportFileManager();
    imports.AddFile(PathOf(pooled), 0, NStr("Files"));
    const auto before = OldFiles(w.Old());
    const auto destBefore = c.destinationExists ? OldFiles(w.Dest()) : decltype(before){};

    bool failed = true;
    EXPECT_EQ(w.ws.projects.OpenProject(PathOf(file), true, true, nullptr, &failed, PathOf(dest)),
              nullptr)
        << w.Told();
    EXPECT_FALSE(failed);
    EXPECT_EQ(w.ws.projects.GetCount(), 0);
    bool toldError = false;
    for (const auto& m : w.messages.Messages())
        toldError = toldError || m.kind == NMessageKind::Error;
    EXPECT_TRUE(toldError) << w.Told();
    NFilePathArray listed;
    imports.GetAllPaths(listed);
    ASSERT_EQ(listed.GetCount(), 1);
    EXPECT_EQ(Str(listed[0]->GetString()), pooled);
    if (c.destinationExists)
    {
        EXPECT_TRUE(OldFiles(w.Dest()) == destBefore)
            << ChangedFiles(destBefore, OldFiles(w.Dest()));
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(w.Dest()))
            top.push_back(entry.path().filename().string());
        EXPECT_EQ(top, (std::vector<std::string>{"Other"}));
    }
    else
    {
        EXPECT_FALSE(fs::exists(w.Dest())) << ChangedFiles({}, OldFiles(w.Dest()));
    }
    EXPECT_TRUE(OldFiles(w.Old()) == before) << ChangedFiles(before, OldFiles(w.Old()));
}

INSTANTIATE_TEST_SUITE_P(
    Projects, ConversionOfNothing,
    ::testing::Values(NothingCase{"SecondGenerationRunsMissing", 2, true, true, true},
                      NothingCase{"SecondGenerationNoMatchSetRunsMissing", 2, true, false, true},
                      NothingCase{"SecondGenerationFailingPartWay", 2, false, true, true},
                      NothingCase{"SecondGenerationIntoANewFolder", 2, true, true, false},
                      NothingCase{"FirstGenerationFailingPartWay", 1, false, true, true},
                      NothingCase{"FirstGenerationIntoANewFolder", 1, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });
