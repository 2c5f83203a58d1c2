/*
 * Turns a matching of isotopes between two MS-Runs into a matching of whole charge groups. The
 * elements of both sides point at their partners, and views built from them list the charge groups
 * with their isotopes' elements by position. Pairs are first realigned so that group faces group,
 * then isotope pairs give way to pairs of groups, with groups created or extended on the partner
 * side, and at last missing isotopes are added to paired groups. Views go stale when groups
 * change, so the order of the passes decides which must be read again. Peak changes are announced
 * beforehand through a hook that records undo, and the closing functions take the changes back.
 */
#include "match/PeptideRefinement.h"

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "match/BasePairTable.h"
#include "match/MatchingMS.h"
#include "match/Warp1D.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/Isotope.h"
#include "msrun/MSDataAccess.h"
#include "msrun/SpotsDetectionUndo.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSnapShot.h"
#include "numeric/FindRegionalExtrema.h"
#include "numeric/NImage.h"
#include "prefs/DeisotopeParameters.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace
{
using Side = std::vector<std::unique_ptr<MatchingElt>>;

/// Groups by address, open addressing: a view is built several times per matching over
/// thousands of elements.
class GroupIndex
{
public:
    /// Empties the index, sized for about count groups (it grows past them). A view's groups
    /// are at most half its elements and usually under a third: every group has an isotope or
    /// an element of its own, most have several isotopes.
    void Reset(std::size_t count)
    {
        // The size is a power of two because m_mask replaces a modulo, and at least twice count so
        // that half the slots can stay free: a count of 100 gives 256.
        std::size_t size = 64;
        while (size < 2 * count)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_count = 0;
    }

    [[nodiscard]] int Find(const BaseSpot* group) const
    {
        if (m_slots.empty())
            return -1;
        // Probing ends at a free slot, and Insert keeps at least half the slots free, so the loop
        // also ends for a group that is absent. A null group meets a free slot and gives its -1.
        for (std::size_t at = Hash(group) & m_mask;; at = (at + 1) & m_mask)
        {
            const Slot& slot = m_slots[at];
            if (slot.group == group)
                return slot.value;
            if (slot.group == nullptr)
                return -1;
        }
    }

    /// Gives group the value, adding it when not yet in the index.
    void Set(const BaseSpot* group, int value)
    {
        // A known group has its value replaced without counting it again. A second Insert would
        // leave two slots for one group, and Find would return whichever it meets first.
        if (!m_slots.empty())
            for (std::size_t at = Hash(group) & m_mask; m_slots[at].group != nullptr;
                 at = (at + 1) & m_mask)
                if (m_slots[at].group == group)
                {
                    m_slots[at].value = value;
                    return;
                }
        Insert(group, value);
    }

    /// Adds a group not yet in the index.
    void Insert(const BaseSpot* group, int value)
    {
        // The 33rd group of a 64-slot table gives 66 > 64 and doubles the table to 128 first. An
        // index without slots grows here too, from 0 to 64.
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        Place(group, value);
        ++m_count;
    }

private:
    struct Slot
    {
        const BaseSpot* group = nullptr;
        int value = -1;
    };

    static std::size_t Hash(const BaseSpot* group)
    {
        // The low four address bits hardly differ between heap objects and are dropped. The
        // product is shifted down so that the slot number comes from its higher, better mixed
        // bits.
        return std::size_t((std::uintptr_t(group) >> 4) * 0x9E3779B97F4A7C15ull >> 20);
    }

    void Place(const BaseSpot* group, int value)
    {
        std::size_t at = Hash(group) & m_mask;
        while (m_slots[at].group != nullptr)
            at = (at + 1) & m_mask;
        m_slots[at] = Slot{group, value};
    }

    void Grow()
    {
        // A slot depends on m_mask, so the old entries are placed anew under the larger one.
        // m_count stays, as no group is added.
        std::vector<Slot> old = std::move(m_slots);
        const std::size_t size = std::max<std::size_t>(64, 2 * old.size());
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        for (const Slot& slot : old)
            if (slot.group != nullptr)
                Place(slot.group, slot.value);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

/// The charge groups met among a side's elements, with their isotopes' elements.
struct PeptideView
{
    // Numbered as they are met, walking the side from its last element to its first. peptides,
    // ownElements and index grow together, and mapStarts is one entry longer.
    std::vector<Charge*> peptides;
    /// The elements of peptide p's isotopes by position in the group (-1: none) are
    /// maps[mapStarts[p]] .. maps[mapStarts[p + 1] - 1].
    std::vector<int> mapStarts{0};
    // Groups of 3 and 2 isotopes give mapStarts {0, 3, 5} and five entries here; position 1 of the
    // second group is maps[4].
    std::vector<int> maps;
    // The element whose peak is the group itself, or -1 when the group is known just through its
    // isotopes. Of several such elements the lowest index stays, since the walk runs downwards.
    std::vector<int> ownElements;
    /// The elements of group peaks, the last first.
    std::vector<int> groupElements;
    GroupIndex index;

    [[nodiscard]] int Find(const BaseSpot* group) const { return index.Find(group); }
    [[nodiscard]] std::span<const int> Map(int p) const
    {
        // The span points into maps, so it holds only until another group is added to the view.
        const int start = mapStarts[std::size_t(p)];
        return {maps.data() + start, std::size_t(mapStarts[std::size_t(p) + 1] - start)};
    }
};

/// The group of a kind 1 or kind 2 peak; only charges have kind 1 and only charges have
/// grouped isotopes, so the casts need no run-time check on this hot path.
Charge* GroupOf(BaseSpot* peak)
{
    if (peak == nullptr)
        return nullptr;
    const int kind = peak->GetKind();
    BaseSpot* group = kind == BaseSpot::kCharge           ? peak
                      : kind == BaseSpot::kGroupedIsotope ? peak->GetParent()
                                                          : nullptr;
    assert(group == nullptr || group->RuntimeCast(Charge::s_runtimeInfo) != nullptr);
    return static_cast<Charge*>(group);
}

/// GroupElementsByPeptide over a side whose first isotopes elements are isotopes with their
/// group fields recorded (by BuildElements or the last view from the peaks) from peaks that
/// have not changed since, and whose later elements are the own elements of groups: the same
/// view without reading an isotope's peak.
void GroupRecordedElementsByPeptide(const Side& elements, std::size_t isotopes, PeptideView& view)
{
    view.index.Reset(elements.size() / 3);
    view.maps.reserve(elements.size());
    constexpr int kAhead = 8;
    for (int e = int(elements.size()) - 1; e >= 0; --e)
    {
        if (e >= kAhead)
            __builtin_prefetch(elements[std::size_t(e - kAhead)].get());
        const MatchingElt& element = *elements[std::size_t(e)];
        // From index isotopes on, the element's peak is the group itself. A group first met here
        // has its map sized from its present children, one first met through an isotope from the
        // recorded groupSize; the two agree as long as no group has changed since the recording.
        if (std::size_t(e) >= isotopes)
        {
            // Only charges have elements of their own among the groups.
            assert(element.peak->RuntimeCast(Charge::s_runtimeInfo) != nullptr);
            auto* group = static_cast<Charge*>(element.peak);
            int p = view.Find(group);
            if (p < 0)
            {
                p = int(view.peptides.size());
                view.peptides.push_back(group);
                view.maps.resize(view.maps.size() + std::size_t(group->GetChildren().GetCount()),
                                 -1);
                view.mapStarts.push_back(int(view.maps.size()));
                view.ownElements.push_back(-1);
                view.index.Insert(group, p);
            }
            view.ownElements[std::size_t(p)] = e;
            view.groupElements.push_back(e);
            continue;
        }
        Charge* group = element.group;
        if (group == nullptr)
            continue;
        int p = view.Find(group);
        if (p < 0)
        {
            p = int(view.peptides.size());
            view.peptides.push_back(group);
            view.maps.resize(view.maps.size() + std::size_t(element.groupSize), -1);
            view.mapStarts.push_back(int(view.maps.size()));
            view.ownElements.push_back(-1);
            view.index.Insert(group, p);
        }
        const int position = element.position;
        const int start = view.mapStarts[std::size_t(p)];
        // A position outside the group's range is dropped, as writing it would overwrite another
        // group's part of maps.
        if (position >= 0 && position < view.mapStarts[std::size_t(p) + 1] - start)
            view.maps[std::size_t(start + position)] = e;
    }
}

// Builds the view from the peaks and writes group, charge, position and group size into the
// isotopes' elements on the way. FindBestPartnerPeptide reads these fields from the partners, so
// both sides must have been viewed before votes are counted.
void GroupElementsByPeptide(const Side& elements, PeptideView& view)
{
    view.index.Reset(elements.size() / 3);
    view.maps.reserve(elements.size());
    // The elements lie in intensity order, their peaks anywhere in memory: the element, its
    // peak (a peak's kind and group sit with its children) and the peak's group with its
    // member list are fetched some steps ahead, each once the step before has arrived.
    constexpr int kAhead = 8;
    constexpr int kGroupAhead = 4;
    constexpr int kMembersAhead = 2;
    for (int e = int(elements.size()) - 1; e >= 0; --e)
    {
        if (e >= 2 * kAhead)
            __builtin_prefetch(elements[std::size_t(e - 2 * kAhead)].get());
        if (e >= kAhead)
        {
            const BaseSpot* ahead = elements[std::size_t(e - kAhead)]->peak;
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->GetChildren());
        }
        if (e >= kGroupAhead)
            if (const BaseSpot* group = elements[std::size_t(e - kGroupAhead)]->peak->GetParent())
                __builtin_prefetch(&group->GetChildren());
        if (e >= kMembersAhead)
        {
            const BaseSpot* ahead = elements[std::size_t(e - kMembersAhead)]->peak;
            const BaseSpot* group = ahead->GetParent() != nullptr ? ahead->GetParent() : ahead;
            if (group->GetChildren().GetCount() > 0)
                __builtin_prefetch(&group->GetChildren()[0]);
        }
        MatchingElt& element = *elements[std::size_t(e)];
        BaseSpot* peak = element.peak;
        const int kind = peak->GetKind();
        // Cleared first, so that an isotope which has left its group does not keep the old one.
        // The elements of charge peaks stay cleared, which is why they do not count as grouped
        // partners later.
        element.group = nullptr;
        element.charge = 0;
        element.position = -1;
        element.groupSize = 0;
        if (kind != BaseSpot::kCharge && kind != BaseSpot::kGroupedIsotope)
            continue;
        auto* group = static_cast<Charge*>(kind == BaseSpot::kCharge ? peak : peak->GetParent());
        assert(group->RuntimeCast(Charge::s_runtimeInfo) != nullptr);
        const NDynamicArray<BaseSpot*>& members = group->GetChildren();
        int p = view.Find(group);
        if (p < 0)
        {
            p = int(view.peptides.size());
            view.peptides.push_back(group);
            view.maps.resize(view.maps.size() + std::size_t(members.GetCount()), -1);
            view.mapStarts.push_back(int(view.maps.size()));
            view.ownElements.push_back(-1);
            view.index.Insert(group, p);
        }
        if (kind == BaseSpot::kCharge)
        {
            view.ownElements[std::size_t(p)] = e;
            view.groupElements.push_back(e);
            continue;
        }
        const int position = members.IndexOf(peak);
        element.group = group;
        element.charge = group->GetCharge();
        element.position = position;
        element.groupSize = members.GetCount();
        const int start = view.mapStarts[std::size_t(p)];
        if (position >= 0 && position < view.mapStarts[std::size_t(p) + 1] - start)
            view.maps[std::size_t(start + position)] = e;
    }
}

/// Fetches, for peptide p of view, one step of the chain its isotopes' partner votes follow:
/// the elements (stage 0), their partners (1), the partners' peaks (2), the peaks' groups (3).
/// A loop over the peptides calls stage s for the peptide 4 - s steps ahead, so each stage
/// finds the one before it arrived.
void FetchPartnerChain(const PeptideView& view, const Side& side, int p, int stage)
{
    for (const int f : view.Map(p))
    {
        if (f < 0)
            continue;
        const MatchingElt* e = side[std::size_t(f)].get();
        if (stage == 0)
        {
            __builtin_prefetch(e);
            continue;
        }
        const MatchingElt* partner = e->partner;
        if (partner == nullptr)
            continue;
        if (stage == 1)
        {
            __builtin_prefetch(partner);
            continue;
        }
        const BaseSpot* peak = partner->peak;
        if (stage == 2)
        {
            __builtin_prefetch(peak);
            __builtin_prefetch(&peak->GetChildren());
        }
        else if (const BaseSpot* group = peak->GetParent())
        {
            __builtin_prefetch(&group->GetChildren());
        }
    }
}

/// The fetches of FetchPartnerChain due before peptide p of a loop over view's peptides from
/// the last.
void FetchAhead(const PeptideView& view, const Side& side, int p)
{
    constexpr int kStages = 4;
    // The loops over peptides run downwards, so lower numbers lie ahead: at p = 10, stage 0 goes
    // to peptide 6 and stage 3 to peptide 9.
    for (int stage = 0; stage < kStages; ++stage)
        if (const int q = p - (kStages - stage); q >= 0)
            FetchPartnerChain(view, side, q, stage);
}

struct BestPartner
{
    Charge* group = nullptr;
    int votes = 0;
    int offset = 0;
};

/// The group of the partners of peptide's isotopes that most of them lie in (charge equal to
/// peptide's); partners, when given, receives the partner group per isotope position. The
/// partners' groups are those their side's view read: no group may change since.
BestPartner FindBestPartnerPeptide(const Charge& peptide, std::span<const int> map,
                                   const Side& side, std::vector<Charge*>* partners = nullptr)
{
    BestPartner best;
    // Few isotopes per group: the groups met so far are counted in place.
    thread_local std::vector<Charge*> met;
    std::vector<Charge*>& seen = partners != nullptr ? *partners : met;
    // Groups of another charge are entered here too. They get no vote, but the caller can tell
    // such a partner from an ungrouped one.
    seen.assign(map.size(), nullptr);
    for (std::size_t i = 0; i < map.size(); ++i)
    {
        if (map[i] < 0)
            continue;
        const MatchingElt* partner = side[std::size_t(map[i])]->partner;
        // Only grouped isotopes have a group in their element.
        if (partner == nullptr || partner->group == nullptr)
            continue;
        Charge* q = partner->group;
        assert(partner->peak->GetParent() == q &&
               q->GetChildren().IndexOf(partner->peak) == partner->position);
        if (partner->charge == peptide.GetCharge())
        {
            // A vote is this position plus the earlier ones with the same group. Taking the lead
            // needs strictly more votes: for the groups q, r, r, q, r leads with 2 at position 2
            // and the second vote for q at position 3 does not replace it.
            const int vote = 1 + int(std::count(seen.begin(), seen.begin() + long(i), q));
            if (vote > best.votes)
            {
                best.group = q;
                best.votes = vote;
                // The shift between the positions of the two groups, from the latest vote that
                // took the lead: isotope 2 paired with position 1 gives 1, so isotope i belongs to
                // position i - 1.
                best.offset = int(i) - partner->position;
            }
        }
        seen[i] = q;
    }
    return best;
}

void Unpair(MatchingElt* e)
{
    // Partner links have to stay mutual, so both ends are cleared together. Null and unpaired
    // elements are left alone.
    if (e == nullptr || e->partner == nullptr)
        return;
    e->partner->partner = nullptr;
    e->partner = nullptr;
}

void Pair(MatchingElt* a, MatchingElt* b)
{
    // Former partners are released first, or they would go on pointing at a and b. Neither
    // argument may be null.
    Unpair(a);
    Unpair(b);
    a->partner = b;
    b->partner = a;
}

int ScanToleranceOf(const BaseSpot& peak)
{
    // The tolerance comes from the peak's own MS-Run, so it can differ between the two sides.
    // Without an MS-Run or stored parameters the default DeisotopeValues supplies it.
    const Gel* gel = peak.GetGel();
    const DeisotopeParameters* set = gel != nullptr ? gel->GetDeisotopeParameters() : nullptr;
    return set != nullptr ? set->values.scanTolerance : DeisotopeValues{}.scanTolerance;
}

double MzOf(const BaseSpot& peak)
{
    double values[2] = {kNoValue, kNoValue};
    if (const Gel* gel = peak.GetGel())
        gel->PixelToValue(peak.GetPosition(), values);
    return values[0];
}

/// The isotopes of an MS-Run by column, with their store order, for the 5 x 5 windows of one
/// envelope completion (peaks it creates are not in the MS-Run yet, so they are never found).
/// Built at the first search: the MS-Run's peak list does not change before then, and most
/// completions search nothing.
class IsotopeColumns
{
public:
    explicit IsotopeColumns(Gel& gel) : m_gel(gel) {}

    /// The isotopes whose position lies in the window, the last in store order first.
    void Find(const QRect& window, std::vector<BaseSpot*>& out) const
    {
        // Built on demand inside a const method, hence the mutable members; two threads may not
        // search the same object at once.
        if (!m_built)
            Build();
        m_found.clear();
        const int columns = int(m_starts.size()) - 1;
        // Clamping to the image's columns also leaves the loop empty when the window lies outside
        // them. Within a column the peaks are tested by their present position.
        for (int x = std::max(window.left, 0); x <= std::min(window.right, columns - 1); ++x)
            for (int k = m_starts[std::size_t(x)]; k < m_starts[std::size_t(x) + 1]; ++k)
                if (window.Contains(m_entries[std::size_t(k)].second->GetPosition()))
                    m_found.push_back(m_entries[std::size_t(k)]);
        // The columns were walked from left to right, so the order of the store has to be
        // restored; AddIsotopeNextTo settles equal distances by it.
        std::sort(m_found.begin(), m_found.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        out.clear();
        for (const auto& entry : m_found)
            out.push_back(entry.second);
    }

private:
    void Build() const
    {
        m_built = true;
        const NDynamicArray<BaseSpot*>& all = m_gel.GetSpotsManager()->GetSpots();
        const int width = std::max(m_gel.GetImageRect().right + 1, 1);
        // Counted per column, then placed in store order: column x holds
        // m_entries[m_starts[x]] .. m_entries[m_starts[x + 1] - 1].
        std::vector<int> columns;
        columns.reserve(std::size_t(all.GetCount()));
        // Counts go to x + 1, so that summing them up leaves the start of column x at x. Columns
        // with 2, 0 and 3 isotopes give {0, 2, 2, 5}.
        m_starts.assign(std::size_t(width) + 1, 0);
        for (int i = 0; i < all.GetCount(); ++i)
        {
            const BaseSpot* peak = all[i];
            const int x = peak->GetX();
            const bool kept =
                (peak->GetKind() & (BaseSpot::kGroupedIsotope | BaseSpot::kLoneIsotope)) != 0 &&
                x >= 0 && x < width;
            // The column is remembered, -1 for a peak passed over, so that the second pass places
            // exactly the peaks counted in the first.
            columns.push_back(kept ? x : -1);
            if (kept)
                ++m_starts[std::size_t(x) + 1];
        }
        for (std::size_t x = 1; x < m_starts.size(); ++x)
            m_starts[x] += m_starts[x - 1];
        m_entries.resize(std::size_t(m_starts.back()));
        // The next write position of each column, kept apart because m_starts must go on holding
        // the starts.
        std::vector<int> next(m_starts.begin(), m_starts.end() - 1);
        for (int i = 0; i < all.GetCount(); ++i)
            if (const int x = columns[std::size_t(i)]; x >= 0)
                m_entries[std::size_t(next[std::size_t(x)]++)] = {i, all[i]};
    }

    Gel& m_gel;
    mutable bool m_built = false;
    mutable std::vector<int> m_starts;
    mutable std::vector<std::pair<int, BaseSpot*>> m_entries;
    mutable std::vector<std::pair<int, BaseSpot*>> m_found;
};

/// The refinement of one matching: its two sides, MS-Runs and the undo hook.
class PeptideRefiner
{
public:
    /// touch(gel, null) comes before a change of gel's peaks, touch(gel, list) after list
    /// joined gel.
    using TouchHook = std::function<void(Gel&, const NDynamicArray<BaseSpot*>*)>;
    PeptideRefiner(Gel& reference, const BaseMapping* inverse, TouchHook touch)
        : m_reference(reference), m_inverse(inverse), m_touch(std::move(touch))
    {
    }

    /// viewA and viewB: the sides' views as they are.
    void MatchPeptides(Side& a, Side& b, Gel& gelA, Gel& gelB, const PeptideView& viewA,
                       const PeptideView& viewB);
    /// recordedB: b's first isotopesB elements are isotopes whose group fields hold (see
    /// GroupRecordedElementsByPeptide).
    void CompleteIsotopeEnvelopes(Side& a, Side& b, Gel& gelA, Gel& gelB, std::size_t isotopesB,
                                  bool recordedB);

private:
    /// Before a peak of gel changes.
    void Touch(Gel* gel, const NDynamicArray<BaseSpot*>* created = nullptr)
    {
        if (gel != nullptr && m_touch)
            m_touch(*gel, created);
    }
    /// Attaches isotope to group with the attached mark, taking it out of another group first.
    void Attach(Charge& group, BaseSpot& isotope);
    // Makes a group with peptide's charge from the longest run of partners; null unless the run
    // has at least two isotopes and more than moreThan. The group is not in the MS-Run yet, so the
    // caller has to add it.
    Charge* MakeChargeFromRun(const Charge& peptide, const std::vector<MatchingElt*>& partners,
                              Gel& gel, int moreThan);
    int AddAdjacentIsotopes(Charge& q, const std::vector<MatchingElt*>& partners);
    void ExtendIsotopeRun(Charge& q, const std::vector<MatchingElt*>& partners, int from, int to,
                          int& count);
    // Gives g one more isotope at step in m/z from anchor, tried in this order: the nearest lone
    // isotope, the end isotope of a group, a new peak from the image. When false is returned g has
    // gained nothing.
    bool AddIsotopeNextTo(Charge& g, BaseSpot& anchor, double step,
                          NDynamicArray<BaseSpot*>& newPeaks, Side& side, const PeptideView& view,
                          const IsotopeColumns& isotopes);
    // A new isotope measured in the image near target and not yet part of gel; null when the
    // region is empty or cannot be read or searched.
    BaseSpot* IsotopeFromImage(Gel& gel, const BaseSpot& anchor, const QPoint& target);

    Gel& m_reference;
    // Not owned; handed to new elements whose MS-Run is not m_reference.
    const BaseMapping* m_inverse;
    TouchHook m_touch;
};

void PeptideRefiner::Attach(Charge& group, BaseSpot& isotope)
{
    // The hook runs for both MS-Runs before the first change, as the undo record has to hold the
    // state before it.
    Touch(group.GetGel());
    Touch(isotope.GetGel());
    if (BaseSpot* parent = isotope.GetParent(); parent != nullptr && parent != &group)
        parent->RemoveChild(&isotope);
    group.AddChild(&isotope);
    // ResetPeptideModifications finds attached isotopes by this mark and takes them out of the
    // group again.
    isotope.SetSecondStatus(true);
    if (SpotsManager* spots =
            isotope.GetGel() != nullptr ? isotope.GetGel()->GetSpotsManager() : nullptr)
        spots->MembersChanged();
}

} // namespace

namespace
{
/// RealignPeptideIsotopes over the views of both sides (pairings do not change them).
void RealignPeptideIsotopes(Side& a, Side& b, const PeptideView& viewA, const PeptideView& viewB)
{
    std::vector<Charge*> partners;
    for (int p = int(viewA.peptides.size()) - 1; p >= 0; --p)
    {
        FetchAhead(viewA, a, p);
        Charge& peptide = *viewA.peptides[std::size_t(p)];
        const std::span<const int> map = viewA.Map(p);
        const BestPartner best = FindBestPartnerPeptide(peptide, map, a, &partners);
        // No group of the peptide's charge got a vote. Partners in groups of another charge are
        // given up, while pairs with ungrouped peaks stay, as partners[i] is null for them.
        if (best.group == nullptr)
        {
            for (std::size_t i = 0; i < map.size(); ++i)
                if (partners[i] != nullptr)
                    Unpair(a[std::size_t(map[i])].get());
            continue;
        }
        const int q = viewB.Find(best.group);
        if (q < 0)
            continue;
        const std::span<const int> mapQ = viewB.Map(q);
        // The choice has to be mutual. If the other group's isotopes favour a different peptide,
        // the pairs are left as they are.
        if (FindBestPartnerPeptide(*best.group, mapQ, b).group != &peptide)
            continue;
        for (std::size_t i = 0; i < map.size(); ++i)
        {
            // The position in the partner group that faces isotope i: with offset 1, isotope 3
            // faces position 2.
            const int j = int(i) - best.offset;
            const bool inRange = j >= 0 && j < int(mapQ.size());
            // A partner within the chosen group is kept at whatever position it has. Without a
            // grouped partner and without a facing position there is nothing to correct.
            if (partners[i] == best.group || (partners[i] == nullptr && !inRange))
                continue;
            MatchingElt* e = map[i] >= 0 ? a[std::size_t(map[i])].get() : nullptr;
            // e gives up its partner even when no element faces it. In the same way f is released
            // below even when the peptide has no element at position i, since that is the place f
            // belongs to.
            Unpair(e);
            if (inRange && mapQ[std::size_t(j)] >= 0)
            {
                MatchingElt* f = b[std::size_t(mapQ[std::size_t(j)])].get();
                Unpair(f);
                if (e != nullptr)
                    Pair(e, f);
            }
        }
    }
}
} // namespace

// Both views are read first, because the votes of one side use the group fields recorded in the
// elements of the other. Only a's peptides are walked; for the other direction the arguments are
// swapped.
void RealignPeptideIsotopes(Side& a, Side& b)
{
    PeptideView viewA;
    PeptideView viewB;
    GroupElementsByPeptide(a, viewA);
    GroupElementsByPeptide(b, viewB);
    RealignPeptideIsotopes(a, b, viewA, viewB);
}

namespace
{
Charge* PeptideRefiner::MakeChargeFromRun(const Charge& peptide,
                                          const std::vector<MatchingElt*>& partners, Gel& gel,
                                          int moreThan)
{
    int bestStart = 0;
    int bestLength = 0;
    int start = 0;
    int length = 0;
    for (int i = 0; i < int(partners.size()); ++i)
    {
        const MatchingElt* e = partners[std::size_t(i)];
        if (e == nullptr)
        {
            length = 0;
            continue;
        }
        const MatchingElt* previous = i > 0 ? partners[std::size_t(i - 1)] : nullptr;
        // A run continues between neighbouring positions whose scans differ by at most the
        // tolerance. With position 2 empty and the rest within tolerance, positions 0 to 1 and 3
        // to 5 form runs of 2 and 3, and the one from 3 wins. Of equally long runs the first
        // stays.
        if (length > 0 && previous != nullptr &&
            std::abs(e->peak->GetY() - previous->peak->GetY()) <= ScanToleranceOf(*e->peak))
        {
            ++length;
        }
        else
        {
            start = i;
            length = 1;
        }
        if (length > bestLength)
        {
            bestStart = start;
            bestLength = length;
        }
    }
    // A group that would be given up again is not made: its isotopes keep their groups.
    if (bestLength < 2 || bestLength <= moreThan)
        return nullptr;
    auto* group = new Charge();
    group->SetGel(&gel);
    group->SetCharge(peptide.GetCharge());
    // Marks the group as created; ResetPeptideModifications removes peaks by this status.
    group->SetFirstStatus(true);
    for (int i = bestStart; i < bestStart + bestLength; ++i)
        Attach(*group, *partners[std::size_t(i)]->peak);
    return group;
}

void PeptideRefiner::ExtendIsotopeRun(Charge& q, const std::vector<MatchingElt*>& partners,
                                      int from, int to, int& count)
{
    // When from equals to, the direction is 1 and i starts beyond to, so nothing is extended.
    const int direction = to >= from ? 1 : -1;
    const BaseSpot* previous = partners[std::size_t(from)]->peak;
    for (int i = from + direction; direction > 0 ? i <= to : i >= to; i += direction)
    {
        const MatchingElt* e = partners[std::size_t(i)];
        // The scan is compared with the isotope just passed and not with the start, so a gradual
        // drift is followed. The first gap or jump ends the extension.
        if (e == nullptr ||
            std::abs(e->peak->GetY() - previous->GetY()) > ScanToleranceOf(*e->peak))
            return;
        // Isotopes already in q carry the run on but are not counted.
        if (e->peak->GetParent() != &q)
        {
            Attach(q, *e->peak);
            ++count;
        }
        previous = e->peak;
    }
}

int PeptideRefiner::AddAdjacentIsotopes(Charge& q, const std::vector<MatchingElt*>& partners)
{
    // The outermost partners that are grouped isotopes, in q or in another group. The extension
    // runs outwards from these two; positions between them are not touched.
    int first = -1;
    int last = -1;
    for (int i = 0; i < int(partners.size()); ++i)
        if (partners[std::size_t(i)] != nullptr &&
            partners[std::size_t(i)]->peak->GetKind() == BaseSpot::kGroupedIsotope)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return 0;
    int count = 0;
    ExtendIsotopeRun(q, partners, first, 0, count);
    ExtendIsotopeRun(q, partners, last, int(partners.size()) - 1, count);
    if (count > 0)
        q.UpdateFromIsotopes();
    return count;
}

// Replaces the isotope pairs of a's peptides by pairs of groups. Isotopes are regrouped on side b,
// so viewB no longer shows b's groups afterwards. Both sides may get elements for groups, appended
// at the end, so the indexes held in the views stay right.
void PeptideRefiner::MatchPeptides(Side& a, Side& b, Gel& gelA, Gel& gelB,
                                   const PeptideView& viewA, const PeptideView& viewB)
{
    NDynamicArray<BaseSpot*> newGroups;
    // Only group peaks are looked up; a later element of a peak replaces an earlier one.
    GroupIndex groupElementsA;
    GroupIndex groupElementsB;
    const auto gather = [](const Side& side, const PeptideView& view, GroupIndex& last)
    {
        last.Reset(view.groupElements.size() + view.peptides.size());
        // groupElements runs from the last element to the first, so walking it backwards lets the
        // highest index win in Set.
        for (auto it = view.groupElements.rbegin(); it != view.groupElements.rend(); ++it)
            last.Set(side[std::size_t(*it)]->peak, *it);
    };
    gather(a, viewA, groupElementsA);
    gather(b, viewB, groupElementsB);
    std::vector<MatchingElt*> paired;
    std::vector<MatchingElt*> partners;
    for (int p = int(viewA.peptides.size()) - 1; p >= 0; --p)
    {
        FetchAhead(viewA, a, p);
        Charge& peptide = *viewA.peptides[std::size_t(p)];
        const std::span<const int> map = viewA.Map(p);
        const int own = viewA.ownElements[std::size_t(p)];
        // A little less than the isotope spacing of 1 / charge: at charge 2 the spacing is 0.5 and
        // the window 0.425, so an isotope one full step away is not accepted.
        const double window = 0.85 / double(peptide.GetCharge());
        Charge* partnerGroup = nullptr;
        // An existing pair of groups gives the starting value; a grouped partner of an isotope
        // replaces it below.
        if (own >= 0 && a[std::size_t(own)]->partner != nullptr)
            partnerGroup = GroupOf(a[std::size_t(own)]->partner->peak);
        const std::size_t n = map.size();
        paired.assign(n, nullptr);
        partners.assign(n, nullptr);
        int matched = 0;
        int grouped = 0;
        bool lonePartner = false;
        // From the last position down, so that of several grouped partners the one at the lowest
        // position decides partnerGroup.
        for (int i = int(n) - 1; i >= 0; --i)
        {
            if (map[std::size_t(i)] < 0)
                continue;
            MatchingElt* e = a[std::size_t(map[std::size_t(i)])].get();
            if (e->partner != nullptr)
            {
                paired[std::size_t(i)] = e;
                partners[std::size_t(i)] = e->partner;
                ++matched;
                if (e->partner->peak->GetKind() == BaseSpot::kGroupedIsotope)
                {
                    partnerGroup = GroupOf(e->partner->peak);
                    ++grouped;
                }
                else
                {
                    lonePartner = true;
                }
                continue;
            }
            // When the peptide has its own element, an unpaired isotope borrows the nearest
            // element by m/z from the partner group. It enters partners and grouped but neither
            // paired nor matched, so no pair is made or undone for it.
            if (own < 0 || partnerGroup == nullptr)
                continue;
            const int q = viewB.Find(partnerGroup);
            if (q < 0)
                continue;
            MatchingElt* nearest = nullptr;
            double distance = window;
            for (int f : viewB.Map(q))
            {
                if (f < 0)
                    continue;
                MatchingElt* candidate = b[std::size_t(f)].get();
                const double d = std::fabs(candidate->mz - e->mz);
                if (d < distance)
                {
                    distance = d;
                    nearest = candidate;
                }
            }
            if (nearest != nullptr)
            {
                partners[std::size_t(i)] = nearest;
                ++grouped;
            }
        }
        if (partnerGroup == nullptr)
        {
            // One isotope pair is too little to make a group from, so it stays an isotope pair.
            if (matched <= 1)
                continue;
            Charge* made = MakeChargeFromRun(peptide, partners, gelB, 0);
            if (made == nullptr)
                continue;
            newGroups.Add(made);
            partnerGroup = made;
        }
        else if (lonePartner)
        {
            // Partners next to the grouped ones join the group first. If at least two matched
            // isotopes are still not covered, a new group is tried that has to be longer than
            // grouped: matched 6 and grouped 2 need a run of at least 3.
            grouped += AddAdjacentIsotopes(*partnerGroup, partners);
            if (matched - grouped > 1)
                if (Charge* made = MakeChargeFromRun(peptide, partners, gelB, grouped))
                {
                    partnerGroup = made;
                    newGroups.Add(made);
                }
        }
        // From here on the groups stand for their isotopes, so the isotope pairs are dissolved.
        // Peptides that were passed over above keep theirs.
        for (std::size_t i = 0; i < n; ++i)
            Unpair(paired[i]);
        // A peptide with its own element takes part in the matching already and gets no new pair
        // here.
        if (own >= 0)
            continue;
        // The last element of each group's peak.
        const auto element = [this](Side& side, GroupIndex& last, BaseSpot* group, Gel& gel)
        {
            if (const int at = last.Find(group); at >= 0)
                return side[std::size_t(at)].get();
            // Appending keeps the isotopes' elements in front, as GroupRecordedElementsByPeptide
            // needs, and leaves existing indexes valid. The elements are allocated one by one, so
            // pointers to them survive the growth of the vector.
            side.push_back(std::make_unique<MatchingElt>(
                group, gel, m_reference, &gel != &m_reference ? m_inverse : nullptr));
            last.Insert(group, int(side.size()) - 1);
            return side.back().get();
        };
        MatchingElt* elementA = element(a, groupElementsA, &peptide, gelA);
        MatchingElt* elementB = element(b, groupElementsB, partnerGroup, gelB);
        // Pair releases former partners, so when two peptides lead to the same group, the one
        // handled later keeps it.
        Pair(elementA, elementB);
    }
    if (newGroups.GetCount() == 0)
        return;
    // The new groups join together after the loop, between the two hook calls: the first secures
    // the state before, the second reports what was created. Their values are computed once they
    // have joined.
    Touch(&gelB);
    (void)gelB.AddSpots(nullptr, newGroups, true, true);
    Touch(&gelB, &newGroups);
    for (BaseSpot* group : newGroups)
        CheckedRuntimeCast<Charge>(group)->UpdateFromIsotopes();
}

BaseSpot* PeptideRefiner::IsotopeFromImage(Gel& gel, const BaseSpot& anchor, const QPoint& target)
{
    // The anchor's box, widened by its own width on both sides, centred on the target.
    const QRect box = anchor.GetBounds();
    if (box.IsEmpty())
        return nullptr;
    // A box 6 wide and 10 high gives a region 18 wide and 10 high around the target, before it is
    // cut to the image.
    const QPoint size = box.GetSize();
    const QPoint centre = box.GetCenter();
    const QRect moved = QRect::Translated(box, QPoint(target.x - centre.x, target.y - centre.y));
    QRect region(moved.left - size.x, moved.top, moved.right + size.x, moved.bottom);
    region.Intersect(gel.GetImageRect());
    MSDataAccess* access = gel.GetDataAccess();
    if (region.IsEmpty() || access == nullptr)
        return nullptr;
    const QPoint regionSize = region.GetSize();
    NImage<std::int32_t> image;
    // The region is read at its own size, so that an image position plus region.left and
    // region.top is a position in the MS-Run. An image of another size is refused.
    if (!access->ReadRegion(region.left, region.top, region.right, region.bottom, regionSize, image,
                            nullptr) ||
        image.GetWidth() != regionSize.x || image.GetHeight() != regionSize.y)
        return nullptr;
    NImage<std::uint8_t> mask;
    if (!FindRegionalExtrema(image, mask, 255, true, true))
        return nullptr;
    // The marked pixel nearest the target.
    const int cx = target.x - region.left;
    const int cy = target.y - region.top;
    int col = 0;
    int row = 0;
    long best = LONG_MAX;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            if (mask.At(x, y) != 255)
                continue;
            // Squared distance in pixels; at equal distance the pixel met first, column by column,
            // stays.
            const long d = long(y - cy) * (y - cy) + long(x - cx) * (x - cx);
            if (d < best)
            {
                best = d;
                col = x;
                row = y;
            }
        }
    auto* isotope = new Isotope();
    isotope->SetGel(&gel);
    isotope->SetMeasures(float(image.At(col, row)), 0.0f, 0.0f, 0.0f);
    const QPoint maximum(region.left + col, region.top + row);
    // The position is the target itself, which keeps the isotope spacing exact, while the box and
    // the intensity come from the maximum found near it.
    isotope->SetPositionAndBox(
        target, QRect::Translated(box, QPoint(maximum.x - centre.x, maximum.y - centre.y)));
    isotope->SetFirstStatus(true);
    return isotope;
}

bool PeptideRefiner::AddIsotopeNextTo(Charge& g, BaseSpot& anchor, double step,
                                      NDynamicArray<BaseSpot*>& newPeaks, Side& side,
                                      const PeptideView& view, const IsotopeColumns& isotopes)
{
    Gel* gel = g.GetGel();
    if (gel == nullptr)
        return false;
    double values[2] = {kNoValue, kNoValue};
    gel->PixelToValue(anchor.GetPosition(), values);
    if (values[0] == kNoValue || values[1] == kNoValue)
        return false;
    // Only the m/z value moves, so the target stays at the anchor's place on the other axis: at
    // charge 2, an anchor at 500.0 leads to 500.5 or 499.5.
    values[0] += step;
    const QPoint target = gel->ValueToPixel(values);
    if (!gel->GetImageRect().Contains(target))
        return false;

    std::vector<BaseSpot*> found;
    isotopes.Find(QRect(target.x - 2, target.y - 2, target.x + 2, target.y + 2), found);
    BaseSpot* lone = nullptr;
    long loneDistance = 0;
    BaseSpot* end = nullptr;
    for (BaseSpot* peak : found)
    {
        if (peak->GetKind() == BaseSpot::kLoneIsotope)
        {
            const long dx = peak->GetX() - target.x;
            const long dy = peak->GetY() - target.y;
            // At equal distance the peak met first stays, which is the last one in store order.
            if (lone == nullptr || dx * dx + dy * dy < loneDistance)
            {
                lone = peak;
                loneDistance = dx * dx + dy * dy;
            }
            continue;
        }
        if (peak->GetKind() != BaseSpot::kGroupedIsotope)
            continue;
        const NDynamicArray<BaseSpot*>& members = peak->GetParent()->GetChildren();
        const int m = members.GetCount();
        const BaseSpot* neighbour = nullptr;
        // Only an outer isotope can be taken, so the other group does not fall in two. A group of
        // one isotope is left alone.
        if (m >= 2 && members[0] == peak)
            neighbour = members[1];
        else if (m >= 2 && members[m - 1] == peak)
            neighbour = members[m - 2];
        // The isotope must lie nearer in scan to the target than to its own neighbour: at scan 100
        // with the neighbour at 103 and the target at 101, 1 < 3 makes it a candidate.
        if (neighbour != nullptr &&
            std::abs(peak->GetY() - target.y) < std::abs(peak->GetY() - neighbour->GetY()))
            end = peak;
    }

    BaseSpot* isotope = lone;
    if (isotope == nullptr && end != nullptr)
    {
        Charge& c = *CheckedRuntimeCast<Charge>(end->GetParent());
        const int own = view.Find(&c) >= 0 ? view.ownElements[std::size_t(view.Find(&c))] : -1;
        const MatchingElt* partner = own >= 0 ? side[std::size_t(own)]->partner : nullptr;
        // The losing group c may be paired with a group r2 itself. The counterpart of end is then
        // taken out of r2 as well, or the two envelopes would no longer agree.
        if (Charge* r2 = partner != nullptr ? GroupOf(partner->peak) : nullptr)
        {
            const double m = MzOf(*end);
            const double window = 0.85 / double(r2->GetCharge());
            const NDynamicArray<BaseSpot*>& members = r2->GetChildren();
            for (int i = members.GetCount() - 1; i >= 0; --i)
            {
                BaseSpot* member = members[i];
                if (!(std::fabs(MzOf(*member) - m) < window))
                    continue;
                // A counterpart without the created mark is not given up. The move is refused
                // here, before anything has changed.
                if (member->GetFirstStatus() == 0)
                    return false;
                Touch(r2->GetGel());
                r2->RemoveChild(member);
                if (r2->GetGel() != nullptr)
                    r2->GetGel()->GetSpotsManager()->MembersChanged();
                break;
            }
        }
        Touch(c.GetGel());
        // Remembered together with its old group, so that RestoreMovedIsotopes can put it back.
        c.GetGel()->GetSpotsManager()->AddMovedIsotope(&c, end);
        c.RemoveChild(end);
        isotope = end;
    }
    if (isotope == nullptr)
    {
        isotope = IsotopeFromImage(*gel, anchor, target);
        if (isotope == nullptr)
            return false;
        // The isotope becomes a member of g at once but joins the MS-Run only when the caller adds
        // newPeaks after its loop.
        newPeaks.Add(isotope);
    }
    Attach(g, *isotope);
    return true;
}

void PeptideRefiner::CompleteIsotopeEnvelopes(Side& a, Side& b, Gel& gelA, Gel& gelB,
                                              std::size_t recordsB, bool recordedB)
{
    PeptideView viewA;
    PeptideView viewB;
    GroupElementsByPeptide(a, viewA);
    if (recordedB)
        GroupRecordedElementsByPeptide(b, recordsB, viewB);
    else
        GroupElementsByPeptide(b, viewB);
    NDynamicArray<BaseSpot*> newA;
    NDynamicArray<BaseSpot*> newB;
    // Both searches serve the whole loop, since the peak lists of the MS-Runs stay the same until
    // the AddSpots calls behind it.
    const IsotopeColumns isotopesA(gelA);
    const IsotopeColumns isotopesB(gelB);
    for (int p = int(viewA.peptides.size()) - 1; p >= 0; --p)
    {
        const int own = viewA.ownElements[std::size_t(p)];
        if (own < 0 || a[std::size_t(own)]->partner == nullptr)
            continue;
        Charge* q = GroupOf(a[std::size_t(own)]->partner->peak);
        if (q == nullptr || q->GetKind() != BaseSpot::kCharge)
            continue;
        Charge& peptide = *viewA.peptides[std::size_t(p)];
        const double step = 1.0 / double(peptide.GetCharge());
        const NDynamicArray<BaseSpot*>& isotopesP = peptide.GetChildren();
        const NDynamicArray<BaseSpot*>& isotopesQ = q->GetChildren();
        if (isotopesP.GetCount() == 0 || isotopesQ.GetCount() == 0)
            continue;
        int iP = 0;
        int jQ = 0;
        // The two isotopes closest in column tie the envelopes together; the search stops early at
        // distance 0.
        int best = INT_MAX;
        for (int i = 0; i < isotopesP.GetCount() && best > 0; ++i)
            for (int j = 0; j < isotopesQ.GetCount() && best > 0; ++j)
            {
                const int d = std::abs(isotopesP[i]->GetX() - isotopesQ[j]->GetX());
                if (d < best)
                {
                    best = d;
                    iP = i;
                    jQ = j;
                }
            }
        const int countP = isotopesP.GetCount();
        const int countQ = isotopesQ.GetCount();
        if (countP == countQ && iP == jQ)
            continue;
        // How many more isotopes the peptide has in front of the common one. With 5 isotopes and
        // iP = 2 against 3 and jQ = 1, d is 1: one isotope is added before the first of q, which
        // then has 4.
        int d = iP - jQ;
        if (d > 0)
        {
            const int before = q->GetChildren().GetCount();
            // The anchor is read anew in each round, so the next target is reckoned from the
            // group's present first isotope. A failed round changes no count and shows up in d
            // below.
            for (int k = 0; k < d; ++k)
                (void)AddIsotopeNextTo(*q, *q->GetChildren()[0], -step, newB, b, viewB, isotopesB);
            // What could not be added in front remains in d and is counted below as if it were
            // there, so that the end is not filled up for a gap at the front.
            d -= q->GetChildren().GetCount() - before;
        }
        else if (d < 0)
        {
            const int before = peptide.GetChildren().GetCount();
            for (int k = 0; k < -d; ++k)
                (void)AddIsotopeNextTo(peptide, *peptide.GetChildren()[0], -step, newA, a, viewA,
                                       isotopesA);
            d += peptide.GetChildren().GetCount() - before;
        }
        // What is missing at the end. In the example 4 + 0 - 5 = -1 adds one isotope behind the
        // last of q; had the one in front failed, 3 + 1 - 5 gives the same -1. A positive e
        // lengthens the peptide.
        const int e = q->GetChildren().GetCount() + d - peptide.GetChildren().GetCount();
        for (int k = 0; k < -e; ++k)
            (void)AddIsotopeNextTo(*q, *q->GetChildren().GetLast(), step, newB, b, viewB,
                                   isotopesB);
        for (int k = 0; k < e; ++k)
            (void)AddIsotopeNextTo(peptide, *peptide.GetChildren().GetLast(), step, newA, a, viewA,
                                   isotopesA);
        // countP and countQ date from before the additions, so a group whose size is unchanged is
        // not computed again.
        if (peptide.GetChildren().GetCount() != countP)
            peptide.UpdateFromIsotopes();
        if (q->GetChildren().GetCount() != countQ)
            q->UpdateFromIsotopes();
    }
    if (newA.GetCount() > 0)
    {
        Touch(&gelA);
        (void)gelA.AddSpots(nullptr, newA, true, true);
        Touch(&gelA, &newA);
    }
    if (newB.GetCount() > 0)
    {
        Touch(&gelB);
        (void)gelB.AddSpots(nullptr, newB, true, true);
        Touch(&gelB, &newB);
    }
}
} // namespace

void MatchingMS::RefinePeptideMatching(MatchingState& state, Gel& reference, Gel& run)
{
    ShowProgress progress(NStr("Refine Peptide Matching"),
                          NStr("Refining Peptide Matching. Please wait..."), 6, false, 0.1, true,
                          false, -1, ShowProgress::kStatusBar);
    // The refiner holds a plain pointer to the inverse mapping, which state has to keep alive. Its
    // hook leads to RecordPeaksUndo.
    PeptideRefiner refiner(reference, state.inverse.get(),
                           [this](Gel& gel, const NDynamicArray<BaseSpot*>* created)
                           { RecordPeaksUndo(gel, created); });
    Side& a = state.referenceElements;
    Side& b = state.runElements;
    // Peptide matching changes the groups of its partner side only and appends the own
    // elements of groups to both: a side's view is read from the peaks only after its groups
    // changed, as long as the isotopes' elements come first (state.groupsRecorded) and the two
    // sides are of different MS-Runs.
    const bool recorded = state.groupsRecorded && &reference != &run;
    // Taken before elements of groups are appended: in the views from records, these counts part
    // the isotopes' elements from the later ones.
    const std::size_t isotopesA = a.size();
    const std::size_t isotopesB = b.size();
    // The elements appended and the groups changed below make the records unfit for a later call.
    state.groupsRecorded = false;
    const auto view = [](const Side& side, std::size_t isotopes, bool fromRecords, PeptideView& out)
    {
        if (fromRecords)
            GroupRecordedElementsByPeptide(side, isotopes, out);
        else
            GroupElementsByPeptide(side, out);
    };
    {
        // Realigning changes pairs only: the views serve both directions and the first
        // peptide matching.
        PeptideView viewA;
        PeptideView viewB;
        view(a, isotopesA, recorded, viewA);
        view(b, isotopesB, recorded, viewB);
        RealignPeptideIsotopes(a, b, viewA, viewB);
        progress.Step();
        // The first walk went over a's peptides; this one lets b's groups choose their partners in
        // turn.
        RealignPeptideIsotopes(b, a, viewB, viewA);
        progress.Step();
        refiner.MatchPeptides(a, b, reference, run, viewA, viewB);
        progress.Step();
    }
    {
        PeptideView viewB;
        PeptideView viewA;
        // The first matching may have regrouped the run's isotopes, so b is read from its peaks,
        // which also renews its recorded fields. The reference's groups have not changed yet, so
        // its records still serve.
        view(b, isotopesB, false, viewB);
        view(a, isotopesA, recorded, viewA);
        refiner.MatchPeptides(b, a, run, reference, viewB, viewA);
        progress.Step();
    }
    // The second matching regrouped the reference side, so b's fields from the view just before
    // still hold, while a is read from its peaks inside.
    refiner.CompleteIsotopeEnvelopes(a, b, reference, run, isotopesB, recorded);
    progress.Step();
    if (matchSet != nullptr)
        (void)matchSet->UpdateAllMatches(true);
    progress.Step();
}

void MatchingMS::RecordPeaksUndo(Gel& gel, const NDynamicArray<BaseSpot*>* created)
{
    if (command == nullptr)
        return;
    // One record per MS-Run: the first call makes it, ahead of the change announced, and later
    // calls find it. The undo list owns the record; m_records keeps a plain pointer so that
    // created peaks can still be added.
    auto at = std::find_if(m_records.begin(), m_records.end(),
                           [&gel](const auto& entry) { return entry.first == &gel; });
    if (at == m_records.end())
    {
        auto record = std::make_unique<AllSpotsUndo>(command);
        AllSpotsUndo* pushed = record.get();
        CommandHost::Get().GetGelUndoList(gel).Push(std::move(record));
        at = m_records.insert(m_records.end(), {&gel, pushed});
    }
    if (created == nullptr)
        return;
    SpotsSnapShot& snapshot = at->second->GetSnapShot();
    for (int i = created->GetCount() - 1; i >= 0; --i)
    {
        BaseSpot* peak = (*created)[i];
        // Entered as absent, because the peak did not exist in the state the record stands for.
        snapshot.Add(BaseSpotSnapShot::CreateAbsent(peak->GetId(), peak->GetKind(), peak));
    }
    at->second->SetObjectCount(snapshot.GetCount());
}

void RestoreMovedIsotopes(Gel& gel)
{
    SpotsManager* spots = gel.GetSpotsManager();
    if (spots == nullptr)
        return;
    // A copy, walked backwards so that repeated moves unwind: an isotope moved out of G into H and
    // later out of H returns to H first and ends in G.
    const auto moved = spots->GetMovedIsotopes();
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
    {
        BaseSpot* group = it->first;
        BaseSpot* isotope = it->second;
        // An entry is used only while the MS-Run still returns these same two peaks for their
        // identifiers.
        if (spots->FindSpot(group->GetId()) != group ||
            spots->FindSpot(isotope->GetId()) != isotope)
            continue;
        if (BaseSpot* parent = isotope->GetParent(); parent != nullptr && parent != group)
            parent->RemoveChild(isotope);
        group->AddChild(isotope);
        // Back in its old group, the isotope no longer counts as attached.
        isotope->SetSecondStatus(false);
        CheckedRuntimeCast<Charge>(group)->UpdateFromIsotopes();
    }
    spots->ClearMovedIsotopes();
    spots->MembersChanged();
}

bool ResetPeptideModifications(BasePairTable* matchSet, Gel& gel, NCmd* command)
{
    SpotsManager* spots = gel.GetSpotsManager();
    if (spots == nullptr)
        return false;
    const NDynamicArray<BaseSpot*>& all = spots->GetSpots();
    // Looked for before anything is recorded, so that a call without moved isotopes, created peaks
    // or attached members leaves no undo entry and returns false.
    bool changes = !spots->GetMovedIsotopes().empty();
    for (int i = all.GetCount() - 1; i >= 0 && !changes; --i)
        changes = all[i]->GetFirstStatus() != 0 ||
                  (all[i]->GetKind() == BaseSpot::kCharge &&
                   std::any_of(all[i]->GetChildren().begin(), all[i]->GetChildren().end(),
                               [](const BaseSpot* m) { return m->GetSecondStatus() != 0; }));
    if (!changes)
        return false;
    RecordUndoForGel(&gel, command, AllSpotsUndo::Create);
    NDynamicArray<BaseSpot*> removal;
    for (int i = all.GetCount() - 1; i >= 0; --i)
    {
        BaseSpot* peak = all[i];
        if (peak->GetFirstStatus() != 0)
        {
            // A created group goes as a whole, so its members are not detached one by one.
            removal.Add(peak);
            continue;
        }
        if (peak->GetKind() != BaseSpot::kCharge)
            continue;
        bool taken = false;
        // Walked backwards, so that removing a member does not shift those still to be visited.
        for (int m = peak->GetChildren().GetCount() - 1; m >= 0; --m)
        {
            BaseSpot* member = peak->GetChildren()[m];
            if (member->GetSecondStatus() != 0)
            {
                peak->RemoveChild(member);
                taken = true;
            }
        }
        if (taken)
            CheckedRuntimeCast<Charge>(peak)->UpdateFromIsotopes();
    }
    // Restoring looks groups and isotopes up in the MS-Run, so it runs before the gathered peaks
    // are removed.
    RestoreMovedIsotopes(gel);
    NDynamicArray<BaseSpot*> none;
    (void)gel.AddSpots(&removal, none, false, true);
    if (matchSet != nullptr)
        (void)matchSet->UpdateAllMatches(true);
    return true;
}
