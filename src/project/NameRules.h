#pragma once

class NBaseString;
class NString;
class NStringArray;

// The rules for the names users give to projects, match sets, classes, MS-Runs and groups.
// Names later become folder and file names.

/// The most bytes (UTF-8) a name may hold: as a folder name, and as a file name with an
/// extension of up to five bytes (".galv"), it stays within the file system's NAME_MAX.
constexpr int kMaxNameBytes = 250;

/// Trims name (a name of blanks only stays as it is) and checks it: not empty or blank, and, when
/// testCharacters is set, a valid file name (IsValidFileName). On refusal message tells why,
/// naming kindWord ("MS-Run", "MatchSet", "class" ...); with an empty kindWord an empty name is
/// refused without a message.
bool CheckName(NString& name, const NBaseString& kindWord, bool testCharacters, NString& message);

/// None of \ / : * ? " < > |, no control character, neither empty, blank only, "." nor "..",
/// and at most kMaxNameBytes bytes.
[[nodiscard]] bool IsValidFileName(const NBaseString& text);
/// Why name is not a valid file name, for a box.
void GetInvalidNameText(const NBaseString& name, NString& out);

/// name, or name + "_" + n for the smallest n >= 1, so that no name of the list equals it
/// ignoring case.
void MakeUniqueName(const NStringArray& names, const NBaseString& name, NString& unique);
/// The first n of none, "_1", "_2" ... such that neither base + suffix + n nor any of
/// extraBases (may be null) + suffix + n is in the list (ignoring case): full = base + suffix + n,
/// and n is appended to suffix, so that a copied subtree can share it.
void MakeUniqueNameWithSuffix(const NStringArray& names, const NBaseString& base, NString& full,
                              NString& suffix, const NStringArray* extraBases);
/// Appends a copy of name unless the list holds it ignoring case; true when appended.
bool AddUniqueName(NStringArray& names, const NBaseString& name);
/// Deletes the last entry equal to name ignoring case; false when there is none.
bool RemoveName(NStringArray& names, const NBaseString& name);
/// The list holds name ignoring case.
[[nodiscard]] bool ContainsName(const NStringArray& names, const NBaseString& name);

/// The folder name that name gives a project (or a match set) made from an old file: the name
/// trimmed when it is a valid file name; otherwise the characters the rule refuses and control
/// characters become '_', outer blanks go, an empty, "." or ".." result becomes "Project", and
/// the text is cut to kMaxNameBytes. Always one path component.
[[nodiscard]] NString FolderNameOf(const NBaseString& name);

/// A name read from a file that will name a folder or a file: unchanged (false) when it is a
/// valid file name. Otherwise the characters the rule refuses become '_', a name too long is cut
/// (at a character's start), a name left empty, blank, "." or ".." becomes fallback, the result
/// is made unique against taken (and still fits), a warning
/// names the file it came from, and the answer is true.
bool RepairReadName(NString& name, const NStringArray& taken, const NBaseString& fallback,
                    const NBaseString& file);
