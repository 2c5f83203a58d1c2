/*
 * Builds old projects on disk for conversion tests and sets up the program state in which they are
 * converted. A test writes MS image files first, since the OldRun records they return supply the
 * paths, identifiers and peak numbers that the pairs, project and match-set writers put into their
 * text. ConversionWorld installs the conversion and records what the user would be told or asked.
 * The functions after it read names, peak counts and common pairs from the converted tree so that
 * tests can compare them.
 */
#pragma once

#include "GelWorld.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "WorkspaceFixture.h"
#include "legacy/ProjectConvertor.h"
#include "match/MatchSetTables.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagStore.h"
#include "project/LoadedMatches.h"
#include "project/NodePairTable.h"
#include "project/OldProjectConversion.h"
#include "project/PopulationLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

/// An old MS-Run file written for a test: its path, identifier text and peak identifiers.
struct OldRun
{
    // Kept as plain values, so that a test can go on using them after the MS-Run object is closed.
    // The set, class and match-set records below point to OldRun objects, which must outlive them
    // and stay at the same address.
    std::string path;
    std::string id;
    std::vector<int> peaks;
};

/// Gives the MS image file at path count peaks, kept in the file itself as the older
/// generations kept them; with oldLayout its identifiers part takes the older text form, so
/// that it loads with a data version below 73.
inline OldRun AddOldPeaks(const std::string& path, int count, bool oldLayout = false)
{
    OldRun out{path, "", {}};
    {
        // The block releases the MS-Run before the optional second rewrite of the same file below.
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(path), gel);
        EXPECT_TRUE(gel->EnsureImage());
        NDynamicArray<BaseSpot*> spots;
        for (int k = 0; k < count; ++k)
            (void)spots.Add(MakeIsotope(2 + (k * 3) % 26, 2 + (k * 5) % 16, 1, 50.0f + float(k)));
        gel->AddSpots(nullptr, spots, true, true);
        EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
        out.id = Str(gel->GetId().GetIdentifier().GetText());
        // The numbers are read back from the saved MS-Run instead of being assumed, because the
        // pairs files must name peaks by the identifiers they really have.
        for (BaseSpot* spot : gel->GetSpotsManager()->GetSpots())
            out.peaks.push_back(spot->GetId());
        TagParts data;
        EXPECT_TRUE(gel->WriteMSRunDataParts(data, false, false));
        TagParts parts;
        // The file's present parts are read first and written back as a whole, so that only the
        // two peak slots change and the others stay as Save left them.
        EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
        for (int slot : {Gel::kPeaksSlot, Gel::kPeakValuesSlot})
            if (const char* text = data.Get(slot))
            {
                auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
                std::strcpy(copy.get(), text);
                // The parts object takes over the array, hence release() and a separate copy of
                // the text, which still belongs to data.
                parts.Set(slot, copy.release());
            }
        EXPECT_TRUE(WriteTagParts(parts, PathOf(path)));
    }
    if (oldLayout)
    {
        TagParts parts;
        EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
        // For 4 peaks the text is "35 4 " followed by the identifier, so the older layout names
        // the same MS-Run as before.
        const std::string text = "35 " + std::to_string(count) + " " + out.id;
        auto copy = std::make_unique<char[]>(text.size() + 1);
        // One more than the size is copied, so the closing zero goes along.
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy.get());
        parts.Set(kIdentifiersSlot, copy.release());
        EXPECT_TRUE(WriteTagParts(parts, PathOf(path)));
    }
    return out;
}

/// An MS image file of 30 x 20 pixels at path with count peaks (see AddOldPeaks).
inline OldRun WriteOldRun(const std::string& path, std::uint32_t seed, int count,
                          bool oldLayout = false)
{
    fs::create_directories(fs::path(path).parent_path());
    // The size matters to AddOldPeaks, whose peak positions are chosen to fit in it. The seed
    // decides the pixel content.
    EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, seed, false)));
    return AddOldPeaks(path, count, oldLayout);
}

