#pragma once

#include "base/NDynamicArray.h"
#include "base/NFile.h"
#include "base/NModificationNotifier.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "base/QColor.h"
#include "msrun/GlobalID.h"
#include "project/Tree.h"
#include "project/ViewManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BaseSpot;
class FilePathConvert;
class Gel;
class GelID;
template <class T> class Ptr;
class GelPane;
class KeptXMLElement;
class LandmarkModel;
class MatchSet;
class NClassRoot;
class NFileBatch;
class NFilePath;
class NInputXML;
class NOutputXML;
class NPopulationLeaf;
class NodePairTable;
class NProject;
class NUserInfo;
class PopulationLoader;
class PopulationProperties;
class XMLNode;

/// A node of a match-set tree: a match set, a sub match set, a DIGE node (Dige) or an MS-Run
/// leaf (NPopulationLeaf). A root owns the data its whole tree shares (RootData).
class NPopulation : public Tree<NPopulation>
{
public:
    using RuntimeClass = TRuntimeClass<NPopulation>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    /// Node kinds; a fusion leaf carries kFusionBit beside kLeaf.
    static constexpr std::uint32_t kNode = 0;
    static constexpr std::uint32_t kLeaf = 1;
    static constexpr std::uint32_t kDige = 2;
    static constexpr std::uint32_t kFusionBit = 4;

    /// Detection types of a root.
    static constexpr std::int32_t kDetectEachRun = 256;
    static constexpr std::int32_t kHierarchicalFusion = 512;
    static constexpr std::int32_t kFlat = 1024;
    static constexpr std::int32_t kHierarchical = 2048;

    /// What a root holds for its whole tree.
    class RootData
    {
    public:
        explicit RootData(NPopulation& root);
        RootData(const RootData&) = delete;
        RootData& operator=(const RootData&) = delete;
        ~RootData();

        [[nodiscard]] NClassRoot& GetClassRoot() { return *m_classRoot; }
        [[nodiscard]] const NClassRoot& GetClassRoot() const { return *m_classRoot; }
        /// The reports of the match set listen to it.
        [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }
        /// The landmark elements of the match-set file while they are loaded; null otherwise.
        [[nodiscard]] KeptXMLElement* GetLandmarks() const { return m_landmarks.get(); }
        void SetLandmarks(std::unique_ptr<KeptXMLElement> landmarks);
        /// The root's own loader: the parts its sheets and reports use.
        [[nodiscard]] PopulationLoader& GetLoader() { return *m_loader; }
        /// The match table while the matches are loaded; null otherwise.
        [[nodiscard]] MatchSet* GetMatchSet() const { return m_matchSet.get(); }
        void SetMatchSet(std::unique_ptr<MatchSet> matchSet);

        /// The landmark manager of the tree while one lives (not owned; it lets go of the node
        /// when this data goes).
        LandmarkModel* landmarkManager = nullptr;
        /// References taken on the landmarks and on the matches by the loaders.
        int landmarkUsers = 0;
        int matchUsers = 0;
        std::int32_t detectionType = kDetectEachRun;
        std::int32_t editionType = 2;
        bool locked = false;
        float massStep = 0.01f;
        /// The match-set file as last read or written: a file still the same and holding no
        /// pair table and no landmarks is not read back before it is written again.
        NFile::Stamp storedStamp;
        bool storedHasParts = true;
        /// The landmark elements as that file holds them (null: none), while keptValid: a save
        /// of a file still the same writes them without reading it again.
        std::unique_ptr<KeptXMLElement> keptLandmarks;
        bool keptValid = false;

    private:
        std::unique_ptr<NClassRoot> m_classRoot;
        std::unique_ptr<KeptXMLElement> m_landmarks;
        NModificationNotifier::Object m_notifier;
        std::unique_ptr<PopulationLoader> m_loader;
        std::unique_ptr<MatchSet> m_matchSet;
    };

    /// Observes the root's loaded matches (MatchSet): the node's has-matches flag follows its
    /// column in the parent's pair table, and its tree item is refreshed.
    class MatchesListener : public NModificationNotifier::Listener
    {
    public:
        explicit MatchesListener(NPopulation& node) : m_node(node) {}
        void OnNotify() override;

