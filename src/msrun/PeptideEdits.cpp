/*
 * Changes how isotopes are grouped into peptides while keeping undo and match data in step.
 * Merging, extending and cutting share one path: list the peptide with its isotopes, push
 * snapshots, rewire parent and child links, update the gel's peaks, let UpdateFromIsotopes
 * recompute the peptide, and clear the match table. Creating a peptide has no earlier state to
 * record, so its undo entry follows the insertion.
 */
#include "msrun/PeptideEdits.h"

#include "base/NDynamicArray.h"
#include "base/NException.h"
#include "base/ReportAssertion.h"
#include "command/NCmd.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"

#include <algorithm>

namespace
{
// A failed append becomes an exception, so no edit goes on with a peak missing from its undo or
// removal list.
void Add(NDynamicArray<BaseSpot*>& list, BaseSpot* spot)
{
    if (!list.Add(spot))
        throw QMemoryException();
}

/// The peptide followed by its isotopes.
void AddWithMembers(NDynamicArray<BaseSpot*>& list, Charge& peptide)
{
    Add(list, &peptide);
    for (BaseSpot* member : peptide.GetChildren())
        Add(list, member);
}

Gel& GelOf(const BaseSpot& spot)
{
    Gel* gel = spot.GetGel();
    if (gel == nullptr) // callers pass peaks of an MS-Run
        ReportAssertion("spot.GetGel() != nullptr", "msrun/PeptideEdits.cpp", __DATE__, __LINE__);
    return *gel;
}

void PushSnapshots(Sheet* sheet, Gel& gel, const NDynamicArray<BaseSpot*>& spots,
                   NCmd& command)
{
    GelHost& host = GelHost::Get();
    host.PushPeaksUndo(gel, command, spots);
    if (sheet != nullptr)
        host.PushMatchSetUndo(*sheet, command);
}

void ClearMatches(Sheet* sheet)
{
    if (sheet != nullptr)
        GelHost::Get().ClearMatchTable(*sheet);
}

void PushCreated(Gel& gel, Charge& peptide, NCmd& command)
{
    NDynamicArray<BaseSpot*> created;
    Add(created, &peptide);
    GelHost::Get().PushNewChargesUndo(gel, command, created);
}
} // namespace

Charge& MergeSurvivor(Charge& p1, Charge& p2)
{
    return p1.GetValue(0) > p2.GetValue(0) ? p1 : p2;
}

Charge& MergePeptides(Sheet* sheet, Charge& p1, Charge& p2, NCmd& command)
{
    Charge& survivor = MergeSurvivor(p1, p2);
    // p1 and p2 must be two different peptides, and the gel of the survivor is the one the other
    // is removed from.
    Charge& merged = &survivor == &p1 ? p2 : p1;
    Gel& gel = GelOf(survivor);
    NDynamicArray<BaseSpot*> recorded;
    AddWithMembers(recorded, survivor);
    AddWithMembers(recorded, merged);
    // The snapshot has to precede the first change, otherwise undo would bring back links that are
    // already altered.
    PushSnapshots(sheet, gel, recorded, command);

    // The merged peptide's removal frees its isotopes; they stay in the MS-Run.
    NDynamicArray<BaseSpot*> moving(merged.GetChildren());
    NDynamicArray<BaseSpot*> removed;
    Add(removed, &merged);
    gel.AddSpots(&removed, NDynamicArray<BaseSpot*>(), false, false);
    // This has to run before the moved isotopes are appended, while GetLast still gives the
    // survivor's own last isotope.
    if (survivor.GetChildren().GetCount() > 0)
        survivor.GetChildren().GetLast()->SetSecondStatus(false);
    for (int i = moving.GetCount() - 1; i >= 0; --i)
        survivor.AddChild(moving[i]);
    survivor.UpdateFromIsotopes();
    ClearMatches(sheet);
    return survivor;
}

