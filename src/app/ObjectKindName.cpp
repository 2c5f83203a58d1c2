/*
 * Names object kinds and finds the user manual to open, preferring the data folder's copy to the
 * one beside the program.
 */
#include "app/ObjectKindName.h"

#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "prefs/ApplicationPreferences.h"
#include "ui/ShellServices.h"

const NString& ObjectKindName(int kind)
{
    // Static, because the caller receives a reference that must outlive the call.
    static const NString peptide("Peptide");
    static const NString isotope("Isotope");
    static const NString peak("Peak");
    static const NString spot("Spot");
    static const NString other("-");
    switch (kind)
    {
    case 1:
        return peptide;
    case 2:
        return isotope;
    case 4:
        return peak;
    case 8:
        return spot;
    default:
        return other;
    }
}

namespace
{
NFilePath ManualIn(const NFolder& folder)
{
    NFilePath manual(folder, NStr("Help"));
    manual.Append(NStr("help.html"));
    return manual;
}
} // namespace

void OpenUserManual(const ApplicationPreferences& preferences)
{
    NFolder data;
    preferences.GetDataFolder(data);
    const NFilePath manual = ManualIn(data);
    // Without an installed copy, the manual built beside the program.
    const NFolder& program = preferences.GetProgramFolder();
    // The program's copy is taken only if it exists. When both are absent, control falls through
    // to the data folder's path, so the failure concerns that one.
    if (!manual.Exists() && !program.IsEmpty())
        if (const NFilePath built = ManualIn(program); built.Exists())
        {
            // The argument is a path, so this calls the overload for files and does not recurse.
            OpenUserManual(built);
            return;
        }
    OpenUserManual(manual);
}
