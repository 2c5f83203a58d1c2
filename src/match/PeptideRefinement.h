#pragma once

#include <memory>
#include <vector>

struct MatchingElt;

class BasePairTable;
class Gel;
class NCmd;

/// Takes back what matching did to gel's peaks: created peaks are removed, attached isotopes
/// leave their groups, moved isotopes go back to their groups; then the matches are rebuilt
/// (matchSet may be null). With a command, an all-peaks undo record is pushed on gel's undo
/// list before the first change. Whether anything changed.
bool ResetPeptideModifications(BasePairTable* matchSet, Gel& gel, NCmd* command);
/// Attaches each isotope of gel's moved-isotope list back to its group (the last pair first),
/// clearing its attached mark, then empties the list. A pair whose group has left the MS-Run is
/// dropped.
void RestoreMovedIsotopes(Gel& gel);
/// Re-pairs the isotopes of each charge group of side a with those of its best partner group
/// on side b on one isotope offset, when the two groups choose each other; the isotope pairs of
/// a group without a partner group are dissolved.
void RealignPeptideIsotopes(std::vector<std::unique_ptr<MatchingElt>>& a,
                            std::vector<std::unique_ptr<MatchingElt>>& b);
