#pragma once

#include "base/NDynamicArray.h"
#include "match/MatchingTool.h"
#include "prefs/MSMatchingParameters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

class AllSpotsUndo;
class BasePairTable;
class BaseMapping;
class BaseSpot;
class Charge;
class Gel;
class NCmd;
class NPopulation;
class Warp1D;

struct MatchingElt;

/// An element's candidates: a run of entries in storage that the matching state owns, so that
/// tens of thousands of lists cost no allocation each. Entries leave by erase; they are placed
/// only by the matching state (Place, then push_back up to the room it made).
class CandidateList
{
public:
    using iterator = MatchingElt**;
    using const_iterator = MatchingElt* const*;

    [[nodiscard]] iterator begin() { return m_first; }
    [[nodiscard]] iterator end() { return m_first + m_count; }
    [[nodiscard]] const_iterator begin() const { return m_first; }
    [[nodiscard]] const_iterator end() const { return m_first + m_count; }
    [[nodiscard]] std::reverse_iterator<iterator> rbegin() { return std::reverse_iterator(end()); }
    [[nodiscard]] std::reverse_iterator<iterator> rend() { return std::reverse_iterator(begin()); }
    [[nodiscard]] std::size_t size() const { return std::size_t(m_count); }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    [[nodiscard]] MatchingElt* front() const { return *m_first; }
    /// Removes the entry at, keeping the order of the others.
    void erase(iterator at)
    {
        std::copy(at + 1, end(), at);
        --m_count;
    }

    /// Moves the list to storage, which has room for the entries and those to come.
    void Place(MatchingElt** storage)
    {
        std::copy(begin(), end(), storage);
        m_first = storage;
    }
    void push_back(MatchingElt* e) { m_first[m_count++] = e; }

private:
    MatchingElt** m_first = nullptr;
    int m_count = 0;
};

/// One peak taking part in a matching, with its position in the reference's axes.
struct MatchingElt
{
    /// warp (when given) carries the peak's pixel onto axesGel's grid; ownGel gives the
    /// normalisation of the intensity.
    MatchingElt(BaseSpot* peak, const Gel& ownGel, const Gel& axesGel, const BaseMapping* warp);
    /// As above, with ownGel's normalisation slope and offset given.
    MatchingElt(BaseSpot* peak, const Gel& axesGel, const BaseMapping* warp,
                std::pair<float, float> normalization);
    /// Both axis values are defined.
    [[nodiscard]] bool HasPosition() const;

    /// Elements come from blocks kept for reuse: a matching makes and drops tens of thousands.
    static void* operator new(std::size_t size);
    static void operator delete(void* element, std::size_t size);

    CandidateList candidates; // the other side's, not owned
    MatchingElt* partner = nullptr;
    BaseSpot* peak;
    double mz = 0.0;
    double rt = 0.0;
    float intensity = 0.0f;
    /// As the candidate search or the last peptide view of the element's side read them: the
    /// charge of a grouped isotope's group (0 otherwise), that group (null otherwise; set by
    /// the views only) and the peak's place among its members.
    int charge = 0;
    int position = -1;
    int groupSize = 0; // that group's member count as read with the above (0 without a group)
    Charge* group = nullptr;
};

/// The working state of one matching.
class MatchingState
{
public:
    MatchingState();
    ~MatchingState();
    MatchingState(const MatchingState&) = delete;
    MatchingState& operator=(const MatchingState&) = delete;

    /// Elements of the isotope peaks (kinds 2 and 4) of both MS-Runs, the run's carried onto
    /// the reference's grid through the warp of the row pairs; true when both sides have one.
    bool BuildElements(const Gel& reference, const Gel& run, const std::vector<int>& referenceRows,
                       const std::vector<int>& runRows);
    /// Candidates within dm in m/z and dt in time, bounds included; isotopes of groups of other
    /// charges are never candidates of one another.
    void FindCandidates(double dm, double dt);
    /// Pairs by decreasing intensity, with take-overs, until a pass takes none over.
    void AssignGreedy();
    /// The peaks of the paired reference elements, in list order, and of their partners.
    void ExtractPairs(std::vector<BaseSpot*>& reference, std::vector<BaseSpot*>& run) const;

    std::vector<std::unique_ptr<MatchingElt>> referenceElements;
    std::vector<std::unique_ptr<MatchingElt>> runElements;
    /// The elements' group, charge, position and group size are those BuildElements read from
    /// the peaks, and no peak has changed since: the first peptide views and the candidate
    /// search take them instead of reading the peaks again. Whoever changes peaks or elements
    /// in between clears it.
    bool groupsRecorded = false;
    std::unique_ptr<Warp1D> forward;
    std::unique_ptr<Warp1D> inverse;

private:
    /// The chosen candidate of e (null: none); takeOver tells that it had a partner.
    MatchingElt* ChooseBestCandidate(MatchingElt& e, bool& takeOver);

    std::vector<std::unique_ptr<MatchingElt*[]>> m_candidateStores; // the candidate lists' entries
};

/// (|a.intensity - c.intensity| / si + |a.mz - c.mz| / sm + |a.rt - c.rt| / sr) / 9; a term whose
/// sum is 0 counts 0.
[[nodiscard]] double CandidateScore(const MatchingElt& a, const MatchingElt& c, double si,
                                    double sm, double sr);

/// The MS matcher.
class MatchingMS : public MatchingTool
{
public:
    using MatchingTool::MatchingTool;

    /// Pairs the isotopes of run's MS-Run with those of partner's and writes the pairs into the
    /// partner's parent's table; the tolerances go with the run's MS-Run. Always true.
    bool Match(NPopulation* partner, NPopulation* run, int& created) override;
    /// The landmark rows of both MS-Runs, the last landmark first.
    static void GetLandmarkAnchors(const Gel& reference, const Gel& run,
                                   std::vector<int>& referenceRows, std::vector<int>& runRows);
    /// Makes the isotope pairs agree for whole charge groups, pairs the groups, gathers matched
    /// lone isotopes into groups and completes isotope envelopes; then rebuilds the matches.
    void RefinePeptideMatching(MatchingState& state, Gel& reference, Gel& run);
    /// With a command: before gel's first change in this run, an all-peaks undo record of it;
    /// created (after they joined gel) are stated absent in that record, so undoing removes them.
    void RecordPeaksUndo(Gel& gel, const NDynamicArray<BaseSpot*>* created = nullptr);

    MatchTolerances tolerances;
    NCmd* command = nullptr; // the running command, for the peak undo records (not owned)

private:
    std::vector<std::pair<const Gel*, AllSpotsUndo*>> m_records; // owned by the undo lists
};

/// Empties the rows of node's table without an entry of its reference leaf; when any was
/// emptied, the matches are rebuilt.
void ClearRowsWithoutReference(NPopulation* node, BasePairTable& matchSet);
