#pragma once

#include <vector>

class NPopulation;

/// Which parts of match-set roots a user (a sheet, a report, an operation) has loaded, so that
/// it can release them again. Parts: kLandmarks, kMatches, and kReleaseMatches (with kMatches:
/// the matches are released on unload). Each load takes one reference of each part on the
/// root; each unload gives them back, and the last reference drops what was read. A load of
/// the landmarks also holds one reference of the root's landmark model while it lasts.
class PopulationLoader
{
public:
    static constexpr int kLandmarks = 1;
    static constexpr int kReleaseMatches = 2;
    static constexpr int kMatches = 4;

    PopulationLoader() = default;
    PopulationLoader(const PopulationLoader&) = delete;
    PopulationLoader& operator=(const PopulationLoader&) = delete;
    /// UnloadAll.
    virtual ~PopulationLoader();

    /// Takes the parts of mask on root, reading from its match-set file what is not held yet.
    /// False, nothing recorded and no reference kept, when the file cannot be read.
    bool Load(NPopulation* root, int mask);
    /// Releases the parts recorded for root once; its entry goes with the unload of its last
    /// load, or once the root holds neither part.
    void Unload(NPopulation* root);
    /// Unload of every recorded root in order, once per load; a recorded node that is no longer
    /// a root loses its root data. The lists are emptied.
    void UnloadAll();
    /// Forgets every entry without releasing anything (its roots are being destroyed).
    void Forget();

    /// The mask recorded for root; 0 when it has no entry.
    [[nodiscard]] int GetMask(const NPopulation* root) const;
    [[nodiscard]] int GetCount() const { return int(m_roots.size()); }

private:
    [[nodiscard]] int Find(const NPopulation* root) const;
    void Erase(int at);

    std::vector<NPopulation*> m_roots; // not owned
    std::vector<int> m_masks;          // parallel to m_roots
    std::vector<int> m_loads;          // parallel to m_roots: loads not yet unloaded
    std::vector<int> m_landmarkHolds;  // parallel to m_roots: references of the root's landmarks
};