    private:
        NPopulation& m_node; // owns this
    };

    /// A match-set node of project (may be null), with a new identifier and user info.
    explicit NPopulation(NProject* project);
    /// Removes the name from the project's list, destroys the fusion leaf when it is no child,
    /// the children (the last first) and the root data.
    ~NPopulation() override;

    // Tree operations.
    /// Takes the node out of its tree and destroys it: a leaf leaves the fusion sources first;
    /// the parent's reference and fusion follow; a root leaves its project's match sets; a
    /// match-set node's folder is deleted with its content when it lies in the project's
    /// "MatchSet" folder.
    void Delete() override;
    /// Puts the node after sibling among newParent's children (first when sibling is absent).
    bool MoveAfter(NPopulation* newParent, NPopulation* sibling) override;
    /// Within the parent only the order changes. Into another parent (asking first when it is a
    /// series with matches): the node's files move into the new parent's folder (nothing
    /// changes when they cannot), a root's classes join the new tree's and it leaves the
    /// project's match sets, the files are rebound and both trees' match-set files written.
    bool MoveTo(NPopulation* newParent, int& index) override;
    bool MoveNextTo(NPopulation* sibling) override;
    /// The tree's flags, an open modified fusion MS-Run, and for a root its open modified
    /// MS-Runs, its class tree and its pair tables.
    [[nodiscard]] bool IsModified() const override;
    /// No pair table of the node or below it is marked modified (true without one).
    [[nodiscard]] bool NoPairTableModified() const;
    /// The node and every node below it, breadth first.
    static void CollectAllNodes(NPopulation* node, std::vector<NPopulation*>& out);

    virtual void Clear();
    /// A match set's folder, match-set file and fusion files take the new name; an MS-Run leaf
    /// renames its MS-Run. False, nothing changed, for an invalid or equal name or when a file
    /// cannot take it.
    virtual bool Rename(const NBaseString& newName);
    /// Nothing for the same name (case-sensitive); otherwise the project's list of match-set
    /// names follows and the node is marked modified.
    virtual void SetName(const NBaseString& name);
    /// A leaf adds itself; a node passes the call to each child when deep.
    virtual void CollectLeaves(std::vector<NPopulationLeaf*>& out, bool deep);
    /// Every leaf below, fusion leaves too unless skipFusion.
    virtual void CollectAllLeaves(std::vector<NPopulationLeaf*>& out, bool skipFusion);
    /// Moves child to the front (the reference); nothing when it is first or absent.
    virtual void SetReference(NPopulation* child);
    /// The first child; none without children or with the fusion leaf alone.
    [[nodiscard]] virtual NPopulation* GetReference() const;
    [[nodiscard]] virtual NPopulationLeaf* GetReferenceLeaf();
    /// The panes that show the open MS-Runs of the leaves below.
    virtual void CollectPanes(NDynamicArray<GelPane*>& out);
    /// Destroys all children, the last first.
    virtual void DeleteChildren();
    [[nodiscard]] virtual bool ChildrenAreLeaves() const;
    /// The node's name; a leaf's is the base name of its data file.
    virtual void GetFileName(NString& out) const;
    /// After a project's match sets are read: passed down, the last child first.
    virtual void AfterRead();
    /// Some peak below row match of the node's pair table is selected in a pane (a leaf: the
    /// peak at that position of its open MS-Run).
    [[nodiscard]] virtual bool IsMatchSelected(int match);
    /// Appends the peaks below row match of the node's pair table, the last column first (a
    /// leaf: the peak at that position of its open MS-Run, unless peaks are being detected).
    virtual void CollectMatchPeaks(int match, std::vector<BaseSpot*>& peaks);

