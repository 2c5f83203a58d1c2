#pragma once

#include <vector>

class LandmarkManagerSnapShot;
class NPopulation;
class NPopulationLeaf;
class NStringArray;

/// After moved left oldRoot's tree for destination's, the landmarks of its MS-Runs follow:
/// rows keeping fewer than two placed anchors go from the old tree; both files are written
/// when a row moved.
void MoveLandmarks(NPopulation* oldRoot, NPopulation* moved, NPopulation* destination);

/// Copies the placed anchors of sourceLeaves[i] to destinationLeaves[i], from the manager of
/// source's root to that of destination's; with write, the destination's file is written when
/// anything was copied.
void CopyLandmarks(NPopulation* source, NPopulation* destination,
                   const std::vector<NPopulationLeaf*>& sourceLeaves,
                   const std::vector<NPopulationLeaf*>& destinationLeaves, bool write);

/// Writes the snapshot's rows into the manager of destination's root: an anchor goes to the
/// column of leaves[k], where identifiers[k] is its MS-Run file's identifier text. With reuse,
/// row i goes to the manager's row i (rows are appended where it has fewer).
void RestoreLandmarks(NPopulation* destination, const LandmarkManagerSnapShot& snapshot,
                      const NStringArray& identifiers, const std::vector<NPopulationLeaf*>& leaves,
                      bool reuse);

/// The first leaf of node (node itself, or with recursive those below it) that predicate accepts.
[[nodiscard]] NPopulationLeaf* FindMatchSetLeaf(NPopulation* node,
                                                bool (*predicate)(const NPopulationLeaf& leaf,
                                                                  const void* data),
                                                const void* data, bool recursive);
/// Appends node when it is a leaf; with recursive, every leaf below it.
void CollectMatchSetLeaves(NPopulation* node, std::vector<NPopulationLeaf*>& out, bool recursive);
