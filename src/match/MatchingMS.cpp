/*
 * Matches the isotope peaks of two LC-MS runs one to one and stores the pairs in the match set.
 * MatchingMS::Match drives the steps: landmarks give anchor rows, the anchors give a warp, and
 * MatchingState turns the peaks of both runs into elements on the reference's axes. FindCandidates
 * then lists the possible partners within the tolerances, AssignGreedy settles the competition for
 * them, and ExtractPairs reads the result after the peptide refinement. The steps build on each
 * other and have to run in this order. The last warp and the memory of the elements are kept per
 * thread.
 */
#include "match/MatchingMS.h"

#include "base/QPoint.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/PeptideRefinement.h"
#include "match/PopulationPairTable.h"
#include "match/Warp1D.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>

namespace
{
/// The charge of a grouped isotope's group; 0 otherwise.
int GroupCharge(const BaseSpot& peak)
{
    if (peak.GetKind() != BaseSpot::kGroupedIsotope)
        return 0;
    // Only charges have grouped isotopes.
    BaseSpot* parent = peak.GetParent();
    assert(parent->RuntimeCast(Charge::s_runtimeInfo) != nullptr);
    return static_cast<const Charge*>(parent)->GetCharge();
}

/// The last warp this thread's matcher computed, with everything it was computed from: a match
/// set is matched again and again against the same landmarks.
struct WarpMemo
{
    // While this is false the other members may be stale or half copied and must not be used.
    bool valid = false;
    WarpGrid reference;
    WarpGrid run;
    std::vector<int> referenceRows;
    std::vector<int> runRows;
    Warp1D forward;
    Warp1D inverse;
};

/// Same size, unit and values bit for bit.
bool SameAxis(const WarpAxis& a, const WarpAxis& b)
{
    // Comparing bits makes a NaN equal to itself and 0.0 differ from -0.0, so at worst a warp is
    // computed again. The empty test keeps null data pointers away from memcmp.
    return a.size == b.size && a.unit == b.unit && a.values.size() == b.values.size() &&
           (a.values.empty() ||
            std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0);
}

bool CopyWarp(const Warp1D& from, Warp1D& to)
{
    to.SetXInAxisUnits(from.IsXInAxisUnits());
    to.SetYInAxisUnits(from.IsYInAxisUnits());
    return to.GetXTable().Copy(from.GetXTable(), true) &&
           to.GetYTable().Copy(from.GetYTable(), true);
}

/// forward and inverse as ComputeWarp1DFromGrids makes them from the first pairs of the row
/// lists, taken from this thread's memo when its inputs are the same.
void ComputeMatchingWarp(const Gel& reference, const Gel& run,
                         const std::vector<int>& referenceRows, const std::vector<int>& runRows,
                         Warp1D& forward, Warp1D& inverse)
{
    thread_local WarpMemo memo;
    WarpGrid referenceGrid = WarpGrid::FromGel(reference);
    WarpGrid runGrid = WarpGrid::FromGel(run);
    // Rows pair up by index and the surplus of the longer list is ignored: 5 and 4 rows make 4
    // anchors.
    const std::size_t count = std::min(referenceRows.size(), runRows.size());
    // The sizes are compared before the contents, so std::equal stays inside both lists. The
    // copies come last in the condition: when one fails, the warp is computed anew and written
    // over what was copied.
    if (memo.valid && memo.referenceRows.size() == count && memo.runRows.size() == count &&
        std::equal(memo.referenceRows.begin(), memo.referenceRows.end(), referenceRows.begin()) &&
        std::equal(memo.runRows.begin(), memo.runRows.end(), runRows.begin()) &&
        SameAxis(memo.reference.x, referenceGrid.x) &&
        SameAxis(memo.reference.y, referenceGrid.y) && SameAxis(memo.run.x, runGrid.x) &&
        SameAxis(memo.run.y, runGrid.y) && CopyWarp(memo.forward, forward) &&
        CopyWarp(memo.inverse, inverse))
        return;
    AnchorList anchors;
    for (std::size_t i = 0; i < count; ++i)
        anchors.Add(referenceRows[i], runRows[i]);
    int scratch = 0;
    // The memo becomes valid only when the computation and both copies succeed, as a failure can
    // leave its warps out of step with its recorded inputs.
    memo.valid =
        ComputeWarp1DFromGrids(referenceGrid, runGrid, anchors, &forward, &inverse, &scratch) &&
        CopyWarp(forward, memo.forward) && CopyWarp(inverse, memo.inverse);
    if (!memo.valid)
        return;
    // The grids are moved from last, when nothing below needs them any more.
    memo.reference = std::move(referenceGrid);
    memo.run = std::move(runGrid);
    memo.referenceRows.assign(referenceRows.begin(), referenceRows.begin() + std::ptrdiff_t(count));
    memo.runRows.assign(runRows.begin(), runRows.begin() + std::ptrdiff_t(count));
}

// Null when there is no node, no reference leaf or no open gel for that leaf.
Gel* ReferenceGelOf(NPopulation* node)
{
    NPopulationLeaf* leaf = node != nullptr ? node->GetReferenceLeaf() : nullptr;
    return leaf != nullptr ? leaf->GetOpenGel() : nullptr;
}

/// Sorts side by key(element) with std::sort, comparing keys only: the keys sit beside the
/// elements, so that no comparison goes through a pointer. The order, ties included, is the
/// one std::sort gives the elements themselves under the same comparison.
template <class Key>
void SortBy(std::vector<std::unique_ptr<MatchingElt>>& side, Key key)
{
    using Value = decltype(key(*side.front()));
    std::vector<std::pair<Value, MatchingElt*>> keyed;
    keyed.reserve(side.size());
    for (std::unique_ptr<MatchingElt>& e : side)
        keyed.emplace_back(key(*e), e.get());
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // All slots give up their elements before one is refilled; otherwise reset would delete an
    // element that another entry of keyed still points to. The elements themselves stay where they
    // are, so candidate and partner pointers survive the sort.
    for (std::unique_ptr<MatchingElt>& e : side)
        (void)e.release();
    for (std::size_t i = 0; i < side.size(); ++i)
        side[i].reset(keyed[i].second);
}

void SortByMz(std::vector<std::unique_ptr<MatchingElt>>& side)
{
    if (!side.empty())
        SortBy(side, [](const MatchingElt& e) { return e.mz; });
}

/// Blocks of one element each. They come in chunks that stay for the process (a few megabytes
/// at most for the largest matching) and are handed out in address order, so that a matching's
/// elements lie in the order it makes them; a deleted block is handed out again first, and once
/// no block is in use the chunks are handed out from their start again. Each thread has its
/// own blocks, so no lock is taken per element. A block deleted on another thread is never
/// handed out again (no chunk is ever released); its thread then keeps reusing deleted blocks
/// without starting its chunks over.
class ElementBlocks
{
public:
    /// Never destroyed: elements may be deleted as the process ends.
    static ElementBlocks& Get()
    {
        thread_local auto* blocks = new ElementBlocks();
        return *blocks;
    }

