#pragma once

class BaseSpot;
class Charge;
class Gel;
class NCmd;
class Sheet;

// The peptide changes of the isotope tools. Each pushes its peak records on the MS-Run's undo
// list under command (snapshots before the change, created peptides after it) and, with a
// sheet, the sheet's match-set undo; afterwards the sheet's match table is cleared for a
// rebuild. Peaks must belong to an MS-Run. User-interface thread only.

/// The peptide that absorbs the other when p1 and p2 merge: the one of larger measure 0, p2 on a
/// tie.
[[nodiscard]] Charge& MergeSurvivor(Charge& p1, Charge& p2);
/// Moves the isotopes of the weaker of p1 and p2 into the other and removes the weaker one;
/// answers the survivor.
Charge& MergePeptides(Sheet* sheet, Charge& p1, Charge& p2, NCmd& command);
/// A new peptide of charge from two free isotopes of gel, with a new identifier.
Charge& CreatePeptide(Gel& gel, BaseSpot& first, BaseSpot& second, int charge, NCmd& command);
/// Adds the free isotope to the peptide of member, whose second status byte is cleared.
void AddIsotopeToPeptide(Sheet* sheet, BaseSpot& member, BaseSpot& freeIsotope, NCmd& command);

/// The part of a peptide of n isotopes to cut: links start to end - 1; the isotopes start + 1
/// to end - 1 leave it. A cut reaching a lone end isotope takes it too.
struct PeptideCut
{
    int start;
    int end;

    /// Around isotope k.
    [[nodiscard]] static PeptideCut AtIsotope(int k, int n);
    /// Link j.
    [[nodiscard]] static PeptideCut AtLink(int j, int n);
    /// Isotopes remain on both sides.
    [[nodiscard]] bool Splits(int n) const { return start >= 1 && end < n - 1; }
};

/// Cuts peptide: the isotopes beyond the cut form a new peptide of its charge when it splits,
/// the cut isotopes become free, and the peptide is removed unless it stays consistent.
/// Answers the new peptide, or null.
Charge* CutPeptide(Sheet* sheet, Charge& peptide, const PeptideCut& cut, NCmd& command);
