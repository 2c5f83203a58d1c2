/*
 * Converts old-format projects written to disk on the spot and checks both the result and the
 * messages told to the user. Each conversion test builds its runs and project file in a
 * ConversionWorld, sets which listed run is the reference, calls ConvertProjectV1 and, where it
 * succeeds, opens the created project to inspect its tree. The runs must be written before the
 * pair and project files, which take their peak ids and addresses from them. The last test skips
 * the conversion and checks the ordering of runs by their pair partners directly.
 */
#include "OldProjectWorld.h"

#include "project/NClass.h"

namespace
{

/// Old project "Liver" with A, B, C (pairs A-C under C's folder naming C first, B-C under B's
/// folder naming B first), D without pairs, and the sub-set "Treated" of A and B; C is the
/// MS-Run of the older layout.
struct LiverProject
{
    explicit LiverProject(const std::string& root)
    {
        // The last number is the run's peak count, which the tests compare with the converted
        // leaves: 4, 3, 5 and 2. The pair lines below index into these peaks, so lowering a count
        // can put an index out of range.
        a = WriteOldRun(root + "/Runs/A.ims", 1, 4);
        b = WriteOldRun(root + "/Runs/B.ims", 2, 3);
        c = WriteOldRun(root + "/Runs/C.ims", 3, 5, true);
        d = WriteOldRun(root + "/Runs/D.ims", 4, 2);
        // C's peak ids first: the file under C's folder names C as "Gel1".
        WritePairs(c, a, c, {{c.peaks[0], a.peaks[1]}, {c.peaks[2], a.peaks[3]}});
        // Uses C's peaks[4], which neither A-C pair touches, so no peak of C links A with B. The
        // check for zero common pairs between A and B rests on this.
        WritePairs(b, c, b, {{b.peaks[0], c.peaks[4]}});
        file = root + "/Liver/Liver.prj";
        WriteV1Project(file, "Liver",
                       V1Set{"Gels", {&a, &b, &c, &d}, {V1Set{"Treated", {&a, &b}, {}}}});
    }
    // Kept after writing because the tests look up the peak ids here, in the order the pairs were
    // written with.
    OldRun a, b, c, d;
    std::string file;
};

} // namespace