    void* Take()
    {
        ++m_inUse;
        // Returned blocks go first; fresh ones come from the current chunk.
        if (Block* block = m_free)
        {
            m_free = block->next;
            return block;
        }
        // The current chunk is used up, so the next one is taken. It may already exist from an
        // earlier round, which is why a new chunk is allocated only when the index reaches the end
        // of the list.
        if (m_used == kChunkBlocks)
        {
            ++m_chunk;
            m_used = 0;
        }
        if (m_chunk == m_chunks.size())
            m_chunks.push_back(std::make_unique<Block[]>(kChunkBlocks));
        return &m_chunks[m_chunk][m_used++];
    }

    void Give(void* element)
    {
        auto* block = static_cast<Block*>(element);
        if (!Owns(block))
            return;
        block->next = m_free;
        m_free = block;
        // With the last block back, every block is free and the chunks start over. The free list
        // has to be emptied with them: its blocks lie in the same chunks and would otherwise be
        // handed out twice.
        if (--m_inUse == 0)
        {
            m_free = nullptr;
            m_chunk = 0;
            m_used = 0;
        }
    }

private:
    // A free block keeps the link to the next free one in the bytes that an element occupies while
    // it is in use, so the list needs no memory of its own.
    union Block
    {
        Block* next;
        alignas(MatchingElt) std::byte bytes[sizeof(MatchingElt)];
    };
    static constexpr std::size_t kChunkBlocks = 4096;