/// A copy of run at path, which this process never registered: a file of an earlier program run.
inline OldRun CopyUnregistered(const OldRun& run, const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    // Throws if a file already exists at path. The copy carries the same identifier as the
    // original, so two files then claim to be one MS-Run.
    fs::copy_file(run.path, path);
    return OldRun{path, run.id, run.peaks};
}

/// A pairs file of a and b under owner's folder (pairs/T(owner)/T(other)), "Gel1" naming first.
inline void WritePairs(const OldRun& owner, const OldRun& other, const OldRun& first,
                       const std::vector<std::pair<int, int>>& pairs)
{
    // Compared by address: pass owner or other itself as first, not a copy. If first is other,
    // Gel1 names other and Gel2 names owner, while the file still lies in owner's folder.
    const OldRun& second = &first == &owner ? other : owner;
    const fs::path folder = fs::path(owner.path).parent_path() / "pairs" / owner.id;
    fs::create_directories(folder);
    std::string text = "<?xml version=\"1.0\"?>\n<Gels Gel1=\"" + first.id + "\" Gel2=\"" +
                       second.id + "\">\n";
    // The first number of each pair belongs to the run named by Gel1, so swapping first also swaps
    // whose peaks the numbers mean.
    for (const auto& [a, b] : pairs)
        text += "  <Pair Id1=\"" + std::to_string(a) + "\" Id2=\"" + std::to_string(b) + "\"/>\n";
    text += "</Gels>\n";
    TempFolder::WriteBytes((folder / other.id).string(), text);
}

/// A first-generation project file: its "Gels" set lists files, each sub-set its own.
struct V1Set
{
    std::string name;
    std::vector<const OldRun*> runs;
    // Sub-sets are held by value, so a whole tree can be written as one nested initialiser.
    std::vector<V1Set> children;
};

inline std::string V1SetXml(const V1Set& set)
{
    // Names go into the XML as they are, so they must not contain characters such as & or quotes.
    // The comment is made from the name, which lets a test tell which set a comment came from.
    std::string text = "<Set Name=\"" + set.name + "\"><Comment>" + set.name + " comment</Comment>";
    for (const OldRun* run : set.runs)
        text += "<File><Id>" + run->id + "</Id><Path>" + run->path + "</Path></File>";
    // Sub-sets are nested inside their parent's element, after its files.
    for (const V1Set& child : set.children)
        text += V1SetXml(child);
    return text + "</Set>";
}

inline void WriteV1Project(const std::string& path, const std::string& name, const V1Set& gels)
{
    // The project text is complete apart from the name and the sets: user, date and identifier are
    // fixed, so two projects written this way share one project identifier.
    fs::create_directories(fs::path(path).parent_path());
    TempFolder::WriteBytes(
        path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Version>12</Version>"
              "<User_Information><Creator>ann</Creator><Creation_Date>05/03/2004 10:00:00"
              "</Creation_Date></User_Information><Properties><Name>" +
                  name +
                  "</Name><Id>6f9619ff-8b86-4011-b42d-00c04fc964ff</Id><Comment>first</Comment>"
                  "</Properties><Reports><Set Name=\"Reports\"><Comment></Comment></Set>"
                  "</Reports><Documents><Set Name=\"Documents\"><Comment></Comment></Set>"
                  "</Documents><Gels>" +
                  V1SetXml(gels) + "</Gels></Project>\n");
}

/// Every file below folder with its bytes.
inline std::map<std::string, std::string> OldFiles(const std::string& folder)
{
    // Two such maps, taken before and after a conversion, are equal only if no file was added,
    // removed or changed. Folders without files do not show up.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[entry.path().string()] = TempFolder::ReadBytes(entry.path().string());
    return out;
}

