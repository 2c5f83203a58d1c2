/*
 * Deletes the chosen peaks with the charges and linked peaks that go with them, and repairs the
 * charges that lose only some of their isotopes. DeletePeaks widens the choice, sorts it into one
 * SpotGroup per MS-Run and, if asked to, has the user confirm the counted result. Only after that
 * are the peaks' undo records pushed, and only after those does SplitCharge cut the surviving
 * charges and AddSpots hand the outcome to each MS-Run.
 */
#include "msrun/DeletePeaks.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "command/NUndoList.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"

#include <memory>
#include <vector>

namespace
{
// Peaks of a match set with this detection type are not followed into its other MS-Runs, even when
// followMatches is set.
constexpr int kDetectionRunByRun = 256;

// Turns a failed append into an exception, so that no caller goes on with a list that lacks a
// peak.
template <class T> void Add(NDynamicArray<T>& array, const T& item)
{
    if (!array.Add(item))
        throw QMemoryException();
}

/// The peaks of one MS-Run.
struct SpotGroup
{
    Gel* gel;
    NDynamicArray<BaseSpot*> spots;
};

class SpotGroups
{
public:
    // Groups live on the heap, so a returned reference survives growth of the vector by later
    // calls, until DropEmpty removes the group. Groups stand in the order in which they were first
    // asked for.
    SpotGroup& Of(Gel* gel)
    {
        for (auto& group : m_groups)
            if (group->gel == gel)
                return *group;
        m_groups.push_back(std::make_unique<SpotGroup>());
        m_groups.back()->gel = gel;
        return *m_groups.back();
    }
    void Join(BaseSpot* spot)
    {
        // Lookup results are passed in unchecked, so a null peak or one without an MS-Run is
        // skipped here.
        if (spot == nullptr || spot->GetGel() == nullptr)
            return;
        SpotGroup& group = Of(spot->GetGel());
        // A peak reached twice, for instance chosen itself and also matched to another chosen
        // peak, is kept once; the totals shown to the user rely on this.
        if (group.spots.IndexOf(spot) < 0)
            Add(group.spots, spot);
    }
    void DropEmpty()
    {
        std::erase_if(m_groups, [](const auto& g) { return g->spots.GetCount() == 0; });
    }
    std::vector<std::unique_ptr<SpotGroup>>& Get() { return m_groups; }

private:
    std::vector<std::unique_ptr<SpotGroup>> m_groups;
};

/// Groups spots by MS-Run, following matches or DIGE links as the peak's match set asks.
void GroupSpotsByMSRun(const NDynamicArray<BaseSpot*>& spots, bool followMatches,
                       SpotGroups& groups)
{
    GelHost& host = GelHost::Get();
    NDynamicArray<Gel*> gels;
    NDynamicArray<BaseSpot*> linked;
    for (int i = spots.GetCount() - 1; i >= 0; --i)
    {
        BaseSpot* spot = spots[i];
        Gel* gel = spot->GetGel();
        NPopulationLeaf* leaf = gel != nullptr ? gel->GetLeaf() : nullptr;
        // The two kinds of link exclude each other: a peak followed through its match set is not
        // looked up for DIGE links. The DIGE lookup does not depend on followMatches.
        if (leaf != nullptr && followMatches && host.GetDetectionType(*leaf) != kDetectionRunByRun)
        {
            groups.Join(spot);
            host.GetMatchSetGels(*leaf, gels);
            for (Gel* other : gels)
                if (other != gel)
                    groups.Join(other->GetSpotsManager()->FindSpot(spot->GetId()));
        }
        else if (leaf != nullptr && host.GetDigeLinkedSpots(*leaf, *spot, linked))
        {
            groups.Join(spot);
            for (BaseSpot* other : linked)
                groups.Join(other);
        }
        else
        {
            groups.Join(spot);
        }
    }
    // Also removes groups the caller created beforehand with Of that received no peak.
    groups.DropEmpty();
}

/// Cuts the charge's members at the group's isotopes: the first run of two or more kept
/// isotopes stays; the others leave the charge, later runs of two or more as new charges.
void SplitCharge(Charge& charge, const NDynamicArray<BaseSpot*>& deleted,
                 NDynamicArray<BaseSpot*>& newCharges)
{
    // The runs are collected before the charge is touched, because RemoveChild changes the
    // children being walked. Members a b X c d e with X deleted give {a, b} and {c, d, e}: the
    // first stays, the second becomes a new charge.
    std::vector<std::vector<BaseSpot*>> runs(1);
    for (BaseSpot* member : charge.GetChildren())
    {
        if (deleted.IndexOf(member) >= 0)
        {
            // Neighbouring deleted members open just one new run; an empty run can remain at the
            // end and has no effect below.
            if (!runs.back().empty())
                runs.emplace_back();
            continue;
        }
        runs.back().push_back(member);
    }
    bool kept = false;
    for (const std::vector<BaseSpot*>& run : runs)
    {
        // A lone isotope does not count as the run to keep: in a X b c, a leaves the charge and b
        // c stays.
        if (!kept && run.size() >= 2)
        {
            kept = true;
            continue;
        }
        for (BaseSpot* member : run)
            charge.RemoveChild(member);
        if (kept && run.size() >= 2)
        {
            auto* fresh = static_cast<Charge*>(GelMS::CreateSpot(BaseSpot::kCharge));
            fresh->SetCharge(charge.GetCharge());
            for (BaseSpot* member : run)
                fresh->AddChild(member);
            Add(newCharges, static_cast<BaseSpot*>(fresh));
        }
    }
    // The deleted members leave the charge with the rest of the cut.
    for (BaseSpot* member : deleted)
        if (member->GetParent() == &charge)
            charge.RemoveChild(member);
}
} // namespace

