#pragma once

#include "base/NString.h"
#include "msrun/GlobalID.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LandmarkManagerSnapShot;
class NPopulation;
class NPopulationLeaf;

/// Snapshots of the matches of root match sets taken before a drop moves MS-Runs, and the
/// restoring of those matches among the new leaves afterwards. Held in memory for one drop.
class MatchManagerTool
{
public:
    /// The matches of one root match set.
    class PairsSnapShot
    {
    public:
        /// One peak of one match: its identifier and the identity of its MS-Run file.
        class SpotSnapShot
        {
        public:
            SpotSnapShot(std::int32_t peakId, const GlobalID& file) : id(peakId), file(file) {}
            virtual ~SpotSnapShot() = default;

            std::int32_t id;
            GlobalID file;
        };
        using Match = std::vector<std::unique_ptr<SpotSnapShot>>;

        PairsSnapShot() = default;
        virtual ~PairsSnapShot() = default;

        /// The root's matches in match order, each from its last peak to its first; empty for a
        /// root whose matches are not loaded.
        void Take(NPopulation* root);
        [[nodiscard]] const std::vector<Match>& GetMatches() const { return m_matches; }

    private:
        std::vector<Match> m_matches;
    };

    /// The snapshot of one root match set, keyed by the root's identifier.
    class DataSnapShot
    {
    public:
        explicit DataSnapShot(NPopulation* root);

        virtual ~DataSnapShot();
        [[nodiscard]] const PairsSnapShot& GetPairs() const { return m_pairs; }
        /// The root's landmarks when the snapshot was taken.
        [[nodiscard]] const LandmarkManagerSnapShot& GetLandmarks() const { return *m_landmarks; }
        /// The data-file identifier text of the MS-Run whose file identity text is file; empty
        /// for none.
        [[nodiscard]] NString DataIdOf(const NString& file) const;
        [[nodiscard]] const GlobalID& GetRootId() const { return m_rootId; }
        /// The identifier equals id: the hashes of the text forms, then the 16 bytes.
        [[nodiscard]] bool HasRootId(const GlobalID& id, std::size_t idHash) const;

    private:
        PairsSnapShot m_pairs;
        std::unique_ptr<LandmarkManagerSnapShot> m_landmarks;
        std::unordered_map<std::string, NString> m_dataIds; // by file identity text
        GlobalID m_rootId;
        std::size_t m_rootHash;
    };

    /// At most one snapshot per root match set.
    class DataSnapShotManager
    {
    public:
        DataSnapShotManager() = default;
        DataSnapShotManager(const DataSnapShotManager&) = delete;
        DataSnapShotManager& operator=(const DataSnapShotManager&) = delete;
        virtual ~DataSnapShotManager() = default;

        /// The held snapshot of root, else a new one of it (the caller has loaded its matches).
        DataSnapShot& GetSnapShot(NPopulation* root);
        /// The held snapshot of the root with that identifier, or null.
        [[nodiscard]] DataSnapShot* FindSnapShot(const GlobalID& rootId) const;
        [[nodiscard]] int GetCount() const { return int(m_snapShots.size()); }

    private:
        std::vector<std::unique_ptr<DataSnapShot>> m_snapShots;
    };

    /// What a drop hands over for one source root match set.
    struct RestoreSource
    {
        NString rootId;                       // text form of the source root's identifier
        bool sameRoot = false;                // the items stayed inside that root
        std::vector<NString> files;           // text forms of the moved MS-Run files' identities
        std::vector<NPopulationLeaf*> leaves; // the new leaf of each file, in the same order
        NPopulation* target = nullptr;        // the root match set that received them
    };

    /// Re-creates, in every target root, the matches of the moved MS-Runs among their new
    /// leaves from the snapshots, loading each target's matches (which opens its MS-Runs) for
    /// the time of the restore, and writes the target's match-set file. A leaf is marked
    /// matched only when one of its peaks went into a recorded match. Answers how many
    /// matches of two moved peaks or more could not be restored in full (peaks not found, a
    /// target that could not be loaded).
    static int RestoreMatches(const std::vector<RestoreSource>& sources,
                              const DataSnapShotManager& manager);
    /// The leaf's MS-Run file identity: the identity matches are carried by.
    [[nodiscard]] static const GlobalID& FileIdOf(const NPopulationLeaf& leaf);
    /// The text of the drop's message for lost matches; empty for none.
    static void LostMatchesText(int lost, NString& out);
};