/// The workspace, the match tables, the conversion and a scripted reference choice.
class ConversionWorld
{
public:
    ConversionWorld()
    {
        MatchSetTables::Install();
        // Must be read before the conversion is installed, as the destructor puts this converter
        // back.
        previousConverter = OldProjectConverter::Get();
        InstallOldProjectConversion();
        (void)InstallReferenceChooser(
            [this](const NBaseString& title, const std::vector<std::string>& names) {
                chooserTitles.push_back(Str(title));
                listed.push_back(names);
                return referenceAnswer;
            });
    }
    // These hooks are global. Leaving the chooser in place would let a later test call into a
    // destroyed object. The projects chooser is cleared as well, in case a test installed one.
    ~ConversionWorld()
    {
        (void)InstallReferenceChooser({});
        (void)InstallProjectsChooser({});
        (void)OldProjectConverter::Install(previousConverter);
        (void)LoadedMatches::Install(nullptr);
        (void)NodePairTable::Install(nullptr);
    }

    [[nodiscard]] std::string Old() const { return ws.temp / "old"; }
    [[nodiscard]] std::string Dest() const { return ws.temp / "dest"; }

    /// The texts of the boxes shown so far, one a line.
    [[nodiscard]] std::string Told() const
    {
        std::string out;
        // A box with title T, text X and detail D gives "T: X / D", and without a detail just "T:
        // X". This makes a useful failure message.
        for (const auto& m : messages.Messages())
            out += m.title + ": " + m.text + (m.detail.empty() ? "" : " / " + m.detail) + "\n";
        return out;
    }
    [[nodiscard]] bool WasTold(const std::string& text) const
    {
        // Compares the whole text of a box, not a part of it, and ignores title and detail.
        for (const auto& m : messages.Messages())
            if (m.text == text)
                return true;
        return false;
    }

    TestCommandHost commands;
    // Declared before the workspace, so it is built earlier and destroyed later and can record
    // boxes shown while the workspace starts or closes.
    MessageRecorder messages;
    WorkspaceFixture ws;
    OldProjectConverter* previousConverter = nullptr;
    int referenceAnswer = 0;
    std::vector<std::string> chooserTitles;
    std::vector<std::vector<std::string>> listed;
};

/// A leaf's image file name, a match set's name.
inline std::string NameOf(NPopulation* node)
{
    // The test also makes the cast below valid, since only leaves have an image.
    if (!node->IsLeaf())
        return Str(node->GetName());
    NString name;
    static_cast<NPopulationLeaf*>(node)->GetImageID().GetPath().GetNameOf(name);
    return Str(name);
}

/// The names of node's children, in order.
inline std::vector<std::string> ChildNames(NPopulation* node)
{
    std::vector<std::string> out;
    for (NPopulation* child : node->GetChildren())
        out.push_back(NameOf(child));
    return out;
}

inline std::vector<std::string> RootNames(NProject& project)
{
    std::vector<std::string> out;
    for (int i = 0; i < project.GetContainer().GetCount(); ++i)
        out.push_back(Str(project.GetContainer().GetAt(i)->GetName()));
    return out;
}

/// The pairs node's table holds between its children a and b once the matches are loaded.
inline int CommonPairs(NPopulation* node, NPopulation* a, NPopulation* b)
{
    NodePairTable* table = node->GetMatchTable();
    // No table gives -1, which keeps the case apart from a table that holds no pairs for the two
    // children, where the count is 0.
    if (table == nullptr)
        return -1;
    return table->CountCommonPairs(table->FindGelColumn(a), table->FindGelColumn(b));
}

inline NPopulation* ChildNamed(NPopulation* node, const std::string& name)
{
    // Looks at direct children only and returns the first one with that name, or null if there is
    // none.
    for (NPopulation* child : node->GetChildren())
        if (NameOf(child) == name)
            return child;
    return nullptr;
}