    // Kind and fields.
    [[nodiscard]] std::uint32_t GetKind() const { return m_kind; }
    [[nodiscard]] bool IsLeaf() const { return (m_kind & kLeaf) != 0; }
    [[nodiscard]] bool IsDige() const { return m_kind == kDige; }
    [[nodiscard]] bool IsFusionLeaf() const { return (m_kind & kFusionBit) != 0; }
    [[nodiscard]] NProject* GetProject() const { return m_project; }
    void SetProject(NProject* project) { m_project = project; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] const NString& GetComment() const { return m_comment; }
    void SetComment(const NBaseString& comment) { m_comment = comment; }
    [[nodiscard]] NUserInfo& GetUserInfo() { return *m_userInfo; }
    [[nodiscard]] const NUserInfo& GetUserInfo() const { return *m_userInfo; }
    [[nodiscard]] const GlobalID& GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const GlobalID& identifier) { m_identifier = identifier; }
    [[nodiscard]] bool IsSeries() const { return m_series; }
    void SetSeries(bool series) { m_series = series; }
    [[nodiscard]] bool HasMatches() const { return m_hasMatches; }
    void SetHasMatches(bool hasMatches) { m_hasMatches = hasMatches; }
    [[nodiscard]] bool GetNormalizeFlag() const { return m_normalize; }
    void SetNormalizeFlag(bool normalize) { m_normalize = normalize; }
    [[nodiscard]] const QColor& GetDisplayColour() const { return m_displayColour; }
    [[nodiscard]] std::int32_t GetVisitMark() const { return m_visitMark; }
    void SetVisitMark(std::int32_t mark) { m_visitMark = mark; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    [[nodiscard]] MatchesListener& GetMatchesListener() { return m_matchesListener; }
    [[nodiscard]] RootData* GetRootData() const { return m_rootData.get(); }
    /// The root data of this node's root.
    [[nodiscard]] RootData* GetTreeRootData() const;
    /// The node's "PairsTable" element of the match-set file while the matches are loaded.
    [[nodiscard]] KeptXMLElement* GetPairTable() const { return m_pairTable.get(); }
    void SetPairTable(std::unique_ptr<KeptXMLElement> table);
    /// The node's pair table of the loaded match set; null otherwise. Owned by the node.
    [[nodiscard]] NodePairTable* GetMatchTable() const { return m_matchTable.get(); }
    void SetMatchTable(std::unique_ptr<NodePairTable> table);
    [[nodiscard]] bool HasPairTableLoaded() const { return m_pairTableLoaded; }
    /// A table for the node, its children as columns, when it has none (through the installed
    /// NodePairTable maker; nothing without one).
    void CreatePairTable();
    /// Drops the node's table; what it held stays as the node's kept stored element (with its
    /// modified mark), so that the next write keeps it.
    void DeletePairTable();
    /// Tables for node's tree: when its root has none, the root and every node lacking one get
    /// one (built, breadth first) and take the stored rows, from the kept elements when the
    /// tree holds them, else from the match-set file (none without a file). False, the built
    /// tables dropped again, when they cannot be read. True, nothing built, without a maker:
    /// the stored elements are then kept as text.
    static bool LoadPairTables(NPopulation* node, std::vector<NPopulation*>& built);
    /// LoadPairTables for a and b, each unless it is a leaf or a DIGE node of a tree detected
    /// MS-Run by MS-Run; false at the first failure.
    static bool EnsurePairTables(NPopulation* a, NPopulation* b, std::vector<NPopulation*>& builtA,
                                 std::vector<NPopulation*>& builtB);
    /// DeletePairTable of each node.
    static void DeletePairTables(const std::vector<NPopulation*>& nodes);
    void SetPairTableLoaded(bool loaded);
    /// The matches change the node's pair table; a written match-set file clears the mark.
    [[nodiscard]] bool IsPairTableModified() const { return m_pairTableModified; }
    void SetPairTableModified(bool modified) { m_pairTableModified = modified; }

    // Navigation.
    [[nodiscard]] int CountChildren() const;
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] NPopulationLeaf* GetFusionLeaf() const { return m_fusionLeaf; }
    [[nodiscard]] const std::vector<NPopulationLeaf*>& GetFusionSources() const
    {
        return m_fusionSources;
    }
    /// Gives the node new root data (destroying what it had).
    void CreateRootData();
    /// The open MS-Runs of the leaves below, in leaf order.
    void GetOpenGels(NDynamicArray<Gel*>& out, bool skipFusion);
    /// Every non-leaf node below, in preorder.
    void CollectSubMatchSets(std::vector<NPopulation*>& out);
    /// Fires the change notifier of the root data (called on a root).
    void NotifyRootChanged();
    /// Tells the listeners of the peaks of every open MS-Run of root's tree (fusions skipped)
    /// that peak values changed: the normalised values of one MS-Run depend on its reference's.
    static void NotifyPeakListeners(NPopulation* root);

    [[nodiscard]] static NPopulation* CommonAncestor(NPopulation* a, NPopulation* b);
    [[nodiscard]] static NPopulation* FindCommonAncestor(const std::vector<NPopulation*>& nodes);
    /// The node itself for a leaf, its leaves otherwise (all of them when deep).
    static void CollectLeavesOf(NPopulation* node, bool deep, std::vector<NPopulationLeaf*>& out);
    using LeafPredicate = bool (*)(const NPopulationLeaf& leaf, const void* data);
    [[nodiscard]] static NPopulationLeaf* FindLeaf(NPopulation* node, bool deep,
                                                   LeafPredicate predicate, const void* data);
    /// The file names from the root down to node, joined by '\'.
    static void GetPathName(const NPopulation* node, NString& out);
    /// The names below the root down to node, joined by '\'.
    static void GetRelativeName(const NPopulation* node, NString& out);
    [[nodiscard]] static bool IsNormalized(const NPopulation* node);
    /// value in the scale of the root's reference MS-Run.
    [[nodiscard]] static float NormalizeToRoot(NPopulation* node, float value);
    [[nodiscard]] static bool IsIndividuallyDetected(const NPopulation* node);
    /// A DIGE node of a tree detected MS-Run by MS-Run: its matches are those of its peaks.
    [[nodiscard]] static bool IsDigeOfEachRunTree(const NPopulation* node);

    // Folders and files.
    /// A root's folder is the project's "MatchSet" folder + its name; a sub match set's its
    /// parent's + its name; a leaf's its parent's.
    void GetFolder(NFilePath& out) const;
    /// The folder + the file name + ".gda" for a leaf, ".mda" otherwise.
    void GetFilePath(NFilePath& out) const;
    /// The folder + the name + ".galv".
    void GetFusionImagePath(NFilePath& out) const;
    /// node's folder + imagePath's name with ".gda"; imagePath itself when node is null.
    static void GetDataFilePathFor(const NPopulation* node, const NFilePath& imagePath,
                                   NFilePath& out);
    /// Whether path lies inside the project's "MatchSet" folder (after resolving "." and "..").
    [[nodiscard]] bool IsInMatchSetFolder(const NFilePath& path) const;
    /// folder, the node's own, may be deleted: every name down to the node is a valid file name
    /// and it lies strictly inside the project's "MatchSet" folder, links resolved.
    [[nodiscard]] bool IsOwnFolderDeletable(const NFilePath& folder) const;
    [[nodiscard]] bool IsAncestorOf(const NPopulation* node) const;
    /// Every leaf below node (fusions skipped) takes its parent's folder for its data file and
    /// the project's "Raw Images" for its image; the fusion leaves take their node's fusion
    /// paths. Identifiers are kept and the leaves marked modified.
    static void RebindFiles(NPopulation* node);
    /// A leaf's data file, or a node's folder with its content, goes into target: copied,
    /// checked, and only then the source deleted. False, with no partial copy left, when the
    /// copy fails or target already holds that name.
    static bool MoveNodeFiles(NPopulation* node, const NFilePath& target);

    // Node makers.
    /// Kind 0 makes an NPopulation, kind 2 a Dige; any other kind none.
    [[nodiscard]] static NPopulation* NewNode(NProject* project, const NBaseString& name,
                                              std::uint32_t kind, const NBaseString& comment,
                                              bool series);
    /// NewNode added at index; its folder is created when missing (only inside the project's
    /// "MatchSet" folder).
    NPopulation* CreateChild(const NBaseString& name, std::uint32_t kind,
                             const NBaseString& comment, bool series, int index);
    /// A node of the model's kind, comment and series flag named name, added at index.
    NPopulation* CreateLike(const NBaseString& name, const NPopulation& model, int index);
    /// Replaces the fusion (destroying the current fusion leaf): a leaf becomes the last child
    /// with the fusion bit and sources; none empties the sources and unlocks the root.
    static void SetFusionSimple(NPopulation* node, NPopulationLeaf* leaf,
                                const std::vector<NPopulationLeaf*>& sources);
    /// Removes leaf from the fusion sources of node and every ancestor.
    static void RemoveFromFusionSources(NPopulation* node, NPopulationLeaf* leaf);

    // MS-Run leaves.
    /// A new leaf of the two identities added at index; the parent is marked modified.
    static NPopulationLeaf* AddLeaf(NPopulation* parent, const GelID& data, const GelID& image,
                                    int index);
    /// "Create MS-Runs": a leaf for the MS-Run of an image of the project's "Raw Images" folder,
    /// its data file (named after the image) in parent's folder. None, told, on failure. When
    /// opened is given, it receives the leaf's open MS-Run, whose save is left to the caller.
    static NPopulationLeaf* AddMSRun(NPopulation* parent, const GelID& image, int index,
                                     bool checkSheets, Ptr<Gel>* opened = nullptr);
    /// A leaf in parent for a copy of source's MS-Run data over imagePath; none on failure.
    /// With a batch its data file is staged there: nothing may read it before the commit.
    static NPopulationLeaf* CopyLeafInto(NPopulation* parent, NPopulationLeaf& source,
                                         const NFilePath& imagePath, bool withoutPeaks,
                                         int index, NFileBatch* batch = nullptr);
    /// The sheet guard: true when no pane shows an MS-Run of node's match set. Otherwise the
    /// guard's message, and when asked, a question whose "Yes" closes those sheets (true when
    /// all closed; the message is then empty).
    static bool CanModify(NPopulation* node, const NBaseString& title, NString& message,
                          bool ask);
    /// True unless node is a series with matched children and the user refuses the question.
    static bool ConfirmSeriesModification(NPopulation* node, const NBaseString& question);
    /// A series' matched children are no longer matched (the matches are not loaded).
    static void DeleteSeriesMatches(NPopulation* node);

    // Choices.
    /// The selection dialog of the children's names (the fusion leaf left out); the chosen one
    /// becomes the reference. False when cancelled; true without children. With a title the
    /// dialog carries it and asks for the node's reference in its text.
    static bool ChooseReference(NPopulation* node, const char* title = nullptr);
    /// Each child's references in order (stopping at the first refusal), then the node's own
    /// when it has none or when always asked (DIGE nodes are not asked again).
    static bool EnsureReferences(NPopulation* node, bool alwaysAsk, const char* title = nullptr);
    /// The selection dialog of the detection types; the chosen type becomes the root's. False
    /// with a warning for an empty node; true otherwise, also when cancelled.
    static bool ChooseDetectionType(NPopulation* node, bool offerPerMSRun);
    /// When different, the root's detection type becomes type and the root is modified.
    static void SetDetectionType(NPopulation* root, std::int32_t type);
    /// The match sets holding two or more of gels (the nearest common ancestor of each pair of
    /// their leaves; DIGE nodes only when allowed), by increasing depth, with labels for a
    /// choice: "name   ( reference, child, ...)", a child's name marked "~" when the node's
    /// pair table holds no match between it and the reference and, when asked, "*" when its
    /// open MS-Run is not normalised.
    static void ListCandidateMatchSets(const std::vector<Gel*>& gels,
                                       std::vector<NPopulation*>& nodes,
                                       std::vector<NString>& labels, bool allowDige,
                                       bool markUnnormalised);
    /// The leaves (fusion leaves skipped) of every match set of node's project whose image path
    /// is imagePath.
    static void FindLeavesOfImage(const NFilePath& imagePath, const NPopulation* node,
                                  std::vector<NPopulationLeaf*>& out);
    /// An image in some project's "Raw Images" with a data file below a "MatchSet": the image
    /// moves into parent's project's "Raw Images" and the data file into parent's folder.
    static void RebaseLeafPaths(const NPopulation* parent, NFilePath& imagePath,
                                NFilePath& dataPath);

    // The match-set file.
    /// Writes the root's match-set file, with the matches and landmarks the file held when they
    /// are not loaded. False, the tree still modified and the file untouched, on failure.
    bool WriteFile();
    /// Items 1 to 15 of the node element, then the MS-Run entry and the children.
    static void WriteTree(NPopulation* node, bool withMatches, bool withPath, NOutputXML& writer);
    static void WriteNode(NPopulation* node, bool withMatches, bool withPath,
                          NOutputXML& writer);
    static void WriteGelEntry(const NPopulationLeaf& leaf, NOutputXML& writer);
    static void WriteFusion(const NPopulation& node, NOutputXML& writer);
    /// The description of the node element under the reader. Names that fail the file-name
    /// rule are renamed (with a message).
    static bool ReadNode(NInputXML& reader, PopulationProperties& description, NProject* project,
                         const NFilePath& file);
    static NPopulation* ReadChild(NPopulation* parent, NInputXML& reader,
                                  const FilePathConvert* converter, const NFilePath& file);
    static void ReadChildren(NPopulation* node, const PopulationProperties& description,
                             NInputXML& reader, const FilePathConvert* converter,
                             const NFilePath& file);
    static void ReadFusion(NPopulation* node, NInputXML& reader,
                           const FilePathConvert* converter);
    static void ReadLeafGels(NInputXML& reader, const FilePathConvert* converter,
                             NPopulation* parent, std::vector<NPopulationLeaf*>& out);
    static void ReadClasses(NPopulation* root, NInputXML& reader);
    /// Moves every class of source's class tree, in order, to the end of target's root's.
    static void MergeClassTree(NPopulation* target, NPopulation* source);
    /// Reads the kept pair-table elements (parts 4) and landmarks (parts 1) of a root from its
    /// file: the "Load MatchSet" error and false when the file does not open; otherwise the
    /// result of reading the matches (true without parts 4).
    bool LoadFile(int parts);

    // Loading and saving (on a root).
    /// Loads the landmarks and matches through the root's own loader, resets the normalisation
    /// of MS-Runs computed against another reference, and restores the enabled peaks kept in
    /// "Current Active Peaks" when the matches were not loaded before. On failure every fusion
    /// of the tree is removed and the result is false.
    bool Load();
    /// The root's own loader releases what it loaded.
    void Unload();
    /// Refused while a "Detect Peaks" window is open; nothing for an unchanged match set.
    /// Otherwise keeps the enabled peaks in "Current Active Peaks", saves every open modified
    /// MS-Run of the tree, then the match-set file when the tree changed; true when every save
    /// succeeded (what failed stays modified).
    bool Save();
    /// A node whose reference MS-Run is open and normalised keeps the normalisation only when
    /// it was computed against the data file of the parent's reference MS-Run.
    static void CheckNormalizationReference(NPopulation* node);
    /// The match-set file of the root exists.
    [[nodiscard]] bool StoredFileExists() const;
    /// The root keeps the stored pair tables and landmarks of fileRoot, the element of its
    /// match-set file just read, as text.
    void KeepStoredText(const XMLNode& fileRoot);
    /// How many times a match-set file was read for its stored parts; for the tests and the
    /// benchmarks.
    [[nodiscard]] static int GetStoredPartsReadCount();
    /// Reads the pair tables (and the landmarks when asked) for the whole tree; an absent file
    /// gives empty ones. False, with a message and nothing kept, when they cannot be read.
    bool ReadStoredMatches(bool withLandmarks);
    /// Drops the pair tables of the whole tree.
    void DropStoredMatches();
    /// Forgets the root data of a node that is no longer a root.
    void DropRootData();

    // Fusions.
    /// The fusion leaf goes and the sources are emptied (the matches are not loaded); the leaf
    /// children are no longer propagated.
    static void RemoveFusion(NPopulation* node);
    /// RemoveFusion on the parent of every fusion leaf of node and below it.
    static void RemoveAllFusions(NPopulation* node);
    /// The fusion leaves of node and, when deep, of every node below it, each once.
    static void CollectFusionLeaves(NPopulation* node, std::vector<NPopulationLeaf*>& out,
                                    bool deep);

