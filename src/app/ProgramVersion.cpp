/*
 * Pairs the caller's version with an organisation name fixed at compile time.
 */
#include "app/ProgramVersion.h"

#include "base/NStr.h"
#include "platform/SystemServices.h"

#ifndef SPX_ORGANISATION
#define SPX_ORGANISATION ""
#endif

void SetProgramVersion(const NBaseString& version)
{
    SetProgramVersionInfo(version, NStr(SPX_ORGANISATION));
}