    [[nodiscard]] bool Owns(const Block* block) const
    {
        // std::less gives a total order even for pointers into different arrays, where the
        // built-in comparison promises none.
        for (const std::unique_ptr<Block[]>& chunk : m_chunks)
            if (std::less_equal<>()(chunk.get(), block) &&
                std::less<>()(block, chunk.get() + kChunkBlocks))
                return true;
        return false;
    }

    Block* m_free = nullptr;
    std::vector<std::unique_ptr<Block[]>> m_chunks;
    std::size_t m_chunk = 0; // the chunk blocks are handed out from
    std::size_t m_used = 0;  // blocks of that chunk handed out
    std::size_t m_inUse = 0;
};

/// The normalisation slope and offset of gel's peaks.
std::pair<float, float> NormalizationOf(const Gel& gel)
{
    // A gel without a spots manager gets slope 1 and offset 0, which leave intensities as they
    // are.
    float slope = 1.0f;
    float offset = 0.0f;
    if (const SpotsManager* spots = const_cast<Gel&>(gel).GetSpotsManager())
        spots->GetNormalization(slope, offset);
    return {slope, offset};
}
} // namespace

MatchingElt::MatchingElt(BaseSpot* peak, const Gel& ownGel, const Gel& axesGel,
                         const BaseMapping* warp)
    : MatchingElt(peak, axesGel, warp, NormalizationOf(ownGel))
{
}

MatchingElt::MatchingElt(BaseSpot* peak, const Gel& axesGel, const BaseMapping* warp,
                         std::pair<float, float> normalization)
    : peak(peak)
{
    // The position is mapped in pixels first and turned into axis values second, with the axes of
    // axesGel. Run peaks given with the reference gel as axesGel and a warp thus land on the
    // reference's scale and can be compared with its peaks directly.
    QPoint position(peak->GetX(), peak->GetY());
    if (warp != nullptr)
    {
        QPoint mapped;
        warp->Map(position, mapped);
        position = mapped;
    }
    // Both values stay kNoValue when the warp yields no pixel in either direction; HasPosition
    // then keeps the element out of the candidate search.
    double values[2] = {kNoValue, kNoValue};
    if (position.x != kNoPixel && position.y != kNoPixel)
        axesGel.PixelToValue(position, values);
    mz = values[0];
    rt = values[1];
    // Normalisation is that of the peak's own gel, not of axesGel: a value of 200 with slope 1.5
    // and offset 10 gives 310.
    intensity = peak->GetValue(0) * normalization.first + normalization.second;
}

void* MatchingElt::operator new(std::size_t size)
{
    // A request of another size, as a larger derived class would make, does not fit a block and
    // goes to the global allocator. The delete below applies the same size test, so memory returns
    // to where it came from.
    return size == sizeof(MatchingElt) ? ElementBlocks::Get().Take() : ::operator new(size);
}

void MatchingElt::operator delete(void* element, std::size_t size)
{
    if (element == nullptr)
        return;
    if (size == sizeof(MatchingElt))
        ElementBlocks::Get().Give(element);
    else
        ::operator delete(element);
}

bool MatchingElt::HasPosition() const
{
    return std::isfinite(mz) && std::isfinite(rt) && mz != kNoValue && rt != kNoValue;
}

MatchingState::MatchingState() : forward(CreateWarp1D()), inverse(CreateWarp1D()) {}

MatchingState::~MatchingState() = default;

