#pragma once

#include "base/NDynamicArray.h"

class Gel;
class NBaseString;
class NString;
class NStringArray;

/// The name chosen last in ChooseDescriptionCategory; empty at start.
[[nodiscard]] NString& RememberedDescriptionCategory();

/// "Add MS-Run Description": a description category of the MS-Runs of all panes, or a permanent
/// one, or a typed name; true with the name, blanks trimmed, which is remembered.
bool ChooseDescriptionCategory(NString& name);

/// The description categories of gels to delete: true with the chosen names in the dialog's
/// order; false when cancelled, and after an information box when gels have no description.
bool ChooseDescriptionsToDelete(const NBaseString& title, const NDynamicArray<Gel*>& gels,
                                NStringArray& names);