TEST(ConvertFirstGeneration, ReferenceMatchSetPairsClassesAndTheRest)
{
    ConversionWorld w;
    LiverProject old(w.Old());
    // Taken after the whole old project is on disk and before converting, so the later comparison
    // shows that conversion left the old files unchanged.
    const auto before = OldFiles(w.Old());
    // Zero-based index into the list offered to the user: A 0, B 1, C 2, D 3. An answer of -1
    // means no reference.
    w.referenceAnswer = 2; // C
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(old.file), PathOf(w.Dest()),
                                 created, nullptr))
        << w.Told();
    ASSERT_EQ(w.listed.size(), 1u);
    EXPECT_EQ(w.chooserTitles[0], "Creating MatchSet - Choose reference");
    EXPECT_EQ(w.listed[0], (std::vector<std::string>{"A.ims", "B.ims", "C.ims", "D.ims"}));
    // "Converted Images" counts as well: one for C with its partners A and B, one for the set that
    // gathers D.
    EXPECT_TRUE(w.WasTold("2 matchSets were successfully created.")) << w.Told();
    EXPECT_EQ(Str(created.GetString()), w.Dest() + "/Liver/Liver.prj");
    EXPECT_EQ(OldFiles(w.Old()), before);
    EXPECT_EQ(RunXmllint(Str(created.GetString())), 0);

    NProject* project =
        w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr) << w.Told();
    EXPECT_EQ(RootNames(*project), (std::vector<std::string>{"MatchSet", "Converted Images"}));
    NPopulation* matchSet = project->GetContainer().GetAt(0);
    // The reference comes first although it is third in the old list; its partners follow in their
    // old order.
    ASSERT_EQ(ChildNames(matchSet), (std::vector<std::string>{"C.ims", "A.ims", "B.ims"}));
    EXPECT_EQ(ChildNames(project->GetContainer().GetAt(1)), (std::vector<std::string>{"D.ims"}));
    NFilePath matchSetFile;
    matchSet->GetFilePath(matchSetFile);
    EXPECT_EQ(RunXmllint(Str(matchSetFile.GetString())), 0);

    NPopulation* c = ChildNamed(matchSet, "C.ims");
    NPopulation* a = ChildNamed(matchSet, "A.ims");
    NPopulation* b = ChildNamed(matchSet, "B.ims");
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(c)), 5);
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(a)), 4);
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(b)), 3);
    EXPECT_TRUE(a->HasMatches());
    EXPECT_TRUE(b->HasMatches());
    // Opened, the match set shows the converted peaks enabled, as the old project had them.
    {
        // Holds the three gels open while the match set is loaded; they are released at the end of
        // the block, after Unload.
        std::vector<Ptr<Gel>> opened(3);
        NPopulation* leaves[] = {c, a, b};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(NPopulationLeaf::OpenGel(*static_cast<NPopulationLeaf*>(leaves[i]),
                                                 opened[std::size_t(i)]));
        ASSERT_TRUE(matchSet->Load());
        for (const Ptr<Gel>& gel : opened)
        {
            NDynamicArray<BaseSpot*> enabled;
            (void)gel->GetSpotsManager()->GetEnabledSpots(enabled);
            EXPECT_EQ(enabled.GetCount(), gel->GetSpotsManager()->GetCount());
        }
        matchSet->Unload();
    }
    // The matches stay loaded until UnloadAll below, so the match table has to be read before that
    // call.
    PopulationLoader loader;
    ASSERT_TRUE(loader.Load(matchSet, PopulationLoader::kMatches));
    EXPECT_EQ(CommonPairs(matchSet, c, a), 2);
    EXPECT_EQ(CommonPairs(matchSet, c, b), 1);
    EXPECT_EQ(CommonPairs(matchSet, a, b), 0);
    // Each side keeps its own peak: the pair of C's peak 1 is A's peak 2, not the reverse.
    NodePairTable* table = matchSet->GetMatchTable();
    ASSERT_NE(table, nullptr);
    const int columnC = table->FindGelColumn(c);
    const int columnA = table->FindGelColumn(a);
    std::vector<std::pair<int, int>> rows;
    for (int row = 0; row < table->GetRowCount(); ++row)
    {
        auto inC = table->GetEntries(row, columnC);
        auto inA = table->GetEntries(row, columnA);
        // The B-C pair gives a row without an entry for A, which is skipped here; two rows should
        // remain.
        if (!inC.empty() && !inA.empty())
            rows.emplace_back(inC[0], inA[0]);
    }
    // Entries are peak positions in identifier order.
    auto position = [](const OldRun& run, int id) {
        // Sorts a copy, since the test still indexes run.peaks in its written order. With ids 30,
        // 10, 20, the id 30 has position 2.
        std::vector<int> ids = run.peaks;
        std::sort(ids.begin(), ids.end());
        return int(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    std::vector<std::pair<int, int>> expected{
        {position(old.c, old.c.peaks[0]), position(old.a, old.a.peaks[1])},
        {position(old.c, old.c.peaks[2]), position(old.a, old.a.peaks[3])}};
    // Both lists are sorted because the order of the table's rows is not part of the expectation.
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    loader.UnloadAll();

    std::vector<NClass::ClassGel*> gels;
    NClass& classes = matchSet->GetRootData()->GetClassRoot();
    ASSERT_EQ(classes.GetChildren().size(), 1u);
    EXPECT_EQ(Str(classes.GetChildren()[0]->GetName()), "Treated");
    classes.GetChildren()[0]->CollectGels(gels, true);
    ASSERT_EQ(gels.size(), 2u);
    // Compares pointers: the class made from the sub-set "Treated" must refer to the very leaves
    // of the match set, not to copies of them.
    EXPECT_EQ(gels[0]->GetLeaf(), a);
    EXPECT_EQ(gels[1]->GetLeaf(), b);
}

TEST(ConvertFirstGeneration, SetsWithoutRunsTellZeroAndLeaveNoFolder)
{
    ConversionWorld w;
    const std::string file = w.Old() + "/Empty/Empty.prj";
    WriteV1Project(file, "Empty", V1Set{"Gels", {}, {V1Set{"Sub", {}, {}}}});
    // The folder must exist beforehand, as fs::is_empty throws on a missing path.
    fs::create_directories(w.Dest());
    NFilePath created;
    EXPECT_FALSE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                  nullptr));
    EXPECT_TRUE(w.WasTold("0 matchSets were successfully created.")) << w.Told();
    EXPECT_TRUE(fs::is_empty(w.Dest()));
    EXPECT_TRUE(created.IsEmpty());
}