// Fills both sides with elements for the isotope peaks of the two gels and answers whether neither
// side is empty. The warp is computed first, since the run's elements are placed through its
// inverse. Clearing both sides before building returns their blocks, so the new elements can lie
// in order again.
bool MatchingState::BuildElements(const Gel& reference, const Gel& run,
                                  const std::vector<int>& referenceRows,
                                  const std::vector<int>& runRows)
{
    ComputeMatchingWarp(reference, run, referenceRows, runRows, *forward, *inverse);
    referenceElements.clear();
    runElements.clear();
    const NDynamicArray<BaseSpot*>& referencePeaks =
        const_cast<Gel&>(reference).GetSpotsManager()->GetSpots();
    const NDynamicArray<BaseSpot*>& runPeaks = const_cast<Gel&>(run).GetSpotsManager()->GetSpots();
    referenceElements.reserve(std::size_t(referencePeaks.GetCount()));
    runElements.reserve(std::size_t(runPeaks.GetCount()));
    const std::pair<float, float> referenceNormalization = NormalizationOf(reference);
    const std::pair<float, float> runNormalization = NormalizationOf(run);
    // Each element's group is read here, while the peaks are met in store order, for the
    // candidate search and the first peptide views.
    const auto add = [](std::vector<std::unique_ptr<MatchingElt>>& side, BaseSpot* peak,
                        const Gel& axes, const BaseMapping* warp,
                        std::pair<float, float> normalization)
    {
        const int kind = peak->GetKind();
        // Peaks of other kinds get no element and so take no part in the matching.
        if (kind != BaseSpot::kGroupedIsotope && kind != BaseSpot::kLoneIsotope)
            return;
        MatchingElt& e =
            *side.emplace_back(std::make_unique<MatchingElt>(peak, axes, warp, normalization));
        if (kind != BaseSpot::kGroupedIsotope)
            return;
        // Only charges have grouped isotopes.
        BaseSpot* parent = peak->GetParent();
        assert(parent->RuntimeCast(Charge::s_runtimeInfo) != nullptr);
        auto* group = static_cast<Charge*>(parent);
        const NDynamicArray<BaseSpot*>& members = group->GetChildren();
        e.group = group;
        e.charge = group->GetCharge();
        // The position within the group and the group's size are noted here too, while its member
        // list is at hand.
        e.position = members.IndexOf(peak);
        e.groupSize = members.GetCount();
    };
    // The peaks lie anywhere in memory: each peak, then its group, then the group's member
    // list are fetched some steps ahead, each once the step before has arrived.
    const auto addAll = [&add](std::vector<std::unique_ptr<MatchingElt>>& side,
                               const NDynamicArray<BaseSpot*>& peaks, const Gel& axes,
                               const BaseMapping* warp, std::pair<float, float> normalization)
    {
        // Peak 20, for example, is fetched at step 8, its group at step 14, the start of the
        // group's member list at step 17, and all three are used at step 20. The distances affect
        // speed only, not the result.
        constexpr int kAhead = 12;
        constexpr int kGroupAhead = 6;
        constexpr int kMembersAhead = 3;
        const int n = peaks.GetCount();
        for (int i = 0; i < n; ++i)
        {
            if (i + kAhead < n)
                __builtin_prefetch(peaks[i + kAhead]);
            if (i + kGroupAhead < n)
                if (const BaseSpot* group = peaks[i + kGroupAhead]->GetParent())
                {
                    __builtin_prefetch(group);
                    __builtin_prefetch(&group->GetChildren());
                }
            if (i + kMembersAhead < n)
                if (const BaseSpot* group = peaks[i + kMembersAhead]->GetParent();
                    group != nullptr && group->GetChildren().GetCount() > 0)
                    __builtin_prefetch(&group->GetChildren()[0]);
            add(side, peaks[i], axes, warp, normalization);
        }
    };
    // Both sides use the reference's axes; the run's peaks pass through the inverse warp to get
    // there, the reference's need none.
    addAll(referenceElements, referencePeaks, reference, nullptr, referenceNormalization);
    addAll(runElements, runPeaks, reference, inverse.get(), runNormalization);
    // FindCandidates relies on this flag to skip reading the charges, so it may be set only once
    // they are stored in the elements.
    groupsRecorded = true;
    return !referenceElements.empty() && !runElements.empty();
}

