#include "base/Vocabulary.h"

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
