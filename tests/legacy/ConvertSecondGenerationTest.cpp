#include "OldProjectWorld.h"

#include "project/NClass.h"

#include <regex>

namespace
{

/// The number n of the first child named "Gels_<n>" of node; -1 when none.
int GelsNumber(NPopulation* node)
{
    const std::regex pattern("Gels_([0-9]+)");
    for (NPopulation* child : node->GetChildren())
    {
        std::smatch match;
        const std::string name = Str(child->GetName());
        if (std::regex_match(name, match, pattern))
            return std::stoi(match[1]);
    }
    return -1;
}

std::vector<std::string> ClassNames(NClass& parent)
{
    std::vector<std::string> out;
    for (NClass* child : parent.GetChildren())
        out.push_back(Str(child->GetName()));
    return out;
}

/// Runs A, B, C, D, the masters M and M2, and two old root match sets:
/// "Kidney" (A, B; reference B; master B's image) with the DIGE sub-match-set "Dige pair"
/// (C, D; reference C; master M), and "Liver" (A; master M2) with the sub-match-set "Inner" (B).
/// The class "Healthy" holds Kidney's A; the pairs file of B and A lies under B's folder.
struct KidneyProject
{
    KidneyProject(const std::string& old, const std::string& name)
    {
        a = WriteOldRun(old + "/Runs/A.ims", 1, 4);
        b = WriteOldRun(old + "/Runs/B.ims", 2, 3);
        c = WriteOldRun(old + "/Runs/C.ims", 3, 2, true);
        d = WriteOldRun(old + "/Runs/D.ims", 4, 2);
        m = WriteOldRun(old + "/Masters/M.ims", 5, 2);
        m2 = WriteOldRun(old + "/Masters/M2.ims", 6, 1);
        WritePairs(b, a, b, {{b.peaks[0], a.peaks[0]}, {b.peaks[1], a.peaks[2]}});
        sets = {V2MatchSet{"Kidney", false, {&a, &b}, &b, &b,
                           {V2MatchSet{"Dige pair", true, {&c, &d}, &c, &m, {}, ""}}, ""},
                V2MatchSet{"Liver", false, {&a}, &a, &m2,
                           {V2MatchSet{"Inner", false, {&b}, &b, nullptr, {}, ""}}, ""}};
        file = WriteV2Project(old + "/" + name, name, {&a, &b, &c, &d}, sets,
                              {V2Class{"Healthy", {&a}, {}}});
    }
    OldRun a, b, c, d, m, m2;
    std::vector<V2MatchSet> sets;
    std::string file;
};

} // namespace

TEST(ConvertSecondGeneration, MatchSetsMastersDigeAndClasses)
{
    ConversionWorld w;
    KidneyProject old(w.Old(), "Kidney");
    const auto before = OldFiles(w.Old());
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV2(NStr("Open Project"), PathOf(old.file), PathOf(w.Dest()),
                                 created, nullptr))
        << w.Told();
    EXPECT_EQ(w.Told(), "") << "every match set converted: no box";
    EXPECT_EQ(OldFiles(w.Old()), before);
    EXPECT_EQ(RunXmllint(Str(created.GetString())), 0);

    NProject* project =
        w.ws.projects.OpenProject(created, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr) << w.Told();
    EXPECT_EQ(RootNames(*project), (std::vector<std::string>{"Kidney", "Liver"}));

    NPopulation* kidney = project->GetContainer().GetAt(0);
    const int first = GelsNumber(kidney);
    ASSERT_GE(first, 0);
    const std::string gels0 = "Gels_" + std::to_string(first);
    // The master is the reference's image: no extra leaf, the reference first.
    EXPECT_EQ(ChildNames(kidney), (std::vector<std::string>{gels0, "Dige pair"}));
    NPopulation* entries = ChildNamed(kidney, gels0);
    EXPECT_EQ(ChildNames(entries), (std::vector<std::string>{"B.ims", "A.ims"}));
    NPopulation* dige = ChildNamed(kidney, "Dige pair");
    ASSERT_NE(dige, nullptr);
    EXPECT_EQ(dige->GetKind(), NPopulation::kDige);
    // A different master placed directly: its own leaf, first.
    EXPECT_EQ(ChildNames(dige), (std::vector<std::string>{"M.ims", "C.ims", "D.ims"}));
    EXPECT_EQ(PeakCount(static_cast<NPopulationLeaf*>(ChildNamed(dige, "C.ims"))), 2);
    EXPECT_TRUE(ChildNamed(entries, "A.ims")->HasMatches());
    {
        // The two pairs of the file under B's folder, between the reference B and A.
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(kidney, PopulationLoader::kMatches));
        EXPECT_EQ(CommonPairs(entries, ChildNamed(entries, "B.ims"), ChildNamed(entries, "A.ims")),
                  2);
        loader.UnloadAll();
    }
    NFilePath kidneyFile;
    kidney->GetFilePath(kidneyFile);
    EXPECT_EQ(RunXmllint(Str(kidneyFile.GetString())), 0);

    NPopulation* liver = project->GetContainer().GetAt(1);
    // A different master over sub-match-sets: a child named after its file, first.
    EXPECT_EQ(ChildNames(liver), (std::vector<std::string>{"M2.ims", "Gels_" + std::to_string(first + 1),
                                                            "Inner"}));
    EXPECT_EQ(ChildNames(ChildNamed(liver, "M2.ims")), (std::vector<std::string>{"M2.ims"}));
    EXPECT_EQ(ChildNames(ChildNamed(liver, "Inner")), (std::vector<std::string>{"B.ims"}));

    // "Healthy" holds only Kidney's A: re-created under Kidney, not under Liver.
    EXPECT_EQ(ClassNames(kidney->GetRootData()->GetClassRoot()),
              (std::vector<std::string>{"Healthy"}));
    EXPECT_TRUE(ClassNames(liver->GetRootData()->GetClassRoot()).empty());

    // The counter runs on over the program run.
    KidneyProject again(w.Old() + "/2", "Again");
    NFilePath second;
    ASSERT_TRUE(ConvertProjectV2(NStr("Open Project"), PathOf(again.file), PathOf(w.Dest()),
                                 second, nullptr))
        << w.Told();
    NProject* next = w.ws.projects.OpenProject(second, true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(GelsNumber(next->GetContainer().GetAt(0)), first + 2);
}

