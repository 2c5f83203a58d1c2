#pragma once

#include <vector>

class Gel;
class NPopulation;
class NBaseString;
class NormalizationParameter;

/// The node a child is matched against: its parent's reference child, or in a series the child
/// before it. None without parent, for the reference child itself and for a series' first child.
[[nodiscard]] NPopulation* GetMatchPartner(const NPopulation* node);
/// The open MS-Run of the node's reference leaf; null when there is none or it is not open.
[[nodiscard]] Gel* GetReferenceGel(NPopulation* node);
/// Tags, in a new pass, the leaf of each MS-Run and every ancestor of it.
void StampAncestorsOfGels(const std::vector<Gel*>& runs);
/// The node was tagged by the last StampAncestorsOfGels.
[[nodiscard]] bool IsStampedInPass(const NPopulation* node);
/// Counts the matches of the runs with their partners below the nodes and, when there are any,
/// asks whether to clear them ("Matching", question as main text); true when nothing is to be
/// cleared or the answer is "Yes".
[[nodiscard]] bool ConfirmClearingMatches(const std::vector<Gel*>& runs,
                                          const std::vector<NPopulation*>& nodes,
                                          const NBaseString& question);
/// The normalisation of the first open MS-Run leaf under the partner's parent that carries one
/// (fusion leaves skipped); null when none.
[[nodiscard]] const NormalizationParameter* FindPartnerNormalization(NPopulation* partner);
/// The MS-Run exists and holds a peak; sets its peaks-present flag when it does.
[[nodiscard]] bool GelHasPeaks(Gel* ms);
