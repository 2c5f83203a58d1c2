/*
 * Hands out the product's fixed texts, so that a new wording is set in one place.
 */
#include "base/Vocabulary.h"

#include "base/NString.h"

NStr GetProductName()
{
    return NStr("Spexia");
}

NStr GetProductNameForFiles()
{
    return NStr("Spexia");
}

NStr GetRunTerm()
{
    return NStr("MS-Run");
}

NStr GetRunsTerm()
{
    return NStr("MS-Runs");
}

NStr GetRunTermForItems()
{
    return NStr("MS-Run");
}

NStr GetRunsTermForItems()
{
    return NStr("MS-Runs");
}

const NBaseString& GetAboutMenuText()
{
    // Built once, on the first call, because callers get a reference that must stay good after the
    // return.
    static const NString text(NStr("&About Spexia 3"), NStr(".0"), NStr(".2"));
    return text;
}

NStr GetUserFolderName()
{
    return NStr("UserSpexia30");
}

NStr GetPreferenceFileName()
{
    return NStr("Spexia3.xml");
}
