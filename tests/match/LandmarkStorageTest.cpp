#include "match/LandmarkManager.h"

#include "LandmarkWorld.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "base/XMLTree.h"
#include "command/NUndoList.h"
#include "match/LandmarkManagerSnapShot.h"
#include "match/LandmarkManagerUndo.h"
#include "msrun/GelHost.h"
#include "msrun/GlobalID.h"
#include "project/LoadedMatches.h"
#include "project/MatchSet.h"
#include "project/PopulationLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace landmark_test;

/// Placed anchors as (MS-Run name, x, y, peak).
using Placed = std::vector<std::tuple<std::string, int, int, int>>;

/// Appends a row of placed anchors to manager; columns are found by name.
void AddRow(Manager& manager, const std::map<std::string, int>& columns, const Placed& placed)
{
    auto row = std::make_unique<Manager::Row>(manager, manager.GetGelCount());
    for (const auto& [name, x, y, spot] : placed)
    {
        Manager::LandmarkAnchor& anchor = row->anchors[std::size_t(columns.at(name))];
        anchor.x = x;
        anchor.y = y;
        anchor.spotId = spot;
        anchor.state = Manager::Placed;
    }
    manager.AppendRow(std::move(row));
}

/// The rows of manager, one "name:x,y,peak ..." per row (placed anchors in column order),
/// joined by " | ".
std::string RowsOf(const Manager& manager, const std::map<std::string, int>& columns)
{
    std::string out;
    for (int r = 0; r < manager.GetRowCount(); ++r)
    {
        std::string line;
        for (const auto& [name, column] : columns)
        {
            const Manager::LandmarkAnchor& anchor =
                manager.GetRow(r)->anchors[std::size_t(column)];
            if (anchor.state == Manager::Placed)
                line += (line.empty() ? "" : " ") + name + ":" + std::to_string(anchor.x) + "," +
                        std::to_string(anchor.y) + "," + std::to_string(anchor.spotId);
        }
        out += (out.empty() ? "" : " | ") + line;
    }
    return out;
}

/// Open MS-Runs a, b, c of 20 x 100 pixels in a match set.
struct OpenWorld
{
    OpenWorld()
    {
        for (const char* name : {"a", "b", "c"})
            world.AddLeaf(world.root, name);
        manager = &world.Open();
        for (const char* name : {"a", "b", "c"})
            columns[name] = world.Column(name);
    }
    [[nodiscard]] std::string Id(const std::string& name) const
    {
        return world.gels.at(name)->GetId().GetIdentifier().GetText().GetText();
    }
    /// "<Anchor ...>" of MS-Run name with the given attribute text.
    [[nodiscard]] std::string Anchor(const std::string& name, const std::string& attributes) const
    {
        return "<Anchor " + attributes + "><Gel><Id>" + (name == "?" ? std::string("nothing") : Id(name)) +
               "</Id><Path>/x/" + name + ".gda</Path></Gel></Anchor>";
    }
    [[nodiscard]] std::string Rows() const { return RowsOf(*manager, columns); }

    LandmarkWorld world;
    Manager* manager = nullptr;
    std::map<std::string, int> columns;
};
} // namespace