protected:
    NPopulation(NProject* project, std::uint32_t kind);

    std::uint32_t m_kind = kNode;

private:
    friend class NPopulationLeaf;

    /// Keeps the pair tables of node and its subtree as the file holds them; false when a node
    /// not changed since the file was written has no element there.
    static bool ReadMatches(NPopulation* node, const XMLNode& element);
    /// Whether the file opened; matchesRead tells the result of reading the matches.
    bool ReadFileParts(int parts, bool& matchesRead);
    static void UnloadPairTables(NPopulation* node);

    ViewManager m_view;
    NProject* m_project = nullptr; // not owned
    MatchesListener m_matchesListener{*this};
    NString m_name;
    NString m_comment;
    std::unique_ptr<NUserInfo> m_userInfo;
    NPopulationLeaf* m_fusionLeaf = nullptr;          // one of the children, or none
    std::vector<NPopulationLeaf*> m_fusionSources;     // not owned
    std::unique_ptr<KeptXMLElement> m_pairTable;      // while the matches are loaded
    std::unique_ptr<NodePairTable> m_matchTable;      // the loaded match set's
    const NodePairTable* m_tableReadFromKept = nullptr; // m_matchTable when read from m_pairTable
    bool m_pairTableLoaded = false;
    bool m_pairTableModified = false;
    GlobalID m_identifier;
    bool m_series = false;
    bool m_hasMatches = false;
    bool m_normalize = false;
    QColor m_displayColour{};
    std::int32_t m_visitMark;
    std::unique_ptr<RootData> m_rootData; // roots only
};