TEST(ConvertFirstGeneration, AnUnreadableFileIsTold)
{
    ConversionWorld w;
    const std::string file = w.Old() + "/Bad/Bad.prj";
    fs::create_directories(fs::path(file).parent_path());
    // The text ends with Gels and Project still open, so it is not well-formed XML.
    TempFolder::WriteBytes(file, "<Project><Version>12</Version><Gels>");
    NFilePath created;
    EXPECT_FALSE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                  nullptr));
    EXPECT_TRUE(w.WasTold("Project File 'Bad.prj' can't be read.")) << w.Told();
}

TEST(ConvertFirstGeneration, AReferenceWithoutPartnersIsAnUncountedMatchSet)
{
    ConversionWorld w;
    const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 2);
    const OldRun b = WriteOldRun(w.Old() + "/Runs/B.ims", 2, 2);
    const std::string file = w.Old() + "/Lone/Lone.prj";
    WriteV1Project(file, "Lone", V1Set{"Gels", {&a, &b}, {}});
    // A becomes the reference, but no pairs file was written, so B has no link to it and goes to
    // "Converted Images". That set accounts for the 1 in the message; A's match set is created
    // without being counted.
    w.referenceAnswer = 0;
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV1(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr));
    EXPECT_TRUE(w.WasTold("1 matchSets were successfully created.")) << w.Told();
    NProject* project =
        w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(RootNames(*project), (std::vector<std::string>{"MatchSet", "Converted Images"}));
    EXPECT_EQ(ChildNames(project->GetContainer().GetAt(0)), (std::vector<std::string>{"A.ims"}));
}

// A run counts just the partners that come after it in the list, and runs with more go first. R4
// has partners R2 and R5 but scores 1, and R5 has three yet scores 0. Counting all partners would
// put R5 first. R1 to R4 tie at 1 and R0 and R5 at 0, each group keeping its list order.
TEST(ConvertFirstGeneration, OrderByPairsIsStableForEqualCounts)
{
    ConversionWorld w;
    std::vector<OldRun> runs;
    for (int i = 0; i < 6; ++i)
        runs.push_back(WriteOldRun(w.Old() + "/Runs/R" + std::to_string(i) + ".ims", 10 + i, 1));
    // R5 pairs with R1, R3 and R4; R2 with R4.
    for (int i : {1, 3, 4})
        WritePairs(runs[5], runs[std::size_t(i)], runs[5], {});
    // The pair lists are empty here and above, so a partner counts through its pairs file, not
    // through the number of peaks paired.
    WritePairs(runs[2], runs[4], runs[2], {});
    std::vector<GelID> ids;
    for (const OldRun& run : runs)
    {
        GelID id;
        GlobalID identifier;
        (void)identifier.FromString(NStr(run.id.c_str()));
        // Registers the run's path under its identifier and yields the GelID that OrderByPairs
        // takes. The ids are pushed in run order, so the expected numbers are indices into runs.
        GetFileIDManager().AddOrUpdate(identifier, PathOf(run.path), 0, id);
        ids.push_back(id);
    }
    // Counts (partners later in the list): R0 0, R1 1, R2 1, R3 1, R4 1, R5 0.
    EXPECT_EQ(ProjectConvertor::From5ToCurrent::OrderByPairs(ids),
              (std::vector<int>{1, 2, 3, 4, 0, 5}));
}