inline int PeakCount(NPopulationLeaf* leaf)
{
    Ptr<Gel> gel;
    // A file that cannot be opened gives -1, so it is not mistaken for an MS-Run without peaks.
    if (!NPopulationLeaf::OpenGel(*leaf, gel))
        return -1;
    return gel->GetSpotsManager()->GetCount();
}

/// A second-generation match set for WriteV2Project: entries are runs with their memory
/// identifiers, master the run its "Reference" names (null: none).
struct V2MatchSet
{
    std::string name;
    bool dige = false;
    std::vector<const OldRun*> entries;
    // Should be one of entries, because it is written as that entry's memory identifier and would
    // otherwise match none of them. It is separate from master, though both end up in elements
    // called Reference.
    const OldRun* reference = nullptr;
    const OldRun* master = nullptr;
    std::vector<V2MatchSet> children;
    std::string id; // given by WriteV2Project
};

/// A second-generation class naming match-set entries by their runs.
struct V2Class
{
    std::string name;
    // Each run should also be an entry of some match set, since a class names entries and not
    // files.
    std::vector<const OldRun*> runs;
    std::vector<V2Class> children;
};

namespace v2_detail
{
inline std::string NewId()
{
    GlobalID id;
    id.Generate();
    return Str(id.GetText());
}

/// Memory identifiers of the entries: one per run and match set.
inline std::string MemoryId(const V2MatchSet& set, const OldRun& run)
{
    // Joins the first four groups of the set's identifier, 24 characters with the hyphens, to the
    // last group of the run's. Set 21000000-0000-4000-8000-000000000001 and a run ending in
    // 00c04fc964ff give 21000000-0000-4000-8000-00c04fc964ff. As it is computed and not stored,
    // the entry, the reference and the classes agree on it. AssignIds must have run before.
    return set.id.substr(0, 24) + run.id.substr(24);
}

inline void AssignIds(V2MatchSet& set)
{
    // The whole tree gets its identifiers before anything is written, because a parent's file
    // lists those of its children.
    set.id = NewId();
    for (V2MatchSet& child : set.children)
        AssignIds(child);
}

inline void WriteSet(const std::string& base, const V2MatchSet& set, bool root,
                     const std::vector<V2MatchSet>& rootChildren)
{
    // Writes the set's own file, then those of its children. All sets lie side by side in base,
    // each in a folder named by its identifier, whatever their depth in the tree.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Match_Set Name=\"" + set.name +
                       "\" Is_Dige=\"" + (set.dige ? "1" : "0") + "\"><Comment>" + set.name +
                       " comment</Comment><Id>" + set.id + "</Id><Path>" + base + "</Path>";
    if (set.master != nullptr)
        text += "<Reference><Id>" + NewId() + "</Id><Path>master.xml</Path><Image><Id>" +
                set.master->id + "</Id><Path>" + set.master->path + "</Path></Image></Reference>";
    text += "<Gels>";
    for (const OldRun* run : set.entries)
        text += "<Gel><MemoryId>" + MemoryId(set, *run) + "</MemoryId><Id>" + NewId() +
                "</Id><Path>" + base + "/" + set.id + "/" + run->id + ".gel</Path><Image><Id>" +
                run->id + "</Id><Path>" + run->path + "</Path></Image></Gel>";
    if (set.reference != nullptr)
        text += "<Reference>" + MemoryId(set, *set.reference) + "</Reference>";
    text += "</Gels><Match_Set>";
    // The root record has no children of its own, so they come from the separate list. Below the
    // root that list is empty and unused.
    const std::vector<V2MatchSet>& children = root ? rootChildren : set.children;
    for (const V2MatchSet& child : children)
        text += "<Match_Set><Id>" + child.id + "</Id><Path>" + base + "</Path></Match_Set>";
    text += "</Match_Set></Match_Set>\n";
    fs::create_directories(base + "/" + set.id);
    TempFolder::WriteBytes(base + "/" + set.id + "/" + set.id + ".txt", text);
    for (const V2MatchSet& child : children)
        WriteSet(base, child, false, {});
}

inline const V2MatchSet* FindEntrySet(const std::vector<V2MatchSet>& sets, const OldRun* run)
{
    // Searches depth first: a set's own entries, then its sub-sets, then the next set. A run that
    // is in both a set and its sub-set is therefore found in the outer one. Runs are compared by
    // address, not by identifier.
    for (const V2MatchSet& set : sets)
    {
        if (std::find(set.entries.begin(), set.entries.end(), run) != set.entries.end())
            return &set;
        if (const V2MatchSet* found = FindEntrySet(set.children, run))
            return found;
    }
    return nullptr;
}

inline std::string ClassXml(const V2Class& cls, const std::vector<V2MatchSet>& sets)
{
    std::string text = "<Class Name=\"" + cls.name + "\"><Comment>" + cls.name + "</Comment>";
    // Sub-classes come before the class's own Gels element.
    for (const V2Class& child : cls.children)
        text += ClassXml(child, sets);
    text += "<Gels>";
    for (const OldRun* run : cls.runs)
        if (const V2MatchSet* set = FindEntrySet(sets, run))
            text += "<Gel><Id>" + MemoryId(*set, *run) + "</Id></Gel>";
    return text + "</Gels></Class>";
}
} // namespace v2_detail