// What reading keeps of the stored anchors: a later anchor of one MS-Run replaces the earlier;
// anchors without a readable position or peak, of no MS-Run of the match set or outside their
// MS-Run's image are dropped, and a landmark left with one anchor.
TEST(LandmarkStorage, ReadingKeepsTheSoundAnchors)
{
    OpenWorld w;
    const std::string ab = w.Anchor("a", R"(X="1" Y="2" SpotId="3")") +
                           w.Anchor("b", R"(X="4" Y="5" SpotId="-1")");
    struct Case
    {
        const char* name;
        std::string landmarks;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"two anchors", "<Landmark>" + ab + "</Landmark>", "a:1,2,3 b:4,5,-1"},
        {"no element", "", ""},
        {"one MS-Run twice: the later",
         "<Landmark>" + ab + w.Anchor("a", R"(X="7" Y="8" SpotId="9")") + "</Landmark>",
         "a:7,8,9 b:4,5,-1"},
        {"missing X", "<Landmark>" + w.Anchor("c", R"(Y="1" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"missing SpotId",
         "<Landmark>" + w.Anchor("c", R"(X="1" Y="1")") + ab + "</Landmark>", "a:1,2,3 b:4,5,-1"},
        {"not a number",
         "<Landmark>" + w.Anchor("c", R"(X="1x" Y="1" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"x past the image",
         "<Landmark>" + w.Anchor("c", R"(X="20" Y="1" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"y past the image",
         "<Landmark>" + w.Anchor("c", R"(X="19" Y="100" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"negative",
         "<Landmark>" + w.Anchor("c", R"(X="-1" Y="5" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"last pixel kept",
         "<Landmark>" + w.Anchor("c", R"(X="19" Y="99" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1 c:19,99,0"},
        {"unknown MS-Run",
         "<Landmark>" + w.Anchor("?", R"(X="1" Y="1" SpotId="0")") + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"one anchor left: not loaded",
         "<Landmark>" + w.Anchor("a", R"(X="1" Y="2")") + w.Anchor("b", R"(X="4" Y="5" SpotId="-1")") +
             "</Landmark><Landmark>" + ab + "</Landmark>",
         "a:1,2,3 b:4,5,-1"},
        {"one MS-Run twice only", "<Landmark>" + w.Anchor("a", R"(X="1" Y="2" SpotId="3")") +
                                      w.Anchor("a", R"(X="7" Y="8" SpotId="9")") + "</Landmark>",
         ""},
    };
    for (const Case& c : cases)
    {
        XMLTree tree;
        const std::string text =
            "<Match_Set>" + (c.landmarks.empty() ? "" : "<Landmarks>" + c.landmarks + "</Landmarks>") +
            "</Match_Set>";
        ASSERT_TRUE(tree.ParseMemory(NStr(text.c_str()))) << c.name;
        AddRow(*w.manager, w.columns, {{"c", 1, 1, 1}, {"b", 2, 2, 2}});
        ASSERT_TRUE(w.manager->Read(tree.GetRoot())) << c.name;
        EXPECT_EQ(w.Rows(), c.rows) << c.name;
        EXPECT_FALSE(w.manager->IsModified()) << c.name;
        EXPECT_TRUE(w.manager->NeedsUpdate()) << c.name;
        for (int r = 0; r < w.manager->GetRowCount(); ++r)
            EXPECT_EQ(w.manager->GetRow(r)->index, r);
    }
}

// Each anchor is checked against the image of its own MS-Run, wherever its leaf sits, and goes
// to the first column of its MS-Run.
TEST(LandmarkStorage, ReadingChecksEachAnchorAgainstItsOwnRun)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "tall", 100);
    world.AddLeaf(world.AddNode(world.root), "short", 40);
    world.AddLeaf(world.root, "mid", 60);
    world.AddLeaf(world.root, "tall", 100);
    Manager& manager = world.Open();
    std::map<std::string, int> columns;
    for (const char* name : {"tall", "short", "mid"})
        columns[name] = world.Column(name);
    columns["tall again"] = manager.GetGelCount() - 1;
    ASSERT_EQ(manager.GetGelCount(), 4);
    ASSERT_EQ(columns["tall"], 0);
    const std::vector<Gel*> gels = manager.GetGels();
    ASSERT_EQ(int(gels.size()), manager.GetGelCount());
    for (int c = 0; c < manager.GetGelCount(); ++c)
    {
        EXPECT_EQ(gels[std::size_t(c)], manager.GetGel(c)) << c;
        EXPECT_NE(gels[std::size_t(c)], nullptr) << c;
    }
    const auto anchor = [&world](const std::string& name, int y)
    {
        return "<Anchor X=\"1\" Y=\"" + std::to_string(y) + "\" SpotId=\"0\"><Gel><Id>" +
               std::string(world.gels.at(name)->GetId().GetIdentifier().GetText().GetText()) +
               "</Id></Gel></Anchor>";
    };
    const std::string text = "<Match_Set><Landmarks><Landmark>" + anchor("tall", 99) +
                             anchor("short", 50) + anchor("mid", 59) + "</Landmark><Landmark>" +
                             anchor("tall", 50) + anchor("short", 39) + anchor("mid", 60) +
                             "</Landmark></Landmarks></Match_Set>";
    XMLTree tree;
    ASSERT_TRUE(tree.ParseMemory(NStr(text.c_str())));
    ASSERT_TRUE(manager.Read(tree.GetRoot()));
    EXPECT_EQ(RowsOf(manager, columns), "mid:1,59,0 tall:1,99,0 | short:1,39,0 tall:1,50,0");
}

TEST(LandmarkStorage, WrittenRowsReadBack)
{
    OpenWorld w;
    AddRow(*w.manager, w.columns, {{"a", 1, 2, 3}, {"c", 5, 6, -1}});
    AddRow(*w.manager, w.columns, {{"a", 0, 0, -1}, {"b", 19, 99, 4}, {"c", 7, 8, 0}});
    // A predicted anchor is not stored.
    Manager::LandmarkAnchor& predicted = w.manager->GetRow(0)->anchors[std::size_t(w.columns["b"])];
    predicted.state = Manager::Predicted;
    predicted.x = 9;
    predicted.y = 9;
    const std::string rows = "a:1,2,3 c:5,6,-1 | a:0,0,-1 b:19,99,4 c:7,8,0";
    ASSERT_EQ(w.Rows(), rows);
    w.manager->SetModified();
    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Match Set"))));
    XMLNode root = tree.GetRoot();
    ASSERT_TRUE(w.manager->Write(root));
    EXPECT_FALSE(w.manager->IsModified());
    ASSERT_TRUE(w.manager->Read(root));
    EXPECT_EQ(w.Rows(), rows);
    EXPECT_EQ(w.manager->GetRow(0)->anchors[std::size_t(w.columns["b"])].state, Manager::None);
}

// The undo record swaps rows with the manager: applied once it undoes, twice it redoes.
TEST(LandmarkStorage, UndoRecordUndoesAndRedoes)
{
    OpenWorld w;
    AddRow(*w.manager, w.columns, {{"a", 1, 1, -1}, {"b", 2, 2, -1}});
    LandmarkManagerUndo record(nullptr, *w.manager);
    AddRow(*w.manager, w.columns, {{"b", 3, 3, 1}, {"c", 4, 4, 2}});
    w.manager->GetRow(0)->anchors[std::size_t(w.columns["a"])].x = 5;
    const std::string before = "a:1,1,-1 b:2,2,-1";
    const std::string after = "a:5,1,-1 b:2,2,-1 | b:3,3,1 c:4,4,2";
    ASSERT_EQ(w.Rows(), after);
    record.Apply();
    EXPECT_EQ(w.Rows(), before);
    EXPECT_TRUE(w.manager->NeedsUpdate());
    record.Apply();
    EXPECT_EQ(w.Rows(), after);
}

// A snapshot finds each anchor's MS-Run again after the columns changed: anchors of an MS-Run
// that left are skipped, a new MS-Run's column stays empty.
TEST(LandmarkStorage, SnapshotRestoresByMSRunAfterTheColumnsChanged)
{
    OpenWorld w;
    AddRow(*w.manager, w.columns, {{"a", 1, 1, -1}, {"b", 2, 2, -1}, {"c", 3, 3, -1}});
    AddRow(*w.manager, w.columns, {{"a", 4, 4, -1}, {"c", 6, 6, -1}});
    const LandmarkManagerSnapShot snapshot(w.manager);
    // a leaves, d comes: every column but the last holds another MS-Run than before.
    NPopulationLeaf* a = w.world.gels.at("a")->GetLeaf();
    w.world.gels.at("a")->SetLeaf(nullptr);
    ASSERT_TRUE(w.world.root->RemoveChild(a, true, true));
    w.world.AddLeaf(w.world.root, "d");
    w.manager->SyncWithMatchSet();
    ASSERT_EQ(w.manager->GetGelCount(), 3);
    std::map<std::string, int> columns;
    for (const char* name : {"b", "c", "d"})
        columns[name] = w.world.Column(name);
    ASSERT_EQ(columns["b"], 0);
    snapshot.Restore(*w.manager);
    EXPECT_EQ(RowsOf(*w.manager, columns), "b:2,2,-1 c:3,3,-1 | c:6,6,-1");
    // The update drops the landmark left with one anchor.
    ASSERT_TRUE(w.manager->UpdateAll(false));
    EXPECT_EQ(RowsOf(*w.manager, columns), "b:2,2,-1 c:3,3,-1");
}

namespace
{
/// The loaded matches of a match set reduced to their undo list.
class UndoListOnly : public LoadedMatches
{
public:
    void UpdatePairTable(NPopulation*) override {}
    void CopyLeafMatches(NPopulationLeaf&, NPopulationLeaf&) override {}
    void ClearAndScheduleUpdate() override {}
    void UpdateAllMatches() override {}
    NUndoList& GetUndoList() override { return list; }
    NUndoList list{nullptr, nullptr};
};
} // namespace

// The record goes on the match set's undo list and keeps its manager alive after every other
// user let go of it.
TEST(LandmarkStorage, PushUndoRecordsOnTheMatchSetAndHoldsTheManager)
{
    auto world = std::make_unique<OpenWorld>();
    Manager& manager = *world->manager;
    manager.PushUndo(nullptr); // no match set: nothing, no failure
    const LoadedMatches::Maker previous =
        LoadedMatches::Install([](MatchSet&) -> std::unique_ptr<LoadedMatches>
                               { return std::make_unique<UndoListOnly>(); });
    NPopulation::RootData& data = *world->world.root->GetRootData();
    data.SetMatchSet(std::make_unique<MatchSet>(*world->world.root));
    (void)LoadedMatches::Install(previous);
    NUndoList& list = data.GetMatchSet()->GetLoaded()->GetUndoList();

    AddRow(manager, world->columns, {{"a", 1, 1, -1}, {"b", 2, 2, -1}});
    manager.PushUndo(nullptr);
    ASSERT_EQ(list.GetUndoStack().GetCount(), 1);
    EXPECT_EQ(manager.GetReferenceCount(), 2);
    AddRow(manager, world->columns, {{"b", 3, 3, 1}, {"c", 4, 4, 2}});
    // The tree's own user lets go: the record still holds the manager.
    Manager::Release(world->world.manager);
    world->world.manager = nullptr;
    EXPECT_EQ(manager.GetReferenceCount(), 1);
    list.GetUndoStack()[0]->Apply();
    EXPECT_EQ(world->Rows(), "a:1,1,-1 b:2,2,-1");
    // The match set goes with its list, and the record with the last reference.
    data.SetMatchSet(nullptr);
    EXPECT_EQ(data.landmarkManager, nullptr);
}

// Cropping an MS-Run in place through its host: anchors inside the region move to the new
// origin, the others are dropped.
TEST(LandmarkStorage, CropMovesTheAnchorsInsideAndDropsTheOthers)
{
    OpenWorld w;
    AddRow(*w.manager, w.columns, {{"a", 5, 10, 1}, {"b", 2, 2, -1}});
    AddRow(*w.manager, w.columns, {{"a", 4, 10, 2}, {"b", 3, 3, -1}, {"c", 4, 4, -1}});
    AddRow(*w.manager, w.columns, {{"a", 15, 60, 3}, {"b", 4, 4, -1}});
    Gel& gel = *w.world.gels.at("a");
    GelHost::Get().CropLandmarks(*gel.GetLeaf(), gel, QRect(5, 10, 15, 60));
    EXPECT_EQ(w.Rows(), "a:0,0,1 b:2,2,-1 | b:3,3,-1 c:4,4,-1 | a:10,50,3 b:4,4,-1");
}

namespace
{
/// A project's match set "M" on disk with MS-Runs a and b and a sub match set "S" of c and d,
/// beside a match set "N" with e; the loaders' holders of landmark managers installed.
struct DiskWorld
{
    DiskWorld()
    {
        LandmarkManager::InstallLoaderHolders();
        m = p.AddRoot("M");
        leaves["a"] = p.AddLeaf(m, "a");
        leaves["b"] = p.AddLeaf(m, "b");
        sub = m->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                             Tree<NPopulation>::kLast);
        leaves["c"] = p.AddLeaf(sub, "c");
        leaves["d"] = p.AddLeaf(sub, "d");
        n = p.AddRoot("N");
        leaves["e"] = p.AddLeaf(n, "e");
        EXPECT_TRUE(m->WriteFile());
        EXPECT_TRUE(n->WriteFile());
    }
    ~DiskWorld()
    {
        loader.UnloadAll();
        LandmarkModel::InstallHolders(nullptr, nullptr);
        LandmarkModel::InstallMover(nullptr);
        QDelayedCallbackManager::Get().DeleteAll();
    }

    Manager& Load(NPopulation* root)
    {
        EXPECT_TRUE(loader.Load(root, PopulationLoader::kLandmarks));
        return *static_cast<Manager*>(root->GetRootData()->landmarkManager);
    }
    /// The columns of manager for the named MS-Runs it has.
    std::map<std::string, int> Columns(const Manager& manager) const
    {
        std::map<std::string, int> out;
        for (const auto& [name, leaf] : leaves)
            if (const int column = manager.FindGelByFileID(leaf->GetDataID()); column >= 0)
                out[name] = column;
        return out;
    }
    [[nodiscard]] std::string FileOf(const std::string& name) const
    {
        return p.MatchSetFolder() + "/" + name + "/" + name + ".mda";
    }
    /// The driver's lines for a match-set file (exit status in status).
    std::string Driver(const std::string& file, bool write, int& status) const
    {
        const std::string out = scratch / "driver.txt";
        std::vector<std::string> args = {SPX_MATCH_TABLES_DRIVER, "--landmarks", p.Folder(), file};
        if (write)
            args.push_back("--write");
        status = Spawn(args, out);
        return TempFolder::ReadBytes(out);
    }

    MessageRecorder messages;
    ProjectInFolder p;
    TempFolder scratch;
    PopulationLoader loader;
    NPopulation* m = nullptr;
    NPopulation* sub = nullptr;
    NPopulation* n = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
};

const char* const kLandmarksScript = R"(import sys, uuid
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
tags = [c.tag for c in root]
assert tags[-2:] == ['Classes', 'Landmarks'], tags
runs = {(g.find('Id').text, g.find('Path').text)
        for node in root.iter('Match_Set') for g in node.findall('Gel')}
got = []
for landmark in root.find('Landmarks'):
    assert landmark.tag == 'Landmark', landmark.tag
    row = []
    for anchor in landmark:
        assert anchor.tag == 'Anchor' and sorted(anchor.attrib) == ['SpotId', 'X', 'Y']
        for value in anchor.attrib.values():
            assert value == str(int(value)), value
        gel = anchor.find('Gel')
        assert [c.tag for c in gel] == ['Id', 'Path'], [c.tag for c in gel]
        ident, path = gel.find('Id').text, gel.find('Path').text
        assert str(uuid.UUID(ident)) == ident, ident
        assert (ident, path) in runs, (ident, path)
        row.append('%s:%s,%s,%s' % (path.rsplit('/', 1)[1], anchor.get('X'), anchor.get('Y'),
                                    anchor.get('SpotId')))
    got.append(' '.join(row))
expected = ['c.gda:5,6,-1 a.gda:1,2,3', 'd.gda:9,0,12 b.gda:7,8,-1 a.gda:0,4,0']
assert got == expected, got
)";
} // namespace

// The landmarks written by one process read back in another, which writes the same bytes.
TEST(LandmarkStorage, FileRoundTripAcrossTwoProcesses)
{
    DiskWorld w;
    Manager& manager = w.Load(w.m);
    const std::map<std::string, int> columns = w.Columns(manager);
    AddRow(manager, columns, {{"a", 1, 2, 3}, {"c", 5, 6, -1}});
    AddRow(manager, columns, {{"a", 0, 4, 0}, {"b", 7, 8, -1}, {"d", 9, 0, 12}});
    manager.SetModified();
    ASSERT_TRUE(w.m->WriteFile());
    EXPECT_FALSE(manager.IsModified());
    const std::string file = w.FileOf("M");
    EXPECT_EQ(Spawn({"xmllint", "--noout", file}), 0);
    EXPECT_EQ(RunPythonCheck(w.scratch, kLandmarksScript, file), 0);

    const std::string written = TempFolder::ReadBytes(file);
    int status = -1;
    EXPECT_EQ(w.Driver(file, true, status),
              "a.gda:1,2,3 c.gda:5,6,-1\na.gda:0,4,0 b.gda:7,8,-1 d.gda:9,0,12\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TempFolder::ReadBytes(file), written);
}

// Moving a sub match set to another match set takes along each landmark with two placed
// anchors among its MS-Runs; the old tree keeps the landmarks left with two or more.
TEST(LandmarkStorage, MovedSubMatchSetTakesItsLandmarks)
{
    DiskWorld w;
    Manager& source = w.Load(w.m);
    Manager& target = w.Load(w.n);
    const std::map<std::string, int> columns = w.Columns(source);
    AddRow(source, columns, {{"c", 1, 1, -1}, {"d", 2, 2, -1}});
    AddRow(source, columns, {{"a", 3, 3, -1}, {"b", 4, 4, -1}, {"c", 5, 5, -1}});
    AddRow(source, columns, {{"a", 6, 6, -1}, {"c", 7, 7, 1}, {"d", 8, 8, 2}});
    int last = Tree<NPopulation>::kLast;
    ASSERT_TRUE(w.sub->MoveTo(w.n, last));
    for (const auto& message : w.messages.Messages())
        ADD_FAILURE() << message.title << ": " << message.text << " / " << message.detail;

    EXPECT_EQ(RowsOf(target, w.Columns(target)), "c:1,1,-1 d:2,2,-1 | c:7,7,1 d:8,8,2");
    std::map<std::string, int> kept = w.Columns(source);
    kept.erase("c");
    kept.erase("d");
    EXPECT_EQ(RowsOf(source, kept), "a:3,3,-1 b:4,4,-1");
    int status = -1;
    EXPECT_EQ(w.Driver(w.FileOf("N"), false, status), "c.gda:1,1,-1 d.gda:2,2,-1\nc.gda:7,7,1 d.gda:8,8,2\n");
    EXPECT_EQ(w.Driver(w.FileOf("M"), false, status), "a.gda:3,3,-1 b.gda:4,4,-1\n");
}

// A file written without landmarks, with a "Landmarks" element put in by hand, reads and is
// written back byte for byte.
TEST(LandmarkStorage, InjectedLandmarksWriteBackByteForByte)
{
    DiskWorld w;
    const std::string file = w.FileOf("M");
    std::string text = TempFolder::ReadBytes(file);
    ASSERT_EQ(text.find("Landmarks"), std::string::npos);
    auto anchor = [&](const std::string& name, const std::string& attributes)
    {
        const GelID& id = w.leaves.at(name)->GetDataID();
        return "      <Anchor " + attributes + ">\r\n        <Gel>\r\n          <Id>" +
               Str(id.GetIdentifier().GetText()) + "</Id>\r\n          <Path>" +
               Str(id.GetPath().GetString()) + "</Path>\r\n        </Gel>\r\n      </Anchor>\r\n";
    };
    const std::string landmarks =
        "  <Landmarks>\r\n    <Landmark>\r\n" + anchor("d", R"(SpotId="-1" X="5" Y="6")") +
        anchor("a", R"(SpotId="2" X="0" Y="7")") + "    </Landmark>\r\n    <Landmark>\r\n" +
        anchor("c", R"(SpotId="4" X="12" Y="30")") + anchor("b", R"(SpotId="-1" X="3" Y="1")") +
        anchor("a", R"(SpotId="0" X="1" Y="1")") + "    </Landmark>\r\n  </Landmarks>\r\n";
    const std::size_t end = text.rfind("</Match_Set>");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, landmarks);
    TempFolder::WriteBytes(file, text);

    int status = -1;
    EXPECT_EQ(w.Driver(file, true, status),
              "a.gda:0,7,2 d.gda:5,6,-1\na.gda:1,1,0 b.gda:3,1,-1 c.gda:12,30,4\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TempFolder::ReadBytes(file), text);
}