Charge& CreatePeptide(Gel& gel, BaseSpot& first, BaseSpot& second, int charge, NCmd& command)
{
    auto* peptide = new Charge();
    peptide->SetCharge(charge);
    peptide->AddChild(&first);
    peptide->AddChild(&second);
    NDynamicArray<BaseSpot*> added;
    Add(added, peptide);
    // The links to both isotopes exist before the peptide enters the gel; recomputing and the undo
    // record come after.
    gel.AddSpots(nullptr, added, true, false);
    peptide->UpdateFromIsotopes();
    PushCreated(gel, *peptide, command);
    return *peptide;
}

void AddIsotopeToPeptide(Sheet* sheet, BaseSpot& member, BaseSpot& freeIsotope, NCmd& command)
{
    Charge& peptide = *CheckedRuntimeCast<Charge>(member.GetParent());
    Gel& gel = GelOf(peptide);
    NDynamicArray<BaseSpot*> recorded;
    AddWithMembers(recorded, peptide);
    // The free isotope is recorded as well, because gaining a parent changes it too.
    Add(recorded, &freeIsotope);
    PushSnapshots(sheet, gel, recorded, command);
    peptide.AddChild(&freeIsotope);
    member.SetSecondStatus(false);
    peptide.UpdateFromIsotopes();
    ClearMatches(sheet);
}

PeptideCut PeptideCut::AtIsotope(int k, int n)
{
    // With n = 6, k = 2 gives start 1 and end 3, so isotope 2 leaves. With k = 1, start 0 becomes
    // -1 and isotope 0 leaves too; with k = 4, end 5 becomes 6 and takes isotope 5.
    PeptideCut cut{k - 1, k + 1};
    if (cut.start == 0)
        cut.start = -1;
    else if (n == cut.end + 1)
        cut.end = n;
    return cut;
}

PeptideCut PeptideCut::AtLink(int j, int n)
{
    // With n = 6, j = 2 gives 2 and 3: no isotope lies between, so the link is cut and none
    // becomes free.
    PeptideCut cut{j, j + 1};
    if (cut.start == 0)
        cut.start = -1;
    else if (n == cut.end + 1)
        cut.end = n;
    return cut;
}

Charge* CutPeptide(Sheet* sheet, Charge& peptide, const PeptideCut& cut, NCmd& command)
{
    Gel& gel = GelOf(peptide);
    const int n = peptide.GetChildren().GetCount();
    NDynamicArray<BaseSpot*> recorded;
    AddWithMembers(recorded, peptide);
    PushSnapshots(sheet, gel, recorded, command);

    Charge* made = nullptr;
    if (cut.Splits(n))
    {
        made = new Charge();
        made->SetCharge(peptide.GetCharge());
        // Going from the back keeps the lower indexes valid while children are removed. For n = 6
        // and a cut of 1 to 3, isotopes 5, 4 and 3 move to the new peptide.
        for (int i = n - 1; i >= cut.end; --i)
        {
            BaseSpot* member = peptide.GetChildren()[i];
            peptide.RemoveChild(member);
            made->AddChild(member);
        }
    }
    // The upper bound is limited to the children left, since end may equal n. In the same example
    // only isotope 2 is freed here, and 0 and 1 stay.
    const int last = std::min(cut.end - 1, peptide.GetChildren().GetCount() - 1);
    for (int i = last; i >= cut.start + 1 && i >= 0; --i)
        peptide.RemoveChild(peptide.GetChildren()[i]);

    // Consistency is judged after all isotopes have left, as it decides whether the peptide is
    // removed or recomputed.
    const bool survives = peptide.IsConsistent();
    NDynamicArray<BaseSpot*> removed;
    if (!survives)
        Add(removed, &peptide);
    NDynamicArray<BaseSpot*> added;
    if (made != nullptr)
        Add(added, made);
    gel.AddSpots(&removed, added, true, false);
    if (made != nullptr)
    {
        made->UpdateFromIsotopes();
        PushCreated(gel, *made, command);
    }
    if (survives)
        peptide.UpdateFromIsotopes();
    ClearMatches(sheet);
    return made;
}