/// The question of the quantitation-result import about a match set: under the application's
/// shared question key with "Apply to all"; cancelling is offered when allowCancel is set. True
/// for yes.
[[nodiscard]] bool AskMatchSetQuestion(const NBaseString& title, const NBaseString& text,
                                       const NBaseString& detail, const NBaseString& yesText,
                                       const NBaseString& noText, bool allowCancel);

/// Appends to out every leaf of node (every leaf of its subtree when deep) that test accepts.
void CollectMatchingLeaves(NPopulation* node, bool deep, NPopulation::LeafPredicate test,
                           const void* data, std::vector<NPopulationLeaf*>& out);
/// Test for CollectMatchingLeaves, data an NFilePath: the leaf's MS-Run image is registered at
/// that path (compared byte for byte, as paths compare here). An empty path matches no leaf.
[[nodiscard]] bool LeafImagePathEquals(const NPopulationLeaf& leaf, const void* data);

/// folder/name/name.mda.
void MatchSetFilePath(const NFilePath& folder, const NBaseString& name, NFilePath& out);
/// path with "." and ".." resolved and repeated separators removed, without touching the disk.
void NormalizeLexically(const NFilePath& path, NFilePath& out);
/// path lies inside folder (or is folder) once both are resolved.
[[nodiscard]] bool IsPathInside(const NFilePath& path, const NFilePath& folder);
/// While one is current on its thread, IsPathInside resolves each folder once: a checked path
/// that is no link is resolved through its folder's kept resolution; the path itself is looked
/// at on every check. For work that checks many paths of the same folders at once.
class ResolvedFolders
{
public:
    ResolvedFolders();
    ResolvedFolders(const ResolvedFolders&) = delete;
    ResolvedFolders& operator=(const ResolvedFolders&) = delete;
    ~ResolvedFolders();

    /// The one current on this thread; null when there is none.
    [[nodiscard]] static ResolvedFolders* GetCurrent();
    /// The resolved form of folder (as realpath gives it), kept after its first resolution;
    /// false when it does not resolve.
    bool Resolve(const std::string& folder, std::string& out);

private:
    ResolvedFolders* m_previous;
    std::map<std::string, std::string> m_resolved;
};
/// A path read from a file: out is the path itself, or, when it climbs with "..", the path
/// normalised (NormalizeLexically); false when that ends outside folder, the folder that the
/// reading file names. Paths without ".." are left as they are (a stored network path too).
[[nodiscard]] bool ResolveStoredPath(const NFilePath& stored, const NFilePath& folder,
                                     NFilePath& out);
