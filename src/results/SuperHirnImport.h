#pragma once

class NBaseString;
class NFilePath;
class NPopulation;
class NPopulationLeaf;
class NStringArray;
class Sheet;

namespace SuperHirn
{
class Run;
}

/// Reads a superHirn result file into the MS-Runs of matchSet's leaves: each feature becomes a
/// charge peak holding one isotope, each matched group a match of the root's pair table. The
/// result's run names are looked up in sourceNames and read as the MS-Run name at the same
/// index. Asks about MS-Runs that hold peaks or are missing, and (unless withoutConfirmation)
/// before importing; ends with the summary. False, without a message, when the file is no
/// result file; true otherwise (also when the user declined).
bool ImportSuperHirnPeaks(const NBaseString& title, const NFilePath& path, NPopulation& matchSet,
                          const NStringArray& sourceNames, const NStringArray& runNames,
                          bool withoutConfirmation);
/// The match set of a finished run, made (or replacing one of the same name) when the run has
/// none: its leaves are the converted MS-Runs, their comments the mzXML sources, its comment the
/// parameter file. Fills the two name lists; false, told when it matters, without a match set.
bool ImportSuperHirnMatchSet(SuperHirn::Run& run, NPopulation*& matchSet, NStringArray& sourceNames,
                             NStringArray& runNames);
/// For every leaf whose comment is an mzXML path: that path's base name into sourceNames and
/// the leaf's MS-Run file base name into runNames.
void CollectSuperHirnNames(NPopulation& matchSet, NStringArray& runNames,
                           NStringArray& sourceNames);
/// The match set named by run in the project named by its parameters, else null.
[[nodiscard]] NPopulation* FindSuperHirnMatchSet(const SuperHirn::Run& run);
/// The last leaf of matchSet whose MS-Run file has the base name name (ignoring case).
[[nodiscard]] NPopulationLeaf* FindRunLeafByName(NPopulation& matchSet, const NBaseString& name);
/// "Show All Peaks" on sheet.
void ShowSuperHirnPeaks(Sheet& sheet);
