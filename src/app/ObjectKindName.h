#pragma once

class NString;
class ApplicationPreferences;

/// The display name of an object kind bit: 1 "Peptide", 2 "Isotope", 4 "Peak", 8 "Spot"; "-" for
/// any other value (0 and combinations of bits too). The name lives as long as the program.
[[nodiscard]] const NString& ObjectKindName(int kind);

/// Opens "Help/help.html" in the data folder of preferences through the desktop, else, when the
/// data folder has none, the one in the program's folder (where the build puts it); when it
/// cannot, the error box titled "Open User manual" names "User manual" and advises "Please
/// install it.".
void OpenUserManual(const ApplicationPreferences& preferences);