void FormatDeletePeaksDetail(int total, int peptides, int gels, bool matched, NString& out)
{
    NBigString text(128);
    text.Append(NStr("You will delete"));
    // The total includes the peptides, so a total of 4 with 1 peptide reads "3 peaks and 1
    // peptides".
    const int plain = total - peptides;
    if (plain > 0)
    {
        text.Append(NStr(" "), NNumberStr(plain, 0), NStr(" peaks"));
        if (peptides > 0)
            text.Append(NStr(" and"));
    }
    if (peptides > 0)
        text.Append(NStr(" "), NNumberStr(peptides, 0), NStr(" peptides"));
    text.Append(NStr(" from "), NNumberStr(gels, 0), NStr(" "), NStr("MS-Runs"));
    if (matched)
        text.Append(NStr(" and lose the associated matches"));
    text.AppendChar('.');
    out = text;
}

bool DeletePeaks(Sheet* sheet, const NDynamicArray<BaseSpot*>& peaks, bool followMatches,
                 bool confirm)
{
    GelHost& host = GelHost::Get();
    NDynamicArray<BaseSpot*> charges;
    CollectChargesToDelete(peaks, true, charges);
    // Working on a copy leaves peaks as the caller's own choice, which the marking and the undo
    // collection below start from.
    NDynamicArray<BaseSpot*> all(peaks);
    for (BaseSpot* charge : charges)
        if (all.IndexOf(charge) < 0)
            Add(all, charge);
    SpotGroups groups;
    GroupSpotsByMSRun(all, followMatches, groups);

    NDynamicArray<Gel*> gels;
    int total = 0;
    int peptides = 0;
    for (const auto& group : groups.Get())
    {
        Add(gels, group->gel);
        total += group->spots.GetCount();
        for (const BaseSpot* spot : group->spots)
            if (spot->GetKind() == BaseSpot::kCharge)
                ++peptides;
    }
    NDynamicArray<GelPane*> panes;
    if (sheet != nullptr)
    {
        host.GetSheetPanesShowing(*sheet, gels, panes);
        host.PushSelectionsUndo(*sheet, host.GetClickCommand(GelHost::Click::DeletePeak));
    }
    NUndoList::OpenBatch();
    host.ClearHiddenChargeLinks(panes);
    host.MarkPeaksForDeletion(panes, peaks);

    if (confirm)
    {
        const bool matched = sheet != nullptr && host.IsMatchedInSheet(*sheet, gels);
        NString detail;
        FormatDeletePeaksDetail(total, peptides, gels.GetCount(), matched, detail);
        static const QuestionKey key(NStr("Delete Peak"));
        const bool yes = AskQuestion(nullptr, key, NStr("Delete Peak"),
                                     NStr("Are you sure you want to delete peaks?"), detail,
                                     NStr(""), true, NStr("Yes"), NStr("No"), false, false);
        // Comes before the answer is looked at, so that "No" gets it as well.
        host.ClearHiddenChargeLinks(panes);
        if (!yes)
            return false;
    }

    QBusyState busy;
    NDynamicArray<BaseSpot*> linked;
    CollectLinkedSpots(peaks, true, true, linked);
    // Asking for the groups in advance gives the undo records the same MS-Run order as the
    // deletion; GroupSpotsByMSRun drops those that stay empty.
    SpotGroups undoGroups;
    for (Gel* gel : gels)
        (void)undoGroups.Of(gel);
    GroupSpotsByMSRun(linked, followMatches, undoGroups);
    NCmd* command = host.GetClickCommand(GelHost::Click::DeletePeak);
    if (command != nullptr)
    {
        const auto& records = undoGroups.Get();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            host.PushPeaksUndo(*(*it)->gel, *command, (*it)->spots);
        if (sheet != nullptr)
            host.PushMatchSetUndo(*sheet, *command);
    }

    std::vector<std::unique_ptr<SpotGroup>>& list = groups.Get();
    for (int g = int(list.size()) - 1; g >= 0; --g)
    {
        SpotGroup& group = *list[std::size_t(g)];
        NDynamicArray<BaseSpot*> handled;
        NDynamicArray<BaseSpot*> newCharges;
        for (int i = group.spots.GetCount() - 1; i >= 0; --i)
        {
            BaseSpot* parent = group.spots[i]->GetParent();
            // A parent that is itself being deleted needs no cut. One SplitCharge call removes all
            // deleted isotopes of a charge, so handled keeps a charge that loses several from
            // being split again.
            if (parent == nullptr || group.spots.IndexOf(parent) >= 0 ||
                handled.IndexOf(parent) >= 0)
                continue;
            Charge* charge = CheckedRuntimeCast<Charge>(parent);
            Add(handled, parent);
            SplitCharge(*charge, group.spots, newCharges);
        }
        group.gel->AddSpots(&group.spots, newCharges, false, false);
        // Kept and new charges are updated only now, when SplitCharge has settled the members of
        // them all.
        for (BaseSpot* charge : handled)
            static_cast<Charge*>(charge)->UpdateFromIsotopes();
        for (BaseSpot* charge : newCharges)
            static_cast<Charge*>(charge)->UpdateFromIsotopes();
        if (command != nullptr && newCharges.GetCount() > 0)
            host.PushNewChargesUndo(*group.gel, *command, newCharges);
    }
    if (sheet != nullptr)
        host.ClearMatchTable(*sheet);
    return true;
}
