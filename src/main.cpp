#include "Version.h"
#include "base/NString.h"
#include "platform/SystemServices.h"

#include <cstdio>

int main()
{
    SetProgramVersionInfo(kProgramVersion, "");
    // The window shell does not exist yet: the program only names itself.
    std::printf("%s %s\n", kProgramName, kProgramVersion);
    return 0;
}
