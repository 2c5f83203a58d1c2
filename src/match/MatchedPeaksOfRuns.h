#pragma once

#include <vector>

class BaseSpot;
class Gel;
class NPopulation;

/// The peaks of the rows of node's stored table that hold entries in more than one of the
/// columns above the MS-Runs (the children of node stamped for them), gathered over those
/// columns only, the last column first.
void CollectMatchedPeaksOfRuns(NPopulation* node, const std::vector<Gel*>& runs,
                               std::vector<BaseSpot*>& out);