/// A version-16 project file at folder/name.prj with its match-set files in folder/MatchSets;
/// the raw MS-Runs are runs (missing files allowed), recorded with kind.
inline std::string WriteV2Project(const std::string& folder, const std::string& name,
                                  const std::vector<const OldRun*>& runs,
                                  std::vector<V2MatchSet>& sets,
                                  const std::vector<V2Class>& classes, int kind = 1)
{
    using namespace v2_detail;
    const std::string base = folder + "/MatchSets";
    V2MatchSet root{"MatchSets", false, {}, nullptr, nullptr, {}, ""};
    // The root is assigned its identifier here, while the caller's sets get theirs through the
    // reference and keep them, so a test can look up the files afterwards.
    root.id = NewId();
    for (V2MatchSet& set : sets)
        AssignIds(set);
    // Must follow the assignment of all identifiers, since both the folder names and the memory
    // identifiers are made from them.
    WriteSet(base, root, true, sets);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Version>16</Version>"
                       "<User><Creator>carl</Creator><Creation_Date>02/11/2009 16:45:10"
                       "</Creation_Date></User><Properties><Name>" +
                       name + "</Name><Id>" + NewId() +
                       "</Id><Comment>second</Comment></Properties><Folder Name=\"MS-Runs\">"
                       "<Type>0</Type><Comment>all</Comment><Gels>";
    // By default the kind the MS image files record: a process that did not write them checks it.
    for (const OldRun* run : runs)
        text += "<Gel><Id>" + run->id + "</Id><Path>" + run->path + "</Path><Type>" +
                std::to_string(kind) + "</Type></Gel>";
    // The project names only the root match set. The others are reached from its file, each
    // through the list in its parent.
    text += "</Gels></Folder><Match_Set><Id>" + root.id + "</Id><Path>" + base +
            "</Path></Match_Set><Classes><Class Name=\"Classes\"><Comment></Comment>";
    // The given classes are wrapped in one outer class named Classes, which has no entries itself.
    // They need sets with their identifiers assigned, for the memory identifiers.
    for (const V2Class& cls : classes)
        text += ClassXml(cls, sets);
    text += "<Gels></Gels></Class></Classes><Reports><Set Name=\"Reports\"><Comment></Comment>"
            "</Set></Reports><Documents><Set Name=\"Documents\"><Comment></Comment></Set>"
            "</Documents></Project>\n";
    const std::string file = folder + "/" + name + ".prj";
    fs::create_directories(folder);
    TempFolder::WriteBytes(file, text);
    return file;
}