TEST(ConvertSecondGeneration, ARootThatFailsIsCounted)
{
    ConversionWorld w;
    const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 2);
    // A file that copies but does not open as an MS-Run: its leaf cannot be made, and the root
    // holding it fails.
    GlobalID id;
    id.Generate();
    const OldRun b{w.Old() + "/Runs/B.ims", Str(id.GetText()), {}};
    TempFolder::WriteBytes(b.path, "not an MS image");
    std::vector<V2MatchSet> sets{V2MatchSet{"Good", false, {&a}, &a, nullptr, {}, ""},
                                 V2MatchSet{"Bad", false, {&b}, &b, nullptr, {}, ""}};
    const std::string file = WriteV2Project(w.Old() + "/P", "P", {&a, &b}, sets, {});
    NFilePath created;
    EXPECT_FALSE(ConvertProjectV2(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                  nullptr));
    ASSERT_FALSE(w.messages.Messages().empty()) << w.Told();
    const auto& box = w.messages.Messages().back();
    EXPECT_EQ(box.title, "Convert matchSet");
    EXPECT_EQ(box.text.rfind("1/2 matchSets were converted.", 0), 0u) << box.text;
    EXPECT_FALSE(fs::exists(w.Dest() + "/P"));
}

TEST(ConvertSecondGeneration, UnreadableRunsAreListedUpToTwentyFive)
{
    ConversionWorld w;
    const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 2);
    std::vector<OldRun> missing;
    for (int i = 0; i < 30; ++i)
    {
        GlobalID id;
        id.Generate();
        missing.push_back(
            OldRun{w.Old() + "/Gone/g" + std::to_string(i) + ".ims", Str(id.GetText()), {}});
    }
    std::vector<const OldRun*> runs{&a};
    for (const OldRun& run : missing)
        runs.push_back(&run);
    std::vector<V2MatchSet> sets{V2MatchSet{"Only", false, {&a}, &a, nullptr, {}, ""}};
    const std::string file = WriteV2Project(w.Old() + "/P", "P", runs, sets, {});
    NFilePath created;
    EXPECT_TRUE(ConvertProjectV2(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr))
        << w.Told();
    std::string expected = "The following files can not be read:\n";
    for (int i = 0; i < 25; ++i)
        expected += " -g" + std::to_string(i) + ".ims\n";
    ASSERT_FALSE(w.messages.Messages().empty());
    EXPECT_EQ(w.messages.Messages()[0].title, "Read File");
    EXPECT_EQ(w.messages.Messages()[0].text, expected);
}

// Match-set names of the old files become one folder each, inside the new project.
TEST(ConvertSecondGeneration, MatchSetNamesStayInsideTheProject)
{
    ConversionWorld w;
    const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 2);
    const OldRun b = WriteOldRun(w.Old() + "/Runs/B.ims", 2, 2);
    std::vector<V2MatchSet> sets{V2MatchSet{"../../up", false, {&a}, &a, nullptr,
                                            {V2MatchSet{"../side", false, {&b}, &b, nullptr, {}, ""}},
                                            ""}};
    const std::string file = WriteV2Project(w.Old() + "/P", "P", {&a, &b}, sets, {});
    NFilePath created;
    ASSERT_TRUE(ConvertProjectV2(NStr("Open Project"), PathOf(file), PathOf(w.Dest()), created,
                                 nullptr))
        << w.Told();
    EXPECT_FALSE(fs::exists(w.Dest() + "/up"));
    EXPECT_FALSE(fs::exists(w.Dest() + "/P/up"));
    EXPECT_FALSE(fs::exists(w.Dest() + "/P/MatchSet/side"));
    EXPECT_TRUE(fs::is_directory(w.Dest() + "/P/MatchSet/.._.._up/.._side"));
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(w.Dest()))
        top.push_back(entry.path().filename().string());
    EXPECT_EQ(top, (std::vector<std::string>{"P"}));
}
