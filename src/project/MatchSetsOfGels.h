#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <vector>

class Gel;
class NPopulation;

/// The match-set nodes that hold two or more of gels (the nearest common ancestor of each pair
/// of their leaves; DIGE nodes only when allowDige), each once, by increasing depth; names
/// (when given) gets their names.
void FindMatchSetsOfGels(const std::vector<Gel*>& gels, std::vector<NPopulation*>& nodes,
                         std::vector<NString>* names, bool allowDige);

/// The nearest common ancestor of gels' leaves that is not an MS-Run data node (see
/// NPopulation::IsIndividuallyDetected). None, after the message "The selected MS-Runs are not
/// in the same matchSet." under "Cannnot be done" in a box titled title, when an MS-Run has no
/// leaf, the leaves lie in different trees, or there is no MS-Run.
[[nodiscard]] NPopulation* GetCommonMatchSetNode(const NDynamicArray<Gel*>& gels,
                                                 const NBaseString& title);