// Gives each positioned element the elements of the other side that lie within dm in m/z and dt in
// retention time, limits included, and whose charge does not conflict. With dm 0.5 a reference
// element at 500.0 accepts 499.5 to 500.5. Both sides are left sorted by m/z.
void MatchingState::FindCandidates(double dm, double dt)
{
    // Elements without a position take no part (and no undefined value reaches a comparison).
    // What the window compares lies in one list per side, in m/z order.
    struct Point
    {
        double mz;
        double rt;
        int charge;
        MatchingElt* element;
    };
    const auto gather = [this](std::vector<std::unique_ptr<MatchingElt>>& side)
    {
        // Charges are read before the sort, while the elements and their peaks lie in the
        // order they were made in (BuildElements read them already).
        if (!groupsRecorded)
            for (const auto& e : side)
                e->charge = GroupCharge(*e->peak);
        SortByMz(side);
        std::vector<Point> points;
        points.reserve(side.size());
        for (const auto& e : side)
            if (e->HasPosition())
                points.push_back({e->mz, e->rt, e->charge, e.get()});
        return points;
    };
    const std::vector<Point> refs = gather(referenceElements);
    const std::vector<Point> runs = gather(runElements);

    // Twice over the same windows: candidates counted, then listed in lists of their size.
    std::vector<int> refCounts(refs.size(), 0);
    std::vector<int> runCounts(runs.size(), 0);
    for (const int pass : {0, 1})
    {
        // The references rise in m/z, so the lower limit never falls and a run element passed over
        // once is too low for all later ones. The window start therefore moves forward only,
        // instead of being searched anew for each reference.
        std::size_t s = 0;
        for (std::size_t i = 0; i < refs.size(); ++i)
        {
            const Point& q = refs[i];
            while (s < runs.size() && runs[s].mz < q.mz - dm)
                ++s;
            // The remaining references lie at least as high, so they have no candidates either.
            if (s == runs.size())
                break;
            for (std::size_t k = s; k < runs.size() && runs[k].mz <= q.mz + dm; ++k)
            {
                const Point& r = runs[k];
                if (r.rt < q.rt - dt || r.rt > q.rt + dt)
                    continue;
                // Charge 0 means that no group gave one, and it goes with any charge; two known
                // charges have to agree.
                if (q.charge != 0 && r.charge != 0 && q.charge != r.charge)
                    continue;
                // Both passes must accept exactly the same pairs: the room set aside after this
                // count is all that the second pass may fill.
                if (pass == 0)
                {
                    ++refCounts[i];
                    ++runCounts[k];
                    continue;
                }
                q.element->candidates.push_back(r.element);
                r.element->candidates.push_back(q.element);
            }
        }
        if (pass == 0)
        {
            // One store holds every list: the lists already made move into it too.
            std::size_t total = 0;
            // Candidates listed by an earlier call are counted in, since they move along.
            for (std::size_t i = 0; i < refs.size(); ++i)
                total += refs[i].element->candidates.size() + std::size_t(refCounts[i]);
            for (std::size_t k = 0; k < runs.size(); ++k)
                total += runs[k].element->candidates.size() + std::size_t(runCounts[k]);
            // Earlier stores are kept: an element without a position is not in refs or runs, so a
            // list it already has is not moved out of its old store.
            m_candidateStores.push_back(std::make_unique<MatchingElt*[]>(total));
            MatchingElt** next = m_candidateStores.back().get();
            for (std::size_t i = 0; i < refs.size(); ++i)
            {
                CandidateList& list = refs[i].element->candidates;
                // The room is the old entries plus the counted ones: a list with 2 entries and 3
                // to come takes 5 slots, and the next list starts right behind them.
                const std::size_t room = list.size() + std::size_t(refCounts[i]);
                list.Place(next);
                next += room;
            }
            for (std::size_t k = 0; k < runs.size(); ++k)
            {
                CandidateList& list = runs[k].element->candidates;
                const std::size_t room = list.size() + std::size_t(runCounts[k]);
                list.Place(next);
                next += room;
            }
        }
    }
}

// Lower is better. Each difference counts as its share of the sum over the competitors, which
// makes intensity, m/z and time comparable: differences 2, 0.1 and 1 with sums 8, 0.4 and 4 give
// 0.25 each and a score of 0.75 / 9. A sum of 0 means that the competitors do not differ, and its
// term drops out. The common divisor does not change the ranking.
double CandidateScore(const MatchingElt& a, const MatchingElt& c, double si, double sm, double sr)
{
    const auto term = [](double difference, double sum)
    { return sum != 0.0 ? difference / sum : 0.0; };
    return (term(std::fabs(double(a.intensity - c.intensity)), si) +
            term(std::fabs(a.mz - c.mz), sm) + term(std::fabs(a.rt - c.rt), sr)) /
           9.0;
}

