#include "app/ObjectKindName.h"

#include "base/NFolder.h"
#include "base/NString.h"
#include "prefs/ApplicationPreferences.h"
#include "ui/ShellServices.h"

const NString& ObjectKindName(int kind)
{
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

void OpenUserManual(const ApplicationPreferences& preferences)
{
    NFolder data;
    preferences.GetDataFolder(data);
    NFilePath manual(data, NStr("Help"));
    manual.Append(NStr("help.html"));
    OpenUserManual(manual);
}
