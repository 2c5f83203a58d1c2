#pragma once

#include "base/NModificationNotifier.h"
#include "msrun/GelID.h"
#include "msrun/GelPtr.h"
#include "project/NPopulation.h"

#include <memory>
#include <vector>

class GlobalID;
class NFileBatch;
class SpotsManager;
class TagParts;

/// A leaf of a match-set tree: one MS-Run, by its image file and by the MS-Run data file that
/// holds its work in this match set (in the parent's folder).
class NPopulationLeaf : public NPopulation
{
public:
    using RuntimeClass = TRuntimeClass<NPopulationLeaf, NPopulation>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    /// Observes the peaks of the leaf's open MS-Run: the detected flag follows them.
    class SpotsListener : public NModificationNotifier::Listener
    {
    public:
        explicit SpotsListener(NPopulationLeaf& leaf) : m_leaf(leaf) {}
        void OnNotify() override;

    private:
        NPopulationLeaf& m_leaf;
    };

    /// A leaf of project named after its own new identifier, on copies of the two identities.
    NPopulationLeaf(const GelID& data, const GelID& image, NProject* project);
    /// Leaves the fusion sources of every ancestor first.
    ~NPopulationLeaf() override;

    void CollectLeaves(std::vector<NPopulationLeaf*>& out, bool deep) override;
    void CollectAllLeaves(std::vector<NPopulationLeaf*>& out, bool skipFusion) override;
    [[nodiscard]] NPopulation* GetReference() const override { return nullptr; }
    [[nodiscard]] NPopulationLeaf* GetReferenceLeaf() override { return this; }
    void CollectPanes(NDynamicArray<GelPane*>& out) override;
    [[nodiscard]] bool ChildrenAreLeaves() const override { return false; }
    void GetFileName(NString& out) const override;
    void AfterRead() override {}
    [[nodiscard]] bool IsMatchSelected(int match) override;
    void CollectMatchPeaks(int match, std::vector<BaseSpot*>& peaks) override;
    /// RenameMSRun.
    bool Rename(const NBaseString& newName) override;

    [[nodiscard]] GelID& GetDataID() { return m_data; }
    [[nodiscard]] const GelID& GetDataID() const { return m_data; }
    [[nodiscard]] GelID& GetImageID() { return m_image; }
    [[nodiscard]] const GelID& GetImageID() const { return m_image; }
    /// The MS-Run the registry holds open for the data file, or null.
    [[nodiscard]] Gel* GetOpenGel() const;
    [[nodiscard]] bool IsDetected() const { return m_detected; }
    void SetDetected(bool detected) { m_detected = detected; }
    [[nodiscard]] bool IsPropagated() const { return m_propagated; }
    void SetPropagated(bool propagated) { m_propagated = propagated; }
    [[nodiscard]] bool ContainsFusionSpots() const { return m_containsFusionSpots; }
    void SetContainsFusionSpots(bool contains) { m_containsFusionSpots = contains; }
    /// The kind with the fusion bit added (the leaf becomes its parent's fusion leaf).
    void MarkAsFusion() { m_kind |= kFusionBit; }

    /// The ring of peak managers: the MS-Run puts its peaks at the front when opened for the
    /// leaf, and the leaf listens to them.
    void LinkSpotsManager(SpotsManager& spots);
    /// The peak managers of the ring that still exist, the last linked first.
    [[nodiscard]] std::vector<SpotsManager*> GetSpotsManagers() const;

    /// Opens the leaf's MS-Run from its data file (or shares the open one) and puts its peaks in
    /// the ring. False, out empty, when it cannot be opened (told to the user).
    static bool OpenGel(NPopulationLeaf& leaf, Ptr<Gel>& out);
    /// The parts the match set keeps for gel: 10, 20 to 22 and 5, then with peaks 11, 1 (18 in a
    /// DIGE node), 7, 25 and 27, and 26. False, told to the user, during a peak detection.
    static bool FillTags(TagParts& tags, Gel& gel, bool inDige, bool withoutPeaks);
    /// Writes the data file from the open MS-Run, then saves the MS-Run's own parts. Refused,
    /// with a message, for a data file outside the project's "MatchSet" folder.
    [[nodiscard]] static bool SaveMSRun(NPopulationLeaf& leaf);
    /// A data file at dataPath for a copy of source's MS-Run naming imagePath, its identifiers
    /// those of a copy with a new identifier (given back). With a batch the file is staged
    /// there and appears when the batch commits.
    [[nodiscard]] static bool CopyMSRunData(NPopulationLeaf& source, const NFilePath& dataPath,
                                            const NFilePath& imagePath, bool withoutPeaks,
                                            GlobalID& identifier, NFileBatch* batch = nullptr);
    /// The data file of the leaf's MS-Run written with the image identity's entry (staged in
    /// batch when given).
    [[nodiscard]] static bool WriteDataFile(const NFilePath& path, const GelID& image,
                                            const TagParts& tags, NFileBatch* batch = nullptr);
    /// The data file names newImagePath in place of its stored image path (slot 10 too).
    /// Refused, with a message, for a data file outside the project's "MatchSet" folder.
    [[nodiscard]] static bool UpdateImagePath(NPopulationLeaf& leaf, const NFilePath& newImagePath);
    /// The data identity takes identifier and path (with the image's kind).
    static void RebindDataFile(NPopulationLeaf& leaf, const NFilePath& path,
                               const GlobalID& identifier);
    /// The image identity takes path, keeping its identifier and kind.
    static void RebindImageFile(NPopulationLeaf& leaf, const NFilePath& path);
    /// Gives the image file and the data files of every leaf of the project that uses it the
    /// new name; on a failure the names already given are taken back.
    [[nodiscard]] static bool RenameMSRun(NPopulationLeaf& leaf, const NBaseString& newName);

private:
    GelID m_data;
    GelID m_image;
    bool m_detected = false;
    bool m_propagated = true;
    bool m_containsFusionSpots = false;
    // One listener per linked peak manager, the last linked first; a destroyed manager
    // detaches its listener.
    std::vector<std::unique_ptr<SpotsListener>> m_ring;
};