// Answers the candidate that e may take now, or null when it has none or loses its best one to the
// present partner. takeOver reports that the best candidate was already taken, whoever wins,
// because the loser then has to look again in another round. The caller sets the links of the new
// pair.
MatchingElt* MatchingState::ChooseBestCandidate(MatchingElt& e, bool& takeOver)
{
    takeOver = false;
    if (e.candidates.empty())
        return nullptr;
    MatchingElt* best = e.candidates.front();
    // A lone candidate needs no scoring.
    if (e.candidates.size() > 1)
    {
        double si = 0.0;
        double sm = 0.0;
        double sr = 0.0;
        for (const MatchingElt* c : e.candidates)
        {
            si += std::fabs(e.intensity - c->intensity);
            sm += std::fabs(e.mz - c->mz);
            sr += std::fabs(e.rt - c->rt);
        }
        best = nullptr;
        double bestScore = 0.0;
        // The list is walked from its end and a later find must be strictly better, so of equal
        // scores the one nearest the end wins.
        for (auto it = e.candidates.rbegin(); it != e.candidates.rend(); ++it)
        {
            const double score = CandidateScore(e, **it, si, sm, sr);
            if (best == nullptr || score < bestScore)
            {
                best = *it;
                bestScore = score;
            }
        }
    }
    MatchingElt* p = best->partner;
    if (p == nullptr)
        return best;
    takeOver = true;
    // For the contest the sums run over the two rivals for best, not over the candidates of e. If
    // e is 1 away from best in all three measures and p is 3 away, the sums are 4, e scores 0.75 /
    // 9 against 2.25 / 9 for p, and e takes over.
    const double mi =
        std::fabs(e.intensity - best->intensity) + std::fabs(p->intensity - best->intensity);
    const double mm = std::fabs(e.mz - best->mz) + std::fabs(p->mz - best->mz);
    const double mr = std::fabs(e.rt - best->rt) + std::fabs(p->rt - best->rt);
    const auto drop = [](MatchingElt& from, MatchingElt* candidate)
    {
        auto at = std::find(from.candidates.begin(), from.candidates.end(), candidate);
        if (at != from.candidates.end())
            from.candidates.erase(at);
    };
    // The present partner keeps its place only with a strictly better score; a tie goes to e.
    if (CandidateScore(*p, *best, mi, mm, mr) < CandidateScore(e, *best, mi, mm, mr))
    {
        drop(e, best);
        return nullptr;
    }
    // The loser strikes best from its list, so it cannot contest it again. Each contest thus uses
    // up a list entry, which is what makes the rounds of AssignGreedy end. Until the caller links
    // the new pair, best still points to p.
    drop(*p, best);
    p->partner = nullptr;
    return best;
}

// Pairs the references with their candidates, the most intense first: the sort is ascending and
// the walk goes backwards. An element that loses its partner is tried again in the next round with
// what is left of its list, and rounds repeat until one passes without a contest. Links are set on
// both elements of a pair. The reference side stays sorted by intensity afterwards.
void MatchingState::AssignGreedy()
{
    if (!referenceElements.empty())
        SortBy(referenceElements, [](const MatchingElt& e) { return e.intensity; });
    bool again = true;
    while (again)
    {
        again = false;
        for (auto it = referenceElements.rbegin(); it != referenceElements.rend(); ++it)
        {
            MatchingElt& e = **it;
            if (e.partner != nullptr)
                continue;
            bool takeOver = false;
            MatchingElt* chosen = ChooseBestCandidate(e, takeOver);
            again = again || takeOver;
            if (chosen == nullptr)
                continue;
            e.partner = chosen;
            chosen->partner = &e;
        }
    }
}

// The two lists run in parallel: the peaks at the same index form a pair.
void MatchingState::ExtractPairs(std::vector<BaseSpot*>& reference,
                                 std::vector<BaseSpot*>& run) const
{
    reference.clear();
    run.clear();
    for (const auto& e : referenceElements)
        if (e->partner != nullptr)
        {
            reference.push_back(e->peak);
            run.push_back(e->partner->peak);
        }
}

// Gathers the y positions of the landmarks placed in both gels, as two lists paired by index. Both
// stay empty when there is no manager or it does not know one of the gels, and the warp is then
// computed without anchors.
void MatchingMS::GetLandmarkAnchors(const Gel& reference, const Gel& run,
                                    std::vector<int>& referenceRows, std::vector<int>& runRows)
{
    referenceRows.clear();
    runRows.clear();
    LandmarkManager* manager = LandmarkManager::FromGel(reference);
    if (manager == nullptr)
        return;
    const int a = manager->FindGel(reference);
    const int b = manager->FindGel(run);
    if (a < 0 || b < 0)
        return;
    constexpr int kNone = LandmarkManager::kNoPosition;
    for (int i = manager->GetRowCount() - 1; i >= 0; --i)
    {
        int xa = 0;
        int ya = 0;
        int xb = 0;
        int yb = 0;
        manager->GetPointPair(*manager->GetRow(i), a, b, xa, ya, xb, yb);
        // A point counts as missing only when both coordinates are kNone. The x positions serve
        // this test alone, as the anchors are made of rows.
        if ((xa != kNone || ya != kNone) && (xb != kNone || yb != kNone))
        {
            referenceRows.push_back(ya);
            runRows.push_back(yb);
        }
    }
}

bool MatchingMS::Match(NPopulation* partner, NPopulation* run, int& created)
{
    created = 0;
    Gel* reference = ReferenceGelOf(partner);
    Gel* runGel = ReferenceGelOf(run);
    // A run that is not open is no failure: the answer is true and created stays 0.
    if (reference == nullptr || runGel == nullptr)
        return true;
    if (tolerances.resetPeptideModifications)
    {
        // The undo record has to be taken before the reset changes the peaks, and both resets come
        // before the elements are built from them.
        RecordPeaksUndo(*reference);
        (void)ResetPeptideModifications(matchSet, *reference, nullptr);
        RecordPeaksUndo(*runGel);
        (void)ResetPeptideModifications(matchSet, *runGel, nullptr);
    }
    std::vector<int> referenceRows;
    std::vector<int> runRows;
    GetLandmarkAnchors(*reference, *runGel, referenceRows, runRows);
    MatchingState state;
    if (state.BuildElements(*reference, *runGel, referenceRows, runRows))
    {
        state.FindCandidates(tolerances.massTolerance, tolerances.timeTolerance);
        state.AssignGreedy();
    }
    // The refinement also runs when one side is empty and no candidates were searched. The pairs
    // are extracted after it.
    RefinePeptideMatching(state, *reference, *runGel);
    std::vector<BaseSpot*> referencePeaks;
    std::vector<BaseSpot*> runPeaks;
    state.ExtractPairs(referencePeaks, runPeaks);
    if (referencePeaks.empty())
        return true;
    NPopulation* node = partner->GetParent();
    if (matchSet != nullptr)
    {
        matchSet->AddMatchesOfPeaks(node, reference, runGel, referencePeaks, runPeaks, 0);
        ClearRowsWithoutReference(node, *matchSet);
    }
    // The pairs found are counted even without a match set to store them in.
    created = int(referencePeaks.size());
    // The run remembers the tolerances only when at least one pair was found, since an empty
    // result has returned above.
    runGel->SetMatchingParameters(*MSMatchingParameters::Create(tolerances));
    return true;
}

// Clears the rows of node's table that hold no entry in the column of its reference leaf. It does
// nothing for a null node, a node without a table or a reference leaf that has no column there.
void ClearRowsWithoutReference(NPopulation* node, BasePairTable& matchSet)
{
    PopulationPairTable* table = node != nullptr ? PopulationPairTable::Of(node) : nullptr;
    if (table == nullptr)
        return;
    const int column = table->FindGelColumn(node->GetReferenceLeaf());
    if (column < 0)
        return;
    bool cleared = false;
    for (int r = table->GetRowCount() - 1; r >= 0; --r)
    {
        PopulationPairTable::PairRow& row = table->GetRow(r);
        if (std::as_const(row.cells)[std::size_t(column)].empty())
        {
            row.Clear();
            cleared = true;
        }
    }
    // The update runs once after the loop, and not at all when no row was cleared.
    if (cleared)
        (void)matchSet.UpdateAllMatches(true);
}
